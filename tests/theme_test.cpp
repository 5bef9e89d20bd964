/*
 * Checks the headless ImGui harness first, then the two palettes, the colour conversions and the
 * style that apply_theme writes. That style is global to ImGui, so the apply_theme tests use a
 * fixture with a harness of its own and run once for light and once for dark. They read the style
 * back, compare it byte for byte, and finally draw a window and search its vertices for the
 * theme's colours. Their expected colours come from theme_palette, whose values are pinned
 * separately by a literal table.
 */
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "imgui.h"
#include "support/imgui_headless.h"

namespace pelmora {
namespace {

using testing::ImGuiHeadless;

// The headless harness itself: a button is clicked, a key chord and typed text arrive.
TEST(ImGuiHeadlessTest, ClickKeyAndTextReachWidgets) {
    ImGuiHeadless gui;
    int clicks = 0;
    bool ctrl_s = false;
    std::string typed;
    char buffer[64] = {};
    // ImGui rebuilds its widgets in each frame, so the harness needs the whole panel as a
    // callable. It captures by reference, which lets the counters outlive the frames.
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 300));
        ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::SetCursorPos(ImVec2(10, 10));
        if (ImGui::Button("press", ImVec2(100, 40))) ++clicks;
        ImGui::SetCursorPos(ImVec2(10, 100));
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##field", buffer, sizeof buffer);
        // The false turns key repeat off, so a held S counts once, in the frame where it goes
        // down.
        if (ImGui::IsKeyPressed(ImGuiKey_S, false) && ImGui::GetIO().KeyCtrl) ctrl_s = true;
        ImGui::End();
    };
    // One frame has to come before the click, because ImGui finds the window under the pointer
    // from the windows of the frame before.
    gui.frame(body);
    EXPECT_TRUE(gui.window_shown("panel"));
    // The button spans (10, 10) to (110, 50) in a window placed at the origin, so (50, 30) is its
    // centre.
    gui.click(ImVec2(50, 30), body);
    EXPECT_EQ(clicks, 1);
    gui.press_key(ImGuiKey_S, ImGuiMod_Ctrl, body);
    EXPECT_TRUE(ctrl_s);
    // The field starts at (10, 100) and is 200 wide. Clicking inside it gives it the focus,
    // without which the typed text would go nowhere.
    gui.click(ImVec2(60, 110), body);
    gui.type("abc", body);
    gui.frame(body);
    EXPECT_STREQ(buffer, "abc");
    ASSERT_NE(gui.draw_data(), nullptr);
    EXPECT_GT(gui.draw_data()->TotalVtxCount, 0);
}

// The palette of each mode, field by field in the record's order.
TEST(ThemePaletteTest, EveryColourOfBothModes) {
    using Field = Color ThemePalette::*;
    // The pointer to member names the field once, so one loop can read it from both the light and
    // the dark palette.
    struct Row {
        Field field;
        Color light;
        Color dark;
    };
    const Row rows[] = {
        {&ThemePalette::toolbar_fill, {255, 255, 255}, {24, 26, 32}},
        {&ThemePalette::option_bar_fill, {248, 250, 252}, {31, 34, 42}},
        {&ThemePalette::status_bar_fill, {248, 250, 252}, {21, 23, 29}},
        {&ThemePalette::canvas_fill, {30, 33, 39}, {13, 15, 19}},
        {&ThemePalette::border, {226, 232, 240}, {45, 50, 62}},
        {&ThemePalette::separator, {218, 224, 233}, {52, 58, 72}},
        {&ThemePalette::text, {15, 23, 42}, {241, 245, 249}},
        {&ThemePalette::text_muted, {71, 85, 105}, {148, 163, 184}},
        {&ThemePalette::text_disabled, {185, 193, 205}, {78, 86, 102}},
        {&ThemePalette::accent, {37, 99, 235}, {59, 130, 246}},
        {&ThemePalette::selected_fill, {219, 234, 254}, {30, 58, 98}},
        {&ThemePalette::selected_border, {96, 165, 250}, {59, 130, 246}},
        {&ThemePalette::hover_fill, {241, 245, 249}, {38, 42, 52}},
        {&ThemePalette::badge_fill, {241, 245, 249}, {38, 42, 52}},
        {&ThemePalette::badge_selected_fill, {191, 219, 254}, {37, 74, 128}},
        {&ThemePalette::card_fill, {40, 44, 52}, {24, 27, 34}},
        {&ThemePalette::modified_fill, {254, 243, 199}, {69, 26, 3}},
        {&ThemePalette::modified_text, {180, 83, 9}, {251, 191, 36}},
    };
    // Ties the table to the literal bound of the loop below: a row added or removed without
    // changing both numbers stops the build.
    static_assert(sizeof(rows) / sizeof(rows[0]) == 18);
    const ThemePalette light = theme_palette(false);
    const ThemePalette dark = theme_palette(true);
    for (std::size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(light.*rows[i].field, rows[i].light) << "light #" << i;
        EXPECT_EQ(dark.*rows[i].field, rows[i].dark) << "dark #" << i;
    }
}

TEST(ThemePaletteTest, ColourHelpers) {
    const Color c{37, 99, 235, 255};
    EXPECT_EQ(im_color_u32(c), IM_COL32(37, 99, 235, 255));
    const ImVec4 v = im_color_vec4(c);
    EXPECT_FLOAT_EQ(v.x, 37 / 255.0f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
    // The round trip loses nothing: 37 becomes 37/255, and scaling by 255 with rounding gives 37
    // again.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(v), im_color_u32(c));
}

using StyleBytes = std::array<unsigned char, sizeof(ImGuiStyle)>;
// Copies the live style as raw bytes, so a comparison covers all of its fields, including those
// the theme is not expected to touch.
StyleBytes style_bytes() {
    StyleBytes b;
    std::memcpy(b.data(), &ImGui::GetStyle(), sizeof(ImGuiStyle));
    return b;
}

// Fills a local style instead of the live one, so asking for the built-in colour leaves the style
// under test unchanged.
ImVec4 built_in(bool dark, ImGuiCol col) {
    ImGuiStyle s;
    if (dark) {
        ImGui::StyleColorsDark(&s);
    } else {
        ImGui::StyleColorsLight(&s);
    }
    return s.Colors[col];
}

// Compares packed 8-bit channels rather than floats, so tiny differences in the conversion to
// float do not count.
void expect_colour(const ImVec4& actual, Color expected, const char* what) {
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(actual), im_color_u32(expected)) << what;
}

// The parameter is the mode, true for dark. GoogleTest constructs the fixture anew for each test,
// so style changes made in one test do not carry over through gui_.
class ApplyThemeTest : public ::testing::TestWithParam<bool> {
protected:
    ImGuiHeadless gui_;
};

TEST_P(ApplyThemeTest, InstallsTheSettingsOfTheMode) {
    const bool dark = GetParam();
    apply_theme(dark);
    const ImGuiStyle& s = ImGui::GetStyle();
    const ThemePalette p = theme_palette(dark);
    expect_colour(s.Colors[ImGuiCol_WindowBg], p.toolbar_fill, "window fill");
    expect_colour(s.Colors[ImGuiCol_PopupBg], p.toolbar_fill, "popup fill");
    expect_colour(s.Colors[ImGuiCol_Border], p.border, "border");
    expect_colour(s.Colors[ImGuiCol_FrameBg], p.hover_fill, "widget fill");
    expect_colour(s.Colors[ImGuiCol_FrameBgHovered], p.selected_fill, "hovered widget fill");
    expect_colour(s.Colors[ImGuiCol_FrameBgActive], p.selected_fill, "pressed widget fill");
    expect_colour(s.Colors[ImGuiCol_TextSelectedBg], p.selected_fill, "selected text");
    expect_colour(s.Colors[ImGuiCol_Header], p.selected_fill, "selected item");
    expect_colour(s.Colors[ImGuiCol_NavCursor], p.accent, "selection stroke");
    EXPECT_EQ(s.WindowBorderSize, 1.0f);
    EXPECT_EQ(s.WindowRounding, 10.0f);
    EXPECT_EQ(s.FrameRounding, 6.0f);
    EXPECT_EQ(s.GrabRounding, 6.0f);
    EXPECT_EQ(s.WindowPadding.x, 14.0f);
    EXPECT_EQ(s.WindowPadding.y, 14.0f);
    EXPECT_EQ(s.FramePadding.x, 8.0f);
    EXPECT_EQ(s.FramePadding.y, 4.0f);
    // Buttons, check marks and text keep the built-in look of the mode.
    for (const ImGuiCol col : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_CheckMark, ImGuiCol_Text,
                               ImGuiCol_HeaderHovered}) {
        EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(s.Colors[col]), ImGui::ColorConvertFloat4ToU32(built_in(dark, col)))
            << ImGui::GetStyleColorName(col);
    }
}

TEST_P(ApplyThemeTest, ApplyingTwiceAndSwitchingBackGiveTheSameStyle) {
    const bool dark = GetParam();
    apply_theme(dark);
    const StyleBytes first = style_bytes();
    apply_theme(dark);
    EXPECT_EQ(style_bytes(), first);
    // The other mode has to change the bytes; otherwise the final comparison would pass even if
    // switching did nothing.
    apply_theme(!dark);
    EXPECT_NE(style_bytes(), first);
    apply_theme(dark);
    EXPECT_EQ(style_bytes(), first);
    EXPECT_EQ(theme_palette(dark), theme_palette(!(!dark)));
}

TEST_P(ApplyThemeTest, KeepsOtherSpacing) {
    // Both values are set beforehand to unusual numbers: the item spacing must survive, while the
    // frame padding of 1 must be overwritten with 8.
    ImGui::GetStyle().ItemSpacing = ImVec2(3.0f, 5.0f);
    ImGui::GetStyle().FramePadding = ImVec2(1.0f, 1.0f);
    apply_theme(GetParam());
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.x, 3.0f);
    EXPECT_EQ(ImGui::GetStyle().ItemSpacing.y, 5.0f);
    EXPECT_EQ(ImGui::GetStyle().FramePadding.x, 8.0f);
}

// A floating window drawn with the theme: its fill and frame in the mode's colours, content inset
// by the margin, a button sized by the inner spacing.
TEST_P(ApplyThemeTest, FloatingWindowAndButtonLook) {
    const bool dark = GetParam();
    apply_theme(dark);
    ImVec2 content_start;
    ImVec2 button_size;
    ImVec2 label_size;
    const auto body = [&] {
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::Begin("dialog", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize);
        content_start = ImGui::GetCursorScreenPos();
        ImGui::Button("OK");
        button_size = ImGui::GetItemRectSize();
        label_size = ImGui::CalcTextSize("OK");
        ImGui::End();
    };
    // A window that sizes itself to its content needs a frame to measure it before it can be drawn
    // at the right size, so one frame is not enough.
    gui_.run_frames(3, body);
    // The window's corner at 100 plus the padding of 14 gives 114; there is no title bar to push
    // the content further down.
    EXPECT_EQ(content_start.x, 114.0f);
    EXPECT_EQ(content_start.y, 114.0f);
    // Frame padding counts on both sides: twice 8 in width and twice 4 in height around the label.
    EXPECT_EQ(button_size.x, label_size.x + 16.0f);
    EXPECT_EQ(button_size.y, label_size.y + 8.0f);

    const ThemePalette p = theme_palette(dark);
    bool fill = false;
    bool frame = false;
    const ImDrawData* data = gui_.draw_data();
    ASSERT_NE(data, nullptr);
    for (int l = 0; l < data->CmdListsCount; ++l) {
        // Vertices carry their final colour, so a single match is enough to show that the fill or
        // the border was drawn in the palette's colour.
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            fill = fill || v.col == im_color_u32(p.toolbar_fill);
            frame = frame || v.col == im_color_u32(p.border);
        }
    }
    EXPECT_TRUE(fill);
    EXPECT_TRUE(frame);
}

// The name function turns the parameter into a readable suffix, so a failure names its mode
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Modes, ApplyThemeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace pelmora
