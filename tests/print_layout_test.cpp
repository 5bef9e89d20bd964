/*
 * Checks how layout_a4_page turns a picture's pixel size and the print settings into positions on
 * an A4 sheet in millimetres. Margins are held to their range, what they leave is the printable
 * area, and the picture is sized and placed against that area. The tests cover whole layouts in a
 * table, then the percentage of the custom size, then margins that are not finite numbers.
 */
#include "output/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmora {
namespace {

PrintSettings with_margins(float l, float t, float r, float b) {
    PrintSettings p;
    p.margin_l = l;
    p.margin_t = t;
    p.margin_r = r;
    p.margin_b = b;
    return p;
}

TEST(PrintLayout, PlacesThePictureOnTheSheet) {
    PrintSettings portrait;  // margins 10, fit, centred both ways
    PrintSettings landscape = portrait;
    landscape.portrait = false;
    PrintSettings actual = portrait;
    actual.size_mode = PrintSizeMode::ActualSize;
    PrintSettings uncentred = portrait;
    uncentred.center_h = uncentred.center_v = false;
    // With the other two margins at 10 the area is 175 x 272 mm. The 100 x 200 picture is bounded
    // by height there: 272 high, 136 wide.
    uncentred.margin_l = 25.0f;
    uncentred.margin_t = 15.0f;
    PrintSettings margins80 = with_margins(80, 80, 80, 80);
    margins80.portrait = false;
    // On a landscape sheet the top margin is measured against 210 mm: 100 is cut to 0.45 * 210 =
    // 94.5, which leaves 210 - 94.5 - 10 = 105.5 for the height.
    PrintSettings short_side100 = with_margins(10, 100, 10, 10);
    short_side100.portrait = false;
    // All four become 0, so the area is the whole sheet; 10 x 20 fits by height as 148.5 x 297 and
    // starts at (210 - 148.5) / 2 = 30.75.
    PrintSettings negative = with_margins(-5, -1, -20, -0.5f);

    struct Case {
        const char* name;
        std::uint32_t w, h;
        PrintSettings settings;
        PrintLayout want;
    };
    const Case cases[] = {
        {"fitted portrait", 1000, 1000, portrait, {210, 297, 10, 10, 190, 277, 10, 53.5f, 190, 190}},
        {"fitted landscape", 1000, 1000, landscape, {297, 210, 10, 10, 277, 190, 53.5f, 10, 190, 190}},
        // 960 px at 96 per inch is 254 mm, wider than the area: centred it starts left of it.
        {"actual size past the area", 960, 96, actual, {210, 297, 10, 10, 190, 277, -22, 135.8f, 254, 25.4f}},
        {"centring off starts at the margins", 100, 200, uncentred,
         {210, 297, 25, 15, 175, 272, 25, 15, 136, 272}},
        // 0.45 of 297 and of 210 (133.65 and 94.5) do not bind at 80.
        {"margins of 80 on landscape", 10, 10, margins80, {297, 210, 80, 80, 137, 50, 123.5f, 80, 50, 50}},
        {"a margin of 100 on the short side is held", 10, 10, short_side100,
         {297, 210, 10, 94.5f, 277, 105.5f, 95.75f, 94.5f, 105.5f, 105.5f}},
        {"negative margins count as 0", 10, 20, negative, {210, 297, 0, 0, 210, 297, 30.75f, 0, 148.5f, 297}},
        // A side of 0 pixels is laid out as 1.
        {"width 0 counts as 1", 0, 2, portrait, {210, 297, 10, 10, 190, 277, 35.75f, 10, 138.5f, 277}},
        {"both sides 0", 0, 0, portrait, {210, 297, 10, 10, 190, 277, 10, 53.5f, 190, 190}},
    };
    for (const Case& c : cases) {
        const PrintLayout l = layout_a4_page(c.w, c.h, c.settings);
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(l.paper_w, c.want.paper_w);
        EXPECT_FLOAT_EQ(l.paper_h, c.want.paper_h);
        EXPECT_FLOAT_EQ(l.margin_l, c.want.margin_l);
        EXPECT_FLOAT_EQ(l.margin_t, c.want.margin_t);
        EXPECT_FLOAT_EQ(l.area_w, c.want.area_w);
        EXPECT_FLOAT_EQ(l.area_h, c.want.area_h);
        // The picture's numbers come from divisions and get a fixed tolerance of 0.001 mm.
        EXPECT_NEAR(l.image_x, c.want.image_x, 1e-3);
        EXPECT_NEAR(l.image_y, c.want.image_y, 1e-3);
        EXPECT_NEAR(l.image_w, c.want.image_w, 1e-3);
        EXPECT_NEAR(l.image_h, c.want.image_h, 1e-3);
    }
}

TEST(PrintLayout, CustomPercentScalesTheFittedSizeWithinAFactorOfPointOneToFour) {
    struct Case {
        float percent;
        float factor;
    };
    // The settings allow 10..300 %; the layout holds the factor itself.
    const Case cases[] = {{100, 1}, {50, 0.5f}, {300, 3}, {400, 4}, {1000, 4}, {10, 0.1f}, {5, 0.1f}, {0, 0.1f},
                          {-50, 0.1f}, {std::numeric_limits<float>::infinity(), 4}};
    for (const Case& c : cases) {
        PrintSettings p;
        p.size_mode = PrintSizeMode::Custom;
        p.custom_percent = c.percent;
        const PrintLayout l = layout_a4_page(1000, 500, p);
        // Fitted: 190 x 95 mm.
        EXPECT_NEAR(l.image_w, 190.0f * c.factor, 1e-3) << c.percent;
        EXPECT_NEAR(l.image_h, 95.0f * c.factor, 1e-3) << c.percent;
        // Centring also holds when the picture outgrows the area: at factor 4 it is 760 mm wide
        // and x is 10 + (190 - 760) / 2 = -275.
        EXPECT_NEAR(l.image_x, 10.0f + (190.0f - l.image_w) / 2.0f, 1e-3) << c.percent;
        EXPECT_NEAR(l.image_y, 10.0f + (277.0f - l.image_h) / 2.0f, 1e-3) << c.percent;
    }
}

TEST(PrintLayout, MarginsThatAreNotNumbersCountAsZeroAndInfiniteOnesAsTheLimit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const PrintLayout l = layout_a4_page(10, 10, with_margins(nan, inf, 0, 0));
    EXPECT_FLOAT_EQ(l.margin_l, 0.0f);
    EXPECT_FLOAT_EQ(l.margin_t, 0.45f * 297.0f);
    // A NaN margin left in place would spread through the area into the picture's position,
    // because arithmetic on NaN gives NaN.
    EXPECT_FALSE(std::isnan(l.image_x));
    EXPECT_FALSE(std::isnan(l.image_y));
}

}  // namespace
}  // namespace pelmora
