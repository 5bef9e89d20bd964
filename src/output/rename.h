// Renaming the shown picture's file: opening the rename window with the file's stem, and the
// rename itself once a name is submitted. The rename never replaces, moves or loses another
// file: names that would leave the folder or that the system would read as something else are
// refused, and the file system's own no-replace rename is used (rename_linux.cpp,
// rename_win32.cpp).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "base/result.h"

namespace pelmora {

// Opens the rename window with the stem of the shown file's name.
void begin_rename(AppState& state);

// The name part of a file name: without its last dot and what follows it ("a.b.jpg" gives
// "a.b"; a name whose only dot is its first character is its own stem). None when there is none
// or it is not valid Unicode.
std::optional<std::string> file_stem_utf8(const std::filesystem::path& path);

// ".ext" for the shown file's extension as stored (case kept), or empty when it has none or the
// extension is not valid Unicode: the extension the rename keeps.
std::string rename_extension_text(const AppState& state);

// Whether a new file name may be used; a refusal says why: path separators (/ and \), "." and
// "..", control characters and text that is not valid UTF-8 everywhere; with `windows_rules`
// also : * ? " < > |, a trailing dot or space and the reserved device names (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, with or without an extension).
Status check_new_file_name(std::string_view file_name, bool windows_rules);

// Renames `from` to `to` in one step that fails when anything exists at `to`: that failure has
// the code std::errc::file_exists, any other the system's text.
Status rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Applies a submitted name to the shown file: trimmed, the stored extension appended, in the same
// folder. A blank name or the file's own name does nothing; an existing target, a refused name
// and a failed rename leave the file as it was and say why. On success the list entry, the shown
// picture's path and the window title follow the new name, and both names are dropped from the
// preload cache.
void commit_rename(AppState& state, GuiContext& gui, std::string_view submitted);

}  // namespace pelmora
