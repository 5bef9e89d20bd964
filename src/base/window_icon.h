// The 64×64 window icon, drawn in code when first asked for: a white picture card (grey caption
// bar with a blue dot, a yellow sun, two blue mountains with snow caps) on a blue square with
// curved corners and a soft edge. 8-bit RGBA, rows top to bottom, straight alpha.
#pragma once

#include <array>
#include <cstdint>

namespace pelmora {

inline constexpr int kWindowIconSide = 64;

using WindowIconPixels = std::array<std::uint8_t, kWindowIconSide * kWindowIconSide * 4>;

const WindowIconPixels& window_icon_rgba();

}  // namespace pelmora
