// A recording stand-in for the window and renderer: every texture upload and window command is
// kept so tests can check what the program asked for.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/gui_context.h"

namespace pelmora::testing {

// What one upload was given. The pixels are a copy, and they stay empty when the caller passed
// null or keep_pixels is off.
struct UploadedTexture {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TexelFormat format = TexelFormat::Rgba8;
    std::vector<std::uint8_t> pixels;
};

class FakeGui : public GuiContext {
public:
    TextureId upload_texture(std::string_view name, std::uint32_t width, std::uint32_t height, TexelFormat format,
                             const std::uint8_t* pixels) override {
        // Ids count up from 1 and a released id is not handed out again, so a stale id cannot
        // match a later texture.
        const TextureId id = next_id++;
        UploadedTexture t{std::string(name), width, height, format, {}};
        // Rows are taken as tightly packed, with 4 bytes a texel for Rgba8 and 3 otherwise: 3 by 2
        // gives 24 or 18. Widening before the multiplication keeps large sizes from overflowing 32
        // bits.
        const std::size_t bytes = static_cast<std::size_t>(width) * height * (format == TexelFormat::Rgba8 ? 4 : 3);
        if (keep_pixels && pixels) t.pixels.assign(pixels, pixels + bytes);
        // The copy must come before the move below, which empties t.
        live[id] = t;
        uploads.push_back(std::move(t));
        return id;
    }
    void release_texture(TextureId id) override {
        // An unknown id erases nothing but still counts as a release; the history in uploads is
        // kept.
        live.erase(id);
        ++releases;
    }
    std::uint32_t max_texture_side() const override { return max_side; }
    void set_title(std::string_view title) override { titles.emplace_back(title); }
    void set_fullscreen(bool on) override { fullscreen_commands.push_back(on); }
    void request_close() override { ++close_requests; }
    void cancel_close() override { ++close_cancels; }
    void open_url(std::string_view url) override { urls.emplace_back(url); }

    std::vector<UploadedTexture> uploads;
    std::map<TextureId, UploadedTexture> live;  // uploaded and not yet released
    int releases = 0;
    std::vector<std::string> titles;
    std::vector<bool> fullscreen_commands;
    int close_requests = 0;
    int close_cancels = 0;
    std::vector<std::string> urls;
    // A test can lower this to see how code copes with a small texture limit.
    std::uint32_t max_side = 16384;
    bool keep_pixels = true;
    TextureId next_id = 1;
};

}  // namespace pelmora::testing
