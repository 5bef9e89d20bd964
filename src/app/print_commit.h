// What the print window's answers do, right after the window in the frame: the print button
// writes the settings file and runs the print job; cancel closes the window.
#pragma once

#include <string>

#include "base/app_state.h"
#include "ui/print_window.h"

namespace pelmora {

// A print request prints the snapshot (or, without one, a new flattened copy of the shown
// picture): printed closes the window with its status, a cancelled dialog or an error keeps it
// open with theirs. Otherwise a cancel request closes the window and changes nothing else.
void apply_print_window(AppState& state, const PrintWindowResults& results);

}  // namespace pelmora
