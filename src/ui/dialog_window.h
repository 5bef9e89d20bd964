// The common frame of the program's dialog windows: a floating window with a title bar, centred
// on the main window, that cannot be moved, collapsed or resized and has no close button; it
// takes the size of its content unless a fixed size is given. Also the primary button look of
// a window's confirming button.
#pragma once

#include <optional>

#include "imgui.h"

namespace pelmora {

// Begins the window in the constructor and ends it in the destructor; lay out the body only
// while the value converts to true.
//
//   if (DialogWindow w("제목"); w) { ...body... }
class DialogWindow {
public:
    explicit DialogWindow(const char* title, std::optional<ImVec2> fixed_size = std::nullopt);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    explicit operator bool() const { return visible_; }

private:
    bool visible_ = false;
};

// The fill of a primary button, (20, 115, 230), and its label colour.
inline constexpr ImU32 kPrimaryButtonFill = IM_COL32(20, 115, 230, 255);
inline constexpr ImU32 kPrimaryButtonText = IM_COL32(255, 255, 255, 255);

// Vertical room of `points` between two items of a window's column, on top of the item spacing
// that still comes before the next item (an empty item of that height would add the spacing
// twice).
void add_space(float points);

// A button whose label is strong text in white on the given fill; true when it was clicked.
bool primary_button(const char* label, ImU32 fill = kPrimaryButtonFill, ImVec2 size = ImVec2(0.0f, 0.0f));

}  // namespace pelmora
