// JPEG through TurboJPEG: grey, colour and CMYK/YCCK pictures, baseline and progressive.
#include <turbojpeg.h>

#include <cstring>
#include <functional>
#include <memory>

#include "document/codec_internal.h"

namespace pelmora::codec_detail {

namespace {

struct TjCloser {
    void operator()(void* h) const {
        if (h) tjDestroy(h);
    }
};
using TjHandle = std::unique_ptr<void, TjCloser>;

std::string tj_error(tjhandle h) {
    const char* s = tjGetErrorStr2(h);
    return s && *s ? std::string(s) : std::string("JPEG error");
}

// Whether an Adobe APP14 segment stands before the first scan: Adobe's writers (and
// TurboJPEG) store CMYK inverted, 255 meaning no ink.
bool has_adobe_marker(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 2;
    while (i + 4 <= size) {
        if (data[i] != 0xFF) return false;
        const std::uint8_t marker = data[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return false;  // start of scan, end of image
        const std::size_t len = (static_cast<std::size_t>(data[i + 2]) << 8) | data[i + 3];
        if (len < 2) return false;
        if (marker == 0xEE && len >= 7 && i + 9 <= size && std::memcmp(data + i + 4, "Adobe", 5) == 0)
            return true;
        i += 2 + len;
    }
    return false;
}

// The frame marker (C0..CF but C4, C8 and CC) before the first scan; 0 when there is none.
std::uint8_t frame_marker(const std::uint8_t* data, std::size_t size) {
    std::size_t i = 2;
    while (i + 4 <= size) {
        if (data[i] != 0xFF) return 0;
        const std::uint8_t marker = data[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 0;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
        const std::size_t len = (static_cast<std::size_t>(data[i + 2]) << 8) | data[i + 3];
        if (len < 2) return 0;
        i += 2 + len;
    }
    return 0;
}

// A sequential Huffman-coded scan spends at least two bits on every 8 × 8 block of a component
// (its DC code and the end of its block), and a block of the most subsampled component covers at
// most 4 × 4 times its own pixels: at most 4096 pixels for a byte of the file, twice that here.
// Missing data would be filled in by the decoder, so a file cut off after its headers could
// otherwise promise any size.
constexpr std::uint64_t kSequentialJpegMaxPixelsPerByte = 8192;

inline std::uint8_t mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

}  // namespace

namespace {

// The reduction (a fraction n/8 of each side, 8 being none) of the smallest picture the decoder
// makes that still covers min_w x min_h of a w x h picture: 1/8, 1/4, 1/2 or none.
int reduction_eighths(int w, int h, std::uint32_t min_w, std::uint32_t min_h) {
    for (const int n : {1, 2, 4}) {
        const auto sw = static_cast<std::uint32_t>((static_cast<std::int64_t>(w) * n + 7) / 8);
        const auto sh = static_cast<std::uint32_t>((static_cast<std::int64_t>(h) * n + 7) / 8);
        if (sw >= min_w && sh >= min_h) return n;
    }
    return 8;
}

// Decodes at n/8 of the stored size, n chosen from the stored size (n = 8: the whole picture).
DecodeResult decode_jpeg_at(const std::uint8_t* data, std::size_t size,
                            const std::function<int(int, int)>& eighths_for) {
    TjHandle tj(tjInitDecompress());
    if (!tj) return decode_failure(tj_error(nullptr));
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, static_cast<unsigned long>(size), &w, &h, &subsamp,
                            &colorspace) != 0 &&
        (tjGetErrorCode(tj.get()) != TJERR_WARNING || w <= 0 || h <= 0))
        return decode_failure(tj_error(tj.get()));

    // Progressive and arithmetic-coded scans can describe whole runs of blocks in a few bits:
    // only sequential Huffman files are held to their size.
    if (const std::uint8_t sof = frame_marker(data, size); (sof == 0xC0 || sof == 0xC1) && w > 0 && h > 0) {
        const auto pw = static_cast<std::uint64_t>(w), ph = static_cast<std::uint64_t>(h);
        if (const Status fits = check_file_can_hold(pw, ph, pw * ph, size, kSequentialJpegMaxPixelsPerByte);
            !fits)
            return fits.failure();
    }

    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const bool grey = colorspace == TJCS_GRAY;
    const int format = cmyk ? TJPF_CMYK : grey ? TJPF_GRAY : TJPF_RGB;
    const std::size_t decoded_channels = cmyk ? 4 : grey ? 1 : 3;
    const int eighths = w > 0 && h > 0 ? eighths_for(w, h) : 8;
    if (eighths != 8) {
        w = static_cast<int>((static_cast<std::int64_t>(w) * eighths + 7) / 8);
        h = static_cast<int>((static_cast<std::int64_t>(h) * eighths + 7) / 8);
    }
    if (const Status fits = check_decoded_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h),
                                               decoded_channels);
        !fits)
        return fits.failure();

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * decoded_channels);
    // Damaged or cut-off data that libjpeg can still get through (it fills what is missing)
    // comes back as a warning: the picture is shown as far as it goes, as other viewers do.
    // Given a smaller size, the decoder scales its inverse DCT down to it.
    if (tjDecompress2(tj.get(), data, static_cast<unsigned long>(size), pixels.data(), w, 0, h, format,
                      TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(tj.get()) != TJERR_WARNING)
        return decode_failure(tj_error(tj.get()));

    if (!cmyk) {
        return decode_success(std::move(pixels), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                              grey ? PixelLayout::Gray : PixelLayout::Rgb, SampleType::U8);
    }
    // CMYK to RGB in place (4 bytes in, 3 out, so writing never overtakes reading).
    const bool inverted = has_adobe_marker(data, size);
    const std::size_t count = static_cast<std::size_t>(w) * h;
    std::uint8_t* px = pixels.data();
    for (std::size_t i = 0; i < count; ++i) {
        unsigned c = px[i * 4], m = px[i * 4 + 1], y = px[i * 4 + 2], k = px[i * 4 + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        px[i * 3] = mul255(c, k);
        px[i * 3 + 1] = mul255(m, k);
        px[i * 3 + 2] = mul255(y, k);
    }
    pixels.resize(count * 3);
    pixels.shrink_to_fit();
    return decode_success(std::move(pixels), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                          PixelLayout::Rgb, SampleType::U8);
}

}  // namespace

DecodeResult decode_jpeg(const std::uint8_t* data, std::size_t size) {
    return decode_jpeg_at(data, size, [](int, int) { return 8; });
}

Status encode_jpeg(const RgbaImage& image, std::vector<std::uint8_t>& out) {
    if (image.width > 65535 || image.height > 65535)
        return failure("picture too large for JPEG: " + size_text(image.width, image.height));
    TjHandle tj(tjInitCompress());
    if (!tj) return failure(tj_error(nullptr));
    unsigned char* buf = nullptr;
    unsigned long len = 0;
    // The alpha byte is skipped; colour values are written as they are.
    const int rc = tjCompress2(tj.get(), image.pixels.data(), static_cast<int>(image.width),
                               static_cast<int>(image.width * 4), static_cast<int>(image.height), TJPF_RGBX,
                               &buf, &len, TJSAMP_420, 75, 0);
    if (rc != 0) {
        std::string err = tj_error(tj.get());
        tjFree(buf);
        return failure(std::move(err));
    }
    try {
        out.assign(buf, buf + len);
    } catch (...) {
        tjFree(buf);
        throw;
    }
    tjFree(buf);
    return {};
}

}  // namespace pelmora::codec_detail

namespace pelmora {

using namespace codec_detail;

DecodeResult decode_jpeg_reduced(const std::uint8_t* data, std::size_t size, std::uint32_t min_width,
                                 std::uint32_t min_height) {
    if (!data || size == 0) return decode_failure("the file is empty");
    return catching_failures([&] {
        return decode_jpeg_at(data, size,
                              [&](int w, int h) { return reduction_eighths(w, h, min_width, min_height); });
    });
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> jpeg_stored_size(const std::uint8_t* data, std::size_t size) {
    if (!data || size == 0) return std::nullopt;
    TjHandle tj(tjInitDecompress());
    if (!tj) return std::nullopt;
    int w = 0, h = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.get(), data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) != 0 &&
        tjGetErrorCode(tj.get()) != TJERR_WARNING)
        return std::nullopt;
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::pair{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
}

}  // namespace pelmora
