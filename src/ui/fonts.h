// The interface's fonts: the system font baked into ImGui's atlas at a few sizes, with only the
// characters that are shown. The fixed texts' characters are baked at start; every other
// character (file names, status texts, typed text) is added when it first appears, and the
// atlas is rebuilt between frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace pelmora {

// True when the bytes hold a TrueType/OpenType face (face 0 of a collection) that the atlas
// builder can use; anything else must never reach ImGui.
bool font_bytes_usable(const std::vector<std::uint8_t>& bytes);

// Reads the candidates in order and returns the first that reads and is a usable face.
struct FoundFont {
    std::filesystem::path path;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};
std::optional<FoundFont> find_font(const std::vector<std::filesystem::path>& candidates);

// The system font candidates, in order: on Windows the three system fonts; on Linux the Nanum
// fonts and then Noto Sans CJK.
std::vector<std::filesystem::path> system_font_candidates();
// The bold face that belongs with the regular one, when there is one.
std::vector<std::filesystem::path> bold_font_candidates();

// Sizes baked into the atlas; other sizes draw the nearest baked size scaled.
inline constexpr float kBodyTextSize = 14.0f;
// The interface's largest text. Text drawn larger (memos at a high zoom) comes from a second set
// of large sizes, baked only with the characters that have been shown that large.
inline constexpr float kLargestUiTextSize = 19.0f;

struct UiFonts {
    std::shared_ptr<const std::vector<std::uint8_t>> regular;  // none: ImGui's own font serves
    std::shared_ptr<const std::vector<std::uint8_t>> bold;
    std::set<char32_t> glyphs;  // every character baked (beyond printable ASCII)
    std::set<char32_t> large_glyphs;  // every character baked at the large sizes (beyond ASCII)
    bool large_needed = false;        // some text was drawn large: bake the large sizes
    bool dirty = true;          // the atlas must be rebuilt before the next frame
    struct Baked {
        float size;
        bool bold;
        ImFont* font;
        bool large = false;  // one of the large sizes, with only the large glyphs
    };
    std::vector<Baked> baked;
};

// The characters of every fixed text of the program (generated from the sources at build time).
const std::vector<char32_t>& fixed_text_glyphs();

// Starts the set with the fixed texts' characters.
UiFonts make_ui_fonts(std::shared_ptr<const std::vector<std::uint8_t>> regular,
                      std::shared_ptr<const std::vector<std::uint8_t>> bold);
// Adds the characters of a text that is shown; returns true when any was new (the atlas is then
// dirty). Characters the font lacks are still added once, so they do not cause rebuilds again.
bool note_text(UiFonts& fonts, std::string_view utf8);
// The same for text drawn larger than the interface's sizes.
bool note_large_text(UiFonts& fonts, std::string_view utf8);
// Rebuilds the atlas (the renderer must upload its texture again afterwards).
void build_font_atlas(UiFonts& fonts, ImFontAtlas& atlas);

// The baked font closest to `size` (preferring a larger one), and the scale to draw it at.
struct FontChoice {
    ImFont* font = nullptr;
    float scale = 1.0f;
};
FontChoice choose_font(const UiFonts& fonts, float size, bool bold);
// For text above the interface's sizes: the nearest large size when any is baked, else as
// `choose_font`. Only for texts that went through `note_large_text`.
FontChoice choose_large_font(const UiFonts& fonts, float size);

// The fonts in use by the running program (set by start-up), for the interface code.
UiFonts* current_ui_fonts();
void set_current_ui_fonts(UiFonts* fonts);

// Pushes the font for a size (and bold) onto ImGui's stack; pop with `pop_ui_font`.
void push_ui_font(float size, bool bold = false);
void pop_ui_font();

}  // namespace pelmora
