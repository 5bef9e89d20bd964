/*
 * Checks renaming of the shown picture, from the typed text down to the file on disk. Two table
 * tests cover the parts that need no files: cutting the stem from a path and judging a new name.
 * The rest share a fixture that fills a folder and an AppState to match, run a rename step, and
 * compare the folder, the file list, the shown path, the status line and the window title with
 * what is expected. Since each fixture file holds its own name, its content tells which file ended
 * up where.
 */
#include "output/rename.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output/settings.h"
#include "base/path_text.h"
#include "support/fake_gui.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

TEST(RenameStem, DropsTheLastExtensionOnly) {
    struct Case {
        std::string path;  // UTF-8, or the file system's own bytes
        // Empty when the path has no file name, as with "/p/", or when the name cannot be given as
        // UTF-8.
        std::optional<std::string> stem;
    };
    const std::vector<Case> cases = {
        {"/p/a.b.jpg", "a.b"},
        {"/p/photo.jpg", "photo"},
        {"/p/.jpg", ".jpg"},       // the only dot is the first character
        {"/p/README", "README"},
        {"/p/a.", "a"},
        {"/p/사진 1.png", "사진 1"},
        {"/p/", std::nullopt},
#ifndef _WIN32
        {"/p/\xFF\xFE.jpg", std::nullopt},  // not valid Unicode
#endif
    };
#ifdef _WIN32
    // The narrow fs::path constructor would read these bytes in the system's code page here, so
    // the path is built through the UTF-8 conversion instead.
    for (const Case& c : cases) EXPECT_EQ(file_stem_utf8(path_from_utf8(c.path)), c.stem) << c.path;
#else
    // The path keeps the bytes as they are, so the invalid sequence \xFF\xFE reaches
    // file_stem_utf8 unchanged.
    for (const Case& c : cases) EXPECT_EQ(file_stem_utf8(fs::path(c.path)), c.stem) << c.path;
#endif
}

TEST(RenameRefusal, NamesThatWouldLeaveTheFolderOrMeanSomethingElseAreRefused) {
    struct Case {
        std::string name;
        // A name refused here is refused on Windows too; the Windows rules only add to the common
        // ones.
        bool refused_everywhere;
        bool refused_on_windows;
    };
    // The explicit length 7 keeps the NUL inside "a\0b.jpg"; without it the string would end after
    // "a" and the row would test a harmless name. A backslash is refused under both rule sets,
    // although Linux allows it in a file name. Device names count with an extension or trailing
    // blank too, but COM0, COM10 and CONSOLE are ordinary names.
    const Case cases[] = {
        {"photo.jpg", false, false},
        {"사진 (1).jpg", false, false},
        {"a,b;c'd.jpg", false, false},
        {"..jpg", false, false},
        {"...", false, true},                  // ends in a dot
        {"../x.jpg", true, true},
        {"sub/x.jpg", true, true},
        {"/etc/x.jpg", true, true},
        {"..\\x.jpg", true, true},
        {".", true, true},
        {"..", true, true},
        {"a\tb.jpg", true, true},
        {"a\nb.jpg", true, true},
        {std::string("a\0b.jpg", 7), true, true},
        {"a\x7F.jpg", true, true},
        {"a\xC2\x85.jpg", true, true},         // U+0085, a C1 control
        {"a\xFF.jpg", true, true},             // not UTF-8
        {"x:stream.jpg", false, true},
        {"C:x.jpg", false, true},
        {"a*.jpg", false, true},
        {"a?.jpg", false, true},
        {"say \"hi\".jpg", false, true},
        {"a<b>.jpg", false, true},
        {"a|b.jpg", false, true},
        {"name ", false, true},
        {"name.", false, true},
        {"CON", false, true},
        {"con.jpg", false, true},
        {"Nul .jpg", false, true},
        {"COM1.png", false, true},
        {"lpt9", false, true},
        {"COM\xC2\xB9.jpg", false, true},      // COM with a superscript one
        {"COM0.jpg", false, false},
        {"COM10.jpg", false, false},
        {"CONSOLE.jpg", false, false},
        {"myCON.jpg", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument picks the rule set, not the build, so both columns are tested on
        // whichever system runs this.
        EXPECT_EQ(check_new_file_name(c.name, false).ok(), !c.refused_everywhere);
        EXPECT_EQ(check_new_file_name(c.name, true).ok(), !c.refused_on_windows);
    }
}

class RenameTest : public ::testing::Test {
protected:
    // Assigned separately because the state is made with defaults; the cache test writes its
    // entries through this pointer.
    RenameTest() { state.preload_cache = std::make_shared<PreloadCache>(); }

    // A folder with the files `names` (each holding its own name) and `shown` as the shown one.
    void folder(const std::vector<std::string>& names, const std::string& shown) {
        // Appends to the list without clearing it, so a second call in one test needs a fresh
        // state first.
        for (const std::string& n : names) {
            ASSERT_TRUE(testing::write_file_bytes(dir / path_from_utf8(n), std::vector<std::uint8_t>(n.begin(), n.end())));
            state.image_list.push_back(dir / path_from_utf8(n));
            // The file was just pushed, so its index is size - 1. If `shown` is not among `names`,
            // the index stays as it was.
            if (n == shown) state.current_index = state.image_list.size() - 1;
        }
        state.current_image.emplace();
        state.current_image->path = dir / path_from_utf8(shown);
    }
    // Since a file starts out holding its own name, content("photo.jpg") == "a.jpg" proves that
    // a.jpg was moved there.
    std::string content(const std::string& name) {
        const auto bytes = testing::read_file_bytes(dir / path_from_utf8(name));
        return std::string(bytes.begin(), bytes.end());
    }
    // The names in the folder, sorted.
    std::vector<std::string> on_disk() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(path_display(e.path().filename()));
        // directory_iterator gives no fixed order, so the names are sorted before they are
        // compared with a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    testing::FixtureDir dir;
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
};

TEST_F(RenameTest, BeginRenameOpensTheWindowWithTheShownFilesStem) {
    begin_rename(state);  // nothing shown
    EXPECT_FALSE(state.rename_text);

    folder({"a.b.jpg", "c.JPG", "noext"}, "a.b.jpg");
    begin_rename(state);
    EXPECT_EQ(state.rename_text, "a.b");
    EXPECT_EQ(state.rename_file, dir / "a.b.jpg");
    EXPECT_EQ(state.status, kInitialStatus);
    EXPECT_EQ(rename_extension_text(state), ".jpg");

    // The window is not opened again here: the extension follows the picture shown now, although
    // rename_file was set for a.b.jpg.
    state.current_index = 1;
    state.current_image->path = dir / "c.JPG";
    EXPECT_EQ(rename_extension_text(state), ".JPG");  // case kept
    state.current_index = 2;
    state.current_image->path = dir / "noext";
    EXPECT_EQ(rename_extension_text(state), "");
}

TEST_F(RenameTest, CommitRenamesInTheSameFolderOrSaysWhyNot) {
    struct Case {
        const char* typed;
        // Must be listed in sorted order, to match on_disk().
        std::vector<std::string> after;  // the folder afterwards
        // Matched as a prefix, because the reason after "이름 변경 실패: " is not fixed by this table.
        std::string status;              // empty: the status is unchanged
    };
    const std::string exists = "같은 이름의 파일이 이미 있습니다: ";
    // The old extension is always added to the typed text, so "photo.png" becomes photo.png.jpg
    // and not a PNG name. Blanks at the ends are cut first, including the ideographic space
    // U+3000.
    const Case cases[] = {
        {"  photo  ", {"b.jpg", "photo.jpg", "sub"}, "이름 변경 완료: photo.jpg"},
        {"photo.png", {"b.jpg", "photo.png.jpg", "sub"}, "이름 변경 완료: photo.png.jpg"},
        {"사진 \u3000", {"b.jpg", "sub", "사진.jpg"}, "이름 변경 완료: 사진.jpg"},
        {"a", {"a.jpg", "b.jpg", "sub"}, ""},            // its own name
        {" \t ", {"a.jpg", "b.jpg", "sub"}, ""},         // blank
        {"b", {"a.jpg", "b.jpg", "sub"}, exists + "b.jpg"},
        {"sub/../../x", {"a.jpg", "b.jpg", "sub"}, "이름 변경 실패: "},
        {"../a", {"a.jpg", "b.jpg", "sub"}, "이름 변경 실패: "},
        {"/tmp/x", {"a.jpg", "b.jpg", "sub"}, "이름 변경 실패: "},
        {"a\nb", {"a.jpg", "b.jpg", "sub"}, "이름 변경 실패: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each row starts from the same folder, because a successful row has moved a.jpg away. The
        // state is rebuilt as well: its list and status would otherwise carry over.
        fs::remove_all(dir.path());
        fs::create_directories(dir / "sub");
        state = make_app_state(Settings{}, nullptr);
        state.preload_cache = std::make_shared<PreloadCache>();
        folder({"a.jpg", "b.jpg"}, "a.jpg");
        gui.titles.clear();
        commit_rename(state, gui, c.typed);

        EXPECT_EQ(on_disk(), c.after);
        EXPECT_EQ(content("b.jpg"), "b.jpg");  // the other file is never touched
        if (c.status.empty()) {
            EXPECT_EQ(state.status, kInitialStatus);
        } else {
            // rfind with position 0 can match at the very start only, which makes it a prefix
            // test.
            EXPECT_EQ(state.status.rfind(c.status, 0), 0u) << state.status;
        }
        const bool renamed = c.status.rfind("이름 변경 완료", 0) == 0;
        if (renamed) {
            // What follows the prefix is the new name: "이름 변경 완료: photo.jpg" gives "photo.jpg".
            // The prefix is measured in bytes, as substr counts them.
            const std::string name = c.status.substr(std::string("이름 변경 완료: ").size());
            EXPECT_EQ(content(name), "a.jpg");
            // The new path takes the old one's slot. The list is not sorted again, so 사진.jpg stays
            // ahead of b.jpg and the index remains valid.
            EXPECT_EQ(state.image_list, (std::vector<fs::path>{dir / path_from_utf8(name), dir / "b.jpg"}));  // in place
            EXPECT_EQ(state.current_image->path, dir / path_from_utf8(name));
            EXPECT_EQ(gui.titles, (std::vector<std::string>{name + " - 모아빛 이미지 뷰어"}));
        } else {
            EXPECT_EQ(content("a.jpg"), "a.jpg");
            EXPECT_EQ(state.image_list, (std::vector<fs::path>{dir / "a.jpg", dir / "b.jpg"}));
            EXPECT_EQ(state.current_image->path, dir / "a.jpg");
            EXPECT_TRUE(gui.titles.empty());
        }
    }
}

// Anything at the target stops the rename: a folder, and on Linux a link that points nowhere.
TEST_F(RenameTest, AnythingAtTheTargetCountsAsTaken) {
    folder({"a.jpg"}, "a.jpg");
    fs::create_directory(dir / "folder.jpg");
    commit_rename(state, gui, "folder");
    EXPECT_EQ(state.status, "같은 이름의 파일이 이미 있습니다: folder.jpg");
#ifndef _WIN32
    // fs::exists follows links and reports false for this one, so a check built on it alone would
    // take the name as free.
    fs::create_symlink(dir / "nowhere.jpg", dir / "link.jpg");
    commit_rename(state, gui, "link");
    EXPECT_EQ(state.status, "같은 이름의 파일이 이미 있습니다: link.jpg");
    EXPECT_FALSE(fs::exists(dir / "nowhere.jpg"));
#endif
    EXPECT_EQ(content("a.jpg"), "a.jpg");
}

// A target that appears after the check (another program was quicker) is not replaced either.
TEST_F(RenameTest, TheRenameItselfNeverReplacesATarget) {
    folder({"a.jpg", "b.jpg"}, "a.jpg");
    // Called directly, without commit_rename's own look at the target, so the refusal has to come
    // from the rename step itself.
    const Status taken = rename_without_replacing(dir / "a.jpg", dir / "b.jpg");
    EXPECT_EQ(taken.code(), std::errc::file_exists);
    EXPECT_EQ(content("a.jpg"), "a.jpg");
    EXPECT_EQ(content("b.jpg"), "b.jpg");

    const Status done = rename_without_replacing(dir / "a.jpg", dir / "c.jpg");
    EXPECT_EQ(done.reason(), "");
    EXPECT_EQ(content("c.jpg"), "a.jpg");
    EXPECT_FALSE(fs::exists(dir / "a.jpg"));
}

TEST_F(RenameTest, AFailedRenameReportsTheSystemsText) {
    folder({"a.jpg"}, "a.jpg");
    // The state still lists the file, so the failure comes up during the rename and not from the
    // name check.
    fs::remove(dir / "a.jpg");  // gone since it was shown
    commit_rename(state, gui, "b");
    EXPECT_EQ(state.status.rfind("이름 변경 실패: ", 0), 0u) << state.status;
    // Only the presence of a reason is tested, since its wording depends on the system.
    EXPECT_GT(state.status.size(), std::string("이름 변경 실패: ").size());
    EXPECT_EQ(state.image_list, (std::vector<fs::path>{dir / "a.jpg"}));
    EXPECT_FALSE(fs::exists(dir / "b.jpg"));
}

TEST_F(RenameTest, AFileWithoutExtensionGetsNoneAndDotNamesAreRefused) {
    folder({"README"}, "README");
    // With no extension to add, the typed text is the whole name, and ".." would mean the parent
    // folder. The refusal leaves the state usable for the next commit.
    commit_rename(state, gui, "..");
    EXPECT_EQ(state.status.rfind("이름 변경 실패: ", 0), 0u) << state.status;
    commit_rename(state, gui, "NOTES");
    EXPECT_EQ(state.status, "이름 변경 완료: NOTES");
    EXPECT_EQ(content("NOTES"), "README");
}

// Both names leave the preload cache: a picture prepared under either would otherwise be shown
// for the wrong file once the names are used again.
TEST_F(RenameTest, BothNamesAreDroppedFromThePreloadCache) {
    folder({"a.jpg", "b.jpg"}, "a.jpg");
    // Entries are keyed by path and need no file behind them, so c.jpg can have one before the
    // rename creates it. The entry for b.jpg shows that the cache is not simply emptied.
    state.preload_cache->entries[dir / "a.jpg"] = PreparedImage{};
    state.preload_cache->entries[dir / "c.jpg"] = PreparedImage{};
    state.preload_cache->entries[dir / "b.jpg"] = PreparedImage{};
    commit_rename(state, gui, "c");
    ASSERT_EQ(state.status, "이름 변경 완료: c.jpg");
    EXPECT_FALSE(state.preload_cache->entries.contains(dir / "a.jpg"));
    EXPECT_FALSE(state.preload_cache->entries.contains(dir / "c.jpg"));
    EXPECT_TRUE(state.preload_cache->entries.contains(dir / "b.jpg"));
}

// After an opening whose load failed, the index names a file of the new list that is not shown:
// that file is never renamed.
TEST_F(RenameTest, OnlyTheShownFileIsRenamed) {
    folder({"shown.jpg", "other.jpg"}, "shown.jpg");
    // Index 0 now names other.jpg while current_image still holds shown.jpg. The rename must
    // follow current_image, and the list entry must stay, as it belongs to a different file.
    state.image_list = {dir / "other.jpg"};
    state.current_index = 0;
    commit_rename(state, gui, "new");
    EXPECT_EQ(content("other.jpg"), "other.jpg");
    EXPECT_EQ(content("new.jpg"), "shown.jpg");
    EXPECT_EQ(state.image_list, (std::vector<fs::path>{dir / "other.jpg"}));
    EXPECT_EQ(state.current_image->path, dir / "new.jpg");

    // current_image is still set, so it is the missing index alone that stops the rename.
    state.current_index.reset();  // no current entry: nothing happens
    commit_rename(state, gui, "newer");
    EXPECT_TRUE(fs::exists(dir / "new.jpg"));
}

}  // namespace
}  // namespace pelmora
