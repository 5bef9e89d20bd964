/*
 * Paints the layers that lie over the picture, reading the state without changing it. Finished
 * marks come first, then the mark in progress, then the crop or stamp display of the current tool,
 * all clipped to the picture; the whole-picture frame follows unclipped. Positions stored with the
 * picture go through the view geometry, so they follow its placement and scale.
 */
#include "ui/view_overlays.h"

#include <cmath>
#include <cstdint>

#include "base/numeric.h"
#include "document/crop_rotate.h"
#include "ui/mark_painting.h"

namespace pelmora {
namespace {

constexpr Color kNoFill{0, 0, 0, 0};
// Alpha 130 of 255 darkens by about half, leaving the cut-away part recognisable.
constexpr Color kCropShade{0, 0, 0, 130};
constexpr Color kCropOutline{70, 165, 255, 255};
constexpr Color kCropLabelBox{20, 95, 210, 220};
constexpr Color kCropLabelText{255, 255, 255, 255};
constexpr Color kStampRed{255, 85, 85, 255};
constexpr Color kStampRing{255, 255, 255, 210};
constexpr Color kWholeFrame{0, 150, 255, 255};
constexpr float kCropLabelSize = 12.0f;

// A drag may run in any direction, so the corners are sorted: (80, 10) and (20, 50) give (20, 10)
// to (80, 50).
ScreenRect spanned(Vec2 a, Vec2 b) {
    return {{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}};
}

void paint_crop(Painter& p, const ViewGeometry& g, const CropSelection& c) {
    const ScreenRect r = g.picture;
    const ScreenRect sel = spanned(g.to_screen(c.start), g.to_screen(c.end));
    // The top and bottom bands span the full width, and the side bands fill only the height
    // between them. Overlapping bands would shade the corners twice.
    p.rect({{r.min.x, r.min.y}, {r.max.x, sel.min.y}}, 0.0f, kCropShade, {});
    p.rect({{r.min.x, sel.max.y}, {r.max.x, r.max.y}}, 0.0f, kCropShade, {});
    p.rect({{r.min.x, sel.min.y}, {sel.min.x, sel.max.y}}, 0.0f, kCropShade, {});
    p.rect({{sel.max.x, sel.min.y}, {r.max.x, sel.max.y}}, 0.0f, kCropShade, {});
    p.rect(sel, 0.0f, kNoFill, Stroke{2.0f, kCropOutline});

    const std::string label =
        crop_size_label(c, round_to<std::uint32_t>(g.picture_w), round_to<std::uint32_t>(g.picture_h));
    // Normally 20 points above the selection, but at least 4 below the picture's top, where the
    // clip would otherwise cut it off. With the picture's top at 100 and the selection's at 110,
    // the label sits at 104, inside the selection.
    const Vec2 at{sel.min.x + 6.0f, nan_max(sel.min.y - 20.0f, r.min.y + 4.0f)};
    const Vec2 size = p.measure_text(kCropLabelSize, label);
    p.rect({{at.x - 4.0f, at.y - 2.0f}, {at.x + size.x + 4.0f, at.y + size.y + 2.0f}}, 3.0f, kCropLabelBox, {});
    p.text(at, TextAnchor::TopLeft, kCropLabelSize, kCropLabelText, label);
}

void paint_stamp_tool(Painter& p, const AppState& s, const ViewGeometry& g, const ViewFrame& f) {
    if (s.stamp_source) {
        // Converted every frame, so the marker stays on its picture point while its size on screen
        // is constant. The cross arms reach 3 points beyond the circle.
        const Vec2 c = g.to_screen(*s.stamp_source);
        p.circle(c, 7.0f, 1.6f, kStampRed);
        p.line({c.x - 10.0f, c.y}, {c.x + 10.0f, c.y}, 1.6f, kStampRed);
        p.line({c.x, c.y - 10.0f}, {c.x, c.y + 10.0f}, 1.6f, kStampRed);
    }
    // The brush size is set in screen points, so the ring does not follow the zoom.
    if (f.pointer.hovered && f.pointer.position && g.inside_picture(*f.pointer.position)) {
        // A radius below 3 is drawn as 3 to stay visible. With Alt held the ring takes the source
        // marker's red.
        p.circle(*f.pointer.position, nan_max(s.stamp_radius, 3.0f), 1.4f, f.alt ? kStampRed : kStampRing);
    }
}

}  // namespace

// Uses the bounds computed by crop_bounds, not the raw drag distance, so the label gives whole
// pixels.
std::string crop_size_label(const CropSelection& c, std::uint32_t w, std::uint32_t h) {
    const CropBounds kept = crop_bounds(c, w, h);
    return std::to_string(kept.width) + " × " + std::to_string(kept.height) + " px  (Enter 적용)";
}

void paint_view_overlays(const AppState& s, Painter& p, const ViewGeometry& g, const ViewFrame& f) {
    const Vec2 origin = g.picture.min;
    p.push_clip(g.picture);
    // Mosaic and stamp marks are part of the display texture already, so every pixel mark lies
    // under every painted one.
    for (const Annotation& mark : s.edits) {
        if (!changes_pixels(mark)) paint_annotation(p, mark, origin, g.scale);
    }
    // Unlike the finished marks, this one is painted whatever its kind.
    if (s.active_edit) paint_annotation(p, *s.active_edit, origin, g.scale);
    if (s.tool == Tool::Crop && s.crop_selection) paint_crop(p, g, *s.crop_selection);
    if (s.tool == Tool::Stamp) paint_stamp_tool(p, s, g, f);
    p.pop_clip();

    // Outside the clip, so the frame shows on both sides of the picture's edge.
    if (s.whole_image_selected) p.rect(g.picture, 0.0f, kNoFill, Stroke{3.0f, kWholeFrame});
}

}  // namespace pelmora
