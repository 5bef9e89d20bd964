/*
 * Paints a window's first frame into a plain pixel buffer on the CPU. `startup_layout` divides the
 * window into three stacked rectangles, and `pixel_edge` turns their float edges into pixel bounds
 * held to the frame, so the loops that write pixels need no bounds checks of their own. The
 * background goes in first, since it fills the whole view and would cover a picture drawn earlier.
 * The picture step works out the same layout again from the frame size, fits the picture into the
 * view, prepares one table of sample positions per axis and blends rows on up to four threads.
 */
#include "ui/startup_layout.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

#include "ui/central_view.h"
#include "ui/fonts.h"
#include "ui/status_bar.h"
#include "ui/toolbar.h"

namespace pelmora {

StartupLayout startup_layout(Vec2 display) {
    // In a window shorter than the two bars the toolbar keeps its height first, the status bar
    // gets what is left, and the view shrinks to zero height instead of turning negative.
    const float top = std::min(toolbar_height(display.x), display.y);
    // Text size plus padding above and below is the height ImGui gives a framed widget, worked out
    // here because no ImGui frame exists to ask.
    const float bottom = std::max(display.y - status_bar_height(kBodyTextSize + 2.0f * kFramePadding.y), top);
    StartupLayout l;
    l.toolbar = {{0.0f, 0.0f}, {display.x, top}};
    l.status_bar = {{0.0f, bottom}, {display.x, display.y}};
    l.view = {{0.0f, top}, {display.x, bottom}};
    return l;
}

namespace {

// The pixels whose centres lie inside a rectangle of points, held to the frame.
struct PixelSpan {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::uint32_t width() const { return x1 > x0 ? x1 - x0 : 0; }
    std::uint32_t height() const { return y1 > y0 ? y1 - y0 : 0; }
};

// The first pixel whose centre is at or past `v`: 10.5 gives 10, 10.6 gives 11. Rectangles that
// share an edge get the same bound, so they neither overlap nor leave a gap. The negated test also
// sends NaN to 0, and comparing with the limit before the cast keeps huge values out of the
// conversion.
std::uint32_t pixel_edge(float v, std::uint32_t limit) {
    const float e = std::ceil(v - 0.5f);
    if (!(e > 0.0f)) return 0;
    return e >= static_cast<float>(limit) ? limit : static_cast<std::uint32_t>(e);
}

PixelSpan pixels_of(const ScreenRect& r, std::uint32_t w, std::uint32_t h) {
    return {pixel_edge(r.min.x, w), pixel_edge(r.min.y, h), pixel_edge(r.max.x, w), pixel_edge(r.max.y, h)};
}

// The colour's own alpha is ignored; each word is opaque.
constexpr std::uint32_t word_of(Color c) {
    return 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.b};
}

void fill(std::span<std::uint32_t> frame, std::uint32_t stride, const PixelSpan& s, Color c) {
    for (std::uint32_t y = s.y0; y < s.y1; ++y)
        std::fill_n(frame.begin() + std::ptrdiff_t{y} * stride + s.x0, s.width(), word_of(c));
}

// A bar: its fill and the one-pixel frame along its edges.
void bar(std::span<std::uint32_t> frame, std::uint32_t stride, const PixelSpan& s, Color fill_colour, Color border) {
    if (s.width() == 0 || s.height() == 0) return;
    // The border colour covers the whole bar and the inset fill then leaves a one-pixel rim; a bar
    // two pixels thick or less stays all border.
    fill(frame, stride, s, border);
    if (s.width() > 2 && s.height() > 2) fill(frame, stride, {s.x0 + 1, s.y0 + 1, s.x1 - 1, s.y1 - 1}, fill_colour);
}

// Where the renderer samples a texture of `texels` stretched over [from, to) for the pixel
// centres of `first`..`first + count`: the lower texel and the weight of the next one (0..256),
// held to the edges as a texture clamped to its edge is.
struct Tap {
    std::uint32_t lower = 0;
    std::uint32_t upper = 0;
    std::uint32_t weight = 0;
};
// The range must not be empty, because its length is a divisor; the caller draws only spans with
// pixels in them. For 2 texels over [0, 4), pixel 1 gives t = 1.5 * 0.5 - 0.5 = 0.25: texels 0 and
// 1, weight 64. Pixel 0 gives -0.25, where both indices clamp to texel 0 and the weight no longer
// matters.
std::vector<Tap> taps(std::uint32_t first, std::uint32_t count, float from, float to, std::uint32_t texels) {
    std::vector<Tap> out(count);
    const double scale = static_cast<double>(texels) / static_cast<double>(to - from);
    for (std::uint32_t i = 0; i < count; ++i) {
        const double t = (static_cast<double>(first + i) + 0.5 - from) * scale - 0.5;
        const double low = std::floor(t);
        const auto clamp = [&](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, texels - 1.0)); };
        out[i] = {clamp(low), clamp(low + 1.0), static_cast<std::uint32_t>(std::lround((t - low) * 256.0))};
    }
    return out;
}

// Rows `rows_from`..`rows_to` of the look drawn over `r` with the renderer's linear filtering,
// for the pixels of `s`.
void picture_rows(std::span<std::uint32_t> frame, std::uint32_t stride, const PixelSpan& s, const Picture& look,
                  const std::vector<Tap>& xs, const std::vector<Tap>& ys, std::uint32_t rows_from,
                  std::uint32_t rows_to) {
    // The step between texels follows the layout, but just three channels are read, so an RGBA
    // look's alpha is skipped.
    const std::size_t channels = look.channels();
    const std::uint8_t* px = look.data();
    const std::size_t row_bytes = look.row_bytes();
    for (std::uint32_t j = rows_from; j < rows_to; ++j) {
        const Tap& ty = ys[j];
        const std::uint8_t* row0 = px + ty.lower * row_bytes;
        const std::uint8_t* row1 = px + ty.upper * row_bytes;
        std::uint32_t* out = frame.data() + std::size_t{s.y0 + j} * stride + s.x0;
        for (std::uint32_t i = 0; i < s.width(); ++i) {
            const Tap& tx = xs[i];
            const std::uint8_t* a = row0 + tx.lower * channels;
            const std::uint8_t* b = row0 + tx.upper * channels;
            const std::uint8_t* c = row1 + tx.lower * channels;
            const std::uint8_t* d = row1 + tx.upper * channels;
            std::uint32_t word = 0xff000000u;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t top = a[k] * (256 - tx.weight) + b[k] * tx.weight;
                const std::uint32_t bottom = c[k] * (256 - tx.weight) + d[k] * tx.weight;
                // Both weights are out of 256, so the sum is scaled by 65536; adding half of that
                // rounds to nearest. The largest sum, 255 * 65536 + 32768, still fits 32 bits.
                const std::uint32_t v = (top * (256 - ty.weight) + bottom * ty.weight + (1u << 15)) >> 16;
                word |= v << (16 - 8 * k);
            }
            out[i] = word;
        }
    }
}

// The whole look over `r`, in bands on a few threads: it is on the way to the first picture.
void picture(std::span<std::uint32_t> frame, std::uint32_t stride, const PixelSpan& s, const ScreenRect& r,
             const Picture& look) {
    const std::vector<Tap> xs = taps(s.x0, s.width(), r.min.x, r.max.x, look.width);
    const std::vector<Tap> ys = taps(s.y0, s.height(), r.min.y, r.max.y, look.height);
    // `hardware_concurrency` may return 0 when the count is unknown, hence the lower bound of 1.
    const std::uint32_t bands = std::clamp<std::uint32_t>(std::thread::hardware_concurrency(), 1, 4);
    // Rounded up so the bands cover every row: 10 rows in 4 bands gives 3 each, with the last band
    // holding 1.
    const std::uint32_t per_band = (s.height() + bands - 1) / bands;
    std::vector<std::thread> helpers;
    std::uint32_t from = per_band;  // this thread draws the first band
    for (; from < s.height(); from += per_band) {
        const std::uint32_t to = std::min(from + per_band, s.height());
        try {
            // `from` and `to` are copied because the loop goes on changing `from`. The rest is
            // shared by reference without a lock: the tables are only read, and each band writes
            // its own rows.
            helpers.emplace_back([&, from, to] { picture_rows(frame, stride, s, look, xs, ys, from, to); });
        } catch (const std::system_error&) {
            // If a thread can't be started, this one draws all the rows not yet handed out, and
            // the helpers already running finish theirs.
            picture_rows(frame, stride, s, look, xs, ys, from, s.height());
            break;
        }
    }
    picture_rows(frame, stride, s, look, xs, ys, 0, std::min(per_band, s.height()));
    // The helpers use this function's locals, and destroying a thread that is still joinable would
    // end the program.
    for (std::thread& t : helpers) t.join();
}

}  // namespace

void draw_startup_background(std::span<std::uint32_t> frame, std::uint32_t width, std::uint32_t height,
                             const ThemePalette& palette) {
    // The product is taken in `size_t`, so large dimensions can't wrap in 32 bits and pass the
    // check.
    if (width == 0 || height == 0 || frame.size() < std::size_t{width} * height) return;
    const StartupLayout l = startup_layout({static_cast<float>(width), static_cast<float>(height)});
    bar(frame, width, pixels_of(l.toolbar, width, height), palette.toolbar_fill, palette.border);
    bar(frame, width, pixels_of(l.status_bar, width, height), palette.status_bar_fill, palette.border);
    fill(frame, width, pixels_of(l.view, width, height), palette.canvas_fill);
}

void draw_startup_picture(std::span<std::uint32_t> frame, std::uint32_t width, std::uint32_t height,
                          const Picture& look, std::uint32_t whole_w, std::uint32_t whole_h) {
    if (width == 0 || height == 0 || frame.size() < std::size_t{width} * height) return;
    const bool usable = !look.empty() && look.sample == SampleType::U8 &&
                        (look.layout == PixelLayout::Rgb || look.layout == PixelLayout::Rgba);
    // The whole picture's size sets the rectangle, while `taps` scales by the look's own size, so
    // a reduced copy covers the same place as the full picture would.
    const float w = static_cast<float>(whole_w), h = static_cast<float>(whole_h);
    const StartupLayout l = startup_layout({static_cast<float>(width), static_cast<float>(height)});
    const auto zoom = fit_zoom({l.view.width(), l.view.height()}, w, h);
    if (!usable || !zoom) return;
    const ViewGeometry g = view_geometry(l.view, {0.0f, 0.0f}, *zoom, w, h);
    const PixelSpan at = pixels_of(g.picture, width, height);
    if (at.width() > 0 && at.height() > 0) picture(frame, width, at, g.picture, look);
}

}  // namespace pelmora
