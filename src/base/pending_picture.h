// A picture decoded on a thread of its own in two steps: first a look at it (a copy reduced to
// the screen, which a JPEG decoder makes far quicker than the whole picture, or the whole picture
// when that is all there is), then the whole working image. The command line's picture is made
// this way while the window opens; the shown picture keeps the slot until its whole working
// image has arrived (see document/first_picture.h for the operations on it).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "base/preload_cache.h"
#include "base/result.h"

namespace pelmora {

struct PendingPicture {
    explicit PendingPicture(std::filesystem::path p) : path(std::move(p)) {}

    const std::filesystem::path path;

    std::mutex mutex;
    std::condition_variable changed;  // notified whenever one of the fields below is set
    // The bound the first look is made for; the decoding thread waits for it before a reduced
    // decode (the window's screen is known only once the window system is open).
    std::optional<DisplayBound> bound;
    // The first look, once made: `pixels` holds the texture-ready copy; `image` is empty for a
    // reduced copy (the whole working image follows in `whole`), else the whole prepared picture.
    // A failure stands for both.
    std::optional<Result<PreparedImage>> first_look;
    std::uint32_t width = 0;  // the whole picture's size, upright
    std::uint32_t height = 0;
    // The whole prepared picture after a reduced first look, or why there is none; set with
    // `whole_done` (which a first look that is the whole picture sets alone).
    bool whole_done = false;
    std::optional<Result<PreparedImage>> whole;
};

}  // namespace pelmora
