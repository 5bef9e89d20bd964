#include "base/window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace pelmora {
namespace {

struct Px {
    int r, g, b, a;
};

Px pixel(int x, int y) {
    const auto& icon = window_icon_rgba();
    const std::size_t i = static_cast<std::size_t>(y * kWindowIconSide + x) * 4;
    return {icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
}

TEST(WindowIconTest, SizeAndStableData) {
    EXPECT_EQ(window_icon_rgba().size(), 16384u);
    EXPECT_EQ(&window_icon_rgba(), &window_icon_rgba());  // drawn once
}

TEST(WindowIconTest, CornersTransparentEdgeSoftCentreOpaque) {
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {3, 3}, {60, 60}}) {
        EXPECT_EQ(pixel(x, y).a, 0) << x << "," << y;
    }
    for (int y = 8; y < 56; ++y)
        for (int x = 8; x < 56; ++x) ASSERT_EQ(pixel(x, y).a, 255) << x << "," << y;
    // The square's straight edges are soft: partly covered pixels lie between outside and inside.
    EXPECT_EQ(pixel(32, 0).a, 0);
    EXPECT_GT(pixel(32, 2).a, 0);
    EXPECT_LT(pixel(32, 2).a, 255);
    EXPECT_EQ(pixel(32, 4).a, 255);
}

TEST(WindowIconTest, DrawingsInTheirColours) {
    const auto near = [](Px p, int r, int g, int b) {
        return std::abs(p.r - r) < 40 && std::abs(p.g - g) < 40 && std::abs(p.b - b) < 40;
    };
    EXPECT_TRUE(near(pixel(6, 32), 50, 110, 235));   // the blue square
    EXPECT_TRUE(near(pixel(30, 15), 203, 213, 225));  // the grey caption bar
    EXPECT_TRUE(near(pixel(17, 16), 37, 99, 235));    // its blue dot
    EXPECT_TRUE(near(pixel(42, 29), 250, 204, 21));   // the sun
    EXPECT_TRUE(near(pixel(25, 29), 255, 255, 255));  // snow on the front peak
    EXPECT_TRUE(near(pixel(20, 44), 37, 99, 235));    // the front mountain
    EXPECT_TRUE(near(pixel(46, 44), 96, 165, 250));   // the back mountain
    EXPECT_TRUE(near(pixel(32, 49), 255, 255, 255));  // the card below the picture
}

}  // namespace
}  // namespace pelmora
