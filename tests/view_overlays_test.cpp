#include "ui/view_overlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "imgui.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/recording_painter.h"
#include "support/stand_in_picture.h"
#include "ui/painter_imgui.h"
#include "ui/theme.h"

namespace pelmora {
namespace {

using testing::CircleCall;
using testing::ClipCall;
using testing::LineCall;
using testing::PaintCall;
using testing::PolylineCall;
using testing::RecordingPainter;
using testing::RectCall;
using testing::TextCall;

const Color kMosaicTrace{120, 120, 120, 130};

// A 100 x 80 picture with its top-left corner at (50, 40), two screen points a pixel.
ViewGeometry geometry() {
    ViewGeometry g;
    g.view = {{0, 0}, {1000, 800}};
    g.picture = {{50, 40}, {250, 200}};
    g.scale = 2.0f;
    g.picture_w = 100;
    g.picture_h = 80;
    return g;
}

struct Overlays : ::testing::Test {
    AppState s;
    ViewGeometry g = geometry();
    ViewFrame f;
    RecordingPainter p;

    void paint() {
        p.calls.clear();
        paint_view_overlays(s, p, g, f);
    }
    // The calls between the clip's push and its pop.
    std::vector<PaintCall> clipped() const {
        std::vector<PaintCall> out;
        bool inside = false;
        for (const auto& c : p.calls) {
            if (const auto* clip = std::get_if<ClipCall>(&c)) {
                inside = clip->push;
                continue;
            }
            if (inside) out.push_back(c);
        }
        return out;
    }
    void pointer_at(Vec2 q) {
        f.pointer.hovered = true;
        f.pointer.position = q;
    }
};

TEST_F(Overlays, PixelMarksAreLeftToTheTextureWhileTheMarkInProgressShows) {
    s.edits = {LineMark{{0, 0}, {10, 10}, {1, 2, 3, 255}, 1}, MosaicMark{{{5, 5}, {20, 5}}, 4, 10},
               RectMark{{1, 1}, {9, 9}, {4, 5, 6, 255}, 1}, StampMark{{{5, 5}}, {3, 3}, 4, 0}};
    s.active_edit = MosaicMark{{{30, 30}, {40, 30}}, 4, 10};
    paint();
    ASSERT_GE(p.calls.size(), 5u);
    ASSERT_TRUE(std::holds_alternative<ClipCall>(p.calls.front()));
    EXPECT_EQ(std::get<ClipCall>(p.calls.front()).r, g.picture);
    EXPECT_TRUE(std::holds_alternative<ClipCall>(p.calls.back()));
    const auto inner = clipped();
    ASSERT_EQ(inner.size(), 3u);  // line, rectangle, then the mosaic in progress
    EXPECT_EQ(std::get<LineCall>(inner[0]).color, (Color{1, 2, 3, 255}));
    EXPECT_EQ(std::get<LineCall>(inner[0]).a, g.picture.min);  // the picture's corner is the origin
    EXPECT_EQ(std::get<RectCall>(inner[1]).stroke.color, (Color{4, 5, 6, 255}));
    const auto& trace = std::get<PolylineCall>(inner[2]);
    EXPECT_EQ(trace.color, kMosaicTrace);
    EXPECT_EQ(trace.points.front(), (Vec2{110, 100}));

    // Released, the mosaic is in the texture and leaves the overlays.
    s.edits.push_back(std::move(*s.active_edit));
    s.active_edit.reset();
    paint();
    EXPECT_EQ(clipped().size(), 2u);
}

// ---- Crop selection --------------------------------------------------------------------------

TEST_F(Overlays, CropShadesAroundTheSelectionWhicheverWayItWasDragged) {
    s.tool = Tool::Crop;
    std::vector<RectCall> first;
    for (CropSelection c : {CropSelection{{10, 20}, {60, 50}}, CropSelection{{60, 50}, {10, 20}},
                            CropSelection{{60, 20}, {10, 50}}}) {
        s.crop_selection = c;
        paint();
        const auto rects = p.all<RectCall>();
        ASSERT_EQ(rects.size(), 6u);  // four bands, the outline, the label's box
        if (first.empty()) first = rects;
        for (std::size_t i = 0; i < rects.size(); ++i) EXPECT_EQ(rects[i].r, first[i].r) << i;
    }
    // The selection stands at (70, 80)-(170, 140) on screen.
    const ScreenRect bands[] = {
        {{50, 40}, {250, 80}}, {{50, 140}, {250, 200}}, {{50, 80}, {70, 140}}, {{170, 80}, {250, 140}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(first[i].r, bands[i]) << i;
        EXPECT_EQ(first[i].fill, (Color{0, 0, 0, 130}));
        EXPECT_EQ(first[i].stroke.width, 0.0f);
    }
    EXPECT_EQ(first[4].r, (ScreenRect{{70, 80}, {170, 140}}));
    EXPECT_EQ(first[4].fill.a, 0);
    EXPECT_EQ(first[4].stroke, (Stroke{2.0f, {70, 165, 255, 255}}));
    EXPECT_EQ(first[4].corner_radius, 0.0f);

    const TextCall* label = p.find_text("50 × 30 px  (Enter 적용)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->at, (Vec2{76, 60}));  // 6 right of the left edge, 20 above the top
    EXPECT_EQ(label->size, 12.0f);
    EXPECT_EQ(label->color, (Color{255, 255, 255, 255}));
    const RectCall& box = first[5];
    EXPECT_EQ(box.r, (ScreenRect{{label->box.min.x - 4, label->box.min.y - 2}, {label->box.max.x + 4, label->box.max.y + 2}}));
    EXPECT_EQ(box.corner_radius, 3.0f);
    EXPECT_EQ(box.fill, (Color{20, 95, 210, 220}));
    // Box first, text over it, all inside the picture's clip.
    EXPECT_TRUE(std::holds_alternative<TextCall>(clipped().back()));
}

TEST_F(Overlays, CropLabelStaysInsideThePictureAtTheTopEdge) {
    s.tool = Tool::Crop;
    s.crop_selection = CropSelection{{10, 0}, {60, 50}};
    paint();
    const TextCall* label = p.find_text("50 × 50 px  (Enter 적용)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->at, (Vec2{76, 44}));
}

TEST_F(Overlays, EmptyCropSelectionShadesTheWholePicture) {
    s.tool = Tool::Crop;
    s.crop_selection = CropSelection{{30, 30}, {30, 30}};
    paint();
    ASSERT_NE(p.find_text("0 × 0 px  (Enter 적용)"), nullptr);
    const auto rects = p.all<RectCall>();
    // Top and bottom bands meet at the selection's line and together cover the picture.
    EXPECT_EQ(rects[0].r.min, g.picture.min);
    EXPECT_EQ(rects[0].r.max.y, rects[1].r.min.y);
    EXPECT_EQ(rects[1].r.max, g.picture.max);
}

TEST_F(Overlays, CropSelectionShowsOnlyWithTheCropTool) {
    s.crop_selection = CropSelection{{10, 10}, {20, 20}};
    s.tool = Tool::Pen;
    paint();
    EXPECT_TRUE(clipped().empty());
}

// The label names the size that a crop to the selection keeps: the corners rounded on their
// own, halves away from zero, and the selection cut at the picture's border.
TEST(OverlaysCropLabel, SizesAreWhatTheCropKeeps) {
    struct Row {
        CropSelection c;
        const char* text;
    };
    const Row rows[] = {
        {{{0, 0}, {10.5f, 3.49f}}, "11 × 3 px  (Enter 적용)"},
        {{{10.5f, 20}, {0, 0}}, "11 × 20 px  (Enter 적용)"},
        {{{0.25f, 0}, {100, 0.5f}}, "100 × 1 px  (Enter 적용)"},
        // 10.1 × 19.9 across, but the crop keeps pixels 10..20 and 11..29.
        {{{10.4f, 10.5f}, {20.5f, 30.4f}}, "11 × 19 px  (Enter 적용)"},
        // Dragged past the picture's corners.
        {{{-30, -5}, {900, 700}}, "640 × 480 px  (Enter 적용)"},
        {{{600, 400}, {700, 500}}, "40 × 80 px  (Enter 적용)"},
    };
    for (const Row& r : rows) EXPECT_EQ(crop_size_label(r.c, 640, 480), r.text);
}

// ---- Clone stamp -----------------------------------------------------------------------------

TEST_F(Overlays, StampShowsItsSourceAndABrushRingAtThePointer) {
    s.tool = Tool::Stamp;
    s.stamp_source = Vec2{10, 20};
    s.stamp_radius = 22;
    pointer_at({150, 100});
    paint();
    const auto circles = p.all<CircleCall>();
    ASSERT_EQ(circles.size(), 2u);
    const Color red{255, 85, 85, 255};
    EXPECT_EQ(circles[0].centre, (Vec2{70, 80}));
    EXPECT_EQ(circles[0].radius, 7.0f);
    EXPECT_EQ(circles[0].width, 1.6f);
    EXPECT_EQ(circles[0].color, red);
    const auto lines = p.all<LineCall>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].a, (Vec2{60, 80}));
    EXPECT_EQ(lines[0].b, (Vec2{80, 80}));
    EXPECT_EQ(lines[1].a, (Vec2{70, 70}));
    EXPECT_EQ(lines[1].b, (Vec2{70, 90}));
    for (const auto& l : lines) {
        EXPECT_EQ(l.width, 1.6f);
        EXPECT_EQ(l.color, red);
    }
    // The ring keeps its screen size at any zoom.
    EXPECT_EQ(circles[1].centre, (Vec2{150, 100}));
    EXPECT_EQ(circles[1].radius, 22.0f);
    EXPECT_EQ(circles[1].width, 1.4f);
    EXPECT_EQ(circles[1].color, (Color{255, 255, 255, 210}));

    f.alt = true;
    paint();
    EXPECT_EQ(p.all<CircleCall>()[1].color, red);
}

TEST_F(Overlays, BrushRingOnlyOverThePicture) {
    s.tool = Tool::Stamp;
    s.stamp_radius = 1;
    pointer_at(g.picture.max);  // the edge counts as inside
    paint();
    ASSERT_EQ(p.all<CircleCall>().size(), 1u);
    EXPECT_EQ(p.all<CircleCall>()[0].radius, 3.0f);
    pointer_at({251, 100});
    paint();
    EXPECT_TRUE(p.all<CircleCall>().empty());
    pointer_at({150, 100});
    f.pointer.hovered = false;  // something lies in front of the view
    paint();
    EXPECT_TRUE(p.all<CircleCall>().empty());
    s.tool = Tool::Pen;
    f.pointer.hovered = true;
    s.stamp_source = Vec2{10, 10};
    paint();
    EXPECT_TRUE(clipped().empty());
}

// ---- Whole-picture selection -----------------------------------------------------------------

TEST_F(Overlays, WholePictureFrameIsDrawnOutsideTheClip) {
    s.whole_image_selected = true;
    s.tool = Tool::Eraser;
    paint();
    ASSERT_FALSE(p.calls.empty());
    const auto* frame = std::get_if<RectCall>(&p.calls.back());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->r, g.picture);
    EXPECT_EQ(frame->fill.a, 0);
    EXPECT_EQ(frame->stroke, (Stroke{3.0f, {0, 150, 255, 255}}));
    EXPECT_TRUE(clipped().empty());
    const auto& pop = std::get<ClipCall>(p.calls[p.calls.size() - 2]);
    EXPECT_FALSE(pop.push);
}

// ---- In the running view ---------------------------------------------------------------------

// Drawing with the pen and the mosaic brush through the view, frame by frame as in the program:
// the mark shows while it is dragged, stays after the release, and only a pixel mark asks for a
// display rebuild.
TEST(OverlaysInTheView, MarksShowWhileDrawnAndAfterRelease) {
    testing::ImGuiHeadless imgui(ImVec2(800, 600));
    testing::FakeGui gui;
    AppState s;
    s.current_image = testing::stand_in_picture(gui, 400, 300);
    s.tool = Tool::Pen;
    const ThemePalette palette = theme_palette(false);
    bool rebuild = false;
    auto body = [&] {
        rebuild = false;
        draw_central_view(s, gui, palette, FrameValues{false, false, true}, FrameInput{}, rebuild);
    };
    auto view_has_colour = [](Color c) {
        const ImU32 want = IM_COL32(c.r, c.g, c.b, c.a);
        const ImDrawList* list = testing::ImGuiHeadless::find_window("##central_view")->DrawList;
        return std::any_of(list->VtxBuffer.begin(), list->VtxBuffer.end(),
                           [&](const ImDrawVert& v) { return v.col == want; });
    };
    imgui.run_frames(2, body);
    EXPECT_FALSE(view_has_colour(s.color));

    imgui.mouse_move(ImVec2(300, 300));
    imgui.frame(body);
    imgui.mouse_button(ImGuiMouseButton_Left, true);
    imgui.frame(body);
    for (float x = 320; x <= 400; x += 20) {
        imgui.mouse_move(ImVec2(x, 300));
        imgui.frame(body);
    }
    ASSERT_TRUE(s.active_edit.has_value());
    EXPECT_TRUE(view_has_colour(s.color));
    imgui.mouse_button(ImGuiMouseButton_Left, false);
    imgui.frame(body);
    ASSERT_EQ(s.edits.size(), 1u);
    EXPECT_FALSE(rebuild);
    imgui.frame(body);
    EXPECT_TRUE(view_has_colour(s.color));

    s.tool = Tool::Mosaic;
    bool rebuilt = false;
    auto mosaic_body = [&] {
        body();
        rebuilt = rebuilt || rebuild;
    };
    imgui.mouse_move(ImVec2(300, 250));
    imgui.frame(mosaic_body);
    imgui.mouse_button(ImGuiMouseButton_Left, true);
    imgui.frame(mosaic_body);
    for (float x = 320; x <= 400; x += 20) {
        imgui.mouse_move(ImVec2(x, 250));
        imgui.frame(mosaic_body);
    }
    EXPECT_TRUE(view_has_colour(kMosaicTrace));
    EXPECT_FALSE(rebuilt);
    imgui.mouse_button(ImGuiMouseButton_Left, false);
    imgui.frame(mosaic_body);
    EXPECT_TRUE(rebuilt);
    ASSERT_EQ(s.edits.size(), 2u);
    imgui.frame(body);
    EXPECT_FALSE(view_has_colour(kMosaicTrace));  // the texture shows it now

    // The eraser takes the pen stroke it is clicked on.
    s.tool = Tool::Eraser;
    imgui.click(ImVec2(360, 301), body);
    imgui.frame(body);
    ASSERT_EQ(s.edits.size(), 1u);
    EXPECT_EQ(kind_of(s.edits[0]), AnnotationKind::Mosaic);
    EXPECT_FALSE(view_has_colour(s.color));
}

}  // namespace
}  // namespace pelmora
