// BMP, read and written by our own code: 1, 4, 8, 16, 24 and 32 bits per pixel, rows from the
// bottom or the top, colour masks (BI_BITFIELDS) with or without alpha, and run-length coded
// 4- and 8-bit pictures (RLE4, RLE8); embedded JPEG/PNG data are refused. Written as 24-bit when every pixel is opaque, else as 32-bit with
// an alpha mask in a version 4 header.
#include <algorithm>
#include <bit>
#include <cstring>

#include "document/codec_internal.h"

namespace pelmora::codec_detail {

namespace {

inline std::uint32_t le16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
inline std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                        kBiAlphaBitfields = 6;

// One colour mask: where its bits stand and how to widen its value to 8 bits.
struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    bool valid() const { return mask != 0; }
    std::uint8_t take(std::uint32_t px) const {
        if (!mask) return 0;
        const std::uint32_t v = (px & mask) >> shift;
        return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
    }
};

Mask make_mask(std::uint32_t m) {
    Mask r;
    if (!m) return r;
    r.mask = m;
    r.shift = std::countr_zero(m);
    r.max = m >> r.shift;
    // Only a contiguous run of bits makes a colour channel.
    if ((r.max & (r.max + 1)) != 0) return Mask{};
    return r;
}

// Run-length coded palette indices (RLE8, or RLE4 with two indices packed in a byte) into RGB
// pixels from the palette (r, g, b per entry, 256 entries), rows from the top. Pixels that the
// data skips (delta moves, early ends of lines or of the picture) take palette entry 0. Runs and
// literal blocks that reach past the end of a row are cut at its end (the rest of that row is
// dropped); a block cut off by the end of the file is an error.
Status decode_rle(const std::uint8_t* p, std::size_t n, std::uint32_t w, std::uint32_t h, bool four_bit,
                  const std::vector<std::uint8_t>& palette, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t k = 0; k < out.size(); k += 3) std::memcpy(out.data() + k, palette.data(), 3);
    std::uint64_t x = 0, y = 0;  // y counts rows from the bottom, as the data is stored
    std::size_t i = 0;
    auto put = [&](std::uint8_t index) {
        if (x < w && y < h)
            std::memcpy(out.data() + (static_cast<std::size_t>(h - 1 - y) * w + x) * 3,
                        palette.data() + std::size_t{index} * 3, 3);
        ++x;
    };
    const char* truncated = "BMP file is truncated (run-length data)";
    while (y < h) {
        if (i + 2 > n) return i == n ? Status() : failure(truncated);
        const std::uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            // A run: `count` pixels of one index, or of two alternating ones for RLE4.
            for (unsigned k = 0; k < count; ++k)
                put(four_bit ? static_cast<std::uint8_t>(k % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of picture
                return {};
            case 2: {  // move right and up
                if (i + 2 > n) return failure(truncated);
                x += p[i];
                y += p[i + 1];
                i += 2;
                break;
            }
            default: {  // a literal block of `value` indices, padded to a whole 16-bit word
                const std::size_t bytes = four_bit ? (value + 1u) / 2u : value;
                const std::size_t padded = (bytes + 1u) & ~std::size_t{1};
                if (bytes > n - i) return failure(truncated);
                for (unsigned k = 0; k < value; ++k) {
                    const std::uint8_t b = p[i + (four_bit ? k / 2 : k)];
                    put(four_bit ? static_cast<std::uint8_t>(k % 2 == 0 ? b >> 4 : b & 0x0F) : b);
                }
                i += std::min(padded, n - i);
                break;
            }
        }
    }
    return {};
}

}  // namespace

DecodeResult decode_bmp(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return decode_failure("not a BMP file (no 'BM' signature)");
    if (size < 18) return decode_failure("BMP file is truncated (header)");
    const std::uint32_t pixel_offset = le32(data + 10);
    const std::uint32_t header_size = le32(data + 14);
    if (header_size < 12 || 14 + static_cast<std::uint64_t>(header_size) > size)
        return decode_failure("BMP file is truncated or has a bad header size");
    const std::uint8_t* h = data + 14;

    std::int64_t width, height;
    std::uint32_t bpp, compression = kBiRgb, colors_used = 0;
    bool core = header_size < 40;
    if (core) {  // OS/2 1.x BITMAPCOREHEADER
        if (header_size != 12)
            return decode_failure("unsupported BMP header size " + std::to_string(header_size));
        width = le16(h + 4);
        height = le16(h + 6);
        bpp = le16(h + 10);
    } else {
        width = static_cast<std::int32_t>(le32(h + 4));
        height = static_cast<std::int32_t>(le32(h + 8));
        bpp = le16(h + 14);
        compression = le32(h + 16);
        colors_used = le32(h + 32);
    }
    const bool top_down = height < 0;
    if (top_down) height = -height;
    if (width <= 0 || height <= 0) return decode_failure("BMP has an invalid size");

    const bool rle = compression == kBiRle8 || compression == kBiRle4;
    if (rle && bpp != (compression == kBiRle8 ? 8u : 4u))
        return decode_failure("BMP run-length coding does not fit its bit depth " + std::to_string(bpp));
    if (rle && top_down) return decode_failure("run-length coded BMP files cannot store rows from the top");
    if (compression == kBiJpeg || compression == kBiPng)
        return decode_failure("BMP files with embedded JPEG or PNG data are not supported");
    if (!rle && compression != kBiRgb && compression != kBiBitfields && compression != kBiAlphaBitfields)
        return decode_failure("unsupported BMP compression " + std::to_string(compression));
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return decode_failure("unsupported BMP bit depth " + std::to_string(bpp));
    if ((compression == kBiBitfields || compression == kBiAlphaBitfields) && bpp != 16 && bpp != 32)
        return decode_failure("BMP colour masks need 16 or 32 bits per pixel");

    // Colour masks: right after the first 40 bytes of the header, inside it from version 2 on
    // (version 3 adds the alpha mask), else following it.
    Mask red, green, blue, alpha;
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        std::size_t mask_count = compression == kBiAlphaBitfields ? 4 : 3;
        if (header_size >= 56) mask_count = 4;
        if (14 + 40 + 4 * mask_count > size) return decode_failure("BMP file is truncated (colour masks)");
        const std::uint8_t* m = h + 40;
        red = make_mask(le32(m));
        green = make_mask(le32(m + 4));
        blue = make_mask(le32(m + 8));
        if (mask_count == 4) alpha = make_mask(le32(m + 12));
    } else if (bpp == 16) {
        red = make_mask(0x7C00);
        green = make_mask(0x03E0);
        blue = make_mask(0x001F);
    } else if (bpp == 32) {
        red = make_mask(0x00FF0000);
        green = make_mask(0x0000FF00);
        blue = make_mask(0x000000FF);
        alpha = make_mask(0xFF000000);  // used only when some pixel has alpha (see below)
    }

    // Palette for 1, 4 and 8 bits: after the header (and its masks, for a 40-byte header).
    std::vector<std::uint8_t> palette;  // r, g, b
    if (bpp <= 8) {
        const std::size_t entry = core ? 3 : 4;
        std::size_t count = colors_used ? colors_used : (std::size_t{1} << bpp);
        count = std::min<std::size_t>(count, std::size_t{1} << bpp);
        const std::uint64_t start = 14 + static_cast<std::uint64_t>(header_size);
        const std::uint64_t avail = size > start ? (size - start) / entry : 0;
        count = static_cast<std::size_t>(std::min<std::uint64_t>(count, avail));
        if (count == 0) return decode_failure("BMP file is truncated (colour table)");
        palette.resize((std::size_t{1} << bpp) * 3, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* e = data + start + i * entry;
            palette[i * 3] = e[2];
            palette[i * 3 + 1] = e[1];
            palette[i * 3 + 2] = e[0];
        }
    }

    if (rle) {
        if (const Status fits =
                check_decoded_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), 3);
            !fits)
            return fits.failure();
        if (pixel_offset >= size) return decode_failure("BMP file is truncated (pixel data)");
        const std::uint32_t w = static_cast<std::uint32_t>(width), hgt = static_cast<std::uint32_t>(height);
        palette.resize(256 * 3, 0);  // an RLE4 index never passes 15; the rest stays black
        std::vector<std::uint8_t> out;
        if (const Status read = decode_rle(data + pixel_offset, size - pixel_offset, w, hgt,
                                           compression == kBiRle4, palette, out);
            !read)
            return read.failure();
        return decode_success(std::move(out), w, hgt, PixelLayout::Rgb, SampleType::U8);
    }

    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    const bool may_have_alpha = (bpp == 32 && alpha.valid()) || (bpp == 16 && alpha.valid());
    const std::size_t channels = may_have_alpha ? 4 : 3;
    if (const Status fits = check_decoded_size(static_cast<std::uint64_t>(width),
                                               static_cast<std::uint64_t>(height), channels);
        !fits)
        return fits.failure();
    if (pixel_offset >= size || stride * static_cast<std::uint64_t>(height) > size - pixel_offset)
        return decode_failure("BMP file is truncated (pixel data)");

    const std::uint32_t w = static_cast<std::uint32_t>(width), hgt = static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * hgt * channels);
    bool any_alpha = false;
    for (std::uint32_t y = 0; y < hgt; ++y) {
        const std::uint8_t* row = data + pixel_offset + stride * (top_down ? y : hgt - 1 - y);
        std::uint8_t* o = out.data() + static_cast<std::size_t>(y) * w * channels;
        for (std::uint32_t x = 0; x < w; ++x, o += channels) {
            if (bpp <= 8) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
                const std::uint32_t byte = row[bit / 8];
                const std::uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                std::memcpy(o, palette.data() + index * 3, 3);
                continue;
            }
            if (bpp == 24) {
                o[0] = row[x * 3 + 2];
                o[1] = row[x * 3 + 1];
                o[2] = row[x * 3];
                continue;
            }
            const std::uint32_t px = bpp == 16 ? le16(row + x * 2) : le32(row + x * 4);
            o[0] = red.take(px);
            o[1] = green.take(px);
            o[2] = blue.take(px);
            if (channels == 4) {
                o[3] = alpha.take(px);
                any_alpha = any_alpha || o[3] != 0;
            }
        }
    }
    if (channels == 4 && !any_alpha) {
        // Many writers leave the fourth byte (or the alpha mask's bits) at zero: such a picture
        // is opaque, not invisible.
        for (std::size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    }
    return decode_success(std::move(out), w, hgt, channels == 4 ? PixelLayout::Rgba : PixelLayout::Rgb,
                          SampleType::U8);
}

Status encode_bmp(const RgbaImage& image, std::vector<std::uint8_t>& out) {
    const std::uint32_t w = image.width, h = image.height;
    bool opaque = true;
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255) {
            opaque = false;
            break;
        }
    const std::uint32_t bpp = opaque ? 24 : 32;
    const std::uint32_t header = opaque ? 40 : 108;
    const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * bpp + 31) / 32) * 4;
    const std::uint64_t offset = 14 + header;
    const std::uint64_t total = offset + stride * h;
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || total > 0xFFFFFFFFull)
        return failure("picture too large for BMP: " + size_text(w, h));

    out.assign(static_cast<std::size_t>(total), 0);
    std::uint8_t* p = out.data();
    auto put16 = [](std::uint8_t* at, std::uint32_t v) {
        at[0] = static_cast<std::uint8_t>(v);
        at[1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [](std::uint8_t* at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) at[k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, static_cast<std::uint32_t>(total));
    put32(p + 10, static_cast<std::uint32_t>(offset));
    std::uint8_t* hd = p + 14;
    put32(hd, header);
    put32(hd + 4, w);
    put32(hd + 8, h);  // positive: rows from the bottom, as most readers expect
    put16(hd + 12, 1);
    put16(hd + 14, bpp);
    put32(hd + 16, opaque ? kBiRgb : kBiBitfields);
    put32(hd + 20, static_cast<std::uint32_t>(stride * h));
    put32(hd + 24, 2835);  // 72 dpi
    put32(hd + 28, 2835);
    if (!opaque) {
        put32(hd + 40, 0x00FF0000);
        put32(hd + 44, 0x0000FF00);
        put32(hd + 48, 0x000000FF);
        put32(hd + 52, 0xFF000000);
        put32(hd + 56, 0x73524742);  // 'sRGB' colour space
    }
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(h - 1 - y) * w * 4;
        std::uint8_t* row = p + offset + stride * y;
        for (std::uint32_t x = 0; x < w; ++x, src += 4) {
            if (opaque) {
                row[x * 3] = src[2];
                row[x * 3 + 1] = src[1];
                row[x * 3 + 2] = src[0];
            } else {
                row[x * 4] = src[2];
                row[x * 4 + 1] = src[1];
                row[x * 4 + 2] = src[0];
                row[x * 4 + 3] = src[3];
            }
        }
    }
    return {};
}

}  // namespace pelmora::codec_detail
