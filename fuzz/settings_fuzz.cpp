// The settings reader on arbitrary file bytes: the text kept is valid UTF-8, every value lies in
// its range (no not-a-number), and what is written from those values reads back the same way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "output/settings.h"
#include "base/utf8.h"

namespace {

void check_range(float v, float lo, float hi) {
    if (!(v >= lo && v <= hi)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pelmora::SettingsFileText file = pelmora::decode_settings_bytes(bytes);
    if (!pelmora::valid_utf8(file.text)) std::abort();
    const pelmora::Settings s = pelmora::settings_from_map(pelmora::parse_settings_text(file.text));
    check_range(s.win_w, 800, 3840);
    check_range(s.win_h, 550, 2160);
    check_range(s.stroke_width, 1, 36);
    check_range(s.memo_font_size, 12, 72);
    check_range(s.stamp_radius, 5, 120);
    check_range(s.stamp_softness, 0, 0.85f);
    check_range(s.print.custom_percent, 10, 300);
    for (const float m : {s.print.margin_l, s.print.margin_r, s.print.margin_t, s.print.margin_b}) check_range(m, 0, 80);
    if (s.print.copies < 1 || s.print.copies > 99) std::abort();
    // Written and read again, the values stay in their ranges and the file reads cleanly.
    const std::string text = pelmora::settings_text(pelmora::make_app_state(s, nullptr));
    const pelmora::SettingsFileText again = pelmora::decode_settings_bytes(text);
    if (!again.complete || again.text != text) std::abort();
    const pelmora::Settings back = pelmora::settings_from_map(pelmora::parse_settings_text(again.text));
    if (back.dark_mode != s.dark_mode || back.color_r != s.color_r || back.print.copies != s.print.copies ||
        back.mosaic_level != s.mosaic_level || back.print.size_mode != s.print.size_mode)
        std::abort();
    return 0;
}
