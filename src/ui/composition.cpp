#include "ui/composition.h"

#include <algorithm>
#include <cstring>

#include "imgui_internal.h"

namespace pelmora {

namespace {

// `at` moved into the text and back to the start of a character.
std::size_t character_start(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace

std::string text_with_composition(std::string_view text, std::string_view composition,
                                  std::optional<FieldRange> range) {
    const FieldRange r = range ? *range : FieldRange{text.size(), text.size()};
    const std::size_t begin = character_start(text, std::min(r.begin, r.end));
    const std::size_t end = character_start(text, std::max(r.begin, r.end));
    std::string out;
    out.reserve(text.size() + composition.size());
    out.append(text.substr(0, begin));
    out.append(composition);
    out.append(text.substr(end));
    return out;
}

std::optional<FieldRange> field_range(ImGuiID field) {
    // The field's editing state outlives the frame in which Enter takes the keyboard from it,
    // until another field takes the keyboard.
    const ImGuiInputTextState* state = ImGui::GetInputTextState(field);
    if (!state) return std::nullopt;
    const auto offset = [&](int at) { return static_cast<std::size_t>(std::clamp(at, 0, state->TextLen)); };
    if (!state->HasSelection()) return FieldRange{offset(state->GetCursorPos()), offset(state->GetCursorPos())};
    return FieldRange{offset(state->GetSelectionStart()), offset(state->GetSelectionEnd())};
}

void draw_composition(ImGuiID field, std::string_view composition) {
    if (composition.empty()) return;
    if (ImGui::GetActiveID() != field || !field_range(field)) return;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiPlatformImeData& ime = g.PlatformImeData;  // where the field put its cursor this frame
    if (!ime.WantVisible) return;
    const ImGuiInputTextState* state = ImGui::GetInputTextState(field);
    const char* text = state->TextA.Data;
    const char* rest = text + std::clamp(state->GetCursorPos(), 0, state->TextLen);
    const char* end = text + state->TextLen;
    const char* line_end = static_cast<const char*>(std::memchr(rest, '\n', static_cast<std::size_t>(end - rest)));
    if (!line_end) line_end = end;

    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const char* comp_begin = composition.data();
    const char* comp_end = comp_begin + composition.size();
    const float comp_width = ImGui::CalcTextSize(comp_begin, comp_end).x;
    const float rest_width = ImGui::CalcTextSize(rest, line_end).x;
    // The field's own cursor stands one pixel right of the place it reports.
    const ImVec2 at(ime.InputPos.x + 1.0f, ime.InputPos.y);
    const float line = ime.InputLineHeight;

    // Drawn over the field (a multi-line field draws its text in a child window of its own),
    // inside its frame.
    const float border = ImGui::GetStyle().FrameBorderSize;
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    const ImVec2 field_min = ImGui::GetItemRectMin();
    const ImVec2 field_max = ImGui::GetItemRectMax();
    dl->PushClipRect(ImVec2(field_min.x + border, field_min.y + border), ImVec2(field_max.x - border, field_max.y - border),
                     true);
    const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
    dl->AddRectFilled(at, ImVec2(at.x + comp_width + rest_width + 2.0f, at.y + line), ImGui::GetColorU32(ImGuiCol_FrameBg));
    dl->AddText(font, size, at, text_colour, comp_begin, comp_end);
    dl->AddText(font, size, ImVec2(at.x + comp_width, at.y), text_colour, rest, line_end);
    const float underline_y = IM_TRUNC(at.y + line) - 0.5f;
    dl->AddLine(ImVec2(at.x, underline_y), ImVec2(at.x + comp_width, underline_y), text_colour, 1.0f);
    const float caret_x = IM_TRUNC(at.x + comp_width) + 0.5f;
    dl->AddLine(ImVec2(caret_x, at.y + 0.5f), ImVec2(caret_x, at.y + line - 1.5f),
                ImGui::GetColorU32(ImGuiCol_InputTextCursor), 1.0f);
    dl->PopClipRect();
}

}  // namespace pelmora
