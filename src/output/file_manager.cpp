#include "output/file_manager.h"

#include <system_error>
#include <utility>

namespace pelmora {
namespace {

FileManagerHandler& handler_slot() {
    static FileManagerHandler handler;
    return handler;
}

}  // namespace

Status show_in_file_manager(const std::filesystem::path& absolute_file) {
    if (const FileManagerHandler& h = handler_slot()) return h(absolute_file);
    return native_show_in_file_manager(absolute_file);
}

FileManagerHandler set_file_manager_handler(FileManagerHandler handler) {
    return std::exchange(handler_slot(), std::move(handler));
}

void show_in_explorer(AppState& s) {
    // The file the shown picture came from; the list index can name another file after a
    // failed load into a new folder list. Nothing without a current entry of the list.
    if (!s.current_index || *s.current_index >= s.image_list.size()) return;
    if (!s.current_image || s.current_image->path.empty()) return;
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(s.current_image->path, ec);
    if (ec) file = s.current_image->path;
    if (const Status shown = show_in_file_manager(file); !shown) {
        s.status = "파일 위치를 열지 못했습니다: " + shown.reason();
    } else {
        s.status = "Windows 탐색기에서 파일 위치를 열었습니다.";
    }
}

}  // namespace pelmora
