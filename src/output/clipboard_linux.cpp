// The clipboard on Linux: GTK's clipboard. The picture is encoded as PNG once and offered as
// image/png on the CLIPBOARD selection (GTK adds the usual TARGETS, TIMESTAMP and MULTIPLE and
// takes large transfers in steps); other programs' requests for it are answered from the event
// loop, which wakes on GTK's display connection while the window waits. At exit the contents go
// to the desktop's clipboard manager where one runs.
#include "output/clipboard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib's headers name their return type `Status` with a macro; here it is the program's own.
#undef Status

#include <memory>
#include <utility>

#include "document/codec.h"
#include "output/gtk_session.h"

namespace pelmora {
namespace {

constexpr const char* kPngTarget = "image/png";

// The contents the program offers, alive until another program takes the clipboard.
struct Offer {
    std::vector<std::uint8_t> png;
};
Offer* g_offer = nullptr;

void answer_request(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
    const auto* offer = static_cast<const Offer*>(data);
    gtk_selection_data_set(selection, gdk_atom_intern_static_string(kPngTarget), 8, offer->png.data(),
                           static_cast<gint>(offer->png.size()));
}

void drop_offer(GtkClipboard*, gpointer data) {
    auto* offer = static_cast<Offer*>(data);
    if (g_offer == offer) g_offer = nullptr;
    delete offer;
}

}  // namespace

Status native_set_clipboard_image(const RgbaImage& image) {
    if (!gtk_ready()) return failure("no display is available for the clipboard");
    auto png = encode_picture_bytes(image, ImageFormat::Png);
    if (!png) return png.failure();
    if (png->size() > static_cast<std::size_t>(G_MAXINT)) return failure("the picture is too large");
    auto offer = std::make_unique<Offer>();
    offer->png = std::move(*png);

    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    const GtkTargetEntry targets[] = {{const_cast<gchar*>(kPngTarget), 0, 0}};
    Offer* raw = offer.get();
    if (!gtk_clipboard_set_with_data(clipboard, targets, 1, answer_request, drop_offer, raw))
        return failure("the clipboard could not be taken");
    offer.release();  // GTK hands it back to drop_offer
    g_offer = raw;
    gtk_clipboard_set_can_store(clipboard, targets, 1);
    gdk_display_flush(gdk_display_get_default());
    return {};
}

std::optional<int> clipboard_event_fd() {
    if (!gtk_started()) return std::nullopt;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    return ConnectionNumber(gdk_x11_display_get_xdisplay(display));
}

void serve_clipboard_requests() {
    if (!gtk_started()) return;
    // Bounded, so a source that keeps itself ready can never hold the window up.
    for (int i = 0; i < 256 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

void hand_clipboard_to_manager() {
    if (!gtk_started() || !g_offer) return;
    // Returns at once when no clipboard manager runs.
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
}

}  // namespace pelmora
