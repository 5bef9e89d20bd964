/*
 * Routes each file dialog request to the installed handler, or to the platform's dialog when the
 * slot is empty; installing a handler swaps the slot and returns its predecessor.
 */
#include "output/file_dialogs.h"

#include <utility>

namespace pelmora {
namespace {

FileDialogHandler& handler_slot() {
    static FileDialogHandler handler;
    return handler;
}

}  // namespace

FileDialogAnswer show_file_dialog(FileDialogKind kind, const FileDialogRequest& request) {
    if (const FileDialogHandler& h = handler_slot()) return h(kind, request);
    return native_file_dialog(kind, request);
}

FileDialogHandler set_file_dialog_handler(FileDialogHandler handler) {
    return std::exchange(handler_slot(), std::move(handler));
}

}  // namespace pelmora
