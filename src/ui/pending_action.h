// The actions that wait while edits are unsaved: the one-slot hold-back rule and the operation
// that carries an action out. Used by the per-frame update, the view's and the bars' buttons and
// the unsaved-changes window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

// With unsaved edits the action waits in the one `pending_action` slot (replacing what was
// there); otherwise it runs at once.
void request_action(AppState& state, GuiContext& gui, PendingAction action);
// Carries an action out now, whatever the edits.
void run_pending_action(AppState& state, GuiContext& gui, const PendingAction& action);

// The index a step of `step` from `current` (or 0 without one) reaches in a list of n, wrapping
// at both ends; none for an empty list.
std::optional<std::size_t> navigate_index(std::optional<std::size_t> current, std::int64_t step, std::size_t n);

}  // namespace pelmora
