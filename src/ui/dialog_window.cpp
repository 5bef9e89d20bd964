/*
 * Provides the centred frame that dialog bodies are laid out in, and the filled look of their
 * confirming button. A DialogWindow spans one ImGui Begin/End pair by its scope, so code that must
 * run outside the window belongs after that scope.
 */
#include "ui/dialog_window.h"

#include <algorithm>

#include "ui/fonts.h"

namespace pelmora {
namespace {

// A shade of a colour towards white (amount > 0) or black (amount < 0), for hover and press.
ImU32 shade(ImU32 colour, float amount) {
    // Moves each channel towards the target by t and leaves alpha alone: 20 at +0.12 becomes about
    // 48, at -0.15 it becomes 17.
    ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
    const float target = amount > 0.0f ? 1.0f : 0.0f;
    const float t = std::clamp(amount > 0.0f ? amount : -amount, 0.0f, 1.0f);
    c.x += (target - c.x) * t;
    c.y += (target - c.y) * t;
    c.z += (target - c.z) * t;
    return ImGui::ColorConvertFloat4ToU32(c);
}

}  // namespace

DialogWindow::DialogWindow(const char* title, std::optional<ImVec2> fixed_size) {
    const ImGuiViewport* main = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(main->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoSavedSettings;
    if (fixed_size) {
        ImGui::SetNextWindowSize(*fixed_size, ImGuiCond_Always);
    } else {
        flags |= ImGuiWindowFlags_AlwaysAutoResize;
    }
    // No open flag: the title bar has no close button.
    visible_ = ImGui::Begin(title, nullptr, flags);
}

// ImGui wants End after each Begin, even one that returned false, so this does not look at
// visible_.
DialogWindow::~DialogWindow() { ImGui::End(); }

void add_space(float points) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points); }

bool primary_button(const char* label, ImU32 fill, ImVec2 size) {
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, shade(fill, 0.12f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, shade(fill, -0.15f));
    ImGui::PushStyleColor(ImGuiCol_Text, kPrimaryButtonText);
    push_ui_font(ImGui::GetFontSize(), true);
    const bool clicked = ImGui::Button(label, size);
    pop_ui_font();
    // Must equal the number of colours pushed above.
    ImGui::PopStyleColor(4);
    return clicked;
}

}  // namespace pelmora
