// How many pictures a file holds beyond the one a decode shows: the frames of an animated GIF,
// WebP or PNG and the pages of a TIFF, found by walking the file's own structure.
#include <cstring>

#include "document/codec.h"

namespace pelmora {

namespace {

struct Bytes {
    const std::uint8_t* d;
    std::size_t size;
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= size && n <= size - at; }
    std::uint64_t be(std::uint64_t at, int n) const {
        std::uint64_t v = 0;
        for (int k = 0; k < n; ++k) v = (v << 8) | d[at + k];
        return v;
    }
    std::uint64_t le(std::uint64_t at, int n) const {
        std::uint64_t v = 0;
        for (int k = n - 1; k >= 0; --k) v = (v << 8) | d[at + k];
        return v;
    }
    bool tag(std::uint64_t at, const char* four) const { return has(at, 4) && std::memcmp(d + at, four, 4) == 0; }
};

// Image descriptors after the header, the screen descriptor and its colour table; every
// extension and image is stepped over by its sub-blocks.
bool gif_several(const Bytes& b) {
    if (!b.has(0, 13) || std::memcmp(b.d, "GIF", 3) != 0) return false;
    std::uint64_t p = 13;
    if (b.d[10] & 0x80) p += 3ull << ((b.d[10] & 7) + 1);
    auto skip_sub_blocks = [&](std::uint64_t at) -> std::optional<std::uint64_t> {
        while (b.has(at, 1)) {
            const std::uint64_t n = b.d[at];
            if (n == 0) return at + 1;
            at += 1 + n;
        }
        return std::nullopt;
    };
    int images = 0;
    while (b.has(p, 1)) {
        const std::uint8_t kind = b.d[p];
        if (kind == 0x2C) {
            if (++images > 1) return true;
            if (!b.has(p, 10)) return false;
            std::uint64_t q = p + 10;
            if (b.d[p + 9] & 0x80) q += 3ull << ((b.d[p + 9] & 7) + 1);
            const auto end = skip_sub_blocks(q + 1);  // after the LZW code size
            if (!end) return false;
            p = *end;
        } else if (kind == 0x21) {
            const auto end = skip_sub_blocks(p + 2);
            if (!end) return false;
            p = *end;
        } else {
            return false;  // the trailer, or damage
        }
    }
    return false;
}

// Frames of an animation: the ANMF chunks of the RIFF container.
bool webp_several(const Bytes& b) {
    if (!b.tag(0, "RIFF") || !b.tag(8, "WEBP")) return false;
    std::uint64_t p = 12;
    int frames = 0;
    while (b.has(p, 8)) {
        const std::uint64_t n = b.le(p + 4, 4);
        if (b.tag(p, "ANMF") && ++frames > 1) return true;
        p += 8 + n + (n & 1);
    }
    return false;
}

// An animated PNG names its frame count in acTL, before the picture data; the default picture
// counts as a frame of its own when no fcTL comes before the data.
bool png_several(const Bytes& b) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!b.has(0, 8) || std::memcmp(b.d, kSignature, 8) != 0) return false;
    std::uint64_t p = 8;
    std::optional<std::uint64_t> frames;
    bool default_is_frame = false;
    while (b.has(p, 12)) {
        const std::uint64_t n = b.be(p, 4);
        // Decided at the picture data; a file cut off before it tells nothing.
        if (b.tag(p + 4, "IDAT")) return frames && *frames + (default_is_frame ? 0 : 1) > 1;
        if (b.tag(p + 4, "acTL") && n >= 8 && b.has(p + 8, 4)) frames = b.be(p + 8, 4);
        if (b.tag(p + 4, "fcTL")) default_is_frame = true;
        p += 12 + n;
    }
    return false;
}

// A second directory in the chain of a classic or a big TIFF.
bool tiff_several(const Bytes& b) {
    if (!b.has(0, 8)) return false;
    const bool little = b.d[0] == 'I' && b.d[1] == 'I';
    if (!little && !(b.d[0] == 'M' && b.d[1] == 'M')) return false;
    auto get = [&](std::uint64_t at, int n) { return little ? b.le(at, n) : b.be(at, n); };
    const std::uint64_t version = get(2, 2);
    const bool big = version == 43;
    if (version != 42 && !big) return false;
    if (big && !b.has(0, 16)) return false;
    const std::uint64_t first = big ? get(8, 8) : get(4, 4);
    const int count_bytes = big ? 8 : 2;
    const int entry_bytes = big ? 20 : 12;
    const int offset_bytes = big ? 8 : 4;
    if (!b.has(first, count_bytes)) return false;
    const std::uint64_t n = get(first, count_bytes);
    if (n > b.size) return false;
    const std::uint64_t next_at = first + count_bytes + n * entry_bytes;
    if (!b.has(next_at, offset_bytes)) return false;
    const std::uint64_t next = get(next_at, offset_bytes);
    // A next directory that lies inside the file and holds entries is a page of its own.
    return next != 0 && next != first && b.has(next, count_bytes) && get(next, count_bytes) > 0;
}

}  // namespace

bool holds_several_pictures(const std::uint8_t* data, std::size_t size, ImageFormat format) {
    if (!data) return false;
    const Bytes b{data, size};
    switch (format) {
        case ImageFormat::Gif: return gif_several(b);
        case ImageFormat::Webp: return webp_several(b);
        case ImageFormat::Png: return png_several(b);
        case ImageFormat::Tiff: return tiff_several(b);
        case ImageFormat::Jpeg:
        case ImageFormat::Bmp: return false;
    }
    return false;
}

}  // namespace pelmora
