// The Windows headers, text in the forms the Windows API takes (UTF-8 to wide (UTF-16) text and
// back) and the system's texts for its error codes. For the Windows sources (*_win32.cpp) only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "base/result.h"
#include "base/utf8.h"

namespace pelmora {

// UTF-8 to wide text; a malformed sequence becomes U+FFFD.
inline std::wstring widen(std::string_view utf8) { return utf8_to_wide(utf8); }

// Wide text to UTF-8; a lone surrogate becomes U+FFFD.
inline std::string narrow(std::wstring_view wide) { return *utf16_to_utf8(wide, true); }

// The system's text for an error code, without the line break it ends with; "error N" when the
// system has none.
inline std::string system_error_text(DWORD code) {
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

// A failure with the system's text for the code.
inline Failure system_failure(DWORD code) { return failure(system_error_text(code)); }

}  // namespace pelmora
