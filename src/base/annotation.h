// The marks on a picture: one `Annotation` is one of eight kinds, in picture pixels.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/geometry.h"

namespace pelmora {

struct FreehandMark {  // kind 0: pen and highlighter
    std::vector<Vec2> points;
    Color color;
    float width = 1.0f;
};
struct LineMark {  // kind 1
    Vec2 start, end;
    Color color;
    float width = 1.0f;
};
struct RectMark {  // kind 2
    Vec2 start, end;
    Color color;
    float width = 1.0f;
};
struct EllipseMark {  // kind 3
    Vec2 start, end;
    Color color;
    float width = 1.0f;
};
struct ArrowMark {  // kind 4: start is the tail, end the tip
    Vec2 start, end;
    Color color;
    float width = 1.0f;
};
struct MosaicMark {  // kind 5: changes pixels of the display copy
    std::vector<Vec2> points;
    float radius = 1.0f;
    std::uint32_t cell_size = 18;
};
struct StampMark {  // kind 6: changes pixels of the display copy
    std::vector<Vec2> points;
    Vec2 offset;  // clone source minus destination
    float radius = 1.0f;
    float softness = 0.0f;
};
struct TextMemoMark {  // kind 7
    std::string text;  // UTF-8; line feeds split it into lines
    Vec2 position;     // top-left corner of the text block
    Color color;
    float font_size = 26.0f;
    bool note_background = true;
};

// The variant's index is the kind number used wherever a kind is stored or switched on.
using Annotation = std::variant<FreehandMark, LineMark, RectMark, EllipseMark, ArrowMark, MosaicMark,
                                StampMark, TextMemoMark>;

enum class AnnotationKind : std::uint8_t {
    Freehand = 0,
    Line = 1,
    Rect = 2,
    Ellipse = 3,
    Arrow = 4,
    Mosaic = 5,
    Stamp = 6,
    TextMemo = 7,
};

inline AnnotationKind kind_of(const Annotation& a) { return static_cast<AnnotationKind>(a.index()); }

// Mosaic and stamp marks change the pixels of the display copy; every other kind is painted
// over it.
inline bool changes_pixels(const Annotation& a) {
    const auto k = kind_of(a);
    return k == AnnotationKind::Mosaic || k == AnnotationKind::Stamp;
}

// True when the two marks are of the same kind with equal fields.
bool same_annotation(const Annotation& a, const Annotation& b);

}  // namespace pelmora
