/*
 * Tests a point against a mark by dispatching on the variant's type to one overload of a visitor.
 * Strokes, lines and rectangles reduce to point-to-segment distances, compared with the tolerance
 * plus half the line width or the brush radius. Ellipses are measured in a space scaled by their
 * radii, and memos by a box estimated from the text alone, without a font.
 */
#include "document/hit_test.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "base/numeric.h"
#include "document/memo_text.h"

namespace pelmora {

namespace {

float distance(Vec2 p, Vec2 q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Hit by a stroke through the points: within `threshold` of one point, or of a pair of
// consecutive points.
bool hit_stroke(std::span<const Vec2> points, Vec2 p, float threshold) {
    if (points.empty()) return false;
    // One point forms no segment, so the loop below would skip it and a single dot could not be
    // hit.
    if (points.size() == 1) return distance(p, points[0]) <= threshold;
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        if (distance_to_segment(p, points[k], points[k + 1]) <= threshold) return true;
    return false;
}

struct HitVisitor {
    Vec2 p;
    float tol;

    bool operator()(const FreehandMark& m) const { return hit_stroke(m.points, p, tol + m.width * 0.5f); }
    bool operator()(const LineMark& m) const { return distance_to_segment(p, m.start, m.end) <= tol + m.width * 0.5f; }
    bool operator()(const ArrowMark& m) const { return distance_to_segment(p, m.start, m.end) <= tol + m.width * 0.5f; }
    bool operator()(const RectMark& m) const {
        const float x0 = nan_min(m.start.x, m.end.x), x1 = nan_max(m.start.x, m.end.x);
        const float y0 = nan_min(m.start.y, m.end.y), y1 = nan_max(m.start.y, m.end.y);
        const float t = tol + m.width * 0.5f;
        return distance_to_segment(p, {x0, y0}, {x1, y0}) <= t || distance_to_segment(p, {x1, y0}, {x1, y1}) <= t ||
               distance_to_segment(p, {x1, y1}, {x0, y1}) <= t || distance_to_segment(p, {x0, y1}, {x0, y0}) <= t;
    }
    bool operator()(const EllipseMark& m) const {
        const Vec2 c{(m.start.x + m.end.x) * 0.5f, (m.start.y + m.end.y) * 0.5f};
        // A radius below 1 is raised to 1, so a flat ellipse causes no division by zero.
        const float rx = nan_max(std::fabs((m.end.x - m.start.x) * 0.5f), 1.0f);
        const float ry = nan_max(std::fabs((m.end.y - m.start.y) * 0.5f), 1.0f);
        const float q = std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry);
        // On the outline q is 1. With radii 100 and 50 and an allowance of 5 pixels the limit is
        // 0.1, which is 5 pixels along the short axis but 10 along the long one.
        return std::fabs(q - 1.0f) <= (tol + m.width * 0.5f) / nan_min(rx, ry);
    }
    bool operator()(const MosaicMark& m) const { return hit_stroke(m.points, p, tol + m.radius); }
    bool operator()(const StampMark& m) const { return hit_stroke(m.points, p, tol + m.radius); }
    bool operator()(const TextMemoMark& m) const {
        const auto lines = split_memo_lines(m.text);
        const float n = static_cast<float>(std::max<std::size_t>(lines.size(), 1));
        // An empty memo counts as one line of one character, so it can still be hit.
        std::size_t longest = lines.empty() ? 1 : 0;
        for (const auto line : lines) longest = std::max(longest, decode_utf8(line).size());
        const float S = m.font_size;
        const float x = m.position.x, y = m.position.y;
        const float w = nan_max(0.75f * S * static_cast<float>(longest), 2.0f * S);
        return x - tol <= p.x && p.x <= x + w + tol && y - tol <= p.y && p.y <= y + 1.3f * S * n + tol;
    }
};

}  // namespace

float distance_to_segment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 d{b.x - a.x, b.y - a.y};
    const float len2 = d.x * d.x + d.y * d.y;
    if (len2 < 0.000001f) return distance(p, a);
    // The clamp keeps the nearest point between a and b; without it the distance would be to the
    // endless line.
    const float t = std::clamp(((p.x - a.x) * d.x + (p.y - a.y) * d.y) / len2, 0.0f, 1.0f);
    return distance(p, {a.x + t * d.x, a.y + t * d.y});
}

bool hit_test_annotation(const Annotation& mark, Vec2 p, float tol) { return std::visit(HitVisitor{p, tol}, mark); }

}  // namespace pelmora
