#include "document/preload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "document/loader.h"
#include "support/fake_gui.h"
#include "support/latch.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// A prepared picture whose width tells which decode made it.
PreparedImage tagged(std::uint32_t tag) {
    PreparedImage p;
    p.image = testing::make_picture(tag, 1, PixelLayout::Rgb);
    p.pixels = p.image;
    return p;
}

std::set<fs::path> keys(const PreloadCache& cache) {
    std::set<fs::path> out;
    for (const auto& e : cache.entries) out.insert(e.first);
    return out;
}

TEST(PreloadBatchTest, NextThenPreviousWhenDifferent) {
    const std::vector<fs::path> list = {"a", "b", "c", "d"};
    struct Case {
        std::size_t n, index;
        std::vector<fs::path> batch;
    };
    const Case cases[] = {
        {0, 0, {}},         {1, 0, {}},         {2, 0, {"b"}},      {2, 1, {"a"}},
        {3, 0, {"b", "c"}}, {3, 2, {"a", "b"}}, {4, 1, {"c", "a"}}, {4, 3, {"a", "c"}},
        {4, 4, {}},
    };
    for (const auto& c : cases) {
        const std::vector<fs::path> sub(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(c.n));
        EXPECT_EQ(preload_batch(sub, c.index), c.batch) << c.n << " " << c.index;
    }
}

class PreloadTest : public ::testing::Test {
protected:
    PreloadJob job(std::vector<fs::path> batch) { return PreloadJob{std::move(batch), cache}; }
    PreloadHooks counting(std::uint32_t tag = 7) {
        PreloadHooks hooks;
        hooks.prepare = [this, tag](const fs::path& p) {
            decoded.push_back(p);
            return std::optional<PreparedImage>(tagged(tag));
        };
        return hooks;
    }
    std::shared_ptr<PreloadCache> cache = std::make_shared<PreloadCache>();
    std::vector<fs::path> decoded;
};

TEST_F(PreloadTest, PreparesEveryPathOfTheBatchInOrder) {
    preload_images(job({"n.png", "p.png"}), counting());
    EXPECT_EQ(decoded, (std::vector<fs::path>{"n.png", "p.png"}));
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"n.png", "p.png"}));
}

TEST_F(PreloadTest, PathAlreadyHeldIsNotDecodedAgain) {
    cache->entries.emplace("n.png", tagged(1));
    preload_images(job({"n.png", "p.png"}), counting());
    EXPECT_EQ(decoded, std::vector<fs::path>{"p.png"});
    EXPECT_EQ(cache->entries.at("n.png").image.width, 1u);
}

TEST_F(PreloadTest, FullMapKeepsOnlyTheBatch) {
    for (const char* k : {"w", "x", "p", "y"}) cache->entries.emplace(k, tagged(1));
    preload_images(job({"n", "p"}), counting());
    // At four entries everything outside the batch goes, the batch's other path included.
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"n", "p"}));
    EXPECT_EQ(decoded, std::vector<fs::path>{"n"});

    cache->entries.clear();
    for (const char* k : {"w", "x", "y"}) cache->entries.emplace(k, tagged(1));
    preload_images(job({"n"}), counting());
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"w", "x", "y", "n"}));  // three plus one fit
}

// Entries whose pixels together pass the byte limit: the batch's insertion evicts the others,
// and an entry too large on its own is not kept.
TEST_F(PreloadTest, ByteLimitBoundsTheCache) {
    PreloadHooks hooks;
    hooks.byte_limit = 100 * 3;  // a hundred RGB pixels
    hooks.prepare = [](const fs::path& p) {
        return std::optional<PreparedImage>(tagged(p == "huge" ? 101 : 40));
    };
    preload_images(job({"a"}), hooks);
    preload_images(job({"b"}), hooks);
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"a", "b"}));
    preload_images(job({"c", "b"}), hooks);  // c does not fit beside a and b: a goes
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"b", "c"}));
    preload_images(job({"huge"}), hooks);
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"b", "c"}));  // too large alone: not kept, nothing evicted
    EXPECT_FALSE(cache->broken);
}

// Another worker inserted the path between the check and the insertion: the later one wins.
TEST_F(PreloadTest, LaterInsertionReplacesTheEntry) {
    PreloadHooks hooks;
    hooks.prepare = [this](const fs::path& p) {
        std::lock_guard lock(cache->mutex);
        cache->entries.insert_or_assign(p, tagged(1));
        return std::optional<PreparedImage>(tagged(2));
    };
    preload_images(job({"n"}), hooks);
    EXPECT_EQ(cache->entries.at("n").image.width, 2u);
}

TEST_F(PreloadTest, FailedOrThrowingDecodeOnlySkipsThePath) {
    PreloadHooks hooks;
    hooks.prepare = [](const fs::path& p) -> std::optional<PreparedImage> {
        if (p == "bad") return std::nullopt;
        if (p == "throws") throw std::bad_alloc();
        return tagged(3);
    };
    preload_images(job({"bad", "ok"}), hooks);
    preload_images(job({"throws", "ok2"}), hooks);
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"ok", "ok2"}));
    EXPECT_FALSE(cache->broken);
}

TEST_F(PreloadTest, FailureWhileHoldingTheLockBreaksTheCache) {
    PreloadHooks hooks = counting();
    hooks.locked = [](PreloadStage stage, const fs::path& p) {
        if (stage == PreloadStage::Insert && p == "n") throw std::bad_alloc();
    };
    EXPECT_NO_THROW(preload_images(job({"n", "p"}), hooks));
    EXPECT_TRUE(cache->broken);
    EXPECT_EQ(decoded, std::vector<fs::path>{"n"});  // the second path is skipped
    EXPECT_TRUE(cache->entries.empty());
    // The lock was given back.
    ASSERT_TRUE(cache->mutex.try_lock());
    cache->mutex.unlock();
}

TEST_F(PreloadTest, BrokenCacheIsNeitherFilledNorTaken) {
    cache->entries.emplace("n", tagged(1));
    cache->broken = true;
    preload_images(job({"p"}), counting());
    EXPECT_TRUE(decoded.empty());
    EXPECT_FALSE(take_cached_image(*cache, "n"));
    EXPECT_EQ(cache->entries.size(), 1u);
}

TEST_F(PreloadTest, TakeRemovesTheEntry) {
    cache->entries.emplace("dir/n.png", tagged(5));
    EXPECT_FALSE(take_cached_image(*cache, "dir/p.png"));
    const auto taken = take_cached_image(*cache, "dir//n.png");  // paths compare by component
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->image.width, 5u);
    EXPECT_FALSE(take_cached_image(*cache, "dir/n.png"));
}

// The program wrote the file while a worker was decoding it: the old pixels never enter the
// cache, and an entry already there goes, whichever spelling of the path names it.
TEST_F(PreloadTest, WrittenFileDropsItsEntryAndLateInsertions) {
    const fs::path here = fs::current_path();
    cache->entries.emplace("pics/b.png", tagged(1));
    cache->entries.emplace("pics/c.png", tagged(1));
    forget_cached_file(*cache, here / "pics" / "." / "b.png");
    EXPECT_EQ(keys(*cache), std::set<fs::path>{"pics/c.png"});

    PreloadHooks hooks;
    hooks.prepare = [&](const fs::path& p) {
        if (p == "pics/d.png") forget_cached_file(*cache, here / "pics/d.png");  // written meanwhile
        return std::optional<PreparedImage>(tagged(2));
    };
    preload_images(job({"pics/d.png", "pics/e.png"}), hooks);
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{"pics/c.png", "pics/e.png"}));

    // A decode that starts after the write is kept.
    preload_images(job({"pics/d.png"}), counting());
    EXPECT_TRUE(cache->entries.contains("pics/d.png"));
}

// A file written through a symbolic link is the link's target: entries under either name go,
// and a worker decoding it under either name discards its result.
TEST_F(PreloadTest, WrittenFileDropsTheEntriesOfEveryNameThatReachesIt) {
    testing::FixtureDir dir;
    const fs::path real = dir / "real.png", link = dir / "link.png";
    ASSERT_TRUE(testing::write_test_png(real, 4, 4, PixelLayout::Rgb));
    std::error_code ec;
    fs::create_symlink("real.png", link, ec);
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

    const fs::path written_as[] = {link, real};
    for (const fs::path& written : written_as) {
        SCOPED_TRACE(written);
        cache->entries.clear();
        cache->entries.emplace(real, tagged(1));
        cache->entries.emplace(link, tagged(1));
        forget_cached_file(*cache, written);
        EXPECT_TRUE(cache->entries.empty());

        PreloadHooks hooks;
        hooks.prepare = [&](const fs::path&) {
            forget_cached_file(*cache, written);  // written meanwhile
            return std::optional<PreparedImage>(tagged(2));
        };
        preload_images(job({real, link}), hooks);
        EXPECT_TRUE(cache->entries.empty());
    }
}

// Decodes in flight and the cache's entries share one memory budget: a worker whose picture does
// not fit beside what running decodes hold gives up (nothing is stored), first making room by
// dropping entries outside its batch; what it reserved becomes its entry.
TEST_F(PreloadTest, WorkersDecodeOnlyWithinTheMemoryBudget) {
    testing::FixtureDir dir;
    const fs::path a = dir / "a.png";
    ASSERT_TRUE(testing::write_test_png(a, 100, 100, PixelLayout::Rgb));  // 30000 bytes decoded
    cache->memory_budget = 40000;

    cache->decoding_bytes = 20000;  // another decode is running
    preload_images(job({a}));
    EXPECT_TRUE(cache->entries.empty());
    EXPECT_EQ(cache->decoding_bytes, 20000u);

    cache->decoding_bytes = 0;
    cache->entries.emplace(dir / "old.png", tagged(5000));  // 15000 bytes outside the batch
    cache->entries.emplace(dir / "kept.png", tagged(1000));  // 3000 bytes of the batch
    preload_images(job({a, dir / "kept.png"}));
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{a, dir / "kept.png"}));
    EXPECT_EQ(cache->decoding_bytes, 0u);
}

// For large pictures the cache holds the batch only: a worker drops the entries its batch does not
// name before it decodes, when they, the running decodes and its picture together pass the keep
// limit, and so does an insertion that would pass it; below the limit they stay.
TEST_F(PreloadTest, LargePicturesLeaveOnlyTheBatchInTheCache) {
    testing::FixtureDir dir;
    const fs::path a = dir / "a.png", old = dir / "old.png", kept = dir / "kept.png";
    ASSERT_TRUE(testing::write_test_png(a, 100, 100, PixelLayout::Rgb));  // 30000 bytes decoded
    cache->keep_bytes = 35000;

    cache->entries.emplace(old, tagged(2000));   // 6000 bytes outside the batch
    cache->entries.emplace(kept, tagged(1000));  // 3000 bytes of the batch
    std::set<fs::path> at_insert;
    PreloadHooks hooks;
    hooks.locked = [&](PreloadStage stage, const fs::path&) {
        if (stage == PreloadStage::Insert) at_insert = keys(*cache);
    };
    preload_images(job({a, kept}), hooks);
    EXPECT_EQ(at_insert, (std::set<fs::path>{kept})) << "gone before the decode, not only at the insertion";
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{a, kept}));
    EXPECT_EQ(cache->decoding_bytes, 0u);

    // Within the limit every entry stays.
    cache->entries.clear();
    cache->keep_bytes = 100000;
    cache->entries.emplace(old, tagged(2000));
    preload_images(job({a}));
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{a, old}));

    // An insertion that would pass the limit.
    cache->entries.clear();
    cache->keep_bytes = 40000;  // 6000 + 3000 + 33000 pass it
    cache->entries.emplace(old, tagged(2000));
    cache->entries.emplace(kept, tagged(1000));
    preload_images(job({a, kept}), counting(11000));
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{a, kept}));
    EXPECT_EQ(cache->entries.at(a).image.width, 11000u);
}

// The shown picture's decode drops every entry to make room, waits for running decodes to give
// memory back, and gives up with the load-failure text when they do not in time.
TEST_F(PreloadTest, TheShownPicturesDecodeMakesRoomOrWaitsForIt) {
    testing::FixtureDir dir;
    const fs::path a = dir / "a.png";
    ASSERT_TRUE(testing::write_test_png(a, 100, 100, PixelLayout::Rgb));
    testing::FakeGui gui;  // outlives the state's textures
    AppState state;
    state.preload_cache = cache;
    state.image_list = {a};
    PreloadStarter previous = set_preload_starter([](PreloadJob) {});
    cache->memory_budget = 40000;

    cache->entries.emplace(dir / "n.png", tagged(10000));
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_TRUE(cache->entries.empty());
    EXPECT_EQ(cache->decoding_bytes, 0u);

    // A decode that runs on: no room in time.
    state.current_image.reset();
    cache->memory_wait = std::chrono::milliseconds(0);
    {
        DecodeReservation running(*cache, std::vector<fs::path>{dir / "n.png"});
        ASSERT_TRUE(running.reserve(39000));
        load_image(state, gui, 0);
        EXPECT_FALSE(state.current_image);
        EXPECT_NE(state.status.find("picture too large"), std::string::npos) << state.status;
    }
    EXPECT_EQ(cache->decoding_bytes, 0u);

    // A decode that ends meanwhile: the load goes ahead once it gave its memory back.
    cache->memory_wait = std::chrono::milliseconds(60000);
    testing::Latch reserved(1);
    std::thread running([&] {
        DecodeReservation memory(*cache, std::vector<fs::path>{dir / "n.png"});
        EXPECT_TRUE(memory.reserve(39000));
        reserved.count_down();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    reserved.wait();
    load_image(state, gui, 0);
    running.join();
    EXPECT_TRUE(state.current_image) << state.status;
    set_preload_starter(std::move(previous));
}

// The load misses while the worker is still decoding, decodes the picture itself, and the
// worker's late insertion then waits in the cache.
TEST_F(PreloadTest, LoadDuringTheWorkersDecode) {
    testing::FixtureDir dir;
    const fs::path a = dir / "a.png", b = dir / "b.png";
    ASSERT_TRUE(testing::write_test_png(a, 4, 4, PixelLayout::Rgb));
    ASSERT_TRUE(testing::write_test_png(b, 6, 6, PixelLayout::Rgb));

    testing::Latch decoding(1), loaded(1);
    PreloadHooks hooks;
    hooks.prepare = [&](const fs::path& p) -> std::optional<PreparedImage> {
        decoding.count_down();
        loaded.wait();
        auto prepared = prepare_file(p);
        if (!prepared) return std::nullopt;
        return std::move(*prepared);
    };
    std::thread worker([&] { preload_images(job({b}), hooks); });
    decoding.wait();

    PreloadStarter previous = set_preload_starter([](PreloadJob) {});
    testing::FakeGui gui;
    AppState state;
    state.preload_cache = cache;
    state.image_list = {a, b};
    load_image(state, gui, 1);
    set_preload_starter(std::move(previous));
    EXPECT_EQ(state.status, "[2/2] b.png  (6×6, 0 KB)");

    loaded.count_down();
    worker.join();
    EXPECT_TRUE(cache->entries.contains(b));
}

// Paging forward with a worker that finished: the next load takes its entry and reads nothing.
TEST_F(PreloadTest, PagingTakesWhatTheWorkerPrepared) {
    testing::FixtureDir dir;
    std::vector<fs::path> files;
    for (int k = 0; k < 3; ++k) {
        files.push_back(dir / ("p" + std::to_string(k) + ".png"));
        ASSERT_TRUE(testing::write_test_png(files.back(), 4 + k, 4, PixelLayout::Rgb));
    }
    std::vector<std::thread> workers;
    PreloadStarter previous = set_preload_starter([&](PreloadJob j) {
        workers.emplace_back([j = std::move(j)]() mutable { preload_images(std::move(j)); });
    });
    testing::FakeGui gui;
    AppState state;
    state.preload_cache = cache;
    state.image_list = files;
    load_image(state, gui, 0);
    for (auto& w : workers) w.join();
    workers.clear();
    EXPECT_EQ(keys(*cache), (std::set<fs::path>{files[1], files[2]}));

    fs::remove(files[1]);  // the entry serves without the file
    load_image(state, gui, 1);
    for (auto& w : workers) w.join();
    set_preload_starter(std::move(previous));
    ASSERT_TRUE(state.current_image);
    EXPECT_EQ(state.current_image->width, 5u);
    EXPECT_FALSE(cache->entries.contains(files[1]));
}

// With a display bound published, a worker leaves a picture that passes it with a small copy for
// its first texture beside it (not a second whole copy), and one that fits with its own bytes;
// the load then uploads that small copy.
TEST_F(PreloadTest, WorkerPreparesTheFirstTextureAtThePublishedBound) {
    testing::FixtureDir dir;
    const fs::path shown = dir / "a.png", big = dir / "big.png", small = dir / "small.png";
    ASSERT_TRUE(testing::write_test_png(shown, 4, 4, PixelLayout::Rgb));
    ASSERT_TRUE(testing::write_test_png(big, 40, 30, PixelLayout::Rgb));
    ASSERT_TRUE(testing::write_test_png(small, 8, 6, PixelLayout::Rgb));
    publish_display_bound(*cache, {16, 16});
    preload_images(job({big, small}));

    ASSERT_EQ(keys(*cache), (std::set<fs::path>{big, small}));
    const PreparedImage& b = cache->entries.at(big);
    EXPECT_EQ(b.image.width, 40u);
    EXPECT_EQ(b.pixels.width, 16u);
    EXPECT_EQ(b.pixels.height, 12u);
    EXPECT_EQ(b.pixels.layout, PixelLayout::Rgba);
    ASSERT_TRUE(b.pixels.bytes);
    EXPECT_EQ(b.pixels.bytes->size(), 16u * 12u * 4u);
    const PreparedImage& s = cache->entries.at(small);
    EXPECT_EQ(s.pixels.bytes, s.image.bytes);

    PreloadStarter previous = set_preload_starter([](PreloadJob) {});
    testing::FakeGui gui;
    AppState state;
    state.preload_cache = cache;
    state.image_list = {shown, big, small};
    load_image(state, gui, 1);
    set_preload_starter(std::move(previous));
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_EQ(gui.uploads.back().width, 16u);
    EXPECT_TRUE(state.current_image->texture_reduced);
    EXPECT_FALSE(cache->entries.contains(big));
}

TEST(DisplayBoundTest, PublishedBoundReadsBack) {
    PreloadCache cache;
    EXPECT_TRUE(display_bound(cache).none());
    for (const DisplayBound b : {DisplayBound{1920, 1080}, DisplayBound{70000, 3}, DisplayBound{4294967295u, 1}}) {
        publish_display_bound(cache, b);
        EXPECT_EQ(display_bound(cache), b);
    }
    publish_display_bound(cache, {1600, 0});  // half a bound is none
    EXPECT_EQ(display_bound(cache), DisplayBound{});
    const AppState state;
    EXPECT_TRUE(display_bound(state).none());
}

// Many workers over a few paths at once, with loads taking entries meanwhile: the map never
// holds more than four entries.
TEST_F(PreloadTest, StressNeverMoreThanFourEntries) {
    std::atomic<std::size_t> largest{0};
    PreloadHooks hooks;
    hooks.prepare = [](const fs::path& p) { return std::optional<PreparedImage>(tagged(1 + p.native().size())); };
    hooks.locked = [&](PreloadStage, const fs::path&) {
        std::size_t seen = cache->entries.size();
        std::size_t old = largest.load();
        while (seen > old && !largest.compare_exchange_weak(old, seen)) {
        }
    };
    const std::vector<fs::path> paths = {"a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg", "hhhhhhhh"};
    constexpr int kThreads = 8;
    constexpr int kJobsPerThread = 400;
    testing::Latch start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            start.arrive_and_wait();
            for (int k = 0; k < kJobsPerThread; ++k) {
                const std::size_t i = rng() % paths.size();
                preload_images(job(preload_batch(paths, i)), hooks);
            }
        });
    }
    start.arrive_and_wait();
    std::mt19937 rng(77);
    for (int k = 0; k < 4000; ++k) {
        take_cached_image(*cache, paths[rng() % paths.size()]);
        if (k % 500 == 0) forget_cached_file(*cache, paths[rng() % paths.size()]);
    }
    for (auto& t : threads) t.join();
    EXPECT_LE(largest.load(), 4u);
    EXPECT_LE(cache->entries.size(), 4u);
    EXPECT_FALSE(cache->broken);
}

}  // namespace
}  // namespace pelmora
