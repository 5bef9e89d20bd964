/*
 * Checks the pixel drawing code: rounding helpers, blending, thick lines, shapes, mosaic and clone
 * stamp, then the two users of it, flattening a marked picture and keeping the display texture
 * current. Strokes are tested by comparing a picture before and after, either against hand-worked
 * sets of pixels or against slow reference brushes that follow the rules literally. Strokes first
 * collect coverage and then change each covered pixel once, which is why overlaps within one
 * stroke must leave no trace. The display tests compare the latest upload with a drawing made from
 * scratch, so any shortcut taken there has to give identical bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "base/numeric.h"
#include "document/codec.h"
#include "document/raster.h"
#include "support/fake_gui.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

using Pixel = std::pair<std::uint32_t, std::uint32_t>;
using testing::coordinates;
using testing::pixel;
using testing::solid;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every pixel that differs between the two pictures.
std::set<Pixel> changed(const RgbaImage& a, const RgbaImage& b) {
    // The loops run over the first picture's size, so both must have the same dimensions. All four
    // bytes count, and a change of alpha alone makes a pixel differ.
    std::set<Pixel> out;
    for (std::uint32_t y = 0; y < a.height; ++y)
        for (std::uint32_t x = 0; x < a.width; ++x)
            if (std::memcmp(a.at(x, y), b.at(x, y), 4) != 0) out.insert({x, y});
    return out;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture. The canvas is opaque
// black, and a draw that leaves a pixel opaque black goes unnoticed.
std::set<Pixel> drawn(std::uint32_t w, std::uint32_t h, void (*draw)(RgbaImage&)) {
    const RgbaImage black = solid(w, h, {0, 0, 0, 255});
    RgbaImage img = black;
    draw(img);
    return changed(img, black);
}

// ---------------------------------------------------------------------------------------------

TEST(NumericTest, RoundingAndSaturation) {
    // Halves go away from zero on both sides, not-a-number becomes 0 and values out of range stop
    // at the type's limit. Drawing code can then turn any float coordinate into an integer, where
    // a plain cast would be undefined behaviour.
    EXPECT_EQ(round_to<std::int32_t>(2.5), 3);
    EXPECT_EQ(round_to<std::int32_t>(-2.5), -3);
    EXPECT_EQ(round_to<std::int32_t>(kNaN), 0);
    EXPECT_EQ(round_to<std::int32_t>(1e20), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(round_to<std::uint32_t>(-7.0), 0u);
    EXPECT_EQ(round_to<std::uint32_t>(-kInf), 0u);
    EXPECT_EQ(floor_to<std::int64_t>(-0.5), -1);
    EXPECT_EQ(ceil_to<std::int64_t>(0.25), 1);
    EXPECT_EQ(floor_to<std::int32_t>(kNaN), 0);
    EXPECT_EQ(ceil_to<std::int32_t>(-1e30), std::numeric_limits<std::int32_t>::min());
    // When one argument is not a number the other one wins, whichever side it is on. In the clamp
    // below, the lower limit wins.
    EXPECT_EQ(nan_min(kNaN, 3.0f), 3.0f);
    EXPECT_EQ(nan_max(3.0f, kNaN), 3.0f);
    EXPECT_EQ(nan_clamp(kNaN, 0.0f, 0.9f), 0.0f);
    EXPECT_EQ(nan_clamp(2.0f, 0.0f, 0.9f), 0.9f);
}

// ---------------------------------------------------------------------------------------------
// The blend

TEST(BlendTest, AlphaValues) {
    struct Case {
        std::uint8_t alpha;
        Color expected;  // red (255, 0, 0, A) over (100, 100, 100, 40)
    };
    // The blend uses the mark's alpha alone; the destination's 40 plays no part and becomes 255.
    // For A = 127, red is 100 x 128/255 + 127 = 177.2, so 177, and green is 100 x 128/255 = 50.2,
    // so 50.
    const Case cases[] = {
        {0, {100, 100, 100, 40}},  // no change, alpha included
        {127, {177, 50, 50, 255}},
        {128, {178, 50, 50, 255}},
        {254, {254, 0, 0, 255}},   // blended: 100·(1/255) + 255·(254/255)
        {255, {255, 0, 0, 255}},   // overwrites
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.alpha});
        RgbaImage img = solid(3, 3, {100, 100, 100, 40});
        blend_pixel(img, 1, 1, {255, 0, 0, c.alpha});
        EXPECT_EQ(pixel(img, 1, 1), c.expected);
        // A neighbour keeps its alpha of 40 as well, so the blend touches one pixel.
        EXPECT_EQ(pixel(img, 0, 0), (Color{100, 100, 100, 40}));
    }
    // Half of 255 over black rounds away from zero: A = 128 gives 128.0, A = 127 gives 127.0.
    RgbaImage img = solid(2, 1, {0, 0, 0, 255});
    blend_pixel(img, 0, 0, {255, 0, 0, 128});
    blend_pixel(img, 1, 0, {255, 0, 0, 127});
    EXPECT_EQ(pixel(img, 0, 0).r, 128);
    EXPECT_EQ(pixel(img, 1, 0).r, 127);
}

TEST(BlendTest, OutsideThePictureIsIgnored) {
    RgbaImage img = solid(2, 2, {1, 2, 3, 4});
    const RgbaImage before = img;
    // Both edges are tried one step outside: -1 and 2 on a side of length 2. The smallest int is
    // there for arithmetic that would wrap or overflow before the bounds check.
    for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {std::numeric_limits<int>::min(), 0}})
        blend_pixel(img, x, y, {255, 255, 255, 255});
    EXPECT_EQ(img.pixels, before.pixels);
    // A picture without pixels has no valid position, so even (0, 0) must be ignored.
    RgbaImage empty;
    blend_pixel(empty, 0, 0, {255, 255, 255, 255});
}

// ---------------------------------------------------------------------------------------------
// Thick segments and polylines

TEST(PolylineTest, DotCoverage) {
    struct Case {
        const char* name;
        float width;
        std::set<Pixel> expected;
    };
    // Width 2 means a radius of 1. The edge neighbours lie at distance exactly 1 and are included,
    // while the diagonals at 1.41 are not.
    const std::set<Pixel> one{{5, 5}};
    const std::set<Pixel> cross{{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}};
    const Case cases[] = {
        {"width 1 covers its pixel alone", 1.0f, one},
        {"width 2 adds the edge neighbours, not the diagonals", 2.0f, cross},
        {"width 0 draws as width 1", 0.0f, one},
        {"negative width draws as width 1", -3.0f, one},
        {"not-a-number width draws as width 1", kNaN, one},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbaImage black = solid(11, 11, {0, 0, 0, 255});
        RgbaImage img = black;
        // A span of one point is drawn as a dot, a single disk around it.
        const Vec2 pt{5.0f, 5.0f};
        draw_polyline(img, {&pt, 1}, {255, 255, 255, 255}, c.width);
        EXPECT_EQ(changed(img, black), c.expected);
    }
}

// A segment from (2, 5) to (12, 5) of width 3 (half-width 1.5): disks at every whole x from 2 to
// 12 cover rows 4..6 from x 1 to 13.
TEST(PolylineTest, SegmentBandWithRoundEnds) {
    const auto px = drawn(16, 11, [](RgbaImage& img) {
        const Vec2 pts[] = {{2, 5}, {12, 5}};
        draw_polyline(img, pts, {255, 255, 255, 255}, 3.0f);
    });
    // The band ends square at this width: the corner pixel (1, 4) is 1.41 away from (2, 5), within
    // the half-width of 1.5. Column 0 and row 3 are 2 away and stay out.
    std::set<Pixel> expected;
    for (std::uint32_t y = 4; y <= 6; ++y)
        for (std::uint32_t x = 1; x <= 13; ++x) expected.insert({x, y});
    EXPECT_EQ(px, expected);
}

TEST(PolylineTest, DegenerateSegmentIsADisk) {
    CoverageMask mask(9, 9);
    // The last argument is a radius, not a width. The two ends coincide, so the length is 0 and
    // the stepping along the segment must not divide by it.
    rasterize_segment_mask(mask, {4, 4}, {4, 4}, 1.0f);
    std::set<Pixel> got;
    mask.for_each_covered([&](std::uint32_t x, std::uint32_t y) { got.insert({x, y}); });
    EXPECT_EQ(got, (std::set<Pixel>{{4, 4}, {3, 4}, {5, 4}, {4, 3}, {4, 5}}));
}

TEST(PolylineTest, TranslucentSelfCrossingIsBlendedOnce) {
    RgbaImage img = solid(16, 16, {0, 0, 0, 255});
    // A closed path with crossing diagonals, so that several segments cover the same pixels.
    const Vec2 pts[] = {{2, 2}, {12, 12}, {12, 2}, {2, 12}, {2, 2}};
    draw_polyline(img, pts, {255, 0, 0, 128}, 3.0f);
    std::size_t covered = 0;
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 16; ++x) {
            const auto r = pixel(img, x, y).r;
            // One blend over black gives 255 x 128/255 = 128. A second one would give 128 x
            // 127/255 + 128, about 192, so any third value means a pixel was blended twice.
            EXPECT_TRUE(r == 0 || r == 128) << x << "," << y;
            covered += r == 128;
        }
    EXPECT_EQ(pixel(img, 7, 7).r, 128);  // where the diagonals cross
    EXPECT_EQ(pixel(img, 2, 2).r, 128);  // where the outline closes
    // Guards against passing with hardly anything drawn, which the check for two allowed values
    // would not notice.
    EXPECT_GT(covered, 60u);
}

TEST(PolylineTest, PointsOutsideThePicture) {
    // Only the inside part of a disk half outside is drawn.
    auto px = drawn(8, 8, [](RgbaImage& img) {
        const Vec2 pt{0.0f, 0.0f};
        draw_polyline(img, {&pt, 1}, {255, 255, 255, 255}, 4.0f);
    });
    // The disk has radius 2, and a quarter of it with its axes lies inside. (1, 1) is 1.41 away
    // and in; (2, 1) is 2.24 away and out.
    EXPECT_EQ(px, (std::set<Pixel>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}}));

    // Far outside, or not numbers: nothing, and no failure.
    px = drawn(8, 8, [](RgbaImage& img) {
        // Adding 5 to -1e30 changes nothing in a float, so the first segment is a point far away.
        // The squared length of the second overflows to infinity. The rest have ends that are not
        // finite, and drawing must still come to an end.
        const Vec2 pts[] = {{-1e30f, -1e30f}, {-1e30f + 5, -1e30f}, {1e30f, 4e30f}, {kNaN, 3}, {kInf, 3}, {3, kInf}};
        draw_polyline(img, pts, {255, 255, 255, 255}, 2.0f);
        const Vec2 nan_dot{kNaN, kNaN};
        draw_polyline(img, {&nan_dot, 1}, {255, 255, 255, 255}, 2.0f);
    });
    EXPECT_TRUE(px.empty());

    // A long segment crossing the picture covers exactly its row.
    px = drawn(20, 10, [](RgbaImage& img) {
        // The segment is 200000 long with 20 columns inside the picture. With a half-width of 0.5
        // the rows above and below, one pixel away, are not reached.
        const Vec2 pts[] = {{-1e5f, 5}, {1e5f, 5}};
        draw_polyline(img, pts, {255, 255, 255, 255}, 1.0f);
    });
    std::set<Pixel> row;
    for (std::uint32_t x = 0; x < 20; ++x) row.insert({x, 5});
    EXPECT_EQ(px, row);
}

TEST(PolylineTest, EmptyPicturesAndNoPoints) {
    // A zero in either dimension leaves no pixels, so each brush has to return without computing
    // an index.
    for (const auto& [w, h] : {std::pair{0u, 5u}, {5u, 0u}, {0u, 0u}}) {
        RgbaImage img(w, h);
        const Vec2 pts[] = {{0, 0}, {3, 3}};
        draw_polyline(img, pts, {255, 255, 255, 255}, 3.0f);
        draw_arrow(img, {0, 0}, {3, 3}, {255, 255, 255, 255}, 3.0f);
        apply_mosaic_stroke(img, pts, 3.0f, 10);
        apply_stamp_stroke(img, pts, {1, 1}, 3.0f, 0.5f);
        EXPECT_TRUE(img.pixels.empty());
    }
    // An empty list of points is no dot either: nothing is drawn.
    const auto px = drawn(5, 5, [](RgbaImage& img) { draw_polyline(img, {}, {255, 255, 255, 255}, 3.0f); });
    EXPECT_TRUE(px.empty());
}

// ---------------------------------------------------------------------------------------------
// Rectangles, ellipses and arrows

TEST(ShapeTest, RectangleCornersInAnyOrder) {
    RgbaImage a = solid(30, 30, {0, 0, 0, 255});
    RgbaImage b = a;
    // The colour is translucent, so a difference in how the corners overlap would show in the
    // bytes as well as a difference in position.
    draw_rect(a, {3, 4}, {25, 20}, {255, 0, 0, 200}, 3.0f);
    draw_rect(b, {25, 20}, {3, 4}, {255, 0, 0, 200}, 3.0f);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(pixel(a, 14, 12), (Color{0, 0, 0, 255}));  // the inside stays
    EXPECT_NE(pixel(a, 14, 4), (Color{0, 0, 0, 255}));
    // A not-a-number corner coordinate is ignored by the minimum and maximum.
    const auto outline = rect_outline({kNaN, 4}, {25, 20});
    // With one x not a number, minimum and maximum are both 25, and the rectangle collapses into a
    // vertical line from (25, 4) to (25, 20).
    EXPECT_EQ(outline[0], (Vec2{25, 4}));
    EXPECT_EQ(outline[2], (Vec2{25, 20}));
}

TEST(ShapeTest, EllipseOutline) {
    const auto pts = ellipse_outline({10, 20}, {50, 40});  // centre (30, 30), rx 20, ry 10
    // There are 72 steps of 5 degrees and a last point that repeats the first to close the
    // outline. Index 18 is therefore at 90 degrees.
    ASSERT_EQ(pts.size(), 73u);
    EXPECT_NEAR(pts[0].x, 50, 1e-4);
    EXPECT_NEAR(pts[0].y, 30, 1e-4);
    EXPECT_NEAR(pts[72].x, pts[0].x, 1e-3);
    EXPECT_NEAR(pts[72].y, pts[0].y, 1e-3);
    EXPECT_NEAR(pts[18].x, 30, 1e-3);  // a quarter turn on: below the centre (y points down)
    EXPECT_NEAR(pts[18].y, 40, 1e-3);

    struct Case {
        const char* name;
        Vec2 start, end;
        bool draws;
    };
    // Nothing is drawn when both radii are below 1, as with 0.75 and 0.25. One radius of 1 or more
    // is enough: the flat ellipse has radii 8 and 0 and comes out as a line.
    const Case cases[] = {
        {"1.5 × 0.5 box: both radii below 1", {10, 10}, {11.5f, 10.5f}, false},
        {"4 × 1 box: rx 2, ry 0.5 draws", {10, 10}, {14, 11}, true},
        {"flat ellipse is a line", {2, 10}, {18, 10}, true},
        {"a point", {10, 10}, {10, 10}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RgbaImage black = solid(20, 20, {0, 0, 0, 255});
        RgbaImage img = black;
        draw_ellipse(img, c.start, c.end, {255, 255, 255, 255}, 1.0f);
        EXPECT_EQ(!changed(img, black).empty(), c.draws);
    }
}

TEST(ShapeTest, ArrowHeadGeometry) {
    struct Case {
        const char* name;
        Vec2 tail, tip;
        float width;
        bool head;
        float head_length;
    };
    // The barbs are 4.5 widths long, at least 10 and at most 45 % of the arrow. Width 4 gives 18,
    // width 1 gives 4.5 raised to 10, and width 20 gives 90 cut to 45. For length 2 the 45 % would
    // be 0.9, and the barbs are 2 instead.
    const Case cases[] = {
        {"length 1.9 has no head", {10, 10}, {11.9f, 10}, 1, false, 0},
        {"length 2 gets barbs of 2", {10, 10}, {12, 10}, 1, true, 2},
        {"width 4 length 100: 4.5 widths", {0, 50}, {100, 50}, 4, true, 18},
        {"width 1 length 100: at least 10", {0, 50}, {100, 50}, 1, true, 10},
        {"width 20 length 100: at most 45 %", {0, 50}, {100, 50}, 20, true, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2 b1, b2;
        ASSERT_EQ(arrow_barbs(c.tail, c.tip, c.width, b1, b2), c.head);
        // Without a head there are no barb ends to measure.
        if (!c.head) continue;
        EXPECT_NEAR(std::hypot(b1.x - c.tip.x, b1.y - c.tip.y), c.head_length, 1e-3);
        EXPECT_NEAR(std::hypot(b2.x - c.tip.x, b2.y - c.tip.y), c.head_length, 1e-3);
        // Each barb leaves the tip backwards, 0.48 rad off the shaft, one on either side.
        const float a1 = std::atan2(c.tip.y - b1.y, c.tip.x - b1.x);
        const float a2 = std::atan2(c.tip.y - b2.y, c.tip.x - b2.x);
        // The arrows in the table point along +x, so the shaft's own angle is 0 and the angle from
        // barb to tip is the deviation itself. With y pointing down, the first barb lies above the
        // shaft and the second below.
        EXPECT_NEAR(a1, 0.48f, 1e-4);
        EXPECT_NEAR(a2, -0.48f, 1e-4);
    }
    // Without a head the arrow is its shaft alone.
    RgbaImage arrow = solid(20, 20, {0, 0, 0, 255});
    RgbaImage line = arrow;
    // The length of 1.9 is just under the limit of 2, so the result must match a two-point
    // polyline byte for byte.
    draw_arrow(arrow, {10, 10}, {11.9f, 10}, {255, 255, 255, 255}, 3);
    const Vec2 pts[] = {{10, 10}, {11.9f, 10}};
    draw_polyline(line, pts, {255, 255, 255, 255}, 3);
    EXPECT_EQ(arrow.pixels, line.pixels);
}

TEST(ShapeTest, TranslucentArrowIsBlendedOnce) {
    RgbaImage img = solid(60, 40, {0, 0, 0, 255});
    draw_arrow(img, {5, 20}, {55, 20}, {0, 200, 0, 128}, 4);
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 60; ++x) {
            const auto g = pixel(img, x, y).g;
            // One blend gives 200 x 128/255 = 100.4, so 100. Blending shaft and barbs separately
            // would give about 150 where they meet.
            EXPECT_TRUE(g == 0 || g == 100) << x << "," << y;
        }
    EXPECT_EQ(pixel(img, 55, 20).g, 100);   // the tip, where shaft and barbs meet
    // The barb ends at (55 - 18 x 0.887, 20 - 18 x 0.462), about (39.0, 11.7). This pixel is about
    // 1 away, within the half-width of 2.
    EXPECT_EQ(pixel(img, 40, 12).g, 100);  // on a barb: 18 back and 0.48 rad up from the tip
}

// ---------------------------------------------------------------------------------------------
// Mosaic

TEST(MosaicTest, CellsAverageTheWholeCellIntoCoveredPixels) {
    // 25 wide with cell 10: the last column of cells is 5 wide (x 20..24) and 10 high.
    RgbaImage img = coordinates(25, 20, 0);
    const RgbaImage before = img;
    // The point lies in the narrow last column of cells, whose average is taken over 5 x 10 = 50
    // pixels instead of 100.
    const Vec2 pt{22, 5};
    apply_mosaic_stroke(img, {&pt, 1}, 1.0f, 10);
    const std::set<Pixel> disk{{22, 5}, {21, 5}, {23, 5}, {22, 4}, {22, 6}};
    // Pixel (22, 4) already has the average colour. It belongs to this set because its alpha,
    // started at 0, becomes 255.
    EXPECT_EQ(changed(img, before), disk);
    // Red is the mean of 20..24, which is 22. Green is the mean of 0..9, 4.5, cut to 4 by the
    // integer division.
    for (const auto& [x, y] : disk) EXPECT_EQ(pixel(img, x, y), (Color{22, 4, 7, 255})) << x << "," << y;
}

TEST(MosaicTest, IntegerAverageAndCellSizeFloor) {
    // A 4 × 4 cell with red 255 in one pixel averages red to 255/16 = 15.
    RgbaImage img = solid(8, 8, {0, 0, 0, 255});
    img.at(1, 1)[0] = 255;
    const Vec2 pt{2, 2};
    // The mosaic takes a radius where the polyline takes a width. Radius 0.5 covers the pixel at
    // (2, 2) alone.
    apply_mosaic_stroke(img, {&pt, 1}, 0.5f, 4);
    EXPECT_EQ(pixel(img, 2, 2), (Color{15, 0, 0, 255}));
    EXPECT_EQ(pixel(img, 1, 1).r, 255);  // not covered: keeps its value

    struct Case {
        std::uint32_t cell_size;
        std::uint8_t red;  // the average column of the cell holding x = 6
    };
    // Sizes below 4 act as 4, so x = 6 falls in cell 4..7 with mean 5.5, cut to 5. Size 5 gives
    // cell 5..9 with mean 7, and size 10 gives cell 0..9 with mean 4.5, cut to 4.
    const Case cases[] = {{0, 5}, {3, 5}, {4, 5}, {5, 7}, {10, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell_size);
        RgbaImage g = coordinates(40, 12);
        const Vec2 p{6, 0};
        apply_mosaic_stroke(g, {&p, 1}, 0.5f, c.cell_size);
        EXPECT_EQ(pixel(g, 6, 0).r, c.red);
    }
}

TEST(MosaicTest, FixedGridAndRepeatedStrokes) {
    RgbaImage img = coordinates(60, 60);
    const Vec2 stroke[] = {{5, 30}, {55, 30}};
    apply_mosaic_stroke(img, stroke, 12.0f, 10);
    // A fully covered cell holds one flat colour after the first pass, and the average of a flat
    // cell is that same colour. Pixel (31, 30) takes the mean of 30..39 in both directions, 34.5
    // cut to 34.
    const RgbaImage once = img;
    // Cells 10..50 in rows 20..39 were covered whole by the band of radius 12 about y = 30: a
    // second pass changes nothing there; cells covered in part are averaged anew.
    apply_mosaic_stroke(img, stroke, 12.0f, 10);
    for (std::uint32_t y = 20; y < 40; ++y)
        for (std::uint32_t x = 10; x < 50; ++x) EXPECT_EQ(pixel(img, x, y), pixel(once, x, y)) << x << "," << y;
    // The grid does not follow the stroke: a covered pixel takes its own cell's average.
    EXPECT_EQ(pixel(once, 31, 30), (Color{34, 34, 7, 255}));
}

// A cell covered in part is averaged anew from its mixed pixels: the 13 pixels of a disk of
// radius 2, red 255 in a black 10 × 10 cell, become 13·255/100 = 33, then 13·33/100 = 4.
TEST(MosaicTest, PartlyCoveredCellIsAveragedAnew) {
    RgbaImage img = solid(10, 10, {0, 0, 0, 255});
    const Vec2 pt{4, 4};
    // Width 4 is a radius of 2, so the red disk and the area the mosaic covers below are the same
    // 13 pixels.
    draw_polyline(img, {&pt, 1}, {255, 0, 0, 255}, 4.0f);
    apply_mosaic_stroke(img, {&pt, 1}, 2.0f, 10);
    EXPECT_EQ(pixel(img, 4, 4).r, 33);
    EXPECT_EQ(pixel(img, 0, 0).r, 0);
    // This pass averages 13 pixels of 33 with 87 black ones: 429 / 100 = 4.29, cut to 4. The cell
    // fades with each pass because its uncovered pixels stay black.
    apply_mosaic_stroke(img, {&pt, 1}, 2.0f, 10);
    EXPECT_EQ(pixel(img, 4, 4).r, 4);
    EXPECT_EQ(pixel(img, 6, 4).r, 4);
}

// ---------------------------------------------------------------------------------------------
// Clone stamp

TEST(StampTest, OffsetRoundsHalvesAwayFromZero) {
    RgbaImage img = coordinates(40, 40);
    const Vec2 pt{5, 20};
    // The offset becomes (11, -11), so (5, 20) reads from (16, 9). Rounding halves upwards would
    // turn -10.5 into -10 and read row 10 instead.
    apply_stamp_stroke(img, {&pt, 1}, {10.5f, -10.5f}, 2.0f, 0.0f);
    EXPECT_EQ(pixel(img, 5, 20), (Color{16, 9, 7, 255}));  // from 11 right and 11 up
    EXPECT_EQ(pixel(img, 7, 20), (Color{18, 9, 7, 255}));  // radius 2 reaches x 7
}

TEST(StampTest, SourcesOutsideThePictureLeavePixelsUnchanged) {
    RgbaImage img = coordinates(40, 20);
    const RgbaImage before = img;
    const Vec2 pt{4, 10};
    apply_stamp_stroke(img, {&pt, 1}, {-5, 0}, 3.0f, 0.0f);  // sources x −4..2
    for (std::uint32_t x = 1; x <= 7; ++x) {
        // The brush covers x 1 to 7 in this row. For x below 5 the source x - 5 is negative, and
        // the pixel is left alone instead of taking the edge's colour.
        const bool inside = x >= 5;
        EXPECT_EQ(pixel(img, x, 10).r, inside ? x - 5 : x) << x;
    }
    RgbaImage far = before;
    // The horizontal offset leads far outside the picture. The vertical one is not a number and
    // counts as 0, so no source pixel exists and nothing changes.
    apply_stamp_stroke(far, {&pt, 1}, {1e9f, kNaN}, 3.0f, 0.0f);
    EXPECT_EQ(far.pixels, before.pixels);
}

// Destination black and opaque on the left, source (200, 200, 200, 77) on the right, offset +50.
TEST(StampTest, SoftEdgeWeights) {
    struct Case {
        const char* name;
        float radius, softness;
        std::uint32_t distance;
        Color expected;
    };
    const Color copy{200, 200, 200, 77};  // full weight copies all four bytes
    const Color untouched{0, 0, 0, 255};
    // At softness 0.5 the full-weight radius is 10 of 20. At distance 12, t = (20 - 12) / 10 =
    // 0.8, the weight is (3 - 1.6) x 0.64 = 0.896, and 200 x 0.896 = 179.2 over black gives 179.
    // Partly weighted pixels become opaque; fully weighted ones take the source's alpha of 77.
    const Case cases[] = {
        {"hard brush copies alpha too", 20, 0.0f, 19, copy},
        {"hard brush edge included", 20, 0.0f, 20, copy},
        {"soft 0.5: full up to half the radius", 20, 0.5f, 10, copy},
        {"soft 0.5: t 0.8 gives 0.896", 20, 0.5f, 12, {179, 179, 179, 255}},
        {"soft 0.5: t 0.5 gives 0.5", 20, 0.5f, 15, {100, 100, 100, 255}},
        {"soft 0.5: weight 0 at the radius", 20, 0.5f, 20, untouched},
        {"beyond the radius", 20, 0.5f, 21, untouched},
        {"softness 0.95 acts as 0.9 (hard radius 2)", 20, 0.95f, 11, {100, 100, 100, 255}},
        {"negative softness acts as 0", 20, -1.0f, 19, copy},
        {"radius 1 acts as 2", 1, 0.0f, 2, copy},
        {"radius 1 acts as 2, beyond", 1, 0.0f, 3, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RgbaImage img = solid(100, 50, {0, 0, 0, 255});
        // Fills the right half with the source colour. The positions checked, x 22 to 41, read
        // from 72 to 91, so the sources all lie in that half.
        for (std::uint32_t y = 0; y < 50; ++y)
            for (std::uint32_t x = 50; x < 100; ++x) std::memcpy(img.at(x, y), &copy, 4);
        const Vec2 pt{20, 25};
        apply_stamp_stroke(img, {&pt, 1}, {50, 0}, c.radius, c.softness);
        // Only the row through the centre is read, where the distance from the brush centre is a
        // whole number of pixels.
        EXPECT_EQ(pixel(img, 20 + c.distance, 25), c.expected);
    }
}

TEST(StampTest, StrokeReadsThePictureAsItWasBefore) {
    RgbaImage img = coordinates(60, 20);
    const Vec2 stroke[] = {{10, 10}, {40, 10}};
    apply_stamp_stroke(img, stroke, {-5, 0}, 3.0f, 0.0f);
    // Reading the live picture would repeat the first copies: x = 15 would read pixel 10, already
    // overwritten with 5, and give 5 instead of 10.
    for (std::uint32_t x = 10; x <= 40; ++x) EXPECT_EQ(pixel(img, x, 10).r, x - 5) << x;  // no smear
}

// ---------------------------------------------------------------------------------------------
// The brushes against a plain reading of their rules: every disk or dab stepped and tested over
// its whole box, whole-picture masks and snapshots. The drawing code skips what cannot reach the
// picture and keeps its masks sparse; the pixels must not differ.

namespace reference {

// Returns one byte per pixel, 1 where a disk stepped along the segment reaches. Nothing is skipped
// or tiled, so it stays simple enough to check by eye.
std::vector<std::uint8_t> segment_mask(std::uint32_t w, std::uint32_t h, Vec2 p0, Vec2 p1, float r) {
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * h, 0);
    // Disks follow each other at 0.4 of the radius, but no closer than one pixel. For radius 12
    // and length 50 the step is 4.8 and n is 11.
    const float step = nan_max(0.4f * r, 1.0f);
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // At least one step, so a segment of length 0 gives two disks on one point instead of a
    // division by zero.
    const std::int64_t n = std::max<std::int64_t>(ceil_to<std::int64_t>(length / step), 1);
    // The floor of 0.5 applies to the disk but not to the step, which uses the radius as given.
    const float R = nan_max(r, 0.5f);
    for (std::int64_t i = 0; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const Vec2 c{p0.x + dx * t, p0.y + dy * t};
        // The conversions saturate, so a disk far outside gives an empty range here. Without the
        // clip to the picture the loops could run over billions of pixels.
        const std::int64_t c0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.x - R), 0);
        const std::int64_t c1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.x + R), std::int64_t{w} - 1);
        const std::int64_t r0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.y - R), 0);
        const std::int64_t r1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.y + R), std::int64_t{h} - 1);
        for (std::int64_t row = r0; row <= r1; ++row)
            for (std::int64_t col = c0; col <= c1; ++col) {
                const float fx = static_cast<float>(col) - c.x, fy = static_cast<float>(row) - c.y;
                // Compares squares, and a pixel exactly at the radius counts as covered. A centre
                // that is not a number fails the comparison and covers nothing.
                if (fx * fx + fy * fy <= R * R) mask[static_cast<std::size_t>(row * w + col)] = 1;
            }
    }
    return mask;
}

void mosaic(RgbaImage& img, const std::vector<Vec2>& pts, float radius, std::uint32_t cell_size) {
    // Sizes 0 to 4 act as 4, which also keeps the divisions of the grid away from zero.
    const std::uint32_t cell = cell_size < 5 ? 4 : cell_size;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(img.width) * img.height, 0);
    // Segments are joined by OR, so a pixel covered by several of them is still treated once.
    const auto add = [&](const std::vector<std::uint8_t>& m) {
        for (std::size_t i = 0; i < m.size(); ++i) mask[i] |= m[i];
    };
    if (pts.size() == 1) {
        const float R = nan_max(radius, 0.5f);
        add(segment_mask(img.width, img.height, pts[0], pts[0], R));  // two disks on one point
    } else {
        // Each neighbouring pair of points is a segment. With no points the condition fails at
        // once and the mask stays empty.
        for (std::size_t k = 0; k + 1 < pts.size(); ++k) add(segment_mask(img.width, img.height, pts[k], pts[k + 1], radius));
    }
    const RgbaImage snap = img;
    for (std::uint32_t cy = 0; cy * cell < img.height; ++cy)
        for (std::uint32_t cx = 0; cx * cell < img.width; ++cx) {
            const std::uint32_t x0 = cx * cell, y0 = cy * cell;
            // Cells at the right and bottom edge are cut to the picture, so they can be smaller
            // than the cell size.
            const std::uint32_t x1 = std::min(x0 + cell, img.width), y1 = std::min(y0 + cell, img.height);
            bool any = false;
            std::uint64_t sum[3] = {0, 0, 0};
            for (std::uint32_t y = y0; y < y1; ++y)
                for (std::uint32_t x = x0; x < x1; ++x) {
                    any |= mask[y * img.width + x] != 0;
                    for (int c = 0; c < 3; ++c) sum[c] += snap.at(x, y)[c];
                }
            // An untouched cell is left as it is, alpha included.
            if (!any) continue;
            // The average covers the whole cell, also the pixels outside the stroke, and it is
            // written to the covered ones alone.
            const std::uint64_t count = std::uint64_t{x1 - x0} * (y1 - y0);
            for (std::uint32_t y = y0; y < y1; ++y)
                for (std::uint32_t x = x0; x < x1; ++x)
                    if (mask[y * img.width + x]) {
                        // The integer division cuts the fraction off instead of rounding.
                        for (int c = 0; c < 3; ++c) img.at(x, y)[c] = static_cast<std::uint8_t>(sum[c] / count);
                        img.at(x, y)[3] = 255;
                    }
        }
}

void stamp(RgbaImage& img, const std::vector<Vec2>& pts, Vec2 offset, float radius, float softness) {
    const std::uint32_t w = img.width, h = img.height;
    // The radius is at least 2 and the softness is held to 0..0.9, so a soft brush keeps a core of
    // full weight: at 0.9 and radius 20 the core has radius 2.
    const float R = nan_max(radius, 2.0f);
    const float s = nan_clamp(softness, 0.0f, 0.9f);
    const float Rh = (1.0f - s) * R;
    std::vector<float> weight(static_cast<std::size_t>(w) * h, 0.0f);
    // Lays one round brush print into the weight map. No pixel of the picture changes until all
    // prints are in.
    const auto dab = [&](Vec2 c) {
        const std::int64_t c0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.x - R), 0);
        const std::int64_t c1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.x + R), std::int64_t{w} - 1);
        const std::int64_t r0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.y - R), 0);
        const std::int64_t r1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.y + R), std::int64_t{h} - 1);
        for (std::int64_t row = r0; row <= r1; ++row)
            for (std::int64_t col = c0; col <= c1; ++col) {
                const float fx = static_cast<float>(col) - c.x, fy = static_cast<float>(row) - c.y;
                const float d = std::sqrt(fx * fx + fy * fy);
                // Written as a negation so that a distance that is not a number is left out too.
                if (!(d <= R)) continue;
                float wgt;
                // When core and brush are practically the same size there is no soft ring. Taking
                // this branch first also avoids dividing by R - Rh = 0 below.
                if (Rh + 0.0001f >= R || d <= Rh) {
                    wgt = 1.0f;
                } else {
                    const float t = std::clamp((R - d) / (R - Rh), 0.0f, 1.0f);
                    // A smooth step from 1 at the core to 0 at the rim, level at both ends: t =
                    // 0.5 gives (3 - 1) x 0.25 = 0.5.
                    wgt = (3.0f - 2.0f * t) * (t * t);
                }
                float& cur = weight[static_cast<std::size_t>(row * w + col)];
                // Overlapping prints keep the largest weight instead of adding up, so slow or
                // dense strokes are no stronger than a single print.
                cur = std::max(cur, wgt);
            }
    };
    if (pts.size() == 1) {
        dab(pts[0]);
    } else {
        for (std::size_t k = 0; k + 1 < pts.size(); ++k) {
            const Vec2 p0 = pts[k], p1 = pts[k + 1];
            const float dx = p1.x - p0.x, dy = p1.y - p0.y;
            // Prints lie 0.35 of the radius apart, closer than the disks of the other brushes. At
            // the smallest radius the step would be 0.7 and is raised to 1.
            const float step = nan_max(0.35f * R, 1.0f);
            const std::int64_t n =
                std::max<std::int64_t>(ceil_to<std::int64_t>(std::sqrt(dx * dx + dy * dy) / step), 1);
            for (std::int64_t i = 0; i <= n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n);
                dab({p0.x + dx * t, p0.y + dy * t});
            }
        }
    }
    // Sources are read from this copy, so pixels already stamped never feed back into the stroke.
    const RgbaImage snap = img;
    // The offset is rounded to 32 bits but kept in 64, so adding a pixel position to a saturated
    // value cannot overflow.
    const std::int64_t sdx = round_to<std::int32_t>(offset.x), sdy = round_to<std::int32_t>(offset.y);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const float wgt = weight[static_cast<std::size_t>(y) * w + x];
            if (!(wgt > 0.0f)) continue;
            const std::int64_t sx = x + sdx, sy = y + sdy;
            // Where the source lies outside the picture, the destination keeps its value whatever
            // the weight.
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            const std::uint8_t* src = snap.at(static_cast<std::uint32_t>(sx), static_cast<std::uint32_t>(sy));
            std::uint8_t* dst = img.at(x, y);
            // Nearly full weight counts as full and copies all four bytes. Below it the three
            // colours are mixed and the pixel becomes opaque, so the source's alpha is carried
            // over in this branch alone.
            if (wgt >= 0.999f) {
                std::memcpy(dst, src, 4);
            } else {
                for (int c = 0; c < 3; ++c) {
                    const float v = round_half_away(static_cast<float>(dst[c]) * (1.0f - wgt) + static_cast<float>(src[c]) * wgt);
                    dst[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
                }
                dst[3] = 255;
            }
        }
}

}  // namespace reference

TEST(BrushReferenceTest, SameCoverageAndPixelsAsThePlainRules) {
    // A fixed seed, so a failing round number shown in the trace can be run again. Adding or
    // moving a draw from the generator changes all later rounds.
    std::mt19937 rng(20240611);
    // The ranges reach past what is valid on purpose: points lie up to 40 and more outside the
    // picture, radii go down to 0, and softness passes both of its limits.
    std::uniform_real_distribution<float> coord(-40.0f, 170.0f);
    std::uniform_real_distribution<float> size(0.0f, 30.0f);
    std::uniform_real_distribution<float> unit(-0.2f, 1.1f);
    const std::uint32_t w = 131, h = 97;  // more than one tile each way, ragged edges
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        // One to five points, so the single dot comes up as well as longer strokes.
        std::vector<Vec2> pts(1 + rng() % 5);
        for (auto& p : pts) p = {coord(rng), coord(rng)};
        const float r = size(rng);

        CoverageMask mask(w, h);
        // With a single point, front and back are the same, which tests the segment of length 0
        // too.
        rasterize_segment_mask(mask, pts[0], pts.back(), r);
        const auto ref = reference::segment_mask(w, h, pts[0], pts.back(), r);
        // Differences are counted and checked once; an assertion per pixel could print thousands
        // of lines for one bad round.
        std::size_t mismatches = 0;
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) mismatches += mask.covered(x, y) != (ref[y * w + x] != 0);
        EXPECT_EQ(mismatches, 0u);

        const RgbaImage start = testing::make_rgba(w, h);
        // Cell sizes 0 to 39 include those below the minimum of 4.
        const std::uint32_t cell = rng() % 40;
        RgbaImage got = start, want = start;
        apply_mosaic_stroke(got, pts, r, cell);
        reference::mosaic(want, pts, r, cell);
        EXPECT_EQ(changed(got, want).size(), 0u) << "mosaic, cell " << cell;

        // Offsets run from -100 to 110, so some strokes find many of their sources outside the
        // picture.
        const Vec2 offset{coord(rng) - 60.0f, coord(rng) - 60.0f};
        const float softness = unit(rng);
        // Both pictures go back to the start, so a difference in the mosaic cannot carry over into
        // the stamp's result.
        got = start;
        want = start;
        // The stroke stores here the pixels it overwrites. Restoring must give back the exact
        // bytes, including alpha, which stamping may have changed.
        PixelPatch patch;
        apply_stamp_stroke(got, pts, offset, r, softness, &patch);
        reference::stamp(want, pts, offset, r, softness);
        EXPECT_EQ(changed(got, want).size(), 0u) << "stamp";
        // The saved pixels take the stroke back.
        patch.restore(got);
        EXPECT_EQ(got.pixels, start.pixels);
    }
}

// ---------------------------------------------------------------------------------------------
// Flatten

TEST(FlattenTest, EmptyListIsThePlainCopy) {
    const RgbaImage src = testing::make_rgba(9, 7);  // some pixels see-through
    // The picture takes over the pixels it is given, so it gets a copy and the original stays for
    // the comparison.
    const RgbaImage out = flatten_annotations(picture_from_rgba(RgbaImage(src)), {}, nullptr);
    EXPECT_EQ(out.width, 9u);
    EXPECT_EQ(out.height, 7u);
    EXPECT_EQ(out.pixels, src.pixels);
}

TEST(FlattenTest, DeepPicturesBecomeEightBit) {
    for (const SampleType sample : {SampleType::U16, SampleType::F32}) {
        SCOPED_TRACE(static_cast<int>(sample));
        const Picture deep = testing::make_picture(6, 5, PixelLayout::Rgb, sample);
        const std::vector<Annotation> marks{LineMark{{0, 0}, {5, 0}, {1, 2, 3, 255}, 1}};
        const RgbaImage out = flatten_annotations(deep, marks, nullptr);
        // Fatal on failure, since the pixel reads below need a buffer of the full size.
        ASSERT_EQ(out.pixels.size(), 6u * 5 * 4);
        const RgbaImage plain = rgba8_copy(deep);
        EXPECT_EQ(pixel(out, 3, 0), (Color{1, 2, 3, 255}));
        // Away from the line the result must equal the plain 8-bit conversion, so flattening and
        // conversion cannot disagree about how deep samples are reduced.
        EXPECT_EQ(pixel(out, 3, 3), pixel(plain, 3, 3));
        EXPECT_EQ(pixel(out, 3, 3).a, 255);  // no alpha in the picture: opaque
    }
}

// Marks are drawn in list order whatever their kind: a later mosaic pixelates an earlier pen
// stroke, a later pen stroke lies over an earlier mosaic.
TEST(FlattenTest, KindsInterleaveInListOrder) {
    // On a black picture any other value comes from the pen, which makes the cell averages easy to
    // work out.
    const Picture working = picture_from_rgba(solid(40, 40, {0, 0, 0, 255}));
    const Annotation pen = FreehandMark{{{0, 20}, {39, 20}}, {255, 255, 255, 255}, 2.0f};  // rows 19..21
    const Annotation mosaic = MosaicMark{{{20, 20}}, 3.0f, 10};  // cell x 20..29, y 20..29
    const Annotation memo = TextMemoMark{"memo", {2, 2}, {255, 0, 0, 255}, 12, true};

    const std::vector<Annotation> pen_then_mosaic{pen, mosaic, memo};
    const RgbaImage a = flatten_annotations(working, pen_then_mosaic, nullptr);
    // Cell (2, 2) holds rows 20 and 21 of the pen (20 of its 100 pixels white): 255·20/100 = 51.
    EXPECT_EQ(pixel(a, 20, 20), (Color{51, 51, 51, 255}));
    // Cell (2, 1) holds row 19 of it: 255·10/100 = 25.
    EXPECT_EQ(pixel(a, 20, 19), (Color{25, 25, 25, 255}));
    EXPECT_EQ(pixel(a, 30, 20), (Color{255, 255, 255, 255}));  // beyond the brush
    // Without a memo face the memo is left out and nothing else changes.
    EXPECT_EQ(pixel(a, 3, 3), (Color{0, 0, 0, 255}));

    const std::vector<Annotation> mosaic_then_pen{mosaic, pen};
    // In this order the mosaic averages a cell that is still black and leaves it black, and the
    // pen then lies over it at full white. Pixel (20, 22) is under the mosaic brush but below the
    // pen's rows, so it shows that no white got into the cell.
    const RgbaImage b = flatten_annotations(working, mosaic_then_pen, nullptr);
    EXPECT_EQ(pixel(b, 20, 20), (Color{255, 255, 255, 255}));
    EXPECT_EQ(pixel(b, 20, 22), (Color{0, 0, 0, 255}));
}

TEST(FlattenTest, WorkingPictureAndMarksStayAsTheyWere) {
    const Picture working = picture_from_rgba(solid(10, 10, {9, 9, 9, 255}));
    // A copy of the bytes themselves, so a change made in place would be seen.
    const auto bytes_before = *working.bytes;
    const std::vector<Annotation> marks{MosaicMark{{{5, 5}}, 4.0f, 4}, LineMark{{0, 0}, {9, 9}, {255, 0, 0, 255}, 2}};
    (void)flatten_annotations(working, marks, nullptr);
    EXPECT_EQ(*working.bytes, bytes_before);
}

// ---------------------------------------------------------------------------------------------
// Display texture

class DisplayTextureTest : public ::testing::Test {
protected:
    void SetUp() override { show(testing::make_rgba(70, 50)); }

    // The size is read before the pixels are moved away. Assigning a new picture also drops the
    // old one together with its texture.
    void show(RgbaImage img) {
        LoadedImage li;
        li.width = img.width;
        li.height = img.height;
        li.image = picture_from_rgba(std::move(img));
        state.current_image = std::move(li);
    }
    // What the display should show: the working picture with the pixel marks, drawn from scratch.
    RgbaImage expected() const {
        // Always a full redraw from the working picture, with no memory of earlier calls. That
        // makes it a fair measure for any incremental update.
        RgbaImage out = rgba8_copy(state.current_image->image);
        for (const Annotation& m : state.edits)
            if (changes_pixels(m)) draw_annotation(out, m, nullptr);
        return out;
    }
    void expect_shown() {
        ASSERT_FALSE(gui.uploads.empty());
        // Looks at the latest upload only, so a rebuild that wrongly uploads nothing is caught
        // when the expected picture has changed since.
        const auto& up = gui.uploads.back();
        EXPECT_EQ(up.name, "display_image");
        EXPECT_EQ(up.format, TexelFormat::Rgba8);
        const RgbaImage want = expected();
        ASSERT_EQ(up.width, want.width);
        ASSERT_EQ(up.height, want.height);
        EXPECT_EQ(up.pixels, want.pixels);
        // The fake hands out ids in sequence, so the last one given is next_id - 1. The shown
        // picture must hold that texture and not an older one.
        EXPECT_EQ(state.current_image->texture.id(), gui.next_id - 1);
    }

    testing::FakeGui gui;  // outlives the state's textures
    AppState state;
};

TEST_F(DisplayTextureTest, ShowsThePixelMarksInOrderAndSkipsOverlays) {
    const auto bytes_before = *state.current_image->image.bytes;
    // The mosaic and the stamp change pixels; the line and the memo are overlays. The stamp reads
    // from (18, 28), near the stroke of the mosaic, so the order of the two can matter.
    state.edits = {MosaicMark{{{10, 10}, {60, 40}}, 6.0f, 5},
                   LineMark{{0, 0}, {69, 49}, {255, 0, 0, 255}, 5},
                   StampMark{{{30, 25}}, {-12, 3}, 8.0f, 0.4f},
                   TextMemoMark{"x", {5, 5}, {0, 0, 255, 255}, 20, true}};
    rebuild_display_texture(state, gui);
    expect_shown();
    // The line is not in the texture; the working picture is unchanged.
    EXPECT_EQ(*state.current_image->image.bytes, bytes_before);
    // The fake keeps count of textures not yet released, and one rebuild may leave just one.
    EXPECT_EQ(gui.live.size(), 1u);
}

TEST_F(DisplayTextureTest, FollowsEveryChangeOfTheList) {
    const Annotation m1 = MosaicMark{{{10, 10}, {40, 12}}, 5.0f, 5};
    const Annotation s1 = StampMark{{{20, 20}, {30, 30}}, {8, -4}, 6.0f, 0.5f};
    const Annotation m2 = MosaicMark{{{15, 30}, {50, 30}}, 4.0f, 4};
    const Annotation s2 = StampMark{{{25, 15}}, {-10, 10}, 9.0f, 0.0f};
    // Each row is the whole list of marks at that moment. The rows follow appending, undo, redo
    // and erasing, the cases in which work done earlier can be kept or has to be thrown away.
    const std::vector<std::vector<Annotation>> steps = {
        {},
        {m1},                  // appended
        {m1, s1},              // appended
        {m1, s1, m2, s2},      // two appended
        {m1, s1, m2},          // the newest taken back
        {m1, s1, m2, s2},      // and brought back
        {s1, m2, s2},          // the oldest erased: drawn again from the start
        {s1, m2, s2, m1},      // it comes back at the end, above the others
        {s1, m2, s2, m1, LineMark{{0, 0}, {9, 9}, {1, 1, 1, 255}, 1}},  // overlays change nothing
        {},
    };
    // State and renderer carry over from row to row, so the order matters: each rebuild starts
    // from what the row before left behind.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        state.edits = steps[i];
        rebuild_display_texture(state, gui);
        expect_shown();
    }
}

TEST_F(DisplayTextureTest, ANewWorkingPictureStartsAfresh) {
    state.edits = {MosaicMark{{{10, 10}, {40, 12}}, 5.0f, 5}};
    rebuild_display_texture(state, gui);
    // The marks are equal to those before, so comparing the lists alone would not reveal the
    // change. The new picture is also narrower, and the stroke up to x = 40 now runs past its
    // right edge.
    show(testing::make_rgba(30, 60));  // another picture under the same marks
    rebuild_display_texture(state, gui);
    expect_shown();
    EXPECT_EQ(state.current_image->width, 30u);
    EXPECT_EQ(state.current_image->height, 60u);
}

TEST_F(DisplayTextureTest, DeepPicturesAreShownAsEightBit) {
    for (const SampleType sample : {SampleType::U16, SampleType::F32}) {
        SCOPED_TRACE(static_cast<int>(sample));
        LoadedImage li;
        li.image = testing::make_picture(33, 21, PixelLayout::GrayAlpha, sample);
        li.width = 33;
        li.height = 21;
        state.current_image = std::move(li);
        // Both brushes work on the 8-bit version here. The stamp's source, (14, 12), lies in the
        // mosaic's path, so an error in the first mark would spread to the second.
        state.edits = {MosaicMark{{{10, 10}, {25, 12}}, 4.0f, 5}, StampMark{{{20, 8}}, {-6, 4}, 5.0f, 0.2f}};
        rebuild_display_texture(state, gui);
        expect_shown();
    }
}

TEST_F(DisplayTextureTest, LargePicturesAreScaledForTheRenderer) {
    // The renderer takes at most 35 per side, so 70 x 50 is halved to 35 x 25 and keeps its
    // proportions.
    gui.max_side = 35;
    state.edits = {MosaicMark{{{10, 10}}, 5.0f, 5}};
    rebuild_display_texture(state, gui);
    ASSERT_EQ(gui.uploads.size(), 1u);
    EXPECT_EQ(gui.uploads[0].width, 35u);
    EXPECT_EQ(gui.uploads[0].height, 25u);
    EXPECT_EQ(state.current_image->width, 70u);  // the picture keeps its own size
}

TEST_F(DisplayTextureTest, NoShownPicture) {
    state.current_image.reset();
    // Marks without a picture: there is nothing to draw them on, and the rebuild must return
    // before it reads the missing picture.
    state.edits = {MosaicMark{{{10, 10}}, 5.0f, 5}};
    rebuild_display_texture(state, gui);
    EXPECT_TRUE(gui.uploads.empty());
}

}  // namespace
}  // namespace pelmora
