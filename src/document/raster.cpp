// The raster primitives: coverage masks, the blend, disks, thick segments and the shapes of the
// overlay kinds.
#include "document/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "document/raster_internal.h"

namespace pelmora {

// ---------------------------------------------------------------------------------------------
// Coverage mask and saved pixels

CoverageMask::CoverageMask(std::uint32_t width, std::uint32_t height)
    : width_(width),
      height_(height),
      tiles_x_(static_cast<std::uint32_t>((static_cast<std::uint64_t>(width) + kTileSide - 1) >> kTileShift)),
      tiles_y_(static_cast<std::uint32_t>((static_cast<std::uint64_t>(height) + kTileSide - 1) >> kTileShift)),
      tiles_(static_cast<std::size_t>(tiles_x_) * tiles_y_) {}

// Unlike row_bits and has_tile, which index the tile table unchecked, this accepts coordinates
// outside the picture and answers false for them.
bool CoverageMask::covered(std::uint32_t x, std::uint32_t y) const {
    if (x >= width_ || y >= height_) return false;
    return (row_bits(x >> kTileShift, y) >> (x & (kTileSide - 1))) & 1u;
}

// A span is written tile by tile. Columns 60 to 130 touch three tiles: bits 60 to 63 of the first,
// all 64 of the second and bits 0 to 2 of the third. x0 must not lie above x1: inside one tile
// that would make a tile without a single bit, and empty() would then answer false.
void CoverageMask::cover_span(std::uint32_t y, std::uint32_t x0, std::uint32_t x1) {
    const std::size_t row_base = static_cast<std::size_t>(y >> kTileShift) * tiles_x_;
    const std::uint32_t r = y & (kTileSide - 1);
    for (std::uint32_t tx = x0 >> kTileShift; tx <= (x1 >> kTileShift); ++tx) {
        const std::uint32_t first = std::max(x0, tx << kTileShift) & (kTileSide - 1);
        const std::uint32_t last = std::min(x1, (tx << kTileShift) + kTileSide - 1) & (kTileSide - 1);
        // Shifting a 64-bit value by 64 is undefined, so a span that reaches bit 63 takes the full
        // word directly. With first = 3 and last = 5, hi is 0b111111 and the next line clears the
        // low three bits, leaving 0b111000.
        const std::uint64_t hi = last == 63 ? ~0ull : ((1ull << (last + 1)) - 1);
        const std::uint64_t bits = hi & ~((1ull << first) - 1);
        auto& t = tiles_[row_base + tx];
        if (!t) {
            t = std::make_unique<std::uint64_t[]>(kTileSide);  // zeroed
            // empty() answers from this count alone, so it has to grow with each tile made.
            ++made_;
        }
        // OR leaves bits that are already set alone. This is why overlapping disks of one mark
        // still blend a pixel only once.
        t[r] |= bits;
    }
}

// Clipping compares w with img.width - x instead of adding x + w, so large sizes cannot wrap. In a
// picture 100 wide, a 64-pixel block at x = 64 is cut to 36 columns. A corner outside the picture
// saves nothing.
void PixelPatch::save(const RgbaImage& img, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    if (x >= img.width || y >= img.height) return;
    w = std::min<std::uint32_t>(w, img.width - x);
    h = std::min<std::uint32_t>(h, img.height - y);
    if (w == 0 || h == 0) return;
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    // The offset is the size of bytes before it grows, so the new block begins where the previous
    // one ended. An offset stays valid when resize moves the buffer; a pointer would not.
    Block b{x, y, w, h, bytes.size()};
    bytes.resize(bytes.size() + row * h);
    for (std::uint32_t k = 0; k < h; ++k) std::memcpy(bytes.data() + b.offset + row * k, img.at(x, y + k), row);
    blocks.push_back(b);
}

// Blocks are copied back in the order they were saved. One brush stroke saves a tile at most once,
// so its blocks do not overlap and their order has no effect.
void PixelPatch::restore(RgbaImage& img) const {
    for (const Block& b : blocks) {
        // A block that does not fit entirely inside the picture is skipped whole, not clipped. The
        // subtractions cannot wrap because the first two tests have already placed the corner
        // inside.
        if (b.x >= img.width || b.y >= img.height || b.width > img.width - b.x || b.height > img.height - b.y) continue;
        const std::size_t row = static_cast<std::size_t>(b.width) * 4;
        for (std::uint32_t k = 0; k < b.height; ++k)
            std::memcpy(img.at(b.x, b.y + k), bytes.data() + b.offset + row * k, row);
    }
}

// ---------------------------------------------------------------------------------------------
// The blend

namespace {

// The blended value of every destination byte for one colour: the same arithmetic as the blend,
// done once per colour instead of once per pixel.
struct BlendTable {
    bool identity = false;  // alpha 0: nothing changes
    std::array<std::array<std::uint8_t, 256>, 3> channel{};

    explicit BlendTable(Color c) {
        const float a = static_cast<float>(c.a) / 255.0f;
        if (a <= 0.0f) {
            // The channel tables stay all zero here, so apply() must not be called on an identity
            // table: it would turn pixels black and opaque. blend_mask returns before that.
            identity = true;
            return;
        }
        const std::uint8_t src[3] = {c.r, c.g, c.b};
        for (int ch = 0; ch < 3; ++ch) {
            for (int d = 0; d < 256; ++d) {
                // Alpha comes in steps of 1/255 and 254/255 is about 0.996, so only alpha 255
                // passes this threshold.
                if (a >= 0.999f) {
                    channel[ch][d] = src[ch];
                } else {
                    // Alpha 128 gives a of about 0.502; a destination of 100 under a source of 200
                    // then becomes about 150.2 before clamp_to_byte. The formula must stay equal
                    // to the one in blend_into, or masks and single pixels would differ in colour.
                    const float v = static_cast<float>(d) * (1.0f - a) + static_cast<float>(src[ch]) * a;
                    channel[ch][d] = clamp_to_byte(v);
                }
            }
        }
    }
    void apply(std::uint8_t* px) const {
        px[0] = channel[0][px[0]];
        px[1] = channel[1][px[1]];
        px[2] = channel[2][px[2]];
        px[3] = 255;
    }
};

}  // namespace

// The destination's own alpha takes no part in the mix: a transparent pixel contributes its stored
// colour like an opaque one.
void blend_into(std::uint8_t* px, Color c) {
    const float a = static_cast<float>(c.a) / 255.0f;
    if (a <= 0.0f) return;
    if (a >= 0.999f) {
        px[0] = c.r;
        px[1] = c.g;
        px[2] = c.b;
        px[3] = 255;
        return;
    }
    const std::uint8_t src[3] = {c.r, c.g, c.b};
    for (int ch = 0; ch < 3; ++ch) {
        const float v = static_cast<float>(px[ch]) * (1.0f - a) + static_cast<float>(src[ch]) * a;
        px[ch] = clamp_to_byte(v);
    }
    px[3] = 255;
}

void blend_pixel(RgbaImage& img, std::int32_t x, std::int32_t y, Color color) {
    // The signs are tested before the casts, since a negative coordinate would become a huge
    // unsigned number.
    if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= img.width || static_cast<std::uint32_t>(y) >= img.height)
        return;
    blend_into(img.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), color);
}

void blend_mask(RgbaImage& img, const CoverageMask& mask, Color color) {
    // The mask's coordinates index the image without a further check, so a mask made for another
    // size is refused as a whole.
    if (mask.width() != img.width || mask.height() != img.height || mask.empty()) return;
    const BlendTable table(color);
    if (table.identity) return;
    mask.for_each_covered([&](std::uint32_t x, std::uint32_t y) { table.apply(img.at(x, y)); });
}

// ---------------------------------------------------------------------------------------------
// Disks and segments

void rasterize_disk(CoverageMask& mask, Vec2 c, float radius) {
    const std::uint32_t w = mask.width(), h = mask.height();
    // NaN would pass through the bounds into an integer conversion, so it is turned away before
    // any rounding.
    if (w == 0 || h == 0 || std::isnan(c.x) || std::isnan(c.y) || std::isnan(radius)) return;
    // The box around the disk is rounded outward and cut to the picture. It may include rows and
    // columns just outside the circle; the distance tests below decide what is covered.
    const std::int64_t c0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.x - radius), 0);
    const std::int64_t c1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.x + radius), std::int64_t{w} - 1);
    const std::int64_t r0 = std::max<std::int64_t>(floor_to<std::int64_t>(c.y - radius), 0);
    const std::int64_t r1 = std::min<std::int64_t>(ceil_to<std::int64_t>(c.y + radius), std::int64_t{h} - 1);
    if (c0 > c1 || r0 > r1) return;
    const float r2 = radius * radius;
    for (std::int64_t row = r0; row <= r1; ++row) {
        const float fy = static_cast<float>(row) - c.y;
        const float fy2 = fy * fy;
        // With c.y = 10.5 and radius 1 the box holds rows 9 to 12, but rows 9 and 12 are 1.5 away
        // and drop out here.
        if (!(fy2 <= r2)) continue;
        const auto inside = [&](std::int64_t col) {
            const float fx = static_cast<float>(col) - c.x;
            return fx * fx + fy2 <= r2;
        };
        // A circle cuts a row in one unbroken run, so its two ends are enough. For centre (10, 10)
        // and radius 2, row 11 leaves fx * fx <= 3, which is columns 9 to 11.
        const Span s = find_span(inside, c0, c1, c.x);
        if (s.lo <= s.hi)
            mask.cover_span(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(s.lo),
                            static_cast<std::uint32_t>(s.hi));
    }
}

void rasterize_segment_mask(CoverageMask& mask, Vec2 p0, Vec2 p1, float r) {
    if (mask.width() == 0 || mask.height() == 0) return;
    // The spacing grows with the radius: r = 5 asks for steps of 2 pixels between disks 10 wide,
    // so neighbours overlap heavily. Thin strokes keep a step of 1.
    const float step = nan_max(0.4f * r, 1.0f);
    const float radius = nan_max(r, 0.5f);
    const SegmentSteps steps = segment_steps(p0, p1, step);
    if (!steps.valid) return;
    // A disk centred outside this window cannot touch the picture. With width 100 and radius 5 the
    // window runs from -6 to 105 across, while column 99 is reached only from centres up to 104,
    // so there is a pixel to spare for rounding.
    const Window win{-static_cast<double>(radius) - 1.0, -static_cast<double>(radius) - 1.0,
                     static_cast<double>(mask.width()) + radius, static_cast<double>(mask.height()) + radius};
    const auto range = steps.range_within(win);
    for (std::int64_t i = range.first; i <= range.second; ++i) rasterize_disk(mask, steps.at(i), radius);
}

// ---------------------------------------------------------------------------------------------
// Shapes

void draw_polyline(RgbaImage& img, std::span<const Vec2> points, Color color, float width) {
    if (points.empty() || img.empty()) return;
    // All segments share one mask and the blend comes last, so joints and self-crossings of a
    // translucent line do not turn darker.
    CoverageMask mask(img.width, img.height);
    const float radius = nan_max(width * 0.5f, 0.5f);
    if (points.size() == 1) {
        rasterize_disk(mask, points[0], radius);
    } else {
        for (std::size_t k = 0; k + 1 < points.size(); ++k) rasterize_segment_mask(mask, points[k], points[k + 1], radius);
    }
    blend_mask(img, mask, color);
}

std::vector<Vec2> rect_outline(Vec2 start, Vec2 end) {
    // Sorting the coordinates makes the drag direction irrelevant: (8, 2) and (3, 6) give (3, 2),
    // (8, 2), (8, 6), (3, 6) and (3, 2) again, which closes the line.
    const float x0 = nan_min(start.x, end.x), x1 = nan_max(start.x, end.x);
    const float y0 = nan_min(start.y, end.y), y1 = nan_max(start.y, end.y);
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

void draw_rect(RgbaImage& img, Vec2 start, Vec2 end, Color color, float width) {
    const std::vector<Vec2> pts = rect_outline(start, end);
    draw_polyline(img, pts, color, width);
}

std::vector<Vec2> ellipse_outline(Vec2 start, Vec2 end) {
    const float rx = std::fabs((end.x - start.x) * 0.5f);
    const float ry = std::fabs((end.y - start.y) * 0.5f);
    // Both radii must be small to give up; a flat ellipse with only one radius below 1 is still
    // outlined.
    if (rx < 1.0f && ry < 1.0f) return {};
    const Vec2 c{(start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f};
    std::vector<Vec2> pts;
    pts.reserve(73);
    // Points lie 5 degrees apart. The loop includes i = 72, a full turn, so the last point meets
    // the first and the polyline closes.
    for (int i = 0; i <= 72; ++i) {
        const float theta = (static_cast<float>(i) / 72.0f) * 6.2831855f;
        pts.push_back({c.x + rx * std::cos(theta), c.y + ry * std::sin(theta)});
    }
    return pts;
}

void draw_ellipse(RgbaImage& img, Vec2 start, Vec2 end, Color color, float width) {
    const std::vector<Vec2> pts = ellipse_outline(start, end);
    if (!pts.empty()) draw_polyline(img, pts, color, width);
}

bool arrow_barbs(Vec2 tail, Vec2 tip, float width, Vec2& barb1, Vec2& barb2) {
    const Vec2 d{tip.x - tail.x, tip.y - tail.y};
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    // Written as a negation so that a NaN length also fails. It also keeps the division below away
    // from zero. The barbs are left unassigned on this path.
    if (!(len >= 2.0f)) return false;
    const Vec2 u{d.x / len, d.y / len};
    // The head follows the stroke width but is limited by the length. Width 4 asks for 18; an
    // arrow 100 long allows 45 and gets 18, one 20 long allows 9 and gets 9.
    const float head = nan_min(nan_max(4.5f * width, 10.0f), nan_max(0.45f * len, 2.0f));
    constexpr float c = 0.8869949f;   // cos 0.48 rad
    constexpr float s = 0.46177918f;  // sin 0.48 rad
    // Both barbs go back from the tip along the shaft direction turned by 0.48 rad, one to each
    // side. For tail (0, 0), tip (100, 0) and head 18 they end near (84.0, -8.3) and (84.0, 8.3).
    barb1 = {tip.x - head * (u.x * c - u.y * s), tip.y - head * (u.x * s + u.y * c)};
    barb2 = {tip.x - head * (u.x * c + u.y * s), tip.y - head * (u.y * c - u.x * s)};
    return true;
}

void draw_arrow(RgbaImage& img, Vec2 tail, Vec2 tip, Color color, float width) {
    if (img.empty()) return;
    CoverageMask mask(img.width, img.height);
    const float radius = nan_max(width * 0.5f, 0.5f);
    rasterize_segment_mask(mask, tail, tip, radius);
    Vec2 b1, b2;
    // Too short an arrow keeps its shaft and gets no head; b1 and b2 are read only after a true
    // result.
    if (arrow_barbs(tail, tip, width, b1, b2)) {
        rasterize_segment_mask(mask, tip, b1, radius);
        rasterize_segment_mask(mask, tip, b2, radius);
    }
    blend_mask(img, mask, color);
}

}  // namespace pelmora
