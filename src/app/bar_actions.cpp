/*
 * Turns a click on a toolbar cell or a status bar button into the matching operation. Both
 * functions are plain switches without state of their own: what changes is the AppState and, for
 * operations that need it, what lies behind the GuiContext. The frame's update() calls them while
 * the bars are being laid out, so a tool chosen in the toolbar can bring up the option bar in the
 * same frame. Opening and stepping between pictures go through request_action, as their keys do,
 * so that they can be held back while there are unsaved edits.
 */
#include "app/bar_actions.h"

#include "app/commands.h"
#include "base/maker.h"
#include "document/crop_rotate.h"
#include "document/edit_history.h"
#include "document/loader.h"
#include "output/clipboard.h"
#include "output/export.h"
#include "output/file_manager.h"
#include "output/print.h"
#include "output/recycle_bin.h"
#include "output/rename.h"
#include "output/shell_integration.h"
#include "ui/central_view.h"
#include "ui/pending_action.h"

namespace pelmora {

// Whether the cell is enabled is not tested here, so the caller must pass enabled cells only. With
// no default case, a compiler can warn when an Icon has no action.
void run_toolbar_cell(AppState& s, GuiContext& gui, Icon cell) {
    switch (cell) {
        case Icon::Open: request_action(s, gui, OpenDialogAction{}); break;
        case Icon::Save: save_as(s, gui); break;
        case Icon::Copy: copy_to_clipboard(s); break;
        case Icon::Print: open_print_window(s, gui); break;
        case Icon::Undo: undo_edit(s, gui); break;
        case Icon::Redo: redo_edit(s, gui); break;
        case Icon::Reset: revert_to_file(s, gui); break;
        case Icon::View: choose_tool(s, Tool::View); break;
        case Icon::Fullscreen: toggle_fullscreen(s, gui); break;
        case Icon::RotateLeft: rotate_quarter(s, gui, false); break;
        case Icon::RotateRight: rotate_quarter(s, gui, true); break;
        case Icon::Shapes: choose_last_shape(s); break;
        case Icon::Pen: choose_tool(s, Tool::Pen); break;
        case Icon::Highlighter: choose_tool(s, Tool::Highlighter); break;
        case Icon::StrokeOptions: toggle_option_bar(s); break;
        case Icon::Text: choose_tool(s, Tool::TextMemo); break;
        case Icon::Crop: choose_tool(s, Tool::Crop); break;
        case Icon::Mosaic: choose_tool(s, Tool::Mosaic); break;
        case Icon::Stamp: choose_tool(s, Tool::Stamp); break;
        case Icon::Eraser: choose_tool(s, Tool::Eraser); break;
        case Icon::Delete: delete_to_recycle_bin(s, gui); break;
        case Icon::Help: s.help_open = !s.help_open; break;
    }
}

void run_status_button(AppState& s, GuiContext& gui, StatusItem button) {
    switch (button) {
        // The number is a step relative to the current picture, unlike the index from the start of
        // the list that a JumpAction carries.
        case StatusItem::Previous: request_action(s, gui, NavigateAction{-1}); break;
        case StatusItem::Next: request_action(s, gui, NavigateAction{+1}); break;
        case StatusItem::Credit: gui.open_url(kMakerWebAddress); break;
        case StatusItem::ZoomIn: zoom_in(s, kZoomStep); break;
        case StatusItem::ZoomOut: zoom_out(s, kZoomStep); break;
        case StatusItem::DefaultApp: register_default_app(s); break;
        case StatusItem::Theme: switch_theme(s); break;
        case StatusItem::Fullscreen: toggle_fullscreen(s, gui); break;
        case StatusItem::ActualSize: zoom_actual_size(s); break;
        case StatusItem::Fit: zoom_to_fit(s); break;
        case StatusItem::FileManager: show_in_explorer(s); break;
        // Only opens the window; a second click does not close it, unlike the toolbar's help cell,
        // which toggles.
        case StatusItem::FileInfo: s.file_info_open = true; break;
        case StatusItem::Rename: begin_rename(s); break;
        case StatusItem::WriteBack: overwrite_file(s, gui); break;
        case StatusItem::CreditSeparator:
        case StatusItem::ZoomLabel:
        case StatusItem::UnsavedSeparator:
        case StatusItem::Badge: break;  // nothing to click
    }
}

}  // namespace pelmora
