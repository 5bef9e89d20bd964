/*
 * Checks how picture files are named, ordered, filtered and listed, and what opening a folder or a
 * file does to the application state. The ordering tests work on names and paths alone; the filter
 * and listing tests make real entries in a TempFolder, since the answer depends on the kind of
 * entry as well as on its name. Some path tests expect different results on Windows, where native
 * paths hold wide characters instead of bytes. The last two tests drive open_folder and open_file
 * with a FakeGui that records textures and titles.
 */
#include "document/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "base/unicode_case.h"
#include "document/natural_order.h"
#include "support/fake_gui.h"
#include "support/picture_edits.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Owns one folder on disk for the length of a test: the constructor makes it and the destructor
// removes it with everything inside, so files made by touch need no clean-up of their own.
class TempFolder {
public:
    TempFolder() {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folders.
        path_ = fs::temp_directory_path() / ("pelmora-catalogue-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path touch(const std::string& name, const std::string& content = "x") const {
        const fs::path p = path_ / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement and is complete before the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    fs::path path_;
};

// Turns an ordering into a word, so that a failed comparison prints something readable.
std::string order_name(std::strong_ordering o) {
    if (o == std::strong_ordering::less) return "less";
    if (o == std::strong_ordering::greater) return "greater";
    return "equal";
}

TEST(NaturalOrderTest, TableOfCases) {
    const std::string max128 = "340282366920938463463374607431768211455";  // 2^128 - 1
    const std::string max128_less = "340282366920938463463374607431768211454";
    const std::string over128 = "340282366920938463463374607431768211456";  // saturates to 2^128 - 1
    struct Case {
        std::string a, b;
        std::strong_ordering expected;
    };
    // Numbers are compared by value first, and the name's length breaks a tie only once one name
    // has run out: "a1" and "a01" tie at 1, then 2 characters come before 3, while "a01" and "a1b"
    // both have 3 and stay equal. Runs of 45 and 41 nines both exceed 2^128 - 1, so they saturate
    // to the same number and the letters after them decide, 'a' before 'b'.
    const Case cases[] = {
        {"file9.png", "file10.png", std::strong_ordering::less},
        {"1.png", "9.png", std::strong_ordering::less},
        {"9.png", "10.png", std::strong_ordering::less},
        {"a1", "a01", std::strong_ordering::less},  // equal numbers, then the shorter name
        {"a01", "a1b", std::strong_ordering::equal},
        // With the extension the '.' (0x2E) meets 'b' (0x62) after the equal runs: not equal.
        {"a01.png", "a1b.png", std::strong_ordering::less},
        {"IMG_2.jpg", "img_10.jpg", std::strong_ordering::less},
        {"B.png", "b.png", std::strong_ordering::equal},
        {"ABC", "abd", std::strong_ordering::less},
        {"a0", "aa", std::strong_ordering::less},        // digits before letters
        {"a.png", "a0.png", std::strong_ordering::less},  // '.' before digits
        {"a_b", "aab", std::strong_ordering::less},       // '_' before letters
        {"a_b", "aBb", std::strong_ordering::less},       // also before folded capitals
        {"Z", "[", std::strong_ordering::greater},        // 'Z' folds to 'z' (0x7A) > '[' (0x5B)
        {"\xEA\xB0\x80.png", "zzz.png", std::strong_ordering::greater},  // Korean after ASCII
        {"\xC3\x89", "\xC3\xA9", std::strong_ordering::less},            // non-ASCII is not folded
        {"007", "7", std::strong_ordering::greater},
        {"a007b", "a7b", std::strong_ordering::greater},
        {"a7b", "a007a", std::strong_ordering::greater},  // the letter decides before the lengths
        {"x" + max128_less, "x" + max128, std::strong_ordering::less},
        {"x" + over128, "x" + max128, std::strong_ordering::equal},
        {"x" + std::string(45, '9') + "a", "x" + std::string(41, '9') + "b", std::strong_ordering::less},
        {"x" + std::string(41, '9') + "b", "x" + std::string(60, '7') + "a", std::strong_ordering::greater},
        {"", "", std::strong_ordering::equal},
        {"", "a", std::strong_ordering::less},
        {"", "1", std::strong_ordering::less},
        {"10", "9a", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(order_name(compare_file_names_natural(c.a, c.b)), order_name(c.expected))
            << "'" << c.a << "' vs '" << c.b << "'";
        // The swapped call must give the mirrored answer. Comparing an ordering with 0 gives the
        // same ordering back, and putting the 0 on the left flips it: less becomes greater, and
        // equal stays equal.
        EXPECT_EQ(order_name(compare_file_names_natural(c.b, c.a)), order_name(0 <=> (c.expected <=> 0)))
            << "'" << c.b << "' vs '" << c.a << "' (reversed)";
    }
}

TEST(NaturalOrderTest, SortIsStableAndUsesFileNamesOnly) {
    // The folders are chosen to mislead: if they counted, "a/B.png" would come before "x/b.png"
    // and "p/a01" before "q/a1b". Both pairs have equal file names and must stay in input order.
    std::vector<fs::path> list = {"x/b.png", "y/10.png", "q/a1b", "a/B.png", "y/9.png", "p/a01"};
    sort_natural(list);
    // Equal names keep their order.
    const std::vector<fs::path> expected = {"y/9.png", "y/10.png", "q/a1b", "p/a01", "x/b.png", "a/B.png"};
    EXPECT_EQ(list, expected);
#ifndef _WIN32
    // A name that is not valid UTF-8 sorts as the empty name.
    std::vector<fs::path> odd = {"a/0.png", "r/\xFF.png", "a/.png"};
    sort_natural(odd);
    EXPECT_EQ(odd, (std::vector<fs::path>{"r/\xFF.png", "a/.png", "a/0.png"}));
#endif
}

// a01 equals a1b, yet a01 < a01.png < a1b: the order is not transitive for such a mix, and the
// sort must still give back every entry once.
TEST(NaturalOrderTest, SortOfNamesThatBreakTransitivityKeepsEveryEntry) {
    std::vector<fs::path> list;
    const char* names[] = {"a1b", "a01.png", "a01", "a1b.png", "a001", "a1", "a01b", "a1.png"};
    // Forty rounds of eight names give 320 entries. The suffix takes only the values 0 to 2, so
    // each of the 24 distinct paths occurs 13 or 14 times and a lost or doubled copy would show.
    for (int round = 0; round < 40; ++round) {
        for (const char* n : names) list.push_back(fs::path("d") / (n + std::to_string(round % 3)));
    }
    std::vector<fs::path> before = list;
    sort_natural(list);
    // Both lists are put into the plain path order before they are compared, so the test asks only
    // for the same entries in the same numbers, whatever order sort_natural left them in.
    std::sort(before.begin(), before.end());
    std::vector<fs::path> after = list;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

TEST(CatalogueTest, SupportedPictureTest) {
    TempFolder dir;
    struct Case {
        std::string name;
        bool supported;
    };
    // The extension follows the std::filesystem rules: ".jpg" is a name with a leading dot and no
    // extension, "..jpg" has the extension ".jpg", and "a.jpg." ends in an extension that is just
    // a dot.
    const Case files[] = {
        {"PHOTO.JPG", true}, {"a.Jpeg", true},  {"b.TiF", true},      {"c.jfif", true}, {"d.webp", true},
        {"e.gif", true},     {"f.bmp", true},   {"g.png", true},      {"h.tiff", true}, {"a.jpe", false},
        {"a.heic", false},   {"a.png.txt", false}, {".jpg", false},   {"a.", false},    {"a", false},
        {"a.jpg.", false}, {"..jpg", true},
#ifndef _WIN32
        {"a.jp\xFF", false},
#endif
    };
    for (const auto& c : files) {
        // Each name is created as a regular file first, so a false result comes from the name and
        // not from a missing file.
        const fs::path p = dir.touch(c.name);
        EXPECT_EQ(is_supported_image(p), c.supported) << c.name;
    }
    // A folder with a picture's name is not a picture, nor is a path that leads nowhere.
    fs::create_directory(dir.path() / "x.jpg");
    EXPECT_FALSE(is_supported_image(dir.path() / "x.jpg"));
    EXPECT_FALSE(is_supported_image(dir.path() / "missing.jpg"));
    EXPECT_FALSE(is_supported_image(""));
#ifndef _WIN32
    // A link is judged by what it leads to; "g.png" was created by the table above, while
    // "gone.png" does not exist.
    fs::create_symlink(dir.path() / "g.png", dir.path() / "link.png");
    EXPECT_TRUE(is_supported_image(dir.path() / "link.png"));
    fs::create_symlink(dir.path() / "gone.png", dir.path() / "broken.png");
    EXPECT_FALSE(is_supported_image(dir.path() / "broken.png"));
#endif
}

TEST(CatalogueTest, ListsSupportedPicturesInNaturalOrder) {
    TempFolder dir;
    // The files are made out of order and with one that is no picture, so the expected list needs
    // both the filter and the sort.
    for (const char* name : {"10.png", "notes.txt", "9.png", "1.png", "IMG_2.jpg", "img_10.JPG"}) dir.touch(name);
    // A folder named like a picture is left out, and the listing does not go down into it either.
    fs::create_directory(dir.path() / "sub.png");
    dir.touch("sub.png/inner.png");
    const std::vector<fs::path> expected = {dir.path() / "1.png", dir.path() / "9.png", dir.path() / "10.png",
                                            dir.path() / "IMG_2.jpg", dir.path() / "img_10.JPG"};
    EXPECT_EQ(list_folder(dir.path()), expected);

    AppState state;
    // Set before the scan to show that replacing the list does not touch the index.
    state.current_index = 3;
    EXPECT_EQ(scan_folder(state, dir.path()), 5u);
    EXPECT_EQ(state.image_list, expected);
    EXPECT_EQ(state.current_index, 3u);  // a scan alone leaves the index

    // A missing folder, a path to a file, an empty path and an empty folder all give an empty list
    // and no exception.
    EXPECT_TRUE(list_folder(dir.path() / "missing").empty());
    EXPECT_TRUE(list_folder(dir.path() / "notes.txt").empty());
    EXPECT_TRUE(list_folder("").empty());
    TempFolder empty;
    EXPECT_TRUE(list_folder(empty.path()).empty());
}

TEST(CatalogueTest, PathTexts) {
    EXPECT_EQ(file_name_utf8("a/b/c.jpg"), "c.jpg");
    // A path that ends in a separator has no file name, which is told apart from a name by
    // nullopt.
    EXPECT_EQ(file_name_utf8("a/b/"), std::nullopt);
    EXPECT_EQ(file_name_utf8(fs::path(u8"사진/고양이.jpg")), "고양이.jpg");
    EXPECT_EQ(path_display(fs::path(u8"고양이.jpg")), "고양이.jpg");
#ifdef _WIN32
    // The two functions differ on text that is not valid Unicode: path_utf8 refuses it with
    // nullopt, while path_display puts U+FFFD in its place so that something can be shown.
    EXPECT_EQ(path_utf8(fs::path(std::wstring(L"a\xD800.jpg"))), std::nullopt);  // a lone surrogate
    EXPECT_EQ(path_display(fs::path(std::wstring(L"a\xD800.jpg"))), "a\xEF\xBF\xBD.jpg");
#else
    EXPECT_EQ(file_name_utf8("a/b/\xFF.jpg"), std::nullopt);
    EXPECT_EQ(path_display("a/\xFF.jpg"), "a/\xEF\xBF\xBD.jpg");
    // An encoded surrogate and a truncated sequence are invalid too.
    EXPECT_EQ(path_display("a/\xED\xA0\x80.jpg"), "a/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.jpg");
    // The two bytes left of a three-byte sequence give a single U+FFFD, whereas the encoded
    // surrogate above gives one for each of its three bytes.
    EXPECT_EQ(path_display("a/\xEA\xB0.jpg"), "a/\xEF\xBF\xBD.jpg");
#endif
}

TEST(CatalogueTest, PathsFromUtf8NeverThrow) {
    EXPECT_EQ(path_from_utf8("\xEC\x82\xAC\xEC\xA7\x84/\xF0\x9F\x98\x80.jpg"), fs::path(u8"사진/😀.jpg"));
#ifdef _WIN32
    // What u8path would throw on: a broken sequence and an encoded lone surrogate.
    EXPECT_EQ(path_from_utf8("a\xFF.jpg"), fs::path(std::wstring(L"a\xFFFD.jpg")));
    // Only the absence of the lone surrogate is required here; how many replacement characters
    // stand in for it is left open.
    EXPECT_EQ(path_from_utf8("a\xED\xA0\x80.jpg").native().find(L'\xD800'), std::wstring::npos);
#else
    EXPECT_EQ(path_from_utf8("a\xFF.jpg").native(), "a\xFF.jpg");  // the bytes are the name
#endif
}

TEST(CatalogueTest, UnicodeLowerCasing) {
    struct Case {
        std::string in, out;
    };
    // The result can be longer than the input: "İ" becomes an "i" followed by the combining dot
    // U+0307. In "ΣΑΣ" only the last sigma takes the final form, because the first one has letters
    // after it.
    const Case cases[] = {
        {"PHOTO.JPG", "photo.jpg"},
        {"ÀÉÎÕÜ", "àéîõü"},
        {"ΑΒΓ", "αβγ"},
        {"ΟΔΟΣ.JPG", "οδοσ.jpg"},  // the dot does not end the word
        {"ΟΔΟΣ 1", "οδος 1"},      // final sigma
        {"ΣΑΣ", "σας"},
        {"ПРИВЕТ", "привет"},
        {"İ", "i\xCC\x87"},
        {"ＡＢＣ", "ａｂｃ"},
        {"사진", "사진"},
        {"\xFF", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
}

// Opening a folder without pictures clears the document and reports the folder; the title,
// zoom, pan and the tool stay.
TEST(CatalogueTest, OpenFolderWithoutPicturesClearsTheDocument) {
    TempFolder dir;
    dir.touch("readme.txt");
    testing::FakeGui gui;
    AppState state;
    state.image_list = {"old/a.png", "old/b.png"};
    state.current_index = 1;
    // The texture is uploaded through the fake GUI, so its release can be read from gui.live
    // afterwards.
    state.current_image = LoadedImage{Texture(&gui, gui.upload_texture("b.png", 1, 1, TexelFormat::Rgba8, nullptr), 1, 1),
                                      Picture{}, 1, 1, "old/b.png"};
    testing::give_picture_edits(state);
    // Values that differ from a fresh state's, so that a reset of any of them would be noticed
    // below.
    state.zoom = 2.5f;
    state.pan = {10, 20};
    state.fit_to_window = false;
    state.tool = Tool::Pen;
    state.exif_orientation = 6;

    open_folder(state, gui, dir.path());

    EXPECT_TRUE(state.image_list.empty());
    EXPECT_FALSE(state.current_index);
    EXPECT_FALSE(state.current_image);
    EXPECT_TRUE(gui.live.empty());  // the texture was released
    EXPECT_TRUE(testing::picture_edits_reset(state));
    EXPECT_EQ(state.status, "지원 이미지 파일이 없습니다: " + dir.path().string());
    EXPECT_TRUE(gui.titles.empty());
    EXPECT_EQ(state.zoom, 2.5f);
    EXPECT_EQ(state.pan, (Vec2{10, 20}));
    EXPECT_FALSE(state.fit_to_window);
    EXPECT_EQ(state.tool, Tool::Pen);
    EXPECT_EQ(state.exif_orientation, 6);
}

TEST(CatalogueTest, OpenFileWithoutFolderPartDoesNothing) {
    testing::FakeGui gui;
    AppState state;
    state.image_list = {"a.png"};
    // Neither path has a file name, so the list and the initial status must both come through
    // unchanged.
    for (const fs::path& p : {fs::path(""), fs::path("/")}) {
        open_file(state, gui, p);
        EXPECT_EQ(state.image_list, std::vector<fs::path>{"a.png"});
        EXPECT_EQ(state.status, kInitialStatus);
    }
}

}  // namespace
}  // namespace pelmora
