#include "ui/rename_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "output/settings.h"
#include "output/rename.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ImGuiHeadless;

class RenameWindowTest : public ::testing::Test {
protected:
    RenameWindowTest() {
        for (const char* n : {"a.jpg", "b.jpg"}) {
            EXPECT_TRUE(testing::write_file_bytes(dir / n, {'x'}));
            state.image_list.push_back(dir / n);
        }
        state.current_index = 0;
        state.current_image.emplace();
        state.current_image->path = dir / "a.jpg";
    }

    std::function<void()> body() {
        return [this] { show_rename_window(state, gui, keys); };
    }
    // Opens the window for the shown file; two frames, since a new auto-sized window measures
    // itself in the first.
    void open() {
        begin_rename(state);
        ASSERT_EQ(state.rename_text, "a");
        imgui.run_frames(2, body());
        ASSERT_TRUE(imgui.window_shown(kRenameWindowTitle));
    }
    // The button row is the window's last line: "변경" then "취소".
    ImVec2 button_centre(int which) const {
        ImGuiWindow* w = ImGuiHeadless::find_window(kRenameWindowTitle);
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        return ImGuiHeadless::button_in_row(*w, {"변경", "취소"}, which,
                                            w->DC.CursorMaxPos.y - ImGui::GetFrameHeight() / 2);
    }
    void press(RenameKeys k) {
        keys = k;
        imgui.frame(body());
        keys = {};
    }

    testing::FixtureDir dir;
    testing::FakeGui gui;
    ImGuiHeadless imgui;
    AppState state = make_app_state(Settings{}, nullptr);
    RenameKeys keys;
};

// The field holds the keyboard from the start, with the stem selected, so typing replaces it.
TEST_F(RenameWindowTest, TypingANameAndEnterRenamesTheFile) {
    open();
    imgui.type("여름 바다", body());
    imgui.frame(body());
    ASSERT_TRUE(state.rename_text);
    EXPECT_EQ(*state.rename_text, "여름 바다");
    press({.enter = true});
    EXPECT_FALSE(state.rename_text);
    EXPECT_EQ(state.status, "이름 변경 완료: 여름 바다.jpg");
    EXPECT_EQ(gui.titles, (std::vector<std::string>{"여름 바다.jpg - 모아빛 이미지 뷰어"}));
    imgui.frame(body());
    EXPECT_FALSE(imgui.window_shown(kRenameWindowTitle));

    // Opened again on the same name: the text is selected again and typing replaces it.
    begin_rename(state);
    imgui.run_frames(2, body());
    imgui.type("겨울", body());
    imgui.frame(body());
    EXPECT_EQ(state.rename_text, "겨울");
}

// The field keeps asking for the keyboard, but the buttons still answer the mouse.
TEST_F(RenameWindowTest, TheButtonsAnswerTheMouse) {
    open();
    imgui.click(button_centre(1), body());
    EXPECT_FALSE(state.rename_text);
    EXPECT_TRUE(fs::exists(dir / "a.jpg"));
    EXPECT_EQ(state.status, kInitialStatus);

    open();
    imgui.type("c", body());
    imgui.frame(body());
    imgui.click(button_centre(0), body());
    EXPECT_FALSE(state.rename_text);
    EXPECT_TRUE(fs::exists(dir / "c.jpg"));
    EXPECT_EQ(state.status, "이름 변경 완료: c.jpg");
}

TEST_F(RenameWindowTest, EscapeClosesWithoutRenaming) {
    open();
    imgui.type("zzz", body());
    press({.escape = true});
    EXPECT_FALSE(state.rename_text);
    EXPECT_TRUE(fs::exists(dir / "a.jpg"));
    EXPECT_FALSE(fs::exists(dir / "zzz.jpg"));
    EXPECT_EQ(state.status, kInitialStatus);
}

// Paging or opening while the window is open (the bars and drops still act): the text was
// meant for the file the window was opened for, so the window goes and nothing is renamed.
TEST_F(RenameWindowTest, ItClosesWhenAnotherFileIsShown) {
    open();
    state.current_index = 1;
    state.current_image->path = dir / "b.jpg";
    press({.enter = true});
    EXPECT_FALSE(state.rename_text);
    EXPECT_TRUE(fs::exists(dir / "a.jpg"));
    EXPECT_TRUE(fs::exists(dir / "b.jpg"));
    EXPECT_FALSE(fs::exists(dir / "a.jpg.jpg"));
    EXPECT_EQ(state.status, kInitialStatus);
    EXPECT_FALSE(imgui.window_shown(kRenameWindowTitle));
}

}  // namespace
}  // namespace pelmora
