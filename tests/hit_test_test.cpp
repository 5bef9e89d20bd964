/*
 * Checks the geometry that decides whether a point touches an annotation. The distance from a
 * point to a segment is tested first, on its own; the later tables put marks of different kinds
 * through hit_test_annotation, mostly in pairs of points just inside and just outside the reach.
 * The run() helper takes such a table and names the failing row. Bounds count as hits, so changing
 * a comparison from inclusive to exclusive breaks rows here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/hit_test.h"

namespace pelmora {
namespace {

// The expected values follow from right triangles: (13, 4) lies past the end (10, 0), 3 across and
// 4 down, hence 5. For the diagonal the foot is (5, 5), which is 5 away on both axes, hence the
// root of 50. Coinciding ends have no direction to project on, so they need their own rows.
TEST(DistanceToSegmentTest, Cases) {
    struct Case {
        const char* name;
        Vec2 p, a, b;
        float expected;
    };
    const Case cases[] = {
        {"perpendicular foot inside", {5, 3}, {0, 0}, {10, 0}, 3.0f},
        {"beyond the far end measures to that end", {13, 4}, {0, 0}, {10, 0}, 5.0f},
        {"before the near end measures to that end", {-3, -4}, {0, 0}, {10, 0}, 5.0f},
        {"on the segment", {7, 0}, {0, 0}, {10, 0}, 0.0f},
        {"coinciding ends measure from the first point", {3, 4}, {0, 0}, {0, 0}, 5.0f},
        {"nearly coinciding ends count as a point", {3, 4}, {0, 0}, {0.0005f, 0}, 5.0f},
        {"diagonal", {0, 10}, {0, 0}, {10, 10}, std::sqrt(50.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(distance_to_segment(c.p, c.a, c.b), c.expected, 1e-4f);
    }
}

// The squares of these differences pass the float range; the distance does not.
TEST(DistanceToSegmentTest, HugeCoordinatesDoNotOverflow) {
    // The tolerances look large but are only a few steps between neighbouring floats at these
    // magnitudes.
    EXPECT_NEAR(distance_to_segment({2e30f, 0}, {0, 0}, {0, 0}), 2e30f, 1e24f);
    EXPECT_NEAR(distance_to_segment({3e20f, 4e20f}, {0, 0}, {0, 0}), 5e20f, 1e14f);
}

struct HitCase {
    const char* name;
    Annotation mark;
    Vec2 p;
    // Added to the mark's own reach, such as half its stroke width or its radius.
    float tol;
    bool hit;
};

// The trace adds the row's name to a failure, and EXPECT lets the rows after it still run.
void run(const std::vector<HitCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hit_test_annotation(c.mark, c.p, c.tol), c.hit);
    }
}

// Strokes are hit up to tol plus half the width: 6 + 4/2 = 8, so (10, 18) touches a dot at (10,
// 10) and 18.01 does not. Mosaic and stamp marks use their full radius instead, 20 + 6 = 26 for
// the mosaic. Marks without points must miss even with a tolerance of 100.
TEST(HitTestAnnotationTest, StrokesAndLines) {
    const Color red{255, 0, 0, 255};
    run({
        {"freehand without points is never hit", FreehandMark{{}, red, 4}, {0, 0}, 100, false},
        {"freehand dot within tol + width/2", FreehandMark{{{10, 10}}, red, 4}, {10, 18}, 6, true},
        {"freehand dot just beyond", FreehandMark{{{10, 10}}, red, 4}, {10, 18.01f}, 6, false},
        {"freehand second segment", FreehandMark{{{0, 0}, {10, 0}, {10, 10}}, red, 2}, {12, 5}, 1, true},
        {"freehand far from every segment", FreehandMark{{{0, 0}, {10, 0}, {10, 10}}, red, 2}, {5, 5}, 1, false},
        {"line near its middle", LineMark{{0, 0}, {100, 0}, red, 4}, {50, 8}, 6, true},
        {"line beyond its end, not on the infinite line", LineMark{{0, 0}, {100, 0}, red, 4}, {110, 0}, 6, false},
        {"arrow shaft", ArrowMark{{0, 0}, {100, 0}, red, 4}, {100, 8}, 6, true},
        {"arrow head is not tested", ArrowMark{{0, 0}, {100, 0}, red, 4}, {90, 10}, 1, false},
        {"mosaic radius counts, no width", MosaicMark{{{0, 0}, {100, 0}}, 20, 18}, {50, 26}, 6, true},
        {"mosaic just beyond radius + tol", MosaicMark{{{0, 0}, {100, 0}}, 20, 18}, {50, 26.1f}, 6, false},
        {"stamp single point", StampMark{{{5, 5}}, {10, 10}, 3, 0.5f}, {5, 9}, 1, true},
        {"stamp without points", StampMark{{}, {10, 10}, 3, 0.5f}, {5, 5}, 100, false},
    });
}

// Only the outline counts, so the middle of a shape misses. The rectangle's band reaches 6 + 4/2 =
// 8 from an edge, whichever corner was drawn first. For the ellipse, q is the distance from the
// centre scaled by the radii, 1 on the outline: x = 108 gives 58/50 = 1.16, just within 8/50, and
// 108.1 gives 1.162, beyond it.
TEST(HitTestAnnotationTest, Outlines) {
    const Color red{255, 0, 0, 255};
    run({
        {"rect inside is no hit", RectMark{{0, 0}, {100, 100}, red, 4}, {50, 50}, 6, false},
        {"rect on its edge", RectMark{{0, 0}, {100, 100}, red, 4}, {50, 100}, 6, true},
        {"rect drawn backwards, left edge", RectMark{{100, 100}, {0, 0}, red, 4}, {-8, 50}, 6, true},
        {"rect bound included", RectMark{{0, 0}, {100, 100}, red, 4}, {50, -8}, 6, true},
        {"rect just outside the band", RectMark{{0, 0}, {100, 100}, red, 4}, {50, -8.01f}, 6, false},
        {"ellipse centre is no hit", EllipseMark{{0, 0}, {100, 100}, red, 4}, {50, 50}, 6, false},
        {"ellipse on the outline", EllipseMark{{0, 0}, {100, 100}, red, 4}, {100, 50}, 1, true},
        {"circle band is exact: q = 1 + 8/50", EllipseMark{{0, 0}, {100, 100}, red, 4}, {108, 50}, 6, true},
        {"circle just beyond the band", EllipseMark{{0, 0}, {100, 100}, red, 4}, {108.1f, 50}, 6, false},
        // A flat ellipse (ry below 1) is tested with ry = 1: q at (0, 1.5) from the centre is 1.5,
        // |1.5 − 1| = 0.5 ≤ (0 + 1)/1.
        {"flat ellipse uses ry = 1", EllipseMark{{-50, 0}, {50, 0.5f}, red, 2}, {0, 1.75f}, 0, true},
        {"flat ellipse beyond", EllipseMark{{-50, 0}, {50, 0.5f}, red, 2}, {0, 2.3f}, 0, false},
    });
}

TEST(HitTestAnnotationTest, MemoBox) {
    const Color red{255, 0, 0, 255};
    // Position and size stay fixed, so the text alone changes the box from row to row.
    const auto memo = [&](std::string text) { return TextMemoMark{std::move(text), {100, 100}, red, 20, true}; };
    // abc at (100, 100), S = 20, tol 6: 94 ≤ x ≤ 151 (max(45, 40) = 45 wide), 94 ≤ y ≤ 132.
    run({
        {"top-left bound", memo("abc"), {94, 94}, 6, true},
        {"right bound", memo("abc"), {151, 110}, 6, true},
        {"past the right bound", memo("abc"), {151.1f, 110}, 6, false},
        {"bottom bound", memo("abc"), {120, 132}, 6, true},
        {"past the bottom bound", memo("abc"), {120, 132.1f}, 6, false},
        {"left of the box", memo("abc"), {93.9f, 110}, 6, false},
        {"empty text keeps a 2S by 1.3S box", memo(""), {146, 132}, 6, true},
        {"empty text, beyond", memo(""), {146.1f, 110}, 6, false},
        // Two lines, the longer of 4 characters: 0.75·20·4 = 60 wide, 2·1.3·20 = 52 high.
        {"longest line sets the width", memo("ab\nabcd"), {166, 100}, 6, true},
        {"lines set the height", memo("ab\nabcd"), {110, 158}, 6, true},
        {"lines set the height, beyond", memo("ab\nabcd"), {110, 158.1f}, 6, false},
        // Hangul counts characters, not bytes: 3 syllables = 9 bytes, still 45 wide.
        {"characters, not bytes", memo("가나다"), {151.1f, 110}, 6, false},
        {"trailing line feed adds no line", memo("abc\n"), {120, 132.1f}, 6, false},
    });
}

// Comparisons with NaN are false, so a check that returns early on "too far" would let such a
// point through as a hit. The NaN is tried both in the tested point and in the mark's own points.
TEST(HitTestAnnotationTest, NotANumberNeverHits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Color red{255, 0, 0, 255};
    EXPECT_FALSE(hit_test_annotation(LineMark{{0, 0}, {10, 0}, red, 4}, {nan, 0}, 6));
    EXPECT_FALSE(hit_test_annotation(FreehandMark{{{nan, nan}}, red, 4}, {0, 0}, 6));
}

}  // namespace
}  // namespace pelmora
