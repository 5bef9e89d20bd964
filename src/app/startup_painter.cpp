#include "app/startup_painter.h"

#include <new>
#include <system_error>

#include "ui/startup_layout.h"

namespace pelmora {

StartupPainter::StartupPainter(std::unique_ptr<NativeSurface> surface, std::shared_ptr<PendingPicture> pending,
                               const ThemePalette& palette)
    : surface_(std::move(surface)), pending_(std::move(pending)), palette_(palette) {
    if (!surface_ || !pending_) return;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: the window shows the renderer's first frame only.
    }
}

StartupPainter::~StartupPainter() { stop(); }

void StartupPainter::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(pending_->mutex);
        stop_ = true;
    }
    pending_->changed.notify_all();
    thread_.join();
}

bool StartupPainter::stopping() {
    std::lock_guard lock(pending_->mutex);
    return stop_;
}

void StartupPainter::run() {
    // The frame's background while the picture is still being decoded: the window is usually
    // shown at its size by now.
    surface_->wait_for_change(0);
    NativeSurface::Size background;  // the size the frame holds the background for
    NativeSurface::Size with_picture;  // the size it also holds the picture for
    const auto prepare = [&](NativeSurface::Size size) {
        if (size == background) return !surface_->frame(size).empty();
        const std::span<std::uint32_t> frame = surface_->frame(size);
        if (frame.empty()) return false;
        draw_startup_background(frame, size.width, size.height, palette_);
        background = size;
        with_picture = {};
        return true;
    };
    try {
        if (const NativeSurface::Size now = surface_->size(); now.width > 0 && now.height > 0) prepare(now);
    } catch (const std::bad_alloc&) {
        return;
    }

    // The first look, shared with the slot (the loader takes the slot's copy for the texture).
    // Only opaque pixels: an RGBA look is drawn only when it is the reduced copy of a JPEG.
    Picture look;
    std::uint32_t whole_w = 0, whole_h = 0;
    {
        std::unique_lock lock(pending_->mutex);
        pending_->changed.wait(lock, [&] { return stop_ || pending_->first_look.has_value(); });
        // A failure stands for no picture, and also for a look the loader has already taken
        // (the renderer's first frame is then near).
        if (stop_ || !*pending_->first_look) return;
        const PreparedImage& first = **pending_->first_look;
        const bool reduced = first.image.empty();
        if (first.pixels.layout == PixelLayout::Rgba && !reduced) return;
        look = first.pixels;
        whole_w = pending_->width;
        whole_h = pending_->height;
    }
    if (look.empty()) return;

    NativeSurface::Size shown;
    bool again = true;
    while (!stopping()) {
        const NativeSurface::Size now = surface_->size();
        if (now.width > 0 && now.height > 0 && (again || !(now == shown))) {
            try {
                if (!prepare(now)) return;
                if (!(with_picture == now)) {
                    draw_startup_picture(surface_->frame(now), now.width, now.height, look, whole_w, whole_h);
                    with_picture = now;
                }
            } catch (const std::bad_alloc&) {
                return;
            }
            if (stopping() || !surface_->show(now)) return;
            shown = now;
            again = false;
        }
        if (surface_->wait_for_change(4)) again = true;
    }
}

}  // namespace pelmora
