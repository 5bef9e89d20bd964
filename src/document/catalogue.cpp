#include "document/catalogue.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/path_text.h"
#include "base/unicode_case.h"
#include "document/codec.h"
#include "document/loader.h"
#include "document/natural_order.h"

namespace pelmora {

namespace fs = std::filesystem;

bool is_supported_image(const fs::path& path) {
    // The name is tested first: it costs no file system call and rules out most entries.
    if (!format_for_path(path)) return false;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    return !ec && fs::is_regular_file(st);
}

std::vector<fs::path> list_folder(const fs::path& folder) {
    std::vector<fs::path> list;
    if (folder.empty()) return list;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return list;
    for (const fs::directory_iterator end; it != end;) {
        fs::path entry = folder / it->path().filename();
        if (is_supported_image(entry)) list.push_back(std::move(entry));
        it.increment(ec);
        if (ec) break;  // the listing cannot go on; keep what it gave
    }
    sort_natural(list);
    return list;
}

std::size_t scan_folder(AppState& state, const fs::path& folder) {
    state.image_list = list_folder(folder);
    return state.image_list.size();
}

void open_folder(AppState& state, GuiContext& gui, fs::path folder) {
    if (scan_folder(state, folder) > 0) {
        load_image(state, gui, 0);
        return;
    }
    clear_document(state);
    state.status = "지원 이미지 파일이 없습니다: " + path_display(folder);
}

void open_file(AppState& state, GuiContext& gui, fs::path path) {
    if (!path.has_relative_path()) return;  // an empty path or a root
    if (!path.has_filename()) path = path.parent_path();  // "a/b/" names "a/b"
    if (!path.has_relative_path()) return;
    const fs::path folder = path.parent_path();
    scan_folder(state, folder);

    std::size_t index = 0;
    if (state.image_list.empty()) {
        state.image_list.push_back(path);
    } else {
        // An exact match wins, so on a case-sensitive file system the picked file is the one
        // shown; only without one does the case-insensitive name pick an entry.
        const auto exact = std::find(state.image_list.begin(), state.image_list.end(), path);
        if (exact != state.image_list.end()) {
            index = static_cast<std::size_t>(exact - state.image_list.begin());
        } else if (path.has_filename()) {
            const std::string key = unicode_lower(path_display(path.filename()));
            for (std::size_t k = 0; k < state.image_list.size(); ++k) {
                if (unicode_lower(path_display(state.image_list[k].filename())) == key) {
                    index = k;
                    break;
                }
            }
        }
    }
    load_image(state, gui, index);
}

}  // namespace pelmora
