// The Windows records of the print job, built from the job's own values (for the Windows
// sources and their tests only).
#pragma once

#include <memory>

#include "output/print_gdi.h"
#include "output/win32_text.h"

#include <commdlg.h>

namespace pelmora::gdi {

// The print dialog's record: every member 0 or NULL but the ones the job sets.
PRINTDLGW print_dialog_record(const PrintDialog& dialog);
// The header of the page bitmap: top-down, 32 bits a pixel, no compression, no colour table.
BITMAPINFOHEADER page_bitmap_header(std::uint32_t width, std::uint32_t height);
// The real calls.
std::unique_ptr<Api> windows_api();

}  // namespace pelmora::gdi
