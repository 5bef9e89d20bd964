// The Windows print job, written against a thin stand-in for the few comdlg32 and GDI calls it
// makes, so the call sequence, the clean-up on every path and the error texts can be checked
// with a recording fake on any platform. print_win32.cpp maps the stand-in onto the real calls.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/picture.h"
#include "output/print_page.h"

namespace pelmora::gdi {

// A global memory block, a device context or a GDI object; 0 is NULL.
using Handle = std::uintptr_t;

// The DEVMODEW fields the print dialog is preset with (every other byte of the block is 0).
struct DevModePreset {
    std::uint32_t fields = 0;        // dmFields
    std::int16_t orientation = 0;    // dmOrientation: 1 portrait, 2 landscape
    std::int16_t paper_size = 0;     // dmPaperSize: 9 is A4
    std::int16_t copies = 0;         // dmCopies
    friend bool operator==(const DevModePreset&, const DevModePreset&) = default;
};

inline constexpr std::uint32_t kDevModeFields = 0x103;  // DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES
inline constexpr std::int16_t kPaperA4 = 9;             // DMPAPER_A4
// PD_NOSELECTION | PD_NOPAGENUMS | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE
inline constexpr std::uint32_t kPrintDialogFlags = 0x4010C;

// The PRINTDLGW members the job fills in and reads back; the rest stay 0 or NULL (no owner
// window, no device names).
struct PrintDialog {
    Handle dev_mode = 0;
    Handle dev_names = 0;
    Handle dc = 0;
    std::uint32_t flags = 0;
    std::uint16_t from_page = 0;
    std::uint16_t to_page = 0;
    std::uint16_t min_page = 0;
    std::uint16_t max_page = 0;
    std::uint16_t copies = 0;
};

enum class Cap : std::uint8_t { LogPixelsX, LogPixelsY, PhysicalOffsetX, PhysicalOffsetY, HorzRes, VertRes };

class Api {
public:
    virtual ~Api() = default;
    // GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT) of a DEVMODEW block; 0 when it fails.
    virtual Handle alloc_devmode() = 0;
    // GlobalLock, the preset written over the zeroed block with dmSize set, GlobalUnlock; false
    // when the block could not be locked (it stays zero-filled).
    virtual bool preset_devmode(Handle block, const DevModePreset& preset) = 0;
    virtual void global_free(Handle block) = 0;
    // PrintDlgW, modal, without an owner window: true when the user chose to print.
    virtual bool print_dialog(PrintDialog& dialog) = 0;
    virtual std::uint32_t extended_error() = 0;  // CommDlgExtendedError
    virtual int device_caps(Handle dc, Cap cap) = 0;
    virtual int start_doc(Handle dc, std::string_view job_name_utf8) = 0;  // StartDocW
    virtual int start_page(Handle dc) = 0;
    virtual int intersect_clip(Handle dc, const DeviceRect& r) = 0;
    virtual int set_halftone(Handle dc) = 0;  // SetStretchBltMode(HALFTONE)
    // StretchDIBits of the whole top-down 32-bit bitmap to the rectangle, DIB_RGB_COLORS,
    // SRCCOPY: the number of lines drawn, 0 or GDI_ERROR (-1) when it failed.
    virtual int stretch_bitmap(Handle dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               const std::uint8_t* bgra, std::uint32_t bitmap_w, std::uint32_t bitmap_h) = 0;
    virtual Handle create_pen(int width, std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;  // PS_SOLID
    virtual Handle null_brush() = 0;  // GetStockObject(NULL_BRUSH)
    virtual Handle select_object(Handle dc, Handle object) = 0;  // the object selected before
    virtual bool rectangle(Handle dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) = 0;
    virtual bool delete_object(Handle object) = 0;
    virtual int end_page(Handle dc) = 0;
    virtual int end_doc(Handle dc) = 0;
    virtual int abort_doc(Handle dc) = 0;
    virtual bool delete_dc(Handle dc) = 0;
};

// The DEVMODEW preset for the options: A4, their orientation, `copies` copies.
DevModePreset devmode_preset(const PrintSettings& settings, std::uint16_t copies);

// One print job: the dialog preset to A4 with the orientation and copies, then one page per
// copy that the dialog leaves to the program, each the picture at its layout place, clipped to
// the printable area, with the frame when asked. A failed draw or a failed EndDoc is an error,
// never reported as printed.
PrintResult run_print_job(Api& api, const RgbaImage& image, std::string_view job_name, const PrintSettings& settings);

}  // namespace pelmora::gdi
