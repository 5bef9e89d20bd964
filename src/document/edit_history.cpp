#include "document/edit_history.h"

#include <string>
#include <utility>

#include "base/app_state.h"
#include "document/raster.h"

namespace pelmora {

namespace {

std::string counted(const char* what, std::size_t n) {
    return std::string(what) + " (편집 " + std::to_string(n) + "개)";
}

}  // namespace

void undo_edit(AppState& state, GuiContext& gui) {
    if (state.edits.empty()) return;
    state.redo_stack.push_back(std::move(state.edits.back()));
    state.edits.pop_back();
    if (changes_pixels(state.redo_stack.back())) rebuild_display_texture(state, gui);
    state.status = counted("실행 취소됨", state.edits.size());
}

void redo_edit(AppState& state, GuiContext& gui) {
    if (state.redo_stack.empty()) return;
    state.edits.push_back(std::move(state.redo_stack.back()));
    state.redo_stack.pop_back();
    if (changes_pixels(state.edits.back())) rebuild_display_texture(state, gui);
    state.status = counted("다시 실행됨", state.edits.size());
}

bool push_edit(AppState& state, Annotation mark) {
    const bool pixels = changes_pixels(mark);
    state.edits.push_back(std::move(mark));
    state.redo_stack.clear();
    return pixels;
}

bool erase_edit(AppState& state, std::size_t index) {
    if (index >= state.edits.size()) return false;
    Annotation mark = std::move(state.edits[index]);
    state.edits.erase(state.edits.begin() + static_cast<std::ptrdiff_t>(index));
    const bool pixels = changes_pixels(mark);
    state.redo_stack.push_back(std::move(mark));
    state.status = counted("지우개로 삭제됨", state.edits.size());
    return pixels;
}

}  // namespace pelmora
