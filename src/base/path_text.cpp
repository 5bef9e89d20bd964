/*
 * Converts paths to and from UTF-8, with one branch for Windows, where native paths are UTF-16,
 * and one for systems where a path is plain bytes.
 */
#include "base/path_text.h"

#include "base/utf8.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32
std::string lossy_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        // The loop ends only because `i` also moves forward on a malformed sequence.
        const auto c = next_utf8(s, i);
        if (c) {
            out.append(s.substr(start, i - start));
        } else {
            append_utf8(out, kReplacementCharacter);
        }
    }
    return out;
}
#endif


}  // namespace

std::optional<std::string> path_utf8(const fs::path& path) {
#ifdef _WIN32
    return utf16_to_utf8(path.native(), false);
#else
    const std::string& s = path.native();
    if (!valid_utf8(s)) return std::nullopt;
    return s;
#endif
}

std::string path_display(const fs::path& path) {
#ifdef _WIN32
    return *utf16_to_utf8(path.native(), true);
#else
    return lossy_utf8(path.native());
#endif
}

fs::path path_from_utf8(std::string_view utf8) {
#ifdef _WIN32
    return fs::path(utf8_to_wide(utf8));
#else
    return fs::path(std::string(utf8));
#endif
}

std::optional<std::string> file_name_utf8(const fs::path& path) {
    const fs::path name = path.filename();
    // A path that ends in a separator, such as "a/b/", has an empty last component and gives none.
    if (name.empty()) return std::nullopt;
    return path_utf8(name);
}

}  // namespace pelmora
