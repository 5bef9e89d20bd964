/*
 * Changes the tool, zoom, fullscreen and theme fields of AppState, which the bars and the central
 * view read when they are next drawn. Only fullscreen also calls the window, and only the theme
 * switch writes the settings file.
 */
#include "app/commands.h"

#include "base/numeric.h"
#include "output/settings.h"
#include "ui/central_view.h"

namespace pelmora {

void choose_tool(AppState& s, Tool tool) {
    s.tool = tool;
    switch (tool) {
        case Tool::View:
            s.crop_selection.reset();
            return;
        case Tool::Eraser:
            // Returning here skips the pinning below, so the option bar stays open or closed as it
            // was.
            return;
        case Tool::Crop:
            s.status = kCropToolStatus;
            break;
        case Tool::Stamp:
            if (!s.stamp_source) s.status = kStampToolStatus;
            break;
        default:
            break;
    }
    s.option_bar_pinned = true;
}

void choose_last_shape(AppState& s) { choose_tool(s, s.last_shape); }

void toggle_option_bar(AppState& s) { s.option_bar_pinned = !s.option_bar_pinned; }

void toggle_fullscreen(AppState& s, GuiContext& gui) {
    s.fullscreen = !s.fullscreen;
    gui.set_fullscreen(s.fullscreen);
}

void zoom_in(AppState& s, float step) {
    s.fit_to_window = false;
    // With the limit of 10, a zoom of 8 and a step of 1.5 give 10, not 12; zooming out by the same
    // step then gives 6.67, not 8.
    s.zoom = nan_clamp(s.zoom * step, kMinZoom, kMaxZoom);
}

void zoom_out(AppState& s, float step) {
    s.fit_to_window = false;
    s.zoom = nan_clamp(s.zoom / step, kMinZoom, kMaxZoom);
}

void zoom_actual_size(AppState& s) {
    s.fit_to_window = false;
    s.zoom = 1.0f;
    s.pan = {};
}

void zoom_to_fit(AppState& s) {
    s.fit_to_window = true;
    s.pan = {};
}

void switch_theme(AppState& s) {
    s.dark_mode = !s.dark_mode;
    s.theme_style_stale = true;
    // Comes after the flip, so the file receives the new theme.
    save_settings(s);
}

}  // namespace pelmora
