#include "ui/theme.h"

namespace pelmora {
namespace {

constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color{r, g, b, 255}; }

const ThemePalette kLight{
    .toolbar_fill = rgb(255, 255, 255),
    .option_bar_fill = rgb(248, 250, 252),
    .status_bar_fill = rgb(248, 250, 252),
    .canvas_fill = rgb(30, 33, 39),
    .border = rgb(226, 232, 240),
    .separator = rgb(218, 224, 233),
    .text = rgb(15, 23, 42),
    .text_muted = rgb(71, 85, 105),
    .text_disabled = rgb(185, 193, 205),
    .accent = rgb(37, 99, 235),
    .selected_fill = rgb(219, 234, 254),
    .selected_border = rgb(96, 165, 250),
    .hover_fill = rgb(241, 245, 249),
    .badge_fill = rgb(241, 245, 249),
    .badge_selected_fill = rgb(191, 219, 254),
    .card_fill = rgb(40, 44, 52),
    .modified_fill = rgb(254, 243, 199),
    .modified_text = rgb(180, 83, 9),
};

const ThemePalette kDark{
    .toolbar_fill = rgb(24, 26, 32),
    .option_bar_fill = rgb(31, 34, 42),
    .status_bar_fill = rgb(21, 23, 29),
    .canvas_fill = rgb(13, 15, 19),
    .border = rgb(45, 50, 62),
    .separator = rgb(52, 58, 72),
    .text = rgb(241, 245, 249),
    .text_muted = rgb(148, 163, 184),
    .text_disabled = rgb(78, 86, 102),
    .accent = rgb(59, 130, 246),
    .selected_fill = rgb(30, 58, 98),
    .selected_border = rgb(59, 130, 246),
    .hover_fill = rgb(38, 42, 52),
    .badge_fill = rgb(38, 42, 52),
    .badge_selected_fill = rgb(37, 74, 128),
    .card_fill = rgb(24, 27, 34),
    .modified_fill = rgb(69, 26, 3),
    .modified_text = rgb(251, 191, 36),
};

}  // namespace

ThemePalette theme_palette(bool dark) { return dark ? kDark : kLight; }

// How the theme's settings map onto ImGui:
//   panel and floating-window fill   WindowBg, PopupBg             = toolbar_fill
//   floating-window border           Border, WindowBorderSize 1    = border
//   floating-window corner radius    WindowRounding 10
//   widget corner radius (3 states)  FrameRounding 6, GrabRounding 6
//   always-present widget background FrameBg = hover_fill; FrameBgHovered, FrameBgActive = selected_fill
//   selection fill                   TextSelectedBg, Header (a selected Selectable) = selected_fill
//   selection stroke                 NavCursor (the outline of the selected item) = accent
//   floating-window inner margin     WindowPadding 14, 14
//   button inner spacing             FramePadding 8, 4 (ImGui uses it for every framed widget)
// Everything else keeps ImGui's built-in light or dark value: button fills, check marks, text
// colours, hovered and pressed list items, all other spacings.
void apply_theme(bool dark) {
    // The built-in look of the mode: ImGui's default sizes with the mode's colours.
    ImGuiStyle visuals;
    if (dark) {
        ImGui::StyleColorsDark(&visuals);
    } else {
        ImGui::StyleColorsLight(&visuals);
    }
    const ThemePalette p = theme_palette(dark);
    visuals.Colors[ImGuiCol_WindowBg] = im_color_vec4(p.toolbar_fill);
    visuals.Colors[ImGuiCol_PopupBg] = im_color_vec4(p.toolbar_fill);
    visuals.Colors[ImGuiCol_Border] = im_color_vec4(p.border);
    visuals.WindowBorderSize = 1.0f;
    visuals.WindowRounding = 10.0f;
    visuals.FrameRounding = 6.0f;
    visuals.GrabRounding = 6.0f;
    visuals.Colors[ImGuiCol_FrameBg] = im_color_vec4(p.hover_fill);
    visuals.Colors[ImGuiCol_FrameBgHovered] = im_color_vec4(p.selected_fill);
    visuals.Colors[ImGuiCol_FrameBgActive] = im_color_vec4(p.selected_fill);
    visuals.Colors[ImGuiCol_TextSelectedBg] = im_color_vec4(p.selected_fill);
    visuals.Colors[ImGuiCol_Header] = im_color_vec4(p.selected_fill);
    visuals.Colors[ImGuiCol_NavCursor] = im_color_vec4(p.accent);

    // Install the look (colours, corner radii, border sizes) and keep the current spacing, then
    // set the two spacings of the theme.
    ImGuiStyle& style = ImGui::GetStyle();
    for (int i = 0; i < ImGuiCol_COUNT; ++i) style.Colors[i] = visuals.Colors[i];
    style.WindowRounding = visuals.WindowRounding;
    style.WindowBorderSize = visuals.WindowBorderSize;
    style.ChildRounding = visuals.ChildRounding;
    style.ChildBorderSize = visuals.ChildBorderSize;
    style.PopupRounding = visuals.PopupRounding;
    style.PopupBorderSize = visuals.PopupBorderSize;
    style.FrameRounding = visuals.FrameRounding;
    style.FrameBorderSize = visuals.FrameBorderSize;
    style.GrabRounding = visuals.GrabRounding;
    style.ScrollbarRounding = visuals.ScrollbarRounding;
    style.TabRounding = visuals.TabRounding;
    style.TabBorderSize = visuals.TabBorderSize;
    style.TabBarBorderSize = visuals.TabBarBorderSize;
    style.SeparatorTextBorderSize = visuals.SeparatorTextBorderSize;
    style.WindowPadding = ImVec2(14.0f, 14.0f);
    style.FramePadding = ImVec2(kFramePadding.x, kFramePadding.y);
}

}  // namespace pelmora
