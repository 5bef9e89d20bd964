/*
 * Paints icons into a RecordingPainter and examines the recorded calls instead of pixels.
 * Positions are measured in a unit u, 0.42 of the square's side, from the centre of the rectangle,
 * while stroke widths and the help icon's text size are in points and must not grow with it. Some
 * tests run over every icon index below kIconCount; the others pin down the shape, colours or call
 * order of single icons. Reordering an icon's paint calls can therefore fail a test even when the
 * picture looks the same.
 */
#include "ui/icons.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/recording_painter.h"

namespace pelmora {
namespace {

using testing::CircleCall;
using testing::LineCall;
using testing::PolylineCall;
using testing::RecordingPainter;
using testing::RectCall;
using testing::TextCall;

// The channels differ from one another, so a mixed-up channel shows when a recorded colour is
// compared with it.
constexpr Color kInk{10, 20, 30, 255};

RecordingPainter paint(Icon icon, ScreenRect r, Color k = kInk) {
    RecordingPainter p;
    paint_icon(p, icon, r, k);
    return p;
}

// Starts from an inside-out box that the first call replaces. With no calls it stays inside out
// and would satisfy any "stays within" check, so callers first make sure that something was
// painted.
ScreenRect bounds_of(const RecordingPainter& p, bool with_strokes) {
    ScreenRect b{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const auto& call : p.calls) {
        ScreenRect c = testing::paint_bounds(call);
        if (!with_strokes) {
            // Geometry only: take the stroke padding back out.
            float pad = 0;
            // A call holds one kind, so at most one of these matches; for other kinds, such as
            // text, the padding stays 0. Half the width is taken because a stroke lies evenly on
            // both sides of its line.
            if (auto* l = std::get_if<LineCall>(&call)) pad = l->width / 2;
            if (auto* l = std::get_if<PolylineCall>(&call)) pad = l->width / 2;
            if (auto* l = std::get_if<CircleCall>(&call)) pad = l->width / 2;
            if (auto* l = std::get_if<RectCall>(&call)) pad = l->stroke.width / 2;
            c = c.grown(-pad);
        }
        b.min.x = std::min(b.min.x, c.min.x);
        b.min.y = std::min(b.min.y, c.min.y);
        b.max.x = std::max(b.max.x, c.max.x);
        b.max.y = std::max(b.max.y, c.max.y);
    }
    return b;
}

// Every drawing, in the toolbar's square and in the empty screen's, stays within one unit of
// the centre, is not empty, and keeps its stroke widths in points.
class IconBoundsTest : public ::testing::TestWithParam<std::tuple<int, float>> {};

TEST_P(IconBoundsTest, StaysWithinOneUnit) {
    // The index is cast straight to an Icon, which relies on the enumerators running from 0 to
    // kIconCount - 1 without gaps.
    const auto [index, side] = GetParam();
    const Icon icon = static_cast<Icon>(index);
    const ScreenRect r{{100, 50}, {100 + side, 50 + side}};
    const RecordingPainter p = paint(icon, r);
    // Must stop the test here: the bounds of an empty recording would pass all four checks below.
    ASSERT_FALSE(p.calls.empty());
    // 8.4 for the side of 20 and 15.96 for 38.
    const float u = 0.42f * side;
    const Vec2 c = r.centre();
    const ScreenRect b = bounds_of(p, false);
    constexpr float eps = 1e-3f;
    EXPECT_GE(b.min.x, c.x - u - eps);
    EXPECT_GE(b.min.y, c.y - u - eps);
    EXPECT_LE(b.max.x, c.x + u + eps);
    EXPECT_LE(b.max.y, c.y + u + eps);
}

// Range leaves out its end, so kIconCount itself is never cast; each icon runs once per side
// length.
INSTANTIATE_TEST_SUITE_P(AllIcons, IconBoundsTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(kIconCount)),
                                            ::testing::Values(20.0f, 38.0f)));

// Widths of strokes, in call order: points, whatever the size of the rectangle.
std::vector<float> stroke_widths(const RecordingPainter& p) {
    std::vector<float> out;
    for (const auto& call : p.calls) {
        if (auto* l = std::get_if<LineCall>(&call)) out.push_back(l->width);
        if (auto* l = std::get_if<PolylineCall>(&call)) out.push_back(l->width);
        if (auto* l = std::get_if<CircleCall>(&call)) out.push_back(l->width);
        // A rectangle without an outline still adds its width of 0, so the list keeps one entry
        // per shape.
        if (auto* l = std::get_if<RectCall>(&call)) out.push_back(l->stroke.width);
    }
    return out;
}

// Whole lists are compared, so an icon must also make the same stroked calls in the same order at
// both sizes, not merely use the same widths.
TEST(IconGeometry, StrokesDoNotScale) {
    for (std::size_t i = 0; i < kIconCount; ++i) {
        const Icon icon = static_cast<Icon>(i);
        EXPECT_EQ(stroke_widths(paint(icon, {{0, 0}, {20, 20}})), stroke_widths(paint(icon, {{0, 0}, {38, 38}})))
            << "icon " << i;
    }
    EXPECT_EQ(stroke_widths(paint(Icon::StrokeOptions, {{0, 0}, {20, 20}})), (std::vector<float>{1.2f, 2.4f, 3.8f}));
}

TEST(IconGeometry, OpenSpansItsUnits) {
    for (auto [side, u] : {std::pair{20.0f, 8.4f}, std::pair{38.0f, 15.96f}}) {
        const RecordingPainter p = paint(Icon::Open, {{0, 0}, {side, side}});
        const auto paths = p.all<PolylineCall>();
        ASSERT_EQ(paths.size(), 1u);
        // Six corners, with the first repeated at the end to close the outline.
        EXPECT_EQ(paths[0].points.size(), 7u);
        EXPECT_EQ(paths[0].points.front(), paths[0].points.back());  // the outline closes
        EXPECT_FLOAT_EQ(paths[0].width, 1.55f);
        const ScreenRect b = bounds_of(p, false);
        const float c = side / 2;
        EXPECT_NEAR(b.min.x, c - u, 1e-4f);
        EXPECT_NEAR(b.max.x, c + u, 1e-4f);
        // The outline is not centred vertically: it reaches 0.7 units up and 0.75 down. At side 20
        // that is from 4.12 to 16.3.
        EXPECT_NEAR(b.min.y, c - 0.7f * u, 1e-4f);
        EXPECT_NEAR(b.max.y, c + 0.75f * u, 1e-4f);
    }
}

// Both rectangles have their centre at (20, 10) and a height of 20, so the points must coincide. A
// unit taken from the width would be 16.8 for the wide one instead of 8.4.
TEST(IconGeometry, AWideRectangleTakesItsUnitFromTheHeight) {
    const RecordingPainter wide = paint(Icon::Open, {{0, 0}, {40, 20}});
    const RecordingPainter square = paint(Icon::Open, {{10, 0}, {30, 20}});
    const auto a = wide.all<PolylineCall>()[0].points;
    const auto b = square.all<PolylineCall>()[0].points;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-4f);
        EXPECT_NEAR(a[i].y, b[i].y, 1e-4f);
    }
}

// The arcs' first points, where the barbs sit, in units from the centre.
TEST(IconGeometry, ArcArrowsStartWhereTheirBarbsAre) {
    struct Row {
        Icon icon;
        std::size_t points;
        // Measured from the icon's centre, while the two barbs below are offsets from this point.
        Vec2 p0;
        Vec2 barb1, barb2;
    };
    const Row rows[] = {
        {Icon::Reset, 16, {0.6447f, -0.2726f}, {-0.4f, -0.15f}, {0.05f, -0.45f}},
        {Icon::RotateLeft, 14, {-0.4002f, -0.5498f}, {0.45f, -0.05f}, {0.05f, -0.45f}},
        {Icon::RotateRight, 14, {0.4227f, -0.5327f}, {-0.45f, -0.05f}, {-0.05f, -0.45f}},
    };
    // Choosing u and deriving the side from it, about 23.8, makes dividing by u give back the
    // table's units.
    const float u = 10.0f;  // a square of side 10 / 0.42
    const ScreenRect r{{0, 0}, {u / 0.42f, u / 0.42f}};
    const Vec2 c = r.centre();
    for (const Row& row : rows) {
        const RecordingPainter p = paint(row.icon, r);
        const auto paths = p.all<PolylineCall>();
        const auto lines = p.all<LineCall>();
        ASSERT_EQ(paths.size(), 1u);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(paths[0].points.size(), row.points);
        const Vec2 first = paths[0].points.front();
        EXPECT_NEAR((first.x - c.x) / u, row.p0.x, 1e-4f);
        EXPECT_NEAR((first.y - c.y) / u, row.p0.y, 1e-4f);
        // Compared exactly, since the barb has to start on the arc's own first point and not on
        // one computed a second time.
        EXPECT_EQ(lines[0].a, first);
        EXPECT_NEAR((lines[0].b.x - first.x) / u, row.barb1.x, 1e-4f);
        EXPECT_NEAR((lines[0].b.y - first.y) / u, row.barb1.y, 1e-4f);
        EXPECT_NEAR((lines[1].b.x - first.x) / u, row.barb2.x, 1e-4f);
        EXPECT_NEAR((lines[1].b.y - first.y) / u, row.barb2.y, 1e-4f);
    }
}

// The ring scales with the square, its radius going from 7.14 at side 20 to 35.7 at side 100, but
// the character stays at 13.5 points and sits half a point below the centre at all three sizes.
TEST(IconGeometry, HelpQuestionMarkKeepsItsSize) {
    for (float side : {20.0f, 38.0f, 100.0f}) {
        const RecordingPainter p = paint(Icon::Help, {{0, 0}, {side, side}});
        const auto texts = p.all<TextCall>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "?");
        EXPECT_FLOAT_EQ(texts[0].size, 13.5f);
        EXPECT_EQ(texts[0].anchor, TextAnchor::Centre);
        EXPECT_EQ(texts[0].at, (Vec2{side / 2, side / 2 + 0.5f}));
        EXPECT_EQ(texts[0].color, kInk);
        const auto rings = p.all<CircleCall>();
        ASSERT_EQ(rings.size(), 1u);
        EXPECT_NEAR(rings[0].radius, 0.85f * 0.42f * side, 1e-4f);
    }
}

// The highlighter's bar and the mosaic's cell outlines keep their colours whatever the ink.
TEST(IconGeometry, FixedColoursIgnoreTheInk) {
    const Color grey{78, 86, 102, 255};
    const RecordingPainter h = paint(Icon::Highlighter, {{0, 0}, {20, 20}}, grey);
    const auto lines = h.all<LineCall>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, (Color{245, 200, 0, 255}));
    EXPECT_FLOAT_EQ(lines[0].width, 2.5f);
    // The icon's other part does follow the ink, so the bar's fixed colour is not just the painter
    // ignoring the argument.
    EXPECT_EQ(h.all<PolylineCall>()[0].color, grey);

    const RecordingPainter m = paint(Icon::Mosaic, {{0, 0}, {20, 20}}, grey);
    const auto cells = m.all<RectCall>();
    ASSERT_EQ(cells.size(), 9u);
    for (std::size_t n = 0; n < cells.size(); ++n) {
        // Row and column of a 3 by 3 board. Cells with an even sum are filled with the ink and
        // have no outline; the rest are outlined only. Cell 5 is row 1, column 2, sum 3, so it is
        // outlined.
        const std::size_t i = n / 3, j = n % 3;
        if ((i + j) % 2 == 0) {
            EXPECT_EQ(cells[n].fill, grey) << n;
            EXPECT_EQ(cells[n].stroke.width, 0.0f) << n;
        } else {
            EXPECT_EQ(cells[n].fill.a, 0) << n;
            EXPECT_EQ(cells[n].stroke, (Stroke{0.7f, {190, 190, 190, 255}})) << n;
        }
        EXPECT_EQ(cells[n].corner_radius, 0.0f);
    }
    // Row by row from the top, each from the left: the middle cell is the fifth.
    const float u = 8.4f;
    // The middle cell is 0.55 units wide around the centre (10, 10), so its left edge is at 7.69
    // and its bottom at 12.31. This fixes the painting order as well as the size.
    EXPECT_NEAR(cells[4].r.min.x, 10 - 0.275f * u, 1e-4f);
    EXPECT_NEAR(cells[4].r.max.y, 10 + 0.275f * u, 1e-4f);
}

}  // namespace
}  // namespace pelmora
