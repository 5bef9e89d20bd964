// What the bars' cells and buttons do: each calls the operation that its key calls too.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"
#include "ui/icons.h"
#include "ui/status_bar.h"

namespace pelmora {

// The action of a clicked, enabled toolbar cell.
void run_toolbar_cell(AppState& state, GuiContext& gui, Icon cell);
// The action of a clicked status bar button (or the credit label).
void run_status_button(AppState& state, GuiContext& gui, StatusItem button);

}  // namespace pelmora
