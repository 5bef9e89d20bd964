// Moving the shown picture's file to the system's trash.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// Moves the shown file to the trash, takes it out of the folder list and shows the picture
// that follows it; reports the outcome in the status line.
void delete_to_recycle_bin(AppState& state, GuiContext& gui);

}  // namespace pelmora
