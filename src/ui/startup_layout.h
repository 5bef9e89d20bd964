// The program's first frame as the window system can show it before the renderer has drawn
// anything: where the bars and the central view stand, worked out without the GUI library, and
// a frame of plain pixels with the bars' fills and the first picture fitted into the view, where
// the first real frame then draws it. That frame has the view tool (no option bar), the
// interface's body text and no fullscreen.
#pragma once

#include <cstdint>
#include <span>

#include "base/picture.h"
#include "ui/painter.h"
#include "ui/theme.h"

namespace pelmora {

struct StartupLayout {
    ScreenRect toolbar;
    ScreenRect status_bar;
    ScreenRect view;
};

// In a window of `display` points.
StartupLayout startup_layout(Vec2 display);

// The frame for a window of width x height pixels (one pixel a point) is drawn into `frame`,
// rows of width opaque 0xAARRGGBB words, in two steps. First the background: the toolbar and
// the status bar filled and framed, and the view's background.
void draw_startup_background(std::span<std::uint32_t> frame, std::uint32_t width, std::uint32_t height,
                             const ThemePalette& palette);
// Then `look` (8-bit RGB or RGBA taken as opaque: a copy of a picture of whole_w x whole_h
// pixels, upright) where the view fits the whole picture, filtered as the renderer draws it.
// Nothing for a look of another kind, or a frame smaller than width x height.
void draw_startup_picture(std::span<std::uint32_t> frame, std::uint32_t width, std::uint32_t height,
                          const Picture& look, std::uint32_t whole_w, std::uint32_t whole_h);

}  // namespace pelmora
