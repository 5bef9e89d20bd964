// The settings file `pelmora.ini`: 22 lines of key=value, read once before the window opens and
// written on a close, the Exit action, the theme switch and right before printing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"

namespace pelmora {

struct Settings {
    float win_w = 1280.0f;
    float win_h = 820.0f;
    std::uint8_t color_r = 235;
    std::uint8_t color_g = 45;
    std::uint8_t color_b = 45;
    float stroke_width = 4.0f;
    float memo_font_size = 26.0f;
    float stamp_radius = 22.0f;
    float stamp_softness = 0.45f;
    MosaicLevel mosaic_level = MosaicLevel::Medium;
    bool dark_mode = false;
    PrintSettings print;  // `portrait` true
    friend bool operator==(const Settings&, const Settings&) = default;
};

using SettingsMap = std::map<std::string, std::string, std::less<>>;

// Where the file is read from and written to, in order: beside the executable, then the
// per-user folder. Worked out afresh on every read and write.
std::vector<std::filesystem::path> settings_file_candidates();
// The same from given parts: the executable's path and the per-user settings folder.
std::vector<std::filesystem::path> settings_file_candidates(const std::optional<std::filesystem::path>& executable,
                                                            const std::optional<std::filesystem::path>& user_folder);

// A settings file's content as UTF-8 text: a UTF-8 byte-order mark is dropped, UTF-16 (with its
// mark, or without one when the first character is ASCII) is converted, and a line that is not
// well-formed is left out. Only the first 16 MiB are read. `complete` is false when anything of
// the file was left out.
struct SettingsFileText {
    std::string text;
    bool complete = true;
};
SettingsFileText decode_settings_bytes(std::string_view bytes);
// None when the file is missing or cannot be read.
std::optional<SettingsFileText> read_settings_file(const std::filesystem::path& path);
// The text of the first candidate that can be read.
std::optional<std::string> read_settings_text(const std::vector<std::filesystem::path>& candidates);
SettingsMap parse_settings_text(std::string_view text);
Settings settings_from_map(const SettingsMap& map);
std::uint8_t setting_u8(const SettingsMap& map, std::string_view key, std::uint8_t fallback);
bool setting_bool(const SettingsMap& map, std::string_view key, bool fallback);
// A decimal number (sign, digits, fraction, exponent, or inf/infinity in any case), clamped into
// lo..hi; anything else, and a not-a-number, gives the fallback.
float setting_number(const SettingsMap& map, std::string_view key, float fallback, float lo, float hi);
// The copy count: "+"? digits up to 65535, else 1; then 0 gives 1 and above 99 gives 99.
std::uint16_t setting_count(const SettingsMap& map, std::string_view key);
// The number text rule alone: the value, or none when the text is not a number ("nan" is one).
std::optional<float> parse_setting_number(std::string_view text);
// Fixed-point text with `decimals` places, halves rounded away from zero ("4.0", "1280").
std::string format_setting_number(float value, int decimals);

Settings load_settings();  // candidates, text, parse, keys

std::string settings_text(const AppState& state);  // the 22 lines
// Writes the text to the first candidate that takes it; returns the path written, if any. A file
// there that could not be read whole and cleanly is first copied to "pelmora.ini.bak" beside it
// (and is not replaced when that copy fails).
std::optional<std::filesystem::path> write_settings_text(const std::vector<std::filesystem::path>& candidates,
                                                         std::string_view text);
void save_settings(const AppState& state);

// The start values of a new run: the settings' values, the memo face and a new empty cache.
AppState make_app_state(const Settings& settings, std::shared_ptr<const FontFace> memo_font);

}  // namespace pelmora
