// Pixel pictures: the decoded picture in its own layout (`Picture`, shared and immutable) and
// the 8-bit RGBA picture that marks are drawn into (`RgbaImage`, a plain mutable value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace pelmora {

enum class PixelLayout : std::uint8_t { Gray, GrayAlpha, Rgb, Rgba };
enum class SampleType : std::uint8_t { U8, U16, F32 };

constexpr std::size_t channel_count(PixelLayout l) {
    switch (l) {
        case PixelLayout::Gray: return 1;
        case PixelLayout::GrayAlpha: return 2;
        case PixelLayout::Rgb: return 3;
        case PixelLayout::Rgba: return 4;
    }
    return 4;
}
constexpr std::size_t sample_bytes(SampleType t) {
    switch (t) {
        case SampleType::U8: return 1;
        case SampleType::U16: return 2;
        case SampleType::F32: return 4;
    }
    return 1;
}

// A decoded picture: rows from the top, tightly packed, samples in native byte order
// (16-bit samples 0..65535, float samples nominally 0..1). The bytes are shared between copies
// and never changed once made, so a copy of a picture costs nothing and an 8-bit RGBA picture
// can hand its bytes to the texture-ready copy without duplicating them.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgba;
    SampleType sample = SampleType::U8;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;

    bool empty() const { return width == 0 || height == 0 || !bytes; }
    std::size_t channels() const { return channel_count(layout); }
    std::size_t pixel_bytes() const { return channels() * sample_bytes(sample); }
    std::size_t row_bytes() const { return pixel_bytes() * width; }
    const std::uint8_t* data() const { return bytes ? bytes->data() : nullptr; }
    bool is_rgba8() const { return layout == PixelLayout::Rgba && sample == SampleType::U8; }
};

// A picture that takes over `bytes` as its pixels.
inline Picture picture_of_bytes(std::vector<std::uint8_t>&& bytes, std::uint32_t w, std::uint32_t h,
                                PixelLayout layout, SampleType sample) {
    Picture p;
    p.width = w;
    p.height = h;
    p.layout = layout;
    p.sample = sample;
    p.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return p;
}

// An 8-bit RGBA picture, rows from the top, four bytes R, G, B, A per pixel, not premultiplied.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

    RgbaImage() = default;
    RgbaImage(std::uint32_t w, std::uint32_t h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
    bool empty() const { return width == 0 || height == 0; }
    std::uint8_t* at(std::uint32_t x, std::uint32_t y) {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

}  // namespace pelmora
