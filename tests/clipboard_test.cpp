/*
 * Checks copying a picture to the clipboard at two levels. The fixture's tests put a picture and
 * marks into an application state, call copy_to_clipboard, and read the result from the recording
 * clipboard and the status text. The bitmap test calls clipboard_dibv5 directly and checks its
 * bytes by offset, so the header and row order are pinned without a real clipboard.
 */
#include "output/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "output/settings.h"
#include "document/codec.h"
#include "support/picture_fixtures.h"
#include "support/recording_services.h"

namespace pelmora {
namespace {

// Reads four bytes as a little-endian number; at + 3 must lie inside the vector. The top byte is
// widened before its shift, since 255 << 24 does not fit a signed int.
std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

class CopyTest : public ::testing::Test {
protected:
    // The sizes are copied first, because the last line moves the image away.
    void show(RgbaImage image) {
        state.current_image.emplace();
        state.current_image->width = image.width;
        state.current_image->height = image.height;
        state.current_image->image = picture_from_rgba(std::move(image));
    }
    testing::RecordingClipboard clipboard;
    AppState state = make_app_state(Settings{}, nullptr);
};

// The clipboard gets the picture with its marks drawn in, and the status names its pixel size.
TEST_F(CopyTest, TheMarkedPictureGoesToTheClipboard) {
    const Color blue{40, 80, 200, 255};
    const Color red{235, 45, 45, 255};
    show(testing::solid(40, 30, blue));
    state.edits.push_back(LineMark{{0, 15}, {39, 15}, red, 3.0f});
    copy_to_clipboard(state);
    ASSERT_EQ(clipboard.images.size(), 1u);
    const RgbaImage& copied = clipboard.images[0];
    EXPECT_EQ(copied.width, 40u);
    EXPECT_EQ(copied.height, 30u);
    // (20, 15) lies on the line from (0, 15) to (39, 15); (20, 2) is well clear of its 3-pixel
    // width.
    EXPECT_EQ(testing::pixel(copied, 20, 15), red);
    EXPECT_EQ(testing::pixel(copied, 20, 2), blue);
    EXPECT_EQ(state.status, "클립보드에 복사됨 (40×30) — 포토샵 등에서 Ctrl+V 하세요.");
    EXPECT_EQ(state.edits.size(), 1u);  // the marks stay marks
}

TEST_F(CopyTest, WithoutAPictureNothingHappensAndAFailureSaysWhy) {
    copy_to_clipboard(state);
    EXPECT_TRUE(clipboard.images.empty());
    EXPECT_EQ(state.status, kInitialStatus);

    show(testing::solid(4, 3, Color{1, 2, 3, 255}));
    clipboard.answer = failure("the clipboard could not be taken");
    copy_to_clipboard(state);
    EXPECT_EQ(state.status, "클립보드 복사 실패: the clipboard could not be taken");
}

// The bitmap form: a version 5 header with the channel masks and sRGB, then the rows from the
// bottom up as B, G, R, A bytes with the alpha as it is.
TEST(ClipboardBitmap, HeaderAndRowsFromTheBottomUp) {
    const RgbaImage image = testing::coordinates(3, 2, 128);
    const std::vector<std::uint8_t> dib = clipboard_dibv5(image);
    ASSERT_EQ(dib.size(), 124u + 3 * 2 * 4);
    struct Field {
        std::size_t at;
        std::uint32_t value;
    };
    const Field fields[] = {
        {0, 124},          {4, 3},           {8, 2},           {16, 3},          {20, 24},
        {40, 0x00FF0000},  {44, 0x0000FF00}, {48, 0x000000FF}, {52, 0xFF000000}, {56, 0x73524742},
        {108, 4},
    };
    for (const Field& f : fields) EXPECT_EQ(u32_at(dib, f.at), f.value) << "offset " << f.at;
    EXPECT_EQ(dib[12] | dib[13] << 8, 1);   // planes
    EXPECT_EQ(dib[14] | dib[15] << 8, 32);  // bits a pixel
    for (std::uint32_t row = 0; row < 2; ++row) {
        for (std::uint32_t x = 0; x < 3; ++x) {
            const std::uint8_t* p = dib.data() + 124 + (row * 3 + x) * 4;
            // Data row 0 is compared with picture row 1, and data row 1 with picture row 0.
            const Color want = testing::pixel(image, x, 1 - row);
            EXPECT_EQ(p[0], want.b);
            EXPECT_EQ(p[1], want.g);
            EXPECT_EQ(p[2], want.r);
            EXPECT_EQ(p[3], want.a);
        }
    }
    EXPECT_TRUE(clipboard_dibv5(RgbaImage()).empty());
}

}  // namespace
}  // namespace pelmora
