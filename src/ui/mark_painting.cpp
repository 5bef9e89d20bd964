/*
 * Paints a mark by visiting the Annotation variant with a MarkPainter, whose overload for the
 * mark's type issues the painter calls. Geometry stays in picture pixels until T maps it to the
 * screen, and widths are scaled separately with a minimum in points. Freehand, mosaic and stamp
 * marks share one path routine. Since std::visit needs an overload for each alternative, a new
 * kind of mark does not compile until it has one here.
 */
#include "ui/mark_painting.h"

#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/numeric.h"

namespace pelmora {
namespace {

// The two brush traces are translucent, so the picture stays visible under the stroke.
constexpr Color kMosaicTrace{120, 120, 120, 130};
constexpr Color kStampTrace{0, 180, 255, 110};
constexpr Color kStampSourceMarker{255, 80, 80, 255};
constexpr Color kNoteFill{255, 249, 196, 230};
constexpr Color kNoteOutline{210, 180, 60, 255};

// Fixed for ellipses of any size; the point loop also uses it to wrap round to the start.
constexpr int kEllipseSegments = 64;
// The arrow head's barbs stand 0.48 rad off the shaft.
constexpr float kBarbCos = 0.8869949f;
constexpr float kBarbSin = 0.46177918f;

struct MarkPainter {
    Painter& painter;
    Vec2 origin;
    float s;

    // With origin (100, 50) and s = 0.5, picture point (40, 20) lands at (120, 60).
    Vec2 T(Vec2 p) const { return {origin.x + s * p.x, origin.y + s * p.y}; }
    // Keeps thin marks visible when zoomed out: width 4 at scale 0.1 would be 0.4 points and
    // becomes 1.
    float stroke(float width) const { return nan_max(width * s, 1.0f); }

    // A dot for a single point, a path for more, nothing for none.
    void path_or_dot(const std::vector<Vec2>& points, float width, Color c) const {
        // width is already in screen points here; callers scale it first.
        if (points.empty()) return;
        if (points.size() == 1) {
            // Half the width as radius makes the dot as wide as the line that a second point would
            // start.
            painter.circle_filled(T(points.front()), width / 2.0f, c);
            return;
        }
        std::vector<Vec2> screen;
        screen.reserve(points.size());
        for (Vec2 p : points) screen.push_back(T(p));
        painter.polyline(screen, width, c);
    }

    void operator()(const FreehandMark& m) const { path_or_dot(m.points, stroke(m.width), m.color); }

    void operator()(const LineMark& m) const { painter.line(T(m.start), T(m.end), stroke(m.width), m.color); }

    void operator()(const RectMark& m) const {
        const Vec2 a = T(m.start), b = T(m.end);
        // A mark may be drawn from any corner, so the corners are sorted: (30, 10) and (10, 40)
        // become min (10, 10) and max (30, 40).
        const ScreenRect r{{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}};
        painter.rect(r, 0.0f, Color{0, 0, 0, 0}, Stroke{stroke(m.width), m.color});
    }

    void operator()(const EllipseMark& m) const {
        const Vec2 c{(m.start.x + m.end.x) / 2.0f, (m.start.y + m.end.y) / 2.0f};
        const float rx = std::fabs(m.end.x - m.start.x) / 2.0f;
        const float ry = std::fabs(m.end.y - m.start.y) / 2.0f;
        std::vector<Vec2> pts;
        pts.reserve(kEllipseSegments + 1);
        for (int i = 0; i <= kEllipseSegments; ++i) {
            // The last point is the first again, so the outline closes.
            const int k = i % kEllipseSegments;
            // Wrapping k to 0 repeats the first point exactly; in float, the sine of a full turn
            // would not come out as zero.
            const float theta = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / kEllipseSegments;
            pts.push_back(T({c.x + rx * std::cos(theta), c.y + ry * std::sin(theta)}));
        }
        painter.polyline(pts, stroke(m.width), m.color);
    }

    void operator()(const ArrowMark& m) const {
        const float w = stroke(m.width);
        painter.line(T(m.start), T(m.end), w, m.color);
        const Vec2 d{m.end.x - m.start.x, m.end.y - m.start.y};
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Lengths here are picture pixels. A shorter arrow stays a bare shaft, which also keeps
        // zero out of the division below; the negated test rejects a NaN length too.
        if (!(len >= 2.0f)) return;
        const Vec2 u{d.x / len, d.y / len};
        // The head grows with the width but is held to 45% of the length. Width 4 gives 18 on an
        // arrow of 100, but 9 on one of 20.
        const float head = nan_min(nan_max(4.5f * m.width, 10.0f), nan_max(0.45f * len, 2.0f));
        // u turned by plus and minus 0.48 rad. The barbs run back from the tip, hence the
        // subtraction below: for an arrow pointing right with head 18 they end about 16 behind the
        // tip and 8.3 to either side.
        const Vec2 turned_left{u.x * kBarbCos - u.y * kBarbSin, u.x * kBarbSin + u.y * kBarbCos};
        const Vec2 turned_right{u.x * kBarbCos + u.y * kBarbSin, u.y * kBarbCos - u.x * kBarbSin};
        painter.line(T(m.end), T({m.end.x - head * turned_left.x, m.end.y - head * turned_left.y}), w, m.color);
        painter.line(T(m.end), T({m.end.x - head * turned_right.x, m.end.y - head * turned_right.y}), w, m.color);
    }

    // The brush path of a stroke being drawn, never thinner than 4 points.
    float trace_width(float radius) const { return nan_max(2.0f * radius * s, 4.0f); }

    // Shows just where the brush went; no pixelation is drawn here. Radius 20 at scale 0.5 gives a
    // trace 20 points wide.
    void operator()(const MosaicMark& m) const { path_or_dot(m.points, trace_width(m.radius), kMosaicTrace); }

    void operator()(const StampMark& m) const {
        path_or_dot(m.points, trace_width(m.radius), kStampTrace);
        if (m.points.empty()) return;
        // Where the latest dab copies from.
        const Vec2 last = m.points.back();
        // The offset is added in picture pixels before mapping, so the marker stays on the same
        // picture spot at any zoom.
        const Vec2 q = T({last.x + m.offset.x, last.y + m.offset.y});
        painter.line({q.x - 8.0f, q.y}, {q.x + 8.0f, q.y}, 1.8f, kStampSourceMarker);
        painter.line({q.x, q.y - 8.0f}, {q.x, q.y + 8.0f}, 1.8f, kStampSourceMarker);
        // Unlike the cross, the ring follows the zoom and shows the size of the area being copied.
        painter.circle(q, nan_max(m.radius * s, 4.0f), 1.8f, kStampSourceMarker);
    }

    void operator()(const TextMemoMark& m) const {
        const float fs = nan_max(m.font_size * s, 8.0f);
        // Measured at the size used for drawing, after the 8-point minimum, so the note fits the
        // text.
        const Vec2 block = painter.measure_text(fs, m.text);
        const Vec2 p = T(m.position);
        if (m.note_background) {
            const float pad = nan_max(0.3f * fs, 4.0f);
            const ScreenRect box{{p.x - pad, p.y - pad}, {p.x + block.x + pad, p.y + block.y + pad}};
            // Drawn before the text, which it would otherwise cover. The padding extends outwards,
            // so the text stays at the memo's position with or without the note.
            painter.rect(box, 3.0f, kNoteFill, Stroke{1.0f, kNoteOutline});
        }
        painter.text(p, TextAnchor::TopLeft, fs, m.color, m.text);
    }
};

}  // namespace

void paint_annotation(Painter& painter, const Annotation& mark, Vec2 origin, float scale) {
    std::visit(MarkPainter{painter, origin, scale}, mark);
}

}  // namespace pelmora
