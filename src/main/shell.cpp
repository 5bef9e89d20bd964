#include "main/shell.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <SDL.h>
#include <SDL_opengl.h>

#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl2.h"
#include "imgui_internal.h"

#include "app/frame.h"
#include "app/startup.h"
#include "base/app_state.h"
#include "document/catalogue.h"
#include "document/font_face.h"
#include "document/preload.h"
#include "output/clipboard.h"
#include "main/event_wait.h"
#include "main/sdl_gui.h"
#include "output/settings.h"
#include "ui/fonts.h"
#include "ui/theme.h"
#include "ui/window_icon.h"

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

// One batch of window events, gathered into the frame's input record.
struct EventBatch {
    FrameInput input;
    bool drop_seen = false;   // the first dropped item of the frame has been looked at
    bool key_seen = false;
    bool quit = false;        // the system asked the program to end (no window left)
    std::optional<ImVec2> pointer;  // the last pointer position the window reported
};

void take_event(const SDL_Event& e, SDL_Window* window, EventBatch& b) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type) {
        case SDL_QUIT: b.input.close_requested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window))
                b.input.close_requested = true;
            break;
        case SDL_KEYDOWN: {
            if (auto k = key_for_scancode(e.key.keysym.scancode)) b.input.press(*k);
            const SDL_Keymod m = static_cast<SDL_Keymod>(e.key.keysym.mod);
            b.input.ctrl = (m & KMOD_CTRL) != 0;
            b.input.shift = (m & KMOD_SHIFT) != 0;
            b.input.alt = (m & KMOD_ALT) != 0;
            b.key_seen = true;
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.windowID == SDL_GetWindowID(window))
                b.pointer = ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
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

FrameInput current_modifiers() {
    const SDL_Keymod m = SDL_GetModState();
    FrameInput in;
    in.ctrl = (m & KMOD_CTRL) != 0;
    in.shift = (m & KMOD_SHIFT) != 0;
    in.alt = (m & KMOD_ALT) != 0;
    return in;
}

void finish_batch(EventBatch& b) {
    if (!b.key_seen) {
        const FrameInput now = current_modifiers();
        b.input.ctrl = now.ctrl;
        b.input.shift = now.shift;
        b.input.alt = now.alt;
    }
    // With Shift the wheel scrolls sideways; with Ctrl it zooms.
    if (b.input.shift) b.input.wheel_y = 0.0f;
    if (b.input.ctrl && b.input.wheel_y != 0.0f) b.input.zoom_factor = b.input.wheel_y > 0 ? 1.1f : 1.0f / 1.1f;
}

struct Program {
    const ShellHooks* hooks = nullptr;
    bool hook_ended = false;
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::unique_ptr<SdlGui> gui;
    UiFonts fonts;
    std::optional<AppState> state;
};

// Builds the application state once the window and its OpenGL context exist. `cache` holds the
// command line's picture when it was decoded while the window opened.
void create_app(Program& p, const Settings& settings, const std::optional<std::filesystem::path>& initial,
                std::shared_ptr<PreloadCache> cache, std::thread& early_decode) {
    std::shared_ptr<const std::vector<std::uint8_t>> regular, bold;
    if (auto found = find_font(system_font_candidates())) {
        regular = found->bytes;
        if (auto b = find_font(bold_font_candidates()); b && b->path != found->path) bold = b->bytes;
    }
    p.fonts.regular = regular;
    p.fonts.bold = bold;
    add_ui_fonts(p.fonts, *ImGui::GetIO().Fonts);
    set_current_ui_fonts(&p.fonts);
    apply_theme(settings.dark_mode);
    std::shared_ptr<const FontFace> memo_face;
    if (regular) memo_face = load_font_face(*regular);
    p.state.emplace(make_app_state(settings, std::move(memo_face)));
    p.state->preload_cache = std::move(cache);
    if (early_decode.joinable()) early_decode.join();
    if (initial) open_initial_path(*p.state, *p.gui, *initial);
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

void draw_frame(Program& p, const FrameInput& input, std::optional<ImVec2> pointer = std::nullopt) {
    if (p.state->preload_cache) publish_display_bound(*p.state->preload_cache, window_display_bound(p.window));
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // The backend may add the pointer's global position, which some window systems report
    // late or offset; the window's own last motion event has the final word.
    if (pointer) ImGui::GetIO().AddMousePosEvent(pointer->x, pointer->y);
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
    SDL_GL_SwapWindow(p.window);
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

// The places and sizes of the windows drawn in the last frame. A window that sizes itself to its
// content settles one frame after its content changed, so while this changes from one frame to
// the next another frame is drawn.
std::uint64_t window_layout_signature() {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
        if (!w->WasActive) continue;
        mix(w->Pos.x), mix(w->Pos.y), mix(w->Size.x), mix(w->Size.y), mix(w->ContentSize.x), mix(w->ContentSize.y);
        mix(w->Hidden ? 1.0f : 0.0f);
    }
    return h;
}

void run_event_loop(Program& p) {
    // The first frames: an auto-sized window measures itself on its first frame.
    for (int i = 0; i < 2; ++i) {
        p.gui->begin_frame();
        draw_frame(p, FrameInput{});
        if (p.hook_ended) return;
    }
    for (;;) {
        EventBatch batch;
        SDL_Event e;
        if (!wait_for_event(p.window, e)) return;
        take_event(e, p.window, batch);
        while (SDL_PollEvent(&e)) take_event(e, p.window, batch);
        finish_batch(batch);

        // The batch's frame, then the frames ImGui needs to settle (queued input it spreads over
        // frames, windows that measure themselves first, effects of window commands).
        int frames = 0;
        std::uint64_t layout = window_layout_signature();
        bool layout_changed = false;
        do {
            p.gui->begin_frame();
            const FrameInput input = frames == 0 ? batch.input : current_modifiers();
            draw_frame(p, input, frames == 0 ? batch.pointer : std::nullopt);
            if (p.gui->close_requested_by_program() || p.hook_ended) return;
            if (frames == 0 && batch.input.close_requested && !p.gui->close_cancelled()) return;
            ++frames;
            const std::uint64_t now = window_layout_signature();
            layout_changed = now != layout;
            layout = now;
        } while (frames < 2 || imgui_has_queued_input() || p.gui->take_extra_frame_request() ||
                 (layout_changed && frames < 8));
    }
}

}  // namespace

int pelmora_main(const std::vector<std::filesystem::path>& args, const ShellHooks& hooks) {
    const auto initial = initial_path_from_args(args);
    // The picture the command line names is decoded on a thread of its own while the window and
    // its OpenGL context are made; the load then takes it from the (new) cache.
    auto cache = std::make_shared<PreloadCache>();
    std::thread early_decode;
    if (initial) {
        if (auto first = picture_shown_first(*initial)) {
            try {
                early_decode = std::thread([job = PreloadJob{{*first}, cache}]() mutable { preload_images(std::move(job)); });
            } catch (const std::system_error&) {
                // No thread: the load decodes the picture itself.
            }
        }
    }
    struct Joiner {
        std::thread& t;
        ~Joiner() {
            if (t.joinable()) t.join();
        }
    } joiner{early_decode};

    const Settings settings = load_settings();
    const WindowOptions options = window_options(settings);

    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    const std::string drivers = desktop_video_drivers();
    if (drivers.empty()) return 1;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    publish_display_bound(*cache, window_display_bound(nullptr));  // for the early decode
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
    p.gl = SDL_GL_CreateContext(p.window);
    if (!p.gl) {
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

    create_app(p, settings, initial, cache, early_decode);
    run_event_loop(p);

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
