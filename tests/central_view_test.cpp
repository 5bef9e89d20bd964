/*
 * Checks the central view at three levels. The first tests call the pure rules directly: fit,
 * wheel factor, zoom step, panning per tool and the mapping between screen and picture. The
 * fixture tests then send pointer samples through a GestureTracker into show_image_view and read
 * the outcome from the application state and from the calls a RecordingPainter kept. The last test
 * runs draw_central_view inside a headless ImGui context. Gestures build up over frames, so in the
 * fixture tests the order and number of frames are part of what is tested.
 */
#include "ui/central_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/maker.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/picture_fixtures.h"
#include "support/recording_painter.h"
#include "support/stand_in_picture.h"
#include "ui/painter_imgui.h"

namespace pelmora {
namespace {

using testing::ImageCall;
using testing::RecordingPainter;
using testing::RectCall;
using testing::TextCall;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// ---- Pure rules -------------------------------------------------------------------------

TEST(CentralViewFit, FitsWithoutEnlarging) {
    struct Row {
        Vec2 view;
        float w, h;
        std::optional<float> zoom;
    };
    // The expected zoom is the smallest of 1, view width over picture width and view height over
    // picture height: for 4000 x 1000 in 800 x 600 that is min(1, 0.2, 0.6) = 0.2. A view or
    // picture side that is zero, negative or NaN gives no zoom at all.
    const Row rows[] = {
        {{800, 600}, 400, 300, 1.0f},         // small pictures stay at actual size
        {{800, 600}, 1600, 1200, 0.5f},
        {{800, 600}, 4000, 1000, 0.2f},       // the width decides
        {{800, 600}, 1000, 6000, 0.1f},       // the height decides
        {{800, 600}, 24000, 100, 800.0f / 24000.0f},  // below 0.1: no lower bound here
        {{0, 600}, 400, 300, std::nullopt},   // a minimised or squeezed view keeps the zoom
        {{800, -20}, 400, 300, std::nullopt},
        {{kNaN, 600}, 400, 300, std::nullopt},
        {{800, 600}, 0, 300, std::nullopt},
    };
    for (const Row& r : rows) {
        const auto z = fit_zoom(r.view, r.w, r.h);
        // An ASSERT, so that the expected value is dereferenced below only when it exists.
        ASSERT_EQ(z.has_value(), r.zoom.has_value()) << r.view.x << "x" << r.view.y << " " << r.w << "x" << r.h;
        if (z) EXPECT_FLOAT_EQ(*z, *r.zoom);
    }
}

// What the view and the status bar's label show in a frame: the fit of this frame's view while
// fitting (a new picture's first frame included), else the zoom as it stands.
TEST(CentralViewFit, TheFrameZoomIsTheFitOfThisFramesView) {
    testing::FakeGui gui;
    struct Row {
        const char* name;
        bool picture;
        bool fit;
        Vec2 view;
        float zoom;
    };
    const Row rows[] = {
        {"fitted: this view's fit, not the last picture's zoom", true, true, {800, 600}, 0.5f},
        {"zoomed by hand", true, false, {800, 600}, 1.0f},
        {"no room to fit in keeps the zoom", true, true, {0, 600}, 1.0f},
        {"no picture", false, true, {800, 600}, 1.0f},
    };
    for (const Row& r : rows) {
        AppState s;
        if (r.picture) s.current_image = testing::stand_in_picture(gui, 1600, 1000);
        s.fit_to_window = r.fit;
        // The stored zoom of 1 differs from the fit, min(800 / 1600, 600 / 1000) = 0.5, so the
        // result tells which of the two was used.
        s.zoom = 1.0f;
        EXPECT_FLOAT_EQ(frame_zoom(s, r.view), r.zoom) << r.name;
    }
}

TEST(CentralViewWheel, FactorByDirectionAndCtrl) {
    struct Row {
        float wheel;
        bool ctrl;
        float pinch;
        std::optional<float> factor;
    };
    // The factors for zooming out are the reciprocals, 1 / 1.08 and 1 / 1.025, so a step in and a
    // step out cancel each other away from the limits.
    const Row rows[] = {
        {50, false, 1, 1.08f},
        {-50, false, 1, 0.9259259f},
        {0.01f, false, 1, 1.08f},       // only the sign counts
        {0, false, 1.2f, std::nullopt}, // a pinch needs Ctrl
        {0, false, 1, std::nullopt},
        {50, true, 1, 1.025f},
        {-50, true, 1.5f, 0.97560978f}, // the wheel wins over the pinch
        {0, true, 1.01f, 1.025f},
        {0, true, 0.99f, 0.97560978f},
        {0, true, 1.00005f, std::nullopt},  // within 0.0001 of 1
        {0, true, 1, std::nullopt},
    };
    for (const Row& r : rows) {
        const auto f = wheel_zoom_factor(r.wheel, r.ctrl, r.pinch);
        ASSERT_EQ(f.has_value(), r.factor.has_value()) << r.wheel << " " << r.ctrl << " " << r.pinch;
        if (f) EXPECT_FLOAT_EQ(*f, *r.factor);
    }
}

const ScreenRect kView{{0, 60}, {1000, 660}};  // 1000 x 600, centre (500, 360)

TEST(CentralViewWheel, StepsClampToTheRange) {
    struct Row {
        float zoom, factor, want;
    };
    // The product is held to 0.1 to 10: 9.5 x 1.08 = 10.26 becomes 10, and 0.05 x 1.08 = 0.054
    // becomes 0.1.
    const Row rows[] = {
        {1.0f, 1.08f, 1.08f},
        {9.5f, 1.08f, 10.0f},
        {0.05f, 1.08f, 0.1f},        // a fitted zoom below 0.1 jumps to 0.1 either way
        {0.05f, 0.9259259f, 0.1f},
        {0.1f, 0.9259259f, 0.1f},
    };
    for (const Row& r : rows) {
        AppState s;
        s.zoom = r.zoom;
        // Starts as fitted, because a zoom step must also end the fit; otherwise the next frame
        // would fit again and undo the step.
        s.fit_to_window = true;
        apply_zoom_step(s, r.factor, kView, std::nullopt);
        EXPECT_FLOAT_EQ(s.zoom, r.want);
        EXPECT_FALSE(s.fit_to_window);
        EXPECT_EQ(s.pan, (Vec2{}));  // without a pointer the picture keeps its centre
    }
}

// The picture point under the pointer stays under it, wherever the pointer is.
TEST(CentralViewWheel, ZoomKeepsThePointUnderThePointer) {
    const float w = 400, h = 300;
    for (float factor : {1.08f, 0.9259259f, 1.025f}) {
        // Fractions of the picture's size. They stay within 0 to 1 because to_picture holds its
        // result to the edges, so a pointer outside the picture would not map back to where it
        // was.
        for (Vec2 corner_pick : {Vec2{0, 0}, Vec2{1, 1}, Vec2{0.5f, 0.5f}, Vec2{0.25f, 0.9f}}) {
            AppState s;
            s.zoom = 0.8f;
            s.pan = {30, -20};
            const ViewGeometry before = view_geometry(kView, s.pan, s.zoom, w, h);
            const Vec2 pointer = before.to_screen({corner_pick.x * w, corner_pick.y * h});
            const Vec2 under = before.to_picture(pointer);
            apply_zoom_step(s, factor, kView, pointer);
            const ViewGeometry after = view_geometry(kView, s.pan, s.zoom, w, h);
            // Maps the same picture point with the new zoom and pan. Had the zoom changed without
            // a matching pan, the point would have moved away from the pointer, except at the
            // centre of the view.
            const Vec2 now = after.to_screen(under);
            EXPECT_NEAR(now.x, pointer.x, 1e-3f);
            EXPECT_NEAR(now.y, pointer.y, 1e-3f);
        }
    }
}

// Sets the flags of a drag in progress directly, without a tracker, since drag_pans is asked about
// a single frame.
PointerGestures dragging(PointerButton b) {
    PointerGestures g;
    g.buttons[static_cast<std::size_t>(b)].dragging = true;
    g.buttons[static_cast<std::size_t>(b)].down = true;
    return g;
}

TEST(CentralViewPan, WhichDragsPanPerTool) {
    using B = PointerButton;
    struct Row {
        Tool tool;
        bool primary, secondary, middle;
    };
    // With the view tool all three buttons pan. The tools that use the primary button for their
    // own drag leave panning to the other two, and the memo and eraser tools do not pan at all.
    const Row rows[] = {
        {Tool::View, true, true, true},
        {Tool::Pen, false, true, true},       {Tool::Line, false, true, true},
        {Tool::Highlighter, false, true, true}, {Tool::Rect, false, true, true},
        {Tool::Ellipse, false, true, true},   {Tool::Arrow, false, true, true},
        {Tool::Mosaic, false, true, true},    {Tool::Crop, false, true, true},
        {Tool::Stamp, false, true, true},
        {Tool::TextMemo, false, false, false}, {Tool::Eraser, false, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(drag_pans(r.tool, dragging(B::Primary), false), r.primary) << int(r.tool);
        EXPECT_EQ(drag_pans(r.tool, dragging(B::Secondary), false), r.secondary) << int(r.tool);
        EXPECT_EQ(drag_pans(r.tool, dragging(B::Middle), false), r.middle) << int(r.tool);
        EXPECT_FALSE(drag_pans(r.tool, PointerGestures{}, false)) << int(r.tool);
    }
    // A memo being dragged in the view tool does not pan.
    EXPECT_FALSE(drag_pans(Tool::View, dragging(B::Primary), true));
    // The memo drag blocks the other buttons too, not only the one that holds the memo.
    EXPECT_FALSE(drag_pans(Tool::View, dragging(B::Middle), true));
}

TEST(CentralViewGeometry, MapsBetweenScreenAndPicture) {
    // The picture is centred on the view's centre moved by the pan, (510, 360), and measures 200 x
    // 100 at zoom 2, which gives (410, 310) to (610, 410). The screen point (420, 330) is then (10
    // / 2, 20 / 2) = (5, 10) in the picture.
    const ViewGeometry g = view_geometry(kView, {10, 0}, 2.0f, 100, 50);
    EXPECT_EQ(g.picture, (ScreenRect{{410, 310}, {610, 410}}));
    EXPECT_FLOAT_EQ(g.scale, 2.0f);
    EXPECT_EQ(g.to_picture({420, 330}), (Vec2{5, 10}));
    EXPECT_EQ(g.to_picture({0, 0}), (Vec2{0, 0}));          // held to the edges
    EXPECT_EQ(g.to_picture({9999, 9999}), (Vec2{100, 50}));
    EXPECT_EQ(g.to_screen({5, 10}), (Vec2{420, 330}));
    EXPECT_TRUE(g.inside_picture({410, 310}));               // edges included
    EXPECT_TRUE(g.inside_picture({610, 410}));
    EXPECT_FALSE(g.inside_picture({409.9f, 350}));
}

// ---- One frame of the view, drawn into a recording painter --------------------------------

const ThemePalette kPalette = theme_palette(false);

// Drives the view frame by frame. The tracker and the clock live as long as the test, so a press
// in one frame and a release in a later one are recognised as one gesture. The painter holds only
// the latest frame, while `s` gathers the effects of all of them.
struct ViewFixture : ::testing::Test {
    testing::FakeGui gui;
    AppState s;
    RecordingPainter painter;
    GestureTracker tracker;
    double time = 0.0;
    bool rebuild = false;

    // Puts up a picture in the fitted state with no pan. The zoom is left as it was; the next
    // frame that runs sets it to the fit.
    void show_picture(std::uint32_t w, std::uint32_t h) {
        LoadedImage img = testing::stand_in_picture(gui, w, h);
        img.path = "/pictures/p.png";
        s.current_image = std::move(img);
        s.fit_to_window = true;
        s.pan = {};
    }

    // One frame with the pointer at `at` (over the view) and these buttons held.
    ViewFrame frame(std::optional<Vec2> at = std::nullopt, std::array<bool, 3> held = {}, float wheel = 0) {
        // Each call moves the clock on and feeds the tracker, so a frame should be made once, in
        // order, and then run; making one and dropping it would still change the gesture.
        PointerSample sample;
        time += 1.0 / 60.0;
        sample.time = time;
        sample.position = at;
        sample.down = held;
        sample.hovered = at && kView.contains(*at);
        ViewFrame f;
        f.area = kView;
        f.wheel_y = wheel;
        f.pointer = tracker.update(sample);
        return f;
    }

    // Clears the recorded calls first, so the checks after a run see that frame alone.
    void run(const ViewFrame& f) {
        painter.calls.clear();
        show_image_view(s, gui, painter, kPalette, f, rebuild);
    }

    // Press at `from`, move to `to` in four frames, release.
    void drag(Vec2 from, Vec2 to, PointerButton b) {
        std::array<bool, 3> held{};
        held[static_cast<std::size_t>(b)] = true;
        // A frame with the button up comes first, so that the next one is a new press at `from`.
        // The release comes in a frame of its own at the final position and adds no movement.
        run(frame(from));
        run(frame(from, held));
        for (int i = 1; i <= 4; ++i) {
            const float t = static_cast<float>(i) / 4.0f;
            run(frame(Vec2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, held));
        }
        run(frame(to));
    }

    // Press and release happen at the same point in successive frames, so the movement stays below
    // the click distance and no drag begins.
    void click(Vec2 at) {
        run(frame(at));
        run(frame(at, {true, false, false}));
        run(frame(at));
    }
};

using CentralViewEmptyScreen = ViewFixture;

TEST_F(CentralViewEmptyScreen, DrawsTheCard) {
    run(frame());
    const auto rects = painter.all<RectCall>();
    // The checks below index the list from both ends, so its length has to be certain first.
    ASSERT_GE(rects.size(), 6u);
    // Canvas, card shadow, card, outline; then the two buttons.
    EXPECT_EQ(rects[0].r, kView);
    EXPECT_EQ(rects[0].fill, kPalette.canvas_fill);
    // The card measures 420 x 220 around the view's centre: 500 - 210 = 290 and 360 - 110 = 250.
    const ScreenRect card{{290, 250}, {710, 470}};
    EXPECT_EQ(rects[1].r, card.moved({0, 6}));
    EXPECT_EQ(rects[1].fill, (Color{0, 0, 0, 70}));
    EXPECT_EQ(rects[1].corner_radius, 14.0f);
    EXPECT_EQ(rects[2].r, card);
    EXPECT_EQ(rects[2].fill, kPalette.card_fill);
    EXPECT_EQ(rects[3].r, card);
    // The outline is a separate rectangle with a transparent fill, so it adds only its stroke to
    // the card already painted.
    EXPECT_EQ(rects[3].fill.a, 0);
    EXPECT_EQ(rects[3].stroke, (Stroke{1.5f, {72, 82, 102, 255}}));

    // The buttons are taken from the end of the list, so the check relies on their being the last
    // rectangles painted.
    const auto buttons = std::vector<RectCall>(rects.end() - 2, rects.end());
    EXPECT_EQ(buttons[0].r, (ScreenRect{{334, 411}, {494, 445}}));
    EXPECT_EQ(buttons[0].fill, (Color{37, 99, 235, 255}));
    EXPECT_EQ(buttons[0].stroke.width, 0.0f);
    EXPECT_EQ(buttons[0].corner_radius, 8.0f);
    EXPECT_EQ(buttons[1].r, (ScreenRect{{511, 411}, {661, 445}}));
    EXPECT_EQ(buttons[1].fill, (Color{52, 59, 74, 255}));
    EXPECT_EQ(buttons[1].stroke, (Stroke{1.0f, {95, 108, 132, 255}}));

    struct Label {
        std::string text;
        Vec2 at;
        float size;
        Color color;
    };
    // Positions are the centres of the texts. A button's label sits at the centre of its
    // rectangle: (334 + 494) / 2 = 414 and (411 + 445) / 2 = 428.
    const Label labels[] = {
        {"사진을 여기에 끌어다 놓으세요", {500, 348}, 16, {241, 245, 249, 255}},
        {std::string("모아빛 이미지 뷰어  ·  도하람 작업실 (") + kMakerEmail + ")", {500, 374}, 12, {148, 163, 184, 255}},
        {"파일 열기 (Ctrl+O)", {414, 428}, 13, {255, 255, 255, 255}},
        {"사용 설명서 (F1)", {586, 428}, 13, {226, 232, 240, 255}},
    };
    for (const Label& l : labels) {
        const TextCall* t = painter.find_text(l.text);
        ASSERT_NE(t, nullptr) << l.text;
        EXPECT_EQ(t->anchor, TextAnchor::Centre);
        EXPECT_EQ(t->at, l.at) << l.text;
        EXPECT_EQ(t->size, l.size) << l.text;
        EXPECT_EQ(t->color, l.color) << l.text;
    }
    // The folder drawing, 38 points square, centred 52 below the card's top, in blue.
    const auto paths = painter.all<testing::PolylineCall>();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0].color, (Color{96, 165, 250, 255}));
    // Shrinking by half the line width takes the stroke's thickness off the painted bounds and
    // leaves the bounds of the path itself.
    const ScreenRect b = testing::paint_bounds(paths[0]).grown(-paths[0].width / 2);
    // The half width 15.96 is 0.42 of the 38-point side, and the centre's height 302 is the card's
    // top at 250 plus 52.
    EXPECT_NEAR(b.min.x, 500 - 15.96f, 1e-3f);
    EXPECT_NEAR(b.max.x, 500 + 15.96f, 1e-3f);
    EXPECT_NEAR(b.min.y, 302 - 0.7f * 15.96f, 1e-3f);
}

TEST_F(CentralViewEmptyScreen, ButtonsLightUpUnderThePointer) {
    // This point lies in the first button and (600, 430) in the second. Each time the other button
    // must keep its resting fill.
    run(frame(Vec2{400, 430}));
    auto rects = painter.all<RectCall>();
    EXPECT_EQ(rects[rects.size() - 2].fill, (Color{59, 130, 246, 255}));
    EXPECT_EQ(rects.back().fill, (Color{52, 59, 74, 255}));
    run(frame(Vec2{600, 430}));
    rects = painter.all<RectCall>();
    EXPECT_EQ(rects[rects.size() - 2].fill, (Color{37, 99, 235, 255}));
    EXPECT_EQ(rects.back().fill, (Color{65, 74, 92, 255}));
}

TEST_F(CentralViewEmptyScreen, HelpButtonOpensHelpAndKeepsItOpen) {
    click({600, 430});
    EXPECT_TRUE(s.help_open);
    click({600, 430});
    EXPECT_TRUE(s.help_open);  // it opens; it does not toggle
}

TEST_F(CentralViewEmptyScreen, OpenButtonAsksForTheDialogThroughTheHoldBack) {
    // With unsaved edits the request waits in the hold-back slot, where it can be seen.
    s.edits.push_back(LineMark{});
    click({400, 430});
    // An ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(s.pending_action.has_value());
    EXPECT_TRUE(std::holds_alternative<OpenDialogAction>(*s.pending_action));
}

TEST_F(CentralViewEmptyScreen, OnlyAClickOnTheButtonCounts) {
    // The unsaved mark makes a wrongly accepted open request visible: it would wait in
    // pending_action.
    s.edits.push_back(LineMark{});
    drag({200, 430}, {400, 430}, PointerButton::Primary);   // ends on the button
    drag({400, 430}, {700, 600}, PointerButton::Primary);   // starts on it
    click({600, 200});                                       // elsewhere on the canvas
    EXPECT_FALSE(s.pending_action.has_value());
    EXPECT_FALSE(s.help_open);
}

TEST_F(CentralViewEmptyScreen, WheelAndDragsLeaveZoomAndPan) {
    // Values other than the defaults, so that both a change and a reset would show.
    s.zoom = 0.7f;
    s.pan = {5, 6};
    run(frame(Vec2{500, 300}, {}, 120));
    drag({100, 100}, {300, 300}, PointerButton::Primary);
    EXPECT_FLOAT_EQ(s.zoom, 0.7f);
    EXPECT_EQ(s.pan, (Vec2{5, 6}));
    EXPECT_TRUE(s.fit_to_window);
}

using CentralViewPicture = ViewFixture;

TEST_F(CentralViewPicture, PaintsShadowBackingAndPicture) {
    show_picture(2000, 1000);
    run(frame());
    EXPECT_FLOAT_EQ(s.zoom, 0.5f);
    // The fit is min(1000 / 2000, 600 / 1000) = 0.5, so the picture takes 1000 x 500 and leaves 50
    // points free above and below.
    const ScreenRect pic{{0, 110}, {1000, 610}};
    const auto rects = painter.all<RectCall>();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].r, kView);
    EXPECT_EQ(rects[0].fill, kPalette.canvas_fill);
    // The shadow is the picture grown by 3 and moved down by 4: the top is 110 - 3 + 4 = 111 and
    // the bottom 610 + 3 + 4 = 617.
    EXPECT_EQ(rects[1].r, (ScreenRect{{-3, 111}, {1003, 617}}));
    EXPECT_EQ(rects[1].corner_radius, 4.0f);
    EXPECT_EQ(rects[1].fill, (Color{0, 0, 0, 75}));
    EXPECT_EQ(rects[2].r, pic.grown(1));
    EXPECT_EQ(rects[2].corner_radius, 2.0f);
    EXPECT_EQ(rects[2].fill, (Color{255, 255, 255, 18}));
    const auto images = painter.all<ImageCall>();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].texture, s.current_image->texture.id());
    EXPECT_EQ(images[0].r, pic);
    // Shadow and backing lie under the picture; only the overlays (within their clip) follow it.
    const auto image_at = std::find_if(painter.calls.begin(), painter.calls.end(),
                                       [](const auto& c) { return std::holds_alternative<ImageCall>(c); });
    for (auto it = painter.calls.begin(); it != image_at; ++it) EXPECT_TRUE(std::holds_alternative<RectCall>(*it));
    // Guards the next line, which reads the call after the picture's.
    ASSERT_NE(image_at, painter.calls.end());
    EXPECT_TRUE(std::holds_alternative<testing::ClipCall>(*(image_at + 1)));
}

TEST_F(CentralViewPicture, SmallPictureIsNotEnlarged) {
    show_picture(200, 100);
    run(frame());
    EXPECT_FLOAT_EQ(s.zoom, 1.0f);
    // At zoom 1 the 200 x 100 picture lies around the view's centre (500, 360), so it starts at
    // (400, 310).
    EXPECT_EQ(painter.all<ImageCall>()[0].r, (ScreenRect{{400, 310}, {600, 410}}));
}

TEST_F(CentralViewPicture, WheelZoomsAboutThePointer) {
    show_picture(2000, 1000);
    // This frame sets the fitted zoom of 0.5, from which the wheel step is then counted.
    run(frame());
    const Vec2 top_left{0, 110};  // the picture's corner, on screen
    run(frame(top_left, {}, 120));
    EXPECT_FLOAT_EQ(s.zoom, 0.5f * 1.08f);
    EXPECT_FALSE(s.fit_to_window);
    // The position is read from a further frame with the wheel at rest, which paints with the zoom
    // and pan that the step left behind.
    run(frame(top_left));
    const ScreenRect r = painter.all<ImageCall>()[0].r;
    EXPECT_NEAR(r.min.x, top_left.x, 1e-3f);
    EXPECT_NEAR(r.min.y, top_left.y, 1e-3f);
}

TEST_F(CentralViewPicture, WheelWithThePointerOutsideKeepsTheCentre) {
    show_picture(2000, 1000);
    run(frame());
    // The point is above the view's top edge at 60, so the sample is not hovered; the wheel still
    // zooms, but about the centre and not about the pointer.
    run(frame(Vec2{500, 20}, {}, -120));  // above the view, over a bar
    EXPECT_FLOAT_EQ(s.zoom, 0.5f * 0.9259259f);
    EXPECT_EQ(s.pan, (Vec2{}));
}

TEST_F(CentralViewPicture, DragPansAndEndsTheFit) {
    show_picture(2000, 1000);
    // Four moves of (15, -7.5) add up to (60, -30). These numbers are exact in a float, so the pan
    // can be compared for equality.
    drag({500, 360}, {560, 330}, PointerButton::Primary);
    // Every frame of the drag adds its movement, the frame that starts the drag included.
    EXPECT_EQ(s.pan, (Vec2{60, -30}));
    EXPECT_FALSE(s.fit_to_window);

    // A slow drag (3 points a frame) is recognised only past the click distance; the picture
    // then catches up, so the point pressed stays under the pointer.
    s.pan = {};
    run(frame(Vec2{500, 360}));
    run(frame(Vec2{500, 360}, {true, false, false}));
    // Ten moves of 3 points end at x = 530, so the pan must come to the full 30, with nothing lost
    // to the first moves that were not yet a drag.
    for (int i = 1; i <= 10; ++i) run(frame(Vec2{500.0f + 3.0f * static_cast<float>(i), 360}, {true, false, false}));
    run(frame(Vec2{530, 360}));
    EXPECT_EQ(s.pan, (Vec2{30, 0}));
}

TEST_F(CentralViewPicture, PenPansOnlyWithTheOtherButtons) {
    show_picture(2000, 1000);
    s.tool = Tool::Pen;
    // With the pen the primary drag draws, so it must leave the fit on as well as the pan at zero;
    // a pan would have ended the fit.
    drag({500, 360}, {600, 360}, PointerButton::Primary);
    EXPECT_EQ(s.pan, (Vec2{}));
    EXPECT_TRUE(s.fit_to_window);
    drag({500, 360}, {600, 360}, PointerButton::Middle);
    EXPECT_GT(s.pan.x, 50.0f);
    // The pan is not reset between drags, so the secondary button's share is measured from here.
    const float after_middle = s.pan.x;
    drag({500, 360}, {600, 360}, PointerButton::Secondary);
    EXPECT_GT(s.pan.x, after_middle + 50.0f);
}

TEST_F(CentralViewPicture, PanShowsFromTheNextFrame) {
    show_picture(2000, 1000);
    // The zoom is fixed by hand at the value that fills the view's width, so the picture's left
    // edge is at 0 before the pan.
    s.fit_to_window = false;
    s.zoom = 0.5f;
    run(frame(Vec2{500, 360}));
    run(frame(Vec2{500, 360}, {true, false, false}));
    run(frame(Vec2{540, 360}, {true, false, false}));  // the drag starts and pans 40
    EXPECT_FLOAT_EQ(s.pan.x, 40.0f);
    // The pan already stands at 40 in the state, but this frame's picture was painted with the old
    // one.
    EXPECT_EQ(painter.all<ImageCall>()[0].r.min.x, 0.0f);
    run(frame(Vec2{540, 360}, {true, false, false}));
    EXPECT_EQ(painter.all<ImageCall>()[0].r.min.x, 40.0f);
}

TEST_F(CentralViewPicture, ADialogStopsWheelAndPanButNotTheFit) {
    show_picture(2000, 1000);
    // Marks a ready-made frame as lying under a dialog. The tracker has seen the pointer as usual,
    // so the view itself has to ignore the gesture.
    auto under_dialog = [&](ViewFrame f) {
        f.dialog_open = true;
        return f;
    };
    run(under_dialog(frame(Vec2{500, 360}, {}, 120)));
    // The frame still fits the new picture to 0.5; had the wheel counted as well, the zoom would
    // be 0.54.
    EXPECT_FLOAT_EQ(s.zoom, 0.5f);
    run(under_dialog(frame(Vec2{500, 360}, {true, false, false})));
    run(under_dialog(frame(Vec2{600, 360}, {true, false, false})));
    run(under_dialog(frame(Vec2{600, 360})));
    EXPECT_EQ(s.pan, (Vec2{}));
    EXPECT_TRUE(s.fit_to_window);
    // A resized window still refits.
    ViewFrame f = under_dialog(frame());
    // The view is now 500 x 300, so the fit becomes min(500 / 2000, 300 / 1000) = 0.25.
    f.area = {{0, 60}, {500, 360}};
    run(f);
    EXPECT_FLOAT_EQ(s.zoom, 0.25f);
}

TEST_F(CentralViewPicture, AnEmptyViewKeepsTheZoom) {
    show_picture(2000, 1000);
    run(frame());
    // One view has no height and the other a negative one, 40 - 60 = -20, as when the bars leave
    // no room.
    for (ScreenRect squeezed : {ScreenRect{{0, 60}, {1000, 60}}, ScreenRect{{0, 60}, {1000, 40}}}) {
        ViewFrame f = frame();
        f.area = squeezed;
        run(f);
        EXPECT_FLOAT_EQ(s.zoom, 0.5f);
        // The picture's position must stay a finite number even though there is no view to fit it
        // in.
        EXPECT_TRUE(std::isfinite(painter.all<ImageCall>()[0].r.min.x));
    }
}

// A picture first shown through a texture scaled to fit: the view keeps that texture while the
// picture is drawn no larger than it, and has the whole picture uploaded once, as soon as it is.
TEST_F(CentralViewPicture, ZoomPastTheScaledDownTextureShowsTheWholePicture) {
    struct Case {
        float pixels_per_point;
        int wheel_steps_before_upgrade;  // from the fit, by wheel steps of 1.08
    };
    // What counts is the drawn width in physical pixels against the texture's 1000. At 1 pixel per
    // point the fit draws 2000 x 0.5 = 1000, which still suffices, and one wheel step makes it
    // 1080. At 2 pixels per point the fit itself already needs 2000.
    for (const Case c : {Case{1.0f, 1}, Case{2.0f, 0}}) {
        show_picture(2000, 1000);
        s.current_image->image = testing::make_picture(2000, 1000, PixelLayout::Rgb);
        s.current_image->texture = Texture(&gui, gui.upload_texture("p.png", 1000, 500, TexelFormat::Rgba8, nullptr),
                                           1000, 500);
        s.current_image->texture_reduced = true;
        // Counted after the reduced texture went up, so only uploads made by the view itself are
        // compared.
        const std::size_t uploads = gui.uploads.size();
        // Step 0 is the plain fit without the wheel. The steps after the upgrade must not upload
        // again, which the unchanged count confirms.
        for (int step = 0; step <= 3; ++step) {
            ViewFrame f = frame(Vec2{500, 360}, {}, step == 0 ? 0.0f : 50.0f);
            f.pixels_per_point = c.pixels_per_point;
            run(f);
            const bool upgraded = step >= c.wheel_steps_before_upgrade;
            ASSERT_EQ(gui.uploads.size(), uploads + (upgraded ? 1 : 0)) << c.pixels_per_point << " step " << step;
            EXPECT_EQ(s.current_image->texture.width(), upgraded ? 2000u : 1000u);
            EXPECT_EQ(painter.all<ImageCall>()[0].texture, s.current_image->texture.id());
        }
        EXPECT_EQ(gui.uploads.back().width, 2000u);
        EXPECT_EQ(gui.uploads.back().name, "p.png");
    }
}

// ---- The ImGui panel ----------------------------------------------------------------------

TEST(CentralViewPanel, FillsTheViewportBehindOtherWindowsAndPansByDrag) {
    testing::ImGuiHeadless imgui(ImVec2(800, 600));
    testing::FakeGui gui;
    AppState s;
    s.current_image = testing::stand_in_picture(gui, 1600, 1200);
    const ThemePalette palette = theme_palette(true);
    bool rebuild = false;
    // The dialog is submitted before the view in each frame, so the view can only end up
    // underneath if it keeps itself at the back. The position is set anew every frame, so a drag
    // cannot carry the dialog away.
    auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::Begin("dialog", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
        ImGui::TextUnformatted("a window in front");
        ImGui::End();
        draw_central_view(s, gui, palette, FrameValues{false, false, true}, FrameInput{}, rebuild);
    };
    // An auto-sized ImGui window needs a frame to measure its content, so the layout is settled
    // only in the second.
    imgui.run_frames(2, body);
    EXPECT_FLOAT_EQ(s.zoom, 0.5f);

    // The view is the first window drawn, under the dialog.
    ImDrawData* dd = imgui.draw_data();
    ASSERT_NE(dd, nullptr);
    ImGuiWindow* view = testing::ImGuiHeadless::find_window("##central_view");
    ASSERT_NE(view, nullptr);
    // ImGui draws its lists in order, so the first one lies under all the others.
    EXPECT_EQ(dd->CmdLists[0], view->DrawList);
    bool drew_picture = false;
    // Looks for the picture's texture among the view's draw commands, since a fitted zoom alone
    // would not prove that anything was painted.
    for (const ImDrawCmd& cmd : view->DrawList->CmdBuffer)
        if (cmd.GetTexID() == imgui_texture(s.current_image->texture.id())) drew_picture = true;
    EXPECT_TRUE(drew_picture);

    // The drag covers 60 points, but the check asks only for more than 40, so it does not depend
    // on exactly how the simulated moves are spread over frames.
    imgui.drag(ImVec2(500, 400), ImVec2(560, 400), body, 4);
    EXPECT_GT(s.pan.x, 40.0f);
    EXPECT_FALSE(s.fit_to_window);

    // A drag that starts on the window in front does not pan.
    const Vec2 pan = s.pan;
    // The drag starts just inside the dialog's corner at (100, 100) and ends well outside it over
    // the view. The window under the press decides who gets the drag, so the pan must stay as it
    // was.
    imgui.drag(ImVec2(110, 110), ImVec2(300, 300), body, 4);
    EXPECT_EQ(s.pan, pan);
}

}  // namespace
}  // namespace pelmora
