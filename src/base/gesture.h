// Pointer gestures of one interactive region, worked out from raw samples of the buttons, the
// pointer position and the time, one sample a frame:
//   press   - a button went down while the pointer was over the region;
//   drag    - the held button moved beyond the click distance, or was held beyond the click time
//             (the frame where that first happens is the drag start);
//   release - the button came up after a drag;
//   click   - the button came up without a drag having started;
//   double click - a click whose press followed the previous click's press of the same button
//             within the double-click time and distance (a third click starts a new pair).
// The tracker is a plain value; the same samples always give the same gestures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/geometry.h"

namespace pelmora {

enum class PointerButton : std::uint8_t { Primary = 0, Secondary = 1, Middle = 2 };
inline constexpr std::size_t kPointerButtonCount = 3;

struct GestureLimits {
    float click_distance = 6.0f;        // points moved before a held button drags
    double click_time = 0.8;            // seconds held before a still button drags
    double double_click_time = 0.30;    // seconds between the two presses of a double click
    float double_click_distance = 6.0f; // points between the two presses of a double click
};

// One frame of raw pointer input.
struct PointerSample {
    double time = 0.0;                 // seconds
    std::optional<Vec2> position;      // none while the pointer is not over the window
    std::array<bool, kPointerButtonCount> down{};
    bool hovered = false;              // the pointer is over the region, nothing in front of it
};

// What one button did in one frame.
struct ButtonGesture {
    bool down = false;            // held after a press on the region
    bool pressed = false;         // went down on the region in this frame
    bool drag_started = false;    // the held button became a drag in this frame
    bool dragging = false;        // a drag is in progress in this frame (its start frame included)
    bool released = false;        // came up in this frame after a drag
    bool clicked = false;         // came up in this frame without a drag
    bool double_clicked = false;  // that click was the second of a pair
    Vec2 press_position;          // where the press was (while down, and on its release or click)
};

struct PointerGestures {
    std::array<ButtonGesture, kPointerButtonCount> buttons{};
    std::optional<Vec2> position;  // the pointer now
    Vec2 delta;                    // movement since the previous frame (0 when unknown)
    bool hovered = false;

    const ButtonGesture& operator[](PointerButton b) const { return buttons[static_cast<std::size_t>(b)]; }
    bool any_dragging() const {
        for (const auto& b : buttons)
            if (b.dragging) return true;
        return false;
    }
};

class GestureTracker {
public:
    GestureTracker() = default;
    explicit GestureTracker(GestureLimits limits) : limits_(limits) {}

    // Feeds the sample of a new frame and returns the gestures of that frame.
    PointerGestures update(const PointerSample& sample);

private:
    struct ButtonState {
        bool was_down = false;  // down in the previous sample, wherever it went down
        bool held = false;      // pressed on the region and not yet released
        bool dragging = false;
        Vec2 press_position;
        double press_time = 0.0;
        // The last click's press, for pairing a double click.
        bool has_click = false;
        bool pairs = false;     // the current press may complete a double click
        Vec2 click_position;
        double click_time = 0.0;
    };

    GestureLimits limits_;
    std::array<ButtonState, kPointerButtonCount> buttons_{};
    std::optional<Vec2> last_position_;
};

}  // namespace pelmora
