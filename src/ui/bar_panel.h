// The frame of the three bars: a window along the top or the bottom edge of the main window
// with its own fill, a one-point border and inner margins, whose height the bar works out
// before it is drawn. Each bar takes its height off the work area, so the next top bar sits
// right below it and the central view gets what the bars leave.
#pragma once

#include "base/geometry.h"
#include "ui/painter.h"

namespace pelmora {

enum class BarEdge : unsigned char { Top, Bottom };

struct BarLook {
    Color fill;
    Color border;
    Vec2 margin;  // left and right, top and bottom
};

// The whole height of a bar whose content takes `content_height`.
inline float bar_height(float content_height, Vec2 margin) { return content_height + 2.0f * margin.y; }

// Begins the bar (always end it with `end_bar`) and returns the rectangle inside its margins.
ScreenRect begin_bar(const char* id, BarEdge edge, float content_height, const BarLook& look);
void end_bar();

}  // namespace pelmora
