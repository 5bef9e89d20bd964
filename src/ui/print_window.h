// The print settings window: the A4 options on the left (copies, orientation, size, centring,
// margins, grey and frame) and a live preview of the sheet on the right, drawn from the same page
// layout that the print job uses. It edits the print options in place, every frame.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "output/print_layout.h"
#include "ui/painter.h"

namespace pelmora {

inline constexpr const char* kPrintWindowTitle = "A4 인쇄 설정";
inline constexpr float kPrintWindowWidth = 660.0f;
inline constexpr float kPrintWindowHeight = 490.0f;
inline constexpr float kPreviewBoxWidth = 290.0f;
inline constexpr float kPreviewBoxHeight = 380.0f;

// Where the preview puts the sheet in its box: `scale` points per millimetre, the sheet centred,
// and the printable area and the picture at their layout places on it.
struct PrintPreviewGeometry {
    float scale = 0.0f;
    ScreenRect sheet;
    ScreenRect area;
    ScreenRect picture;
};
PrintPreviewGeometry print_preview_geometry(ScreenRect box, const PrintLayout& layout);

// The dashes along one side of a margin guide of length `length`: from t to min(t + 3, length)
// for t = 0, 5, 10, ... below the length.
std::vector<std::pair<float, float>> dash_spans(float length);

// Paints the preview box: its background, and with a layout the sheet's shadow, the sheet and
// its outline, the picture (texture 0 skips it) and its frame clipped to the printable area, and
// the dashed outline of the printable area.
void paint_print_preview(Painter& painter, ScreenRect box, const PrintLayout* layout, TextureId picture,
                         bool draw_border);

// "A4 세로 (210×297mm) · 1/1 페이지" or "A4 가로 (297×210mm) · 1/1 페이지".
std::string print_caption(bool portrait);
// The caption's colour: the theme's muted text, which reads on the window in both modes.
Color print_caption_color(bool dark);

// The window's answers in one frame, both false at its start.
struct PrintWindowResults {
    bool print_requested = false;
    bool cancel_requested = false;
};

// The window's body: the two columns. `escape_pressed` is Escape read from the frame's input,
// wherever the keyboard focus is.
void print_window(AppState& state, PrintWindowResults& results, bool escape_pressed);

// The window itself while `print_window_open` is set; what it answered.
PrintWindowResults show_print_window(AppState& state, bool escape_pressed);

}  // namespace pelmora
