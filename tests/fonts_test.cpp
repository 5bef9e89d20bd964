#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/imgui_headless.h"
#include "ui/fonts.h"

namespace pelmora {
namespace {

const std::filesystem::path kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const std::filesystem::path kNanumBold = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

std::filesystem::path temp_file(const std::string& name, const std::string& bytes) {
    auto dir = std::filesystem::temp_directory_path() / "pelmora-fonts-test";
    std::filesystem::create_directories(dir);
    auto p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// A file that reads but is no usable face is passed over; the next candidate serves.
TEST(FontsTest, FindFontSkipsMissingAndBrokenCandidates) {
    ASSERT_TRUE(std::filesystem::exists(kNanum)) << "fonts-nanum must be installed";
    std::ifstream in(kNanum, std::ios::binary);
    std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const auto garbage = temp_file("garbage.ttf", std::string(4096, '\x7f'));
    const auto empty = temp_file("empty.ttf", "");
    const auto truncated = temp_file("truncated.ttf", real.substr(0, 64));
    const auto found = find_font({"/nonexistent/malgun.ttf", garbage, empty, truncated, kNanumBold, kNanum});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, kNanumBold);
    EXPECT_FALSE(find_font({garbage, empty, truncated}).has_value());
}

// The interface font baked into a headless ImGui context.
class BakedFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto found = find_font({kNanum});
        ASSERT_TRUE(found.has_value()) << "fonts-nanum must be installed";
        fonts = make_ui_fonts(found->bytes, nullptr);
        rebuild();
    }
    void rebuild() {
        build_font_atlas(fonts, *gui.io().Fonts);
        gui.build_fonts();
    }
    testing::ImGuiHeadless gui;
    UiFonts fonts;
};

// Every character of every fixed text, baked at start, has a real glyph in the interface font:
// nothing of the program's own texts renders as a box or a question mark.
TEST_F(BakedFontsTest, FixedTextsRenderWithRealGlyphs) {
    const FontChoice body = choose_font(fonts, kBodyTextSize, false);
    ASSERT_NE(body.font, nullptr);
    EXPECT_FALSE(fixed_text_glyphs().empty());
    for (char32_t cp : fixed_text_glyphs()) {
        EXPECT_NE(body.font->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr)
            << "no glyph for U+" << std::hex << static_cast<unsigned>(cp);
    }
    for (char32_t cp = 0x20; cp < 0x7F; ++cp) EXPECT_NE(body.font->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr);
}

// A file name with characters no fixed text has is baked on first sight, once.
TEST_F(BakedFontsTest, NewCharactersAreBakedWhenFirstShown) {
    EXPECT_FALSE(fonts.dirty);
    const char* name = "\xEB\xB7\x81\xEB\xB7\x83 photo.jpg";  // two rare syllables
    EXPECT_EQ(choose_font(fonts, kBodyTextSize, false).font->FindGlyphNoFallback(0xBDC1), nullptr);
    EXPECT_TRUE(note_text(fonts, name));
    EXPECT_TRUE(fonts.dirty);
    rebuild();
    EXPECT_NE(choose_font(fonts, kBodyTextSize, false).font->FindGlyphNoFallback(0xBDC1), nullptr);
    EXPECT_FALSE(note_text(fonts, name));  // already baked: no second rebuild
    EXPECT_FALSE(fonts.dirty);
    EXPECT_FALSE(note_text(fonts, "plain ascii"));
    EXPECT_FALSE(note_text(fonts, "\xFF\xFE broken \xE0"));  // malformed bytes add nothing
    EXPECT_FALSE(note_text(fonts, "\xE0\x83\xA9 \xED\xB7\x81"));  // nor do an overlong form and a surrogate
}

TEST(FontsTest, ChooseFontPrefersTheNearestLargerBakedSize) {
    UiFonts fonts;
    ImFont a, b, c;
    fonts.baked = {{12.0f, false, &a}, {14.0f, false, &b}, {16.0f, true, &c}};
    struct Case {
        float size;
        bool bold;
        ImFont* font;
        float scale;
    };
    const Case cases[] = {
        {14.0f, false, &b, 1.0f}, {13.0f, false, &b, 13.0f / 14.0f}, {11.5f, false, &a, 11.5f / 12.0f},
        {20.0f, false, &b, 20.0f / 14.0f}, {13.5f, true, &c, 13.5f / 16.0f},
    };
    for (const auto& t : cases) {
        const FontChoice got = choose_font(fonts, t.size, t.bold);
        EXPECT_EQ(got.font, t.font) << t.size;
        EXPECT_FLOAT_EQ(got.scale, t.scale) << t.size;
    }
}

}  // namespace
}  // namespace pelmora
