// Writing a picture file: encoded whole in memory in the format the name's extension gives, with
// the Exif block a JPEG carries, then written safely over the target.
#include "base/file_io.h"
#include "document/codec.h"
#include "document/codec_internal.h"
#include "document/exif.h"

namespace pelmora {

namespace fs = std::filesystem;

Status encode_picture(const fs::path& path, const RgbaImage& image, const EncodeOptions& options) {
    const auto format = format_for_path(path);
    if (!format) return failure(codec_detail::extension_error(path));
    auto bytes = encode_picture_bytes(image, *format);
    if (!bytes) return bytes.failure();
    return catching_failures([&] {
        if (*format == ImageFormat::Jpeg && !options.jpeg_exif.empty())
            *bytes = jpeg_with_exif_block(*bytes, options.jpeg_exif);
        return write_file(path, *bytes);
    });
}

}  // namespace pelmora
