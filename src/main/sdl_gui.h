// The SDL2/OpenGL form of the window and renderer services.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "base/gui_context.h"

namespace pelmora {

class SdlGui : public GuiContext {
public:
    explicit SdlGui(SDL_Window* window);

    TextureId upload_texture(std::string_view name, std::uint32_t width, std::uint32_t height, TexelFormat format,
                             const std::uint8_t* pixels) override;
    void release_texture(TextureId id) override;
    std::uint32_t max_texture_side() const override { return max_texture_side_; }
    void set_title(std::string_view title) override;
    void set_fullscreen(bool on) override;
    void request_close() override { close_requested_by_program_ = true; }
    void cancel_close() override { close_cancelled_ = true; }
    void open_url(std::string_view url) override;

    // Per-frame bookkeeping of the event loop.
    void begin_frame() { close_cancelled_ = false; }
    bool close_cancelled() const { return close_cancelled_; }
    bool close_requested_by_program() const { return close_requested_by_program_; }
    // Set by window commands whose effect needs one more frame to show.
    bool take_extra_frame_request() { return std::exchange(extra_frame_, false); }
    // Deletes the textures released during the frame, once its draw data (which may still name
    // them) has been rendered.
    void delete_released_textures();

private:
    SDL_Window* window_;
    std::uint32_t max_texture_side_ = 2048;
    bool close_cancelled_ = false;
    bool close_requested_by_program_ = false;
    bool extra_frame_ = false;
    std::vector<unsigned int> released_;
    // Where the window stood and how large it was before it went fullscreen (none while the
    // window was maximized then, which the window manager restores by itself).
    struct Placement {
        int x = 0, y = 0, w = 0, h = 0;
    };
    std::optional<Placement> windowed_;
};

}  // namespace pelmora
