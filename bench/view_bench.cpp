// The central view's own share of a frame: one ImGui frame (no window, no renderer) with the
// empty screen, with a fitted picture while the wheel zooms, and the toolbar's 22 drawings.
#include <benchmark/benchmark.h>

#include "imgui.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/stand_in_picture.h"
#include "ui/central_view.h"
#include "ui/icons.h"
#include "ui/painter_imgui.h"

namespace {

using namespace pelmora;

using HeadlessImGui = testing::ImGuiHeadless;

// State, gui and palette are made once before the loop, so the timing covers the frames alone. A
// new AppState has no current_image, which is what makes this the empty screen.
void BM_ViewFrameEmptyScreen(benchmark::State& st) {
    HeadlessImGui imgui;
    testing::FakeGui gui;
    AppState s;
    const ThemePalette palette = theme_palette(false);
    bool rebuild = false;
    for (auto _ : st) {
        imgui.frame([&] { draw_central_view(s, gui, palette, {}, FrameInput{}, rebuild); });
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
}
BENCHMARK(BM_ViewFrameEmptyScreen)->Unit(benchmark::kMicrosecond);

void BM_ViewFramePictureWheelZoom(benchmark::State& st) {
    HeadlessImGui imgui;
    testing::FakeGui gui;
    gui.keep_pixels = false;
    AppState s;
    s.current_image = testing::stand_in_picture(gui, 6000, 4000, "p.jpg");
    const ThemePalette palette = theme_palette(true);
    FrameInput input;
    bool rebuild = false;
    int n = 0;
    // One queued position is enough: ImGui keeps the pointer there in the later frames, so each
    // wheel step meets it at the same point.
    ImGui::GetIO().AddMousePosEvent(400, 300);
    for (auto _ : st) {
        // Ten frames of +50 are followed by ten of -50 (n = 0..9, then 10..19, then over again),
        // so the zoom is driven both ways instead of resting at one of its limits.
        input.wheel_y = (n++ % 20) < 10 ? 50.0f : -50.0f;
        imgui.frame([&] { draw_central_view(s, gui, palette, {false, false, true}, input, rebuild); });
        benchmark::DoNotOptimize(s.zoom);
    }
}
BENCHMARK(BM_ViewFramePictureWheelZoom)->Unit(benchmark::kMicrosecond);

void BM_ToolbarIcons(benchmark::State& st) {
    HeadlessImGui imgui;
    for (auto _ : st) {
        imgui.frame([&] {
            ImGuiPainter p(ImGui::GetForegroundDrawList());
            for (std::size_t i = 0; i < kIconCount; ++i) {
                // Drawings 20 wide at steps of 53: icon 0 spans x 10 to 30, and icon 21, the last
                // of the 22, spans 1123 to 1143.
                const float x = 10.0f + 53.0f * static_cast<float>(i);
                paint_icon(p, static_cast<Icon>(i), {{x, 10}, {x + 20, 30}}, {15, 23, 42, 255});
            }
        });
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
}
BENCHMARK(BM_ToolbarIcons)->Unit(benchmark::kMicrosecond);

}  // namespace
