// The EXIF orientation of a JPEG: read from the file's first Exif segment with a small parser of
// our own, and applied to a decoded picture with flips and quarter turns that keep its layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/picture.h"

namespace pelmora {

// The orientation 1..8 stored in IFD0 of the file's first Exif segment. Any file that is not a
// JPEG, has no such tag or is damaged gives 1; nothing is reported.
std::uint16_t read_exif_orientation(const std::filesystem::path& path);

// The same for a file's bytes in memory; `data` holds the first `size` bytes of a file that is
// `file_size` bytes long (size <= file_size). Returns none when the answer needs bytes past the
// first `size`, so a caller can read a short prefix first and more only when asked.
std::optional<std::uint16_t> exif_orientation_from_prefix(const std::uint8_t* data, std::size_t size,
                                                          std::uint64_t file_size);
// A whole file in memory.
std::uint16_t exif_orientation_from_bytes(const std::uint8_t* data, std::size_t size);

// Turns the picture upright for an orientation value, in its own pixel layout. 1, and every
// value outside 2..8, gives the picture back without copying.
Picture apply_exif_orientation(Picture picture, std::uint16_t orientation);

}  // namespace pelmora
