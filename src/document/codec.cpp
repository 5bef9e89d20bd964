// Which reader or writer serves a picture: the format a file name's extension names, and the
// decode or encode of that format.
#include "document/codec.h"

#include <cctype>
#include <type_traits>

#include "base/file_io.h"
#include "document/codec_internal.h"

namespace pelmora {

namespace fs = std::filesystem;
using namespace codec_detail;

namespace {

// The text after the last dot of the file name: empty when there is no dot or the only dot
// leads the name. Characters outside ASCII show as '?' and clear `ascii`.
std::string extension_of(const fs::path& path, bool& ascii) {
    // Neither "photo" nor ".png" has an extension here, and "photo." also gives an empty one, as
    // nothing follows its dot. "scan.tar.PNG" gives "PNG", with its case kept.
    ascii = true;
    const fs::path name = path.filename();
    const auto& native = name.native();
    const auto dot = native.find_last_of(static_cast<fs::path::value_type>('.'));
    if (dot == fs::path::string_type::npos || dot == 0) return {};
    std::string ext;
    for (std::size_t i = dot + 1; i < native.size(); ++i) {
        // Where the path's character type is signed, a byte such as 0xC3 is negative and would
        // pass the test against 127, so it is made unsigned first.
        const auto u = static_cast<std::make_unsigned_t<fs::path::value_type>>(native[i]);
        if (u == 0 || u > 127) {
            ascii = false;
            ext.push_back('?');
        } else {
            ext.push_back(static_cast<char>(u));
        }
    }
    return ext;
}

}  // namespace

std::string codec_detail::extension_error(const fs::path& path) {
    bool ascii = true;
    // The flag is ignored here: the text is only shown, and '?' marks what could not be.
    const std::string ext = extension_of(path, ascii);
    if (ext.empty()) return "the file name has no extension";
    return "unsupported file extension: ." + ext;
}

std::optional<ImageFormat> format_for_path(const fs::path& path) {
    bool ascii = true;
    std::string ext = extension_of(path, ascii);
    if (!ascii || ext.empty()) return std::nullopt;
    // The table lookup compares exactly, so "JPG" has to become "jpg" before it.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return format_for_extension(ext);
}

std::optional<ImageFormat> format_for_extension(std::string_view lower_case_extension) {
    for (const PictureExtension& e : kPictureExtensions)
        if (e.name == lower_case_extension) return e.format;
    return std::nullopt;
}

DecodeResult decode_picture_bytes(const std::uint8_t* data, std::size_t size, ImageFormat format) {
    // Checked ahead of the switch, so each decoder gets a non-null pointer and at least one byte.
    if (!data || size == 0) return decode_failure("the file is empty");
    return catching_failures([&] {
        switch (format) {
            case ImageFormat::Jpeg: return decode_jpeg(data, size);
            case ImageFormat::Png: return decode_png(data, size);
            case ImageFormat::Bmp: return decode_bmp(data, size);
            case ImageFormat::Webp: return decode_webp(data, size);
            case ImageFormat::Gif: return decode_gif(data, size);
            case ImageFormat::Tiff: return decode_tiff(data, size);
        }
        // Reached only by a value that is none of the enumerators, such as one cast from a number.
        return decode_failure("unknown picture format");
    });
}

DecodeResult decode_picture(const fs::path& path) {
    const auto format = format_for_path(path);
    if (!format) return decode_failure(extension_error(path));
    if (*format == ImageFormat::Png) {
        // Decoded as it is read: the file's bytes are never all in memory.
        auto file = open_file_reader(path, kMaxPictureFileBytes);
        if (!file) return file.failure();
        // This path bypasses decode_picture_bytes, so it needs its own test for an empty file.
        if (file->size() == 0) return decode_failure("the file is empty");
        return catching_failures([&] { return decode_png_file(*file); });
    }
    // The limit is 1 GiB plus an eighth, 1152 MiB. The whole file stays in memory until the decode
    // returns.
    const auto bytes = read_file(path, kMaxPictureFileBytes);
    if (!bytes) return bytes.failure();
    return decode_picture_bytes(bytes->data(), bytes->size(), *format);
}

Result<std::vector<std::uint8_t>> encode_picture_bytes(const RgbaImage& image, ImageFormat format) {
    // A 3 x 2 picture needs 24 bytes; a longer buffer is accepted. The cast comes first so that
    // the product is formed in size_t.
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4)
        return failure("there is no picture to write");
    // The return type is spelled out because the branches return different types, which a lambda
    // cannot deduce.
    return catching_failures([&]() -> Result<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> out;
        // Starts out as success, so a format that matches no case gets past the status test and is
        // caught by the empty output below.
        Status encoded;
        switch (format) {
            case ImageFormat::Jpeg: encoded = encode_jpeg(image, out); break;
            case ImageFormat::Png: encoded = encode_png(image, out); break;
            case ImageFormat::Bmp: encoded = encode_bmp(image, out); break;
            case ImageFormat::Webp: encoded = encode_webp(image, out); break;
            case ImageFormat::Gif: encoded = encode_gif(image, out); break;
            case ImageFormat::Tiff: encoded = encode_tiff(image, out); break;
        }
        if (!encoded) return encoded.failure();
        if (out.empty()) return failure("the encoder produced no data");
        return out;
    });
}

}  // namespace pelmora
