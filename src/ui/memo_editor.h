// The memo editor: the window that takes the text of a new text memo or of one being edited,
// and the operation that applies its answer to the applied list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/frame_input.h"
#include "ui/composition.h"
#include "base/utf8.h"

namespace pelmora {

inline constexpr const char* kMemoEditorTitleNew = "텍스트 메모 입력";
inline constexpr const char* kMemoEditorTitleEdit = "텍스트 메모 수정";

inline const char* memo_editor_title(const MemoEditorMode& mode) {
    return std::holds_alternative<MemoEditorEdit>(mode) ? kMemoEditorTitleEdit : kMemoEditorTitleNew;
}

// What "적용" hands over: the editor's mode and the finished memo.
struct MemoResult {
    MemoEditorMode mode;
    TextMemoMark memo;
};

// The window's answers in one frame: a memo to apply, or the editor cancelled (also when the
// applied text was blank). Both start empty each frame.
struct MemoEditorResults {
    std::optional<MemoResult> result;
    bool cancelled = false;
};

// The keys the editor reacts to, read from the frame's input wherever the keyboard focus is,
// and what the input method is composing for its text field.
struct MemoEditorKeys {
    bool ctrl_enter = false;
    bool escape = false;
    std::string_view composition;
    // What the composition takes the place of in the text field (its selection, or the empty
    // range at its cursor); set by the window's body while the field has the keyboard.
    std::optional<FieldRange> composition_range;
};
inline MemoEditorKeys memo_editor_keys(const FrameInput& input) {
    return {input.key(Key::Enter) && input.ctrl, input.key(Key::Escape), input.composition, std::nullopt};
}

// The memo that applying builds: the text trimmed of white space (`trim_white_space`) at the editor's position, in the current
// drawing colour made opaque and the current memo size; none when the trimmed text is empty.
std::optional<TextMemoMark> build_memo(const MemoEditor& editor, Color color, float memo_font_size);

// The window's body: the prompt, the text field, the note-background check box and the buttons.
// Edits `editor.text` and `editor.note_background` in place.
void memo_editor_window(MemoEditor& editor, Color color, float memo_font_size, MemoEditorResults& results,
                        MemoEditorKeys keys);
// The row of buttons: "적용" (or Ctrl+Enter) and "취소" (or Escape). Applying takes in the
// syllable the input method is still composing, as the input method would commit it.
void memo_editor_buttons(MemoEditor& editor, Color color, float memo_font_size, MemoEditorResults& results,
                         MemoEditorKeys keys);

// Applies a memo: an edited memo replaces its entry in place, a new one is appended (and the
// redo list emptied); the editor closes.
void commit_memo(AppState& state, const MemoResult& result);

// The whole step of the frame while `memo_editor` is set: the window, then its answer applied.
void show_memo_editor(AppState& state, MemoEditorKeys keys);

}  // namespace pelmora
