#include "app/frame.h"

#include "imgui.h"

#include "app/bar_actions.h"
#include "app/commands.h"
#include "app/keyboard_map.h"
#include "app/print_commit.h"
#include "document/catalogue.h"
#include "document/crop_rotate.h"
#include "document/edit_history.h"
#include "document/loader.h"
#include "document/raster.h"
#include "output/clipboard.h"
#include "output/export.h"
#include "output/open_dialog.h"
#include "output/print.h"
#include "output/recycle_bin.h"
#include "output/rename.h"
#include "output/settings.h"
#include "ui/central_view.h"
#include "ui/file_info_window.h"
#include "ui/help_window.h"
#include "ui/memo_editor.h"
#include "ui/option_bar.h"
#include "ui/pending_action.h"
#include "ui/print_window.h"
#include "ui/rename_window.h"
#include "ui/status_bar.h"
#include "ui/theme.h"
#include "ui/toolbar.h"
#include "ui/unsaved_prompt.h"

namespace pelmora {

FrameValues frame_values(const AppState& s, bool text_field_has_keyboard) {
    FrameValues v;
    v.dialog_open = s.memo_editor.has_value() || s.print_window_open || s.rename_text.has_value() ||
                    s.pending_action.has_value() || s.file_info_open || s.help_open;
    v.keyboard_busy = v.dialog_open || text_field_has_keyboard;
    v.has_picture = s.current_image.has_value();
    return v;
}

namespace {

// Whether the frame's input may act on the picture: a key, a button, the wheel, a typed text or a
// drop. The pointer's moves, window changes and the close request do not.
bool input_may_act(const FrameInput& input) {
    if (input.pressed.any() || input.dropped_path || input.wheel_y != 0.0f || input.zoom_factor != 1.0f) return true;
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f || !io.InputQueueCharacters.empty()) return true;
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
        if (io.MouseDown[b] || io.MouseReleased[b]) return true;
    return false;
}

void carry_out(AppState& s, GuiContext& gui, const FrameRequests& r) {
    if (r.toggle_fullscreen) toggle_fullscreen(s, gui);
    if (r.open_dialog) request_action(s, gui, OpenDialogAction{});
    if (r.save_as) save_as(s, gui);
    if (r.overwrite_file) overwrite_file(s, gui);
    if (r.undo) undo_edit(s, gui);
    if (r.redo) redo_edit(s, gui);
    if (r.revert_to_file) revert_to_file(s, gui);
    if (r.begin_rename) begin_rename(s);
    if (r.apply_crop) apply_crop(s, gui);
    if (r.previous) request_action(s, gui, NavigateAction{-1});
    if (r.next) request_action(s, gui, NavigateAction{+1});
    if (r.first) request_action(s, gui, JumpAction{0});
    if (r.last && !s.image_list.empty()) request_action(s, gui, JumpAction{s.image_list.size() - 1});
    if (r.rotate_clockwise) rotate_quarter(s, gui, true);
    if (r.rotate_counter_clockwise) rotate_quarter(s, gui, false);
    if (r.copy_to_clipboard) copy_to_clipboard(s);
    if (r.open_print) open_print_window(s, gui);
    if (r.delete_file) delete_to_recycle_bin(s, gui);
}

}  // namespace

void update(AppState& s, GuiContext& gui, const FrameInput& input, Vec2 window_size) {
    // A shown picture whose whole working image is still being decoded: taken once it is there,
    // and waited for before any input that may act on it.
    settle_shown_picture(s, gui, input_may_act(input));

    // A theme switched in the last frame gets its style now, before anything is laid out.
    if (s.theme_style_stale) {
        apply_theme(s.dark_mode);
        s.theme_style_stale = false;
    }

    // 1. Remember the windowed size (not while minimised or tiny, not in fullscreen).
    if (!s.fullscreen && window_size.x >= 400.0f && window_size.y >= 300.0f) s.window_size = window_size;

    // 2. Close request.
    if (input.close_requested && !s.exit_confirmed) {
        if (has_unsaved_edits(s)) {
            gui.cancel_close();
            s.pending_action = ExitAction{};
        } else {
            save_settings(s);
        }
    }

    // 3. The first dropped item, when it carried a path.
    if (input.dropped_path) request_action(s, gui, OpenPathAction{*input.dropped_path});

    // 4. Frame values, fixed for the rest of the frame.
    const FrameValues values = frame_values(s, ImGui::GetIO().WantTextInput);

    // 5-6. Keyboard map, then the requests in their fixed order.
    FrameRequests requests;
    handle_shortcuts(input, s, values, requests);
    carry_out(s, gui, requests);

    // 7. The palette of this frame.
    const ThemePalette palette = theme_palette(s.dark_mode);

    // 8. The bars, none of them in fullscreen. Each one's clicks act while it is laid out, so
    // what a cell pins shows the option bar in the same frame.
    if (!s.fullscreen) {
        toolbar_panel(palette, s, values.has_picture, [&](Icon cell) { run_toolbar_cell(s, gui, cell); });
        if (option_bar_shown(s)) tool_options_panel(s, gui, palette);
        status_bar_panel(palette, s, values.has_picture,
                         [&](StatusItem button) { run_status_button(s, gui, button); });
    }

    // 9. Dialog windows. 9.1: the unsaved-changes window works on a copy of the held-back
    // action, since its buttons clear the slot before they run it.
    if (s.pending_action) {
        const PendingAction held = *s.pending_action;
        show_unsaved_prompt(s, gui, held, input.key(Key::Escape));
    }
    // 9.2: the rename window, its submitted name applied right after it.
    show_rename_window(s, gui, rename_keys(input));
    // 9.3-9.5: help, file information and the memo editor, each answer applied right after its
    // window. One Escape press cancels every one of them that is open.
    show_help_window(s, gui, palette, input.key(Key::Escape));
    show_file_info_window(s, input.key(Key::Escape));
    show_memo_editor(s, memo_editor_keys(input));
    // 9.6: the print settings window, then its print or cancel.
    if (s.print_window_open) apply_print_window(s, show_print_window(s, input.key(Key::Escape)));

    // 10. Central view.
    bool display_needs_rebuild = false;
    draw_central_view(s, gui, palette, values, input, display_needs_rebuild);

    // 11. One rebuild of the display texture for every pixel mark added or removed this frame.
    if (display_needs_rebuild) rebuild_display_texture(s, gui);
}

}  // namespace pelmora
