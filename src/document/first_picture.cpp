#include "document/first_picture.h"

#include <chrono>
#include <utility>

#include "base/file_io.h"
#include "document/codec.h"
#include "document/exif.h"
#include "document/loader.h"
#include "document/preload.h"
#include "document/texture_policy.h"

namespace pelmora {

namespace {

// How long the thread waits for the window system to say how large the screen is; past it the
// whole picture is decoded without a reduced look first.
constexpr std::chrono::seconds kBoundWait{10};

DisplayBound wait_for_bound(PendingPicture& pending) {
    std::unique_lock lock(pending.mutex);
    pending.changed.wait_for(lock, kBoundWait, [&] { return pending.bound.has_value(); });
    return pending.bound.value_or(DisplayBound{});
}

bool swaps_sides(std::uint16_t orientation) { return orientation >= 5 && orientation <= 8; }

// The first look of a JPEG larger than the bound: decoded at a reduced size that still covers
// the size it is shown at, turned upright and scaled to that size. False when there is none to
// make (the picture fits, or the reduced decode failed: the whole decode then reports).
bool publish_reduced_look(PendingPicture& pending, const std::vector<std::uint8_t>& bytes, std::uint16_t orientation,
                          DisplayBound bound) {
    if (bound.none()) return false;
    const auto stored = jpeg_stored_size(bytes.data(), bytes.size());
    if (!stored) return false;
    const bool swap = swaps_sides(orientation);
    const std::uint32_t w = swap ? stored->second : stored->first;
    const std::uint32_t h = swap ? stored->first : stored->second;
    const auto [dw, dh] = display_size_for(w, h, bound);
    if (dw == w && dh == h) return false;
    DecodeResult reduced = decode_jpeg_reduced(bytes.data(), bytes.size(), swap ? dh : dw, swap ? dw : dh);
    if (!reduced || reduced->width >= stored->first) return false;
    PreparedImage look;
    look.orientation = orientation;
    const Picture upright = apply_exif_orientation(std::move(*reduced), orientation);
    look.pixels = display_pixels(upright, bound);
    // Four bytes a pixel, as the scaled-down first textures of other pictures are: a renderer
    // that makes a shader for each kind of texture then has made the one paging needs, too.
    if (!look.pixels.empty() && look.pixels.layout != PixelLayout::Rgba) look.pixels = to_rgba8(look.pixels);
    if (look.pixels.empty()) return false;
    publish_first_look(pending, std::move(look), w, h);
    return true;
}

// The whole picture as any load decodes it, prepared for the first look when there is none yet
// (it then brings its texture's pixels), else as the working image alone.
void publish_decoded(PendingPicture& pending, DecodeResult decoded, std::uint16_t orientation, bool reduced) {
    if (!decoded) {
        publish_whole(pending, decoded.failure());
        return;
    }
    const DisplayBound bound = reduced ? DisplayBound{} : wait_for_bound(pending);
    PreparedImage prepared = prepare_picture(std::move(*decoded), orientation, bound);
    if (reduced) prepared.pixels = {};
    publish_whole(pending, std::move(prepared));
}

void decode_in_steps(PendingPicture& pending) {
    if (format_for_path(pending.path) != ImageFormat::Jpeg) {
        // Other formats have no quicker reduced decode: the whole picture, read as any load reads it.
        DecodeResult decoded = decode_picture(pending.path);
        const std::uint16_t orientation = decoded ? read_exif_orientation(pending.path) : 1;
        publish_decoded(pending, std::move(decoded), orientation, false);
        return;
    }
    // Read once for both decodes, with the cap any load reads with.
    const auto bytes = read_file(pending.path, kMaxPictureFileBytes);
    if (!bytes) {
        publish_whole(pending, bytes.failure());
        return;
    }
    const std::uint16_t orientation = exif_orientation_from_bytes(bytes->data(), bytes->size());
    const bool reduced = publish_reduced_look(pending, *bytes, orientation, wait_for_bound(pending));
    publish_decoded(pending, decode_picture_bytes(bytes->data(), bytes->size(), ImageFormat::Jpeg), orientation,
                    reduced);
}

}  // namespace

void set_pending_bound(PendingPicture& pending, DisplayBound bound) {
    {
        std::lock_guard lock(pending.mutex);
        pending.bound = bound;
    }
    pending.changed.notify_all();
}

void publish_first_look(PendingPicture& pending, PreparedImage look, std::uint32_t width, std::uint32_t height) {
    {
        std::lock_guard lock(pending.mutex);
        pending.first_look.emplace(std::move(look));
        pending.width = width;
        pending.height = height;
    }
    pending.changed.notify_all();
}

void publish_whole(PendingPicture& pending, Result<PreparedImage> whole) {
    {
        std::lock_guard lock(pending.mutex);
        if (!pending.first_look) {
            // The whole picture is all there is: it is the first look, and nothing follows it.
            if (whole) {
                pending.width = whole->image.width;
                pending.height = whole->image.height;
            }
            pending.first_look.emplace(std::move(whole));
        } else {
            pending.whole.emplace(std::move(whole));
        }
        pending.whole_done = true;
    }
    pending.changed.notify_all();
}

void decode_pending_picture(PendingPicture& pending, PreloadCache& cache) {
    const Status done = catching_failures([&]() -> Status {
        // The decode's memory counts against the cache's budget as the shown picture's does.
        DecodeReservation memory(cache, std::nullopt);
        ScopedDecodeGate gate(&memory);
        decode_in_steps(pending);
        return {};
    });
    if (!done) publish_whole(pending, done.failure());
}

bool first_look_ready(PendingPicture& pending) {
    std::lock_guard lock(pending.mutex);
    return pending.first_look.has_value();
}

Result<FirstLook> take_first_look(PendingPicture& pending) {
    std::unique_lock lock(pending.mutex);
    pending.changed.wait(lock, [&] { return pending.first_look.has_value(); });
    Result<PreparedImage> taken = std::move(*pending.first_look);
    pending.first_look.emplace(failure("the first look was taken"));
    if (!taken) return taken.failure();
    FirstLook look;
    look.reduced = taken->image.empty();
    look.prepared = std::move(*taken);
    look.width = pending.width;
    look.height = pending.height;
    return look;
}

std::optional<Result<PreparedImage>> take_whole_picture(PendingPicture& pending, bool wait) {
    std::unique_lock lock(pending.mutex);
    if (wait) pending.changed.wait(lock, [&] { return pending.whole_done; });
    if (!pending.whole_done) return std::nullopt;
    if (!pending.whole) return Result<PreparedImage>(failure("the picture could not be decoded"));
    std::optional<Result<PreparedImage>> whole = std::move(pending.whole);
    pending.whole.reset();
    return whole;
}

}  // namespace pelmora
