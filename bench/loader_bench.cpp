// The load path of a 24-megapixel picture against the bare library decode, a load from the
// preload cache against one that decodes, and the peak memory of paging through a folder of
// such pictures with the preload workers running.
#include <benchmark/benchmark.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/app_state.h"
#include "document/codec.h"
#include "document/loader.h"
#include "document/preload.h"
#include "support/fake_gui.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
constexpr int kFolderSize = 6;

// A photograph-like picture: smooth gradients, a few shapes and fine noise, so the encoded
// sizes are near those of camera pictures.
std::vector<std::uint8_t> make_rgb(std::uint32_t seed) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::mt19937 rng(seed);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        std::uint8_t* row = px.data() + static_cast<std::size_t>(y) * kWidth * 3;
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t noise = rng() & 15;
            const bool disc = ((x / 500 + y / 500 + seed) % 3) == 0;
            row[x * 3 + 0] = static_cast<std::uint8_t>((x * 255 / kWidth + noise + (disc ? 60 : 0)) & 0xFF);
            row[x * 3 + 1] = static_cast<std::uint8_t>((y * 255 / kHeight + noise) & 0xFF);
            row[x * 3 + 2] = static_cast<std::uint8_t>(((x + y + seed * 97) / 40 + noise) & 0xFF);
        }
    }
    return px;
}

bool write_bytes(const fs::path& p, const unsigned char* data, std::size_t size) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_jpeg(const fs::path& p, std::uint32_t seed) {
    const auto px = make_rgb(seed);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, px.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
    const bool ok = rc == 0 && write_bytes(p, out, size);
    tjFree(out);
    tjDestroy(tj);
    return ok;
}

bool write_png(const fs::path& p, std::uint32_t seed) {
    const auto px = make_rgb(seed);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    const bool ok = png_image_write_to_file(&image, p.c_str(), 0, px.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// The pictures, made once per run in a temporary folder.
struct Fixtures {
    fs::path dir;
    fs::path jpeg;
    fs::path png;
    std::vector<fs::path> folder;
    Fixtures() {
        dir = fs::temp_directory_path() / ("pelmora-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir / "folder");
        jpeg = dir / "photo.jpg";
        png = dir / "photo.png";
        if (!write_jpeg(jpeg, 1) || !write_png(png, 1)) std::fprintf(stderr, "cannot write the fixtures\n");
        for (int k = 0; k < kFolderSize; ++k) {
            folder.push_back(dir / "folder" / ("p" + std::to_string(k) + ".jpg"));
            write_jpeg(folder.back(), static_cast<std::uint32_t>(k + 2));
        }
    }
    ~Fixtures() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Fixtures& fixtures() {
    static Fixtures f;
    return f;
}

// A renderer stand-in that keeps nothing, so the upload costs what the program does around it.
testing::FakeGui quiet_gui() {
    testing::FakeGui gui;
    gui.keep_pixels = false;
    return gui;
}

// Peak resident memory since the last reset, in MiB (Linux).
double peak_mib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}
double current_mib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_BareJpegDecode(benchmark::State& state) {
    const fs::path path = fixtures().jpeg;
    tjhandle tj = tjInitDecompress();
    for (auto _ : state) {
        const auto bytes = read_bytes(path);
        int w = 0, h = 0, sub = 0, cs = 0;
        tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &cs);
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
        tjDecompress2(tj, bytes.data(), bytes.size(), px.data(), w, 0, h, TJPF_RGB, 0);
        benchmark::DoNotOptimize(px.data());
    }
    tjDestroy(tj);
}
BENCHMARK(BM_BareJpegDecode)->Unit(benchmark::kMillisecond);

void BM_CodecJpegDecode(benchmark::State& state) {
    for (auto _ : state) {
        auto r = decode_picture(fixtures().jpeg);
        benchmark::DoNotOptimize(r.value().data());
    }
}
BENCHMARK(BM_CodecJpegDecode)->Unit(benchmark::kMillisecond);

void BM_BarePngDecode(benchmark::State& state) {
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_file(&image, fixtures().png.c_str());
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, px.data(), 0, nullptr);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_BarePngDecode)->Unit(benchmark::kMillisecond);

void BM_CodecPngDecode(benchmark::State& state) {
    for (auto _ : state) {
        auto r = decode_picture(fixtures().png);
        benchmark::DoNotOptimize(r.value().data());
    }
}
BENCHMARK(BM_CodecPngDecode)->Unit(benchmark::kMillisecond);

// A full-HD screen: 24-megapixel pictures are first shown through a copy scaled to 1620x1080.
constexpr DisplayBound kScreen{1920, 1080};

// A load that finds no prepared entry: decode, orientation, texture-ready pixels, upload; with a
// display bound, the scaled-down copy is made on the main thread.
void BM_LoadMiss(benchmark::State& state, bool png, DisplayBound bound) {
    testing::FakeGui gui = quiet_gui();
    AppState app;
    app.preload_cache = std::make_shared<PreloadCache>();
    publish_display_bound(*app.preload_cache, bound);
    app.image_list = {png ? fixtures().png : fixtures().jpeg};
    for (auto _ : state) load_image(app, gui, 0);
}
BENCHMARK_CAPTURE(BM_LoadMiss, jpeg, false, DisplayBound{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMiss, png, true, DisplayBound{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMiss, jpeg_screen_bound, false, kScreen)->Unit(benchmark::kMillisecond);

// A load whose entry a worker prepared: metadata, one lock, one removal and the upload.
void BM_LoadHit(benchmark::State& state, DisplayBound bound) {
    testing::FakeGui gui = quiet_gui();
    AppState app;
    app.preload_cache = std::make_shared<PreloadCache>();
    publish_display_bound(*app.preload_cache, bound);
    app.image_list = {fixtures().jpeg};
    const auto prepared = prepare_file(fixtures().jpeg, bound);
    for (auto _ : state) {
        state.PauseTiming();
        app.preload_cache->entries.insert_or_assign(fixtures().jpeg, *prepared);  // shares the pixels
        state.ResumeTiming();
        load_image(app, gui, 0);
    }
}
BENCHMARK_CAPTURE(BM_LoadHit, whole, DisplayBound{})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadHit, screen_bound, kScreen)->Unit(benchmark::kMicrosecond);

// The copy for the first texture that a worker (or a load that missed) makes of a decoded
// 24-megapixel RGB picture: area average down to the screen, as opaque RGBA; and the same from
// RGBA (colours weighted by alpha), as a display rebuild, a crop or a turn at the fit does it.
void BM_DisplayPixels24MpToScreen(benchmark::State& state, bool rgba) {
    Picture picture = decode_picture(fixtures().jpeg).value();
    if (rgba) picture = to_rgba8(picture);
    for (auto _ : state) {
        const Picture small = display_pixels(picture, kScreen);
        benchmark::DoNotOptimize(small.data());
    }
}
BENCHMARK_CAPTURE(BM_DisplayPixels24MpToScreen, from_rgb, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DisplayPixels24MpToScreen, from_rgba, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// Paging through the folder twice. `wait` lets each worker finish before the next page (paging
// at reading speed); without it the pages follow each other at once, as with a held key, and
// the workers pile up.
void BM_PagingPeakMemory(benchmark::State& state, bool wait, DisplayBound bound) {
    const auto& files = fixtures().folder;
    for (auto _ : state) {
        std::vector<std::thread> workers;
        const PreloadStarter previous = set_preload_starter([&](PreloadJob job) {
            workers.emplace_back([job = std::move(job)]() mutable { preload_images(std::move(job)); });
        });
        testing::FakeGui gui = quiet_gui();
        AppState app;
        app.preload_cache = std::make_shared<PreloadCache>();
        publish_display_bound(*app.preload_cache, bound);
        app.image_list = files;
        const double before = current_mib();
        reset_peak();
        int hits = 0;
        for (int page = 0; page < 2 * kFolderSize; ++page) {
            const std::size_t index = static_cast<std::size_t>(page % kFolderSize);
            {
                std::lock_guard lock(app.preload_cache->mutex);
                hits += app.preload_cache->entries.contains(files[index]) ? 1 : 0;
            }
            load_image(app, gui, index);
            if (wait) {
                for (auto& w : workers) w.join();
                workers.clear();
            }
        }
        for (auto& w : workers) w.join();
        state.counters["peak_MiB_over_start"] = peak_mib() - before;
        state.counters["cache_hits"] = hits;
        set_preload_starter(previous);
    }
}
BENCHMARK_CAPTURE(BM_PagingPeakMemory, reading_speed, true, DisplayBound{})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PagingPeakMemory, held_key, false, DisplayBound{})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PagingPeakMemory, reading_speed_screen_bound, true, kScreen)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PagingPeakMemory, held_key_screen_bound, false, kScreen)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
