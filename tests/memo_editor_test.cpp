#include "ui/memo_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "output/settings.h"
#include "support/imgui_headless.h"

namespace pelmora {
namespace {

using testing::ImGuiHeadless;

TEST(MemoEditorTrim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string in;
        std::string want;
    };
    const Case cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  메모  ", "메모"},
        {"\n첫 줄\n둘째 줄\n", "첫 줄\n둘째 줄"},       // inner line breaks and blanks stay
        {"\u3000전각\u3000", "전각"},                    // ideographic space
        {"\u00A0a\u2003\u2029", "a"},                    // no-break space, em space, paragraph separator
        {"\uFEFFa", "\uFEFFa"},                          // the byte-order mark is not white space
        {"a \xE3\x80", "a \xE3\x80"},                    // a cut-off sequence at the end stays
        {"\x80 a", "\x80 a"},                            // so does a stray continuation byte
        {"\xC0\xA0" "a", "\xC0\xA0" "a"},                // an overlong form of a space is no space
    };
    for (const Case& c : cases) EXPECT_EQ(trim_white_space(c.in), c.want) << c.in;
}

TEST(MemoEditorBuild, TakesTheCurrentColourOpaqueAndTheCurrentSize) {
    const MemoEditor editor{MemoEditorEdit{3}, "  파란 메모 \n", Vec2{12.5f, 40.0f}, false};
    const auto memo = build_memo(editor, Color{10, 20, 230, 90}, 33.0f);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->text, "파란 메모");
    EXPECT_EQ(memo->position, (Vec2{12.5f, 40.0f}));
    EXPECT_EQ(memo->color, (Color{10, 20, 230, 255}));
    EXPECT_EQ(memo->font_size, 33.0f);
    EXPECT_FALSE(memo->note_background);

    const MemoEditor blank{MemoEditorNew{}, " \n\t\u3000", {}, true};
    EXPECT_FALSE(build_memo(blank, Color{}, 26.0f));
}

TextMemoMark memo(const char* text) { return TextMemoMark{text, {5, 5}, Color{255, 0, 0, 255}, 20.0f, true}; }
const Annotation kLine = LineMark{{0, 0}, {9, 9}, Color{0, 0, 0, 255}, 2.0f};

TEST(MemoEditorCommit, NewAppendsEditReplacesInPlaceAndAStaleEditIsDropped) {
    struct Case {
        const char* name;
        MemoEditorMode mode;
        std::vector<Annotation> edits_before;
        std::size_t edits_after;
        std::optional<std::size_t> new_at;  // where the new memo ends up, none when dropped
        bool redo_kept;
        const char* status;
    };
    const Case cases[] = {
        {"new", MemoEditorNew{}, {kLine}, 2, 1, false, "메모를 추가했습니다."},
        {"edit in range", MemoEditorEdit{1}, {kLine, memo("old"), kLine}, 3, 1, true, "메모를 수정했습니다."},
        {"edit past the end", MemoEditorEdit{2}, {kLine, memo("old")}, 2, std::nullopt, true, nullptr},
        {"edit of an entry that is no memo", MemoEditorEdit{0}, {kLine, memo("old")}, 2, std::nullopt, true,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState s = make_app_state(Settings{}, nullptr);
        s.edits = c.edits_before;
        s.redo_stack = {kLine};
        s.memo_editor = MemoEditor{c.mode, "new", {1, 1}, true};
        const std::string status_before = s.status;
        commit_memo(s, MemoResult{c.mode, memo("new")});

        EXPECT_FALSE(s.memo_editor);
        ASSERT_EQ(s.edits.size(), c.edits_after);
        EXPECT_EQ(s.redo_stack.size(), c.redo_kept ? 1u : 0u);
        if (c.new_at) {
            ASSERT_TRUE(std::holds_alternative<TextMemoMark>(s.edits[*c.new_at]));
            EXPECT_EQ(std::get<TextMemoMark>(s.edits[*c.new_at]).text, "new");
            EXPECT_EQ(s.status, c.status);
        } else {
            for (std::size_t i = 0; i < s.edits.size(); ++i)
                EXPECT_TRUE(same_annotation(s.edits[i], c.edits_before[i]));
            EXPECT_NE(s.status, status_before);  // the user learns why nothing changed
        }
        // The other marks keep their places.
        for (std::size_t i = 0; i < c.edits_before.size() && i < s.edits.size(); ++i)
            if (!c.new_at || i != *c.new_at) EXPECT_TRUE(same_annotation(s.edits[i], c.edits_before[i]));
    }
}

// The memo editor run frame by frame in a window-less ImGui, as the per-frame update shows it.
class MemoEditorWindowTest : public ::testing::Test {
protected:
    MemoEditorWindowTest() {
        state.color = Color{30, 60, 200, 128};
        state.memo_font_size = 31.0f;
        state.redo_stack.push_back(kLine);
    }

    std::function<void()> body() {
        return [this] { show_memo_editor(state, keys); };
    }
    void open_new() { state.memo_editor = MemoEditor{MemoEditorNew{}, std::string(), Vec2{40, 30}, true}; }
    // Two frames: a new auto-sized window measures itself in the first.
    void show() { imgui.run_frames(2, body()); }
    ImGuiWindow* window() const {
        const char* title = state.memo_editor ? memo_editor_title(state.memo_editor->mode) : kMemoEditorTitleNew;
        return ImGuiHeadless::find_window(title);
    }

    // The button row is the window's last line: "적용" then "취소".
    ImVec2 button_centre(int which) const {
        ImGuiWindow* w = window();
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        return ImGuiHeadless::button_in_row(*w, {"적용", "취소"}, which,
                                            w->DC.CursorMaxPos.y - ImGui::GetFrameHeight() / 2);
    }
    // The check box's square, on the line above the buttons.
    ImVec2 check_box_centre() const {
        ImGuiWindow* w = window();
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        const float h = ImGui::GetFrameHeight();
        return ImVec2(w->DC.CursorStartPos.x + h / 2,
                      w->DC.CursorMaxPos.y - h - ImGui::GetStyle().ItemSpacing.y - h / 2);
    }
    void click(ImVec2 at) { imgui.click(at, body()); }
    // Enter as the window sees it: ImGui's key event for the text field and the frame's press.
    void press_enter(bool ctrl) {
        if (ctrl) imgui.mods(ImGuiMod_Ctrl, true);
        imgui.key(ImGuiKey_Enter, true);
        keys.ctrl_enter = ctrl;
        imgui.frame(body());
        keys = {};
        imgui.key(ImGuiKey_Enter, false);
        if (ctrl) imgui.mods(ImGuiMod_Ctrl, false);
        imgui.frame(body());
    }

    ImGuiHeadless imgui;
    AppState state = make_app_state(Settings{}, nullptr);
    MemoEditorKeys keys;
};

TEST_F(MemoEditorWindowTest, TypedKoreanTextIsAppliedWithTheButton) {
    open_new();
    show();
    ASSERT_TRUE(imgui.window_shown(kMemoEditorTitleNew));
    EXPECT_FALSE(imgui.window_shown(kMemoEditorTitleEdit));
    imgui.type("  안녕하세요 메모 ", body());  // the empty field took the keyboard by itself
    imgui.frame(body());
    ASSERT_TRUE(state.memo_editor);
    EXPECT_EQ(state.memo_editor->text, "  안녕하세요 메모 ");

    click(button_centre(0));
    EXPECT_FALSE(state.memo_editor);
    ASSERT_EQ(state.edits.size(), 1u);
    const auto& m = std::get<TextMemoMark>(state.edits[0]);
    EXPECT_EQ(m.text, "안녕하세요 메모");
    EXPECT_EQ(m.position, (Vec2{40, 30}));
    EXPECT_EQ(m.color, (Color{30, 60, 200, 255}));
    EXPECT_EQ(m.font_size, 31.0f);
    EXPECT_TRUE(m.note_background);
    EXPECT_TRUE(state.redo_stack.empty());
    EXPECT_EQ(state.status, "메모를 추가했습니다.");
}

// The empty field keeps asking for the keyboard, but a press on the check box or a button must
// still end in a click.
TEST_F(MemoEditorWindowTest, CheckBoxAndCancelAnswerTheMouseWhileTheTextIsEmpty) {
    open_new();
    show();
    click(check_box_centre());
    ASSERT_TRUE(state.memo_editor);
    EXPECT_FALSE(state.memo_editor->note_background);
    imgui.run_frames(2, body());
    imgui.type("x", body());  // the field has the keyboard again
    imgui.frame(body());
    EXPECT_EQ(state.memo_editor->text, "x");

    state.memo_editor->text.clear();
    imgui.run_frames(2, body());
    click(button_centre(1));
    EXPECT_FALSE(state.memo_editor);
    EXPECT_TRUE(state.edits.empty());
    EXPECT_EQ(state.redo_stack.size(), 1u);
}

TEST_F(MemoEditorWindowTest, EnterAddsALineAndCtrlEnterApplies) {
    open_new();
    show();
    imgui.type("첫 줄", body());
    press_enter(false);
    imgui.type("둘째 줄", body());
    imgui.frame(body());
    ASSERT_TRUE(state.memo_editor);
    EXPECT_EQ(state.memo_editor->text, "첫 줄\n둘째 줄");

    press_enter(true);
    EXPECT_FALSE(state.memo_editor);
    ASSERT_EQ(state.edits.size(), 1u);
    EXPECT_EQ(std::get<TextMemoMark>(state.edits[0]).text, "첫 줄\n둘째 줄");
}

TEST_F(MemoEditorWindowTest, EscapeOrABlankTextClosesWithoutAMark) {
    for (const bool by_escape : {true, false}) {
        SCOPED_TRACE(by_escape ? "escape" : "blank text applied");
        open_new();
        state.memo_editor->text = by_escape ? "쓰던 글" : " \n\t\u3000\n";
        show();
        if (by_escape) {
            keys.escape = true;
            imgui.frame(body());
            keys = {};
        } else {
            click(button_centre(0));
        }
        EXPECT_FALSE(state.memo_editor);
        EXPECT_TRUE(state.edits.empty());
        EXPECT_EQ(state.redo_stack.size(), 1u);
    }
}

TEST_F(MemoEditorWindowTest, EditingAMemoReplacesItWithTheCurrentColourAndSize) {
    state.edits = {kLine, memo("빨간 메모"), kLine};
    state.memo_editor = MemoEditor{MemoEditorEdit{1}, "빨간 메모", Vec2{5, 5}, true};
    show();
    EXPECT_TRUE(imgui.window_shown(kMemoEditorTitleEdit));
    EXPECT_FALSE(imgui.window_shown(kMemoEditorTitleNew));
    click(button_centre(0));
    EXPECT_FALSE(state.memo_editor);
    ASSERT_EQ(state.edits.size(), 3u);
    const auto& m = std::get<TextMemoMark>(state.edits[1]);
    EXPECT_EQ(m.text, "빨간 메모");
    EXPECT_EQ(m.color, (Color{30, 60, 200, 255}));
    EXPECT_EQ(m.font_size, 31.0f);
    EXPECT_EQ(state.redo_stack.size(), 1u);  // replacing is no undo step
    EXPECT_EQ(state.status, "메모를 수정했습니다.");
}

}  // namespace
}  // namespace pelmora
