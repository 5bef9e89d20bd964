// The print job on Linux: GTK's print dialog preset to A4 with the orientation and copies, then
// the page drawn with cairo from the same layout, page bitmap and device geometry as on Windows,
// and handed to the printing system (CUPS) by GTK.
#include "output/print.h"

#include <gtk/gtk.h>

#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/numeric.h"
#include "output/gtk_session.h"

namespace pelmora {
namespace {

// The page is laid out on a grid of this many dots per inch whatever the surface's own
// resolution (vector surfaces report 72), so placement is as fine as on a printer.
constexpr double kPageGridDpi = 600.0;
// cairo's largest image side.
constexpr std::uint32_t kLargestImageSide = 32767;

struct Job {
    const RgbaImage* image = nullptr;
    const PrintSettings* settings = nullptr;
    std::vector<std::uint8_t> bitmap;
    cairo_surface_t* surface = nullptr;
    Status drawn;  // failed once a page could not be drawn

    ~Job() {
        if (surface) cairo_surface_destroy(surface);
    }
};

void stop(GtkPrintOperation* op, Job& job, const char* text) {
    job.drawn = failure(text);
    gtk_print_operation_cancel(op);
}

// The picture as a cairo image, made once and used for every copy GTK draws itself.
bool prepare_surface(GtkPrintOperation* op, Job& job) {
    if (job.surface) return true;
    const RgbaImage& image = *job.image;
    if (image.width == 0 || image.height == 0) {
        stop(op, job, kEmptyPictureText);
        return false;
    }
    if (!page_bitmap_fits(image.width, image.height) || image.width > kLargestImageSide ||
        image.height > kLargestImageSide) {
        stop(op, job, kPictureTooLargeText);
        return false;
    }
    try {
        job.bitmap = page_bitmap(image, job.settings->grayscale);
    } catch (const std::bad_alloc&) {
        stop(op, job, kPrintOutOfMemoryText);
        return false;
    }
    // B, G, R, 255 in memory is cairo's RGB24 on a little-endian machine, 4 bytes a pixel.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, static_cast<int>(image.width));
    if (stride != static_cast<int>(image.width) * 4) {
        stop(op, job, kDrawFailedText);
        return false;
    }
    job.surface = cairo_image_surface_create_for_data(job.bitmap.data(), CAIRO_FORMAT_RGB24,
                                                      static_cast<int>(image.width), static_cast<int>(image.height),
                                                      stride);
    if (cairo_surface_status(job.surface) != CAIRO_STATUS_SUCCESS) {
        stop(op, job, kDrawFailedText);
        return false;
    }
    return true;
}

void draw_page(GtkPrintOperation* op, GtkPrintContext* context, gint, gpointer data) {
    Job& job = *static_cast<Job*>(data);
    if (!job.drawn || !prepare_surface(op, job)) return;
    const RgbaImage& image = *job.image;

    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    // The whole sheet from its top-left corner (full-page mode), in grid dots.
    const double dpi_x = gtk_print_context_get_dpi_x(context);
    const double dpi_y = gtk_print_context_get_dpi_y(context);
    const double to_grid_x = dpi_x > 0.0 ? kPageGridDpi / dpi_x : 1.0;
    const double to_grid_y = dpi_y > 0.0 ? kPageGridDpi / dpi_y : 1.0;
    DeviceCaps caps;
    caps.dpi_x = caps.dpi_y = static_cast<int>(kPageGridDpi);
    caps.width = round_to<int>(gtk_print_context_get_width(context) * to_grid_x);
    caps.height = round_to<int>(gtk_print_context_get_height(context) * to_grid_y);
    const DeviceGeometry g = device_geometry(layout_a4_page(image.width, image.height, *job.settings), caps);

    cairo_save(cr);
    cairo_scale(cr, 1.0 / to_grid_x, 1.0 / to_grid_y);
    cairo_rectangle(cr, g.clip.left, g.clip.top, g.clip.right - g.clip.left, g.clip.bottom - g.clip.top);
    cairo_clip(cr);

    cairo_save(cr);
    cairo_translate(cr, g.image_x, g.image_y);
    cairo_scale(cr, static_cast<double>(g.image_w) / image.width, static_cast<double>(g.image_h) / image.height);
    cairo_set_source_surface(cr, job.surface, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0.0, 0.0, image.width, image.height);
    cairo_fill(cr);
    cairo_restore(cr);

    if (job.settings->draw_border) {
        cairo_new_path(cr);
        cairo_rectangle(cr, g.image_x, g.image_y, g.image_w, g.image_h);
        cairo_set_line_width(cr, g.pen_width);
        cairo_set_source_rgb(cr, kFrameGrey / 255.0, kFrameGrey / 255.0, kFrameGrey / 255.0);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) stop(op, job, kDrawFailedText);
}

}  // namespace

PrintResult native_print_image(const RgbaImage& image, std::string_view job_name, const PrintSettings& settings) {
    if (!gtk_ready()) return failure("인쇄 대화상자를 열 수 없습니다: 화면에 연결할 수 없습니다.");
    const std::uint16_t copies = print_copy_count(settings.copies);
    const GtkPageOrientation orientation =
        settings.portrait ? GTK_PAGE_ORIENTATION_PORTRAIT : GTK_PAGE_ORIENTATION_LANDSCAPE;

    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    GtkPageSetup* page = gtk_page_setup_new();
    gtk_page_setup_set_paper_size(page, a4);
    gtk_page_setup_set_orientation(page, orientation);
    GtkPrintSettings* preset = gtk_print_settings_new();
    gtk_print_settings_set_paper_size(preset, a4);
    gtk_print_settings_set_orientation(preset, orientation);
    gtk_print_settings_set_n_copies(preset, copies);
    gtk_paper_size_free(a4);

    GtkPrintOperation* op = gtk_print_operation_new();
    gtk_print_operation_set_default_page_setup(op, page);
    gtk_print_operation_set_print_settings(op, preset);
    gtk_print_operation_set_n_pages(op, 1);
    gtk_print_operation_set_use_full_page(op, TRUE);
    gtk_print_operation_set_unit(op, GTK_UNIT_NONE);
    const std::string name(job_name);
    gtk_print_operation_set_job_name(op, name.c_str());

    Job job;
    job.image = &image;
    job.settings = &settings;
    g_signal_connect(op, "draw-page", G_CALLBACK(draw_page), &job);

    GError* error = nullptr;
    const GtkPrintOperationResult result =
        gtk_print_operation_run(op, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, nullptr, &error);
    PrintResult answer = PrintEnd::Cancelled;
    if (!job.drawn) {
        answer = job.drawn.failure();
    } else if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
        answer = failure(std::string("인쇄 실패: ") + (error && error->message ? error->message : ""));
    } else if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
        answer = PrintEnd::Printed;
    }
    if (error) g_error_free(error);
    g_object_unref(op);
    g_object_unref(preset);
    g_object_unref(page);
    drain_gtk_events();
    return answer;
}

}  // namespace pelmora
