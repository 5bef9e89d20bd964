#include "document/loader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "document/catalogue.h"
#include "document/codec.h"
#include "document/edit_history.h"
#include "document/exif.h"
#include "document/preload.h"
#include "document/raster.h"

namespace pelmora {

namespace fs = std::filesystem;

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

std::string load_failure(const fs::path& path, std::string_view error) {
    std::string s = "불러오기 실패 (";
    s += path_display(path);
    s += "): ";
    s += error;
    return s;
}

// Lets go of a shown picture: its texture here (textures belong to the main thread), its pixels on
// a thread of their own, as handing tens of megabytes back to the system takes milliseconds that
// the next picture need not wait for. Here as well when no thread can be started.
void release_shown_picture(std::optional<LoadedImage>& shown) {
    if (!shown) return;
    shown->texture.reset();
    struct Pixels {
        Picture image;
        std::shared_ptr<DisplayCache> display;
    };
    Pixels pixels{std::move(shown->image), std::move(shown->display_cache)};
    shown.reset();
    if (!pixels.image.bytes && !pixels.display) return;
    // Small pictures go at once: a thread would cost more than their release.
    constexpr std::size_t kReleaseOnThreadBytes = 8u << 20;
    if (pixels.image.bytes && pixels.image.bytes->size() < kReleaseOnThreadBytes) return;
    try {
        std::thread([p = std::move(pixels)]() mutable { p = Pixels{}; }).detach();
    } catch (...) {
    }
}

// Whether a texture of the picture is smaller than the renderer could take it.
bool texture_below_best(const Texture& texture, const Picture& picture, const GuiContext& gui) {
    const auto [bw, bh] = texture_size_for(picture.width, picture.height, gui.max_texture_side());
    return texture && (texture.width() < bw || texture.height() < bh);
}

// The first texture of a prepared picture: its prepared pixels when they were made for this
// bound, else made again (the bound changed since the worker prepared it, or a test's entry).
Texture upload_first_texture(GuiContext& gui, const std::string& name, const PreparedImage& prepared,
                             DisplayBound bound) {
    const auto [dw, dh] = display_size_for(prepared.image.width, prepared.image.height, bound);
    if (!prepared.pixels.empty() && prepared.pixels.width == dw && prepared.pixels.height == dh)
        return upload_picture_texture(gui, name, prepared.pixels);
    Picture pixels;
    try {
        pixels = display_pixels(prepared.image, bound);
    } catch (const std::bad_alloc&) {
    }
    // Without memory for the scaled copy the picture goes up whole.
    return upload_picture_texture(gui, name, pixels.empty() ? prepared.image : pixels);
}

// Decodes (or takes from the cache), uploads and shows one file. `index` is the entry of
// `image_list` it stands for, none when the shown file is reloaded outside the list.
bool show_file(AppState& state, GuiContext& gui, const fs::path& path, std::optional<std::size_t> index) {
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(path, ec);
    const std::uintmax_t kib = ec ? 0 : bytes >> 10;

    if (!state.preload_cache) state.preload_cache = std::make_shared<PreloadCache>();
    const DisplayBound bound = display_bound(*state.preload_cache);
    std::optional<PreparedImage> prepared = take_cached_image(*state.preload_cache, path);
    // A decode here reserves its memory in the cache's budget, given back once it is shown.
    DecodeReservation memory(*state.preload_cache, std::nullopt);
    if (!prepared) {
        std::string error;
        try {
            ScopedDecodeGate gate(&memory);
            prepared = prepare_file(path, error, bound);
        } catch (const std::bad_alloc&) {
            error = "out of memory";
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!prepared) {
            state.status = load_failure(path, error);
            return false;
        }
    }

    const std::string name = loaded_texture_name(path);
    Texture texture;
    try {
        texture = upload_first_texture(gui, name, *prepared, bound);
    } catch (const std::bad_alloc&) {
    }
    if (!texture) {
        state.status = load_failure(path, "the renderer could not take the picture as a texture");
        return false;
    }
    prepared->pixels = {};  // uploaded; the working image is all that stays

    const std::size_t width = prepared->image.width;
    const std::size_t height = prepared->image.height;
    const bool reduced = texture_below_best(texture, prepared->image, gui);
    if (index) state.current_index = *index;
    state.failed_index.reset();
    state.exif_orientation = prepared->orientation;
    release_shown_picture(state.current_image);  // the old texture goes before the new picture is kept
    state.current_image = LoadedImage{std::move(texture), std::move(prepared->image), width, height, path};
    state.current_image->texture_reduced = reduced;
    reset_picture_edits(state);
    state.pan = {0.0f, 0.0f};
    state.fit_to_window = true;

    std::string status;
    if (index) {
        status = "[" + std::to_string(*index + 1) + "/" + std::to_string(state.image_list.size()) + "] ";
    }
    status += name;
    status += "  (" + std::to_string(width) + "×" + std::to_string(height) + ", " + std::to_string(kib) + " KB)";
    state.status = std::move(status);
    gui.set_title(name + " - " + kWindowTitle);

    if (index) {
        auto batch = preload_batch(state.image_list, *index);
        if (!batch.empty()) start_preload_worker(PreloadJob{std::move(batch), state.preload_cache});
    }
    return true;
}

}  // namespace

Picture texture_ready_pixels(const Picture& picture) {
    if (picture.empty()) return {};
    if (picture.sample == SampleType::U8 &&
        (picture.layout == PixelLayout::Rgba || picture.layout == PixelLayout::Rgb)) {
        return picture;
    }
    const bool alpha = picture.layout == PixelLayout::Rgba || picture.layout == PixelLayout::GrayAlpha;
    return alpha ? to_rgba8(picture) : to_rgb8(picture);
}

std::pair<std::uint32_t, std::uint32_t> display_size_for(std::uint32_t w, std::uint32_t h, DisplayBound bound) {
    if (bound.none() || (w <= bound.width && h <= bound.height)) return {w, h};
    const double scale = std::min(static_cast<double>(bound.width) / w, static_cast<double>(bound.height) / h);
    auto side = [scale](std::uint32_t v, std::uint32_t limit) {
        const double s = std::round(static_cast<double>(v) * scale);
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(s), 1, std::min(v, limit));
    };
    return {side(w, bound.width), side(h, bound.height)};
}

Picture display_pixels(const Picture& picture, DisplayBound bound) {
    if (picture.empty()) return {};
    const auto [dw, dh] = display_size_for(picture.width, picture.height, bound);
    if (dw == picture.width && dh == picture.height) return texture_ready_pixels(picture);
    const Picture source = picture.sample == SampleType::U8 ? picture : texture_ready_pixels(picture);
    if (source.empty()) return {};
    Picture small;
    small.width = dw;
    small.height = dh;
    small.sample = SampleType::U8;
    if (source.layout == PixelLayout::Rgb) {
        // Scaled straight into opaque RGBA: the small copy costs little more, and renderers take
        // four bytes a pixel faster than three.
        std::vector<std::uint8_t> reduced(static_cast<std::size_t>(dw) * dh * 4);
        scale_all<3, false, 4>(source.data(), source.width, source.height, dw, dh, reduced.data());
        small.layout = PixelLayout::Rgba;
        small.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(reduced));
        return small;
    }
    small.layout = source.layout;
    small.bytes = std::make_shared<const std::vector<std::uint8_t>>(
        scale_down_area(source.data(), source.width, source.height, source.channels(), dw, dh));
    return small.layout == PixelLayout::Rgba ? small : to_rgba8(small);
}

PreparedImage prepare_picture(Picture decoded, std::uint16_t orientation, DisplayBound bound) {
    PreparedImage prepared;
    prepared.orientation = orientation;
    prepared.image = apply_exif_orientation(std::move(decoded), orientation);
    try {
        prepared.pixels = display_pixels(prepared.image, bound);
    } catch (const std::bad_alloc&) {
        // No memory for the scaled copy: the load makes it again or uploads the picture whole.
    }
    return prepared;
}

namespace {

template <typename BoundFn>
std::optional<PreparedImage> decode_and_prepare(const fs::path& path, std::string& error, BoundFn&& bound) {
    DecodeResult decoded = decode_picture(path);
    if (!decoded.ok()) {
        error = decoded.error.empty() ? std::string("the picture could not be decoded") : decoded.error;
        return std::nullopt;
    }
    const std::uint16_t orientation = read_exif_orientation(path);
    return prepare_picture(std::move(decoded.picture), orientation, bound());
}

}  // namespace

std::optional<PreparedImage> prepare_file(const fs::path& path, std::string& error, DisplayBound bound) {
    return decode_and_prepare(path, error, [bound] { return bound; });
}

std::optional<PreparedImage> prepare_file(const fs::path& path, std::string& error, const PreloadCache& bound_source) {
    return decode_and_prepare(path, error, [&bound_source] { return display_bound(bound_source); });
}

std::pair<std::uint32_t, std::uint32_t> texture_size_for(std::uint32_t w, std::uint32_t h, std::uint32_t max_side) {
    if (max_side == 0 || (w <= max_side && h <= max_side)) return {w, h};
    auto scaled = [max_side](std::uint32_t side, std::uint32_t longest) {
        const double v = std::round(static_cast<double>(side) * max_side / longest);
        return std::clamp<std::uint32_t>(static_cast<std::uint32_t>(v), 1, max_side);
    };
    if (w >= h) return {max_side, scaled(h, w)};
    return {scaled(w, h), max_side};
}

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

Texture upload_texture_pixels(GuiContext& gui, std::string_view name, std::uint32_t w, std::uint32_t h,
                              TexelFormat format, const std::uint8_t* pixels) {
    if (w == 0 || h == 0 || !pixels) return {};
    const auto [tw, th] = texture_size_for(w, h, gui.max_texture_side());
    TextureId id = 0;
    if (tw == w && th == h) {
        id = gui.upload_texture(name, w, h, format, pixels);
    } else {
        const std::size_t channels = format == TexelFormat::Rgba8 ? 4 : 3;
        const std::vector<std::uint8_t> scaled = scale_down_area(pixels, w, h, channels, tw, th);
        id = gui.upload_texture(name, tw, th, format, scaled.data());
    }
    if (id == 0) return {};
    return Texture(&gui, id, tw, th);
}

Texture upload_picture_texture(GuiContext& gui, std::string_view name, const Picture& picture) {
    const Picture ready = texture_ready_pixels(picture);
    if (ready.empty()) return {};
    const TexelFormat format = ready.layout == PixelLayout::Rgb ? TexelFormat::Rgb8 : TexelFormat::Rgba8;
    return upload_texture_pixels(gui, name, ready.width, ready.height, format, ready.data());
}

Texture upload_rgba_texture(GuiContext& gui, std::string_view name, const RgbaImage& image) {
    return upload_texture_pixels(gui, name, image.width, image.height, TexelFormat::Rgba8, image.pixels.data());
}

void set_shown_texture(LoadedImage& shown, GuiContext& gui, std::string_view name, std::uint32_t w, std::uint32_t h,
                       TexelFormat format, const std::uint8_t* pixels, DisplayBound bound) {
    Texture texture;
    try {
        const auto [dw, dh] = display_size_for(w, h, bound);
        bool whole = true;
        if ((dw != w || dh != h) && pixels) {
            std::vector<std::uint8_t> small;
            try {
                small = scale_down_area(pixels, w, h, format == TexelFormat::Rgba8 ? 4 : 3, dw, dh);
            } catch (const std::bad_alloc&) {
            }
            // Without memory for the scaled copy the picture goes up whole.
            whole = small.empty();
            if (!whole) texture = upload_texture_pixels(gui, name, dw, dh, format, small.data());
        }
        if (whole) texture = upload_texture_pixels(gui, name, w, h, format, pixels);
    } catch (const std::bad_alloc&) {
        texture = Texture();
    }
    const auto [bw, bh] = texture_size_for(w, h, gui.max_texture_side());
    shown.texture_reduced = texture && (texture.width() < bw || texture.height() < bh);
    shown.texture = std::move(texture);
}

DisplayBound shown_display_bound(const AppState& state) {
    if (!state.current_image) return {};
    if (!state.fit_to_window && !state.current_image->texture_reduced) return {};
    return display_bound(state);
}

bool upgrade_texture_for_zoom(AppState& state, GuiContext& gui, float drawn_w, float drawn_h) {
    if (!state.current_image) return false;
    LoadedImage& shown = *state.current_image;
    if (!shown.texture_reduced || !shown.texture) return false;
    // A pixel of slack, so a picture fitted at the texture's own size stays as it is.
    const bool larger = drawn_w > static_cast<float>(shown.texture.width()) + 1.0f ||
                        drawn_h > static_cast<float>(shown.texture.height()) + 1.0f;
    if (!larger) return false;
    shown.texture_reduced = false;  // one try, whatever comes of it
    Texture full;
    try {
        const DisplayCache* drawn = shown.display_cache.get();
        if (drawn && !drawn->image.empty() && drawn->image.width == shown.image.width &&
            drawn->image.height == shown.image.height) {
            full = upload_rgba_texture(gui, "display_image", drawn->image);
        } else {
            full = upload_picture_texture(gui, loaded_texture_name(shown.path), shown.image);
        }
    } catch (const std::bad_alloc&) {
    }
    if (!full) return false;  // the scaled-down texture stays
    shown.texture = std::move(full);
    return true;
}

std::string loaded_texture_name(const fs::path& path) { return file_name_utf8(path).value_or("image"); }

void clear_document(AppState& state) {
    state.current_index.reset();
    state.failed_index.reset();
    state.current_image.reset();
    reset_picture_edits(state);
}

std::optional<fs::path> current_shown_file(const AppState& s) {
    if (!s.current_index || *s.current_index >= s.image_list.size()) return std::nullopt;
    if (!s.current_image || s.current_image->path.empty()) return std::nullopt;
    return s.current_image->path;
}

std::optional<std::size_t> shown_file_entry(const AppState& s) {
    if (!s.current_image) return std::nullopt;
    const fs::path& shown = s.current_image->path;
    if (s.current_index && *s.current_index < s.image_list.size() && s.image_list[*s.current_index] == shown)
        return s.current_index;
    const auto it = std::find(s.image_list.begin(), s.image_list.end(), shown);
    if (it == s.image_list.end()) return std::nullopt;
    return static_cast<std::size_t>(it - s.image_list.begin());
}

void load_image(AppState& state, GuiContext& gui, std::size_t index) {
    if (index >= state.image_list.size()) return;
    const fs::path path = state.image_list[index];
    if (!show_file(state, gui, path, index)) state.failed_index = index;
}

bool reload_shown_picture(AppState& state, GuiContext& gui) {
    if (!state.current_image) return false;
    const fs::path path = state.current_image->path;
    // The shown file's entry of the list, so the index and the status stay right.
    return show_file(state, gui, path, shown_file_entry(state));
}

void revert_to_file(AppState& state, GuiContext& gui) {
    if (!has_unsaved_edits(state) || !state.current_index || !state.current_image) return;
    if (reload_shown_picture(state, gui)) state.status = "원본 상태로 초기화했습니다.";
}

}  // namespace pelmora
