// Copying the shown picture, its marks burned in, to the system clipboard.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// Puts the flattened shown picture on the clipboard and reports it in the status line.
// Without a shown picture nothing happens.
void copy_to_clipboard(AppState& state);

}  // namespace pelmora
