// Small value types shared by the document engine and the interface.
#pragma once

#include <cstdint>

namespace pelmora {

// A point or an offset: picture pixels for marks, GUI points for screen geometry.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

// 8-bit R, G, B, A, not premultiplied.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace pelmora
