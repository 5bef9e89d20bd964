// Opening the print window from the shown picture, and what its answers do (the flows that reach
// the print job write the settings file and are checked with the other settings writes).
#include "app/print_commit.h"

#include <gtest/gtest.h>

#include "app/frame.h"
#include "document/codec.h"
#include "output/print.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

using testing::FakeGui;

// Sets the shown image and also the one-entry list with its index, because print_job_name depends
// on the index lying inside the list. Calling it again replaces the picture but leaves an earlier
// print snapshot alone.
void show_picture(AppState& s, RgbaImage pixels, const std::filesystem::path& path = "/photos/a.png") {
    LoadedImage shown;
    shown.width = pixels.width;
    shown.height = pixels.height;
    shown.image = picture_from_rgba(std::move(pixels));
    shown.path = path;
    s.current_image = std::move(shown);
    s.image_list = {path};
    s.current_index = 0;
}

// A print job stand-in that must not be reached.
struct NoPrintJob {
    NoPrintJob() {
        // The handler captures this, so the object has to stay where it was built until the
        // destructor runs. It answers Printed, so an unwanted call would pass as a success; the
        // tests look at the counter to tell.
        previous = set_print_job_handler([this](const RgbaImage&, std::string_view, const PrintSettings&) {
            ++calls;
            return PrintResult(PrintEnd::Printed);
        });
    }
    // Puts the earlier handler back, since the installed one points at this object and must not
    // outlive it.
    ~NoPrintJob() { set_print_job_handler(std::move(previous)); }
    int calls = 0;
    PrintJobHandler previous;
};

TEST(OpenPrintWindow, WithoutAPictureOnlyTheStatusSaysSo) {
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
    open_print_window(s, gui);
    EXPECT_EQ(s.status, "인쇄할 사진이 열려 있지 않습니다.");
    EXPECT_FALSE(s.print_window_open);
    EXPECT_FALSE(s.print_snapshot);
    EXPECT_TRUE(gui.uploads.empty());
}

TEST(OpenPrintWindow, SnapshotHoldsTheMarksAndTheTexturesAreItsColourAndGreyCopies) {
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
    // Half-transparent red shows that the snapshot keeps alpha, rather than blending it with a
    // background.
    RgbaImage pixels = testing::solid(8, 6, Color{255, 0, 0, 128});
    show_picture(s, std::move(pixels));
    // The mark runs along row 1, so (3, 1) below lies on it and (3, 4) is untouched picture.
    s.edits.push_back(LineMark{{0, 1}, {7, 1}, Color{0, 0, 255, 255}, 1.0f});
    const std::string status = s.status;
    open_print_window(s, gui);

    EXPECT_TRUE(s.print_window_open);
    EXPECT_EQ(s.status, status);
    ASSERT_TRUE(s.print_snapshot);
    EXPECT_EQ(s.print_snapshot->width, 8u);
    EXPECT_EQ(testing::pixel(*s.print_snapshot, 3, 1), (Color{0, 0, 255, 255}));  // the mark is in it
    EXPECT_EQ(testing::pixel(*s.print_snapshot, 3, 4), (Color{255, 0, 0, 128}));
    ASSERT_EQ(gui.uploads.size(), 2u);
    EXPECT_EQ(gui.uploads[0].name, "print_preview_color");
    EXPECT_EQ(gui.uploads[0].pixels, s.print_snapshot->pixels);
    EXPECT_EQ(gui.uploads[1].name, "print_preview_gray");
    // Grey with the alpha kept, nothing composited: rnd(0.299 * 255) = 76.
    EXPECT_EQ(gui.uploads[1].pixels[(4 * 8 + 3) * 4 + 0], 76);
    // Row 4, column 3 of a picture 8 wide is pixel 35, so its bytes start at 140; + 2 is blue and
    // + 3 alpha.
    EXPECT_EQ(gui.uploads[1].pixels[(4 * 8 + 3) * 4 + 2], 76);
    EXPECT_EQ(gui.uploads[1].pixels[(4 * 8 + 3) * 4 + 3], 128);
    ASSERT_TRUE(s.print_preview_color && s.print_preview_gray);
    // The uploads above are only a record; live shows that the textures the state holds have not
    // been released.
    EXPECT_EQ(gui.live.count(s.print_preview_color->id()), 1u);
    EXPECT_EQ(gui.live.count(s.print_preview_gray->id()), 1u);
}

TEST(OpenPrintWindow, SnapshotKeepsTheNameOfTheFileItWasTakenFrom) {
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
    show_picture(s, testing::solid(4, 4, Color{1, 2, 3, 255}), "/photos/a.png");
    open_print_window(s, gui);
    EXPECT_EQ(s.print_snapshot_name, "a.png");
    // Shows another file while the snapshot stays, so the name for the current picture and the
    // stored name part ways.
    show_picture(s, testing::solid(4, 4, Color{1, 2, 3, 255}), "/photos/b.png");
    EXPECT_EQ(print_job_name(s), "b.png");
    EXPECT_EQ(s.print_snapshot_name, "a.png");
}

TEST(OpenPrintWindow, SheetFollowsThePictureShapeAndNewTexturesReplaceTheOld) {
    struct Case {
        std::uint32_t w, h;
        bool was_portrait;
        bool portrait;
    };
    // Wider than high gives landscape and higher than wide gives portrait, each starting from the
    // opposite setting. A square gives portrait from either start, so the earlier choice is not
    // kept.
    const Case cases[] = {{8, 6, true, false}, {6, 8, false, true}, {7, 7, false, true}, {7, 7, true, true}};
    for (const Case& c : cases) {
        FakeGui gui;
        AppState s = make_app_state(Settings{}, nullptr);
        show_picture(s, testing::solid(c.w, c.h, Color{1, 2, 3, 255}));
        s.print.portrait = c.was_portrait;
        open_print_window(s, gui);
        EXPECT_EQ(s.print.portrait, c.portrait) << c.w << "x" << c.h;
        // A second opening: two new textures, the first two released.
        open_print_window(s, gui);
        EXPECT_EQ(gui.uploads.size(), 4u);
        EXPECT_EQ(gui.releases, 2);
        EXPECT_EQ(gui.live.size(), 2u);
    }
}

TEST(OpenPrintWindow, PreviewTexturesStayWithinTheRenderersLargestSide) {
    FakeGui gui;
    gui.max_side = 16;
    AppState s = make_app_state(Settings{}, nullptr);
    // The picture is 64 wide, four times the limit, so uploading it unscaled would break the check
    // on width.
    show_picture(s, testing::solid(64, 8, Color{9, 9, 9, 255}));
    open_print_window(s, gui);
    ASSERT_EQ(gui.uploads.size(), 2u);
    for (const auto& u : gui.uploads) {
        EXPECT_LE(u.width, 16u);
        EXPECT_LE(u.height, 16u);
    }
    EXPECT_EQ(s.print_snapshot->width, 64u);  // the print itself keeps every pixel
}

TEST(PrintCommit, JobNameIsTheShownFilesNameOrTheProgramsName) {
    AppState s = make_app_state(Settings{}, nullptr);
    EXPECT_EQ(print_job_name(s), "모아빛 이미지 뷰어");
    show_picture(s, testing::solid(2, 2, Color{}), std::filesystem::path(u8"/photos/여름 바다.jpg"));
    EXPECT_EQ(print_job_name(s), "여름 바다.jpg");
    s.current_index = 1;  // outside the list
    EXPECT_EQ(print_job_name(s), "모아빛 이미지 뷰어");
    s.current_index.reset();
    EXPECT_EQ(print_job_name(s), "모아빛 이미지 뷰어");
#ifndef _WIN32
    // POSIX paths hold raw bytes, and 0xFF and 0xFE never occur in UTF-8, so this name cannot be
    // used as text and the fallback is expected.
    show_picture(s, testing::solid(2, 2, Color{}), "/photos/\xff\xfe.jpg");
    EXPECT_EQ(print_job_name(s), "모아빛 이미지 뷰어");
#endif
}

TEST(PrintCommit, CancelClosesTheWindowAndChangesNothingElse) {
    NoPrintJob job;
    AppState s = make_app_state(Settings{}, nullptr);
    s.print_window_open = true;
    // A margin other than the usual 10 would reveal a reset to the defaults.
    s.print.margin_l = 33.0f;
    const std::string status = s.status;
    // The two answers are print and cancel, in that order; here only cancel is set.
    apply_print_window(s, PrintWindowResults{false, true});
    EXPECT_FALSE(s.print_window_open);
    EXPECT_EQ(s.status, status);
    EXPECT_EQ(s.print.margin_l, 33.0f);
    EXPECT_EQ(job.calls, 0);

    s.print_window_open = true;
    apply_print_window(s, PrintWindowResults{});
    EXPECT_TRUE(s.print_window_open);
}

TEST(PrintCommit, PrintWithNothingToPrintKeepsTheWindowOpen) {
    NoPrintJob job;
    AppState s = make_app_state(Settings{}, nullptr);
    // The window is opened by hand without open_print_window, so there is no snapshot to print.
    s.print_window_open = true;
    apply_print_window(s, PrintWindowResults{true, false});
    EXPECT_EQ(s.status, "인쇄할 사진이 열려 있지 않습니다.");
    EXPECT_TRUE(s.print_window_open);
    EXPECT_EQ(job.calls, 0);
}

TEST(PrintCommit, CtrlPOpensTheWindowInTheSameFrameWithoutAPicturePrintsNothing) {
    testing::ImGuiHeadless imgui;
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
    FrameInput ctrl_p;
    ctrl_p.press(Key::P);
    ctrl_p.ctrl = true;
    imgui.begin_frame();
    // update draws with ImGui, so it has to run between begin_frame and end_frame; what was shown
    // is asked after the frame ends.
    update(s, gui, ctrl_p, {1280, 820});
    imgui.end_frame();
    EXPECT_EQ(s.status, "인쇄할 사진이 열려 있지 않습니다.");
    EXPECT_FALSE(imgui.window_shown(kPrintWindowTitle));

    show_picture(s, testing::solid(4, 4, Color{5, 5, 5, 255}));
    imgui.begin_frame();
    // The same key press is fed to a single update: the state opens and the window is already
    // drawn in that frame.
    update(s, gui, ctrl_p, {1280, 820});
    imgui.end_frame();
    EXPECT_TRUE(s.print_window_open);
    EXPECT_TRUE(imgui.window_shown(kPrintWindowTitle));

    // Escape closes it without printing.
    NoPrintJob job;
    FrameInput escape;
    escape.press(Key::Escape);
    imgui.begin_frame();
    update(s, gui, escape, {1280, 820});
    imgui.end_frame();
    EXPECT_FALSE(s.print_window_open);
    EXPECT_EQ(job.calls, 0);
}

}  // namespace
}  // namespace pelmora
