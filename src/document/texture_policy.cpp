/*
 * Reduces pictures to what the screen and the renderer can take, and uploads them. Two limits act
 * one after the other: the display bound shrinks a picture for its first showing, and the
 * renderer's largest side shrinks whatever is still too big at upload. set_shown_texture records
 * in texture_reduced whether the result is below the renderer's best. shown_display_bound reads
 * that flag to choose the next bound, and upgrade_texture_for_zoom clears it when it tries to swap
 * in the whole picture.
 */
#include "document/texture_policy.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "document/area_scaler.h"
#include "document/codec.h"
#include "document/loader.h"
#include "document/preload.h"
#include "document/raster.h"

namespace pelmora {

Picture texture_ready_pixels(const Picture& picture) {
    if (picture.empty()) return {};
    if (picture.sample == SampleType::U8 &&
        (picture.layout == PixelLayout::Rgba || picture.layout == PixelLayout::Rgb)) {
        return picture;
    }
    const bool alpha = picture.layout == PixelLayout::Rgba || picture.layout == PixelLayout::GrayAlpha;
    return alpha ? to_rgba8(picture) : to_rgb8(picture);
}

std::pair<std::uint32_t, std::uint32_t> display_size_for(std::uint32_t w, std::uint32_t h, DisplayBound bound) {
    if (bound.none() || (w <= bound.width && h <= bound.height)) return {w, h};
    // The smaller ratio makes both sides fit: 4000 x 3000 in 1920 x 1080 gives min(0.48, 0.36), so
    // 1440 x 1080.
    const double scale = std::min(static_cast<double>(bound.width) / w, static_cast<double>(bound.height) / h);
    auto side = [scale](std::uint32_t v, std::uint32_t limit) {
        const double s = std::round(static_cast<double>(v) * scale);
        // The short side of a very thin picture can round to 0: 10000 x 3 at scale 0.1 gives 0.3,
        // which is lifted to 1. The clamp needs both v and limit to be at least 1.
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(s), 1, std::min(v, limit));
    };
    return {side(w, bound.width), side(h, bound.height)};
}

Picture display_pixels(const Picture& picture, DisplayBound bound) {
    if (picture.empty()) return {};
    const auto [dw, dh] = display_size_for(picture.width, picture.height, bound);
    if (dw == picture.width && dh == picture.height) return texture_ready_pixels(picture);
    const Picture source = picture.sample == SampleType::U8 ? picture : texture_ready_pixels(picture);
    if (source.empty()) return {};
    Picture small;
    small.width = dw;
    small.height = dh;
    small.sample = SampleType::U8;
    if (source.layout == PixelLayout::Rgb) {
        // Scaled straight into opaque RGBA: the small copy costs little more, and renderers take
        // four bytes a pixel faster than three.
        std::vector<std::uint8_t> reduced(static_cast<std::size_t>(dw) * dh * 4);
        scale_down_rgb_to_rgba(source.data(), source.width, source.height, dw, dh, reduced.data());
        small.layout = PixelLayout::Rgba;
        small.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(reduced));
        return small;
    }
    small.layout = source.layout;
    small.bytes = std::make_shared<const std::vector<std::uint8_t>>(
        scale_down_area(source.data(), source.width, source.height, source.channels(), dw, dh));
    return small.layout == PixelLayout::Rgba ? small : to_rgba8(small);
}

std::pair<std::uint32_t, std::uint32_t> texture_size_for(std::uint32_t w, std::uint32_t h, std::uint32_t max_side) {
    if (max_side == 0 || (w <= max_side && h <= max_side)) return {w, h};
    auto scaled = [max_side](std::uint32_t side, std::uint32_t longest) {
        // The product is taken in double, so it cannot overflow 32 bits. For 10000 x 5000 and a
        // limit of 4096 the short side is 5000 * 4096 / 10000 = 2048; the long side gets the limit
        // itself, free of rounding.
        const double v = std::round(static_cast<double>(side) * max_side / longest);
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(v), 1, max_side);
    };
    if (w >= h) return {max_side, scaled(h, w)};
    return {scaled(w, h), max_side};
}

Texture upload_texture_pixels(GuiContext& gui, std::string_view name, std::uint32_t w, std::uint32_t h,
                              TexelFormat format, const std::uint8_t* pixels) {
    if (w == 0 || h == 0 || !pixels) return {};
    const auto [tw, th] = texture_size_for(w, h, gui.max_texture_side());
    TextureId id = 0;
    if (tw == w && th == h) {
        id = gui.upload_texture(name, w, h, format, pixels);
    } else {
        const std::size_t channels = format == TexelFormat::Rgba8 ? 4 : 3;
        const std::vector<std::uint8_t> scaled = scale_down_area(pixels, w, h, channels, tw, th);
        id = gui.upload_texture(name, tw, th, format, scaled.data());
    }
    if (id == 0) return {};
    // The texture carries the uploaded size, which may be below w x h; the checks for a reduced
    // texture depend on that.
    return Texture(&gui, id, tw, th);
}

Texture upload_picture_texture(GuiContext& gui, std::string_view name, const Picture& picture) {
    const Picture ready = texture_ready_pixels(picture);
    if (ready.empty()) return {};
    const TexelFormat format = ready.layout == PixelLayout::Rgb ? TexelFormat::Rgb8 : TexelFormat::Rgba8;
    return upload_texture_pixels(gui, name, ready.width, ready.height, format, ready.data());
}

Texture upload_rgba_texture(GuiContext& gui, std::string_view name, const RgbaImage& image) {
    return upload_texture_pixels(gui, name, image.width, image.height, TexelFormat::Rgba8, image.pixels.data());
}

void set_shown_texture(LoadedImage& shown, GuiContext& gui, std::string_view name, std::uint32_t w, std::uint32_t h,
                       TexelFormat format, const std::uint8_t* pixels, DisplayBound bound) {
    Texture texture;
    try {
        const auto [dw, dh] = display_size_for(w, h, bound);
        bool whole = true;
        if ((dw != w || dh != h) && pixels) {
            std::vector<std::uint8_t> small;
            // Running out of memory in this scaling still lets the whole picture be tried; running
            // out in an upload reaches the outer handler and ends with an empty texture.
            try {
                small = scale_down_area(pixels, w, h, format == TexelFormat::Rgba8 ? 4 : 3, dw, dh);
            } catch (const std::bad_alloc&) {
            }
            // Without memory for the scaled copy the picture goes up whole.
            whole = small.empty();
            // A renderer that refuses the small copy is not offered the whole one, since `whole`
            // is false by then.
            if (!whole) texture = upload_texture_pixels(gui, name, dw, dh, format, small.data());
        }
        if (whole) texture = upload_texture_pixels(gui, name, w, h, format, pixels);
    } catch (const std::bad_alloc&) {
        texture = Texture();
    }
    const auto [bw, bh] = texture_size_for(w, h, gui.max_texture_side());
    // Measured against what the renderer could take, not the picture's size: under a limit of
    // 4096, a 10000 x 5000 picture counts as whole at 4096 x 2048 but as reduced at 1920 x 960. An
    // empty texture counts as not reduced.
    shown.texture_reduced = texture && (texture.width() < bw || texture.height() < bh);
    shown.texture = std::move(texture);
}

DisplayBound shown_display_bound(const AppState& state) {
    if (!state.current_image) return {};
    // Once a zoom has cleared texture_reduced, rebuilds go up without a bound until the picture is
    // fitted to the window again.
    if (!state.fit_to_window && !state.current_image->texture_reduced) return {};
    return display_bound(state);
}

bool upgrade_texture_for_zoom(AppState& state, GuiContext& gui, float drawn_w, float drawn_h) {
    if (!state.current_image) return false;
    LoadedImage& shown = *state.current_image;
    if (!shown.texture_reduced || !shown.texture) return false;
    // A pixel of slack, so a picture fitted at the texture's own size stays as it is.
    const bool larger = drawn_w > static_cast<float>(shown.texture.width()) + 1.0f ||
                        drawn_h > static_cast<float>(shown.texture.height()) + 1.0f;
    // A texture 1920 wide stays for a drawn width of 1921 and is replaced at 1921.5.
    if (!larger) return false;
    if (shown.pending) {
        // The whole picture is needed, but a frame without input does not wait for it: the
        // reduced copy stays until it has arrived (input waits for it before the frame).
        settle_shown_picture(state, gui, false);
        // Both conditions are checked again after settling, before the pixels are read. Returning
        // here leaves texture_reduced set, so a later frame can try again.
        if (!state.current_image || state.current_image->pending) return false;
    }
    shown.texture_reduced = false;  // one try, whatever comes of it
    Texture full;
    try {
        const DisplayCache* drawn = shown.display_cache.get();
        // The cached image carries the marks already drawn, so uploading the plain picture instead
        // would make them vanish. It is used only when its size equals the picture's.
        if (drawn && !drawn->image.empty() && drawn->image.width == shown.image.width &&
            drawn->image.height == shown.image.height) {
            full = upload_rgba_texture(gui, "display_image", drawn->image);
        } else {
            full = upload_picture_texture(gui, loaded_texture_name(shown.path), shown.image);
        }
    } catch (const std::bad_alloc&) {
    }
    if (!full) return false;  // the scaled-down texture stays
    shown.texture = std::move(full);
    return true;
}

bool texture_below_best(const Texture& texture, const Picture& picture, const GuiContext& gui) {
    const auto [bw, bh] = texture_size_for(picture.width, picture.height, gui.max_texture_side());
    // The same test as in set_shown_texture, for a texture and picture given by the caller; an
    // empty texture gives false.
    return texture && (texture.width() < bw || texture.height() < bh);
}

}  // namespace pelmora
