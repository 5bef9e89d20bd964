// The interface's fonts: the system font (and its bold face, when there is one) added to ImGui
// once at start. Text is drawn at any size; ImGui has FreeType rasterise each character at each
// size the first time it is drawn, so no size or character has to be known in advance.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace pelmora {

// True when the bytes hold a scalable TrueType/OpenType face (face 0 of a collection) with a
// Unicode map and a glyph for plain letters. The bytes are read by FreeType, which checks every
// table against the buffer's end; bytes that fail here never reach ImGui.
bool font_bytes_usable(std::span<const std::uint8_t> bytes);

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

// The interface's body text size, in points.
inline constexpr float kBodyTextSize = 14.0f;

struct UiFonts {
    // The font files' bytes, which ImGui reads glyphs from (it keeps no copy) for as long as the
    // fonts are in use; the memo face reads the regular one too.
    std::shared_ptr<const std::vector<std::uint8_t>> regular;  // none: ImGui's own font serves
    std::shared_ptr<const std::vector<std::uint8_t>> bold;
    ImFont* main = nullptr;    // "malgun", the default font; ImGui's own one without a system font
    ImFont* strong = nullptr;  // the bold face, else `main`
};

// Adds the fonts to the atlas, the main one first (it becomes ImGui's default font at the body
// size). Called once, before the first frame.
void add_ui_fonts(UiFonts& fonts, ImFontAtlas& atlas);

// The fonts in use by the running program (set by start-up), for the interface code.
UiFonts* current_ui_fonts();
void set_current_ui_fonts(UiFonts* fonts);

// The font that draws plain (or strong) text: the current fonts' one, else ImGui's current font.
ImFont* ui_font(bool strong = false);
// Pushes the font for a size (and strong text) onto ImGui's stack; pop with `pop_ui_font`. The
// size is kept exactly, also with a fraction (11.5), where ImGui would round it to whole pixels:
// such text is drawn from the glyphs of the nearest whole size, scaled.
void push_ui_font(float size, bool strong = false);
void pop_ui_font();
// ImGui rounds the size again whenever a window begins or ends (a tooltip shown inside pushed
// text, for one); this sets the size pushed last back.
void keep_ui_font_size();

}  // namespace pelmora
