// The picture codec service: decoding by file extension into the picture's own layout,
// orientation-preserving flips and quarter turns, conversion to 8-bit RGBA and RGB, cropping,
// and encoding by the target's extension.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/picture.h"
#include "base/result.h"

namespace pelmora {

enum class ImageFormat : std::uint8_t { Jpeg, Png, Bmp, Webp, Gif, Tiff };

struct PictureExtension {
    std::string_view name;  // lower case, without the dot
    ImageFormat format;
};
// Every file name extension the program opens and saves, in the order the open dialog lists them.
inline constexpr std::array<PictureExtension, 9> kPictureExtensions{{
    {"jpg", ImageFormat::Jpeg},
    {"jpeg", ImageFormat::Jpeg},
    {"jfif", ImageFormat::Jpeg},
    {"png", ImageFormat::Png},
    {"bmp", ImageFormat::Bmp},
    {"webp", ImageFormat::Webp},
    {"gif", ImageFormat::Gif},
    {"tif", ImageFormat::Tiff},
    {"tiff", ImageFormat::Tiff},
}};
// The format of a lower-case extension from the list; none for any other.
std::optional<ImageFormat> format_for_extension(std::string_view lower_case_extension);

// The format that a path's extension names, compared case-insensitively (jpg, jpeg and jfif are
// JPEG; tif and tiff TIFF); none for any other extension or none at all.
std::optional<ImageFormat> format_for_path(const std::filesystem::path& path);

// Largest decoded picture the program accepts, in bytes of its own layout. A picture whose
// header promises more is refused before anything is allocated.
inline constexpr std::uint64_t kMaxDecodedBytes = 1ull << 30;
// Larger files than any picture we accept could come from are refused before they are read.
inline constexpr std::uint64_t kMaxPictureFileBytes = kMaxDecodedBytes + kMaxDecodedBytes / 8;

// Memory for pictures being decoded. While a gate is set on a thread, every decode on it asks
// the gate for the bytes of each picture-sized buffer before allocating it; the gate may wait
// for memory or refuse, which fails the decode with a "picture too large" text.
class DecodeMemoryGate {
public:
    virtual ~DecodeMemoryGate() = default;
    // True when `bytes` more may be allocated now.
    virtual bool reserve(std::uint64_t bytes) = 0;
};

// Sets this thread's gate for the scope's lifetime, then restores the one before.
class ScopedDecodeGate {
public:
    explicit ScopedDecodeGate(DecodeMemoryGate* gate);
    ~ScopedDecodeGate();
    ScopedDecodeGate(const ScopedDecodeGate&) = delete;
    ScopedDecodeGate& operator=(const ScopedDecodeGate&) = delete;

private:
    DecodeMemoryGate* previous_;
};

// Asks this thread's gate for `bytes` (true without a gate).
bool reserve_decode_memory(std::uint64_t bytes);

// A decoded picture (never empty), or why the file gave none.
using DecodeResult = Result<Picture>;

// A JPEG's bytes decoded straight to a reduced size by the decoder's scaled inverse DCT (1/8,
// 1/4 or 1/2 of each side, rounded up): the smallest of them that still covers min_width x
// min_height, or the whole picture when none does. Far quicker than the whole decode for a
// picture much larger than the screen.
DecodeResult decode_jpeg_reduced(const std::uint8_t* data, std::size_t size, std::uint32_t min_width,
                                 std::uint32_t min_height);
// The width and height a JPEG's header gives, before any orientation; none when it cannot be read.
std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_stored_size(const std::uint8_t* data, std::size_t size);

// Decodes the file in the format its extension names (never guessed from the content).
DecodeResult decode_picture(const std::filesystem::path& path);
// The same from bytes already in memory, for a known format.
DecodeResult decode_picture_bytes(const std::uint8_t* data, std::size_t size, ImageFormat format);

Picture flip_horizontal(const Picture& p);
Picture flip_vertical(const Picture& p);
Picture rotate_cw90(const Picture& p);
Picture rotate_180(const Picture& p);
Picture rotate_cw270(const Picture& p);  // a quarter turn counter-clockwise
// The picture turned upright as an orientation value of Exif and TIFF (1..8) says: 2 mirrored
// left to right, 3 half a turn, 4 mirrored top to bottom, 5 a quarter turn clockwise then
// mirrored, 6 a quarter turn clockwise, 7 a quarter turn counter-clockwise then mirrored, 8 a
// quarter turn counter-clockwise; any other value leaves it as it is.
Picture apply_orientation(Picture p, unsigned orientation);

// 8-bit RGBA of any layout; shares the bytes when the picture already is 8-bit RGBA.
Picture to_rgba8(const Picture& p);
Picture to_rgb8(const Picture& p);
// A mutable 8-bit RGBA copy (the start of every flatten, save, copy and print).
RgbaImage rgba8_copy(const Picture& p);
// Wraps an 8-bit RGBA picture as a working image.
Picture picture_from_rgba(RgbaImage&& image);
// The sub-rectangle (clipped to the picture) in the picture's own layout.
Picture crop_picture(const Picture& p, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);

// What a file is written with besides its pixels.
struct EncodeOptions {
    // The body of an Exif segment ("Exif\0\0" and its TIFF block) that a JPEG carries right
    // after its start; other formats ignore it.
    std::vector<std::uint8_t> jpeg_exif;
};

// Encodes an 8-bit RGBA picture to `path` in the format its extension names. The format is
// decided before the target is touched; an unknown or missing extension creates nothing.
Status encode_picture(const std::filesystem::path& path, const RgbaImage& image,
                      const EncodeOptions& options = {});
// The same into memory: the whole file of the format.
Result<std::vector<std::uint8_t>> encode_picture_bytes(const RgbaImage& image, ImageFormat format);

// Whether a file's bytes hold more pictures than the one a decode shows: a second frame of an
// animated GIF, WebP or PNG, or a second page of a TIFF. A cut-off or damaged file counts what
// can be read; JPEG and BMP hold one.
bool holds_several_pictures(const std::uint8_t* data, std::size_t size, ImageFormat format);

}  // namespace pelmora
