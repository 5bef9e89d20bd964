#include "ui/rename_window.h"

#include "imgui.h"
#include "misc/cpp/imgui_stdlib.h"

#include "document/loader.h"
#include "output/rename.h"
#include "ui/composition.h"
#include "ui/dialog_window.h"

namespace pelmora {
namespace {

void close_rename_window(AppState& s) {
    s.rename_text.reset();
    s.rename_file.clear();
}

}  // namespace

void rename_buttons(RenameResults& results, const std::string& rename_text, RenameKeys keys) {
    if (ImGui::Button("변경") || keys.enter)
        results.submitted = text_with_composition(rename_text, keys.composition, keys.composition_range);
    ImGui::SameLine();
    if (ImGui::Button("취소") || keys.escape) results.cancelled = true;
}

void rename_window(const std::string& extension_text, std::string& rename_text, RenameResults& results,
                   RenameKeys keys) {
    const std::string prompt = "새 파일 이름을 입력하세요 (확장자 " + extension_text + " 유지):";
    ImGui::TextUnformatted(prompt.c_str());
    // The field keeps the keyboard while the window is open, but does not take it from another
    // widget that is being pressed, or a click on a button would be lost. Each time it takes the
    // keyboard its whole text is selected, so typing replaces the old name.
    if (!ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(280.0f);
    static constexpr const char* kField = "##rename_text";
    const ImGuiID field = ImGui::GetID(kField);
    ImGui::InputText(kField, &rename_text, ImGuiInputTextFlags_AutoSelectAll);
    draw_composition(field, keys.composition);
    keys.composition_range = field_range(field);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    rename_buttons(results, rename_text, keys);
}

void show_rename_window(AppState& s, GuiContext& gui, RenameKeys keys) {
    if (!s.rename_text) return;
    // A load, a deletion or an opening since the window opened: the text was meant for another
    // file.
    if (const auto file = current_shown_file(s); !file || *file != s.rename_file) {
        close_rename_window(s);
        return;
    }
    const std::string extension_text = rename_extension_text(s);
    RenameResults results;
    {
        DialogWindow window(kRenameWindowTitle);
        if (window) {
            rename_window(extension_text, *s.rename_text, results, keys);
        } else {
            // Keys still answer in a frame in which the window lays nothing out.
            rename_buttons(results, *s.rename_text, keys);
        }
    }
    if (results.submitted) {
        close_rename_window(s);
        commit_rename(s, gui, *results.submitted);
    } else if (results.cancelled) {
        close_rename_window(s);
    }
}

}  // namespace pelmora
