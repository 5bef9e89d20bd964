#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "app/bar_actions.h"
#include "app/frame.h"
#include "app/print_commit.h"
#include "document/catalogue.h"
#include "document/codec.h"
#include "output/print.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/no_preload_workers.h"
#include "ui/pending_action.h"
#include "ui/theme.h"

namespace pelmora {
namespace {

using testing::FakeGui;
using testing::ImGuiHeadless;

// Signed wrap-around in both directions for every list size; an unsigned index plus -1 would
// land on the wrong picture.
TEST(FrameTest, NavigateWrapsForEveryListSize) {
    struct Case {
        std::optional<std::size_t> current;
        std::int64_t step;
        std::size_t n;
        std::optional<std::size_t> want;
    };
    const Case cases[] = {
        {std::nullopt, 1, 0, std::nullopt}, {0, -1, 0, std::nullopt},
        {0, 1, 1, 0},  {0, -1, 1, 0},  {std::nullopt, 1, 1, 0},
        {0, 1, 2, 1},  {1, 1, 2, 0},   {0, -1, 2, 1},
        {0, -1, 3, 2}, {2, 1, 3, 0},   {1, -1, 3, 0},
        {std::nullopt, 1, 5, 1}, {std::nullopt, -1, 5, 4},
        {4, 1, 5, 0},  {0, -1, 5, 4},
        {7, 1, 5, 3},  // an index left over from a longer list still wraps within the new one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navigate_index(c.current, c.step, c.n), c.want)
            << "current " << (c.current ? std::to_string(*c.current) : "none") << " step " << c.step << " n " << c.n;
    }
}

TEST(FrameTest, FrameValuesCountEveryDialogWindow) {
    struct Case {
        const char* name;
        void (*open)(AppState&);
    };
    const Case cases[] = {
        {"memo editor", [](AppState& s) { s.memo_editor = MemoEditor{}; }},
        {"print settings", [](AppState& s) { s.print_window_open = true; }},
        {"rename", [](AppState& s) { s.rename_text = "a.jpg"; }},
        {"unsaved changes", [](AppState& s) { s.pending_action = ExitAction{}; }},
        {"file info", [](AppState& s) { s.file_info_open = true; }},
        {"help", [](AppState& s) { s.help_open = true; }},
    };
    for (const auto& c : cases) {
        AppState s = make_app_state(Settings{}, nullptr);
        EXPECT_FALSE(frame_values(s, false).dialog_open);
        c.open(s);
        const FrameValues v = frame_values(s, false);
        EXPECT_TRUE(v.dialog_open) << c.name;
        EXPECT_TRUE(v.keyboard_busy) << c.name;
    }
    AppState s = make_app_state(Settings{}, nullptr);
    EXPECT_TRUE(frame_values(s, true).keyboard_busy);
    EXPECT_FALSE(frame_values(s, true).dialog_open);
    EXPECT_FALSE(frame_values(s, false).has_picture);
}

struct Harness {
    // No background decodes: they would hold the test folder's files open while it is removed.
    testing::NoPreloadWorkers no_workers;
    ImGuiHeadless imgui;
    FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);

    void frame(const FrameInput& input, Vec2 size = {1280.0f, 820.0f}) {
        imgui.begin_frame();
        update(state, gui, input, size);
        imgui.end_frame();
    }
};

FrameInput keys(std::initializer_list<Key> ks, bool ctrl = false) {
    FrameInput in;
    for (Key k : ks) in.press(k);
    in.ctrl = ctrl;
    return in;
}

// The settings file the program writes beside its executable (here: the test binary).
std::filesystem::path settings_beside_executable() { return settings_file_candidates().front(); }

// Every flow that writes the settings file (closing, the held-back exit, the theme button,
// printing), in one test so no two tests write it at once.
TEST(FrameTest, CloseRequestsAndTheHeldBackExit) {
    const auto ini = settings_beside_executable();
    std::filesystem::remove(ini);

    {  // No unsaved edits: the settings are written and the close goes ahead.
        Harness h;
        h.state.window_size = {900, 700};
        FrameInput close;
        close.close_requested = true;
        h.frame(close, {1111, 777});
        EXPECT_EQ(h.gui.close_cancels, 0);
        EXPECT_FALSE(h.state.pending_action.has_value());
        std::string text;
        {
            std::ifstream in(ini);
            ASSERT_TRUE(in) << ini;
            text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }  // closed before the file is removed (Windows refuses to remove an open file)
        EXPECT_NE(text.find("win_w=1111\nwin_h=777\n"), std::string::npos) << text;
        std::filesystem::remove(ini);
    }
    {  // Unsaved edits: the close is cancelled and Exit waits; a second request leaves one Exit.
        Harness h;
        h.state.edits.push_back(LineMark{});
        h.state.pending_action = OpenPathAction{"/tmp"};
        FrameInput close;
        close.close_requested = true;
        h.frame(close);
        EXPECT_EQ(h.gui.close_cancels, 1);
        ASSERT_TRUE(h.state.pending_action.has_value());
        EXPECT_TRUE(std::holds_alternative<ExitAction>(*h.state.pending_action));
        EXPECT_FALSE(std::filesystem::exists(ini));
        h.frame(close);
        EXPECT_EQ(h.gui.close_cancels, 2);
        EXPECT_TRUE(std::holds_alternative<ExitAction>(*h.state.pending_action));

        // Carrying Exit out writes the settings once and closes the window; the close that
        // follows goes through without asking and without a second write.
        run_pending_action(h.state, h.gui, *h.state.pending_action);
        EXPECT_TRUE(h.state.exit_confirmed);
        EXPECT_EQ(h.gui.close_requests, 1);
        ASSERT_TRUE(std::filesystem::exists(ini));
        std::filesystem::remove(ini);
        h.frame(close);
        EXPECT_EQ(h.gui.close_cancels, 2);
        EXPECT_FALSE(std::filesystem::exists(ini));
    }
    {  // The theme button writes the new mode at once; its style is installed when the next frame
       // starts, before anything is laid out, and switching back restores the first style.
        Harness h;
        h.frame({});  // ImGui sets the style's font size from the default font in its first frame
        apply_theme(false);
        const ImGuiStyle light = ImGui::GetStyle();
        run_status_button(h.state, h.gui, StatusItem::Theme);
        EXPECT_TRUE(h.state.dark_mode);
        std::string text;
        {
            std::ifstream in(ini);
            ASSERT_TRUE(in) << ini;
            text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        EXPECT_NE(text.find("dark_mode=true\n"), std::string::npos) << text;
        std::filesystem::remove(ini);
        h.frame({});
        const ImVec4 dark_fill = im_color_vec4(theme_palette(true).toolbar_fill);
        EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, dark_fill.x);
        EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].z, dark_fill.z);
        run_status_button(h.state, h.gui, StatusItem::Theme);
        std::filesystem::remove(ini);
        h.frame({});
        EXPECT_EQ(std::memcmp(&ImGui::GetStyle(), &light, sizeof light), 0);
    }
    // The print button writes the settings first, then hands the snapshot, the file's name and
    // the options to the print job; its answer decides whether the window stays open.
    struct PrintCase {
        const char* name;
        PrintResult answer;
        const char* status;
        bool stays_open;
    };
    const PrintCase print_cases[] = {
        {"printed", PrintEnd::Printed, "A4 인쇄를 프린터로 전송했습니다.", false},
        {"cancelled", PrintEnd::Cancelled, "인쇄가 취소되었습니다.", true},
        {"failed", failure("프린터 페이지 종료(EndPage)에 실패했습니다."),
         "프린터 페이지 종료(EndPage)에 실패했습니다.", true},
    };
    for (const PrintCase& c : print_cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        RgbaImage pixels(3, 2);
        pixels.pixels.assign(pixels.pixels.size(), 200);
        LoadedImage shown;
        shown.width = 3;
        shown.height = 2;
        shown.image = picture_from_rgba(std::move(pixels));
        shown.path = "/photos/beach.png";
        h.state.current_image = std::move(shown);
        h.state.image_list = {"/photos/beach.png"};
        h.state.current_index = 0;
        open_print_window(h.state, h.gui);
        h.state.print.margin_l = 42.0f;
        // The status bar pages on while the window is open: the job keeps the snapshot's name.
        h.state.current_image->path = "/photos/next.png";
        h.state.image_list = {"/photos/next.png"};
        bool settings_written_first = false;
        std::string job_name;
        std::optional<RgbaImage> printed;
        const PrintJobHandler previous = set_print_job_handler(
            [&](const RgbaImage& image, std::string_view name, const PrintSettings& settings) {
                settings_written_first = std::filesystem::exists(ini);
                job_name = name;
                printed = image;
                EXPECT_EQ(settings.margin_l, 42.0f);
                return c.answer;
            });
        apply_print_window(h.state, PrintWindowResults{true, false});
        set_print_job_handler(previous);
        EXPECT_TRUE(settings_written_first);
        EXPECT_EQ(job_name, "beach.png");
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->pixels, h.state.print_snapshot->pixels);
        EXPECT_EQ(h.state.status, c.status);
        EXPECT_EQ(h.state.print_window_open, c.stays_open);
        std::filesystem::remove(ini);
    }
}

TEST(FrameTest, WindowSizeIsKeptWhileMinimisedTinyOrFullscreen) {
    Harness h;
    h.frame({}, {1000, 600});
    EXPECT_EQ(h.state.window_size, (Vec2{1000, 600}));
    h.frame({}, {0, 0});
    h.frame({}, {399, 800});
    h.frame({}, {800, 299});
    EXPECT_EQ(h.state.window_size, (Vec2{1000, 600}));
    h.frame({}, {400, 300});
    EXPECT_EQ(h.state.window_size, (Vec2{400, 300}));
    h.state.fullscreen = true;
    h.frame({}, {1920, 1080});
    EXPECT_EQ(h.state.window_size, (Vec2{400, 300}));
}

// F11 and Escape in fullscreen in one frame toggle fullscreen once.
TEST(FrameTest, FullscreenTogglesOncePerFrame) {
    Harness h;
    h.frame(keys({Key::F11}));
    EXPECT_TRUE(h.state.fullscreen);
    h.frame(keys({Key::F11, Key::Escape}));
    EXPECT_FALSE(h.state.fullscreen);
    EXPECT_EQ(h.gui.fullscreen_commands, (std::vector<bool>{true, false}));
}

// A small folder of generated pictures.
struct Folder {
    std::filesystem::path dir;
    explicit Folder(const std::string& name, int pictures) {
        // A name of this run's own: test runs of other trees may share the temporary folder.
        dir = std::filesystem::temp_directory_path() /
              ("pelmora-frame-" + name + "-" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (int i = 1; i <= pictures; ++i) {
            RgbaImage img(4 + i, 3);
            for (auto& b : img.pixels) b = static_cast<std::uint8_t>(40 * i);
            EXPECT_EQ(encode_picture(dir / ("p" + std::to_string(i) + ".png"), img).reason(), "");
        }
        std::ofstream(dir / "notes.txt") << "not a picture";
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// With unsaved edits a drop, paging and the open key wait in the one slot (the newest wins);
// without, a dropped folder opens at once.
TEST(FrameTest, DropsAndPagingAreHeldBackWhileEditsAreUnsaved) {
    Folder folder("drop", 3);
    Harness h;
    FrameInput drop;
    drop.dropped_path = folder.dir;
    h.frame(drop);
    ASSERT_EQ(h.state.image_list.size(), 3u);
    EXPECT_EQ(h.state.current_index, 0u);
    EXPECT_EQ(h.gui.titles.back(), "p1.png - 모아빛 이미지 뷰어");

    h.frame(keys({Key::Left}));
    EXPECT_EQ(h.state.current_index, 2u);  // previous from the first is the last
    h.frame(keys({Key::Right}));
    EXPECT_EQ(h.state.current_index, 0u);
    h.frame(keys({Key::End}));
    EXPECT_EQ(h.state.current_index, 2u);
    h.frame(keys({Key::Home}));
    EXPECT_EQ(h.state.current_index, 0u);

    h.state.edits.push_back(LineMark{});
    h.frame(keys({Key::Left, Key::Right}));
    ASSERT_TRUE(h.state.pending_action.has_value());
    const auto* nav = std::get_if<NavigateAction>(&*h.state.pending_action);
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->step, +1);  // next is carried out after previous, so it replaces it
    EXPECT_EQ(h.state.current_index, 0u);

    // A dialog window is open now: Ctrl+O is ignored, a drop still replaces the held action.
    h.frame(keys({Key::O}, true));
    EXPECT_TRUE(std::holds_alternative<NavigateAction>(*h.state.pending_action));
    FrameInput drop_file;
    drop_file.dropped_path = folder.dir / "p3.png";
    h.frame(drop_file);
    EXPECT_TRUE(std::holds_alternative<OpenPathAction>(*h.state.pending_action));
    EXPECT_EQ(h.state.current_index, 0u);
}

TEST(FrameTest, DroppedNonPicturesAndMissingPathsDoNothing) {
    Folder folder("ignored", 1);
    Harness h;
    const std::string before = h.state.status;
    for (const auto& p : {folder.dir / "notes.txt", folder.dir / "missing.png", std::filesystem::path("/nonexistent")}) {
        FrameInput drop;
        drop.dropped_path = p;
        h.frame(drop);
        EXPECT_TRUE(h.state.image_list.empty()) << p;
        EXPECT_EQ(h.state.status, before) << p;
    }
}

TEST(FrameTest, EndWithAnEmptyListAndJumpPastTheEndDoNothing) {
    Harness h;
    h.frame(keys({Key::End}));
    h.frame(keys({Key::Home}));
    EXPECT_FALSE(h.state.current_index.has_value());
    run_pending_action(h.state, h.gui, JumpAction{5});
    EXPECT_FALSE(h.state.current_index.has_value());
    EXPECT_TRUE(h.gui.uploads.empty());
}

// A listed folder whose first load failed has no current index: next shows the second picture
// and previous the last.
TEST(FrameTest, PagingWithoutACurrentIndexStartsFromTheFirst) {
    Folder folder("noindex", 3);
    for (const auto& [step, want] : {std::pair{std::int64_t{1}, std::size_t{1}}, std::pair{std::int64_t{-1}, std::size_t{2}}}) {
        Harness h;
        for (int i = 1; i <= 3; ++i) h.state.image_list.push_back(folder.dir / ("p" + std::to_string(i) + ".png"));
        run_pending_action(h.state, h.gui, NavigateAction{step});
        EXPECT_EQ(h.state.current_index, want);
    }
}

// A picture that cannot be shown between two that can: each press goes on from the entry it
// tried last, so paging passes the broken one in both directions, while the failed load leaves
// the index and the picture as they were.
TEST(FrameTest, PagingPassesAPictureThatFailsToLoad) {
    Folder folder("broken", 0);
    for (const char* name : {"a1.png", "a3.png"}) {
        EXPECT_EQ(encode_picture(folder.dir / name, RgbaImage(5, 4)).reason(), "");
    }
    std::ofstream(folder.dir / "a2.jpg") << "not a picture";
    struct Case {
        std::size_t from;
        Key key;
        std::size_t passed_to;
    };
    for (const Case c : {Case{0, Key::Right, 2}, Case{2, Key::Left, 0}}) {
        SCOPED_TRACE(c.from);
        Harness h;
        open_folder(h.state, h.gui, folder.dir);
        ASSERT_EQ(h.state.image_list.size(), 3u);
        run_pending_action(h.state, h.gui, JumpAction{c.from});
        ASSERT_EQ(h.state.current_index, c.from);

        h.frame(keys({c.key}));
        EXPECT_EQ(h.state.current_index, c.from) << "a failed load keeps the index";
        EXPECT_EQ(h.state.current_image->path, h.state.image_list[c.from]);
        EXPECT_NE(h.state.status.find("불러오기 실패"), std::string::npos) << h.state.status;

        h.frame(keys({c.key}));
        EXPECT_EQ(h.state.current_index, c.passed_to);
        EXPECT_EQ(h.state.current_image->path, h.state.image_list[c.passed_to]);
    }
}

// After a picture was shown again (a reset reload included), paging starts from it once more.
TEST(FrameTest, AShownPictureIsWherePagingStartsAgain) {
    Folder folder("retry", 0);
    for (const char* name : {"a1.png", "a3.png"}) {
        EXPECT_EQ(encode_picture(folder.dir / name, RgbaImage(5, 4)).reason(), "");
    }
    std::ofstream(folder.dir / "a2.jpg") << "not a picture";
    Harness h;
    open_folder(h.state, h.gui, folder.dir);
    h.frame(keys({Key::Right}));  // a2 fails
    run_pending_action(h.state, h.gui, JumpAction{0});
    h.frame(keys({Key::Right}));  // from a1 again: a2 fails again
    EXPECT_EQ(h.state.current_index, 0u);
    EXPECT_NE(h.state.status.find("불러오기 실패"), std::string::npos) << h.state.status;
}

}  // namespace
}  // namespace pelmora
