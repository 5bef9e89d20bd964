// The face that memo text is burned in with: a TrueType or OpenType face parsed from font bytes
// that it owns (a collection gives its first face). It answers what the memo text step asks of a
// font: line metrics, the glyph of a character, advances, pair kerning and the area coverage of
// an unhinted glyph outline at a size and origin.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "base/geometry.h"

namespace pelmora {

// Line metrics in font units; the descender is negative below the baseline.
struct FontMetrics {
    std::int16_t ascender = 0;
    std::int16_t descender = 0;
    std::int16_t line_gap = 0;
};

// One rasterised glyph: its whole-pixel box in picture pixels and, for each pixel of the part of
// the box that was asked for, the covered area of the pixel square (0 none, 255 full), row by row.
struct GlyphCoverage {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> coverage;  // width * height
};

// A pixel rectangle, left and top included, right and bottom excluded.
struct PixelRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};

struct FontFace {
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Typographic metrics of the OS/2 table when it is version 4 or later and asks for them
    // (bit 7 of its selection flags); otherwise those of the horizontal header, with the OS/2
    // values standing in for any that the header leaves at 0.
    const FontMetrics& metrics() const { return metrics_; }

    // The glyph of a character from the face's Unicode map; 0 (the missing-glyph shape) when the
    // character is not mapped.
    std::uint32_t glyph_index(char32_t ch) const;
    // Horizontal advance in font units; 0 when the face gives none.
    std::uint16_t advance(std::uint32_t glyph) const;
    // Horizontal pair kerning in font units from the face's `kern` table only; 0 without it.
    std::int16_t kerning(std::uint32_t left, std::uint32_t right) const;
    bool has_kern_table() const { return has_kerning_; }

    // Rasterises the unhinted outline of `glyph`, scaled by `scale` pixels per font unit, with its
    // origin (on the baseline) at `origin` and y pointing down. Only the part of the glyph's
    // whole-pixel box inside `clip` is returned. False for a glyph without an outline, a box
    // outside the clip, or a size too large to raster safely.
    bool rasterize(std::uint32_t glyph, float scale, Vec2 origin, PixelRect clip, GlyphCoverage& out) const;

private:
    struct Impl;
    FontFace() = default;
    friend std::shared_ptr<const FontFace> load_shared_font_face(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

    std::unique_ptr<Impl> impl_;
    FontMetrics metrics_;
    bool has_kerning_ = false;
    mutable std::mutex mutex_;  // the parser keeps per-face scratch state
};

// Parses the font bytes (face 0 of a collection); none when they hold no usable scalable face.
std::shared_ptr<const FontFace> load_font_face(std::vector<std::uint8_t> bytes);
// The same reading from bytes that others read too (the interface's fonts): they are shared, not
// copied.
std::shared_ptr<const FontFace> load_shared_font_face(std::shared_ptr<const std::vector<std::uint8_t>> bytes);

// True when `load_font_face` would accept the bytes and the face also has a Unicode map with a
// glyph for plain letters ('A'), as text layout needs. The parser checks every table it reads
// against the end of the bytes, so damaged or truncated bytes are simply refused.
bool font_bytes_usable(std::span<const std::uint8_t> bytes);

}  // namespace pelmora
