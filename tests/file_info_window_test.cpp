#include "ui/file_info_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/frame.h"
#include "base/path_text.h"
#include "document/catalogue.h"
#include "document/codec.h"
#include "document/preload.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/no_preload_workers.h"
#include "support/picture_fixtures.h"
#include "support/recording_file_manager.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::ImGuiHeadless;
using testing::NoPreloadWorkers;

TEST(FileInfoText, SizeInWholeKilobytesUpToOneMegabyteLessOneByteThenMegabytes) {
    struct Case {
        std::optional<std::uintmax_t> bytes;
        const char* want;
    };
    const Case cases[] = {
        {std::nullopt, "0 KB (0 bytes)"},  // the size could not be read
        {0, "0 KB (0 bytes)"},
        {1023, "0 KB (1023 bytes)"},
        {1024, "1 KB (1024 bytes)"},
        {1048575, "1023 KB (1048575 bytes)"},
        {1048576, "1.00 MB (1048576 bytes)"},
        {2500000, "2.38 MB (2500000 bytes)"},
        {5ull << 40, "5242880.00 MB (5497558138880 bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(file_size_text(c.bytes), c.want);
}

TEST(FileInfoText, OrientationNamesTheCorrectionApplied) {
    const char* want[] = {"1 (정방향)",          "1 (정방향)",         "2 (좌우 반전 보정)",
                          "3 (180° 자동 보정)",  "4 (상하 반전 보정)", "5 (90°+반전 보정)",
                          "6 (시계 90° 자동 보정)", "7 (270°+반전 보정)", "8 (반시계 90° 자동 보정)",
                          "1 (정방향)"};
    for (std::uint16_t v = 0; v < 10; ++v) EXPECT_STREQ(exif_orientation_text(v), want[v]) << v;
    EXPECT_STREQ(exif_orientation_text(65535), "1 (정방향)");
    EXPECT_EQ(product_line(), "모아빛 이미지 뷰어 v1.5.1 (도하람 작업실 · hello@doharam.example · doharam.example)");
}

std::string value_of(const std::vector<FileInfoRow>& rows, std::string_view label) {
    for (const FileInfoRow& r : rows)
        if (label == r.label) return r.value;
    return "(no row)";
}

class FileInfoTest : public ::testing::Test {
protected:
    // A JPEG stored 8 × 4 with orientation 6, shown turned upright.
    void show_turned_jpeg() {
        ASSERT_TRUE(testing::write_jpeg_with_exif_orientation(turned, 8, 4, 6));
        open_folder(state, gui, dir.path());
        ASSERT_TRUE(state.current_image) << state.status;
    }

    NoPreloadWorkers no_workers;
    testing::FixtureDir dir;
    fs::path turned = dir / "turned.jpg";
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
};

TEST_F(FileInfoTest, RowsDescribeTheShownFile) {
    show_turned_jpeg();
    const auto rows = file_info_rows(state);
    ASSERT_EQ(rows.size(), 6u);
    const char* labels[] = {"파일명", "해상도", "파일 크기", "EXIF 방향", "전체 경로", "프로그램"};
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_STREQ(rows[i].label, labels[i]);
    EXPECT_EQ(value_of(rows, "파일명"), "turned.jpg");
    EXPECT_EQ(value_of(rows, "해상도"), "4 × 8 px");
    EXPECT_EQ(value_of(rows, "파일 크기"), file_size_text(fs::file_size(turned)));
    EXPECT_EQ(value_of(rows, "EXIF 방향"), "6 (시계 90° 자동 보정)");
    EXPECT_EQ(value_of(rows, "전체 경로"), path_display(turned));
    EXPECT_EQ(value_of(rows, "프로그램"), product_line());

    // Deleted outside the program while shown: only the size changes.
    fs::remove(turned);
    const auto after = file_info_rows(state);
    EXPECT_EQ(value_of(after, "파일 크기"), "0 KB (0 bytes)");
    EXPECT_EQ(value_of(after, "파일명"), "turned.jpg");
    EXPECT_EQ(value_of(after, "해상도"), "4 × 8 px");
}

// A folder whose picture fails to load replaces the list but leaves the old picture shown, with
// the index now naming a file of the new list: the rows still describe the shown picture's file.
TEST_F(FileInfoTest, AFailedLoadIntoAnotherFolderDoesNotPassItsFileOffAsTheShownOne) {
    show_turned_jpeg();
    testing::FixtureDir other;
    const fs::path broken = other / "broken.png";
    ASSERT_TRUE(testing::write_file_bytes(broken, std::vector<std::uint8_t>(5000, 0x42)));
    open_folder(state, gui, other.path());
    ASSERT_EQ(state.image_list, std::vector<fs::path>{broken});
    ASSERT_TRUE(state.current_index);
    const auto rows = file_info_rows(state);
    EXPECT_EQ(value_of(rows, "파일명"), "turned.jpg");
    EXPECT_EQ(value_of(rows, "전체 경로"), path_display(turned));
    EXPECT_EQ(value_of(rows, "파일 크기"), file_size_text(fs::file_size(turned)));
}

TEST_F(FileInfoTest, NoRowsWithoutAPictureOrWithAnIndexOutsideTheList) {
    EXPECT_TRUE(file_info_rows(state).empty());
    show_turned_jpeg();
    state.current_index = state.image_list.size();
    EXPECT_TRUE(file_info_rows(state).empty());
    state.current_index.reset();
    EXPECT_TRUE(file_info_rows(state).empty());
}

// A folder opened by a relative path lists relative entries; the row shows the entry as listed.
TEST_F(FileInfoTest, APictureOpenedByARelativePathShowsItsPathAsListed) {
    show_turned_jpeg();
    const fs::path listed = fs::path("relative") / "turned.jpg";
    state.image_list[*state.current_index] = listed;
    state.current_image->path = listed;
    EXPECT_EQ(value_of(file_info_rows(state), "전체 경로"), path_display(listed));
}

TEST_F(FileInfoTest, ANameThatIsNotUnicodeShowsADash) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names are always wide text";
#else
    show_turned_jpeg();
    state.current_image->path = dir / "\xff\xfe.jpg";
    EXPECT_EQ(value_of(file_info_rows(state), "파일명"), "-");
#endif
}

// The window in a window-less ImGui, as the per-frame update shows it.
class FileInfoWindowTest : public FileInfoTest {
protected:
    std::function<void()> body() {
        return [this] { show_file_info_window(state, escape); };
    }
    // The buttons are the window's last line: "탐색기에서 위치 열기" then "닫기".
    ImVec2 button_centre(int which) const {
        ImGuiWindow* w = ImGuiHeadless::find_window(kFileInfoTitle);
        EXPECT_NE(w, nullptr);
        if (!w) return {};
        return ImGuiHeadless::button_in_row(*w, {"탐색기에서 위치 열기", "닫기"}, which,
                                            w->DC.CursorMaxPos.y - ImGui::GetFrameHeight() / 2);
    }

    ImGuiHeadless imgui;
    testing::RecordingFileManager manager;
    bool escape = false;
};

TEST_F(FileInfoWindowTest, OpenLocationKeepsTheWindowAndCloseEndsIt) {
    show_turned_jpeg();
    state.file_info_open = true;
    imgui.run_frames(2, body());
    ASSERT_TRUE(imgui.window_shown(kFileInfoTitle));

    imgui.click(button_centre(0), body());
    ASSERT_EQ(manager.shown.size(), 1u);
    EXPECT_EQ(manager.shown[0], fs::absolute(turned));
    EXPECT_EQ(state.status, "Windows 탐색기에서 파일 위치를 열었습니다.");
    EXPECT_TRUE(state.file_info_open);

    imgui.click(button_centre(1), body());
    EXPECT_FALSE(state.file_info_open);
    EXPECT_EQ(manager.shown.size(), 1u);
    imgui.frame(body());
    EXPECT_FALSE(imgui.window_shown(kFileInfoTitle));
}

// A path far longer than the main window is wide wraps: the window stays inside the main window,
// its buttons in reach, and every row is still there.
TEST_F(FileInfoTest, ALongPathWrapsInsideTheMainWindow) {
    const fs::path deep = dir / std::string(70, 'a') / std::string(70, 'b');  // within MAX_PATH
    fs::create_directories(deep);
    turned = deep / "turned.jpg";
    ASSERT_TRUE(testing::write_jpeg_with_exif_orientation(turned, 8, 4, 6));
    open_folder(state, gui, deep);
    ASSERT_TRUE(state.current_image) << state.status;
    state.file_info_open = true;
    ImGuiHeadless narrow(ImVec2(800.0f, 600.0f));
    narrow.run_frames(3, [&] { show_file_info_window(state, false); });
    ImGuiWindow* w = ImGuiHeadless::find_window(kFileInfoTitle);
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->Pos.x, 0.0f);
    EXPECT_LE(w->Pos.x + w->Size.x, 800.0f);
    // Nothing runs past the window's right edge: all it holds fits its width.
    EXPECT_LE(w->ContentSizeIdeal.x, w->Size.x - 2.0f * ImGui::GetStyle().WindowPadding.x + 0.5f);
    EXPECT_GT(ImGui::CalcTextSize(path_display(turned).c_str()).x, 800.0f);  // it had to wrap
    EXPECT_EQ(file_info_rows(state).size(), 6u);
}

// Without a picture the window holds only the space and the buttons, and they still work.
TEST_F(FileInfoWindowTest, WithoutAPictureOnlyTheButtonsShow) {
    state.file_info_open = true;
    imgui.run_frames(2, body());
    ImGuiWindow* w = ImGuiHeadless::find_window(kFileInfoTitle);
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->DC.CursorMaxPos.y - w->DC.CursorStartPos.y,
                10.0f + ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight(), 0.5f);
    imgui.click(button_centre(0), body());
    EXPECT_TRUE(manager.shown.empty());  // nothing to show
    imgui.click(button_centre(1), body());
    EXPECT_FALSE(state.file_info_open);
}

// Through the per-frame update: the I key cannot close the window (a dialog is open), Escape
// does, wherever the keyboard focus is.
TEST_F(FileInfoWindowTest, EscapeClosesItAndTheIKeyDoesNot) {
    show_turned_jpeg();
    state.file_info_open = true;
    auto frame = [&](const FrameInput& input) {
        imgui.frame([&] { update(state, gui, input, Vec2{1280, 820}); });
    };
    frame(FrameInput{});
    FrameInput i_key;
    i_key.press(Key::I);
    frame(i_key);
    EXPECT_TRUE(state.file_info_open);
    FrameInput escape_key;
    escape_key.press(Key::Escape);
    frame(escape_key);
    EXPECT_FALSE(state.file_info_open);
}

}  // namespace
}  // namespace pelmora
