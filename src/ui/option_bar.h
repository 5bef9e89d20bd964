// The tool option bar below the toolbar: the options of the current tool (crop ratio with apply
// and cancel, the shape kind, line widths, memo sizes, clone-stamp brush and softness, mosaic
// strength and brush) and the drawing colour. Every control writes its field of the state at
// once; the view reads the fields when it starts the next mark.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "ui/painter.h"
#include "ui/theme.h"

namespace pelmora {

inline constexpr Vec2 kOptionBarMargin{14.0f, 7.0f};

// Shown while pinned or while the tool is one of Pen to TextMemo (not for View and Eraser).
bool option_bar_shown(const AppState& state);

enum class OptionItemKind : std::uint8_t {
    StrongLabel,
    Label,
    CropRatioChoice,  // selected while `crop_ratio` is `choice`
    ShapeChoice,      // selected while `tool` is `choice`; a click sets `tool` and `last_shape`
    Preset,           // selected while |field - value| < tolerance; a click sets the field to `value`
    Slider,
    MosaicRadio,      // on `mosaic_level`
    Separator,
    ApplyCrop,        // the primary button, enabled while a crop selection is set
    CancelCrop,
    Swatch,           // one of the eight colours
    ColorButton,      // opens the colour picker on `color`
};

// The field a preset or a slider works on.
enum class SizeField : std::uint8_t { StrokeWidth, MemoFontSize, StampRadius, StampSoftness };
float& size_field(AppState& state, SizeField field);

struct OptionItem {
    OptionItemKind kind;
    const char* text = "";
    std::uint8_t choice = 0;  // the crop ratio, shape tool or mosaic level as a number
    SizeField field = SizeField::StrokeWidth;
    float value = 0.0f;       // a preset's value
    float tolerance = 0.0f;   // a preset's
    float min = 0.0f, max = 0.0f;  // a slider's range
    int decimals = 0;              // a slider's shown decimals
    Color color{0, 0, 0, 0};       // a swatch's colour; a strong label's own colour (alpha 0: the theme's)
};

// The items of the bar for a tool, left to right.
std::vector<OptionItem> option_bar_items(Tool tool);

// The eight swatch colours, in order.
std::span<const Color> swatch_colors();
// The colour picker's channels (0..1) as bytes, rounded, so a colour shown and not changed comes
// back as it was; values outside 0..1 (or not a number) are held to the range.
Color color_from_picker(const float rgba[4]);
bool preset_selected(float field, float value, float tolerance);
// The ring around a swatch: 2 points in blue when the colour is exactly the swatch's (all four
// channels), else 1 point in grey.
Stroke swatch_ring(Color current, Color swatch);

// Where each item stands in a content rectangle, laid out in wrapping rows (the current ImGui
// context measures the texts), and the height of the rows they take.
std::vector<ScreenRect> option_item_rects(const std::vector<OptionItem>& items, ScreenRect content,
                                          float* rows_height = nullptr);

// The items for the current tool, laid out and drawn; their clicks act at once.
void show_tool_options(AppState& state, GuiContext& gui);
// The bar below the toolbar holding them.
void tool_options_panel(AppState& state, GuiContext& gui, const ThemePalette& palette);

}  // namespace pelmora
