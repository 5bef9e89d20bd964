// The first picture in the window before the renderer has drawn its first frame: a software
// renderer makes its shaders on its first draw, which takes longer than decoding a reduced copy
// of the picture, so a thread of its own draws the start-up frame (the bars' fills and the
// picture's first look where the first frame puts it, ui/startup_layout.h) straight through the
// window system, again whenever the window is shown, resized or uncovered, until the renderer's
// first frame is about to be shown.
#pragma once

#include <memory>
#include <mutex>
#include <thread>

#include "base/pending_picture.h"
#include "output/startup_display.h"
#include "ui/theme.h"

namespace pelmora {

class StartupPainter {
public:
    StartupPainter(std::unique_ptr<NativeSurface> surface, std::shared_ptr<PendingPicture> pending,
                   const ThemePalette& palette);
    // Stops, as `stop` does.
    ~StartupPainter();
    StartupPainter(const StartupPainter&) = delete;
    StartupPainter& operator=(const StartupPainter&) = delete;

    // Returns once the thread has ended: whatever it drew is on screen by then, and nothing it
    // draws can land over a frame shown after.
    void stop();

private:
    void run();
    bool stopping();

    std::unique_ptr<NativeSurface> surface_;
    std::shared_ptr<PendingPicture> pending_;
    ThemePalette palette_;
    bool stop_ = false;  // under the pending picture's mutex, whose condition variable wakes the thread
    std::thread thread_;
};

}  // namespace pelmora
