// What the format readers and writers of the codec service share: the size guard, result
// helpers and the entry points of each format, all working on bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "document/codec.h"

namespace pelmora::codec_detail {

// Whether a picture of w×h pixels of `pixel_bytes` each may be allocated (its bytes are then
// reserved): refused when it would pass kMaxDecodedBytes (or has no pixels at all), or when the
// thread's decode memory gate refuses its bytes.
Status check_decoded_size(std::uint64_t w, std::uint64_t h, std::uint64_t pixel_bytes);

// Whether a file of `file_bytes` could hold a picture of w×h whose data takes `needed` bytes by
// its header, giving at most `max_ratio` times its size (the format's best compression).
// Refused when it could not: the file is damaged, or made to have the program hold far more
// memory than it is worth.
Status check_file_can_hold(std::uint64_t w, std::uint64_t h, std::uint64_t needed, std::uint64_t file_bytes,
                           std::uint64_t max_ratio);

DecodeResult decode_failure(std::string text);
DecodeResult decode_success(std::vector<std::uint8_t>&& bytes, std::uint32_t w, std::uint32_t h,
                            PixelLayout layout, SampleType sample);

// "w×h" for messages.
std::string size_text(std::uint64_t w, std::uint64_t h);

// Why a path names no format the program reads or writes ("the file name has no extension",
// "unsupported file extension: .xyz").
std::string extension_error(const std::filesystem::path& path);

DecodeResult decode_jpeg(const std::uint8_t* data, std::size_t size);
DecodeResult decode_png(const std::uint8_t* data, std::size_t size);
// PNG straight from the file, decoded while it is read.
DecodeResult decode_png_file(FileReader& file);
// libpng alone, without the quick reader of common PNGs (which must give the same results).
DecodeResult decode_png_through_libpng(const std::uint8_t* data, std::size_t size);
DecodeResult decode_bmp(const std::uint8_t* data, std::size_t size);
DecodeResult decode_webp(const std::uint8_t* data, std::size_t size);
DecodeResult decode_gif(const std::uint8_t* data, std::size_t size);
DecodeResult decode_tiff(const std::uint8_t* data, std::size_t size);

// Encoders: the whole file into `out`.
Status encode_jpeg(const RgbaImage& image, std::vector<std::uint8_t>& out);
Status encode_png(const RgbaImage& image, std::vector<std::uint8_t>& out);
Status encode_bmp(const RgbaImage& image, std::vector<std::uint8_t>& out);
Status encode_webp(const RgbaImage& image, std::vector<std::uint8_t>& out);
Status encode_gif(const RgbaImage& image, std::vector<std::uint8_t>& out);
Status encode_tiff(const RgbaImage& image, std::vector<std::uint8_t>& out);

// A palette of at most 256 colours for an 8-bit RGBA picture and each pixel's index into it.
// Pixels with alpha below 128 take `transparent_index` (present only when such pixels exist).
struct IndexedImage {
    std::vector<std::uint8_t> palette;  // r, g, b per entry
    std::vector<std::uint8_t> indices;  // one per pixel, rows from the top
    std::optional<std::uint8_t> transparent_index;
};
IndexedImage quantize_to_palette(const RgbaImage& image);

}  // namespace pelmora::codec_detail
