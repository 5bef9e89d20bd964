#include "document/loader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <system_error>

#include "document/catalogue.h"
#include "document/codec.h"
#include "document/exif.h"
#include "document/preload.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

// For each output pixel along one axis, the input pixels it covers and their share of it.
struct AreaSpans {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> offset;  // into weights; one more entry than outputs
    std::vector<float> weights;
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
        for (std::uint32_t i = lo; i < std::max(hi, lo + 1); ++i) {
            const double cover = std::min<double>(b, i + 1.0) - std::max<double>(a, i);
            s.weights.push_back(static_cast<float>(std::max(cover, 0.0) / (b - a)));
        }
    }
    s.offset[out] = static_cast<std::uint32_t>(s.weights.size());
    return s;
}

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5f), 0.0f, 255.0f));
}

std::string load_failure(const fs::path& path, std::string_view error) {
    std::string s = "불러오기 실패 (";
    s += path_display(path);
    s += "): ";
    s += error;
    return s;
}

// Decodes (or takes from the cache), uploads and shows one file. `index` is the entry of
// `image_list` it stands for, none when the shown file is reloaded outside the list.
bool show_file(AppState& state, GuiContext& gui, const fs::path& path, std::optional<std::size_t> index) {
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(path, ec);
    const std::uintmax_t kib = ec ? 0 : bytes >> 10;

    if (!state.preload_cache) state.preload_cache = std::make_shared<PreloadCache>();
    std::optional<PreparedImage> prepared = take_cached_image(*state.preload_cache, path);
    if (!prepared) {
        std::string error;
        try {
            prepared = prepare_file(path, error);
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
        texture = upload_picture_texture(gui, name, prepared->pixels);
    } catch (const std::bad_alloc&) {
    }
    if (!texture) {
        state.status = load_failure(path, "the renderer could not take the picture as a texture");
        return false;
    }
    prepared->pixels = {};  // uploaded; the working image is all that stays

    const std::size_t width = prepared->image.width;
    const std::size_t height = prepared->image.height;
    if (index) state.current_index = *index;
    state.exif_orientation = prepared->orientation;
    state.current_image.reset();  // the old texture goes before the new picture is kept
    state.current_image = LoadedImage{std::move(texture), std::move(prepared->image), width, height, path};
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

PreparedImage prepare_picture(Picture decoded, std::uint16_t orientation) {
    PreparedImage prepared;
    prepared.orientation = orientation;
    prepared.image = apply_exif_orientation(std::move(decoded), orientation);
    prepared.pixels = texture_ready_pixels(prepared.image);
    return prepared;
}

std::optional<PreparedImage> prepare_file(const fs::path& path, std::string& error) {
    DecodeResult decoded = decode_picture(path);
    if (!decoded.ok()) {
        error = decoded.error.empty() ? std::string("the picture could not be decoded") : decoded.error;
        return std::nullopt;
    }
    const std::uint16_t orientation = read_exif_orientation(path);
    return prepare_picture(std::move(decoded.picture), orientation);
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
    const AreaSpans hs = area_spans(w, out_w);
    const AreaSpans vs = area_spans(h, out_h);
    const bool alpha = channels == 4;
    const std::size_t in_row = static_cast<std::size_t>(w) * channels;
    const std::size_t out_row = static_cast<std::size_t>(out_w) * channels;
    std::vector<std::uint8_t> out(out_row * out_h);
    std::vector<float> row(out_row);  // one input row reduced across, colours times alpha
    std::vector<float> acc(out_row);
    std::int64_t reduced_row = -1;

    auto reduce = [&](std::uint32_t y) {
        std::fill(row.begin(), row.end(), 0.0f);
        const std::uint8_t* src = pixels + in_row * y;
        for (std::uint32_t ox = 0; ox < out_w; ++ox) {
            float* dst = row.data() + static_cast<std::size_t>(ox) * channels;
            const std::uint32_t first = hs.first[ox];
            for (std::uint32_t k = hs.offset[ox]; k < hs.offset[ox + 1]; ++k) {
                const std::uint8_t* px = src + static_cast<std::size_t>(first + (k - hs.offset[ox])) * channels;
                const float wgt = hs.weights[k];
                if (alpha) {
                    const float wa = wgt * px[3];
                    dst[0] += wa * px[0];
                    dst[1] += wa * px[1];
                    dst[2] += wa * px[2];
                    dst[3] += wa;
                } else {
                    dst[0] += wgt * px[0];
                    dst[1] += wgt * px[1];
                    dst[2] += wgt * px[2];
                }
            }
        }
        reduced_row = y;
    };

    for (std::uint32_t oy = 0; oy < out_h; ++oy) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const std::uint32_t first = vs.first[oy];
        for (std::uint32_t k = vs.offset[oy]; k < vs.offset[oy + 1]; ++k) {
            const std::uint32_t y = first + (k - vs.offset[oy]);
            if (reduced_row != y) reduce(y);
            const float wgt = vs.weights[k];
            for (std::size_t i = 0; i < out_row; ++i) acc[i] += wgt * row[i];
        }
        std::uint8_t* dst = out.data() + out_row * oy;
        for (std::uint32_t ox = 0; ox < out_w; ++ox) {
            const float* a = acc.data() + static_cast<std::size_t>(ox) * channels;
            std::uint8_t* d = dst + static_cast<std::size_t>(ox) * channels;
            if (alpha) {
                const float cover = a[3];
                for (int c = 0; c < 3; ++c) d[c] = cover > 0.0f ? to_byte(a[c] / cover) : 0;
                d[3] = to_byte(cover);
            } else {
                for (int c = 0; c < 3; ++c) d[c] = to_byte(a[c]);
            }
        }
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

std::string loaded_texture_name(const fs::path& path) { return file_name_utf8(path).value_or("image"); }

void reset_picture_edits(AppState& state) {
    state.whole_image_selected = false;
    state.pixels_modified = false;
    state.stamp_source.reset();
    state.crop_selection.reset();
    state.crop_dragging = false;
    state.memo_drag.reset();
    state.edits.clear();
    state.redo_stack.clear();
    state.active_edit.reset();
    state.memo_editor.reset();
}

void clear_document(AppState& state) {
    state.current_index.reset();
    state.current_image.reset();
    reset_picture_edits(state);
}

void load_image(AppState& state, GuiContext& gui, std::size_t index) {
    if (index >= state.image_list.size()) return;
    const fs::path path = state.image_list[index];
    show_file(state, gui, path, index);
}

bool reload_shown_picture(AppState& state, GuiContext& gui) {
    if (!state.current_image) return false;
    const fs::path path = state.current_image->path;
    // The shown file's entry of the list, so the index and the status stay right; after an
    // opening whose load failed, the index may stand for another file of a new list.
    std::optional<std::size_t> index;
    if (state.current_index && *state.current_index < state.image_list.size() &&
        state.image_list[*state.current_index] == path) {
        index = state.current_index;
    } else {
        const auto it = std::find(state.image_list.begin(), state.image_list.end(), path);
        if (it != state.image_list.end()) index = static_cast<std::size_t>(it - state.image_list.begin());
    }
    return show_file(state, gui, path, index);
}

void revert_to_file(AppState& state, GuiContext& gui) {
    if (!has_unsaved_edits(state) || !state.current_index || !state.current_image) return;
    if (reload_shown_picture(state, gui)) state.status = "원본 상태로 초기화했습니다.";
}

}  // namespace pelmora
