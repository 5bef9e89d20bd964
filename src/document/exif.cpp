#include "document/exif.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/file_io.h"
#include "document/codec.h"

namespace pelmora {

namespace {

// Bytes [0, end) of the file are at hand.
struct Prefix {
    const std::uint8_t* data;
    std::uint64_t avail;
    bool has(std::uint64_t end) const { return end <= avail; }
    std::uint16_t u16(std::uint64_t at, bool little) const {
        const std::uint8_t a = data[at], b = data[at + 1];
        return little ? static_cast<std::uint16_t>(a | (b << 8)) : static_cast<std::uint16_t>((a << 8) | b);
    }
    std::uint32_t u32(std::uint64_t at, bool little) const {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t byte = data[at + (little ? 3 - k : k)];
            v = (v << 8) | byte;
        }
        return v;
    }
};

// IFD0 of the TIFF block that starts at `t` and is `s` bytes long (all of it at hand).
std::uint16_t orientation_from_tiff(const Prefix& f, std::uint64_t t, std::uint64_t s) {
    bool little = false;
    if (f.data[t] == 'I' && f.data[t + 1] == 'I') {
        little = true;
    } else if (!(f.data[t] == 'M' && f.data[t + 1] == 'M')) {
        return 1;
    }
    const std::uint64_t o = f.u32(t + 4, little);
    if (o + 2 > s) return 1;
    const std::uint64_t n = f.u16(t + o, little);
    if (n == 0) return 1;
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t entry = o + 2 + 12 * k;
        if (entry + 12 > s) return 1;
        if (f.u16(t + entry, little) == 0x0112) {
            const std::uint16_t v = f.u16(t + entry + 8, little);
            if (v >= 1 && v <= 8) return v;
        }
    }
    return 1;
}

}  // namespace

std::optional<std::uint16_t> exif_orientation_from_prefix(const std::uint8_t* data, std::size_t size,
                                                          std::uint64_t file_size) {
    const std::uint64_t len = file_size;
    const Prefix f{data, std::min<std::uint64_t>(size, file_size)};
    if (len < 12) return 1;
    if (!f.has(2)) return std::nullopt;
    if (data[0] != 0xFF || data[1] != 0xD8) return 1;
    std::uint64_t p = 2;
    for (;;) {
        if (p >= len) return 1;
        if (!f.has(p + 1)) return std::nullopt;
        if (data[p] != 0xFF) return 1;
        std::uint64_t q = p;
        for (;;) {  // the run of FF fill bytes
            if (q >= len) return 1;
            if (!f.has(q + 1)) return std::nullopt;
            if (data[q] != 0xFF) break;
            ++q;
        }
        const std::uint8_t m = data[q];
        if (m == 0xD9 || m == 0xDA) return 1;
        if (q + 3 > len) return 1;
        if (!f.has(q + 3)) return std::nullopt;
        const std::uint64_t l = f.u16(q + 1, false);
        if (l < 2) return 1;
        if (q + 1 + l > len) return 1;
        if (m == 0xE1 && l >= 16) {
            if (!f.has(q + 9)) return std::nullopt;
            static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
            if (std::memcmp(data + q + 3, kExif, 6) == 0) {
                if (!f.has(q + 1 + l)) return std::nullopt;
                return orientation_from_tiff(f, q + 9, l - 8);
            }
        }
        p = q + 1 + l;
        if (p + 4 > len) return 1;
    }
}

std::uint16_t exif_orientation_from_bytes(const std::uint8_t* data, std::size_t size) {
    return exif_orientation_from_prefix(data, size, size).value_or(1);
}

std::uint16_t read_exif_orientation(const std::filesystem::path& path) {
    // The segments before the first scan are usually a few kilobytes, so a short prefix is read
    // first and more only when the walk needs it; the result is the same as for the whole file.
    auto in = open_file_reader(path, std::numeric_limits<std::uint64_t>::max() / 2);
    if (!in) return 1;
    const std::uint64_t file_size = in->size();
    std::vector<std::uint8_t> buffer;
    std::uint64_t want = std::min<std::uint64_t>(file_size, 64 * 1024);
    for (;;) {
        const std::size_t have = buffer.size();
        buffer.resize(static_cast<std::size_t>(want));
        if (in->read(buffer.data() + have, buffer.size() - have) != buffer.size() - have)
            return 1;  // read error or shrunk file
        if (const auto v = exif_orientation_from_prefix(buffer.data(), buffer.size(), file_size)) return *v;
        if (want >= file_size) return 1;
        want = std::min<std::uint64_t>(file_size, want * 4);
    }
}

namespace {

// The bytes [q, q + 1 + l) of the first Exif APP1 segment of a whole JPEG file (q at its marker
// code, l its length field), found by the same walk as the orientation reader.
std::optional<std::pair<std::size_t, std::size_t>> find_exif_segment(const std::uint8_t* data, std::size_t len) {
    if (len < 12 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    std::size_t p = 2;
    while (p + 4 <= len) {
        if (data[p] != 0xFF) return std::nullopt;
        std::size_t q = p;
        while (q < len && data[q] == 0xFF) ++q;
        if (q + 3 > len) return std::nullopt;
        const std::uint8_t m = data[q];
        if (m == 0xD9 || m == 0xDA) return std::nullopt;
        const std::size_t l = (static_cast<std::size_t>(data[q + 1]) << 8) | data[q + 2];
        if (l < 2 || q + 1 + l > len) return std::nullopt;
        static constexpr std::uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (m == 0xE1 && l >= 16 && std::memcmp(data + q + 3, kExif, 6) == 0) return std::pair{q + 3, l - 2};
        p = q + 1 + l;
    }
    return std::nullopt;
}

// A TIFF block in memory that may be written to, every access bounds-checked.
struct TiffBlock {
    std::uint8_t* d;
    std::uint64_t size;
    bool little;
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= size && n <= size - at; }
    std::uint32_t get(std::uint64_t at, int bytes) const {
        std::uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | d[at + (little ? bytes - 1 - k : k)];
        return v;
    }
    void put(std::uint64_t at, int bytes, std::uint32_t v) {
        for (int k = 0; k < bytes; ++k) {
            const int shift = 8 * (little ? k : bytes - 1 - k);
            d[at + k] = static_cast<std::uint8_t>(v >> shift);
        }
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> upright_exif_block(const std::uint8_t* data, std::size_t size) {
    if (!data) return std::nullopt;
    const auto found = find_exif_segment(data, size);
    if (!found) return std::nullopt;
    std::vector<std::uint8_t> block(data + found->first, data + found->first + found->second);
    TiffBlock t{block.data() + 6, block.size() - 6, false};
    if (!t.has(0, 8)) return block;
    if (t.d[0] == 'I' && t.d[1] == 'I') {
        t.little = true;
    } else if (!(t.d[0] == 'M' && t.d[1] == 'M')) {
        return block;
    }
    const std::uint64_t ifd0 = t.get(4, 4);
    if (!t.has(ifd0, 2)) return block;
    const std::uint64_t n = t.get(ifd0, 2);
    for (std::uint64_t k = 0; k < n; ++k) {
        const std::uint64_t entry = ifd0 + 2 + 12 * k;
        if (!t.has(entry, 12)) return block;
        if (t.get(entry, 2) == 0x0112) {  // orientation: one SHORT of 1
            t.put(entry + 2, 2, 3);
            t.put(entry + 4, 4, 1);
            t.put(entry + 8, 2, 1);
            t.put(entry + 10, 2, 0);
        }
    }
    // The next directory holds the thumbnail, a small copy of the picture as it was before the
    // edits (turned the old way, marks and mosaics missing): it is unlinked and its bytes are
    // cleared, so the file shows nothing of what the edits covered.
    const std::uint64_t next_at = ifd0 + 2 + 12 * n;
    if (!t.has(next_at, 4)) return block;
    const std::uint64_t ifd1 = t.get(next_at, 4);
    t.put(next_at, 4, 0);
    if (ifd1 == 0 || !t.has(ifd1, 2)) return block;
    const std::uint64_t m = t.get(ifd1, 2);
    std::optional<std::uint64_t> thumb_at, thumb_len;
    for (std::uint64_t k = 0; k < m; ++k) {
        const std::uint64_t entry = ifd1 + 2 + 12 * k;
        if (!t.has(entry, 12)) break;
        const std::uint32_t tag = t.get(entry, 2);
        const std::uint32_t type = t.get(entry + 2, 2);
        const std::uint32_t value = type == 3 ? t.get(entry + 8, 2) : t.get(entry + 8, 4);
        if (tag == 0x0201) thumb_at = value;
        if (tag == 0x0202) thumb_len = value;
    }
    if (thumb_at && thumb_len && t.has(*thumb_at, *thumb_len))
        std::fill_n(t.d + *thumb_at, static_cast<std::size_t>(*thumb_len), std::uint8_t{0});
    return block;
}

std::vector<std::uint8_t> jpeg_with_exif_block(const std::vector<std::uint8_t>& jpeg,
                                               const std::vector<std::uint8_t>& exif) {
    const std::size_t seg_len = exif.size() + 2;
    if (exif.empty() || seg_len > 0xFFFF || jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return jpeg;
    std::size_t rest = 2;
    // A JFIF header right after the start goes: an Exif file begins with its Exif segment.
    static constexpr std::uint8_t kJfif[5] = {'J', 'F', 'I', 'F', 0};
    if (jpeg.size() >= 11 && jpeg[2] == 0xFF && jpeg[3] == 0xE0 && std::memcmp(jpeg.data() + 6, kJfif, 5) == 0) {
        const std::size_t l = (static_cast<std::size_t>(jpeg[4]) << 8) | jpeg[5];
        if (l >= 2 && 4 + l <= jpeg.size()) rest = 4 + l;
    }
    std::vector<std::uint8_t> out;
    out.reserve(jpeg.size() + seg_len + 2);
    out.insert(out.end(), {0xFF, 0xD8, 0xFF, 0xE1, static_cast<std::uint8_t>(seg_len >> 8),
                           static_cast<std::uint8_t>(seg_len & 0xFF)});
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(rest), jpeg.end());
    return out;
}

Picture apply_exif_orientation(Picture picture, std::uint16_t orientation) {
    return apply_orientation(std::move(picture), orientation);
}

}  // namespace pelmora
