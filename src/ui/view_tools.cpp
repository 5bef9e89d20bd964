#include "ui/view_tools.h"

#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include "base/numeric.h"
#include "document/crop_rotate.h"
#include "document/edit_history.h"
#include "document/hit_test.h"

namespace pelmora {
namespace {

// A new stroke point is kept only this far (squared, picture pixels) from the last kept one.
constexpr float kMinPointSpacingSq = 2.0f;
constexpr std::uint8_t kHighlighterAlpha = 95;

// The primary button's part of the frame, in the terms the tools speak of.
struct ToolPointer {
    bool press = false;         // a drag started this frame
    bool drag = false;          // a drag is going on (its start frame included)
    bool release = false;       // the drag ended this frame
    bool click = false;         // a click ended this frame
    bool double_click = false;  // ...and it completed a double click
    bool down = false;
    // Where the frame acts: the pointer, or in the frame a drag starts, where the button went
    // down (a drag is recognised only once the pointer has moved the click distance, and what it
    // makes starts at the press all the same; the same frame then extends it to the pointer).
    std::optional<Vec2> position;
    std::optional<Vec2> pointer;  // the pointer now
};

ToolPointer tool_pointer(const ViewFrame& f) {
    const ButtonGesture& b = f.pointer[PointerButton::Primary];
    ToolPointer t;
    t.press = b.drag_started && b.down;
    t.drag = b.dragging && b.down;
    t.release = b.released;
    t.click = b.clicked;
    t.double_click = b.clicked && b.double_clicked;
    t.down = b.down;
    t.pointer = f.pointer.position;
    t.position = t.press ? std::optional<Vec2>(b.press_position) : t.pointer;
    return t;
}

float distance_sq(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

void append_spaced(std::vector<Vec2>& points, Vec2 q) {
    if (points.empty() || distance_sq(points.back(), q) >= kMinPointSpacingSq) points.push_back(q);
}

Color opaque(Color c, std::uint8_t alpha = 255) { return {c.r, c.g, c.b, alpha}; }

// Where the frame acts on the picture (`ToolPointer::position`), when that is known and inside
// (edges included).
std::optional<Vec2> inside_point(const ViewGeometry& g, const ToolPointer& t) {
    if (!t.position || !g.inside_picture(*t.position)) return std::nullopt;
    return g.to_picture(*t.position);
}

bool is_drawing_tool(Tool tool) {
    switch (tool) {
        case Tool::Pen:
        case Tool::Line:
        case Tool::Highlighter:
        case Tool::Rect:
        case Tool::Ellipse:
        case Tool::Arrow:
        case Tool::Mosaic:
            return true;
        default:
            return false;
    }
}

Annotation new_drawing(const AppState& s, Vec2 p, const PressSizes& z) {
    const Color c = opaque(s.color);
    switch (s.tool) {
        case Tool::Pen: return FreehandMark{{p}, c, z.stroke_width};
        case Tool::Highlighter: return FreehandMark{{p}, opaque(s.color, kHighlighterAlpha), z.highlighter_width};
        case Tool::Line: return LineMark{p, p, c, z.stroke_width};
        case Tool::Rect: return RectMark{p, p, c, z.stroke_width};
        case Tool::Ellipse: return EllipseMark{p, p, c, z.stroke_width};
        case Tool::Arrow: return ArrowMark{p, p, c, z.stroke_width};
        default: return MosaicMark{{p}, z.mosaic_radius, mosaic_cell_size(s.mosaic_level)};
    }
}

// One drag frame of the mark in progress, with the pointer's (clamped) picture point q.
void extend_mark(Annotation& mark, Vec2 q, bool shift) {
    auto snapped = [&](Vec2 start) {
        if (!shift) return q;
        return std::fabs(q.x - start.x) >= std::fabs(q.y - start.y) ? Vec2{q.x, start.y} : Vec2{start.x, q.y};
    };
    std::visit(
        [&](auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, FreehandMark> || std::is_same_v<T, MosaicMark> ||
                          std::is_same_v<T, StampMark>) {
                // A stamp stroke continues only from its first dab.
                if (std::is_same_v<T, StampMark> && m.points.empty()) return;
                append_spaced(m.points, q);
            } else if constexpr (std::is_same_v<T, LineMark> || std::is_same_v<T, ArrowMark>) {
                m.end = snapped(m.start);
            } else if constexpr (std::is_same_v<T, RectMark> || std::is_same_v<T, EllipseMark>) {
                m.end = q;
            }
        },
        mark);
}

void finish_mark(AppState& s, bool& rebuild) {
    if (!s.active_edit) return;
    Annotation mark = std::move(*s.active_edit);
    s.active_edit.reset();
    if (push_edit(s, std::move(mark))) rebuild = true;
}

void drawing_input(AppState& s, const ViewGeometry& g, const ViewFrame& f, const ToolPointer& t,
                   const PressSizes& z) {
    if (t.press) {
        if (auto p = inside_point(g, t)) s.active_edit = new_drawing(s, *p, z);
    }
    if (t.drag && s.active_edit && t.pointer) extend_mark(*s.active_edit, g.to_picture(*t.pointer), f.shift);
}

void crop_input(AppState& s, const ViewGeometry& g, const ToolPointer& t) {
    if (t.press && t.position) {
        const Vec2 p = g.to_picture(*t.position);
        s.crop_selection = CropSelection{p, p};
        s.crop_dragging = true;
    }
    if (t.drag && s.crop_dragging && s.crop_selection && t.pointer) {
        const Vec2 q = g.to_picture(*t.pointer);
        s.crop_selection->end = constrain_crop_ratio(s.crop_selection->start, q, s.crop_ratio, g.picture_w, g.picture_h);
    }
    if (t.release) s.crop_dragging = false;
}

std::string whole_pixels(float v) { return std::to_string(round_to<long long>(v)); }

void stamp_input(AppState& s, const ViewGeometry& g, const ViewFrame& f, const ToolPointer& t, const PressSizes& z,
                 bool& rebuild) {
    const std::optional<Vec2> p = inside_point(g, t);
    if (f.alt) {
        if ((t.click || t.press) && p) {
            s.stamp_source = *p;
            s.status = "도장 기준점 설정됨 (" + whole_pixels(p->x) + ", " + whole_pixels(p->y) +
                       ") — 이제 복제할 영역을 드래그하세요.";
        }
    } else if ((t.press || t.click) && p) {
        if (!s.stamp_source) {
            s.status = "먼저 Alt + 클릭으로 복제할 원본 위치(기준점)를 지정하세요.";
        } else {
            const Vec2 offset{s.stamp_source->x - p->x, s.stamp_source->y - p->y};
            StampMark dab{{*p}, offset, z.stamp_radius, s.stamp_softness};
            if (t.press) {
                s.active_edit = std::move(dab);
            } else if (push_edit(s, std::move(dab))) {
                rebuild = true;
            }
        }
    }
    // A stroke that was started goes on and ends whatever Alt does meanwhile.
    if (t.drag && s.active_edit && t.pointer) extend_mark(*s.active_edit, g.to_picture(*t.pointer), false);
}

// The press that grabs a memo and the drag that moves it, for the view and memo tools.
void memo_drag_input(AppState& s, const ViewGeometry& g, const ToolPointer& t, const PressSizes& z) {
    if (t.press) {
        s.memo_drag.reset();
        if (auto p = inside_point(g, t)) {
            if (auto i = find_memo_at(s.edits, *p, z.memo_tolerance)) {
                const Vec2 at = std::get<TextMemoMark>(s.edits[*i]).position;
                s.memo_drag = MemoDrag{*i, {at.x - p->x, at.y - p->y}};
            }
        }
    }
    if (s.memo_drag && t.drag && t.pointer) {
        const Vec2 q = g.to_picture(*t.pointer);
        const MemoDrag& d = *s.memo_drag;
        // The memo may have gone meanwhile (undo during the drag): then nothing moves.
        if (d.index < s.edits.size()) {
            if (auto* memo = std::get_if<TextMemoMark>(&s.edits[d.index])) {
                memo->position = {nan_clamp(d.grab_offset.x + q.x, 0.0f, g.picture_w),
                                  nan_clamp(d.grab_offset.y + q.y, 0.0f, g.picture_h)};
            }
        }
    }
    if (t.release) s.memo_drag.reset();
}

MemoEditor edit_memo(const AppState& s, std::size_t index) {
    const auto& memo = std::get<TextMemoMark>(s.edits[index]);
    return MemoEditor{MemoEditorEdit{index}, memo.text, memo.position, memo.note_background};
}

void view_input(AppState& s, const ViewGeometry& g, const ToolPointer& t, const PressSizes& z) {
    memo_drag_input(s, g, t, z);
    if (!t.double_click) return;
    if (auto p = inside_point(g, t)) {
        if (auto i = find_memo_at(s.edits, *p, z.memo_tolerance)) {
            s.memo_editor = edit_memo(s, *i);
            return;
        }
    }
    s.whole_image_selected = !s.whole_image_selected;
    if (s.whole_image_selected) s.status = "사진 전체 선택됨 — Ctrl+C로 복사 후 포토샵에 Ctrl+V 하세요.";
}

void memo_tool_input(AppState& s, const ViewGeometry& g, const ToolPointer& t, const PressSizes& z) {
    memo_drag_input(s, g, t, z);
    if (s.memo_drag || !t.click) return;
    const std::optional<Vec2> p = inside_point(g, t);
    if (!p) return;
    const std::optional<std::size_t> hit = find_memo_at(s.edits, *p, z.memo_tolerance);
    if (t.double_click) {
        if (hit) s.memo_editor = edit_memo(s, *hit);
        return;
    }
    // A click on a memo belongs to that memo (its drag or its double click), never a new one.
    if (!hit) s.memo_editor = MemoEditor{MemoEditorNew{}, std::string(), *p, true};
}

void eraser_input(AppState& s, const ViewGeometry& g, const ToolPointer& t, const PressSizes& z, bool& rebuild) {
    if (!(t.click || t.drag) || s.edits.empty()) return;
    const std::optional<Vec2> p = inside_point(g, t);
    if (!p) return;
    for (std::size_t i = s.edits.size(); i-- > 0;) {
        if (hit_test_annotation(s.edits[i], *p, z.eraser_tolerance)) {
            if (erase_edit(s, i)) rebuild = true;
            return;  // one mark a frame, the newest under the pointer
        }
    }
}

}  // namespace

PressSizes press_sizes(const AppState& s, float scale) {
    PressSizes z;
    z.stroke_width = nan_max(s.stroke_width / scale, 1.0f);
    z.highlighter_width = nan_max(12.0f / scale, 3.5f * z.stroke_width);
    z.mosaic_radius = nan_max(14.0f / scale, 2.5f * z.stroke_width);
    z.stamp_radius = nan_max(s.stamp_radius / scale, 3.0f);
    z.memo_tolerance = nan_max(10.0f / scale, 6.0f);
    z.eraser_tolerance = nan_max(14.0f / scale, 6.0f);
    return z;
}

std::optional<std::size_t> find_memo_at(const std::vector<Annotation>& edits, Vec2 p, float tolerance) {
    for (std::size_t i = edits.size(); i-- > 0;) {
        if (std::holds_alternative<TextMemoMark>(edits[i]) && hit_test_annotation(edits[i], p, tolerance)) return i;
    }
    return std::nullopt;
}

bool press_grabs_memo(const AppState& s, const ViewGeometry& g, const ViewFrame& f) {
    if (s.tool != Tool::View || !(g.scale > 0.0f)) return false;
    const ToolPointer t = tool_pointer(f);
    if (!t.press) return false;
    const std::optional<Vec2> p = inside_point(g, t);
    return p && find_memo_at(s.edits, *p, press_sizes(s, g.scale).memo_tolerance).has_value();
}

void handle_view_input(AppState& s, const ViewGeometry& g, const ViewFrame& f, bool& display_needs_rebuild) {
    // Every size below is divided by the scale; a view that has no positive scale takes no input.
    if (!(g.scale > 0.0f) || !std::isfinite(g.scale)) return;
    const ToolPointer t = tool_pointer(f);
    const PressSizes z = press_sizes(s, g.scale);

    if (is_drawing_tool(s.tool)) {
        drawing_input(s, g, f, t, z);
    } else {
        switch (s.tool) {
            case Tool::Crop: crop_input(s, g, t); break;
            case Tool::Stamp: stamp_input(s, g, f, t, z, display_needs_rebuild); break;
            case Tool::View: view_input(s, g, t, z); break;
            case Tool::TextMemo: memo_tool_input(s, g, t, z); break;
            case Tool::Eraser: eraser_input(s, g, t, z, display_needs_rebuild); break;
            default: break;
        }
    }

    // The end of the drag finishes the mark in progress.
    if (t.release && (is_drawing_tool(s.tool) || s.tool == Tool::Stamp)) finish_mark(s, display_needs_rebuild);
    // A drag lasts only while the button is held: a release that was not seen (a dialog was
    // open at the time) must not leave a memo or the crop selection stuck to the pointer.
    if (!t.down) {
        s.memo_drag.reset();
        s.crop_dragging = false;
    }
}

}  // namespace pelmora
