// The start-up display on Linux, for the X window system (also XWayland): the screen's size from
// RandR, the OpenGL driver loaded through GLX on a connection of the thread's own, and windows
// drawn into with core X requests over XCB, whose errors come back as values rather than
// through Xlib's process-wide handler. Without an X display (Wayland alone) each part is missing.
#include "output/startup_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
// Xlib's headers name their return type `Status` with a macro; here it is the program's own.
#undef Status

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmora {
namespace {

bool has_x_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// The primary output's mode, else the first output that shows anything.
std::optional<DisplayBound> randr_screen_size(Display* dpy) {
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(dpy, &event_base, &error_base)) return std::nullopt;
    const Window root = DefaultRootWindow(dpy);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (!res) return std::nullopt;
    std::optional<DisplayBound> found;
    const RROutput primary = XRRGetOutputPrimary(dpy, root);
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int i = 0; i < res->noutput && !found; ++i) {
            if (pass == 0 && res->outputs[i] != primary) continue;
            XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
            if (!out) continue;
            if (out->connection == RR_Connected && out->crtc) {
                if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
                    if (crtc->width > 0 && crtc->height > 0) found = DisplayBound{crtc->width, crtc->height};
                    XRRFreeCrtcInfo(crtc);
                }
            }
            XRRFreeOutputInfo(out);
        }
    }
    XRRFreeScreenResources(res);
    return found;
}

}  // namespace

std::optional<DisplayBound> startup_screen_size() {
    if (!has_x_display()) return std::nullopt;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return std::nullopt;
    std::optional<DisplayBound> size = randr_screen_size(dpy);
    if (!size) {
        const int screen = DefaultScreen(dpy);
        const int w = DisplayWidth(dpy, screen), h = DisplayHeight(dpy, screen);
        if (w > 0 && h > 0) size = DisplayBound{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    }
    XCloseDisplay(dpy);
    return size;
}

// ---- The OpenGL driver ----------------------------------------------------------------------

// GLX through the library the window library loads itself (by the same name), so both share one
// copy of it and of the driver it loads.
struct GraphicsDriverPreload::State {
    std::thread thread;
    void* library = nullptr;
    Display* display = nullptr;
};

namespace {

using QueryExtension = int (*)(Display*, int*, int*);
using ChooseVisual = XVisualInfo* (*)(Display*, int, int*);

void load_driver(void*& library, Display*& display) {
    display = XOpenDisplay(nullptr);
    if (!display) return;
    library = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    auto query = reinterpret_cast<QueryExtension>(dlsym(library, "glXQueryExtension"));
    auto choose = reinterpret_cast<ChooseVisual>(dlsym(library, "glXChooseVisual"));
    int error_base = 0, event_base = 0;
    if (!query || !choose || !query(display, &error_base, &event_base)) return;
    // Choosing a visual makes GLX set up the screen, which loads the driver.
    constexpr int kGlxRgba = 4, kGlxDoubleBuffer = 5;
    int attributes[] = {kGlxRgba, kGlxDoubleBuffer, None};
    if (XVisualInfo* visual = choose(display, DefaultScreen(display), attributes)) XFree(visual);
}

}  // namespace

GraphicsDriverPreload::GraphicsDriverPreload() : state_(std::make_unique<State>()) {
    if (!has_x_display()) return;
    try {
        state_->thread = std::thread([s = state_.get()] { load_driver(s->library, s->display); });
    } catch (const std::system_error&) {
        // No thread: the window library loads the driver itself.
    }
}

GraphicsDriverPreload::~GraphicsDriverPreload() {
    if (state_->thread.joinable()) state_->thread.join();
    if (state_->display) XCloseDisplay(state_->display);
    if (state_->library) dlclose(state_->library);
}

// ---- Drawing into a window ------------------------------------------------------------------

namespace {

// A shared memory segment the server reads a frame from, where it offers that (the local
// server does): the frame is not copied through the socket.
class SharedFrame {
public:
    SharedFrame(xcb_connection_t* c, std::size_t bytes) : c_(c) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        if (!ext || !ext->present) return;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) return;
        void* at = shmat(id, nullptr, 0);
        if (at == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, static_cast<std::uint32_t>(id), 1));
        // Marked for removal at once: it goes when both sides have let go, however the program ends.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            free(error);
            shmdt(at);
            return;
        }
        memory_ = static_cast<std::uint8_t*>(at);
        seg_ = seg;
        bytes_ = bytes;
    }
    ~SharedFrame() {
        if (!memory_) return;
        xcb_shm_detach(c_, seg_);
        xcb_flush(c_);
        shmdt(memory_);
    }
    SharedFrame(const SharedFrame&) = delete;
    SharedFrame& operator=(const SharedFrame&) = delete;

    std::uint8_t* memory() const { return memory_; }
    std::size_t bytes() const { return bytes_; }
    xcb_shm_seg_t segment() const { return seg_; }

private:
    xcb_connection_t* c_;
    std::uint8_t* memory_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    std::size_t bytes_ = 0;
};

class XcbSurface final : public NativeSurface {
public:
    XcbSurface(xcb_connection_t* c, xcb_window_t window, xcb_gcontext_t gc, std::uint8_t depth, Size size,
               bool viewable)
        : c_(c), window_(window), gc_(gc), depth_(depth), size_(size), viewable_(viewable) {}
    ~XcbSurface() override {
        shared_.reset();
        xcb_disconnect(c_);
    }

    Size size() const override { return viewable_ ? size_ : Size{}; }

    bool wait_for_change(int timeout_ms) override {
        bool changed = take_events();
        if (changed) return true;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) > 0) changed = take_events();
        return changed;
    }

    // The words are the 32-bit pixels of the 24-bit visuals as they are sent (blue, green, red,
    // unused: the server takes images least significant byte first, see `open`).
    std::span<std::uint32_t> frame(Size size) override {
        if (size.width == 0 || size.height == 0 || size.width > 32767 || size.height > 32767) return {};
        const std::size_t words = std::size_t{size.width} * size.height;
        if (!(size == frame_size_)) {
            shared_.reset();
            local_.clear();
            shared_ = std::make_unique<SharedFrame>(c_, words * 4);
            if (!shared_->memory()) {
                shared_.reset();
                local_.resize(words);
            }
            frame_size_ = size;
        }
        if (shared_) return {reinterpret_cast<std::uint32_t*>(shared_->memory()), words};
        return {local_.data(), words};
    }

    bool show(Size size) override {
        if (!(size == frame_size_) || size.width == 0 || size.height == 0) return false;
        const auto w16 = static_cast<std::uint16_t>(size.width), h16 = static_cast<std::uint16_t>(size.height);
        if (shared_) {
            xcb_shm_put_image(c_, window_, gc_, w16, h16, 0, 0, w16, h16, 0, 0, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                              shared_->segment(), 0);
        } else {
            // Through the socket, in bands the server's request size allows.
            const std::size_t row_bytes = std::size_t{size.width} * 4;
            const std::size_t max_request = std::size_t{xcb_get_maximum_request_length(c_)} * 4;
            const std::size_t rows_per_band = std::clamp<std::size_t>((max_request - 64) / row_bytes, 1, size.height);
            for (std::uint32_t y = 0; y < size.height; y += static_cast<std::uint32_t>(rows_per_band)) {
                const auto rows = static_cast<std::uint16_t>(std::min<std::size_t>(rows_per_band, size.height - y));
                xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, w16, rows, 0, static_cast<std::int16_t>(y),
                              0, depth_, static_cast<std::uint32_t>(row_bytes * rows),
                              reinterpret_cast<const std::uint8_t*>(local_.data() + std::size_t{y} * size.width));
            }
        }
        // A round trip: the server has drawn the frame (and is done with the shared memory) once
        // it returns.
        xcb_generic_error_t* error = nullptr;
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), &error));
        const bool ok = error == nullptr && !xcb_connection_has_error(c_);
        free(error);
        return ok;
    }

private:
    bool take_events() {
        bool changed = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            switch (e->response_type & 0x7f) {
                case XCB_CONFIGURE_NOTIFY: {
                    const auto* ce = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
                    if (ce->window == window_ && (ce->width != size_.width || ce->height != size_.height)) {
                        size_ = {ce->width, ce->height};
                        changed = true;
                    }
                    break;
                }
                case XCB_MAP_NOTIFY: viewable_ = true, changed = true; break;
                case XCB_UNMAP_NOTIFY: viewable_ = false; break;
                case XCB_EXPOSE: changed = true; break;
                default: break;
            }
            free(e);
        }
        return changed;
    }

    xcb_connection_t* c_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    std::uint8_t depth_;
    Size size_;
    bool viewable_;
    Size frame_size_;
    std::unique_ptr<SharedFrame> shared_;  // the frame, where the server reads shared memory
    std::vector<std::uint32_t> local_;     // else here
};

// The window's visual, when it is a TrueColor one with 8-bit red, green and blue in the usual
// places and 32 bits a pixel in images, or a DirectColor one laid out so (GLX picks those where
// the server offers them; the window library gives them a straight colour ramp, and the renderer
// writes the same pixel values as this does).
bool drawable_visual(const xcb_setup_t* setup, xcb_visualid_t visual, std::uint8_t depth) {
    bool pixmap_32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) pixmap_32 = f.data->bits_per_pixel == 32;
    if (!pixmap_32 || (depth != 24 && depth != 32)) return false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                            v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                           v.data->red_mask == 0xff0000 &&
                           v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    return false;
}

}  // namespace

std::unique_ptr<NativeSurface> NativeSurface::open(std::uint64_t window) {
    if (!has_x_display() || window == 0 || window > 0xffffffffu) return nullptr;
    if constexpr (std::endian::native != std::endian::little) return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (c && !xcb_connection_has_error(c) && xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        xcb_disconnect(c);
        return nullptr;
    }
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    const auto w = static_cast<xcb_window_t>(window);
    // Its own events of the window: shown, resized, uncovered. The window's other clients (the
    // window library among them) keep theirs.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    xcb_get_window_attributes_reply_t* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    std::unique_ptr<NativeSurface> surface;
    if (attrs && geometry && drawable_visual(xcb_get_setup(c), attrs->visual, geometry->depth)) {
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, w, 0, nullptr);
        surface = std::make_unique<XcbSurface>(c, w, gc, geometry->depth,
                                               NativeSurface::Size{geometry->width, geometry->height},
                                               attrs->map_state == XCB_MAP_STATE_VIEWABLE);
    }
    free(attrs);
    free(geometry);
    if (!surface) xcb_disconnect(c);
    return surface;
}

}  // namespace pelmora
