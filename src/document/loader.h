// Loading the shown picture: decoding (or taking the prepared picture from the preload cache),
// turning it upright, uploading its texture, resetting the document for it and reporting it;
// also the shared texture upload that scales a picture down to the renderer's largest side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "document/gui_context.h"
#include "document/picture.h"
#include "document/preload_cache.h"

namespace pelmora {

// Texture-ready pixels of a picture: the picture itself when it is 8-bit RGB or RGBA (sharing
// its bytes), else its 8-bit RGBA conversion (RGB when the layout has no alpha).
Picture texture_ready_pixels(const Picture& picture);

// The results of one decode: the picture turned upright by `orientation` and its texture-ready
// pixels.
PreparedImage prepare_picture(Picture decoded, std::uint16_t orientation);

// Decodes the file in the format its extension names, reads its EXIF orientation and prepares
// it. On failure returns none and sets `error` to the decoder's text.
std::optional<PreparedImage> prepare_file(const std::filesystem::path& path, std::string& error);

// The size a w x h picture takes as a texture: unchanged when both sides fit `max_side` (0
// meaning no limit), else scaled down to fit with the aspect kept, each side at least 1.
std::pair<std::uint32_t, std::uint32_t> texture_size_for(std::uint32_t w, std::uint32_t h, std::uint32_t max_side);

// Area-average scaling down of tightly packed 8-bit pixels with 3 (RGB) or 4 (straight RGBA,
// colours weighted by alpha) channels.
std::vector<std::uint8_t> scale_down_area(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h,
                                          std::size_t channels, std::uint32_t out_w, std::uint32_t out_h);

// Uploads a texture, scaled down first when a side passes the renderer's largest texture side.
// An empty texture when the renderer refuses it.
Texture upload_texture_pixels(GuiContext& gui, std::string_view name, std::uint32_t w, std::uint32_t h,
                              TexelFormat format, const std::uint8_t* pixels);
// The same for a picture of any layout (converted to 8-bit first unless it is 8-bit RGB or RGBA).
Texture upload_picture_texture(GuiContext& gui, std::string_view name, const Picture& picture);
Texture upload_rgba_texture(GuiContext& gui, std::string_view name, const RgbaImage& image);

// The texture name of a freshly loaded picture: the file name as UTF-8, else "image".
std::string loaded_texture_name(const std::filesystem::path& path);

// Forgets everything that belonged to the picture's edits: marks, history, the mark in
// progress, selections and drags, the clone-stamp source, the memo editor, the whole-picture
// mark and the changed-pixels flag. A load, a crop and a rotation start from here.
void reset_picture_edits(AppState& state);
// Clears the document: no shown picture and no index, and the edits forgotten as above. The
// title, zoom, pan, tool and print state stay.
void clear_document(AppState& state);

// Shows the picture at `index` of `image_list`. A failure writes "불러오기 실패 ({}): {}" to the
// status line and changes nothing else; an index past the end changes nothing.
void load_image(AppState& state, GuiContext& gui, std::size_t index);

// Loads the shown file again (by the path it was loaded from); true when it was shown afresh.
bool reload_shown_picture(AppState& state, GuiContext& gui);

// With unsaved edits, throws them away by loading the shown file again.
void revert_to_file(AppState& state, GuiContext& gui);

}  // namespace pelmora
