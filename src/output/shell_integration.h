// Registering the viewer as the current user's handler of its picture types.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// Registers the viewer for the nine picture extensions and reports it in the status line.
void register_default_app(AppState& state);

}  // namespace pelmora
