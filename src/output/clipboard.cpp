/*
 * Flattens the shown picture with its marks and hands it to the clipboard, leaving the outcome in
 * the status line. The hand-over goes through one replaceable handler slot: an installed handler
 * receives the picture, otherwise the platform form does. Separately, the picture can be laid out
 * as a byte-exact bitmap, header first and then the pixel rows, written byte by byte so the result
 * does not depend on the host's byte order or struct padding.
 */
#include "output/clipboard.h"

#include <limits>
#include <new>
#include <utility>

#include "output/export.h"

namespace pelmora {
namespace {

// The slot is built on first use, so a handler can be installed even during static initialisation.
// Setter and caller share this one object.
ClipboardHandler& handler_slot() {
    static ClipboardHandler handler;
    return handler;
}

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Status set_clipboard_image(const RgbaImage& image) {
    if (const ClipboardHandler& h = handler_slot()) return h(image);
    return native_set_clipboard_image(image);
}

ClipboardHandler set_clipboard_handler(ClipboardHandler handler) {
    return std::exchange(handler_slot(), std::move(handler));
}

void copy_to_clipboard(AppState& s) {
    if (!s.current_image) return;
    // The case of no shown picture has already returned above, so an empty result here is a
    // failure to report.
    const std::optional<RgbaImage> flat = flattened_copy(s);
    if (!flat) {
        s.status = "클립보드 복사 실패: 메모리가 부족합니다.";
        return;
    }
    if (const Status copied = set_clipboard_image(*flat); !copied) {
        s.status = "클립보드 복사 실패: " + copied.reason();
        return;
    }
    s.status = "클립보드에 복사됨 (" + std::to_string(flat->width) + "×" + std::to_string(flat->height) +
               ") — 포토샵 등에서 Ctrl+V 하세요.";
}

std::vector<std::uint8_t> clipboard_dibv5(const RgbaImage& image) {
    constexpr std::size_t kHeader = 124;  // sizeof(BITMAPV5HEADER)
    // A pixel buffer shorter than its dimensions claim is refused here, because the copy loop
    // below reads by width and height alone.
    if (image.empty() || image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) return {};
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    const std::uint64_t pixel_bytes = static_cast<std::uint64_t>(image.width) * image.height * 4;
    // Width and height are signed 32-bit fields in the header, and header plus pixels together
    // must stay within 32 bits.
    if (image.width > kMax || image.height > kMax || pixel_bytes > std::numeric_limits<std::uint32_t>::max() - kHeader)
        return {};
    std::vector<std::uint8_t> out;
    try {
        // Zero-filling matters: header fields not set below keep 0. A 2×1 picture takes 124 + 8 =
        // 132 bytes.
        out.assign(kHeader + static_cast<std::size_t>(pixel_bytes), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    put_u32(out, 0, kHeader);                                     // bV5Size
    put_u32(out, 4, image.width);                                 // bV5Width
    put_u32(out, 8, image.height);                                // bV5Height: positive, bottom-up
    put_u16(out, 12, 1);                                          // bV5Planes
    put_u16(out, 14, 32);                                         // bV5BitCount
    put_u32(out, 16, 3);                                          // bV5Compression: BI_BITFIELDS
    put_u32(out, 20, static_cast<std::uint32_t>(pixel_bytes));    // bV5SizeImage
    put_u32(out, 24, 2835);                                       // 72 dpi in pixels a metre
    put_u32(out, 28, 2835);
    // The masks apply to a little-endian 32-bit pixel. 0x00FF0000 selects the third byte, which is
    // where the loop below puts red; masks and byte order must change together.
    put_u32(out, 40, 0x00FF0000);                                 // bV5RedMask
    put_u32(out, 44, 0x0000FF00);                                 // bV5GreenMask
    put_u32(out, 48, 0x000000FF);                                 // bV5BlueMask
    put_u32(out, 52, 0xFF000000);                                 // bV5AlphaMask
    put_u32(out, 56, 0x73524742);                                 // bV5CSType: LCS_sRGB
    put_u32(out, 108, 4);                                         // bV5Intent: LCS_GM_IMAGES
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Rows are reversed to match the positive height: with three rows, output row 0 reads
        // source row 2.
        const std::uint8_t* src = image.pixels.data() + static_cast<std::size_t>(image.height - 1 - y) * row;
        std::uint8_t* dst = out.data() + kHeader + static_cast<std::size_t>(y) * row;
        for (std::uint32_t x = 0; x < image.width; ++x, src += 4, dst += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
        }
    }
    return out;
}

}  // namespace pelmora
