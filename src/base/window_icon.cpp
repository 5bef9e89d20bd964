#include "base/window_icon.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace pelmora {
namespace {

struct P {
    float x, y;
};

struct Rgb {
    float r, g, b;
};

constexpr Rgb rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

// Colour with coverage, premultiplied while samples are summed.
struct Sample {
    float r = 0, g = 0, b = 0, a = 0;
    // Paints `c` over the sample with opacity `alpha`.
    void over(Rgb c, float alpha) {
        if (alpha <= 0.0f) return;
        const float keep = 1.0f - alpha;
        r = c.r * alpha + r * keep;
        g = c.g * alpha + g * keep;
        b = c.b * alpha + b * keep;
        a = alpha + a * keep;
    }
};

// Signed distance to a rounded rectangle (negative inside).
float rounded_rect(P p, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) * 0.5f;
    const float cy = (y0 + y1) * 0.5f;
    const float qx = std::fabs(p.x - cx) - ((x1 - x0) * 0.5f - radius);
    const float qy = std::fabs(p.y - cy) - ((y1 - y0) * 0.5f - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle(P p, P c, float radius) { return std::hypot(p.x - c.x, p.y - c.y) - radius; }

bool inside_polygon(P p, std::initializer_list<P> poly) {
    bool in = false;
    const P* v = poly.begin();
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        if ((v[i].y > p.y) != (v[j].y > p.y) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            in = !in;
    }
    return in;
}

// The point on the segment a-b at height y.
P at_height(P a, P b, float y) { return {a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; }

// A mountain with a snow cap whose lower edge waves about `cap` below the peak.
void mountain(Sample& s, P p, P left, P peak, P right, float cap, Rgb rock) {
    if (!inside_polygon(p, {left, peak, right})) return;
    const float y = peak.y + cap;
    const P l = at_height(peak, left, y);
    const P r = at_height(peak, right, y);
    const float w = r.x - l.x;
    const bool snow = inside_polygon(p, {peak, r, {l.x + w * 0.7f, y + cap * 0.3f}, {l.x + w * 0.5f, y - cap * 0.1f},
                                         {l.x + w * 0.3f, y + cap * 0.3f}, l});
    s.over(snow ? rgb(255, 255, 255) : rock, 1.0f);
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// The colour at one point of the icon, in icon pixels (0..64 on both axes).
Sample paint(P p) {
    Sample s;
    // Blue square with curved corners, a top-to-bottom gradient and a soft, feathered edge.
    const float square = rounded_rect(p, 2.0f, 2.0f, 62.0f, 62.0f, 14.0f);
    const float t = clamp01((p.y - 2.0f) / 60.0f);
    const Rgb top = rgb(72, 142, 250);
    const Rgb bottom = rgb(29, 78, 216);
    const Rgb blue{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
    s.over(blue, clamp01(0.5f - square / 1.6f));
    // A faint darker rim just inside the edge.
    if (square > -2.5f && square < 0.0f) s.over(rgb(23, 64, 180), 0.25f * (1.0f + square / 2.5f));

    // The card's soft shadow, then the card.
    const float shadow = rounded_rect(p, 11.0f, 14.5f, 53.0f, 53.5f, 5.0f);
    s.over(rgb(10, 30, 90), 0.30f * clamp01(0.5f - shadow / 2.5f));
    const float card = rounded_rect(p, 11.0f, 12.0f, 53.0f, 51.0f, 5.0f);
    if (card > 0.0f) return s;
    s.over(rgb(255, 255, 255), 1.0f);

    // Caption bar with its blue dot.
    if (p.y < 20.0f) {
        s.over(rgb(203, 213, 225), 1.0f);
        if (circle(p, {17.0f, 16.0f}, 2.0f) <= 0.0f) s.over(rgb(37, 99, 235), 1.0f);
        return s;
    }

    // The picture inside the card.
    if (rounded_rect(p, 15.0f, 23.0f, 49.0f, 47.0f, 2.5f) > 0.0f) return s;
    s.over(rgb(239, 246, 255), 1.0f);  // a pale sky
    if (circle(p, {42.0f, 29.5f}, 3.8f) <= 0.0f) s.over(rgb(250, 204, 21), 1.0f);
    mountain(s, p, {22.0f, 48.0f}, {37.0f, 32.0f}, {57.0f, 48.0f}, 5.5f, rgb(96, 165, 250));
    mountain(s, p, {8.0f, 48.0f}, {25.0f, 27.5f}, {43.0f, 48.0f}, 7.5f, rgb(37, 99, 235));
    return s;
}

WindowIconPixels draw_icon() {
    constexpr int kGrid = 6;  // samples per pixel along each axis
    WindowIconPixels out{};
    for (int y = 0; y < kWindowIconSide; ++y) {
        for (int x = 0; x < kWindowIconSide; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kGrid; ++sy) {
                for (int sx = 0; sx < kGrid; ++sx) {
                    const P p{static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kGrid,
                              static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kGrid};
                    const Sample s = paint(p);
                    r += s.r, g += s.g, b += s.b, a += s.a;
                }
            }
            constexpr float n = kGrid * kGrid;
            r /= n, g /= n, b /= n, a /= n;
            const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
            std::uint8_t* px = &out[static_cast<std::size_t>(y * kWindowIconSide + x) * 4];
            // Back to straight alpha.
            px[0] = a > 0.0f ? byte(r / a) : 0;
            px[1] = a > 0.0f ? byte(g / a) : 0;
            px[2] = a > 0.0f ? byte(b / a) : 0;
            px[3] = byte(a);
        }
    }
    return out;
}

}  // namespace

const WindowIconPixels& window_icon_rgba() {
    static const WindowIconPixels pixels = draw_icon();
    return pixels;
}

}  // namespace pelmora
