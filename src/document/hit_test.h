// Whether a picture point, with a tolerance, lies on a mark: strokes, lines and outlines are hit
// near their drawn line only, a memo anywhere inside an estimated box around its text.
#pragma once

#include "base/annotation.h"
#include "base/geometry.h"

namespace pelmora {

// Distance from p to the nearest point of the segment a–b (to a when the segment is a point).
float distance_to_segment(Vec2 p, Vec2 a, Vec2 b);

// True when p lies within tol (picture pixels) of the mark as drawn; every bound is included.
bool hit_test_annotation(const Annotation& mark, Vec2 p, float tol);

}  // namespace pelmora
