#include "document/loader.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "base/path_text.h"
#include "document/codec.h"
#include "document/edit_history.h"
#include "document/exif.h"
#include "document/first_picture.h"
#include "document/preload.h"
#include "document/raster.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

std::string load_failure(const fs::path& path, std::string_view error) {
    std::string s = "불러오기 실패 (";
    s += path_display(path);
    s += "): ";
    s += error;
    return s;
}

// Lets go of a shown picture: its texture here (textures belong to the main thread), its pixels on
// a thread of their own, as handing tens of megabytes back to the system takes milliseconds that
// the next picture need not wait for. Here as well when no thread can be started.
void release_shown_picture(std::optional<LoadedImage>& shown) {
    if (!shown) return;
    shown->texture.reset();
    struct Pixels {
        Picture image;
        std::shared_ptr<DisplayCache> display;
    };
    Pixels pixels{std::move(shown->image), std::move(shown->display_cache)};
    shown.reset();
    if (!pixels.image.bytes && !pixels.display) return;
    // Small pictures go at once: a thread would cost more than their release.
    constexpr std::size_t kReleaseOnThreadBytes = 8u << 20;
    if (pixels.image.bytes && pixels.image.bytes->size() < kReleaseOnThreadBytes) return;
    try {
        std::thread([p = std::move(pixels)]() mutable { p = Pixels{}; }).detach();
    } catch (...) {
    }
}

// The first texture of a prepared picture: its prepared pixels when they were made for this
// bound, else made again (the bound changed since the worker prepared it, or a test's entry).
Texture upload_first_texture(GuiContext& gui, const std::string& name, const PreparedImage& prepared,
                             DisplayBound bound) {
    const auto [dw, dh] = display_size_for(prepared.image.width, prepared.image.height, bound);
    if (!prepared.pixels.empty() && prepared.pixels.width == dw && prepared.pixels.height == dh)
        return upload_picture_texture(gui, name, prepared.pixels);
    Picture pixels;
    try {
        pixels = display_pixels(prepared.image, bound);
    } catch (const std::bad_alloc&) {
    }
    // Without memory for the scaled copy the picture goes up whole.
    return upload_picture_texture(gui, name, pixels.empty() ? prepared.image : pixels);
}

// The picture that start-up decodes early, when it is this path's: taken out of the state.
std::shared_ptr<PendingPicture> take_early_picture(AppState& state, const fs::path& path) {
    if (!state.early_picture || state.early_picture->path != path) return nullptr;
    return std::exchange(state.early_picture, nullptr);
}

// Decodes (or takes from the cache or from start-up's early decode), uploads and shows one file.
// `index` is the entry of `image_list` it stands for, none when the shown file is reloaded
// outside the list.
bool show_file(AppState& state, GuiContext& gui, const fs::path& path, std::optional<std::size_t> index) {
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(path, ec);
    const std::uintmax_t kib = ec ? 0 : bytes >> 10;

    if (!state.preload_cache) state.preload_cache = std::make_shared<PreloadCache>();
    const DisplayBound bound = display_bound(*state.preload_cache);
    std::optional<PreparedImage> prepared;
    // A first look from a reduced decode: the whole picture's size, and the slot it arrives in.
    std::shared_ptr<PendingPicture> pending;
    std::uint32_t whole_width = 0, whole_height = 0;
    if (std::shared_ptr<PendingPicture> early = take_early_picture(state, path)) {
        Result<FirstLook> look = take_first_look(*early);
        if (!look) {
            state.status = load_failure(path, look.reason());
            return false;
        }
        prepared = std::move(look->prepared);
        if (look->reduced) {
            pending = std::move(early);
            whole_width = look->width;
            whole_height = look->height;
        }
    }
    if (!prepared) prepared = take_cached_image(*state.preload_cache, path);
    // A decode here reserves its memory in the cache's budget, given back once it is shown.
    DecodeReservation memory(*state.preload_cache, std::nullopt);
    if (!prepared) {
        Result<PreparedImage> decoded = catching_failures([&] {
            ScopedDecodeGate gate(&memory);
            return prepare_file(path, bound);
        });
        if (!decoded) {
            state.status = load_failure(path, decoded.reason());
            return false;
        }
        prepared = std::move(*decoded);
    }

    const std::string name = loaded_texture_name(path);
    Texture texture;
    try {
        texture = pending ? upload_picture_texture(gui, name, prepared->pixels)
                          : upload_first_texture(gui, name, *prepared, bound);
    } catch (const std::bad_alloc&) {
    }
    if (!texture) {
        state.status = load_failure(path, "the renderer could not take the picture as a texture");
        return false;
    }
    prepared->pixels = {};  // uploaded; the working image is all that stays

    const std::size_t width = pending ? whole_width : prepared->image.width;
    const std::size_t height = pending ? whole_height : prepared->image.height;
    const bool reduced = pending || texture_below_best(texture, prepared->image, gui);
    if (index) state.current_index = *index;
    state.failed_index.reset();
    state.exif_orientation = prepared->orientation;
    release_shown_picture(state.current_image);  // the old texture goes before the new picture is kept
    state.current_image = LoadedImage{std::move(texture), std::move(prepared->image), width, height, path};
    state.current_image->texture_reduced = reduced;
    state.current_image->pending = std::move(pending);
    reset_picture_edits(state);
    state.pan = {0.0f, 0.0f};
    state.fit_to_window = true;

    std::string status;
    if (index) {
        status = "[" + std::to_string(*index + 1) + "/" + std::to_string(state.image_list.size()) + "] ";
    }
    status += name;
    status += "  (" + std::to_string(width) + "×" + std::to_string(height) + ", " + std::to_string(kib) + " KB)";
    state.status = std::move(status);
    gui.set_title(name + " - " + kWindowTitle);

    if (index) {
        auto batch = preload_batch(state.image_list, *index);
        if (!batch.empty()) start_preload_worker(PreloadJob{std::move(batch), state.preload_cache});
    }
    settle_shown_picture(state, gui, false);  // the whole picture may be there already
    return true;
}

}  // namespace

PreparedImage prepare_picture(Picture decoded, std::uint16_t orientation, DisplayBound bound) {
    PreparedImage prepared;
    prepared.orientation = orientation;
    prepared.image = apply_exif_orientation(std::move(decoded), orientation);
    try {
        prepared.pixels = display_pixels(prepared.image, bound);
    } catch (const std::bad_alloc&) {
        // No memory for the scaled copy: the load makes it again or uploads the picture whole.
    }
    return prepared;
}

namespace {

template <typename BoundFn>
Result<PreparedImage> decode_and_prepare(const fs::path& path, BoundFn&& bound) {
    DecodeResult decoded = decode_picture(path);
    if (!decoded) return decoded.failure();
    const std::uint16_t orientation = read_exif_orientation(path);
    return prepare_picture(std::move(*decoded), orientation, bound());
}

}  // namespace

Result<PreparedImage> prepare_file(const fs::path& path, DisplayBound bound) {
    return decode_and_prepare(path, [bound] { return bound; });
}

Result<PreparedImage> prepare_file(const fs::path& path, const PreloadCache& bound_source) {
    return decode_and_prepare(path, [&bound_source] { return display_bound(bound_source); });
}

std::string loaded_texture_name(const fs::path& path) { return file_name_utf8(path).value_or("image"); }

void clear_document(AppState& state) {
    state.current_index.reset();
    state.failed_index.reset();
    state.current_image.reset();
    reset_picture_edits(state);
}

std::optional<fs::path> current_shown_file(const AppState& s) {
    if (!s.current_index || *s.current_index >= s.image_list.size()) return std::nullopt;
    if (!s.current_image || s.current_image->path.empty()) return std::nullopt;
    return s.current_image->path;
}

std::optional<std::size_t> shown_file_entry(const AppState& s) {
    if (!s.current_image) return std::nullopt;
    const fs::path& shown = s.current_image->path;
    if (s.current_index && *s.current_index < s.image_list.size() && s.image_list[*s.current_index] == shown)
        return s.current_index;
    const auto it = std::find(s.image_list.begin(), s.image_list.end(), shown);
    if (it == s.image_list.end()) return std::nullopt;
    return static_cast<std::size_t>(it - s.image_list.begin());
}

void load_image(AppState& state, GuiContext& gui, std::size_t index) {
    if (index >= state.image_list.size()) return;
    const fs::path path = state.image_list[index];
    if (!show_file(state, gui, path, index)) state.failed_index = index;
}

bool reload_shown_picture(AppState& state, GuiContext& gui) {
    if (!state.current_image) return false;
    const fs::path path = state.current_image->path;
    // The shown file's entry of the list, so the index and the status stay right.
    return show_file(state, gui, path, shown_file_entry(state));
}

void settle_shown_picture(AppState& state, GuiContext& gui, bool wait) {
    if (!state.current_image || !state.current_image->pending) return;
    LoadedImage& shown = *state.current_image;
    std::optional<Result<PreparedImage>> whole = take_whole_picture(*shown.pending, wait);
    if (!whole) return;
    shown.pending.reset();
    if (!*whole) {
        // The reduced copy was shown, but the whole picture cannot be had: the load failed.
        const fs::path path = shown.path;
        const std::optional<std::size_t> entry = shown_file_entry(state);
        release_shown_picture(state.current_image);
        clear_document(state);
        state.failed_index = entry;
        state.status = load_failure(path, whole->reason());
        gui.set_title(kWindowTitle);
        return;
    }
    shown.image = std::move((*whole)->image);
    shown.width = shown.image.width;
    shown.height = shown.image.height;
}

void revert_to_file(AppState& state, GuiContext& gui) {
    if (!has_unsaved_edits(state) || !state.current_index || !state.current_image) return;
    if (reload_shown_picture(state, gui)) state.status = "원본 상태로 초기화했습니다.";
}

}  // namespace pelmora
