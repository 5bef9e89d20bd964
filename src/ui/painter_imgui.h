// The painter over an ImGui draw list.
#pragma once

#include <cstddef>
#include <vector>

#include "imgui.h"
#include "ui/painter.h"

namespace pelmora {

class ImGuiPainter final : public Painter {
public:
    explicit ImGuiPainter(ImDrawList* list) : list_(list) {}

    void line(Vec2 a, Vec2 b, float width, Color color) override;
    void polyline(std::span<const Vec2> points, float width, Color color) override;
    void circle_filled(Vec2 centre, float radius, Color color) override;
    void circle(Vec2 centre, float radius, float width, Color color) override;
    void rect(ScreenRect r, float corner_radius, Color fill, Stroke stroke) override;
    void text(Vec2 at, TextAnchor anchor, float size, Color color, std::string_view utf8) override;
    Vec2 measure_text(float size, std::string_view utf8) override;
    void image(TextureId texture, ScreenRect r) override;
    void push_clip(ScreenRect r) override;
    void pop_clip() override;

private:
    ImDrawList* list_;
};

// Where a long open path is cut into pieces of at most `max_points` points that one draw command
// can hold: the indices of the points that end one piece and start the next (each shared by
// both). Each cut lies where the path runs straightest within the last quarter of the piece, so
// the flat ends of the two pieces meet without a gap or an overlap.
std::vector<std::size_t> polyline_cuts(std::span<const Vec2> points, std::size_t max_points);

// The ImGui texture handle of one of the program's textures.
ImTextureID imgui_texture(TextureId id);

}  // namespace pelmora
