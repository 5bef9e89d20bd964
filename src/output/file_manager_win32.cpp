// The file manager on Windows: Explorer started with "/select," and the file's path. It is
// started by its full path in the Windows folder, never by a bare name that the program's own
// folder or the current folder could answer, and it is not waited for.
#include "output/file_manager.h"

#include <string>

#include "output/win32_programs.h"

namespace pelmora {

Status native_show_in_file_manager(const std::filesystem::path& absolute_file) {
    const std::wstring exe = windows_program_path(L"explorer.exe");
    if (exe.empty()) return system_failure(GetLastError());
    // The path in the file system's own form (wide text), so no character of it is lost.
    const std::wstring& file = absolute_file.native();
    std::wstring command_line = quote_windows_argument<wchar_t>(exe) + L" " +
                                explorer_select_arguments<wchar_t>(std::wstring_view(file));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return system_failure(GetLastError());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

}  // namespace pelmora
