#include "output/recycle_bin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/settings.h"
#include "document/codec.h"
#include "document/loader.h"
#include "support/fake_gui.h"
#include "support/no_preload_workers.h"
#include "support/picture_edits.h"
#include "support/picture_fixtures.h"
#include "support/recording_services.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

class RecycleBinTest : public ::testing::Test {
protected:
    // A folder of pictures named by `names` (a name starting with '!' is a file that does not
    // decode), listed and the one at `shown` loaded.
    void open(const std::vector<std::string>& names, std::size_t shown) {
        for (const std::string& n : names) {
            if (n[0] == '!') {
                ASSERT_TRUE(testing::write_file_bytes(dir / n.substr(1), {'n', 'o'}));
                state.image_list.push_back(dir / n.substr(1));
            } else {
                ASSERT_EQ(encode_picture(dir / n, RgbaImage(6, 4)).reason(), "");
                state.image_list.push_back(dir / n);
            }
        }
        load_image(state, gui, shown);
        ASSERT_TRUE(state.current_image) << state.status;
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const fs::path& p : state.image_list) out.push_back(p.filename().string());
        return out;
    }

    testing::FixtureDir dir;
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    testing::RecordingRecycleBin bin;
    testing::NoPreloadWorkers no_workers;
};

TEST_F(RecycleBinTest, TheFollowingPictureIsShownOrTheDocumentEmptied) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::size_t shown;
        std::vector<std::string> left;
        std::optional<std::size_t> index_after;
        std::string status;  // a prefix
    };
    const Case cases[] = {
        {"middle of three", {"a.png", "b.png", "c.png"}, 1, {"a.png", "c.png"}, 1, "[2/2] c.png"},
        {"last of three", {"a.png", "b.png", "c.png"}, 2, {"a.png", "b.png"}, 1, "[2/2] b.png"},
        {"first of three", {"a.png", "b.png", "c.png"}, 0, {"b.png", "c.png"}, 0, "[1/2] b.png"},
        {"the only picture", {"a.png"}, 0, {}, std::nullopt, "남은 이미지가 없습니다."},
        // The follower does not decode: the deleted picture must not stay on screen paired with
        // the follower's entry.
        {"follower broken", {"a.png", "!b.png"}, 0, {"b.png"}, std::nullopt, "불러오기 실패 ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        state = make_app_state(Settings{}, nullptr);
        bin.moved.clear();
        open(c.files, c.shown);
        const fs::path deleted = state.image_list[c.shown];
        testing::give_picture_edits(state);  // unsaved marks go without a question
        gui.titles.clear();

        delete_to_recycle_bin(state, gui);
        EXPECT_EQ(bin.moved, (std::vector<fs::path>{deleted}));
        EXPECT_EQ(listed(), c.left);
        EXPECT_EQ(state.current_index, c.index_after);
        EXPECT_EQ(state.status.rfind(c.status, 0), 0u) << state.status;
        EXPECT_TRUE(testing::picture_edits_reset(state));
        if (c.index_after) {
            ASSERT_TRUE(state.current_image);
            EXPECT_EQ(state.current_image->path, state.image_list[*c.index_after]);
        } else {
            EXPECT_FALSE(state.current_image);
            EXPECT_TRUE(gui.titles.empty());  // the title keeps naming the deleted file
        }
    }
}

TEST_F(RecycleBinTest, AFailedMoveChangesNothingAndSaysWhy) {
    open({"a.png", "b.png"}, 0);
    testing::give_picture_edits(state);
    const auto edits = state.edits.size();
    bin.answer = failure("Unable to find or create trash directory");
    delete_to_recycle_bin(state, gui);
    EXPECT_EQ(state.status, "휴지통 이동 실패: Unable to find or create trash directory");
    EXPECT_EQ(listed(), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(state.current_index, 0u);
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_image->path, dir / "a.png");
    EXPECT_EQ(state.edits.size(), edits);
}

// The trash is handed the full path even when the list holds relative ones (a relative folder
// on the command line).
TEST_F(RecycleBinTest, TheTrashGetsAnAbsolutePath) {
    state.image_list = {"pics/a.png", "pics/b.png"};
    state.current_index = 0;
    state.current_image.emplace();
    state.current_image->path = "pics/a.png";
    delete_to_recycle_bin(state, gui);
    ASSERT_EQ(bin.moved.size(), 1u);
    EXPECT_TRUE(bin.moved[0].is_absolute()) << bin.moved[0];
    EXPECT_EQ(bin.moved[0], fs::absolute("pics/a.png"));
    EXPECT_EQ(state.image_list, (std::vector<fs::path>{"pics/b.png"}));
}

// After an opening whose load failed, the index names a file of the new list that is not shown:
// the file that is shown goes, never the other.
TEST_F(RecycleBinTest, OnlyTheShownFileIsEverMoved) {
    open({"a.png"}, 0);
    const fs::path shown = state.current_image->path;
    state.image_list = {dir / "other" / "x.png", dir / "other" / "y.png"};
    state.current_index = 0;
    delete_to_recycle_bin(state, gui);
    EXPECT_EQ(bin.moved, (std::vector<fs::path>{shown}));
    EXPECT_EQ(state.image_list.size(), 2u);

    // Nothing is shown, or no entry is current: nothing happens at all.
    bin.moved.clear();
    state.current_image.reset();
    delete_to_recycle_bin(state, gui);
    state.image_list.clear();
    open({"b.png"}, 0);
    state.current_index.reset();
    delete_to_recycle_bin(state, gui);
    EXPECT_TRUE(bin.moved.empty());
}

}  // namespace
}  // namespace pelmora
