// Loading the shown picture: decoding (or taking the prepared picture from the preload cache),
// turning it upright, uploading its texture (document/texture_policy.h), resetting the document
// for it and reporting it.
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
#include "base/result.h"
#include "document/texture_policy.h"

namespace pelmora {

// The results of one decode: the picture turned upright by `orientation` and the texture-ready
// pixels of its first texture under `bound`.
PreparedImage prepare_picture(Picture decoded, std::uint16_t orientation, DisplayBound bound = {});

// Decodes the file in the format its extension names, reads its EXIF orientation and prepares
// it; a failure carries the decoder's text.
Result<PreparedImage> prepare_file(const std::filesystem::path& path, DisplayBound bound = {});
// The same with the bound that the cache holds once the picture is decoded, so a bound published
// while the decode ran (at start-up, while the window opens) still counts.
Result<PreparedImage> prepare_file(const std::filesystem::path& path, const PreloadCache& bound_source);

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

// While the shown picture's whole working image is still being decoded (its texture came from a
// reduced decode, see document/first_picture.h): takes the whole picture once it has arrived,
// waiting for it when `wait`. Everything that works on the working image calls this with `wait`
// first. A decode that failed after all makes it a failed load: the document is cleared, the
// status says "불러오기 실패 ({}): {}" and the title is the program's own again.
void settle_shown_picture(AppState& state, GuiContext& gui, bool wait);

// Loads the shown file again (by the path it was loaded from); true when it was shown afresh.
bool reload_shown_picture(AppState& state, GuiContext& gui);

// With unsaved edits, throws them away by loading the shown file again.
void revert_to_file(AppState& state, GuiContext& gui);

}  // namespace pelmora
