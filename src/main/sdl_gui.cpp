#include "main/sdl_gui.h"

#include <string>

#include <SDL_opengl.h>

namespace pelmora {

SdlGui::SdlGui(SDL_Window* window) : window_(window) {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    if (side > 0) max_texture_side_ = static_cast<std::uint32_t>(side);
}

TextureId SdlGui::upload_texture(std::string_view /*name*/, std::uint32_t width, std::uint32_t height,
                                 TexelFormat format, const std::uint8_t* pixels) {
    if (width == 0 || height == 0 || width > max_texture_side_ || height > max_texture_side_ || !pixels) return 0;
    while (glGetError() != GL_NO_ERROR) {
    }  // an error left by earlier calls must not count against this upload
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const bool rgb = format == TexelFormat::Rgb8;
    glTexImage2D(GL_TEXTURE_2D, 0, rgb ? GL_RGB8 : GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                 0, rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &tex);
        return 0;
    }
    return tex;
}

void SdlGui::release_texture(TextureId id) {
    // The frame being built may already have queued the texture for drawing: delete it only
    // after the frame has been rendered.
    if (id) released_.push_back(static_cast<GLuint>(id));
}

void SdlGui::delete_released_textures() {
    if (released_.empty()) return;
    glDeleteTextures(static_cast<GLsizei>(released_.size()), released_.data());
    released_.clear();
}

void SdlGui::set_title(std::string_view title) { SDL_SetWindowTitle(window_, std::string(title).c_str()); }

void SdlGui::set_fullscreen(bool on) {
    const bool was_fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (on && !was_fullscreen) {
        Placement p;
        SDL_GetWindowPosition(window_, &p.x, &p.y);
        SDL_GetWindowSize(window_, &p.w, &p.h);
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) {
            windowed_.reset();
        } else {
            windowed_ = p;
        }
    }
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Without a window manager nobody gives the window back its size: SDL keeps counting it as
    // large as the screen. Put it back where it stood.
    if (!on && was_fullscreen && windowed_) {
        const Placement p = *windowed_;
        Placement now;
        SDL_GetWindowSize(window_, &now.w, &now.h);
        SDL_GetWindowPosition(window_, &now.x, &now.y);
        if (now.w != p.w || now.h != p.h) SDL_SetWindowSize(window_, p.w, p.h);
        if (now.x != p.x || now.y != p.y) SDL_SetWindowPosition(window_, p.x, p.y);
    }
    if (!on) windowed_.reset();
    extra_frame_ = true;
}

void SdlGui::open_url(std::string_view url) { SDL_OpenURL(std::string(url).c_str()); }

}  // namespace pelmora
