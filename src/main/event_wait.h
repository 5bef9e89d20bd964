// Waiting for the window's next event. While the clipboard holds the program's picture the wait
// also wakes for other programs' requests for it, which are answered at once without a frame.
#pragma once

#include <SDL.h>

namespace pelmora {

// Like SDL_WaitEvent: false when waiting failed.
bool wait_for_event(SDL_Window* window, SDL_Event& event);

}  // namespace pelmora
