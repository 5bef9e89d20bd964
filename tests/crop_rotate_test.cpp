/*
 * Checks how a dragged corner is fitted to a fixed ratio, and how cropping and quarter turns
 * replace the shown picture. The fixture pairs an AppState with a fake GUI that records texture
 * uploads. Its tests prepare the state, run the operation, then read back pixels, status and
 * uploads. Because the usual test picture stores each pixel's own position, an output pixel tells
 * which source pixel it came from. Both operations burn applied marks into the pixels, so they
 * also empty the undo and redo lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/app_state.h"
#include "document/codec.h"
#include "document/crop_rotate.h"
#include "document/edit_history.h"
#include "support/fake_gui.h"
#include "support/picture_fixtures.h"

namespace pelmora {
namespace {

using testing::coordinates;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ConstrainCropRatioTest, Cases) {
    struct Case {
        const char* name;
        CropRatio ratio;
        Vec2 start, end;
        float w, h;
        Vec2 expected;
    };
    // With a fixed ratio the drag's width sets the height, and the end's y only picks up or down.
    // For 4:3 from {80, 80} to {40, 70}, 40 wide gives 30 tall, and upwards that is 80 - 30 = 50.
    // If the height does not fit, both sides shrink: a 50 wide square with only 10 rows above
    // becomes 10 × 10, so x ends at 10 + 10 = 20 and y at 0.
    const Case cases[] = {
        {"A4 portrait: the height follows the width", CropRatio::A4Portrait, {100, 100}, {170, 300}, 400, 400,
         {170, 199}},
        {"1:1 downwards", CropRatio::Ratio1x1, {10, 10}, {60, 15}, 100, 100, {60, 60}},
        {"1:1 would leave the top: the width shrinks to the room above", CropRatio::Ratio1x1, {10, 10}, {60, 5}, 100,
         100, {20, 0}},
        {"1:1 would leave the bottom", CropRatio::Ratio1x1, {10, 90}, {60, 95}, 100, 100, {20, 100}},
        {"4:3 leftwards and up", CropRatio::Ratio4x3, {80, 80}, {40, 70}, 100, 100, {40, 50}},
        {"16:9", CropRatio::Ratio16x9, {0, 0}, {160, 1}, 200, 200, {160, 90}},
        {"A4 landscape", CropRatio::A4Landscape, {0, 0}, {99, 1}, 200, 200, {99, 70}},
        {"a vertical drag: 0 wide, 1 tall", CropRatio::Ratio4x3, {50, 50}, {50, 90}, 100, 100, {50, 51}},
        {"width clamped at a side border", CropRatio::Ratio1x1, {90, 10}, {150, 20}, 100, 100, {100, 70}},
        {"not-a-number counts as negative", CropRatio::Ratio1x1, {50, 50}, {kNaN, kNaN}, 100, 100, {0, 49}},
        {"free returns the corner unchanged, even outside", CropRatio::Free, {10, 10}, {-30, 500}, 100, 100,
         {-30, 500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec2 got = constrain_crop_ratio(c.start, c.end, c.ratio, c.w, c.h);
        // A not-a-number result fails here as well, since comparing it with the tolerance is
        // false.
        EXPECT_NEAR(got.x, c.expected.x, 1e-3);
        EXPECT_NEAR(got.y, c.expected.y, 1e-3);
    }
}

// A shown 8-bit RGBA picture whose red channel is the column and green the row.
class CropRotateTest : public ::testing::Test {
protected:
    void SetUp() override { show(coordinates(40, 30)); }

    // Replaces the picture but leaves marks, selection and status alone, so a test that needs
    // those fresh must reset them itself. The upload has to read the pixels before the image is
    // moved into the state.
    void show(RgbaImage img) {
        LoadedImage li;
        li.width = img.width;
        li.height = img.height;
        li.texture = Texture(&gui, gui.upload_texture("a.png", img.width, img.height, TexelFormat::Rgba8,
                                                      img.pixels.data()),
                             img.width, img.height);
        li.image = picture_from_rgba(std::move(img));
        state.current_image = std::move(li);
        state.pixels_modified = false;
        // Forgets the fixture's own upload, so later counts hold only what the tested operation
        // uploaded.
        gui.uploads.clear();
    }
    void crop(Vec2 a, Vec2 b) {
        state.crop_selection = CropSelection{a, b};
        apply_crop(state, gui);
    }
    RgbaImage working() const { return rgba8_copy(state.current_image->image); }
    static std::pair<int, int> at(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
        return {img.at(x, y)[0], img.at(x, y)[1]};
    }

    testing::FakeGui gui;  // outlives the state's textures
    // Must stay declared after gui: members are destroyed in reverse order, so the textures held
    // here go while gui still exists.
    AppState state;
};

TEST_F(CropRotateTest, CropBounds) {
    struct Case {
        const char* name;
        Vec2 a, b;
        std::uint32_t left, top, w, h;
    };
    // Each edge is rounded by itself and the size is the difference: 10.4 to 20.5 becomes 10 to
    // 21, so 11 wide, and 10.5 to 30.4 becomes 11 to 30, so 19 tall. Edges past the border are
    // pulled in, which turns -15 to 500 into 0 to 40.
    const Case cases[] = {
        {"halves round away from zero", {10.4f, 10.5f}, {20.5f, 30.4f}, 10, 11, 11, 19},
        {"corners in any order", {20.5f, 30.4f}, {10.4f, 10.5f}, 10, 11, 11, 19},
        {"4 × 4 is enough", {3, 3}, {7, 7}, 3, 3, 4, 4},
        {"cut at the picture's border", {-15, -5}, {500, 12}, 0, 0, 40, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left a cropped picture behind, so each case needs the full 40 × 30 one
        // again.
        SetUp();
        crop(c.a, c.b);
        EXPECT_EQ(state.status, "자르기 완료 (" + std::to_string(c.w) + "×" + std::to_string(c.h) + " px)");
        const RgbaImage img = working();
        // The size must be right before going on, because the corner checks below index by the
        // expected size.
        ASSERT_EQ(img.width, c.w);
        ASSERT_EQ(img.height, c.h);
        EXPECT_EQ(at(img, 0, 0), (std::pair<int, int>(c.left, c.top)));
        EXPECT_EQ(at(img, c.w - 1, c.h - 1), (std::pair<int, int>(c.left + c.w - 1, c.top + c.h - 1)));
        EXPECT_EQ(state.current_image->width, c.w);
        EXPECT_EQ(state.current_image->height, c.h);
        EXPECT_FALSE(state.crop_selection.has_value());
    }
}

TEST_F(CropRotateTest, TooSmallKeepsTheMarksAndClearsTheSelection) {
    // The first two are 3 pixels wide or tall, one short of the accepted 4. In the third, 39.6
    // rounds to 40 and 60 is cut to 40, leaving no width. A single not-a-number coordinate is
    // enough to be refused, whatever the others are.
    for (const auto& [a, b] : {std::pair<Vec2, Vec2>{{3, 3}, {6, 20}}, {{3, 3}, {20, 6}}, {{39.6f, 3}, {60, 20}},
                               {{kNaN, kNaN}, {kNaN, kNaN}}, {{kNaN, 2}, {30, 20}}}) {
        state.edits = {LineMark{{0, 0}, {5, 5}, {255, 0, 0, 255}, 2}};
        state.status = "before";
        crop(a, b);
        EXPECT_EQ(state.status, "자르기 영역이 너무 작습니다.");
        EXPECT_EQ(state.edits.size(), 1u);
        EXPECT_FALSE(state.crop_selection.has_value());
        EXPECT_FALSE(state.pixels_modified);
        EXPECT_EQ(state.current_image->width, 40u);
        EXPECT_TRUE(gui.uploads.empty());
    }
}

TEST_F(CropRotateTest, CropBurnsTheMarksInAndStartsAFreshHistory) {
    state.edits = {LineMark{{0, 10}, {39, 10}, {255, 255, 255, 255}, 1}, MosaicMark{{{30, 20}}, 2.0f, 4}};
    state.redo_stack = {LineMark{{0, 0}, {1, 1}, {1, 1, 1, 255}, 1}};
    state.stamp_source = Vec2{3, 3};
    state.memo_drag = MemoDrag{0, {1, 1}};
    state.crop_dragging = true;
    state.active_edit = LineMark{};
    state.tool = Tool::Crop;
    state.pan = {12, 34};
    state.fit_to_window = false;
    state.zoom = 2.5f;
    // Noted before the crop, which replaces the texture and with it the only way to ask for this
    // id.
    const TextureId old_texture = state.current_image->texture.id();

    crop({5, 5}, {35, 25});

    const RgbaImage img = working();
    ASSERT_EQ(img.width, 30u);
    EXPECT_EQ(img.at(10, 5)[0], 255);  // the line, burned in at the crop's row 5
    EXPECT_EQ(img.at(10, 5)[2], 255);
    // Cropped (25, 15) is source (30, 20), whose plain red would be 30. The cell averages (28 + 29
    // + 30 + 31) / 4 = 29.5, stored as 29, so the value shows that the mosaic was applied before
    // the cut.
    EXPECT_EQ(img.at(25, 15)[0], 29);  // the mosaic cell's average (columns 28..31), now plain pixels
    EXPECT_TRUE(state.edits.empty());
    EXPECT_TRUE(state.redo_stack.empty());
    EXPECT_FALSE(state.stamp_source.has_value());
    EXPECT_FALSE(state.memo_drag.has_value());
    EXPECT_FALSE(state.crop_dragging);
    EXPECT_TRUE(state.active_edit.has_value());  // not touched
    EXPECT_TRUE(state.pixels_modified);
    EXPECT_TRUE(state.fit_to_window);
    EXPECT_EQ(state.pan, (Vec2{0, 0}));
    EXPECT_EQ(state.tool, Tool::View);
    EXPECT_EQ(state.zoom, 2.5f);
    ASSERT_EQ(gui.uploads.size(), 1u);
    EXPECT_EQ(gui.uploads[0].name, "cropped_image");
    EXPECT_EQ(gui.uploads[0].pixels, img.pixels);
    EXPECT_EQ(gui.live.count(old_texture), 0u);  // the old texture is released

    // Nothing left to undo.
    undo_edit(state, gui);
    // An undo with an empty list writes no status, so the crop's own message still stands.
    EXPECT_EQ(state.status, "자르기 완료 (30×20 px)");
}

TEST_F(CropRotateTest, CropWithoutSelectionOrPicture) {
    state.status = "before";
    // Without a selection the call returns silently; the too-small message is kept for selections
    // that exist.
    apply_crop(state, gui);
    EXPECT_EQ(state.status, "before");
    state.current_image.reset();
    crop({0, 0}, {10, 10});
    EXPECT_EQ(state.status, "before");
    // The selection is dropped even though there was no picture to cut.
    EXPECT_FALSE(state.crop_selection.has_value());
}

TEST_F(CropRotateTest, DeepPicturesAreCutAsEightBit) {
    LoadedImage li;
    li.image = testing::make_picture(20, 10, PixelLayout::Rgb, SampleType::U16);
    li.width = 20;
    li.height = 10;
    state.current_image = std::move(li);
    crop({2, 1}, {12, 9});
    EXPECT_TRUE(state.current_image->image.is_rgba8());
    // Converts an identical picture separately, so the crop's first pixel can be compared with
    // source pixel (2, 1) after the same reduction to 8 bits.
    const RgbaImage whole = rgba8_copy(testing::make_picture(20, 10, PixelLayout::Rgb, SampleType::U16));
    const RgbaImage img = working();
    EXPECT_EQ(0, std::memcmp(img.at(0, 0), whole.at(2, 1), 4));
}

TEST_F(CropRotateTest, QuarterTurns) {
    // Unequal sides make a missing swap of width and height visible.
    show(coordinates(30, 20));
    rotate_quarter(state, gui, false);  // counter-clockwise
    RgbaImage img = working();
    ASSERT_EQ(img.width, 20u);
    ASSERT_EQ(img.height, 30u);
    EXPECT_EQ(at(img, 0, 0), (std::pair<int, int>(29, 0)));  // was the top-right pixel
    EXPECT_EQ(state.current_image->width, 20u);
    EXPECT_EQ(state.current_image->height, 30u);
    ASSERT_EQ(gui.uploads.size(), 1u);
    EXPECT_EQ(gui.uploads[0].name, "rotated_image");
    EXPECT_EQ(gui.uploads[0].format, TexelFormat::Rgba8);
    EXPECT_EQ(gui.uploads[0].pixels, img.pixels);

    show(coordinates(30, 20));
    rotate_quarter(state, gui, true);
    img = working();
    EXPECT_EQ(at(img, 0, 0), (std::pair<int, int>(0, 19)));  // was the bottom-left pixel

    // Four turns either way give the same pixels back; the picture still counts as changed.
    for (const bool cw : {true, false}) {
        show(coordinates(30, 20));
        const RgbaImage before = working();
        // An even number of turns restores the sides as well, so the pixel buffers can be compared
        // whole.
        for (int i = 0; i < 4; ++i) rotate_quarter(state, gui, cw);
        EXPECT_EQ(working().pixels, before.pixels);
        EXPECT_TRUE(state.pixels_modified);
    }
}

TEST_F(CropRotateTest, TurnBurnsMarksAndClearsTheHistory) {
    // A clockwise turn of the 40 × 30 picture sends (x, 0) to (29, x), so this line along the top
    // row ends up in column 29, from row 0 to row 39.
    state.edits = {LineMark{{0, 0}, {39, 0}, {255, 255, 255, 255}, 1}};
    state.redo_stack = {LineMark{}};
    state.active_edit = LineMark{};
    state.stamp_source = Vec2{1, 1};
    state.crop_selection = CropSelection{{1, 1}, {9, 9}};
    state.memo_drag = MemoDrag{0, {0, 0}};
    state.pan = {5, 5};
    state.fit_to_window = false;
    state.status = "before";
    rotate_quarter(state, gui, true);
    const RgbaImage img = working();
    EXPECT_EQ(img.at(29, 0)[2], 255);  // the top row became the right column
    EXPECT_EQ(img.at(29, 39)[2], 255);
    EXPECT_TRUE(state.edits.empty());
    EXPECT_TRUE(state.redo_stack.empty());
    // Unlike a crop, a turn also discards the mark still being drawn, while it keeps the fit
    // setting and the status that a crop would change.
    EXPECT_FALSE(state.active_edit.has_value());
    EXPECT_FALSE(state.stamp_source.has_value());
    EXPECT_FALSE(state.crop_selection.has_value());
    EXPECT_FALSE(state.memo_drag.has_value());
    EXPECT_EQ(state.pan, (Vec2{0, 0}));
    EXPECT_FALSE(state.fit_to_window);  // kept
    EXPECT_EQ(state.status, "before");   // no status
}

// No applied marks means nothing to burn in, yet the redo list must still go: clearing it may not
// depend on the edits list being filled.
TEST_F(CropRotateTest, TurnWithOnlyRedoMarksEmptiesTheRedoList) {
    state.redo_stack = {LineMark{}, MosaicMark{}};
    rotate_quarter(state, gui, false);
    EXPECT_TRUE(state.redo_stack.empty());
}

// A turn without marks keeps the decoder's layout; the texture is made from its RGBA conversion.
TEST_F(CropRotateTest, TurnKeepsThePictureLayout) {
    LoadedImage li;
    li.image = testing::make_picture(6, 4, PixelLayout::Rgb, SampleType::U16);
    li.width = 6;
    li.height = 4;
    state.current_image = std::move(li);
    rotate_quarter(state, gui, true);
    // A crop would have turned this into 8-bit RGBA; a turn moves the samples as they are, and
    // only the uploaded copy is converted.
    EXPECT_EQ(state.current_image->image.layout, PixelLayout::Rgb);
    EXPECT_EQ(state.current_image->image.sample, SampleType::U16);
    ASSERT_EQ(gui.uploads.size(), 1u);
    EXPECT_EQ(gui.uploads[0].width, 4u);
    EXPECT_EQ(gui.uploads[0].format, TexelFormat::Rgba8);
}

TEST_F(CropRotateTest, TurnWithoutAPictureDropsTheMarks) {
    state.current_image.reset();
    state.edits = {LineMark{}};
    state.redo_stack = {LineMark{}};
    // The lists are emptied although no picture can take the marks, and the picture is not flagged
    // as changed.
    rotate_quarter(state, gui, true);
    EXPECT_TRUE(state.edits.empty());
    EXPECT_TRUE(state.redo_stack.empty());
    EXPECT_FALSE(state.pixels_modified);
    EXPECT_TRUE(gui.uploads.empty());
}

}  // namespace
}  // namespace pelmora
