// Printing the shown picture on A4 paper: opening the print window with its snapshot and
// previews, and the print job itself (the system's print dialog, then one page per copy).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "base/picture.h"
#include "output/print_page.h"

namespace pelmora {

inline constexpr const char* kNothingToPrintStatus = "인쇄할 사진이 열려 있지 않습니다.";

// The print job's name: the shown file's name when the list has a current entry and the name is
// valid Unicode, else the program's name.
std::string print_job_name(const AppState& state);

// Flattens the marks into the print snapshot, makes the preview textures and opens the
// print window; without a shown picture only the status line says so.
void open_print_window(AppState& state, GuiContext& gui);

// The print job: the system's print dialog preset to A4 with the orientation and copies of the
// options, then the picture drawn onto the chosen printer. Answers printed, cancelled or a ready
// sentence for the status line. Blocks until the job is handed to the printing system.
PrintResult print_image(const RgbaImage& image, std::string_view job_name, const PrintSettings& settings);

// The platform's own job, used when no handler is installed (print_win32.cpp, print_linux.cpp).
PrintResult native_print_image(const RgbaImage& image, std::string_view job_name, const PrintSettings& settings);

// Replaces the print job with a function (tests answer for the printer); an empty function
// restores the system's. Returns the previous handler. Main thread only.
using PrintJobHandler = std::function<PrintResult(const RgbaImage&, std::string_view, const PrintSettings&)>;
PrintJobHandler set_print_job_handler(PrintJobHandler handler);

}  // namespace pelmora
