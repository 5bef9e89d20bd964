// The cache of prepared neighbours that the preload workers fill and the loader takes from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "document/picture.h"

namespace pelmora {

// Paths compared component by component, hashed consistently with that comparison.
struct PathHash {
    std::size_t operator()(const std::filesystem::path& p) const noexcept {
        return std::filesystem::hash_value(p);
    }
};

// One cache entry: the result of one decode.
struct PreparedImage {
    Picture image;   // the decoded picture turned upright, in the decoder's layout
    Picture pixels;  // texture-ready straight 8-bit RGB or RGBA, sharing `image`'s bytes where it can
    std::uint16_t orientation = 1;
};

struct PreloadCache {
    std::mutex mutex;
    bool broken = false;  // set when a worker failed while holding the lock; never cleared
    std::unordered_map<std::filesystem::path, PreparedImage, PathHash> entries;
    // How often the program wrote, renamed or deleted each file, keyed by the file's absolute
    // path: a worker's insertion is dropped when the count changed while it was decoding.
    std::unordered_map<std::filesystem::path, std::uint64_t, PathHash> generations;
};

// What one worker receives and owns.
struct PreloadJob {
    std::vector<std::filesystem::path> batch;  // the next picture, then the previous when different
    std::shared_ptr<PreloadCache> cache;
};

}  // namespace pelmora
