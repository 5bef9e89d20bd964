// The print job on Windows: the common print dialog and GDI, reached through the job's stand-in
// (print_gdi.h), which this file maps onto the real calls.
#include "output/print_win32.h"

#include <string>

#include "output/print.h"

namespace pelmora {
namespace gdi {

// The sizes are those of a 64-bit build; a target or packing that lays these records out
// differently stops at compile time.
static_assert(sizeof(DEVMODEW) == 220, "DEVMODEW as the dialog preset expects");
static_assert(sizeof(PRINTDLGW) == 120, "PRINTDLGW of a 64-bit program");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER");
static_assert(sizeof(DOCINFOW) == 40, "DOCINFOW of a 64-bit program");

namespace {

// Nothing checks the type, so the caller must name the Windows handle type the value was made
// from.
template <typename T>
T as(Handle h) {
    return reinterpret_cast<T>(h);
}
template <typename T>
Handle handle(T p) {
    return reinterpret_cast<Handle>(p);
}

// Forwards the job's calls to Windows and keeps no state of its own. Integer results are passed on
// unchanged for the job to judge, and BOOL results become bool. Handles are not tracked here, so
// releasing them takes an explicit call such as global_free, delete_object or delete_dc.
class WindowsApi final : public Api {
public:
    // PrintDlgW expects a movable global block, which is a handle and not an address. Zeroing
    // leaves every member that preset_devmode does not set at 0.
    Handle alloc_devmode() override { return handle(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEW))); }
    bool preset_devmode(Handle block, const DevModePreset& preset) override {
        // Locking turns the handle into an address; when it fails, nothing is written and the
        // caller gets false.
        auto* dm = static_cast<DEVMODEW*>(GlobalLock(as<HGLOBAL>(block)));
        if (!dm) return false;
        dm->dmSize = sizeof(DEVMODEW);
        // dmFields tells the driver which members count, so the preset's bits must cover the
        // orientation, paper size and copies set below.
        dm->dmFields = preset.fields;
        dm->dmOrientation = preset.orientation;
        dm->dmPaperSize = preset.paper_size;
        dm->dmCopies = preset.copies;
        GlobalUnlock(as<HGLOBAL>(block));
        return true;
    }
    void global_free(Handle block) override { GlobalFree(as<HGLOBAL>(block)); }
    bool print_dialog(PrintDialog& d) override {
        PRINTDLGW pd = print_dialog_record(d);
        const BOOL chosen = PrintDlgW(&pd);
        // Copied back whatever the dialog answered, since PrintDlgW may have replaced or allocated
        // these blocks; the job would otherwise be left with stale handles to free.
        d.dev_mode = handle(pd.hDevMode);
        d.dev_names = handle(pd.hDevNames);
        d.dc = handle(pd.hDC);
        d.copies = pd.nCopies;
        return chosen != FALSE;
    }
    // Tells apart the two meanings of a false print_dialog: 0 when the user closed the dialog, an
    // error code otherwise. It reports on the latest common dialog call, so ask before opening
    // another.
    std::uint32_t extended_error() override { return CommDlgExtendedError(); }
    int device_caps(Handle dc, Cap cap) override {
        int index = LOGPIXELSX;
        switch (cap) {
            case Cap::LogPixelsX: index = LOGPIXELSX; break;
            case Cap::LogPixelsY: index = LOGPIXELSY; break;
            case Cap::PhysicalOffsetX: index = PHYSICALOFFSETX; break;
            case Cap::PhysicalOffsetY: index = PHYSICALOFFSETY; break;
            case Cap::HorzRes: index = HORZRES; break;
            case Cap::VertRes: index = VERTRES; break;
        }
        return GetDeviceCaps(as<HDC>(dc), index);
    }
    int start_doc(Handle dc, std::string_view job_name_utf8) override {
        // Must outlive StartDocW, because info only points at its characters.
        const std::wstring name = widen(job_name_utf8);  // NUL-terminated by the string
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = name.c_str();
        return StartDocW(as<HDC>(dc), &info);
    }
    int start_page(Handle dc) override { return StartPage(as<HDC>(dc)); }
    // Can only shrink the current clip region; the right and bottom edges are themselves excluded.
    int intersect_clip(Handle dc, const DeviceRect& r) override {
        return IntersectClipRect(as<HDC>(dc), r.left, r.top, r.right, r.bottom);
    }
    int set_halftone(Handle dc) override { return SetStretchBltMode(as<HDC>(dc), HALFTONE); }
    int stretch_bitmap(Handle dc, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       const std::uint8_t* bgra, std::uint32_t bitmap_w, std::uint32_t bitmap_h) override {
        BITMAPINFO info{};
        info.bmiHeader = page_bitmap_header(bitmap_w, bitmap_h);
        // Stretches the whole bitmap onto the target rectangle. Both bitmap sides must fit a
        // signed 32-bit int, the range page_bitmap_fits tests.
        return StretchDIBits(as<HDC>(dc), x, y, w, h, 0, 0, static_cast<int>(bitmap_w), static_cast<int>(bitmap_h),
                             bgra, &info, DIB_RGB_COLORS, SRCCOPY);
    }
    // The caller owns the pen and must select another object into the DC before deleting it.
    Handle create_pen(int width, std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        return handle(CreatePen(PS_SOLID, width, RGB(r, g, b)));
    }
    // With this brush Rectangle draws its outline alone and leaves the picture inside uncovered.
    // It is a stock object, so it needs no deletion.
    Handle null_brush() override { return handle(GetStockObject(NULL_BRUSH)); }
    // Returns the object that was selected before, which the caller needs to restore the DC.
    Handle select_object(Handle dc, Handle object) override {
        return handle(SelectObject(as<HDC>(dc), as<HGDIOBJ>(object)));
    }
    bool rectangle(Handle dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override {
        return Rectangle(as<HDC>(dc), left, top, right, bottom) != FALSE;
    }
    bool delete_object(Handle object) override { return DeleteObject(as<HGDIOBJ>(object)) != FALSE; }
    int end_page(Handle dc) override { return EndPage(as<HDC>(dc)); }
    int end_doc(Handle dc) override { return EndDoc(as<HDC>(dc)); }
    int abort_doc(Handle dc) override { return AbortDoc(as<HDC>(dc)); }
    bool delete_dc(Handle dc) override { return DeleteDC(as<HDC>(dc)) != FALSE; }
};

}  // namespace

PRINTDLGW print_dialog_record(const PrintDialog& d) {
    PRINTDLGW pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = nullptr;
    // The handles are passed along, not duplicated, so the record and d refer to the same blocks.
    pd.hDevMode = as<HGLOBAL>(d.dev_mode);
    pd.hDevNames = as<HGLOBAL>(d.dev_names);
    pd.hDC = as<HDC>(d.dc);
    pd.Flags = d.flags;
    pd.nFromPage = d.from_page;
    pd.nToPage = d.to_page;
    pd.nMinPage = d.min_page;
    pd.nMaxPage = d.max_page;
    pd.nCopies = d.copies;
    return pd;
}

BITMAPINFOHEADER page_bitmap_header(std::uint32_t width, std::uint32_t height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = static_cast<LONG>(width);
    // Converted to signed before the minus, so 600 becomes -600. A positive height would mean rows
    // from the bottom and turn page_bitmap's output upside down.
    h.biHeight = -static_cast<LONG>(height);  // rows from the top
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return h;
}

std::unique_ptr<Api> windows_api() { return std::make_unique<WindowsApi>(); }

}  // namespace gdi

PrintResult native_print_image(const RgbaImage& image, std::string_view job_name, const PrintSettings& settings) {
    const std::unique_ptr<gdi::Api> api = gdi::windows_api();
    return gdi::run_print_job(*api, image, job_name, settings);
}

}  // namespace pelmora
