#include "output/process_env.h"

#include <string>

#include "output/win32_text.h"

namespace pelmora {

std::optional<std::filesystem::path> executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768) return std::nullopt;  // longer than any Windows path
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// A folder named by an environment variable, only when it is set and valid Unicode.
std::optional<std::filesystem::path> env_folder(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return std::nullopt;  // unset (or empty)
    std::wstring value(needed, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, value.data(), needed);
    if (n == 0 || n >= needed) return std::nullopt;
    value.resize(n);
    if (value.empty() || !valid_utf16(value)) return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace

std::optional<std::filesystem::path> per_user_settings_folder() { return env_folder(L"APPDATA"); }

std::optional<std::filesystem::path> per_user_data_folder() { return env_folder(L"LOCALAPPDATA"); }

}  // namespace pelmora
