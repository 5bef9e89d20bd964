/*
 * Builds the pictures and encoded image files that tests decode and compare with. Pixel values
 * come from formulas on position and channel, so an expected sample can be recomputed instead of
 * stored. Some files go through libpng, TurboJPEG, libtiff, giflib or libwebp; BMP, Exif, the
 * animated WebP container and the headers that claim a size without the pixels for it are put
 * together byte by byte. An encoder that refuses its input or fails gives an empty vector, and a
 * file writer gives false. No state is shared between calls: each opens and closes its own encoder
 * handle.
 */
#include "support/picture_fixtures.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>

namespace pelmora::testing {

namespace fs = std::filesystem;

// Tries up to 100 random names in the system's temporary folder. create_directory returns true
// only for a folder it has just made, so two test processes that draw the same name can't share
// one: the later sees false and draws again. An error counts like a taken name, so an unwritable
// place ends in the throw after the last try.
FixtureDir::FixtureDir() {
    std::random_device rd;
    std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("pelmora-test-" + std::to_string(gen()));
        std::error_code ec;
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// Removes the folder with everything in it. The error_code form keeps a failure, such as a file
// still held open on Windows, from throwing out of the destructor; what could not be removed then
// stays behind without a word.
FixtureDir::~FixtureDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// A file that can't be opened gives an empty vector, the same as an empty file. Binary mode keeps
// Windows from changing line ends inside picture data.
std::vector<std::uint8_t> read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only at that point still marks the stream
    // as failed and is returned as false.
    out.close();
    return static_cast<bool>(out);
}

// Gives bare names without the folder and does not go down into subfolders. The iterator's order
// is unspecified, so the sort is what lets a test compare with a fixed list. Throws when the
// folder can't be opened.
std::vector<fs::path> folder_entries(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// The expected 8-bit sample. Pixel number 6 (x 2, y 1, w 4) in channel 1 gives 42 + 61 + 13 = 116.
// As 7 is odd, a channel runs through all 256 values before it repeats, so a shift by a pixel
// shows. w must be the width of the whole picture, since it decides the pixel number.
std::uint8_t sample_u8(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::size_t c) {
    const std::uint64_t idx = static_cast<std::uint64_t>(y) * w + x;
    return static_cast<std::uint8_t>((idx * 7 + c * 61 + 13) & 0xFF);
}

// Both bytes differ in most values, so a swapped byte order shows: pixel 0 of channel 0 is 300, or
// 0x012C, which would read back as 0x2C01, 11265. Pixel 20 wraps: 81980 + 300 = 82280 is kept as
// 16744.
std::uint16_t sample_u16(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::size_t c) {
    const std::uint64_t idx = static_cast<std::uint64_t>(y) * w + x;
    return static_cast<std::uint16_t>((idx * 4099 + c * 1237 + 300) & 0xFFFF);
}

// Scales the 16-bit pattern to 0..1 with both ends included, so a float picture shows the same
// image as a U16 picture of its size.
float sample_f32(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::size_t c) {
    return static_cast<float>(sample_u16(x, y, w, c)) / 65535.0f;
}

// Samples are interleaved, channel 0 first, with rows row_bytes() apart. Size, layout and sample
// type are set first because the buffer size and offsets are asked of the picture itself.
Picture make_picture(std::uint32_t w, std::uint32_t h, PixelLayout layout, SampleType sample) {
    Picture p;
    p.width = w;
    p.height = h;
    p.layout = layout;
    p.sample = sample;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(p.row_bytes() * h);
    const std::size_t ch = p.channels();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* px = bytes->data() + y * p.row_bytes() + x * p.pixel_bytes();
            for (std::size_t c = 0; c < ch; ++c) {
                switch (sample) {
                    case SampleType::U8: px[c] = sample_u8(x, y, w, c); break;
                    case SampleType::U16: {
                        const std::uint16_t v = sample_u16(x, y, w, c);
                        // Copied as bytes, in the machine's own byte order, because px points into
                        // a byte buffer and must not be written through as a 16-bit number.
                        std::memcpy(px + c * 2, &v, 2);
                        break;
                    }
                    case SampleType::F32: {
                        const float v = sample_f32(x, y, w, c);
                        std::memcpy(px + c * 4, &v, 4);
                        break;
                    }
                }
            }
        }
    }
    p.bytes = std::move(bytes);
    return p;
}

// Holds the same values as make_picture for an 8-bit Rgba picture of this size, so the two kinds
// of image can be compared sample by sample.
RgbaImage make_rgba(std::uint32_t w, std::uint32_t h) {
    RgbaImage img(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::size_t c = 0; c < 4; ++c) img.at(x, y)[c] = sample_u8(x, y, w, c);
    return img;
}

RgbaImage solid(std::uint32_t w, std::uint32_t h, Color c) {
    RgbaImage img(w, h);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = c.r;
        img.pixels[i + 1] = c.g;
        img.pixels[i + 2] = c.b;
        img.pixels[i + 3] = c.a;
    }
    return img;
}

// Each pixel tells its own position, red being x and green y, so after a crop or a turn a test can
// read where a pixel came from. Both wrap at 256: column 300 is stored as 44.
RgbaImage coordinates(std::uint32_t w, std::uint32_t h, std::uint8_t alpha) {
    RgbaImage img(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = img.at(x, y);
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 7;
            p[3] = alpha;
        }
    return img;
}

Color pixel(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = img.at(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Red top left, green top right, blue bottom left, white bottom right: four different corners, so
// each of the eight turns and mirrorings looks different. Halving rounds down, so a width of 5 has
// columns 0 and 1 on the left and 2 to 4 on the right. A 1x1 picture is white, as 0 >= 0 puts its
// pixel right and bottom.
Picture make_quadrant_picture(std::uint32_t w, std::uint32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.layout = PixelLayout::Rgb;
    p.sample = SampleType::U8;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(w) * h * 3);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            std::uint8_t rgb[3] = {0, 0, 0};
            if (!right && !bottom)
                rgb[0] = 255;
            else if (right && !bottom)
                rgb[1] = 255;
            else if (!right && bottom)
                rgb[2] = 255;
            else
                rgb[0] = rgb[1] = rgb[2] = 255;
            std::memcpy(bytes->data() + (static_cast<std::size_t>(y) * w + x) * 3, rgb, 3);
        }
    }
    p.bytes = std::move(bytes);
    return p;
}

// Returns a sample in its own scale, without normalising: up to 255 for U8, up to 65535 for U16
// and the stored number for F32. A double holds each of them exactly. Nothing checks the range, so
// x, y and c must lie inside the picture.
double picture_sample(const Picture& p, std::uint32_t x, std::uint32_t y, std::size_t c) {
    const std::uint8_t* px = p.data() + static_cast<std::size_t>(y) * p.row_bytes() + x * p.pixel_bytes();
    switch (p.sample) {
        case SampleType::U8: return px[c];
        case SampleType::U16: {
            std::uint16_t v;
            std::memcpy(&v, px + c * 2, 2);
            return v;
        }
        case SampleType::F32: {
            float v;
            std::memcpy(&v, px + c * 4, 4);
            return v;
        }
    }
    return 0;
}

// ---- PNG ----------------------------------------------------------------------------------

namespace {

struct PngSink {
    std::vector<std::uint8_t>* out;
};

// libpng hands over its output in pieces; the target vector comes back through the pointer given
// to png_set_write_fn.
void png_sink_write(png_structp png, png_bytep data, png_size_t len) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + len);
}
// Nothing is buffered here, but the function has to exist: given a null flush, libpng falls back
// on its stdio one, which would take the sink for a FILE.
void png_sink_flush(png_structp) {}

// The pointers are borrowed and must stay valid until run_png_write returns. Callers fill the
// fields by position, so a new field belongs at the end with a default. trns_alpha holds one alpha
// per palette entry, trns_color the one transparent colour of a grey or RGB picture; a caller sets
// at most one of them. The defaults of filter and idat_bytes leave libpng's own choice.
struct PngWriteJob {
    std::uint32_t w, h;
    int bit_depth, color_type, interlace;
    png_bytep* rows;
    const png_color* palette;
    int palette_size;
    const png_byte* trns_alpha;
    int trns_count;
    const png_color_16* trns_color;
    std::vector<std::uint8_t>* out;
    int filter = -1;
    std::size_t idat_bytes = 0;
};

// Encodes one PNG into job.out. After a failure the vector may already hold the start of a file,
// which is why callers drop it when this returns false.
bool run_png_write(const PngWriteJob& job) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngSink sink{job.out};
    // libpng reports errors by jumping back here, where setjmp then returns nonzero. The target
    // must be set before the first call that can fail, and png, info and sink are set before it
    // and left alone after, so their values still hold after the jump.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, png_sink_write, png_sink_flush);
    png_set_IHDR(png, info, job.w, job.h, job.bit_depth, job.color_type, job.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (job.filter >= 0) png_set_filter(png, 0, job.filter);
    // A smaller buffer cuts the same compressed data into more IDAT chunks, which a reader has to
    // join.
    if (job.idat_bytes > 0) png_set_compression_buffer_size(png, job.idat_bytes);
    if (job.palette) png_set_PLTE(png, info, job.palette, job.palette_size);
    if (job.trns_alpha || job.trns_color)
        png_set_tRNS(png, info, job.trns_alpha, job.trns_count, job.trns_color);
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first while the rows are in machine order. The swap
    // changes how rows are written, so it is set after the header chunks and before the image.
    if (job.bit_depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    // Goes through the Adam7 passes itself when interlacing is on, so the rows are given once, in
    // normal order.
    png_write_image(png, job.rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

int png_color_type_for(PixelLayout l) {
    switch (l) {
        case PixelLayout::Gray: return PNG_COLOR_TYPE_GRAY;
        case PixelLayout::GrayAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
        case PixelLayout::Rgb: return PNG_COLOR_TYPE_RGB;
        case PixelLayout::Rgba: return PNG_COLOR_TYPE_RGBA;
    }
    return PNG_COLOR_TYPE_RGBA;
}

// The result points into bytes, which must outlive it and must not be resized meanwhile.
std::vector<png_bytep> row_pointers(std::vector<std::uint8_t>& bytes, std::size_t row_bytes,
                                    std::uint32_t h) {
    std::vector<png_bytep> rows(h);
    for (std::uint32_t y = 0; y < h; ++y) rows[y] = bytes.data() + y * row_bytes;
    return rows;
}

}  // namespace

// PNG has no float samples, so F32 is refused. libpng takes non-const rows, so it gets a copy and
// the picture's own bytes stay out of its reach.
std::vector<std::uint8_t> png_bytes(const Picture& p, PngOptions options) {
    if (p.empty() || p.sample == SampleType::F32) return {};
    std::vector<std::uint8_t> copy(p.data(), p.data() + p.row_bytes() * p.height);
    auto rows = row_pointers(copy, p.row_bytes(), p.height);
    std::vector<std::uint8_t> out;
    PngWriteJob job{p.width,
                    p.height,
                    p.sample == SampleType::U16 ? 16 : 8,
                    png_color_type_for(p.layout),
                    options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                    rows.data(),
                    nullptr,
                    0,
                    nullptr,
                    0,
                    nullptr,
                    &out,
                    options.filter,
                    options.idat_bytes};
    if (!run_png_write(job)) return {};
    return out;
}

bool write_test_png(const fs::path& path, std::uint32_t w, std::uint32_t h, PixelLayout layout,
                    SampleType sample, PngOptions options) {
    const auto bytes = png_bytes(make_picture(w, h, layout, sample), options);
    // After a failed encode no file is created, and an existing one is not cut to nothing.
    return !bytes.empty() && write_file_bytes(path, bytes);
}

// Pixel i takes palette entry i % palette.size(), counting on across row ends: with 3 colours and
// a width of 4, row 0 is 0 1 2 0 and row 1 starts with 1. Indices are 8 bits wide, hence the limit
// of 256 colours.
std::vector<std::uint8_t> palette_png_bytes(std::uint32_t w, std::uint32_t h,
                                            const std::vector<PaletteColor>& palette,
                                            const std::vector<std::uint8_t>& alpha) {
    if (palette.empty() || palette.size() > 256) return {};
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>(i % palette.size());
    auto rows = row_pointers(indices, w, h);
    std::vector<png_color> pal(palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) pal[i] = {palette[i].r, palette[i].g, palette[i].b};
    // PNG allows no more alpha values than palette entries, so extra ones are cut off. A shorter
    // list leaves the remaining colours opaque, and an empty one writes no tRNS chunk.
    std::vector<png_byte> trns(alpha.begin(), alpha.begin() + std::min(alpha.size(), palette.size()));
    std::vector<std::uint8_t> out;
    PngWriteJob job{w,
                    h,
                    8,
                    PNG_COLOR_TYPE_PALETTE,
                    PNG_INTERLACE_NONE,
                    rows.data(),
                    pal.data(),
                    static_cast<int>(pal.size()),
                    trns.empty() ? nullptr : trns.data(),
                    static_cast<int>(trns.size()),
                    nullptr,
                    &out};
    if (!run_png_write(job)) return {};
    return out;
}

std::vector<std::uint8_t> keyed_png_bytes(const Picture& p8, std::uint16_t key_r, std::uint16_t key_g,
                                          std::uint16_t key_b) {
    if (p8.empty() || p8.sample != SampleType::U8) return {};
    // PNG allows a transparent colour only in pictures without an alpha channel of their own.
    if (p8.layout != PixelLayout::Gray && p8.layout != PixelLayout::Rgb) return {};
    std::vector<std::uint8_t> copy(p8.data(), p8.data() + p8.row_bytes() * p8.height);
    auto rows = row_pointers(copy, p8.row_bytes(), p8.height);
    png_color_16 key{};
    // A grey picture is matched against gray and an RGB picture against the other three, so
    // filling all four serves both layouts; for grey, key_g and key_b have no effect.
    key.gray = key_r;
    key.red = key_r;
    key.green = key_g;
    key.blue = key_b;
    std::vector<std::uint8_t> out;
    PngWriteJob job{p8.width,
                    p8.height,
                    8,
                    png_color_type_for(p8.layout),
                    PNG_INTERLACE_NONE,
                    rows.data(),
                    nullptr,
                    0,
                    nullptr,
                    1,
                    &key,
                    &out};
    if (!run_png_write(job)) return {};
    return out;
}

// ---- JPEG ---------------------------------------------------------------------------------

std::vector<std::uint8_t> jpeg_bytes(const Picture& p8, JpegOptions options) {
    if (p8.empty() || p8.sample != SampleType::U8) return {};
    int format = TJPF_RGB;
    // Full chroma resolution, so a colour edge is not smeared over neighbouring pixels by
    // subsampling.
    int subsamp = TJSAMP_444;
    switch (p8.layout) {
        case PixelLayout::Gray:
            format = TJPF_GRAY;
            subsamp = TJSAMP_GRAY;
            break;
        // Gives the JPEG of a 1x1 grey picture; the size and pixels of p8 are not used.
        case PixelLayout::GrayAlpha: return jpeg_bytes(make_picture(1, 1, PixelLayout::Gray), options);
        case PixelLayout::Rgb: format = TJPF_RGB; break;
        // RGBX skips the fourth byte, so alpha is dropped and not blended with a background.
        case PixelLayout::Rgba: format = TJPF_RGBX; break;
    }
    tjhandle tj = tjInitCompress();
    if (!tj) return {};
    // A null buffer with size 0 makes TurboJPEG allocate the output, which has to go back through
    // tjFree whether or not the compression worked.
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    const int flags = options.progressive ? TJFLAG_PROGRESSIVE : 0;
    const int rc =
        tjCompress2(tj, p8.data(), static_cast<int>(p8.width), static_cast<int>(p8.row_bytes()),
                    static_cast<int>(p8.height), format, &buf, &size, subsamp, options.quality, flags);
    std::vector<std::uint8_t> out;
    if (rc == 0) out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// Fills the whole picture with one ink value, passed to TurboJPEG as given, with no inversion and
// no conversion to RGB on this side.
std::vector<std::uint8_t> cmyk_jpeg_bytes(std::uint32_t w, std::uint32_t h, std::uint8_t c, std::uint8_t m,
                                          std::uint8_t y, std::uint8_t k) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = c;
        px[i + 1] = m;
        px[i + 2] = y;
        px[i + 3] = k;
    }
    tjhandle tj = tjInitCompress();
    if (!tj) return {};
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, px.data(), static_cast<int>(w), static_cast<int>(w * 4),
                               static_cast<int>(h), TJPF_CMYK, &buf, &size, TJSAMP_444, 95, 0);
    std::vector<std::uint8_t> out;
    if (rc == 0) out.assign(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// Writes a TIFF header and one directory. count and ifd_offset may contradict what follows: a
// given count changes only the number written, and the directory starts at byte 8 whatever
// ifd_offset says. With a count of 5 and one entry, a reader that believes the count runs past the
// end of the block.
std::vector<std::uint8_t> exif_tiff_block(ExifByteOrder order, const std::vector<ExifEntry>& entries,
                                          std::optional<std::uint16_t> count, std::uint32_t ifd_offset) {
    const bool little = order == ExifByteOrder::LittleEndian;
    std::vector<std::uint8_t> b;
    auto u16 = [&](std::uint16_t v) {
        if (little) {
            b.push_back(v & 0xFF);
            b.push_back(v >> 8);
        } else {
            b.push_back(v >> 8);
            b.push_back(v & 0xFF);
        }
    };
    // Orders the two halves, while u16 orders the bytes in each: 8 becomes 08 00 00 00 or 00 00 00
    // 08.
    auto u32 = [&](std::uint32_t v) {
        if (little) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        } else {
            u16(v >> 16);
            u16(v & 0xFFFF);
        }
    };
    b.push_back(little ? 'I' : 'M');
    b.push_back(little ? 'I' : 'M');
    u16(42);
    u32(ifd_offset);
    u16(count.value_or(static_cast<std::uint16_t>(entries.size())));
    for (const ExifEntry& e : entries) {
        u16(e.tag);
        u16(e.type);
        u32(1);  // one value
        // A 16-bit value takes the first two bytes of the four-byte field in both byte orders, so
        // 6 in big endian is 00 06 00 00.
        u16(e.value);
        u16(0);  // value padding
    }
    u32(0);  // no next directory
    return b;
}

std::vector<std::uint8_t> exif_orientation_segment(std::uint16_t orientation, ExifByteOrder order) {
    const std::vector<std::uint8_t> tiff = exif_tiff_block(order, {{0x0112, orientation}});
    // The length counts its own two bytes, the six of the Exif signature and the block, but not
    // the marker. One entry makes a block of 8 + 2 + 12 + 4 = 26 bytes, so the length is 34 and
    // the segment 36. JPEG wants it high byte first, whatever order the block uses.
    const std::size_t len = 2 + 6 + tiff.size();
    std::vector<std::uint8_t> seg(4 + 6 + tiff.size(), 0);
    const std::uint8_t head[10] = {0xFF, 0xE1, static_cast<std::uint8_t>(len >> 8),
                                   static_cast<std::uint8_t>(len & 0xFF), 'E', 'x', 'i', 'f', 0, 0};
    std::copy(head, head + 10, seg.begin());
    std::copy(tiff.begin(), tiff.end(), seg.begin() + 10);
    return seg;
}

// Puts the segment straight behind the two-byte start marker, ahead of those the encoder wrote.
// Data shorter than the marker comes back unchanged.
std::vector<std::uint8_t> insert_after_soi(const std::vector<std::uint8_t>& jpeg,
                                           const std::vector<std::uint8_t>& segment) {
    if (jpeg.size() < 2) return jpeg;
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// The pixels are stored unturned; only the tag asks for a turn. With orientation 6 a reader that
// honours it shows a picture h wide and w high, with the red quarter at the top right.
bool write_jpeg_with_exif_orientation(const fs::path& path, std::uint32_t w, std::uint32_t h,
                                      std::uint16_t orientation, ExifByteOrder order) {
    const auto jpeg = jpeg_bytes(make_quadrant_picture(w, h));
    if (jpeg.empty()) return false;
    return write_file_bytes(path, insert_after_soi(jpeg, exif_orientation_segment(orientation, order)));
}

// ---- Lying headers ------------------------------------------------------------------------

std::uint32_t png_crc32(const std::uint8_t* data, std::size_t size) {
    // The CRC-32 of the PNG format, worked out bit by bit without a table. The start value of all
    // ones and the final inversion are both part of it: the four letters IEND alone give
    // 0xAE426082.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

namespace {

void put_be32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}
// Keeps the low 16 bits and drops the rest without notice: 70000 would be written as 4464.
void put_le16(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void put_le32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put_le16(v, x & 0xFFFF);
    put_le16(v, x >> 16);
}
// type needs at least four characters. The length counts the body alone, while the CRC covers type
// and body, so those are joined first. With a correct CRC a reader has no checksum reason to turn
// the chunk down and gets as far as the claimed size.
void put_png_chunk(std::vector<std::uint8_t>& v, const char* type, const std::vector<std::uint8_t>& body) {
    put_be32(v, static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> crc_part(type, type + 4);
    crc_part.insert(crc_part.end(), body.begin(), body.end());
    v.insert(v.end(), crc_part.begin(), crc_part.end());
    put_be32(v, png_crc32(crc_part.data(), crc_part.size()));
}

}  // namespace

// The IDAT chunk has 8 bytes however large the claim. The header says 8-bit RGBA, so a reader that
// allocates from it would ask for about 10 GB at 50000 x 50000.
std::vector<std::uint8_t> png_claiming_size(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> v = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    put_png_chunk(v, "IHDR", ihdr);
    put_png_chunk(v, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    put_png_chunk(v, "IEND", {});
    return v;
}

std::vector<std::uint8_t> jpeg_claiming_size(std::uint16_t w, std::uint16_t h) {
    // Starting from a real 8x8 file keeps the tables and scan data well formed; only the stated
    // size changes.
    auto v = jpeg_bytes(make_picture(8, 8, PixelLayout::Rgb));
    // Walk the marker segments to the frame header and overwrite its height and width.
    std::size_t i = 2;
    // The start marker takes bytes 0 and 1. The bound covers i + 8, the highest index written
    // below, and skips the loop when the encoder gave nothing.
    while (i + 9 < v.size() && v[i] == 0xFF) {
        const std::uint8_t marker = v[i + 1];
        const std::size_t len = (static_cast<std::size_t>(v[i + 2]) << 8) | v[i + 3];
        // 0xC0 opens a baseline frame and 0xC2 a progressive one. Behind marker and length comes
        // one precision byte, then the height, then the width.
        if (marker == 0xC0 || marker == 0xC2) {
            v[i + 5] = static_cast<std::uint8_t>(h >> 8);
            v[i + 6] = static_cast<std::uint8_t>(h & 0xFF);
            v[i + 7] = static_cast<std::uint8_t>(w >> 8);
            v[i + 8] = static_cast<std::uint8_t>(w & 0xFF);
            break;
        }
        // The length includes its own two bytes but not the marker: a segment at 2 with length 16
        // is followed by the next at 20.
        i += 2 + len;
    }
    return v;
}

// The file size field, 118, matches the bytes written; the dimensions are what the 64 bytes of
// pixel data don't bear out. A negative number keeps its bits in the cast, so a height of -4
// becomes FC FF FF FF, which BMP readers take as rows stored top down.
std::vector<std::uint8_t> bmp_claiming_size(std::int32_t w, std::int32_t h) {
    std::vector<std::uint8_t> v = {'B', 'M'};
    put_le32(v, 54 + 64);  // file size as written
    put_le32(v, 0);
    put_le32(v, 54);
    put_le32(v, 40);
    put_le32(v, static_cast<std::uint32_t>(w));
    put_le32(v, static_cast<std::uint32_t>(h));
    put_le16(v, 1);
    put_le16(v, 24);
    put_le32(v, 0);  // BI_RGB
    put_le32(v, 0);
    put_le32(v, 2835);
    put_le32(v, 2835);
    put_le32(v, 0);
    put_le32(v, 0);
    v.resize(v.size() + 64, 0x80);
    return v;
}

// The size is claimed twice, for the screen and for the one image on it, because GIF keeps the two
// apart and a reader may allocate from either.
std::vector<std::uint8_t> gif_claiming_size(std::uint16_t w, std::uint16_t h) {
    std::vector<std::uint8_t> v = {'G', 'I', 'F', '8', '9', 'a'};
    put_le16(v, w);
    put_le16(v, h);
    v.insert(v.end(), {0x80, 0, 0});  // global table of 2 colours
    v.insert(v.end(), {0, 0, 0, 255, 255, 255});  // black, white
    v.push_back(0x2C);
    put_le16(v, 0);
    put_le16(v, 0);
    put_le16(v, w);
    put_le16(v, h);
    v.push_back(0);
    v.insert(v.end(), {2, 2, 0x4C, 0x01, 0, 0x3B});  // a scrap of LZW data, then the trailer
    return v;
}

std::vector<std::uint8_t> tiff_claiming_size(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> v = {'I', 'I', 42, 0};
    put_le32(v, 8);
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    // TIFF wants the tags in ascending order. The single strip claims all h rows in 64 bytes from
    // offset 200, which ends exactly where the file does, at 264. The directory ends at 8 + 2 + 9
    // * 12 + 4 = 122, clear of the strip.
    const Entry entries[] = {{256, 4, w},   {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                             {273, 4, 200}, {277, 3, 1}, {278, 4, h}, {279, 4, 64}};
    put_le16(v, static_cast<std::uint32_t>(std::size(entries)));
    for (const Entry& e : entries) {
        put_le16(v, e.tag);
        put_le16(v, e.type);
        put_le32(v, 1);
        // Type 3 is a 16-bit number, followed by two bytes of padding to fill the field; type 4
        // uses all four bytes.
        if (e.type == 3) {
            put_le16(v, e.value);
            put_le16(v, 0);
        } else {
            put_le32(v, e.value);
        }
    }
    put_le32(v, 0);
    v.resize(264, 0x55);
    return v;
}

std::vector<std::uint8_t> webp_claiming_size(std::uint32_t w, std::uint32_t h) {
    // An animated extended header: the canvas size is all a reader learns before the frames.
    std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    put_le32(body, 10);
    body.insert(body.end(), {0x12, 0, 0, 0});  // alpha and animation
    // Canvas sides are stored less one in 24 bits, low byte first: 16384 becomes FF 3F 00. Sides
    // must lie between 1 and 16777216 to be written as given.
    for (std::uint32_t d : {w - 1, h - 1}) {
        body.push_back(static_cast<std::uint8_t>(d));
        body.push_back(static_cast<std::uint8_t>(d >> 8));
        body.push_back(static_cast<std::uint8_t>(d >> 16));
    }
    body.insert(body.end(), {'A', 'N', 'I', 'M'});
    put_le32(body, 6);
    body.insert(body.end(), {0, 0, 0, 0, 0, 0});
    std::vector<std::uint8_t> v = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out the tag and the size field: 36 for a file of 44 bytes.
    put_le32(v, static_cast<std::uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// ---- TIFF ---------------------------------------------------------------------------------

namespace {

// Closes the file on every way out of a writer, early returns included. TIFFClose also writes what
// is still pending, the directory among it, so the file is complete only once this is gone. Don't
// copy it: both copies would close the same handle.
struct TiffFile {
    TIFF* t;
    ~TiffFile() {
        if (t) TIFFClose(t);
    }
};

}  // namespace

// Writes the samples of p unchanged; the options decide how they are laid out and labelled. The
// tags are set before the first tile or row, as libtiff fixes the layout from them when writing
// starts. On failure a partly written file can remain at path.
bool write_test_tiff(const fs::path& path, const Picture& p, TiffOptions o) {
    if (p.empty()) return false;
    TiffFile f{TIFFOpen(path.string().c_str(), "w")};
    if (!f.t) return false;
    TIFF* t = f.t;
    const std::uint16_t spp = static_cast<std::uint16_t>(p.channels());
    const std::uint16_t bps = static_cast<std::uint16_t>(sample_bytes(p.sample) * 8);
    const bool grey = p.layout == PixelLayout::Gray || p.layout == PixelLayout::GrayAlpha;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT,
                 p.sample == SampleType::F32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    // min_is_white changes the label and not the samples: a stored 0 then means white, so a reader
    // has to invert to show it.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 grey ? (o.min_is_white ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK) : PHOTOMETRIC_RGB);
    // Two or four channels mean grey or RGB plus alpha. The extra-sample tag says whether the
    // colours count as already multiplied by it; the samples themselves are not touched.
    if (spp == 2 || spp == 4) {
        const std::uint16_t extra[1] = {
            static_cast<std::uint16_t>(o.associated_alpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA)};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, o.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, o.orientation);
    TIFFSetField(t, TIFFTAG_COMPRESSION, o.deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    // The predictor tag belongs to the deflate codec, so libtiff knows it only after the
    // compression has been set.
    if (o.deflate)
        TIFFSetField(t, TIFFTAG_PREDICTOR,
                     p.sample == SampleType::F32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
    const std::size_t bs = sample_bytes(p.sample);
    const std::size_t planes = o.separate_planes ? spp : 1;
    // Bytes one pixel takes in the output buffer: for 16-bit RGB, 6 when interleaved and 2 when
    // each plane is written on its own.
    const std::size_t unit = o.separate_planes ? bs : p.pixel_bytes();
    // The samples of one plane (or all, interleaved) of pixel (x, y).
    auto put_pixel = [&](std::uint8_t* dst, std::uint32_t x, std::uint32_t y, std::size_t plane) {
        const std::uint8_t* src =
            p.data() + static_cast<std::size_t>(y) * p.row_bytes() + x * p.pixel_bytes();
        if (o.separate_planes)
            std::memcpy(dst, src + plane * bs, bs);
        else
            std::memcpy(dst, src, p.pixel_bytes());
    };
    if (o.tiled) {
        const std::uint32_t tw = 16, th = 16;
        TIFFSetField(t, TIFFTAG_TILEWIDTH, tw);
        TIFFSetField(t, TIFFTAG_TILELENGTH, th);
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tw) * th * unit);
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t ty = 0; ty < p.height; ty += th)
                for (std::uint32_t tx = 0; tx < p.width; tx += tw) {
                    // Tiles have full size even at the right and bottom edges. A picture 20 wide
                    // has tiles at 0 and 16, the second with 4 real columns and 12 of padding;
                    // clearing keeps the previous tile's pixels out of that padding.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (std::uint32_t y = ty; y < std::min(p.height, ty + th); ++y)
                        for (std::uint32_t x = tx; x < std::min(p.width, tx + tw); ++x)
                            put_pixel(tile.data() + ((y - ty) * tw + (x - tx)) * unit, x, y, plane);
                    if (TIFFWriteTile(t, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) < 0)
                        return false;
                }
    } else {
        // Two rows to a strip, so a picture of more than two rows has several strips for a reader
        // to put together.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
        std::vector<std::uint8_t> row(p.width * unit);
        // One plane is finished before the next begins; interleaved data counts as a single plane.
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < p.height; ++y) {
                for (std::uint32_t x = 0; x < p.width; ++x) put_pixel(row.data() + x * unit, x, y, plane);
                if (TIFFWriteScanline(t, row.data(), y, static_cast<std::uint16_t>(plane)) < 0) return false;
            }
    }
    return true;
}

// Pixels cycle through the palette in reading order, as in palette_png_bytes.
bool write_palette_tiff(const fs::path& path, std::uint32_t w, std::uint32_t h,
                        const std::vector<PaletteColor>& palette) {
    if (palette.empty() || palette.size() > 256) return false;
    TiffFile f{TIFFOpen(path.string().c_str(), "w")};
    if (!f.t) return false;
    TIFF* t = f.t;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // An 8-bit palette picture needs 256 entries per colour table whatever the palette's size;
    // unused ones stay black.
    std::vector<std::uint16_t> r(256, 0), g(256, 0), b(256, 0);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // TIFF colour tables are 16 bits wide. Times 257 repeats the byte in both halves, so 255
        // reaches 65535 and 0x12 becomes 0x1212.
        r[i] = static_cast<std::uint16_t>(palette[i].r * 257);
        g[i] = static_cast<std::uint16_t>(palette[i].g * 257);
        b[i] = static_cast<std::uint16_t>(palette[i].b * 257);
    }
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    std::vector<std::uint8_t> row(w);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x)
            row[x] = static_cast<std::uint8_t>((x + y * w) % palette.size());
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return false;
    }
    return true;
}

bool write_cmyk_tiff(const fs::path& path, std::uint32_t w, std::uint32_t h, std::uint8_t c, std::uint8_t m,
                     std::uint8_t y, std::uint8_t k) {
    // Four samples and the defaults for the rest make a plain file without alpha.
    return write_cmyk_tiff(path, w, h, CmykTiff{.samples = {c, m, y, k}});
}

// The whole picture has one colour. Four samples are the inks; a fifth is alpha that the inks are
// not multiplied by. Any other count is refused before the file is opened.
bool write_cmyk_tiff(const fs::path& path, std::uint32_t w, std::uint32_t h, const CmykTiff& ink) {
    const std::size_t spp = ink.samples.size();
    if (spp != 4 && spp != 5) return false;
    TiffFile f{TIFFOpen(path.string().c_str(), "w")};
    if (!f.t) return false;
    TIFF* t = f.t;
    const std::size_t bs = ink.sixteen_bit ? 2 : 1;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(spp));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bs * 8));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    if (spp == 5) {
        const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, ink.separate_planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    const std::size_t planes = ink.separate_planes ? spp : 1;
    const std::size_t per_pixel = ink.separate_planes ? 1 : spp;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * per_pixel * bs);
    // As all rows are alike, one row is built per plane and written h times.
    for (std::size_t plane = 0; plane < planes; ++plane) {
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::size_t s = 0; s < per_pixel; ++s) {
                // With separate planes a row holds one ink, picked by plane; interleaved, s runs
                // through them all. At 8 bits the value is cut to its low byte, so 300 would be
                // written as 44.
                const std::uint16_t v = ink.samples[ink.separate_planes ? plane : s];
                std::uint8_t* at = row.data() + (x * per_pixel + s) * bs;
                if (bs == 1)
                    *at = static_cast<std::uint8_t>(v);
                else
                    std::memcpy(at, &v, 2);
            }
        for (std::uint32_t yy = 0; yy < h; ++yy)
            if (TIFFWriteScanline(t, row.data(), yy, static_cast<std::uint16_t>(plane)) < 0) return false;
    }
    return true;
}

// ---- GIF ----------------------------------------------------------------------------------

namespace {

// giflib compares the returned count with the one it asked for and takes a shorter one as a write
// error.
int gif_sink(GifFileType* gif, const GifByteType* data, int len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + len);
    return len;
}

}  // namespace

// Writes one image, and on request a second frame, with pixels cycling through the palette. The
// steps follow the order of a GIF stream, and ok stops further writing after the first failure
// while the clean-up at the end still runs.
std::vector<std::uint8_t> gif_bytes(const GifFixture& shape, const std::vector<PaletteColor>& palette) {
    if (palette.empty() || palette.size() > 256) return {};
    int bits = 1;
    while ((1u << bits) < palette.size()) ++bits;
    // giflib accepts colour tables only in powers of two, so the palette is filled up with black:
    // 5 colours give 3 bits and 8 entries, and a single colour still gets a table of 2.
    std::vector<GifColorType> colors(std::size_t{1} << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) colors[i] = {palette[i].r, palette[i].g, palette[i].b};
    std::vector<std::uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, gif_sink, &err);
    if (!gif) return {};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    bool ok = true;
    // Must come before the screen description, since the version is written in front of it.
    EGifSetGifVersion(gif, true);
    ok = ok && EGifPutScreenDesc(gif, shape.screen_w, shape.screen_h, bits, 0,
                                 shape.local_palette ? nullptr : map) != GIF_ERROR;
    // A negative index means no transparency. The extension applies to the next image alone, so it
    // stands right before that image, and a second frame is opaque.
    if (ok && shape.transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = shape.transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR;
    }
    ok = ok && EGifPutImageDesc(gif, shape.left, shape.top, shape.w, shape.h, shape.interlaced,
                                shape.local_palette ? map : nullptr) != GIF_ERROR;
    std::vector<GifPixelType> line(shape.w);
    auto put_row = [&](int y) {
        for (int x = 0; x < shape.w; ++x)
            line[x] = static_cast<GifPixelType>((x + y * shape.w) % palette.size());
        return EGifPutLine(gif, line.data(), shape.w) != GIF_ERROR;
    };
    if (shape.interlaced) {
        // An interlaced GIF has its rows in four passes and giflib does not reorder them. Ten rows
        // go out as 0 8, 4, 2 6, 1 3 5 7 9.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4 && ok; ++pass)
            for (int y = start[pass]; y < shape.h && ok; y += step[pass]) ok = put_row(y);
    } else {
        for (int y = 0; y < shape.h && ok; ++y) ok = put_row(y);
    }
    if (ok && shape.second_frame) {
        ok = EGifPutImageDesc(gif, 0, 0, shape.screen_w, shape.screen_h, false,
                              shape.local_palette ? map : nullptr) != GIF_ERROR;
        // The second frame covers the whole screen with palette entry 0, so a reader that shows
        // the wrong frame is easy to tell.
        std::vector<GifPixelType> zero(shape.screen_w, 0);
        for (int y = 0; y < shape.screen_h && ok; ++y)
            ok = EGifPutLine(gif, zero.data(), shape.screen_w) != GIF_ERROR;
    }
    // giflib made its own copies of the map, so this one can go before the file is closed.
    GifFreeMapObject(map);
    // Writes the trailer and frees the handle, so it has to run after a failure too, and before
    // out is returned.
    if (EGifCloseFile(gif, &err) == GIF_ERROR) ok = false;
    return ok ? out : std::vector<std::uint8_t>{};
}

// ---- BMP ----------------------------------------------------------------------------------

std::vector<std::uint8_t> bmp_bytes(const Picture& p8, BmpOptions o) {
    // Refuses what the pixel code below can't read: it takes 8-bit samples in red, green, blue
    // order.
    if (p8.empty() || p8.sample != SampleType::U8 ||
        (p8.layout != PixelLayout::Rgb && p8.layout != PixelLayout::Rgba))
        return {};
    const std::uint32_t w = p8.width, h = p8.height;
    const std::size_t pc = p8.channels();
    auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        return p8.data() + (static_cast<std::size_t>(y) * w + x) * pc;
    };
    std::vector<std::uint8_t> palette;  // b, g, r, 0 per entry
    std::map<std::uint32_t, std::uint32_t> index_of;
    // Gives each distinct colour an index in order of first appearance, ignoring alpha. More
    // colours than the depth can count, such as a third one at 1 bit, end in an empty result
    // instead of a nearest match.
    if (o.bpp <= 8) {
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* px = pixel(x, y);
                const std::uint32_t key = (std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2];
                if (index_of.count(key)) continue;
                if (index_of.size() == (std::size_t{1} << o.bpp)) return {};
                const auto idx = static_cast<std::uint32_t>(index_of.size());
                index_of[key] = idx;
                palette.insert(palette.end(), {px[2], px[1], px[0]});
                // Palette entries have 4 bytes, but 3 under the old core header.
                if (!o.core_header) palette.push_back(0);
            }
    }
    const bool v4 = o.bitfields && o.bpp == 32;
    // The 108-byte header has room for the masks inside it. With the 40-byte one they follow as 12
    // extra bytes. Either way they start at byte 54.
    const std::uint32_t header = o.core_header ? 12 : v4 ? 108 : 40;
    const std::uint32_t masks_after = (o.bitfields && !v4) ? 12 : 0;
    // Three colours at 8 bits give 14 + 40 + 12 = 66, or 14 + 12 + 9 = 35 with the core header.
    const std::uint32_t offset = 14 + header + masks_after + static_cast<std::uint32_t>(palette.size());
    // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    const std::size_t stride = ((static_cast<std::size_t>(w) * o.bpp + 31) / 32) * 4;
    // Starts out zeroed, which the padding, the header fields not set below and the bitwise or for
    // small depths rely on.
    std::vector<std::uint8_t> v(offset + stride * h, 0);
    auto put16 = [&](std::size_t at, std::uint32_t x) {
        v[at] = static_cast<std::uint8_t>(x);
        v[at + 1] = static_cast<std::uint8_t>(x >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t x) {
        put16(at, x & 0xFFFF);
        put16(at + 2, x >> 16);
    };
    v[0] = 'B';
    v[1] = 'M';
    put32(2, static_cast<std::uint32_t>(v.size()));
    put32(10, offset);
    put32(14, header);
    if (o.core_header) {
        put16(18, w);
        put16(20, h);
        put16(22, 1);
        put16(24, o.bpp);
    } else {
        put32(18, w);
        // A negative height marks rows stored top down; 4 rows are written as 0xFFFFFFFC.
        put32(22, o.top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(h)) : h);
        put16(26, 1);
        put16(28, o.bpp);
        // A given compression number is written as it is and does not change how the pixels are
        // stored, so the header can name a scheme the data doesn't use.
        put32(30, o.compression >= 0 ? static_cast<std::uint32_t>(o.compression) : o.bitfields ? 3u : 0u);
        put32(46, static_cast<std::uint32_t>(palette.size() / 4));
    }
    if (o.bitfields) {
        const std::size_t at = 14 + 40;
        if (o.bpp == 16) {
            put32(at, 0xF800);
            put32(at + 4, 0x07E0);
            put32(at + 8, 0x001F);
        } else {
            put32(at, 0x00FF0000);
            put32(at + 4, 0x0000FF00);
            put32(at + 8, 0x000000FF);
            if (v4) put32(at + 12, 0xFF000000);
        }
    }
    std::copy(palette.begin(), palette.end(), v.begin() + 14 + header + masks_after);
    for (std::uint32_t y = 0; y < h; ++y) {
        // BMP rows normally run from the bottom up, so picture row 0 goes to the last place, h -
        // 1.
        std::uint8_t* row = v.data() + offset + stride * (o.top_down ? y : h - 1 - y);
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* px = pixel(x, y);
            // The alpha byte is 0 for a picture without alpha and when zero_alpha is set; it
            // reaches the file at 32 bits only.
            const std::uint8_t a = pc == 4 && !o.zero_alpha ? px[3] : 0;
            switch (o.bpp) {
                case 1:
                case 4:
                case 8: {
                    const std::uint32_t idx =
                        index_of[(std::uint32_t{px[0]} << 16) | (std::uint32_t{px[1]} << 8) | px[2]];
                    const std::size_t bit = static_cast<std::size_t>(x) * o.bpp;
                    // The leftmost pixel takes the highest bits. At 4 bits, x = 3 starts at bit
                    // 12, which is byte 1 with a shift of 8 - 4 - 4 = 0, the low half.
                    row[bit / 8] |= static_cast<std::uint8_t>(idx << (8 - o.bpp - bit % 8));
                    break;
                }
                case 16: {
                    // With masks green has 6 bits, without them 5 and the top bit is unused.
                    // Colour (255, 128, 8) becomes 0xFC01 with masks and 0x7E01 without.
                    const std::uint32_t value =
                        o.bitfields ? ((px[0] >> 3) << 11) | ((px[1] >> 2) << 5) | (px[2] >> 3)
                                    : ((px[0] >> 3) << 10) | ((px[1] >> 3) << 5) | (px[2] >> 3);
                    row[x * 2] = static_cast<std::uint8_t>(value);
                    row[x * 2 + 1] = static_cast<std::uint8_t>(value >> 8);
                    break;
                }
                case 24:
                    row[x * 3] = px[2];
                    row[x * 3 + 1] = px[1];
                    row[x * 3 + 2] = px[0];
                    break;
                case 32:
                    row[x * 4] = px[2];
                    row[x * 4 + 1] = px[1];
                    row[x * 4 + 2] = px[0];
                    row[x * 4 + 3] = a;
                    break;
                // Other depths give an empty result once a pixel is reached.
                default: return {};
            }
        }
    }
    return v;
}

// ---- WebP ---------------------------------------------------------------------------------

std::vector<std::uint8_t> webp_lossy_bytes(const Picture& rgb8, float quality) {
    if (rgb8.empty() || rgb8.layout != PixelLayout::Rgb || rgb8.sample != SampleType::U8) return {};
    std::uint8_t* out = nullptr;
    // The encoder returns 0 and leaves out null on failure, which makes the vector empty; WebPFree
    // accepts null.
    const std::size_t n =
        WebPEncodeRGB(rgb8.data(), static_cast<int>(rgb8.width), static_cast<int>(rgb8.height),
                      static_cast<int>(rgb8.row_bytes()), quality, &out);
    std::vector<std::uint8_t> v(out, out + n);
    WebPFree(out);
    return v;
}

// The simple libwebp call may change the colour of fully transparent pixels to compress better, so
// a test should compare red, green and blue only where alpha is above 0.
std::vector<std::uint8_t> webp_lossless_bytes(const RgbaImage& image) {
    std::uint8_t* out = nullptr;
    const std::size_t n =
        WebPEncodeLosslessRGBA(image.pixels.data(), static_cast<int>(image.width),
                               static_cast<int>(image.height), static_cast<int>(image.width * 4), &out);
    std::vector<std::uint8_t> v(out, out + n);
    WebPFree(out);
    return v;
}

// Encodes each frame as a still WebP and moves its image data into an animation container built
// here. One frame that fails to encode makes the whole result empty.
std::vector<std::uint8_t> animated_webp_bytes(std::uint32_t canvas_w, std::uint32_t canvas_h,
                                              const std::vector<WebpFrame>& frames) {
    auto put24 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        v.push_back(static_cast<std::uint8_t>(x));
        v.push_back(static_cast<std::uint8_t>(x >> 8));
        v.push_back(static_cast<std::uint8_t>(x >> 16));
    };
    auto chunk = [&](std::vector<std::uint8_t>& v, const char* tag, const std::vector<std::uint8_t>& body) {
        v.insert(v.end(), tag, tag + 4);
        put_le32(v, static_cast<std::uint32_t>(body.size()));
        v.insert(v.end(), body.begin(), body.end());
        // RIFF chunks start at even offsets. The padding byte is not counted in the chunk's own
        // size but is part of the enclosing one.
        if (body.size() % 2) v.push_back(0);
    };
    std::vector<std::uint8_t> body = {'W', 'E', 'B', 'P'};
    std::vector<std::uint8_t> vp8x = {0x12, 0, 0, 0};  // alpha, animation
    put24(vp8x, canvas_w - 1);
    put24(vp8x, canvas_h - 1);
    chunk(body, "VP8X", vp8x);
    chunk(body, "ANIM", {0, 0, 0, 0, 0, 0});
    for (const WebpFrame& f : frames) {
        const auto still = webp_lossless_bytes(f.image);
        // 12 bytes of RIFF header and 8 of chunk header are the least a still file can have; a
        // failed encode gives 0.
        if (still.size() < 20) return {};
        std::vector<std::uint8_t> anmf;
        // Frame offsets are stored halved, so they should be even: x = 10 is written as 5, and 11
        // would land at 10 as well.
        put24(anmf, f.x / 2);
        put24(anmf, f.y / 2);
        put24(anmf, f.image.width - 1);
        put24(anmf, f.image.height - 1);
        put24(anmf, 100);  // duration
        anmf.push_back(0);  // blend with alpha, no disposal
        // Skips the still file's RIFF tag, size and WEBP tag, 12 bytes that may stand only once,
        // at the start of the file.
        anmf.insert(anmf.end(), still.begin() + 12, still.end());  // the frame's own VP8L chunk
        chunk(body, "ANMF", anmf);
    }
    std::vector<std::uint8_t> v = {'R', 'I', 'F', 'F'};
    put_le32(v, static_cast<std::uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

}  // namespace pelmora::testing
