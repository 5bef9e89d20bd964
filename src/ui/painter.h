// What the interface's own drawing asks of the screen: lines, open paths, circles, rounded
// rectangles, text and textures, in screen points, strokes centred on the geometry. The program
// draws through ImDrawList (ui/painter_imgui.h); tests record the calls instead.
#pragma once

#include <span>
#include <string_view>

#include "base/geometry.h"
#include "base/gui_context.h"

namespace pelmora {

// An axis-aligned screen rectangle, in points.
struct ScreenRect {
    Vec2 min;
    Vec2 max;

    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    // Edges count as inside.
    bool contains(Vec2 p) const { return min.x <= p.x && p.x <= max.x && min.y <= p.y && p.y <= max.y; }
    ScreenRect grown(float d) const { return {{min.x - d, min.y - d}, {max.x + d, max.y + d}}; }
    ScreenRect moved(Vec2 d) const { return {{min.x + d.x, min.y + d.y}, {max.x + d.x, max.y + d.y}}; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

inline ScreenRect rect_around(Vec2 centre, float half_w, float half_h) {
    return {{centre.x - half_w, centre.y - half_h}, {centre.x + half_w, centre.y + half_h}};
}

// A stroke of no width draws nothing.
struct Stroke {
    float width = 0.0f;
    Color color{0, 0, 0, 0};
    friend bool operator==(const Stroke&, const Stroke&) = default;
};

enum class TextAnchor : unsigned char { TopLeft, Centre };

class Painter {
public:
    virtual ~Painter() = default;

    virtual void line(Vec2 a, Vec2 b, float width, Color color) = 0;
    // An open path through the points in order (not closed; repeat the first point to close it).
    virtual void polyline(std::span<const Vec2> points, float width, Color color) = 0;
    virtual void circle_filled(Vec2 centre, float radius, Color color) = 0;
    virtual void circle(Vec2 centre, float radius, float width, Color color) = 0;
    // One corner radius for all four corners; a fill of alpha 0 and a stroke of width 0 draw nothing.
    virtual void rect(ScreenRect r, float corner_radius, Color fill, Stroke stroke) = 0;
    // Text in the interface's proportional font at `size` points, without wrapping (line feeds
    // start new lines), placed by its top-left corner or centred on `at`.
    virtual void text(Vec2 at, TextAnchor anchor, float size, Color color, std::string_view utf8) = 0;
    // The laid-out block's width and height.
    virtual Vec2 measure_text(float size, std::string_view utf8) = 0;
    // The whole texture stretched over the rectangle, untinted.
    virtual void image(TextureId texture, ScreenRect r) = 0;
    // Limits what follows to the rectangle (within the current limit) until the matching pop.
    virtual void push_clip(ScreenRect r) = 0;
    virtual void pop_clip() = 0;
};

}  // namespace pelmora
