/*
 * Checks how the viewer registers itself as the default image application, on Windows through
 * registry commands and on Linux through a desktop entry, an icon and MIME defaults. The
 * registration functions receive only the state and the executable's path, so each fixture keeps a
 * recording shell alive around them and reads the outcome from its lists and from state.status.
 * The Windows cases also run on other platforms because no real registry is touched, while the
 * desktop entry and Linux cases compile only without _WIN32. The Linux fixture redirects
 * XDG_DATA_HOME into a temporary folder, so the files it writes stay there.
 */
#include "output/shell_integration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/settings.h"
#include "document/codec.h"
#include "support/recording_shell.h"
#include "support/scoped_env.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// The same text is expected whether the settings page opened directly or through Explorer, since
// the registration itself succeeded in both cases.
constexpr const char* kSuccess = "모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 완료! 열린 창 상단의 [기본값으로 설정]만 누르시면 끝납니다.";

// The total is 7 fixed runs plus 4 for each of 9 extensions: 7 + 9 * 4 = 43. A new extension adds
// four runs and shifts every index used below.
TEST(DefaultAppRegArguments, The43RunsInTheirOrderWithQuotedPathsAndEmptyData) {
    const std::string exe = R"(C:\Program Files\Moabich Viewer\pelmora.exe)";
    const auto runs = default_app_reg_arguments(exe, "pelmora.exe");
    // An assertion that ends the test, because the comparisons below index as far as runs[42].
    ASSERT_EQ(runs.size(), 43u);
    // Both the path and %1 carry their own quotes, so that spaces in the program's folder or in a
    // picture's path do not split the command line.
    const std::string command = R"("C:\Program Files\Moabich Viewer\pelmora.exe" "%1")";
    // The seven fixed runs followed by the complete group for .jpg, so these are indices 0 to 10.
    const std::vector<Args> first = {
        {"add", R"(HKCU\Software\Classes\MoabichImageViewer.Image)", "/ve", "/d", "모아빛 이미지 뷰어 이미지", "/f"},
        {"add", R"(HKCU\Software\Classes\MoabichImageViewer.Image\DefaultIcon)", "/ve", "/d",
         R"("C:\Program Files\Moabich Viewer\pelmora.exe",0)", "/f"},
        {"add", R"(HKCU\Software\Classes\MoabichImageViewer.Image\shell\open\command)", "/ve", "/d", command, "/f"},
        {"add", R"(HKCU\Software\Classes\Applications\pelmora.exe\shell\open\command)", "/ve", "/d", command, "/f"},
        {"add", R"(HKCU\Software\MoabichImageViewer\Capabilities)", "/v", "ApplicationName", "/d", "모아빛 이미지 뷰어",
         "/f"},
        {"add", R"(HKCU\Software\MoabichImageViewer\Capabilities)", "/v", "ApplicationDescription", "/d",
         "모아빛 이미지 뷰어 · 도하람 작업실 (doharam.example)", "/f"},
        {"add", R"(HKCU\Software\RegisteredApplications)", "/v", "모아빛 이미지 뷰어", "/d",
         R"(Software\MoabichImageViewer\Capabilities)", "/f"},
        {"add", R"(HKCU\Software\MoabichImageViewer\Capabilities\FileAssociations)", "/v", ".jpg", "/d",
         "MoabichImageViewer.Image", "/f"},
        {"add", R"(HKCU\Software\Classes\Applications\pelmora.exe\SupportedTypes)", "/v", ".jpg", "/d", "", "/f"},
        {"add", R"(HKCU\Software\Classes\.jpg)", "/ve", "/d", "MoabichImageViewer.Image", "/f"},
        {"add", R"(HKCU\Software\Classes\.jpg\OpenWithProgids)", "/v", "MoabichImageViewer.Image", "/d", "", "/f"},
    };
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(runs[i], first[i]) << "run " << i + 1;
    // The group for .tiff, the ninth extension: it starts at 7 + 4 * 8 = 39 and ends at 42.
    const std::vector<Args> last = {
        {"add", R"(HKCU\Software\MoabichImageViewer\Capabilities\FileAssociations)", "/v", ".tiff", "/d",
         "MoabichImageViewer.Image", "/f"},
        {"add", R"(HKCU\Software\Classes\Applications\pelmora.exe\SupportedTypes)", "/v", ".tiff", "/d", "", "/f"},
        {"add", R"(HKCU\Software\Classes\.tiff)", "/ve", "/d", "MoabichImageViewer.Image", "/f"},
        {"add", R"(HKCU\Software\Classes\.tiff\OpenWithProgids)", "/v", "MoabichImageViewer.Image", "/d", "", "/f"},
    };
    for (std::size_t i = 0; i < last.size(); ++i) EXPECT_EQ(runs[39 + i], last[i]) << "run " << 40 + i;
    // The groups of four follow the extension list.
    std::vector<std::string> class_keys;
    // The third run of each group writes the extension's own class key, hence 9 + 4 * k: 9 for
    // .jpg, 13 for .jpeg, and 41 for .tiff. Element 1 of a run is the key.
    for (std::size_t k = 0; k < 9; ++k) class_keys.push_back(runs[9 + 4 * k][1]);
    EXPECT_EQ(class_keys, (std::vector<std::string>{
                              R"(HKCU\Software\Classes\.jpg)", R"(HKCU\Software\Classes\.jpeg)",
                              R"(HKCU\Software\Classes\.jfif)", R"(HKCU\Software\Classes\.png)",
                              R"(HKCU\Software\Classes\.bmp)", R"(HKCU\Software\Classes\.webp)",
                              R"(HKCU\Software\Classes\.gif)", R"(HKCU\Software\Classes\.tif)",
                              R"(HKCU\Software\Classes\.tiff)"}));
    // With /f, reg add overwrites an existing value without asking; a prompt would stall a run
    // that nobody answers.
    for (const Args& run : runs) EXPECT_EQ(run.back(), "/f");
}

// The Windows form against a recording shell, for an executable in a folder of the test's own.
class WindowsRegistrationTest : public ::testing::Test {
protected:
    // The text the form makes of a path (the platform's separators).
    static std::string text(const fs::path& p) {
        // u8string() yields char8_t elements in C++20, so the bytes are copied one by one into an
        // ordinary string; the text stays UTF-8 whatever the platform's narrow encoding.
        const auto u8 = p.u8string();
        return std::string(u8.begin(), u8.end());
    }
    testing::RecordingShell shell;
    AppState state = make_app_state(Settings{}, nullptr);
    // Both parts contain a space and the file name is Korean, so quoting and UTF-8 conversion are
    // exercised together.
    fs::path exe = fs::path(u8"Moabich Viewer") / u8"사진 보기.exe";
};

// The file name, not a fixed program name, has to reach the Applications key, while the whole path
// reaches the open command. The settings address carries the application's name as percent-encoded
// UTF-8: its first syllable becomes %EB%AA%A8 and a space becomes %20.
TEST_F(WindowsRegistrationTest, ARenamedExecutableRegistersUnderItsOwnNameThenOpensTheSettingsPage) {
    register_default_app_windows(state, exe);
    ASSERT_EQ(shell.reg_runs.size(), 43u);
    EXPECT_EQ(shell.reg_runs, default_app_reg_arguments(text(exe), "사진 보기.exe"));
    EXPECT_EQ(shell.reg_runs[3][1], R"(HKCU\Software\Classes\Applications\사진 보기.exe\shell\open\command)");
    EXPECT_EQ(shell.reg_runs[2][4], "\"" + text(exe) + "\" \"%1\"");
    EXPECT_EQ(shell.notices, 1);
    EXPECT_EQ(shell.opened, (std::vector<std::string>{
                                "ms-settings:defaultapps?registeredAppUser=%EB%AA%A8%EC%95%84%EB%B9%9B%20%EC%9D%B4%EB%"
                                "AF%B8%EC%A7%80%20%EB%B7%B0%EC%96%B4"}));
    EXPECT_TRUE(shell.explorer.empty());
    EXPECT_EQ(state.status, kSuccess);

    // A second run writes the same again.
    register_default_app_windows(state, exe);
    EXPECT_EQ(shell.reg_runs.size(), 86u);
    // The recorder appends, so runs 0 to 42 belong to the first call and 43 to 85 to the second;
    // equal halves show that registering again is repeatable.
    EXPECT_TRUE(std::equal(shell.reg_runs.begin(), shell.reg_runs.begin() + 43, shell.reg_runs.begin() + 43));
}

// The shell's answer decides whether Explorer opens the general page: 32 and below are errors.
TEST_F(WindowsRegistrationTest, TheGeneralPageOpensThroughExplorerWhenTheShellCannotOpenTheAddress) {
    // 32 and 33 sit on either side of the limit, so an off-by-one comparison would fail here.
    const std::pair<std::intptr_t, bool> cases[] = {{0, true}, {2, true}, {32, true}, {33, false}, {42, false}};
    for (const auto& [answer, explorer] : cases) {
        // The list accumulates across calls, so it is emptied to make each answer's expectation
        // stand alone.
        shell.explorer.clear();
        shell.open_result = answer;
        register_default_app_windows(state, exe);
        EXPECT_EQ(shell.explorer, explorer ? std::vector<std::string>{"ms-settings:defaultapps"}
                                           : std::vector<std::string>{})
            << answer;
        EXPECT_EQ(state.status, kSuccess) << answer;
    }
}

TEST_F(WindowsRegistrationTest, WithoutAnExecutablePathNothingRuns) {
    // A missing path and a present but empty one must be treated alike.
    for (const std::optional<fs::path>& none : {std::optional<fs::path>{}, std::optional<fs::path>{fs::path()}}) {
        // Without clearing, the second pass could succeed on the message left by the first.
        state.status.clear();
        register_default_app_windows(state, none);
        EXPECT_EQ(state.status, "실행 파일 경로를 찾지 못했습니다.");
    }
    EXPECT_TRUE(shell.reg_runs.empty());
    EXPECT_EQ(shell.notices, 0);
    EXPECT_TRUE(shell.opened.empty());
}

// Runs that end with an error or cannot start are counted and said; the rest still run.
TEST_F(WindowsRegistrationTest, FailedRunsAreCountedInTheStatus) {
    // The callback receives the zero-based index of the run. An empty result means the process did
    // not start and a non-zero code means it failed, so runs 0, 9 and 42 make the 3 failures
    // reported; 42 is the last run, which checks that counting reaches the end.
    shell.reg_exit = [](std::size_t n) -> std::optional<std::uint32_t> {
        if (n == 0) return std::nullopt;  // could not start
        if (n == 9 || n == 42) return 1u;
        return 0u;
    };
    register_default_app_windows(state, exe);
    // The run that could not start is recorded too, so the total stays 43.
    EXPECT_EQ(shell.reg_runs.size(), 43u);
    // The settings page opens even after failures.
    EXPECT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(state.status, "모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 실패! 등록 명령 43개 중 3개가 실패했습니다.");
}

// A file name that is not valid Unicode registers under the product's own name, and its
// characters that cannot be shown are replaced in the path.
TEST_F(WindowsRegistrationTest, ANameThatIsNotUnicodeRegistersUnderTheProductName) {
#ifdef _WIN32
    // An unpaired surrogate is possible in a Windows file name but has no valid UTF-8 form.
    const fs::path odd = fs::path(L"Viewer") / std::wstring(L"a\xD800.exe");
#else
    // The byte 0xFF never occurs in valid UTF-8, though a POSIX file name may contain it.
    const fs::path odd = fs::path("Viewer") / std::string("a\xFF.exe");
#endif
    register_default_app_windows(state, odd);
    ASSERT_EQ(shell.reg_runs.size(), 43u);
    // The whole file name is replaced in the key, not just its bad character.
    EXPECT_EQ(shell.reg_runs[3][1], R"(HKCU\Software\Classes\Applications\모아빛 이미지 뷰어.exe\shell\open\command)");
    const std::string& command = shell.reg_runs[2][4];
    // EF BF BD is U+FFFD in UTF-8, standing where the invalid unit was; the command keeps the rest
    // of the real name.
    EXPECT_NE(command.find("a\xEF\xBF\xBD.exe"), std::string::npos) << command;
}

#ifndef _WIN32
// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string,
// which then fails the comparison in the caller.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DesktopEntry, TheExecLineQuotesAndEscapesThePath) {
    struct Case {
        std::string exe;
        std::string exec;
    };
    // In the last row a quote becomes \" for the quoting and then \\" for the string escape, while
    // a backslash doubles twice into four.
    const Case cases[] = {
        {"/usr/bin/pelmora", R"(Exec="/usr/bin/pelmora" %f)"},
        {"/home/me/My Apps/모아빛/pelmora", R"(Exec="/home/me/My Apps/모아빛/pelmora" %f)"},
        // Quote, backtick, dollar and backslash escaped inside the quotes, that backslash and the
        // path's own doubled for the entry's string escape, and a percent sign doubled.
        {R"(/opt/a"b`c$d\e/100%/pelmora)", R"(Exec="/opt/a\\"b\\`c\\$d\\\\e/100%%/pelmora" %f)"},
    };
    for (const Case& c : cases) {
        const auto entry = desktop_entry_text(c.exe);
        ASSERT_TRUE(entry) << c.exe;
        // The surrounding newlines require a complete line, so extra text before or after the
        // command is caught.
        EXPECT_NE(entry->find("\n" + c.exec + "\n"), std::string::npos) << *entry;
    }
    // A newline, a tab and a byte that is not UTF-8 each yield no entry at all instead of an
    // altered path.
    for (const std::string& bad : {std::string("/opt/a\nb/pelmora"), std::string("/opt/a\tb"), std::string("/opt/\xFF/pelmora")})
        EXPECT_FALSE(desktop_entry_text(bad)) << bad;
}

// The Linux form in a data folder of the test's own.
class LinuxRegistrationTest : public ::testing::Test {
protected:
    // The process id keeps concurrently running test processes apart, and removing the folder
    // first clears anything left by an earlier process with the same id.
    LinuxRegistrationTest()
        : root(fs::temp_directory_path() / ("pelmora-register-" + std::to_string(::getpid()))),
          data_home("XDG_DATA_HOME", (root / "data").c_str()) {
        fs::remove_all(root);
    }
    ~LinuxRegistrationTest() override { fs::remove_all(root); }
    fs::path entry_file() const { return root / "data" / "applications" / "pelmora.desktop"; }

    // Must be declared before data_home, whose initializer builds the variable's value from it.
    fs::path root;
    testing::ScopedEnv data_home;
    testing::RecordingShell shell;
    AppState state = make_app_state(Settings{}, nullptr);
};

TEST_F(LinuxRegistrationTest, WritesTheEntryAndTheIconThenMakesItTheDefaultOfEveryPictureType) {
    register_default_app_linux(state, fs::path("/opt/Moabich Viewer/pelmora"));
    const std::string entry = read_text(entry_file());
    EXPECT_EQ(entry, "[Desktop Entry]\nType=Application\nName=모아빛 이미지 뷰어\n"
                     "Comment=모아빛 이미지 뷰어 · 도하람 작업실 (doharam.example)\n"
                     "Exec=\"/opt/Moabich Viewer/pelmora\" %f\nIcon=pelmora\nTerminal=false\n"
                     "Categories=Graphics;Viewer;\n"
                     "MimeType=image/jpeg;image/png;image/bmp;image/webp;image/gif;image/tiff;\n");
    const auto icon = decode_picture(root / "data" / "icons" / "hicolor" / "64x64" / "apps" / "pelmora.png");
    ASSERT_TRUE(icon.ok()) << icon.reason();
    EXPECT_EQ(icon.value().width, 64u);
    EXPECT_EQ(icon.value().height, 64u);
    // Nine extensions share six MIME types, as .jpg, .jpeg and .jfif are all image/jpeg, and .tif
    // and .tiff both image/tiff. The status still counts the 9 extensions.
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"pelmora.desktop", "image/jpeg"}, {"pelmora.desktop", "image/png"}, {"pelmora.desktop", "image/bmp"},
        {"pelmora.desktop", "image/webp"}, {"pelmora.desktop", "image/gif"}, {"pelmora.desktop", "image/tiff"}};
    EXPECT_EQ(shell.defaults, defaults);
    EXPECT_TRUE(shell.reg_runs.empty());
    EXPECT_EQ(state.status, "모든 이미지(JPG·PNG·WEBP·GIF 등) 9개 형식을 이제 모아빛 이미지 뷰어가 기본으로 엽니다.");
    // No temporary file is left beside the entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(entry_file().parent_path()), fs::directory_iterator()), 1);
}

// A failure does not stop the remaining types, so all six are attempted. The message counts both
// failures out of 6 types but quotes only the first in registration order, WebP before GIF.
TEST_F(LinuxRegistrationTest, AFailedTypeIsCountedAndNamed) {
    shell.default_errors["image/webp"] = "mimeapps.list is read-only";
    shell.default_errors["image/gif"] = "no";
    register_default_app_linux(state, fs::path("/opt/pelmora"));
    EXPECT_EQ(shell.defaults.size(), 6u);
    EXPECT_EQ(state.status, "모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 실패! 형식 6개 중 2개를 기본으로 지정하지 못했습니다 "
                            "(image/webp: mimeapps.list is read-only).");
}

// What cannot be registered is said, and nothing is written or changed.
TEST_F(LinuxRegistrationTest, AnUnusablePathOrDataFolderChangesNothing) {
    register_default_app_linux(state, std::nullopt);
    EXPECT_EQ(state.status, "실행 파일 경로를 찾지 못했습니다.");
    register_default_app_linux(state, fs::path("/opt/a\nb/pelmora"));
    // rfind with position 0 tests for a prefix only, leaving the rest of the message free.
    EXPECT_EQ(state.status.rfind("모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 실패! 실행 파일 경로를", 0), 0u) << state.status;
    {
        // Both variables are removed because either could supply a data folder; the enclosing
        // block ends their removal before the next case needs XDG_DATA_HOME.
        testing::ScopedEnv no_data("XDG_DATA_HOME", nullptr);
        testing::ScopedEnv no_home("HOME", nullptr);
        register_default_app_linux(state, fs::path("/opt/pelmora"));
        EXPECT_EQ(state.status, "모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 실패! 사용자 데이터 폴더를 찾지 못했습니다 "
                                "(XDG_DATA_HOME, HOME).");
    }
    // A file where the applications folder should be.
    fs::create_directories(root / "data");
    // A regular file of that name prevents the folder from being created, which forces a write
    // failure.
    std::ofstream(root / "data" / "applications") << "x";
    register_default_app_linux(state, fs::path("/opt/pelmora"));
    EXPECT_EQ(state.status.rfind("모든 이미지(JPG·PNG·WEBP·GIF 등) 등록 실패! ", 0), 0u) << state.status;
    // Checked once at the end: none of the four attempts may have changed a default.
    EXPECT_TRUE(shell.defaults.empty());
}
#endif

}  // namespace
}  // namespace pelmora
