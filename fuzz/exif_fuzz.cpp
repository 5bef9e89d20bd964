// The Exif orientation reader on arbitrary bytes: always 1..8, and reading a prefix first gives
// the same answer as reading the whole file whenever the prefix suffices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint16_t whole = pelmora::exif_orientation_from_bytes(data, size);
    if (whole < 1 || whole > 8) std::abort();
    for (const std::size_t prefix : {std::size_t{0}, std::size_t{12}, size / 2, size}) {
        if (prefix > size) continue;
        const auto part = pelmora::exif_orientation_from_prefix(data, prefix, size);
        if (part && *part != whole) std::abort();
    }
    if (!pelmora::exif_orientation_from_prefix(data, size, size)) std::abort();  // the whole file always answers
    return 0;
}
