// The full paths of the system's own programs, so that none is ever started by a bare name that
// the program's folder or the current folder could answer. For the Windows sources
// (*_win32.cpp) only.
#pragma once

#include <string>
#include <vector>

#include "output/win32_text.h"

namespace pelmora {

// `file_name` in the folder that `folder_of` (GetSystemDirectoryW or GetSystemWindowsDirectoryW)
// names, or empty when the folder is unknown.
inline std::wstring program_in_folder(UINT(WINAPI* folder_of)(LPWSTR, UINT), const wchar_t* file_name) {
    std::vector<wchar_t> folder(MAX_PATH);
    for (;;) {
        const UINT n = folder_of(folder.data(), static_cast<UINT>(folder.size()));
        if (n == 0) return {};
        if (n < folder.size()) {
            std::wstring path(folder.data(), n);
            if (!path.empty() && path.back() != L'\\') path += L'\\';
            return path + file_name;
        }
        folder.resize(n + 1);
    }
}

// A program of the system folder (System32), such as reg.exe.
inline std::wstring system_program_path(const wchar_t* file_name) {
    return program_in_folder(GetSystemDirectoryW, file_name);
}

// A program of the Windows folder, such as explorer.exe.
inline std::wstring windows_program_path(const wchar_t* file_name) {
    return program_in_folder(GetSystemWindowsDirectoryW, file_name);
}

}  // namespace pelmora
