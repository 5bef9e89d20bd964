/*
 * Advances a cursor through rows of equal height; the height function replays the same placement
 * from a zero origin, so measuring and drawing break rows alike.
 */
#include "ui/wrap_row.h"

namespace pelmora {

Vec2 WrapRow::place(Vec2 size) {
    // The first item skips the fit test, so one wider than the row leaves no empty row above it.
    if (rows_ == 0) {
        rows_ = 1;
    } else if (x_ + spacing_.x + size.x > width_) {
        ++rows_;
        x_ = 0.0f;
    } else {
        x_ += spacing_.x;
    }
    const float row_top = origin_.y + (rows_ - 1) * (row_height_ + spacing_.y);
    const Vec2 at{origin_.x + x_, row_top + (row_height_ - size.y) * 0.5f};
    x_ += size.x;
    return at;
}

float wrapped_height(std::span<const float> widths, float width, Vec2 spacing, float row_height) {
    WrapRow row({0.0f, 0.0f}, width, spacing, row_height);
    for (float w : widths) row.place({w, row_height});
    return row.height();
}

}  // namespace pelmora
