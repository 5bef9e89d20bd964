// Printing the shown picture on A4 paper.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// Flattens the marks into the print snapshot, makes the preview textures and opens the
// print window; without a shown picture only the status line says so.
void open_print_window(AppState& state, GuiContext& gui);

}  // namespace pelmora
