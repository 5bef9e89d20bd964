// Burning a text memo into pixels: the optional yellow note box, then the memo's lines of text
// laid out by the program itself (one glyph per character, advances and pair kerning).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/annotation.h"
#include "base/picture.h"
#include "document/font_face.h"

namespace pelmora {

// The memo's lines: split at every line feed, a carriage return right before a line feed going
// with it; a trailing line feed ends the last line and starts no new one. An empty text has none.
std::vector<std::string_view> split_memo_lines(std::string_view text);

// The characters (Unicode scalar values) of UTF-8 text; a byte that starts no valid sequence
// counts as one replacement character.
std::u32string decode_utf8(std::string_view text);

// The colours of the note box: a one-pixel ring around a translucent yellow fill.
inline constexpr Color kNoteRing{210, 180, 60, 235};
inline constexpr Color kNoteFill{255, 249, 196, 225};

// Where the memo's parts go, in picture pixels.
struct MemoLayout {
    std::size_t lines = 0;
    float scale = 0.0f;        // picture pixels per font unit
    float line_height = 0.0f;  // distance between baselines
    float width = 0.0f;        // widest line
    float pad = 0.0f;          // note box margin around the text block
    // The note box, all four edges inclusive; empty when left > right or top > bottom.
    std::int32_t box_left = 0, box_top = 0, box_right = -1, box_bottom = -1;
};
MemoLayout layout_memo(const TextMemoMark& memo, const FontFace& face);

// Blends one rasterised glyph into the picture: each pixel with colour alpha round(A·coverage).
void blend_glyph_coverage(RgbaImage& img, const GlyphCoverage& glyph, Color color);

// Draws the memo (note box when asked for, then its text) into the picture.
void draw_text_memo(RgbaImage& img, const TextMemoMark& memo, const FontFace& face);

}  // namespace pelmora
