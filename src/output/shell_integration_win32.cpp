// Registering on Windows: reg.exe from the system folder, started directly (never through a
// shell) with each argument quoted by the standard rules, no window, input from NUL and its
// output thrown away into NUL (no pipe is left unread), each run awaited; the shell's change
// notice; the settings page opened through ShellExecuteW, else Explorer from the Windows folder.
#include "output/shell_integration.h"

#include "output/file_manager.h"
#include "output/win32_programs.h"

#include <shellapi.h>
#include <shlobj.h>

namespace pelmora {
namespace {

// NUL opened for reading or writing, inheritable by a child process.
HANDLE open_nul(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsShellOperations final : public ShellOperations {
public:
    std::optional<std::uint32_t> run_reg(const std::vector<std::string>& arguments) override {
        const std::wstring exe = system_program_path(L"reg.exe");
        if (exe.empty()) return std::nullopt;
        std::vector<std::wstring> wide;
        for (const std::string& a : arguments) wide.push_back(widen(a));
        std::wstring command_line = windows_command_line<wchar_t>(exe, wide);

        const HANDLE input = open_nul(GENERIC_READ);
        const HANDLE output = open_nul(GENERIC_WRITE);
        std::optional<std::uint32_t> result;
        if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE) {
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = input;
            startup.hStdOutput = output;
            startup.hStdError = output;
            PROCESS_INFORMATION process{};
            if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &process)) {
                CloseHandle(process.hThread);
                DWORD code = 0;
                if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                    GetExitCodeProcess(process.hProcess, &code))
                    result = static_cast<std::uint32_t>(code);
                CloseHandle(process.hProcess);
            }
        }
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        return result;
    }

    void notify_associations_changed() override { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

    std::intptr_t shell_open(std::string_view address) override {
        const std::wstring wide = widen(address);
        return reinterpret_cast<std::intptr_t>(
            ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    }

    void start_explorer(std::string_view argument) override {
        const std::wstring exe = windows_program_path(L"explorer.exe");
        if (exe.empty()) return;
        std::wstring command_line = windows_command_line<wchar_t>(exe, {widen(argument)});
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }

    Status set_default_application(std::string_view, std::string_view) override {
        return failure("no desktop entries on Windows");
    }
};

}  // namespace

ShellOperations& native_shell_operations() {
    static WindowsShellOperations operations;
    return operations;
}

}  // namespace pelmora
