// Small pictures and picture files made on the fly for tests: pictures of known samples in every
// layout, PNG and JPEG files written straight through the libraries (not through the program's
// own encoders), JPEGs carrying an Exif orientation, and a temporary folder that cleans itself up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"
#include "base/picture.h"

namespace pelmora::testing {

// A temporary folder, removed with everything in it when the value goes.
class FixtureDir {
public:
    FixtureDir();
    ~FixtureDir();
    FixtureDir(const FixtureDir&) = delete;
    FixtureDir& operator=(const FixtureDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
bool write_file_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names in a folder, sorted.
std::vector<std::filesystem::path> folder_entries(const std::filesystem::path& folder);

// The test sample of channel `c` of pixel (x, y) for a picture `w` pixels wide: in a picture of
// up to 256 pixels every pixel differs from every other in every channel, and neighbouring
// 16-bit samples differ in both bytes. Float samples lie in 0..1. Alpha channels hold the same
// kind of values, so some pixels are nearly or fully see-through.
std::uint8_t sample_u8(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::size_t c);
std::uint16_t sample_u16(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::size_t c);
float sample_f32(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::size_t c);

// A picture of the given layout filled with the samples above.
Picture make_picture(std::uint32_t w, std::uint32_t h, PixelLayout layout,
                     SampleType sample = SampleType::U8);
// The same as an 8-bit RGBA working image (alpha as in sample_u8, so some pixels are see-through).
RgbaImage make_rgba(std::uint32_t w, std::uint32_t h);
// An RGBA working image of one colour.
RgbaImage solid(std::uint32_t w, std::uint32_t h, Color c);
// An RGBA working image whose red sample is the column and green sample the row (both below
// 256), blue 7, and alpha as given.
RgbaImage coordinates(std::uint32_t w, std::uint32_t h, std::uint8_t alpha = 255);
// Pixel (x, y) of an RGBA working image.
Color pixel(const RgbaImage& img, std::uint32_t x, std::uint32_t y);
// An opaque RGB picture of four solid quadrants: top-left red, top-right green, bottom-left blue,
// bottom-right white, so a turned or mirrored copy is easy to tell apart even after JPEG loss.
Picture make_quadrant_picture(std::uint32_t w, std::uint32_t h);

// Reads channel `c` of pixel (x, y) of a picture of any layout as a double (float samples as
// they are, integer samples as their integer value).
double picture_sample(const Picture& p, std::uint32_t x, std::uint32_t y, std::size_t c);

// PNG files written through libpng. `png_bytes` encodes a picture of 8- or 16-bit samples in its
// own layout (float is refused: empty result).
struct PngOptions {
    bool interlaced = false;
    int filter = -1;          // one of libpng's PNG_FILTER_* masks for every row; -1: libpng's choice
    std::size_t idat_bytes = 0;  // the most bytes of one IDAT chunk; 0: libpng's size
};
std::vector<std::uint8_t> png_bytes(const Picture& p, PngOptions options = {});
// A PNG of make_picture(w, h, layout, sample).
bool write_test_png(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h, PixelLayout layout,
                    SampleType sample = SampleType::U8, PngOptions options = {});
// An 8-bit palette PNG: pixel (x, y) takes index (x + y * w) % palette.size(); a non-empty `alpha`
// becomes the tRNS chunk (one alpha per palette entry, at most the palette's size).
struct PaletteColor {
    std::uint8_t r, g, b;
};
std::vector<std::uint8_t> palette_png_bytes(std::uint32_t w, std::uint32_t h,
                                            const std::vector<PaletteColor>& palette,
                                            const std::vector<std::uint8_t>& alpha = {});
// An 8-bit grey or RGB PNG with a tRNS colour key: pixels equal to `key` become transparent.
std::vector<std::uint8_t> keyed_png_bytes(const Picture& p8, std::uint16_t key_r, std::uint16_t key_g,
                                          std::uint16_t key_b);

// JPEG files written through TurboJPEG from an 8-bit grey or RGB picture (other layouts drop
// alpha). Quality 95 unless asked; no Exif segment.
struct JpegOptions {
    int quality = 95;
    bool progressive = false;
};
std::vector<std::uint8_t> jpeg_bytes(const Picture& p8, JpegOptions options = {});
// A CMYK JPEG (Adobe-inverted samples, as TurboJPEG writes them) of a solid colour given as
// the inverted values (255 = no ink).
std::vector<std::uint8_t> cmyk_jpeg_bytes(std::uint32_t w, std::uint32_t h, std::uint8_t c, std::uint8_t m,
                                          std::uint8_t y, std::uint8_t k);

// The APP1 segment (marker, length and body) of an Exif block whose IFD0 holds just the
// orientation tag, in Motorola ("MM", big-endian) or Intel ("II", little-endian) byte order.
enum class ExifByteOrder { BigEndian, LittleEndian };
// A TIFF block as an Exif segment carries it after "Exif\0\0": the byte order, 42, the offset of
// the first directory (`ifd_offset`; the directory itself always follows the header), the entry
// count (`count` when given, else the number of entries), the entries, and no next directory.
// Each entry has one value, in the first two bytes of its value field.
struct ExifEntry {
    std::uint16_t tag;
    std::uint16_t value;
    std::uint16_t type = 3;  // SHORT
};
std::vector<std::uint8_t> exif_tiff_block(ExifByteOrder order, const std::vector<ExifEntry>& entries,
                                          std::optional<std::uint16_t> count = std::nullopt,
                                          std::uint32_t ifd_offset = 8);
std::vector<std::uint8_t> exif_orientation_segment(std::uint16_t orientation,
                                                   ExifByteOrder order = ExifByteOrder::BigEndian);
// A JPEG's bytes with `segment` inserted right after the SOI marker.
std::vector<std::uint8_t> insert_after_soi(const std::vector<std::uint8_t>& jpeg,
                                           const std::vector<std::uint8_t>& segment);
// A JPEG of make_quadrant_picture(w, h) (stored as is, not turned) carrying the orientation tag
// in an APP1 Exif segment right after SOI.
bool write_jpeg_with_exif_orientation(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h,
                                      std::uint16_t orientation,
                                      ExifByteOrder order = ExifByteOrder::BigEndian);

// TIFF files written through libtiff from a grey, grey+alpha, RGB or RGBA picture of 8- or
// 16-bit integer or 32-bit float samples, stored as they are.
struct TiffOptions {
    bool tiled = false;  // 16×16 tiles
    bool separate_planes = false;  // one plane per channel
    bool deflate = false;  // deflate with horizontal prediction, else uncompressed
    bool min_is_white = false;  // grey stored as "0 is white" (the samples are written unchanged)
    bool associated_alpha = false;  // the alpha channel marked as premultiplied
    std::uint16_t orientation = 1;
};
bool write_test_tiff(const std::filesystem::path& path, const Picture& p, TiffOptions options = {});
// An 8-bit palette TIFF: pixel (x, y) takes index (x + y * w) % palette.size().
bool write_palette_tiff(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h,
                        const std::vector<PaletteColor>& palette);
// A solid 8-bit CMYK TIFF (0 = no ink).
bool write_cmyk_tiff(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h, std::uint8_t c,
                     std::uint8_t m, std::uint8_t y, std::uint8_t k);
// A solid CMYK TIFF of 8- or 16-bit samples: c, m, y, k and optionally an alpha sample, each
// stored as given, interleaved or one plane per sample.
struct CmykTiff {
    std::vector<std::uint16_t> samples;
    bool sixteen_bit = false;
    bool separate_planes = false;
};
bool write_cmyk_tiff(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h, const CmykTiff& ink);

// GIF files written through giflib. The frame's pixel (x, y) takes index (x + y * w) % palette
// size; `transparent` (when not negative) is the see-through index; a second, full-screen frame
// of index 0 can follow.
struct GifFixture {
    std::uint16_t screen_w = 4, screen_h = 4;
    std::uint16_t left = 0, top = 0, w = 4, h = 4;
    bool interlaced = false;
    bool local_palette = false;
    int transparent = -1;
    bool second_frame = false;
};
std::vector<std::uint8_t> gif_bytes(const GifFixture& shape, const std::vector<PaletteColor>& palette);

// BMP files built by hand from an 8-bit RGB or RGBA picture. 1, 4 and 8 bits make a palette of
// the picture's colours (there must be few enough); 16 bits store 5-5-5 (5-6-5 with bitfields);
// 32 bits store B, G, R and the alpha (or zero) in BI_RGB, or use a version 4 header with an
// alpha mask with bitfields. `compression` overrides the header's compression field.
struct BmpOptions {
    std::uint16_t bpp = 24;
    bool top_down = false;
    bool bitfields = false;
    bool zero_alpha = false;
    bool core_header = false;  // the 12-byte OS/2 header (1, 4, 8 or 24 bits)
    int compression = -1;
};
std::vector<std::uint8_t> bmp_bytes(const Picture& p8, BmpOptions options = {});

// WebP files through libwebp: lossy from 8-bit RGB, lossless from RGBA, and an animation made by
// hand from lossless frames placed on a canvas (offsets must be even).
std::vector<std::uint8_t> webp_lossy_bytes(const Picture& rgb8, float quality = 90);
std::vector<std::uint8_t> webp_lossless_bytes(const RgbaImage& image);
struct WebpFrame {
    std::uint32_t x = 0, y = 0;
    RgbaImage image;
};
std::vector<std::uint8_t> animated_webp_bytes(std::uint32_t canvas_w, std::uint32_t canvas_h,
                                              const std::vector<WebpFrame>& frames);

// Headers that promise a picture of w×h with little or no data behind them, for the size guard.
std::vector<std::uint8_t> png_claiming_size(std::uint32_t w, std::uint32_t h);
std::vector<std::uint8_t> jpeg_claiming_size(std::uint16_t w, std::uint16_t h);
std::vector<std::uint8_t> bmp_claiming_size(std::int32_t w, std::int32_t h);
std::vector<std::uint8_t> gif_claiming_size(std::uint16_t w, std::uint16_t h);
std::vector<std::uint8_t> tiff_claiming_size(std::uint32_t w, std::uint32_t h);
std::vector<std::uint8_t> webp_claiming_size(std::uint32_t w, std::uint32_t h);  // an extended (VP8X) header

// CRC-32 as PNG chunks use it.
std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size);

}  // namespace pelmora::testing
