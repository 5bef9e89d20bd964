/*
 * Checks what open_file_dialog asks for and what it does to the AppState with the answer.
 * ScriptedDialogs stands in for the system dialog: a test may queue one answer with pick or fail,
 * calls open_file_dialog, then reads dialogs.asked for the request and state for the outcome. With
 * no answer queued the dialog counts as cancelled.
 */
#include "output/open_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/codec.h"
#include "document/preload.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/no_preload_workers.h"
#include "support/picture_fixtures.h"
#include "support/scripted_dialogs.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class OpenDialogTest : public ::testing::Test {
protected:
    fs::path picture(const fs::path& path) {
        EXPECT_EQ(encode_picture(path, RgbaImage(6, 4)).reason(), "") << path;
        return path;
    }

    testing::FixtureDir dir;
    // Declared before state and so destroyed after it, since a shown picture holds textures made
    // through the GUI.
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    testing::ScriptedDialogs dialogs;
    testing::NoPreloadWorkers no_workers;
};

TEST_F(OpenDialogTest, OffersPicturesOrEveryFileAndStartsWithoutAFolderWhenNothingIsShown) {
    const std::string status = state.status;
    open_file_dialog(state, gui);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    const auto& asked = dialogs.asked[0];
    EXPECT_EQ(asked.kind, FileDialogKind::Open);
    ASSERT_EQ(asked.request.filters.size(), 2u);
    EXPECT_EQ(asked.request.filters[0].label, "이미지 파일 (JPG, PNG 등)");
    EXPECT_EQ(asked.request.filters[0].extensions,
              (std::vector<std::string>{"jpg", "jpeg", "jfif", "png", "bmp", "webp", "gif", "tif", "tiff"}));
    EXPECT_EQ(asked.request.filters[1].label, "모든 파일");
    EXPECT_EQ(asked.request.filters[1].extensions, (std::vector<std::string>{"*"}));
    EXPECT_FALSE(asked.request.start_folder.has_value());
    // Cancelled: nothing happened.
    EXPECT_EQ(state.status, status);
    EXPECT_TRUE(state.image_list.empty());
    EXPECT_FALSE(state.current_image.has_value());
}

TEST_F(OpenDialogTest, APickedFileIsShownWithItsFolderAndTheNextDialogStartsThere) {
    picture(dir / "a.png");
    // The middle name of three, so index 1 cannot be mistaken for a default of 0 or for the end of
    // the list.
    const fs::path b = picture(dir / "b.png");
    picture(dir / "c.png");
    dialogs.pick(b);
    open_file_dialog(state, gui);
    ASSERT_TRUE(state.current_image.has_value()) << state.status;
    EXPECT_EQ(state.image_list.size(), 3u);
    EXPECT_EQ(state.current_index, 1u);
    EXPECT_EQ(state.current_image->path, b);

    // The queued answer is used up, so this call is cancelled and only its request matters.
    open_file_dialog(state, gui);
    ASSERT_EQ(dialogs.asked.size(), 2u);
    ASSERT_TRUE(dialogs.asked[1].request.start_folder.has_value());
    EXPECT_EQ(*dialogs.asked[1].request.start_folder, dir.path());
    EXPECT_EQ(state.current_index, 1u);  // cancelled
}

TEST_F(OpenDialogTest, AFileThatCannotBeDecodedLeavesTheLoadersText) {
    const fs::path bad = dir / "bad.png";
    // The name passes for a PNG but the three bytes are no picture, so the decode fails.
    ASSERT_TRUE(testing::write_file_bytes(bad, {'x', 'y', 'z'}));
    dialogs.pick(bad);
    open_file_dialog(state, gui);
    EXPECT_FALSE(state.current_image.has_value());
    // rfind from position 0 matches only at the start, which leaves the reason after the bracket
    // open.
    EXPECT_EQ(state.status.rfind("불러오기 실패 (", 0), 0u) << state.status;
}

TEST_F(OpenDialogTest, ADialogThatCannotOpenSaysSo) {
    dialogs.fail("no display");
    open_file_dialog(state, gui);
    EXPECT_EQ(state.status, "파일 대화상자를 열 수 없습니다: no display");
}

}  // namespace
}  // namespace pelmora
