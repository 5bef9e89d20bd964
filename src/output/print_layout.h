// Where the picture lands on an A4 sheet: one pure computation from the print options and the
// picture's pixel size, shared by the print window's preview and both print jobs, so the preview
// shows what the page gets.
#pragma once

#include <cstdint>

#include "base/app_state.h"

namespace pelmora {

// Millimetres from the sheet's top-left corner. The printable area runs from
// (margin_l, margin_t) for area_w x area_h; the picture may start left of or above it and run
// past it (the job clips to the area).
struct PrintLayout {
    float paper_w = 0.0f;
    float paper_h = 0.0f;
    float margin_l = 0.0f;
    float margin_t = 0.0f;
    float area_w = 0.0f;
    float area_h = 0.0f;
    float image_x = 0.0f;
    float image_y = 0.0f;
    float image_w = 0.0f;
    float image_h = 0.0f;
    friend bool operator==(const PrintLayout&, const PrintLayout&) = default;
};

inline constexpr float kA4ShortSide = 210.0f;
inline constexpr float kA4LongSide = 297.0f;

// The sheet of the orientation, the margins held to 0..0.45 of their side, the area at least
// 10 mm each way, and the picture fitted, at 96 pixels per inch, or fitted and scaled by the
// custom percent (factor held to 0.1..4), centred per axis when asked. A side of 0 pixels counts
// as 1.
PrintLayout layout_a4_page(std::uint32_t width, std::uint32_t height, const PrintSettings& settings);

}  // namespace pelmora
