// TIFF through libtiff, from and to memory. The first page is read in its own layout when it is
// grey or RGB with 8- or 16-bit integer or 32-bit float samples, 8-bit palette, or CMYK with 8-
// or 16-bit samples, in strips or tiles, interleaved or in planes; every other kind goes through
// libtiff's RGBA reader, which refuses with its own text what it cannot read.
// Written as 8-bit RGBA with deflate compression.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <limits>
#include <mutex>
#include <type_traits>

#include "document/codec_internal.h"

namespace pelmora::codec_detail {

namespace {

// ---- Memory streams ----

struct MemoryStream {
    const std::uint8_t* data = nullptr;  // reading
    std::vector<std::uint8_t>* out = nullptr;  // writing
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
};

// The MemoryStream pointer travels through libtiff as its opaque client handle, and every callback
// turns it back here. The stream has to stay at one address until TIFFClose has run; decode_tiff
// and encode_tiff declare it before the TiffPtr, so it is destroyed after it.
MemoryStream* stream_of(thandle_t h) { return static_cast<MemoryStream*>(reinterpret_cast<void*>(h)); }
thandle_t handle_of(MemoryStream* s) { return reinterpret_cast<thandle_t>(static_cast<void*>(s)); }

// Copies what is left, up to n bytes, and moves the position on. At or past the end it returns 0,
// which also covers size - pos, an unsigned subtraction that would wrap if pos were larger.
// Without `data` it reads back what has been written to `out`.
tmsize_t stream_read(thandle_t h, void* buf, tmsize_t n) {
    MemoryStream* s = stream_of(h);
    if (n <= 0 || s->pos >= s->size) return 0;
    const std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), s->size - s->pos);
    const std::uint8_t* src = s->data ? s->data : s->out->data();
    std::memcpy(buf, src + s->pos, static_cast<std::size_t>(take));
    s->pos += take;
    return static_cast<tmsize_t>(take);
}

// Writes at the current position, growing the vector only when the write ends past its end, so
// going back to patch an earlier offset overwrites in place. A write after a seek beyond the end
// leaves the gap filled with zeros by resize.
tmsize_t stream_write(thandle_t h, void* buf, tmsize_t n) {
    MemoryStream* s = stream_of(h);
    if (!s->out || n < 0) return -1;
    try {
        const std::uint64_t end = s->pos + static_cast<std::uint64_t>(n);
        if (end > s->out->size()) s->out->resize(static_cast<std::size_t>(end));
        std::memcpy(s->out->data() + s->pos, buf, static_cast<std::size_t>(n));
        s->pos = end;
        s->size = std::max(s->size, end);
    } catch (...) {
        // A failed resize throws, and the exception must not unwind through libtiff's C frames, so
        // it becomes the error return that libtiff expects.
        return -1;
    }
    return n;
}

// The offset arrives unsigned, so it is cast to signed to let relative seeks go backwards: with
// size 100, SEEK_END and an offset of -20 the position becomes 80. A target before the start gives
// -1 and leaves the position alone; a target past the end is allowed, and stream_read then returns
// 0.
toff_t stream_seek(thandle_t h, toff_t off, int whence) {
    MemoryStream* s = stream_of(h);
    const auto delta = static_cast<std::int64_t>(off);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(s->pos);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(s->size);
    const std::int64_t target = whence == SEEK_SET ? static_cast<std::int64_t>(off) : base + delta;
    if (target < 0) return static_cast<toff_t>(-1);
    s->pos = static_cast<std::uint64_t>(target);
    return s->pos;
}

// Nothing is released on close: the stream is a local of the caller, and encode_tiff still reads
// its size after the TIFF is closed.
int stream_close(thandle_t) { return 0; }
toff_t stream_size(thandle_t h) { return stream_of(h)->size; }

// Gives libtiff the caller's bytes directly as if they were a mapped file, so the input must
// outlive the TIFF handle. A stream being written has no `data` and returns 0, since its vector
// can move as it grows; libtiff then uses the read and seek callbacks.
int stream_map(thandle_t h, void** base, toff_t* size) {
    MemoryStream* s = stream_of(h);
    if (!s->data) return 0;
    *base = const_cast<std::uint8_t*>(s->data);
    *size = s->size;
    return 1;
}
void stream_unmap(thandle_t, void*, toff_t) {}

// ---- Messages ----

struct TiffMessages {
    // An empty string means that no error has been reported: on_tiff_error tests it before
    // writing, message_or uses it to choose the fallback text, and encode_tiff uses it to find
    // errors raised during close.
    char first_error[512] = {0};
};

// Keeps the first message and drops later ones, so the text names where the trouble began. Longer
// messages are cut to 511 characters and a terminator.
int on_tiff_error(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* m = static_cast<TiffMessages*>(user);
    if (m && !m->first_error[0]) std::vsnprintf(m->first_error, sizeof m->first_error, fmt, ap);
    return 1;  // handled: nothing reaches the process-wide handler
}

int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages that libtiff sends without a file at hand go to the process-wide handlers, which
// would print them: silence those once.
void silence_global_handlers() {
    // The handlers are state of the whole process, so this affects any other user of libtiff in it
    // as well. call_once lets several threads open pictures at the same time without racing on the
    // change.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

struct TiffCloser {
    void operator()(TIFF* t) const {
        if (t) TIFFClose(t);
    }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens a TIFF over the stream with its own message handlers. The handle keeps the address of
// `messages`, so that object must outlive the returned pointer, as closing can still report an
// error. A null result may come without a message, for instance when the options could not be
// allocated; callers therefore go through message_or.
TiffPtr open_tiff(MemoryStream& stream, const char* mode, TiffMessages& messages) {
    silence_global_handlers();
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    // Caps any single allocation libtiff makes for this handle, so sizes claimed by a damaged file
    // cannot ask for more than the decoder's own limit.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(kMaxDecodedBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, on_tiff_error, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, on_tiff_warning, nullptr);
    TIFF* tif = TIFFClientOpenExt("picture", mode, handle_of(&stream), stream_read, stream_write, stream_seek,
                                  stream_close, stream_size, stream_map, stream_unmap, opts);
    // libtiff copies the settings while opening, so the options can go at once, whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(opts);
    return TiffPtr(tif);
}

std::string message_or(const TiffMessages& m, const char* fallback) {
    return m.first_error[0] ? std::string(m.first_error) : std::string(fallback);
}

// ---- Reading helpers ----

enum class Kind { Grey, Rgb, Palette, Cmyk };

// Reads every sample of the page into `raw`, interleaved, rows from the top (strips or tiles,
// one plane or several).
bool read_samples(TIFF* tif, std::uint32_t w, std::uint32_t h, std::size_t spp, std::size_t bs, bool separate,
                  std::vector<std::uint8_t>& raw) {
    // `raw` must already hold w * h * spp * bs bytes, as nothing here grows it. `px` is the step
    // between pixels in `raw`, while `unit` is the step in what libtiff delivers: for 16-bit RGB
    // in planes px is 6 and unit is 2.
    const std::size_t px = spp * bs;
    const std::size_t planes = separate ? spp : 1;
    const std::size_t unit = separate ? bs : px;  // bytes of one pixel within one plane
    if (TIFFIsTiled(tif)) {
        std::uint32_t tw = 0, th = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th) ||
            !tw || !th)
            return false;
        const std::uint64_t tile_bytes = TIFFTileSize64(tif);
        // The copy below steps tw * unit bytes for each tile row, so a tile buffer smaller than
        // its dimensions imply would be read past its end.
        if (tile_bytes < static_cast<std::uint64_t>(tw) * th * unit || tile_bytes > kMaxDecodedBytes)
            return false;
        std::vector<std::uint8_t> tile(static_cast<std::size_t>(tile_bytes));
        for (std::size_t plane = 0; plane < planes; ++plane)
            for (std::uint32_t ty = 0; ty < h; ty += th)
                for (std::uint32_t tx = 0; tx < w; tx += tw) {
                    if (TIFFReadTile(tif, tile.data(), tx, ty, 0, static_cast<std::uint16_t>(plane)) < 0)
                        return false;
                    // Tiles at the right and bottom edges are stored at full size but reach beyond
                    // the picture, so only the part inside is copied. With w = 300 and tw = 256
                    // the second tile of a row starts at 256 and gives 44 columns; the source
                    // still advances by the full 256 pixels per row.
                    const std::uint32_t rows = std::min(th, h - ty), cols = std::min(tw, w - tx);
                    for (std::uint32_t r = 0; r < rows; ++r) {
                        const std::uint8_t* src = tile.data() + static_cast<std::size_t>(r) * tw * unit;
                        std::uint8_t* dst = raw.data() + (static_cast<std::size_t>(ty + r) * w + tx) * px;
                        if (!separate) {
                            std::memcpy(dst, src, cols * px);
                        } else {
                            // Spreads one plane into its place within each pixel. For 16-bit RGB,
                            // plane 1 and c = 2, the sample goes from source byte 4 to byte 2 * 6
                            // + 1 * 2 = 14 after dst.
                            for (std::uint32_t c = 0; c < cols; ++c)
                                std::memcpy(dst + c * px + plane * bs, src + c * bs, bs);
                        }
                    }
                }
        return true;
    }
    std::uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    // A file without the tag gets libtiff's default, a huge value meaning one strip for the whole
    // picture. Limiting it to h keeps the strip buffer to the picture's size, and replacing 0
    // keeps the loop below advancing.
    if (rps == 0 || rps > h) rps = h;
    const std::size_t row_bytes = static_cast<std::size_t>(w) * unit;
    std::vector<std::uint8_t> strip;
    if (separate) strip.resize(row_bytes * rps);
    for (std::size_t plane = 0; plane < planes; ++plane)
        for (std::uint32_t row = 0; row < h; row += rps) {
            // The last strip may be shorter: with h = 100 and 40 rows per strip the strips hold
            // 40, 40 and 20 rows. In separate planes each plane has its own run of strips, so the
            // first strip of plane 1 is then index 3.
            const std::uint32_t rows = std::min(rps, h - row);
            const std::size_t need = row_bytes * rows;
            const std::uint32_t index = TIFFComputeStrip(tif, row, static_cast<std::uint16_t>(plane));
            // Interleaved rows land straight in place; planes go through a strip buffer.
            std::uint8_t* target =
                separate ? strip.data() : raw.data() + static_cast<std::size_t>(row) * row_bytes;
            // `need` is also the limit given to libtiff, so an interleaved last strip cannot write
            // past the end of `raw`. Fewer bytes than that count as damage, rather than leaving
            // part of the picture blank.
            const tmsize_t got = TIFFReadEncodedStrip(tif, index, target, static_cast<tmsize_t>(need));
            if (got < 0 || static_cast<std::size_t>(got) < need) return false;
            if (separate) {
                for (std::uint32_t r = 0; r < rows; ++r)
                    for (std::uint32_t c = 0; c < w; ++c)
                        std::memcpy(
                            raw.data() + ((static_cast<std::size_t>(row) + r) * w + c) * px + plane * bs,
                            strip.data() + (static_cast<std::size_t>(r) * w + c) * bs, bs);
            }
        }
    return true;
}

template <typename T>
T sample_max() {
    // Float samples take 1.0 as full intensity and full opacity; integer samples take the largest
    // value of their type.
    if constexpr (std::is_same_v<T, float>)
        return 1.0f;
    else
        return std::numeric_limits<T>::max();
}

// Output value from raw samples: picks channels, inverts white-is-zero grey and undoes
// premultiplied alpha.
template <typename T>
void shape_samples(const std::uint8_t* raw, std::uint8_t* out, std::size_t count, std::size_t spp,
                   std::size_t out_ch, bool invert, bool premultiplied) {
    const T maxv = sample_max<T>();
    // The number of channels before alpha, and so also the index of alpha: 1 for grey with alpha,
    // 3 for RGBA. Without alpha it equals out_ch, which turns the unmultiplying off below.
    const std::size_t colour = out_ch == 2 || out_ch == 4 ? out_ch - 1 : out_ch;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* s = raw + i * spp * sizeof(T);
        T v[4];
        // Samples are copied out with memcpy because `raw` is a plain byte buffer that is not
        // typed as T. Samples past out_ch are skipped, since `s` still steps by the full spp.
        for (std::size_t c = 0; c < out_ch; ++c) std::memcpy(&v[c], s + c * sizeof(T), sizeof(T));
        if (invert) v[0] = static_cast<T>(maxv - v[0]);
        if (premultiplied && out_ch > colour) {
            const double a = static_cast<double>(v[colour]);
            for (std::size_t c = 0; c < colour; ++c) {
                // Fully transparent pixels have no colour to recover, and dividing by their alpha
                // would be a division by zero, so they become black.
                if (a <= 0) {
                    v[c] = 0;
                    continue;
                }
                // Scales the colour back up by the alpha. In 8 bits, colour 64 with alpha 128
                // gives 127.5, which rounds to 128. A colour larger than its alpha, such as 200
                // with alpha 100, would come to 510 and is held at 255; floats are neither rounded
                // nor clamped.
                const double un = static_cast<double>(v[c]) * static_cast<double>(maxv) / a;
                if constexpr (std::is_same_v<T, float>)
                    v[c] = static_cast<float>(un);
                else
                    v[c] = static_cast<T>(std::min<double>(maxv, un + 0.5));
            }
        }
        std::memcpy(out + i * out_ch * sizeof(T), v, out_ch * sizeof(T));
    }
}

// Ink amounts (0 = no ink) to colour, each channel (1 − ink)·(1 − black), rounded; an alpha
// sample after the inks is kept.
template <typename T>
void cmyk_to_rgb(const std::uint8_t* raw, std::uint8_t* out, std::size_t count, std::size_t spp, std::size_t out_ch) {
    constexpr std::uint64_t maxv = std::numeric_limits<T>::max();
    for (std::size_t i = 0; i < count; ++i) {
        // Five slots hold the four inks and a possible alpha. With only four samples the fifth
        // stays 0, and it is not written out because out_ch is then 3.
        T s[5] = {};
        std::memcpy(s, raw + i * spp * sizeof(T), std::min<std::size_t>(spp, 5) * sizeof(T));
        const std::uint64_t k = maxv - s[3];
        T v[4];
        // The sum is done in 64 bits, where the 16-bit products fit, and maxv / 2 makes the
        // division round to nearest. In 8 bits, ink 100 with black 55 gives (155 * 200 + 127) /
        // 255 = 122.
        for (int c = 0; c < 3; ++c) v[c] = static_cast<T>(((maxv - s[c]) * k + maxv / 2) / maxv);
        v[3] = s[4];
        std::memcpy(out + i * out_ch * sizeof(T), v, out_ch * sizeof(T));
    }
}

// Takes the pages that decode_tiff has no layout of its own for, always giving 8-bit RGBA. The
// 1024 bytes of `why` are the size libtiff expects for its refusal text.
DecodeResult decode_rgba_fallback(TIFF* tif, std::uint32_t w, std::uint32_t h, const TiffMessages& messages) {
    char why[1024] = {0};
    if (!TIFFRGBAImageOK(tif, why)) return decode_failure(why[0] ? why : "unsupported TIFF layout");
    if (const Status fits = check_decoded_size(w, h, 4); !fits) return fits.failure();
    std::vector<std::uint32_t> packed(static_cast<std::size_t>(w) * h);
    // The final 1 tells libtiff to stop at the first read error, so a damaged page is a failure
    // and not a partly filled picture.
    if (!TIFFReadRGBAImageOriented(tif, w, h, packed.data(), ORIENTATION_TOPLEFT, 1))
        return decode_failure(message_or(messages, "the TIFF picture could not be read"));
    std::vector<std::uint8_t> out(packed.size() * 4);
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const std::uint32_t v = packed[i];
        std::uint32_t r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v);
        const std::uint32_t a = TIFFGetA(v);
        // The RGBA reader hands out premultiplied colour.
        if (a != 255) {
            // Rounded division that undoes the alpha: red 64 with alpha 128 gives (16320 + 64) /
            // 128 = 128. Alpha 0 gives 0 without dividing, and the cap keeps a red above its alpha
            // within a byte.
            r = a ? std::min<std::uint32_t>(255, (r * 255 + a / 2) / a) : 0;
            g = a ? std::min<std::uint32_t>(255, (g * 255 + a / 2) / a) : 0;
            b = a ? std::min<std::uint32_t>(255, (b * 255 + a / 2) / a) : 0;
        }
        out[i * 4] = static_cast<std::uint8_t>(r);
        out[i * 4 + 1] = static_cast<std::uint8_t>(g);
        out[i * 4 + 2] = static_cast<std::uint8_t>(b);
        out[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    return decode_success(std::move(out), w, h, PixelLayout::Rgba, SampleType::U8);
}

}  // namespace

// The most bytes of samples that one byte of a file can give under a compression cheap to bound:
// stored as is, PackBits (128 bytes in two), LZW (a string of at most 4096 bytes in a code of
// 9 bits or more) and deflate; none for the others.
std::optional<std::uint64_t> tiff_max_ratio(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;
        case COMPRESSION_LZW: return 4096;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: return 1032;
        // Without a bound decode_tiff skips the check against the file's size, so a compression
        // added above needs a true upper limit: too low a figure would refuse valid files.
        default: return std::nullopt;
    }
}

DecodeResult decode_tiff(const std::uint8_t* data, std::size_t size) {
    MemoryStream stream;
    stream.data = data;
    stream.size = size;
    TiffMessages messages;
    TiffPtr tif = open_tiff(stream, "r", messages);
    if (!tif) return decode_failure(message_or(messages, "not a TIFF file"));
    TIFF* t = tif.get();

    std::uint32_t w = 0, h = 0;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h))
        return decode_failure(message_or(messages, "the TIFF file has no picture size"));
    // The sample format is not known yet, so this first check counts one byte per pixel. It comes
    // before the arithmetic below, which relies on a limited width; the full size is checked once
    // the layout is chosen.
    if (const Status fits = check_decoded_size(w, h, 1); !fits) return fits.failure();
    std::uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG, photometric = 0,
                  orientation = ORIENTATION_TOPLEFT, inkset = INKSET_CMYK;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkset);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    if (const auto ratio = tiff_max_ratio(compression)) {
        // Rows are rounded up to whole bytes: 10 pixels of one 1-bit sample take (10 + 7) / 8 = 2.
        // With spp and bps at 16 bits each, the product stays below 2^62.
        const std::uint64_t row = (std::uint64_t{w} * spp * bps + 7) / 8;  // w is below 2^30 here
        // If row * h does not fit in 64 bits the largest value stands in, since a wrapped product
        // could look small enough to pass the check.
        const std::uint64_t needed = h != 0 && row > ~std::uint64_t{0} / h ? ~std::uint64_t{0} : row * h;
        if (const Status fits = check_file_can_hold(w, h, needed, size, *ratio); !fits) return fits.failure();
    }
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
    const bool premultiplied = extra_count > 0 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;

    const bool int_samples = format == SAMPLEFORMAT_UINT && (bps == 8 || bps == 16);
    const bool float_samples = format == SAMPLEFORMAT_IEEEFP && bps == 32;
    // Stays empty for whatever the conditions below do not match, such as 1-bit grey or YCbCr, and
    // the page then goes to the RGBA reader. Once set, bps is 8, 16 or 32, so the whole-byte
    // sample size further down is exact.
    std::optional<Kind> kind;
    std::size_t out_ch = 0;
    if ((photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) && spp >= 1 &&
        (int_samples || float_samples)) {
        kind = Kind::Grey;
        // The second sample is taken as alpha whatever the file says about it; samples after it
        // are read but dropped by shape_samples. RGB treats its fourth sample the same way.
        out_ch = spp >= 2 ? 2 : 1;
    } else if (photometric == PHOTOMETRIC_RGB && spp >= 3 && (int_samples || float_samples)) {
        kind = Kind::Rgb;
        out_ch = spp >= 4 ? 4 : 3;
    } else if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && bps == 8 && format == SAMPLEFORMAT_UINT) {
        kind = Kind::Palette;
        out_ch = 3;
    } else if (photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK && spp >= 4 && int_samples) {
        kind = Kind::Cmyk;
        out_ch = spp >= 5 ? 4 : 3;
    }
    if (!kind) return decode_rgba_fallback(t, w, h, messages);

    const std::size_t bs = bps / 8;
    // Checks the memory for all stored samples, including those that are dropped later, because
    // `raw` holds every one of them.
    if (const Status fits = check_decoded_size(w, h, spp * bs); !fits) return fits.failure();
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * h * spp * bs);
    if (!read_samples(t, w, h, spp, bs, planar == PLANARCONFIG_SEPARATE, raw))
        return decode_failure(message_or(messages, "the TIFF picture data is damaged or incomplete"));

    const std::size_t count = static_cast<std::size_t>(w) * h;
    std::vector<std::uint8_t> out;
    PixelLayout layout = PixelLayout::Rgb;
    SampleType sample = bs == 1 ? SampleType::U8 : bs == 2 ? SampleType::U16 : SampleType::F32;
    switch (*kind) {
        case Kind::Grey:
        case Kind::Rgb: {
            layout = *kind == Kind::Grey ? (out_ch == 2 ? PixelLayout::GrayAlpha : PixelLayout::Gray)
                                         : (out_ch == 4 ? PixelLayout::Rgba : PixelLayout::Rgb);
            const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
            const bool unmultiply = premultiplied && (out_ch == 2 || out_ch == 4);
            // When the stored samples already are the output, the buffer is moved instead of being
            // copied into a second one of the same size.
            if (spp == out_ch && !invert && !unmultiply) {
                out = std::move(raw);
                break;
            }
            out.resize(count * out_ch * bs);
            if (sample == SampleType::U8)
                shape_samples<std::uint8_t>(raw.data(), out.data(), count, spp, out_ch, invert, unmultiply);
            else if (sample == SampleType::U16)
                shape_samples<std::uint16_t>(raw.data(), out.data(), count, spp, out_ch, invert, unmultiply);
            else
                shape_samples<float>(raw.data(), out.data(), count, spp, out_ch, invert, unmultiply);
            break;
        }
        case Kind::Palette: {
            std::uint16_t *pr = nullptr, *pg = nullptr, *pb = nullptr;
            if (!TIFFGetField(t, TIFFTAG_COLORMAP, &pr, &pg, &pb) || !pr || !pg || !pb)
                return decode_failure(message_or(messages, "the TIFF palette picture has no colour map"));
            // Some writers store 8-bit values in the 16-bit colour map.
            bool eight_bit = true;
            // One entry of 256 or more is enough to mark the map as 16-bit, and the high byte is
            // then used: 0xFF00 becomes 255. If every entry is below 256 the values are used as
            // they are, as shifting would turn them all to 0. The map has 256 entries here because
            // only 8-bit palettes get this far.
            for (int i = 0; i < 256 && eight_bit; ++i) eight_bit = pr[i] < 256 && pg[i] < 256 && pb[i] < 256;
            const int shift = eight_bit ? 0 : 8;
            out.resize(count * 3);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint8_t idx = raw[i];
                out[i * 3] = static_cast<std::uint8_t>(pr[idx] >> shift);
                out[i * 3 + 1] = static_cast<std::uint8_t>(pg[idx] >> shift);
                out[i * 3 + 2] = static_cast<std::uint8_t>(pb[idx] >> shift);
            }
            layout = PixelLayout::Rgb;
            break;
        }
        case Kind::Cmyk: {
            out.resize(count * out_ch * bs);
            if (sample == SampleType::U8)
                cmyk_to_rgb<std::uint8_t>(raw.data(), out.data(), count, spp, out_ch);
            else
                cmyk_to_rgb<std::uint16_t>(raw.data(), out.data(), count, spp, out_ch);
            layout = out_ch == 4 ? PixelLayout::Rgba : PixelLayout::Rgb;
            break;
        }
    }
    DecodeResult r = decode_success(std::move(out), w, h, layout, sample);
    // The pixels were read in stored order, so the picture is turned upright as the last step.
    // Pages from the RGBA reader returned earlier and do not pass here.
    if (orientation != ORIENTATION_TOPLEFT) *r = apply_orientation(std::move(*r), orientation);
    return r;
}

// Writes the picture row by row into `out`, whose old contents are dropped first. The image must
// hold width * height * 4 bytes. After a failure `out` may hold part of a file, so the status
// decides whether it can be used.
Status encode_tiff(const RgbaImage& image, std::vector<std::uint8_t>& out) {
    MemoryStream stream;
    stream.out = &out;
    out.clear();
    TiffMessages messages;
    TiffPtr tif = open_tiff(stream, "w", messages);
    if (!tif) return failure(message_or(messages, "the TIFF file could not be started"));
    TIFF* t = tif.get();
    const std::uint16_t compression =
        TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE;
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, image.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, image.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // The predictor tag belongs to the codec, so libtiff knows it only once the compression has
    // been set.
    if (compression != COMPRESSION_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // libtiff works out its default strip height from the bytes in a row, so the width, sample
    // count and bit depth have to be set before this.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * 4);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // libtiff may change the row it is given (the predictor works in place): hand it a copy.
        std::memcpy(row.data(), image.pixels.data() + static_cast<std::size_t>(y) * row.size(), row.size());
        if (TIFFWriteScanline(t, row.data(), y, 0) < 0)
            return failure(message_or(messages, "the TIFF picture could not be written"));
    }
    if (!TIFFWriteDirectory(t))
        return failure(message_or(messages, "the TIFF directory could not be written"));
    // Closing can still write to the stream and report errors, so it is done before the messages
    // are examined and the size is taken.
    tif.reset();
    if (messages.first_error[0]) return failure(messages.first_error);
    out.resize(static_cast<std::size_t>(stream.size));
    return {};
}

}  // namespace pelmora::codec_detail
