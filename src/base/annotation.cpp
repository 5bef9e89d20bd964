/*
 * Decides whether two marks are equal by matching their kinds first and then comparing the fields
 * through the `same` overload for that kind.
 */
#include "base/annotation.h"

namespace pelmora {

namespace {

bool same(const FreehandMark& a, const FreehandMark& b) {
    return a.points == b.points && a.color == b.color && a.width == b.width;
}
template <typename Two>  // the kinds drawn between two points
bool same_two(const Two& a, const Two& b) {
    return a.start == b.start && a.end == b.end && a.color == b.color && a.width == b.width;
}
bool same(const LineMark& a, const LineMark& b) { return same_two(a, b); }
bool same(const RectMark& a, const RectMark& b) { return same_two(a, b); }
bool same(const EllipseMark& a, const EllipseMark& b) { return same_two(a, b); }
bool same(const ArrowMark& a, const ArrowMark& b) { return same_two(a, b); }
bool same(const MosaicMark& a, const MosaicMark& b) {
    return a.points == b.points && a.radius == b.radius && a.cell_size == b.cell_size;
}
// A field added to a mark must be added to its comparison too, or marks differing only there count
// as equal.
bool same(const StampMark& a, const StampMark& b) {
    return a.points == b.points && a.offset == b.offset && a.radius == b.radius && a.softness == b.softness;
}
bool same(const TextMemoMark& a, const TextMemoMark& b) {
    return a.text == b.text && a.position == b.position && a.color == b.color && a.font_size == b.font_size &&
           a.note_background == b.note_background;
}

}  // namespace

bool same_annotation(const Annotation& a, const Annotation& b) {
    // Makes the `std::get` below valid, which would throw if `b` held another kind.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            return same(x, std::get<T>(b));
        },
        a);
}

}  // namespace pelmora
