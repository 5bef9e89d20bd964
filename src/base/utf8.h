// UTF-8 text, strictly: a sequence is well formed only in its shortest form, never encodes a
// surrogate and stays at or below U+10FFFF. UTF-16 to and from it. Also the Unicode White_Space
// characters and trimming them off both ends of a text.
#pragma once

#include <cstddef>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

// Decodes the character that starts at byte `i` (which must be inside `s`) and moves `i` past it.
// A malformed sequence gives none, and `i` moves past its longest start that could still have
// begun a well-formed one (at least one byte): the span that U+FFFD substitution replaces.
std::optional<char32_t> next_utf8(std::string_view s, std::size_t& i);

// True when the whole text is well-formed UTF-8 (an empty text is).
bool valid_utf8(std::string_view s);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

// The character that stands in for a malformed sequence or a lone surrogate.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// UTF-16 to UTF-8. A surrogate without its partner makes the text invalid (none), or with
// `lossy` becomes U+FFFD.
std::optional<std::string> utf16_to_utf8(std::u16string_view units, bool lossy);
// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
// True when the text holds no surrogate without its partner.
bool valid_utf16(std::u16string_view units);

#if WCHAR_MAX == 0xFFFF
// The same for wide text where it is UTF-16 (Windows).
inline std::u16string_view as_utf16(std::wstring_view w) {
    return {reinterpret_cast<const char16_t*>(w.data()), w.size()};
}
inline std::optional<std::string> utf16_to_utf8(std::wstring_view units, bool lossy) {
    return utf16_to_utf8(as_utf16(units), lossy);
}
inline bool valid_utf16(std::wstring_view units) { return valid_utf16(as_utf16(units)); }
inline std::wstring utf8_to_wide(std::string_view utf8) {
    const std::u16string u = utf8_to_utf16(utf8);
    return std::wstring(u.begin(), u.end());
}
#endif

// The characters with the Unicode White_Space property. The byte-order mark (U+FEFF) is not one.
bool is_white_space(char32_t c);

// The text without the white-space characters at its start and end. Trimming stops at a
// malformed sequence, which stays with everything after (or before) it.
std::string_view trim_white_space(std::string_view s);

}  // namespace pelmora
