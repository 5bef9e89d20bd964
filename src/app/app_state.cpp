/*
 * Builds the state a session starts from out of the stored settings; the colour is made fully
 * opaque, and fields not assigned here keep their AppState defaults.
 */
#include "app/app_state.h"

#include "app/settings.h"

namespace pelmora {

AppState make_app_state(const Settings& settings, std::shared_ptr<const FontFace> memo_font) {
    AppState s;
    s.window_size = {settings.win_w, settings.win_h};
    s.color = {settings.color_r, settings.color_g, settings.color_b, 255};
    s.stroke_width = settings.stroke_width;
    s.memo_font_size = settings.memo_font_size;
    s.stamp_radius = settings.stamp_radius;
    s.stamp_softness = settings.stamp_softness;
    s.mosaic_level = settings.mosaic_level;
    s.dark_mode = settings.dark_mode;
    s.print = settings.print;
    // Has to follow the copy of settings.print, which would otherwise overwrite it.
    s.print.portrait = true;
    s.memo_font = std::move(memo_font);
    s.preload_cache = std::make_shared<PreloadCache>();
    return s;
}

}  // namespace pelmora
