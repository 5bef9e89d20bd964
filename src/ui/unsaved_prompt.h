// The unsaved-changes window: shown while an action waits because edits are unsaved. It offers
// to save under a new name and go on, to go on without saving, or to drop the action. Its
// buttons act on the state at once.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

inline constexpr const char* kUnsavedPromptTitle = "저장하지 않은 편집 내용";

// The whole window, shown while `pending_action` is set. `held` is the copy of the held-back
// action taken before the window; `escape_pressed` tells whether Escape was pressed this frame
// (wherever the keyboard focus is), which cancels like the "취소" button.
void show_unsaved_prompt(AppState& state, GuiContext& gui, const PendingAction& held, bool escape_pressed);

// The window's body: its two lines of text and the row of buttons.
void unsaved_prompt_window(AppState& state, GuiContext& gui, const PendingAction& held, bool escape_pressed);
// The row of buttons, evaluated left to right; each acts in the frame of its click.
void unsaved_prompt_buttons(AppState& state, GuiContext& gui, const PendingAction& held, bool escape_pressed);

}  // namespace pelmora
