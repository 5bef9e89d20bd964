// Helpers shared by the raster sources: byte rounding, the run of columns a disk covers in one
// row, and the stepping of disks or dabs along a segment, limited to those that can reach the
// picture.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "base/geometry.h"
#include "base/numeric.h"

namespace pelmora {

// Rounded (halves away from zero) and clamped to 0..255.
inline std::uint8_t clamp_to_byte(float v) {
    const float r = round_half_away(v);
    if (!(r > 0.0f)) return 0;
    if (r >= 255.0f) return 255;
    return static_cast<std::uint8_t>(r);
}

struct Span {
    std::int64_t lo = 1;
    std::int64_t hi = 0;  // empty when lo > hi
};

// The columns c0..c1 of one row for which `inside` holds, where `inside` is true on one run of
// columns around the centre column cx and false elsewhere (a distance test against a radius).
// Found with a few tests per row, however long the run is.
template <typename Pred>
Span find_span(const Pred& inside, std::int64_t c0, std::int64_t c1, float cx) {
    Span s;
    if (c0 > c1) return s;
    const std::int64_t m = std::clamp(round_to<std::int64_t>(cx), c0, c1);
    std::int64_t anchor = m;
    if (!inside(anchor)) {
        if (m > c0 && inside(m - 1)) {
            anchor = m - 1;
        } else if (m < c1 && inside(m + 1)) {
            anchor = m + 1;
        } else {
            return s;
        }
    }
    // First inside column in c0..anchor: the run ends at the anchor, so the test is false, then true.
    std::int64_t a = c0, b = anchor;
    while (a < b) {
        const std::int64_t mid = a + (b - a) / 2;
        if (inside(mid)) b = mid; else a = mid + 1;
    }
    s.lo = a;
    // Last inside column in anchor..c1.
    a = anchor;
    b = c1;
    while (a < b) {
        const std::int64_t mid = a + (b - a + 1) / 2;
        if (inside(mid)) a = mid; else b = mid - 1;
    }
    s.hi = a;
    return s;
}

// A rectangle of picture coordinates (both bounds included).
struct Window {
    double x0, y0, x1, y1;
};

// Disk centres p0 + (p1 − p0)·(i/n) for i = 0..n along one segment, n = ⌈length / step⌉ and at
// least 1, computed in 32-bit floats.
struct SegmentSteps {
    bool valid = false;
    Vec2 p0;
    float dx = 0.0f, dy = 0.0f;
    std::int64_t n = 1;

    Vec2 at(std::int64_t i) const {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        return {p0.x + dx * t, p0.y + dy * t};
    }

    // The steps whose centre lies inside the window: one run of i, since each coordinate of the
    // centre moves in one direction as i grows. Empty as (1, 0).
    std::pair<std::int64_t, std::int64_t> range_within(const Window& w) const {
        if (!valid) return {1, 0};
        const auto ax = axis_range(p0.x, dx, w.x0, w.x1);
        const auto ay = axis_range(p0.y, dy, w.y0, w.y1);
        return {std::max(ax.first, ay.first), std::min(ax.second, ay.second)};
    }

private:
    std::pair<std::int64_t, std::int64_t> axis_range(float base, float delta, double lo, double hi) const {
        const auto f = [&](std::int64_t i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            return static_cast<double>(base + delta * t);
        };
        if (delta == 0.0f) {
            const double v = base;
            return (v >= lo && v <= hi) ? std::pair<std::int64_t, std::int64_t>{0, n}
                                        : std::pair<std::int64_t, std::int64_t>{1, 0};
        }
        // first: smallest i with the centre past the window's near edge; last: largest i with the
        // centre before its far edge.
        const bool up = delta > 0.0f;
        const auto reached = [&](std::int64_t i) { return up ? f(i) >= lo : f(i) <= hi; };
        const auto not_passed = [&](std::int64_t i) { return up ? f(i) <= hi : f(i) >= lo; };
        std::int64_t a = 0, b = n + 1;  // first i in 0..n with reached(i), n + 1 when none
        while (a < b) {
            const std::int64_t mid = a + (b - a) / 2;
            if (reached(mid)) b = mid; else a = mid + 1;
        }
        const std::int64_t first = a;
        a = -1;
        b = n;  // last i in 0..n with not_passed(i), −1 when none
        while (a < b) {
            const std::int64_t mid = b - (b - a) / 2;
            if (not_passed(mid)) a = mid; else b = mid - 1;
        }
        return {first, a};
    }
};

inline SegmentSteps segment_steps(Vec2 p0, Vec2 p1, float step) {
    SegmentSteps s;
    s.p0 = p0;
    s.dx = p1.x - p0.x;
    s.dy = p1.y - p0.y;
    float length = std::sqrt(s.dx * s.dx + s.dy * s.dy);
    if (std::isinf(length) && std::isfinite(s.dx) && std::isfinite(s.dy)) length = std::hypot(s.dx, s.dy);
    // A segment with a non-finite length has no finite centre (the first one is p0 + ∞·0).
    if (!std::isfinite(length) || !std::isfinite(p0.x) || !std::isfinite(p0.y)) return s;
    // Far beyond the steps a float can tell apart; keeps the searches over 0..n clear of overflow.
    constexpr std::int64_t kMaxSteps = std::int64_t{1} << 62;
    s.n = std::clamp<std::int64_t>(ceil_to<std::int64_t>(length / step), 1, kMaxSteps);
    s.valid = true;
    return s;
}

}  // namespace pelmora
