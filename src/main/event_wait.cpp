#include "main/event_wait.h"

#include "output/clipboard.h"

#ifndef _WIN32
#include <SDL_syswm.h>
#include <poll.h>

#include <cerrno>
#endif

namespace pelmora {
namespace {

#ifndef _WIN32
// The descriptor of the window's own X connection; -1 on other window systems.
int window_connection_fd(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
}
#endif

}  // namespace

bool wait_for_event(SDL_Window* window, SDL_Event& event) {
#ifndef _WIN32
    static const int window_fd = window_connection_fd(window);
    for (;;) {
        serve_clipboard_requests();
        const std::optional<int> clipboard_fd = clipboard_event_fd();
        if (!clipboard_fd || window_fd < 0) break;
        // Reading the window's events first empties the X library's queue, so the wait below
        // misses nothing that already arrived.
        if (SDL_PollEvent(&event)) return true;
        pollfd fds[2] = {{window_fd, POLLIN, 0}, {*clipboard_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    }
#else
    (void)window;
#endif
    return SDL_WaitEvent(&event) != 0;
}

}  // namespace pelmora
