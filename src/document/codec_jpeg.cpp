// JPEG through TurboJPEG: grey, colour and CMYK/YCCK pictures, baseline and progressive.
#include <turbojpeg.h>

#include <cstring>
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

DecodeResult decode_jpeg(const std::uint8_t* data, std::size_t size) {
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
    if (const Status fits = check_decoded_size(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h),
                                               decoded_channels);
        !fits)
        return fits.failure();

    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * decoded_channels);
    // Damaged or cut-off data that libjpeg can still get through (it fills what is missing)
    // comes back as a warning: the picture is shown as far as it goes, as other viewers do.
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
