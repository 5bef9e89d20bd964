#include "output/export.h"

#include <new>
#include <utility>

#include "base/file_io.h"
#include "base/path_text.h"
#include "document/codec.h"
#include "document/edit_history.h"
#include "document/exif.h"
#include "document/loader.h"
#include "document/preload.h"
#include "document/raster.h"
#include "output/file_dialogs.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSaveFailed = "저장 실패: ";

constexpr const char* kOutOfMemory = "저장 실패: 메모리가 부족합니다.";

}  // namespace

std::optional<RgbaImage> flattened_copy(const AppState& s) {
    if (!s.current_image) return std::nullopt;
    const LoadedImage& shown = *s.current_image;
    try {
        RgbaImage flat = flatten_annotations(shown.image, s.edits, s.memo_font.get());
        if (flat.empty() || flat.width != shown.image.width || flat.height != shown.image.height ||
            flat.pixels.size() != static_cast<std::size_t>(flat.width) * flat.height * 4)
            return std::nullopt;
        return flat;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

Status write_image_file(const fs::path& path, const RgbaImage& image, const EncodeOptions& options) {
    // The codec takes the format from the extension before it touches the target, writes JPEG
    // from the colour bytes alone (alpha dropped, nothing composited) and replaces the target
    // only with a complete file.
    if (const Status written = encode_picture(path, image, options); !written)
        return failure(kSaveFailed + written.reason());
    return {};
}

std::string default_save_name(const AppState& s) {
    if (const auto file = current_shown_file(s)) {
        const fs::path name = file->filename();
        if (!name.empty()) {
            // The name without its last dot and what follows; ".jpg" is its own stem.
            const auto stem = path_utf8(name.stem());
            if (stem && !stem->empty()) return *stem + "_edited.png";
        }
    }
    return "edited.png";
}

bool save_as(AppState& s, GuiContext& gui) {
    if (!s.current_image) return false;
    std::optional<RgbaImage> flat = flattened_copy(s);
    if (!flat) {
        s.status = kOutOfMemory;
        return false;
    }

    FileDialogRequest request;
    request.filters = {{"PNG 이미지", {"png"}}, {"JPG 이미지", {"jpg", "jpeg"}}};
    request.default_name = default_save_name(s);
    if (const auto file = current_shown_file(s); file && file->has_parent_path())
        request.start_folder = file->parent_path();
    const FileDialogAnswer answer = show_file_dialog(FileDialogKind::Save, request);
    if (!answer) {
        s.status = kFileDialogFailed + answer.reason();
        return false;
    }
    if (!*answer) return false;  // cancelled
    const fs::path target = **answer;

    if (const Status written = write_image_file(target, *flat); !written) {
        s.status = written.reason();
        return false;
    }
    // A neighbour prepared before the write must not show its old pixels later.
    forget_cached_file(s, target);
    burn_in_saved_marks(s, gui, std::move(*flat));
    s.status = "저장 완료: " + path_display(target);
    return true;
}

bool overwrite_file(AppState& s, GuiContext& gui) {
    // The file that is shown, never whatever the index names in a list opened since; nothing
    // without a current entry of the list.
    const std::optional<fs::path> shown = current_shown_file(s);
    if (!shown) return false;
    const fs::path target = *shown;
    // What the file holds besides the shown picture: frames or pages that writing would lose,
    // and a JPEG's Exif block, kept. A file that cannot be read holds nothing to keep.
    EncodeOptions options;
    if (const auto format = format_for_path(target)) {
        try {
            if (const auto read = read_file(target, kMaxPictureFileBytes)) {
                const std::vector<std::uint8_t>& original = *read;
                if (holds_several_pictures(original.data(), original.size(), *format)) {
                    s.status = kWriteBackRefusedSeveralPictures;
                    return false;
                }
                if (*format == ImageFormat::Jpeg) {
                    if (auto exif = upright_exif_block(original.data(), original.size()))
                        options.jpeg_exif = std::move(*exif);
                }
            }
        } catch (const std::bad_alloc&) {
            s.status = kOutOfMemory;  // what the file holds is unknown: it is not written
            return false;
        }
    }
    std::optional<RgbaImage> flat = flattened_copy(s);
    if (!flat) {
        s.status = kOutOfMemory;
        return false;
    }
    if (const Status written = write_image_file(target, *flat, options); !written) {
        s.status = written.reason();
        return false;
    }
    flat.reset();
    // The reload must decode the file as written, not a copy prepared before the write.
    forget_cached_file(s, target);
    reload_shown_picture(s, gui);
    s.status = "원본 덮어쓰기 완료: " + path_display(target);
    return true;
}

}  // namespace pelmora
