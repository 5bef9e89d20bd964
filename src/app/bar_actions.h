// What the bars' cells and buttons do: each calls the operation that its key calls too.
#pragma once

#include "app/app_state.h"
#include "document/gui_context.h"
#include "ui/icons.h"

namespace pelmora {

// The action of a clicked, enabled toolbar cell.
void run_toolbar_cell(AppState& state, GuiContext& gui, Icon cell);

}  // namespace pelmora
