// A shown picture for tests of the view: the given size, a 1×1 texture standing in for the
// picture's own (through the fake window services) and no pixels.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/app_state.h"
#include "support/fake_gui.h"

namespace pelmora::testing {

inline LoadedImage stand_in_picture(FakeGui& gui, std::uint32_t w, std::uint32_t h,
                                    std::string_view texture_name = "p.png") {
    LoadedImage img;
    img.texture = Texture(&gui, gui.upload_texture(texture_name, 1, 1, TexelFormat::Rgba8, nullptr), w, h);
    img.width = w;
    img.height = h;
    return img;
}

}  // namespace pelmora::testing
