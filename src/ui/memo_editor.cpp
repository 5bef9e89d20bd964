#include "ui/memo_editor.h"

#include <cstdint>

#include "imgui.h"
#include "misc/cpp/imgui_stdlib.h"

#include "document/edit_history.h"
#include "ui/composition.h"
#include "ui/dialog_window.h"

namespace pelmora {
std::optional<TextMemoMark> build_memo(const MemoEditor& editor, Color color, float memo_font_size) {
    const std::string_view text = trim_white_space(editor.text);
    if (text.empty()) return std::nullopt;
    TextMemoMark memo;
    memo.text = std::string(text);
    memo.position = editor.position;
    memo.color = Color{color.r, color.g, color.b, 255};
    memo.font_size = memo_font_size;
    memo.note_background = editor.note_background;
    return memo;
}

void memo_editor_buttons(MemoEditor& editor, Color color, float memo_font_size, MemoEditorResults& results,
                         MemoEditorKeys keys) {
    if (ImGui::Button("적용") || keys.ctrl_enter) {
        MemoEditor applied = editor;
        applied.text = text_with_composition(editor.text, keys.composition, keys.composition_range);
        if (auto memo = build_memo(applied, color, memo_font_size)) {
            results.result = MemoResult{editor.mode, std::move(*memo)};
        } else {
            results.cancelled = true;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("취소") || keys.escape) results.cancelled = true;
}

void memo_editor_window(MemoEditor& editor, Color color, float memo_font_size, MemoEditorResults& results,
                        MemoEditorKeys keys) {
    static constexpr const char* kField = "##memo_text";
    ImGui::TextUnformatted("사진에 넣을 내용을 입력하세요 (Ctrl+Enter로 적용):");
    // The field takes the keyboard while the text is empty. It does not take it from another
    // widget that is being pressed, or a click on a button or the check box would be lost.
    if (editor.text.empty() && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    const float height = ImGui::GetTextLineHeight() * 3.0f + ImGui::GetStyle().FramePadding.y * 2.0f;
    const ImGuiID field = ImGui::GetID(kField);
    ImGui::InputTextMultiline(kField, &editor.text, ImVec2(300.0f, height));
    draw_composition(field, keys.composition);
    keys.composition_range = field_range(field);
    ImGui::Checkbox("노란 메모지 배경 표시", &editor.note_background);
    memo_editor_buttons(editor, color, memo_font_size, results, keys);
}

void commit_memo(AppState& s, const MemoResult& result) {
    if (const auto* edit = std::get_if<MemoEditorEdit>(&result.mode)) {
        // The entry must still be the memo that was opened; when the applied list changed
        // under the editor, the new text is dropped rather than put in another mark's place.
        if (edit->index < s.edits.size() && std::holds_alternative<TextMemoMark>(s.edits[edit->index])) {
            s.edits[edit->index] = result.memo;
            s.status = "메모를 수정했습니다.";
        } else {
            s.status = "수정하던 메모가 더 이상 없어 적용하지 않았습니다.";
        }
    } else {
        push_edit(s, result.memo);
        s.status = "메모를 추가했습니다.";
    }
    s.memo_editor.reset();
}

void show_memo_editor(AppState& s, MemoEditorKeys keys) {
    if (!s.memo_editor) return;
    MemoEditorResults results;
    {
        DialogWindow window(memo_editor_title(s.memo_editor->mode));
        if (window) {
            memo_editor_window(*s.memo_editor, s.color, s.memo_font_size, results, keys);
        } else {
            // Keys still answer in a frame in which the window lays nothing out.
            memo_editor_buttons(*s.memo_editor, s.color, s.memo_font_size, results, keys);
        }
    }
    if (results.result) {
        commit_memo(s, *results.result);
    } else if (results.cancelled) {
        s.memo_editor.reset();
    }
}

}  // namespace pelmora
