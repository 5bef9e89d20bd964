// Letter case of Unicode text by the Unicode data, the same in every language: the lower-case
// form that file names are compared in.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Lower-cases UTF-8 text by the Unicode case mappings (one-to-many mappings and the final sigma
// included); invalid sequences become U+FFFD first.
std::string unicode_lower(std::string_view utf8);

// The simple lower-case mapping of one code point (its Simple_Lowercase_Mapping; U+0130, whose
// full mapping takes two code points, maps to 'i').
char32_t simple_lowercase(char32_t c);

// The Cased and Case_Ignorable properties, which decide where a capital sigma ends a word.
bool is_cased(char32_t c);
bool is_case_ignorable(char32_t c);

}  // namespace pelmora
