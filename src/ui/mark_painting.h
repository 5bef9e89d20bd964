// The on-screen form of one mark, painted over the central view each frame from its geometry.
// The working picture is not touched; burning marks into pixels follows its own rules
// (document/raster.h).
#pragma once

#include "base/annotation.h"
#include "ui/painter.h"

namespace pelmora {

// Paints the mark with the picture's pixel (0, 0) at `origin` (screen points) and `scale`
// screen points per picture pixel. Widths that the mark holds in picture pixels are scaled;
// the fixed pieces (the stamp's source cross, minimum widths) stay in screen points.
void paint_annotation(Painter& painter, const Annotation& mark, Vec2 origin, float scale);

}  // namespace pelmora
