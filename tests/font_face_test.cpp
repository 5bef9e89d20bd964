#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/font_face.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const char* const kNanumMyeongjo = "/usr/share/fonts/truetype/nanum/NanumMyeongjo.ttf";  // GPOS, no kern

std::vector<std::uint8_t> font_bytes(const char* path) {
    auto bytes = testing::read_file_bytes(path);
    if (bytes.empty()) ADD_FAILURE() << "missing test font " << path;
    return bytes;
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
void put16(std::vector<std::uint8_t>& b, std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}
// Offset of a table in a single-face font file.
std::size_t table_offset(const std::vector<std::uint8_t>& b, const char* tag) {
    const std::size_t n = (std::size_t{b[4]} << 8) | b[5];
    for (std::size_t i = 0; i < n; ++i)
        if (std::memcmp(b.data() + 12 + 16 * i, tag, 4) == 0) return be32(b, 12 + 16 * i + 8);
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// A one-face collection around a single font: the collection header in front, every table
// offset moved by its length.
std::vector<std::uint8_t> as_collection(const std::vector<std::uint8_t>& font) {
    const std::size_t header = 16;
    std::vector<std::uint8_t> out(header, 0);
    std::memcpy(out.data(), "ttcf", 4);
    put32(out, 4, 0x00010000);
    put32(out, 8, 1);
    put32(out, 12, header);
    out.insert(out.end(), font.begin(), font.end());
    const std::size_t n = (std::size_t{font[4]} << 8) | font[5];
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t rec = header + 12 + 16 * i + 8;
        put32(out, rec, be32(out, rec) + header);
    }
    return out;
}

TEST(FontFaceTest, RefusesBytesWithoutAFace) {
    EXPECT_EQ(load_font_face({}), nullptr);
    EXPECT_EQ(load_font_face(std::vector<std::uint8_t>(1000, 0x5A)), nullptr);
    auto truncated = font_bytes(kDejaVu);
    truncated.resize(200);
    EXPECT_EQ(load_font_face(truncated), nullptr);
}

// Line metrics: the horizontal header unless an OS/2 table of version 4 or later asks for its
// typographic values; OS/2 values stand in for header values of 0.
TEST(FontFaceTest, LineMetricsRule) {
    struct Case {
        const char* name;
        const char* font;
        void (*patch)(std::vector<std::uint8_t>&);
        FontMetrics expected;
    };
    const Case cases[] = {
        // DejaVu's header gap is 0, so its typographic gap of 410 stands in.
        {"DejaVu: header values, typographic gap", kDejaVu, nullptr, {1901, -483, 410}},
        {"Nanum (OS/2 version 2): header values", kNanum, nullptr, {920, -230, 0}},
        {"OS/2 version 4 with the typographic flag", kNanum,
         [](std::vector<std::uint8_t>& b) {
             const std::size_t os2 = table_offset(b, "OS/2");
             put16(b, os2, 4);
             b[os2 + 63] |= 0x80;
         },
         {800, -200, 0}},
        {"OS/2 version 4 without the flag", kNanum,
         [](std::vector<std::uint8_t>& b) { put16(b, table_offset(b, "OS/2"), 4); }, {920, -230, 0}},
        {"flag set but OS/2 version 2 is not enough", kNanum,
         [](std::vector<std::uint8_t>& b) { b[table_offset(b, "OS/2") + 63] |= 0x80; }, {920, -230, 0}},
        {"header zeros take the typographic values", kDejaVu,
         [](std::vector<std::uint8_t>& b) {
             const std::size_t hhea = table_offset(b, "hhea");
             put16(b, hhea + 4, 0);
             put16(b, hhea + 6, 0);
         },
         {1556, -492, 410}},
        {"header and typographic zeros take the Windows values", kDejaVu,
         [](std::vector<std::uint8_t>& b) {
             const std::size_t hhea = table_offset(b, "hhea"), os2 = table_offset(b, "OS/2");
             put16(b, hhea + 4, 0);
             put16(b, hhea + 6, 0);
             put16(b, os2 + 68, 0);
             put16(b, os2 + 70, 0);
         },
         {1901, -483, 410}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = font_bytes(c.font);
        if (c.patch) c.patch(bytes);
        const auto face = load_font_face(bytes);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->metrics().ascender, c.expected.ascender);
        EXPECT_EQ(face->metrics().descender, c.expected.descender);
        EXPECT_EQ(face->metrics().line_gap, c.expected.line_gap);
    }
}

TEST(FontFaceTest, GlyphsAdvancesAndKernTableKerning) {
    const auto dejavu = load_font_face(font_bytes(kDejaVu));
    const auto nanum = load_font_face(font_bytes(kNanum));
    const auto myeongjo = load_font_face(font_bytes(kNanumMyeongjo));
    ASSERT_TRUE(dejavu && nanum && myeongjo);

    // Glyph numbers and values read from the fonts' own cmap, hmtx and kern tables.
    EXPECT_EQ(dejavu->glyph_index(U'A'), 36u);
    EXPECT_EQ(dejavu->glyph_index(U'V'), 57u);
    EXPECT_EQ(dejavu->glyph_index(U'가'), 0u);  // not mapped: the missing-glyph shape
    EXPECT_EQ(nanum->glyph_index(U'가'), 1086u);
    EXPECT_EQ(dejavu->advance(36), 1401);
    EXPECT_EQ(dejavu->advance(0), 1229);
    EXPECT_EQ(nanum->advance(1086), 940);
    EXPECT_EQ(dejavu->advance(1000000), 0);  // no such glyph

    EXPECT_TRUE(dejavu->has_kern_table());
    EXPECT_EQ(dejavu->kerning(36, 57), -131);  // A V
    EXPECT_EQ(dejavu->kerning(55, 82), -348);  // T o
    EXPECT_EQ(dejavu->kerning(36, 37), 0);     // A B: no pair
    EXPECT_EQ(nanum->kerning(34, 55), -92);    // A V
    // This face kerns A V only through its positioning table, which is not used.
    EXPECT_FALSE(myeongjo->has_kern_table());
    EXPECT_EQ(myeongjo->kerning(myeongjo->glyph_index(U'A'), myeongjo->glyph_index(U'V')), 0);
}

TEST(FontFaceTest, CollectionUsesItsFirstFace) {
    const auto face = load_font_face(as_collection(font_bytes(kDejaVu)));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->metrics().ascender, 1901);
    EXPECT_EQ(face->glyph_index(U'A'), 36u);
    EXPECT_EQ(face->kerning(36, 57), -131);
}

TEST(FontFaceTest, FaceOwnsItsBytes) {
    std::shared_ptr<const FontFace> face;
    {
        auto bytes = font_bytes(kDejaVu);
        face = load_font_face(std::move(bytes));
    }
    ASSERT_NE(face, nullptr);
    GlyphCoverage g;
    EXPECT_TRUE(face->rasterize(face->glyph_index(U'A'), 0.01f, {10, 30}, {0, 0, 100, 100}, g));
}

// DejaVu's full block spans x −20..1595 and y −512..1921 font units. At 1/16 pixel per unit with
// the origin at (10, 200) its edges lie at x 8.75 and 109.6875, y 79.9375 and 232.
TEST(FontFaceTest, CoverageIsTheUnhintedArea) {
    const auto face = load_font_face(font_bytes(kDejaVu));
    ASSERT_NE(face, nullptr);
    const std::uint32_t block = face->glyph_index(U'\u2588');
    ASSERT_NE(block, 0u);
    GlyphCoverage g;
    ASSERT_TRUE(face->rasterize(block, 1.0f / 16.0f, {10, 200}, {0, 0, 1000, 1000}, g));
    EXPECT_EQ(g.left, 8);
    EXPECT_EQ(g.top, 79);
    EXPECT_EQ(g.width, 102u);
    EXPECT_EQ(g.height, 153u);
    const auto at = [&](std::uint32_t x, std::uint32_t y) { return int{g.coverage[y * g.width + x]}; };
    EXPECT_NEAR(at(0, 50), 64, 2);     // a quarter of column 8
    EXPECT_NEAR(at(101, 50), 175, 2);  // 0.6875 of column 109
    EXPECT_NEAR(at(50, 0), 16, 2);     // 0.0625 of row 79
    EXPECT_EQ(at(50, 50), 255);
    EXPECT_EQ(at(50, 152), 255);  // the bottom edge is on a pixel border
    double area = 0;
    for (const auto v : g.coverage) area += v / 255.0;
    EXPECT_NEAR(area, 100.9375 * 152.0625, 60.0);

    // Only the part inside the clip is made; its values are those of the whole glyph.
    GlyphCoverage part;
    ASSERT_TRUE(face->rasterize(block, 1.0f / 16.0f, {10, 200}, {50, 100, 60, 105}, part));
    EXPECT_EQ(part.left, 50);
    EXPECT_EQ(part.top, 100);
    EXPECT_EQ(part.width, 10u);
    EXPECT_EQ(part.height, 5u);
    EXPECT_FALSE(face->rasterize(block, 1.0f / 16.0f, {10, 200}, {500, 500, 600, 600}, part));
}

TEST(FontFaceTest, NothingToRasterise) {
    const auto face = load_font_face(font_bytes(kDejaVu));
    ASSERT_NE(face, nullptr);
    GlyphCoverage g;
    EXPECT_FALSE(face->rasterize(face->glyph_index(U' '), 0.05f, {10, 50}, {0, 0, 100, 100}, g));  // no outline
    EXPECT_FALSE(face->rasterize(36, std::numeric_limits<float>::quiet_NaN(), {10, 50}, {0, 0, 100, 100}, g));
    EXPECT_FALSE(face->rasterize(36, 1e9f, {10, 50}, {0, 0, 100, 100}, g));  // too large to raster
    EXPECT_FALSE(face->rasterize(36, 0.05f, {1e30f, 50}, {0, 0, 100, 100}, g));
}

}  // namespace
}  // namespace pelmora
