// The cache of prepared neighbours that the preload workers fill and the loader takes from.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/picture.h"

namespace pelmora {

// Paths compared component by component, hashed consistently with that comparison.
struct PathHash {
    std::size_t operator()(const std::filesystem::path& p) const noexcept {
        return std::filesystem::hash_value(p);
    }
};

// The largest size worth uploading for a picture's first look, in screen pixels (the screen the
// window is on); a picture that passes it is first shown through a copy scaled down to fit it.
// 0 on either side means none is known: pictures are then uploaded at their own size.
struct DisplayBound {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool none() const { return width == 0 || height == 0; }
    friend bool operator==(const DisplayBound&, const DisplayBound&) = default;
};

// One cache entry: the result of one decode.
struct PreparedImage {
    Picture image;   // the decoded picture turned upright, in the decoder's layout
    // Texture-ready straight 8-bit RGB or RGBA for the first texture: `image` itself (sharing its
    // bytes where it can) when it fits the display bound, else a copy scaled down to fit it.
    Picture pixels;
    std::uint16_t orientation = 1;
};

// The most bytes that the pictures being decoded (on the main thread and by the workers) and the
// cache's entries hold together. A decode reserves the bytes of each picture buffer before it
// allocates it (see `DecodeReservation`), so fast paging through files that each promise a large
// picture cannot add up to more. The largest picture accepted, with the buffers of its decode,
// fits.
inline constexpr std::uint64_t kDecodeMemoryBudget = 3ull << 30;

// The most bytes that the cache's entries and the decodes running now hold together while the
// cache also keeps entries outside a worker's batch. Four neighbours of pictures up to about 8
// megapixels stay; for larger pictures a worker first lets go of the entries that its batch does
// not name (pictures the user has paged away from), so the cache holds the shown picture's
// neighbours and no more, and a decode never runs beside entries that are about to go.
inline constexpr std::uint64_t kPreloadKeepBytes = 160ull << 20;

struct PreloadCache {
    std::mutex mutex;
    bool broken = false;  // set when a worker failed while holding the lock; never cleared
    std::unordered_map<std::filesystem::path, PreparedImage, PathHash> entries;
    // How often the program wrote, renamed or deleted each file, keyed by the file's absolute path
    // with links resolved: a worker's insertion is dropped when the count changed while it was
    // decoding.
    std::unordered_map<std::filesystem::path, std::uint64_t, PathHash> generations;
    // The display bound the main thread published last (width in the high 32 bits, height in the
    // low ones), read by the workers when they prepare a picture; see `publish_display_bound`.
    std::atomic<std::uint64_t> display_bound{0};
    // Decode memory, under the mutex: the budget, the bytes reserved by decodes running now, and
    // the signal that some were given back. A load on the main thread waits at most
    // `memory_wait` for running decodes to give back what it needs.
    std::uint64_t memory_budget = kDecodeMemoryBudget;
    std::uint64_t keep_bytes = kPreloadKeepBytes;
    std::uint64_t decoding_bytes = 0;
    std::condition_variable memory_freed;
    std::chrono::milliseconds memory_wait{20000};
};

// What one worker receives and owns.
struct PreloadJob {
    std::vector<std::filesystem::path> batch;  // the next picture, then the previous when different
    std::shared_ptr<PreloadCache> cache;
};

}  // namespace pelmora
