// The Windows records of the print job and the real drawing call, checked under Windows (wine).
#include "output/print_win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace pelmora {
namespace {

TEST(PrintWin32, DevModePresetIsTheZeroedBlockWithFiveFields) {
    const auto api = gdi::windows_api();
    const gdi::Handle block = api->alloc_devmode();
    ASSERT_NE(block, 0u);
    ASSERT_TRUE(api->preset_devmode(block, gdi::DevModePreset{0x103, 2, 9, 7}));
    auto* dm = static_cast<const DEVMODEW*>(GlobalLock(reinterpret_cast<HGLOBAL>(block)));
    ASSERT_NE(dm, nullptr);
    EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL>(block)), 220u);
    DEVMODEW want;
    std::memset(&want, 0, sizeof want);
    want.dmSize = 220;
    want.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    want.dmOrientation = DMORIENT_LANDSCAPE;
    want.dmPaperSize = DMPAPER_A4;
    want.dmCopies = 7;
    EXPECT_EQ(std::memcmp(dm, &want, sizeof want), 0);
    EXPECT_EQ(dm->dmDeviceName[0], L'\0');  // the dialog starts on the default printer
    GlobalUnlock(reinterpret_cast<HGLOBAL>(block));
    api->global_free(block);
}

TEST(PrintWin32, DialogRecordCarriesTheJobsValuesAndNothingElse) {
    gdi::PrintDialog d;
    d.dev_mode = 0x1234;
    d.flags = gdi::kPrintDialogFlags;
    d.from_page = d.to_page = d.min_page = d.max_page = 1;
    d.copies = 3;
    const PRINTDLGW pd = gdi::print_dialog_record(d);
    EXPECT_EQ(pd.lStructSize, 120u);
    EXPECT_EQ(pd.hwndOwner, nullptr);
    EXPECT_EQ(pd.hDevMode, reinterpret_cast<HGLOBAL>(0x1234));
    EXPECT_EQ(pd.hDevNames, nullptr);
    EXPECT_EQ(pd.hDC, nullptr);
    EXPECT_EQ(pd.Flags, static_cast<DWORD>(PD_NOSELECTION | PD_NOPAGENUMS | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE));
    EXPECT_EQ(pd.nFromPage, 1);
    EXPECT_EQ(pd.nToPage, 1);
    EXPECT_EQ(pd.nMinPage, 1);
    EXPECT_EQ(pd.nMaxPage, 1);
    EXPECT_EQ(pd.nCopies, 3);
    EXPECT_EQ(pd.hInstance, nullptr);
    EXPECT_EQ(pd.lCustData, 0);
    EXPECT_EQ(pd.lpfnPrintHook, nullptr);
    EXPECT_EQ(pd.lpfnSetupHook, nullptr);
    EXPECT_EQ(pd.lpPrintTemplateName, nullptr);
    EXPECT_EQ(pd.lpSetupTemplateName, nullptr);
    EXPECT_EQ(pd.hPrintTemplate, nullptr);
    EXPECT_EQ(pd.hSetupTemplate, nullptr);
}

TEST(PrintWin32, PageBitmapHeaderIsTopDownThirtyTwoBitsUncompressed) {
    const BITMAPINFOHEADER h = gdi::page_bitmap_header(640, 480);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 640);
    EXPECT_EQ(h.biHeight, -480);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biClrUsed, 0u);
}

// The real drawing call onto a memory device: the page bitmap's rows from the top and its
// B, G, R byte order arrive as they should, scaled to the rectangle and cut by the clip.
TEST(PrintWin32, BitmapLandsAtItsRectangleInsideTheClip) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO info{};
    info.bmiHeader = gdi::page_bitmap_header(40, 40);
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    std::memset(bits, 0xFF, 40 * 40 * 4);

    // A 2 x 2 picture: red, green on top; blue, black below (B, G, R, 255 each).
    const std::uint8_t page[] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255};
    const auto api = gdi::windows_api();
    const gdi::Handle h = reinterpret_cast<gdi::Handle>(dc);
    api->intersect_clip(h, DeviceRect{0, 0, 30, 40});
    EXPECT_EQ(api->stretch_bitmap(h, 10, 10, 20, 20, page, 2, 2), 2);

    const auto at = [&](int x, int y) {
        const std::uint8_t* p = static_cast<const std::uint8_t*>(bits) + (y * 40 + x) * 4;
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(12, 12), RGB(255, 0, 0));
    EXPECT_EQ(at(27, 12), RGB(0, 255, 0));
    EXPECT_EQ(at(12, 27), RGB(0, 0, 255));
    EXPECT_EQ(at(5, 5), RGB(255, 255, 255));   // outside the rectangle
    EXPECT_EQ(at(35, 5), RGB(255, 255, 255));  // outside the clip

    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

}  // namespace
}  // namespace pelmora
