/*
 * Turns the print settings and a pixel size into millimetre positions on an A4 sheet. Each step
 * feeds the next, so their order matters: orientation gives the sides, the sides limit the
 * margins, the margins leave the area, and the area sets the fit factor. Nothing is kept between
 * calls.
 */
#include "output/print_layout.h"

#include <algorithm>

#include "base/numeric.h"

namespace pelmora {
namespace {

// Raised to 0 when negative (or not a number), then limited to 0.45 of the side it lies along.
float clamp_margin(float margin, float side) { return nan_min(nan_max(margin, 0.0f), 0.45f * side); }

}  // namespace

PrintLayout layout_a4_page(std::uint32_t width, std::uint32_t height, const PrintSettings& p) {
    PrintLayout l;
    l.paper_w = p.portrait ? kA4ShortSide : kA4LongSide;
    l.paper_h = p.portrait ? kA4LongSide : kA4ShortSide;

    const float left = clamp_margin(p.margin_l, l.paper_w);
    const float right = clamp_margin(p.margin_r, l.paper_w);
    const float top = clamp_margin(p.margin_t, l.paper_h);
    const float bottom = clamp_margin(p.margin_b, l.paper_h);
    l.margin_l = left;
    l.margin_t = top;
    l.area_w = std::max(l.paper_w - left - right, 10.0f);
    l.area_h = std::max(l.paper_h - top - bottom, 10.0f);

    const float w = static_cast<float>(std::max<std::uint32_t>(width, 1));
    const float h = static_cast<float>(std::max<std::uint32_t>(height, 1));
    // The smaller ratio keeps the whole picture inside the area: 2000 x 1000 pixels in 190 x 277
    // mm give min(0.095, 0.277), so 190 x 95 mm.
    const float fit = std::min(l.area_w / w, l.area_h / h);  // millimetres per pixel

    switch (p.size_mode) {
        case PrintSizeMode::ActualSize:
            l.image_w = (w * 25.4f) / 96.0f;
            l.image_h = (h * 25.4f) / 96.0f;
            break;
        case PrintSizeMode::Custom: {
            // A percent that is not a number counts as 100.
            const float percent = std::isnan(p.custom_percent) ? 100.0f : p.custom_percent;
            const float k = std::clamp(percent / 100.0f, 0.1f, 4.0f);
            l.image_w = (w * fit) * k;
            l.image_h = (h * fit) * k;
            break;
        }
        case PrintSizeMode::Fit:
        default:
            l.image_w = w * fit;
            l.image_h = h * fit;
            break;
    }
    // The centring term goes negative when the picture is wider than the area: 254 mm in 190 mm
    // with a left margin of 10 starts at -22.
    l.image_x = p.center_h ? left + (l.area_w - l.image_w) / 2.0f : left;
    l.image_y = p.center_v ? top + (l.area_h - l.image_h) / 2.0f : top;
    return l;
}

}  // namespace pelmora
