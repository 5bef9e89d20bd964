/*
 * Checks how the command line picks the picture shown at start. A path is first taken from the
 * argument list, then resolved against real files in a temporary folder, and opened on a fresh
 * state with a recording GUI. The listed files, the current picture, the status and the window
 * title are then compared with what that path should give.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/startup.h"
#include "document/codec.h"
#include "document/preload.h"
#include "support/fake_gui.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

TEST(StartupTest, OnlyTheFirstArgumentCounts) {
    // Element 0 is the program name, so an empty list and a list of one both hold no path.
    EXPECT_FALSE(initial_path_from_args({}).has_value());
    EXPECT_FALSE(initial_path_from_args({"pelmora"}).has_value());
    EXPECT_EQ(initial_path_from_args({"pelmora", "a.jpg"}), fs::path("a.jpg"));
    EXPECT_EQ(initial_path_from_args({"pelmora", "a.jpg", "b.jpg", "c"}), fs::path("a.jpg"));
}

struct Folder {
    fs::path dir = fs::temp_directory_path() / "pelmora-startup-test";
    Folder() {
        // The folder name is fixed, so leftovers of a run that never reached the destructor are
        // cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir / "pics");
        fs::create_directories(dir / "empty");
        // These names tell natural order from plain string order: by characters "b10" sorts before
        // "b9", by number 9 comes before 10.
        for (const char* name : {"pics/b10.png", "pics/b9.png"}) {
            RgbaImage img(3, 2);
            EXPECT_EQ(encode_picture(dir / name, img).reason(), "");
        }
        std::ofstream(dir / "pics/notes.txt") << "text";
    }
    ~Folder() { fs::remove_all(dir); }
};

// The command line's path: a folder shows its first picture in natural order, a picture shows
// itself with its folder, anything else opens nothing and leaves the start status.
TEST(StartupTest, InitialPathDispatch) {
    Folder f;
    struct Case {
        fs::path path;
        std::optional<fs::path> first;  // the picture shown first
        std::size_t listed;
    };
    const Case cases[] = {
        {f.dir / "pics", f.dir / "pics/b9.png", 2},
        {f.dir / "pics/b10.png", f.dir / "pics/b10.png", 2},
        {f.dir / "pics/notes.txt", std::nullopt, 0},
        {f.dir / "pics/missing.png", std::nullopt, 0},
        {f.dir / "missing-folder", std::nullopt, 0},
    };
    // Preload jobs are dropped here, so opening a picture starts no background decoding through
    // the starter.
    const PreloadStarter previous = set_preload_starter([](PreloadJob) {});
    for (const auto& c : cases) {
        EXPECT_EQ(picture_shown_first(c.path), c.first) << c.path;
        testing::FakeGui gui;
        AppState s = make_app_state(Settings{}, nullptr);
        open_initial_path(s, gui, c.path);
        EXPECT_EQ(s.image_list.size(), c.listed) << c.path;
        if (c.first) {
            ASSERT_TRUE(s.current_image.has_value()) << c.path;
            EXPECT_EQ(s.current_image->path, *c.first);
            ASSERT_FALSE(gui.titles.empty());
            EXPECT_EQ(gui.titles.back(), c.first->filename().string() + " - 모아빛 이미지 뷰어");
        } else {
            EXPECT_EQ(s.status, kInitialStatus) << c.path;
            EXPECT_TRUE(gui.titles.empty());
        }
    }
    // A folder that exists but holds no picture gives no first picture, just like a missing one.
    EXPECT_FALSE(picture_shown_first(f.dir / "empty").has_value());
    set_preload_starter(previous);
}

}  // namespace
}  // namespace pelmora
