// The toolbar's line drawings, built from lines, paths, circles and rectangles in one colour at
// any size (two drawings add a fixed accent colour).
#pragma once

#include <cstdint>

#include "ui/painter.h"

namespace pelmora {

// In the order of the toolbar cells.
enum class Icon : std::uint8_t {
    Open = 0,
    Save,
    Copy,
    Print,
    Undo,
    Redo,
    Reset,
    View,
    Fullscreen,
    RotateLeft,
    RotateRight,
    Shapes,
    Pen,
    Highlighter,
    StrokeOptions,
    Text,
    Crop,
    Mosaic,
    Stamp,
    Eraser,
    Delete,
    Help,
};
inline constexpr std::size_t kIconCount = 22;

// Paints the drawing centred in `r` and scaled to it: the unit is 0.42 of the rectangle's shorter
// side and every drawing lies within one unit of the centre; stroke widths, corner radii and the
// question mark's size are points and do not scale.
void paint_icon(Painter& painter, Icon icon, ScreenRect r, Color color);

}  // namespace pelmora
