// Start-up: from the command line to a built `AppState`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "output/settings.h"

namespace pelmora {

// The first argument after the program's own name; the rest are ignored.
std::optional<std::filesystem::path> initial_path_from_args(const std::vector<std::filesystem::path>& args);

struct WindowOptions {
    std::string title = kWindowTitle;
    float width = 1280.0f;  // inner size, GUI points
    float height = 820.0f;
};
WindowOptions window_options(const Settings& settings);

// Opens the command line's path: a folder is listed and its first picture shown, a supported
// picture is shown with its folder, anything else is ignored without a message.
void open_initial_path(AppState& state, GuiContext& gui, const std::filesystem::path& path);

// The picture that opening the command line's path will show first (the first picture of a
// folder in natural order, or the picture itself), so it can be decoded while the window opens.
std::optional<std::filesystem::path> picture_shown_first(const std::filesystem::path& path);

}  // namespace pelmora
