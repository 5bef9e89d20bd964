// The file manager on Windows: Explorer started with "/select," and the file's path. It is
// started by its full path in the Windows folder, never by a bare name that the program's own
// folder or the current folder could answer, and it is not waited for.
#include "output/file_manager.h"

#include <string>
#include <vector>

#include "output/win32_text.h"

namespace pelmora {
namespace {

// The system's text for an error code, without the line break it ends with.
std::string system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    if (text.empty()) return "error " + std::to_string(code);
    return narrow(text);
}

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
