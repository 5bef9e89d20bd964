// Every text of the state that the interface may show, for the font atlas to cover.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/app_state.h"
#include "document/catalogue.h"

namespace pelmora {

template <typename F>
void for_each_shown_text(const AppState& s, F&& f) {
    f(std::string_view(s.status));
    if (s.current_image) {
        const std::string path = path_display(s.current_image->path);  // the file name and folder shown
        f(std::string_view(path));
    }
    if (s.rename_text) f(std::string_view(*s.rename_text));
    if (s.memo_editor) f(std::string_view(s.memo_editor->text));
    auto memo = [&](const Annotation& a) {
        if (const auto* m = std::get_if<TextMemoMark>(&a)) f(std::string_view(m->text));
    };
    for (const auto& a : s.edits) memo(a);
    if (s.active_edit) memo(*s.active_edit);
}

}  // namespace pelmora
