/*
 * Gives the shown picture's file a name typed by the user. begin_rename puts the current stem and
 * path into the state for editing; commit_rename takes the submitted text, puts the stored
 * extension back on, has check_new_file_name judge the complete name and then calls
 * rename_without_replacing. Once that succeeds, the list entry, the picture's path, the preload
 * cache and the title are brought in line with the disk. Refusals and errors reach the user
 * through the state's status text, while a call with nothing to do returns silently.
 */
#include "output/rename.h"

#include <array>
#include <system_error>

#include "base/path_text.h"
#include "base/utf8.h"
#include "document/loader.h"
#include "document/preload.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kWindowsRules = true;
#else
constexpr bool kWindowsRules = false;
#endif

constexpr const char* kFailed = "이름 변경 실패: ";

// The extension as stored, without its dot; empty without one or when it is not valid Unicode.
std::string extension_utf8(const fs::path& path) {
    const fs::path ext = path.filename().extension();
    const auto text = path_utf8(ext);
    // A bare dot, as in "photo.", is one byte long and counts as no extension.
    if (!text || text->size() < 2) return {};
    return text->substr(1);
}

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The device names that Windows keeps for itself, also with an extension ("nul.jpg").
bool reserved_device_name(std::string_view file_name) {
    // Cut at the first dot, not the last: "nul.tar.gz" gives "nul". Spaces before that dot go as
    // well, so "con .txt" is caught.
    std::string_view base = file_name.substr(0, file_name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    std::string upper;
    for (char c : base) upper += ascii_upper(c);
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view r : kPlain)
        if (upper == r) return true;
    if (upper.size() >= 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))) {
        // The size test above leaves at least one byte here: "COM7" gives "7" and is reserved,
        // while "COM0" and "COM10" are not.
        const std::string_view digit = std::string_view(upper).substr(3);
        if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
        // The superscript digits one, two and three count as well.
        if (digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3") return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> file_stem_utf8(const fs::path& path) {
    const fs::path name = path.filename();
    if (name.empty()) return std::nullopt;
    auto stem = path_utf8(name.stem());
    if (!stem || stem->empty()) return std::nullopt;
    return stem;
}

// Without a shown file or a usable stem both fields keep what they held; they are set together at
// the end.
void begin_rename(AppState& s) {
    const std::optional<fs::path> file = current_shown_file(s);
    if (!file) return;
    auto stem = file_stem_utf8(*file);
    if (!stem) return;
    s.rename_text = std::move(*stem);
    s.rename_file = *file;
}

// Uses the same helper as commit_rename, so the text returned here is what the rename appends.
std::string rename_extension_text(const AppState& s) {
    const std::optional<fs::path> file = current_shown_file(s);
    if (!file) return {};
    const std::string ext = extension_utf8(*file);
    return ext.empty() ? std::string() : "." + ext;
}

Status check_new_file_name(std::string_view name, bool windows_rules) {
    // This test comes first because the loop below dereferences each decoded character without a
    // check.
    if (!valid_utf8(name)) return failure("이름에 쓸 수 없는 문자가 있습니다.");
    if (name == "." || name == "..") return failure("'.'과 '..'은 파일 이름으로 쓸 수 없습니다.");
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = *next_utf8(name, i);
        if (c == U'/' || c == U'\\') return failure("이름에 경로 구분 문자(/, \\)를 쓸 수 없습니다.");
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return failure("이름에 제어 문자를 쓸 수 없습니다.");
        if (windows_rules && (c == U':' || c == U'*' || c == U'?' || c == U'"' || c == U'<' || c == U'>' || c == U'|'))
            return failure("이름에 다음 문자를 쓸 수 없습니다: : * ? \" < > |");
    }
    // These rules see the whole name, extension included: "photo." submitted for a .jpg file
    // arrives as "photo..jpg" and passes. commit_rename has already turned away a blank name, so
    // back() has a character to read.
    if (windows_rules) {
        if (name.back() == '.' || name.back() == ' ')
            return failure("이름은 마침표나 공백으로 끝날 수 없습니다.");
        if (reserved_device_name(name))
            return failure("시스템이 쓰는 이름이라 쓸 수 없습니다: " + std::string(name));
    }
    return {};
}

void commit_rename(AppState& s, GuiContext& gui, std::string_view submitted) {
    const std::optional<fs::path> file = current_shown_file(s);
    if (!file) return;
    const fs::path from = *file;
    const std::string_view name = trim_white_space(submitted);
    if (name.empty()) return;

    std::string file_name(name);
    if (const std::string ext = extension_utf8(from); !ext.empty()) file_name += "." + ext;
    if (const Status allowed = check_new_file_name(file_name, kWindowsRules); !allowed) {
        s.status = kFailed + allowed.reason();
        return;
    }
    // The same folder: the name holds no separator, so it stays one component.
    const fs::path to = from.parent_path() / path_from_utf8(file_name);
    // Must come before the existence test, which would find the file itself and report its own
    // name as taken.
    if (to == from) return;

    // Anything at the target counts, a link (even a broken one) included.
    std::error_code ec;
    const std::string exists = "같은 이름의 파일이 이미 있습니다: " + file_name;
    if (fs::exists(fs::symlink_status(to, ec))) {
        s.status = exists;
        return;
    }
    // The test above can be outdated by now; a target that appeared in between makes this call
    // fail with file_exists and gives the same message.
    if (const Status renamed = rename_without_replacing(from, to); !renamed) {
        s.status = renamed.code() == std::errc::file_exists ? exists : kFailed + renamed.reason();
        return;
    }

    if (const auto entry = shown_file_entry(s)) s.image_list[*entry] = to;
    s.current_image->path = to;
    // A neighbour prepared under either name would show the wrong file later.
    forget_cached_file(s, from);
    forget_cached_file(s, to);
    gui.set_title(file_name + " - " + kWindowTitle);
    s.status = "이름 변경 완료: " + file_name;
}

}  // namespace pelmora
