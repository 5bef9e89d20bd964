// Paging in the real window: from a Right key press (pushed into the window's event queue) to
// the frame that shows the next 24-megapixel picture, with the neighbour preloaded and without;
// from the actual-size key to the frame with the whole picture's texture; and the CPU the
// program uses while the window is open and nothing happens. Needs a display
// (scripts/run-bench.sh starts a private Xvfb).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <random>
#include <thread>

#include "document/codec.h"
#include "document/preload.h"
#include "main/shell.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const fs::path& photo_folder() {
    static const fs::path dir = [] {
        auto d = fs::temp_directory_path() / "pelmora-bench-paging";
        fs::create_directories(d);
        std::mt19937 rng(11);
        for (int i = 1; i <= 3; ++i) {
            auto p = d / ("photo" + std::to_string(i) + ".jpg");
            if (fs::exists(p)) continue;
            pelmora::RgbaImage img(6000, 4000);
            for (std::uint32_t y = 0; y < img.height; ++y)
                for (std::uint32_t x = 0; x < img.width; ++x) {
                    std::uint8_t* px = img.at(x, y);
                    const auto n = static_cast<int>(rng() % 24);
                    px[0] = static_cast<std::uint8_t>((x * 255 / img.width + n + 60 * i) & 255);
                    px[1] = static_cast<std::uint8_t>((y * 255 / img.height + n) & 255);
                    px[2] = static_cast<std::uint8_t>(((x + y) / 40 + n) & 255);
                    px[3] = 255;
                }
            pelmora::encode_picture(p, img);
        }
        return d;
    }();
    return dir;
}

void push_key(SDL_Scancode sc) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Opens the folder, waits until the neighbours could have been decoded, presses Right and times
// the frames until the second picture is on screen.
void page_once(benchmark::State& state, bool preload) {
    const pelmora::PreloadStarter previous =
        preload ? pelmora::PreloadStarter{} : pelmora::set_preload_starter([](pelmora::PreloadJob) {});
    for (auto _ : state) {
        Clock::time_point pressed{}, shown{};
        bool pressed_yet = false;
        std::thread presser;
        pelmora::ShellHooks hooks;
        hooks.after_frame = [&](const pelmora::AppState& s) {
            if (!pressed_yet && s.current_index == std::size_t{0}) {
                pressed_yet = true;
                presser = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // let the worker finish
                    pressed = Clock::now();
                    push_key(SDL_SCANCODE_RIGHT);
                });
            }
            if (s.current_index == std::size_t{1}) {
                shown = Clock::now();
                return true;
            }
            return false;
        };
        pelmora::pelmora_main({"pelmora", photo_folder()}, hooks);
        if (presser.joinable()) presser.join();
        if (shown == Clock::time_point{}) {
            state.SkipWithError("the window could not be opened (no display?)");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - pressed).count());
    }
    if (!preload) pelmora::set_preload_starter(previous);
}

void BM_RightKeyToNextPicturePreloaded(benchmark::State& state) { page_once(state, true); }
void BM_RightKeyToNextPictureNotPreloaded(benchmark::State& state) { page_once(state, false); }
BENCHMARK(BM_RightKeyToNextPicturePreloaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RightKeyToNextPictureNotPreloaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The picture is first shown through a copy scaled to the screen; the "1" key (actual size) then
// needs the whole picture: the time from the press to the frame drawn with the whole 24-megapixel
// texture, the one upload of it that a picture costs.
void BM_ActualSizeKeyToWholePicture(benchmark::State& state) {
    const pelmora::PreloadStarter previous = pelmora::set_preload_starter([](pelmora::PreloadJob) {});
    for (auto _ : state) {
        Clock::time_point pressed{}, shown{};
        bool pressed_yet = false;
        std::thread presser;
        pelmora::ShellHooks hooks;
        hooks.after_frame = [&](const pelmora::AppState& s) {
            if (!s.current_image) return false;
            if (!pressed_yet) {
                pressed_yet = true;
                presser = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first frames settle
                    pressed = Clock::now();
                    push_key(SDL_SCANCODE_1);
                });
            }
            if (s.current_image->texture.width() == s.current_image->width) {
                shown = Clock::now();
                return true;
            }
            return false;
        };
        pelmora::pelmora_main({"pelmora", photo_folder() / "photo1.jpg"}, hooks);
        if (presser.joinable()) presser.join();
        if (shown == Clock::time_point{} || pressed == Clock::time_point{}) {
            state.SkipWithError("the window could not be opened, or the picture was not scaled down first");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(shown - pressed).count());
    }
    pelmora::set_preload_starter(previous);
}
BENCHMARK(BM_ActualSizeKeyToWholePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

double process_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU used in two seconds of an open window with nothing happening (the empty screen), as a
// percentage of one core.
void BM_IdleCpu(benchmark::State& state) {
    double percent = 0.0;
    for (auto _ : state) {
        std::thread watcher;
        bool started = false;
        pelmora::ShellHooks hooks;
        hooks.after_frame = [&](const pelmora::AppState&) {
            if (!started) {
                started = true;
                watcher = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the first frames settle
                    const double c0 = process_cpu_seconds();
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                    percent = (process_cpu_seconds() - c0) / 2.0 * 100.0;
                    push_quit();
                });
            }
            return false;
        };
        pelmora::pelmora_main({"pelmora"}, hooks);
        if (watcher.joinable()) watcher.join();
    }
    state.counters["cpu_percent_of_one_core"] = percent;
}
BENCHMARK(BM_IdleCpu)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
