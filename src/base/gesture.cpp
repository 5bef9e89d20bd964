/*
 * Turns each frame's pointer sample into gestures by running a small state machine for each
 * button. A press over the region takes hold of the button; while it stays down it can become a
 * drag, and coming up ends it as a release or a click. Held buttons, the last click and the last
 * position carry over between calls, so samples must arrive in time order.
 */
#include "base/gesture.h"

namespace pelmora {
namespace {

float distance_sq(Vec2 a, Vec2 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

PointerGestures GestureTracker::update(const PointerSample& sample) {
    PointerGestures out;
    out.position = sample.position;
    out.hovered = sample.hovered;
    // Without two known positions in a row the delta stays 0, so a pointer that comes back to the
    // window causes no jump.
    if (sample.position && last_position_)
        out.delta = {sample.position->x - last_position_->x, sample.position->y - last_position_->y};
    last_position_ = sample.position;

    for (std::size_t i = 0; i < kPointerButtonCount; ++i) {
        ButtonState& st = buttons_[i];
        ButtonGesture& g = out.buttons[i];
        const bool down = sample.down[i];
        const bool went_down = down && !st.was_down;
        st.was_down = down;

        if (!st.held) {
            // A press counts only when the button goes down over the region at a known position;
            // a button that came down elsewhere and moved in stays someone else's.
            if (!went_down || !sample.hovered || !sample.position) continue;
            st.held = true;
            st.dragging = false;
            st.press_position = *sample.position;
            st.press_time = sample.time;
            const float dd = limits_.double_click_distance;
            // Time runs from press to press: with the default limits, presses at 1.00 and 1.25 s
            // pair, however late the first came up.
            st.pairs = st.has_click && sample.time - st.click_time <= limits_.double_click_time &&
                       distance_sq(*sample.position, st.click_position) <= dd * dd;
            g.pressed = true;
        }

        g.press_position = st.press_position;
        if (down) {
            g.down = true;
            if (!st.dragging) {
                const float cd = limits_.click_distance;
                // Squared lengths avoid a root: at the default 6 points, a move of (3, 4) gives
                // 25, not above 36, and stays a click.
                const bool moved = sample.position && distance_sq(*sample.position, st.press_position) > cd * cd;
                const bool held_long = sample.time - st.press_time >= limits_.click_time;
                if (moved || held_long) {
                    st.dragging = true;
                    g.drag_started = true;
                }
            }
            g.dragging = st.dragging;
            continue;
        }

        // The button came up.
        st.held = false;
        if (st.dragging) {
            st.dragging = false;
            // A drag between two clicks keeps them from pairing.
            st.has_click = false;
            g.released = true;
            continue;
        }
        g.clicked = true;
        if (st.pairs) {
            g.double_clicked = true;
            st.has_click = false;  // a third click starts a new pair
        } else {
            st.has_click = true;
            st.click_position = st.press_position;
            st.click_time = st.press_time;
        }
    }
    return out;
}

}  // namespace pelmora
