// The two brushes that read the picture they draw into: mosaic cells and the clone stamp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/numeric.h"
#include "document/raster.h"
#include "document/raster_internal.h"

namespace pelmora {

namespace {

// The masks, the saved blocks and the stamp's jobs all use this one tile grid, so a tile index
// means the same 64×64 area in each of them.
constexpr std::uint32_t kShift = CoverageMask::kTileShift;
constexpr std::uint32_t kSide = CoverageMask::kTileSide;

// Every tile of the mask that holds covered pixels is saved, which includes every pixel a brush
// may write.
void save_mask_tiles(const RgbaImage& img, const CoverageMask& mask, PixelPatch& patch) {
    // Full 64×64 blocks are requested even at the right and bottom edges; PixelPatch::save cuts
    // them to the picture.
    for (std::uint32_t ty = 0; ty < mask.tiles_y(); ++ty)
        for (std::uint32_t tx = 0; tx < mask.tiles_x(); ++tx)
            if (mask.has_tile(tx, ty)) patch.save(img, tx << kShift, ty << kShift, kSide, kSide);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mosaic

void apply_mosaic_stroke(RgbaImage& img, std::span<const Vec2> points, float radius, std::uint32_t cell_size,
                         PixelPatch* before) {
    if (points.empty() || img.empty()) return;
    // Sizes up to 4, zero included, become 4, which also keeps the divisions below valid. The
    // 64-bit type keeps w + cell - 1 and (cx + 1) * cell from wrapping for large cells.
    const std::uint64_t cell = cell_size < 5 ? 4 : cell_size;
    const std::uint32_t w = img.width, h = img.height;

    CoverageMask mask(w, h);
    if (points.size() == 1) {
        // A single point needs the minimum radius applied here, while rasterize_segment_mask
        // applies the same minimum itself.
        rasterize_disk(mask, points[0], nan_max(radius, 0.5f));
    } else {
        for (std::size_t k = 0; k + 1 < points.size(); ++k) rasterize_segment_mask(mask, points[k], points[k + 1], radius);
    }
    if (mask.empty()) return;

    // The cells that hold a covered pixel, found run by run.
    const std::uint64_t cells_x = (w + cell - 1) / cell;
    // Rounded up so that a partial cell at the edge counts: 10 pixels with cells of 4 make 3
    // cells, the last one 2 pixels wide.
    const std::uint64_t cells_y = (h + cell - 1) / cell;
    // marked prevents a cell from being listed twice, and cells holds the list to work through. A
    // repeated cell would be averaged again after its covered pixels had been overwritten, which
    // would shift its colour.
    std::vector<std::uint8_t> marked(static_cast<std::size_t>(cells_x * cells_y), 0);
    std::vector<std::uint64_t> cells;
    for (std::uint32_t ty = 0; ty < mask.tiles_y(); ++ty) {
        for (std::uint32_t tx = 0; tx < mask.tiles_x(); ++tx) {
            if (!mask.has_tile(tx, ty)) continue;
            for (std::uint32_t r = 0; r < kSide; ++r) {
                const std::uint32_t y = (ty << kShift) + r;
                // The bottom tiles can extend below the picture, and a row down there would give a
                // cell index past the end of marked.
                if (y >= h) break;
                std::uint64_t bits = mask.row_bits(tx, y);
                while (bits) {
                    const unsigned b = static_cast<unsigned>(__builtin_ctzll(bits));
                    // The run length is the number of ones from bit b upward, found as the lowest
                    // zero after the shift. For bits 0b1110110 the first run starts at 1 with
                    // length 2, the next at 4 with length 3. Only a full word shifted by 0 leaves
                    // rest at 0, and __builtin_ctzll is undefined for 0, hence the separate case.
                    const std::uint64_t rest = ~(bits >> b);
                    const unsigned run = rest ? static_cast<unsigned>(__builtin_ctzll(rest)) : 64u - b;
                    const std::uint64_t x0 = (tx << kShift) + b, x1 = x0 + run - 1;
                    // A run that reaches bit 63 has nothing above it, so the word is finished.
                    // Taking that case apart also avoids a shift by 64 for a full word.
                    bits = (b + run >= 64) ? 0 : bits & ~(((1ull << run) - 1) << b);
                    const std::uint64_t cy = y / cell;
                    // One run can cross several cells: columns 18 to 31 with cells of 10 belong to
                    // cells 1, 2 and 3.
                    for (std::uint64_t cx = x0 / cell; cx <= x1 / cell; ++cx) {
                        const std::uint64_t idx = cy * cells_x + cx;
                        if (!marked[idx]) {
                            marked[idx] = 1;
                            cells.push_back(idx);
                        }
                    }
                }
            }
        }
    }

    // The save has to come after the mask is complete and before the first cell is written, or the
    // patch would miss tiles or hold mosaic colours.
    if (before) save_mask_tiles(img, mask, *before);

    // Each cell is averaged before any of its pixels is written, and writes stay inside the cell,
    // so every average reads the picture as it was before the stroke.
    for (const std::uint64_t idx : cells) {
        // Undoes idx = cy * cells_x + cx: with 5 cells per row, index 13 is column 3 of row 2.
        const std::uint64_t cx = idx % cells_x, cy = idx / cells_x;
        const std::uint32_t x0 = static_cast<std::uint32_t>(cx * cell);
        const std::uint32_t y0 = static_cast<std::uint32_t>(cy * cell);
        const std::uint32_t x1 = static_cast<std::uint32_t>(std::min<std::uint64_t>((cx + 1) * cell, w));  // exclusive
        const std::uint32_t y1 = static_cast<std::uint32_t>(std::min<std::uint64_t>((cy + 1) * cell, h));
        std::uint64_t sum[3] = {0, 0, 0};
        // The average takes in the whole cell, covered or not, so the colour does not depend on
        // how much of the cell the brush touched. Alpha is left out.
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::uint8_t* p = img.at(x0, y);
            for (std::uint32_t x = x0; x < x1; ++x, p += 4) {
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
            }
        }
        // The real size of the cell is used because edge cells are cut short. It cannot be zero: a
        // listed cell holds at least one covered pixel of the picture.
        const std::uint64_t count = static_cast<std::uint64_t>(x1 - x0) * (y1 - y0);
        // Integer division rounds down: values 10, 10, 11 and 11 sum to 42 and give 10.
        const std::uint8_t avg[3] = {static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
                                     static_cast<std::uint8_t>(sum[2] / count)};
        for (std::uint32_t y = y0; y < y1; ++y) {
            // Cells do not line up with the 64-pixel tiles, so one cell row may need bits from
            // several. With cells of 10, columns 60 to 69 take bits 60 to 63 of tile 0 and bits 0
            // to 5 of tile 1.
            for (std::uint32_t tx = x0 >> kShift; tx <= ((x1 - 1) >> kShift); ++tx) {
                std::uint64_t bits = mask.row_bits(tx, y);
                if (!bits) continue;
                const std::uint32_t base = tx << kShift;
                const std::uint32_t lo = std::max(x0, base) - base;
                const std::uint32_t hi = std::min(x1 - 1, base + kSide - 1) - base;
                const std::uint64_t upper = hi == 63 ? ~0ull : ((1ull << (hi + 1)) - 1);
                // Trimming the word to lo..hi keeps the write inside this cell. Covered pixels of
                // neighbouring cells share the same word and must keep their values until their
                // own cell has been averaged.
                bits &= upper & ~((1ull << lo) - 1);
                while (bits) {
                    const unsigned b = static_cast<unsigned>(__builtin_ctzll(bits));
                    bits &= bits - 1;
                    std::uint8_t* p = img.at(base + b, y);
                    p[0] = avg[0];
                    p[1] = avg[1];
                    p[2] = avg[2];
                    p[3] = 255;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Clone stamp

namespace {

// The stamp's brush strength per pixel (0 untouched, 1 full), in 64×64 tiles made on demand.
class WeightMask {
public:
    WeightMask(std::uint32_t w, std::uint32_t h)
        : tx_(static_cast<std::uint32_t>((std::uint64_t{w} + kSide - 1) >> kShift)),
          ty_(static_cast<std::uint32_t>((std::uint64_t{h} + kSide - 1) >> kShift)),
          tiles_(static_cast<std::size_t>(tx_) * ty_) {}

    // The returned pointer is the start of the tile's row, not pixel x itself; raise() adds the
    // column within the tile. The coordinates are not checked, so callers clip them to the picture
    // first.
    float* row(std::uint32_t x, std::uint32_t y) {  // the tile row holding (x, y), made on demand
        auto& t = tiles_[static_cast<std::size_t>(y >> kShift) * tx_ + (x >> kShift)];
        if (!t) t = std::make_unique<float[]>(static_cast<std::size_t>(kSide) * kSide);  // zeroed
        return t.get() + static_cast<std::size_t>(y & (kSide - 1)) * kSide;
    }
    // Overlapping dabs keep the strongest weight instead of adding up. A slow stroke with many
    // points is therefore no stronger than a fast one, and the order of the dabs does not matter.
    void raise(std::uint32_t x, std::uint32_t y, float v) {
        float& cur = row(x, y)[x & (kSide - 1)];
        if (v > cur) cur = v;
    }
    // Null means that no dab reached this tile; the stroke uses that to pass over it.
    const float* tile(std::uint32_t tx, std::uint32_t ty) const {
        return tiles_[static_cast<std::size_t>(ty) * tx_ + tx].get();
    }
    std::uint32_t tiles_x() const { return tx_; }
    std::uint32_t tiles_y() const { return ty_; }

private:
    std::uint32_t tx_, ty_;
    std::vector<std::unique_ptr<float[]>> tiles_;
};

// apply_stamp_stroke fills in all three fields before the first dab. Weight is 1 up to the
// distance hard and falls to 0 at radius. Softness 0.5 on a radius of 10 puts hard at 5.
struct StampBrush {
    float radius;  // R, at least 2
    float hard;    // Rh
    bool is_hard;

    // Records weights only and reads no picture pixel, so all dabs of a stroke can be gathered
    // before anything is copied.
    void dab(WeightMask& m, std::uint32_t w, std::uint32_t h, Vec2 c) const {
        if (std::isnan(c.x) || std::isnan(c.y)) return;
        const float R = radius;
        const std::int64_t c0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.x - R), 0);
        const std::int64_t c1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.x + R), std::int64_t{w} - 1);
        const std::int64_t r0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.y - R), 0);
        const std::int64_t r1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.y + R), std::int64_t{h} - 1);
        if (c0 > c1 || r0 > r1) return;
        for (std::int64_t row = r0; row <= r1; ++row) {
            const float fy = static_cast<float>(row) - c.y;
            const float fy2 = fy * fy;
            const auto dist = [&](std::int64_t col) {
                const float fx = static_cast<float>(col) - c.x;
                return std::sqrt(fx * fx + fy2);
            };
            // The rounded box can include rows that miss the circle; their span is empty and the
            // row is skipped.
            const Span outer = find_span([&](std::int64_t col) { return dist(col) <= R; }, c0, c1, c.x);
            if (outer.lo > outer.hi) continue;
            const auto y = static_cast<std::uint32_t>(row);
            // With hard practically equal to radius the falloff below would divide by almost zero,
            // so a hard brush gives its whole span full weight and never gets there.
            if (is_hard) {
                for (std::int64_t col = outer.lo; col <= outer.hi; ++col) m.raise(static_cast<std::uint32_t>(col), y, 1.0f);
                continue;
            }
            // The search is limited to the outer span, as the core lies within it. Rows near the
            // top and bottom of the disk miss the core, and all their columns then take the
            // falloff.
            const Span inner = find_span([&](std::int64_t col) { return dist(col) <= hard; }, outer.lo, outer.hi, c.x);
            for (std::int64_t col = outer.lo; col <= outer.hi; ++col) {
                float wgt = 1.0f;
                if (col < inner.lo || col > inner.hi || inner.lo > inner.hi) {
                    // t goes from 0 at the rim to 1 at the core, and the next line smooths it so
                    // that the slope is flat at both ends. With R = 10 and hard = 5, a distance of
                    // 7.5 gives t = 0.5 and weight 0.5; a distance of 9 gives t = 0.2 and weight
                    // 0.104.
                    const float t = std::clamp((R - dist(col)) / (R - hard), 0.0f, 1.0f);
                    wgt = (3.0f - 2.0f * t) * (t * t);
                }
                m.raise(static_cast<std::uint32_t>(col), y, wgt);
            }
        }
    }
};

}  // namespace

void apply_stamp_stroke(RgbaImage& img, std::span<const Vec2> points, Vec2 offset, float radius, float softness,
                        PixelPatch* before) {
    if (points.empty() || img.empty()) return;
    const std::uint32_t w = img.width, h = img.height;
    StampBrush brush;
    brush.radius = nan_max(radius, 2.0f);
    // The upper limit of 0.9 leaves a solid core of at least a tenth of the radius and keeps hard
    // above zero.
    const float s = nan_clamp(softness, 0.0f, 0.9f);
    brush.hard = (1.0f - s) * brush.radius;
    brush.is_hard = brush.hard + 0.0001f >= brush.radius;

    WeightMask weights(w, h);
    if (points.size() == 1) {
        brush.dab(weights, w, h, points[0]);
    } else {
        // Dabs are spaced by about a third of the radius: a radius of 10 gives 3.5 pixels. Small
        // brushes do not go below one pixel.
        const float step = nan_max(0.35f * brush.radius, 1.0f);
        // Dabs centred farther than the radius plus one pixel from the outermost pixels cannot
        // leave a weight, so range_within drops them and a stroke far outside the picture costs
        // little.
        const double reach = static_cast<double>(brush.radius) + 1.0;
        const Window win{-reach, -reach, static_cast<double>(w) - 1.0 + reach, static_cast<double>(h) - 1.0 + reach};
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const SegmentSteps steps = segment_steps(points[k], points[k + 1], step);
            const auto range = steps.range_within(win);
            for (std::int64_t i = range.first; i <= range.second; ++i) brush.dab(weights, w, h, steps.at(i));
        }
    }

    // The offset is rounded once for the whole stroke, so each pixel moves by the same whole
    // distance. It is held in 64 bits so that adding it to a coordinate cannot overflow.
    const std::int64_t sdx = round_to<std::int32_t>(offset.x);
    const std::int64_t sdy = round_to<std::int32_t>(offset.y);

    // The snapshot: for every tile with weights, the source pixels it reads, copied before any
    // pixel changes so the stroke never reads its own output.
    struct TileJob {
        std::uint32_t tx, ty;
        std::int64_t sx0, sy0, sx1, sy1;  // source rectangle, exclusive ends, inside the picture
        std::vector<std::uint8_t> snap;
    };
    std::vector<TileJob> jobs;
    for (std::uint32_t ty = 0; ty < weights.tiles_y(); ++ty) {
        for (std::uint32_t tx = 0; tx < weights.tiles_x(); ++tx) {
            if (!weights.tile(tx, ty)) continue;
            TileJob j{tx, ty, 0, 0, 0, 0, {}};
            const std::int64_t x0 = std::int64_t{tx} << kShift, y0 = std::int64_t{ty} << kShift;
            // The tile is moved by the offset and then cut to the picture. With a width of 100 and
            // sdx = -30, tile 0 reads source columns 0 to 33; its own columns 0 to 29 have no
            // source and stay as they are.
            j.sx0 = std::clamp<std::int64_t>(x0 + sdx, 0, w);
            j.sy0 = std::clamp<std::int64_t>(y0 + sdy, 0, h);
            j.sx1 = std::clamp<std::int64_t>(std::min<std::int64_t>(x0 + kSide, w) + sdx, 0, w);
            j.sy1 = std::clamp<std::int64_t>(std::min<std::int64_t>(y0 + kSide, h) + sdy, 0, h);
            // When the moved tile misses the picture completely, snap stays empty, which is the
            // sign the write loop looks for.
            if (j.sx0 < j.sx1 && j.sy0 < j.sy1) {
                const std::size_t row = static_cast<std::size_t>(j.sx1 - j.sx0) * 4;
                j.snap.resize(row * static_cast<std::size_t>(j.sy1 - j.sy0));
                for (std::int64_t y = j.sy0; y < j.sy1; ++y)
                    std::memcpy(j.snap.data() + row * static_cast<std::size_t>(y - j.sy0),
                                img.at(static_cast<std::uint32_t>(j.sx0), static_cast<std::uint32_t>(y)), row);
            }
            jobs.push_back(std::move(j));
        }
    }

    // Tiles are saved while img is still unchanged. This must stay ahead of the write loop, or the
    // patch would put stamped pixels back.
    if (before)
        for (const TileJob& j : jobs) before->save(img, j.tx << kShift, j.ty << kShift, kSide, kSide);

    for (const TileJob& j : jobs) {
        if (j.snap.empty()) continue;  // every source lies outside the picture
        const float* t = weights.tile(j.tx, j.ty);
        const std::size_t snap_row = static_cast<std::size_t>(j.sx1 - j.sx0) * 4;
        for (std::uint32_t r = 0; r < kSide; ++r) {
            const std::uint32_t y = (j.ty << kShift) + r;
            if (y >= h) break;
            const std::int64_t sy = std::int64_t{y} + sdy;
            // The same limits that shaped the snapshot are tested again here, so a row without a
            // source is left alone and the index into snap stays in range.
            if (sy < j.sy0 || sy >= j.sy1) continue;
            for (std::uint32_t c = 0; c < kSide; ++c) {
                const float wgt = t[static_cast<std::size_t>(r) * kSide + c];
                // A tile is made whole, so many of its weights can still be 0; those pixels keep
                // all four bytes.
                if (!(wgt > 0.0f)) continue;
                const std::uint32_t x = (j.tx << kShift) + c;
                const std::int64_t sx = std::int64_t{x} + sdx;
                if (x >= w || sx < j.sx0 || sx >= j.sx1) continue;
                // The position is relative to the clamped corner of the source rectangle, not to
                // the tile. In the example with sdx = -30, column 40 reads source column 10, which
                // is byte 40 of its snapshot row.
                const std::uint8_t* src =
                    j.snap.data() + snap_row * static_cast<std::size_t>(sy - j.sy0) + static_cast<std::size_t>(sx - j.sx0) * 4;
                std::uint8_t* dst = img.at(x, y);
                // At full weight the source's alpha is copied too, so a transparent source stays
                // transparent. Partial weights mix only the three colours and make the pixel
                // opaque.
                if (wgt >= 0.999f) {
                    std::memcpy(dst, src, 4);
                } else {
                    // dst still holds its value from before the stroke, because a pixel belongs to
                    // one tile and is written once; the source comes from the snapshot. A weight
                    // of 0.104 takes about a tenth of the source colour.
                    for (int ch = 0; ch < 3; ++ch)
                        dst[ch] = clamp_to_byte(static_cast<float>(dst[ch]) * (1.0f - wgt) + static_cast<float>(src[ch]) * wgt);
                    dst[3] = 255;
                }
            }
        }
    }
}

}  // namespace pelmora
