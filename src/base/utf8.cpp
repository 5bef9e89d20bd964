/*
 * Converts text between UTF-8 and UTF-16, checks both forms and trims white space. `next_utf8` is
 * the one UTF-8 decoder here: validation, trimming and the conversion to UTF-16 all step through
 * text with it, so they agree on what is malformed. It advances its index even on failure, which
 * is what lets those loops end. In the other direction `utf16_to_utf8` joins surrogate pairs and
 * passes each code point to `append_utf8`.
 */
#include "base/utf8.h"

namespace pelmora {

std::optional<char32_t> next_utf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte fixes the length and the range of the second byte; that range rules out
    // overlong forms (E0, F0), surrogates (ED) and values past U+10FFFF (F4).
    std::size_t len = 0;
    char32_t c = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII; like a stray
    // continuation byte, they fall to the last branch and use up one byte.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return std::nullopt;
    }
    std::size_t k = 1;
    for (; k < len; ++k) {
        if (i + k >= s.size()) break;
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
        c = (c << 6) | (b & 0x3F);
    }
    // `k` counts the bytes accepted so far, and the offending byte is not skipped: in E2 82 41,
    // `k` stops at 2 and the next call reads 41 as 'A'.
    if (k < len) {
        i += k;
        return std::nullopt;
    }
    i += len;
    return c;
}

bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (!next_utf8(s, i)) return false;
    }
    return true;
}

// The value is not checked, so the caller must keep surrogates and values past U+10FFFF out.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_white_space(std::string_view s) {
    while (!s.empty()) {
        std::size_t end = 0;
        const auto c = next_utf8(s, end);
        if (!c || !is_white_space(*c)) break;
        s.remove_prefix(end);
    }
    while (!s.empty()) {
        // Back to the first byte of the last character (at most three continuation bytes).
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t end = start;
        const auto c = next_utf8(s, end);
        // The character must reach exactly to the end. In 20 80 the decoder finds a space but
        // stops at 1 of 2 bytes; without this test the stray 80 would be cut off with it.
        if (!c || end != s.size() || !is_white_space(*c)) break;
        s.remove_suffix(s.size() - start);
    }
    return s;
}

namespace {

bool high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view units, bool lossy) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (high_surrogate(c) && i + 1 < units.size() && low_surrogate(units[i + 1])) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (high_surrogate(c) || low_surrogate(c)) {
            if (!lossy) return std::nullopt;
            c = kReplacementCharacter;
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a unit never comes from less than one byte, and a pair takes four.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = next_utf8(utf8, i).value_or(kReplacementCharacter);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

// Runs the strict conversion and discards its text, so a check costs as much as converting.
bool valid_utf16(std::u16string_view units) { return utf16_to_utf8(units, false).has_value(); }

}  // namespace pelmora
