// Start-up to the first frame on screen: the real shell (settings, window, OpenGL context, fonts,
// theme, state, the initial path) run until its first frame has been swapped, then ended. Needs
// a display (scripts/run-bench.sh starts a private Xvfb).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "document/codec.h"
#include "main/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

void run_to_first_frame(benchmark::State& state, const std::vector<std::filesystem::path>& args) {
    for (auto _ : state) {
        const auto start = Clock::now();
        Clock::time_point first;
        pelmora::ShellHooks hooks;
        hooks.after_frame = [&](const pelmora::AppState&) {
            first = Clock::now();
            return true;
        };
        const int code = pelmora::pelmora_main(args, hooks);
        if (code != 0) {
            state.SkipWithError("the window could not be opened (no display?)");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(first - start).count());
    }
}

void BM_StartToFirstFrameEmpty(benchmark::State& state) { run_to_first_frame(state, {"pelmora"}); }
BENCHMARK(BM_StartToFirstFrameEmpty)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A 24-megapixel photo-like JPEG given on the command line.
const std::filesystem::path& big_jpeg() {
    static const std::filesystem::path path = [] {
        auto dir = std::filesystem::temp_directory_path() / "pelmora-bench-startup";
        std::filesystem::create_directories(dir);
        auto p = dir / "photo-24mp.jpg";
        if (!std::filesystem::exists(p)) {
            pelmora::RgbaImage img(6000, 4000);
            std::mt19937 rng(7);
            for (std::uint32_t y = 0; y < img.height; ++y)
                for (std::uint32_t x = 0; x < img.width; ++x) {
                    std::uint8_t* px = img.at(x, y);
                    const auto n = static_cast<int>(rng() % 24);
                    px[0] = static_cast<std::uint8_t>((x * 255 / img.width + n) & 255);
                    px[1] = static_cast<std::uint8_t>((y * 255 / img.height + n) & 255);
                    px[2] = static_cast<std::uint8_t>(((x + y) / 40 + n) & 255);
                    px[3] = 255;
                }
            pelmora::encode_picture(p, img);
        }
        return p;
    }();
    return path;
}

void BM_StartToFirstFrame24MpJpeg(benchmark::State& state) { run_to_first_frame(state, {"pelmora", big_jpeg()}); }
BENCHMARK(BM_StartToFirstFrame24MpJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
