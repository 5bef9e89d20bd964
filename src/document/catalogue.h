// The folder catalogue: which files are pictures, listing a folder in natural order into
// `AppState.image_list`, and the two ways of opening (a folder, or one picture with its folder).
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// True when the path names a regular file (links followed) whose extension is one of jpg, png,
// bmp, gif, tif, jpeg, jfif, webp and tiff, in any letter case.
bool is_supported_image(const std::filesystem::path& path);

// The supported pictures of one folder (one level, the folder joined with each entry's name),
// in natural order. A folder that cannot be listed gives an empty list; unreadable entries are
// skipped.
std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder);

// Replaces `image_list` with the folder's pictures and returns their number.
std::size_t scan_folder(AppState& state, const std::filesystem::path& folder);

// Lists the folder and shows its first picture; a folder without pictures clears the document
// and says so in the status line.
void open_folder(AppState& state, GuiContext& gui, std::filesystem::path folder);

// Lists the path's folder and shows the entry for the path: the entry equal to it as a path,
// else the first whose lower-cased name matches, else the first. When the folder lists no
// picture the path is shown alone.
void open_file(AppState& state, GuiContext& gui, std::filesystem::path path);

}  // namespace pelmora
