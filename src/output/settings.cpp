/*
 * Loads the program's settings from a small key=value text file and writes them back. Loading
 * takes the first readable candidate file, turns its bytes into UTF-8 lines, splits those into a
 * map and fills a Settings object, which make_app_state then spreads over a new AppState. Saving
 * goes the other way: the state is gathered into a Settings object, formatted and written to the
 * first candidate that accepts it. Both directions walk the table kSettingKeys, so a key's name,
 * range and format are defined once. Damaged input costs single lines or values, which fall back
 * to defaults, and the damaged file is backed up before it is replaced.
 */
#include "output/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <system_error>
#include <variant>

#include "base/file_io.h"
#include "base/utf8.h"
#include "output/process_env.h"

namespace pelmora {
namespace {

constexpr const char* kFileName = "pelmora.ini";
constexpr const char* kFolderName = "Pelmora";
// A settings file is a few hundred bytes; of a larger file only this much is read.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// Folds A to Z by hand, so the result does not depend on the locale; other bytes must match
// exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "+"? followed by one or more decimal digits; the value saturates just above `limit`, so any
// number of digits is safe.
std::optional<std::uint32_t> parse_plain_unsigned(std::string_view s, std::uint32_t limit) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : s) {
        if (!is_digit(c)) return std::nullopt;
        // Once past the limit the value stops growing, but the loop still checks the remaining
        // characters. With limit 255, "9999" goes 9, 99, 999 and stays there; with 65535 the
        // largest value reached is 655359, well inside 32 bits.
        if (value <= limit) value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

// Null means the key is missing, which differs from a key with an empty value. The pointer refers
// into the map and lives no longer than its entry.
const std::string* find(const SettingsMap& map, std::string_view key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Nothing is escaped, so a value must not contain a line break; it would be read back as a
// separate line.
void append_line(std::string& out, std::string_view key, std::string_view value) {
    out.append(key);
    out.push_back('=');
    out.append(value);
    out.push_back('\n');
}

// A text shorter than the prefix compares unequal, because substr stops at the end.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// UTF-16 code units to UTF-8, line by line: a line holding a surrogate without its partner
// becomes one byte that is never valid UTF-8, so it is dropped like any other line of broken
// text. Half a unit at the end does the same to the last line.
std::string utf16_to_utf8_lines(std::string_view bytes, bool big_endian) {
    // The division drops an odd last byte here; it is accounted for at the end of the function.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t k = 0; k < units.size(); ++k) {
        // Unsigned first, so that a byte of 0x80 or more does not spread its sign into the other
        // half. The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
        const auto a = static_cast<unsigned char>(bytes[2 * k]), b = static_cast<unsigned char>(bytes[2 * k + 1]);
        units[k] = static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    }
    std::string out;
    out.reserve(bytes.size());
    std::u16string_view rest = units;
    while (!rest.empty()) {
        const std::size_t lf = rest.find(u'\n');
        const std::size_t take = lf == std::u16string_view::npos ? rest.size() : lf + 1;
        // The line feed is converted along with its line, so one broken line does not affect its
        // neighbours.
        if (const auto line = utf16_to_utf8(rest.substr(0, take), false)) {
            out += *line;
        } else {
            out.push_back('\xFF');
            // Without this line feed the bad byte would join the next line, and a good line would
            // be dropped with it.
            if (lf != std::u16string_view::npos) out.push_back('\n');
        }
        rest.remove_prefix(take);
    }
    if (bytes.size() % 2 != 0) out.push_back('\xFF');
    return out;
}

}  // namespace

SettingsFileText decode_settings_bytes(std::string_view bytes) {
    SettingsFileText out;
    // Lives outside the branches because `bytes` is pointed at it and read until the function
    // returns.
    std::string converted;
    if (starts_with(bytes, "\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    } else if (starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF")) {
        // The mark FE FF means the high byte comes first, FF FE the low byte. The mark itself is
        // skipped.
        converted = utf16_to_utf8_lines(bytes.substr(2), bytes[0] == '\xFE');
        bytes = converted;
    } else if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
        // UTF-16 without its mark: the first character is ASCII, so one of its bytes is zero.
        converted = utf16_to_utf8_lines(bytes, bytes[0] == '\0');
        bytes = converted;
    }
    if (valid_utf8(bytes)) {
        out.text.assign(bytes);
        return out;
    }
    // Keep every line that is well-formed; drop the others whole.
    out.text.reserve(bytes.size());
    // The line feed stays with its line, so the kept lines can be joined as they are. A broken
    // last line without a line feed is dropped too.
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::size_t take = lf == std::string_view::npos ? bytes.size() : lf + 1;
        const std::string_view line = bytes.substr(0, take);
        bytes.remove_prefix(take);
        if (valid_utf8(line))
            out.text.append(line);
        else
            out.complete = false;
    }
    return out;
}

// None when the file cannot be read. Otherwise `complete` tells whether the text holds everything
// the file did, which keep_unread_settings relies on before a save.
std::optional<SettingsFileText> read_settings_file(const std::filesystem::path& path) {
    const Result<FileStart> file = read_file_start(path, kMaxFileBytes);
    if (!file) return std::nullopt;
    std::string bytes(file->bytes.begin(), file->bytes.end());
    if (!file->whole) {
        // The cut-off line at the end is not read.
        const std::size_t lf = bytes.rfind('\n');
        // With no line feed in the part that was read, not even one line is known to be whole, so
        // nothing is kept.
        bytes.resize(lf == std::string::npos ? 0 : lf + 1);
    }
    SettingsFileText out = decode_settings_bytes(bytes);
    // Both losses count: lines dropped while decoding and the part beyond the size limit.
    out.complete = out.complete && file->whole;
    return out;
}

namespace {

// A settings file that could not be read whole and cleanly is copied to "pelmora.ini.bak" beside
// it before it is replaced, so what the program could not understand is never lost. False when
// such a file exists and the copy could not be made: then it is not replaced.
bool keep_unread_settings(const std::filesystem::path& target) {
    std::error_code ec;
    const auto status = std::filesystem::status(target, ec);
    if (!std::filesystem::is_regular_file(status)) return true;  // nothing there, or not replaced anyway
    const std::optional<SettingsFileText> read = read_settings_file(target);
    // A file that exists but could not be read at all also goes on to the copy below.
    if (read && read->complete) return true;
    std::filesystem::path backup = target;
    backup += ".bak";
    // An older backup is overwritten. When the copy fails, write_settings_text leaves this file
    // alone and goes on to the next candidate.
    return std::filesystem::copy_file(target, backup, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

// The order is the priority: the file beside the executable, then the one in the program's folder
// under the user's settings. A path that is missing or empty is left out, so the list can be
// empty; an executable path without a folder part is skipped too.
std::vector<std::filesystem::path> settings_file_candidates(const std::optional<std::filesystem::path>& executable,
                                                            const std::optional<std::filesystem::path>& user_folder) {
    std::vector<std::filesystem::path> out;
    if (executable && executable->has_parent_path()) out.push_back(executable->parent_path() / kFileName);
    if (user_folder && !user_folder->empty()) out.push_back(*user_folder / kFolderName / kFileName);
    return out;
}

std::vector<std::filesystem::path> settings_file_candidates() {
    return settings_file_candidates(executable_path(), per_user_settings_folder());
}

// The first file that can be read settles it, even when its text is empty; later candidates are
// not merged in.
std::optional<std::string> read_settings_text(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        if (std::optional<SettingsFileText> file = read_settings_file(candidate)) return std::move(file->text);
    }
    return std::nullopt;
}

SettingsMap parse_settings_text(std::string_view text) {
    SettingsMap map;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        // On a last line without a line feed `lf` is npos, and substr then takes all that is left.
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Split at the first equals sign: "a=b=c" gives the key "a" and the value "b=c". A line
        // without one, such as a section heading, is skipped.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // A repeated key takes the value of its last line.
        map.insert_or_assign(std::string(trim_white_space(line.substr(0, eq))),
                             std::string(trim_white_space(line.substr(eq + 1))));
    }
    return map;
}

// Checks the whole text by hand before from_chars sees it, since from_chars accepts no leading
// plus and would stop quietly at trailing text. Accepted are "5", "5.", ".5", "-1.5e3", "inf",
// "infinity" and "nan", the words in either case; "", ".", "1e" and "5px" give none.
std::optional<float> parse_setting_number(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view unsigned_part = text.substr(i);
    constexpr float inf = std::numeric_limits<float>::infinity();
    if (equals_ignoring_ascii_case(unsigned_part, "inf") || equals_ignoring_ascii_case(unsigned_part, "infinity"))
        return negative ? -inf : inf;
    if (equals_ignoring_ascii_case(unsigned_part, "nan")) return std::numeric_limits<float>::quiet_NaN();

    const std::size_t int_begin = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    const std::size_t int_end = i;
    // Without a dot the fraction stays an empty range at this position, which the tests below
    // treat as no digits.
    std::size_t frac_begin = i;
    std::size_t frac_end = i;
    if (i < text.size() && text[i] == '.') {
        frac_begin = ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
        frac_end = i;
    }
    if (int_end == int_begin && frac_end == frac_begin) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exp_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
        const std::size_t exp_begin = i;
        while (i < text.size() && is_digit(text[i])) {
            // Growth stops at a thousand million, so the largest value stored is 9999999999. That
            // fits 64 bits and is still far beyond the range of a float, however many digits
            // follow.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (i == exp_begin) return std::nullopt;
        if (exp_negative) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    // The power of ten of the first significant digit tells overflow from underflow below.
    std::optional<std::int64_t> magnitude;
    // For "1200" the first digit that is not zero has three digits after it, so the magnitude is
    // 3. An exponent is added on top: "1200e2" gives 5.
    for (std::size_t k = int_begin; k < int_end && !magnitude; ++k)
        if (text[k] != '0') magnitude = exponent + static_cast<std::int64_t>(int_end - k - 1);
    // Reached without a result when the whole part is empty or all zeros. In "0.005" the 5 is the
    // third digit after the dot, so the magnitude is -3.
    for (std::size_t k = frac_begin; k < frac_end && !magnitude; ++k)
        if (text[k] != '0') magnitude = exponent - static_cast<std::int64_t>(k - frac_begin + 1);
    // All digits are zero, so the exponent does not matter: "0e999" is plain zero, with its sign
    // kept.
    if (!magnitude) return negative ? -0.0f : 0.0f;

    float value = 0.0f;
    const char* first = text.data() + int_begin;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars reports too large and too small with the same code and leaves `value` unchanged.
    // "1e50" has magnitude 50 and becomes infinity, "1e-60" has -60 and becomes zero.
    if (ec == std::errc::result_out_of_range) {
        value = *magnitude >= 0 ? inf : 0.0f;
    } else if (ec != std::errc() || ptr != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// A number outside the range is moved to the nearer end, infinities included: for win_w, "100"
// gives 800 and "inf" gives 3840. The fallback is returned as it is, without being held to the
// range.
float setting_number(const SettingsMap& map, std::string_view key, float fallback, float lo, float hi) {
    const std::string* text = find(map, key);
    if (!text) return fallback;
    const std::optional<float> v = parse_setting_number(*text);
    // A not-a-number is a number text but no usable value: it takes the default.
    if (!v || std::isnan(*v)) return fallback;
    if (*v < lo) return lo;
    if (*v > hi) return hi;
    return *v;
}

// Unlike setting_number, a value that is too large is not moved to the limit: "300" gives the
// fallback, and so does "-1".
std::uint8_t setting_u8(const SettingsMap& map, std::string_view key, std::uint8_t fallback) {
    const std::string* text = find(map, key);
    if (!text) return fallback;
    const auto v = parse_plain_unsigned(*text, 255);
    return v ? static_cast<std::uint8_t>(*v) : fallback;
}

std::uint16_t setting_count(const SettingsMap& map, std::string_view key) {
    const std::string* text = find(map, key);
    if (!text) return 1;
    // Parsed with a limit above 99 so that a moderate excess can be lowered: "250" gives 99, but
    // "70000" is unusable and gives 1, as "0" does.
    const auto v = parse_plain_unsigned(*text, 65535);
    if (!v || *v == 0) return 1;
    return static_cast<std::uint16_t>(*v > 99 ? 99 : *v);
}

// The words must match exactly in lower case; "True" or "1" gives the fallback.
bool setting_bool(const SettingsMap& map, std::string_view key, bool fallback) {
    const std::string* text = find(map, key);
    if (!text) return fallback;
    if (*text == "true") return true;
    if (*text == "false") return false;
    return fallback;
}

namespace {

// The words of the two settings that name a choice; any other word reads as the default.
template <typename E>
struct Word {
    E value;
    std::string_view text;
};
// These words are stored in users' files, so changing one makes existing files read as the
// default. The first entry is also what settings_text writes for a value that is not listed.
constexpr Word<MosaicLevel> kMosaicWords[] = {
    {MosaicLevel::Weak, "weak"}, {MosaicLevel::Medium, "medium"}, {MosaicLevel::Strong, "strong"}};
constexpr Word<PrintSizeMode> kSizeModeWords[] = {
    {PrintSizeMode::Fit, "fit"}, {PrintSizeMode::ActualSize, "original"}, {PrintSizeMode::Custom, "custom"}};

// Returns a reference, so one function serves for reading the field and for setting it. A lambda
// without captures converts to this pointer type.
template <typename T>
using Field = T& (*)(Settings&);

struct FlagKey {
    Field<bool> field;
};
struct ByteKey {
    Field<std::uint8_t> field;
};
struct NumberKey {  // held to lo..hi when read, written with `decimals` places
    Field<float> field;
    float lo;
    float hi;
    int decimals;
};
struct CountKey {  // 1..99, 1 when missing or unusable
    Field<std::uint16_t> field;
};
// The array reference keeps the number of words in the type. Adding a word therefore means
// changing the count in KeyKind and in the table as well.
template <typename E, std::size_t N>
struct WordKey {
    Field<E> field;
    const Word<E> (&words)[N];
};

using KeyKind = std::variant<FlagKey, ByteKey, NumberKey, CountKey, WordKey<MosaicLevel, 3>, WordKey<PrintSizeMode, 3>>;

// The alternative held in `kind` decides how the value is parsed and how it is written; both
// visitors must handle each alternative.
struct SettingKey {
    std::string_view name;
    KeyKind kind;
};

// Every key of the file, in the order it is written; the defaults are those of `Settings`.
const SettingKey kSettingKeys[] = {
    {"dark_mode", FlagKey{[](Settings& s) -> bool& { return s.dark_mode; }}},
    {"win_w", NumberKey{[](Settings& s) -> float& { return s.win_w; }, 800.0f, 3840.0f, 0}},
    {"win_h", NumberKey{[](Settings& s) -> float& { return s.win_h; }, 550.0f, 2160.0f, 0}},
    {"color_r", ByteKey{[](Settings& s) -> std::uint8_t& { return s.color_r; }}},
    {"color_g", ByteKey{[](Settings& s) -> std::uint8_t& { return s.color_g; }}},
    {"color_b", ByteKey{[](Settings& s) -> std::uint8_t& { return s.color_b; }}},
    {"stroke_width", NumberKey{[](Settings& s) -> float& { return s.stroke_width; }, 1.0f, 36.0f, 1}},
    {"memo_font_size", NumberKey{[](Settings& s) -> float& { return s.memo_font_size; }, 12.0f, 72.0f, 1}},
    {"mosaic_level", WordKey<MosaicLevel, 3>{[](Settings& s) -> MosaicLevel& { return s.mosaic_level; }, kMosaicWords}},
    {"stamp_radius", NumberKey{[](Settings& s) -> float& { return s.stamp_radius; }, 5.0f, 120.0f, 1}},
    {"stamp_softness", NumberKey{[](Settings& s) -> float& { return s.stamp_softness; }, 0.0f, 0.85f, 2}},
    {"print_copies", CountKey{[](Settings& s) -> std::uint16_t& { return s.print.copies; }}},
    {"print_size_mode",
     WordKey<PrintSizeMode, 3>{[](Settings& s) -> PrintSizeMode& { return s.print.size_mode; }, kSizeModeWords}},
    {"print_custom_percent", NumberKey{[](Settings& s) -> float& { return s.print.custom_percent; }, 10.0f, 300.0f, 1}},
    {"print_center_h", FlagKey{[](Settings& s) -> bool& { return s.print.center_h; }}},
    {"print_center_v", FlagKey{[](Settings& s) -> bool& { return s.print.center_v; }}},
    {"print_margin_l", NumberKey{[](Settings& s) -> float& { return s.print.margin_l; }, 0.0f, 80.0f, 1}},
    {"print_margin_r", NumberKey{[](Settings& s) -> float& { return s.print.margin_r; }, 0.0f, 80.0f, 1}},
    {"print_margin_t", NumberKey{[](Settings& s) -> float& { return s.print.margin_t; }, 0.0f, 80.0f, 1}},
    {"print_margin_b", NumberKey{[](Settings& s) -> float& { return s.print.margin_b; }, 0.0f, 80.0f, 1}},
    {"print_grayscale", FlagKey{[](Settings& s) -> bool& { return s.print.grayscale; }}},
    {"print_draw_border", FlagKey{[](Settings& s) -> bool& { return s.print.draw_border; }}},
};

// Joins several lambdas into one visitor for std::visit. A lambda for an exact key type wins over
// the generic one, which is left to take both WordKey types.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

// The values the file keeps, as the state holds them now.
Settings settings_of(const AppState& state) {
    // A new setting needs a line here and one in make_app_state besides its table entry; without
    // them it is written with its default or read without effect.
    Settings s;
    s.win_w = state.window_size.x;
    s.win_h = state.window_size.y;
    s.color_r = state.color.r;
    s.color_g = state.color.g;
    s.color_b = state.color.b;
    s.stroke_width = state.stroke_width;
    s.memo_font_size = state.memo_font_size;
    s.stamp_radius = state.stamp_radius;
    s.stamp_softness = state.stamp_softness;
    s.mosaic_level = state.mosaic_level;
    s.dark_mode = state.dark_mode;
    s.print = state.print;
    return s;
}

}  // namespace

Settings settings_from_map(const SettingsMap& map) {
    // Starts from the defaults, and the flag, byte and number keys pass the field's present value
    // as the fallback, so a missing key leaves it untouched. Counts fall back to 1 instead.
    Settings s;
    for (const SettingKey& key : kSettingKeys) {
        std::visit(Overloaded{
                       [&](const FlagKey& k) { k.field(s) = setting_bool(map, key.name, k.field(s)); },
                       [&](const ByteKey& k) { k.field(s) = setting_u8(map, key.name, k.field(s)); },
                       [&](const NumberKey& k) { k.field(s) = setting_number(map, key.name, k.field(s), k.lo, k.hi); },
                       [&](const CountKey& k) { k.field(s) = setting_count(map, key.name); },
                       [&](const auto& k) {  // a word
                           // A missing or unknown word matches nothing and leaves the default in
                           // place.
                           if (const std::string* text = find(map, key.name))
                               for (const auto& w : k.words)
                                   if (w.text == *text) k.field(s) = w.value;
                       },
                   },
                   key.kind);
    }
    // The orientation has no key in the file, so each load starts with portrait.
    s.print.portrait = true;
    return s;
}

Settings load_settings() {
    const std::optional<std::string> text = read_settings_text(settings_file_candidates());
    if (!text) return Settings{};
    return settings_from_map(parse_settings_text(*text));
}

std::string format_setting_number(float value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (decimals < 0) decimals = 0;
    // The exact decimal expansion of the float (no float has more than 149 fraction digits),
    // then rounded by hand so halves go away from zero.
    char buf[256];
    // The buffer is large enough: the largest float has 39 digits before the dot, and with the dot
    // and 150 places that makes 190 characters.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, 150);
    std::string digits(buf, r.ptr);
    const std::size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // Padded so that the digit after the last kept one exists, since that digit decides the
    // rounding.
    frac.resize(std::max<std::size_t>(frac.size(), static_cast<std::size_t>(decimals) + 1), '0');
    // The kept digits are cut, not rounded, so this one digit suffices: 2.25 with one place keeps
    // "22", sees a 5 and becomes 2.3.
    const bool round_up = frac[static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = whole + frac.substr(0, static_cast<std::size_t>(decimals));
    // Adds one to the last kept digit and carries through nines. 9.96 with one place keeps "99",
    // which turns into "00" and gets a 1 in front: "100", written as "10.0".
    if (round_up) {
        std::size_t k = kept.size();
        while (k > 0) {
            --k;
            if (kept[k] == '9') {
                kept[k] = '0';
            } else {
                ++kept[k];
                break;
            }
            if (k == 0) kept.insert(kept.begin(), '1');
        }
    }
    // Counted from the end, because the carry may have made the whole part one digit longer.
    const std::size_t whole_len = kept.size() - static_cast<std::size_t>(decimals);
    std::string out = kept.substr(0, whole_len);
    if (decimals > 0) out += "." + kept.substr(whole_len);
    // A negative value that rounds to zero loses its sign: -0.04 with one place gives "0.0".
    const bool all_zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !all_zero) out.insert(out.begin(), '-');
    return out;
}

std::string settings_text(const AppState& state) {
    // Not const, because the field functions take a Settings they could change.
    Settings values = settings_of(state);
    std::string out;
    out.reserve(512);
    for (const SettingKey& key : kSettingKeys) {
        // The visitor's branches must all return std::string, as std::visit needs one result type.
        // to_string promotes a byte to int, so a colour part comes out as digits and not as a
        // character.
        const std::string value = std::visit(
            Overloaded{
                [&](const FlagKey& k) { return std::string(k.field(values) ? "true" : "false"); },
                [&](const ByteKey& k) { return std::to_string(k.field(values)); },
                [&](const NumberKey& k) { return format_setting_number(k.field(values), k.decimals); },
                [&](const CountKey& k) { return std::to_string(k.field(values)); },
                [&](const auto& k) {  // a word
                    const auto v = k.field(values);
                    for (const auto& w : k.words)
                        if (w.value == v) return std::string(w.text);
                    return std::string(k.words[0].text);
                },
            },
            key.kind);
        append_line(out, key.name, value);
    }
    return out;
}

// Tries the candidates in order and stops at the first successful write. The result is the
// candidate's own path, even when a link led to another file; none means that no candidate could
// be written.
std::optional<std::filesystem::path> write_settings_text(const std::vector<std::filesystem::path>& candidates,
                                                         std::string_view text) {
    for (const auto& candidate : candidates) {
        std::error_code ec;
        // A link is followed, so the file it names is replaced and the link stays.
        std::filesystem::path target = candidate;
        if (std::filesystem::is_symlink(candidate, ec)) {
            // The weak form also resolves a link whose final file does not exist yet.
            std::filesystem::path real = std::filesystem::weakly_canonical(candidate, ec);
            if (!ec) target = std::move(real);
        }
        // An error here is not examined: if the folder is still missing, the write fails and the
        // next candidate gets its turn.
        if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
        if (!keep_unread_settings(target)) continue;
        if (write_file(target, text)) return candidate;
    }
    return std::nullopt;
}

// Uses the same candidate list as load_settings. The outcome is not passed on to the caller.
void save_settings(const AppState& state) { write_settings_text(settings_file_candidates(), settings_text(state)); }

AppState make_app_state(const Settings& settings, std::shared_ptr<const FontFace> memo_font) {
    AppState s;
    s.window_size = {settings.win_w, settings.win_h};
    // The file stores no opacity, so the colour starts fully opaque.
    s.color = {settings.color_r, settings.color_g, settings.color_b, 255};
    s.stroke_width = settings.stroke_width;
    s.memo_font_size = settings.memo_font_size;
    s.stamp_radius = settings.stamp_radius;
    s.stamp_softness = settings.stamp_softness;
    s.mosaic_level = settings.mosaic_level;
    s.dark_mode = settings.dark_mode;
    s.print = settings.print;
    s.print.portrait = true;
    s.memo_font = std::move(memo_font);
    // Each new state gets a cache of its own, so later code finds an empty one and not a null
    // pointer.
    s.preload_cache = std::make_shared<PreloadCache>();
    return s;
}

}  // namespace pelmora
