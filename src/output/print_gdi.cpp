#include "output/print_gdi.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace pelmora::gdi {
namespace {

// The far edge of a rectangle that starts at `pos`, held to the 32-bit range.
std::int32_t far_edge(std::int32_t pos, std::int32_t size) {
    const std::int64_t edge = static_cast<std::int64_t>(pos) + size;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(edge, INT32_MIN, INT32_MAX));
}

}  // namespace

DevModePreset devmode_preset(const PrintSettings& settings, std::uint16_t copies) {
    DevModePreset p;
    p.fields = kDevModeFields;
    p.orientation = static_cast<std::int16_t>(settings.portrait ? 1 : 2);
    p.paper_size = kPaperA4;
    p.copies = static_cast<std::int16_t>(copies);
    return p;
}

PrintResult run_print_job(Api& api, const RgbaImage& image, std::string_view job_name, const PrintSettings& settings) {
    const std::uint16_t copies = print_copy_count(settings.copies);

    // The preset block: without it the dialog opens on the printer's own defaults; when only the
    // lock fails the zero-filled block goes in as it is.
    PrintDialog dialog;
    dialog.dev_mode = api.alloc_devmode();
    if (dialog.dev_mode) api.preset_devmode(dialog.dev_mode, devmode_preset(settings, copies));
    dialog.flags = kPrintDialogFlags;
    dialog.from_page = dialog.to_page = dialog.min_page = dialog.max_page = 1;
    dialog.copies = copies;

    const bool chosen = api.print_dialog(dialog);
    // The dialog may have replaced the blocks; whatever it left is ours to free.
    if (dialog.dev_mode) api.global_free(dialog.dev_mode);
    if (dialog.dev_names) api.global_free(dialog.dev_names);
    if (!chosen) {
        const std::uint32_t code = api.extended_error();
        if (code == 0) return PrintEnd::Cancelled;
        return failure(print_dialog_error_text(code));
    }
    const Handle dc = dialog.dc;
    if (!dc) return failure(kNoDeviceContextText);

    const auto fail = [&](const char* text, bool abort) -> PrintResult {
        if (abort) api.abort_doc(dc);
        api.delete_dc(dc);
        return failure(text);
    };
    if (image.width == 0 || image.height == 0) return fail(kEmptyPictureText, false);
    if (!page_bitmap_fits(image.width, image.height) ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return fail(kPictureTooLargeText, false);

    std::vector<std::uint8_t> bitmap;
    try {
        bitmap = page_bitmap(image, settings.grayscale);
    } catch (const std::bad_alloc&) {
        return fail(kPrintOutOfMemoryText, false);
    }

    const PrintLayout layout = layout_a4_page(image.width, image.height, settings);
    DeviceCaps caps;
    caps.dpi_x = api.device_caps(dc, Cap::LogPixelsX);
    caps.dpi_y = api.device_caps(dc, Cap::LogPixelsY);
    caps.offset_x = api.device_caps(dc, Cap::PhysicalOffsetX);
    caps.offset_y = api.device_caps(dc, Cap::PhysicalOffsetY);
    caps.width = api.device_caps(dc, Cap::HorzRes);
    caps.height = api.device_caps(dc, Cap::VertRes);
    const DeviceGeometry g = device_geometry(layout, caps);

    if (api.start_doc(dc, job_name) <= 0) return fail(kStartDocFailedText, false);

    // With PD_USEDEVMODECOPIESANDCOLLATE a driver that makes copies itself leaves 1 here.
    const int pages = dialog.copies == 0 ? 1 : dialog.copies;
    for (int page = 0; page < pages; ++page) {
        if (api.start_page(dc) <= 0) return fail(kStartPageFailedText, true);
        api.intersect_clip(dc, g.clip);
        api.set_halftone(dc);
        const int lines =
            api.stretch_bitmap(dc, g.image_x, g.image_y, g.image_w, g.image_h, bitmap.data(), image.width, image.height);
        // 0 lines or GDI_ERROR: the page would come out blank.
        if (lines == 0 || lines == -1) return fail(kDrawFailedText, true);
        if (settings.draw_border) {
            const Handle pen = api.create_pen(g.pen_width, kFrameGrey, kFrameGrey, kFrameGrey);
            if (!pen) return fail(kDrawFailedText, true);
            const Handle old_pen = api.select_object(dc, pen);
            const Handle old_brush = api.select_object(dc, api.null_brush());
            api.rectangle(dc, g.image_x, g.image_y, far_edge(g.image_x, g.image_w), far_edge(g.image_y, g.image_h));
            api.select_object(dc, old_pen);
            api.select_object(dc, old_brush);
            api.delete_object(pen);
        }
        if (api.end_page(dc) <= 0) return fail(kEndPageFailedText, true);
    }
    // A failed EndDoc means the job never reached the spooler.
    if (api.end_doc(dc) <= 0) return fail(kEndDocFailedText, true);
    api.delete_dc(dc);
    return PrintEnd::Printed;
}

}  // namespace pelmora::gdi
