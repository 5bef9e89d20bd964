#include "ui/memo_editor.h"

#include <cstdint>

#include "imgui.h"
#include "misc/cpp/imgui_stdlib.h"

#include "ui/dialog_window.h"

namespace pelmora {
namespace {

// The characters with the Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the character that starts at `i`; returns its length, or 0 for a malformed sequence.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& cp) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    return len;
}

}  // namespace

std::string_view trim_white_space(std::string_view s) {
    char32_t cp = 0;
    while (!s.empty()) {
        const std::size_t n = decode_at(s, 0, cp);
        if (n == 0 || !is_white_space(cp)) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        // Back to the first byte of the last character (at most three continuation bytes).
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const std::size_t n = decode_at(s, start, cp);
        if (n == 0 || start + n != s.size() || !is_white_space(cp)) break;
        s.remove_suffix(n);
    }
    return s;
}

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
        if (auto memo = build_memo(editor, color, memo_font_size)) {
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
    ImGui::TextUnformatted("사진에 넣을 내용을 입력하세요 (Ctrl+Enter로 적용):");
    // The field takes the keyboard while the text is empty. It does not take it from another
    // widget that is being pressed, or a click on a button or the check box would be lost.
    if (editor.text.empty() && !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    const float height = ImGui::GetTextLineHeight() * 3.0f + ImGui::GetStyle().FramePadding.y * 2.0f;
    ImGui::InputTextMultiline("##memo_text", &editor.text, ImVec2(300.0f, height));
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
        s.edits.emplace_back(result.memo);
        s.redo_stack.clear();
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
