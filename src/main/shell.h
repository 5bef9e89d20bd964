// The program's start: settings, window, start-up, event loop and shutdown.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "base/app_state.h"

namespace pelmora {

// Runs the viewer with the command line's arguments (the program's own name first). Returns the
// exit code: 0 once the window has closed, 1 when no window or OpenGL 3.3 context could be made.
// `after_frame`, when given, is called after every frame that reached the screen and ends the
// run (as a confirmed close) by returning true; the benchmarks use it.
struct ShellHooks {
    std::function<bool(const AppState&)> after_frame;
};
int pelmora_main(const std::vector<std::filesystem::path>& args, const ShellHooks& hooks = {});

}  // namespace pelmora
