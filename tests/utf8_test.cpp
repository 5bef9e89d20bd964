/*
 * Checks the UTF-8 and UTF-16 helpers against hand-written byte sequences, mostly in tables of
 * cases. Decoding runs through a small loop that records what each call yields and how far it
 * moves, so malformed input is pinned down by its step sizes as well as its rejection. The same
 * notion of a malformed step returns in the trimming and UTF-16 cases, where it decides where
 * trimming stops and how many replacement characters come out.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {
namespace {

// One step of the decoder: the character (none for a malformed sequence) and the bytes it took.
struct Step {
    std::optional<char32_t> c;
    std::size_t bytes;
    // Lets whole step lists be compared at once, so a wrong byte count fails even when the
    // character is right.
    bool operator==(const Step&) const = default;
};
constexpr std::optional<char32_t> kBad = std::nullopt;

// Splits the text by calling the decoder until the end. The loop has no increment of its own: it
// ends only because next_utf8 moves i forward, on malformed input too.
std::vector<Step> steps(std::string_view s) {
    std::vector<Step> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        const auto c = next_utf8(s, i);
        out.push_back({c, i - start});
    }
    return out;
}

TEST(Utf8Decode, WellFormedAndMalformedSequences) {
    struct Case {
        const char* name;
        std::string in;
        std::vector<Step> want;
    };
    // A malformed step covers the longest prefix that could still have become a character. F0 9F
    // 98 before "a" is one step of 3 bytes, but ED A0 80 is three steps of 1, as A0 can't follow
    // ED. Literals are split before "a" because a hex escape would swallow it as another digit.
    const Case cases[] = {
        {"ASCII", "a\x7F", {{U'a', 1}, {0x7F, 1}}},
        {"two bytes, smallest and largest", "\xC2\x80\xDF\xBF", {{0x80, 2}, {0x7FF, 2}}},
        {"three bytes", "\xE0\xA0\x80\xEA\xB0\x80\xEF\xBF\xBF", {{0x800, 3}, {0xAC00, 3}, {0xFFFF, 3}}},
        {"four bytes up to U+10FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", {{0x10000, 4}, {0x10FFFF, 4}}},
        {"the byte-order mark is a character", "\xEF\xBB\xBF", {{0xFEFF, 3}}},
        {"last character before the surrogates", "\xED\x9F\xBF", {{0xD7FF, 3}}},
        {"stray continuation byte", "\x80" "a", {{kBad, 1}, {U'a', 1}}},
        {"bytes that start nothing", "\xC0\xC1\xF5\xFF", {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
        {"overlong two bytes", "\xC1\xBF", {{kBad, 1}, {kBad, 1}}},
        {"overlong three bytes", "\xE0\x9F\xBF", {{kBad, 1}, {kBad, 1}, {kBad, 1}}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
        {"surrogate", "\xED\xA0\x80", {{kBad, 1}, {kBad, 1}, {kBad, 1}}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
        {"cut off at the end", "\xEA\xB0", {{kBad, 2}}},
        {"cut off by a letter", "\xF0\x9F\x98" "a", {{kBad, 3}, {U'a', 1}}},
        {"cut off by a new lead byte", "\xC3\xC3\xA9", {{kBad, 1}, {0xE9, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steps(c.in), c.want);
        // An empty optional marks a malformed step, so a single one makes the whole text invalid.
        const bool well_formed = std::all_of(c.want.begin(), c.want.end(), [](const Step& s) { return s.c; });
        EXPECT_EQ(valid_utf8(c.in), well_formed);
    }
    EXPECT_TRUE(valid_utf8(""));
}

TEST(Utf8Encode, EveryLengthAtItsBoundsDecodesBack) {
    struct Case {
        char32_t c;
        std::string want;
    };
    // The values sit on both sides of each change of length, such as 7F and 80. U+FFFD must come
    // back as a character, distinct from the empty result for malformed bytes. NUL needs the
    // counted constructor, since a plain literal would give an empty string.
    const Case cases[] = {
        {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},          {0x800, "\xE0\xA0\x80"}, {0xFFFD, "\xEF\xBF\xBD"},
        {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        // The leading "x" shows that encoding appends and keeps what was there; decoding therefore
        // starts at index 1.
        std::string out = "x";
        append_utf8(out, c.c);
        EXPECT_EQ(out, "x" + c.want) << std::hex << static_cast<unsigned>(c.c);
        std::size_t i = 1;
        EXPECT_EQ(next_utf8(out, i), c.c);
        EXPECT_EQ(i, out.size());
    }
}

TEST(Utf8WhiteSpace, TheWhiteSpacePropertyExactly) {
    const char32_t spaces[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000,
                               0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t c : spaces) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
    // Neighbours, and characters that look blank but are not white space.
    const char32_t others[] = {0x00, 0x08, 0x0E, 0x1F, 0x21, 0x84, 0x86, 0x9F, 0xA1, 0x180E,
                               0x1FFF, 0x200B, 0x200D, 0x2027, 0x2060, 0x3001, 0xFEFF};
    // Several of these sit directly beside a white-space character, such as 84 and 86 around 85,
    // so a range one too wide fails.
    for (const char32_t c : others) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Utf8Trim, WhiteSpaceAtBothEndsUpToAMalformedSequence) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\v\f\r\n\xC2\x85\xE3\x80\x80", ""},
        {"\xE2\x80\xAF" "a b\xE2\x80\xA8", "a b"},
        {"\xEF\xBB\xBF" " a \xEF\xBB\xBF", "\xEF\xBB\xBF" " a \xEF\xBB\xBF"},  // the byte-order mark stays
        {" \xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},
        {"\xC0\xA0" "a\xC0\xA0", "\xC0\xA0" "a\xC0\xA0"},  // an overlong space is no space
        {" \xE3\x80", "\xE3\x80"},                       // a cut-off sequence ends trimming from the end
        {"\x80 a ", "\x80 a"},                            // a stray byte ends it from the start
        {"a \x80\x80\x80\x80", "a \x80\x80\x80\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.want) << c.in;
}

// UTF-16 to UTF-8 keeps pairs together; a lone surrogate fails strictly and becomes U+FFFD
// when lossy. UTF-8 to UTF-16 splits characters beyond U+FFFF into pairs.
TEST(Utf16, BothWaysWithPairsAndLoneSurrogates) {
    struct Case {
        const char* name;
        std::u16string utf16;
        std::optional<std::string> strict;
        std::string lossy;
    };
    const Case cases[] = {
        {"empty", u"", "", ""},
        {"ascii and hangul", u"a\uAC00z", "a\xEA\xB0\x80z", "a\xEA\xB0\x80z"},
        {"pair", {u'x', char16_t(0xD83D), char16_t(0xDE00)}, "x\xF0\x9F\x98\x80", "x\xF0\x9F\x98\x80"},
        {"lone high at the end", {u'a', char16_t(0xD83D)}, std::nullopt, "a\xEF\xBF\xBD"},
        {"lone low", {char16_t(0xDE00), u'b'}, std::nullopt, "\xEF\xBF\xBD" "b"},
        {"high before a non-low", {char16_t(0xD83D), u'c'}, std::nullopt, "\xEF\xBF\xBD" "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16_to_utf8(c.utf16, false), c.strict);
        EXPECT_EQ(utf16_to_utf8(c.utf16, true), std::optional<std::string>(c.lossy));
        EXPECT_EQ(valid_utf16(c.utf16), c.strict.has_value());
        // Only strictly convertible text can make the round trip; the lossy form has already
        // replaced the lone surrogate.
        if (c.strict) EXPECT_EQ(utf8_to_utf16(*c.strict), c.utf16);
    }
    // C0 and AF are two malformed steps of one byte, so two U+FFFD appear instead of one.
    EXPECT_EQ(utf8_to_utf16("a\xC0\xAF" "b"), (std::u16string{u'a', 0xFFFD, 0xFFFD, u'b'}));
}

}  // namespace
}  // namespace pelmora
