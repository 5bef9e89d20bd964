/*
 * Checks the print window in two stages. The first set of tests works on plain functions: a
 * picture size and settings become an A4 layout in millimetres, the layout becomes rectangles
 * inside a preview box, and a recording painter lists the draw calls made from them. The second
 * set drives the whole window frame by frame through a headless ImGui, with clicks, drags and
 * typed text, and reads back the application state and the results of the latest frame. Mouse
 * positions are computed from the font size and fixed spacings, so a change to the window's layout
 * must be matched in the position helpers here.
 */
#include "ui/print_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "document/codec.h"
#include "output/print.h"
#include "output/print_page.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/picture_fixtures.h"
#include "support/recording_painter.h"
#include "ui/painter_imgui.h"
#include "ui/theme.h"

namespace pelmora {
namespace {

using testing::ImGuiHeadless;
using testing::RecordingPainter;

// Its centre is (245, 240). Less 32 in each direction it leaves 258 x 348, the numbers the
// expected scales below are built from.
const ScreenRect kBox{{100, 50}, {390, 430}};  // 290 x 380

TEST(PrintPreview, SheetIsCentredAndScaledToTheBoxLessItsSlack) {
    PrintSettings portrait;
    PrintSettings landscape;
    landscape.portrait = false;
    struct Case {
        const char* name;
        PrintSettings settings;
        float scale;
    };
    const Case cases[] = {{"portrait is height-bound", portrait, 348.0f / 297.0f},
                          {"landscape is width-bound", landscape, 258.0f / 297.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintLayout l = layout_a4_page(1000, 1000, c.settings);
        const PrintPreviewGeometry g = print_preview_geometry(kBox, l);
        EXPECT_FLOAT_EQ(g.scale, c.scale);
        EXPECT_NEAR(g.sheet.width(), l.paper_w * c.scale, 1e-3);
        EXPECT_NEAR(g.sheet.height(), l.paper_h * c.scale, 1e-3);
        EXPECT_NEAR(g.sheet.centre().x, 245.0f, 1e-3);
        EXPECT_NEAR(g.sheet.centre().y, 240.0f, 1e-3);
        EXPECT_NEAR(g.area.min.x - g.sheet.min.x, 10.0f * c.scale, 1e-3);
        // A square picture takes the shorter side of the printable area, and that is 210 - 2 x 10
        // = 190 mm in either orientation.
        EXPECT_NEAR(g.picture.width(), 190.0f * c.scale, 1e-3);
    }
    // Margins of 80 on a landscape sheet: a printable area of 137 x 50 mm.
    PrintSettings wide_margins = landscape;
    // The area is what the margins leave of the sheet: 297 - 160 = 137 mm across and 210 - 160 =
    // 50 mm down.
    wide_margins.margin_l = wide_margins.margin_r = wide_margins.margin_t = wide_margins.margin_b = 80.0f;
    const PrintPreviewGeometry g = print_preview_geometry(kBox, layout_a4_page(10, 10, wide_margins));
    EXPECT_NEAR(g.area.width(), 137.0f * 258.0f / 297.0f, 1e-3);
    EXPECT_NEAR(g.area.height(), 50.0f * 258.0f / 297.0f, 1e-3);
}

// What the preview shows is what the page gets: the picture's place on the preview sheet, in
// millimetres, is the print job's device rectangle turned back into millimetres.
TEST(PrintPreview, PictureRectangleIsThePrintedRectangleScaled) {
    struct Case {
        std::uint32_t w, h;
        PrintSizeMode mode;
        float percent;
        bool portrait, centre_h, centre_v;
    };
    // The rows vary size mode, orientation and the two centring switches together, so an offset
    // that is right only for a centred or a fitted picture would show up.
    const Case cases[] = {
        {1000, 1000, PrintSizeMode::Fit, 100, true, true, true},
        {600, 400, PrintSizeMode::Custom, 50, false, true, true},
        {960, 96, PrintSizeMode::ActualSize, 100, true, true, false},
        {3000, 200, PrintSizeMode::Custom, 300, true, false, true},
    };
    for (const Case& c : cases) {
        // An A4 page at 600 dpi, turned with the sheet.
        const DeviceCaps caps = c.portrait ? DeviceCaps{600, 600, 0, 0, 4960, 7016} : DeviceCaps{600, 600, 0, 0, 7016, 4960};
        PrintSettings p;
        p.size_mode = c.mode;
        p.custom_percent = c.percent;
        p.portrait = c.portrait;
        p.center_h = c.centre_h;
        p.center_v = c.centre_v;
        const PrintLayout l = layout_a4_page(c.w, c.h, p);
        const PrintPreviewGeometry g = print_preview_geometry(kBox, l);
        const DeviceGeometry d = device_geometry(l, caps);
        // One dot is about 0.042 mm. The caps agree with A4 at this density: 210 / 25.4 x 600 is
        // about 4960 dots and 297 / 25.4 x 600 about 7016.
        const float mm_per_dot = 25.4f / 600.0f;
        const float tolerance = mm_per_dot;  // one device pixel of rounding
        // Subtracting the sheet's corner and dividing by the scale takes the preview rectangle
        // back to millimetres on paper, so the position of the box on screen drops out of the
        // comparison.
        EXPECT_NEAR((g.picture.min.x - g.sheet.min.x) / g.scale, d.image_x * mm_per_dot, tolerance) << c.w;
        EXPECT_NEAR((g.picture.min.y - g.sheet.min.y) / g.scale, d.image_y * mm_per_dot, tolerance) << c.w;
        EXPECT_NEAR(g.picture.width() / g.scale, d.image_w * mm_per_dot, tolerance) << c.w;
        EXPECT_NEAR(g.picture.height() / g.scale, d.image_h * mm_per_dot, tolerance) << c.w;
        EXPECT_NEAR((g.area.min.x - g.sheet.min.x) / g.scale, d.clip.left * mm_per_dot, tolerance) << c.w;
        EXPECT_NEAR(g.area.width() / g.scale, (d.clip.right - d.clip.left) * mm_per_dot, tolerance) << c.w;
    }
}

// Dashes start at multiples of 5 and run for 3 or up to the end of the side, whichever comes
// first. Length 5.5 gives 0 to 3 and a stub from 5 to 5.5, while length 5 gives no empty dash at
// 5. Negative and non-finite lengths give no dashes; an infinite side would have no last one.
TEST(PrintPreview, DashesAreThreeOnTwoOffEndingAtTheSide) {
    using Spans = std::vector<std::pair<float, float>>;
    struct Case {
        float length;
        Spans want;
    };
    const Case cases[] = {
        {0, {}},
        {2, {{0, 2}}},
        {3, {{0, 3}}},
        {5, {{0, 3}}},
        {5.5f, {{0, 3}, {5, 5.5f}}},
        {7.5f, {{0, 3}, {5, 7.5f}}},
        {10, {{0, 3}, {5, 8}}},
        {-4, {}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
        {std::numeric_limits<float>::infinity(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(dash_spans(c.length), c.want) << c.length;
}

// The calls are compared by index, so their order is part of what is tested: a sheet painted after
// the picture would hide it, and a frame painted before it would be covered.
TEST(PrintPreview, PaintsSheetPictureFrameAndGuidesInOrderWithThePictureClippedToTheArea) {
    PrintSettings p;
    p.size_mode = PrintSizeMode::ActualSize;  // 960 px: wider than the area
    const PrintLayout l = layout_a4_page(960, 480, p);
    const PrintPreviewGeometry g = print_preview_geometry(kBox, l);
    RecordingPainter painter;
    paint_print_preview(painter, kBox, &l, 77, true);

    using testing::ClipCall;
    using testing::ImageCall;
    using testing::LineCall;
    using testing::RectCall;
    // Fatal on failure, since the checks below index calls 0 to 7 directly.
    ASSERT_GE(painter.calls.size(), 8u);
    const auto& clip_box = std::get<ClipCall>(painter.calls[0]);
    EXPECT_TRUE(clip_box.push);
    EXPECT_EQ(clip_box.r, kBox);
    const auto& background = std::get<RectCall>(painter.calls[1]);
    EXPECT_EQ(background.r, kBox);
    EXPECT_EQ(background.corner_radius, 4.0f);
    EXPECT_EQ(background.fill, (Color{245, 246, 248, 255}));
    const auto& shadow = std::get<RectCall>(painter.calls[2]);
    EXPECT_EQ(shadow.r, g.sheet.moved({2, 3}));
    EXPECT_EQ(shadow.fill, (Color{0, 0, 0, 28}));
    const auto& sheet = std::get<RectCall>(painter.calls[3]);
    EXPECT_EQ(sheet.r, g.sheet);
    EXPECT_EQ(sheet.fill, (Color{255, 255, 255, 255}));
    EXPECT_EQ(sheet.stroke, (Stroke{1.0f, Color{90, 90, 90, 255}}));
    const auto& clip_area = std::get<ClipCall>(painter.calls[4]);
    EXPECT_TRUE(clip_area.push);
    EXPECT_EQ(clip_area.r, g.area);
    const auto& picture = std::get<ImageCall>(painter.calls[5]);
    EXPECT_EQ(picture.texture, 77u);
    EXPECT_EQ(picture.r, g.picture);
    // The centred picture is wider than the printable area, so it sticks out past the left margin.
    // The painter is given the uncut rectangle, because shrinking it here would squeeze the image
    // instead of cropping it.
    EXPECT_LT(picture.r.min.x, g.area.min.x);  // the whole rectangle; the clip cuts it
    const auto& frame = std::get<RectCall>(painter.calls[6]);
    EXPECT_EQ(frame.r, g.picture);
    EXPECT_EQ(frame.fill.a, 0);
    EXPECT_EQ(frame.stroke, (Stroke{1.2f, Color{40, 40, 40, 255}}));
    EXPECT_FALSE(std::get<ClipCall>(painter.calls[7]).push);

    // The guides, unclipped by the area: top left to right first, the left side last, upwards.
    const auto lines = painter.all<LineCall>();
    // The sides follow each other clockwise: top, right, bottom, left. The right side's dashes
    // therefore start at index across and the bottom's at across + down, where the first dash
    // leaves the bottom right corner.
    const std::size_t across = dash_spans(g.area.width()).size();
    const std::size_t down = dash_spans(g.area.height()).size();
    ASSERT_EQ(lines.size(), 2 * across + 2 * down);
    EXPECT_EQ(lines.front().a, g.area.min);
    EXPECT_EQ(lines.front().width, 1.0f);
    EXPECT_EQ(lines.front().color, (Color{140, 140, 140, 255}));
    EXPECT_EQ(lines[across].a, (Vec2{g.area.max.x, g.area.min.y}));
    EXPECT_EQ(lines[across + down].a, g.area.max);
    EXPECT_EQ(lines.back().b.x, g.area.min.x);
    EXPECT_GE(lines.back().b.y, g.area.min.y);
    // The left side runs upwards, so its last dash ends at the top corner or a little below it.
    // The leftover is a gap of at most 2, well within the one period of 5 allowed here.
    EXPECT_LT(lines.back().b.y, g.area.min.y + 5.0f);
    // The last call takes the outer clip off again, so nothing painted later is cut to the preview
    // box.
    EXPECT_FALSE(std::get<ClipCall>(painter.calls.back()).push);
}

// A null layout leaves just the empty box even though a texture is passed. Texture 0 with the
// frame switched off leaves out the picture and its outline but keeps the sheet.
TEST(PrintPreview, WithoutSnapshotOrTextureOrFrameLessIsPainted) {
    RecordingPainter empty;
    paint_print_preview(empty, kBox, nullptr, 77, true);
    EXPECT_EQ(empty.calls.size(), 3u);  // clip, background, end of clip

    const PrintLayout l = layout_a4_page(10, 10, PrintSettings{});
    RecordingPainter plain;
    paint_print_preview(plain, kBox, &l, 0, false);
    EXPECT_TRUE(plain.all<testing::ImageCall>().empty());
    EXPECT_EQ(plain.all<testing::RectCall>().size(), 3u);  // background, shadow, sheet
}

// The argument is true for portrait, and the two paper sides swap places in the text along with
// the orientation word.
TEST(PrintPreview, CaptionNamesTheOrientation) {
    EXPECT_EQ(print_caption(true), "A4 세로 (210×297mm) · 1/1 페이지");
    EXPECT_EQ(print_caption(false), "A4 가로 (297×210mm) · 1/1 페이지");
}

// WCAG's contrast ratio of two opaque colours, from 1 to 21.
double contrast_ratio(Color a, Color b) {
    // Each channel is brought from 0..255 to linear light before weighting, because the contrast
    // formula is defined on linear values. Alpha is ignored, which is right for opaque colours
    // only.
    const auto luminance = [](Color c) {
        const auto channel = [](std::uint8_t v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. White
    // against black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The caption under the preview stands on the window's own fill, light or dark, and reads on
// both as well as body text should (a contrast of 4.5 or more).
TEST(PrintPreview, CaptionReadsOnTheWindowInBothThemes) {
    for (const bool dark : {false, true}) {
        const Color window_fill = theme_palette(dark).toolbar_fill;
        EXPECT_GE(contrast_ratio(print_caption_color(dark), window_fill), 4.5) << (dark ? "dark" : "light");
    }
}

// The window run frame by frame in a window-less ImGui, as the per-frame update shows it, over a
// 60 x 40 picture.
struct PrintWindowRun {
    PrintWindowRun() {
        // drew() recognises a preview by its texture id alone, so an id shared with the font
        // texture would make every line of text count as the picture.
        gui.next_id = 100;  // clear of the font atlas's texture
        state.current_image = LoadedImage{};
        state.current_image->image = picture_from_rgba(testing::solid(60, 40, Color{200, 30, 30, 255}));
        state.current_image->width = 60;
        state.current_image->height = 40;
        // Opening comes after the picture is in place, since the orientation and the two preview
        // textures are taken from it. Tests that want other settings change state.print
        // afterwards, before the first frame.
        open_print_window(state, gui);
    }

    // The closure reads escape anew in each frame and overwrites results in each frame, so results
    // describes the latest frame alone. It holds a pointer to this object and must not outlive it.
    std::function<void()> body() {
        return [this] { results = show_print_window(state, escape); };
    }
    // Two frames by default, because ImGui works out a window's content size from the frame
    // before, and a new or changed layout needs a second one to settle.
    void show(int frames = 2) { imgui.run_frames(frames, body()); }
    ImGuiWindow* window() const { return ImGuiHeadless::find_window(kPrintWindowTitle); }

    // The rows of the settings column from the top: a heading is a text line, a row of widgets
    // one frame high, each followed by the item spacing (and the extra spaces between groups).
    float row_middle(int framed_rows_before, int headings_before, float extra_space, bool framed) const {
        // These metrics repeat the window's own: a frame padding of 1.5 above and below the text
        // and an item spacing of 7.
        const float text = ImGui::GetFontSize();
        const float frame = text + 2.0f * 1.5f;
        const float spacing = 7.0f;
        // With a font of 13, a row after one framed row, two headings and 4 of extra space starts
        // 2 x 20 + 23 + 4 = 67 below the content start. Its middle is 8 further down, at 75, as a
        // framed row is 16 high.
        const float top = window()->DC.CursorStartPos.y + headings_before * (text + spacing) +
                          framed_rows_before * (frame + spacing) + extra_space;
        return top + (framed ? frame : text) / 2.0f;
    }
    float left() const { return window()->DC.CursorStartPos.x; }
    ImVec2 copies_field() const { return {left() + 36.0f, row_middle(0, 1, 0, true)}; }
    // The second radio of the orientation row ("세로").
    ImVec2 portrait_radio() const {
        const float frame = ImGui::GetFontSize() + 3.0f;
        // A radio is its circle, one frame wide, then the inner spacing and the label. The click
        // aims at the middle of the second circle, 24 past the end of the first radio.
        const float first_w = frame + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize("가로").x;
        return {left() + first_w + 8.0f + 16.0f + frame / 2.0f, row_middle(1, 2, 4, true)};
    }
    // The custom-size radio and the percent field beside it.
    ImVec2 custom_radio() const { return {left() + 8.0f, row_middle(4, 3, 8, true)}; }
    ImVec2 percent_field() const {
        const float frame = ImGui::GetFontSize() + 3.0f;
        // The label is measured instead of assumed, since the field starts where the text ends.
        // The point lies 8 + 36 further right, inside the field.
        const float radio_w = frame + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize("사용자 설정 비율 (%)").x;
        return {left() + radio_w + 8.0f + 36.0f, row_middle(4, 3, 8, true)};
    }
    // The print and cancel buttons at the bottom, after six headings, eight rows of widgets, the
    // two rows of the margin grid and the extra spaces.
    ImVec2 button(int which) const {
        const float text = ImGui::GetFontSize();
        const float frame = text + 3.0f;
        // The grid's rows are spaced by 6 instead of 7, with one normal spacing after the grid.
        // With a font of 13 the sum is 120 + 184 + 51 + 34 = 389 below the content start.
        const float top = window()->DC.CursorStartPos.y + 6 * (text + 7.0f) + 8 * (frame + 7.0f) +
                          (2 * (frame + 6.0f) + 7.0f) + 5 * 4.0f + 14.0f;
        // The print button is 115 wide and the cancel button 105, with 8 between them, so the
        // middles lie 57.5 and 175.5 from the left. Adding 16 goes from the top edge to the middle
        // of the button.
        return {left() + (which == 0 ? 115.0f / 2 : 115.0f + 8.0f + 105.0f / 2), top + 16.0f};
    }
    // Tab from nowhere moves into the numeric fields in order, each ready for typing.
    void tab_and_type(int tabs, const char* text) {
        for (int i = 0; i < tabs; ++i) imgui.press_key(ImGuiKey_Tab, 0, body());
        // Selecting everything first makes the typed text replace the old value instead of being
        // inserted into it. Enter then commits it, and the frames after that let the window hold
        // it to its range.
        imgui.press_key(ImGuiKey_A, ImGuiMod_Ctrl, body());
        imgui.type(text, body());
        imgui.press_key(ImGuiKey_Enter, 0, body());
        show();
    }
    // Whether the last frame drew the texture.
    bool drew(TextureId id) {
        // There is no draw data before the first frame, and then nothing counts as drawn.
        ImDrawData* data = imgui.draw_data();
        if (!data) return false;
        for (const ImDrawList* list : data->CmdLists)
            for (const ImDrawCmd& cmd : list->CmdBuffer)
                if (cmd.GetTexID() == imgui_texture(id)) return true;
        return false;
    }

    // Members are destroyed from the last to the first, so the state gives up its textures while
    // the fake renderer and the ImGui context still exist. Keep this order.
    ImGuiHeadless imgui;
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    PrintWindowResults results;
    bool escape = false;
};

// The run is a separate struct so that a test can also create several of them in a loop, each with
// a state of its own.
class PrintWindowTest : public ::testing::Test, public PrintWindowRun {};

TEST_F(PrintWindowTest, OpensFixedAndCentredOnALandscapeSheetForAWidePicture) {
    EXPECT_FALSE(state.print.portrait);
    show();
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Size.x, 660.0f);
    EXPECT_EQ(w->Size.y, 490.0f);
    // A 660 x 490 window centred on (640, 410) has its corner at (310, 165).
    EXPECT_FLOAT_EQ(w->Pos.x + w->Size.x / 2, 640.0f);
    EXPECT_FLOAT_EQ(w->Pos.y + w->Size.y / 2, 410.0f);
    EXPECT_FALSE(results.print_requested);
    EXPECT_FALSE(results.cancel_requested);
    // Everything fits: nothing to scroll.
    EXPECT_EQ(w->ScrollMax.y, 0.0f);
}

// The caption is drawn in the colour of the theme in use.
TEST_F(PrintWindowTest, CaptionIsDrawnInTheThemesColour) {
    for (const bool dark : {false, true}) {
        state.dark_mode = dark;
        show();
        const ImU32 want = im_color_u32(print_caption_color(dark));
        const ImU32 other = im_color_u32(print_caption_color(!dark));
        int drawn = 0, drawn_other = 0;
        // ImGui stores a colour with each vertex, so text drawn in the caption colour leaves
        // vertices of exactly that value. Counting the other theme's colour as well catches a
        // caption that ignores the switch.
        for (const ImDrawVert& v : window()->DrawList->VtxBuffer) {
            drawn += v.col == want;
            drawn_other += v.col == other;
        }
        EXPECT_GT(drawn, 0) << (dark ? "dark" : "light");
        EXPECT_EQ(drawn_other, 0) << (dark ? "dark" : "light");
    }
}

TEST_F(PrintWindowTest, OrientationRadioActsAtOnce) {
    show();
    imgui.click(portrait_radio(), body());
    EXPECT_TRUE(state.print.portrait);
}

TEST_F(PrintWindowTest, GreyOptionSwitchesThePreviewTextureInTheSameFrame) {
    // Both textures are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(state.print_preview_color && state.print_preview_gray);
    show();
    EXPECT_TRUE(drew(state.print_preview_color->id()));
    EXPECT_FALSE(drew(state.print_preview_gray->id()));
    state.print.grayscale = true;
    // A single frame: a preview that followed the option one frame late would still draw the
    // colour texture here.
    show(1);
    EXPECT_TRUE(drew(state.print_preview_gray->id()));
    EXPECT_FALSE(drew(state.print_preview_color->id()));
}

TEST_F(PrintWindowTest, CopiesStopAtOneWhenDraggedDownAndAtNinetyNineWhenTyped) {
    state.print.copies = 5;
    show();
    // Dragging 300 to the left asks for far less than one copy, and the value stops at 1.
    imgui.drag(copies_field(), {copies_field().x - 300.0f, copies_field().y}, body(), 6);
    EXPECT_EQ(state.print.copies, 1);
    tab_and_type(1, "150");
    EXPECT_EQ(state.print.copies, 99);
}

TEST_F(PrintWindowTest, PercentFieldIsLockedUntilCustomIsChosen) {
    show();
    const float before = state.print.custom_percent;
    imgui.drag(percent_field(), {percent_field().x + 80.0f, percent_field().y}, body(), 4);
    // The drag over the locked field must leave the value exactly as it was.
    EXPECT_EQ(state.print.custom_percent, before);
    // Tabbing passes the locked field: the second field is the left margin.
    tab_and_type(2, "33");
    EXPECT_EQ(state.print.custom_percent, before);
    // The two Tab presses went to copies and then straight to the left margin, since a disabled
    // field takes no part in the Tab order.
    EXPECT_FLOAT_EQ(state.print.margin_l, 33.0f);

    imgui.click(custom_radio(), body());
    ASSERT_EQ(state.print.size_mode, PrintSizeMode::Custom);
    imgui.drag(percent_field(), {percent_field().x + 80.0f, percent_field().y}, body(), 4);
    EXPECT_GT(state.print.custom_percent, before);
    EXPECT_LE(state.print.custom_percent, 300.0f);
}

TEST(PrintWindowFields, TypedValuesAreHeldToTheirRanges) {
    // The field is given as a pointer to a member, so one loop can check the percentage and all
    // four margins.
    struct Case {
        int tabs;
        const char* text;
        float PrintSettings::*field;
        float want;
    };
    // With the custom size chosen, the fields in order: copies, percent, four margins.
    const Case cases[] = {
        {2, "500", &PrintSettings::custom_percent, 300.0f},
        {2, "1", &PrintSettings::custom_percent, 10.0f},
        {3, "100", &PrintSettings::margin_l, 80.0f},
        {4, "-7", &PrintSettings::margin_t, 0.0f},
        {5, "1e999", &PrintSettings::margin_r, 80.0f},
        {6, "12.5", &PrintSettings::margin_b, 12.5f},
    };
    for (const Case& c : cases) {
        // A new run for each row gives a window with no focused field, from which the Tab count is
        // measured, and settings no earlier row has touched.
        PrintWindowRun run;
        run.state.print.size_mode = PrintSizeMode::Custom;
        run.show();
        run.tab_and_type(c.tabs, c.text);
        // The text 1e999 is beyond what a float can hold and ends at the upper limit of 80, like
        // any other value that is too large.
        EXPECT_FLOAT_EQ(run.state.print.*c.field, c.want) << c.text;
    }
}

// Nothing is typed or dragged here: showing the window once is enough to bring bad values into
// range. Not-a-number has no nearest limit and becomes the lower one, 0.
TEST_F(PrintWindowTest, ValuesFromOutsideTheRangesAreHeldBeforeTheyReachTheState) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    state.print.copies = 0;
    state.print.custom_percent = 1000.0f;
    state.print.margin_l = 150.0f;
    state.print.margin_r = -3.0f;
    state.print.margin_t = nan;
    show(1);
    EXPECT_EQ(state.print.copies, 1);
    EXPECT_EQ(state.print.custom_percent, 300.0f);
    EXPECT_EQ(state.print.margin_l, 80.0f);
    EXPECT_EQ(state.print.margin_r, 0.0f);
    EXPECT_EQ(state.print.margin_t, 0.0f);
    state.print.copies = 150;
    show(1);
    EXPECT_EQ(state.print.copies, 99);
}

TEST_F(PrintWindowTest, ButtonsAskToPrintOrToCancel) {
    show();
    bool printed = false;
    bool cancelled = false;
    // A click spans several frames and a button reports its press in one of them, while results is
    // overwritten in each. The flags therefore collect the answer over all frames of the click.
    const auto watch = [&] {
        body()();
        printed = printed || results.print_requested;
        cancelled = cancelled || results.cancel_requested;
    };
    imgui.click(button(0), watch);
    EXPECT_TRUE(printed);
    EXPECT_FALSE(cancelled);
    // Cleared so that the second click is judged by itself and the first press does not count
    // again.
    printed = false;
    imgui.click(button(1), watch);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(printed);
}

// The key arrives as an argument of the window function instead of through ImGui's input, so
// setting the flag before a frame is enough.
TEST_F(PrintWindowTest, EscapeAsksToCancel) {
    show();
    escape = true;
    show(1);
    EXPECT_TRUE(results.cancel_requested);
    EXPECT_FALSE(results.print_requested);
}

}  // namespace
}  // namespace pelmora
