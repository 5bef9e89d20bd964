// A row of items laid out left to right that goes on in a further row when the next item does
// not fit the width; each item is centred vertically in its row. The toolbar and the option bar
// place their items through it, and know their height before they are drawn.
#pragma once

#include <span>

#include "base/geometry.h"

namespace pelmora {

class WrapRow {
public:
    // `origin` is the top-left corner of the first row, `width` the room of every row.
    WrapRow(Vec2 origin, float width, Vec2 spacing, float row_height)
        : origin_(origin), width_(width), spacing_(spacing), row_height_(row_height) {}

    // The top-left corner of the next item of this size. An item that does not fit the rest of
    // the row starts the next one; an item wider than a whole row stands alone in its row.
    Vec2 place(Vec2 size);

    int rows() const { return rows_; }
    // The rows' height with the spacing between them (0 before the first item).
    float height() const { return rows_ == 0 ? 0.0f : rows_ * row_height_ + (rows_ - 1) * spacing_.y; }

private:
    Vec2 origin_;
    float width_;
    Vec2 spacing_;
    float row_height_;
    int rows_ = 0;
    float x_ = 0.0f;  // the next free x within the row, from the origin
};

// The height that items of these widths take in rows of `width`.
float wrapped_height(std::span<const float> widths, float width, Vec2 spacing, float row_height);

}  // namespace pelmora
