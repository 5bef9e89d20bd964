// What the window system offers the program while it starts, before its renderer has drawn
// anything: the screen's size (so the first picture's reduced decode need not wait for the
// window library), the graphics driver loaded beside the window library's own start, and a
// window drawn into straight (so the first picture shows while the renderer makes its shaders).
// The platform forms live in startup_display_linux.cpp (X11) and startup_display_win32.cpp.
// Every part may be missing; the program then starts as it would without it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "base/preload_cache.h"

namespace pelmora {

// The size of the screen a new window opens on, in pixels; none where that is not known
// quickly. Any thread.
std::optional<DisplayBound> startup_screen_size();

// Loads the OpenGL driver on a thread of its own while the window library opens: the driver is
// then already in the process when the window is made. Keeps what it loaded until it is
// destroyed, which waits for the thread; destroy it once the program's OpenGL context exists.
class GraphicsDriverPreload {
public:
    GraphicsDriverPreload();
    ~GraphicsDriverPreload();
    GraphicsDriverPreload(const GraphicsDriverPreload&) = delete;
    GraphicsDriverPreload& operator=(const GraphicsDriverPreload&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One of the program's windows drawn into through the window system itself, apart from the
// renderer, over a connection of its own (so another thread may use it). Only for windows of
// 8-bit red, green and blue; `open` gives none otherwise.
class NativeSurface {
public:
    // `window` is the window system's handle of the window (an X11 Window).
    static std::unique_ptr<NativeSurface> open(std::uint64_t window);
    virtual ~NativeSurface() = default;

    struct Size {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool operator==(const Size&) const = default;
    };
    // The window's size in pixels as last reported; 0 x 0 while it is not shown.
    virtual Size size() const = 0;
    // Waits up to `timeout_ms` for the window system's news of the window: true when the window
    // must be drawn again (it was shown, resized or uncovered).
    virtual bool wait_for_change(int timeout_ms) = 0;
    // The frame to draw into for a window of `size`: rows of size.width opaque 0xAARRGGBB words,
    // kept (with what was drawn into it) while the size stays; empty when there is none.
    virtual std::span<std::uint32_t> frame(Size size) = 0;
    // Shows the frame of `size` at the window's top left; once it returns it is on screen. False
    // when the window can no longer be drawn.
    virtual bool show(Size size) = 0;
};

}  // namespace pelmora
