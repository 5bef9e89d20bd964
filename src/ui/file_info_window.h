// The file information window: name, resolution, size on disk, EXIF orientation and full path
// of the shown picture's file, the product line, and a button that shows the file in the file
// manager.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/app_state.h"

namespace pelmora {

inline constexpr const char* kFileInfoTitle = "파일 정보 (I)";

// "{} KB ({} bytes)" up to 1,048,575 bytes, "{:.2} MB ({} bytes)" above; a size that could not
// be read shows as 0 KB (0 bytes).
std::string file_size_text(std::optional<std::uintmax_t> bytes);
// The EXIF orientation with the correction that was applied; 1 and unknown values are upright.
const char* exif_orientation_text(std::uint16_t orientation);
// The application name, version and the maker's credit and contacts.
std::string product_line();

struct FileInfoRow {
    const char* label;
    std::string value;
};
// The rows of the grid, or none when no picture is shown or the index names no entry. The
// values describe the file the shown picture was loaded from, never another list entry.
std::vector<FileInfoRow> file_info_rows(const AppState& state);

// The window's answers in one frame, both false at its start.
struct FileInfoResults {
    bool open_location = false;
    bool close = false;
};

// The window's body: the grid, a space and the two buttons. `escape_pressed` is Escape read
// from the frame's input, wherever the keyboard focus is.
void file_info_window(const AppState& state, FileInfoResults& results, bool escape_pressed);

// The whole step of the frame while `file_info_open` is set: the window, then its answers in
// order (show the file in the file manager; close).
void show_file_info_window(AppState& state, bool escape_pressed);

}  // namespace pelmora
