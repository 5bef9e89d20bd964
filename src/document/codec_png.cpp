// PNG through libpng. libpng reports errors by longjmp, so every function that sets a jump
// point works on plain records only; the C++ buffers live in the callers.
#include <png.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "document/codec_internal.h"

namespace pelmora::codec_detail {

namespace {

struct PngErrorSlot {
    char text[256];
};

void png_error_handler(png_structp png, png_const_charp msg) {
    auto* slot = static_cast<PngErrorSlot*>(png_get_error_ptr(png));
    if (slot) {
        std::strncpy(slot->text, msg ? msg : "PNG error", sizeof slot->text - 1);
        slot->text[sizeof slot->text - 1] = '\0';
    }
    png_longjmp(png, 1);
}

void png_warning_handler(png_structp, png_const_charp) {}

// ---- Reading ----

// Where libpng's bytes come from: the whole file in memory, or the file itself, read as it is
// decoded (`file` set), so the file's bytes are never held all at once.
struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    FileReader* file;
    char error[160];
};

void png_source_read(png_structp png, png_bytep out, png_size_t len) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->file) {
        if (src->file->read(out, len) == len) return;
        const std::string& why = src->file->error();
        if (why.empty()) png_error(png, "Read Error: the file ends early");
        std::snprintf(src->error, sizeof src->error, "Read Error: %s", why.c_str());
        png_error(png, src->error);
    }
    if (len > src->size - src->pos) png_error(png, "Read Error: the file ends early");
    std::memcpy(out, src->data + src->pos, len);
    src->pos += len;
}

// The bytes the picture data inflates to: a filter byte and the packed samples of every row (of
// the picture as stored, not interlaced).
std::uint64_t inflated_bytes(std::uint64_t w, std::uint64_t h, std::uint64_t channels, std::uint64_t depth) {
    const std::uint64_t row = 1 + (w * channels * depth + 7) / 8;
    if (h != 0 && row > ~std::uint64_t{0} / h) return ~std::uint64_t{0};
    return row * h;
}

struct PngReadState {
    png_structp png;
    png_infop info;
    PngSource source;
    PngErrorSlot error;
    std::uint32_t width, height;
    int channels, bit_depth;
    std::size_t row_bytes;
    std::uint64_t inflated;  // the bytes the picture data inflates to, by the header
};

bool png_read_header(PngReadState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s.source, png_source_read);
    png_set_user_limits(s.png, 1000000, 1000000);
    png_set_chunk_cache_max(s.png, 1000);
    png_set_chunk_malloc_max(s.png, 16u << 20);
    png_read_info(s.png, s.info);
    const int color = png_get_color_type(s.png, s.info);
    const int depth = png_get_bit_depth(s.png, s.info);
    s.inflated = inflated_bytes(png_get_image_width(s.png, s.info), png_get_image_height(s.png, s.info),
                                png_get_channels(s.png, s.info), depth);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(s.png);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    s.width = png_get_image_width(s.png, s.info);
    s.height = png_get_image_height(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    s.bit_depth = png_get_bit_depth(s.png, s.info);
    s.row_bytes = png_get_rowbytes(s.png, s.info);
    return true;
}

bool png_read_pixels(PngReadState& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    return true;
}

struct PngReadGuard {
    PngReadState& s;
    ~PngReadGuard() { png_destroy_read_struct(&s.png, &s.info, nullptr); }
};

// ---- Writing ----

// A growing buffer of malloc'ed memory: nothing in it can throw past libpng.
struct PngSink {
    std::uint8_t* data;
    std::size_t size;
    std::size_t capacity;
};

void png_sink_write(png_structp png, png_bytep in, png_size_t len) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (len > sink->capacity - sink->size) {
        std::size_t cap = sink->capacity ? sink->capacity : 1 << 16;
        while (cap - sink->size < len) {
            if (cap > (static_cast<std::size_t>(-1) >> 2)) png_error(png, "out of memory");
            cap *= 2;
        }
        void* grown = std::realloc(sink->data, cap);
        if (!grown) png_error(png, "out of memory");
        sink->data = static_cast<std::uint8_t*>(grown);
        sink->capacity = cap;
    }
    std::memcpy(sink->data + sink->size, in, len);
    sink->size += len;
}

void png_sink_flush(png_structp) {}

struct PngWriteState {
    png_structp png;
    png_infop info;
    PngSink sink;
    PngErrorSlot error;
};

bool png_write_all(PngWriteState& s, std::uint32_t w, std::uint32_t h, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_write_fn(s.png, &s.sink, png_sink_write, png_sink_flush);
    png_set_IHDR(s.png, s.info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(s.png, s.info);
    png_write_image(s.png, rows);
    png_write_end(s.png, nullptr);
    return true;
}

// Deflate gives at most 1032 bytes for one of input (a 258-byte match in two bits).
constexpr std::uint64_t kDeflateMaxRatio = 1032;

}  // namespace

namespace {

// Decodes from the source set in `s.source`; `file_bytes` is the file's size.
DecodeResult decode_png_from(PngReadState& s, std::uint64_t file_bytes) {
    std::strcpy(s.error.text, "PNG error");
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s.error, png_error_handler, png_warning_handler);
    if (!s.png) return decode_failure("out of memory");
    s.info = png_create_info_struct(s.png);
    PngReadGuard guard{s};
    if (!s.info) return decode_failure("out of memory");
    if (!png_read_header(s)) return decode_failure(s.error.text);

    PixelLayout layout;
    switch (s.channels) {
        case 1: layout = PixelLayout::Gray; break;
        case 2: layout = PixelLayout::GrayAlpha; break;
        case 3: layout = PixelLayout::Rgb; break;
        case 4: layout = PixelLayout::Rgba; break;
        default: return decode_failure("unsupported PNG channel count");
    }
    if (s.bit_depth != 8 && s.bit_depth != 16) return decode_failure("unsupported PNG bit depth");
    const SampleType sample = s.bit_depth == 16 ? SampleType::U16 : SampleType::U8;
    const std::size_t pixel_bytes = static_cast<std::size_t>(s.channels) * (s.bit_depth / 8);
    if (const Status fits = check_decoded_size(s.width, s.height, pixel_bytes); !fits) return fits.failure();
    if (const Status fits = check_file_can_hold(s.width, s.height, s.inflated, file_bytes, kDeflateMaxRatio);
        !fits)
        return fits.failure();
    const std::size_t row_bytes = pixel_bytes * s.width;
    if (s.row_bytes != row_bytes) return decode_failure("unexpected PNG row layout");

    std::vector<std::uint8_t> pixels(row_bytes * s.height);
    std::vector<png_bytep> rows(s.height);
    for (std::uint32_t y = 0; y < s.height; ++y) rows[y] = pixels.data() + y * row_bytes;
    if (!png_read_pixels(s, rows.data())) return decode_failure(s.error.text);
    return decode_success(std::move(pixels), s.width, s.height, layout, sample);
}

}  // namespace

DecodeResult decode_png(const std::uint8_t* data, std::size_t size) {
    PngReadState s{};
    s.source = {data, size, 0, nullptr, {}};
    return decode_png_from(s, size);
}

DecodeResult decode_png_file(FileReader& file) {
    PngReadState s{};
    s.source = {nullptr, 0, 0, &file, {}};
    return decode_png_from(s, file.size());
}

Status encode_png(const RgbaImage& image, std::vector<std::uint8_t>& out) {
    PngWriteState s{};
    std::strcpy(s.error.text, "PNG error");
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s.error, png_error_handler, png_warning_handler);
    if (!s.png) return failure("out of memory");
    s.info = png_create_info_struct(s.png);
    std::vector<png_bytep> rows;
    bool ok = false;
    if (s.info) {
        try {
            rows.resize(image.height);
            for (std::uint32_t y = 0; y < image.height; ++y)
                rows[y] = const_cast<png_bytep>(image.pixels.data() +
                                                static_cast<std::size_t>(y) * image.width * 4);
            ok = png_write_all(s, image.width, image.height, rows.data());
        } catch (...) {
            png_destroy_write_struct(&s.png, &s.info);
            std::free(s.sink.data);
            throw;
        }
    } else {
        std::strcpy(s.error.text, "out of memory");
    }
    png_destroy_write_struct(&s.png, &s.info);
    Status result;
    if (ok) {
        try {
            out.assign(s.sink.data, s.sink.data + s.sink.size);
        } catch (...) {
            std::free(s.sink.data);
            throw;
        }
    } else {
        result = failure(s.error.text);
    }
    std::free(s.sink.data);
    return result;
}

}  // namespace pelmora::codec_detail
