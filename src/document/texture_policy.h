// How pictures become textures: the texture-ready pixels of any picture, the shared upload that
// scales a picture down to the renderer's largest side, and the display bound. A picture larger
// than the screen is first shown through a copy scaled down to the screen's size (the display
// bound), which the preload worker prepares; the whole picture is uploaded in its place once the
// zoom draws it larger than that copy.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "base/picture.h"
#include "base/preload_cache.h"

namespace pelmora {

// Texture-ready pixels of a picture: the picture itself when it is 8-bit RGB or RGBA (sharing
// its bytes), else its 8-bit RGBA conversion (RGB when the layout has no alpha).
Picture texture_ready_pixels(const Picture& picture);

// The size a w x h picture is first shown at: fitted into the bound with the aspect kept, never
// enlarged, each side at least 1; the picture's own size when the bound is none.
std::pair<std::uint32_t, std::uint32_t> display_size_for(std::uint32_t w, std::uint32_t h, DisplayBound bound);

// The texture-ready pixels of a picture's first texture under `bound`: `texture_ready_pixels` of
// the picture when it fits, else a copy scaled down to fit, as straight 8-bit RGBA (opaque
// without alpha). The area average runs on an 8-bit picture in its own layout, grey widened to
// colour only afterwards; other samples are converted to 8 bits first. Throws std::bad_alloc.
Picture display_pixels(const Picture& picture, DisplayBound bound);

// The size a w x h picture takes as a texture: unchanged when both sides fit `max_side` (0
// meaning no limit), else scaled down to fit with the aspect kept, each side at least 1.
std::pair<std::uint32_t, std::uint32_t> texture_size_for(std::uint32_t w, std::uint32_t h, std::uint32_t max_side);

// Uploads a texture, scaled down first when a side passes the renderer's largest texture side.
// An empty texture when the renderer refuses it.
Texture upload_texture_pixels(GuiContext& gui, std::string_view name, std::uint32_t w, std::uint32_t h,
                              TexelFormat format, const std::uint8_t* pixels);
// The same for a picture of any layout (converted to 8-bit first unless it is 8-bit RGB or RGBA).
Texture upload_picture_texture(GuiContext& gui, std::string_view name, const Picture& picture);
Texture upload_rgba_texture(GuiContext& gui, std::string_view name, const RgbaImage& image);

// Replaces the shown picture's texture with tightly packed texture-ready pixels of the whole
// picture (w x h), scaled down to fit `bound` first when they pass it, and notes whether the
// texture is scaled down. The texture is empty when the renderer refuses it.
void set_shown_texture(LoadedImage& shown, GuiContext& gui, std::string_view name, std::uint32_t w, std::uint32_t h,
                       TexelFormat format, const std::uint8_t* pixels, DisplayBound bound);

// The bound that the shown picture's next texture may be scaled down to: the published display
// bound while the picture is fitted to the window or its texture is scaled down already, else
// none (the zoom needs the whole picture).
DisplayBound shown_display_bound(const AppState& state);

// The view's call for a picture drawn `drawn_w` x `drawn_h` screen pixels large: when the shown
// texture is a scaled-down copy smaller than that, the picture (with the pixel marks the last
// display rebuild drew) is uploaded at full size in its place. One try per texture: a refused
// upload keeps the scaled-down one. True when the texture was replaced.
bool upgrade_texture_for_zoom(AppState& state, GuiContext& gui, float drawn_w, float drawn_h);

// Whether a texture of the picture is smaller than the renderer could take it.
bool texture_below_best(const Texture& texture, const Picture& picture, const GuiContext& gui);

}  // namespace pelmora
