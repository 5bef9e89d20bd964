// The start-up frame the window system shows before the renderer's first frame: its layout must
// be the first frame's, and the painter must draw the first look there, only opaque pixels, and
// nothing once it has been stopped.
#include "ui/startup_layout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/frame.h"
#include "app/startup.h"
#include "app/startup_painter.h"
#include "document/first_picture.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/no_preload_workers.h"
#include "ui/central_view.h"
#include "ui/fonts.h"

namespace pelmora {
namespace {

using testing::FakeGui;
using testing::ImGuiHeadless;

// Fills a picture with one colour by cycling through r, g, b and, with four channels, a; layouts
// of fewer than three channels take the red value throughout. A 40 x 20 RGB picture therefore gets
// 2400 bytes. The size is computed in std::size_t so the product does not wrap at 32 bits.
Picture solid(std::uint32_t w, std::uint32_t h, PixelLayout layout, Color c) {
    const std::size_t channels = channel_count(layout);
    std::vector<std::uint8_t> bytes(std::size_t{w} * h * channels);
    const std::uint8_t v[4] = {c.r, c.g, c.b, c.a};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = channels >= 3 ? v[i % channels] : c.r;
    return picture_of_bytes(std::move(bytes), w, h, layout, SampleType::U8);
}

// The frame's pixel format, 0xAARRGGBB with alpha forced to ff: {10, 200, 30} gives 0xff0ac81e.
// The colour's own alpha is ignored, since a start-up frame holds only opaque pixels.
constexpr std::uint32_t word(Color c) {
    return 0xff000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.b};
}

// The central view of the real first frame, with the interface fonts and theme start-up sets.
TEST(StartupLayout, IsWhereTheFirstFrameHasItsViewAndBars) {
    const auto regular = find_font({"/usr/share/fonts/truetype/nanum/NanumGothic.ttf"});
    ASSERT_TRUE(regular) << "fonts-nanum must be installed";
    // From a large window to a narrow one, so that a layout that only matches at roomy sizes is
    // caught.
    const Vec2 sizes[] = {{1600, 1000}, {1280, 820}, {800, 600}, {420, 500}};
    for (const Vec2 size : sizes) {
        testing::NoPreloadWorkers no_workers;
        ImGuiHeadless imgui(ImVec2(size.x, size.y));
        UiFonts fonts;
        fonts.regular = regular->bytes;
        add_ui_fonts(fonts, *imgui.io().Fonts);
        // This hands over the address of a local, so it is reset to null at the end of the loop
        // body, before fonts is destroyed.
        set_current_ui_fonts(&fonts);
        apply_theme(false);
        FakeGui gui;
        AppState state = make_app_state(Settings{}, nullptr);
        // Dear ImGui carries some measurements, such as content sizes, over from the previous
        // frame; the second pass lets them settle before the windows are measured.
        for (int i = 0; i < 2; ++i) {
            imgui.begin_frame();
            update(state, gui, FrameInput{}, size);
            imgui.end_frame();
        }
        // Computed from the window size alone, without ImGui, and then compared with the windows
        // that the real frame produced.
        const StartupLayout l = startup_layout(size);
        const ImGuiWindow* view = ImGuiHeadless::find_window("##central_view");
        ASSERT_NE(view, nullptr);
        EXPECT_FLOAT_EQ(view->Pos.y, l.view.min.y) << size.x << "x" << size.y;
        EXPECT_FLOAT_EQ(view->Pos.y + view->Size.y, l.view.max.y) << size.x << "x" << size.y;
        EXPECT_FLOAT_EQ(view->Pos.x, l.view.min.x);
        EXPECT_FLOAT_EQ(view->Size.x, l.view.width());
        const ImGuiWindow* toolbar = ImGuiHeadless::find_window("##toolbar");
        const ImGuiWindow* status = ImGuiHeadless::find_window("##status_bar");
        ASSERT_TRUE(toolbar && status);
        EXPECT_FLOAT_EQ(toolbar->Size.y, l.toolbar.height()) << size.x << "x" << size.y;
        EXPECT_FLOAT_EQ(status->Pos.y, l.status_bar.min.y) << size.x << "x" << size.y;
        set_current_ui_fonts(nullptr);
    }
}

TEST(StartupFrame, BarsViewAndTheFittedLook) {
    const ThemePalette palette = theme_palette(false);
    const Color look_colour{10, 200, 30};
    struct Row {
        const char* name;
        PixelLayout layout;
        bool drawn;
    };
    // The grey row is the negative case: its look is skipped, so the view's centre must keep the
    // background colour while the bars are unaffected.
    const Row rows[] = {
        {"RGB", PixelLayout::Rgb, true},
        {"RGBA", PixelLayout::Rgba, true},
        {"grey is not a texture-ready layout", PixelLayout::Gray, false},
    };
    constexpr std::uint32_t W = 800, H = 600;
    const StartupLayout l = startup_layout({W, H});
    for (const Row& r : rows) {
        std::vector<std::uint32_t> frame(W * H, 0);
        draw_startup_background(frame, W, H, palette);
        // A reduced copy of a 4000 x 2000 picture: fitted to the view's width.
        draw_startup_picture(frame, W, H, solid(40, 20, r.layout, look_colour), 4000, 2000);
        // Coordinates are truncated to the pixel that contains them, then indexed row by row.
        const auto at = [&](float x, float y) { return frame[static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)]; };
        const Vec2 c = l.view.centre();
        EXPECT_EQ(at(c.x, c.y), word(r.drawn ? look_colour : palette.canvas_fill)) << r.name;
        // Above the picture (400 points high in the middle of the view): the view's background.
        EXPECT_EQ(at(c.x, l.view.min.y + 2), word(palette.canvas_fill)) << r.name;
        EXPECT_EQ(at(c.x, l.toolbar.centre().y), word(palette.toolbar_fill)) << r.name;
        // Column 0 of the toolbar and the last row of the frame hold the border colour, not the
        // bars' fill.
        EXPECT_EQ(at(0, l.toolbar.centre().y), word(palette.border)) << r.name;
        EXPECT_EQ(at(c.x, l.status_bar.centre().y), word(palette.status_bar_fill)) << r.name;
        EXPECT_EQ(at(c.x, H - 1), word(palette.border)) << r.name;
        if (r.drawn) {
            // The rows the picture covers: those whose centres lie inside the fitted rectangle.
            const ViewGeometry g = view_geometry(l.view, {0, 0}, *fit_zoom({l.view.width(), l.view.height()}, 4000, 2000),
                                                 4000, 2000);
            // A row y is covered when its centre y + 0.5 lies inside the rectangle, so the first
            // covered row is ceil(min - 0.5). With an edge at 99.7, row 99 has its centre at 99.5
            // and stays out, and row 100 is the first. The same formula on the lower edge gives
            // the first row no longer covered, which is why bottom - 1 is the last one checked for
            // the look.
            const float top = std::ceil(g.picture.min.y - 0.5f), bottom = std::ceil(g.picture.max.y - 0.5f);
            EXPECT_EQ(at(c.x, top), word(look_colour)) << r.name;
            EXPECT_EQ(at(c.x, top - 1), word(palette.canvas_fill)) << r.name;
            EXPECT_EQ(at(c.x, bottom - 1), word(look_colour)) << r.name;
            EXPECT_EQ(at(c.x, bottom), word(palette.canvas_fill)) << r.name;
        }
    }
}

// A picture that fits is drawn at its own size, pixel for pixel as the renderer draws it.
TEST(StartupFrame, APictureAtActualSizeKeepsEveryPixel) {
    constexpr std::uint32_t W = 1600, H = 1000, side = 8;
    std::vector<std::uint8_t> bytes(side * side * 3);
    // 37 and 251 share no factor, so all 192 bytes differ; a swapped channel, a shifted pixel or
    // any blending with neighbours changes a compared word.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 % 251);
    // The picture gets its own copy of the bytes, because the originals are needed for the
    // comparison below.
    const Picture look = picture_of_bytes(std::vector<std::uint8_t>(bytes), side, side, PixelLayout::Rgb, SampleType::U8);
    std::vector<std::uint32_t> frame(W * H, 0);
    draw_startup_picture(frame, W, H, look, side, side);
    const StartupLayout l = startup_layout({W, H});
    // The left edge is the centre minus half the side, rounded by the pixel-centre rule: a centre
    // at 800 gives ceil(795.5) = 796.
    const auto x0 = static_cast<std::uint32_t>(std::ceil(l.view.centre().x - side / 2.0f - 0.5f));
    const auto y0 = static_cast<std::uint32_t>(std::ceil(l.view.centre().y - side / 2.0f - 0.5f));
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint8_t* p = &bytes[(y * side + x) * 3];
            ASSERT_EQ(frame[(y0 + y) * W + x0 + x], word({p[0], p[1], p[2]})) << x << "," << y;
        }
}

TEST(StartupFrame, NothingForAnEmptyOrTooSmallFrame) {
    // Ten words are passed for a frame claimed to be 100 x 100, which needs 10000. The drawing
    // functions have to compare the span with the size before writing, and the value 7 reveals any
    // word they touched.
    std::vector<std::uint32_t> small(10, 7);
    draw_startup_background(small, 100, 100, theme_palette(true));
    draw_startup_picture(small, 100, 100, solid(4, 4, PixelLayout::Rgb, {1, 2, 3}), 4, 4);
    draw_startup_background({}, 0, 0, theme_palette(true));
    EXPECT_EQ(small, std::vector<std::uint32_t>(10, 7));
}

// ---- The painter -----------------------------------------------------------------------

// A window the painter draws into: its size can change, and every frame shown is kept.
class FakeSurface final : public NativeSurface {
public:
    // Held jointly by the test and the surface, because the surface itself is handed over to the
    // painter. The mutex guards the size, the change flag and the list of shown frames, which the
    // test and the painter's thread both use.
    struct Shared {
        std::mutex mutex;
        std::condition_variable shown_cv;
        Size size{640, 480};
        bool changed = false;
        std::vector<std::pair<Size, std::vector<std::uint32_t>>> shown;
    };
    explicit FakeSurface(std::shared_ptr<Shared> s) : s_(std::move(s)) {}

    Size size() const override {
        std::lock_guard lock(s_->mutex);
        return s_->size;
    }
    // Sleeps at most 1 ms whatever timeout is asked for, so the painter reacts quickly in tests.
    // Taking the flag and clearing it under one lock reports each change once.
    bool wait_for_change(int timeout_ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, 1)));
        std::lock_guard lock(s_->mutex);
        return std::exchange(s_->changed, false);
    }
    // The buffer is reallocated and zeroed only when the size differs, so a repeated request at
    // the same size returns the earlier pixels. A request for another size invalidates spans
    // handed out before.
    std::span<std::uint32_t> frame(Size size) override {
        if (!(size == frame_size_)) buffer_.assign(std::size_t{size.width} * size.height, 0), frame_size_ = size;
        return buffer_;
    }
    bool show(Size size) override {
        std::lock_guard lock(s_->mutex);
        // Stores a copy of the pixels, so drawing the next frame into the same buffer leaves the
        // recorded ones intact.
        s_->shown.emplace_back(size, buffer_);
        s_->shown_cv.notify_all();
        return true;
    }

private:
    std::shared_ptr<Shared> s_;
    Size frame_size_;
    std::vector<std::uint32_t> buffer_;
};

// The painter is declared last because it is built from the other two members, and so it is also
// destroyed first, while they still exist.
struct PainterRig {
    std::shared_ptr<FakeSurface::Shared> shared = std::make_shared<FakeSurface::Shared>();
    std::shared_ptr<PendingPicture> pending = std::make_shared<PendingPicture>("a.jpg");
    StartupPainter painter{std::make_unique<FakeSurface>(shared), pending, theme_palette(true)};

    bool wait_for_shown(std::size_t count) {
        std::unique_lock lock(shared->mutex);
        // The predicate looks at the total count, so a frame shown before the wait began is not
        // missed. The 10 seconds only bound a failing test.
        return shared->shown_cv.wait_for(lock, std::chrono::seconds(10), [&] { return shared->shown.size() >= count; });
    }
    std::size_t shown_count() {
        std::lock_guard lock(shared->mutex);
        return shared->shown.size();
    }
};

// Sets pixels and leaves image unset, as for a look that arrives before the whole picture has been
// decoded.
PreparedImage reduced_look(Color c) {
    PreparedImage look;
    look.pixels = solid(60, 40, PixelLayout::Rgba, c);
    return look;
}

// Three frames are provoked one at a time: the first look, a new size, then a change at the same
// size. Each is awaited before the next is triggered, because two triggers close together could be
// answered by a single frame. The locked blocks end before each wait, since wait_for_shown takes
// the same mutex.
TEST(StartupPainter, ShowsTheFirstLookAndAgainWhenTheWindowChanges) {
    PainterRig rig;
    const Color c{250, 0, 250};
    publish_first_look(*rig.pending, reduced_look(c), 6000, 4000);
    ASSERT_TRUE(rig.wait_for_shown(1));
    {
        std::lock_guard lock(rig.shared->mutex);
        const auto& [size, pixels] = rig.shared->shown.front();
        EXPECT_EQ(size, (NativeSurface::Size{640, 480}));
        const Vec2 centre = startup_layout({640, 480}).view.centre();
        EXPECT_EQ(pixels[static_cast<std::size_t>(centre.y) * 640 + static_cast<std::size_t>(centre.x)], word(c));
        // Only the size changes and the flag stays false, so the painter has to notice by
        // comparing sizes.
        rig.shared->size = {1000, 700};  // the window manager maximises it
    }
    ASSERT_TRUE(rig.wait_for_shown(2));
    {
        std::lock_guard lock(rig.shared->mutex);
        rig.shared->changed = true;  // uncovered: drawn again at the same size
    }
    ASSERT_TRUE(rig.wait_for_shown(3));
    rig.painter.stop();
    // Counted once stop() has returned; from then on the number must not grow.
    const std::size_t after_stop = rig.shown_count();
    {
        std::lock_guard lock(rig.shared->mutex);
        EXPECT_EQ(rig.shared->shown[1].first, (NativeSurface::Size{1000, 700}));
        EXPECT_EQ(rig.shared->shown[2].first, (NativeSurface::Size{1000, 700}));
        rig.shared->changed = true;
    }
    // Many times the fake's 1 ms polling interval, so a painter still running would have picked up
    // the change set above.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rig.shown_count(), after_stop);  // nothing lands over the renderer's frame
}

// In each row the painter must end without a single frame: nothing was published, the result was a
// failure, or the picture's alpha is 4 and so not opaque.
TEST(StartupPainter, ShowsNothingWithoutAnOpaqueLook) {
    struct Row {
        const char* name;
        std::function<void(PendingPicture&)> publish;
    };
    const Row rows[] = {
        {"stopped before the look", [](PendingPicture&) {}},
        {"the picture failed", [](PendingPicture& p) { publish_whole(p, failure("broken")); }},
        {"a whole picture with alpha",
         [](PendingPicture& p) {
             PreparedImage whole;
             whole.image = solid(4, 4, PixelLayout::Rgba, {1, 2, 3, 4});
             whole.pixels = whole.image;
             publish_whole(p, std::move(whole));
         }},
    };
    for (const Row& r : rows) {
        PainterRig rig;
        r.publish(*rig.pending);
        // Gives the painter time to show something wrongly; stopping it before the count then
        // makes the number final.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rig.painter.stop();
        EXPECT_EQ(rig.shown_count(), 0u) << r.name;
    }
}

}  // namespace
}  // namespace pelmora
