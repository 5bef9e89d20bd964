// The EXIF orientation of a JPEG: read from the file's first Exif segment with a small parser of
// our own, and applied to a decoded picture with flips and quarter turns that keep its layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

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

// The body of a whole JPEG file's first Exif segment ("Exif\0\0" and its TIFF block) made fit
// for the upright pixels the program writes: the orientation in IFD0 set to 1, and the
// thumbnail directory unlinked with its picture bytes cleared (it shows the picture as it was
// before the edits). None when the file holds no Exif segment.
std::optional<std::vector<std::uint8_t>> upright_exif_block(const std::uint8_t* data, std::size_t size);

// A JPEG's bytes with an Exif segment of `exif` (as above) right after the start of the file, in
// place of a JFIF header there; the bytes unchanged when `exif` is empty or too long for a segment.
std::vector<std::uint8_t> jpeg_with_exif_block(const std::vector<std::uint8_t>& jpeg,
                                               const std::vector<std::uint8_t>& exif);

// Turns the picture upright for an orientation value, in its own pixel layout. 1, and every
// value outside 2..8, gives the picture back without copying.
Picture apply_exif_orientation(Picture picture, std::uint16_t orientation);

}  // namespace pelmora
