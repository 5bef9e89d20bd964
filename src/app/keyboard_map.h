// The keyboard map: turns the key presses of one frame into tool, size, zoom and view changes
// of the state and into the frame's request flags, which the per-frame update carries out.
#pragma once

#include "app/frame.h"
#include "base/app_state.h"
#include "base/frame_input.h"

namespace pelmora {

// Reads only the input record, the state and the frame values; writes the state directly
// (tool, option-bar pin, sizes, zoom, fit, pan, a few view flags, the status) and sets request
// flags for everything else. Holds nothing between frames.
void handle_shortcuts(const FrameInput& input, AppState& state, const FrameValues& values,
                      FrameRequests& requests);

}  // namespace pelmora
