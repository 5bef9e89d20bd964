// The folder catalogue: which files are pictures, the natural order of file names, listing a
// folder into `AppState.image_list`, and the two ways of opening (a folder, or one picture with
// its folder). Also the conversions of paths to UTF-8 text that the status line and the texture
// names use.
#pragma once

#include <compare>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// The path as UTF-8, or none when it is not valid Unicode.
std::optional<std::string> path_utf8(const std::filesystem::path& path);
// The path as UTF-8 for showing to the user, invalid sequences replaced by U+FFFD. Every path
// that becomes text for the interface goes through here: it never throws (unlike
// path::u8string(), which does on Windows for a name with an unpaired surrogate).
std::string path_display(const std::filesystem::path& path);
// A path from UTF-8 text (a dropped file's name), never throwing: on Windows a malformed
// sequence becomes U+FFFD; elsewhere the bytes are taken as they are.
std::filesystem::path path_from_utf8(std::string_view utf8);
// The last component as UTF-8; none without a file name or when it is not valid Unicode.
std::optional<std::string> file_name_utf8(const std::filesystem::path& path);

// Lower-cases UTF-8 text by the Unicode case mappings (one-to-many mappings and the final sigma
// included); invalid sequences become U+FFFD first.
std::string unicode_lower(std::string_view utf8);

// True when the path names a regular file (links followed) whose extension is one of jpg, png,
// bmp, gif, tif, jpeg, jfif, webp and tiff, in any letter case.
bool is_supported_image(const std::filesystem::path& path);

// Natural order of two file names given as UTF-8 bytes: runs of ASCII digits compare by value
// (saturating at 2^128 - 1, leading zeros not counted), other bytes after folding ASCII letters
// to lower case, and when nothing decides, the shorter name comes first. Allocates nothing.
std::strong_ordering compare_file_names_natural(std::string_view a, std::string_view b);

// Stable sort by the natural order of the entries' file names; a name that is not valid
// Unicode sorts as the empty name.
void sort_natural(std::vector<std::filesystem::path>& paths);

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
