// One frame of the program: the request flags the keyboard map sets, the hold-back rule for
// actions that wait while edits are unsaved, and the per-frame update.
#pragma once

#include "app/app_state.h"
#include "app/frame_input.h"

namespace pelmora {

// Set by the keyboard map, carried out by `update` in this order, each at most once a frame.
struct FrameRequests {
    bool toggle_fullscreen = false;
    bool open_dialog = false;
    bool save_as = false;
    bool overwrite_file = false;
    bool undo = false;
    bool redo = false;
    bool revert_to_file = false;
    bool begin_rename = false;
    bool apply_crop = false;
    bool previous = false;
    bool next = false;
    bool first = false;
    bool last = false;
    bool rotate_clockwise = false;
    bool rotate_counter_clockwise = false;
    bool copy_to_clipboard = false;
    bool open_print = false;
    bool delete_file = false;
};

// Worked out once per frame, before the keyboard map, and used by the whole frame.
struct FrameValues {
    bool dialog_open = false;
    bool keyboard_busy = false;
    bool has_picture = false;
};

FrameValues frame_values(const AppState& state, bool text_field_has_keyboard);

// With unsaved edits the action waits in the one `pending_action` slot (replacing what was
// there); otherwise it runs at once.
void request_action(AppState& state, GuiContext& gui, PendingAction action);
// Carries an action out now, whatever the edits.
void run_pending_action(AppState& state, GuiContext& gui, const PendingAction& action);

// The index a step of `step` from `current` (or 0 without one) reaches in a list of n, wrapping
// at both ends; none for an empty list.
std::optional<std::size_t> navigate_index(std::optional<std::size_t> current, std::int64_t step, std::size_t n);

// One frame. `window_size` is the content area in GUI points as the window reports it.
void update(AppState& state, GuiContext& gui, const FrameInput& input, Vec2 window_size);

}  // namespace pelmora
