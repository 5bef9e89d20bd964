/*
 * Checks what handle_shortcuts does with one frame of key presses: which request flags it raises
 * and which AppState fields it changes. Each row of the kCases table runs as its own test, which
 * takes starting_state, applies the row's setup, sends the keys in one FrameInput and compares the
 * outcome with the row's Expect. What a row leaves out must stay as it was, so a row also catches
 * unwanted side effects. Request flags are compared as one string built by set_flags. A separate
 * test sends the same press through several frames to follow a held key up to its limit.
 */
#include "app/keyboard_map.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace pelmora {
namespace {

// The set request flags as "a,b,c" in the order the update carries them out.
std::string set_flags(const FrameRequests& r) {
    std::string out;
    // Puts a comma only between names, so undo and redo give "undo,redo", and no flag at all gives
    // the empty string that Expect::requests holds by default.
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!out.empty()) out += ',';
        out += name;
    };
    // The order of these calls fixes the order of names in the expected strings, whatever the
    // order of the keys: O, P and R with Ctrl give "open,revert,print". A new request flag needs a
    // line here, or no row can notice it.
    add(r.toggle_fullscreen, "fullscreen");
    add(r.open_dialog, "open");
    add(r.save_as, "save_as");
    add(r.overwrite_file, "overwrite");
    add(r.undo, "undo");
    add(r.redo, "redo");
    add(r.revert_to_file, "revert");
    add(r.begin_rename, "rename");
    add(r.apply_crop, "crop");
    add(r.previous, "previous");
    add(r.next, "next");
    add(r.first, "first");
    add(r.last, "last");
    add(r.rotate_clockwise, "rotate_cw");
    add(r.rotate_counter_clockwise, "rotate_ccw");
    add(r.copy_to_clipboard, "copy");
    add(r.open_print, "print");
    add(r.delete_file, "delete");
    return out;
}

// Each modifier is one bit, so a row can combine them: Ctrl | Shift is 3. The enum is unscoped to
// let the result convert to the plain unsigned in Case::mods.
enum Mod : unsigned { None = 0, Ctrl = 1, Shift = 2, Alt = 4 };

// The facts about the frame that reach handle_shortcuts as FrameValues rather than through
// AppState. The defaults describe a picture on show with nothing in the keyboard's way, which is
// what {} means in a row.
struct Frame {
    bool dialog = false;
    bool busy = false;  // a text field has the keyboard (or a dialog is open)
    // Changes only the value passed to the handler. The list of three paths in the state stays, so
    // a row that needs an empty list has to clear it in its setup.
    bool picture = true;
};

// What a case expects; fields left empty are checked against the untouched starting state.
struct Expect {
    // Not optional: left empty, it demands that no request flag is set. Rows name their fields
    // with designated initializers, so they must follow the order declared here.
    std::string requests;
    std::optional<Tool> tool;
    std::optional<bool> pinned;
    std::optional<bool> help_open;
    std::optional<bool> file_info_open;
    std::optional<bool> fit;
    std::optional<float> zoom;
    // An empty optional means the pan must not move, while Vec2{} means it must end at zero.
    std::optional<Vec2> pan;
    std::optional<float> stroke_width;
    std::optional<float> memo_font_size;
    std::optional<float> stamp_radius;
    std::optional<std::string> status;
    std::optional<bool> whole_image_selected;
    // This and active_edit state only whether the optional in AppState holds a value afterwards,
    // not what the value is.
    std::optional<bool> crop_selection;
    std::optional<bool> active_edit;
};

// One table row, filled by position: name, keys, modifiers, frame facts, setup, expectation. A
// null setup leaves the starting state as it is.
struct Case {
    const char* name;
    // An initializer_list does not own its elements. The arrays behind the rows live as long as
    // kCases, and copies of a Case point into them, so a Case built in a shorter-lived place and
    // copied out would be left with dangling keys.
    std::initializer_list<Key> keys;
    unsigned mods;
    Frame frame;
    std::function<void(AppState&)> setup;
    Expect expect;
};

// A status that no row expects as a message, so a shortcut that writes any status text is told
// apart from one that leaves it alone.
constexpr const char* kStart = "start";

// Gives the fields values that a shortcut would visibly change: fit is on, the pan is not zero,
// and both a crop selection and a mark in progress exist to be cleared. Fields not set here, such
// as the tool and the sizes, keep AppState's defaults, and some rows rely on those.
AppState starting_state() {
    AppState s;
    s.status = kStart;
    s.image_list = {"/p/a.png", "/p/b.png", "/p/c.png"};
    // The middle of three entries, so there is a neighbour on either side, and a changed index
    // would show in the last check of the test.
    s.current_index = 1;
    s.zoom = 0.5f;
    s.pan = {12.0f, -7.0f};
    s.fit_to_window = true;
    s.crop_selection = CropSelection{{1, 2}, {30, 40}};
    s.active_edit = Annotation{LineMark{}};
    return s;
}

// Turns a row's lambda into the std::function that Case stores; it does not run it.
auto with(std::function<void(AppState&)> f) { return f; }

// Limits are tested from values that one step would carry past them. Zooming in from 9.9 would
// give 9.9 × 1.08 = 10.692 and must end at 10; zooming out from 0.02 must rise to 0.1 instead of
// shrinking further. A row that ends in {} demands that the keys do nothing.
const Case kCases[] = {
    // Always-on keys, and what a dialog or a text field blocks.
    {"F1 opens help", {Key::F1}, None, {}, nullptr, {.help_open = true}},
    {"F1 closes help from within the open window", {Key::F1}, None, {.dialog = true, .busy = true},
     with([](AppState& s) { s.help_open = true; }), {.help_open = false}},
    {"F11 over a dialog", {Key::F11}, None, {.dialog = true, .busy = true}, nullptr, {.requests = "fullscreen"}},
    {"help open blocks Ctrl+O and the arrows", {Key::O, Key::Right, Key::Delete}, Ctrl,
     {.dialog = true, .busy = true}, nullptr, {}},
    {"a dialog blocks the file commands", {Key::S, Key::P, Key::R}, Ctrl, {.dialog = true, .busy = true}, nullptr, {}},
    {"a text field does not block the file commands", {Key::O, Key::P, Key::R}, Ctrl, {.busy = true}, nullptr,
     {.requests = "open,revert,print"}},
    {"a text field blocks copy and undo", {Key::C, Key::Z, Key::Y}, Ctrl, {.busy = true}, nullptr, {}},
    {"a text field blocks letters, arrows, Delete and Backspace",
     {Key::P, Key::C, Key::E, Key::Left, Key::Right, Key::Delete, Key::Backspace, Key::F2, Key::Num1}, None,
     {.busy = true}, nullptr, {}},

    // File and edit commands with Ctrl.
    {"Ctrl+S saves as", {Key::S}, Ctrl, {}, nullptr, {.requests = "save_as"}},
    {"Ctrl+Shift+S writes back instead of saving as", {Key::S}, Ctrl | Shift, {}, nullptr, {.requests = "overwrite"}},
    {"Ctrl+O without a picture", {Key::O}, Ctrl, {.picture = false}, nullptr, {.requests = "open"}},
    {"Ctrl+Z undoes", {Key::Z}, Ctrl, {}, nullptr, {.requests = "undo"}},
    {"Ctrl+Shift+Z redoes", {Key::Z}, Ctrl | Shift, {}, nullptr, {.requests = "redo"}},
    {"Ctrl+Y redoes", {Key::Y}, Ctrl, {}, nullptr, {.requests = "redo"}},
    {"Ctrl+C copies", {Key::C}, Ctrl, {}, nullptr, {.requests = "copy"}},
    {"Ctrl+S does not pick the stamp", {Key::S}, Ctrl, {}, nullptr, {.requests = "save_as"}},
    {"Ctrl+Left still navigates", {Key::Left}, Ctrl, {}, nullptr, {.requests = "previous"}},
    {"F2 renames with any modifiers", {Key::F2}, Shift | Alt, {}, nullptr, {.requests = "rename"}},
    {"F2 needs a picture", {Key::F2}, None, {.picture = false}, nullptr, {}},

    // Tool letters.
    {"V selects the view and clears the crop selection", {Key::V}, None, {.picture = false},
     with([](AppState& s) { s.tool = Tool::Crop; }), {.tool = Tool::View, .crop_selection = false}},
    {"U picks the last shape and pins the bar", {Key::U}, None, {},
     with([](AppState& s) { s.last_shape = Tool::Arrow; }), {.tool = Tool::Arrow, .pinned = true}},
    {"P picks the pen", {Key::P}, None, {}, nullptr, {.tool = Tool::Pen, .pinned = true}},
    {"H picks the highlighter", {Key::H}, None, {}, nullptr, {.tool = Tool::Highlighter, .pinned = true}},
    {"W toggles the pin", {Key::W}, None, {}, with([](AppState& s) { s.option_bar_pinned = true; }),
     {.pinned = false}},
    {"T picks the memo tool", {Key::T}, None, {}, nullptr, {.tool = Tool::TextMemo, .pinned = true}},
    {"C picks crop and explains it", {Key::C}, None, {}, nullptr,
     {.tool = Tool::Crop, .pinned = true, .status = "자르기: 영역을 드래그한 뒤 Enter(또는 적용 버튼)를 누르세요."}},
    {"M picks mosaic", {Key::M}, None, {}, nullptr, {.tool = Tool::Mosaic, .pinned = true}},
    {"S without a source explains the Alt click", {Key::S}, None, {}, nullptr,
     {.tool = Tool::Stamp, .pinned = true, .status = "도장 툴: 먼저 Alt + 클릭으로 복제할 기준점을 지정하세요."}},
    {"S with a source leaves the status", {Key::S}, None, {}, with([](AppState& s) { s.stamp_source = Vec2{3, 4}; }),
     {.tool = Tool::Stamp, .pinned = true}},
    {"Shift+S picks the stamp", {Key::S}, Shift, {}, nullptr,
     {.tool = Tool::Stamp, .pinned = true, .status = "도장 툴: 먼저 Alt + 클릭으로 복제할 기준점을 지정하세요."}},
    {"Alt+S does nothing", {Key::S}, Alt, {}, nullptr, {}},
    {"E picks the eraser and keeps the pin", {Key::E}, None, {}, nullptr, {.tool = Tool::Eraser, .pinned = false}},
    {"I toggles file info", {Key::I}, None, {}, nullptr, {.file_info_open = true}},
    {"tool letters need a picture", {Key::U, Key::P, Key::H, Key::W, Key::T, Key::C, Key::M, Key::S, Key::E, Key::I},
     None, {.picture = false}, nullptr, {}},
    {"a later letter of the frame wins", {Key::P, Key::M}, None, {}, nullptr, {.tool = Tool::Mosaic, .pinned = true}},

    // Enter applies a crop selection.
    {"Enter applies the crop", {Key::Enter}, None, {}, with([](AppState& s) { s.tool = Tool::Crop; }),
     {.requests = "crop"}},
    {"C and Enter in one frame apply the crop", {Key::C, Key::Enter}, None, {}, nullptr,
     {.requests = "crop", .tool = Tool::Crop, .pinned = true,
      .status = "자르기: 영역을 드래그한 뒤 Enter(또는 적용 버튼)를 누르세요."}},
    {"E and Enter in one frame: eraser, no crop", {Key::E, Key::Enter}, None, {},
     with([](AppState& s) { s.tool = Tool::Crop; }), {.tool = Tool::Eraser}},
    {"Enter without a selection", {Key::Enter}, None, {}, with([](AppState& s) {
         s.tool = Tool::Crop;
         // The starting state has a selection, so it is removed here to leave Enter with nothing
         // to apply; the crop tool alone must not raise the request.
         s.crop_selection.reset();
     }),
     {.crop_selection = false}},
    {"Enter with another tool", {Key::Enter}, None, {}, with([](AppState& s) { s.tool = Tool::Pen; }), {}},

    // Size keys.
    {"] thickens the pen", {Key::RightBracket}, None, {}, with([](AppState& s) { s.tool = Tool::Pen; }),
     {.stroke_width = 5.0f, .status = "선/브러시 굵기: 5"}},
    {"] stops at 36", {Key::RightBracket}, None, {}, with([](AppState& s) {
         s.tool = Tool::Pen;
         // Already at the limit: the width stays 36, yet the status must still be written.
         s.stroke_width = 36.0f;
     }),
     {.stroke_width = 36.0f, .status = "선/브러시 굵기: 36"}},
    {"[ stops at 1", {Key::LeftBracket}, None, {}, with([](AppState& s) { s.stroke_width = 1.0f; }),
     {.stroke_width = 1.0f, .status = "선/브러시 굵기: 1"}},
    {"[ with the memo tool stops at 12", {Key::LeftBracket}, None, {}, with([](AppState& s) {
         // With this tool the size keys act on the memo font. Stroke width is missing from the
         // expectation, so the row also fails if the keys change it.
         s.tool = Tool::TextMemo;
         s.memo_font_size = 13.0f;
     }),
     {.memo_font_size = 12.0f, .status = "메모 글자 크기: 12"}},
    {"] with the memo tool stops at 72", {Key::RightBracket}, None, {}, with([](AppState& s) {
         s.tool = Tool::TextMemo;
         s.memo_font_size = 71.0f;
     }),
     {.memo_font_size = 72.0f, .status = "메모 글자 크기: 72"}},
    {"[ with the stamp stops at 5", {Key::LeftBracket}, None, {}, with([](AppState& s) {
         s.tool = Tool::Stamp;
         // A step of 4 would give 3, below the limit, so the radius must end at 5.
         s.stamp_radius = 7.0f;
     }),
     {.stamp_radius = 5.0f, .status = "도장 브러시 크기: 5"}},
    {"] with the stamp grows by 4 up to 120", {Key::RightBracket}, None, {}, with([](AppState& s) {
         s.tool = Tool::Stamp;
         // 118 + 4 = 122 passes the limit, so the radius must end at 120.
         s.stamp_radius = 118.0f;
     }),
     {.stamp_radius = 120.0f, .status = "도장 브러시 크기: 120"}},
    {"a fractional size shows rounded", {Key::RightBracket}, None, {},
     with([](AppState& s) { s.stroke_width = 3.5f; }), {.stroke_width = 4.5f, .status = "선/브러시 굵기: 5"}},
    {"size keys need a picture", {Key::LeftBracket, Key::RightBracket}, None, {.picture = false}, nullptr, {}},

    // Navigation and picture commands, with any modifiers and without a picture.
    {"Right and Space go on", {Key::Right, Key::Space}, None, {.picture = false}, nullptr, {.requests = "next"}},
    {"Left and Backspace go back", {Key::Left, Key::Backspace}, Shift, {}, nullptr, {.requests = "previous"}},
    {"Home and End", {Key::Home, Key::End}, Alt, {}, nullptr, {.requests = "first,last"}},
    {"Home and End with an empty list", {Key::Home, Key::End}, None, {.picture = false},
     with([](AppState& s) { s.image_list.clear(); }), {}},
    {"Up and Down turn the picture", {Key::Up, Key::Down}, None, {}, nullptr, {.requests = "rotate_cw,rotate_ccw"}},
    {"Delete without a picture", {Key::Delete}, None, {.picture = false}, nullptr, {.requests = "delete"}},

    // Escape.
    {"Escape leaves a tool and drops the mark in progress", {Key::Escape}, None, {},
     with([](AppState& s) { s.tool = Tool::Crop; }),
     {.tool = Tool::View, .crop_selection = false, .active_edit = false}},
    {"Escape in fullscreen leaves it", {Key::Escape}, None, {}, with([](AppState& s) { s.fullscreen = true; }),
     {.requests = "fullscreen"}},
    {"F11 and Escape in fullscreen toggle once", {Key::F11, Key::Escape}, None, {},
     with([](AppState& s) { s.fullscreen = true; }), {.requests = "fullscreen"}},
    {"Escape in the view clears the whole-picture mark", {Key::Escape}, None, {.picture = false},
     with([](AppState& s) { s.whole_image_selected = true; }), {.whole_image_selected = false}},
    {"a second Escape in the view does nothing more", {Key::Escape}, None, {}, nullptr,
     {.whole_image_selected = false}},

    // Zoom keys.
    {"0 fits and centres", {Key::Num0}, None, {.picture = false}, with([](AppState& s) { s.fit_to_window = false; }),
     {.fit = true, .pan = Vec2{}}},
    {"1 shows actual size, also without a picture", {Key::Num1}, None, {.picture = false}, nullptr,
     {.fit = false, .zoom = 1.0f, .pan = Vec2{}}},
    {"+ zooms in by 1.08", {Key::Equals}, Shift, {}, nullptr, {.fit = false, .zoom = 0.5f * 1.08f}},
    {"- zooms out by 1.08", {Key::Minus}, None, {}, nullptr, {.fit = false, .zoom = 0.5f / 1.08f}},
    {"Ctrl++ zooms in by 1.025", {Key::Equals}, Ctrl, {}, nullptr, {.fit = false, .zoom = 0.5f * 1.025f}},
    {"Ctrl+- zooms out by 1.025", {Key::Minus}, Ctrl, {}, nullptr, {.fit = false, .zoom = 0.5f / 1.025f}},
    {"zoom in stops at 10", {Key::Equals}, None, {}, with([](AppState& s) { s.zoom = 9.9f; }),
     {.fit = false, .zoom = 10.0f}},
    {"zoom out stops at 0.1 also from a smaller fitted zoom", {Key::Minus}, None, {},
     with([](AppState& s) { s.zoom = 0.02f; }), {.fit = false, .zoom = 0.1f}},
    {"zoom keys need a picture", {Key::Equals, Key::Minus}, None, {.picture = false}, nullptr, {}},
};

class KeyboardMapTest : public ::testing::TestWithParam<Case> {};

// The order matters: setup runs first, then the values to compare with are saved, then the handler
// is called once. Saving before setup would make the setup's own changes look like effects of the
// keys.
TEST_P(KeyboardMapTest, Acts) {
    const Case& c = GetParam();
    AppState s = starting_state();
    if (c.setup) c.setup(s);
    // Holds the fields to compare, as they stand just before the keys. A field added to Expect
    // must be copied here too, or rows that leave it out would be compared with AppState's default
    // instead of the value before the call.
    const AppState before_tool_state = [&] {
        AppState b;
        b.tool = s.tool;
        b.option_bar_pinned = s.option_bar_pinned;
        b.help_open = s.help_open;
        b.file_info_open = s.file_info_open;
        b.fit_to_window = s.fit_to_window;
        b.zoom = s.zoom;
        b.pan = s.pan;
        b.stroke_width = s.stroke_width;
        b.memo_font_size = s.memo_font_size;
        b.stamp_radius = s.stamp_radius;
        b.whole_image_selected = s.whole_image_selected;
        return b;
    }();
    const bool had_selection = s.crop_selection.has_value();
    const bool had_active = s.active_edit.has_value();

    FrameInput in;
    // All keys of a row land in the same frame, which is how rows such as C with Enter test the
    // combined effect.
    for (Key k : c.keys) in.press(k);
    // Any nonzero result counts as held: Shift | Alt is 6, so 6 & 1 leaves Ctrl off while 6 & 2
    // and 6 & 4 turn the other two on.
    in.ctrl = c.mods & Ctrl;
    in.shift = c.mods & Shift;
    in.alt = c.mods & Alt;
    // An open dialog also counts as busy, so a row that sets only dialog still gives the handler a
    // consistent pair.
    const FrameValues values{c.frame.dialog, c.frame.busy || c.frame.dialog, c.frame.picture};
    FrameRequests r;
    handle_shortcuts(in, s, values, r);

    const Expect& e = c.expect;
    const AppState& b = before_tool_state;
    // Comparing the whole string makes an extra request fail as surely as a missing one.
    EXPECT_EQ(set_flags(r), e.requests);
    EXPECT_EQ(s.tool, e.tool.value_or(b.tool));
    EXPECT_EQ(s.option_bar_pinned, e.pinned.value_or(b.option_bar_pinned));
    EXPECT_EQ(s.help_open, e.help_open.value_or(b.help_open));
    EXPECT_EQ(s.file_info_open, e.file_info_open.value_or(b.file_info_open));
    EXPECT_EQ(s.fit_to_window, e.fit.value_or(b.fit_to_window));
    // Zoom is a computed product or quotient, so a difference in the last bits is allowed.
    EXPECT_FLOAT_EQ(s.zoom, e.zoom.value_or(b.zoom));
    EXPECT_EQ(s.pan, e.pan.value_or(b.pan));
    EXPECT_FLOAT_EQ(s.stroke_width, e.stroke_width.value_or(b.stroke_width));
    EXPECT_FLOAT_EQ(s.memo_font_size, e.memo_font_size.value_or(b.memo_font_size));
    EXPECT_FLOAT_EQ(s.stamp_radius, e.stamp_radius.value_or(b.stamp_radius));
    // Compared with kStart and not with a saved value, so a setup that changes the status would
    // also need an expected status.
    EXPECT_EQ(s.status, e.status.value_or(kStart));
    EXPECT_EQ(s.whole_image_selected, e.whole_image_selected.value_or(b.whole_image_selected));
    EXPECT_EQ(s.crop_selection.has_value(), e.crop_selection.value_or(had_selection));
    EXPECT_EQ(s.active_edit.has_value(), e.active_edit.value_or(had_active));
    // The map never touches the list or the picture position in it.
    EXPECT_EQ(s.current_index, std::optional<std::size_t>(1));
}

// GoogleTest wants unique names made of letters, digits and underscores. Other characters become
// underscores, and the row's index keeps names apart that would then match: "F1 opens help" in the
// first row becomes F1_opens_help_0.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string out;
    // The cast is needed because std::isalnum is undefined for negative values, which a plain char
    // can hold.
    for (const char* p = info.param.name; *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardMapTest, ::testing::ValuesIn(kCases), case_name);

// Holding ] repeats: each frame with a repeated press raises the width by one and rewrites the
// status, up to the limit.
TEST(KeyboardMapRepeat, HeldBracketClimbsToTheLimit) {
    AppState s;
    s.tool = Tool::Pen;
    s.stroke_width = 33.0f;
    FrameInput in;
    // Never cleared, so each pass of the loop sees the press again.
    in.press(Key::RightBracket);
    // Starting from 33, three frames reach 36; the fourth would make 37 and must stay at 36.
    for (float want : {34.0f, 35.0f, 36.0f, 36.0f}) {
        FrameRequests r;
        handle_shortcuts(in, s, {false, false, true}, r);
        EXPECT_FLOAT_EQ(s.stroke_width, want);
        // The wanted widths are whole numbers, so the cast loses nothing and gives "36" rather
        // than "36.000000".
        EXPECT_EQ(s.status, "선/브러시 굵기: " + std::to_string(static_cast<int>(want)));
    }
}

}  // namespace
}  // namespace pelmora
