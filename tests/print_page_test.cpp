/*
 * Checks the steps between the print settings and the printer that need no device. Pixels become
 * an opaque bitmap for the page or a grey copy for the preview, the copy count and bitmap size are
 * held to limits, and the dialog's error code is put into words. A layout in millimetres becomes
 * clip, picture and pen sizes in device pixels. The functions get what they need as arguments and
 * the tests share no state, so their order does not matter.
 */
#include "output/print_page.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace pelmora {
namespace {

RgbaImage one_row(std::initializer_list<std::array<std::uint8_t, 4>> pixels) {
    RgbaImage img(static_cast<std::uint32_t>(pixels.size()), 1);
    std::size_t i = 0;
    for (const auto& p : pixels) {
        for (int c = 0; c < 4; ++c) img.pixels[i * 4 + c] = p[c];
        ++i;
    }
    return img;
}

TEST(PrintPage, BitmapCompositesOverWhiteAndWritesBgrWithFullAlpha) {
    struct Case {
        std::array<std::uint8_t, 4> rgba;
        bool grey;
        std::array<std::uint8_t, 4> bgra;
    };
    // The expected colours follow (c * a + 255 * (255 - a)) / 255. For red 255 at alpha 128 that
    // is 255, for green and blue at 0 it is 127; blue is written first, so the bytes are 127, 127,
    // 255.
    const Case cases[] = {
        {{10, 20, 30, 0}, false, {255, 255, 255, 255}},      // transparent prints white
        {{255, 0, 0, 128}, false, {127, 127, 255, 255}},     // half red over white
        {{1, 2, 3, 255}, false, {3, 2, 1, 255}},             // opaque keeps its colour
        {{0, 0, 0, 255}, true, {0, 0, 0, 255}},
        {{255, 255, 255, 255}, true, {255, 255, 255, 255}},
        {{255, 0, 0, 255}, true, {76, 76, 76, 255}},          // rnd(0.299 * 255) = 76
        // Grey is taken after compositing: (255, 127, 127) -> rnd(76.245 + 74.549 + 14.478) = 165.
        {{255, 0, 0, 128}, true, {165, 165, 165, 255}},
        {{0, 0, 0, 0}, true, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const auto out = page_bitmap(one_row({c.rgba}), c.grey);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ((std::array<std::uint8_t, 4>{out[0], out[1], out[2], out[3]}), c.bgra)
            << int(c.rgba[0]) << "," << int(c.rgba[1]) << "," << int(c.rgba[2]) << "," << int(c.rgba[3]) << " grey "
            << c.grey;
    }
}

TEST(PrintPage, BitmapKeepsPixelOrderRowsFromTheTop) {
    RgbaImage img(2, 2);
    // Four different reds, 10 and 20 on the first row and 30 and 40 on the second, so a flipped or
    // mirrored bitmap would show.
    const std::uint8_t colours[4][4] = {{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255}, {40, 0, 0, 255}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) img.pixels[i * 4 + c] = colours[i][c];
    const auto out = page_bitmap(img, false);
    ASSERT_EQ(out.size(), 16u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i * 4 + 2], colours[i][0]) << i;  // red is the third byte
}

TEST(PrintPage, GreyPreviewKeepsAlphaAndDoesNotComposite) {
    const RgbaImage grey = grey_preview(one_row({{255, 0, 0, 128}, {0, 255, 0, 0}, {0, 0, 255, 255}, {9, 9, 9, 7}}));
    // Green gives 0.587 * 255 = 149.7, so 150, and blue 0.114 * 255 = 29.07, so 29. The green
    // pixel keeps its 150 at alpha 0, where blending over white would give 255.
    const std::uint8_t want[] = {76, 76, 76, 128, 150, 150, 150, 0, 29, 29, 29, 255, 9, 9, 9, 7};
    ASSERT_EQ(grey.pixels.size(), sizeof want);
    for (std::size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(grey.pixels[i], want[i]) << i;
}

TEST(PrintPage, CopiesAreHeldToOneToNinetyNine) {
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {{0, 1}, {1, 1}, {2, 2}, {99, 99}, {100, 99}, {150, 99},
                                                             {65535, 99}};
    for (const auto& [in, want] : cases) EXPECT_EQ(print_copy_count(in), want) << in;
}

TEST(PrintPage, DialogErrorCodeInUpperCaseHexWithoutLeadingZeros) {
    EXPECT_EQ(print_dialog_error_text(0x100A), "인쇄 대화상자 오류 (코드 0x100A)");
    EXPECT_EQ(print_dialog_error_text(0xffff), "인쇄 대화상자 오류 (코드 0xFFFF)");
    EXPECT_EQ(print_dialog_error_text(0x7), "인쇄 대화상자 오류 (코드 0x7)");
    EXPECT_EQ(print_dialog_error_text(0xDEADBEEF), "인쇄 대화상자 오류 (코드 0xDEADBEEF)");
}

TEST(PrintPage, BitmapSizeLimits) {
    struct Case {
        std::uint32_t w, h;
        bool fits;
    };
    // The limit is on width * height * 4: 32768 x 32767 gives 4294836224, while 32768 x 32768
    // gives 2^32, which would wrap to 0 in 32 bits. A height of 0 fits; refusing an empty picture
    // is left to the print job.
    const Case cases[] = {
        {1, 1, true},
        {16384, 16384, true},           // 1 GiB of pixels
        {32768, 32767, true},           // just under 4 GiB
        {32768, 32768, false},          // 4 GiB: more than a bitmap's 32-bit size
        {0x80000000u, 1, false},        // wider than a signed 32-bit side
        {1, 0x80000000u, false},
        {0x7FFFFFFFu, 0, true},
    };
    for (const Case& c : cases) EXPECT_EQ(page_bitmap_fits(c.w, c.h), c.fits) << c.w << " x " << c.h;
}

TEST(PrintDevice, GeometryFromTheLayoutAndTheDevice) {
    // 1000 x 1000 fitted and centred on a portrait sheet with 10 mm margins.
    const PrintLayout fitted{210, 297, 10, 10, 190, 277, 10, 53.5f, 190, 190};
    // Wider than the area and starting left of it (actual size of 960 px).
    const PrintLayout wide{210, 297, 10, 10, 190, 277, -22, 10, 254, 25.4f};
    struct Case {
        const char* name;
        PrintLayout layout;
        DeviceCaps caps;
        DeviceRect clip;
        std::int32_t x, y, w, h, pen;
        int dpi_x, dpi_y, off_x, off_y;
    };
    // A position is mm / 25.4 * dpi less the offset, rounded: 10 mm at 600 dpi is 236.2 - 100, so
    // 136. Sizes take no offset, so 190 mm is 4488. Only the clip is held to the device's page; in
    // the last case the picture keeps x = -259.8 - 50, so -310.
    const Case cases[] = {
        {"600 dpi with offsets of 100", fitted, {600, 600, 100, 100, 4760, 6814}, {136, 136, 4624, 6680},
         136, 1164, 4488, 4488, 4, 600, 600, 100, 100},
        {"300 dpi, no offsets", fitted, {300, 300, 0, 0, 2480, 3508}, {118, 118, 2362, 3390}, 118, 632, 2244, 2244,
         2, 300, 300, 0, 0},
        {"a device smaller than the area holds the clip", fitted, {600, 600, 100, 100, 3000, 5000},
         {136, 136, 3000, 5000}, 136, 1164, 4488, 4488, 4, 600, 600, 100, 100},
        {"0 dpi counts as 72, negative offsets as 0", fitted, {0, -5, -3, -1, 595, 842}, {28, 28, 567, 814}, 28,
         152, 539, 539, 1, 72, 72, 0, 0},
        {"72 dpi stays 72, 73 is taken", fitted, {72, 73, 0, 0, 1000, 1000}, {28, 29, 567, 825}, 28, 154, 539,
         546, 1, 72, 73, 0, 0},
        {"sizes below 2 count as 1", fitted, {300, 300, 0, 0, 1, 0}, {1, 1, 1, 1}, 118, 632, 2244, 2244, 2, 300,
         300, 0, 0},
        {"the picture is not clamped", wide, {300, 300, 50, 50, 2400, 3400}, {68, 68, 2312, 3340}, -310, 68,
         3000, 300, 2, 300, 300, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceGeometry g = device_geometry(c.layout, c.caps);
        EXPECT_EQ(g.clip, c.clip);
        EXPECT_EQ(g.image_x, c.x);
        EXPECT_EQ(g.image_y, c.y);
        EXPECT_EQ(g.image_w, c.w);
        EXPECT_EQ(g.image_h, c.h);
        EXPECT_EQ(g.pen_width, c.pen);
        EXPECT_EQ(g.dpi_x, c.dpi_x);
        EXPECT_EQ(g.dpi_y, c.dpi_y);
        EXPECT_EQ(g.offset_x, c.off_x);
        EXPECT_EQ(g.offset_y, c.off_y);
    }
}

TEST(PrintDevice, PenWidthFollowsTheHorizontalResolution) {
    // The widths match dpi / 150 rounded, with at least 1: 225 gives 1.5 and becomes 2, 224 gives
    // 1.49 and becomes 1, and 72 gives 0.48 but is held at 1.
    const std::pair<int, int> cases[] = {{600, 4}, {300, 2}, {1200, 8}, {72, 1}, {150, 1}, {225, 2}, {224, 1}};
    for (const auto& [dpi, pen] : cases) {
        const DeviceGeometry g = device_geometry(PrintLayout{210, 297, 10, 10, 190, 277, 10, 10, 1, 1},
                                                 DeviceCaps{dpi, 300, 0, 0, 100, 100});
        EXPECT_EQ(g.pen_width, pen) << dpi;
    }
}

TEST(PrintDevice, TinyPictureSizesAreAtLeastOnePixel) {
    // 0.01 mm at 300 dpi is 0.12 of a pixel and would round to 0, the same as the zero height;
    // both are held to 1 so that there is something to draw.
    const DeviceGeometry g = device_geometry(PrintLayout{210, 297, 10, 10, 190, 277, 10, 10, 0.01f, 0.0f},
                                             DeviceCaps{300, 300, 0, 0, 2480, 3508});
    EXPECT_EQ(g.image_w, 1);
    EXPECT_EQ(g.image_h, 1);
}

}  // namespace
}  // namespace pelmora
