// The help window: the program's built-in manual in four tabs (making the program the default
// picture viewer, the viewing keys, the editing tools, saving, copying and printing) and a
// footer with the product line, the maker's mail and web links and the close button.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "ui/theme.h"

namespace pelmora {

inline constexpr const char* kHelpTitle = "모아빛 이미지 뷰어 사용 설명서 (F1)";
inline constexpr float kHelpWidth = 610.0f;
inline constexpr float kHelpHeight = 490.0f;
inline constexpr std::uint8_t kHelpTabCount = 4;

// The label of each tab, by its value 0..3.
const char* help_tab_label(std::uint8_t tab);

// One row of a key table: the key cell and its description.
struct HelpKeyRow {
    const char* key;
    const char* description;
};
std::span<const HelpKeyRow> help_view_keys();
std::span<const HelpKeyRow> help_edit_keys();
std::span<const HelpKeyRow> help_save_keys();

// The footer's links: what a click opens and what the pointer's hover text says.
std::string help_mail_link();   // "mailto:" and the maker's e-mail address
std::string help_mail_hover();
std::string help_web_hover();

// The window's answer in one frame, false at its start.
struct HelpResults {
    bool register_requested = false;
    bool close_requested = false;
};

// The tab row; a click selects a tab.
void help_tabs(std::uint8_t& help_tab);
// The page of the selected tab; the first page's register button sets register requested.
void help_page(std::uint8_t help_tab, const ThemePalette& palette, HelpResults& results);
// The framed step guide of the first page.
void default_app_steps(Color accent);
void help_view_keys_grid();
void help_edit_keys_grid();
void help_save_keys_grid();
// The footer row: product line, the two links and, at the right, the close button.
void help_footer(Color muted, Color accent, GuiContext& gui, HelpResults& results, bool escape_pressed);
void help_close_button(HelpResults& results, bool escape_pressed);

// The window's body: tabs, the scrolling page and the footer.
void help_window(std::uint8_t& help_tab, const ThemePalette& palette, GuiContext& gui, HelpResults& results,
                 bool escape_pressed);

// The whole step of the frame while `help_open` is set: the window, then its answers applied
// (registering the viewer as the default application, closing).
void show_help_window(AppState& state, GuiContext& gui, const ThemePalette& palette, bool escape_pressed);

}  // namespace pelmora
