#include "output/recycle_bin.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "document/edit_history.h"
#include "document/loader.h"
#include "document/preload.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

RecycleBinHandler& handler_slot() {
    static RecycleBinHandler handler;
    return handler;
}

}  // namespace

Status move_to_trash(const fs::path& absolute_file) {
    if (const RecycleBinHandler& h = handler_slot()) return h(absolute_file);
    return native_move_to_trash(absolute_file);
}

RecycleBinHandler set_recycle_bin_handler(RecycleBinHandler handler) {
    return std::exchange(handler_slot(), std::move(handler));
}

void delete_to_recycle_bin(AppState& s, GuiContext& gui) {
    const std::optional<fs::path> file = current_shown_file(s);
    if (!file) return;
    const fs::path shown = *file;
    // The trash needs the full path: a relative one (from a relative folder on the command line)
    // could be deleted for good instead of kept.
    std::error_code ec;
    fs::path absolute = fs::absolute(shown, ec);
    if (ec) absolute = shown;
    if (const Status moved = move_to_trash(absolute); !moved) {
        s.status = "휴지통 이동 실패: " + moved.reason();
        return;
    }
    forget_cached_file(s, shown);

    const std::optional<std::size_t> entry = shown_file_entry(s);
    if (entry) s.image_list.erase(s.image_list.begin() + static_cast<std::ptrdiff_t>(*entry));
    if (s.image_list.empty()) {
        clear_document(s);
        s.status = "남은 이미지가 없습니다.";
        return;
    }
    const std::size_t next = std::min(entry.value_or(*s.current_index), s.image_list.size() - 1);
    load_image(s, gui, next);
    // When the follower cannot be shown, the deleted file's picture must not stay paired with
    // another file's entry: the document is cleared and the loader's failure text stays.
    if (s.current_image && s.current_image->path == shown) {
        clear_document(s);
    }
}

}  // namespace pelmora
