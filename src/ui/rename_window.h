// The rename window: the text field for the shown file's new name, opened by `begin_rename`,
// and the step of the frame that applies its answer through `commit_rename`.
#pragma once

#include <optional>
#include <string>

#include "base/app_state.h"
#include "base/frame_input.h"
#include "ui/composition.h"
#include "base/gui_context.h"

namespace pelmora {

inline constexpr const char* kRenameWindowTitle = "파일 이름 변경 (F2)";

// The window's answers in one frame: a submitted name (untrimmed), or the window cancelled.
struct RenameResults {
    std::optional<std::string> submitted;
    bool cancelled = false;
};

// The keys the window reacts to, read from the frame's input wherever the keyboard focus is,
// and what the input method is composing for its text field.
struct RenameKeys {
    bool enter = false;
    bool escape = false;
    std::string_view composition;
    // What the composition takes the place of in the text field (its selection, or the empty
    // range at its cursor); set by the window's body while the field has the keyboard.
    std::optional<FieldRange> composition_range;
};
inline RenameKeys rename_keys(const FrameInput& input) {
    return {input.key(Key::Enter), input.key(Key::Escape), input.composition, std::nullopt};
}

// The window's body: the prompt with the kept extension (".jpg", or empty), the text field that
// edits `rename_text` and the buttons.
void rename_window(const std::string& extension_text, std::string& rename_text, RenameResults& results,
                   RenameKeys keys);
// The row of buttons: "변경" (or Enter) submits the text, with the syllable the input method is
// still composing taken in; "취소" (or Escape) cancels.
void rename_buttons(RenameResults& results, const std::string& rename_text, RenameKeys keys);

// The whole step of the frame while `rename_text` is set: the window, then its answer applied.
// The window closes without a word when the shown file is no longer the one it was opened for.
void show_rename_window(AppState& state, GuiContext& gui, RenameKeys keys);

}  // namespace pelmora
