// The clipboard on Windows: the picture as a device-independent bitmap with alpha (CF_DIBV5)
// and as PNG under the registered format "PNG", both handed to the system at once, so they stay
// on the clipboard after the program has ended.
#include "output/clipboard.h"

#include <cstring>

#include "document/codec.h"
#include "output/win32_text.h"

namespace pelmora {
namespace {

// A message-only window of the program's own that owns what it puts on the clipboard.
HWND clipboard_owner() {
    static const HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                              GetModuleHandleW(nullptr), nullptr);
    return owner;
}

// Moveable global memory holding the bytes; the system owns it once SetClipboardData accepts it.
HGLOBAL global_copy(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) return nullptr;
    void* p = GlobalLock(memory);
    if (!p) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(memory);
    return memory;
}

Status put(UINT format, const std::vector<std::uint8_t>& bytes) {
    HGLOBAL memory = global_copy(bytes);
    if (!memory) return system_failure(GetLastError());
    if (!SetClipboardData(format, memory)) {
        const DWORD code = GetLastError();
        GlobalFree(memory);
        return system_failure(code);
    }
    return {};
}

}  // namespace

Status native_set_clipboard_image(const RgbaImage& image) {
    const std::vector<std::uint8_t> dib = clipboard_dibv5(image);
    if (dib.empty()) return failure("the picture is too large for the clipboard");
    const auto png = encode_picture_bytes(image, ImageFormat::Png);
    if (!png) return png.failure();
    const UINT png_format = RegisterClipboardFormatW(L"PNG");
    if (!png_format) return system_failure(GetLastError());

    // Another program may hold the clipboard open for a moment.
    BOOL opened = FALSE;
    for (int attempt = 0; attempt < 10 && !(opened = OpenClipboard(clipboard_owner())); ++attempt) Sleep(20);
    if (!opened) return system_failure(GetLastError());
    Status done;
    if (!EmptyClipboard()) done = system_failure(GetLastError());
    if (done) done = put(CF_DIBV5, dib);
    if (done) done = put(png_format, *png);
    CloseClipboard();
    return done;
}

std::optional<int> clipboard_event_fd() { return std::nullopt; }
void serve_clipboard_requests() {}
void hand_clipboard_to_manager() {}

}  // namespace pelmora
