#include "ui/central_view.h"

#include <string>

#include "base/maker.h"
#include "base/numeric.h"
#include "document/loader.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "ui/icons.h"
#include "ui/painter_imgui.h"
#include "ui/pending_action.h"
#include "ui/view_tools.h"

namespace pelmora {
namespace {

constexpr Color kNoFill{0, 0, 0, 0};

// The nearest f32 to 1/1.08 and to 1/1.025.
constexpr float kZoomOutStep = 0.9259259f;
constexpr float kZoomOutStepFine = 0.97560978f;

void paint_picture(Painter& p, const ViewGeometry& g, TextureId texture) {
    p.rect(g.picture.grown(3.0f).moved({0.0f, 4.0f}), 4.0f, Color{0, 0, 0, 75}, {});
    p.rect(g.picture.grown(1.0f), 2.0f, Color{255, 255, 255, 18}, {});
    p.image(texture, g.picture);
}

// A button of the empty screen: hover fill, and a primary click that both went down and came
// up on it.
bool card_button(Painter& p, const PointerGestures& pointer, ScreenRect r, Color fill, Color hover_fill,
                 Stroke outline, const char* label, Color text) {
    const bool over = pointer.hovered && pointer.position && r.contains(*pointer.position);
    p.rect(r, 8.0f, over ? hover_fill : fill, outline);
    p.text(r.centre(), TextAnchor::Centre, 13.0f, text, label);
    const ButtonGesture& primary = pointer[PointerButton::Primary];
    return primary.clicked && over && r.contains(primary.press_position);
}

void show_empty_screen(AppState& s, GuiContext& gui, Painter& p, const ThemePalette& palette, const ViewFrame& f) {
    const Vec2 c = f.area.centre();
    const ScreenRect card = rect_around(c, 210.0f, 110.0f);
    const float top = card.min.y, bottom = card.max.y;

    p.rect(card.moved({0.0f, 6.0f}), 14.0f, Color{0, 0, 0, 70}, {});
    p.rect(card, 14.0f, palette.card_fill, {});
    p.rect(card, 14.0f, kNoFill, {1.5f, {72, 82, 102, 255}});
    paint_icon(p, Icon::Open, rect_around({c.x, top + 52.0f}, 19.0f, 19.0f), {96, 165, 250, 255});
    p.text({c.x, top + 98.0f}, TextAnchor::Centre, 16.0f, {241, 245, 249, 255}, "사진을 여기에 끌어다 놓으세요");
    const std::string product = std::string("모아빛 이미지 뷰어  ·  ") + kMakerName + " (" + kMakerEmail + ")";
    p.text({c.x, top + 124.0f}, TextAnchor::Centre, 12.0f, {148, 163, 184, 255}, product);

    const ScreenRect open{{c.x - 166.0f, bottom - 59.0f}, {c.x - 6.0f, bottom - 25.0f}};
    const ScreenRect help{{c.x + 11.0f, bottom - 59.0f}, {c.x + 161.0f, bottom - 25.0f}};
    const bool open_clicked = card_button(p, f.pointer, open, {37, 99, 235, 255}, {59, 130, 246, 255}, {},
                                          "파일 열기 (Ctrl+O)", {255, 255, 255, 255});
    const bool help_clicked = card_button(p, f.pointer, help, {52, 59, 74, 255}, {65, 74, 92, 255},
                                          {1.0f, {95, 108, 132, 255}}, "사용 설명서 (F1)", {226, 232, 240, 255});
    // Both work whether or not a dialog window is open.
    if (open_clicked) request_action(s, gui, OpenDialogAction{});
    if (help_clicked) s.help_open = true;
}

}  // namespace

Vec2 ViewGeometry::to_picture(Vec2 q) const {
    const Vec2 p{(q.x - picture.min.x) / scale, (q.y - picture.min.y) / scale};
    return {nan_clamp(p.x, 0.0f, picture_w), nan_clamp(p.y, 0.0f, picture_h)};
}

ViewGeometry view_geometry(ScreenRect view, Vec2 pan, float zoom, float picture_w, float picture_h) {
    const Vec2 c = view.centre();
    const Vec2 centre{c.x + pan.x, c.y + pan.y};
    ViewGeometry g;
    g.view = view;
    g.picture = rect_around(centre, picture_w * zoom * 0.5f, picture_h * zoom * 0.5f);
    g.scale = zoom;
    g.picture_w = picture_w;
    g.picture_h = picture_h;
    return g;
}

std::optional<float> fit_zoom(Vec2 view_size, float w, float h) {
    // Written so that a not-a-number size also fails.
    if (!(view_size.x > 0.0f && view_size.y > 0.0f && w > 0.0f && h > 0.0f)) return std::nullopt;
    return nan_min(nan_min(view_size.x / w, view_size.y / h), 1.0f);
}

float frame_zoom(const AppState& s, Vec2 view_size) {
    if (!s.fit_to_window || !s.current_image) return s.zoom;
    return fit_zoom(view_size, static_cast<float>(s.current_image->width), static_cast<float>(s.current_image->height))
        .value_or(s.zoom);
}

std::optional<float> wheel_zoom_factor(float wheel_y, bool ctrl, float pinch) {
    if (wheel_y > 0.0f) return ctrl ? kZoomStepFine : kZoomStep;
    if (wheel_y < 0.0f) return ctrl ? kZoomOutStepFine : kZoomOutStep;
    if (ctrl && std::fabs(pinch - 1.0f) > 0.0001f) return pinch > 1.0f ? kZoomStepFine : kZoomOutStepFine;
    return std::nullopt;
}

void apply_zoom_step(AppState& s, float factor, ScreenRect view, std::optional<Vec2> pointer) {
    const float old_zoom = s.zoom;
    const float new_zoom = nan_clamp(factor * old_zoom, kMinZoom, kMaxZoom);
    s.zoom = new_zoom;
    s.fit_to_window = false;
    if (!pointer) return;
    const float k = new_zoom / nan_max(old_zoom, 0.0001f) - 1.0f;
    const Vec2 c{view.centre().x + s.pan.x, view.centre().y + s.pan.y};
    s.pan = {s.pan.x - k * (pointer->x - c.x), s.pan.y - k * (pointer->y - c.y)};
}

namespace {

// Whether a drag of this button pans the picture with this tool: every button with the view
// tool, none with the memo tool and the eraser, the middle and secondary buttons with the others.
bool button_pans(Tool tool, PointerButton button) {
    switch (tool) {
        case Tool::View: return true;
        case Tool::TextMemo:
        case Tool::Eraser: return false;
        default: return button != PointerButton::Primary;
    }
}

}  // namespace

bool drag_pans(Tool tool, const PointerGestures& pointer, bool memo_being_dragged) {
    if (tool == Tool::View && memo_being_dragged) return false;
    for (std::size_t i = 0; i < kPointerButtonCount; ++i) {
        const auto button = static_cast<PointerButton>(i);
        if (button_pans(tool, button) && pointer[button].dragging) return true;
    }
    return false;
}

Vec2 pan_movement(Tool tool, const PointerGestures& pointer) {
    // In the frame a drag starts, the pointer has moved from the press by the click distance or
    // more, in frames that did not pan yet: the picture catches up with the whole movement, so
    // the point pressed stays under the pointer.
    for (std::size_t i = 0; i < kPointerButtonCount; ++i) {
        const auto button = static_cast<PointerButton>(i);
        const ButtonGesture& b = pointer[button];
        if (button_pans(tool, button) && b.drag_started && pointer.position)
            return {pointer.position->x - b.press_position.x, pointer.position->y - b.press_position.y};
    }
    return pointer.delta;
}

void show_image_view(AppState& s, GuiContext& gui, Painter& p, const ThemePalette& palette, const ViewFrame& f,
                     bool& display_needs_rebuild) {
    p.rect(f.area, 0.0f, palette.canvas_fill, {});
    if (!s.current_image) {
        show_empty_screen(s, gui, p, palette, f);
        return;
    }
    const float w = static_cast<float>(s.current_image->width);
    const float h = static_cast<float>(s.current_image->height);

    // The fit follows the view, also while a dialog is open.
    s.zoom = frame_zoom(s, {f.area.width(), f.area.height()});
    if (!f.dialog_open) {
        if (auto factor = wheel_zoom_factor(f.wheel_y, f.ctrl, f.pinch_factor)) {
            const bool over = f.pointer.hovered && f.pointer.position;
            apply_zoom_step(s, *factor, f.area, over ? f.pointer.position : std::nullopt);
        }
    }

    // The picture stands where zoom and pan put it now; this frame's drags show from the next.
    const ViewGeometry g = view_geometry(f.area, s.pan, s.zoom, w, h);
    if (!f.dialog_open) {
        // A press that grabs a memo drags the memo from its first frame on, not the picture.
        if (drag_pans(s.tool, f.pointer, s.memo_drag.has_value() || press_grabs_memo(s, g, f))) {
            const Vec2 d = pan_movement(s.tool, f.pointer);
            s.pan = {s.pan.x + d.x, s.pan.y + d.y};
            s.fit_to_window = false;
        }
        handle_view_input(s, g, f, display_needs_rebuild);
    }

    // A texture scaled down for the first look gives way to the whole picture once it is drawn
    // larger than that texture.
    upgrade_texture_for_zoom(s, gui, g.picture.width() * f.pixels_per_point, g.picture.height() * f.pixels_per_point);
    if (!s.current_image) return;  // its whole picture, waited for there, could not be decoded
    paint_picture(p, g, s.current_image->texture.id());
    paint_view_overlays(s, p, g, f);
}

void draw_central_view(AppState& s, GuiContext& gui, const ThemePalette& palette, const FrameValues& values,
                       const FrameInput& input, bool& display_needs_rebuild) {
    const ImGuiIO& io = ImGui::GetIO();
    auto* viewport = static_cast<ImGuiViewportP*>(ImGui::GetMainViewport());
    const ImRect work = viewport->GetBuildWorkRect();
    const ScreenRect area{{work.Min.x, work.Min.y}, {work.Max.x, work.Max.y}};

    PointerSample sample;
    sample.time = ImGui::GetTime();
    if (ImGui::IsMousePosValid()) sample.position = Vec2{io.MousePos.x, io.MousePos.y};
    for (std::size_t b = 0; b < kPointerButtonCount; ++b) sample.down[b] = io.MouseDown[b];

    // Without room (a window squeezed by its bars) there is nothing to show or touch; the
    // tracker still sees the buttons so a release is not lost.
    if (!(area.width() >= 1.0f && area.height() >= 1.0f)) {
        s.view_gestures.update(sample);
        return;
    }

    ImGui::SetNextWindowPos(work.Min);
    ImGui::SetNextWindowSize(work.GetSize());
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                       ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                                       ImGuiWindowFlags_NoBackground;
    ImGui::Begin("##central_view", nullptr, flags);
    ImGui::PopStyleVar(3);
    // Behind the bars and every dialog window, whatever was opened first.
    if (ImGui::IsWindowAppearing()) ImGui::BringWindowToDisplayBack(ImGui::GetCurrentWindow());

    ImGui::SetCursorScreenPos(work.Min);
    ImGui::InvisibleButton("##view", work.GetSize(),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    sample.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);

    ViewFrame frame;
    frame.area = area;
    frame.dialog_open = values.dialog_open;
    frame.wheel_y = input.wheel_y;
    frame.pinch_factor = input.zoom_factor;
    frame.ctrl = input.ctrl;
    frame.shift = input.shift;
    frame.alt = input.alt;
    frame.pointer = s.view_gestures.update(sample);
    frame.pixels_per_point = io.DisplayFramebufferScale.x > 0.0f ? io.DisplayFramebufferScale.x : 1.0f;

    ImGuiPainter painter(ImGui::GetWindowDrawList());
    show_image_view(s, gui, painter, palette, frame, display_needs_rebuild);
    ImGui::End();
}

}  // namespace pelmora
