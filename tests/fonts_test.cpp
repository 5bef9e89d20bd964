#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "base/utf8.h"
#include "support/imgui_headless.h"
#include "ui/fonts.h"

namespace pelmora {
namespace {

const std::filesystem::path kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const std::filesystem::path kNanumBold = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path temp_file(const std::string& name, const std::string& bytes) {
    auto dir = std::filesystem::temp_directory_path() / "pelmora-fonts-test";
    std::filesystem::create_directories(dir);
    auto p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// Bytes placed at the very end of readable memory: the page after them cannot be read, so a
// parser that reads past the end faults at once instead of reading whatever lies beyond.
class GuardedBytes {
public:
    explicit GuardedBytes(const std::string& bytes) {
#ifdef _WIN32
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
        data_pages_ = (bytes.size() + page_ - 1) / page_ + 1;
        const std::size_t total = (data_pages_ + 1) * page_;
#ifdef _WIN32
        base_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_) VirtualProtect(base_ + data_pages_ * page_, page_, PAGE_NOACCESS, &old);
#else
        void* m = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = m == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(m);
        if (base_) mprotect(base_ + data_pages_ * page_, page_, PROT_NONE);
#endif
        if (!base_) return;
        std::uint8_t* start = base_ + data_pages_ * page_ - bytes.size();
        if (!bytes.empty()) std::memcpy(start, bytes.data(), bytes.size());
        span_ = {start, bytes.size()};
    }
    ~GuardedBytes() {
        if (!base_) return;
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, (data_pages_ + 1) * page_);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    bool ok() const { return base_ != nullptr; }
    std::span<const std::uint8_t> span() const { return span_; }

private:
    std::size_t page_ = 4096;
    std::size_t data_pages_ = 0;
    std::uint8_t* base_ = nullptr;
    std::span<const std::uint8_t> span_;
};

std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string be32(unsigned v) { return be16(v >> 16) + be16(v & 0xFFFF); }

// Damaged or foreign bytes are refused without a read past their end; a real face passes.
TEST(FontBytesTest, DamagedBytesAreRefusedWithoutReadingPastTheirEnd) {
    const std::string real = read_file(kNanum);
    ASSERT_FALSE(real.empty()) << "fonts-nanum must be installed";
    // A face whose table directory points past the end of the bytes.
    std::string bad_table = real.substr(0, 12 + 16);
    bad_table.replace(12 + 8, 8, be32(0x7FFFFFF0) + be32(0x1000));
    struct Case {
        const char* what;
        std::string bytes;
        bool usable;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"a 12-byte TrueType header announcing 20 tables", std::string("\0\1\0\0", 4) + be16(20) + be16(256) + be16(4) + be16(64), false},
        {"a 12-byte OpenType header", "OTTO" + be16(9) + be16(128) + be16(3) + be16(16), false},
        {"a 12-byte collection header with one face", "ttcf" + be32(0x00010000) + be32(1), false},
        {"a collection header whose face lies past the end", "ttcf" + be32(0x00010000) + be32(1) + be32(0x7FFFFFF0), false},
        {"a table directory entry past the end", bad_table, false},
        {"the first 64 bytes of a real face", real.substr(0, 64), false},
        {"the first 1024 bytes of a real face", real.substr(0, 1024), false},
        {"text", "this is not a font at all", false},
        {"the whole face", real, true},
    };
    for (const Case& c : cases) {
        GuardedBytes bytes(c.bytes);
        ASSERT_TRUE(bytes.ok());
        EXPECT_EQ(font_bytes_usable(bytes.span()), c.usable) << c.what;
    }
}

// A file that reads but is no usable face is passed over; the next candidate serves.
TEST(FontsTest, FindFontSkipsMissingAndBrokenCandidates) {
    const std::string real = read_file(kNanum);
    ASSERT_FALSE(real.empty()) << "fonts-nanum must be installed";
    const auto garbage = temp_file("garbage.ttf", std::string(4096, '\x7f'));
    const auto empty = temp_file("empty.ttf", "");
    const auto truncated = temp_file("truncated.ttf", real.substr(0, 64));
    const auto damaged = temp_file("damaged.ttf", std::string("\0\1\0\0\0\x14\1\0\0\4\0\x40", 12));
    const auto found = find_font({"/nonexistent/malgun.ttf", garbage, empty, truncated, damaged, kNanumBold, kNanum});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->path, kNanumBold);
    EXPECT_FALSE(find_font({garbage, empty, truncated, damaged}).has_value());
}

// The non-ASCII characters of every string literal in the program's sources: the fixed texts.
std::set<char32_t> fixed_text_characters() {
    std::set<char32_t> out;
    const std::filesystem::path root = std::filesystem::path(PELMORA_SOURCE_DIR) / "src";
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string text = read_file(entry.path());
        enum { Code, LineComment, BlockComment, String, Char } st = Code;
        std::string literal;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i], n = i + 1 < text.size() ? text[i + 1] : '\0';
            switch (st) {
                case Code:
                    if (c == '/' && n == '/') st = LineComment, ++i;
                    else if (c == '/' && n == '*') st = BlockComment, ++i;
                    else if (c == '"') st = String, literal.clear();
                    else if (c == '\'') st = Char;
                    break;
                case LineComment: if (c == '\n') st = Code; break;
                case BlockComment: if (c == '*' && n == '/') st = Code, ++i; break;
                case String:
                    if (c == '\\') ++i;
                    else if (c == '"' || c == '\n') {
                        for (std::size_t k = 0; k < literal.size();)
                            if (auto cp = next_utf8(literal, k); cp && *cp >= 0x80) out.insert(*cp);
                        st = Code;
                    } else literal.push_back(c);
                    break;
                case Char:
                    if (c == '\\') ++i;
                    else if (c == '\'' || c == '\n') st = Code;
                    break;
            }
        }
    }
    return out;
}

// The interface fonts added to a headless ImGui context, as start-up adds them.
class UiFontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto regular = find_font({kNanum});
        auto bold = find_font({kNanumBold});
        ASSERT_TRUE(regular && bold) << "fonts-nanum must be installed";
        fonts.regular = regular->bytes;
        fonts.bold = bold->bytes;
        add_ui_fonts(fonts, *gui.io().Fonts);
        set_current_ui_fonts(&fonts);
    }
    void TearDown() override { set_current_ui_fonts(nullptr); }

    // The characters of `chars` that the font has no glyph for at `size`, as U+XXXX.
    static std::string missing(ImFont* font, float size, const std::set<char32_t>& chars) {
        std::string out;
        ImFontBaked* baked = font->GetFontBaked(size);
        for (char32_t cp : chars) {
            if (baked->FindGlyphNoFallback(static_cast<ImWchar>(cp))) continue;
            char buf[16];
            std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(cp));
            out += buf;
        }
        return out;
    }

    testing::ImGuiHeadless gui;
    UiFonts fonts;
};

// The atlas reads the program's own font bytes: a font file of megabytes is not held twice.
TEST_F(UiFontsTest, TheAtlasReadsTheProgramsBytesWithoutACopy) {
    const ImFontAtlas& atlas = *gui.io().Fonts;
    std::set<const void*> sources;
    for (const ImFontConfig& source : atlas.Sources) {
        sources.insert(source.FontData);
        EXPECT_FALSE(source.FontDataOwnedByAtlas) << source.Name;
    }
    EXPECT_TRUE(sources.contains(fonts.regular->data()));
    EXPECT_TRUE(sources.contains(fonts.bold->data()));
}

// Every character of every fixed text, and of a file name with rare syllables, Hanja and
// symbols, is drawn from a real glyph (no missing-glyph box) at each size the interface uses,
// plain and strong.
TEST_F(UiFontsTest, FixedTextsAndRareNamesRenderWithRealGlyphs) {
    std::set<char32_t> chars = fixed_text_characters();
    ASSERT_GT(chars.size(), 100u) << "the sources' texts were not found under " << PELMORA_SOURCE_DIR;
    for (char32_t cp = 0x20; cp < 0x7F; ++cp) chars.insert(cp);
    const std::string rare_name = "뷁똠 햏쌰 繫體 漢字 鬱 ①②③ ※★→ ½ ©.png";
    for (std::size_t k = 0; k < rare_name.size();)
        if (auto cp = next_utf8(rare_name, k)) chars.insert(*cp);
    gui.frame([&] {
        for (const float size : {9.0f, 11.0f, 11.5f, 12.0f, 13.0f, 13.5f, 14.0f, 15.0f, 16.0f}) {
            EXPECT_EQ(missing(ui_font(false), size, chars), "") << "regular at " << size;
            EXPECT_EQ(missing(ui_font(true), size, chars), "") << "strong at " << size;
        }
        // The name drawn as the interface draws it: every glyph it used came from the font.
        ImGui::Begin("name");
        push_ui_font(kBodyTextSize);
        ImGui::TextUnformatted(rare_name.c_str());
        EXPECT_EQ(missing(ImGui::GetFont(), ImGui::GetFontSize(), chars), "");
        pop_ui_font();
        ImGui::End();
    });
}

// The system font is ImGui's default font at the body size; sizes and strong text are pushed
// exactly as asked.
TEST_F(UiFontsTest, TextIsDrawnAtTheSizeAskedFor) {
    gui.frame([&] {
        EXPECT_EQ(ImGui::GetFont(), fonts.main);
        EXPECT_FLOAT_EQ(ImGui::GetFontSize(), kBodyTextSize);
        EXPECT_STREQ(fonts.main->GetDebugName(), "malgun");
        EXPECT_NE(fonts.strong, fonts.main);
        for (const float size : {9.0f, 11.5f, 15.0f, 52.0f, 208.0f}) {
            push_ui_font(size, true);
            EXPECT_EQ(ImGui::GetFont(), fonts.strong);
            EXPECT_FLOAT_EQ(ImGui::GetFontSize(), size);
            // Made at that size: a capital is about as tall as the size says, not scaled.
            const ImFontGlyph* g = ImGui::GetFontBaked()->FindGlyphNoFallback('H');
            ASSERT_NE(g, nullptr);
            EXPECT_NEAR(g->Y1 - g->Y0, size * 0.62f, size * 0.1f + 1.0f) << size;
            pop_ui_font();
            EXPECT_FLOAT_EQ(ImGui::GetFontSize(), kBodyTextSize);
        }
    });
}

// Without a bold face strong text is the regular one; without any system font ImGui's own font
// serves.
TEST(UiFontsFallbackTest, MissingFacesFallBack) {
    auto regular = find_font({kNanum});
    ASSERT_TRUE(regular) << "fonts-nanum must be installed";
    for (const bool with_regular : {true, false}) {
        testing::ImGuiHeadless gui;
        UiFonts fonts;
        if (with_regular) fonts.regular = regular->bytes;
        add_ui_fonts(fonts, *gui.io().Fonts);
        set_current_ui_fonts(&fonts);
        ASSERT_NE(fonts.main, nullptr);
        EXPECT_EQ(fonts.strong, fonts.main);
        gui.frame([&] {
            EXPECT_EQ(ImGui::GetFont(), fonts.main);
            push_ui_font(12.0f, true);
            EXPECT_EQ(ImGui::GetFont(), fonts.main);
            ImGui::Begin("text");
            ImGui::TextUnformatted("사진 photo");  // Korean may lack glyphs, but drawing works
            ImGui::End();
            pop_ui_font();
        });
        EXPECT_EQ(std::string(fonts.main->GetDebugName()) == "malgun", with_regular);
        set_current_ui_fonts(nullptr);
    }
}

}  // namespace
}  // namespace pelmora
