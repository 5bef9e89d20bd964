/*
 * Sorts one frame's key presses through gates that narrow from top to bottom. The help and
 * fullscreen keys pass unconditionally, the Ctrl file commands need only that no dialog is open,
 * and a busy keyboard stops everything after them. Past that point the Ctrl commands and the plain
 * letters exclude each other, and the navigation group runs last, so Escape sees a tool chosen by
 * a letter in the same frame.
 */
#include "app/keyboard_map.h"

#include <string>

#include "app/commands.h"
#include "base/numeric.h"
#include "ui/central_view.h"

namespace pelmora {
namespace {

// A size shown in the status line as a whole number (halves away from zero).
std::string whole_number(float v) { return std::to_string(round_to<long long>(v)); }

// The current tool decides which size changes, its step and its limit. Only the limit in the
// direction of the step is applied, and reaching it can shift later values: a stamp radius of 22
// goes down through 18, 14, 10 and 6 to 5, then up again to 9.
void smaller_or_larger(AppState& s, bool larger) {
    switch (s.tool) {
        case Tool::TextMemo:
            s.memo_font_size = larger ? nan_min(s.memo_font_size + 2.0f, 72.0f) : nan_max(s.memo_font_size - 2.0f, 12.0f);
            s.status = "메모 글자 크기: " + whole_number(s.memo_font_size);
            break;
        case Tool::Stamp:
            s.stamp_radius = larger ? nan_min(s.stamp_radius + 4.0f, 120.0f) : nan_max(s.stamp_radius - 4.0f, 5.0f);
            s.status = "도장 브러시 크기: " + whole_number(s.stamp_radius);
            break;
        default:
            s.stroke_width = larger ? nan_min(s.stroke_width + 1.0f, 36.0f) : nan_max(s.stroke_width - 1.0f, 1.0f);
            s.status = "선/브러시 굵기: " + whole_number(s.stroke_width);
            break;
    }
}

// Letters and the size keys: only without Ctrl and Alt (Shift does not block them).
void plain_keys(const FrameInput& in, AppState& s, const FrameValues& v, FrameRequests& r) {
    if (in.key(Key::V)) choose_tool(s, Tool::View);
    if (v.has_picture) {
        if (in.key(Key::U)) choose_last_shape(s);
        if (in.key(Key::P)) choose_tool(s, Tool::Pen);
        if (in.key(Key::H)) choose_tool(s, Tool::Highlighter);
        if (in.key(Key::W)) toggle_option_bar(s);
        if (in.key(Key::T)) choose_tool(s, Tool::TextMemo);
        if (in.key(Key::C)) choose_tool(s, Tool::Crop);
        if (in.key(Key::M)) choose_tool(s, Tool::Mosaic);
        if (in.key(Key::S)) choose_tool(s, Tool::Stamp);
        if (in.key(Key::E)) choose_tool(s, Tool::Eraser);
        // Comes after the tool letters, so the tool tested is the one they leave behind. E in the
        // same frame blocks the crop by itself.
        if (in.key(Key::Enter) && !in.key(Key::E) && s.tool == Tool::Crop && s.crop_selection) r.apply_crop = true;
        if (in.key(Key::I)) s.file_info_open = !s.file_info_open;
        if (in.key(Key::LeftBracket)) smaller_or_larger(s, false);
        if (in.key(Key::RightBracket)) smaller_or_larger(s, true);
    }
}

// Navigation, rotation, delete, Escape and zoom: with any modifiers.
void any_modifier_keys(const FrameInput& in, AppState& s, const FrameValues& v, FrameRequests& r) {
    if (in.key(Key::Left) || in.key(Key::Backspace)) r.previous = true;
    if (in.key(Key::Right) || in.key(Key::Space)) r.next = true;
    if (in.key(Key::Home) && !s.image_list.empty()) r.first = true;
    if (in.key(Key::End) && !s.image_list.empty()) r.last = true;
    if (in.key(Key::Up)) r.rotate_clockwise = true;
    if (in.key(Key::Down)) r.rotate_counter_clockwise = true;
    if (in.key(Key::Delete)) r.delete_file = true;
    if (in.key(Key::Escape)) {
        // Each press undoes one layer: with a pen in fullscreen, the first press drops the tool
        // and its unfinished mark, the second leaves fullscreen, the third clears the selection.
        if (s.tool != Tool::View) {
            s.tool = Tool::View;
            s.active_edit.reset();
            s.crop_selection.reset();
        } else if (s.fullscreen) {
            // The same flag as F11, so both keys in one frame still toggle once.
            r.toggle_fullscreen = true;
        } else {
            s.whole_image_selected = false;
        }
    }
    if (in.key(Key::Num0)) zoom_to_fit(s);
    if (in.key(Key::Num1)) zoom_actual_size(s);
    const float f = in.ctrl ? kZoomStepFine : kZoomStep;
    if (v.has_picture && in.key(Key::Equals)) zoom_in(s, f);
    if (v.has_picture && in.key(Key::Minus)) zoom_out(s, f);
}

}  // namespace

void handle_shortcuts(const FrameInput& in, AppState& s, const FrameValues& v, FrameRequests& r) {
    // Always, also over a dialog or a text field.
    if (in.key(Key::F1)) s.help_open = !s.help_open;
    if (in.key(Key::F11)) r.toggle_fullscreen = true;

    // File commands: blocked by a dialog, not by a text field.
    if (!v.dialog_open && in.ctrl) {
        if (in.key(Key::O)) r.open_dialog = true;
        // The conditional yields one of the two flags itself, so the assignment sets that flag and
        // leaves the other alone.
        if (in.key(Key::S)) (in.shift ? r.overwrite_file : r.save_as) = true;
        if (in.key(Key::P)) r.open_print = true;
        if (in.key(Key::R)) r.revert_to_file = true;
    }

    // Flags set above survive this return, so a file command still goes through while the keyboard
    // is busy.
    if (v.keyboard_busy) return;
    if (in.key(Key::F2) && v.has_picture) r.begin_rename = true;

    // Ctrl+C therefore copies without also choosing the crop tool. Alt without Ctrl enters neither
    // branch.
    if (in.ctrl) {
        if (in.key(Key::C)) r.copy_to_clipboard = true;
        if (in.key(Key::Z)) (in.shift ? r.redo : r.undo) = true;
        if (in.key(Key::Y)) r.redo = true;
    } else if (!in.alt) {
        plain_keys(in, s, v, r);
    }
    any_modifier_keys(in, s, v, r);
}

}  // namespace pelmora
