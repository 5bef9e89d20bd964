/*
 * Sets the ten edit fields of an AppState to values away from rest, and afterwards tells which of
 * them are still set. Both functions go over the same ten fields, so a field added to one needs
 * its line in the other.
 */
#include "support/picture_edits.h"

#include <string>

namespace pelmora::testing {

void give_picture_edits(AppState& state) {
    state.edits.push_back(LineMark{});
    state.redo_stack.push_back(RectMark{});
    state.active_edit = LineMark{};
    state.memo_drag = MemoDrag{0, {}};
    state.crop_dragging = true;
    state.crop_selection = CropSelection{};
    state.stamp_source = Vec2{1, 2};
    state.memo_editor = MemoEditor{};
    state.whole_image_selected = true;
    state.pixels_modified = true;
}

::testing::AssertionResult picture_edits_reset(const AppState& state) {
    std::string left;
    // Gathers names instead of stopping at the first, so one failure lists them together: with two
    // fields left it reads "not reset: edits, memo_drag".
    const auto check = [&](bool at_rest, const char* name) {
        if (!at_rest) left += std::string(left.empty() ? "" : ", ") + name;
    };
    check(state.edits.empty(), "edits");
    check(state.redo_stack.empty(), "redo_stack");
    check(!state.active_edit, "active_edit");
    check(!state.memo_drag, "memo_drag");
    check(!state.crop_dragging, "crop_dragging");
    check(!state.crop_selection, "crop_selection");
    check(!state.stamp_source, "stamp_source");
    check(!state.memo_editor, "memo_editor");
    check(!state.whole_image_selected, "whole_image_selected");
    check(!state.pixels_modified, "pixels_modified");
    if (left.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not reset: " << left;
}

}  // namespace pelmora::testing
