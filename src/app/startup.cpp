/*
 * Derives the window size and first path from settings and arguments, then opens that path or only
 * predicts its first picture; both routes must agree on what counts as a folder or a picture.
 */
#include "app/startup.h"

#include <system_error>

#include "document/catalogue.h"

namespace pelmora {

std::optional<std::filesystem::path> initial_path_from_args(const std::vector<std::filesystem::path>& args) {
    // Element 0 is the program, so a list of one holds no path.
    if (args.size() < 2) return std::nullopt;
    return args[1];
}

WindowOptions window_options(const Settings& settings) {
    WindowOptions o;
    o.width = settings.win_w;
    o.height = settings.win_h;
    return o;
}

void open_initial_path(AppState& state, GuiContext& gui, const std::filesystem::path& path) {
    std::error_code ec;
    // With `ec` a failed query gives false instead of throwing, and the path goes on to the
    // picture test.
    if (std::filesystem::is_directory(path, ec)) {
        open_folder(state, gui, path);
    } else if (is_supported_image(path)) {
        open_file(state, gui, path);
    }
}

std::optional<std::filesystem::path> picture_shown_first(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        auto list = list_folder(path);
        if (list.empty()) return std::nullopt;
        return list.front();
    }
    if (!is_supported_image(path) || !path.has_filename()) return std::nullopt;
    return path;
}

}  // namespace pelmora
