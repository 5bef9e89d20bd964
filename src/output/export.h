// Writing the edited picture to files: the writer that encodes by the target's extension, saving
// under a new name through the save dialog, and writing back over the file that is shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "base/picture.h"
#include "document/codec.h"

namespace pelmora {

// Encodes the picture to `path` in the format the path's extension names (JPEG as 8-bit RGB
// with the alpha dropped, every other format from 8-bit RGBA). The target is replaced only by a
// complete file; an extension without a format leaves it untouched. A failure's reason reads
// "저장 실패: {}" with the codec's text.
Status write_image_file(const std::filesystem::path& path, const RgbaImage& image,
                        const EncodeOptions& options = {});

// The status of a write-back refused because the file holds more frames or pages than the one
// shown, which writing would throw away.
inline constexpr const char* kWriteBackRefusedSeveralPictures =
    "덮어쓰지 않았습니다: 여러 프레임·페이지가 든 파일이라 한 장만 남게 됩니다. 다른 이름으로 저장(Ctrl+S)하세요.";

// The shown picture with every applied mark drawn in, oldest first, as 8-bit RGBA; none when no
// picture is shown or memory ran out.
std::optional<RgbaImage> flattened_copy(const AppState& state);

// The suggested name of the save dialog: "{stem}_edited.png" for the shown file, else
// "edited.png".
std::string default_save_name(const AppState& state);

// Asks for a target in the save dialog (PNG and JPEG offered) and writes the picture with its
// marks there. On success the marks are burned into the working picture, the history is emptied,
// the pixels count as saved and the status names the new file; returns true only then. Without
// a shown picture, or when the dialog is cancelled, nothing changes.
bool save_as(AppState& state, GuiContext& gui);

// Writes the picture with its marks back over the file it was loaded from, then shows that file
// afresh. Returns true when the file was written; without a current entry of the list nothing
// happens. A file holding more frames or pages than the shown one is not written (the status
// says so); a JPEG keeps its Exif block, with the orientation set to 1.
bool overwrite_file(AppState& state, GuiContext& gui);

}  // namespace pelmora
