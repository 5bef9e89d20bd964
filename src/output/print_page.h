// The pieces of a print job that do not depend on the printing system: the copy count, the page
// bitmap (the picture over white, optionally grey, as B, G, R, 255 bytes), the grey preview, and
// the device geometry that turns a page layout into device pixels. Both print jobs (GDI on
// Windows, GTK and cairo on Linux) use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/picture.h"
#include "base/result.h"
#include "output/print_layout.h"

namespace pelmora {

// What a print job answers: the page went to the printer or the user closed the print dialog; a
// failure's reason is a ready sentence for the status line.
enum class PrintEnd : std::uint8_t { Printed, Cancelled };
using PrintResult = Result<PrintEnd>;

inline constexpr const char* kPrintedStatus = "A4 인쇄를 프린터로 전송했습니다.";
inline constexpr const char* kPrintCancelledStatus = "인쇄가 취소되었습니다.";
inline constexpr const char* kNoDeviceContextText = "프린터 장치 컨텍스트(DC)를 가져오지 못했습니다.";
inline constexpr const char* kEmptyPictureText = "인쇄할 이미지 크기가 0입니다.";
inline constexpr const char* kStartDocFailedText = "프린터 문서 시작(StartDocW)에 실패했습니다.";
inline constexpr const char* kStartPageFailedText = "프린터 페이지 시작(StartPage)에 실패했습니다.";
inline constexpr const char* kEndPageFailedText = "프린터 페이지 종료(EndPage)에 실패했습니다.";
inline constexpr const char* kDrawFailedText = "프린터로 이미지를 보내지 못했습니다.";
inline constexpr const char* kEndDocFailedText = "프린터 문서 종료(EndDoc)에 실패해 인쇄가 전송되지 않았습니다.";
inline constexpr const char* kPictureTooLargeText = "이미지가 너무 커서 인쇄할 수 없습니다.";
inline constexpr const char* kPrintOutOfMemoryText = "인쇄 실패: 메모리가 부족합니다.";

// "인쇄 대화상자 오류 (코드 0x{})", the code in upper-case hexadecimal without leading zeros.
std::string print_dialog_error_text(std::uint32_t code);

// The copy count sent to the print dialog: 0 gives 1, above 99 gives 99.
std::uint16_t print_copy_count(std::uint16_t copies);

// Grey of one pixel: rnd(0.114 B + (0.587 G + 0.299 R)), held to 0..255.
std::uint8_t grey_of(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The grey preview: each pixel (Y, Y, Y, A) with its alpha kept.
RgbaImage grey_preview(const RgbaImage& image);

// Whether a picture fits a 32-bit top-down bitmap: both sides within the signed 32-bit range and
// the 4 * width * height bytes within the 32-bit size a bitmap can state.
bool page_bitmap_fits(std::uint32_t width, std::uint32_t height);

// The page bitmap: each pixel composited over white (c' = rnd(c a + (1 - a) 255) with
// a = A / 255), then grey when asked (taken after the compositing), written B, G, R, 255 with
// rows from the top. Throws std::bad_alloc when memory runs out.
std::vector<std::uint8_t> page_bitmap(const RgbaImage& image, bool grayscale);

// What the printer reports of itself, in device pixels.
struct DeviceCaps {
    int dpi_x = 0;     // LOGPIXELSX
    int dpi_y = 0;     // LOGPIXELSY
    int offset_x = 0;  // PHYSICALOFFSETX: where the printable part of the paper starts
    int offset_y = 0;  // PHYSICALOFFSETY
    int width = 0;     // HORZRES: printable width
    int height = 0;    // VERTRES
};

struct DeviceRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

// The page in device pixels: the printable area as the clip (held inside the device), the
// picture's rectangle (not clamped; width and height at least 1) and the frame's pen width.
struct DeviceGeometry {
    int dpi_x = 72;
    int dpi_y = 72;
    int offset_x = 0;
    int offset_y = 0;
    int width = 1;
    int height = 1;
    DeviceRect clip;
    std::int32_t image_x = 0;
    std::int32_t image_y = 0;
    std::int32_t image_w = 1;
    std::int32_t image_h = 1;
    std::int32_t pen_width = 1;
};

// dpi below 73 counts as 72, offsets that are not positive as 0, sizes below 2 as 1; a position
// v mm becomes rnd(v dpi / 25.4 - offset), a size rnd(v dpi / 25.4).
DeviceGeometry device_geometry(const PrintLayout& layout, const DeviceCaps& caps);

// The frame's colour, RGB(0x22, 0x22, 0x22).
inline constexpr std::uint8_t kFrameGrey = 0x22;

}  // namespace pelmora
