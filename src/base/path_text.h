// Paths as UTF-8 text: for the status line, the window title and the texture names, and from
// the UTF-8 names a drop or a dialog gives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace pelmora
