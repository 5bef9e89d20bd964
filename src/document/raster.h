// Drawing marks into 8-bit RGBA pictures: the blend, thick segments and polylines, the shapes of
// the overlay kinds, the mosaic and clone-stamp brushes, the flatten of every applied mark, and
// the display texture that shows the working picture with its pixel marks.
//
// Marks are burned in with hard edges: a pixel is covered or not, and a covered pixel is blended
// exactly once per mark. Pixel (x, y) stands at the integer point (x, y) of picture coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/annotation.h"
#include "base/geometry.h"
#include "base/picture.h"

namespace pelmora {

struct AppState;
class GuiContext;
struct FontFace;

// Which pixels of a w×h picture one drawing call covers. Stored in 64×64 tiles that are made
// only where something is covered, so a mark costs in proportion to the area it touches, not to
// the size of the picture.
class CoverageMask {
public:
    static constexpr std::uint32_t kTileShift = 6;
    static constexpr std::uint32_t kTileSide = 1u << kTileShift;

    CoverageMask(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t tiles_x() const { return tiles_x_; }
    std::uint32_t tiles_y() const { return tiles_y_; }

    bool covered(std::uint32_t x, std::uint32_t y) const;
    // Covers columns x0..x1 of row y, both inclusive; the caller keeps them inside the picture.
    void cover_span(std::uint32_t y, std::uint32_t x0, std::uint32_t x1);
    // The 64 coverage bits of row y within tile column tx (bit i is column tx·64 + i); 0 where
    // no tile was made.
    std::uint64_t row_bits(std::uint32_t tx, std::uint32_t y) const {
        const auto& t = tiles_[static_cast<std::size_t>(y >> kTileShift) * tiles_x_ + tx];
        return t ? t[y & (kTileSide - 1)] : 0;
    }
    bool has_tile(std::uint32_t tx, std::uint32_t ty) const {
        return tiles_[static_cast<std::size_t>(ty) * tiles_x_ + tx] != nullptr;
    }
    bool empty() const { return made_ == 0; }

    // Calls f(x, y) once for every covered pixel, tile by tile.
    template <typename F>
    void for_each_covered(F&& f) const {
        for (std::uint32_t ty = 0; ty < tiles_y_; ++ty) {
            for (std::uint32_t tx = 0; tx < tiles_x_; ++tx) {
                const auto& t = tiles_[static_cast<std::size_t>(ty) * tiles_x_ + tx];
                if (!t) continue;
                for (std::uint32_t r = 0; r < kTileSide; ++r) {
                    std::uint64_t bits = t[r];
                    while (bits) {
                        const int b = __builtin_ctzll(bits);
                        bits &= bits - 1;
                        f((tx << kTileShift) + static_cast<std::uint32_t>(b), (ty << kTileShift) + r);
                    }
                }
            }
        }
    }

private:
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t tiles_x_ = 0;
    std::uint32_t tiles_y_ = 0;
    std::size_t made_ = 0;
    std::vector<std::unique_ptr<std::uint64_t[]>> tiles_;
};

// Pixels saved before a brush stroke changed them, in rectangular blocks, so the stroke can be
// taken back without redrawing the picture.
struct PixelPatch {
    struct Block {
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
        std::size_t offset = 0;  // into bytes
    };
    std::vector<Block> blocks;
    std::vector<std::uint8_t> bytes;

    // Saves the rectangle (clipped to the picture).
    void save(const RgbaImage& img, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
    // Writes every saved block back.
    void restore(RgbaImage& img) const;
    std::size_t size_bytes() const { return bytes.size() + blocks.size() * sizeof(Block); }
};

// The blend of one colour into one pixel (no bounds check): alpha 0 changes nothing, alpha 255
// overwrites, anything between mixes each channel and makes the pixel opaque.
void blend_into(std::uint8_t* pixel, Color color);
// The blend at (x, y); pixels outside the picture are ignored.
void blend_pixel(RgbaImage& img, std::int32_t x, std::int32_t y, Color color);
// Blends the colour into every covered pixel, once each.
void blend_mask(RgbaImage& img, const CoverageMask& mask, Color color);

// Covers the pixels whose integer point lies within radius (squared-distance test, the circle
// itself included) of the centre. The radius is used as given.
void rasterize_disk(CoverageMask& mask, Vec2 centre, float radius);
// Covers the band of half-width max(r, 0.5) from p0 to p1 as a row of disks, both ends
// included. Disks that cannot reach the picture are skipped before they are stepped through.
void rasterize_segment_mask(CoverageMask& mask, Vec2 p0, Vec2 p1, float r);

// A thick polyline (or a dot for one point) of the full stroke width.
void draw_polyline(RgbaImage& img, std::span<const Vec2> points, Color color, float width);
// The outline of the rectangle with the two corners, in any order.
void draw_rect(RgbaImage& img, Vec2 start, Vec2 end, Color color, float width);
// The outline of the ellipse in the box of the two corners; nothing when both radii are below 1.
void draw_ellipse(RgbaImage& img, Vec2 start, Vec2 end, Color color, float width);
// The five corners of the closed rectangle outline, and the 73 outline points of an ellipse
// (none when both radii are below 1).
std::vector<Vec2> rect_outline(Vec2 start, Vec2 end);
std::vector<Vec2> ellipse_outline(Vec2 start, Vec2 end);
// A shaft from tail to tip with two straight barbs at the tip, blended as one shape.
void draw_arrow(RgbaImage& img, Vec2 tail, Vec2 tip, Color color, float width);
// The two barb ends of an arrow; false when the arrow is shorter than 2 pixels (no head).
bool arrow_barbs(Vec2 tail, Vec2 tip, float width, Vec2& barb1, Vec2& barb2);

// Replaces the pixels under the brush by the average colour of the fixed grid cell they lie in.
// When `before` is given, it receives the pixels the stroke changes, saved right before.
void apply_mosaic_stroke(RgbaImage& img, std::span<const Vec2> points, float radius, std::uint32_t cell_size,
                         PixelPatch* before = nullptr);
// Copies pixels from `offset` (source minus destination, rounded to whole pixels) with a soft
// brush edge. Sources are read as they were before the stroke.
void apply_stamp_stroke(RgbaImage& img, std::span<const Vec2> points, Vec2 offset, float radius, float softness,
                        PixelPatch* before = nullptr);

// Draws one mark of any kind into the picture; a memo needs the face and is left out without.
void draw_annotation(RgbaImage& img, const Annotation& mark, const FontFace* memo_font);

// The working picture (any layout, converted to 8-bit) with every mark drawn in list order. The
// working picture and the marks are not changed.
RgbaImage flatten_annotations(const Picture& working, std::span<const Annotation> edits, const FontFace* memo_font);

// What the last display rebuild drew: the working picture it started from, the pixel marks it
// drew in order, and the pixels that the newest of them changed (as far as they fit a memory
// budget), so that the next rebuild can continue from it or step back.
struct DisplayCache {
    std::weak_ptr<const std::vector<std::uint8_t>> source;  // the working picture's bytes
    std::uint32_t source_width = 0;
    std::uint32_t source_height = 0;
    PixelLayout source_layout = PixelLayout::Rgba;
    SampleType source_sample = SampleType::U8;
    RgbaImage image;                 // the working picture with `marks` drawn
    std::vector<Annotation> marks;   // mosaic and stamp marks drawn, in order
    std::vector<PixelPatch> patches; // patches[k] takes back marks[first_patch + k]
    std::size_t first_patch = 0;
    std::size_t patch_bytes = 0;
};

// The memory the saved pixels of a display rebuild may take; older ones are dropped first.
inline constexpr std::size_t kDisplayPatchBudget = std::size_t{64} << 20;

// Uploads the working picture with the mosaic and stamp marks of the applied list, in list order,
// as the shown texture "display_image". Work already done for a prefix of the same marks on the
// same working picture is kept: appending a mark draws only that mark, and taking back the last
// marks restores the pixels they changed.
void rebuild_display_texture(AppState& state, GuiContext& gui);

}  // namespace pelmora
