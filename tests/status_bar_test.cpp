/*
 * Tests the status bar at three levels. Plain functions are checked first: which items show, their
 * texts, how a long line is cut and which items a narrow row gives up. Next, button actions are
 * run directly on an application state with a recording GUI. Last, the whole panel is drawn in a
 * headless ImGui, where simulated mouse input must reach the right button or bring up the hover
 * text.
 */
#include "ui/status_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bar_actions.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/stand_in_picture.h"
#include "base/utf8.h"

namespace pelmora {
namespace {

using testing::FakeGui;
using testing::ImGuiHeadless;

// The right block's shown items from the right edge, by short names.
std::string shown_items(bool picture, bool unsaved) {
    // Indexed by the numeric value of StatusItem, so the order here must follow the enum; a
    // reordered enum would give wrong names without a compile error. Both separators are written
    // "|".
    static const char* names[kRightBlockItemCount] = {"credit", "|", "+", "zoom", "-", "default", "theme", "full",
                                                  "1:1", "fit", "files", "info", "rename", "|", "write", "badge"};
    std::string out;
    for (std::size_t i = 0; i < kRightBlockItemCount; ++i) {
        if (!status_item_shown(static_cast<StatusItem>(i), picture, unsaved)) continue;
        if (!out.empty()) out += ' ';
        out += names[i];
    }
    return out;
}

TEST(StatusBarItems, RightBlockByPictureAndUnsavedEdits) {
    // Without a picture the zoom label stays, but the two zoom buttons around it go, as do the
    // file buttons.
    EXPECT_EQ(shown_items(false, false), "credit | zoom default theme full 1:1 fit");
    EXPECT_EQ(shown_items(true, false), "credit | + zoom - default theme full 1:1 fit files info rename");
    EXPECT_EQ(shown_items(true, true),
              "credit | + zoom - default theme full 1:1 fit files info rename | write badge");
    // The write-back button and the badge follow the unsaved edits alone.
    EXPECT_EQ(shown_items(false, true), "credit | zoom default theme full 1:1 fit | write badge");
}

TEST(StatusBarItems, Texts) {
    struct Case {
        float zoom;
        bool fit;
        const char* expected;
    };
    // Percentages are rounded, not cut: 0.4372 is 43.72 and shows 44, while 0.4722 shows 47. The
    // value 0.125 is exactly 12.5 and must go up to 13, which rounding halves to even would turn
    // into 12.
    const Case cases[] = {
        {0.4372f, true, "맞춤 (44%)"}, {0.4722f, false, "47%"}, {10.0f, false, "1000%"},
        {0.1f, false, "10%"},          {0.125f, false, "13%"},  {1.0f, true, "맞춤 (100%)"},
    };
    for (const Case& c : cases) EXPECT_EQ(zoom_label_text(c.zoom, c.fit), c.expected) << c.zoom;
    EXPECT_STREQ(theme_button_text(false), "다크 테마");
    EXPECT_STREQ(theme_button_text(true), "라이트 테마");
    EXPECT_EQ(credit_text(), "도하람 작업실 · doharam.example");
    EXPECT_EQ(credit_hover_text(), "만든이: 도하람 작업실 (hello@doharam.example · https://doharam.example/)");
}

TEST(StatusBarItems, StatusTextOnOneLineAndNeverAFormat) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The pair "\r\n" becomes a single blank, and a lone "\r" or "\n" also becomes one. Percent
    // signs must come through unchanged, neither doubled nor expanded.
    const Case cases[] = {
        {"저장 실패: 디스크\r\n가 가득 참", "저장 실패: 디스크 가 가득 참"},
        {"a\nb\rc\td", "a b c d"},
        {"100%s %n %d", "100%s %n %d"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(status_line_text(c.in), c.out) << c.in;
}

// A line too long for its room keeps its start and ends in "…"; here every character is one
// point wide.
TEST(StatusBarItems, ALongStatusLineIsShortenedAtAWholeCharacter) {
    // Stands in for font measurement. next_utf8 moves i past one character and the loop counts the
    // steps, so "…" is one point wide although it takes three bytes.
    const auto chars = [](std::string_view t) {
        float n = 0;
        for (std::size_t i = 0; i < t.size(); ++n) next_utf8(t, i);
        return n;
    };
    struct Case {
        const char* line;
        float room;
        const char* shown;
        bool shortened;
    };
    // The "…" needs room too: "abcdef" in 5 keeps four characters plus the mark. In the Korean
    // line five characters would fit before the mark, but the fifth is a blank and is dropped.
    // With no room at all the mark is still returned, and an empty line is not counted as
    // shortened. The split literal after \xfe keeps "bcd" from being read as more hex digits.
    const Case cases[] = {
        {"abc", 3, "abc", false},
        {"abcdef", 6, "abcdef", false},
        {"abcdef", 5, "abcd…", true},
        {"불러오기 실패 (사진.png): 손상됨", 6, "불러오기…", true},  // the blank before "…" goes
        {"[1/9] 사진", 7, "[1/9]…", true},
        {"ab  cd", 4, "ab…", true},
        {"a\xff\xfe" "bcd", 3, "a\xff…", true},  // a malformed byte counts as a character
        {"abc", 0, "…", true},
        {"", 0, "", false},
    };
    for (const Case& c : cases) {
        const FittedStatus f = fit_status_line(c.line, c.room, chars);
        EXPECT_EQ(f.text, c.shown) << c.line << " in " << c.room;
        EXPECT_EQ(f.shortened, c.shortened) << c.line << " in " << c.room;
    }
}

TEST(StatusBarItems, ANarrowRowLeavesOutWhatIsOfferedElsewhereFirst) {
    using I = StatusItem;
    const std::vector<RightBlockItem> items = {
        {I::Credit, 100}, {I::CreditSeparator, 6}, {I::ZoomLabel, 50}, {I::DefaultApp, 120},
        {I::Theme, 60},   {I::Fullscreen, 90},     {I::Fit, 70},       {I::WriteBack, 150}, {I::Badge, 60},
    };
    // 9 items of 706 and 9 spacings of 8: 778 in all.
    struct Case {
        float room;
        std::vector<I> left_out;
    };
    // Each item left out frees its width and one spacing. Fullscreen frees 98, so the row needs
    // 680; the credit goes together with its separator and frees 122, down to 558; DefaultApp
    // frees 128, down to 430. The lists are compared in order, so they also fix the sequence of
    // removal. At 10 the remaining items still need 272, yet nothing more is given up.
    const Case cases[] = {
        {778, {}},
        {777, {I::Fullscreen}},
        {680, {I::Fullscreen}},
        {679, {I::Fullscreen, I::Credit, I::CreditSeparator}},
        {558, {I::Fullscreen, I::Credit, I::CreditSeparator}},
        {557, {I::Fullscreen, I::Credit, I::CreditSeparator, I::DefaultApp}},
        {10, {I::Fullscreen, I::Credit, I::CreditSeparator, I::DefaultApp, I::WriteBack}},
    };
    for (const Case& c : cases) EXPECT_EQ(right_block_left_out(items, c.room, 8), c.left_out) << c.room;
    // An item that is not shown is not counted or left out.
    const std::vector<RightBlockItem> no_credit = {{I::DefaultApp, 100}, {I::Fullscreen, 90}};
    // The two items need 100 + 90 + 2 * 8 = 206. Leaving out Fullscreen brings this to 108, which
    // fits in 110, so DefaultApp stays.
    EXPECT_EQ(right_block_left_out(no_credit, 110, 8), (std::vector<I>{I::Fullscreen}));
    // In a narrower row the file-manager button goes next (the file information window offers
    // it), then both zoom buttons together (the wheel and the keys zoom too), then the write-back
    // button (Ctrl+Shift+S); the unsaved-edits badge stays.
    const std::vector<RightBlockItem> with_picture = {
        {I::ZoomIn, 20},  {I::ZoomLabel, 50}, {I::ZoomOut, 20},          {I::Theme, 60},
        {I::FileManager, 50}, {I::Rename, 80}, {I::UnsavedSeparator, 6}, {I::WriteBack, 150}, {I::Badge, 60},
    };
    // 496 and 9 spacings of 10: 586.
    const Case narrow[] = {
        {586, {}},
        {585, {I::FileManager}},
        {526, {I::FileManager}},
        {525, {I::FileManager, I::ZoomIn, I::ZoomOut}},
        {466, {I::FileManager, I::ZoomIn, I::ZoomOut}},
        {465, {I::FileManager, I::ZoomIn, I::ZoomOut, I::WriteBack}},
        {10, {I::FileManager, I::ZoomIn, I::ZoomOut, I::WriteBack}},
    };
    for (const Case& c : narrow) EXPECT_EQ(right_block_left_out(with_picture, c.room, 10), c.left_out) << c.room;
}

// The members are built before the constructor body runs, so the picture goes into a finished
// state. Since gui is declared before s, it is destroyed after s and everything s holds.
class StatusActions : public ::testing::Test {
protected:
    StatusActions() { s.current_image = testing::stand_in_picture(gui, 40, 30); }
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
};

TEST_F(StatusActions, ZoomButtonsStepAndStayInRange) {
    struct Case {
        float zoom;
        StatusItem button;
        float expected;
    };
    // One step multiplies or divides by 1.08, and the result is held within 0.1 to 10. So 9.5
    // would reach 10.26 and stops at 10, and 0.105 would fall to about 0.097 and stops at 0.1.
    const Case cases[] = {
        {0.4372f, StatusItem::ZoomIn, 0.4372f * 1.08f}, {0.4372f, StatusItem::ZoomOut, 0.4372f / 1.08f},
        {10.0f, StatusItem::ZoomIn, 10.0f},             {0.1f, StatusItem::ZoomOut, 0.1f},
        {9.5f, StatusItem::ZoomIn, 10.0f},              {0.105f, StatusItem::ZoomOut, 0.1f},
    };
    for (const Case& c : cases) {
        s.zoom = c.zoom;
        // Fit mode is switched on before every press, so finding it off afterwards shows that the
        // button did it, even where the zoom was already at its limit. The pan must survive the
        // step.
        s.fit_to_window = true;
        s.pan = {5, 6};
        run_status_button(s, gui, c.button);
        EXPECT_FLOAT_EQ(s.zoom, c.expected) << c.zoom;
        EXPECT_FALSE(s.fit_to_window);
        EXPECT_EQ(s.pan, (Vec2{5, 6}));
    }
    // 0.4372 * 1.08 is about 0.4722, so one step takes the label from 44% to 47%.
    EXPECT_EQ(zoom_label_text(0.4372f * 1.08f, false), "47%");
}

TEST_F(StatusActions, ActualSizeFitFullscreenInfoAndTheCredit) {
    s.zoom = 3.0f;
    // A pan other than zero is set before each of the two buttons, so the zero found afterwards
    // comes from the button.
    s.pan = {5, 6};
    run_status_button(s, gui, StatusItem::ActualSize);
    EXPECT_FLOAT_EQ(s.zoom, 1.0f);
    EXPECT_FALSE(s.fit_to_window);
    EXPECT_EQ(s.pan, (Vec2{0, 0}));
    s.zoom = 2.0f;
    s.pan = {5, 6};
    run_status_button(s, gui, StatusItem::Fit);
    EXPECT_TRUE(s.fit_to_window);
    EXPECT_FLOAT_EQ(s.zoom, 2.0f);  // the view fits it
    EXPECT_EQ(s.pan, (Vec2{0, 0}));

    run_status_button(s, gui, StatusItem::Fullscreen);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(gui.fullscreen_commands, std::vector<bool>{true});
    run_status_button(s, gui, StatusItem::FileInfo);
    run_status_button(s, gui, StatusItem::FileInfo);
    EXPECT_TRUE(s.file_info_open);  // opens; a window already open stays open
    run_status_button(s, gui, StatusItem::Credit);
    EXPECT_EQ(gui.urls, std::vector<std::string>{"https://doharam.example/"});
}

TEST_F(StatusActions, PagingIsHeldBackWhileEditsAreUnsavedAndTheNewestWins) {
    // One edit is enough to count as unsaved, so paging is stored in pending_action instead of
    // being carried out.
    s.edits.push_back(LineMark{});
    run_status_button(s, gui, StatusItem::Previous);
    ASSERT_TRUE(s.pending_action.has_value());
    EXPECT_EQ(std::get<NavigateAction>(*s.pending_action).step, -1);
    run_status_button(s, gui, StatusItem::Next);
    // The second press replaces the first: the step is +1, not the sum of both presses.
    EXPECT_EQ(std::get<NavigateAction>(*s.pending_action).step, +1);
    EXPECT_TRUE(gui.titles.empty());  // nothing was loaded
}

// The bar in a window-less ImGui along the bottom of the display.
TEST(StatusBarFrames, TheNextButtonReplacesAWaitingActionWhileThePromptIsOpen) {
    ImGuiHeadless imgui;
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
    s.current_image = testing::stand_in_picture(gui, 40, 30);
    s.edits.push_back(LineMark{});
    // A different kind of action is already waiting, so the check at the end shows that it was
    // replaced and not merely changed.
    s.pending_action = OpenDialogAction{};
    std::vector<StatusItem> clicked;
    auto body = [&] {
        status_bar_panel(theme_palette(false), s, true, [&](StatusItem b) {
            clicked.push_back(b);
            run_status_button(s, gui, b);
        });
    };
    // ImGui knows a window only after a frame has submitted it, so the bar has to be drawn before
    // it can be looked up.
    imgui.run_frames(2, body);
    ImGuiWindow* bar = ImGuiHeadless::find_window("##status_bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->Pos.y + bar->Size.y, 820.0f);
    // The first row starts one margin below the top of the bar, and half a frame height further
    // down is the middle of its buttons.
    const float middle = bar->Pos.y + kStatusBarMargin.y + ImGui::GetFrameHeight() / 2;
    // The position is worked out from label widths, so these texts must match the ones the bar
    // draws; index 1 picks the second button.
    imgui.click(ImGuiHeadless::button_in_row(*bar, {"◀ 이전 (←)", "다음 (→) ▶"}, 1, middle), body);
    // Comparing the whole list also shows that the click was reported once and that no other
    // button took it.
    EXPECT_EQ(clicked, std::vector<StatusItem>{StatusItem::Next});
    ASSERT_TRUE(s.pending_action.has_value());
    EXPECT_EQ(std::get<NavigateAction>(*s.pending_action).step, +1);
}

// A status line longer than the bar leaves room for shows whole as the hover text of the
// shortened one; a line that fits has none.
TEST(StatusBarFrames, AShortenedStatusShowsWholeWhenHovered) {
    ImGuiHeadless imgui;
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
    s.current_image = testing::stand_in_picture(gui, 40, 30);
    auto body = [&] { status_bar_panel(theme_palette(false), s, true, [](StatusItem) {}); };
    // Looks for any tooltip by its flag, so the name ImGui gives the window does not matter.
    // Active has to be tested because ImGui keeps a window in its list after it is no longer
    // drawn.
    auto tooltip_shown = [&] {
        for (ImGuiWindow* w : imgui.context()->Windows)
            if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip)) return true;
        return false;
    };
    imgui.run_frames(2, body);
    ImGuiWindow* bar = ImGuiHeadless::find_window("##status_bar");
    ASSERT_NE(bar, nullptr);
    // Just right of the separator after the two paging buttons.
    const float middle = bar->Pos.y + kStatusBarMargin.y + ImGui::GetFrameHeight() / 2;
    const ImVec2 next = ImGuiHeadless::button_in_row(*bar, {"◀ 이전 (←)", "다음 (→) ▶"}, 1, middle);
    // next is the centre of the button, so half the label's width leads to the end of its text.
    // The further 40 points pass the button's padding and the separator and land on the status
    // text.
    const ImVec2 text(next.x + ImGui::CalcTextSize("다음 (→) ▶").x / 2 + 40.0f, middle);

    struct Case {
        std::string status;
        bool hover_text;
    };
    // The 300 extra characters make the second line far too long for the bar, while the first fits
    // and must bring up no tooltip.
    const Case cases[] = {
        {"[1/9] a.png  (40×30, 1 KB)", false},
        {"불러오기 실패 (" + std::string(300, 'x') + ".png): 파일을 읽을 수 없습니다", true},
    };
    for (const Case& c : cases) {
        s.status = c.status;
        imgui.mouse_move(text);
        imgui.run_frames(3, body);
        EXPECT_EQ(tooltip_shown(), c.hover_text) << c.status;
        // The mouse is taken off the text between cases, so a tooltip left from one case cannot
        // count for the next.
        imgui.mouse_move(ImVec2(5, 5));
        imgui.run_frames(2, body);
        EXPECT_FALSE(tooltip_shown());
    }
}

}  // namespace
}  // namespace pelmora
