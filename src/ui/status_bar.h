// The status bar along the bottom of the window: previous and next, the status text and, from
// the right edge leftwards, the maker's credit, the zoom buttons around the zoom percentage,
// the default-app, theme, fullscreen, actual-size and fit buttons, the file buttons and, while
// edits are unsaved, the write-back button and the unsaved-edits badge.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "ui/theme.h"

namespace pelmora {

inline constexpr Vec2 kStatusBarMargin{12.0f, 6.0f};

// The bar's whole height: one row of framed widgets `frame_height` high.
float status_bar_height(float frame_height);

// The bar's items: the right block's in the order they are laid out from the right edge, then
// the two paging buttons of the left part.
enum class StatusItem : std::uint8_t {
    Credit,
    CreditSeparator,
    ZoomIn,
    ZoomLabel,
    ZoomOut,
    DefaultApp,
    Theme,
    Fullscreen,
    ActualSize,
    Fit,
    FileManager,
    FileInfo,
    Rename,
    UnsavedSeparator,
    WriteBack,
    Badge,
    Previous,
    Next,
};
inline constexpr std::size_t kRightBlockItemCount = 16;

// What a clicked button (or the credit label) does; the application carries it out at once.
using StatusAction = std::function<void(StatusItem)>;

// Whether an item is shown: some only with a picture, the last three only with unsaved edits.
bool status_item_shown(StatusItem item, bool has_picture, bool unsaved);

// The room the status text keeps before the right block gives up items.
inline constexpr float kStatusTextRoom = 200.0f;
// Which of the shown items (with their widths) a block of `room` points leaves out: while the
// block is too wide, the fullscreen button, then the credit label with its separator, then the
// default-app button, then the file-manager button, then the two zoom buttons, then the
// write-back button, each of which the program offers elsewhere too.
struct RightBlockItem {
    StatusItem item;
    float width;
};
std::vector<StatusItem> right_block_left_out(std::span<const RightBlockItem> items, float room, float spacing);

// The texts of the bar.
std::string zoom_label_text(float zoom, bool fit_to_window);
const char* theme_button_text(bool dark_mode);  // the theme a click switches to
std::string credit_text();
std::string credit_hover_text();
// The status text on one line: every line break (and other control character) as a space.
std::string status_line_text(std::string_view status);
// The line as it fits in `room` points, as `width` measures texts: the line itself when it
// fits, else its longest start of whole characters (without the blanks it ends in) followed by
// "…". The bar shows the whole line as the hover text of a shortened one.
struct FittedStatus {
    std::string text;
    bool shortened = false;
};
FittedStatus fit_status_line(std::string_view line, float room, const std::function<float(std::string_view)>& width);
inline constexpr const char* kEllipsis = "…";

// Colours the bar takes from the palette.
struct StatusBarColors {
    Color accent;
    Color modified_fill;
    Color modified_text;
};

// The bar's body in its content rectangle (one row): the left part, then the right block.
void show_status_bar(const AppState& state, const StatusBarColors& colors, bool has_picture, const StatusAction& act);
// The bottom bar holding it.
void status_bar_panel(const ThemePalette& palette, const AppState& state, bool has_picture, const StatusAction& act);

}  // namespace pelmora
