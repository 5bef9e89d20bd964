// The input method's composition in a text field: the syllable being built is drawn in place at
// the field's text cursor, underlined, before the input method commits it; a field that applies
// its text meanwhile takes the composition in as if it had been committed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "imgui.h"

namespace pelmora {

// The part of a field's text that typed text replaces: the selection, or the empty range at the
// text cursor. Byte offsets.
struct FieldRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// `text` with `composition` in place of `range` (both ends moved back to the start of a
// character, and into the text); at the end of the text when there is no range.
std::string text_with_composition(std::string_view text, std::string_view composition,
                                  std::optional<FieldRange> range);

// The range that typing replaces in the text field `field`, while it has the keyboard or in the
// frame in which it gave it up; none when another field has had the keyboard since.
std::optional<FieldRange> field_range(ImGuiID field);

// Draws `composition` in the text field `field`, submitted just before, while it has the
// keyboard: at its text cursor in the field's text colour on the field's fill, underlined, with
// the rest of the cursor's line moved right past it and the cursor after it.
void draw_composition(ImGuiID field, std::string_view composition);

}  // namespace pelmora
