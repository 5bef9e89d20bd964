#include "ui/view_tools.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <variant>

#include "document/crop_rotate.h"
#include "support/fake_gui.h"
#include "support/recording_painter.h"
#include "support/stand_in_picture.h"
#include "ui/theme.h"

namespace pelmora {
namespace {

const ScreenRect kArea{{0, 0}, {1000, 800}};
constexpr float kW = 100, kH = 80;  // the picture, in pixels

// A 100 x 80 picture whose top-left corner stands at (50, 40) on screen, at the given scale.
ViewGeometry geometry(float scale) {
    ViewGeometry g;
    g.view = kArea;
    g.picture = {{50, 40}, {50 + kW * scale, 40 + kH * scale}};
    g.scale = scale;
    g.picture_w = kW;
    g.picture_h = kH;
    return g;
}

// Drives the tool input frame by frame through the view's gesture tracker, as the central view
// does. Positions are given in picture pixels unless a test needs screen points.
struct ToolInput : ::testing::Test {
    AppState s;
    ViewGeometry g = geometry(2.0f);
    GestureTracker tracker;
    double time = 0.0;
    bool rebuild = false;
    bool shift = false;
    bool alt = false;
    bool dialog_open = false;  // the view then does not run the tool input

    void SetUp() override { s.redo_stack.push_back(LineMark{}); }

    Vec2 screen(Vec2 p) const { return g.to_screen(p); }

    void frame_at(Vec2 at_screen, bool down, double dt = 1.0 / 60.0) {
        time += dt;
        PointerSample sample;
        sample.time = time;
        sample.position = at_screen;
        sample.down = {down, false, false};
        sample.hovered = kArea.contains(at_screen);
        ViewFrame f;
        f.area = kArea;
        f.shift = shift;
        f.alt = alt;
        f.pointer = tracker.update(sample);
        if (!dialog_open) handle_view_input(s, g, f, rebuild);
    }

    // Button down and held still until the drag starts there, so the press lands exactly on it.
    void press_screen(Vec2 q) {
        frame_at(q, false);
        frame_at(q, true);
        frame_at(q, true, 1.0);
    }
    void press(Vec2 p) { press_screen(screen(p)); }
    void move(Vec2 p) { frame_at(screen(p), true); }
    void release(Vec2 p) { frame_at(screen(p), false); }
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        press(from);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            move({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
        }
        release(to);
    }
    void click_screen(Vec2 q) {
        frame_at(q, false, 1.0);  // long after any earlier click
        frame_at(q, true);
        frame_at(q, false);
    }
    void click(Vec2 p) { click_screen(screen(p)); }
    void double_click(Vec2 p) {
        click(p);
        frame_at(screen(p), true);
        frame_at(screen(p), false);
    }

    TextMemoMark& add_memo(Vec2 at, std::string text = "메모") {
        TextMemoMark m;
        m.text = std::move(text);
        m.position = at;
        m.font_size = 10;
        s.edits.push_back(m);
        return std::get<TextMemoMark>(s.edits.back());
    }
};

// ---- Sizes taken at the press --------------------------------------------------------------

TEST(ToolInputSizes, ScreenSizesBecomePicturePixelsWithTheirMinimums) {
    struct Row {
        float scale, stroke, stamp;
        PressSizes want;
    };
    const Row rows[] = {
        {0.5f, 4, 22, {8, 28, 28, 44, 20, 28}},
        {1.0f, 4, 22, {4, 14, 14, 22, 10, 14}},
        {4.0f, 4, 22, {1, 3.5f, 3.5f, 5.5f, 6, 6}},
        {4.0f, 1, 5, {1, 3.5f, 3.5f, 3, 6, 6}},    // every minimum at once
        {0.25f, 36, 120, {144, 504, 360, 480, 40, 56}},  // highlighter 3.5 w, mosaic 2.5 w
    };
    for (const Row& r : rows) {
        AppState s;
        s.stroke_width = r.stroke;
        s.stamp_radius = r.stamp;
        const PressSizes z = press_sizes(s, r.scale);
        EXPECT_FLOAT_EQ(z.stroke_width, r.want.stroke_width) << r.scale;
        EXPECT_FLOAT_EQ(z.highlighter_width, r.want.highlighter_width) << r.scale;
        EXPECT_FLOAT_EQ(z.mosaic_radius, r.want.mosaic_radius) << r.scale;
        EXPECT_FLOAT_EQ(z.stamp_radius, r.want.stamp_radius) << r.scale;
        EXPECT_FLOAT_EQ(z.memo_tolerance, r.want.memo_tolerance) << r.scale;
        EXPECT_FLOAT_EQ(z.eraser_tolerance, r.want.eraser_tolerance) << r.scale;
    }
}

// ---- Drawing tools ---------------------------------------------------------------------------

TEST_F(ToolInput, EachDrawingToolMakesItsMarkOnRelease) {
    s.color = {10, 20, 30, 77};  // the mark takes the colour's R, G, B
    s.mosaic_level = MosaicLevel::Strong;
    const Vec2 a{10, 10}, b{30, 20};
    struct Row {
        Tool tool;
        AnnotationKind kind;
        bool rebuild;
    };
    const Row rows[] = {
        {Tool::Pen, AnnotationKind::Freehand, false},   {Tool::Highlighter, AnnotationKind::Freehand, false},
        {Tool::Line, AnnotationKind::Line, false},      {Tool::Rect, AnnotationKind::Rect, false},
        {Tool::Ellipse, AnnotationKind::Ellipse, false}, {Tool::Arrow, AnnotationKind::Arrow, false},
        {Tool::Mosaic, AnnotationKind::Mosaic, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.tool));
        s.edits.clear();
        s.redo_stack.assign(1, LineMark{});
        rebuild = false;
        s.tool = r.tool;
        press(a);
        ASSERT_TRUE(s.active_edit.has_value());
        move({20, 15});
        move(b);
        EXPECT_TRUE(s.edits.empty());  // nothing is applied while dragging
        release(b);
        EXPECT_FALSE(s.active_edit.has_value());
        ASSERT_EQ(s.edits.size(), 1u);
        EXPECT_TRUE(s.redo_stack.empty());
        EXPECT_EQ(rebuild, r.rebuild);
        const Annotation& m = s.edits[0];
        ASSERT_EQ(kind_of(m), r.kind);
        std::visit(
            [&](const auto& mark) {
                using T = std::decay_t<decltype(mark)>;
                if constexpr (std::is_same_v<T, FreehandMark>) {
                    const bool hl = r.tool == Tool::Highlighter;
                    EXPECT_EQ(mark.color, (Color{10, 20, 30, static_cast<std::uint8_t>(hl ? 95 : 255)}));
                    EXPECT_FLOAT_EQ(mark.width, hl ? 7.0f : 2.0f);  // max(12/2, 3.5*2) : 4/2
                    EXPECT_EQ(mark.points, (std::vector<Vec2>{a, {20, 15}, b}));
                } else if constexpr (std::is_same_v<T, MosaicMark>) {
                    EXPECT_FLOAT_EQ(mark.radius, 7.0f);
                    EXPECT_EQ(mark.cell_size, 30u);
                    EXPECT_EQ(mark.points, (std::vector<Vec2>{a, {20, 15}, b}));
                } else if constexpr (std::is_same_v<T, TextMemoMark> || std::is_same_v<T, StampMark>) {
                    FAIL();
                } else {
                    EXPECT_EQ(mark.start, a);
                    EXPECT_EQ(mark.end, b);
                    EXPECT_EQ(mark.color, (Color{10, 20, 30, 255}));
                    EXPECT_FLOAT_EQ(mark.width, 2.0f);
                }
            },
            m);
    }
}

// A drag is told from a click only once the pointer has moved the click distance; a quick drag
// still starts its mark (or selection) where the button went down, not where it was recognised.
TEST_F(ToolInput, AQuickDragStartsWhereTheButtonWentDown) {
    const Vec2 a{10, 10}, b{40, 30};
    s.stamp_source = Vec2{60, 60};
    const Tool tools[] = {Tool::Pen, Tool::Line, Tool::Rect, Tool::Mosaic, Tool::Crop, Tool::Stamp};
    for (const Tool tool : tools) {
        SCOPED_TRACE(static_cast<int>(tool));
        s.edits.clear();
        s.crop_selection.reset();
        s.tool = tool;
        frame_at(screen(a), false);
        frame_at(screen(a), true);
        // 6 pixels (12 points at this zoom) a frame: the drag is recognised on the first move.
        for (int i = 1; i <= 5; ++i) move({a.x + (b.x - a.x) * i / 5.0f, a.y + (b.y - a.y) * i / 5.0f});
        if (tool == Tool::Crop) {
            ASSERT_TRUE(s.crop_selection.has_value());
            EXPECT_EQ(s.crop_selection->start, a);
            EXPECT_EQ(s.crop_selection->end, b);
        }
        release(b);
        if (tool == Tool::Crop) continue;
        ASSERT_EQ(s.edits.size(), 1u);
        std::visit(
            [&](const auto& mark) {
                using T = std::decay_t<decltype(mark)>;
                if constexpr (std::is_same_v<T, FreehandMark> || std::is_same_v<T, MosaicMark> ||
                              std::is_same_v<T, StampMark>) {
                    ASSERT_FALSE(mark.points.empty());
                    EXPECT_EQ(mark.points.front(), a);
                    EXPECT_EQ(mark.points.back(), b);
                } else if constexpr (std::is_same_v<T, LineMark> || std::is_same_v<T, RectMark>) {
                    EXPECT_EQ(mark.start, a);
                    EXPECT_EQ(mark.end, b);
                } else {
                    FAIL();
                }
            },
            s.edits[0]);
    }
}

TEST_F(ToolInput, APressStartsOnTheEdgeButNotOutside) {
    s.tool = Tool::Pen;
    press_screen(g.picture.max);  // the bottom-right corner itself
    ASSERT_TRUE(s.active_edit.has_value());
    EXPECT_EQ(std::get<FreehandMark>(*s.active_edit).points, (std::vector<Vec2>{{kW, kH}}));
    s.active_edit.reset();
    press_screen({g.picture.max.x + 1, g.picture.max.y});
    EXPECT_FALSE(s.active_edit.has_value());
    release({0, 0});
    EXPECT_TRUE(s.edits.empty());
}

TEST_F(ToolInput, DraggingOutsideHoldsTheMarkToTheEdges) {
    s.tool = Tool::Rect;
    press({90, 70});
    frame_at({900, 700}, true);  // far beyond the bottom-right corner
    frame_at({900, 700}, false);
    ASSERT_EQ(s.edits.size(), 1u);
    EXPECT_EQ(std::get<RectMark>(s.edits[0]).end, (Vec2{kW, kH}));
}

TEST_F(ToolInput, ShiftSnapsLinesAndArrowsToTheNearerAxis) {
    struct Row {
        Tool tool;
        Vec2 to;
        Vec2 end;
    };
    const Row rows[] = {
        {Tool::Line, {40, 40}, {40, 20}},   // exactly 45 degrees: horizontal
        {Tool::Line, {25, 50}, {20, 50}},   // steeper: vertical
        {Tool::Arrow, {35, 30}, {35, 20}},
        {Tool::Rect, {40, 40}, {40, 40}},   // other shapes are not snapped
    };
    shift = true;
    for (const Row& r : rows) {
        s.edits.clear();
        s.tool = r.tool;
        drag({20, 20}, r.to);
        ASSERT_EQ(s.edits.size(), 1u);
        const Vec2 end = std::visit(
            [](const auto& m) -> Vec2 {
                if constexpr (requires { m.end; }) return m.end;
                return {};
            },
            s.edits[0]);
        EXPECT_EQ(end, r.end) << static_cast<int>(r.tool);
    }
}

TEST_F(ToolInput, FreehandKeepsPointsAtLeastRootTwoApart) {
    g = geometry(1.0f);
    s.tool = Tool::Pen;
    press({10, 10});
    for (float x = 11; x <= 15; x += 1) move({x, 10});
    move({15, 11.5f});  // far enough from (14, 10)
    release({15, 11.5f});
    ASSERT_EQ(s.edits.size(), 1u);
    EXPECT_EQ(std::get<FreehandMark>(s.edits[0]).points,
              (std::vector<Vec2>{{10, 10}, {12, 10}, {14, 10}, {15, 11.5f}}));
}

TEST_F(ToolInput, ADragThatEndsWhereItStartedStillAddsItsMark) {
    s.tool = Tool::Pen;
    press({20, 20});
    release({20, 20});
    s.tool = Tool::Line;
    press({30, 30});
    release({30, 30});
    ASSERT_EQ(s.edits.size(), 2u);
    EXPECT_EQ(std::get<FreehandMark>(s.edits[0]).points.size(), 1u);
    EXPECT_EQ(std::get<LineMark>(s.edits[1]).start, std::get<LineMark>(s.edits[1]).end);
}

TEST_F(ToolInput, AStrokeKeepsTheWidthOfItsPressWhateverTheZoomDoes) {
    s.tool = Tool::Pen;
    press({10, 10});
    g = geometry(0.5f);  // a wheel zoom in the middle of the stroke
    move({40, 10});
    release({40, 10});
    EXPECT_FLOAT_EQ(std::get<FreehandMark>(s.edits[0]).width, 2.0f);
}

TEST_F(ToolInput, AClickDrawsNothing) {
    for (Tool t : {Tool::Pen, Tool::Line, Tool::Mosaic}) {
        s.tool = t;
        click({20, 20});
    }
    EXPECT_FALSE(s.active_edit.has_value());
    EXPECT_TRUE(s.edits.empty());
}

// While a dialog is open the view does not see the release: the mark stays in progress until
// the next press replaces it.
TEST_F(ToolInput, AReleaseUnderADialogIsNotSeen) {
    s.tool = Tool::Line;
    press({10, 10});
    move({30, 10});
    dialog_open = true;
    release({30, 10});
    dialog_open = false;
    frame_at(screen({30, 10}), false);
    EXPECT_TRUE(s.edits.empty());
    ASSERT_TRUE(s.active_edit.has_value());
    drag({50, 50}, {60, 60});
    ASSERT_EQ(s.edits.size(), 1u);
    EXPECT_EQ(std::get<LineMark>(s.edits[0]).start, (Vec2{50, 50}));
}

// ---- Crop ------------------------------------------------------------------------------------

TEST_F(ToolInput, CropSelectsFromAPressEvenOutsideThePicture) {
    s.tool = Tool::Crop;
    press_screen({10, 10});  // above and left of the picture
    ASSERT_TRUE(s.crop_selection.has_value());
    EXPECT_EQ(s.crop_selection->start, (Vec2{0, 0}));
    EXPECT_TRUE(s.crop_dragging);
    move({40, 30});
    EXPECT_EQ(s.crop_selection->end, (Vec2{40, 30}));
    release({40, 30});
    EXPECT_FALSE(s.crop_dragging);
    ASSERT_TRUE(s.crop_selection.has_value());  // stays until applied or cleared
    EXPECT_TRUE(s.edits.empty());
}

TEST_F(ToolInput, CropFollowsTheRatio) {
    s.tool = Tool::Crop;
    s.crop_ratio = CropRatio::Ratio1x1;
    press({10, 10});
    move({50, 30});
    const Vec2 want = constrain_crop_ratio({10, 10}, {50, 30}, CropRatio::Ratio1x1, kW, kH);
    EXPECT_EQ(s.crop_selection->end, want);
    EXPECT_FLOAT_EQ(std::fabs(want.x - 10), std::fabs(want.y - 10));
    press({60, 60});  // the next press replaces the selection
    EXPECT_EQ(s.crop_selection->start, (Vec2{60, 60}));
}

// ---- Clone stamp -----------------------------------------------------------------------------

TEST_F(ToolInput, StampWithoutASourceOnlyAsksForOne) {
    s.tool = Tool::Stamp;
    const std::string ask = "먼저 Alt + 클릭으로 복제할 원본 위치(기준점)를 지정하세요.";
    click({20, 20});
    EXPECT_EQ(s.status, ask);
    s.status.clear();
    drag({20, 20}, {40, 20});
    EXPECT_EQ(s.status, ask);
    EXPECT_TRUE(s.edits.empty());
    EXPECT_FALSE(s.active_edit.has_value());
    EXPECT_FALSE(rebuild);
}

TEST_F(ToolInput, AltClickSetsTheSourceInsideThePictureOnly) {
    s.tool = Tool::Stamp;
    alt = true;
    s.status = "before";
    click_screen({10, 10});  // outside
    EXPECT_FALSE(s.stamp_source.has_value());
    EXPECT_EQ(s.status, "before");
    click({12.5f, 35.25f});
    ASSERT_TRUE(s.stamp_source.has_value());
    EXPECT_EQ(*s.stamp_source, (Vec2{12.5f, 35.25f}));
    EXPECT_EQ(s.status, "도장 기준점 설정됨 (13, 35) — 이제 복제할 영역을 드래그하세요.");
    // With Alt a drag only moves the source; no stroke starts.
    drag({40, 40}, {60, 40});
    EXPECT_EQ(*s.stamp_source, (Vec2{40, 40}));
    EXPECT_FALSE(s.active_edit.has_value());
    EXPECT_TRUE(s.edits.empty());
}

TEST_F(ToolInput, StampClickAddsOneDabAndDragAddsAStroke) {
    s.tool = Tool::Stamp;
    s.stamp_source = Vec2{10, 10};
    s.stamp_softness = 0.3f;
    click({30, 20});
    ASSERT_EQ(s.edits.size(), 1u);
    EXPECT_TRUE(rebuild);
    EXPECT_TRUE(s.redo_stack.empty());
    const auto& dab = std::get<StampMark>(s.edits[0]);
    EXPECT_EQ(dab.points, (std::vector<Vec2>{{30, 20}}));
    EXPECT_EQ(dab.offset, (Vec2{-20, -10}));
    EXPECT_FLOAT_EQ(dab.radius, 11.0f);  // 22 points at scale 2
    EXPECT_FLOAT_EQ(dab.softness, 0.3f);

    rebuild = false;
    press({50, 50});
    move({60, 50});
    ASSERT_TRUE(s.active_edit.has_value());
    EXPECT_FALSE(rebuild);
    alt = true;  // Alt meanwhile does not end or lose the stroke
    move({70, 50});
    release({70, 50});
    ASSERT_EQ(s.edits.size(), 2u);
    EXPECT_TRUE(rebuild);
    const auto& stroke = std::get<StampMark>(s.edits[1]);
    EXPECT_EQ(stroke.points, (std::vector<Vec2>{{50, 50}, {60, 50}, {70, 50}}));
    EXPECT_EQ(stroke.offset, (Vec2{-40, -40}));  // fixed at the press
}

// ---- Eraser ----------------------------------------------------------------------------------

TEST_F(ToolInput, EraserTakesTheNewestMarkUnderThePointer) {
    s.tool = Tool::Eraser;
    s.edits = {LineMark{{0, 20}, {100, 20}, {}, 2}, RectMark{{10, 18}, {50, 30}, {}, 2},
               LineMark{{0, 60}, {100, 60}, {}, 2}};
    click({30, 20});  // on both the first line and the rectangle's edge
    ASSERT_EQ(s.edits.size(), 2u);
    EXPECT_EQ(kind_of(s.edits[0]), AnnotationKind::Line);
    EXPECT_EQ(kind_of(s.edits[1]), AnnotationKind::Line);
    ASSERT_EQ(s.redo_stack.size(), 2u);
    EXPECT_EQ(kind_of(s.redo_stack.back()), AnnotationKind::Rect);
    EXPECT_EQ(s.status, "지우개로 삭제됨 (편집 2개)");
    EXPECT_FALSE(rebuild);
    click({90, 40});  // on nothing
    EXPECT_EQ(s.edits.size(), 2u);
}

TEST_F(ToolInput, EraserDragTakesOneMarkAFrame) {
    s.tool = Tool::Eraser;
    for (float y : {20.0f, 22.0f, 24.0f}) s.edits.push_back(LineMark{{0, y}, {100, y}, {}, 2});
    press({50, 22});  // within reach of all three
    EXPECT_EQ(s.edits.size(), 2u);
    move({50, 22});
    move({50, 22});
    release({50, 22});
    EXPECT_TRUE(s.edits.empty());
    ASSERT_EQ(s.redo_stack.size(), 4u);
    EXPECT_EQ(std::get<LineMark>(s.redo_stack[1]).start.y, 24.0f);  // newest first
    EXPECT_EQ(std::get<LineMark>(s.redo_stack[3]).start.y, 20.0f);
    EXPECT_EQ(s.status, "지우개로 삭제됨 (편집 0개)");
}

TEST_F(ToolInput, ErasingAPixelMarkRebuildsTheDisplay) {
    s.tool = Tool::Eraser;
    s.edits = {MosaicMark{{{40, 40}}, 6, 10}};
    click({42, 40});
    EXPECT_TRUE(s.edits.empty());
    EXPECT_TRUE(rebuild);
}

TEST_F(ToolInput, EraserOutsideThePictureDoesNothing) {
    s.tool = Tool::Eraser;
    s.edits = {LineMark{{0, 0}, {100, 0}, {}, 2}};
    click_screen({50, 30});  // 10 points above the top edge, within the tolerance on the picture
    EXPECT_EQ(s.edits.size(), 1u);
}

// ---- Memos: dragging and the editor ----------------------------------------------------------

TEST_F(ToolInput, ViewDragsAMemoByWhereItWasGrabbed) {
    s.tool = Tool::View;
    add_memo({20, 20});
    press({25, 24});  // inside the memo, 5 right and 4 below its corner
    ASSERT_TRUE(s.memo_drag.has_value());
    EXPECT_EQ(s.memo_drag->index, 0u);
    EXPECT_EQ(s.memo_drag->grab_offset, (Vec2{-5, -4}));
    move({45, 34});
    EXPECT_EQ(std::get<TextMemoMark>(s.edits[0]).position, (Vec2{40, 30}));
    move({99, 34});
    EXPECT_EQ(std::get<TextMemoMark>(s.edits[0]).position, (Vec2{94, 30}));
    // Far beyond the right edge the pointer is held to the edge, the grab offset kept.
    frame_at({5000, screen({0, 34}).y}, true);
    EXPECT_EQ(std::get<TextMemoMark>(s.edits[0]).position, (Vec2{95, 30}));
    release({50, 30});
    EXPECT_FALSE(s.memo_drag.has_value());
    // Moving a memo is no undo step: the redo list is kept.
    EXPECT_EQ(s.redo_stack.size(), 1u);
    EXPECT_EQ(s.edits.size(), 1u);
}

TEST_F(ToolInput, AMemoGrabbedAtItsCornerStopsOnTheRightEdge) {
    s.tool = Tool::TextMemo;
    add_memo({20, 20});
    press({20, 20});
    frame_at({5000, screen({0, 20}).y}, true);
    EXPECT_EQ(std::get<TextMemoMark>(s.edits[0]).position, (Vec2{kW, 20}));
}

TEST_F(ToolInput, AMemoThatVanishesDuringItsDragIsLeftAlone) {
    s.tool = Tool::View;
    add_memo({20, 20});
    press({22, 22});
    s.edits.clear();                  // undone meanwhile
    s.edits.push_back(LineMark{});    // something else now stands at that index
    move({60, 60});
    release({60, 60});
    EXPECT_EQ(kind_of(s.edits[0]), AnnotationKind::Line);
    EXPECT_FALSE(s.memo_drag.has_value());
}

TEST_F(ToolInput, APressBesideEveryMemoGrabsNothing) {
    s.tool = Tool::View;
    add_memo({20, 20});
    press({70, 70});
    EXPECT_FALSE(s.memo_drag.has_value());
    EXPECT_FALSE(press_grabs_memo(s, g, ViewFrame{}));
}

// The view's pan runs before the tool input, so it asks whether the press lands on a memo.
TEST_F(ToolInput, APressOnAMemoIsKnownBeforeItIsHandled) {
    add_memo({20, 20});
    auto press_frame = [&](Tool tool, Vec2 p) {
        s.tool = tool;
        GestureTracker t;
        PointerSample sample;
        sample.position = screen(p);
        sample.hovered = true;
        t.update(sample);
        sample.down[0] = true;
        t.update(sample);
        sample.time = 1.0;
        ViewFrame f;
        f.pointer = t.update(sample);
        return press_grabs_memo(s, g, f);
    };
    EXPECT_TRUE(press_frame(Tool::View, {22, 22}));
    EXPECT_FALSE(press_frame(Tool::View, {70, 70}));
    EXPECT_FALSE(press_frame(Tool::TextMemo, {22, 22}));  // that tool never pans anyway
}

TEST_F(ToolInput, DoubleClickEditsTheNewestMemoUnderThePointer) {
    for (Tool tool : {Tool::View, Tool::TextMemo}) {
        s.edits.clear();
        s.memo_editor.reset();
        s.tool = tool;
        add_memo({20, 20}, "아래");
        TextMemoMark& top = add_memo({24, 22}, "위");
        top.note_background = false;
        double_click({26, 25});
        ASSERT_TRUE(s.memo_editor.has_value()) << static_cast<int>(tool);
        ASSERT_TRUE(std::holds_alternative<MemoEditorEdit>(s.memo_editor->mode));
        EXPECT_EQ(std::get<MemoEditorEdit>(s.memo_editor->mode).index, 1u);
        EXPECT_EQ(s.memo_editor->text, "위");
        EXPECT_EQ(s.memo_editor->position, (Vec2{24, 22}));
        EXPECT_FALSE(s.memo_editor->note_background);
        EXPECT_FALSE(s.whole_image_selected);
    }
}

TEST_F(ToolInput, ViewDoubleClickElsewhereTogglesTheWholePicture) {
    s.tool = Tool::View;
    s.status = "before";
    click({50, 50});  // a single click does nothing
    EXPECT_FALSE(s.whole_image_selected);
    double_click({50, 50});
    EXPECT_TRUE(s.whole_image_selected);
    EXPECT_EQ(s.status, "사진 전체 선택됨 — Ctrl+C로 복사 후 포토샵에 Ctrl+V 하세요.");
    s.status = "kept";
    // Outside the picture too, and the second time it turns off without a word.
    frame_at({5, 5}, false, 1.0);
    frame_at({5, 5}, true);
    frame_at({5, 5}, false);
    frame_at({5, 5}, true);
    frame_at({5, 5}, false);
    EXPECT_FALSE(s.whole_image_selected);
    EXPECT_EQ(s.status, "kept");
    EXPECT_FALSE(s.memo_editor.has_value());
}

TEST_F(ToolInput, MemoToolClickOpensANewMemoOffExistingOnes) {
    s.tool = Tool::TextMemo;
    add_memo({20, 20});
    click({25, 25});  // on the memo: nothing
    EXPECT_FALSE(s.memo_editor.has_value());
    click_screen({10, 10});  // outside the picture: nothing
    EXPECT_FALSE(s.memo_editor.has_value());
    click({60, 50});
    ASSERT_TRUE(s.memo_editor.has_value());
    EXPECT_TRUE(std::holds_alternative<MemoEditorNew>(s.memo_editor->mode));
    EXPECT_EQ(s.memo_editor->position, (Vec2{60, 50}));
    EXPECT_TRUE(s.memo_editor->text.empty());
    EXPECT_TRUE(s.memo_editor->note_background);
    EXPECT_EQ(s.edits.size(), 1u);  // the memo itself comes from the editor
}

TEST_F(ToolInput, MemoToolDragsMemosAndDrawsNothing) {
    s.tool = Tool::TextMemo;
    add_memo({20, 20});
    drag({22, 22}, {32, 42});
    EXPECT_EQ(std::get<TextMemoMark>(s.edits[0]).position, (Vec2{30, 40}));
    drag({70, 70}, {80, 75});  // off every memo
    EXPECT_EQ(s.edits.size(), 1u);
    EXPECT_FALSE(s.memo_editor.has_value());
    EXPECT_FALSE(s.active_edit.has_value());
}

TEST(ToolInputFindMemo, OnlyMemosCountNewestFirst) {
    TextMemoMark older, newer;
    older.text = newer.text = "ab";
    older.font_size = newer.font_size = 10;
    older.position = {0, 0};
    newer.position = {5, 5};
    const std::vector<Annotation> edits = {older, RectMark{{0, 0}, {50, 50}, {}, 4}, newer, LineMark{{0, 8}, {40, 8}, {}, 9}};
    EXPECT_EQ(find_memo_at(edits, {8, 8}, 1), 2u);
    EXPECT_EQ(find_memo_at(edits, {1, 1}, 1), 0u);
    EXPECT_EQ(find_memo_at(edits, {48, 48}, 1), std::nullopt);  // the rectangle is no memo
    EXPECT_EQ(find_memo_at({}, {1, 1}, 1), std::nullopt);
}

// ---- Through the central view ---------------------------------------------------------------

// The view pans on drags before the tool sees them; a press that grabs a memo moves only the memo.
TEST(ToolInputInTheView, DraggingAMemoDoesNotPan) {
    testing::FakeGui gui;
    AppState s;
    s.current_image = testing::stand_in_picture(gui, 200, 100);
    TextMemoMark memo;
    memo.text = "메모";
    memo.font_size = 10;
    memo.position = {100, 50};
    s.edits.push_back(memo);
    const ThemePalette palette = theme_palette(false);
    testing::RecordingPainter painter;
    GestureTracker tracker;
    bool rebuild = false;
    double time = 0;
    // The picture is 200 x 100 at zoom 1, centred in the area: its corner stands at (400, 350).
    auto frame = [&](Vec2 at, bool down, double dt = 1.0 / 60.0) {
        time += dt;
        PointerSample sample;
        sample.time = time;
        sample.position = at;
        sample.down = {down, false, false};
        sample.hovered = true;
        ViewFrame f;
        f.area = kArea;
        f.pointer = tracker.update(sample);
        show_image_view(s, gui, painter, palette, f, rebuild);
    };
    frame({505, 405}, false);
    frame({505, 405}, true);
    frame({515, 405}, true);  // the drag starts 10 points on
    frame({525, 415}, true);
    frame({525, 415}, false);
    EXPECT_EQ(s.pan, (Vec2{}));
    EXPECT_TRUE(s.fit_to_window);
    // The memo moved with the whole drag, from the press on: the point grabbed stays under the
    // pointer.
    EXPECT_EQ(std::get<TextMemoMark>(s.edits[0]).position, (Vec2{120, 60}));
}

}  // namespace
}  // namespace pelmora
