// What the window delivered in one frame, gathered by the event loop before the frame runs:
// key presses (repeats included) by physical key, the modifier states, the close request, the
// first dropped item, the raw wheel and the input method's composition. Pointer position,
// buttons and committed text are read from the GUI library's own input state.
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pelmora {

// Physical keys by their position on a US layout, so letter shortcuts work the same under a
// Korean input method.
enum class Key : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F11,
    Equals,        // "=" and "+" (with Shift), also the keypad's plus
    Minus,         // "-", also the keypad's minus
    LeftBracket,
    RightBracket,
    Enter,         // also the keypad's Enter
    Escape,
    Space,
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    Count
};

struct FrameInput {
    std::bitset<static_cast<std::size_t>(Key::Count)> pressed;  // at least one press or repeat
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool close_requested = false;
    // The first item dropped onto the window in this frame, when it carried a path.
    std::optional<std::filesystem::path> dropped_path;
    // Vertical wheel of the frame before any smoothing (0 while Shift is held).
    float wheel_y = 0.0f;
    // Factor of a pinch in progress, else 1.
    float zoom_factor = 1.0f;
    // What the input method is composing for the text field that has the keyboard (a Hangul
    // syllable being built, UTF-8), empty when nothing is being composed. It is not part of the
    // field's text until the input method commits it.
    std::string composition;

    bool key(Key k) const { return pressed.test(static_cast<std::size_t>(k)); }
    void press(Key k) { pressed.set(static_cast<std::size_t>(k)); }
};

// Worked out once per frame, before the keyboard map, and used by the whole frame.
struct FrameValues {
    bool dialog_open = false;
    bool keyboard_busy = false;
    bool has_picture = false;
};

}  // namespace pelmora
