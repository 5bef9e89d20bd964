// The tools' part of the central view: turning the pointer into marks, selections and memo
// moves, and painting the marks and selections over the picture.
#pragma once

#include "app/app_state.h"
#include "ui/central_view.h"
#include "ui/painter.h"

namespace pelmora {

// Runs while a picture is shown and no dialog is open, after the wheel zoom and the panning of
// the frame. Sets `display_needs_rebuild` when a mosaic or stamp mark was added or removed.
void handle_view_input(AppState& state, const ViewGeometry& geometry, const ViewFrame& frame,
                       bool& display_needs_rebuild);

// Runs every frame while a picture is shown, after the picture itself is painted.
void paint_view_overlays(const AppState& state, Painter& painter, const ViewGeometry& geometry,
                         const ViewFrame& frame);

}  // namespace pelmora
