/*
 * Does the arithmetic of a print job that needs no printing system: pixel conversion on one side,
 * millimetres to device dots on the other. The preview and the page bitmap take their grey from
 * the same function, so their weights cannot drift apart. page_bitmap allocates without checking
 * the size, so page_bitmap_fits has to be asked first. No function keeps state.
 */
#include "output/print_page.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/numeric.h"

namespace pelmora {
namespace {

// The clamp works on the int, before narrowing; a rounded 256 would otherwise wrap to 0.
std::uint8_t to_channel(float v) { return static_cast<std::uint8_t>(std::clamp(round_to<int>(v), 0, 255)); }

}  // namespace

std::string print_dialog_error_text(std::uint32_t code) {
    // Eight hexadecimal digits and the terminator are the longest a 32-bit code needs, so 16 bytes
    // suffice.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(code));
    return std::string("인쇄 대화상자 오류 (코드 0x") + hex + ")";
}

std::uint16_t print_copy_count(std::uint16_t copies) {
    return static_cast<std::uint16_t>(std::clamp<std::uint16_t>(copies, 1, 99));
}

std::uint8_t grey_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return to_channel(0.114f * static_cast<float>(b) + (0.587f * static_cast<float>(g) + 0.299f * static_cast<float>(r)));
}

RgbaImage grey_preview(const RgbaImage& image) {
    RgbaImage grey = image;
    const std::size_t n = grey.pixels.size() / 4;
    std::uint8_t* p = grey.pixels.data();
    for (std::size_t i = 0; i < n; ++i, p += 4) {
        const std::uint8_t y = grey_of(p[0], p[1], p[2]);
        p[0] = p[1] = p[2] = y;
    }
    return grey;
}

bool page_bitmap_fits(std::uint32_t width, std::uint32_t height) {
    constexpr std::uint64_t kMaxSide = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    // This test must precede the product: with both sides below 2^31, 4 * width * height stays
    // below 2^64 and cannot wrap.
    if (width > kMaxSide || height > kMaxSide) return false;
    const std::uint64_t bytes = 4ull * width * height;
    // 32768 x 32768 pixels need exactly 2^32 bytes, one more than the limit, and are refused.
    if (bytes > std::numeric_limits<std::uint32_t>::max()) return false;
    return bytes <= std::numeric_limits<std::size_t>::max();
}

std::vector<std::uint8_t> page_bitmap(const RgbaImage& image, bool grayscale) {
    // The cast widens the product to size_t. The loop trusts the sides, so image.pixels must hold
    // at least 4 * n bytes.
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    std::vector<std::uint8_t> out(n * 4);
    const std::uint8_t* src = image.pixels.data();
    std::uint8_t* dst = out.data();
    for (std::size_t i = 0; i < n; ++i, src += 4, dst += 4) {
        const float a = static_cast<float>(src[3]) / 255.0f;
        // The share of white paper showing through: black with alpha 128 gets 127 here and prints
        // as mid grey 127.
        const float white = (1.0f - a) * 255.0f;
        std::uint8_t r = to_channel(static_cast<float>(src[0]) * a + white);
        std::uint8_t g = to_channel(static_cast<float>(src[1]) * a + white);
        std::uint8_t b = to_channel(static_cast<float>(src[2]) * a + white);
        if (grayscale) r = g = b = grey_of(r, g, b);
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
        dst[3] = 255;
    }
    return out;
}

DeviceGeometry device_geometry(const PrintLayout& l, const DeviceCaps& caps) {
    DeviceGeometry d;
    d.dpi_x = caps.dpi_x < 73 ? 72 : caps.dpi_x;
    d.dpi_y = caps.dpi_y < 73 ? 72 : caps.dpi_y;
    d.offset_x = caps.offset_x > 0 ? caps.offset_x : 0;
    d.offset_y = caps.offset_y > 0 ? caps.offset_y : 0;
    d.width = caps.width < 2 ? 1 : caps.width;
    d.height = caps.height < 2 ? 1 : caps.height;

    const float dpi_x = static_cast<float>(d.dpi_x);
    const float dpi_y = static_cast<float>(d.dpi_y);
    const float off_x = static_cast<float>(d.offset_x);
    const float off_y = static_cast<float>(d.offset_y);
    // The offset moves the origin from the paper's corner to the printable part: 10 mm at 600 dpi
    // is 236.2 dots, less an offset of 100 gives 136.
    const auto px_x = [&](float v) { return round_to<std::int32_t>(v * dpi_x / 25.4f - off_x); };
    const auto px_y = [&](float v) { return round_to<std::int32_t>(v * dpi_y / 25.4f - off_y); };

    d.clip.left = std::clamp(px_x(l.margin_l), 0, d.width);
    d.clip.top = std::clamp(px_y(l.margin_t), 0, d.height);
    // Using the clamped left edge as the lower bound keeps the clip from having a negative width;
    // it is at most d.width, as std::clamp requires.
    d.clip.right = std::clamp(px_x(l.margin_l + l.area_w), d.clip.left, d.width);
    d.clip.bottom = std::clamp(px_y(l.margin_t + l.area_h), d.clip.top, d.height);

    d.image_x = px_x(l.image_x);
    d.image_y = px_y(l.image_y);
    d.image_w = std::max(round_to<std::int32_t>(l.image_w * dpi_x / 25.4f), 1);
    d.image_h = std::max(round_to<std::int32_t>(l.image_h * dpi_y / 25.4f), 1);
    // The pen is 1/150 inch by the horizontal resolution: 4 dots at 600 dpi, and 1 at 72, where
    // rounding alone would give 0.
    d.pen_width = std::max(round_to<std::int32_t>(dpi_x / 150.0f), 1);
    return d;
}

}  // namespace pelmora
