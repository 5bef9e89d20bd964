// Preloading the neighbours of the shown picture: the worker that decodes a batch of paths into
// the shared cache, taking an entry out for a load, and dropping entries of files that the
// program has written, renamed or deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/app_state.h"
#include "base/preload_cache.h"
#include "document/codec.h"

namespace pelmora {

// The batch a load at `index` hands its worker: the next picture, then the previous one when it
// differs; empty for a list of fewer than two.
std::vector<std::filesystem::path> preload_batch(const std::vector<std::filesystem::path>& list,
                                                 std::size_t index);

// The body of one worker: prepares each path of the batch that the cache does not hold yet and
// inserts it, keeping the cache at no more than four entries. Never throws.
void preload_images(PreloadJob job);

// The most pixel bytes the cache holds at once. Four entries of camera pictures fit many times
// over; a folder of pictures near the decoder's size limit does not make the cache hold
// gigabytes: an insertion that would pass it evicts the entries outside its batch, and is
// dropped when it still does not fit.
inline constexpr std::uint64_t kMaxPreloadBytes = 2ull << 30;

// Seams for tests: the decode step, and a call made inside each locked period of the worker.
enum class PreloadStage : std::uint8_t { Check, Insert };
struct PreloadHooks {
    std::uint64_t byte_limit = kMaxPreloadBytes;
    // Replaces decoding the file; none means it could not be decoded.
    std::function<std::optional<PreparedImage>(const std::filesystem::path&)> prepare;
    // Runs with the cache locked, right before the worker looks at the map.
    std::function<void(PreloadStage, const std::filesystem::path&)> locked;
};
void preload_images(PreloadJob job, const PreloadHooks& hooks);

// Starts a detached worker thread for the job. A thread that cannot be started means no
// preloading for this load.
void start_preload_worker(PreloadJob job);

// Replaces how workers are started (tests capture the jobs instead of running threads); an empty
// function restores the detached thread. Returns the previous starter. Main thread only.
using PreloadStarter = std::function<void(PreloadJob)>;
PreloadStarter set_preload_starter(PreloadStarter starter);

// The display bound that pictures are prepared for (see `DisplayBound`): the main thread
// publishes it whenever it may have changed, workers read it after each decode.
void publish_display_bound(PreloadCache& cache, DisplayBound bound);
DisplayBound display_bound(const PreloadCache& cache);
// The bound of the state's cache; none without a cache.
DisplayBound display_bound(const AppState& state);

// The decode memory of one decode, reserved in the cache's budget (the gate that the decoders
// ask while it is set on the thread with `ScopedDecodeGate`). Over the budget, the entries that
// are not wanted go first: for the shown picture every entry, for a worker the entries outside
// its batch. Then the shown picture's decode waits for running decodes to give memory back (at
// most the cache's `memory_wait`), while a worker gives up at once. What is held goes back when
// the reservation ends.
class DecodeReservation final : public DecodeMemoryGate {
public:
    // `batch`: a worker's paths, whose entries stay; none for the shown picture.
    DecodeReservation(PreloadCache& cache, std::optional<std::vector<std::filesystem::path>> batch);
    ~DecodeReservation() override;
    DecodeReservation(const DecodeReservation&) = delete;
    DecodeReservation& operator=(const DecodeReservation&) = delete;

    bool reserve(std::uint64_t bytes) override;
    // Gives back what is held; `release_locked` with the cache's mutex held.
    void release();
    void release_locked();
    std::uint64_t held() const { return held_; }

private:
    PreloadCache& cache_;
    std::optional<std::vector<std::filesystem::path>> batch_;
    std::uint64_t held_ = 0;
};

// Removes and returns the entry for the path; none when there is none or the cache is broken.
std::optional<PreparedImage> take_cached_image(PreloadCache& cache, const std::filesystem::path& path);

// To be called whenever the program has written, renamed or deleted a file (for a rename, with
// both names): drops the file's entries, under whatever spelling of the path or symbolic link to
// it they were stored, and makes every worker that was decoding it discard its result.
void forget_cached_file(PreloadCache& cache, const std::filesystem::path& path);
void forget_cached_file(AppState& state, const std::filesystem::path& path);

}  // namespace pelmora
