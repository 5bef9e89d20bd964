// WebP through libwebp: lossy and lossless stills with or without alpha, and the first frame of
// an animation composited on its canvas.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <cstring>

#include "document/codec_internal.h"

namespace pelmora::codec_detail {

namespace {

std::string status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OK: return "OK";
        case VP8_STATUS_OUT_OF_MEMORY: return "WebP: out of memory";
        case VP8_STATUS_INVALID_PARAM: return "WebP: invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "WebP: bitstream error (not a WebP file, or damaged)";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP: unsupported feature";
        case VP8_STATUS_SUSPENDED: return "WebP: decoding suspended";
        case VP8_STATUS_USER_ABORT: return "WebP: decoding aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP: not enough data (the file ends early)";
    }
    return "WebP: decoding failed";
}

std::string encode_error_text(WebPEncodingError err) {
    switch (err) {
        case VP8_ENC_OK: return "WebP: encoding failed";
        case VP8_ENC_ERROR_OUT_OF_MEMORY:
        case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "WebP: out of memory";
        case VP8_ENC_ERROR_NULL_PARAMETER: return "WebP: missing parameter";
        case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "WebP: invalid configuration";
        case VP8_ENC_ERROR_BAD_DIMENSION:
            return "WebP: the picture's width or height is out of range (at most 16383)";
        case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
        case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "WebP: partition overflow";
        case VP8_ENC_ERROR_BAD_WRITE: return "WebP: write error";
        case VP8_ENC_ERROR_FILE_TOO_BIG: return "WebP: the file would pass 4 GB";
        case VP8_ENC_ERROR_USER_ABORT: return "WebP: encoding aborted";
        case VP8_ENC_ERROR_LAST: break;
    }
    return "WebP: encoding failed";
}

DecodeResult decode_animation_first_frame(const std::uint8_t* data, std::size_t size, int canvas_w,
                                          int canvas_h) {
    if (auto err =
            check_decoded_size(static_cast<std::uint64_t>(canvas_w), static_cast<std::uint64_t>(canvas_h), 4))
        return decode_failure(*err);
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return decode_failure("WebP: library version mismatch");
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPData webp_data{data, size};
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&webp_data, &options);
    if (!dec) return decode_failure("WebP: the animation could not be read (damaged or cut off)");
    WebPAnimInfo info;
    std::uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetInfo(dec, &info) || info.frame_count == 0 ||
        !WebPAnimDecoderGetNext(dec, &frame, &timestamp) || !frame) {
        WebPAnimDecoderDelete(dec);
        return decode_failure("WebP: the first frame of the animation could not be decoded");
    }
    const std::size_t bytes = static_cast<std::size_t>(info.canvas_width) * info.canvas_height * 4;
    std::vector<std::uint8_t> pixels;
    try {
        pixels.assign(frame, frame + bytes);
    } catch (...) {
        WebPAnimDecoderDelete(dec);
        throw;
    }
    const std::uint32_t w = info.canvas_width, h = info.canvas_height;
    WebPAnimDecoderDelete(dec);
    return decode_success(std::move(pixels), w, h, PixelLayout::Rgba, SampleType::U8);
}

}  // namespace

DecodeResult decode_webp(const std::uint8_t* data, std::size_t size) {
    WebPBitstreamFeatures features;
    const VP8StatusCode st = WebPGetFeatures(data, size, &features);
    if (st != VP8_STATUS_OK) return decode_failure(status_text(st));
    if (features.has_animation)
        return decode_animation_first_frame(data, size, features.width, features.height);

    const bool alpha = features.has_alpha != 0;
    const std::size_t channels = alpha ? 4 : 3;
    if (auto err = check_decoded_size(static_cast<std::uint64_t>(features.width),
                                      static_cast<std::uint64_t>(features.height), channels))
        return decode_failure(*err);
    const std::uint32_t w = static_cast<std::uint32_t>(features.width);
    const std::uint32_t h = static_cast<std::uint32_t>(features.height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * channels);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return decode_failure("WebP: library version mismatch");
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(w * channels);
    config.output.u.RGBA.size = pixels.size();
    const VP8StatusCode rc = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (rc != VP8_STATUS_OK) return decode_failure(status_text(rc));
    return decode_success(std::move(pixels), w, h, alpha ? PixelLayout::Rgba : PixelLayout::Rgb,
                          SampleType::U8);
}

std::optional<std::string> encode_webp(const RgbaImage& image, std::vector<std::uint8_t>& out) {
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        return "WebP: picture too large: " + size_text(image.width, image.height) + " (at most 16383 a side)";
    WebPConfig config;
    if (!WebPConfigInit(&config)) return std::string("WebP: library version mismatch");
    config.lossless = 1;
    config.exact = 1;  // keep the colour of see-through pixels, so the file gives back what was saved
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return std::string("WebP: library version mismatch");
    pic.use_argb = 1;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    if (!WebPPictureImportRGBA(&pic, image.pixels.data(), static_cast<int>(image.width * 4))) {
        WebPPictureFree(&pic);
        return std::string("WebP: out of memory");
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    const int ok = WebPEncode(&config, &pic);
    const WebPEncodingError err = pic.error_code;
    WebPPictureFree(&pic);
    std::optional<std::string> result;
    if (ok) {
        try {
            out.assign(writer.mem, writer.mem + writer.size);
        } catch (...) {
            WebPMemoryWriterClear(&writer);
            throw;
        }
    } else {
        result = encode_error_text(err);
    }
    WebPMemoryWriterClear(&writer);
    return result;
}

}  // namespace pelmora::codec_detail
