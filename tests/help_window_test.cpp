#include "ui/help_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/frame.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/recording_shell.h"
#include "support/scoped_env.h"
#include "ui/file_info_window.h"
#include "ui/fonts.h"
#include "ui/memo_editor.h"
#include "ui/theme.h"
#include "ui/unsaved_prompt.h"

namespace pelmora {
namespace {

using testing::ImGuiHeadless;

TEST(HelpContent, KeyTablesLinksAndTabs) {
    EXPECT_EQ(help_view_keys().size(), 10u);
    EXPECT_EQ(help_edit_keys().size(), 10u);
    EXPECT_EQ(help_save_keys().size(), 6u);
    // Keys with two blanks around their separators, as they are shown.
    EXPECT_STREQ(help_view_keys()[1].key, "← / →  또는  Backspace / Space");
    EXPECT_STREQ(help_view_keys()[5].key, "0  /  1");
    EXPECT_STREQ(help_view_keys()[8].key, "F2  /  I  /  Del");
    EXPECT_STREQ(help_edit_keys()[7].description, "포토샵 방식: ① Alt+클릭으로 원본 기준점 지정 → ② 지울 부분 드래그");
    EXPECT_STREQ(help_save_keys()[5].key, "설정 자동 저장");

    EXPECT_EQ(help_mail_link(), "mailto:hello@doharam.example");
    EXPECT_EQ(help_mail_hover(), "도하람 작업실에게 이메일 보내기 (hello@doharam.example)");
    EXPECT_EQ(help_web_hover(), "https://doharam.example/ 열기");

    const char* tabs[] = {"1. 기본 앱 연결", "2. 보기 · 단축키", "3. 편집 · 도장 · 자르기", "4. 저장 · 복사 · A4 인쇄"};
    for (std::uint8_t t = 0; t < kHelpTabCount; ++t) EXPECT_STREQ(help_tab_label(t), tabs[t]);
}

// The help window run frame by frame in a window-less ImGui, as the per-frame update shows it.
class HelpWindowTest : public ::testing::Test {
protected:
    HelpWindowTest() { state.help_open = true; }

    std::function<void()> body() {
        return [this] { show_help_window(state, gui, theme_palette(false), escape); };
    }
    void show() { imgui.run_frames(3, body()); }
    ImGuiWindow* window() const { return ImGuiHeadless::find_window(kHelpTitle); }

    // The centre of the n-th tab of the first row.
    ImVec2 tab_centre(int n) const {
        ImGuiWindow* w = window();
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        float x = w->DC.CursorStartPos.x;
        for (int i = 0; i < n; ++i)
            x += ImGui::CalcTextSize(help_tab_label(static_cast<std::uint8_t>(i))).x +
                 ImGui::GetStyle().ItemSpacing.x;
        const ImVec2 size = ImGui::CalcTextSize(help_tab_label(static_cast<std::uint8_t>(n)));
        return ImVec2(x + size.x / 2, w->DC.CursorStartPos.y + size.y / 2);
    }

    // Footer items, measured at the footer's text size: the product line, the mail link, the
    // dot and the web link from the left, the close button against the right edge.
    struct Footer {
        ImVec2 mail, web, close;
    };
    Footer footer() {
        Footer f;
        // Measured in a frame that shows the window too, so the layout stays as it is.
        imgui.frame([&] {
            body()();
            ImGuiWindow* w = window();
            ASSERT_NE(w, nullptr);
            push_ui_font(11.5f);
            const ImGuiStyle& st = ImGui::GetStyle();
            const float y = w->DC.CursorMaxPos.y - ImGui::GetFrameHeight() / 2;
            float x = w->DC.CursorStartPos.x;
            x += ImGui::CalcTextSize("모아빛 이미지 뷰어 v1.5.1  ·  100% 오프라인  ·  도하람 작업실").x + st.ItemSpacing.x;
            const float mail_w = ImGui::CalcTextSize("hello@doharam.example").x;
            f.mail = ImVec2(x + mail_w / 2, y);
            x += mail_w + st.ItemSpacing.x + ImGui::CalcTextSize("·").x + st.ItemSpacing.x;
            const float web_w = ImGui::CalcTextSize("doharam.example").x;
            f.web = ImVec2(x + web_w / 2, y);
            // Against the right edge, or right after the web link when the row is full.
            const float close_w = ImGui::CalcTextSize("  닫기 (Esc)  ").x + 2 * st.FramePadding.x;
            const float close_x = std::max(w->ContentRegionRect.Max.x - close_w, x + web_w + st.ItemSpacing.x);
            f.close = ImVec2(close_x + close_w / 2, y);
            pop_ui_font();
        });
        return f;
    }

    ImGuiHeadless imgui;
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    bool escape = false;
};

TEST_F(HelpWindowTest, FixedSizeInTheMiddle) {
    show();
    ImGuiWindow* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(imgui.window_shown(kHelpTitle));
    EXPECT_EQ(w->Size.x, kHelpWidth);
    EXPECT_EQ(w->Size.y, kHelpHeight);
    const ImVec2 display = imgui.io().DisplaySize;
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2, display.x / 2, 1.0f);
    EXPECT_NEAR(w->Pos.y + w->Size.y / 2, display.y / 2, 1.0f);
    EXPECT_FALSE(w->HasCloseButton);
    // The footer stays inside the window on every page, the longest included.
    for (std::uint8_t tab = 0; tab < kHelpTabCount; ++tab) {
        state.help_tab = tab;
        show();
        EXPECT_LE(w->DC.CursorMaxPos.y, w->Pos.y + w->Size.y) << int(tab);
    }
}

TEST_F(HelpWindowTest, ATabClickSelectsItAndTheTabOutlivesClosing) {
    show();
    imgui.click(tab_centre(2), body());
    EXPECT_EQ(state.help_tab, 2);
    imgui.click(tab_centre(3), body());
    EXPECT_EQ(state.help_tab, 3);

    imgui.click(footer().close, body());
    EXPECT_FALSE(state.help_open);
    imgui.frame(body());
    EXPECT_FALSE(imgui.window_shown(kHelpTitle));

    state.help_open = true;
    show();
    EXPECT_TRUE(imgui.window_shown(kHelpTitle));
    EXPECT_EQ(state.help_tab, 3);
}

TEST_F(HelpWindowTest, TheLinksOpenMailAndTheWebPageAndShowWhereTheyLead) {
    show();
    const Footer f = footer();
    imgui.mouse_move(f.mail);
    imgui.run_frames(3, body());
    EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
    imgui.click(f.mail, body());
    imgui.click(f.web, body());
    EXPECT_EQ(gui.urls, (std::vector<std::string>{"mailto:hello@doharam.example", "https://doharam.example/"}));
    EXPECT_TRUE(state.help_open);
}

// One Escape press, read from the frame's input, cancels every window that listens to it in
// that frame: the unsaved-changes window, help, file information and the memo editor.
TEST_F(HelpWindowTest, OneEscapeClosesEveryOpenWindowInOneFrame) {
    state.file_info_open = true;
    state.memo_editor = MemoEditor{MemoEditorNew{}, "쓰던 메모", Vec2{3, 3}, true};
    state.pending_action = NavigateAction{+1};
    auto frame = [&](const FrameInput& input) {
        imgui.frame([&] { update(state, gui, input, Vec2{1280, 820}); });
    };
    frame(FrameInput{});
    frame(FrameInput{});
    EXPECT_TRUE(imgui.window_shown(kHelpTitle));
    EXPECT_TRUE(imgui.window_shown(kFileInfoTitle));
    EXPECT_TRUE(imgui.window_shown(kMemoEditorTitleNew));
    EXPECT_TRUE(imgui.window_shown(kUnsavedPromptTitle));

    FrameInput escape_key;
    escape_key.press(Key::Escape);
    frame(escape_key);
    EXPECT_FALSE(state.help_open);
    EXPECT_FALSE(state.file_info_open);
    EXPECT_FALSE(state.memo_editor);
    EXPECT_FALSE(state.pending_action);
    EXPECT_TRUE(state.edits.empty());
}

// The register button at the foot of the first page registers the viewer as the default
// application (through the recording shell) and leaves the window open on its page. The button
// is the page's last item, at least 230 x 32 points from the page's left edge.
TEST_F(HelpWindowTest, TheRegisterButtonRegistersAndLeavesTheWindowOpen) {
    testing::RecordingShell shell;
#ifndef _WIN32
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "pelmora-help-register";
    testing::ScopedEnv data_home("XDG_DATA_HOME", data.c_str());
#endif
    show();
    ImGuiWindow* page = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->ParentWindow == window() && std::string_view(w->Name).find("##help_page") != std::string_view::npos)
            page = w;
    ASSERT_NE(page, nullptr);
    EXPECT_LE(page->DC.CursorMaxPos.y, page->Pos.y + page->Size.y);  // the page does not scroll
    // Near the button's far corner: inside only when it is as large as it must be.
    imgui.click(ImVec2(page->DC.CursorStartPos.x + 226.0f, page->DC.CursorMaxPos.y - 30.0f), body());
#ifdef _WIN32
    EXPECT_EQ(shell.reg_runs.size(), 43u);
#else
    EXPECT_EQ(shell.defaults.size(), 6u);
    std::filesystem::remove_all(data);
#endif
    EXPECT_FALSE(state.status.empty());
    EXPECT_TRUE(state.help_open);
    EXPECT_EQ(state.help_tab, 0);
    imgui.frame(body());
    EXPECT_TRUE(imgui.window_shown(kHelpTitle));
}

// With the interface's own fonts and theme, as the program shows it, every page fits the page
// area whole: nothing to scroll, the first page's register button in full view, and the footer
// inside the window.
TEST(HelpWindowWithUiFonts, EveryPageFitsItsArea) {
    auto regular = find_font({"/usr/share/fonts/truetype/nanum/NanumGothic.ttf"});
    auto bold = find_font({"/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"});
    ASSERT_TRUE(regular && bold) << "fonts-nanum must be installed";
    ImGuiHeadless imgui;
    UiFonts fonts;
    fonts.regular = regular->bytes;
    fonts.bold = bold->bytes;
    add_ui_fonts(fonts, *imgui.io().Fonts);
    set_current_ui_fonts(&fonts);
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    state.help_open = true;
    for (const bool dark : {false, true}) {
        apply_theme(dark);
        for (std::uint8_t tab = 0; tab < kHelpTabCount; ++tab) {
            state.help_tab = tab;
            imgui.run_frames(3, [&] { show_help_window(state, gui, theme_palette(dark), false); });
            ImGuiWindow* w = ImGuiHeadless::find_window(kHelpTitle);
            ASSERT_NE(w, nullptr);
            ImGuiWindow* page = nullptr;
            for (ImGuiWindow* c : imgui.context()->Windows)
                if (c->ParentWindow == w && std::string_view(c->Name).find("##help_page") != std::string_view::npos)
                    page = c;
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->ScrollMax.y, 0.0f) << "page " << int(tab);
            // The area's height is a whole number of points.
            EXPECT_LE(page->DC.CursorMaxPos.y, page->Pos.y + page->Size.y + 1.0f) << "page " << int(tab);
            EXPECT_LE(page->Size.y, 380.0f) << "page " << int(tab);
            EXPECT_LE(w->DC.CursorMaxPos.y, w->Pos.y + w->Size.y) << "page " << int(tab);
        }
    }
    set_current_ui_fonts(nullptr);
}

}  // namespace
}  // namespace pelmora
