#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "document/font_face.h"
#include "document/memo_text.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

using testing::pixel;
using testing::solid;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // 1901/−483, gap 410, em 2048
const char* const kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";    // 920/−230, gap 0

std::shared_ptr<const FontFace> face(const char* path) {
    auto f = load_font_face(testing::read_file_bytes(path));
    if (!f) ADD_FAILURE() << "missing test font " << path;
    return f;
}

std::size_t changed_pixels(const RgbaImage& a, const RgbaImage& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += 4)
        if (std::memcmp(&a.pixels[i], &b.pixels[i], 4) != 0) ++n;
    return n;
}

TextMemoMark memo(std::string text, Vec2 pos, float size, bool note, Color color = {0, 0, 255, 255}) {
    return TextMemoMark{std::move(text), pos, color, size, note};
}

TEST(MemoTextTest, LineSplitting) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"\n", {""}},
        {"one", {"one"}},
        {"one\n", {"one"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a\rb"}},  // a lone carriage return stays in its line
        {"a\r", {"a\r"}},
        {"\n\n", {"", ""}},
        {"a\r\r\nb", {"a\r", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        const auto got = split_memo_lines(c.text);
        ASSERT_EQ(got.size(), c.lines.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(std::string(got[i]), c.lines[i]);
    }
}

TEST(MemoTextTest, Utf8Characters) {
    EXPECT_EQ(decode_utf8("abc"), U"abc");
    EXPECT_EQ(decode_utf8("가나"), U"가나");
    EXPECT_EQ(decode_utf8("\xF0\x9F\x98\x80"), U"\U0001F600");
    EXPECT_EQ(decode_utf8("a\xFF" "b"), U"a\uFFFDb");        // a stray byte is one replacement
    EXPECT_EQ(decode_utf8("\xE0\x80\x80"), U"\uFFFD\uFFFD\uFFFD");  // overlong form
    EXPECT_EQ(decode_utf8("\xEA\xB0"), U"\uFFFD\uFFFD");     // cut short
}

TEST(MemoTextTest, LayoutNumbers) {
    const auto nanum = face(kNanum);
    const auto dejavu = face(kDejaVu);
    ASSERT_TRUE(nanum && dejavu);
    struct Case {
        const char* name;
        const FontFace* face;
        TextMemoMark memo;
        float scale, line_height, width, pad;
        std::size_t lines;
    };
    const float nanum26 = 26.0f / 1150.0f;
    const float dejavu26 = 26.0f / 2384.0f;
    const Case cases[] = {
        // No line gap: 1.15·S wins over the face's S.
        {"two lines at 26, gap 0", nanum.get(), memo("a\nb", {0, 0}, 26, true), nanum26, 29.9f,
         606 * nanum26, 7.8f, 2},
        // DejaVu's gap of 410 units is more than 0.15·S: the face's spacing wins.
        {"face spacing wins", dejavu.get(), memo("x", {0, 0}, 26, true), dejavu26, 26.0f * (2384 + 410) / 2384.0f,
         1212 * dejavu26, 7.8f, 1},
        // A V kern by −131 units.
        {"kerning between neighbours", dejavu.get(), memo("AV", {0, 0}, 26, true), dejavu26, 0,
         (1401 - 131 + 1401) * dejavu26, 7.8f, 1},
        {"widest line", dejavu.get(), memo("A\nAVA\nV", {0, 0}, 26, true), dejavu26, 0,
         (1401 - 131 + 1401 - 131 + 1401) * dejavu26, 7.8f, 3},
        {"missing glyph advances by its own width", dejavu.get(), memo("가", {0, 0}, 26, true), dejavu26, 0,
         1229 * dejavu26, 7.8f, 1},
        {"pad at 12 is 6", nanum.get(), memo("a", {0, 0}, 12, true), 12.0f / 1150, 0, 0, 6.0f, 1},
        {"pad at 30 is 9", nanum.get(), memo("a", {0, 0}, 30, true), 30.0f / 1150, 0, 0, 9.0f, 1},
        {"empty text has no lines", nanum.get(), memo("", {0, 0}, 26, true), nanum26, 0, 0, 7.8f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoLayout l = layout_memo(c.memo, *c.face);
        EXPECT_FLOAT_EQ(l.scale, c.scale);
        if (c.line_height > 0) EXPECT_NEAR(l.line_height, c.line_height, 1e-4);
        if (c.width > 0) EXPECT_NEAR(l.width, c.width, 1e-3);
        EXPECT_FLOAT_EQ(l.pad, c.pad);
        EXPECT_EQ(l.lines, c.lines);
    }
}

// At (20.5, 30.25), S = 12 (pad 6), one line of Nanum: left ⌊14.5⌋, top ⌊24.25⌋, bottom
// ⌈30.25 + 13.8 + 6⌉; right ⌈20.5 + W + 6⌉.
TEST(MemoTextTest, NoteBoxBoundsAndColours) {
    const auto nanum = face(kNanum);
    ASSERT_TRUE(nanum);
    const TextMemoMark m = memo("a", {20.5f, 30.25f}, 12, true);
    const MemoLayout l = layout_memo(m, *nanum);
    EXPECT_EQ(l.box_left, 14);
    EXPECT_EQ(l.box_top, 24);
    EXPECT_EQ(l.box_bottom, 51);
    EXPECT_EQ(l.box_right, static_cast<std::int32_t>(std::ceil(20.5f + l.width + 6.0f)));

    RgbaImage img = solid(80, 80, {255, 255, 255, 255});
    draw_text_memo(img, m, *nanum);
    // The ring blended over white with alpha 235, the fill with alpha 225.
    const Color ring{214, 186, 75, 255}, fill{255, 250, 203, 255};
    EXPECT_EQ(pixel(img, 14, 40), ring);
    EXPECT_EQ(pixel(img, 30, 24), ring);
    EXPECT_EQ(pixel(img, 30, 51), ring);
    EXPECT_EQ(pixel(img, static_cast<std::uint32_t>(l.box_right), 40), ring);
    EXPECT_EQ(pixel(img, 15, 25), fill);
    EXPECT_EQ(pixel(img, 15, 50), fill);
    EXPECT_EQ(pixel(img, 13, 40), (Color{255, 255, 255, 255}));  // square corners, nothing outside
    EXPECT_EQ(pixel(img, 30, 52), (Color{255, 255, 255, 255}));
}

TEST(MemoTextTest, NothingForAnEmptyTextAndABoxForALineFeed) {
    const auto nanum = face(kNanum);
    ASSERT_TRUE(nanum);
    const RgbaImage white = solid(60, 60, {255, 255, 255, 255});
    RgbaImage img = white;
    draw_text_memo(img, memo("", {20, 20}, 12, true), *nanum);
    EXPECT_EQ(changed_pixels(img, white), 0u);

    // One empty line: a box 6 + 13.8 + 6 high (rows 14..40) and 2·6 + 1 wide, no glyphs.
    draw_text_memo(img, memo("\n", {20, 20}, 12, true), *nanum);
    EXPECT_EQ(changed_pixels(img, white), 27u * 13u);
}

TEST(MemoTextTest, GlyphPixels) {
    const auto dejavu = face(kDejaVu);
    ASSERT_TRUE(dejavu);
    // S = 298 gives 1/8 pixel per unit. DejaVu's I is a bar over x 201..403 and y 0..1493, so at
    // (10, 10) it covers x 35.125..60.375 and y 61.0..247.625 (baseline 10 + 1901/8).
    RgbaImage img = solid(100, 260, {255, 255, 255, 255});
    draw_text_memo(img, memo("I", {10, 10}, 298, false), *dejavu);
    EXPECT_EQ(pixel(img, 45, 150), (Color{0, 0, 255, 255}));   // full coverage takes the colour
    EXPECT_EQ(pixel(img, 30, 150), (Color{255, 255, 255, 255}));
    EXPECT_EQ(pixel(img, 65, 150), (Color{255, 255, 255, 255}));
    EXPECT_EQ(pixel(img, 45, 250), (Color{255, 255, 255, 255}));  // under the baseline
    EXPECT_EQ(pixel(img, 45, 59), (Color{255, 255, 255, 255}));   // above the bar
    // The edge column is 7/8 covered: alpha round(255 · 0.875) blended over white.
    const Color edge = pixel(img, 35, 150);
    EXPECT_NEAR(edge.r, 32, 2);
    EXPECT_EQ(edge.b, 255);

    // A second line one line height (2794/8 = 349.25) lower.
    RgbaImage two = solid(100, 700, {255, 255, 255, 255});
    draw_text_memo(two, memo("I\nI", {10, 10}, 298, false), *dejavu);
    EXPECT_EQ(pixel(two, 45, 150), (Color{0, 0, 255, 255}));
    EXPECT_EQ(pixel(two, 45, 150 + 349), (Color{0, 0, 255, 255}));
    EXPECT_EQ(pixel(two, 45, 300), (Color{255, 255, 255, 255}));
}

TEST(MemoTextTest, CoverageBecomesAlpha) {
    struct Case {
        std::uint8_t coverage;
        std::uint8_t color_alpha;
        std::uint8_t red;  // blended over black
    };
    const Case cases[] = {
        {255, 255, 200},  // full coverage takes the colour exactly
        {128, 255, 100},  // alpha round(255 · 128/255) = 128: 200 · 128/255 = 100.4
        {255, 100, 78},   // alpha 100: 200 · 100/255 = 78.4
        {1, 100, 0},      // alpha round(0.39) = 0: no change
        {0, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.coverage});
        RgbaImage img = solid(3, 3, {0, 0, 0, 0});
        GlyphCoverage g{1, 1, 1, 1, {c.coverage}};
        blend_glyph_coverage(img, g, {200, 0, 0, c.color_alpha});
        EXPECT_EQ(pixel(img, 1, 1).r, c.red);
        EXPECT_EQ(pixel(img, 1, 1).a, c.red ? 255 : 0);
        EXPECT_EQ(pixel(img, 0, 0), (Color{0, 0, 0, 0}));
    }
    // A glyph box reaching past the picture's edges draws only the inside part.
    RgbaImage img = solid(2, 2, {0, 0, 0, 255});
    blend_glyph_coverage(img, GlyphCoverage{-1, -1, 4, 4, std::vector<std::uint8_t>(16, 255)}, {9, 9, 9, 255});
    EXPECT_EQ(pixel(img, 0, 0), (Color{9, 9, 9, 255}));
    EXPECT_EQ(pixel(img, 1, 1), (Color{9, 9, 9, 255}));
}

TEST(MemoTextTest, CarriageReturnLineFeedDrawsLikeLineFeed) {
    const auto nanum = face(kNanum);
    ASSERT_TRUE(nanum);
    RgbaImage a = solid(120, 120, {255, 255, 255, 255});
    RgbaImage b = a;
    draw_text_memo(a, memo("가나\r\nab\r\n", {10, 10}, 30, true), *nanum);
    draw_text_memo(b, memo("가나\nab", {10, 10}, 30, true), *nanum);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_GT(changed_pixels(a, solid(120, 120, {255, 255, 255, 255})), 1000u);
}

TEST(MemoTextTest, MissingCharacterDrawsTheMissingGlyph) {
    const auto dejavu = face(kDejaVu);
    ASSERT_TRUE(dejavu);
    const RgbaImage white = solid(80, 80, {255, 255, 255, 255});
    RgbaImage img = white;
    draw_text_memo(img, memo("가", {10, 10}, 40, false), *dejavu);
    EXPECT_GT(changed_pixels(img, white), 20u);
}

TEST(MemoTextTest, PartlyAndWhollyOutsideThePicture) {
    const auto nanum = face(kNanum);
    ASSERT_TRUE(nanum);
    const RgbaImage white = solid(50, 50, {255, 255, 255, 255});
    RgbaImage img = white;
    draw_text_memo(img, memo("가나다라마바사", {-40, -20}, 40, true), *nanum);
    EXPECT_GT(changed_pixels(img, white), 500u);

    for (const Vec2 far : {Vec2{1e6f, 1e6f}, Vec2{-1e30f, 10}, Vec2{10, 3e38f}}) {
        RgbaImage untouched = white;
        draw_text_memo(untouched, memo("abc\ndef", far, 40, true), *nanum);
        EXPECT_EQ(changed_pixels(untouched, white), 0u);
    }
    RgbaImage empty;
    draw_text_memo(empty, memo("abc", {0, 0}, 40, true), *nanum);  // no picture: nothing, no failure

    // Glyphs far larger than the picture are cut to it, or left out beyond what can be rastered.
    for (const float size : {2e5f, 2e7f, 3e38f}) {
        RgbaImage huge = white;
        draw_text_memo(huge, memo("가", {-1000, -1000}, size, false), *nanum);
    }
}

}  // namespace
}  // namespace pelmora
