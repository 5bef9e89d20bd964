// Operations on a picture's pixels in any layout: flips and quarter turns, the orientation of
// Exif and TIFF, conversion to 8-bit RGBA and RGB, and cropping.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "document/codec.h"

namespace pelmora {

// ---- Flips and quarter turns ----------------------------------------------------------------

namespace {

// One pixel as N plain bytes. It has no alignment need beyond a byte, so a byte buffer can be
// walked as an array of these, and one assignment copies all channels.
template <std::size_t N>
struct Px {
    std::uint8_t b[N];
};

// Calls f with the pixel size as a compile-time constant, so the copy loops move whole pixels.
template <typename F>
void with_pixel_size(std::size_t n, F&& f) {
    // One to four channels of one, two or four bytes each give just these products. For another
    // size f is not called, and a destination made by same_layout stays zeroed.
    switch (n) {
        case 1: f(std::integral_constant<std::size_t, 1>{}); break;
        case 2: f(std::integral_constant<std::size_t, 2>{}); break;
        case 3: f(std::integral_constant<std::size_t, 3>{}); break;
        case 4: f(std::integral_constant<std::size_t, 4>{}); break;
        case 6: f(std::integral_constant<std::size_t, 6>{}); break;
        case 8: f(std::integral_constant<std::size_t, 8>{}); break;
        case 12: f(std::integral_constant<std::size_t, 12>{}); break;
        case 16: f(std::integral_constant<std::size_t, 16>{}); break;
        default: break;
    }
}

// Makes a zero-filled picture of w by h with p's layout and sample type. The result and `out`
// share one buffer: the caller fills the pixels through `out` after the picture has been set up.
Picture same_layout(const Picture& p, std::uint32_t w, std::uint32_t h,
                    std::shared_ptr<std::vector<std::uint8_t>>& out) {
    Picture r;
    r.width = w;
    r.height = h;
    r.layout = p.layout;
    r.sample = p.sample;
    out = std::make_shared<std::vector<std::uint8_t>>(p.pixel_bytes() * w * h);
    r.bytes = out;
    return r;
}

// The check each operation makes before its unchecked pointer arithmetic. A buffer longer than the
// rows need is accepted, a shorter one is not; the operations then return an empty result.
bool well_formed(const Picture& p) { return !p.empty() && p.bytes->size() >= p.row_bytes() * p.height; }

// A quarter turn: destination row y is a source column walked by a fixed step. The
// destination is filled in square blocks so the source rows in use stay in the cache.
//   clockwise:         dst(x, y) = src(y, sh - 1 - x), walking the column upwards
//   counter-clockwise: dst(x, y) = src(sw - 1 - y, x), walking the column downwards
template <std::size_t N>
void quarter_turn(const std::uint8_t* src, std::uint32_t sw, std::uint32_t sh, std::uint8_t* dst,
                  bool clockwise) {
    constexpr std::uint32_t kBlock = 32;
    const std::uint32_t dw = sh, dh = sw;
    const auto* s = reinterpret_cast<const Px<N>*>(src);
    auto* d = reinterpret_cast<Px<N>*>(dst);
    // One pixel to the right in the destination is one whole row up or down in the source. The
    // type is signed because the clockwise walk goes backwards.
    const std::ptrdiff_t step =
        clockwise ? -static_cast<std::ptrdiff_t>(sw) : static_cast<std::ptrdiff_t>(sw);
    for (std::uint32_t by = 0; by < dh; by += kBlock) {
        const std::uint32_t ey = std::min(dh, by + kBlock);
        for (std::uint32_t bx = 0; bx < dw; bx += kBlock) {
            const std::uint32_t ex = std::min(dw, bx + kBlock);
            for (std::uint32_t y = by; y < ey; ++y) {
                Px<N>* out = d + static_cast<std::size_t>(y) * dw + bx;
                // Source index for the block's first pixel in this row. With sw = 3, sh = 2 and
                // pixels numbered 0 1 2 / 3 4 5, clockwise row 0 starts at (2 - 1 - 0) * 3 + 0 = 3
                // and steps to 0; counter-clockwise it starts at 0 * 3 + 2 = 2 and steps to 5.
                auto in =
                    static_cast<std::ptrdiff_t>(clockwise ? static_cast<std::size_t>(sh - 1 - bx) * sw + y
                                                          : static_cast<std::size_t>(bx) * sw + (sw - 1 - y));
                // `in` is an index and not a pointer because the last step of a clockwise walk can
                // take it below zero; that value is never used to read.
                for (std::uint32_t x = bx; x < ex; ++x, in += step) *out++ = s[in];
            }
        }
    }
}

}  // namespace

static Picture flip_horizontal_unguarded(const Picture& p) {
    if (!well_formed(p)) return {};
    std::shared_ptr<std::vector<std::uint8_t>> out;
    Picture r = same_layout(p, p.width, p.height, out);
    const std::uint32_t w = p.width;
    with_pixel_size(p.pixel_bytes(), [&](auto n) {
        // The size comes in through the type of n, not its value, which lets it serve as a
        // template argument.
        constexpr std::size_t N = decltype(n)::value;
        const auto* s = reinterpret_cast<const Px<N>*>(p.data());
        auto* d = reinterpret_cast<Px<N>*>(out->data());
        for (std::uint32_t y = 0; y < p.height; ++y) {
            const Px<N>* srow = s + static_cast<std::size_t>(y) * w;
            Px<N>* drow = d + static_cast<std::size_t>(y) * w;
            for (std::uint32_t x = 0; x < w; ++x) drow[x] = srow[w - 1 - x];
        }
    });
    return r;
}

// Whole rows change places and their bytes keep their order, so this needs no pixel size and works
// with plain row copies.
static Picture flip_vertical_unguarded(const Picture& p) {
    if (!well_formed(p)) return {};
    std::shared_ptr<std::vector<std::uint8_t>> out;
    Picture r = same_layout(p, p.width, p.height, out);
    const std::size_t rb = p.row_bytes();
    for (std::uint32_t y = 0; y < p.height; ++y)
        std::memcpy(out->data() + y * rb, p.data() + static_cast<std::size_t>(p.height - 1 - y) * rb, rb);
    return r;
}

static Picture rotate_180_unguarded(const Picture& p) {
    if (!well_formed(p)) return {};
    std::shared_ptr<std::vector<std::uint8_t>> out;
    Picture r = same_layout(p, p.width, p.height, out);
    with_pixel_size(p.pixel_bytes(), [&](auto n) {
        constexpr std::size_t N = decltype(n)::value;
        const auto* s = reinterpret_cast<const Px<N>*>(p.data());
        auto* d = reinterpret_cast<Px<N>*>(out->data());
        // Rows are stored without padding, so a half turn is the whole pixel sequence reversed: in
        // a 3 by 2 picture, destination pixel 0 comes from source pixel 5.
        const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
        for (std::size_t i = 0; i < count; ++i) d[i] = s[count - 1 - i];
    });
    return r;
}

static Picture rotate_cw90_unguarded(const Picture& p) {
    if (!well_formed(p)) return {};
    std::shared_ptr<std::vector<std::uint8_t>> out;
    // Width and height change places here, matching the dw = sh and dh = sw that quarter_turn
    // assumes for the buffer it fills.
    Picture r = same_layout(p, p.height, p.width, out);
    with_pixel_size(p.pixel_bytes(), [&](auto n) {
        constexpr std::size_t N = decltype(n)::value;
        quarter_turn<N>(p.data(), p.width, p.height, out->data(), true);
    });
    return r;
}

static Picture rotate_cw270_unguarded(const Picture& p) {
    if (!well_formed(p)) return {};
    std::shared_ptr<std::vector<std::uint8_t>> out;
    Picture r = same_layout(p, p.height, p.width, out);
    with_pixel_size(p.pixel_bytes(), [&](auto n) {
        constexpr std::size_t N = decltype(n)::value;
        // Three quarter turns clockwise equal one counter-clockwise, so a single pass is enough.
        quarter_turn<N>(p.data(), p.width, p.height, out->data(), false);
    });
    return r;
}

// ---- Conversions ----------------------------------------------------------------------------

namespace {

inline std::uint8_t to8(std::uint8_t v) { return v; }
inline std::uint8_t to8(std::uint16_t v) {
    // Adding 32767, half the divisor, rounds to the nearest step: 128 gives 65407 / 65535 = 0,
    // while 129 gives 65662 / 65535 = 1. The largest input gives exactly 255, and the sum stays
    // well within 32 bits.
    return static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) * 255u + 32767u) / 65535u);
}
inline std::uint8_t to8(float v) {
    if (!(v > 0.0f)) return 0;  // also not-a-number
    if (v >= 1.0f) return 255;
    // Only values strictly between 0 and 1 get here, so the conversion cannot leave the range of a
    // byte. Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(v * 255.0f + 0.5f);
}

// Reads a sample by copying its bytes, since the address is only a byte position in a buffer and a
// direct read through a T pointer would break aliasing rules. The bytes are taken in the machine's
// own order.
template <typename T>
inline T load(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Source channels `C` of type T to `OutC` (3 or 4) channels of 8 bits.
template <typename T, std::size_t C, std::size_t OutC>
void convert_pixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, src += C * sizeof(T), dst += OutC) {
        // Alpha starts opaque and is replaced only when the source has two or four channels.
        std::uint8_t r, g, b, a = 255;
        if constexpr (C <= 2) {
            r = g = b = to8(load<T>(src));
            if constexpr (C == 2) a = to8(load<T>(src + sizeof(T)));
        } else {
            r = to8(load<T>(src));
            g = to8(load<T>(src + sizeof(T)));
            b = to8(load<T>(src + 2 * sizeof(T)));
            if constexpr (C == 4) a = to8(load<T>(src + 3 * sizeof(T)));
        }
        dst[0] = r;
        dst[1] = g;
        dst[2] = b;
        // With three output channels the alpha is dropped; the colours are neither blended with a
        // background nor scaled by it.
        if constexpr (OutC == 4) dst[3] = a;
    }
}

template <std::size_t OutC>
std::vector<std::uint8_t> convert_to_8bit(const Picture& p) {
    // Widened before multiplying, so the product is not computed in 32 bits.
    const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
    std::vector<std::uint8_t> out(count * OutC);
    const std::uint8_t* s = p.data();
    std::uint8_t* d = out.data();
    // Sample type and channel count are settled once per picture, here and in the switch below, so
    // the pixel loop itself has no branches on format. T appears in no parameter, which is why the
    // calls have to name it explicitly.
    auto by_channels = [&]<typename T>() {
        switch (p.layout) {
            case PixelLayout::Gray: convert_pixels<T, 1, OutC>(s, d, count); break;
            case PixelLayout::GrayAlpha: convert_pixels<T, 2, OutC>(s, d, count); break;
            case PixelLayout::Rgb: convert_pixels<T, 3, OutC>(s, d, count); break;
            case PixelLayout::Rgba: convert_pixels<T, 4, OutC>(s, d, count); break;
        }
    };
    switch (p.sample) {
        case SampleType::U8: by_channels.template operator()<std::uint8_t>(); break;
        case SampleType::U16: by_channels.template operator()<std::uint16_t>(); break;
        case SampleType::F32: by_channels.template operator()<float>(); break;
    }
    return out;
}

Picture wrap_8bit(std::vector<std::uint8_t>&& bytes, std::uint32_t w, std::uint32_t h, PixelLayout layout) {
    return picture_of_bytes(std::move(bytes), w, h, layout, SampleType::U8);
}

}  // namespace

static Picture to_rgba8_unguarded(const Picture& p) {
    if (!well_formed(p)) return {};
    // A picture already in the target form is returned as it is, sharing its bytes with p instead
    // of converting them.
    if (p.is_rgba8()) return p;
    return wrap_8bit(convert_to_8bit<4>(p), p.width, p.height, PixelLayout::Rgba);
}

static Picture to_rgb8_unguarded(const Picture& p) {
    if (!well_formed(p)) return {};
    if (p.layout == PixelLayout::Rgb && p.sample == SampleType::U8) return p;
    return wrap_8bit(convert_to_8bit<3>(p), p.width, p.height, PixelLayout::Rgb);
}

// Unlike to_rgba8, this always gives the caller pixels of its own, even when the source is already
// 8-bit RGBA. Only the bytes the rows need are copied, not any excess at the end of the buffer.
static RgbaImage rgba8_copy_unguarded(const Picture& p) {
    RgbaImage img;
    if (!well_formed(p)) return img;
    img.width = p.width;
    img.height = p.height;
    if (p.is_rgba8())
        img.pixels.assign(p.data(), p.data() + p.row_bytes() * p.height);
    else
        img.pixels = convert_to_8bit<4>(p);
    return img;
}

// Takes the pixels over without copying them. When the size check fails, the caller's image is
// left untouched and the result is empty.
Picture picture_from_rgba(RgbaImage&& image) {
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return {};
    const std::uint32_t w = image.width, h = image.height;
    // Can only shorten the buffer, as the check above has ruled out one that is too small.
    image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    Picture r = wrap_8bit(std::move(image.pixels), w, h, PixelLayout::Rgba);
    // Clears the width and height too, so the emptied image does not go on claiming a size it has
    // no pixels for.
    image = RgbaImage();
    return r;
}

static Picture crop_picture_unguarded(const Picture& p, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                      std::uint32_t h) {
    // The origin must lie inside the picture before the subtractions below, which would otherwise
    // wrap around.
    if (!well_formed(p) || x >= p.width || y >= p.height) return {};
    // Compares with the room left instead of computing x + w, which could overflow. At x = 90 in a
    // picture 100 wide, any w above 10 becomes 10.
    w = std::min(w, p.width - x);
    h = std::min(h, p.height - y);
    if (w == 0 || h == 0) return {};
    std::shared_ptr<std::vector<std::uint8_t>> out;
    Picture r = same_layout(p, w, h, out);
    const std::size_t pb = p.pixel_bytes();
    // The length of a cropped row, which is also the destination stride; the source advances by
    // its own, possibly longer, row.
    const std::size_t rb = r.row_bytes();
    for (std::uint32_t row = 0; row < h; ++row)
        std::memcpy(out->data() + row * rb,
                    p.data() + (static_cast<std::size_t>(y) + row) * p.row_bytes() + x * pb, rb);
    return r;
}

// ---- Public forms: a picture too big for the memory left gives an empty result ------------

namespace {

// Runs f and turns a failed allocation into a default-constructed result of f's return type. Other
// exceptions pass through to the caller.
template <typename F>
auto guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace

Picture flip_horizontal(const Picture& p) {
    return guarded([&] { return flip_horizontal_unguarded(p); });
}
Picture flip_vertical(const Picture& p) {
    return guarded([&] { return flip_vertical_unguarded(p); });
}
Picture rotate_180(const Picture& p) {
    return guarded([&] { return rotate_180_unguarded(p); });
}
Picture rotate_cw90(const Picture& p) {
    return guarded([&] { return rotate_cw90_unguarded(p); });
}
Picture rotate_cw270(const Picture& p) {
    return guarded([&] { return rotate_cw270_unguarded(p); });
}
Picture to_rgba8(const Picture& p) {
    return guarded([&] { return to_rgba8_unguarded(p); });
}
Picture to_rgb8(const Picture& p) {
    return guarded([&] { return to_rgb8_unguarded(p); });
}
RgbaImage rgba8_copy(const Picture& p) {
    return guarded([&] { return rgba8_copy_unguarded(p); });
}
Picture crop_picture(const Picture& p, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    return guarded([&] { return crop_picture_unguarded(p, x, y, w, h); });
}

Picture apply_orientation(Picture p, unsigned orientation) {
    if (p.empty()) return p;
    // Where two steps are needed the source goes before the second, so at most two copies live.
    const auto mirrored = [&p](Picture (*turn)(const Picture&)) {
        // A turn that ran out of memory gives an empty picture, which the flip passes on as empty,
        // so failure needs no check here.
        Picture turned = turn(p);
        // Gives up only this function's hold on the source; the buffer is freed if nobody else
        // shares it.
        p = {};
        return flip_horizontal(turned);
    };
    // With source rows 0 1 2 / 3 4 5, case 5 turns to 3 0 / 4 1 / 5 2 and flips to 0 3 / 1 4 / 2
    // 5, so rows become columns. Case 7 ends as 5 2 / 4 1 / 3 0. Value 1 and values outside the
    // range return the picture unchanged.
    switch (orientation) {
        case 2: return flip_horizontal(p);
        case 3: return rotate_180(p);
        case 4: return flip_vertical(p);
        case 5: return mirrored(rotate_cw90);  // transpose
        case 6: return rotate_cw90(p);
        case 7: return mirrored(rotate_cw270);  // transverse
        case 8: return rotate_cw270(p);
        default: return p;
    }
}

}  // namespace pelmora
