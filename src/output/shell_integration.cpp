/*
 * Makes the viewer the current user's default picture handler, through registry commands on
 * Windows and a desktop entry on Linux. Each form first checks that the executable's path is
 * usable, then builds its registration as plain data, hands it to the installed or native shell
 * operations and puts the outcome in the status line. Neither form stops at a failed system call:
 * failures are counted and reported together at the end. The pointer to the installed operations
 * is the only state kept between calls.
 */
#include "output/shell_integration.h"

#include <system_error>

#include "base/file_io.h"
#include "base/maker.h"
#include "base/path_text.h"
#include "base/utf8.h"
#include "base/window_icon.h"
#include "document/codec.h"
#include "output/process_env.h"

namespace pelmora {
namespace {

// Besides being shown to the user, this is the value name written under RegisteredApplications.
// Nothing here deletes old values, so after a change the earlier name stays in the registry of
// users who have already registered.
constexpr const char* kAppName = "모아빛 이미지 뷰어";
constexpr const char* kFallbackExeName = "모아빛 이미지 뷰어.exe";
constexpr const char* kNoExecutable = "실행 파일 경로를 찾지 못했습니다.";
constexpr const char* kRegistered = "모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 완료! 열린 창 상단의 [기본값으로 설정]만 누르시면 끝납니다.";
constexpr const char* kLinuxRegistered =
    "모든 이미지(JPG·PNG·WEBP·GIF 등) 9개 형식을 이제 모아빛 이미지 뷰어가 기본으로 엽니다.";
constexpr const char* kFailedStart = "모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 실패! ";

// Returns a reference to the pointer itself, so the getter and the setter below share one slot.
// Null means that nothing is installed.
ShellOperations*& installed_operations() {
    static ShellOperations* operations = nullptr;
    return operations;
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Writes a file whole or not at all, making its folder first.
Status write_text_file(const std::filesystem::path& file, std::string_view text) {
    std::error_code ec;
    // A folder that already exists is no error here. The error_code form turns a failure into a
    // returned reason instead of an exception.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return failure(ec.message());
    return write_file(file, text);
}

// The window icon as a PNG file in the user's icon theme folder, for the desktop entry. An icon
// that cannot be written leaves the entry with a missing picture, nothing more.
void write_desktop_icon(const std::filesystem::path& data_folder) {
    // The file's stem has to match kDesktopIconName, because the entry's Icon line names the
    // picture without folder or extension.
    const std::filesystem::path file = data_folder / "icons" / "hicolor" / "64x64" / "apps" / "pelmora.png";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return;
    const WindowIconPixels& icon = window_icon_rgba();
    RgbaImage image;
    image.width = kWindowIconSide;
    image.height = kWindowIconSide;
    image.pixels.assign(icon.begin(), icon.end());
    encode_picture(file, image);
}

// Escapes one argument of a desktop entry's Exec line: quoted, with the characters the quoting
// reserves escaped, then the entry's own backslash escape and the field-code percent doubled.
std::string exec_argument(std::string_view arg) {
    // Two passes, because the quoting and the entry's own string escape are undone one after the
    // other by the reader. For the path /opt/a$b 50% the first pass gives "/opt/a\$b 50%" and the
    // second "/opt/a\\$b 50%%".
    std::string q = "\"";
    for (const char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        q += c;
    }
    q += '"';
    std::string out;
    for (const char c : q) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '%') {
            out += "%%";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

ShellOperations& shell_operations() {
    if (ShellOperations* installed = installed_operations()) return *installed;
    return native_shell_operations();
}

// The pointer is stored, not owned: the object must live until another one is installed. Passing
// the returned pointer back restores the earlier state, also when it was null.
ShellOperations* set_shell_operations(ShellOperations* operations) {
    ShellOperations* previous = installed_operations();
    installed_operations() = operations;
    return previous;
}

std::vector<std::vector<std::string>> default_app_reg_arguments(std::string_view exe, std::string_view name) {
    const std::string prog_id = kDefaultAppProgId;
    // The 0 after the comma selects the first icon inside the executable.
    const std::string icon = quoted(exe) + ",0";
    // Both parts are quoted, so that spaces in either path do not split it: C:\a b\v.exe becomes
    // "C:\a b\v.exe" "%1", where the shell puts the picture's path.
    const std::string command = quoted(exe) + " " + quoted("%1");
    const std::string classes = "HKCU\\Software\\Classes\\";
    const std::string application = classes + "Applications\\" + std::string(name);
    const std::string capabilities = "HKCU\\Software\\MoabichImageViewer\\Capabilities";
    // Seven fixed runs, then four for each extension: 7 + 9 * 4 = 43. The /f makes reg overwrite
    // without asking, which matters because its input is NUL and no question could be answered.
    // The RegisteredApplications data is the capabilities key without its HKCU root, so the two
    // paths must be changed together.
    std::vector<std::vector<std::string>> runs = {
        {"add", classes + prog_id, "/ve", "/d", "모아빛 이미지 뷰어 이미지", "/f"},
        {"add", classes + prog_id + "\\DefaultIcon", "/ve", "/d", icon, "/f"},
        {"add", classes + prog_id + "\\shell\\open\\command", "/ve", "/d", command, "/f"},
        {"add", application + "\\shell\\open\\command", "/ve", "/d", command, "/f"},
        {"add", capabilities, "/v", "ApplicationName", "/d", kAppName, "/f"},
        {"add", capabilities, "/v", "ApplicationDescription", "/d",
         std::string("모아빛 이미지 뷰어 · 도하람 작업실 (") + kMakerWebDomain + ")", "/f"},
        {"add", "HKCU\\Software\\RegisteredApplications", "/v", kAppName, "/d",
         "Software\\MoabichImageViewer\\Capabilities", "/f"},
    };
    for (const PictureExtension& ext : kPictureExtensions) {
        const std::string e = "." + std::string(ext.name);
        runs.push_back({"add", capabilities + "\\FileAssociations", "/v", e, "/d", prog_id, "/f"});
        runs.push_back({"add", application + "\\SupportedTypes", "/v", e, "/d", "", "/f"});
        runs.push_back({"add", classes + e, "/ve", "/d", prog_id, "/f"});
        runs.push_back({"add", classes + e + "\\OpenWithProgids", "/v", prog_id, "/d", "", "/f"});
    }
    return runs;
}

void register_default_app_windows(AppState& s, const std::optional<std::filesystem::path>& exe) {
    if (!exe || exe->empty()) {
        s.status = kNoExecutable;
        return;
    }
    const std::optional<std::string> file_name = file_name_utf8(*exe);
    // The name becomes part of a registry key under Applications, so it must not be empty.
    const std::string name = file_name && !file_name->empty() ? *file_name : kFallbackExeName;
    ShellOperations& system = shell_operations();
    const auto runs = default_app_reg_arguments(path_display(*exe), name);
    std::size_t failed = 0;
    for (const auto& arguments : runs) {
        const auto exit_code = system.run_reg(arguments);
        // A command that could not be started counts the same as one that ended with a non-zero
        // code. The remaining commands still run, so a failure can leave a partial registration.
        if (!exit_code || *exit_code != 0) ++failed;
    }
    // Comes after all the runs, so that the shell rereads associations that are already written.
    system.notify_associations_changed();
    // Answers up to 32 are ShellExecute's error range. The fallback opens the general page, and
    // neither attempt affects the status text.
    if (system.shell_open(kDefaultAppsSettingsPage) <= 32) system.start_explorer(kDefaultAppsGeneralPage);
    if (failed == 0) {
        s.status = kRegistered;
    } else {
        s.status = std::string(kFailedStart) + "등록 명령 " + std::to_string(runs.size()) + "개 중 " +
                   std::to_string(failed) + "개가 실패했습니다.";
    }
}

std::optional<std::string> desktop_entry_text(std::string_view exe) {
    if (!valid_utf8(exe)) return std::nullopt;
    // A line break in the path would end the Exec line and let the rest be read as further keys.
    // The cast is needed where char is signed: the bytes of non-ASCII letters would be negative
    // there and count as below 0x20.
    for (const char c : exe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    std::string mime_types;
    for (const std::string_view type : kPictureMimeTypes) mime_types += std::string(type) + ";";
    // The %f is added outside exec_argument, which would double its percent sign and turn the
    // placeholder for the opened file into plain text.
    return std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=" + kAppName + "\n" +
           "Comment=모아빛 이미지 뷰어 · 도하람 작업실 (" + kMakerWebDomain + ")\n" + "Exec=" + exec_argument(exe) +
           " %f\n" + "Icon=" + kDesktopIconName + "\n" + "Terminal=false\n" + "Categories=Graphics;Viewer;\n" +
           "MimeType=" + mime_types + "\n";
}

void register_default_app_linux(AppState& s, const std::optional<std::filesystem::path>& exe) {
    if (!exe || exe->empty()) {
        s.status = kNoExecutable;
        return;
    }
    const std::optional<std::string> exe_text = path_utf8(*exe);
    const auto entry = exe_text ? desktop_entry_text(*exe_text) : std::nullopt;
    if (!entry) {
        s.status = std::string(kFailedStart) + "실행 파일 경로를 바탕 화면 항목에 쓸 수 없습니다: " + path_display(*exe);
        return;
    }
    const auto data = per_user_data_folder();
    if (!data) {
        s.status = std::string(kFailedStart) + "사용자 데이터 폴더를 찾지 못했습니다 (XDG_DATA_HOME, HOME).";
        return;
    }
    // Runs only once the entry's text and the data folder are known, so an early return above
    // leaves no files behind.
    write_desktop_icon(*data);
    // The entry must be on disk before the loop below, which has the system look it up by this
    // same file name.
    if (const Status written = write_text_file(*data / "applications" / kDesktopEntryId, *entry); !written) {
        s.status = std::string(kFailedStart) + written.reason();
        return;
    }
    ShellOperations& system = shell_operations();
    std::size_t failed = 0;
    std::string first_error;
    for (const std::string_view type : kPictureMimeTypes) {
        if (const Status set = system.set_default_application(kDesktopEntryId, type); !set) {
            // The post-increment is 0 only at the first failure, so the status quotes that reason
            // alone while the count covers them all.
            if (failed++ == 0) first_error = std::string(type) + ": " + set.reason();
        }
    }
    if (failed == 0) {
        s.status = kLinuxRegistered;
    } else {
        // The total here is the number of MIME types, six, not the nine extensions, since several
        // extensions can share a type.
        s.status = std::string(kFailedStart) + "형식 " + std::to_string(std::size(kPictureMimeTypes)) + "개 중 " +
                   std::to_string(failed) + "개를 기본으로 지정하지 못했습니다 (" + first_error + ").";
    }
}

void register_default_app(AppState& s) {
#ifdef _WIN32
    register_default_app_windows(s, executable_path());
#else
    register_default_app_linux(s, executable_path());
#endif
}

}  // namespace pelmora
