#include "main/shell.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl2.h"
#include "imgui_internal.h"

#include "app/frame.h"
#include "app/startup.h"
#include "app/startup_painter.h"
#include "base/app_state.h"
#include "base/path_text.h"
#include "base/window_icon.h"
#include "document/first_picture.h"
#include "document/font_face.h"
#include "document/preload.h"
#include "output/clipboard.h"
#include "main/event_wait.h"
#include "main/sdl_gui.h"
#include "output/settings.h"
#include "output/startup_display.h"
#include "ui/fonts.h"
#include "ui/painter_imgui.h"
#include "ui/theme.h"

namespace pelmora {
namespace {

std::optional<Key> key_for_scancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
    switch (sc) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_F1: return Key::F1;
        case SDL_SCANCODE_F2: return Key::F2;
        case SDL_SCANCODE_F11: return Key::F11;
        case SDL_SCANCODE_EQUALS:
        case SDL_SCANCODE_KP_PLUS: return Key::Equals;
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_KP_MINUS: return Key::Minus;
        case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
        case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return Key::Enter;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_DELETE: return Key::Delete;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        case SDL_SCANCODE_HOME: return Key::Home;
        case SDL_SCANCODE_END: return Key::End;
        default: return std::nullopt;
    }
}

// The window events of one frame, gathered into the frame's input record.
struct EventBatch {
    FrameInput input;
    bool drop_seen = false;   // the first dropped item of the frame has been looked at
    bool key_seen = false;
};

// Modifier state as FrameInput carries it.
void set_modifiers(FrameInput& in, SDL_Keymod m) {
    in.ctrl = (m & KMOD_CTRL) != 0;
    in.shift = (m & KMOD_SHIFT) != 0;
    in.alt = (m & KMOD_ALT) != 0;
}

// The input method's composition as its editing events leave it: each event holds the whole
// text being composed (long texts come as extended events, whose text is the program's to free).
void take_composition(const SDL_Event& e, std::string& composition) {
    if (e.type == SDL_TEXTEDITING) {
        composition = e.edit.text;
    } else if (e.type == SDL_TEXTEDITING_EXT) {
        composition = e.editExt.text ? e.editExt.text : "";
        SDL_free(e.editExt.text);
    }
}

void take_event(const SDL_Event& e, SDL_Window* window, EventBatch& b, std::string& composition) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    take_composition(e, composition);
    switch (e.type) {
        case SDL_QUIT: b.input.close_requested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window))
                b.input.close_requested = true;
            break;
        case SDL_KEYDOWN:
            if (auto k = key_for_scancode(e.key.keysym.scancode)) b.input.press(*k);
            set_modifiers(b.input, static_cast<SDL_Keymod>(e.key.keysym.mod));
            b.key_seen = true;
            break;
        case SDL_KEYUP:
            set_modifiers(b.input, static_cast<SDL_Keymod>(e.key.keysym.mod));
            b.key_seen = true;
            break;
        case SDL_MOUSEWHEEL: {
            float y = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
            b.input.wheel_y += y * 50.0f;  // one notch is 50 points
            break;
        }
        case SDL_DROPFILE:
            if (!b.drop_seen && e.drop.file) b.input.dropped_path = path_from_utf8(e.drop.file);
            b.drop_seen = true;
            SDL_free(e.drop.file);
            break;
        case SDL_DROPTEXT:
            b.drop_seen = true;  // the first item carried no path: the whole drop is ignored
            SDL_free(e.drop.file);
            break;
        case SDL_DROPCOMPLETE: b.drop_seen = true; break;
        default: break;
    }
}

// A frame without new events: no presses, drops or wheel, but the modifiers still held and the
// composition still shown.
FrameInput held_modifiers(const FrameInput& from) {
    FrameInput in;
    in.ctrl = from.ctrl;
    in.shift = from.shift;
    in.alt = from.alt;
    in.composition = from.composition;
    return in;
}

void finish_batch(EventBatch& b, SDL_Keymod held) {
    if (!b.key_seen) set_modifiers(b.input, held);
    // With Shift the wheel scrolls sideways; with Ctrl it zooms.
    if (b.input.shift) b.input.wheel_y = 0.0f;
    if (b.input.ctrl && b.input.wheel_y != 0.0f) b.input.zoom_factor = b.input.wheel_y > 0 ? 1.1f : 1.0f / 1.1f;
}

// Events the GUI library takes one at a time, a frame each: a button, a key, a typed text. A
// frame takes such an event with the window events before it, and a run of wheel events counts
// as one; pointer moves before it get a frame of their own. So every press, release and key of
// a batch has a frame of its own, and what one of them opens is drawn before the next arrives.
bool ends_frame_events(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return true;
        default: return false;
    }
}

// The pointer as the window itself last reported it: motion and button events carry the
// position inside the window; leaving the window with no button held takes it away.
struct WindowPointer {
    std::optional<ImVec2> position;
    std::uint32_t buttons_held = 0;
    bool fresh_press = false;  // a button went down and the pointer has not moved since

    void take(const SDL_Event& e, std::uint32_t window_id) {
        switch (e.type) {
            case SDL_MOUSEMOTION:
                if (e.motion.windowID == window_id)
                    position = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const std::uint32_t bit = e.button.button < 32 ? 1u << e.button.button : 0u;
                buttons_held = e.type == SDL_MOUSEBUTTONDOWN ? (buttons_held | bit) : (buttons_held & ~bit);
                fresh_press = e.type == SDL_MOUSEBUTTONDOWN;
                if (e.button.windowID == window_id)
                    position = ImVec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                break;
            }
            case SDL_WINDOWEVENT:
                if (e.window.windowID == window_id && e.window.event == SDL_WINDOWEVENT_LEAVE && buttons_held == 0)
                    position = ImVec2(-FLT_MAX, -FLT_MAX);
                break;
            default: break;
        }
    }
};

struct Program {
    const ShellHooks* hooks = nullptr;
    bool hook_ended = false;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::unique_ptr<SdlGui> gui;
    std::unique_ptr<StartupPainter> startup_painter;  // until the first frame is shown
    UiFonts fonts;
    std::optional<AppState> state;
    WindowPointer pointer;
    SDL_Keymod modifiers = KMOD_NONE;  // as the last key event left them
    std::string composition;           // as the input method's last editing event left it
};

// The input method takes the keys only while they may be text: while a text field has the
// keyboard, and while the memo tool is chosen (a click opens the memo editor, and what is typed
// right after the click must already arrive as text). Elsewhere the keys are the viewer's own:
// an input method in Hangul mode would otherwise turn T or P into the start of a syllable
// rather than a tool.
//
// A composition outlives no text field: once no field has the keyboard (its window applied or
// closed, or another widget took the keyboard), the input method is reset, so that it drops the
// syllable it was building (the field's window took it in with the text where it needed it).
// What it commits on the reset arrives while no field takes text, so it lands nowhere rather
// than in the next field opened.
void update_text_input(Program& p) {
    const bool field = ImGui::GetIO().WantTextInput;
    const bool wanted = field || (p.state && p.state->tool == Tool::TextMemo);
    const bool active = SDL_IsTextInputActive() == SDL_TRUE;
    if (!wanted && active) {
        SDL_StopTextInput();  // resets the input method
        p.composition.clear();
    } else if (wanted && !active) {
        SDL_StartTextInput();
    } else if (wanted && !field && !p.composition.empty()) {
        SDL_StopTextInput();
        SDL_StartTextInput();
        p.composition.clear();
    }
}

// While the first picture is still being decoded, a frame that is never shown: a window over the
// whole display with the interface's text and a picture texture of the kind the first one will
// be, drawn smaller than its size. A software renderer makes its shaders for what it draws the
// first time it draws it, which takes long; so that happens while the program would only wait,
// not in the frame that shows the picture.
void warm_up_renderer(SdlGui& gui, SDL_Window* window) {
    constexpr std::uint32_t kSide = 301;
    const std::vector<std::uint8_t> texels(kSide * kSide * 4, 0);
    const TextureId texture = gui.upload_texture("warm_up", kSide, kSide, TexelFormat::Rgba8, texels.data());
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##warm_up", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoSavedSettings);
    ImGui::TextUnformatted(kWindowTitle);
    if (texture) ImGui::Image(ImTextureRef(imgui_texture(texture)), ImVec2(250, 250));
    ImGui::End();
    ImGui::Render();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glViewport(0, 0, w, h);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glFinish();
    if (texture) gui.release_texture(texture);
    gui.delete_released_textures();
}

// Builds the application state once the window and its OpenGL context exist. `early` is the
// command line's picture, being decoded since the start.
void create_app(Program& p, const Settings& settings, const std::optional<std::filesystem::path>& initial,
                std::shared_ptr<PreloadCache> cache, std::shared_ptr<PendingPicture> early) {
    std::shared_ptr<const std::vector<std::uint8_t>> regular, bold;
    if (auto found = find_font(system_font_candidates())) {
        regular = found->bytes;
        if (auto b = find_font(bold_font_candidates()); b && b->path != found->path) bold = b->bytes;
    }
    p.fonts.regular = regular;
    p.fonts.bold = std::move(bold);
    add_ui_fonts(p.fonts, *ImGui::GetIO().Fonts);
    set_current_ui_fonts(&p.fonts);
    apply_theme(settings.dark_mode);
    std::shared_ptr<const FontFace> memo_face;
    if (regular) memo_face = load_shared_font_face(regular);
    p.state.emplace(make_app_state(settings, std::move(memo_face)));
    p.state->preload_cache = std::move(cache);
    if (early && !first_look_ready(*early)) warm_up_renderer(*p.gui, p.window);
    p.state->early_picture = std::move(early);
    if (initial) open_initial_path(*p.state, *p.gui, *initial);
    p.state->early_picture.reset();  // not the picture shown after all
}

// The bound for pictures' first textures: the screen the window is on (the first screen before
// there is a window), or the window's drawable where that is larger.
DisplayBound window_display_bound(SDL_Window* window) {
    DisplayBound bound;
    const int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &mode) == 0 && mode.w > 0 && mode.h > 0)
        bound = {static_cast<std::uint32_t>(mode.w), static_cast<std::uint32_t>(mode.h)};
    if (window) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (w > 0 && h > 0) {
            bound.width = std::max(bound.width, static_cast<std::uint32_t>(w));
            bound.height = std::max(bound.height, static_cast<std::uint32_t>(h));
        }
    }
    return bound;
}

// The backend's frame start. Where it may, the backend adds the pointer's global position, which
// some window systems (X11 under Xvfb among them) report late; every frame takes the window's
// own last position instead.
void new_backend_frame(const WindowPointer& pointer) {
    ImVector<ImGuiInputEvent>& queue = ImGui::GetCurrentContext()->InputEventsQueue;
    const int before = queue.Size;
    ImGui_ImplSDL2_NewFrame();
    for (int i = queue.Size - 1; i >= before; --i)
        if (queue[i].Type == ImGuiInputEventType_MousePos) queue.erase(queue.Data + i);
    if (pointer.position) ImGui::GetIO().AddMousePosEvent(pointer.position->x, pointer.position->y);
}

void draw_frame(Program& p, const FrameInput& input) {
    if (p.state->preload_cache) publish_display_bound(*p.state->preload_cache, window_display_bound(p.window));
    ImGui_ImplOpenGL3_NewFrame();
    new_backend_frame(p.pointer);
    ImGui::NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    update(*p.state, *p.gui, input, Vec2{size.x, size.y});
    ImGui::Render();
    const ImVec2 fb = ImGui::GetIO().DisplaySize;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    glViewport(0, 0, static_cast<int>(fb.x * scale.x), static_cast<int>(fb.y * scale.y));
    glClearColor(12 / 255.0f, 12 / 255.0f, 12 / 255.0f, 180 / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    p.gui->delete_released_textures();
    p.startup_painter.reset();
    SDL_GL_SwapWindow(p.window);
    update_text_input(p);
    if (p.hooks->after_frame && p.hooks->after_frame(*p.state)) p.hook_ended = true;
}

// The desktop's own window systems only: with none of them reachable the program ends rather
// than falling back to an off-screen or console driver (and no library prints anything).
std::string desktop_video_drivers() {
#ifdef _WIN32
    return "windows";
#else
    std::string list;
    if (const char* d = SDL_getenv("DISPLAY"); d && *d) list = "x11";
    if (const char* w = SDL_getenv("WAYLAND_DISPLAY"); w && *w) list += list.empty() ? "wayland" : ",wayland";
    return list;
#endif
}

bool imgui_has_queued_input() { return ImGui::GetCurrentContext()->InputEventsQueue.Size > 0; }

// A fingerprint of what the last frame showed and of the GUI library's state that the next
// frame acts on: every window's place, size and visibility (a window that sizes itself to its
// content is hidden on its first frame and settles one frame after its content changed), the
// draw lists, and the widget that has the pointer or the keyboard or is about to get it.
class FrameSignature {
public:
    std::uint64_t value() const { return h_; }

    void mix(std::uint64_t v) { h_ = (h_ ^ v) * 1099511628211ull; }
    void mix(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        mix(static_cast<std::uint64_t>(bits));
    }
    void mix(ImVec2 v) { mix(v.x), mix(v.y); }
    void mix(ImVec4 v) { mix(v.x), mix(v.y), mix(v.z), mix(v.w); }
    void mix_bytes(const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, b + i, 8);
            mix(word);
        }
        std::uint64_t rest = 0;
        std::memcpy(&rest, b + i, size - i);
        mix(rest ^ size);
    }

private:
    std::uint64_t h_ = 1469598103934665603ull;
};

// What the last frame showed, in two parts: what decides where the next input lands (every
// window's place, size and visibility, and the widget that has the keyboard or the pointer's
// press or is about to get it) and the draw lists.
struct FrameState {
    std::uint64_t layout = 0;
    std::uint64_t drawn = 0;
};

FrameState frame_state() {
    FrameSignature layout, drawn;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    for (const ImGuiWindow* w : g.Windows) {
        if (!w->WasActive) continue;
        layout.mix(w->Pos), layout.mix(w->Size), layout.mix(w->ContentSize);
        layout.mix(static_cast<std::uint64_t>(w->Hidden));
    }
    layout.mix(static_cast<std::uint64_t>(g.ActiveId)), layout.mix(static_cast<std::uint64_t>(g.NavId));
    layout.mix(static_cast<std::uint64_t>(g.NavActivateId)), layout.mix(static_cast<std::uint64_t>(g.NavMoveSubmitted));
    layout.mix(static_cast<std::uint64_t>(g.IO.WantTextInput));
    drawn.mix(static_cast<std::uint64_t>(g.HoveredId));
    if (const ImDrawData* d = ImGui::GetDrawData()) {
        drawn.mix(d->DisplaySize);
        for (const ImDrawList* list : d->CmdLists) {
            drawn.mix_bytes(list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
            drawn.mix_bytes(list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
            for (const ImDrawCmd& cmd : list->CmdBuffer) {
                drawn.mix(cmd.ClipRect);
                drawn.mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.UserCallback)));
                const ImTextureID texture = cmd.GetTexID();
                drawn.mix_bytes(&texture, sizeof texture);
                drawn.mix(static_cast<std::uint64_t>(cmd.ElemCount)), drawn.mix(static_cast<std::uint64_t>(cmd.IdxOffset));
                drawn.mix(static_cast<std::uint64_t>(cmd.VtxOffset));
            }
        }
    }
    return {layout.value(), drawn.value()};
}

enum class LoopEnd { GoOn, Close };

// Draws the frame of `input`, then, as long as a frame changed anything on screen or in the GUI
// library's state (or the library still holds queued input, or a window command asked for
// one), more frames, at most a bounded number: a window opened by a click is drawn whole, a
// closed one disappears, and a field opened with the keyboard holds it, before the next input.
// With more input already waiting (`input_waiting`), whose frame follows at once, only a change
// of the windows or of the widget holding the keyboard is settled first, as it decides where
// that input lands; so the program keeps up with a drag or fast typing. `last` is the state of
// the frame before.
LoopEnd draw_until_settled(Program& p, const FrameInput& input, FrameState& last, bool input_waiting = false) {
    constexpr int max_frames = 12;
    for (int frames = 0; frames < max_frames; ++frames) {
        p.gui->begin_frame();
        draw_frame(p, frames == 0 ? input : held_modifiers(input));
        if (p.gui->close_requested_by_program() || p.hook_ended) return LoopEnd::Close;
        if (frames == 0 && input.close_requested && !p.gui->close_cancelled()) return LoopEnd::Close;
        const FrameState now = frame_state();
        const bool layout_changed = now.layout != last.layout;
        const bool changed = layout_changed || now.drawn != last.drawn;
        last = now;
        const bool pending = p.gui->take_extra_frame_request() || imgui_has_queued_input();
        if (!changed && !pending) break;
        if (input_waiting && !layout_changed && !pending) break;
    }
    return LoopEnd::GoOn;
}

bool is_key_event(const SDL_Event& e) { return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP; }

// Whether more events are waiting, after taking in what has arrived meanwhile.
bool more_events_waiting(std::deque<SDL_Event>& events) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    return !events.empty();
}

void run_event_loop(Program& p) {
    p.modifiers = SDL_GetModState();
    FrameState last;
    // The first frames: an auto-sized window measures itself on its first frame.
    if (draw_until_settled(p, FrameInput{}, last) == LoopEnd::Close) return;
    const std::uint32_t window_id = SDL_GetWindowID(p.window);
    std::deque<SDL_Event> events;
    for (;;) {
        SDL_Event e;
        if (!wait_for_event(p.window, e)) return;
        events.push_back(e);
        while (SDL_PollEvent(&e)) events.push_back(e);
        // Without key events in the batch the modifiers are as the window system has them now.
        if (std::none_of(events.begin(), events.end(), is_key_event)) p.modifiers = SDL_GetModState();

        while (!events.empty()) {
            EventBatch batch;
            bool wheel_run = false;
            bool moved = false;
            while (!events.empty()) {
                const SDL_Event next = events.front();
                if (wheel_run && next.type != SDL_MOUSEWHEEL) break;
                // The pointer's moves before a button, a key or the wheel get a frame of their
                // own first: a drag is seen moving while the button is held.
                if (moved && (ends_frame_events(next) || (next.type == SDL_MOUSEWHEEL && !wheel_run))) break;
                // The first move after a press, too: a drag is recognised where it began, not
                // wherever the pointer had got to by the time the program could look.
                if (moved && next.type == SDL_MOUSEMOTION && p.pointer.fresh_press) break;
                if (next.type == SDL_MOUSEMOTION) moved = true;
                events.pop_front();
                p.pointer.take(next, window_id);
                // A button acts where the window says it happened, whatever the pointer did before.
                if ((next.type == SDL_MOUSEBUTTONDOWN || next.type == SDL_MOUSEBUTTONUP) &&
                    next.button.windowID == window_id)
                    ImGui::GetIO().AddMousePosEvent(static_cast<float>(next.button.x), static_cast<float>(next.button.y));
                if (is_key_event(next)) p.modifiers = static_cast<SDL_Keymod>(next.key.keysym.mod);
                take_event(next, p.window, batch, p.composition);
                if (next.type == SDL_MOUSEWHEEL) {
                    wheel_run = true;
                } else if (ends_frame_events(next)) {
                    break;
                }
            }
            if (moved) p.pointer.fresh_press = false;
            finish_batch(batch, p.modifiers);
            batch.input.composition = p.composition;
            if (draw_until_settled(p, batch.input, last, more_events_waiting(events)) == LoopEnd::Close) {
                for (SDL_Event& left : events) {
                    if (left.type == SDL_DROPFILE || left.type == SDL_DROPTEXT) SDL_free(left.drop.file);
                    if (left.type == SDL_TEXTEDITING_EXT) SDL_free(left.editExt.text);
                }
                return;
            }
        }
    }
}

// The window system's handle of the window where it is an X11 one, for drawing into it apart
// from the renderer.
std::unique_ptr<NativeSurface> native_surface(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return NativeSurface::open(static_cast<std::uint64_t>(info.info.x11.window));
#endif
    return nullptr;
}

}  // namespace

int pelmora_main(const std::vector<std::filesystem::path>& args, const ShellHooks& hooks) {
    // The OpenGL driver loads while the window library starts.
    std::optional<GraphicsDriverPreload> driver_preload{std::in_place};
    const auto initial = initial_path_from_args(args);
    // The picture the command line names is decoded on a thread of its own while the window and
    // its OpenGL context are made: a reduced copy for the first texture where that is quicker,
    // then the whole picture. The load takes it from there.
    auto cache = std::make_shared<PreloadCache>();
    std::shared_ptr<PendingPicture> early;
    std::thread early_decode;
    if (initial) {
        if (auto first = picture_shown_first(*initial)) {
            try {
                early = std::make_shared<PendingPicture>(*first);
                early_decode = std::thread([early, cache] {
                    // The screen's size, where the window system tells it at once: the reduced
                    // decode need not wait for the window library.
                    if (auto screen = startup_screen_size()) set_pending_bound(*early, *screen);
                    decode_pending_picture(*early, *cache);
                });
            } catch (const std::system_error&) {
                early.reset();  // no thread: the load decodes the picture itself
            }
        }
    }
    struct Joiner {
        std::thread& t;
        std::shared_ptr<PendingPicture> early;
        ~Joiner() {
            if (early) set_pending_bound(*early, {});  // a thread still waiting for the screen goes on
            if (t.joinable()) t.join();
        }
    } joiner{early_decode, early};

    const Settings settings = load_settings();
    const WindowOptions options = window_options(settings);

    // The input method's candidate window is its own; the syllable being composed is drawn by
    // the text field itself, in place, and comes whole in one event however long it is.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const std::string drivers = desktop_video_drivers();
    if (drivers.empty()) return 1;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    const DisplayBound first_bound = window_display_bound(nullptr);
    publish_display_bound(*cache, first_bound);
    if (early) set_pending_bound(*early, first_bound);  // the early decode's reduced copy fits it
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Program p;
    p.hooks = &hooks;
    p.window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                static_cast<int>(options.width), static_cast<int>(options.height),
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!p.window) {
        SDL_Quit();
        return 1;
    }
    if (early) p.startup_painter = std::make_unique<StartupPainter>(native_surface(p.window), early,
                                                                     theme_palette(settings.dark_mode));
    p.gl = SDL_GL_CreateContext(p.window);
    driver_preload.reset();
    if (!p.gl) {
        p.startup_painter.reset();
        SDL_DestroyWindow(p.window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_MakeCurrent(p.window, p.gl);
    SDL_GL_SetSwapInterval(1);
    const auto& icon = window_icon_rgba();
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.data()), 64, 64, 32, 64 * 4,
                                                            SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(p.window, s);
        SDL_FreeSurface(s);
    }

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the GUI library is kept between runs
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false;  // frames come only with input
    io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
    ImGui_ImplSDL2_InitForOpenGL(p.window, p.gl);
    ImGui_ImplOpenGL3_Init("#version 330");
    p.gui = std::make_unique<SdlGui>(p.window);

    create_app(p, settings, initial, cache, std::move(early));
    run_event_loop(p);

    p.startup_painter.reset();
    // The state's textures go while the OpenGL context still exists.
    p.state.reset();
    set_current_ui_fonts(nullptr);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(p.gl);
    SDL_DestroyWindow(p.window);
    hand_clipboard_to_manager();
    SDL_Quit();
    return 0;
}

}  // namespace pelmora
