// An ImGui context without a window for tests: a fixed display size, no ini file, a stand-in
// renderer that takes the font atlas's texture requests (so glyphs are made on demand as in the
// program) and input fed through ImGui's event queue, so the interface code can be run frame by
// frame exactly as in the program.
//
//   pelmora::testing::ImGuiHeadless gui;
//   gui.frame([&] { draw_status_bar(state, palette); });
//   gui.click({100, 800}, [&] { draw_status_bar(state, palette); });
//
// ImGui trickles fast input over frames (a press and a release queued together arrive in two
// frames), so the compound helpers below run one frame per step.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "imgui.h"
#include "imgui_internal.h"  // ImGuiWindow, for tests that look at a window

namespace pelmora::testing {

class ImGuiHeadless {
public:
    explicit ImGuiHeadless(ImVec2 display_size = ImVec2(1280.0f, 820.0f));
    ~ImGuiHeadless();
    ImGuiHeadless(const ImGuiHeadless&) = delete;
    ImGuiHeadless& operator=(const ImGuiHeadless&) = delete;

    ImGuiContext* context() const { return ctx_; }
    ImGuiIO& io() const;

    // One frame in two halves, for tests that look at state between NewFrame and Render.
    void begin_frame(float delta_seconds = 1.0f / 60.0f);
    void end_frame();  // Render(); the draw data stays readable until the next begin_frame
    bool in_frame() const { return in_frame_; }

    // begin_frame, body, end_frame.
    void frame(const std::function<void()>& body = {});
    // `count` frames with the same body.
    void run_frames(int count, const std::function<void()>& body = {});

    // Queued input, seen by the next frame.
    void mouse_move(ImVec2 pos);
    void mouse_button(ImGuiMouseButton button, bool down);
    void mouse_wheel(float wheel_x, float wheel_y);
    void key(ImGuiKey key, bool down);  // also ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ...
    void mods(ImGuiKeyChord mods, bool down);  // every ImGuiMod_* bit of the chord
    void type_text(const char* utf8);
    void focus(bool focused);

    // Compound steps, one frame each step:
    // move the pointer (frame), press (frame), release (frame).
    void click(ImVec2 pos, const std::function<void()>& body = {}, ImGuiMouseButton button = ImGuiMouseButton_Left);
    // move, press, release, press, release: a double click.
    void double_click(ImVec2 pos, const std::function<void()>& body = {},
                      ImGuiMouseButton button = ImGuiMouseButton_Left);
    // press at `from` (after moving there), move to `to` in `steps` frames, release there.
    void drag(ImVec2 from, ImVec2 to, const std::function<void()>& body = {}, int steps = 4,
              ImGuiMouseButton button = ImGuiMouseButton_Left);
    // modifiers and key down (frame), key and modifiers up (frame).
    void press_key(ImGuiKey key, ImGuiKeyChord mods = 0, const std::function<void()>& body = {});
    // the text arrives in one frame.
    void type(const char* utf8, const std::function<void()>& body = {});

    ImDrawData* draw_data() const;  // after end_frame, else nullptr
    // A window by its name (title with its ## id part), or nullptr when it does not exist.
    static ImGuiWindow* find_window(const char* name);
    // Whether the window was drawn (Begin called) in the last finished frame.
    bool window_shown(const char* name) const;
    // The centre of button `which` (from 0) of a row of plain buttons with these labels, side by
    // side from the start of the window's content, on a row whose middle is at `row_middle_y`.
    static ImVec2 button_in_row(const ImGuiWindow& window, std::initializer_list<const char*> labels, int which,
                                float row_middle_y);

private:
    ImGuiContext* ctx_ = nullptr;
    ImGuiContext* previous_ = nullptr;
    bool in_frame_ = false;
};

}  // namespace pelmora::testing
