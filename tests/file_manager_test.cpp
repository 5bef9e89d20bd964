#include "output/file_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/settings.h"
#include "support/recording_file_manager.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Splits a command line as the C runtime and CommandLineToArgvW do (for arguments after the
// program name): blanks separate arguments outside quotes; 2n backslashes before a quote give n
// and the quote opens or closes, 2n+1 give n and a literal quote; other backslashes are literal;
// "" inside quotes gives a literal quote.
std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            std::size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
            if (i < line.size() && line[i] == '"') {
                arg.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    arg += '"';
                } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    arg += '"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(backslashes, '\\');
                if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
            }
        }
        args.push_back(std::move(arg));
    }
    return args;
}

TEST(FileManagerQuoting, QuotesOnlyWhatTheSystemParserWouldSplitOrChange) {
    struct Case {
        std::string arg;
        std::string want;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {R"(C:\Windows\explorer.exe)", R"(C:\Windows\explorer.exe)"},  // backslashes alone stay
        {"", R"("")"},
        {"a b", R"("a b")"},
        {"a\tb", "\"a\tb\""},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\my dir\)", R"("C:\my dir\\")"},  // the closing quote follows the backslash
        {R"(a\"b)", R"("a\\\"b")"},
        {R"(\\server\share\a b.jpg)", R"("\\server\share\a b.jpg")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quote_windows_argument<char>(c.arg), c.want) << c.arg;
        EXPECT_EQ(split_command_line("prog " + quote_windows_argument<char>(c.arg)),
                  (std::vector<std::string>{"prog", c.arg}))
            << c.arg;
    }
    EXPECT_EQ(quote_windows_argument<char>(R"(C:\x)", true), R"("C:\x")");
}

// The argument that Explorer receives is "/select," and the path, read back as one argument
// however the path looks; the path itself stands in quotes, so Explorer's own comma splitting
// does not cut a name that holds a comma.
TEST(FileManagerQuoting, ExplorerGetsOneSelectArgumentWithThePathInQuotes) {
    const std::string paths[] = {
        R"(C:\Users\me\Pictures\a.jpg)",
        R"(C:\Users\me\My Pictures\a, b.jpg)",
        R"(D:\사진 모음\여름,바다 (1).jpg)",
        R"(\\server\share\dir with space\x.png)",
    };
    for (const std::string& p : paths) {
        const std::string args = explorer_select_arguments<char>(p);
        EXPECT_EQ(args, "/select,\"" + p + "\"");
        EXPECT_EQ(split_command_line("explorer " + args), (std::vector<std::string>{"explorer", "/select," + p}));
    }
}

// A whole command line, as reg is started with it: empty arguments stay arguments, quotes and
// the backslashes before them are escaped, and the parser reads every argument back.
TEST(FileManagerQuoting, AWholeCommandLineKeepsEveryArgument) {
    const std::string program = R"(C:\Windows\System32\reg.exe)";
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"add", R"(HKCU\Software\Classes\.jpg\OpenWithProgids)", "/v", "MoabichImageViewer.Image", "/d", "", "/f"},
         R"(C:\Windows\System32\reg.exe add HKCU\Software\Classes\.jpg\OpenWithProgids /v MoabichImageViewer.Image /d "" /f)"},
        {{"add", "/ve", "/d", R"("C:\Program Files\Moabich\pelmora.exe" "%1")", "/f"},
         R"(C:\Windows\System32\reg.exe add /ve /d "\"C:\Program Files\Moabich\pelmora.exe\" \"%1\"" /f)"},
        {{R"(C:\my dir\)", "모아빛 이미지 뷰어"}, R"(C:\Windows\System32\reg.exe "C:\my dir\\" "모아빛 이미지 뷰어")"},
        {{}, R"(C:\Windows\System32\reg.exe)"},
    };
    for (const Case& c : cases) {
        const std::string line = windows_command_line<char>(program, c.args);
        EXPECT_EQ(line, c.line);
        std::vector<std::string> all = {program};
        all.insert(all.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(split_command_line(line), all) << line;
    }
    // A program path with a blank is quoted too.
    EXPECT_EQ(windows_command_line<char>(R"(C:\Program Files\x.exe)", {"a"}), R"("C:\Program Files\x.exe" a)");
}

#ifdef _WIN32
// The same lines read back by the system's own parser.
TEST(FileManagerQuoting, TheSystemParserReadsTheArgumentsBack) {
    const std::wstring args[] = {L"", L"a b", L"say \"hi\"", L"C:\\my dir\\", L"a\\\"b", L"D:\\사진 모음\\여름,바다.jpg"};
    for (const std::wstring& a : args) {
        const std::wstring line = L"prog " + quote_windows_argument<wchar_t>(a) + L" " +
                                  explorer_select_arguments<wchar_t>(a);
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        ASSERT_EQ(argc, 3);
        EXPECT_EQ(std::wstring(argv[1]), a);
        EXPECT_EQ(std::wstring(argv[2]), L"/select," + a);
        LocalFree(argv);
    }
}
#endif

class ShowInExplorerTest : public ::testing::Test {
protected:
    // Shown as the one entry of the list.
    void show_picture(fs::path file) {
        state.image_list = {file};
        state.current_index = 0;
        state.current_image.emplace();
        state.current_image->path = std::move(file);
        state.current_image->width = 4;
        state.current_image->height = 3;
    }
    testing::RecordingFileManager manager;
    AppState state = make_app_state(Settings{}, nullptr);
};

TEST_F(ShowInExplorerTest, WithoutAShownPictureNothingHappens) {
    state.image_list = {fs::absolute("a.jpg")};
    state.current_index = 0;  // a listed folder whose picture did not load
    const std::string status = state.status;
    show_in_explorer(state);
    EXPECT_TRUE(manager.shown.empty());
    EXPECT_EQ(state.status, status);
}

// After a failed load into another folder list, the index names a file that is not shown; the
// file manager gets the shown picture's file, made absolute.
TEST_F(ShowInExplorerTest, ShowsTheShownPicturesFileAsAnAbsolutePath) {
    show_picture(fs::path("photos") / "shown.jpg");
    state.image_list = {fs::absolute("elsewhere/other.jpg")};
    state.current_index = 0;
    show_in_explorer(state);
    ASSERT_EQ(manager.shown.size(), 1u);
    EXPECT_TRUE(manager.shown[0].is_absolute());
    EXPECT_EQ(manager.shown[0], fs::absolute(fs::path("photos") / "shown.jpg"));
    EXPECT_EQ(state.status, "Windows 탐색기에서 파일 위치를 열었습니다.");
}

// A shown picture without a current entry of the list (none, or one past its end) is not shown.
TEST_F(ShowInExplorerTest, WithoutACurrentEntryNothingHappens) {
    const std::optional<std::size_t> indices[] = {std::nullopt, std::size_t{1}, std::size_t{5}};
    for (const auto& index : indices) {
        SCOPED_TRACE(index ? std::to_string(*index) : "none");
        show_picture(fs::absolute("a.jpg"));
        state.current_index = index;
        const std::string status = state.status;
        show_in_explorer(state);
        EXPECT_TRUE(manager.shown.empty());
        EXPECT_EQ(state.status, status);
    }
}

TEST_F(ShowInExplorerTest, AFileManagerThatCannotStartIsReported) {
    show_picture(fs::absolute("a.jpg"));
    manager.answer = failure("no handler");
    show_in_explorer(state);
    EXPECT_EQ(manager.shown.size(), 1u);
    EXPECT_EQ(state.status, "파일 위치를 열지 못했습니다: no handler");
}

}  // namespace
}  // namespace pelmora
