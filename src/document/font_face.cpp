/*
 * Opens a scalable font from memory with FreeType and serves its metrics, glyph indices, advances,
 * kerning and anti-aliased glyph coverage. Loading reads the metrics and the kerning flag once;
 * later queries use the same open face. They take a mutex because the face has a single glyph
 * slot, which each load overwrites. Metrics, advances and kerning are in font units, and only
 * `rasterize` applies a scale, in pixels per font unit.
 */
#include "document/font_face.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "base/numeric.h"

namespace pelmora {

namespace {

// A parser with at most one face open, both closed when it goes.
struct FtParser {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FtParser() = default;
    // A copy would close the same handles a second time.
    FtParser(const FtParser&) = delete;
    FtParser& operator=(const FtParser&) = delete;
    ~FtParser() {
        // The face goes first: closing the library also frees its faces, so the other order would
        // release the face twice.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

}  // namespace

struct FontFace::Impl {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // the face reads from these for its whole life
    // Declared after `bytes` so that it is destroyed first, while the memory the face reads from
    // still exists.
    FtParser ft;
};

// Defined here because destroying the `Impl` needs its complete type.
FontFace::~FontFace() = default;

namespace {

// Saturates instead of wrapping: 40000 becomes 32767, not -25536.
std::int16_t to_i16(long v) {
    return static_cast<std::int16_t>(std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(),
                                                      std::numeric_limits<std::int16_t>::max()));
}

// Picks the vertical metrics: the OS/2 typographic values when the font asks for them, else those
// of hhea, with zero fields filled from OS/2.
FontMetrics read_metrics(FT_Face face) {
    FontMetrics m;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // FreeType reports version 0xFFFF when the font has no OS/2 table.
    const bool os2_ok = os2 && os2->version != 0xFFFFu;
    // Bit 7 of `fsSelection` is the font's request to use its typographic metrics, defined from
    // table version 4 on.
    if (os2_ok && os2->version >= 4 && (os2->fsSelection & (1u << 7))) {
        m.ascender = to_i16(os2->sTypoAscender);
        m.descender = to_i16(os2->sTypoDescender);
        m.line_gap = to_i16(os2->sTypoLineGap);
        return m;
    }
    if (!hhea) {  // not an sfnt face: the parser's own values
        m.ascender = to_i16(face->ascender);
        m.descender = to_i16(face->descender);
        // The descender is negative, so a height of 1200 with 900 and -250 leaves a gap of 50.
        m.line_gap = to_i16(face->height - (face->ascender - face->descender));
        return m;
    }
    m.ascender = to_i16(hhea->Ascender);
    m.descender = to_i16(hhea->Descender);
    m.line_gap = to_i16(hhea->Line_Gap);
    // Each field is filled on its own, so a valid ascender stays even when the descender has to
    // come from OS/2.
    if (os2_ok) {
        if (m.ascender == 0) {
            m.ascender = to_i16(os2->sTypoAscender);
            if (m.ascender == 0) m.ascender = to_i16(os2->usWinAscent);
        }
        if (m.descender == 0) {
            m.descender = to_i16(os2->sTypoDescender);
            // `usWinDescent` counts downwards as a positive number, so 200 becomes a descender of
            // -200.
            if (m.descender == 0) m.descender = to_i16(-static_cast<long>(os2->usWinDescent));
        }
        if (m.line_gap == 0) m.line_gap = to_i16(os2->sTypoLineGap);
    }
    return m;
}

// Opens face 0 of the bytes into a fresh parser; false when they hold no scalable face. The
// bytes must outlive the face.
bool open_face(std::span<const std::uint8_t> bytes, FtParser& ft) {
    // `FT_Long` can be 32 bits wide, so the size is checked before the cast below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<FT_Long>::max())) return false;
    // On a failure from here on, whatever was opened stays in `ft` and is closed by its
    // destructor.
    if (FT_Init_FreeType(&ft.library) != 0) return false;
    if (FT_New_Memory_Face(ft.library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &ft.face) != 0) return false;
    return FT_IS_SCALABLE(ft.face) && ft.face->units_per_EM != 0;
}

}  // namespace

// Stricter than loading: the font must also have a Unicode map and a glyph for 'A', index 0
// meaning a missing glyph. The face is temporary, so the bytes are needed only during the call.
bool font_bytes_usable(std::span<const std::uint8_t> bytes) {
    FtParser ft;
    if (!open_face(bytes, ft)) return false;
    if (FT_Select_Charmap(ft.face, FT_ENCODING_UNICODE) != 0) return false;
    return FT_Get_Char_Index(ft.face, 'A') != 0;
}

std::shared_ptr<const FontFace> load_font_face(std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    return load_shared_font_face(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

std::shared_ptr<const FontFace> load_shared_font_face(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
    if (!bytes || bytes->empty()) return nullptr;
    std::shared_ptr<FontFace> f(new FontFace());
    f->impl_ = std::make_unique<FontFace::Impl>();
    FontFace::Impl& impl = *f->impl_;
    impl.bytes = std::move(bytes);
    // Opened from the stored bytes, since the parameter has been moved from. The vector must not
    // change afterwards, as the face points into it.
    if (!open_face(*impl.bytes, impl.ft)) return nullptr;
    FT_Select_Charmap(impl.ft.face, FT_ENCODING_UNICODE);  // keeps the face's own map when it has none
    f->metrics_ = read_metrics(impl.ft.face);
    f->has_kerning_ = FT_HAS_KERNING(impl.ft.face);
    return f;
}

std::uint32_t FontFace::glyph_index(char32_t ch) const {
    std::lock_guard lock(mutex_);
    // Gives 0, the missing glyph, for a character the map does not hold.
    return FT_Get_Char_Index(impl_->ft.face, static_cast<FT_ULong>(ch));
}

std::uint16_t FontFace::advance(std::uint32_t glyph) const {
    std::lock_guard lock(mutex_);
    FT_Fixed adv = 0;
    // Unscaled loading makes the advance plain font units, not 16.16 pixels. A failure counts as
    // no advance.
    if (FT_Get_Advance(impl_->ft.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv) != 0) return 0;
    return static_cast<std::uint16_t>(std::clamp<FT_Fixed>(adv, 0, 0xFFFF));
}

std::int16_t FontFace::kerning(std::uint32_t left, std::uint32_t right) const {
    if (!has_kerning_) return 0;
    std::lock_guard lock(mutex_);
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(impl_->ft.face, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return to_i16(k.x);
}

// Scales the outline, clips its box to `clip` and renders only that part. False with an empty
// `out` means nothing to draw: a blank glyph such as a space, a box outside the clip, or a
// failure.
bool FontFace::rasterize(std::uint32_t glyph, float scale, Vec2 origin, PixelRect clip, GlyphCoverage& out) const {
    out = GlyphCoverage{};
    if (!std::isfinite(scale) || !(scale > 0.0f) || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return false;
    std::lock_guard lock(mutex_);
    FT_Face face = impl_->ft.face;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return false;
    FT_Outline& outline = slot->outline;

    // The whole-pixel box of the placed outline (font units have y up, the picture y down).
    FT_BBox cbox;
    // The control box also encloses off-curve points, so it may be larger than the drawn shape but
    // never cuts it.
    FT_Outline_Get_CBox(&outline, &cbox);
    const double s = scale;
    const double x_min = origin.x + cbox.xMin * s, x_max = origin.x + cbox.xMax * s;
    // The flip makes `yMax` the top: with origin 20, scale 0.01 and y from -200 to 700, the box
    // runs from 13 to 22.
    const double y_min = origin.y - cbox.yMax * s, y_max = origin.y - cbox.yMin * s;
    // Beyond this size the rasteriser's fixed-point coordinates could overflow.
    constexpr double kLimit = 1 << 20;
    // Written as negated comparisons so that a NaN is refused too.
    if (!(x_max - x_min <= kLimit) || !(y_max - y_min <= kLimit)) return false;
    const std::int64_t left = floor_to<std::int64_t>(x_min), top = floor_to<std::int64_t>(y_min);
    const std::int64_t right = ceil_to<std::int64_t>(x_max), bottom = ceil_to<std::int64_t>(y_max);
    const std::int64_t cl = std::max(left, clip.left), ct = std::max(top, clip.top);
    const std::int64_t cr = std::min(right, clip.right), cb = std::min(bottom, clip.bottom);
    if (cl >= cr || ct >= cb) return false;

    // Place the outline in the bitmap of the clipped box: x from its left edge, y up from its
    // bottom edge, in 1/64 pixel.
    const double ox = origin.x - static_cast<double>(cl);
    // In the same example, unclipped, `cb` is 22 and `oy` is 2, so y -200 lands at 0 and y 700 at
    // 9 pixels, or 576 units.
    const double oy = static_cast<double>(cb) - origin.y;
    for (int i = 0; i < static_cast<int>(outline.n_points); ++i) {
        // Changes the points in the face's own slot, so the lock must last until rendering is
        // done; the next glyph load replaces them.
        FT_Vector& p = outline.points[i];
        p.x = static_cast<FT_Pos>(std::llround((ox + p.x * s) * 64.0));
        p.y = static_cast<FT_Pos>(std::llround((oy + p.y * s) * 64.0));
    }

    out.left = cl;
    out.top = ct;
    out.width = static_cast<std::uint32_t>(cr - cl);
    out.height = static_cast<std::uint32_t>(cb - ct);
    // Starts at zero because the rasteriser only writes where the outline covers.
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    FT_Bitmap bitmap{};
    bitmap.rows = out.height;
    bitmap.width = out.width;
    // A positive pitch puts the top row first in the buffer, matching `out.top`.
    bitmap.pitch = static_cast<int>(out.width);
    bitmap.buffer = out.coverage.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(impl_->ft.library, &outline, &bitmap) != 0) {
        out = GlyphCoverage{};
        return false;
    }
    return true;
}

}  // namespace pelmora
