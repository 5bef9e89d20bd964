// Registering the viewer as the current user's handler of its picture types, without
// administrator rights.
// - Windows: 43 runs of the system's reg command write the viewer's ProgID, its capabilities and
//   the nine extensions under HKEY_CURRENT_USER; the shell is told that associations changed and
//   the Default Apps settings page is opened on the viewer, where the user confirms the choice.
// - Linux: a desktop entry for the viewer in the user's applications folder, then the viewer set
//   as the default application of the picture MIME types through GIO (the user's mimeapps.list).
// The system calls of both sit behind `ShellOperations` (shell_integration_win32.cpp and
// shell_integration_linux.cpp); tests install a recording one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/result.h"

namespace pelmora {

// Registers the viewer for the nine picture extensions and reports it in the status line.
void register_default_app(AppState& state);

// The two forms, given the running executable's path (none when it is unknown). Both build on
// every platform and work through `shell_operations()`; register_default_app runs this
// platform's.
void register_default_app_windows(AppState& state, const std::optional<std::filesystem::path>& exe);
void register_default_app_linux(AppState& state, const std::optional<std::filesystem::path>& exe);

// The system's side of registering. Operations a platform does not have answer as failed.
class ShellOperations {
public:
    virtual ~ShellOperations() = default;
    // Runs reg.exe from the system folder with these arguments (UTF-8), with no window, input
    // from NUL and its output discarded, and waits for it. Its exit code, or none when it could
    // not be started.
    virtual std::optional<std::uint32_t> run_reg(const std::vector<std::string>& arguments) = 0;
    // Tells the shell that file associations changed.
    virtual void notify_associations_changed() = 0;
    // Opens an address with the shell's "open" verb; the shell's answer (above 32: opened).
    virtual std::intptr_t shell_open(std::string_view address) = 0;
    // Starts explorer.exe from the Windows folder with one argument, not waited for.
    virtual void start_explorer(std::string_view argument) = 0;
    // Makes the desktop entry `desktop_id` (in the user's applications folder) the default
    // application of a MIME type; a failure says why not (UTF-8).
    virtual Status set_default_application(std::string_view desktop_id, std::string_view mime_type) = 0;
};

// This platform's operations.
ShellOperations& native_shell_operations();
// The installed operations, else this platform's. Main thread only.
ShellOperations& shell_operations();
// Installs operations (none restores this platform's); returns the ones installed before.
ShellOperations* set_shell_operations(ShellOperations* operations);

// What the Windows form writes.
inline constexpr const char* kDefaultAppProgId = "MoabichImageViewer.Image";
inline constexpr const char* kDefaultAppsSettingsPage =
    "ms-settings:defaultapps?registeredAppUser=%EB%AA%A8%EC%95%84%EB%B9%9B%20%EC%9D%B4%EB%AF%B8%EC%A7%80%20%EB%B7%"
    "B0%EC%96%B4";
inline constexpr const char* kDefaultAppsGeneralPage = "ms-settings:defaultapps";
// The 43 argument lists of reg, in the order they run, for the executable's full path and file
// name as text.
std::vector<std::vector<std::string>> default_app_reg_arguments(std::string_view exe, std::string_view name);

// What the Linux form writes: the desktop entry's file name, the MIME types of the nine
// extensions and the icon's name in the user's icon theme folder.
inline constexpr const char* kDesktopEntryId = "pelmora.desktop";
inline constexpr const char* kDesktopIconName = "pelmora";
inline constexpr std::string_view kPictureMimeTypes[] = {"image/jpeg", "image/png",  "image/bmp",
                                                         "image/webp", "image/gif", "image/tiff"};
// The desktop entry for an executable's full path (UTF-8); none when the path cannot be written
// into one (not UTF-8, or a control character such as a line break).
std::optional<std::string> desktop_entry_text(std::string_view exe);

}  // namespace pelmora
