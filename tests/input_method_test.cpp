// Korean typing through an input method, run through the per-frame update as the event loop
// feeds it: the composition (the input method's editing events) in each frame's input, the
// committed text through the GUI library's text queue, and the keys the input method passes on,
// one frame for each event that ends a frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/frame.h"
#include "base/path_text.h"
#include "output/rename.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/no_preload_workers.h"
#include "support/picture_fixtures.h"
#include "ui/composition.h"
#include "ui/memo_editor.h"
#include "ui/rename_window.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::FakeGui;
using testing::ImGuiHeadless;

TEST(TextWithComposition, TakesThePlaceOfTheSelectionOrStandsAtTheCursor) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<FieldRange> range;
        std::string want;
    };
    const Case cases[] = {
        {"no field state: at the end", "한 ", std::nullopt, "한 할"},
        {"cursor at the start", "한", FieldRange{0, 0}, "할한"},
        {"cursor between syllables", "한글", FieldRange{3, 3}, "한할글"},
        {"selection replaced", "photo", FieldRange{0, 5}, "할"},
        {"selection given end first", "abcd", FieldRange{3, 1}, "a할d"},
        {"cursor inside a syllable: before it", "한글", FieldRange{4, 4}, "한할글"},
        {"cursor past the end", "ab", FieldRange{7, 9}, "ab할"},
        {"empty text", "", FieldRange{0, 0}, "할"},
    };
    for (const Case& c : cases) EXPECT_EQ(text_with_composition(c.text, "할", c.range), c.want) << c.name;
    EXPECT_EQ(text_with_composition("abc", "", FieldRange{1, 1}), "abc");
}

// One run of events that the event loop hands to one frame: what the input method is composing
// after them, the text it committed, and a key it passed on (pressed in this frame, released in
// the next).
struct Batch {
    std::string composition;
    const char* commit = nullptr;
    std::optional<Key> key;
    bool ctrl = false;
};

ImGuiKey imgui_key(Key k) {
    switch (k) {
        case Key::Enter: return ImGuiKey_Enter;
        case Key::Space: return ImGuiKey_Space;
        default: return ImGuiKey_None;
    }
}

struct Harness {
    testing::NoPreloadWorkers no_workers;
    ImGuiHeadless imgui;
    FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    int composition_frames = 0;  // frames in which something was drawn over the field

    void frame(const FrameInput& input) {
        imgui.begin_frame();
        update(state, gui, input, {1280.0f, 820.0f});
        const bool drawn_over = ImGui::GetForegroundDrawList()->VtxBuffer.Size > 0;
        imgui.end_frame();
        if (drawn_over) ++composition_frames;
    }
    // The batch's frame, then one more with nothing new (as the event loop settles the screen),
    // in which the key is released.
    void feed(const Batch& b) {
        FrameInput in;
        in.composition = b.composition;
        in.ctrl = b.ctrl;
        if (b.commit) imgui.type_text(b.commit);
        if (b.ctrl) imgui.key(ImGuiMod_Ctrl, true);
        if (b.key) {
            in.press(*b.key);
            imgui.key(imgui_key(*b.key), true);
        }
        frame(in);
        if (b.key) imgui.key(imgui_key(*b.key), false);
        if (b.ctrl) imgui.key(ImGuiMod_Ctrl, false);
        FrameInput held;
        held.composition = b.composition;
        frame(held);
    }
    void feed(const std::vector<Batch>& batches) {
        for (const Batch& b : batches) feed(b);
    }
};

// 2-set keys g k s (한), space, g k f (할), as ibus-hangul composes them: the syllable grows in
// editing events, and the key that ends it (space) comes after the syllable is committed.
const std::vector<Batch> kHanSpaceHal = {
    {"ㅎ"}, {"하"}, {"한"},
    {"", "한"}, {"", nullptr, Key::Space}, {"", " "},
    {"ㅎ"}, {"하"}, {"할"},
};

TEST(InputMethodMemo, TheCompositionIsShownAndCtrlEnterAppliesOnceWithEverySyllableInOrder) {
    struct Case {
        const char* name;
        std::vector<Batch> ending;  // after 한, space and 할 being composed
        bool by_button = false;
    };
    const Case cases[] = {
        // As ibus-hangul sends it: 할 committed, then Ctrl, then Enter with Ctrl held.
        {"commit, then Ctrl+Enter", {{"", "할"}, {"", nullptr, std::nullopt, true}, {"", nullptr, Key::Enter, true}}},
        // An input method that passes Ctrl+Enter on first and commits after: applying takes the
        // syllable in, and the late commit lands nowhere.
        {"Ctrl+Enter, then the commit", {{"할", nullptr, Key::Enter, true}, {"", "할"}}},
        // A click on the button leaves the syllable uncommitted.
        {"the button while composing", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.state.memo_editor = MemoEditor{MemoEditorNew{}, std::string(), Vec2{40, 30}, true};
        h.feed(Batch{});
        h.feed(Batch{});
        ASSERT_EQ(h.composition_frames, 0);
        h.feed(kHanSpaceHal);
        ASSERT_TRUE(h.state.memo_editor);
        EXPECT_EQ(h.state.memo_editor->text, "한 ");
        EXPECT_GE(h.composition_frames, 6);  // each composing frame drew the syllable over the field

        if (c.by_button) {
            ImGuiWindow* w = ImGuiHeadless::find_window(kMemoEditorTitleNew);
            ASSERT_NE(w, nullptr);
            const ImVec2 apply = ImGuiHeadless::button_in_row(*w, {"적용", "취소"}, 0,
                                                              w->DC.CursorMaxPos.y - ImGui::GetFrameHeight() / 2);
            FrameInput composing;
            composing.composition = "할";
            h.imgui.mouse_move(apply);
            h.frame(composing);
            h.imgui.mouse_button(ImGuiMouseButton_Left, true);
            h.frame(composing);
            h.imgui.mouse_button(ImGuiMouseButton_Left, false);
            h.frame(composing);
            h.feed(Batch{"", "할"});  // the input method's commit once it is reset
        } else {
            h.feed(c.ending);
        }
        h.feed(Batch{});
        EXPECT_FALSE(h.state.memo_editor);
        ASSERT_EQ(h.state.edits.size(), 1u);
        EXPECT_EQ(std::get<TextMemoMark>(h.state.edits[0]).text, "한 할");
        EXPECT_EQ(h.state.status, "메모를 추가했습니다.");
    }
}

// Enter in the rename field with the stem selected: the syllable being composed replaces the
// selection, whichever of the commit and Enter comes first.
TEST(InputMethodRename, EnterSubmitsTheNameWithTheComposedSyllable) {
    struct Case {
        const char* name;
        std::vector<Batch> ending;
    };
    const Case cases[] = {
        {"commit, then Enter", {{"", "여"}, {"", nullptr, Key::Enter}}},
        {"Enter, then the commit", {{"여", nullptr, Key::Enter}, {"", "여"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FixtureDir dir;
        ASSERT_TRUE(testing::write_file_bytes(dir / "a.jpg", {'x'}));
        Harness h;
        h.state.image_list = {dir / "a.jpg"};
        h.state.current_index = 0;
        h.state.current_image.emplace();
        h.state.current_image->path = dir / "a.jpg";
        begin_rename(h.state);
        h.feed(Batch{});
        h.feed(Batch{});
        h.feed(std::vector<Batch>{{"ㅇ"}, {"여"}});
        ASSERT_TRUE(h.state.rename_text);
        EXPECT_EQ(*h.state.rename_text, "a");  // nothing committed yet
        EXPECT_GE(h.composition_frames, 2);
        h.feed(c.ending);
        h.feed(Batch{});
        EXPECT_FALSE(h.state.rename_text);
        EXPECT_TRUE(fs::exists(dir / path_from_utf8("여.jpg")));
        EXPECT_FALSE(fs::exists(dir / "a.jpg"));
        EXPECT_EQ(h.state.status, "이름 변경 완료: 여.jpg");
    }
}

}  // namespace
}  // namespace pelmora
