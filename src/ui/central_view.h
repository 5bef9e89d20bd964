// The central view: the empty screen without a picture; with one, the picture fitted or at the
// current zoom and pan, wheel zoom about the pointer, panning by drag, the tools' pointer input
// and the overlays. Everything that lasts between frames lives in AppState.
#pragma once

#include <optional>

#include "base/app_state.h"
#include "base/frame_input.h"
#include "base/gesture.h"
#include "ui/painter.h"
#include "ui/theme.h"

namespace pelmora {

// Zoom step of the + and - keys and of the wheel; the finer one while Ctrl is held.
inline constexpr float kZoomStep = 1.08f;
inline constexpr float kZoomStepFine = 1.025f;
inline constexpr float kMinZoom = 0.1f;
inline constexpr float kMaxZoom = 10.0f;

// Where the picture stands on screen in one frame, and the mappings between screen points and
// picture pixels.
struct ViewGeometry {
    ScreenRect view;     // the whole central area
    ScreenRect picture;  // the picture's rectangle on screen
    float scale = 1.0f;  // screen points per picture pixel (the zoom)
    float picture_w = 0.0f;
    float picture_h = 0.0f;

    // The picture point under a screen point, held to the picture's edges.
    Vec2 to_picture(Vec2 q) const;
    Vec2 to_screen(Vec2 p) const { return {picture.min.x + scale * p.x, picture.min.y + scale * p.y}; }
    // Edges count as inside.
    bool inside_picture(Vec2 q) const { return picture.contains(q); }
};

// The picture's rectangle: centred on the view's centre moved by `pan`, `zoom` points a pixel.
ViewGeometry view_geometry(ScreenRect view, Vec2 pan, float zoom, float picture_w, float picture_h);

// The zoom that fits the picture into the view without enlarging it; none while the view or the
// picture has no positive size (a minimised window keeps the last zoom).
std::optional<float> fit_zoom(Vec2 view_size, float picture_w, float picture_h);

// The zoom the picture is shown at in a frame whose view is `view_size`: the fit while the picture
// is fitted to the window (and the fit has a size to work with), else the state's zoom.
float frame_zoom(const AppState& state, Vec2 view_size);

// The factor of one wheel step: by the sign of the vertical wheel, or with Ctrl and no wheel by
// the direction of a pinch; none when there is nothing to do.
std::optional<float> wheel_zoom_factor(float wheel_y, bool ctrl, float pinch_factor);

// Applies a zoom step, held to 0.1..10, keeping the picture point under the pointer in place
// (about the picture's centre without a pointer over the view). Clears the fit.
void apply_zoom_step(AppState& state, float factor, ScreenRect view, std::optional<Vec2> pointer);

// Whether this frame's drags pan the picture with this tool.
bool drag_pans(Tool tool, const PointerGestures& pointer, bool memo_being_dragged);

// How far a panning drag moves the picture in this frame: the pointer's movement since the last
// frame, or in the frame the drag starts, its whole movement since the press.
Vec2 pan_movement(Tool tool, const PointerGestures& pointer);

// One frame of the view's input.
struct ViewFrame {
    ScreenRect area;            // the view's rectangle on screen
    bool dialog_open = false;   // a dialog window is open: the wheel and the pointer are ignored
    float wheel_y = 0.0f;       // the frame's raw vertical wheel (0 while Shift is held)
    float pinch_factor = 1.0f;  // a pinch in progress, else 1
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    PointerGestures pointer;    // the view region's gestures; `hovered` is "over the view"
    float pixels_per_point = 1.0f;  // screen pixels per point (the framebuffer's scale)
};

// One frame of the view, drawn through the painter. The empty screen's open button asks for
// the open dialog through the hold-back rule; its help button opens the help window.
void show_image_view(AppState& state, GuiContext& gui, Painter& painter, const ThemePalette& palette,
                     const ViewFrame& frame, bool& display_needs_rebuild);

// The central panel: an ImGui window over what the bars leave of the main viewport (the bars
// shrink its work area as side bars), behind every other window. Feeds the view's gesture
// tracker from ImGui's pointer state and the wheel and modifiers from the frame's input.
void draw_central_view(AppState& state, GuiContext& gui, const ThemePalette& palette, const FrameValues& values,
                       const FrameInput& input, bool& display_needs_rebuild);

}  // namespace pelmora
