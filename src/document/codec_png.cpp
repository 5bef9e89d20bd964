// PNG through libpng. libpng reports errors by longjmp, so every function that sets a jump
// point works on plain records only; the C++ buffers live in the callers.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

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

// Where the bytes of a PNG come from: the whole file in memory, or the file itself, read as it is
// decoded, so the file's bytes are never held all at once.
class PngByteSource {
public:
    PngByteSource() = default;
    PngByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit PngByteSource(FileReader& file) : file_(&file) {}
    // Up to n bytes; fewer only at the end (or on a read error).
    std::size_t read(std::uint8_t* out, std::size_t n) {
        if (file_) return file_->read(out, n);
        const std::size_t got = std::min(n, size_ - pos_);
        std::memcpy(out, data_ + pos_, got);
        pos_ += got;
        return got;
    }
    bool read_all(std::uint8_t* out, std::size_t n) { return read(out, n) == n; }
    // Why the file could not be read; empty when its bytes simply ended.
    std::string error() const { return file_ ? file_->error() : std::string(); }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    FileReader* file_ = nullptr;
};

// libpng's bytes: from the byte source, with room for the text of a read error.
struct PngSource {
    PngByteSource bytes;
    char error[160];
};

void png_source_read(png_structp png, png_bytep out, png_size_t len) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->bytes.read(out, len) == len) return;
    const std::string why = src->bytes.error();
    if (why.empty()) png_error(png, "Read Error: the file ends early");
    std::snprintf(src->error, sizeof src->error, "Read Error: %s", why.c_str());
    png_error(png, src->error);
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

// ---- The quick reader ----
//
// The common PNG (8-bit grey, grey+alpha, RGB or RGBA, not interlaced, no palette and no
// transparency chunk) is read here in two threads: this one reads the chunks, checks their CRCs
// and inflates the picture data into a ring of rows, while a helper undoes each row's filter
// straight into the picture, so inflating (most of the time) never waits for the filters. The
// result is the one libpng gives. Anything else, and anything this reader does not like (a CRC
// or inflate error, a file cut short, a filter it does not know), is left to libpng, which reads
// the file again from its start and gives its own result or error text.

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// One row's filter undone in place: `row` holds the filtered bytes, `prior` the row above (zeros
// for the first). False for a filter type PNG does not define.
template <std::size_t Bpp>
bool unfilter_row(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
    switch (filter) {
        case 0: return true;
        case 1:
            for (std::size_t i = Bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - Bpp]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < Bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
            for (std::size_t i = Bpp; i < n; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - Bpp] + prior[i]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < Bpp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            for (std::size_t i = Bpp; i < n; ++i) {
                const int a = row[i - Bpp], b = prior[i], c = prior[i - Bpp];
                const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
                const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                row[i] = static_cast<std::uint8_t>(row[i] + pred);
            }
            return true;
        default: return false;
    }
}

bool unfilter_row(std::size_t bpp, std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior,
                  std::size_t n) {
    switch (bpp) {
        case 1: return unfilter_row<1>(filter, row, prior, n);
        case 2: return unfilter_row<2>(filter, row, prior, n);
        case 3: return unfilter_row<3>(filter, row, prior, n);
        case 4: return unfilter_row<4>(filter, row, prior, n);
        default: return false;
    }
}

// The rows between the inflating thread and the one that undoes the filters: `slots` rows of a
// filter byte and the row's bytes, filled in order and taken in order. The ring holds up to
// kMaxSlots rows and about kMaxBytes, never fewer than kBatch rows (rows are handed over kBatch
// at a time, so a smaller ring would wait for itself) and never more rows than the picture has:
// a very wide picture of few rows needs no more than its own size.
struct PngRowRing {
    static constexpr std::size_t kMaxSlots = 256;
    static constexpr std::size_t kMaxBytes = 16u << 20;
    static constexpr std::size_t kBatch = 16;  // rows handed over at a time
    static std::size_t slots_for(std::size_t stride, std::uint32_t height) {
        const std::size_t by_bytes = std::max<std::size_t>(kBatch, kMaxBytes / stride);
        return std::min<std::size_t>({kMaxSlots, by_bytes, height});
    }
    std::vector<std::uint8_t> bytes;
    std::size_t stride = 0;
    std::size_t slots = 0;
    // Under `mutex`; `changed` is signalled whenever one of them changes.
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t filled = 0;  // rows the inflater has finished
    std::uint64_t taken = 0;   // rows the filter thread has finished
    bool stop = false;         // the inflater gave up: the filter thread ends
    bool bad_filter = false;   // the filter thread met an unknown filter type
    void set(std::uint64_t& field, std::uint64_t value) {
        {
            std::lock_guard lock(mutex);
            field = value;
        }
        changed.notify_all();
    }
    std::uint8_t* slot(std::uint64_t row) { return bytes.data() + (row % slots) * stride; }
};

// Undoes the filters of `height` rows as they arrive, into `out` (rows of `row_bytes`).
void png_unfilter_rows(PngRowRing& ring, std::uint8_t* out, std::size_t row_bytes, std::uint32_t height,
                       std::size_t bpp) {
    std::vector<std::uint8_t> zeros(row_bytes, 0);
    for (std::uint64_t y = 0; y < height;) {
        std::uint64_t ready = 0;
        {
            std::unique_lock lock(ring.mutex);
            ring.changed.wait(lock, [&] { return ring.stop || ring.filled > y; });
            if (ring.stop) return;
            ready = std::min<std::uint64_t>(ring.filled, height);
        }
        for (; y < ready; ++y) {
            const std::uint8_t* in = ring.slot(y);
            std::uint8_t* row = out + y * row_bytes;
            std::memcpy(row, in + 1, row_bytes);
            const std::uint8_t* prior = y == 0 ? zeros.data() : row - row_bytes;
            if (!unfilter_row(bpp, in[0], row, prior, row_bytes)) {
                {
                    std::lock_guard lock(ring.mutex);
                    ring.bad_filter = true;
                    ring.taken = height;
                }
                ring.changed.notify_all();
                return;
            }
            if ((y + 1) % PngRowRing::kBatch == 0 || y + 1 == ready) {
                ring.set(ring.taken, y + 1);
            }
        }
    }
}

struct ZStream {
    z_stream z{};
    bool ready = false;
    ~ZStream() {
        if (ready) inflateEnd(&z);
    }
};

// The quick read of a whole PNG; none when libpng is to read it instead. `file_bytes` is the
// file's size for the guard against tiny files promising huge pictures; `reserved` is set once
// the picture's memory is reserved (libpng's read then does not reserve it again).
std::optional<DecodeResult> decode_png_quick(PngByteSource& src, std::uint64_t file_bytes, bool& reserved) {
    std::uint8_t head[8 + 8 + 13 + 4];
    if (!src.read_all(head, sizeof head)) return std::nullopt;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(head, kSignature, 8) != 0 || be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return std::nullopt;
    if (crc32(0, head + 12, 17) != be32(head + 29)) return std::nullopt;
    const std::uint32_t width = be32(head + 16), height = be32(head + 20);
    const std::uint8_t depth = head[24], color = head[25];
    if (depth != 8 || head[26] != 0 || head[27] != 0 || head[28] != 0) return std::nullopt;
    // libpng's own limits, as the libpng path sets them.
    if (width == 0 || height == 0 || width > 1000000 || height > 1000000) return std::nullopt;
    PixelLayout layout;
    switch (color) {
        case 0: layout = PixelLayout::Gray; break;
        case 4: layout = PixelLayout::GrayAlpha; break;
        case 2: layout = PixelLayout::Rgb; break;
        case 6: layout = PixelLayout::Rgba; break;
        default: return std::nullopt;
    }
    const std::size_t bpp = channel_count(layout);
    const std::size_t row_bytes = bpp * width;

    // The chunks before the picture data: any that changes the pixels sends the file to libpng.
    std::uint8_t chunk[8];
    std::uint32_t length = 0;
    std::vector<std::uint8_t> skipped;
    for (;;) {
        if (!src.read_all(chunk, 8)) return std::nullopt;
        length = be32(chunk);
        if (length > 0x7FFFFFFFu) return std::nullopt;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) break;
        if (std::memcmp(chunk + 4, "PLTE", 4) == 0 || std::memcmp(chunk + 4, "tRNS", 4) == 0 ||
            std::memcmp(chunk + 4, "IEND", 4) == 0 || !(chunk[4] & 0x20))  // critical chunks
            return std::nullopt;
        if (length > (16u << 20)) return std::nullopt;
        skipped.resize(length + 4);
        if (!src.read_all(skipped.data(), skipped.size())) return std::nullopt;
        uLong crc = crc32(0, chunk + 4, 4);
        crc = crc32(crc, skipped.data(), length);
        if (crc != be32(skipped.data() + length)) return std::nullopt;
    }

    const std::uint64_t inflated = inflated_bytes(width, height, bpp, 8);
    if (const Status fits = check_decoded_size(width, height, bpp); !fits) return DecodeResult(fits.failure());
    reserved = true;
    if (const Status fits = check_file_can_hold(width, height, inflated, file_bytes, kDeflateMaxRatio); !fits)
        return DecodeResult(fits.failure());

    std::vector<std::uint8_t> pixels(row_bytes * height);
    PngRowRing ring;
    ring.stride = row_bytes + 1;
    ring.slots = PngRowRing::slots_for(ring.stride, height);
    ring.bytes.resize(ring.stride * ring.slots);
    ZStream zs;
    if (inflateInit(&zs.z) != Z_OK) return std::nullopt;
    zs.ready = true;

    std::thread filters;
    try {
        filters = std::thread([&] { png_unfilter_rows(ring, pixels.data(), row_bytes, height, bpp); });
    } catch (const std::system_error&) {
        return std::nullopt;  // no helper: libpng reads it alone
    }
    struct Joiner {
        PngRowRing& ring;
        std::thread& t;
        ~Joiner() {
            {
                std::lock_guard lock(ring.mutex);
                ring.stop = true;
            }
            ring.changed.notify_all();
            if (t.joinable()) t.join();
        }
    } joiner{ring, filters};

    constexpr std::size_t kReadPiece = 1 << 16;
    std::vector<std::uint8_t> in(kReadPiece);
    std::uint32_t chunk_left = length;  // bytes of the current IDAT still to read
    uLong crc = crc32(0, chunk + 4, 4);
    std::uint64_t row = 0;
    std::uint64_t known_taken = 0;  // rows the filter thread had finished when last asked
    std::size_t row_filled = 0;
    bool stream_end = false;
    // The next piece of compressed data; an IDAT's CRC is checked at its end, and the data goes
    // on only in the IDAT that follows it.
    auto refill = [&]() -> bool {
        while (chunk_left == 0) {
            std::uint8_t tail[4];
            if (!src.read_all(tail, 4) || crc != be32(tail)) return false;
            if (!src.read_all(chunk, 8)) return false;
            chunk_left = be32(chunk);
            if (chunk_left > 0x7FFFFFFFu || std::memcmp(chunk + 4, "IDAT", 4) != 0) return false;
            crc = crc32(0, chunk + 4, 4);
        }
        const std::size_t want = std::min<std::size_t>(chunk_left, kReadPiece);
        if (!src.read_all(in.data(), want)) return false;
        crc = crc32(crc, in.data(), static_cast<uInt>(want));
        chunk_left -= static_cast<std::uint32_t>(want);
        zs.z.next_in = in.data();
        zs.z.avail_in = static_cast<uInt>(want);
        return true;
    };
    while (row < height) {
        if (stream_end) return std::nullopt;  // the data ends before the last row
        if (zs.z.avail_in == 0 && !refill()) return std::nullopt;
        // Room in the ring: wait while the filter thread is a whole ring behind.
        if (row_filled == 0) {
            if (row >= known_taken + ring.slots) {
                std::unique_lock lock(ring.mutex);
                ring.changed.wait(lock, [&] { return row < ring.taken + ring.slots; });
                if (ring.bad_filter) return std::nullopt;
                known_taken = ring.taken;
            }
        }
        std::uint8_t* slot = ring.slot(row);
        zs.z.next_out = slot + row_filled;
        zs.z.avail_out = static_cast<uInt>(ring.stride - row_filled);
        const int ret = inflate(&zs.z, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) {
            stream_end = true;
        } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
            return std::nullopt;
        }
        row_filled = ring.stride - zs.z.avail_out;
        if (row_filled == ring.stride) {
            row_filled = 0;
            ++row;
            if (row % PngRowRing::kBatch == 0 || row == height) {
                ring.set(ring.filled, row);
            }
        } else if (ret == Z_BUF_ERROR && zs.z.avail_in != 0) {
            return std::nullopt;
        }
    }
    // Every row is in. The rest of the compressed stream is read to its end, every IDAT it spans
    // checked against its CRC, so this reader only succeeds on data that libpng takes too.
    std::uint8_t scratch[4096];
    while (!stream_end) {
        if (zs.z.avail_in == 0 && !refill()) return std::nullopt;
        zs.z.next_out = scratch;
        zs.z.avail_out = sizeof scratch;
        const int ret = inflate(&zs.z, Z_NO_FLUSH);
        if (ret == Z_STREAM_END) stream_end = true;
        else if (ret != Z_OK) return std::nullopt;
    }
    while (chunk_left > 0) {
        const std::size_t want = std::min<std::size_t>(chunk_left, kReadPiece);
        if (!src.read_all(in.data(), want)) return std::nullopt;
        crc = crc32(crc, in.data(), static_cast<uInt>(want));
        chunk_left -= static_cast<std::uint32_t>(want);
    }
    std::uint8_t tail[4];
    if (!src.read_all(tail, 4) || crc != be32(tail)) return std::nullopt;
    {
        std::unique_lock lock(ring.mutex);
        ring.changed.wait(lock, [&] { return ring.taken >= height; });
        if (ring.bad_filter) return std::nullopt;
    }
    filters.join();
    return decode_success(std::move(pixels), width, height, layout, SampleType::U8);
}

}  // namespace

namespace {

// Decodes through libpng from the source set in `s.source`; `file_bytes` is the file's size.
// `reserved`: the quick reader gave up after it had reserved the picture's memory.
DecodeResult decode_png_from(PngReadState& s, std::uint64_t file_bytes, bool reserved) {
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
    if (!reserved) {
        if (const Status fits = check_decoded_size(s.width, s.height, pixel_bytes); !fits) return fits.failure();
    }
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
    bool reserved = false;
    PngByteSource quick(data, size);
    if (auto r = decode_png_quick(quick, size, reserved)) return std::move(*r);
    PngReadState s{};
    s.source.bytes = PngByteSource(data, size);
    return decode_png_from(s, size, reserved);
}

DecodeResult decode_png_through_libpng(const std::uint8_t* data, std::size_t size) {
    PngReadState s{};
    s.source.bytes = PngByteSource(data, size);
    return decode_png_from(s, size, false);
}

DecodeResult decode_png_file(FileReader& file) {
    bool reserved = false;
    {
        PngByteSource quick(file);
        if (auto r = decode_png_quick(quick, file.size(), reserved)) return std::move(*r);
    }
    if (!file.rewind()) return decode_failure("Read Error: " + (file.error().empty() ? std::string("the file could not be read again") : file.error()));
    PngReadState s{};
    s.source.bytes = PngByteSource(file);
    return decode_png_from(s, file.size(), reserved);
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
