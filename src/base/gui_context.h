// The window and renderer services that the program's logic needs: texture upload and release,
// window commands and opening a link. The program runs on the SDL/OpenGL form (src/main); the
// tests use a recording fake. Nothing outside src/main talks to SDL or OpenGL directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pelmora {

using TextureId = std::uint64_t;  // 0 means no texture

enum class TexelFormat : std::uint8_t { Rgba8, Rgb8 };

class GuiContext {
public:
    virtual ~GuiContext() = default;

    // Uploads a texture (linear filtering, clamped to the edge, no mipmaps) from tightly packed
    // rows, straight (not premultiplied) alpha. Returns 0 when the renderer refuses it.
    virtual TextureId upload_texture(std::string_view name, std::uint32_t width, std::uint32_t height,
                                     TexelFormat format, const std::uint8_t* pixels) = 0;
    virtual void release_texture(TextureId id) = 0;
    // The renderer's largest texture side in pixels.
    virtual std::uint32_t max_texture_side() const = 0;

    virtual void set_title(std::string_view title) = 0;
    virtual void set_fullscreen(bool on) = 0;
    // Closes the main window (the program's own close, after a confirmed exit).
    virtual void request_close() = 0;
    // Keeps the window open after the user asked to close it in this frame.
    virtual void cancel_close() = 0;
    // Opens a web or mail link with the system's default handler.
    virtual void open_url(std::string_view url) = 0;
};

// An owned texture: releasing the handle frees the texture.
class Texture {
public:
    Texture() = default;
    Texture(GuiContext* gui, TextureId id, std::uint32_t w, std::uint32_t h)
        : gui_(gui), id_(id), width_(w), height_(h) {}
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    Texture(Texture&& o) noexcept { *this = std::move(o); }
    Texture& operator=(Texture&& o) noexcept {
        if (this != &o) {
            reset();
            gui_ = std::exchange(o.gui_, nullptr);
            id_ = std::exchange(o.id_, 0);
            width_ = std::exchange(o.width_, 0);
            height_ = std::exchange(o.height_, 0);
        }
        return *this;
    }
    ~Texture() { reset(); }

    void reset() {
        if (gui_ && id_) gui_->release_texture(id_);
        gui_ = nullptr;
        id_ = 0;
        width_ = height_ = 0;
    }
    TextureId id() const { return id_; }
    // The texture's own size, which is smaller than the picture's when the picture had to be
    // scaled down to the renderer's largest texture side.
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    explicit operator bool() const { return id_ != 0; }

private:
    GuiContext* gui_ = nullptr;
    TextureId id_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace pelmora
