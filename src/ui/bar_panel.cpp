/*
 * Each bar is an ImGui side bar window whose border is stroked by hand. `begin_bar` leaves that
 * window current, so whatever the caller draws next lands in it until `end_bar` closes it.
 */
#include "ui/bar_panel.h"

#include "imgui.h"
#include "imgui_internal.h"
#include "ui/theme.h"

namespace pelmora {

ScreenRect begin_bar(const char* id, BarEdge edge, float content_height, const BarLook& look) {
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse;
    const float height = bar_height(content_height, look.margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(look.margin.x, look.margin.y));
    // ImGui's own border is off because the stroke below draws one in the bar's colour.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, im_color_u32(look.fill));
    ImGui::BeginViewportSideBar(id, ImGui::GetMainViewport(), edge == BarEdge::Top ? ImGuiDir_Up : ImGuiDir_Down,
                                height, flags);
    // The window took these values when it began; popping them now keeps them from windows begun
    // inside the bar.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    // The frame's one-point stroke, inside the bar's edges so that it lies on whole pixels.
    const ImVec2 a = window->Pos, b(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    ImGui::GetWindowDrawList()->AddRect(ImVec2(a.x + 0.5f, a.y + 0.5f), ImVec2(b.x - 0.5f, b.y - 0.5f),
                                        im_color_u32(look.border), 0.0f, 0, 1.0f);
    // Undoes `bar_height`: content 28 with a vertical margin of 6 makes a bar 40 high, and 6 to 34
    // is 28 again.
    return {{a.x + look.margin.x, a.y + look.margin.y}, {b.x - look.margin.x, b.y - look.margin.y}};
}

void end_bar() { ImGui::End(); }

}  // namespace pelmora
