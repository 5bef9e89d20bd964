// The tools' part of the central view: turning the pointer into marks, selections, memo moves,
// erasures and the clone-stamp source. The painting of marks and selections over the picture is
// in ui/view_overlays.h.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/app_state.h"
#include "ui/central_view.h"
#include "ui/view_overlays.h"

namespace pelmora {

// Sizes that the user sets in screen points, turned into picture pixels at a stroke's press
// (a mark keeps them for the rest of its stroke, whatever the zoom does meanwhile).
struct PressSizes {
    float stroke_width = 1.0f;
    float highlighter_width = 3.5f;
    float mosaic_radius = 2.5f;
    float stamp_radius = 3.0f;
    float memo_tolerance = 6.0f;
    float eraser_tolerance = 6.0f;
};
PressSizes press_sizes(const AppState& state, float scale);

// The newest memo of the list that lies within `tolerance` of p, by its index.
std::optional<std::size_t> find_memo_at(const std::vector<Annotation>& edits, Vec2 p, float tolerance);

// True when this frame's primary press in the view tool lands on a memo, which it then drags;
// such a press does not pan the picture.
bool press_grabs_memo(const AppState& state, const ViewGeometry& geometry, const ViewFrame& frame);

// Runs while a picture is shown and no dialog is open, after the wheel zoom and the panning of
// the frame. Sets `display_needs_rebuild` when a mosaic or stamp mark was added or removed.
void handle_view_input(AppState& state, const ViewGeometry& geometry, const ViewFrame& frame,
                       bool& display_needs_rebuild);

}  // namespace pelmora
