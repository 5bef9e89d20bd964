// The start-up display on Windows: the primary screen's size from its current display mode. The
// OpenGL driver is the graphics card's and the first frame follows the window closely, so there
// is no driver to load ahead and no window drawn into apart from the renderer.
#include "output/startup_display.h"

#include <windows.h>

namespace pelmora {

std::optional<DisplayBound> startup_screen_size() {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmPelsWidth == 0 || mode.dmPelsHeight == 0)
        return std::nullopt;
    return DisplayBound{mode.dmPelsWidth, mode.dmPelsHeight};
}

struct GraphicsDriverPreload::State {};

GraphicsDriverPreload::GraphicsDriverPreload() = default;
GraphicsDriverPreload::~GraphicsDriverPreload() = default;

std::unique_ptr<NativeSurface> NativeSurface::open(std::uint64_t) { return nullptr; }

}  // namespace pelmora
