#include "ui/unsaved_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame.h"
#include "document/catalogue.h"
#include "document/codec.h"
#include "document/preload.h"
#include "document/raster.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/no_preload_workers.h"
#include "support/picture_fixtures.h"
#include "support/scripted_dialogs.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ImGuiHeadless;
using testing::NoPreloadWorkers;

RgbaImage pattern(std::uint32_t w, std::uint32_t h, std::uint8_t base) {
    RgbaImage img(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = img.at(x, y);
            p[0] = static_cast<std::uint8_t>(base + 11 * x);
            p[1] = static_cast<std::uint8_t>(base + 5 * y);
            p[2] = static_cast<std::uint8_t>(x * y);
            p[3] = 255;
        }
    return img;
}

// Three pictures of a folder, the first shown with a line and a mosaic mark (and one undone
// mark), and an action held back.
class UnsavedPromptTest : public ::testing::Test {
protected:
    UnsavedPromptTest() {
        for (int i = 0; i < 3; ++i) {
            const fs::path p = dir / ("p" + std::to_string(i + 1) + ".png");
            EXPECT_EQ(encode_picture(p, pattern(16, 16, static_cast<std::uint8_t>(40 * i))).reason(), "");
        }
        open_folder(state, gui, dir.path());
        EXPECT_TRUE(state.current_image.has_value()) << state.status;
        state.edits.push_back(LineMark{{1, 1}, {12, 9}, Color{255, 0, 0, 255}, 3.0f});
        state.edits.push_back(MosaicMark{{{8, 8}}, 6.0f, 4});
        state.redo_stack.push_back(RectMark{{0, 0}, {4, 4}, Color{0, 0, 255, 255}, 1.0f});
        rebuild_display_texture(state, gui);
        state.pending_action = NavigateAction{+1};
        status = state.status;
    }

    // The window as the per-frame update shows it: on a copy of the held-back action.
    void body() {
        if (!state.pending_action) return;
        const PendingAction held = *state.pending_action;
        show_unsaved_prompt(state, gui, held, escape);
    }
    std::function<void()> frame_body() {
        return [this] { body(); };
    }
    // Two frames: a new auto-sized window measures itself in the first.
    void show() { imgui.run_frames(2, frame_body()); }

    // Where the three buttons stand: the row follows the two text lines and 10 points of space.
    ImVec2 button_centre(int which) {
        ImGuiWindow* w = ImGuiHeadless::find_window(kUnsavedPromptTitle);
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        const ImGuiStyle& st = ImGui::GetStyle();
        const float y = w->DC.CursorStartPos.y + 2 * (ImGui::GetTextLineHeight() + st.ItemSpacing.y) + 10.0f +
                        st.ItemSpacing.y;
        return ImGuiHeadless::button_in_row(*w, {"다른 이름으로 저장", "저장 안 함", "취소"}, which,
                                            y + ImGui::GetFrameHeight() / 2);
    }
    void click(int which) {
        show();
        imgui.click(button_centre(which), frame_body());
    }
    enum { kSave = 0, kDiscard = 1, kCancel = 2 };

    RgbaImage shown_pixels() const { return rgba8_copy(state.current_image->image); }

    NoPreloadWorkers no_workers;
    testing::FixtureDir dir;
    ImGuiHeadless imgui;
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    testing::ScriptedDialogs dialogs;
    bool escape = false;
    std::string status;
};

TEST_F(UnsavedPromptTest, FloatsFixedInTheMiddleWhileAnActionWaits) {
    show();
    ASSERT_TRUE(imgui.window_shown(kUnsavedPromptTitle));
    ImGuiWindow* w = ImGuiHeadless::find_window(kUnsavedPromptTitle);
    ASSERT_NE(w, nullptr);
    const ImVec2 display = imgui.io().DisplaySize;
    EXPECT_NEAR(w->Pos.x + w->Size.x / 2, display.x / 2, 1.0f);
    EXPECT_NEAR(w->Pos.y + w->Size.y / 2, display.y / 2, 1.0f);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoMove);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoResize);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_NoCollapse);
    EXPECT_TRUE(w->Flags & ImGuiWindowFlags_AlwaysAutoResize);
    EXPECT_FALSE(w->Flags & ImGuiWindowFlags_NoTitleBar);
    EXPECT_FALSE(w->HasCloseButton);

    // Dragging the title bar does not move it.
    const ImVec2 pos = w->Pos;
    imgui.drag(ImVec2(pos.x + 20, pos.y + 5), ImVec2(pos.x + 220, pos.y + 105), frame_body());
    EXPECT_EQ(w->Pos.x, pos.x);
    EXPECT_EQ(w->Pos.y, pos.y);
    EXPECT_TRUE(state.pending_action.has_value());
}

// "취소" and Escape drop the action and nothing else.
TEST_F(UnsavedPromptTest, CancelAndEscapeDropTheActionOnly) {
    for (const bool by_escape : {false, true}) {
        state.pending_action = NavigateAction{+1};
        if (by_escape) {
            show();
            escape = true;
            imgui.frame(frame_body());
            escape = false;
        } else {
            click(kCancel);
        }
        EXPECT_FALSE(state.pending_action.has_value()) << by_escape;
        EXPECT_EQ(state.current_index, 0u);
        EXPECT_EQ(state.edits.size(), 2u);
        EXPECT_EQ(state.redo_stack.size(), 1u);
        EXPECT_EQ(state.status, status);
        imgui.frame(frame_body());
        EXPECT_FALSE(imgui.window_shown(kUnsavedPromptTitle));
    }
}

TEST_F(UnsavedPromptTest, DontSaveGoesOnWithoutTheMarks) {
    click(kDiscard);
    EXPECT_FALSE(state.pending_action.has_value());
    EXPECT_EQ(state.current_index, 1u);  // the held-back step to the next picture ran
    EXPECT_FALSE(has_unsaved_edits(state));
}

// A held-back open dialog that is then cancelled: the picture stays without its marks, its
// display without the mosaic, and undone marks can still come back.
TEST_F(UnsavedPromptTest, DontSaveThenCancelledOpenKeepsThePictureAndItsRedoList) {
    state.pixels_modified = true;
    state.pending_action = OpenDialogAction{};
    const RgbaImage working = shown_pixels();
    click(kDiscard);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, FileDialogKind::Open);
    EXPECT_FALSE(state.pending_action.has_value());
    EXPECT_EQ(state.current_index, 0u);
    EXPECT_TRUE(state.edits.empty());
    EXPECT_EQ(state.redo_stack.size(), 1u);
    EXPECT_FALSE(state.pixels_modified);
    EXPECT_EQ(gui.live.at(state.current_image->texture.id()).pixels, working.pixels);
}

TEST_F(UnsavedPromptTest, SaveAsThenGoesOn) {
    const fs::path target = dir / "saved.png";
    dialogs.pick(target);
    click(kSave);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, FileDialogKind::Save);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_FALSE(state.pending_action.has_value());
    EXPECT_EQ(state.current_index, 1u);
}

// A cancelled dialog or a failed write keeps the window and the action; Escape then drops the
// action and leaves the picture and its marks as they were.
TEST_F(UnsavedPromptTest, CancelledOrFailedSaveKeepsWaiting) {
    dialogs.cancel();
    dialogs.pick(dir / "missing" / "x.png");
    click(kSave);
    EXPECT_EQ(state.status, status);
    imgui.click(button_centre(kSave), frame_body());
    EXPECT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(state.status.rfind("저장 실패: ", 0), 0u) << state.status;
    ASSERT_TRUE(state.pending_action.has_value());
    EXPECT_TRUE(std::holds_alternative<NavigateAction>(*state.pending_action));
    imgui.frame(frame_body());
    EXPECT_TRUE(imgui.window_shown(kUnsavedPromptTitle));

    escape = true;
    imgui.frame(frame_body());
    EXPECT_FALSE(state.pending_action.has_value());
    EXPECT_EQ(state.current_index, 0u);
    EXPECT_EQ(state.edits.size(), 2u);
}

// Through the per-frame update: a drop waits and the window shows in the same frame; Escape
// of a later frame cancels it.
TEST_F(UnsavedPromptTest, TheFrameShowsTheWindowForAHeldBackDrop) {
    state.pending_action.reset();
    auto frame = [&](const FrameInput& in) {
        imgui.begin_frame();
        update(state, gui, in, Vec2{1280, 820});
        imgui.end_frame();
    };
    FrameInput drop;
    drop.dropped_path = dir / "p3.png";
    frame(drop);
    ASSERT_TRUE(state.pending_action.has_value());
    EXPECT_TRUE(imgui.window_shown(kUnsavedPromptTitle));
    frame(FrameInput{});
    EXPECT_TRUE(imgui.window_shown(kUnsavedPromptTitle));
    FrameInput esc;
    esc.press(Key::Escape);
    frame(esc);
    EXPECT_FALSE(state.pending_action.has_value());
    EXPECT_EQ(state.current_index, 0u);
    EXPECT_EQ(state.edits.size(), 2u);
}

}  // namespace
}  // namespace pelmora
