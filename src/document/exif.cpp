#include "document/exif.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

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
    std::ifstream in(path, std::ios::binary);
    if (!in) return 1;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return 1;
    in.seekg(0, std::ios::beg);
    const auto file_size = static_cast<std::uint64_t>(end);
    std::vector<std::uint8_t> buffer;
    std::uint64_t want = std::min<std::uint64_t>(file_size, 64 * 1024);
    for (;;) {
        const std::size_t have = buffer.size();
        buffer.resize(static_cast<std::size_t>(want));
        in.read(reinterpret_cast<char*>(buffer.data() + have), static_cast<std::streamsize>(want - have));
        if (static_cast<std::uint64_t>(in.gcount()) != want - have) return 1;  // read error or shrunk file
        if (const auto v = exif_orientation_from_prefix(buffer.data(), buffer.size(), file_size)) return *v;
        if (want >= file_size) return 1;
        want = std::min<std::uint64_t>(file_size, want * 4);
    }
}

Picture apply_exif_orientation(Picture picture, std::uint16_t orientation) {
    return apply_orientation(std::move(picture), orientation);
}

}  // namespace pelmora
