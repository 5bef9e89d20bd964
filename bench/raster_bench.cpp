// Drawing marks on a 24-megapixel picture: brush strokes, display rebuilds and a flatten of many
// marks.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "base/app_state.h"
#include "document/codec.h"
#include "document/font_face.h"
#include "document/raster.h"
#include "support/fake_gui.h"

namespace pelmora {
namespace {

constexpr std::uint32_t kW = 6000, kH = 4000;

// An opaque 8-bit RGB picture, the layout a photo decodes to.
const Picture& photo() {
    static const Picture p = [] {
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::size_t{kW} * kH * 3);
        std::uint8_t* d = bytes->data();
        for (std::uint32_t y = 0; y < kH; ++y)
            for (std::uint32_t x = 0; x < kW; ++x, d += 3) {
                d[0] = static_cast<std::uint8_t>(x * 7 + y);
                d[1] = static_cast<std::uint8_t>(y * 5 + (x >> 3));
                d[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            }
        Picture pic;
        pic.width = kW;
        pic.height = kH;
        pic.layout = PixelLayout::Rgb;
        pic.sample = SampleType::U8;
        pic.bytes = std::move(bytes);
        return pic;
    }();
    return p;
}

const RgbaImage& photo_rgba() {
    static const RgbaImage img = rgba8_copy(photo());
    return img;
}

// A wavy stroke across most of the picture with a point every few pixels, as a drag leaves it.
std::vector<Vec2> long_stroke(float spacing, float phase) {
    std::vector<Vec2> pts;
    // Spacing must be above zero or x never reaches the end. With 6 the points run from x = 200 to
    // 5798, 934 in all, while y swings between 600 and 3400, inside the picture.
    for (float x = 200; x < kW - 200; x += spacing)
        pts.push_back({x, kH * 0.5f + 1400.0f * std::sin(x / 700.0f + phase)});
    return pts;
}

Annotation mosaic_mark(int k) { return MosaicMark{long_stroke(6, k * 0.7f), 40.0f, 18}; }
Annotation stamp_mark(int k) {
    auto pts = long_stroke(6, k * 0.9f + 0.3f);
    // Keeps the left end of the stroke: 934 points become 233, ending at x = 1592.
    pts.resize(pts.size() / 4);  // a shorter stroke: the stamp is slower per pixel
    return StampMark{std::move(pts), {-150.0f, 80.0f}, 60.0f, 0.45f};
}

void BM_MosaicLongStroke(benchmark::State& st) {
    const Annotation m = mosaic_mark(0);
    const auto& mk = std::get<MosaicMark>(m);
    for (auto _ : st) {
        st.PauseTiming();
        // The stroke alters the image in place, so each iteration needs an untouched copy, or it
        // would work on the previous result; the 96,000,000-byte copy is kept out of the timing.
        RgbaImage img = photo_rgba();
        st.ResumeTiming();
        apply_mosaic_stroke(img, mk.points, mk.radius, mk.cell_size);
        benchmark::DoNotOptimize(img.pixels.data());
    }
    st.counters["points"] = static_cast<double>(mk.points.size());
}
BENCHMARK(BM_MosaicLongStroke)->Unit(benchmark::kMillisecond);

void BM_StampStroke(benchmark::State& st) {
    const Annotation m = stamp_mark(0);
    const auto& sk = std::get<StampMark>(m);
    for (auto _ : st) {
        st.PauseTiming();
        RgbaImage img = photo_rgba();
        st.ResumeTiming();
        apply_stamp_stroke(img, sk.points, sk.offset, sk.radius, sk.softness);
        benchmark::DoNotOptimize(img.pixels.data());
    }
    st.counters["points"] = static_cast<double>(sk.points.size());
}
BENCHMARK(BM_StampStroke)->Unit(benchmark::kMillisecond);

std::vector<Annotation> pixel_marks(int n) {
    std::vector<Annotation> marks;
    for (int k = 0; k < n; ++k) {
        // Short strokes in different places, as a user touches up a picture.
        std::vector<Vec2> pts;
        // Spreads the marks without random numbers: k = 10 gives 9770 % 5400 = 4370, so cx = 4670.
        // With 59 steps of 4 pixels to the right, x stays below 5936, inside the picture.
        const float cx = 300.0f + static_cast<float>((k * 977) % (kW - 600));
        const float cy = 300.0f + static_cast<float>((k * 613) % (kH - 600));
        for (int i = 0; i < 60; ++i) pts.push_back({cx + i * 4.0f, cy + 40.0f * std::sin(i * 0.2f)});
        // Even k is a mosaic and odd k a stamp, so a list of 10 holds five of each and ends with a
        // stamp, while a list of 1 is a single mosaic.
        if (k % 2 == 0) {
            marks.push_back(MosaicMark{std::move(pts), 30.0f, 18});
        } else {
            marks.push_back(StampMark{std::move(pts), {-90.0f, 50.0f}, 30.0f, 0.45f});
        }
    }
    return marks;
}

AppState shown_state() {
    AppState s;
    LoadedImage li;
    li.image = photo();
    li.width = kW;
    li.height = kH;
    s.current_image = std::move(li);
    return s;
}

// Every pixel mark drawn from the working picture: the first rebuild after a load.
void BM_RebuildDisplayCold(benchmark::State& st) {
    testing::FakeGui gui;
    gui.keep_pixels = false;
    AppState s = shown_state();
    s.edits = pixel_marks(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        // Without this, later iterations could start from marks already drawn and wouldn't measure
        // a first rebuild.
        s.current_image->display_cache.reset();
        rebuild_display_texture(s, gui);
    }
}
BENCHMARK(BM_RebuildDisplayCold)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// One more mark appended to an applied list of n − 1: the rebuild after a release.
void BM_RebuildDisplayAppend(benchmark::State& st) {
    testing::FakeGui gui;
    gui.keep_pixels = false;
    AppState s = shown_state();
    const auto marks = pixel_marks(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        st.PauseTiming();
        // The untimed part draws the first n - 1 marks so the cache matches that list; for n = 1
        // it is empty. n must be at least 1, as end() - 1 needs an element. The added mark is a
        // mosaic for 1 but a stamp for 10 and 100, so the first figure measures a different brush.
        s.edits.assign(marks.begin(), marks.end() - 1);
        rebuild_display_texture(s, gui);
        s.edits.push_back(marks.back());
        st.ResumeTiming();
        rebuild_display_texture(s, gui);
    }
}
BENCHMARK(BM_RebuildDisplayAppend)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The newest of n marks taken back: the rebuild after an undo.
void BM_RebuildDisplayUndo(benchmark::State& st) {
    testing::FakeGui gui;
    gui.keep_pixels = false;
    AppState s = shown_state();
    const auto marks = pixel_marks(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        st.PauseTiming();
        // Restores all n marks and draws them untimed; with n = 10, the timed rebuild then goes
        // from 10 marks to 9.
        s.edits = marks;
        rebuild_display_texture(s, gui);
        s.edits.pop_back();
        st.ResumeTiming();
        rebuild_display_texture(s, gui);
    }
}
BENCHMARK(BM_RebuildDisplayUndo)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

std::vector<Annotation> mixed_marks(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0.0f, kW), y(0.0f, kH), len(20.0f, 1500.0f), ang(0.0f, 6.28f);
    std::vector<Annotation> marks;
    const Color red{235, 45, 45, 255}, marker{255, 230, 0, 95};
    for (int k = 0; k < n; ++k) {
        // Braces evaluate left to right, so x is drawn from the generator before y and the seed
        // fixes the list.
        const Vec2 a{x(rng), y(rng)};
        const float l = len(rng), t = ang(rng);
        const Vec2 b{a.x + l * std::cos(t), a.y + l * std::sin(t)};
        // With 200 marks there are 25 of each kind.
        switch (k % 8) {
            case 0: {
                std::vector<Vec2> pts;
                for (int i = 0; i < 150; ++i) pts.push_back({a.x + i * 5.0f, a.y + 60.0f * std::sin(i * 0.1f)});
                // k is a multiple of 8 here, so k % 16 alternates: 0, 16, 32 give the wide
                // translucent marker, 8, 24, 40 the thin opaque red.
                marks.push_back(FreehandMark{std::move(pts), k % 16 ? red : marker, k % 16 ? 6.0f : 24.0f});
                break;
            }
            case 1: marks.push_back(LineMark{a, b, red, 6.0f}); break;
            case 2: marks.push_back(RectMark{a, b, red, 6.0f}); break;
            case 3: marks.push_back(EllipseMark{a, b, red, 6.0f}); break;
            case 4: marks.push_back(ArrowMark{a, b, red, 8.0f}); break;
            case 5: marks.push_back(MosaicMark{{a, b}, 40.0f, 18}); break;
            case 6: marks.push_back(StampMark{{a, b}, {-120.0f, 60.0f}, 40.0f, 0.45f}); break;
            case 7: marks.push_back(TextMemoMark{"메모 하나\nsecond line", a, red, 26.0f, true}); break;
        }
    }
    return marks;
}

std::shared_ptr<const FontFace> memo_face() {
    std::ifstream in("/usr/share/fonts/truetype/nanum/NanumGothic.ttf", std::ios::binary);
    return load_font_face(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

void BM_Flatten200Mixed(benchmark::State& st) {
    const auto marks = mixed_marks(200);
    const auto face = memo_face();
    // After this call the loop below runs no iterations, so the null face is never used.
    if (!face) st.SkipWithError("memo font missing");
    for (auto _ : st) {
        RgbaImage out = flatten_annotations(photo(), marks, face.get());
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_Flatten200Mixed)->Unit(benchmark::kMillisecond);

// The first step of every flatten, for comparison.
void BM_Rgba8CopyOnly(benchmark::State& st) {
    for (auto _ : st) {
        // Taking this time from that of BM_Flatten200Mixed leaves roughly the cost of drawing the
        // 200 marks.
        RgbaImage out = rgba8_copy(photo());
        benchmark::DoNotOptimize(out.pixels.data());
    }
}
BENCHMARK(BM_Rgba8CopyOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmora
