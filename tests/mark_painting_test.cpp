/*
 * Checks how annotation marks become draw calls. The mark tests run paint_annotation through a
 * recording painter and compare the recorded calls with points mapped from picture to screen by
 * one shared helper, so position, zoom, minimum sizes and draw order are checked as plain numbers.
 * The long-path tests call polyline_cuts directly and check where a path is split and how many
 * points each piece holds. The last test draws a memo through the real Dear ImGui painter and
 * compares its vertices with the glyph in the font atlas.
 */
#include "ui/mark_painting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "support/imgui_headless.h"
#include "support/recording_painter.h"
#include "ui/fonts.h"
#include "ui/painter_imgui.h"

namespace pelmora {
namespace {

using testing::CircleCall;
using testing::CircleFilledCall;
using testing::LineCall;
using testing::PolylineCall;
using testing::RecordingPainter;
using testing::RectCall;
using testing::TextCall;

constexpr Color kRed{235, 45, 45, 255};
// Not zero, and different in x and y, so a mark that ignores the origin or swaps its axes lands on
// the wrong point.
const Vec2 kOrigin{100, 50};

RecordingPainter paint(const Annotation& mark, float scale) {
    RecordingPainter p;
    paint_annotation(p, mark, kOrigin, scale);
    return p;
}

// Maps a picture point to the screen: scale first, then shift by the origin. For example T({7, 3},
// 2) is (100 + 14, 50 + 6) = (114, 56).
Vec2 T(Vec2 p, float s) { return {kOrigin.x + s * p.x, kOrigin.y + s * p.y}; }

void expect_near(Vec2 got, Vec2 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

// ---- Strokes ---------------------------------------------------------------------------------

TEST(MarkPainting, StrokeWidthsFollowTheZoomButNeverGoBelowOnePoint) {
    // The expected width is the mark's width times the scale, raised to 1 when smaller: 3 * 1.5
    // gives 4.5, while 3 * 0.25 = 0.75 gives 1.
    struct Row {
        Annotation mark;
        float scale;
        float width;
    };
    const std::vector<Vec2> pts{{0, 0}, {10, 5}, {20, 0}};
    const Row rows[] = {
        {FreehandMark{pts, kRed, 3}, 0.2f, 1.0f},  // 0.6 raised to 1
        {FreehandMark{pts, kRed, 3}, 2.0f, 6.0f},
        {LineMark{{0, 0}, {9, 9}, kRed, 3}, 0.25f, 1.0f},
        {LineMark{{0, 0}, {9, 9}, kRed, 3}, 1.5f, 4.5f},
        {RectMark{{0, 0}, {9, 9}, kRed, 8}, 0.5f, 4.0f},
        {EllipseMark{{0, 0}, {9, 9}, kRed, 8}, 0.1f, 1.0f},
    };
    for (const Row& r : rows) {
        const RecordingPainter p = paint(r.mark, r.scale);
        // Stops the test here on a wrong count, because calls[0] is read below.
        ASSERT_EQ(p.calls.size(), 1u);
        std::visit(
            [&](const auto& c) {
                using C = std::decay_t<decltype(c)>;
                // Freehand and ellipse marks both arrive as polylines and a line mark as a line;
                // only the rectangle carries its width and colour inside a stroke.
                if constexpr (std::is_same_v<C, PolylineCall> || std::is_same_v<C, LineCall>) {
                    EXPECT_FLOAT_EQ(c.width, r.width) << r.scale;
                    EXPECT_EQ(c.color, kRed);
                } else if constexpr (std::is_same_v<C, RectCall>) {
                    EXPECT_FLOAT_EQ(c.stroke.width, r.width);
                    EXPECT_EQ(c.stroke.color, kRed);
                    // Zero alpha means the rectangle is an outline with nothing painted inside.
                    EXPECT_EQ(c.fill.a, 0);
                    EXPECT_EQ(c.corner_radius, 0.0f);
                } else {
                    // The visitor has to compile for each call type the recorder can hold, so a
                    // wrong type is reported at run time.
                    ADD_FAILURE() << "unexpected call";
                }
            },
            p.calls[0]);
    }
}

TEST(MarkPainting, FreehandIsAPathADotOrNothing) {
    const Color translucent{235, 45, 45, 95};  // a highlighter stroke stays translucent
    const RecordingPainter path = paint(FreehandMark{{{0, 0}, {10, 5}, {20, 0}}, translucent, 4}, 2.0f);
    const auto lines = path.all<PolylineCall>();
    ASSERT_EQ(lines.size(), 1u);
    // At scale 2 the points land on (100, 50), (120, 60) and (140, 50), all exact in float, so
    // they are compared without a tolerance.
    EXPECT_EQ(lines[0].points, (std::vector<Vec2>{T({0, 0}, 2), T({10, 5}, 2), T({20, 0}, 2)}));
    EXPECT_EQ(lines[0].color, translucent);

    const RecordingPainter dot = paint(FreehandMark{{{7, 3}}, kRed, 5}, 2.0f);
    const auto dots = dot.all<CircleFilledCall>();
    // Counts the calls of every type, so a one-point stroke may not send a polyline along with its
    // dot.
    ASSERT_EQ(dot.calls.size(), 1u);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0].centre, T({7, 3}, 2));
    EXPECT_FLOAT_EQ(dots[0].radius, 5.0f);  // half the 10-point width

    EXPECT_TRUE(paint(FreehandMark{{}, kRed, 5}, 2.0f).calls.empty());
}

TEST(MarkPainting, LineGoesFromStartToEnd) {
    const auto lines = paint(LineMark{{5, 6}, {50, 60}, kRed, 2}, 3.0f).all<LineCall>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].a, T({5, 6}, 3));
    EXPECT_EQ(lines[0].b, T({50, 60}, 3));
}

TEST(MarkPainting, RectangleIsTheSameWhicheverWayItWasDragged) {
    // The same box dragged from top left, from bottom right and from top right. Each must give
    // minimum corner (115, 80) and maximum corner (160, 140), so the corners are sorted for x and
    // y separately.
    const auto forward = paint(RectMark{{10, 20}, {40, 60}, kRed, 2}, 1.5f).all<RectCall>();
    const auto backward = paint(RectMark{{40, 60}, {10, 20}, kRed, 2}, 1.5f).all<RectCall>();
    const auto crossed = paint(RectMark{{40, 20}, {10, 60}, kRed, 2}, 1.5f).all<RectCall>();
    ASSERT_EQ(forward.size(), 1u);
    EXPECT_EQ(forward[0].r, (ScreenRect{T({10, 20}, 1.5f), T({40, 60}, 1.5f)}));
    EXPECT_EQ(backward[0].r, forward[0].r);
    EXPECT_EQ(crossed[0].r, forward[0].r);
}

TEST(MarkPainting, EllipseIsAClosedPathOf65Points) {
    const auto paths = paint(EllipseMark{{10, 20}, {50, 40}, kRed, 2}, 2.0f).all<PolylineCall>();
    ASSERT_EQ(paths.size(), 1u);
    const auto& q = paths[0].points;
    // 64 segments need 65 points because the last repeats the first. A quarter turn is 16 indices,
    // hence the samples at 0, 16, 32 and 48.
    ASSERT_EQ(q.size(), 65u);
    EXPECT_EQ(q.front(), q.back());
    // Centre (30, 30), radii 20 and 10: it starts at the rightmost point and runs through the
    // lower half first (y grows downwards).
    expect_near(q[0], T({50, 30}, 2));
    expect_near(q[16], T({30, 40}, 2));
    expect_near(q[32], T({10, 30}, 2));
    expect_near(q[48], T({30, 20}, 2));

    // A point-sized ellipse still reaches the painter.
    const auto dot = paint(EllipseMark{{7, 7}, {7, 7}, kRed, 2}, 2.0f).all<PolylineCall>();
    ASSERT_EQ(dot.size(), 1u);
    ASSERT_EQ(dot[0].points.size(), 65u);
    // With both radii zero each point falls on the centre, (114, 64) on screen.
    for (Vec2 p : dot[0].points) EXPECT_EQ(p, T({7, 7}, 2));
}

TEST(MarkPainting, ArrowHeadFollowsItsLengthAndWidth) {
    struct Row {
        float length;
        float width;
        float scale;
        // One line is the shaft alone; three are the shaft followed by its two barbs.
        std::size_t lines;
        // The head is 4.5 times the width, at least 10, then held to 0.45 of the length but not
        // below 2. It is sized before zooming: the row with scale 2 expects 4.5 here, which is 9
        // on screen.
        float head;  // barb length in picture pixels
    };
    const Row rows[] = {
        {1.9f, 3, 1, 1, 0},       // too short for a head
        {2.0f, 3, 4, 3, 2},       // max(0.45 * 2, 2) = 2
        {100, 3, 1, 3, 13.5f},    // max(4.5 * 3, 10) = 13.5
        {100, 1, 1, 3, 10},       // at least 10
        {10, 3, 2, 3, 4.5f},      // at most 0.45 of the length
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.length);
        const Vec2 tail{20, 30}, tip{20 + r.length, 30};
        const auto lines = paint(ArrowMark{tail, tip, kRed, r.width}, r.scale).all<LineCall>();
        ASSERT_EQ(lines.size(), r.lines);
        EXPECT_EQ(lines[0].a, T(tail, r.scale));
        EXPECT_EQ(lines[0].b, T(tip, r.scale));
        // Without a head there are no barb entries to read.
        if (r.lines == 1) continue;
        // A shaft along +x: the barbs go back from the tip, turned 0.48 rad either way.
        const float c = 0.8869949f, s = 0.46177918f;
        expect_near(lines[1].a, T(tip, r.scale));
        // For length 100, width 3 and scale 1 the tip is (120, 30) before mapping and the head
        // 13.5, so this barb ends at about (120 - 11.97, 30 - 6.23) = (108.03, 23.77). The other
        // barb mirrors it below the shaft.
        expect_near(lines[1].b, T({tip.x - r.head * c, tip.y - r.head * s}, r.scale));
        expect_near(lines[2].b, T({tip.x - r.head * c, tip.y + r.head * s}, r.scale));
        // Shaft and barbs share one width, with the same one-point minimum as other strokes.
        for (const auto& l : lines) EXPECT_FLOAT_EQ(l.width, std::fmax(r.width * r.scale, 1.0f));
    }
}

TEST(MarkPainting, ArrowBarbsTurnWithTheShaft) {
    // Pointing straight down: the barbs go up, one to each side.
    const auto lines = paint(ArrowMark{{50, 0}, {50, 100}, kRed, 3}, 1.0f).all<LineCall>();
    ASSERT_EQ(lines.size(), 3u);
    const float c = 0.8869949f, s = 0.46177918f, h = 13.5f;
    // A quarter turn from +x to +y carries the back-and-up barb (-c, -s) to (s, -c), so the first
    // barb is now on the right, ending near (56.23, 88.03). The order of the barbs is checked too.
    expect_near(lines[1].b, T({50 + h * s, 100 - h * c}, 1));
    expect_near(lines[2].b, T({50 - h * s, 100 - h * c}, 1));
}

// ---- Brush traces ----------------------------------------------------------------------------

TEST(MarkPainting, MosaicTraceIsTheBrushPathAtLeastFourPointsWide) {
    const std::vector<Vec2> pts{{0, 0}, {10, 0}};
    const auto wide = paint(MosaicMark{pts, 14, 18}, 1.0f).all<PolylineCall>();
    ASSERT_EQ(wide.size(), 1u);
    // The 14 acts as a radius, so the trace is 2 * 14 * 1 = 28 wide. At scale 0.1 that would be
    // 2.8, which is raised to 4.
    EXPECT_FLOAT_EQ(wide[0].width, 28.0f);
    EXPECT_EQ(wide[0].color, (Color{120, 120, 120, 130}));
    const auto thin = paint(MosaicMark{pts, 14, 18}, 0.1f).all<PolylineCall>();
    EXPECT_FLOAT_EQ(thin[0].width, 4.0f);
    const auto dot = paint(MosaicMark{{{3, 3}}, 1, 18}, 1.0f).all<CircleFilledCall>();
    ASSERT_EQ(dot.size(), 1u);
    // A single point becomes a dot of half the trace width: the width of 2 is raised to 4, giving
    // radius 2.
    EXPECT_FLOAT_EQ(dot[0].radius, 2.0f);
}

TEST(MarkPainting, StampTraceShowsWhereItsLatestDabCopiesFrom) {
    const Color red{255, 80, 80, 255};
    StampMark m{{{10, 10}, {30, 10}}, {-20, 15}, 6, 0.5f};
    const RecordingPainter p = paint(m, 2.0f);
    const auto trace = p.all<PolylineCall>();
    ASSERT_EQ(trace.size(), 1u);
    // Twice the radius 6, times the scale 2.
    EXPECT_FLOAT_EQ(trace[0].width, 24.0f);
    EXPECT_EQ(trace[0].color, (Color{0, 180, 255, 110}));
    // (30, 10) plus (-20, 15) is (10, 25), which maps to (120, 100). The offset is in picture
    // pixels and is therefore added before scaling.
    const Vec2 q = T({10, 25}, 2);  // the last point plus the offset
    const auto lines = p.all<LineCall>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].a, (Vec2{q.x - 8, q.y}));
    EXPECT_EQ(lines[0].b, (Vec2{q.x + 8, q.y}));
    EXPECT_EQ(lines[1].a, (Vec2{q.x, q.y - 8}));
    EXPECT_EQ(lines[1].b, (Vec2{q.x, q.y + 8}));
    const auto rings = p.all<CircleCall>();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].centre, q);
    // The ring has the brush's own radius on screen, 6 * 2, so it outlines the area being copied.
    EXPECT_FLOAT_EQ(rings[0].radius, 12.0f);
    for (const auto& l : lines) {
        EXPECT_FLOAT_EQ(l.width, 1.8f);
        EXPECT_EQ(l.color, red);
    }
    EXPECT_FLOAT_EQ(rings[0].width, 1.8f);
    EXPECT_EQ(rings[0].color, red);
    // The trace comes first, the marker over it.
    EXPECT_TRUE(std::holds_alternative<PolylineCall>(p.calls.front()));
}

TEST(MarkPainting, SingleStampDabAndEmptyStamp) {
    const RecordingPainter one = paint(StampMark{{{10, 10}}, {5, 0}, 1, 0}, 1.0f);
    const auto dots = one.all<CircleFilledCall>();
    ASSERT_EQ(dots.size(), 1u);
    // The dab and the ring have separate minimums: the same radius of 1 gives a dot of 2 and a
    // ring of 4.
    EXPECT_FLOAT_EQ(dots[0].radius, 2.0f);  // max(radius * s, 2)
    const auto rings = one.all<CircleCall>();
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].centre, T({15, 10}, 1));
    EXPECT_FLOAT_EQ(rings[0].radius, 4.0f);  // never below 4 points
    EXPECT_TRUE(paint(StampMark{{}, {5, 0}, 10, 0}, 1.0f).calls.empty());  // not even the marker
}

// ---- Memos -----------------------------------------------------------------------------------

TEST(MarkPainting, MemoSizeAndNoteBoxFollowTheZoom) {
    struct Row {
        // The size is font_size * scale but at least 8, and the padding is 0.3 of that size but at
        // least 4. At scale 1 that is 26 and 7.8; at 0.2 the padding of 2.4 becomes 4.
        float font_size, scale, size, pad;
    };
    const Row rows[] = {
        {26, 0.2f, 8, 4},      // 5.2 raised to 8, pad at least 4
        {26, 1.0f, 26, 7.8f},
        {26, 4.0f, 104, 31.2f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.scale);
        TextMemoMark m;
        m.text = "메모\nline";
        m.position = {10, 20};
        m.color = {20, 30, 40, 255};
        m.font_size = r.font_size;
        m.note_background = true;
        RecordingPainter p = paint(m, r.scale);
        ASSERT_EQ(p.calls.size(), 2u);
        const auto* box = std::get_if<RectCall>(&p.calls[0]);  // the box lies under the text
        const auto* text = std::get_if<TextCall>(&p.calls[1]);
        // get_if gives null for another call type, so this guards the dereferences below and fixes
        // the order of box and text.
        ASSERT_TRUE(box && text);
        EXPECT_FLOAT_EQ(text->size, r.size);
        EXPECT_EQ(text->anchor, TextAnchor::TopLeft);
        EXPECT_EQ(text->at, T({10, 20}, r.scale));
        EXPECT_EQ(text->color, m.color);
        EXPECT_EQ(text->text, m.text);
        // Measured with the same painter at the drawn size, so the expected box follows the
        // painter's own metrics and not a hard-coded width.
        const Vec2 block = p.measure_text(r.size, m.text);
        const Vec2 at = text->at;
        EXPECT_NEAR(box->r.min.x, at.x - r.pad, 1e-3f);
        EXPECT_NEAR(box->r.min.y, at.y - r.pad, 1e-3f);
        EXPECT_NEAR(box->r.max.x, at.x + block.x + r.pad, 1e-3f);
        EXPECT_NEAR(box->r.max.y, at.y + block.y + r.pad, 1e-3f);
        // Corner radius and border width stay the same in all three rows, unlike the padding.
        EXPECT_EQ(box->corner_radius, 3.0f);
        EXPECT_EQ(box->fill, (Color{255, 249, 196, 230}));
        EXPECT_EQ(box->stroke, (Stroke{1.0f, {210, 180, 60, 255}}));
    }
}

TEST(MarkPainting, MemoWithoutNoteBackgroundIsTextAlone) {
    TextMemoMark m;
    // A text holding only a line break still produces its text call.
    m.text = "\n";
    m.note_background = false;
    const RecordingPainter p = paint(m, 1.0f);
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<TextCall>(p.calls[0]));
}

// ---- Long paths ------------------------------------------------------------------------------

// A long path goes to the renderer in pieces; each piece must fit one draw command and the cuts
// must fall where the path runs straight, so the pieces' flat ends meet without a seam.
TEST(MarkPaintingLongPaths, CutsFallWhereThePathRunsStraight) {
    // A zigzag (every point a sharp turn) with one straight stretch in each piece's last quarter.
    std::vector<Vec2> zig;
    for (int i = 0; i < 2500; ++i) zig.push_back({static_cast<float>(i), (i % 2) ? 3.0f : 0.0f});
    // Both values of k are even, so point k moves from 0 up to 3, level with its two odd
    // neighbours. 900 lies in the last quarter of points 0 to 999, and 1800 in that of the next
    // piece, 900 to 1899; the 700 points left need no cut.
    for (std::size_t k : {900u, 1800u}) zig[k].y = zig[k - 1].y;  // on the line from k - 1 to k + 1
    const auto cuts = polyline_cuts(zig, 1000);
    EXPECT_EQ(cuts, (std::vector<std::size_t>{900, 1800}));

    // A straight path is cut as late as a piece allows; every piece holds at most the limit.
    std::vector<Vec2> straight;
    for (int i = 0; i < 20001; ++i) straight.push_back({static_cast<float>(i), 0});
    const auto even = polyline_cuts(straight, 8000);
    // Neighbouring pieces share the cut point. Points 0 to 7999 make 8000, the next piece runs
    // from 7999 to 15998, again 8000, and the last holds 4003.
    EXPECT_EQ(even, (std::vector<std::size_t>{7999, 15998}));
    // Exactly the limit still fits in one piece.
    EXPECT_TRUE(polyline_cuts(std::span(straight).first(8000), 8000).empty());
}

TEST(MarkPaintingLongPaths, EveryPieceFitsWhateverThePath) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 30000; ++i) pts.push_back({std::sin(i * 0.7f) * 50, std::cos(i * 1.3f) * 50});
    // 7999 is the latest cut the first piece could take. Making it equal to 7998 leaves both
    // points beside a segment with no length, and so no direction to judge straightness by.
    pts[7999] = pts[7998];  // a point with an empty segment on either side is never a cut
    std::size_t start = 0;
    for (std::size_t cut : polyline_cuts(pts, 8000)) {
        ASSERT_GT(cut, start);
        EXPECT_TRUE(cut != 7998 && cut != 7999) << cut;
        // Both ends belong to the piece, hence the + 1. Requiring each cut to lie past the
        // previous one rules out an empty piece.
        EXPECT_LE(cut - start + 1, 8000u);
        start = cut;
    }
    // The last piece runs from the final cut through the last point.
    EXPECT_LE(pts.size() - start, 8000u);
}

// ---- Memo text at large sizes ------------------------------------------------------------------

// A memo on screen is drawn from glyphs made at its own size, whatever the zoom: each glyph's
// picture in the atlas has one texel per screen pixel, so it stays crisp (a glyph made smaller and
// stretched would soften).
TEST(MemoTextOnScreen, GlyphsAreMadeAtTheMemosOwnSize) {
    auto found = find_font({"/usr/share/fonts/truetype/nanum/NanumGothic.ttf"});
    ASSERT_TRUE(found) << "fonts-nanum must be installed";
    testing::ImGuiHeadless gui;
    UiFonts fonts;
    fonts.regular = found->bytes;
    add_ui_fonts(fonts, *gui.io().Fonts);
    set_current_ui_fonts(&fonts);
    struct Row {
        float font_size, zoom, drawn;  // drawn: max(font_size * zoom, 8)
    };
    const Row rows[] = {{26, 0.2f, 8}, {26, 1, 26}, {26, 4, 104}, {26, 8, 208}, {72, 10, 720}};
    for (const Row& r : rows) {
        gui.frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            // Tall enough for the largest row: text 720 high starting at y = 20 ends near 740.
            ImGui::SetNextWindowSize(ImVec2(1280, 820));
            ImGui::Begin("view", nullptr, ImGuiWindowFlags_NoDecoration);
            ImDrawList* list = ImGui::GetWindowDrawList();
            // The window may already have put vertices of its own in this list; only those added
            // after this index belong to the memo.
            const int before = list->VtxBuffer.Size;
            ImGuiPainter painter(list);
            // The note background is off, so no box vertices widen the range measured below.
            paint_annotation(painter, TextMemoMark{"뷁 memo", {0, 0}, kRed, r.font_size, false}, {20, 20}, r.zoom);
            float top = 1e9f, bottom = -1e9f;
            for (int i = before; i < list->VtxBuffer.Size; ++i) {
                top = std::min(top, list->VtxBuffer[i].pos.y);
                bottom = std::max(bottom, list->VtxBuffer[i].pos.y);
            }
            // The lookup uses the size expected on screen and returns null for a glyph the font
            // lacks, where a fallback glyph would hide the problem. This syllable is the tallest
            // glyph in the text, so its quad sets the measured height.
            const ImFontGlyph* g = ui_font()->GetFontBaked(r.drawn)->FindGlyphNoFallback(U'뷁');
            ASSERT_NE(g, nullptr) << r.drawn;
            const ImTextureData* tex = gui.io().Fonts->TexData;
            // V0 and V1 are fractions of the atlas, so multiplying by its height gives texels.
            // They must match the glyph's height on screen to within one.
            EXPECT_NEAR((g->V1 - g->V0) * tex->Height, g->Y1 - g->Y0, 1.0f) << r.drawn;
            EXPECT_NEAR((g->U1 - g->U0) * tex->Width, g->X1 - g->X0, 1.0f) << r.drawn;
            // Rules out a glyph that matches its texels but is far too small: at 720 it must be
            // taller than 540.
            EXPECT_GT(g->Y1 - g->Y0, 0.75f * r.drawn) << r.drawn;
            EXPECT_NEAR(bottom - top, g->Y1 - g->Y0, 1.0f) << r.drawn;  // the drawn quads: that glyph's height
            ImGui::End();
        });
    }
    // fonts is a local whose address was handed over above, so it is withdrawn before the object
    // goes away.
    set_current_ui_fonts(nullptr);
}

}  // namespace
}  // namespace pelmora
