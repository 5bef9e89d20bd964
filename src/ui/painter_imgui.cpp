#include "ui/painter_imgui.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "imgui.h"
#include "ui/fonts.h"

namespace pelmora {
namespace {

ImU32 col(Color c) { return IM_COL32(c.r, c.g, c.b, c.a); }
ImVec2 v(Vec2 p) { return {p.x, p.y}; }

// One thick polyline of n points costs 4n vertices, and a single draw command can address only
// 65536 of them, so long paths go out in pieces that share their end points.
constexpr std::size_t kPolylineChunk = 8000;

// How far the path turns at point k: 1 - cos of the angle between its two segments (0 straight,
// 2 turning back); a point with an empty segment counts as the worst place to cut.
float turn_at(std::span<const Vec2> pts, std::size_t k) {
    const Vec2 a{pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y};
    const Vec2 b{pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y};
    const float la = std::sqrt(a.x * a.x + a.y * a.y), lb = std::sqrt(b.x * b.x + b.y * b.y);
    if (!(la > 0.0f && lb > 0.0f)) return 3.0f;
    return 1.0f - (a.x * b.x + a.y * b.y) / (la * lb);
}

}  // namespace

std::vector<std::size_t> polyline_cuts(std::span<const Vec2> pts, std::size_t max_points) {
    std::vector<std::size_t> cuts;
    if (max_points < 3) max_points = 3;
    std::size_t start = 0;
    while (pts.size() - start > max_points) {
        const std::size_t last = start + max_points - 1;  // the piece [start, last] is full
        std::size_t best = last;
        float best_turn = 4.0f;
        for (std::size_t k = last; k > start + max_points * 3 / 4; --k) {
            const float t = turn_at(pts, k);
            if (t < best_turn) {
                best_turn = t;
                best = k;
            }
        }
        cuts.push_back(best);
        start = best;
    }
    return cuts;
}

ImTextureID imgui_texture(TextureId id) { return static_cast<ImTextureID>(id); }

void ImGuiPainter::line(Vec2 a, Vec2 b, float width, Color color) { list_->AddLine(v(a), v(b), col(color), width); }

void ImGuiPainter::polyline(std::span<const Vec2> points, float width, Color color) {
    static_assert(sizeof(Vec2) == sizeof(ImVec2));
    if (points.size() < 2) return;
    auto piece = [&](std::size_t from, std::size_t to) {
        list_->AddPolyline(reinterpret_cast<const ImVec2*>(points.data() + from), static_cast<int>(to - from + 1),
                           col(color), ImDrawFlags_None, width);
    };
    std::size_t start = 0;
    for (std::size_t cut : polyline_cuts(points, kPolylineChunk)) {
        piece(start, cut);
        start = cut;
    }
    piece(start, points.size() - 1);
}

void ImGuiPainter::circle_filled(Vec2 centre, float radius, Color color) {
    list_->AddCircleFilled(v(centre), radius, col(color));
}

void ImGuiPainter::circle(Vec2 centre, float radius, float width, Color color) {
    list_->AddCircle(v(centre), radius, col(color), 0, width);
}

void ImGuiPainter::rect(ScreenRect r, float corner_radius, Color fill, Stroke stroke) {
    if (fill.a != 0) list_->AddRectFilled(v(r.min), v(r.max), col(fill), corner_radius);
    if (stroke.width > 0.0f && stroke.color.a != 0) {
        // Centred on the edges (ImDrawList::AddRect would move them half a pixel inwards).
        list_->PathRect(v(r.min), v(r.max), corner_radius);
        list_->PathStroke(col(stroke.color), ImDrawFlags_Closed, stroke.width);
    }
}

void ImGuiPainter::text(Vec2 at, TextAnchor anchor, float size, Color color, std::string_view utf8) {
    if (utf8.empty()) return;
    // The interface font at exactly this size: ImGui makes its glyphs at that size when first drawn.
    ImFont* font = ui_font();
    ImVec2 pos = v(at);
    if (anchor == TextAnchor::Centre) {
        const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0.0f, utf8.data(), utf8.data() + utf8.size());
        pos = {at.x - sz.x * 0.5f, at.y - sz.y * 0.5f};
    }
    list_->AddText(font, size, pos, col(color), utf8.data(), utf8.data() + utf8.size());
}

Vec2 ImGuiPainter::measure_text(float size, std::string_view utf8) {
    ImFont* font = ui_font();
    const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0.0f, utf8.data(), utf8.data() + utf8.size());
    return {sz.x, sz.y};
}

void ImGuiPainter::image(TextureId texture, ScreenRect r) {
    if (texture == 0) return;
    list_->AddImage(imgui_texture(texture), v(r.min), v(r.max));
}

void ImGuiPainter::push_clip(ScreenRect r) { list_->PushClipRect(v(r.min), v(r.max), true); }

void ImGuiPainter::pop_clip() { list_->PopClipRect(); }

}  // namespace pelmora
