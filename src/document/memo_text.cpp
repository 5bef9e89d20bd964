/*
 * Turns memo text into blended pixels. The text is split into lines and decoded to characters, the
 * layout measures them with the face's advances and kerning, and drawing paints the note box and
 * then walks the same lines again, placing each glyph at a moving pen. Measuring and drawing must
 * advance the pen by the same rules, or the box no longer fits the text.
 */
#include "document/memo_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "base/utf8.h"
#include "document/raster.h"

namespace pelmora {

// The returned views point into the given text, which must outlive them.
std::vector<std::string_view> split_memo_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        std::size_t end = lf;
        // The check against start keeps an empty line from looking at the byte before it.
        // "a\r\n\nb" gives "a", "" and "b".
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = lf + 1;
    }
    return lines;
}

std::u32string decode_utf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t start = i;
        if (const auto c = next_utf8(s, i)) {
            out.push_back(*c);
        } else {
            out.push_back(U'\uFFFD');  // for the first byte alone; the next one starts afresh
            // Going back to one byte past the start guarantees progress and gives the following
            // bytes their own chance to decode.
            i = start + 1;
        }
    }
    return out;
}

namespace {

// The width of one line: advances plus pair kerning between neighbours.
float line_width(const std::u32string& chars, const FontFace& face, float scale) {
    float pen = 0.0f;
    std::uint32_t prev = 0;
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const std::uint32_t g = face.glyph_index(chars[k]);
        if (k > 0) pen += scale * static_cast<float>(face.kerning(prev, g));
        pen += scale * static_cast<float>(face.advance(g));
        prev = g;
    }
    return pen;
}

}  // namespace

MemoLayout layout_memo(const TextMemoMark& memo, const FontFace& face) {
    MemoLayout l;
    const float S = memo.font_size;
    const FontMetrics& m = face.metrics();
    const float asc = m.ascender, desc = m.descender, gap = m.line_gap;
    // The full ascender-to-descender height maps to the font size: with 800, -200 and size 20 the
    // scale is 0.02. Equal values give no finite scale, which drawing checks before placing
    // glyphs.
    l.scale = S / (asc - desc);
    l.line_height = nan_max(1.15f * S, asc * l.scale - desc * l.scale + gap * l.scale);
    const auto lines = split_memo_lines(memo.text);
    l.lines = lines.size();
    for (const auto line : lines) l.width = nan_max(l.width, line_width(decode_utf8(line), face, l.scale));
    l.pad = nan_max(0.3f * S, 6.0f);
    const float x = memo.position.x, y = memo.position.y;
    // Left and top round down, right and bottom round up, so the box never cuts into a fractional
    // margin.
    l.box_left = floor_to<std::int32_t>(x - l.pad);
    l.box_top = floor_to<std::int32_t>(y - l.pad);
    l.box_right = ceil_to<std::int32_t>(x + l.width + l.pad);
    l.box_bottom = ceil_to<std::int32_t>(y + static_cast<float>(l.lines) * l.line_height + l.pad);
    return l;
}

void blend_glyph_coverage(RgbaImage& img, const GlyphCoverage& glyph, Color color) {
    for (std::uint32_t k = 0; k < glyph.height; ++k) {
        for (std::uint32_t i = 0; i < glyph.width; ++i) {
            const float c = static_cast<float>(glyph.coverage[static_cast<std::size_t>(k) * glyph.width + i]) / 255.0f;
            const float alpha = round_half_away(static_cast<float>(color.a) * c);
            const auto a = static_cast<std::uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
            if (a == 0) continue;
            const std::int64_t x = glyph.left + i, y = glyph.top + k;
            // Checked in 64 bits before narrowing, since a far-off coordinate could otherwise wrap
            // round into the picture.
            if (x < 0 || y < 0 || x > std::numeric_limits<std::int32_t>::max() || y > std::numeric_limits<std::int32_t>::max())
                continue;
            blend_pixel(img, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), Color{color.r, color.g, color.b, a});
        }
    }
}

void draw_text_memo(RgbaImage& img, const TextMemoMark& memo, const FontFace& face) {
    if (img.empty()) return;
    const MemoLayout l = layout_memo(memo, face);
    // Without lines the layout still has a padded box, so this return also keeps an empty memo
    // from drawing its note.
    if (l.lines == 0) return;

    if (memo.note_background && l.box_left <= l.box_right && l.box_top <= l.box_bottom) {
        // Only the part of the box inside the picture is walked.
        const std::int64_t x0 = std::max<std::int64_t>(l.box_left, 0);
        const std::int64_t x1 = std::min<std::int64_t>(l.box_right, std::int64_t{img.width} - 1);
        const std::int64_t y0 = std::max<std::int64_t>(l.box_top, 0);
        const std::int64_t y1 = std::min<std::int64_t>(l.box_bottom, std::int64_t{img.height} - 1);
        for (std::int64_t y = y0; y <= y1; ++y) {
            // The ring is tested against the unclipped box, so a side outside the picture is not
            // redrawn along the picture's border.
            const bool edge_row = y == l.box_top || y == l.box_bottom;
            for (std::int64_t x = x0; x <= x1; ++x) {
                const bool ring = edge_row || x == l.box_left || x == l.box_right;
                blend_into(img.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), ring ? kNoteRing : kNoteFill);
            }
        }
    }

    // Comes after the note box, so an unusable scale, NaN included, stops only the text.
    if (!std::isfinite(l.scale) || !(l.scale > 0.0f)) return;
    const PixelRect clip{0, 0, img.width, img.height};
    const auto lines = split_memo_lines(memo.text);
    const float asc = face.metrics().ascender;
    GlyphCoverage glyph;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        // The memo's position is the top of the text, not a baseline. At y 100 with a scaled
        // ascender of 16 and line height 23, the second line's baseline is 139.
        const float baseline = memo.position.y + asc * l.scale + static_cast<float>(j) * l.line_height;
        float pen = memo.position.x;
        std::uint32_t prev = 0;
        const std::u32string chars = decode_utf8(lines[j]);
        for (std::size_t k = 0; k < chars.size(); ++k) {
            const std::uint32_t g = face.glyph_index(chars[k]);
            if (k > 0) pen += l.scale * static_cast<float>(face.kerning(prev, g));
            if (face.rasterize(g, l.scale, {pen, baseline}, clip, glyph)) blend_glyph_coverage(img, glyph, memo.color);
            // The pen moves even when nothing was rasterised, so a space or a clipped glyph still
            // takes up its width.
            pen += l.scale * static_cast<float>(face.advance(g));
            prev = g;
        }
    }
}

}  // namespace pelmora
