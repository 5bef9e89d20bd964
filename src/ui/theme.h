// The light and dark themes: the palette of the program's own drawing (bars, toolbar cells,
// badges, the empty screen, the view's background) and the ImGui style of the standard widgets
// and floating windows.
#pragma once

#include "base/geometry.h"
#include "imgui.h"

namespace pelmora {

// The inner spacing of every framed widget (buttons, fields), left and right, top and bottom.
inline constexpr Vec2 kFramePadding{8.0f, 4.0f};

// The 18 colours of the program's own drawing, opaque. Taken afresh every frame from the mode.
struct ThemePalette {
    Color toolbar_fill;
    Color option_bar_fill;
    Color status_bar_fill;
    Color canvas_fill;          // dark in both modes: the picture area is always dark
    Color border;
    Color separator;
    Color text;
    Color text_muted;
    Color text_disabled;
    Color accent;
    Color selected_fill;
    Color selected_border;
    Color hover_fill;
    Color badge_fill;
    Color badge_selected_fill;
    Color card_fill;            // dark in both modes
    Color modified_fill;
    Color modified_text;
    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

ThemePalette theme_palette(bool dark);

// Installs the style of the mode on the current ImGui context. Every value is set outright, so
// applying a mode twice gives the same style and switching back restores it exactly. Call it
// between frames (or at the start of one), never while styles are pushed.
void apply_theme(bool dark);

// A palette colour (or any colour) in ImGui's two forms.
inline ImU32 im_color_u32(Color c) { return IM_COL32(c.r, c.g, c.b, c.a); }
inline ImVec4 im_color_vec4(Color c) {
    return ImVec4(static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
                  static_cast<float>(c.b) / 255.0f, static_cast<float>(c.a) / 255.0f);
}

}  // namespace pelmora
