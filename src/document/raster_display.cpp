// Flattening every applied mark into a copy of the working picture, and the display texture that
// shows the working picture with its pixel marks.
#include <algorithm>
#include <new>
#include <utility>

#include "base/app_state.h"
#include "document/codec.h"
#include "document/font_face.h"
#include "document/loader.h"
#include "document/memo_text.h"
#include "document/raster.h"

namespace pelmora {

namespace {

// One overload per mark type, so std::visit picks the matching drawing routine. Only the mosaic
// and the stamp pass `before` on, to save the pixels they overwrite; a null `before` means the
// mark will not be taken back, and a null `font` leaves memo text undrawn.
struct DrawVisitor {
    RgbaImage& img;
    const FontFace* font;
    PixelPatch* before;

    void operator()(const FreehandMark& m) const { draw_polyline(img, m.points, m.color, m.width); }
    void operator()(const LineMark& m) const {
        const Vec2 pts[2] = {m.start, m.end};
        draw_polyline(img, pts, m.color, m.width);
    }
    void operator()(const RectMark& m) const { draw_rect(img, m.start, m.end, m.color, m.width); }
    void operator()(const EllipseMark& m) const { draw_ellipse(img, m.start, m.end, m.color, m.width); }
    void operator()(const ArrowMark& m) const { draw_arrow(img, m.start, m.end, m.color, m.width); }
    void operator()(const MosaicMark& m) const { apply_mosaic_stroke(img, m.points, m.radius, m.cell_size, before); }
    void operator()(const StampMark& m) const {
        apply_stamp_stroke(img, m.points, m.offset, m.radius, m.softness, before);
    }
    void operator()(const TextMemoMark& m) const {
        if (font) draw_text_memo(img, m, *font);
    }
};

bool cache_matches(const DisplayCache& c, const Picture& working) {
    if (!working.bytes || c.source.expired()) return false;
    // Neither owner ordering before the other means both share one control block, so this compares
    // buffer identity, not content. The weak source keeps that block alive, so a later buffer
    // cannot be mistaken for a freed one.
    const bool same_bytes = !c.source.owner_before(working.bytes) && !working.bytes.owner_before(c.source);
    return same_bytes && c.source_width == working.width && c.source_height == working.height &&
           c.source_layout == working.layout && c.source_sample == working.sample;
}

std::shared_ptr<DisplayCache> fresh_cache(const Picture& working) {
    auto c = std::make_shared<DisplayCache>();
    c->source = working.bytes;
    c->source_width = working.width;
    c->source_height = working.height;
    c->source_layout = working.layout;
    c->source_sample = working.sample;
    c->image = rgba8_copy(working);
    return c;
}

// Takes back the newest drawn marks until only `keep` are left; false when the pixels of one
// of them were not kept.
bool step_back(DisplayCache& c, std::size_t keep) {
    // patches[k] belongs to marks[first_patch + k], so marks older than first_patch cannot be
    // undone. With five marks and first_patch 2, keep 2 works but keep 1 fails, before anything is
    // changed.
    if (c.marks.size() > keep && keep < c.first_patch) return false;
    while (c.marks.size() > keep) {
        // Newest first: a patch holds the pixels as they stood with the earlier marks drawn, so
        // restoring in another order would bring back stale pixels.
        PixelPatch& p = c.patches.back();
        p.restore(c.image);
        c.patch_bytes -= p.size_bytes();
        c.patches.pop_back();
        c.marks.pop_back();
    }
    return true;
}

void draw_and_keep(DisplayCache& c, const Annotation& mark) {
    PixelPatch patch;
    std::visit(DrawVisitor{c.image, nullptr, &patch}, mark);
    // If a later step throws, marks and patches no longer line up; the rebuild then discards the
    // whole cache.
    c.marks.push_back(mark);
    c.patch_bytes += patch.size_bytes();
    c.patches.push_back(std::move(patch));
    // Forget the oldest saved pixels beyond the budget; those marks can then only be taken
    // back by drawing from the start.
    std::size_t drop = 0;
    // With a budget of 100 and patches of 40, 30 and 50 bytes, the total of 120 drops the first
    // and stops at 80, moving first_patch up by 1. A single patch over the budget is dropped too.
    while (c.patch_bytes > kDisplayPatchBudget && drop < c.patches.size()) {
        c.patch_bytes -= c.patches[drop].size_bytes();
        ++drop;
    }
    if (drop) {
        c.patches.erase(c.patches.begin(), c.patches.begin() + static_cast<std::ptrdiff_t>(drop));
        c.first_patch += drop;
    }
}

}  // namespace

void draw_annotation(RgbaImage& img, const Annotation& mark, const FontFace* memo_font) {
    std::visit(DrawVisitor{img, memo_font, nullptr}, mark);
}

RgbaImage flatten_annotations(const Picture& working, std::span<const Annotation> edits, const FontFace* memo_font) {
    RgbaImage out = rgba8_copy(working);
    // Each mark is applied to the result of the ones before it, so the order of edits decides what
    // lies on top.
    for (const Annotation& mark : edits) draw_annotation(out, mark, memo_font);
    return out;
}

void rebuild_display_texture(AppState& state, GuiContext& gui) {
    if (!state.current_image) return;
    LoadedImage& shown = *state.current_image;
    if (shown.image.empty()) return;

    std::vector<const Annotation*> pixel_marks;
    for (const Annotation& m : state.edits)
        if (changes_pixels(m)) pixel_marks.push_back(&m);

    std::shared_ptr<DisplayCache>& cache = shown.display_cache;
    try {
        // Counts the leading marks that are already drawn. With A, B, C in the cache and A, C
        // wanted, kept is 1: B and C are taken back and only C is drawn again.
        std::size_t kept = 0;
        if (cache && cache_matches(*cache, shown.image)) {
            const std::size_t limit = std::min(cache->marks.size(), pixel_marks.size());
            while (kept < limit && same_annotation(cache->marks[kept], *pixel_marks[kept])) ++kept;
            if (!step_back(*cache, kept)) {
                cache.reset();
                kept = 0;
            }
        } else {
            cache.reset();
        }
        if (!cache) cache = fresh_cache(shown.image);
        if (cache->image.width != shown.image.width || cache->image.height != shown.image.height)
            throw std::bad_alloc();  // the conversion ran out of memory
        for (std::size_t i = kept; i < pixel_marks.size(); ++i) draw_and_keep(*cache, *pixel_marks[i]);
    } catch (const std::bad_alloc&) {
        // The shown texture stays as it was; the next rebuild starts from the working picture.
        cache.reset();
        state.status = "표시 갱신 실패: 메모리가 부족합니다.";
        return;
    }

    // set_shown_texture catches bad_alloc itself, so running out of memory there leaves an empty
    // texture but keeps this cache.
    set_shown_texture(shown, gui, "display_image", cache->image.width, cache->image.height, TexelFormat::Rgba8,
                      cache->image.pixels.data(), shown_display_bound(state));
    // The size noted here is the whole picture's, even when the texture was scaled down.
    shown.width = cache->image.width;
    shown.height = cache->image.height;
}

}  // namespace pelmora
