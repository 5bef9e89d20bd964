/*
 * Shapes a dragged selection, turns it into whole pixels, and replaces the working picture with a
 * crop or a quarter turn of itself. Both operations flatten the marks into a new picture first and
 * test the result, and only then change the document: texture, pixels, sizes, display cache and
 * edits. A failure before that point leaves the picture and its marks as they were and sets a
 * status. Running out of memory and an intermediate picture of the wrong size are reported alike.
 */
#include "document/crop_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "base/numeric.h"
#include "document/codec.h"
#include "document/edit_history.h"
#include "document/font_face.h"
#include "document/loader.h"
#include "document/preload.h"
#include "document/raster.h"

namespace pelmora {

// The vertical drag counts only for its direction. With a ratio of 2, a start at (100, 100) and an
// end at (300, 150), the width 200 gives a height of 100, so the corner becomes (300, 200) if the
// picture has room.
Vec2 constrain_crop_ratio(Vec2 start, Vec2 end, CropRatio ratio, float w, float h) {
    const std::optional<float> r = crop_ratio_value(ratio);
    if (!r) return end;
    const float dx = end.x - start.x, dy = end.y - start.y;
    const float sx = (dx < 0.0f || std::isnan(dx)) ? -1.0f : 1.0f;
    const float sy = (dy < 0.0f || std::isnan(dy)) ? -1.0f : 1.0f;
    // At least one pixel, so a drag with no horizontal movement still yields a height.
    const float height = nan_max(std::fabs(dx) / *r, 1.0f);
    float y = start.y + sy * height;
    float x;
    if (y < 0.0f || y > h) {
        // Distance from the start to the border the drag heads for. In an 800×400 picture with a
        // ratio of 2, dragging from (100, 300) to (500, 350) asks for y = 500; the room is 100, so
        // the corner becomes (300, 400).
        const float room = sy > 0.0f ? h - start.y : start.y;
        y = start.y + sy * room;
        x = nan_clamp(start.x + sx * room * *r, 0.0f, w);
    } else {
        x = start.x + sx * std::fabs(dx);
    }
    return {nan_clamp(x, 0.0f, w), nan_clamp(y, 0.0f, h)};
}

namespace {

constexpr const char* kCropOutOfMemory = "자르기 실패: 메모리가 부족합니다.";
constexpr const char* kRotateOutOfMemory = "회전 실패: 메모리가 부족합니다.";

// Copies row by row because source rows are longer than the kept part. The rectangle must lie
// inside the source; nothing is checked here.
RgbaImage cut(const RgbaImage& src, std::uint32_t left, std::uint32_t top, std::uint32_t w, std::uint32_t h) {
    RgbaImage out(w, h);
    for (std::uint32_t y = 0; y < h; ++y) std::memcpy(out.at(0, y), src.at(left, top + y), static_cast<std::size_t>(w) * 4);
    return out;
}

}  // namespace

CropBounds crop_bounds(const CropSelection& sel, std::uint32_t w, std::uint32_t h) {
    // Taking the smaller and larger coordinate lets the drag run in any direction. Corners (10.4,
    // 20.5) and (5.5, 8.2) give left 6, top 8, right 10, bottom 21, so 4×13 pixels.
    std::uint32_t left = round_to<std::uint32_t>(nan_min(sel.start.x, sel.end.x));
    std::uint32_t top = round_to<std::uint32_t>(nan_min(sel.start.y, sel.end.y));
    std::uint32_t right = round_to<std::uint32_t>(nan_max(sel.start.x, sel.end.x));
    std::uint32_t bottom = round_to<std::uint32_t>(nan_max(sel.start.y, sel.end.y));
    // The test for zero keeps the unsigned w - 1 from wrapping. A selection wholly to the right of
    // an 800 wide picture ends up as left 799, right 800: one column, which apply_crop refuses as
    // too small.
    left = std::min(left, w ? w - 1 : 0);
    top = std::min(top, h ? h - 1 : 0);
    right = std::min(right, w);
    bottom = std::min(bottom, h);
    return {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
}

void apply_crop(AppState& state, GuiContext& gui) {
    const std::optional<CropSelection> sel = std::exchange(state.crop_selection, std::nullopt);
    if (!sel || !state.current_image) return;
    LoadedImage& shown = *state.current_image;
    const std::uint32_t w = shown.image.width, h = shown.image.height;

    const auto [left, top, cw, ch] = crop_bounds(*sel, w, h);
    if (cw < 4 || ch < 4) {
        state.status = "자르기 영역이 너무 작습니다.";
        return;
    }

    // The new picture is made first; the document changes only once it exists.
    RgbaImage piece;
    try {
        if (state.edits.empty()) {
            // Without marks only the kept part of the picture is converted.
            piece = rgba8_copy(crop_picture(shown.image, left, top, cw, ch));
        } else {
            const RgbaImage flat = flatten_annotations(shown.image, state.edits, state.memo_font.get());
            if (flat.width == w && flat.height == h) piece = cut(flat, left, top, cw, ch);
        }
    } catch (const std::bad_alloc&) {
        piece = RgbaImage();
    }
    // One test covers a caught allocation failure and a flattened picture of the wrong size: both
    // leave the piece empty, and an empty piece cannot match sides of at least 4.
    if (piece.width != cw || piece.height != ch) {
        state.status = kCropOutOfMemory;
        return;
    }

    // Shown fitted to the window from here on.
    set_shown_texture(shown, gui, "cropped_image", piece.width, piece.height, TexelFormat::Rgba8, piece.pixels.data(),
                      display_bound(state));
    // The sizes are read before the piece is moved from on the next step.
    shown.width = piece.width;
    shown.height = piece.height;
    shown.image = picture_from_rgba(std::move(piece));
    shown.display_cache.reset();

    // The marks are now part of the pixels; kept in the list, they would be drawn a second time.
    clear_edits_after_transform(state);
    state.pixels_modified = true;
    state.fit_to_window = true;
    state.pan = {0.0f, 0.0f};
    state.tool = Tool::View;
    state.status = "자르기 완료 (" + std::to_string(cw) + "×" + std::to_string(ch) + " px)";
}

void rotate_quarter(AppState& state, GuiContext& gui, bool clockwise) {
    if (!state.current_image) {
        // Without a picture there is nothing to turn, but marks and an edit in progress are still
        // dropped.
        clear_edits_after_transform(state);
        state.active_edit.reset();
        return;
    }
    LoadedImage& shown = *state.current_image;

    // The turned picture is made first; the document changes only once it exists.
    Picture turned;
    Picture rgba;
    try {
        Picture source = shown.image;
        // Without marks the picture is turned as it is, and the RGBA copy serves only the texture.
        // With marks the flattened RGBA picture becomes the source.
        if (!state.edits.empty()) {
            RgbaImage flat = flatten_annotations(shown.image, state.edits, state.memo_font.get());
            if (flat.width == shown.image.width && flat.height == shown.image.height)
                source = picture_from_rgba(std::move(flat));
            else
                source = Picture();
        }
        if (!source.empty()) turned = clockwise ? rotate_cw90(source) : rotate_cw270(source);
        if (!turned.empty()) rgba = to_rgba8(turned);
    } catch (const std::bad_alloc&) {
        rgba = Picture();
    }
    // Tests the last product of the chain, since an allocation failure in the conversion can leave
    // a turned picture without its RGBA copy. An empty working picture passes, as an empty result
    // is then expected.
    if (rgba.empty() && !shown.image.empty()) {
        state.status = kRotateOutOfMemory;
        return;
    }

    clear_edits_after_transform(state);
    state.active_edit.reset();
    shown.image = std::move(turned);
    set_shown_texture(shown, gui, "rotated_image", rgba.width, rgba.height, TexelFormat::Rgba8, rgba.data(),
                      shown_display_bound(state));
    // Taken from the turned picture, so the sides swap: 800×600 becomes 600×800.
    shown.width = shown.image.width;
    shown.height = shown.image.height;
    shown.display_cache.reset();
    state.pan = {0.0f, 0.0f};
    state.pixels_modified = true;
}

}  // namespace pelmora
