// WebP through libwebp: lossy and lossless stills with or without alpha, and the first frame of
// an animation placed on its canvas.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <cstring>

#include "document/codec_internal.h"

namespace pelmora::codec_detail {

namespace {

// Turns the decoder's status into the text a failed decode reports. There is no default case: a
// status outside the list falls through to the general text at the end. The animation path also
// passes VP8_STATUS_NOT_ENOUGH_DATA in by hand, for a frame whose data is cut short.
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

// Called only after WebPEncode has returned 0, so VP8_ENC_OK here means a failure that set no
// code; it gets the general failure text rather than "OK".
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

// The first frame alone: its own bitstream, taken out of the container, decoded straight into a
// see-through canvas at the frame's place. (The animation decoder would keep several whole
// canvases for the frames that follow.)
DecodeResult decode_animation_first_frame(const std::uint8_t* data, std::size_t size, int canvas_w,
                                          int canvas_h) {
    // The buffer below covers the whole canvas, not just the frame, so the canvas is what must
    // pass the limit first: a 10×10 frame on a 100×50 canvas still takes 100 * 50 * 4 = 20000
    // bytes.
    if (const Status fits =
            check_decoded_size(static_cast<std::uint64_t>(canvas_w), static_cast<std::uint64_t>(canvas_h), 4);
        !fits)
        return fits.failure();
    // Only the first frame must be there: a file cut off in a later frame still shows it.
    WebPData webp_data{data, size};
    WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
    WebPDemuxer* demux = WebPDemuxPartial(&webp_data, &state);
    if (!demux) return decode_failure("WebP: the animation could not be read (damaged or cut off)");
    // Deletes the demuxer on every return below. The iterator's closer is declared later and so
    // runs first, which releases the iterator while its demuxer still exists.
    struct DemuxCloser {
        WebPDemuxer* d;
        ~DemuxCloser() { WebPDemuxDelete(d); }
    } closer{demux};
    WebPIterator frame;
    // Frames are numbered from 1. The iterator is filled only when this call succeeds, so its
    // closer is set up after the test.
    if (state < WEBP_DEMUX_PARSED_HEADER || !WebPDemuxGetFrame(demux, 1, &frame))
        return decode_failure("WebP: the first frame of the animation could not be decoded");
    struct IteratorCloser {
        WebPIterator* it;
        ~IteratorCloser() { WebPDemuxReleaseIterator(it); }
    } frame_closer{&frame};
    // The partial demuxer can hand out a frame whose bitstream has not fully arrived; such a frame
    // is refused before any decoding.
    if (!frame.complete) return decode_failure(status_text(VP8_STATUS_NOT_ENOUGH_DATA));
    const auto cw = static_cast<std::uint32_t>(canvas_w), ch = static_cast<std::uint32_t>(canvas_h);
    // The signs are tested first, so the casts below them are exact, and the sums are made in 64
    // bits, so they cannot wrap. On a canvas 100 wide, an offset of 60 with a width of 50 gives
    // 110 and is refused. The byte offset and the row loop further down rely on this test to stay
    // inside the canvas.
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
        static_cast<std::uint64_t>(frame.x_offset) + static_cast<std::uint64_t>(frame.width) > cw ||
        static_cast<std::uint64_t>(frame.y_offset) + static_cast<std::uint64_t>(frame.height) > ch)
        return decode_failure("WebP: the first frame lies outside the canvas");
    // The decoder's own working copy of the frame.
    if (const Status fits = check_decoded_size(static_cast<std::uint64_t>(frame.width),
                                               static_cast<std::uint64_t>(frame.height), 4);
        !fits)
        return fits.failure();

    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(cw) * ch * 4, 0);
    const std::size_t stride = static_cast<std::size_t>(cw) * 4;
    // Byte position of the frame's top left pixel. On a 100 wide canvas the stride is 400, so a
    // frame at (10, 2) starts at 2 * 400 + 10 * 4 = 840.
    const std::size_t at = static_cast<std::size_t>(frame.y_offset) * stride + static_cast<std::size_t>(frame.x_offset) * 4;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return decode_failure("WebP: library version mismatch");
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    // The decoder writes straight into the canvas. With the canvas stride each frame row lands one
    // canvas row below the last, and pixels beside the frame keep their zeros. The size counts
    // only the bytes from the start position on: for a 100×50 canvas and a start of 840 that is
    // 20000 - 840 = 19160.
    config.output.u.RGBA.rgba = canvas.data() + at;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = canvas.size() - at;
    const VP8StatusCode rc = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
    // The pixels are external memory, so this leaves the vector's storage alone. It runs before
    // the status test so that both outcomes pass through it.
    WebPFreeDecBuffer(&config.output);
    if (rc != VP8_STATUS_OK) return decode_failure(status_text(rc));
    // Blended onto the see-through canvas, a fully see-through pixel of the frame leaves the
    // canvas as it was.
    if (frame.blend_method == WEBP_MUX_BLEND) {
        for (int y = 0; y < frame.height; ++y) {
            std::uint8_t* row = canvas.data() + at + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < frame.width; ++x) {
                std::uint8_t* px = row + static_cast<std::size_t>(x) * 4;
                // Only alpha 0 is cleared: (200, 10, 10, 0) becomes all zeros, while (200, 10, 10,
                // 128) over an empty canvas keeps its own colour and alpha. Frames that do not
                // blend skip the loop and keep their hidden colours.
                if (px[3] == 0) px[0] = px[1] = px[2] = 0;
            }
        }
    }
    return decode_success(std::move(canvas), cw, ch, PixelLayout::Rgba, SampleType::U8);
}

}  // namespace

// Reads the header first, since it decides the route (animation or still), the channel count and
// the size to check before anything is allocated.
DecodeResult decode_webp(const std::uint8_t* data, std::size_t size) {
    WebPBitstreamFeatures features;
    const VP8StatusCode st = WebPGetFeatures(data, size, &features);
    if (st != VP8_STATUS_OK) return decode_failure(status_text(st));
    if (features.has_animation)
        return decode_animation_first_frame(data, size, features.width, features.height);

    const bool alpha = features.has_alpha != 0;
    // Opaque pictures are stored without an alpha byte: 1000×500 takes 1500000 bytes instead of
    // 2000000. The colour space, the stride and the reported layout must all follow this same
    // choice.
    const std::size_t channels = alpha ? 4 : 3;
    if (const Status fits = check_decoded_size(static_cast<std::uint64_t>(features.width),
                                               static_cast<std::uint64_t>(features.height), channels);
        !fits)
        return fits.failure();
    const std::uint32_t w = static_cast<std::uint32_t>(features.width);
    const std::uint32_t h = static_cast<std::uint32_t>(features.height);
    // A lossless picture is decoded through a whole working copy of its own.
    if (features.format == 2) {
        // The working copy has four bytes a pixel even when the output has three, so an opaque
        // picture that passed the check above can still be refused here.
        if (const Status fits = check_decoded_size(w, h, 4); !fits) return fits.failure();
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * channels);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return decode_failure("WebP: library version mismatch");
    config.output.colorspace = alpha ? MODE_RGBA : MODE_RGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    // Rows are packed without padding, so three-channel rows need not start on a multiple of four
    // bytes.
    config.output.u.RGBA.stride = static_cast<int>(w * channels);
    config.output.u.RGBA.size = pixels.size();
    const VP8StatusCode rc = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (rc != VP8_STATUS_OK) return decode_failure(status_text(rc));
    return decode_success(std::move(pixels), w, h, alpha ? PixelLayout::Rgba : PixelLayout::Rgb,
                          SampleType::U8);
}

// Encodes losslessly into a libwebp memory buffer and copies that to `out` only once the encoder
// reports success. The picture and the writer are plain C structures with separate memory, so each
// has to be released by hand on every path after it is filled.
Status encode_webp(const RgbaImage& image, std::vector<std::uint8_t>& out) {
    // Tested before encoding so that the message can name the size. It also keeps the int casts
    // below in range: the widest row is 16383 * 4 = 65532 bytes.
    if (image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION)
        return failure("WebP: picture too large: " + size_text(image.width, image.height) +
                       " (at most 16383 a side)");
    WebPConfig config;
    if (!WebPConfigInit(&config)) return failure("WebP: library version mismatch");
    config.lossless = 1;
    config.exact = 1;  // keep the colour of see-through pixels, so the file gives back what was saved
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) return failure("WebP: library version mismatch");
    // Must be set before the import, which would otherwise convert the pixels to YUV and lose
    // colour detail. The width and height are needed by then too, as the import allocates from
    // them.
    pic.use_argb = 1;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    if (!WebPPictureImportRGBA(&pic, image.pixels.data(), static_cast<int>(image.width * 4))) {
        WebPPictureFree(&pic);
        return failure("WebP: out of memory");
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    // WebPMemoryWrite finds its buffer through this pointer, so the writer must outlive the encode
    // call. The buffer belongs to the writer, and freeing the picture does not free it.
    pic.custom_ptr = &writer;
    const int ok = WebPEncode(&config, &pic);
    const WebPEncodingError err = pic.error_code;
    WebPPictureFree(&pic);
    Status result;
    if (ok) {
        // The copy can throw when memory runs out, and the writer has no destructor, so its buffer
        // is released before the exception goes on.
        try {
            out.assign(writer.mem, writer.mem + writer.size);
        } catch (...) {
            WebPMemoryWriterClear(&writer);
            throw;
        }
    } else {
        result = failure(encode_error_text(err));
    }
    // Also reached after a failed encode, when the writer may already hold part of the output.
    WebPMemoryWriterClear(&writer);
    return result;
}

}  // namespace pelmora::codec_detail
