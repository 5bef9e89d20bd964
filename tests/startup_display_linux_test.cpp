// The X11 form of the start-up display against a private Xvfb: the screen's size, and a window
// drawn into apart from any renderer, read back from the server.
#include "output/startup_display.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "support/scoped_env.h"

namespace pelmora {
namespace {

// An Xvfb of its own, 800 x 600 at 24 bits, for the life of the value; `shared_memory` false
// turns off its MIT-SHM extension (as a server on another machine cannot offer it).
class PrivateXvfb {
public:
    explicit PrivateXvfb(bool shared_memory) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            if (shared_memory) {
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            } else {
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                       "-extension", "MIT-SHM", static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        close(fds[1]);
        char buf[16] = {};
        std::size_t got = 0;
        while (got < sizeof buf - 1) {
            const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - got);
            if (n <= 0 || buf[got + n - 1] == '\n') {
                if (n > 0) got += static_cast<std::size_t>(n);
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        close(fds[0]);
        if (got > 0 && buf[0] >= '0' && buf[0] <= '9') display_ = ":" + std::string(buf, buf + std::strcspn(buf, "\n"));
    }
    ~PrivateXvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// With and without the server's shared memory: the frame goes through it or through the socket.
class StartupDisplayLinux : public ::testing::TestWithParam<bool> {};

TEST_P(StartupDisplayLinux, ScreenSizeAndAWindowDrawnIntoStraight) {
    PrivateXvfb xvfb(GetParam());
    if (xvfb.display().empty()) GTEST_SKIP() << "no Xvfb to run against";
    testing::ScopedEnv display("DISPLAY", xvfb.display().c_str());

    const auto screen = startup_screen_size();
    ASSERT_TRUE(screen);
    EXPECT_EQ(*screen, (DisplayBound{800, 600}));

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root->root, 0, 0, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      root->root_visual, 0, nullptr);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the window exists
    auto surface = NativeSurface::open(window);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->size(), (NativeSurface::Size{}));  // not shown yet
    xcb_map_window(c, window);
    xcb_flush(c);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (surface->size().width == 0 && std::chrono::steady_clock::now() < deadline) surface->wait_for_change(10);
    const NativeSurface::Size size = surface->size();
    ASSERT_EQ(size, (NativeSurface::Size{300, 200}));

    const std::span<std::uint32_t> frame = surface->frame(size);
    ASSERT_EQ(frame.size(), 300u * 200u);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = 0xff000000u | static_cast<std::uint32_t>((i * 2654435761u) & 0xffffffu);
    ASSERT_TRUE(surface->show(size));
    EXPECT_FALSE(surface->show({10, 10}));  // no frame of that size was drawn

    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, 300, 200, 0xffffffffu), nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(xcb_get_image_data_length(image), 300 * 200 * 4);
    const auto* words = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) wrong += (words[i] & 0xffffffu) != (frame[i] & 0xffffffu);
    EXPECT_EQ(wrong, 0u);
    free(image);
    surface.reset();
    xcb_disconnect(c);
}

INSTANTIATE_TEST_SUITE_P(SharedMemory, StartupDisplayLinux, ::testing::Bool());

TEST(StartupDisplayLinuxNoDisplay, NothingWithoutAnXDisplay) {
    testing::ScopedEnv display("DISPLAY", nullptr);
    EXPECT_FALSE(startup_screen_size());
    EXPECT_EQ(NativeSurface::open(0x200001), nullptr);
    GraphicsDriverPreload preload;  // starts nothing and ends at once
}

}  // namespace
}  // namespace pelmora
