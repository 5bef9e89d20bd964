/*
 * Pins the settings file format in both directions, and the choice of the file that holds it.
 * Reading goes from bytes to UTF-8 text, from text to a map of strings, and from the map to
 * Settings, where an unusable value leaves the default. Writing formats an AppState as text and
 * gives it to the first candidate path that accepts it. The text tests need no disk, the file
 * tests work below a fresh folder, and the last ones change environment variables of the process
 * and put them back.
 */
#include "output/settings.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "output/process_env.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Skips the decoding step that files go through, so a byte-order mark in `text` reaches the line
// parser as it is.
Settings read_text(std::string_view text) { return settings_from_map(parse_settings_text(text)); }

struct ReadCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    // Null when the text should change nothing. Otherwise it sets just the fields that should
    // differ from the defaults.
    std::function<void(Settings&)> expect;  // applied to the defaults
};

class SettingsReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SettingsReadTest, TextGivesSettings) {
    const ReadCase& c = GetParam();
    Settings expected;
    if (c.expect) c.expect(expected);
    // The whole Settings is compared, so a line that also disturbs an unrelated field fails its
    // row.
    EXPECT_EQ(read_text(c.text), expected) << c.text;
}

// U+3000 in UTF-8. It counts as a blank to be trimmed, unlike the byte-order mark below.
const std::string kIdeographicSpace = "\xE3\x80\x80";
const std::string kBom = "\xEF\xBB\xBF";

// Out-of-range input is treated by kind. Measures are clamped: win_w=5000 gives 3840. Colour bytes
// are not: 300 leaves the default. The copy count does both: 150 and 65535 give 99, but 70000
// falls back to 1. Text that does not fit the grammar to its end, such as "1600px", leaves the
// default rather than using the leading digits.
INSTANTIATE_TEST_SUITE_P(
    Rules, SettingsReadTest,
    ::testing::Values(
        // The line rules.
        ReadCase{"empty_file", "", nullptr},
        ReadCase{"only_equals", "=\n=\n", nullptr},
        ReadCase{"blanks_around_key_and_value", "win_w   =   1600\n", [](Settings& s) { s.win_w = 1600; }},
        ReadCase{"tabs_and_ideographic_space", "\t" + kIdeographicSpace + "win_h\t=" + kIdeographicSpace + "600 \t",
                 [](Settings& s) { s.win_h = 600; }},
        ReadCase{"key_in_capitals", "WIN_W=1600\n", nullptr},
        ReadCase{"later_line_wins", "win_w=1000\nwin_w=1100\n", [](Settings& s) { s.win_w = 1100; }},
        ReadCase{"crlf_lines", "dark_mode=true\r\nwin_w=900\r\nmosaic_level=weak\r\n",
                 [](Settings& s) {
                     // The carriage return has to be trimmed with the blanks: "weak\r" is not an
                     // exact match and would leave the default level.
                     s.dark_mode = true;
                     s.win_w = 900;
                     s.mosaic_level = MosaicLevel::Weak;
                 }},
        ReadCase{"no_trailing_line_feed", "win_w=900\nwin_h=600", [](Settings& s) {
                     // The end of the text closes the last line just as a line feed does.
                     s.win_w = 900;
                     s.win_h = 600;
                 }},
        ReadCase{"line_without_equals_skipped", "dark_mode true\nwin_w=900\n", [](Settings& s) { s.win_w = 900; }},
        ReadCase{"equals_in_value", "print_size_mode=custom=1\nwin_w==900\n", nullptr},
        ReadCase{"bom_stays_in_first_key", kBom + "dark_mode=true\nwin_w=900\n", [](Settings& s) { s.win_w = 900; }},
        ReadCase{"bom_is_not_trimmed_from_a_value", "dark_mode=true" + kBom + "\n", nullptr},
        // Numbers: the grammar, clamping, not-a-number.
        ReadCase{"number_above_range", "win_w=5000", [](Settings& s) { s.win_w = 3840; }},
        ReadCase{"number_below_range", "win_w=100", [](Settings& s) { s.win_w = 800; }},
        ReadCase{"number_with_unit", "win_w=1600px", nullptr},
        ReadCase{"number_with_comma", "stroke_width=4,5", nullptr},
        ReadCase{"number_forms", "stroke_width=+4\nmemo_font_size=1.5e1\nstamp_radius=5.\nstamp_softness=.5\n",
                 [](Settings& s) {
                     // A leading plus, an exponent, and a point without digits on one side are
                     // valid: "1.5e1" is 15 and ".5" is 0.5.
                     s.stroke_width = 4;
                     s.memo_font_size = 15;
                     s.stamp_radius = 5;
                     s.stamp_softness = 0.5f;
                 }},
        ReadCase{"number_fraction", "stroke_width=4.5\nprint_margin_l=-1\nprint_margin_r=0\n",
                 [](Settings& s) {
                     s.stroke_width = 4.5f;
                     // The margins default to 10, so a 0 here shows that the line was read: -1 is
                     // raised to the lower bound and 0 is kept.
                     s.print.margin_l = 0;
                     s.print.margin_r = 0;
                 }},
        ReadCase{"number_not_numbers", "stroke_width=.\nmemo_font_size=1e\nstamp_radius=e5\nprint_margin_l=0x10\n"
                                       "print_margin_r=--1\nprint_margin_t=1 0\nprint_margin_b=\n",
                 nullptr},
        ReadCase{"number_infinities", "win_w=inf\nwin_h=-INFINITY\nstroke_width=+Inf\n",
                 [](Settings& s) {
                     // Infinity is a number in any letter case and is clamped like one: up to 3840
                     // and 36, down to 550. NaN has no place in a range, so it gives the default
                     // instead.
                     s.win_w = 3840;
                     s.win_h = 550;
                     s.stroke_width = 36;
                 }},
        ReadCase{"number_infinity_misspelt", "win_w=infin\nwin_h=infinityy\n", nullptr},
        ReadCase{"number_nan_gives_default", "win_w=nan\nwin_h=NaN\nstamp_softness=-nan\nprint_custom_percent=nan\n",
                 nullptr},
        ReadCase{"number_huge_exponent", "win_w=1e999\nwin_h=-1e999\nstamp_softness=1e-999\n",
                 [](Settings& s) {
                     // Values too large for a float still keep their sign and go to the nearer
                     // bound, while 1e-999 becomes 0, which the softness range allows.
                     s.win_w = 3840;
                     s.win_h = 550;
                     s.stamp_softness = 0;
                 }},
        ReadCase{"number_huge_digit_string", "win_w=" + std::string(400, '9') + "\nstroke_width=0." +
                                                 std::string(400, '0') + "1\n",
                 [](Settings& s) {
                     // Length alone is no error: 400 nines go to the upper bound, and a fraction
                     // with 400 zeros after the point is raised to the smallest stroke, 1.
                     s.win_w = 3840;
                     s.stroke_width = 1;
                 }},
        ReadCase{"softness_clamped", "stamp_softness=0.9", [](Settings& s) { s.stamp_softness = 0.85f; }},
        ReadCase{"softness_negative", "stamp_softness=-1", [](Settings& s) { s.stamp_softness = 0; }},
        ReadCase{"print_numbers", "print_custom_percent=5\nprint_margin_t=81\nprint_margin_b=12.5\n",
                 [](Settings& s) {
                     // 5 is raised to the lower bound 10 and 81 is lowered to 80, while 12.5 lies
                     // within the range and is kept.
                     s.print.custom_percent = 10;
                     s.print.margin_t = 80;
                     s.print.margin_b = 12.5f;
                 }},
        // Bytes.
        ReadCase{"byte_above_255", "color_r=300", nullptr},
        ReadCase{"byte_negative", "color_r=-1", nullptr},
        ReadCase{"byte_plus_and_zeros", "color_r=+7\ncolor_g=007\ncolor_b=000000007\n",
                 [](Settings& s) {
                     // The value counts, not the number of digits, so "000000007" is still 7.
                     s.color_r = 7;
                     s.color_g = 7;
                     s.color_b = 7;
                 }},
        ReadCase{"byte_bounds", "color_r=0\ncolor_g=255\ncolor_b=256\n",
                 [](Settings& s) {
                     // color_b is missing here because 256 is one past the limit and leaves its
                     // default.
                     s.color_r = 0;
                     s.color_g = 255;
                 }},
        ReadCase{"byte_thirty_digits", "color_r=" + std::string(30, '9') + "\ncolor_g=1" + std::string(29, '0'),
                 nullptr},
        ReadCase{"byte_not_plain_digits", "color_r=\ncolor_g=+\ncolor_b=7.0\n", nullptr},
        ReadCase{"byte_other_forms", "color_r=1e2\ncolor_g=++7\ncolor_b=0x7\n", nullptr},
        // The copy count.
        ReadCase{"count_zero", "print_copies=0", nullptr},
        ReadCase{"count_above_99", "print_copies=150", [](Settings& s) { s.print.copies = 99; }},
        ReadCase{"count_65535", "print_copies=65535", [](Settings& s) { s.print.copies = 99; }},
        ReadCase{"count_above_65535", "print_copies=70000", nullptr},
        ReadCase{"count_letters", "print_copies=two", nullptr},
        ReadCase{"count_plain", "print_copies=+003", [](Settings& s) { s.print.copies = 3; }},
        ReadCase{"count_thirty_digits", "print_copies=" + std::string(30, '5'), nullptr},
        // Flags and words: exact text only.
        ReadCase{"flag_true", "dark_mode=true\nprint_center_h=false\nprint_grayscale=true\nprint_draw_border=true\n",
                 [](Settings& s) {
                     // Each line sets the opposite of its default, so a flag that was not read
                     // would show.
                     s.dark_mode = true;
                     s.print.center_h = false;
                     s.print.grayscale = true;
                     s.print.draw_border = true;
                 }},
        ReadCase{"flag_capital", "dark_mode=True\nprint_center_v=FALSE\nprint_grayscale=1\n", nullptr},
        ReadCase{"mosaic_strong", "mosaic_level=strong", [](Settings& s) { s.mosaic_level = MosaicLevel::Strong; }},
        ReadCase{"mosaic_capital", "mosaic_level=Strong", nullptr},
        ReadCase{"mosaic_medium_from_weak", "mosaic_level=weak\nmosaic_level=medium\n", nullptr},
        ReadCase{"size_mode_original", "print_size_mode=original",
                 [](Settings& s) { s.print.size_mode = PrintSizeMode::ActualSize; }},
        ReadCase{"size_mode_custom", "print_size_mode=custom",
                 [](Settings& s) { s.print.size_mode = PrintSizeMode::Custom; }},
        ReadCase{"size_mode_other", "print_size_mode=Custom", nullptr},
        ReadCase{"size_mode_trimmed", "print_size_mode = custom\t", [](Settings& s) {
                     // The blanks and the tab go before the word is compared, so exact matching
                     // applies to the trimmed value.
                     s.print.size_mode = PrintSizeMode::Custom;
                 }}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(SettingsParseTest, KeepsUnknownKeysAndTrimsOnlyAtEnds) {
    // The first "=" splits a line, so "some key = a = b" keeps "a = b" as its value. The no-break
    // space \xC2\xA0 at the end is trimmed, while blanks inside a key or value stay.
    const SettingsMap map = parse_settings_text("  some key = a = b \nother\n=x\nk\t=\xE3\x80\x80v w\xC2\xA0\n");
    // Four lines give three entries: "other" has no "=" and is dropped, but "=x" is kept under an
    // empty key.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at("some key"), "a = b");
    EXPECT_EQ(map.at(""), "x");
    EXPECT_EQ(map.at("k"), "v w");
}

TEST(SettingsParseTest, NumberTextRule) {
    EXPECT_EQ(parse_setting_number("4"), 4.0f);
    EXPECT_EQ(parse_setting_number("-1"), -1.0f);
    EXPECT_EQ(parse_setting_number("1e1"), 10.0f);
    EXPECT_EQ(parse_setting_number("1E+1"), 10.0f);
    // The exponent does not fit an integer type, yet with a zero in front the result must be 0 and
    // not an overflow.
    EXPECT_EQ(parse_setting_number("0e99999999999999999999"), 0.0f);
    // NaN is not equal even to itself, so EXPECT_EQ could not test this.
    EXPECT_TRUE(std::isnan(*parse_setting_number("nan")));
    EXPECT_EQ(parse_setting_number("infinity"), std::numeric_limits<float>::infinity());
    // strtof accepts this spelling; the grammar here is narrower and takes the bare word.
    EXPECT_FALSE(parse_setting_number("nan(1)"));
    EXPECT_FALSE(parse_setting_number(" 4"));  // trimming belongs to the line rule
    EXPECT_FALSE(parse_setting_number(""));
}

// Every default written, in the file's order.
constexpr const char* kDefaultText =
    "dark_mode=false\n"
    "win_w=1280\n"
    "win_h=820\n"
    "color_r=235\n"
    "color_g=45\n"
    "color_b=45\n"
    "stroke_width=4.0\n"
    "memo_font_size=26.0\n"
    "mosaic_level=medium\n"
    "stamp_radius=22.0\n"
    "stamp_softness=0.45\n"
    "print_copies=1\n"
    "print_size_mode=fit\n"
    "print_custom_percent=100.0\n"
    "print_center_h=true\n"
    "print_center_v=true\n"
    "print_margin_l=10.0\n"
    "print_margin_r=10.0\n"
    "print_margin_t=10.0\n"
    "print_margin_b=10.0\n"
    "print_grayscale=false\n"
    "print_draw_border=false\n";

TEST(SettingsWriteTest, DefaultsGiveTheGoldenText) {
    // The full text is compared, which fixes the order of the keys and the number of decimals as
    // well as the values.
    EXPECT_EQ(settings_text(make_app_state(Settings{}, nullptr)), kDefaultText);
    EXPECT_EQ(read_text(kDefaultText), Settings{});
}

TEST(SettingsWriteTest, NumberFormats) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    // 0.125, 2.5 and 12.25 are exact in binary and so are true ties; rounding half to even would
    // give 0.12, 2 and 12.2. A value that rounds to zero loses its minus sign: -0.04 gives "0.0".
    // 1e20f prints the digits of the nearest float, which is not exactly 10 to the 20th.
    const Case cases[] = {
        {1279.6f, 0, "1280"}, {4.0f, 1, "4.0"},   {0.45f, 2, "0.45"},     {0.125f, 2, "0.13"},  // half away
        {2.5f, 0, "3"},       {-2.5f, 0, "-3"},   {-0.04f, 1, "0.0"},     {9.96f, 1, "10.0"},
        {99.96f, 1, "100.0"}, {0.0f, 2, "0.00"},  {3840.0f, 0, "3840"},   {1e20f, 0, "100000002004087734272"},
        {0.85f, 2, "0.85"},   {12.25f, 1, "12.3"}, {500.4f, 0, "500"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_setting_number(c.value, c.decimals), c.text) << c.value;
}

TEST(SettingsWriteTest, ValuesComeFromTheStateUnclamped) {
    AppState state = make_app_state(Settings{}, nullptr);
    // Both sizes lie below the reading minimum of 800 by 550, yet they are written as they are;
    // 350.4 is rounded to 350.
    state.window_size = {500.0f, 350.4f};
    state.dark_mode = true;
    // The alpha of 128 has no line of its own in the file, which stores red, green and blue.
    state.color = {1, 2, 3, 128};
    state.stroke_width = 7.25f;
    state.mosaic_level = MosaicLevel::Strong;
    state.stamp_softness = 0.3f;
    state.print.copies = 12;
    state.print.size_mode = PrintSizeMode::ActualSize;
    // Has no key in the file; the search for "portrait" further down checks that none appears.
    state.print.portrait = false;
    state.print.grayscale = true;
    const std::string text = settings_text(state);
    for (const char* line : {"dark_mode=true\n", "win_w=500\n", "win_h=350\n", "color_r=1\n", "color_b=3\n",
                             "stroke_width=7.3\n", "mosaic_level=strong\n", "stamp_softness=0.30\n",
                             "print_copies=12\n", "print_size_mode=original\n", "print_grayscale=true\n"}) {
        // The line feed in each searched text pins the end of the value, so "win_w=500" cannot
        // pass because of "win_w=5000".
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(text.find("portrait"), std::string::npos);
    EXPECT_EQ(text.find("\r"), std::string::npos);
    // Read back, the window size is clamped again.
    const Settings back = read_text(text);
    EXPECT_EQ(back.win_w, 800.0f);
    EXPECT_EQ(back.win_h, 550.0f);
}

TEST(SettingsWriteTest, RoundTripKeepsEveryValue) {
    // The values differ from the defaults, so a key missing from the writer or the reader shows
    // up. They also lie within the ranges and have no more decimals than the file keeps; 0.123 as
    // softness, for example, would come back as 0.12.
    Settings s;
    s.dark_mode = true;
    s.win_w = 1900;
    s.win_h = 1000;
    s.color_r = 0;
    s.color_g = 128;
    s.color_b = 255;
    s.stroke_width = 12.5f;
    s.memo_font_size = 40;
    s.stamp_radius = 120;
    s.stamp_softness = 0.85f;
    s.mosaic_level = MosaicLevel::Weak;
    s.print.copies = 99;
    s.print.size_mode = PrintSizeMode::Custom;
    s.print.custom_percent = 250.5f;
    s.print.center_h = false;
    s.print.center_v = false;
    s.print.margin_l = 0;
    s.print.margin_r = 80;
    s.print.margin_t = 3.5f;
    s.print.margin_b = 22;
    s.print.grayscale = true;
    s.print.draw_border = true;
    EXPECT_EQ(read_text(settings_text(make_app_state(s, nullptr))), s);
}

// Files in a fresh temporary folder.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so two tests of this fixture do not share
        // files.
        root_ = fs::temp_directory_path() / ("pelmora-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short never reached TearDown, so its folder may still be there under
        // the same name.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    static void put(const fs::path& p, std::string_view bytes) {
        fs::create_directories(p.parent_path());
        // Binary mode keeps the bytes exact; on Windows, text mode would turn each "\n" into
        // "\r\n".
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string get(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // A file that cannot be opened gives an empty string, so an empty result does not prove
        // that the file exists.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Counts direct children only, folders included, which is enough to notice a leftover
    // temporary file.
    static std::size_t entries(const fs::path& folder) {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
        return n;
    }

    fs::path root_;
};

TEST_F(SettingsFileTest, CandidatesInOrder) {
    const fs::path exe = root_ / "bin" / "pelmora";
    const fs::path user = root_ / "config";
    const auto both = settings_file_candidates(exe, user);
    ASSERT_EQ(both.size(), 2u);
    // The folder of the program comes first, so a file there wins over the per-user one. The
    // per-user path gets a "Pelmora" folder of its own.
    EXPECT_EQ(both[0], root_ / "bin" / "pelmora.ini");
    EXPECT_EQ(both[1], root_ / "config" / "Pelmora" / "pelmora.ini");
    EXPECT_EQ(settings_file_candidates(std::nullopt, user).size(), 1u);
    EXPECT_EQ(settings_file_candidates(exe, std::nullopt).size(), 1u);
    EXPECT_TRUE(settings_file_candidates(fs::path("pelmora"), std::nullopt).empty());  // no parent folder
    EXPECT_TRUE(settings_file_candidates(std::nullopt, std::nullopt).empty());
    // The running program's own list starts beside the test executable.
    const auto own = settings_file_candidates();
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own[0].filename(), "pelmora.ini");
}

TEST_F(SettingsFileTest, ReadPassesOverMissingAndUnreadableAndKeepsTheGoodLines) {
    const fs::path first = root_ / "a" / "pelmora.ini";
    const fs::path second = root_ / "b" / "pelmora.ini";
    const std::vector<fs::path> both{first, second};
    // Neither file exists yet, and the result is empty rather than an empty text.
    EXPECT_FALSE(read_settings_text(both));
    put(second, "win_w=900\n");
    EXPECT_EQ(read_settings_text(both), "win_w=900\n");
    // \xC3 opens a two-byte sequence, but \x28 cannot continue it. The lines before and after
    // survive, and since the first file still counts as read, the second is not consulted.
    put(first, "win_w=1000\n\xC3\x28\nwin_h=700\n");  // a broken sequence costs its line only
    EXPECT_EQ(read_settings_text(both), "win_w=1000\nwin_h=700\n");
    put(first, "win_w=1000\n\xEA\xB0\x80\n");  // a Hangul syllable is fine
    EXPECT_EQ(read_settings_text(both), "win_w=1000\n\xEA\xB0\x80\n");
    fs::remove(first);
    fs::create_directories(first);  // a folder in the file's place
    // A folder cannot be read as a file, so the search moves on to the second candidate, which
    // still holds its old text.
    EXPECT_EQ(read_settings_text(both), "win_w=900\n");
}

TEST(SettingsDecodeTest, EncodingsAndBrokenLines) {
    // Many literals are split because an escape would otherwise swallow the next character: "\xFE"
    // followed by "a" would read on as hex, and "\0" followed by "1" as octal. The s suffix keeps
    // the NUL bytes of UTF-16. The pair 3D D8 00 DE is D83D DE00, which is U+1F600, or F0 9F 98 80
    // in UTF-8. ED A0 80 is a surrogate written as UTF-8, which is invalid.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;
        // False as soon as anything was left out of `text`. Writing relies on the same distinction
        // when it decides whether to keep the old file.
        bool complete;
    } cases[] = {
        {"plain UTF-8", "dark_mode=true\nwin_w=900", "dark_mode=true\nwin_w=900", true},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "dark_mode=true\n", "dark_mode=true\n", true},
        {"a mark later on stays", "a=1\n\xEF\xBB\xBF" "b=2\n", "a=1\n\xEF\xBB\xBF" "b=2\n", true},
        {"UTF-16 little-endian with its mark", "\xFF\xFE" "a\0=\0" "1\0\r\0\n\0\x00\xAC\n\0"s,
         "a=1\r\n\xEA\xB0\x80\n", true},
        {"UTF-16 big-endian with its mark", "\xFE\xFF\0a\0=\0" "1"s, "a=1", true},
        {"UTF-16 little-endian without a mark", "a\0=\0" "1\0"s, "a=1", true},
        {"UTF-16 pair", "\xFF\xFE" "a\0=\0\x3D\xD8\x00\xDE"s, "a=\xF0\x9F\x98\x80", true},
        {"UTF-16 lone surrogate costs its line", "\xFF\xFE" "a\0=\0\x00\xD8\n\0" "b\0=\0" "2\0"s, "b=2", false},
        {"UTF-16 half a unit at the end", "\xFF\xFE" "a\0=\0" "1\0\n\0" "b"s, "a=1\n", false},
        {"invalid bytes cost their line", "a=1\n\xFF\n\xC3\x28=2\r\nb=\xED\xA0\x80\nc=3", "a=1\nc=3", false},
        {"an empty file", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsFileText got = decode_settings_bytes(c.bytes);
        EXPECT_EQ(got.text, c.text);
        EXPECT_EQ(got.complete, c.complete);
    }
}

TEST_F(SettingsFileTest, FirstKeyAfterAByteOrderMarkAndALargeFileAreRead) {
    const fs::path file = root_ / "pelmora.ini";
    // The mark is removed while the bytes are decoded. Left in place, it would become part of the
    // first key and dark_mode would be lost, as the parser rows above show.
    put(file, "\xEF\xBB\xBF" "dark_mode=true\r\nwin_w=900\r\n");
    auto text = read_settings_text({file});
    ASSERT_TRUE(text);
    Settings s = settings_from_map(parse_settings_text(*text));
    EXPECT_TRUE(s.dark_mode);
    EXPECT_EQ(s.win_w, 900.0f);

    // Beyond 16 MiB the rest is not read, and the line cut there is left out.
    std::string big = "win_w=1000\n" + std::string(17u << 20, '#') + "\nwin_h=600\n";
    // The filler alone is 17 MiB, so the limit falls inside it and win_h=600 lies beyond the part
    // that is read.
    put(file, big);
    const auto read = read_settings_file(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, "win_w=1000\n");
    EXPECT_FALSE(read->complete);
    // Now both settings stand before the long filler. The row of 1000 "#" is a line without "="
    // and is skipped, so win_h is found.
    big = "win_w=1000\n" + std::string(1000, '#') + "\nwin_h=600\n" + std::string(17u << 20, '#');
    put(file, big);
    s = settings_from_map(parse_settings_text(*read_settings_text({file})));
    EXPECT_EQ(s.win_w, 1000.0f);
    EXPECT_EQ(s.win_h, 600.0f);
}

TEST_F(SettingsFileTest, AFileThatWasNotReadCleanlyIsKeptBeforeItIsReplaced) {
    const fs::path file = root_ / "pelmora.ini";
    const fs::path backup = root_ / "pelmora.ini.bak";
    const std::string big = "win_w=1000\n" + std::string(17u << 20, '#');
    const struct {
        const char* name;
        std::string old_bytes;
        // Whether the old bytes must be found in the .bak file afterwards. Another encoding is no
        // reason for a copy; content that reading would drop is.
        bool kept;
    } cases[] = {
        {"clean UTF-8", "win_w=900\n", false},
        {"clean UTF-16", "\xFF\xFE" "a\0=\0" "1\0"s, false},
        {"a byte-order mark", "\xEF\xBB\xBF" "win_w=900\n", false},
        {"an invalid byte", "win_w=900\n\xFF\n", true},
        {"a lone UTF-16 surrogate", "\xFF\xFE\x00\xD8"s, true},
        {"a file larger than is read", big, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the copy made for an earlier row would be mistaken for one made now.
        fs::remove(backup);
        put(file, c.old_bytes);
        EXPECT_EQ(write_settings_text({file}, kDefaultText), file);
        EXPECT_EQ(get(file), kDefaultText);
        EXPECT_EQ(fs::exists(backup), c.kept);
        // EXPECT_TRUE prints no operands when it fails; here they can be 17 MiB long.
        if (c.kept) EXPECT_TRUE(get(backup) == c.old_bytes);
    }
    // No file yet: nothing to keep.
    fs::remove(file);
    fs::remove(backup);
    EXPECT_EQ(write_settings_text({file}, kDefaultText), file);
    EXPECT_FALSE(fs::exists(backup));
    // When the copy cannot be made (a folder stands in its place), the old file stays as it is.
    put(file, "win_w=900\n\xFF\n");
    // The folder is not empty, so it cannot be replaced by a file or removed with a plain delete.
    fs::create_directories(backup / "sub");
    // With no copy, replacing the file would lose the line holding \xFF for good, so the write
    // reports failure instead.
    EXPECT_FALSE(write_settings_text({file}, kDefaultText));
    EXPECT_EQ(get(file), "win_w=900\n\xFF\n");
}

TEST_F(SettingsFileTest, WriteCreatesFoldersAndReplacesWholeContent) {
    // Neither "x" nor "Pelmora" exists yet; the write has to create both levels.
    const fs::path target = root_ / "x" / "Pelmora" / "pelmora.ini";
    EXPECT_EQ(write_settings_text({target}, "a=1\n"), target);
    EXPECT_EQ(get(target), "a=1\n");
    // Much longer than the text that follows, so a write over the old bytes that did not cut the
    // file would leave a tail of "z".
    put(target, std::string(4000, 'z'));
    EXPECT_EQ(write_settings_text({target}, "b=2\n"), target);
    EXPECT_EQ(get(target), "b=2\n");
    EXPECT_EQ(entries(target.parent_path()), 1u);  // no temporary file left behind
}

TEST_F(SettingsFileTest, WriteFallsBackToTheNextCandidate) {
    put(root_ / "blocker", "a regular file where a folder should be");
    // Its parent is a regular file, so neither the folder nor the file can be created, whatever
    // rights the test runs with.
    const fs::path unwritable = root_ / "blocker" / "pelmora.ini";
    const fs::path second = root_ / "user" / "Pelmora" / "pelmora.ini";
    EXPECT_EQ(write_settings_text({unwritable, second}, kDefaultText), second);
    EXPECT_EQ(get(second), kDefaultText);
    // The result is empty once the last candidate has failed, and also for an empty list.
    EXPECT_FALSE(write_settings_text({unwritable, root_ / "blocker" / "deeper" / "pelmora.ini"}, "x"));
    EXPECT_FALSE(write_settings_text({}, "x"));
    // A folder in the file's place is not written over.
    const fs::path folder_in_place = root_ / "dir" / "pelmora.ini";
    fs::create_directories(folder_in_place);
    // The folder makes the first candidate unusable, and the next one is taken just as for a
    // missing parent.
    EXPECT_EQ(write_settings_text({folder_in_place, second}, "c=3\n"), second);
    EXPECT_TRUE(fs::is_directory(folder_in_place));
}

TEST_F(SettingsFileTest, WriteThroughALinkKeepsTheLink) {
    const fs::path real = root_ / "real" / "pelmora.ini";
    put(real, "old\n");
    const fs::path link = root_ / "pelmora.ini";
    std::error_code ec;
    fs::create_symlink(real, link, ec);
    // Creating links can need a special right, on Windows for example, so a failure here skips the
    // test instead of failing it.
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    // The path returned is the candidate as given, not the file that the link leads to.
    EXPECT_EQ(write_settings_text({link}, "new\n"), link);
    // Moving a new file onto the link's own path would replace the link and leave the real file
    // with "old".
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(get(real), "new\n");
}

TEST_F(SettingsFileTest, SavedTextLoadsBack) {
    AppState state = make_app_state(Settings{}, nullptr);
    state.dark_mode = true;
    state.window_size = {1500.4f, 900.0f};
    state.stamp_softness = 0.123f;
    const fs::path file = root_ / "pelmora.ini";
    ASSERT_TRUE(write_settings_text({file}, settings_text(state)));
    const auto text = read_settings_text({file});
    ASSERT_TRUE(text);
    const Settings back = settings_from_map(parse_settings_text(*text));
    EXPECT_TRUE(back.dark_mode);
    // Saving rounds to the written decimals: 1500.4 becomes "1500" and 0.123 becomes "0.12", so
    // the loaded values are close to the state but not equal.
    EXPECT_EQ(back.win_w, 1500.0f);
    EXPECT_EQ(back.stamp_softness, 0.12f);
}

// The per-user folder follows the environment; each case restores what it changed.
#ifdef _WIN32
class EnvGuard {
public:
    explicit EnvGuard(const wchar_t* name) : name_(name) {
        // Copied at once, because the pointer belongs to the environment and may not survive the
        // next change. Stays empty if the variable was not set.
        if (const wchar_t* v = _wgetenv(name)) saved_ = std::wstring(v);
    }
    // An empty value removes the variable on Windows, which is the right way back when it was not
    // set before.
    ~EnvGuard() { _wputenv_s(name_, saved_ ? saved_->c_str() : L""); }
    void set(const wchar_t* value) { _wputenv_s(name_, value); }

private:
    // Only the pointer is kept, so the name must outlive the guard, as a string literal does.
    const wchar_t* name_;
    std::optional<std::wstring> saved_;
};

TEST(PerUserFolderTest, AppDataOnlyWhenSetAndValid) {
    EnvGuard appdata(L"APPDATA");
    appdata.set(L"C:\\Users\\me\\AppData\\Roaming");
    EXPECT_EQ(per_user_settings_folder(), fs::path(L"C:\\Users\\me\\AppData\\Roaming"));
    appdata.set(L"");
    EXPECT_FALSE(per_user_settings_folder());
    // 0xD800 is the first half of a surrogate pair, and "x" cannot be its second half, so the
    // folder name is not valid Unicode.
    const wchar_t broken[] = {L'C', L':', L'\\', 0xD800, L'x', 0};
    appdata.set(broken);
    EXPECT_FALSE(per_user_settings_folder());
}
#else
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        // The string is copied because a later setenv may overwrite or free what getenv returned.
        if (const char* v = std::getenv(name)) saved_ = std::string(v);
    }
    ~EnvGuard() {
        // Unset and empty are different states here, so a variable that did not exist is removed
        // again and not left empty.
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Null removes the variable, while "" sets it to an empty value; the test below needs both.
    void set(const char* value) {
        if (value) {
            ::setenv(name_, value, 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // The name is not copied, so it must stay valid until the destructor has run.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(PerUserFolderTest, XdgConfigHomeThenHome) {
    // Both guards exist before the first change, and their destructors restore the variables even
    // if an expectation fails.
    EnvGuard xdg("XDG_CONFIG_HOME");
    EnvGuard home("HOME");
    home.set("/home/me");
    xdg.set("/tmp/conf");
    EXPECT_EQ(per_user_settings_folder(), fs::path("/tmp/conf"));
    // An empty value counts as not set, so the folder falls back to .config below HOME.
    xdg.set("");
    EXPECT_EQ(per_user_settings_folder(), fs::path("/home/me/.config"));
    xdg.set("relative/conf");  // not absolute: ignored
    EXPECT_EQ(per_user_settings_folder(), fs::path("/home/me/.config"));
    xdg.set(nullptr);
    EXPECT_EQ(per_user_settings_folder(), fs::path("/home/me/.config"));
    home.set(nullptr);
    // With both variables gone there is no folder to name, and no path is made up.
    EXPECT_FALSE(per_user_settings_folder());
}
#endif

}  // namespace
}  // namespace pelmora
