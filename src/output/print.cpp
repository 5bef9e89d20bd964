#include "output/print.h"

#include <new>
#include <optional>
#include <utility>

#include "base/path_text.h"
#include "document/loader.h"
#include "output/export.h"

namespace pelmora {
namespace {

PrintJobHandler& handler_slot() {
    static PrintJobHandler handler;
    return handler;
}

}  // namespace

std::string print_job_name(const AppState& s) {
    if (s.current_index && *s.current_index < s.image_list.size() && s.current_image &&
        !s.current_image->path.empty()) {
        // The file of the picture that is shown, not another entry the index may name.
        if (std::optional<std::string> name = file_name_utf8(s.current_image->path)) return *name;
    }
    return kWindowTitle;
}

void open_print_window(AppState& s, GuiContext& gui) {
    if (!s.current_image) {
        s.status = kNothingToPrintStatus;
        return;
    }
    std::optional<RgbaImage> flat = flattened_copy(s);
    Texture colour;
    Texture grey;
    bool ready = flat.has_value();
    if (ready) {
        try {
            colour = upload_rgba_texture(gui, "print_preview_color", *flat);
            grey = upload_rgba_texture(gui, "print_preview_gray", grey_preview(*flat));
        } catch (const std::bad_alloc&) {
            ready = false;
        }
    }
    if (!ready) {
        s.status = kPrintOutOfMemoryText;
        return;
    }
    // The sheet follows the picture's shape each time the window opens.
    s.print.portrait = flat->width <= flat->height;
    s.print_snapshot = std::move(*flat);
    s.print_snapshot_name = print_job_name(s);
    // Assigning releases the previous textures. A refused upload leaves no texture: the preview
    // then shows the sheet without the picture.
    s.print_preview_color.reset();
    s.print_preview_gray.reset();
    if (colour) s.print_preview_color = std::move(colour);
    if (grey) s.print_preview_gray = std::move(grey);
    s.print_window_open = true;
}

PrintResult print_image(const RgbaImage& image, std::string_view job_name, const PrintSettings& settings) {
    if (const PrintJobHandler& h = handler_slot()) return h(image, job_name, settings);
    return native_print_image(image, job_name, settings);
}

PrintJobHandler set_print_job_handler(PrintJobHandler handler) {
    return std::exchange(handler_slot(), std::move(handler));
}

}  // namespace pelmora
