// One frame of the program: the request flags the keyboard map sets, the frame values and the
// per-frame update.
#pragma once

#include "base/app_state.h"
#include "base/frame_input.h"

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

FrameValues frame_values(const AppState& state, bool text_field_has_keyboard);

// One frame. `window_size` is the content area in GUI points as the window reports it.
void update(AppState& state, GuiContext& gui, const FrameInput& input, Vec2 window_size);

}  // namespace pelmora
