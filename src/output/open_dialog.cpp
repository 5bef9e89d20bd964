#include "output/open_dialog.h"

#include "document/catalogue.h"
#include "document/codec.h"
#include "output/file_dialogs.h"

namespace pelmora {

void open_file_dialog(AppState& s, GuiContext& gui) {
    FileDialogRequest request;
    FileTypeFilter pictures{"이미지 파일 (JPG, PNG 등)", {}};
    for (const PictureExtension& e : kPictureExtensions) pictures.extensions.emplace_back(e.name);
    request.filters = {std::move(pictures), {"모든 파일", {"*"}}};
    // The folder of the file that is shown (not of a list entry that a failed opening left
    // the index pointing at).
    if (s.current_index && *s.current_index < s.image_list.size() && s.current_image &&
        s.current_image->path.has_parent_path())
        request.start_folder = s.current_image->path.parent_path();

    const FileDialogAnswer answer = show_file_dialog(FileDialogKind::Open, request);
    if (!answer) {
        s.status = kFileDialogFailed + answer.reason();
        return;
    }
    if (*answer) open_file(s, gui, **answer);  // none: cancelled
}

}  // namespace pelmora
