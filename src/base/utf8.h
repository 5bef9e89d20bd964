// UTF-8 text, strictly: a sequence is well formed only in its shortest form, never encodes a
// surrogate and stays at or below U+10FFFF. Also the Unicode White_Space characters and trimming
// them off both ends of a text.
#pragma once

#include <cstddef>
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

// The characters with the Unicode White_Space property. The byte-order mark (U+FEFF) is not one.
bool is_white_space(char32_t c);

// The text without the white-space characters at its start and end. Trimming stops at a
// malformed sequence, which stays with everything after (or before) it.
std::string_view trim_white_space(std::string_view s);

}  // namespace pelmora
