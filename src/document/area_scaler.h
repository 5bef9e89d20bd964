// Area-average scaling down of 8-bit pixels, in bands on several threads for large pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelmora {

// Area-average scaling down of tightly packed 8-bit pixels with 1 (grey), 2 (grey and alpha),
// 3 (RGB) or 4 (straight RGBA) channels; with alpha the colours are weighted by it. Large
// pictures are scaled in bands on several threads. Throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> scale_down_area(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h,
                                          std::size_t channels, std::uint32_t out_w, std::uint32_t out_h);
// The same from RGB straight into opaque RGBA (`out` holds out_w x out_h x 4 bytes).
void scale_down_rgb_to_rgba(const std::uint8_t* rgb, std::uint32_t w, std::uint32_t h, std::uint32_t out_w,
                            std::uint32_t out_h, std::uint8_t* out);

}  // namespace pelmora
