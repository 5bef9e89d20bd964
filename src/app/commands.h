// The user-level operations that more than one control reaches: a key of the keyboard map, a
// toolbar cell or a status bar button each call the same function.
#pragma once

#include "base/app_state.h"
#include "base/gui_context.h"

namespace pelmora {

inline constexpr const char* kCropToolStatus = "자르기: 영역을 드래그한 뒤 Enter(또는 적용 버튼)를 누르세요.";
inline constexpr const char* kStampToolStatus = "도장 툴: 먼저 Alt + 클릭으로 복제할 기준점을 지정하세요.";

// Makes `tool` current. The view tool also drops the crop selection; the eraser leaves the
// option bar as it was; every other tool pins it. The crop tool always writes its hint, the
// clone stamp only while it has no source yet.
void choose_tool(AppState& state, Tool tool);
// The shape chosen last (U and the shapes cell).
void choose_last_shape(AppState& state);
void toggle_option_bar(AppState& state);

// Flips fullscreen and tells the window.
void toggle_fullscreen(AppState& state, GuiContext& gui);

// Zoom by a factor (or by its inverse), held to 0.1..10; fitting stops and the pan stays.
void zoom_in(AppState& state, float step);
void zoom_out(AppState& state, float step);
// Actual size, centred.
void zoom_actual_size(AppState& state);
// Fit to the window, centred; the view works the zoom out.
void zoom_to_fit(AppState& state);

// Flips the theme, has its style installed at the start of the next frame and writes the
// settings file at once.
void switch_theme(AppState& state);

}  // namespace pelmora
