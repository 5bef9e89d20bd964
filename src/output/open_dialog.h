// Opening a picture through the system's open dialog.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// Shows the open dialog (pictures, or every file), starting in the shown file's folder, and
// opens the picked file with its folder. A cancelled dialog changes nothing.
void open_file_dialog(AppState& state, GuiContext& gui);

}  // namespace pelmora
