// The file manager on Windows: Explorer started with "/select," and the file's path. It is
// started by its full path in the Windows folder, never by a bare name that the program's own
// folder or the current folder could answer, and it is not waited for.
#include "output/file_manager.h"

#include <string>
#include <vector>

#include "output/win32_text.h"

namespace pelmora {
namespace {

// The full path of explorer.exe in the Windows folder, or empty when the folder is unknown.
std::wstring explorer_path() {
    std::vector<wchar_t> folder(MAX_PATH);
    for (;;) {
        const UINT n = GetSystemWindowsDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (n == 0) return {};
        if (n < folder.size()) {
            std::wstring path(folder.data(), n);
            if (!path.empty() && path.back() != L'\\') path += L'\\';
            return path + L"explorer.exe";
        }
        folder.resize(n + 1);
    }
}

}  // namespace

std::optional<std::string> native_show_in_file_manager(const std::filesystem::path& absolute_file) {
    const std::wstring exe = explorer_path();
    if (exe.empty()) return system_error_text(GetLastError());
    // The path in the file system's own form (wide text), so no character of it is lost.
    const std::wstring& file = absolute_file.native();
    std::wstring command_line = quote_windows_argument<wchar_t>(exe) + L" " +
                                explorer_select_arguments<wchar_t>(std::wstring_view(file));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return system_error_text(GetLastError());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return std::nullopt;
}

}  // namespace pelmora
