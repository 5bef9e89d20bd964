// The picture shown first: a reduced decode for the first texture, the whole working image
// behind it, and everything that needs the whole picture waiting for it.
#include "document/first_picture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "base/path_text.h"
#include "document/codec.h"
#include "document/exif.h"
#include "document/loader.h"
#include "document/texture_policy.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/no_preload_workers.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The colour of a picture (any 8-bit layout) at a fraction of its width and height.
std::vector<int> colour_at(const Picture& p, double fx, double fy) {
    const auto x = static_cast<std::uint32_t>(fx * (p.width - 1));
    const auto y = static_cast<std::uint32_t>(fy * (p.height - 1));
    return {static_cast<int>(std::lround(testing::picture_sample(p, x, y, 0))),
            static_cast<int>(std::lround(testing::picture_sample(p, x, y, 1))),
            static_cast<int>(std::lround(testing::picture_sample(p, x, y, 2)))};
}

// Each channel within a JPEG's error of the other's.
void expect_close_colours(const std::vector<int>& a, const std::vector<int>& b, const std::string& where) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t c = 0; c < a.size(); ++c) EXPECT_NEAR(a[c], b[c], 24) << where << " channel " << c;
}

// The four quadrants' middles.
constexpr double kQuadrants[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};

TEST(ReducedJpegTest, SmallestReductionThatStillCoversTheSize) {
    const Picture stored = testing::make_quadrant_picture(400, 300);
    const Bytes jpeg = testing::jpeg_bytes(stored);
    ASSERT_FALSE(jpeg.empty());
    const auto size = jpeg_stored_size(jpeg.data(), jpeg.size());
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (std::pair<std::uint32_t, std::uint32_t>{400, 300}));
    struct Case {
        std::uint32_t min_w, min_h, want_w, want_h;
    };
    const Case cases[] = {
        {0, 0, 50, 38},       {50, 38, 50, 38},   {51, 10, 100, 75},  {10, 39, 100, 75},
        {100, 75, 100, 75},   {101, 75, 200, 150}, {200, 150, 200, 150}, {201, 150, 400, 300},
        {4000, 3000, 400, 300},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decode_jpeg_reduced(jpeg.data(), jpeg.size(), c.min_w, c.min_h);
        ASSERT_TRUE(r) << r.reason();
        EXPECT_EQ(r->width, c.want_w) << c.min_w << "x" << c.min_h;
        EXPECT_EQ(r->height, c.want_h) << c.min_w << "x" << c.min_h;
        EXPECT_EQ(r->layout, PixelLayout::Rgb);
        for (const auto& q : kQuadrants)
            expect_close_colours(colour_at(*r, q[0], q[1]), colour_at(stored, q[0], q[1]), "quadrant");
    }
}

// A reduced decode of damaged data fails with the text the whole decode gives.
TEST(ReducedJpegTest, DamagedDataFailsAsTheWholeDecodeDoes) {
    const Bytes jpeg = testing::jpeg_bytes(testing::make_quadrant_picture(400, 300));
    const Bytes cut(jpeg.begin(), jpeg.begin() + 300);
    const Bytes png = testing::png_bytes(testing::make_quadrant_picture(40, 30));
    for (const Bytes* bytes : {&cut, &png}) {
        const DecodeResult whole = decode_picture_bytes(bytes->data(), bytes->size(), ImageFormat::Jpeg);
        const DecodeResult reduced = decode_jpeg_reduced(bytes->data(), bytes->size(), 50, 38);
        ASSERT_FALSE(whole);
        EXPECT_FALSE(reduced);
        EXPECT_EQ(reduced.reason(), whole.reason());
    }
    EXPECT_FALSE(decode_jpeg_reduced(nullptr, 0, 1, 1));
    EXPECT_FALSE(jpeg_stored_size(png.data(), png.size()));
}

// The decoding thread's steps, run here on the test's own thread with the bound already known.
class DecodeStepsTest : public ::testing::Test {
protected:
    std::shared_ptr<PendingPicture> run(const fs::path& path, DisplayBound bound) {
        auto pending = std::make_shared<PendingPicture>(path);
        set_pending_bound(*pending, bound);
        decode_pending_picture(*pending, cache);
        return pending;
    }

    testing::FixtureDir dir;
    PreloadCache cache;
};

TEST_F(DecodeStepsTest, ReducedFirstLookOnlyForAJpegPastTheBound) {
    const fs::path jpeg = dir / "big.jpg";
    const fs::path png = dir / "big.png";
    ASSERT_TRUE(testing::write_file_bytes(jpeg, testing::jpeg_bytes(testing::make_quadrant_picture(400, 300))));
    ASSERT_TRUE(testing::write_file_bytes(png, testing::png_bytes(testing::make_quadrant_picture(400, 300))));
    struct Case {
        const char* name;
        fs::path path;
        DisplayBound bound;
        bool reduced;
        std::uint32_t look_w, look_h;  // the first texture's pixels
    };
    const Case cases[] = {
        {"JPEG past the bound", jpeg, {100, 100}, true, 100, 75},
        {"JPEG at half the bound's size", jpeg, {200, 200}, true, 200, 150},
        {"JPEG just past the bound: no reduction covers it", jpeg, {399, 300}, false, 399, 299},
        {"JPEG within the bound", jpeg, {400, 300}, false, 400, 300},
        {"no bound", jpeg, {}, false, 400, 300},
        {"PNG past the bound", png, {100, 100}, false, 100, 75},
    };
    for (const Case& c : cases) {
        auto pending = run(c.path, c.bound);
        Result<FirstLook> look = take_first_look(*pending);
        ASSERT_TRUE(look) << c.name << ": " << look.reason();
        EXPECT_EQ(look->reduced, c.reduced) << c.name;
        EXPECT_EQ(look->width, 400u) << c.name;
        EXPECT_EQ(look->height, 300u) << c.name;
        EXPECT_EQ(look->prepared.pixels.width, c.look_w) << c.name;
        EXPECT_EQ(look->prepared.pixels.height, c.look_h) << c.name;
        // A reduced copy goes up as the scaled-down copies of other pictures do, four bytes a pixel.
        if (c.reduced) EXPECT_EQ(look->prepared.pixels.layout, PixelLayout::Rgba) << c.name;
        for (const auto& q : kQuadrants)
            expect_close_colours(colour_at(look->prepared.pixels, q[0], q[1]),
                                 colour_at(testing::make_quadrant_picture(400, 300), q[0], q[1]), c.name);
        if (c.reduced) {
            auto whole = take_whole_picture(*pending, false);
            ASSERT_TRUE(whole) << c.name;
            ASSERT_TRUE(*whole) << c.name << ": " << whole->reason();
            EXPECT_EQ((*whole)->image.width, 400u) << c.name;
            EXPECT_EQ((*whole)->image.height, 300u) << c.name;
        } else {
            EXPECT_EQ(look->prepared.image.width, 400u) << c.name << ": the first look is the whole picture";
        }
    }
}

// The reduced copy is turned upright as the whole picture is: same size, same colours in the
// same places.
TEST_F(DecodeStepsTest, ReducedCopyIsTurnedUprightByTheOrientation) {
    for (const std::uint16_t orientation : {2, 3, 5, 6, 7, 8}) {
        const fs::path p = dir / ("turned" + std::to_string(orientation) + ".jpg");
        ASSERT_TRUE(testing::write_jpeg_with_exif_orientation(p, 320, 240, orientation));
        auto pending = run(p, {60, 60});
        Result<FirstLook> look = take_first_look(*pending);
        ASSERT_TRUE(look && look->reduced) << orientation << ": " << look.reason();
        auto whole = take_whole_picture(*pending, false);
        ASSERT_TRUE(whole && *whole) << orientation;
        const Picture& upright = (*whole)->image;
        EXPECT_EQ(look->width, upright.width) << orientation;
        EXPECT_EQ(look->height, upright.height) << orientation;
        EXPECT_EQ(look->prepared.orientation, orientation);
        const Picture& small = look->prepared.pixels;
        const auto [dw, dh] = display_size_for(upright.width, upright.height, {60, 60});
        EXPECT_EQ(small.width, dw) << orientation;
        EXPECT_EQ(small.height, dh) << orientation;
        for (const auto& q : kQuadrants)
            expect_close_colours(colour_at(small, q[0], q[1]), colour_at(upright, q[0], q[1]),
                                 "orientation " + std::to_string(orientation));
    }
}

// A file that cannot be decoded gives no first look, and the error text of any load.
TEST_F(DecodeStepsTest, BrokenFileFailsWithTheLoadersText) {
    const Bytes jpeg = testing::jpeg_bytes(testing::make_quadrant_picture(400, 300));
    const fs::path cut = dir / "cut.jpg", png_named_jpg = dir / "png.jpg", missing = dir / "missing.jpg";
    ASSERT_TRUE(testing::write_file_bytes(cut, Bytes(jpeg.begin(), jpeg.begin() + 300)));
    ASSERT_TRUE(testing::write_file_bytes(png_named_jpg, testing::png_bytes(testing::make_quadrant_picture(40, 30))));
    for (const fs::path& p : {cut, png_named_jpg, missing}) {
        auto pending = run(p, {100, 100});
        Result<FirstLook> look = take_first_look(*pending);
        EXPECT_FALSE(look) << p;
        const DecodeResult direct = decode_picture(p);
        ASSERT_FALSE(direct);
        EXPECT_EQ(look.reason(), direct.reason()) << p;
    }
}

// The load and the frames around a picture whose whole working image the test holds back.
class PendingWholeTest : public ::testing::Test {
protected:
    PendingWholeTest() {
        path = dir / "big.jpg";
        stored = testing::make_quadrant_picture(400, 300);
        EXPECT_TRUE(testing::write_file_bytes(path, testing::jpeg_bytes(stored)));
        state.preload_cache = std::make_shared<PreloadCache>();
        publish_display_bound(*state.preload_cache, {100, 100});
    }
    ~PendingWholeTest() override {
        if (publisher.joinable()) publisher.join();
    }

    // Shows the picture through a reduced first look, as start-up does; the whole picture stays
    // with the test.
    void show_reduced() {
        pending = std::make_shared<PendingPicture>(path);
        PreparedImage look;
        const DecodeResult reduced = decode_jpeg_reduced(testing::read_file_bytes(path).data(),
                                                         testing::read_file_bytes(path).size(), 100, 75);
        ASSERT_TRUE(reduced);
        look.pixels = display_pixels(*reduced, {100, 100});
        publish_first_look(*pending, std::move(look), 400, 300);
        state.early_picture = pending;
        state.image_list = {path};
        load_image(state, gui, 0);
        ASSERT_TRUE(state.current_image) << state.status;
    }
    // The whole picture as the thread would hand it over.
    PreparedImage whole_picture() {
        auto prepared = prepare_file(path, DisplayBound{});
        EXPECT_TRUE(prepared) << prepared.reason();
        prepared->pixels = {};
        return std::move(*prepared);
    }
    // Hands the whole picture over from another thread a little later.
    void publish_later() {
        publisher = std::thread([this, whole = whole_picture()]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            publish_whole(*pending, std::move(whole));
        });
    }
    void frame(const FrameInput& input) {
        imgui.begin_frame();
        update(state, gui, input, {1280.0f, 820.0f});
        imgui.end_frame();
    }

    testing::NoPreloadWorkers no_workers;
    testing::FixtureDir dir;
    testing::ImGuiHeadless imgui;
    testing::FakeGui gui;
    AppState state = make_app_state(Settings{}, nullptr);
    fs::path path;
    Picture stored;
    std::shared_ptr<PendingPicture> pending;
    std::thread publisher;
};

TEST_F(PendingWholeTest, FirstTextureFromTheReducedCopyThenTheWholePicture) {
    show_reduced();
    const std::string kib = std::to_string(fs::file_size(path) >> 10);
    EXPECT_EQ(state.status, "[1/1] big.jpg  (400×300, " + kib + " KB)");
    EXPECT_EQ(gui.titles.back(), std::string("big.jpg - ") + kWindowTitle);
    EXPECT_FALSE(state.early_picture);
    const LoadedImage& shown = *state.current_image;
    EXPECT_EQ(shown.width, 400u);
    EXPECT_EQ(shown.height, 300u);
    EXPECT_TRUE(shown.image.empty());
    EXPECT_TRUE(shown.pending);
    EXPECT_TRUE(shown.texture_reduced);
    ASSERT_EQ(gui.uploads.size(), 1u);
    EXPECT_EQ(gui.uploads[0].name, "big.jpg");
    EXPECT_EQ(gui.uploads[0].width, 100u);
    EXPECT_EQ(gui.uploads[0].height, 75u);

    // Frames without input go on without it (nothing here would ever hand it over), the
    // reduced copy drawn although the window would show the picture larger.
    frame(FrameInput{});
    frame(FrameInput{});
    ASSERT_TRUE(state.current_image);
    EXPECT_TRUE(state.current_image->pending);
    EXPECT_EQ(state.status, "[1/1] big.jpg  (400×300, " + kib + " KB)");
    EXPECT_EQ(gui.uploads.size(), 1u);

    // Once it is there, the next frame takes it, and the view draws it from the whole picture.
    publish_whole(*pending, whole_picture());
    frame(FrameInput{});
    ASSERT_TRUE(state.current_image);
    EXPECT_FALSE(state.current_image->pending);
    EXPECT_EQ(state.current_image->image.width, 400u);
    EXPECT_EQ(state.current_image->image.height, 300u);
    ASSERT_EQ(gui.uploads.size(), 2u);
    EXPECT_EQ(gui.uploads[1].width, 400u);
    EXPECT_EQ(gui.uploads[1].pixels, *state.current_image->image.bytes);
    EXPECT_EQ(state.status, "[1/1] big.jpg  (400×300, " + kib + " KB)");
}

// Input that may act on the picture waits for the whole picture first, so a turn, the zoom and
// a copy all act on it, never on the reduced copy.
TEST_F(PendingWholeTest, InputBeforeTheWholePictureArrivesActsOnTheWholePicture) {
    {  // A quarter turn.
        show_reduced();
        publish_later();
        FrameInput up;
        up.press(Key::Up);
        frame(up);
        ASSERT_TRUE(state.current_image) << state.status;
        EXPECT_FALSE(state.current_image->pending);
        EXPECT_EQ(state.current_image->width, 300u);
        EXPECT_EQ(state.current_image->height, 400u);
        EXPECT_EQ(state.current_image->image.width, 300u);
        EXPECT_EQ(state.current_image->image.height, 400u);
        EXPECT_TRUE(state.pixels_modified);
        publisher.join();
    }
    {  // Actual size: drawn larger than the reduced copy, the whole picture goes up.
        show_reduced();
        publish_later();
        FrameInput one;
        one.press(Key::Num1);
        frame(one);
        frame(FrameInput{});
        ASSERT_TRUE(state.current_image) << state.status;
        EXPECT_FALSE(state.current_image->pending);
        EXPECT_EQ(state.zoom, 1.0f);
        EXPECT_EQ(state.current_image->texture.width(), 400u);
        EXPECT_EQ(gui.uploads.back().width, 400u);
        EXPECT_EQ(gui.uploads.back().height, 300u);
        publisher.join();
    }
    {  // The flatten that saving, copying and printing start from.
        show_reduced();
        publish_later();
        frame(FrameInput{});  // no input: nothing waits
        EXPECT_TRUE(state.current_image->pending);
        settle_shown_picture(state, gui, true);
        ASSERT_TRUE(state.current_image);
        const RgbaImage flat = rgba8_copy(state.current_image->image);
        EXPECT_EQ(flat.width, 400u);
        EXPECT_EQ(flat.height, 300u);
        publisher.join();
    }
}

// The reduced copy could be decoded, the whole picture not: a failed load after all.
TEST_F(PendingWholeTest, WholeDecodeFailingAfterTheReducedCopyIsAFailedLoad) {
    show_reduced();
    publish_whole(*pending, failure("damaged data"));
    FrameInput up;
    up.press(Key::Up);
    frame(up);
    EXPECT_FALSE(state.current_image);
    EXPECT_FALSE(state.current_index);
    EXPECT_EQ(state.failed_index, std::optional<std::size_t>(0));
    EXPECT_EQ(state.status, "불러오기 실패 (" + path_display(path) + "): damaged data");
    EXPECT_EQ(gui.titles.back(), kWindowTitle);
}

// Start-up's early picture serves only the load of its own path.
TEST_F(PendingWholeTest, EarlyPictureOfAnotherFileIsLeftAlone) {
    const fs::path other = dir / "other.jpg";
    ASSERT_TRUE(testing::write_file_bytes(other, testing::jpeg_bytes(testing::make_quadrant_picture(40, 30))));
    state.early_picture = std::make_shared<PendingPicture>(path);
    state.image_list = {other};
    load_image(state, gui, 0);
    ASSERT_TRUE(state.current_image) << state.status;
    EXPECT_FALSE(state.current_image->pending);
    EXPECT_EQ(state.current_image->image.width, 40u);
    EXPECT_TRUE(state.early_picture);
}

// Start-up's early decode of a broken file: the same status as a load that decodes it itself.
TEST_F(PendingWholeTest, BrokenEarlyPictureGivesTheUsualFailure) {
    const fs::path cut = dir / "cut.jpg";
    const Bytes jpeg = testing::jpeg_bytes(stored);
    ASSERT_TRUE(testing::write_file_bytes(cut, Bytes(jpeg.begin(), jpeg.begin() + 300)));
    state.image_list = {cut};
    load_image(state, gui, 0);
    const std::string usual = state.status;
    ASSERT_NE(usual.find("불러오기 실패 ("), std::string::npos) << usual;

    state.status.clear();
    auto early = std::make_shared<PendingPicture>(cut);
    set_pending_bound(*early, {100, 100});
    std::thread decoding([early, cache = state.preload_cache] { decode_pending_picture(*early, *cache); });
    state.early_picture = early;
    load_image(state, gui, 0);
    decoding.join();
    EXPECT_EQ(state.status, usual);
    EXPECT_FALSE(state.current_image);
}

}  // namespace
}  // namespace pelmora
