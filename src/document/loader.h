// Loading the shown picture: decoding (or taking the prepared picture from the preload cache),
// turning it upright, uploading its texture, resetting the document for it and reporting it;
// also the shared texture upload that scales a picture down to the renderer's largest side.
// A picture larger than the screen is first shown through a copy scaled down to the screen's
// size (the display bound), which the preload worker prepares; the whole picture is uploaded in
// its place once the zoom draws it larger than that copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The results of one decode: the picture turned upright by `orientation` and the texture-ready
// pixels of its first texture under `bound`.
PreparedImage prepare_picture(Picture decoded, std::uint16_t orientation, DisplayBound bound = {});

// Decodes the file in the format its extension names, reads its EXIF orientation and prepares
// it. On failure returns none and sets `error` to the decoder's text.
std::optional<PreparedImage> prepare_file(const std::filesystem::path& path, std::string& error,
                                          DisplayBound bound = {});
// The same with the bound that the cache holds once the picture is decoded, so a bound published
// while the decode ran (at start-up, while the window opens) still counts.
std::optional<PreparedImage> prepare_file(const std::filesystem::path& path, std::string& error,
                                          const PreloadCache& bound_source);

// The size a w x h picture takes as a texture: unchanged when both sides fit `max_side` (0
// meaning no limit), else scaled down to fit with the aspect kept, each side at least 1.
std::pair<std::uint32_t, std::uint32_t> texture_size_for(std::uint32_t w, std::uint32_t h, std::uint32_t max_side);

// Area-average scaling down of tightly packed 8-bit pixels with 1 (grey), 2 (grey and alpha),
// 3 (RGB) or 4 (straight RGBA) channels; with alpha the colours are weighted by it. Large
// pictures are scaled in bands on several threads. Throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> scale_down_area(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h,
                                          std::size_t channels, std::uint32_t out_w, std::uint32_t out_h);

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

// The texture name of a freshly loaded picture: the file name as UTF-8, else "image".
std::string loaded_texture_name(const std::filesystem::path& path);

// Clears the document: no shown picture and no index, and the edits forgotten
// (`reset_picture_edits`). The title, zoom, pan, tool and print state stay.
void clear_document(AppState& state);

// The file the current entry stands for, as far as the user can see it: the shown picture's own
// file, and only while the list has a current entry. After an opening whose load failed the
// index may name a file of the new list that is not shown; the shown file is the one meant.
std::optional<std::filesystem::path> current_shown_file(const AppState& state);

// The list entry of the shown file: the current entry when it is that file, else the first entry
// equal to it; none when the file is not in the list (an opening of another folder whose load
// failed replaced the list) or nothing is shown.
std::optional<std::size_t> shown_file_entry(const AppState& state);

// Shows the picture at `index` of `image_list`. A failure writes "불러오기 실패 ({}): {}" to the
// status line and notes the index as `failed_index` (where paging goes on from), and changes
// nothing else; an index past the end changes nothing.
void load_image(AppState& state, GuiContext& gui, std::size_t index);

// Loads the shown file again (by the path it was loaded from); true when it was shown afresh.
bool reload_shown_picture(AppState& state, GuiContext& gui);

// With unsaved edits, throws them away by loading the shown file again.
void revert_to_file(AppState& state, GuiContext& gui);

}  // namespace pelmora
