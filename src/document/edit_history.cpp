/*
 * Moves annotation marks between two lists whose back is the most recent entry, and resets the
 * state tied to the shown picture. Undo and redo pass one mark across, a new mark empties the redo
 * list, and the eraser takes a mark out of the middle. Functions that take the `GuiContext`
 * rebuild the display texture themselves, after the lists are up to date; push, erase and drop
 * return a bool and leave the rebuild to the caller.
 */
#include "document/edit_history.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/app_state.h"
#include "document/codec.h"
#include "document/raster.h"

namespace pelmora {

namespace {

// `n` is the number of marks still applied after the operation: undoing one of three shows 2.
std::string counted(const char* what, std::size_t n) {
    return std::string(what) + " (편집 " + std::to_string(n) + "개)";
}

}  // namespace

void undo_edit(AppState& state, GuiContext& gui) {
    if (state.edits.empty()) return;
    state.redo_stack.push_back(std::move(state.edits.back()));
    state.edits.pop_back();
    // The mark is read at its new place, since the entry it was moved from is already popped.
    if (changes_pixels(state.redo_stack.back())) rebuild_display_texture(state, gui);
    state.status = counted("실행 취소됨", state.edits.size());
}

void redo_edit(AppState& state, GuiContext& gui) {
    if (state.redo_stack.empty()) return;
    state.edits.push_back(std::move(state.redo_stack.back()));
    state.redo_stack.pop_back();
    if (changes_pixels(state.edits.back())) rebuild_display_texture(state, gui);
    state.status = counted("다시 실행됨", state.edits.size());
}

bool push_edit(AppState& state, Annotation mark) {
    // Asked before the move below, which may leave `mark` emptied.
    const bool pixels = changes_pixels(mark);
    state.edits.push_back(std::move(mark));
    state.redo_stack.clear();
    return pixels;
}

bool erase_edit(AppState& state, std::size_t index) {
    if (index >= state.edits.size()) return false;
    Annotation mark = std::move(state.edits[index]);
    state.edits.erase(state.edits.begin() + static_cast<std::ptrdiff_t>(index));
    const bool pixels = changes_pixels(mark);
    // A redo appends the mark as the newest: erasing A from A, B, C and redoing gives B, C, A.
    state.redo_stack.push_back(std::move(mark));
    state.status = counted("지우개로 삭제됨", state.edits.size());
    return pixels;
}

void reset_picture_edits(AppState& state) {
    state.whole_image_selected = false;
    state.pixels_modified = false;
    state.stamp_source.reset();
    state.crop_selection.reset();
    state.crop_dragging = false;
    state.memo_drag.reset();
    state.edits.clear();
    state.redo_stack.clear();
    state.active_edit.reset();
    state.memo_editor.reset();
}

void clear_edits_after_transform(AppState& state) {
    state.edits.clear();
    state.redo_stack.clear();
    state.stamp_source.reset();
    state.crop_selection.reset();
    state.memo_drag.reset();
    state.crop_dragging = false;
}

bool drop_unsaved_marks(AppState& state) {
    state.pixels_modified = false;
    // Must be worked out before the list is cleared, or the answer would always be false.
    const bool had_pixel_marks = std::any_of(state.edits.begin(), state.edits.end(), changes_pixels);
    state.edits.clear();
    state.memo_drag.reset();  // it named an entry of the emptied list
    return had_pixel_marks;
}

void burn_in_saved_marks(AppState& state, GuiContext& gui, RgbaImage&& flat) {
    // A picture must be current here, even when there are no marks to burn in.
    LoadedImage& shown = *state.current_image;
    // Kept for the rebuild at the end, when the list is already empty.
    const bool had_marks = !state.edits.empty();
    if (had_marks) {
        // The size is copied first because `flat` is moved from two lines down.
        shown.width = flat.width;
        shown.height = flat.height;
        shown.image = picture_from_rgba(std::move(flat));
        shown.display_cache.reset();
    }
    state.edits.clear();
    state.redo_stack.clear();
    state.memo_drag.reset();  // it named an entry of the emptied list
    state.pixels_modified = false;
    // The display shows the new working picture, which now holds every mark.
    if (had_marks) rebuild_display_texture(state, gui);
}

}  // namespace pelmora
