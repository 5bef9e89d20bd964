// The case table against ICU's, for every code point, in the form the catalogue uses it:
// lower-casing names (root locale) to compare them.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/unicode_case.h"
#include "base/utf8.h"

namespace pelmora {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool is_scalar(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= kLastCodePoint); }

std::string utf8_of(char32_t c) {
    std::string s;
    append_utf8(s, c);
    return s;
}

// ICU's full lower-case form of UTF-8 text, language-independent (root locale).
std::string icu_lower(const std::string& utf8) {
    UErrorCode err = U_ZERO_ERROR;
    std::u16string in(utf8.size() + 1, u'\0');
    int32_t in_len = 0;
    u_strFromUTF8(reinterpret_cast<UChar*>(in.data()), static_cast<int32_t>(in.size()), &in_len, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &err);
    std::u16string lower(in_len * 3 + 4, u'\0');
    const int32_t lower_len =
        u_strToLower(reinterpret_cast<UChar*>(lower.data()), static_cast<int32_t>(lower.size()),
                     reinterpret_cast<const UChar*>(in.data()), in_len, "", &err);
    std::string out(lower_len * 3 + 4, '\0');
    int32_t out_len = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len,
                reinterpret_cast<const UChar*>(lower.data()), lower_len, &err);
    if (U_FAILURE(err)) return "(ICU failed: " + std::string(u_errorName(err)) + ")";
    out.resize(out_len);
    return out;
}

// The code points where `differs` holds, as "U+XXXX" for the first few and their number.
template <typename Differs>
std::string differing_code_points(Differs&& differs) {
    std::vector<char32_t> found;
    for (char32_t c = 0; c <= kLastCodePoint; ++c)
        if (is_scalar(c) && differs(c)) found.push_back(c);
    if (found.empty()) return {};
    std::string text = std::to_string(found.size()) + " code points, first:";
    for (std::size_t k = 0; k < found.size() && k < 24; ++k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(found[k]));
        text += buf;
    }
    return text;
}

TEST(UnicodeCaseTableTest, SimpleLowercaseOfEveryCodePointIsIcus) {
    EXPECT_EQ(differing_code_points(
                  [](char32_t c) { return simple_lowercase(c) != static_cast<char32_t>(u_tolower(c)); }),
              "");
}

TEST(UnicodeCaseTableTest, CasedAndCaseIgnorableOfEveryCodePointAreIcus) {
    EXPECT_EQ(differing_code_points([](char32_t c) {
                  return is_cased(c) != static_cast<bool>(u_hasBinaryProperty(c, UCHAR_CASED));
              }),
              "");
    EXPECT_EQ(differing_code_points([](char32_t c) {
                  return is_case_ignorable(c) !=
                         static_cast<bool>(u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE));
              }),
              "");
}

// Each code point lower-cased alone, before a capital sigma and after one, so that it decides
// whether the sigma ends a word.
TEST(UnicodeCaseTableTest, LowerCasingEveryCodePointAndTheSigmaBesideItIsIcus) {
    struct Context {
        const char* name;
        std::string (*text_of)(char32_t);
    };
    const Context contexts[] = {
        {"alone", [](char32_t c) { return utf8_of(c); }},
        {"before a sigma", [](char32_t c) { return utf8_of(c) + utf8_of(0x3A3); }},
        {"after a letter and a sigma", [](char32_t c) { return "x" + utf8_of(0x3A3) + utf8_of(c); }},
    };
    for (const Context& context : contexts) {
        SCOPED_TRACE(context.name);
        EXPECT_EQ(differing_code_points([&context](char32_t c) {
                      const std::string text = context.text_of(c);
                      return unicode_lower(text) != icu_lower(text);
                  }),
                  "");
    }
}

}  // namespace
}  // namespace pelmora
