// The picture shown first, decoded on a thread of its own while the window opens (the slot is
// described in base/pending_picture.h): for a JPEG larger than the screen, a reduced decode
// gives the first texture at a fraction of the whole decode's time, and the whole working image
// follows. Until it has arrived the shown picture carries the slot, and whatever needs the whole
// picture waits for it (`settle_shown_picture`, document/loader.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/pending_picture.h"
#include "base/preload_cache.h"
#include "base/result.h"

namespace pelmora {

// The thread's body: reads the file once; for a JPEG whose upright size passes the bound (which
// it waits for, see `set_pending_bound`), decodes a reduced copy, turns it upright and scales it
// to the bound as the first look; then decodes the whole picture in the format its extension
// names, as any load does. The decode's memory counts in the cache's budget. Never throws.
void decode_pending_picture(PendingPicture& pending, PreloadCache& cache);

// The main thread's bound for the first look, once the screen is known; none lets the thread go
// straight on to the whole picture.
void set_pending_bound(PendingPicture& pending, DisplayBound bound);

// The steps of the thread, also for tests that stand in for it. A first look whose `image` is
// empty is a reduced copy of a w x h picture (upright); a first look with its `image` is the
// whole prepared picture, and nothing follows it.
void publish_first_look(PendingPicture& pending, PreparedImage look, std::uint32_t width, std::uint32_t height);
// The whole picture, or why there is none. Also the first look when none was published (the
// prepared picture should then carry its pixels for the first texture).
void publish_whole(PendingPicture& pending, Result<PreparedImage> whole);

// Whether the first look (or the failure that stands in for it) is there to take.
bool first_look_ready(PendingPicture& pending);

// What the loader takes first.
struct FirstLook {
    PreparedImage prepared;
    bool reduced = false;     // `prepared` holds only the reduced copy's pixels
    std::uint32_t width = 0;  // the whole picture's upright size
    std::uint32_t height = 0;
};
// Waits for the first look and takes it (once); a failure when the picture could not be decoded,
// with the decoder's text. A reduced first look whose whole picture has already arrived comes as
// it is: the loader takes the whole picture right after.
Result<FirstLook> take_first_look(PendingPicture& pending);

// The whole picture (or why there is none) once it is there, waiting for it when `wait`; none
// while it is still being decoded. Taking it leaves the slot without it.
std::optional<Result<PreparedImage>> take_whole_picture(PendingPicture& pending, bool wait);

}  // namespace pelmora
