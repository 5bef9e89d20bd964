// Rounding and conversions used wherever a float becomes a pixel value or an index: halves go
// away from zero, conversions to integers saturate and a not-a-number becomes 0, and minimum
// and maximum ignore a not-a-number operand.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace pelmora {

inline double round_half_away(double v) { return std::round(v); }  // std::round rounds halves away
inline float round_half_away(float v) { return std::round(v); }

template <typename Int>
Int saturate_cast(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// Rounds halves away from zero, then converts with saturation (not-a-number gives 0).
template <typename Int>
Int round_to(double v) {
    return saturate_cast<Int>(round_half_away(v));
}

// Rounds down or up to a whole number, then converts with saturation (not-a-number gives 0).
template <typename Int>
Int floor_to(double v) {
    return saturate_cast<Int>(std::floor(v));
}
template <typename Int>
Int ceil_to(double v) {
    return saturate_cast<Int>(std::ceil(v));
}

// Minimum and maximum that ignore a not-a-number operand (both not-a-number gives not-a-number).
inline float nan_min(float a, float b) { return std::fmin(a, b); }
inline float nan_max(float a, float b) { return std::fmax(a, b); }
inline float nan_clamp(float v, float lo, float hi) { return std::fmin(std::fmax(v, lo), hi); }

}  // namespace pelmora
