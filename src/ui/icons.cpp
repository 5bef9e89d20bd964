/*
 * Turns an icon value into painter calls: paint_icon sets up a Pen for the given rectangle, and
 * the case for the icon draws with coordinates counted in units from its centre. Pen converts them
 * to screen points just before calling the painter, so a drawing is changed by editing its unit
 * coordinates. x grows to the right and y downwards, which makes increasing angles run clockwise
 * on screen. No state is kept between calls.
 */
#include "ui/icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace pelmora {
namespace {

// In points, so a 20-point icon and a 40-point one get equally thick lines.
constexpr float kStroke = 1.55f;
constexpr Color kHighlighterBar{245, 200, 0, 255};
constexpr Color kMosaicCellOutline{190, 190, 190, 255};

// Draws in units of u around the centre c: (x, y) stands at c + u * (x, y).
struct Pen {
    // Held by reference, so a Pen must not outlive its painter; paint_icon makes one on the stack
    // for a single drawing.
    Painter& p;
    Vec2 c;
    // Points per unit. A rectangle of 20 by 30 gives 0.42 * 20 = 8.4, so the unit point (1, -0.4)
    // lands 8.4 points right of the centre and 3.36 above it.
    float u;
    Color k;

    Vec2 at(float x, float y) const { return {c.x + x * u, c.y + y * u}; }
    Vec2 at(Vec2 q) const { return at(q.x, q.y); }

    void line(Vec2 a, Vec2 b, float width = kStroke) const { p.line(at(a), at(b), width, k); }
    // Draws the points as listed; an outline that has to close repeats its first point at the end,
    // as the Open case does.
    void path(std::initializer_list<Vec2> pts) const {
        std::vector<Vec2> screen;
        screen.reserve(pts.size());
        for (Vec2 q : pts) screen.push_back(at(q));
        p.polyline(screen, kStroke, k);
    }
    // The fill has alpha 0, so lines under the box stay visible where shapes overlap. Corners a
    // (top left) and b (bottom right) are in units.
    void box(Vec2 a, Vec2 b, float corner) const { p.rect({at(a), at(b)}, corner, Color{0, 0, 0, 0}, {kStroke, k}); }
    void ring(Vec2 centre, float radius) const { p.circle(at(centre), radius * u, kStroke, k); }
    // An open arc of n points; returns its first point in units.
    Vec2 arc(int n, float radius, float from, float to) const {
        std::vector<Vec2> screen;
        screen.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Both ends are included, so n points make n - 1 steps and n must be at least 2, or
            // this divides by zero. With n = 16 from -0.4 to 4.8 a step is 5.2 / 15, about 0.35
            // rad. When `to` is below `from`, the arc runs anticlockwise.
            const float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(n - 1);
            screen.push_back(at(radius * std::cos(t), radius * std::sin(t)));
        }
        p.polyline(screen, kStroke, k);
        // Computed again in units because the collected points are already in screen coordinates,
        // while barbs takes units.
        return {radius * std::cos(from), radius * std::sin(from)};
    }
    // Two barbs from the arc's first point.
    void barbs(Vec2 p0, Vec2 d1, Vec2 d2) const {
        // d1 and d2 are offsets from p0, not end positions.
        line(p0, {p0.x + d1.x, p0.y + d1.y});
        line(p0, {p0.x + d2.x, p0.y + d2.y});
    }
};

void mosaic(const Pen& d) {
    // Three cells of 0.55 span 1.65, so starting at -0.825 centres the grid.
    constexpr float cell = 0.55f, origin = -0.825f;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const ScreenRect r{d.at(origin + cell * static_cast<float>(j), origin + cell * static_cast<float>(i)),
                               d.at(origin + cell * static_cast<float>(j + 1), origin + cell * static_cast<float>(i + 1))};
            // i is the row and j the column. An even sum picks the corners and the middle, five
            // filled cells; the other four get a thin grey outline.
            if ((i + j) % 2 == 0)
                d.p.rect(r, 0.0f, d.k, {});
            else
                d.p.rect(r, 0.0f, Color{0, 0, 0, 0}, {0.7f, kMosaicCellOutline});
        }
    }
}

}  // namespace

// There is no default case: a value outside the enum paints nothing.
void paint_icon(Painter& painter, Icon icon, ScreenRect r, Color k) {
    const Pen d{painter, r.centre(), 0.42f * std::min(r.width(), r.height()), k};
    switch (icon) {
        case Icon::Open:
            d.path({{-1, -0.7f}, {-0.25f, -0.7f}, {-0.05f, -0.4f}, {1, -0.4f}, {1, 0.75f}, {-1, 0.75f}, {-1, -0.7f}});
            break;
        case Icon::Save:
            d.line({0, -0.85f}, {0, 0.35f});
            d.line({-0.45f, -0.05f}, {0, 0.38f});
            d.line({0.45f, -0.05f}, {0, 0.38f});
            d.path({{-0.85f, 0.35f}, {-0.85f, 0.8f}, {0.85f, 0.8f}, {0.85f, 0.35f}});
            break;
        case Icon::Copy:
            // Both sheets are hollow, so their outlines cross in the shared square from -0.3 to
            // 0.3.
            d.box({-0.75f, -0.75f}, {0.3f, 0.3f}, 1.5f);
            d.box({-0.3f, -0.3f}, {0.75f, 0.75f}, 1.5f);
            break;
        case Icon::Print:
            d.box({-0.55f, -0.85f}, {0.55f, -0.25f}, 1);
            d.box({-0.9f, -0.25f}, {0.9f, 0.45f}, 2);
            d.box({-0.5f, 0.15f}, {0.5f, 0.85f}, 1);
            break;
        case Icon::Undo:
            d.path({{-0.75f, -0.25f}, {0.35f, -0.25f}, {0.75f, 0.15f}, {0.35f, 0.65f}, {-0.2f, 0.65f}});
            d.line({-0.75f, -0.25f}, {-0.3f, -0.65f});
            d.line({-0.75f, -0.25f}, {-0.3f, 0.15f});
            break;
        case Icon::Redo:
            // Undo with each x negated; a change to one drawing has to be mirrored in the other.
            d.path({{0.75f, -0.25f}, {-0.35f, -0.25f}, {-0.75f, 0.15f}, {-0.35f, 0.65f}, {0.2f, 0.65f}});
            d.line({0.75f, -0.25f}, {0.3f, -0.65f});
            d.line({0.75f, -0.25f}, {0.3f, 0.15f});
            break;
        case Icon::Reset: {
            const Vec2 p0 = d.arc(16, 0.7f, -0.4f, 4.8f);
            d.barbs(p0, {-0.4f, -0.15f}, {0.05f, -0.45f});
            break;
        }
        case Icon::View: {
            d.line({-0.8f, 0}, {0.8f, 0});
            d.line({0, -0.8f}, {0, 0.8f});
            // The eight arrowhead strokes are thinner than the two axes, which keep the default
            // width.
            constexpr float w = 1.15f;
            d.line({-0.8f, 0}, {-0.5f, -0.28f}, w);
            d.line({-0.8f, 0}, {-0.5f, 0.28f}, w);
            d.line({0.8f, 0}, {0.5f, -0.28f}, w);
            d.line({0.8f, 0}, {0.5f, 0.28f}, w);
            d.line({0, -0.8f}, {-0.28f, -0.5f}, w);
            d.line({0, -0.8f}, {0.28f, -0.5f}, w);
            d.line({0, 0.8f}, {-0.28f, 0.5f}, w);
            d.line({0, 0.8f}, {0.28f, 0.5f}, w);
            break;
        }
        case Icon::Fullscreen:
            d.line({-0.82f, -0.44f}, {-0.82f, -0.82f});
            d.line({-0.82f, -0.82f}, {-0.44f, -0.82f});
            d.line({0.44f, -0.82f}, {0.82f, -0.82f});
            d.line({0.82f, -0.82f}, {0.82f, -0.44f});
            d.line({-0.82f, 0.44f}, {-0.82f, 0.82f});
            d.line({-0.82f, 0.82f}, {-0.44f, 0.82f});
            d.line({0.44f, 0.82f}, {0.82f, 0.82f});
            d.line({0.82f, 0.82f}, {0.82f, 0.44f});
            break;
        case Icon::RotateLeft: {
            // The arrowhead sits on the arc's first point, at about (-0.40, -0.55), and the arc
            // opens to the left. Read from tail to head it turns anticlockwise.
            const Vec2 p0 = d.arc(14, 0.68f, -2.2f, 2.2f);
            d.barbs(p0, {0.45f, -0.05f}, {0.05f, -0.45f});
            break;
        }
        case Icon::RotateRight: {
            // Decreasing angles take the arc over the top and down the left side, the same 4.4 rad
            // as RotateLeft in the other direction. The head is at about (0.42, -0.53), so the
            // turn reads clockwise.
            const Vec2 p0 = d.arc(14, 0.68f, -0.9f, -5.3f);
            d.barbs(p0, {-0.45f, -0.05f}, {-0.05f, -0.45f});
            break;
        }
        case Icon::Shapes:
            d.ring({-0.28f, -0.25f}, 0.48f);
            d.box({-0.05f, -0.05f}, {0.8f, 0.78f}, 1);
            break;
        case Icon::Pen:
            d.path({{-0.75f, 0.75f}, {-0.55f, 0.1f}, {0.35f, -0.8f}, {0.8f, -0.35f}, {-0.1f, 0.55f}, {-0.75f, 0.75f}});
            break;
        case Icon::Highlighter:
            d.path({{-0.7f, 0.55f}, {0.2f, -0.75f}, {0.75f, -0.2f}, {-0.15f, 0.7f}, {-0.7f, 0.55f}});
            // Goes to the painter directly because Pen draws in the icon's colour k, and this bar
            // keeps its own.
            painter.line(d.at(-0.85f, 0.82f), d.at(0.75f, 0.82f), 2.5f, kHighlighterBar);
            break;
        case Icon::StrokeOptions:
            // The widths are the subject of this drawing, so each line passes its own instead of
            // the default.
            d.line({-0.8f, -0.55f}, {0.8f, -0.55f}, 1.2f);
            d.line({-0.8f, 0}, {0.8f, 0}, 2.4f);
            d.line({-0.8f, 0.58f}, {0.8f, 0.58f}, 3.8f);
            break;
        case Icon::Text:
            d.box({-0.825f, -0.825f}, {0.825f, 0.825f}, 2);
            d.line({-0.42f, -0.42f}, {0.42f, -0.42f});
            d.line({0, -0.42f}, {0, 0.48f});
            break;
        case Icon::Crop:
            // Two L shapes, each made of two lines, crossing at (-0.45, -0.48) and (0.45, 0.48).
            d.line({-0.45f, -0.85f}, {-0.45f, 0.48f});
            d.line({-0.45f, 0.48f}, {0.85f, 0.48f});
            d.line({-0.85f, -0.48f}, {0.45f, -0.48f});
            d.line({0.45f, -0.48f}, {0.45f, 0.85f});
            break;
        case Icon::Mosaic:
            mosaic(d);
            break;
        case Icon::Stamp:
            d.ring({0, -0.52f}, 0.34f);
            d.line({-0.18f, -0.22f}, {-0.24f, 0.22f});
            d.line({0.18f, -0.22f}, {0.24f, 0.22f});
            d.box({-0.82f, 0.22f}, {0.82f, 0.62f}, 2);
            d.line({-0.9f, 0.82f}, {0.9f, 0.82f});
            break;
        case Icon::Eraser:
            d.path({{-0.7f, 0.25f}, {0.15f, -0.65f}, {0.8f, 0}, {0.1f, 0.72f}, {-0.4f, 0.72f}, {-0.7f, 0.25f}});
            d.line({-0.18f, -0.25f}, {0.42f, 0.35f}, 1.15f);
            break;
        case Icon::Delete:
            d.line({-0.75f, -0.45f}, {0.75f, -0.45f});
            d.line({-0.25f, -0.75f}, {0.25f, -0.75f});
            d.path({{-0.55f, -0.45f}, {-0.45f, 0.78f}, {0.45f, 0.78f}, {0.55f, -0.45f}});
            break;
        case Icon::Help:
            d.ring({0, 0}, 0.85f);
            // d.c is already a screen position, so the 0.5 moves the text down by half a point,
            // not half a unit.
            painter.text({d.c.x, d.c.y + 0.5f}, TextAnchor::Centre, 13.5f, k, "?");
            break;
    }
}

}  // namespace pelmora
