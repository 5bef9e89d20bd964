// Renaming the shown picture's file.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// Opens the rename window with the stem of the shown file's name.
void begin_rename(AppState& state);

}  // namespace pelmora
