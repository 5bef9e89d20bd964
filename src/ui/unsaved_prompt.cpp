#include "ui/unsaved_prompt.h"

#include "imgui.h"

#include "document/edit_history.h"
#include "document/raster.h"
#include "output/export.h"
#include "ui/dialog_window.h"
#include "ui/pending_action.h"

namespace pelmora {
namespace {

// Goes on without saving: the applied marks and the changed-pixels flag are dropped (the redo
// list stays, so undone marks can still come back), then the held-back action runs.
void discard_and_continue(AppState& s, GuiContext& gui, const PendingAction& held) {
    s.pending_action.reset();
    const bool had_pixel_marks = drop_unsaved_marks(s);

    const LoadedImage* shown = s.current_image ? &*s.current_image : nullptr;
    const void* shown_bytes = shown ? shown->image.bytes.get() : nullptr;
    const TextureId shown_texture = shown ? shown->texture.id() : 0;
    run_pending_action(s, gui, held);

    // When the same picture is still shown (a cancelled open dialog, a failed load), its display
    // must lose the mosaic and stamp marks that were just dropped.
    if (had_pixel_marks && !s.exit_confirmed && s.current_image && s.current_image->image.bytes.get() == shown_bytes &&
        s.current_image->texture.id() == shown_texture)
        rebuild_display_texture(s, gui);
}

}  // namespace

void unsaved_prompt_buttons(AppState& s, GuiContext& gui, const PendingAction& held, bool escape_pressed) {
    if (primary_button("다른 이름으로 저장")) {
        // A cancelled dialog or a failed write keeps the window open with the action waiting;
        // save_as has put any failure in the status line.
        if (save_as(s, gui)) {
            s.pending_action.reset();
            run_pending_action(s, gui, held);
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("저장 안 함")) discard_and_continue(s, gui, held);
    ImGui::SameLine();
    if (ImGui::Button("취소") || escape_pressed) s.pending_action.reset();
}

void unsaved_prompt_window(AppState& s, GuiContext& gui, const PendingAction& held, bool escape_pressed) {
    ImGui::TextUnformatted("현재 사진에 저장하지 않은 편집 내용이 있습니다.");
    ImGui::TextUnformatted("계속하기 전에 저장하시겠습니까?");
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    unsaved_prompt_buttons(s, gui, held, escape_pressed);
}

void show_unsaved_prompt(AppState& s, GuiContext& gui, const PendingAction& held, bool escape_pressed) {
    bool shown = false;
    if (DialogWindow window(kUnsavedPromptTitle); window) {
        unsaved_prompt_window(s, gui, held, escape_pressed);
        shown = true;
    }
    // Escape cancels also in a frame where the window lays nothing out.
    if (!shown && escape_pressed) s.pending_action.reset();
}

}  // namespace pelmora
