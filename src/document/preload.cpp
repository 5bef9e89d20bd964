#include "document/preload.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "document/loader.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

PreloadStarter& preload_starter() {
    static PreloadStarter starter;
    return starter;
}

// The spelling-independent name of a file for the write counts: absolute, normalised and with
// symbolic links resolved, so a file written through a link and the link's target (or another
// link to it) are one file.
fs::path file_identity(const fs::path& path) {
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) abs = path;
    // The part of the path that exists is resolved; a missing rest is kept as written.
    fs::path resolved = fs::weakly_canonical(abs, ec);
    return (ec ? abs : resolved).lexically_normal();
}

std::uint64_t generation_of(const PreloadCache& cache, const fs::path& identity) {
    const auto it = cache.generations.find(identity);
    return it == cache.generations.end() ? 0 : it->second;
}

// Runs `fn` with the cache locked. An exception thrown while the lock is held marks the cache
// broken before it leaves.
template <typename Fn>
auto with_cache_locked(PreloadCache& cache, Fn&& fn) {
    std::lock_guard lock(cache.mutex);
    try {
        return fn();
    } catch (...) {
        cache.broken = true;
        throw;
    }
}

// The bytes an entry keeps alive: the picture, and its texture-ready copy when that is not the
// picture itself.
std::uint64_t entry_bytes(const PreparedImage& e) {
    std::uint64_t n = e.image.bytes ? e.image.bytes->size() : 0;
    if (e.pixels.bytes && e.pixels.bytes != e.image.bytes) n += e.pixels.bytes->size();
    return n;
}

std::uint64_t entries_bytes(const PreloadCache& cache) {
    std::uint64_t n = 0;
    for (const auto& [key, entry] : cache.entries) n += entry_bytes(entry);
    return n;
}

std::optional<PreparedImage> prepare_from_file(const fs::path& path, const PreloadCache& cache) {
    auto prepared = prepare_file(path, cache);
    if (!prepared) return std::nullopt;
    return std::move(*prepared);
}

}  // namespace

DecodeReservation::DecodeReservation(PreloadCache& cache, std::optional<std::vector<fs::path>> batch)
    : cache_(cache), batch_(std::move(batch)) {}

DecodeReservation::~DecodeReservation() { release(); }

bool DecodeReservation::reserve(std::uint64_t bytes) {
    // Entries that leave are released after the lock is given back (declared before it).
    std::vector<PreparedImage> released;
    try {
        std::unique_lock lock(cache_.mutex);
        if (bytes > cache_.memory_budget) return false;
        const auto deadline = std::chrono::steady_clock::now() + cache_.memory_wait;
        auto drop_unwanted = [&] {
            for (auto it = cache_.entries.begin(); it != cache_.entries.end();) {
                const bool kept = batch_ && std::find(batch_->begin(), batch_->end(), it->first) != batch_->end();
                if (kept) {
                    ++it;
                } else {
                    released.push_back(std::move(it->second));
                    it = cache_.entries.erase(it);
                }
            }
        };
        // A worker's decode of a large picture goes without the entries its batch does not name.
        if (batch_ && cache_.decoding_bytes + entries_bytes(cache_) + bytes > cache_.keep_bytes) drop_unwanted();
        for (;;) {
            if (cache_.decoding_bytes + entries_bytes(cache_) + bytes > cache_.memory_budget) drop_unwanted();
            if (cache_.decoding_bytes + entries_bytes(cache_) + bytes <= cache_.memory_budget) {
                cache_.decoding_bytes += bytes;
                held_ += bytes;
                return true;
            }
            // A worker gives up; the shown picture waits while running decodes can give back.
            if (batch_ || cache_.decoding_bytes == 0) return false;
            if (cache_.memory_freed.wait_until(lock, deadline) == std::cv_status::timeout &&
                cache_.decoding_bytes + entries_bytes(cache_) + bytes > cache_.memory_budget)
                return false;
        }
    } catch (...) {
        return false;  // out of memory while making room: refused like any other shortage
    }
}

void DecodeReservation::release() {
    if (held_ == 0) return;
    {
        std::lock_guard lock(cache_.mutex);
        release_locked();
    }
}

void DecodeReservation::release_locked() {
    if (held_ == 0) return;
    cache_.decoding_bytes -= std::min(held_, cache_.decoding_bytes);
    held_ = 0;
    cache_.memory_freed.notify_all();
}

std::vector<fs::path> preload_batch(const std::vector<fs::path>& list, std::size_t index) {
    const std::size_t n = list.size();
    if (n < 2 || index >= n) return {};
    const std::size_t next = (index + 1) % n;
    const std::size_t previous = (index + n - 1) % n;
    std::vector<fs::path> batch{list[next]};
    if (previous != next) batch.push_back(list[previous]);
    return batch;
}

void preload_images(PreloadJob job) { preload_images(std::move(job), PreloadHooks{}); }

void preload_images(PreloadJob job, const PreloadHooks& hooks) {
    if (!job.cache) return;
    PreloadCache& cache = *job.cache;
    for (const fs::path& path : job.batch) {
        try {
            const fs::path identity = file_identity(path);
            std::uint64_t generation = 0;
            const bool wanted = with_cache_locked(cache, [&] {
                if (hooks.locked) hooks.locked(PreloadStage::Check, path);
                if (cache.broken || cache.entries.contains(path)) return false;
                generation = generation_of(cache, identity);
                return true;
            });
            if (!wanted) continue;

            // The decode's memory counts against the cache's budget until it becomes an entry.
            DecodeReservation memory(cache, job.batch);
            std::optional<PreparedImage> prepared;
            try {
                ScopedDecodeGate gate(&memory);
                prepared = hooks.prepare ? hooks.prepare(path) : prepare_from_file(path, cache);
            } catch (...) {
                continue;  // a failed decode (out of memory included) only skips the path
            }
            if (!prepared) continue;

            // Entries that leave the map are released after the lock is given back, so freeing
            // large pictures never holds up a load.
            std::vector<PreparedImage> released;
            with_cache_locked(cache, [&] {
                if (hooks.locked) hooks.locked(PreloadStage::Insert, path);
                memory.release_locked();  // from here on the entry itself counts
                if (cache.broken) return;
                if (generation_of(cache, identity) != generation) return;  // the file changed meanwhile
                auto evict_outside_batch = [&] {
                    for (auto it = cache.entries.begin(); it != cache.entries.end();) {
                        const bool in_batch =
                            std::find(job.batch.begin(), job.batch.end(), it->first) != job.batch.end();
                        if (in_batch) {
                            ++it;
                        } else {
                            released.push_back(std::move(it->second));
                            it = cache.entries.erase(it);
                        }
                    }
                };
                auto bytes_with_new = [&] {
                    std::uint64_t total = entry_bytes(*prepared);
                    for (const auto& [key, entry] : cache.entries) {
                        if (key != path) total += entry_bytes(entry);
                    }
                    return total;
                };
                if (entry_bytes(*prepared) > hooks.byte_limit) return;  // decoded again when shown
                if (cache.entries.size() >= 4 || bytes_with_new() > cache.keep_bytes) evict_outside_batch();
                if (bytes_with_new() > hooks.byte_limit) {
                    evict_outside_batch();
                    if (bytes_with_new() > hooks.byte_limit) return;  // decoded again when shown
                }
                auto [it, inserted] = cache.entries.try_emplace(path);
                if (!inserted) released.push_back(std::move(it->second));
                it->second = std::move(*prepared);
            });
        } catch (...) {
            // Out of memory while copying a path or growing the map: the path is skipped (the
            // cache is marked broken when it happened under the lock).
        }
    }
}

void start_preload_worker(PreloadJob job) {
    if (const PreloadStarter& starter = preload_starter()) {
        starter(std::move(job));
        return;
    }
    try {
        std::thread([job = std::move(job)]() mutable {
            try {
                preload_images(std::move(job));
            } catch (...) {
            }
        }).detach();
    } catch (...) {
        // No thread: this load goes without preloading.
    }
}

PreloadStarter set_preload_starter(PreloadStarter starter) {
    return std::exchange(preload_starter(), std::move(starter));
}

void publish_display_bound(PreloadCache& cache, DisplayBound bound) {
    const std::uint64_t packed = bound.none() ? 0 : (static_cast<std::uint64_t>(bound.width) << 32) | bound.height;
    cache.display_bound.store(packed, std::memory_order_relaxed);
}

DisplayBound display_bound(const PreloadCache& cache) {
    const std::uint64_t packed = cache.display_bound.load(std::memory_order_relaxed);
    return DisplayBound{static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed & 0xFFFFFFFFu)};
}

DisplayBound display_bound(const AppState& state) {
    return state.preload_cache ? display_bound(*state.preload_cache) : DisplayBound{};
}

std::optional<PreparedImage> take_cached_image(PreloadCache& cache, const fs::path& path) {
    try {
        return with_cache_locked(cache, [&]() -> std::optional<PreparedImage> {
            if (cache.broken) return std::nullopt;
            auto node = cache.entries.extract(path);
            if (node.empty()) return std::nullopt;
            return std::move(node.mapped());
        });
    } catch (...) {
        return std::nullopt;
    }
}

void forget_cached_file(PreloadCache& cache, const fs::path& path) {
    try {
        const fs::path identity = file_identity(path);
        std::vector<fs::path> keys;
        with_cache_locked(cache, [&] {
            ++cache.generations[identity];
            for (const auto& entry : cache.entries) keys.push_back(entry.first);
        });
        std::erase_if(keys, [&](const fs::path& key) { return file_identity(key) != identity; });
        if (keys.empty()) return;
        std::vector<PreparedImage> released;
        with_cache_locked(cache, [&] {
            for (const fs::path& key : keys) {
                auto node = cache.entries.extract(key);
                if (!node.empty()) released.push_back(std::move(node.mapped()));
            }
        });
    } catch (...) {
        // Out of memory: without the count a stale entry could come back later, so the cache is
        // given up instead (loads then decode every file themselves).
        std::lock_guard lock(cache.mutex);
        cache.broken = true;
    }
}

void forget_cached_file(AppState& state, const fs::path& path) {
    if (state.preload_cache) forget_cached_file(*state.preload_cache, path);
}

}  // namespace pelmora
