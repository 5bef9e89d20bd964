// The edit history: the applied marks (`AppState.edits`, oldest first), the marks taken back
// (`AppState.redo_stack`, most recent last), and the operations that move marks between them.
#pragma once

#include <cstddef>

#include "base/annotation.h"

namespace pelmora {

struct AppState;
class GuiContext;

// Moves the newest applied mark onto the redo list; rebuilds the display texture at once when
// the mark changes pixels. Nothing happens, the status included, when no mark is applied.
void undo_edit(AppState& state, GuiContext& gui);
// Moves the newest mark of the redo list back to the applied list, the mirror of `undo_edit`.
void redo_edit(AppState& state, GuiContext& gui);

// A finished mark becomes the newest applied one and the redo list is forgotten. True when the
// mark changes pixels, so the display texture needs a rebuild.
bool push_edit(AppState& state, Annotation mark);

// The eraser: the applied mark at `index` leaves the list (the others keep their order) and goes
// onto the redo list; the status counts the marks left. True when the display texture needs a
// rebuild. An index past the end changes nothing.
bool erase_edit(AppState& state, std::size_t index);

}  // namespace pelmora
