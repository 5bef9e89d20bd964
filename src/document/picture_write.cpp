// Writing a picture file: encoded whole in memory in the format the name's extension gives, with
// the Exif block a JPEG carries, then written safely over the target.
#include "base/file_io.h"
#include "document/codec.h"
#include "document/codec_internal.h"
#include "document/exif.h"

namespace pelmora {

namespace fs = std::filesystem;

std::optional<std::string> encode_picture(const fs::path& path, const RgbaImage& image,
                                          const EncodeOptions& options) {
    const auto format = format_for_path(path);
    if (!format) return codec_detail::extension_error(path);
    std::vector<std::uint8_t> bytes;
    if (auto err = encode_picture_bytes(image, *format, bytes)) return err;
    return codec_detail::catching_failures(
        [&]() -> std::optional<std::string> {
            if (*format == ImageFormat::Jpeg && !options.jpeg_exif.empty())
                bytes = jpeg_with_exif_block(bytes, options.jpeg_exif);
            if (const Status written = write_file(path, bytes); !written) return written.reason();
            return std::nullopt;
        },
        codec_detail::error_text);
}

}  // namespace pelmora
