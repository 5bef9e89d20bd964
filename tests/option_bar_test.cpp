/*
 * Checks the option bar on two levels: its item lists and helper functions as plain data, and the
 * drawn panel under simulated pointer and key input in a headless ImGui. The frame tests set
 * s.tool, find an item's place with centre_of, click there and read the changed AppState. Both
 * levels rest on option_bar_items, because centre_of lays out that same list to learn where a
 * click must land.
 */
#include "ui/option_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/stand_in_picture.h"

namespace pelmora {
namespace {

using testing::FakeGui;
using testing::ImGuiHeadless;

// The bar's items in order, each shown by its text, '|' for a separator, 'o' for a swatch, '#'
// for the colour button and '~' for a slider.
std::string item_texts(Tool tool) {
    std::string out;
    for (const OptionItem& item : option_bar_items(tool)) {
        // The space goes before an item, not after it, so the text has no blank at either end.
        if (!out.empty()) out += ' ';
        switch (item.kind) {
            case OptionItemKind::Separator: out += '|'; break;
            case OptionItemKind::Swatch: out += 'o'; break;
            case OptionItemKind::ColorButton: out += '#'; break;
            case OptionItemKind::Slider: out += '~'; break;
            default: out += item.text;
        }
    }
    return out;
}

TEST(OptionBarItems, GroupsForEveryTool) {
    // The pieces carry their own joining spaces: colours begins with one and shapes ends with one,
    // so plain + gives the single blanks that item_texts writes.
    const std::string width = "선 굵기: 가늘게 보통 굵게 아주 굵게 ~";
    const std::string colours = " | 색상: o o o o o o o o #";
    const std::string shapes = "도형: 밑줄 / 직선 (Shift 수평) 사각형 원 화살표 | ";
    struct Case {
        Tool tool;
        std::string expected;
    };
    const Case cases[] = {
        {Tool::View, width + colours},
        {Tool::Pen, width + colours},
        {Tool::Highlighter, width + colours},
        {Tool::Eraser, width + colours},
        {Tool::Line, shapes + width + colours},
        {Tool::Rect, shapes + width + colours},
        {Tool::Ellipse, shapes + width + colours},
        {Tool::Arrow, shapes + width + colours},
        {Tool::Crop, "자르기 비율: 자유 1:1 4:3 16:9 A4 세로 A4 가로 | 자르기 적용 (Enter) 취소 (Esc)"},
        {Tool::TextMemo, "글자 크기: 작게 보통 크게 아주 크게 ~" + colours},
        {Tool::Stamp, "도장 툴: Alt+클릭(기준점 지정) → 드래그(복제) | 브러시 크기 ~ | 부드러움 ~"},
        {Tool::Mosaic, "모자이크 강도: 약 중 강 | 브러시 크기 ~"},
    };
    for (const Case& c : cases) EXPECT_EQ(item_texts(c.tool), c.expected) << static_cast<int>(c.tool);
}

TEST(OptionBarItems, SliderRangesAndThePresetValues) {
    struct Slider {
        Tool tool;
        SizeField field;
        float min, max;
        int decimals;
    };
    // Ranges belong to the tool, not to the field: StrokeWidth runs from 3 to 30 for the mosaic
    // but from 1 to 36 for the pen.
    const Slider sliders[] = {
        {Tool::TextMemo, SizeField::MemoFontSize, 12, 72, 0}, {Tool::Stamp, SizeField::StampRadius, 5, 120, 0},
        {Tool::Stamp, SizeField::StampSoftness, 0, 0.85f, 2}, {Tool::Mosaic, SizeField::StrokeWidth, 3, 30, 0},
        {Tool::Pen, SizeField::StrokeWidth, 1, 36, 0},
    };
    for (const Slider& want : sliders) {
        bool found = false;
        for (const OptionItem& item : option_bar_items(want.tool)) {
            if (item.kind != OptionItemKind::Slider || item.field != want.field) continue;
            found = true;
            EXPECT_FLOAT_EQ(item.min, want.min);
            EXPECT_FLOAT_EQ(item.max, want.max);
            EXPECT_EQ(item.decimals, want.decimals);
        }
        // Without this check a missing slider would pass, as the inner loop would compare nothing.
        EXPECT_TRUE(found) << static_cast<int>(want.tool);
    }
    std::vector<float> memo, width;
    for (const OptionItem& item : option_bar_items(Tool::TextMemo))
        if (item.kind == OptionItemKind::Preset) memo.push_back(item.value);
    for (const OptionItem& item : option_bar_items(Tool::Pen))
        if (item.kind == OptionItemKind::Preset) width.push_back(item.value);
    EXPECT_EQ(memo, (std::vector<float>{18, 26, 38, 52}));
    EXPECT_EQ(width, (std::vector<float>{2, 4, 8, 14}));
}

TEST(OptionBarItems, PresetToleranceIsStrict) {
    struct Case {
        float field, value, tolerance;
        bool selected;
    };
    // The distance must be below the tolerance, not equal to it: 26.5 is 0.5 from 26 and selected,
    // 27 is exactly 1.0 away and not. The boundary values are exact in binary, so rounding cannot
    // blur the result.
    const Case cases[] = {
        {26.5f, 26, 1.0f, true},  {27.0f, 26, 1.0f, false}, {25.01f, 26, 1.0f, true},
        {4.5f, 4, 0.5f, false},   {3.5f, 4, 0.5f, false},   {4.49f, 4, 0.5f, true},
        {4.0f, 4, 0.5f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preset_selected(c.field, c.value, c.tolerance), c.selected) << c.field << " " << c.value;
}

TEST(OptionBarItems, SwatchRingNeedsAllFourChannels) {
    const Color red{235, 45, 45, 255};
    EXPECT_EQ(swatch_ring(red, red), (Stroke{2.0f, {30, 120, 245, 255}}));
    // One step of alpha, and below one step of blue, is enough to lose the thick blue ring for the
    // thin grey one.
    EXPECT_EQ(swatch_ring({235, 45, 45, 254}, red), (Stroke{1.0f, {160, 160, 160, 255}}));
    EXPECT_EQ(swatch_ring({235, 45, 46, 255}, red), (Stroke{1.0f, {160, 160, 160, 255}}));
    ASSERT_EQ(swatch_colors().size(), 8u);
    EXPECT_EQ(swatch_colors()[4], (Color{30, 125, 255, 255}));
}

TEST(OptionBarItems, PickerChannelsComeBackAsTheyWereShown) {
    // Each byte value must survive the trip to float and back, or a colour would drift by merely
    // passing through the picker.
    for (int b = 0; b < 256; ++b) {
        const float f = static_cast<float>(b) / 255.0f;
        const float rgba[4] = {f, f, f, f};
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(color_from_picker(rgba), (Color{byte, byte, byte, byte})) << b;
    }
    // Out-of-range channels are clamped and NaN becomes 0; NaN needs its own care because it
    // passes through an ordinary clamp. 0.5 gives 127.5, which rounds up to 128.
    const float odd[4] = {-0.5f, 1.5f, std::nanf(""), 0.5f};
    EXPECT_EQ(color_from_picker(odd), (Color{0, 255, 0, 128}));
}

TEST(OptionBarItems, ShownWhilePinnedOrForPenToTextMemo) {
    AppState s = make_app_state(Settings{}, nullptr);
    // Relies on the numeric order of Tool: a tool inserted into the enum shifts which numbers fall
    // within 1 to 10.
    for (int t = 0; t <= 11; ++t) {
        s.tool = static_cast<Tool>(t);
        s.option_bar_pinned = false;
        EXPECT_EQ(option_bar_shown(s), t >= 1 && t <= 10) << t;
        s.option_bar_pinned = true;
        EXPECT_TRUE(option_bar_shown(s)) << t;
    }
}

// The bar in a window-less ImGui at the top of the window, clicked with the pointer.
class OptionBarFrames : public ::testing::Test {
protected:
    OptionBarFrames() {
        s.current_image = testing::stand_in_picture(gui, 40, 30);
        // ImGui takes hovering and some layout from the frame before, so the panel is drawn twice
        // before a test touches it.
        imgui.run_frames(2, body());
    }
    std::function<void()> body() {
        // Captures this, so a change to s.tool shows in the next frame without a new body.
        return [this] { tool_options_panel(s, gui, theme_palette(false)); };
    }
    // The centre of the first item of the current tool's bar showing this text (or of this kind).
    ImVec2 centre_of(const char* text, OptionItemKind kind = OptionItemKind::StrongLabel, int nth = 0) {
        const std::vector<OptionItem> items = option_bar_items(s.tool);
        std::vector<ScreenRect> rects;
        // Measured inside a frame, where ImGui has a current font. The panel is drawn in the same
        // frame so that it does not vanish for one.
        imgui.frame([&] {
            // These bounds must agree with the ones the panel uses, or the centres would miss the
            // drawn items.
            rects = option_item_rects(items, {{kOptionBarMargin.x, kOptionBarMargin.y},
                                              {1280.0f - kOptionBarMargin.x, kOptionBarMargin.y}});
            body()();
        });
        for (std::size_t i = 0; i < items.size(); ++i) {
            // A given text must match whole and makes kind irrelevant: "크게" does not find "아주 크게".
            // With a null text the kind decides.
            const bool match = text ? std::string(items[i].text) == text : items[i].kind == kind;
            // nth counts down on matches only, so it is zero-based among them: 5 with Swatch means
            // the sixth swatch.
            if (match && nth-- == 0) return ImVec2(rects[i].centre().x, rects[i].centre().y);
        }
        ADD_FAILURE() << "no item " << (text ? text : "");
        return {};
    }
    void click(ImVec2 at) { imgui.click(at, body()); }

    ImGuiHeadless imgui;
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
};

TEST_F(OptionBarFrames, AShapeChoiceSetsTheToolAndTheRememberedShape) {
    s.tool = Tool::Rect;
    click(centre_of("원"));
    EXPECT_EQ(s.tool, Tool::Ellipse);
    EXPECT_EQ(s.last_shape, Tool::Ellipse);
}

TEST_F(OptionBarFrames, PresetsAndSwatchesSetTheirValues) {
    s.tool = Tool::Pen;
    click(centre_of("아주 굵게"));
    EXPECT_FLOAT_EQ(s.stroke_width, 14.0f);
    // The alpha of 200 shows that a swatch replaces all four channels: the result has 255.
    s.color = {1, 2, 3, 200};
    click(centre_of(nullptr, OptionItemKind::Swatch, 5));
    EXPECT_EQ(s.color, (Color{155, 70, 240, 255}));

    s.tool = Tool::TextMemo;
    click(centre_of("크게"));
    EXPECT_FLOAT_EQ(s.memo_font_size, 38.0f);
    // Still the pen's 14 from above: memo presets write another field.
    EXPECT_FLOAT_EQ(s.stroke_width, 14.0f);
}

// ImGui lets a typed value pass a slider's limits unless told to clamp, so the range has to be
// enforced for typing as well as dragging.
TEST_F(OptionBarFrames, TypedSliderValuesAreHeldToTheRange) {
    struct Case {
        Tool tool;
        SizeField field;
        const char* typed;
        float expected;
    };
    const Case cases[] = {
        {Tool::Pen, SizeField::StrokeWidth, "999", 36.0f},
        {Tool::Pen, SizeField::StrokeWidth, "-5", 1.0f},
        {Tool::Mosaic, SizeField::StrokeWidth, "2", 3.0f},
        {Tool::TextMemo, SizeField::MemoFontSize, "100", 72.0f},
        {Tool::Stamp, SizeField::StampSoftness, "3", 0.85f},
    };
    for (const Case& c : cases) {
        s.tool = c.tool;
        // The last slider of the bar (the softness for the stamp).
        const std::vector<OptionItem> items = option_bar_items(c.tool);
        int sliders = 0;
        // Each comparison adds 0 or 1. The stamp has two sliders, so index 1 is its softness.
        for (const OptionItem& item : items) sliders += item.kind == OptionItemKind::Slider;
        const ImVec2 at = centre_of(nullptr, OptionItemKind::Slider, sliders - 1);
        // Ctrl+click turns an ImGui slider into a text field. Ctrl is released and a frame run
        // before typing, since ImGui drops characters typed while it is held.
        imgui.mods(ImGuiMod_Ctrl, true);
        imgui.click(at, body());
        imgui.mods(ImGuiMod_Ctrl, false);
        imgui.frame(body());
        // Selects the old number so that the typed one replaces it.
        imgui.press_key(ImGuiKey_A, ImGuiMod_Ctrl, body());
        imgui.type(c.typed, body());
        imgui.press_key(ImGuiKey_Enter, 0, body());
        imgui.run_frames(2, body());
        EXPECT_FLOAT_EQ(size_field(s, c.field), c.expected) << c.typed;
    }
}

TEST_F(OptionBarFrames, CropApplyNeedsASelectionAndCancelReturnsToTheView) {
    s.tool = Tool::Crop;
    click(centre_of("자르기 적용 (Enter)"));
    EXPECT_EQ(s.tool, Tool::Crop);  // disabled: nothing happened
    click(centre_of("16:9"));
    EXPECT_EQ(s.crop_ratio, CropRatio::Ratio16x9);
    // Set by hand so that cancelling has a selection to clear; otherwise the last check would
    // prove nothing.
    s.crop_selection = CropSelection{{1, 1}, {9, 9}};
    click(centre_of("취소 (Esc)"));
    EXPECT_EQ(s.tool, Tool::View);
    EXPECT_FALSE(s.crop_selection.has_value());
}

TEST_F(OptionBarFrames, MosaicStrengthByRadioButton) {
    s.tool = Tool::Mosaic;
    click(centre_of("강"));
    EXPECT_EQ(s.mosaic_level, MosaicLevel::Strong);
    // The brush slider shows a width outside its range without pulling it in.
    s.stroke_width = 1.0f;
    // Frames without input: drawing alone must not write the clamped 3 back, because the pen
    // shares this field and may use 1.
    imgui.run_frames(2, body());
    EXPECT_FLOAT_EQ(s.stroke_width, 1.0f);
}

}  // namespace
}  // namespace pelmora
