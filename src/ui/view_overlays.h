// What is painted over the picture every frame: the marks that are not part of the display
// texture, the mark in progress, the crop selection with its shading and size label, the clone
// stamp's source and brush ring, and the frame of the whole-picture selection.
#pragma once

#include <cstdint>
#include <string>

#include "base/app_state.h"
#include "ui/central_view.h"
#include "ui/painter.h"

namespace pelmora {

// The crop selection's size label, "W × H px  (Enter 적용)": the size in whole pixels that a
// crop to the selection would keep of a w×h picture.
std::string crop_size_label(const CropSelection& selection, std::uint32_t w, std::uint32_t h);

// Runs every frame while a picture is shown (also while a dialog is open), after the picture
// itself is painted and after the tool input of the frame.
void paint_view_overlays(const AppState& state, Painter& painter, const ViewGeometry& geometry,
                         const ViewFrame& frame);

}  // namespace pelmora
