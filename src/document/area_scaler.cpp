#include "document/area_scaler.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace pelmora {

namespace {

// Weights are whole numbers in 1/4096, each output's summing to exactly 4096, so pixels are
// averaged in integers: an 8-bit sample times both weights stays below 2^32, and times an alpha
// as well below 2^40.
constexpr std::uint32_t kWeightOne = 4096;
constexpr unsigned kWeightBits = 12;

// For each output pixel along one axis, the input pixels it covers and their share of it.
struct AreaSpans {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> offset;  // into the weights; one more entry than outputs
    std::vector<std::uint32_t> weights;
};

AreaSpans area_spans(std::uint32_t in, std::uint32_t out) {
    AreaSpans s;
    s.first.resize(out);
    s.offset.resize(static_cast<std::size_t>(out) + 1);
    s.weights.reserve(static_cast<std::size_t>(in) + out);
    const double scale = static_cast<double>(in) / out;
    for (std::uint32_t o = 0; o < out; ++o) {
        const double a = o * scale;
        const double b = std::min<double>((o + 1) * scale, in);
        const auto lo = static_cast<std::uint32_t>(std::floor(a));
        const auto hi = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(b)), in);
        s.first[o] = lo;
        s.offset[o] = static_cast<std::uint32_t>(s.weights.size());
        std::uint32_t sum = 0;
        std::size_t largest = s.weights.size();
        for (std::uint32_t i = lo; i < std::max(hi, lo + 1); ++i) {
            const double cover = std::min<double>(b, i + 1.0) - std::max<double>(a, i);
            const double share = std::max(cover, 0.0) / (b - a);
            s.weights.push_back(static_cast<std::uint32_t>(std::lround(share * kWeightOne)));
            sum += s.weights.back();
            if (s.weights.back() > s.weights[largest]) largest = s.weights.size() - 1;
        }
        s.weights[largest] += kWeightOne - sum;  // the rounding's remainder goes to the largest share
    }
    s.offset[out] = static_cast<std::uint32_t>(s.weights.size());
    return s;
}

// The output rows [oy0, oy1), with OutC samples a pixel (4 from 3: opaque RGBA from RGB). The
// input rows under one output row are first summed into `col` (one input row of C samples a
// pixel, below 2^20; with alpha the colours times alpha, below 2^28), then each output pixel sums
// its part of it.
template <std::size_t C, bool Alpha, std::size_t OutC>
void scale_rows(const std::uint8_t* pixels, std::uint32_t w, const AreaSpans& hs, const AreaSpans& vs,
                std::uint32_t out_w, std::uint32_t oy0, std::uint32_t oy1, std::uint8_t* out, std::int32_t* col,
                std::uint16_t* premultiplied) {
    static_assert(OutC == C || (C == 3 && OutC == 4));
    const std::size_t in_row = static_cast<std::size_t>(w) * C;
    for (std::uint32_t oy = oy0; oy < oy1; ++oy) {
        const std::uint32_t k0 = vs.offset[oy];
        const std::uint32_t k1 = vs.offset[oy + 1];
        for (std::uint32_t k = k0; k < k1; ++k) {
            const std::uint8_t* src = pixels + in_row * (vs.first[oy] + (k - k0));
            const std::uint32_t wy = vs.weights[k];
            if constexpr (Alpha) {
                // Colours times alpha first (16 bits each), so the sums below run like those
                // without alpha.
                for (std::uint32_t x = 0; x < w; ++x) {
                    const std::uint8_t* px = src + static_cast<std::size_t>(x) * C;
                    std::uint16_t* pm = premultiplied + static_cast<std::size_t>(x) * C;
                    const std::uint16_t a = px[C - 1];
                    for (std::size_t c = 0; c + 1 < C; ++c) pm[c] = static_cast<std::uint16_t>(px[c] * a);
                    pm[C - 1] = a;
                }
                const auto wy16 = static_cast<std::uint16_t>(wy);
                auto times = [wy16](std::uint16_t v) {
                    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(wy16));
                };
                if (k == k0) {
                    for (std::size_t i = 0; i < in_row; ++i) col[i] = times(premultiplied[i]);
                } else {
                    for (std::size_t i = 0; i < in_row; ++i) col[i] += times(premultiplied[i]);
                }
            } else {
                // Both factors fit 16 bits, which lets the compiler multiply eight at a time.
                const auto wy16 = static_cast<std::int16_t>(wy);
                if (k == k0) {
                    for (std::size_t i = 0; i < in_row; ++i)
                        col[i] = static_cast<std::int32_t>(static_cast<std::int16_t>(src[i])) * wy16;
                } else {
                    for (std::size_t i = 0; i < in_row; ++i)
                        col[i] += static_cast<std::int32_t>(static_cast<std::int16_t>(src[i])) * wy16;
                }
            }
        }
        std::uint8_t* dst = out + static_cast<std::size_t>(out_w) * OutC * oy;
        for (std::uint32_t ox = 0; ox < out_w; ++ox) {
            const std::int32_t* part = col + static_cast<std::size_t>(hs.first[ox]) * C;
            const std::uint32_t end = hs.offset[ox + 1];
            std::uint8_t* d = dst + static_cast<std::size_t>(ox) * OutC;
            if constexpr (Alpha) {
                std::uint64_t sum[C] = {};
                for (std::uint32_t k = hs.offset[ox]; k < end; ++k, part += C)
                    for (std::size_t c = 0; c < C; ++c)
                        sum[c] += static_cast<std::uint64_t>(hs.weights[k]) * static_cast<std::uint32_t>(part[c]);
                const std::uint64_t cover = sum[C - 1];
                const double per_cover = cover ? 1.0 / static_cast<double>(cover) : 0.0;
                for (std::size_t c = 0; c + 1 < C; ++c)
                    d[c] = static_cast<std::uint8_t>(std::min(static_cast<double>(sum[c]) * per_cover + 0.5, 255.0));
                d[C - 1] = static_cast<std::uint8_t>((cover + (1u << (2 * kWeightBits - 1))) >> (2 * kWeightBits));
            } else {
                std::uint32_t sum[C] = {};
                for (std::uint32_t k = hs.offset[ox]; k < end; ++k, part += C)
                    for (std::size_t c = 0; c < C; ++c) sum[c] += hs.weights[k] * static_cast<std::uint32_t>(part[c]);
                for (std::size_t c = 0; c < C; ++c)
                    d[c] = static_cast<std::uint8_t>((sum[c] + (1u << (2 * kWeightBits - 1))) >> (2 * kWeightBits));
                if constexpr (OutC > C) d[3] = 255;
            }
        }
    }
}

// How many bands a scaling runs in: one for small pictures, else one per core up to eight.
unsigned band_count(std::size_t in_pixels, std::uint32_t out_h) {
    if (in_pixels < (std::size_t{1} << 20)) return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max(1u, std::min({cores, 8u, out_h}));
}

template <std::size_t C, bool Alpha, std::size_t OutC = C>
void scale_all(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h, std::uint32_t out_w,
               std::uint32_t out_h, std::uint8_t* out) {
    const AreaSpans hs = area_spans(w, out_w);
    const AreaSpans vs = area_spans(h, out_h);
    const unsigned bands = band_count(static_cast<std::size_t>(w) * h, out_h);
    const std::size_t in_row = static_cast<std::size_t>(w) * C;
    std::vector<std::int32_t> scratch(in_row * bands);  // each band's column sums
    std::vector<std::uint16_t> premultiplied(Alpha ? in_row * bands : 0);  // and its row times alpha
    auto run_band = [&](unsigned b) {
        const auto oy0 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(out_h) * b / bands);
        const auto oy1 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(out_h) * (b + 1) / bands);
        scale_rows<C, Alpha, OutC>(pixels, w, hs, vs, out_w, oy0, oy1, out, scratch.data() + in_row * b,
                                   Alpha ? premultiplied.data() + in_row * b : nullptr);
    };
    std::vector<std::thread> threads;
    threads.reserve(bands);
    std::vector<bool> started(bands, false);
    for (unsigned b = 1; b < bands; ++b) {
        try {
            threads.emplace_back(run_band, b);
            started[b] = true;
        } catch (...) {
            // No thread: the band runs here.
        }
    }
    for (unsigned b = 0; b < bands; ++b)
        if (!started[b]) run_band(b);
    for (std::thread& t : threads) t.join();
}

}  // namespace

std::vector<std::uint8_t> scale_down_area(const std::uint8_t* pixels, std::uint32_t w, std::uint32_t h,
                                          std::size_t channels, std::uint32_t out_w, std::uint32_t out_h) {
    if (!pixels || w == 0 || h == 0 || out_w == 0 || out_h == 0 || channels == 0 || channels > 4) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(out_w) * out_h * channels);
    switch (channels) {
        case 1: scale_all<1, false>(pixels, w, h, out_w, out_h, out.data()); break;
        case 2: scale_all<2, true>(pixels, w, h, out_w, out_h, out.data()); break;
        case 3: scale_all<3, false>(pixels, w, h, out_w, out_h, out.data()); break;
        default: scale_all<4, true>(pixels, w, h, out_w, out_h, out.data()); break;
    }
    return out;
}

void scale_down_rgb_to_rgba(const std::uint8_t* rgb, std::uint32_t w, std::uint32_t h, std::uint32_t out_w,
                            std::uint32_t out_h, std::uint8_t* out) {
    scale_all<3, false, 4>(rgb, w, h, out_w, out_h, out);
}

}  // namespace pelmora
