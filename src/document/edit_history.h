// The edit state of the shown picture: the applied marks (`AppState.edits`, oldest first), the
// marks taken back (`AppState.redo_stack`, most recent last), the mark in progress, the tools'
// references into the picture and the changed-pixels flag; and the only operations that change
// them as a whole.
#pragma once

#include <cstddef>

#include "base/annotation.h"
#include "base/picture.h"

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

// A new picture is shown (or none): everything that belonged to the picture's edits goes (marks,
// history, the mark in progress, selections and drags, the clone-stamp source, the memo editor,
// the whole-picture mark) and no pixel counts as changed.
void reset_picture_edits(AppState& state);

// The working picture was cropped or turned, with its marks drawn into it: the marks, the redo
// list and every reference into the old frame (crop selection and drag, stamp source, dragged
// memo) go. The mark in progress is the caller's: a rotation drops it, a crop leaves it.
void clear_edits_after_transform(AppState& state);

// Goes on without saving: the applied marks and the changed-pixels flag are dropped; the redo
// list stays, so undone marks can still come back. True when a dropped mark changed pixels.
bool drop_unsaved_marks(AppState& state);

// After a save under a new name the marks are in the file: `flat`, the working picture with
// every mark drawn in, becomes the working picture (when there were marks), the marks and the
// redo list go and no pixel counts as changed; the display is rebuilt from the new picture.
void burn_in_saved_marks(AppState& state, GuiContext& gui, RgbaImage&& flat);

// The eraser: the applied mark at `index` leaves the list (the others keep their order) and goes
// onto the redo list; the status counts the marks left. True when the display texture needs a
// rebuild. An index past the end changes nothing.
bool erase_edit(AppState& state, std::size_t index);

}  // namespace pelmora
