// The toolbar along the top of the window: 22 cells (icon, label, shortcut badge) in five
// groups split by thin lines, laid out in a row that wraps in a narrow window. A cell switches
// the tool, flips a view flag or runs an operation; its enabled and selected looks come from the
// state just before it is drawn, and its click is carried out right after it, so the cells
// drawn after it already show the change.
#pragma once

#include <functional>
#include <optional>
#include <span>

#include "base/app_state.h"
#include "ui/icons.h"
#include "ui/painter.h"
#include "ui/theme.h"
#include "ui/wrap_row.h"

namespace pelmora {

inline constexpr float kToolCellWidth = 53.0f;
inline constexpr float kToolCellHeight = 62.0f;
inline constexpr float kToolSeparatorWidth = 9.0f;
inline constexpr float kToolSeparatorHeight = 44.0f;
inline constexpr Vec2 kToolbarSpacing{2.5f, 4.0f};
inline constexpr Vec2 kToolbarMargin{12.0f, 6.0f};

// The toolbar's whole height in a window `window_width` points wide (its rows wrap).
float toolbar_height(float window_width);

// The fixed texts of a cell; the cell's icon is its place in the row.
struct ToolbarCell {
    Icon icon;
    const char* label;
    const char* badge;
    const char* hover;
};
std::span<const ToolbarCell> toolbar_cells();
// A thin line follows the cells of these icons: Print, Reset, RotateRight and Eraser.
bool separator_follows(Icon icon);

struct CellLook {
    bool enabled = false;
    bool selected = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};
CellLook toolbar_cell_look(Icon icon, const AppState& state, bool has_picture);

// The colours of a cell in its state; no background or badge box where none is drawn.
struct ToolButtonColors {
    std::optional<Color> background;
    Color ink;  // icon and label
    Color badge_text;
    std::optional<Color> badge_box;
};
ToolButtonColors tool_button_colors(const ThemePalette& palette, bool enabled, bool selected, bool hovered);

// Paints one cell in its rectangle (53 x 62).
void paint_tool_button(Painter& painter, ScreenRect cell, const ThemePalette& palette, Icon icon, const char* label,
                       const char* badge, bool selected, bool enabled, bool hovered);

// The height of the toolbar's rows in a content width.
float toolbar_rows_height(float content_width);

struct CellInteraction {
    bool hovered = false;
    bool clicked = false;
};
// One cell at the row's next place: a click area that shows the hover text, painted by its state.
CellInteraction tool_button(WrapRow& row, const ThemePalette& palette, Icon icon, const char* label, const char* badge,
                            bool selected, bool enabled, const char* hover);

// What a clicked, enabled cell does; the application carries it out at once.
using ToolbarAction = std::function<void(Icon)>;

// The cells and separators in order; a click on an enabled cell runs `act` before the next cell.
void show_toolbar(WrapRow& row, const ThemePalette& palette, const AppState& state, bool has_picture,
                  const ToolbarAction& act);
// The top bar holding the toolbar.
void toolbar_panel(const ThemePalette& palette, const AppState& state, bool has_picture, const ToolbarAction& act);

}  // namespace pelmora
