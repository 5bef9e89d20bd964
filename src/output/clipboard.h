// Copying the shown picture, its marks burned in, to the system clipboard. The platform forms
// live in clipboard_linux.cpp (GTK's clipboard, the picture offered as PNG on the CLIPBOARD
// selection and served from the event loop while the program runs) and clipboard_win32.cpp (a
// device-independent bitmap with alpha and the registered "PNG" format). Tests replace the
// platform form with a recording handler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "base/picture.h"
#include "base/result.h"

namespace pelmora {

// Replaces the clipboard's contents with the picture; a failure says why it is not there
// (UTF-8).
Status native_set_clipboard_image(const RgbaImage& image);

// The platform form, or the test handler when one is installed. Main thread only.
Status set_clipboard_image(const RgbaImage& image);
using ClipboardHandler = std::function<Status(const RgbaImage&)>;
// Installs a handler (an empty one restores the platform form); returns the previous one.
ClipboardHandler set_clipboard_handler(ClipboardHandler handler);

// Puts the flattened shown picture on the clipboard and reports it in the status line.
// Without a shown picture nothing happens.
void copy_to_clipboard(AppState& state);

// The clipboard's bitmap form of a picture: a BITMAPV5HEADER (32 bits a pixel, BI_BITFIELDS with
// the masks of B, G, R, A bytes, sRGB) and the rows from the bottom up, straight alpha. Empty
// when the picture is empty or too large for the header's fields.
std::vector<std::uint8_t> clipboard_dibv5(const RgbaImage& image);

// What the event loop needs while other programs may ask for the clipboard's contents: the
// descriptor to wait on beside the window's own events (none when nothing needs serving that
// way), and the call that answers whatever requests have arrived. It never blocks.
std::optional<int> clipboard_event_fd();
void serve_clipboard_requests();
// At exit: hands the contents the program offers to the desktop's clipboard manager, where one
// runs, so they stay pasteable after the program has ended.
void hand_clipboard_to_manager();

}  // namespace pelmora
