/*
 * Runs Dear ImGui without a window or renderer, so tests can drive real panels. Each instance owns
 * a context, and a frame is begun, filled by the caller's body, rendered, and its texture requests
 * answered. Input calls only queue events, which ImGui takes in when the next frame begins; the
 * helpers for clicks, drags and keys therefore alternate events with whole frames.
 */
#include "support/imgui_headless.h"

#include <cstdint>

#include "imgui_internal.h"

namespace pelmora::testing {

ImGuiHeadless::ImGuiHeadless(ImVec2 display_size) {
    // Kept so the destructor can make it current again, which lets instances nest when they are
    // destroyed in reverse order.
    previous_ = ImGui::GetCurrentContext();
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display_size;
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // With no ini file, window positions are neither loaded nor saved, so one test's layout cannot
    // reach another.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendPlatformName = "headless";
    io.BackendRendererName = "headless";
    // With this flag ImGui hands texture work over as requests, which settle_textures has to
    // answer after each frame.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
}

ImGuiHeadless::~ImGuiHeadless() {
    ImGui::SetCurrentContext(ctx_);
    // A frame left open, for example by a test that stopped halfway, is closed before its context
    // is destroyed.
    if (in_frame_) ImGui::EndFrame();
    ImGui::DestroyContext(ctx_);
    ImGui::SetCurrentContext(previous_ != ctx_ ? previous_ : nullptr);
}

ImGuiIO& ImGuiHeadless::io() const {
    ImGui::SetCurrentContext(ctx_);
    return ImGui::GetIO();
}

namespace {

// Answers the texture requests of the frame just rendered as a renderer would, with ids far above
// those the tests' own textures get.
void settle_textures() {
    // Being static, the counter runs on across instances, so two contexts do not get the same id.
    static ImTextureID next_id = 0xF0000000u;
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
        if (tex->Status == ImTextureStatus_WantCreate) {
            tex->SetTexID(next_id++);
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantUpdates) {
            tex->SetStatus(ImTextureStatus_OK);
        } else if (tex->Status == ImTextureStatus_WantDestroy && tex->UnusedFrames > 0) {
            tex->SetTexID(ImTextureID_Invalid);
            tex->SetStatus(ImTextureStatus_Destroyed);
        }
    }
}

}  // namespace

void ImGuiHeadless::begin_frame(float delta_seconds) {
    ImGui::SetCurrentContext(ctx_);
    // A second begin closes the open frame first, so NewFrame is not called twice in a row.
    if (in_frame_) end_frame();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui needs time to move forward, so a zero or negative step becomes 1/60 second.
    io.DeltaTime = delta_seconds > 0.0f ? delta_seconds : 1.0f / 60.0f;
    ImGui::NewFrame();
    in_frame_ = true;
}

void ImGuiHeadless::end_frame() {
    ImGui::SetCurrentContext(ctx_);
    if (!in_frame_) return;
    ImGui::Render();
    settle_textures();
    in_frame_ = false;
}

void ImGuiHeadless::frame(const std::function<void()>& body) {
    begin_frame();
    if (body) body();
    end_frame();
}

void ImGuiHeadless::run_frames(int count, const std::function<void()>& body) {
    for (int i = 0; i < count; ++i) frame(body);
}

void ImGuiHeadless::mouse_move(ImVec2 pos) { io().AddMousePosEvent(pos.x, pos.y); }

void ImGuiHeadless::mouse_button(ImGuiMouseButton button, bool down) { io().AddMouseButtonEvent(button, down); }

void ImGuiHeadless::mouse_wheel(float wheel_x, float wheel_y) { io().AddMouseWheelEvent(wheel_x, wheel_y); }

void ImGuiHeadless::key(ImGuiKey key, bool down) { io().AddKeyEvent(key, down); }

void ImGuiHeadless::mods(ImGuiKeyChord chord, bool down) {
    // A chord is a set of bits, and each modifier in it is sent as its own event.
    for (const ImGuiKey mod : {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super}) {
        if (chord & mod) key(mod, down);
    }
}

void ImGuiHeadless::type_text(const char* utf8) { io().AddInputCharactersUTF8(utf8); }

void ImGuiHeadless::focus(bool focused) { io().AddFocusEvent(focused); }

// The move gets its own frame so the widget is hovered before the press. Press and release are
// also in separate frames, as an ordinary ImGui button fires on release.
void ImGuiHeadless::click(ImVec2 pos, const std::function<void()>& body, ImGuiMouseButton button) {
    mouse_move(pos);
    frame(body);
    mouse_button(button, true);
    frame(body);
    mouse_button(button, false);
    frame(body);
}

void ImGuiHeadless::double_click(ImVec2 pos, const std::function<void()>& body, ImGuiMouseButton button) {
    mouse_move(pos);
    frame(body);
    // The second press follows two frames after the first at the same spot, and ImGui takes it as
    // a double click if that time is within its limit.
    for (int i = 0; i < 2; ++i) {
        mouse_button(button, true);
        frame(body);
        mouse_button(button, false);
        frame(body);
    }
}

void ImGuiHeadless::drag(ImVec2 from, ImVec2 to, const std::function<void()>& body, int steps,
                         ImGuiMouseButton button) {
    mouse_move(from);
    frame(body);
    mouse_button(button, true);
    frame(body);
    // At least one step avoids a division by zero and still reaches the target.
    if (steps < 1) steps = 1;
    for (int i = 1; i <= steps; ++i) {
        // Going from 0 to 100 in 4 steps visits 25, 50, 75 and 100; the last t is exactly 1, so
        // the drag ends on the target.
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        mouse_move(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        frame(body);
    }
    mouse_button(button, false);
    frame(body);
}

void ImGuiHeadless::press_key(ImGuiKey key_code, ImGuiKeyChord chord, const std::function<void()>& body) {
    // Modifiers go down before the key and come up after it, so the key press is seen with the
    // whole chord held.
    mods(chord, true);
    key(key_code, true);
    frame(body);
    key(key_code, false);
    mods(chord, false);
    frame(body);
}

void ImGuiHeadless::type(const char* utf8, const std::function<void()>& body) {
    type_text(utf8);
    frame(body);
}

ImDrawData* ImGuiHeadless::draw_data() const {
    ImGui::SetCurrentContext(ctx_);
    // Draw data belongs to a finished frame, so an open frame gives null.
    if (in_frame_) return nullptr;
    return ImGui::GetDrawData();
}

// Searches whichever context is current, without selecting one, and gives null for a window that
// was never submitted.
ImGuiWindow* ImGuiHeadless::find_window(const char* name) { return ImGui::FindWindowByName(name); }

ImVec2 ImGuiHeadless::button_in_row(const ImGuiWindow& window, std::initializer_list<const char*> labels,
                                    int which, float row_middle_y) {
    const ImGuiStyle& st = ImGui::GetStyle();
    const char* const* label = labels.begin();
    float x = window.DC.CursorStartPos.x;
    // Each earlier button takes its text width, padding on both sides and one item spacing. This
    // holds only for plain buttons laid out from the window's content start with the default
    // spacing, and which must be a valid index into labels.
    for (int i = 0; i < which; ++i) x += ImGui::CalcTextSize(label[i]).x + 2 * st.FramePadding.x + st.ItemSpacing.x;
    const float width = ImGui::CalcTextSize(label[which]).x + 2 * st.FramePadding.x;
    return ImVec2(x + width / 2, row_middle_y);
}

bool ImGuiHeadless::window_shown(const char* name) const {
    ImGui::SetCurrentContext(ctx_);
    const ImGuiWindow* w = ImGui::FindWindowByName(name);
    if (w == nullptr) return false;
    // NewFrame clears Active until the window is submitted again, so during a frame the answer
    // comes from the previous one.
    return in_frame_ ? w->WasActive : w->Active;
}

}  // namespace pelmora::testing
