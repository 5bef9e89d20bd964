// The two operations that change the working picture's frame: a crop to the dragged selection
// (optionally held to a fixed aspect ratio) and a quarter turn. Both burn the applied marks into
// the new working picture and empty the history; neither is an undo step.
#pragma once

#include <cstdint>

#include "base/app_state.h"
#include "base/geometry.h"

namespace pelmora {

class GuiContext;

// The corner to use in place of the dragged corner `end` while a selection is dragged from
// `start` under `ratio` in a w×h picture: the width follows the drag, the height follows the
// width, and both shrink together where the height would leave the picture. `Free` returns `end`.
Vec2 constrain_crop_ratio(Vec2 start, Vec2 end, CropRatio ratio, float w, float h);

// The whole pixels of a w×h picture that a crop to the selection keeps: its corners rounded
// (halves away from zero), the selection cut at the picture's border. Also what the selection's
// size label shows, so the label and the crop agree.
struct CropBounds {
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
};
CropBounds crop_bounds(const CropSelection& selection, std::uint32_t w, std::uint32_t h);

// Cuts the working picture (marks burned in) to the crop selection, which is taken out of the
// state whatever follows. A selection under 4 pixels on a side is refused with a status.
void apply_crop(AppState& state, GuiContext& gui);

// Turns the working picture (marks burned in) by 90° clockwise or counter-clockwise.
void rotate_quarter(AppState& state, GuiContext& gui, bool clockwise);

}  // namespace pelmora
