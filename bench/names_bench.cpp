// Text with characters never drawn before: 2,000 file names of distinct Hangul syllables shown
// one after another, one name a frame, in the interface font at the body size, through ImGui's
// OpenGL renderer in a hidden window (glyphs are made and uploaded as they are first drawn).
// Reports the worst and the mean frame, and the worst frame of the last 200 names, which would
// be far above the first ones if the cost grew with the characters already seen. Needs a display
// (scripts/run-bench.sh starts a private Xvfb).
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "ui/fonts.h"

namespace {

using Clock = std::chrono::steady_clock;

void append_utf8(std::string& out, char32_t c) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// Name i holds syllables 5i .. 5i+4 of the 11,172 (so no two names share one), as
// "사진_<five syllables>_0001.jpg".
std::vector<std::string> distinct_names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        std::string n = "사진_";
        for (int k = 0; k < 5; ++k) append_utf8(n, static_cast<char32_t>(0xAC00 + (5 * i + k) % 11172));
        n += "_" + std::to_string(1000 + i) + ".jpg";
        names.push_back(std::move(n));
    }
    return names;
}

void BM_ShowDistinctHangulNames(benchmark::State& state) {
    auto found = pelmora::find_font(pelmora::system_font_candidates());
    if (!found) {
        state.SkipWithError("no Korean system font");
        return;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_Window* window = SDL_CreateWindow("names", 0, 0, 1280, 820, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) {
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    SDL_GL_MakeCurrent(window, gl);
    const std::vector<std::string> names = distinct_names(2000);

    for (auto _ : state) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 820);
        ImGui_ImplOpenGL3_Init("#version 330");
        pelmora::UiFonts fonts;
        fonts.regular = found->bytes;
        pelmora::add_ui_fonts(fonts, *io.Fonts);
        pelmora::set_current_ui_fonts(&fonts);

        std::vector<double> ms;
        ms.reserve(names.size());
        for (const std::string& name : names) {
            const auto start = Clock::now();
            io.DeltaTime = 1.0f / 60.0f;
            ImGui_ImplOpenGL3_NewFrame();
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0, 780));
            ImGui::Begin("status", nullptr, ImGuiWindowFlags_NoDecoration);
            ImGui::TextUnformatted(name.c_str());
            ImGui::End();
            ImGui::Render();
            glViewport(0, 0, 1280, 820);
            glClear(GL_COLOR_BUFFER_BIT);
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
            glFinish();
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
        state.counters["worst_last200_ms"] = *std::max_element(ms.end() - 200, ms.end());
        double sum = 0;
        for (double m : ms) sum += m;
        state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
        state.counters["atlas_w"] = io.Fonts->TexData->Width;
        state.counters["atlas_h"] = io.Fonts->TexData->Height;

        pelmora::set_current_ui_fonts(nullptr);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui::DestroyContext();
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_ShowDistinctHangulNames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
