/*
 * Replays undo, redo, push and erase on the two mark lists and compares both lists, the status and
 * the number of display uploads after every step. Marks are written as short names, so a whole
 * history reads as a string such as "L1 M L2". Undo and redo get the GUI and rebuild the display
 * themselves when a pixel-changing mark moves. Push and erase do not get it and instead return
 * whether the mark changes pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "document/codec.h"
#include "document/edit_history.h"
#include "support/fake_gui.h"

namespace pelmora {
namespace {

// Marks told apart by a short name: L1, L2, L3 lines, M a mosaic, S a stamp, T a memo.
Annotation mark(const std::string& name) {
    if (name == "M") return MosaicMark{{{4, 4}, {10, 6}}, 3.0f, 4};
    if (name == "S") return StampMark{{{8, 8}}, {3, -2}, 4.0f, 0.3f};
    if (name == "T") return TextMemoMark{"memo", {2, 3}, {1, 2, 3, 255}, 20.0f, true};
    // The digit becomes the line's width, from which name_of() reads it back: "L2" gives width 2
    // and again "L2". A line name therefore needs exactly one digit after its letter.
    return LineMark{{0, 0}, {5, 5}, {255, 0, 0, 255}, static_cast<float>(name[1] - '0')};
}

std::string name_of(const Annotation& a) {
    switch (kind_of(a)) {
        case AnnotationKind::Mosaic: return "M";
        case AnnotationKind::Stamp: return "S";
        case AnnotationKind::TextMemo: return "T";
        default: return "L" + std::to_string(static_cast<int>(std::get<LineMark>(a).width));
    }
}

// Keeps list order, so in a redo list the last name is the next one to be redone.
std::string names(const std::vector<Annotation>& list) {
    std::string out;
    for (const auto& a : list) out += (out.empty() ? "" : " ") + name_of(a);
    return out;
}

// EditNewestMemo writes to the mark directly and adds no history entry, which is why the undo
// after it removes the memo instead of the edit.
enum class Op { Undo, Redo, Push, Erase, EditNewestMemo };

struct Step {
    Op op;
    std::string arg;  // the mark pushed, or the index erased
    std::string edits, redo, status;
    // A running total for the sequence, not a count per step.
    int uploads;  // display uploads so far
};

struct Sequence {
    const char* name;
    std::string start;  // applied marks at the start
    std::vector<Step> steps;
};

TEST(EditHistoryTest, Sequences) {
    const std::string kBefore = "before";
    // For "S L1 M", undoing M uploads once, undoing L1 adds nothing, undoing S makes 2 and redoing
    // S makes 3. An erased mark goes to the redo list without an upload, so in "L1 M L2" the first
    // upload comes when M is redone. A push empties the redo list but leaves the status as it was.
    const Sequence sequences[] = {
        {"undo and redo with nothing to move change nothing",
         "",
         {{Op::Undo, "", "", "", kBefore, 0}, {Op::Redo, "", "", "", kBefore, 0}}},
        {"undoing the only mark",
         "L1",
         {{Op::Undo, "", "", "L1", "실행 취소됨 (편집 0개)", 0}, {Op::Undo, "", "", "L1", "실행 취소됨 (편집 0개)", 0}}},
        {"undo, undo, redo brings back the second undone mark first",
         "L1 L2",
         {{Op::Undo, "", "L1", "L2", "실행 취소됨 (편집 1개)", 0},
          {Op::Undo, "", "", "L2 L1", "실행 취소됨 (편집 0개)", 0},
          {Op::Redo, "", "L1", "L2", "다시 실행됨 (편집 1개)", 0},
          {Op::Redo, "", "L1 L2", "", "다시 실행됨 (편집 2개)", 0},
          {Op::Redo, "", "L1 L2", "", "다시 실행됨 (편집 2개)", 0}}},
        {"a new mark after an undo empties the redo list",
         "L1 L2",
         {{Op::Undo, "", "L1", "L2", "실행 취소됨 (편집 1개)", 0},
          {Op::Push, "L3", "L1 L3", "", "실행 취소됨 (편집 1개)", 0},
          {Op::Redo, "", "L1 L3", "", "실행 취소됨 (편집 1개)", 0}}},
        {"a mark erased from the middle comes back at the end",
         "L1 M L2",
         {{Op::Erase, "1", "L1 L2", "M", "지우개로 삭제됨 (편집 2개)", 0},
          {Op::Redo, "", "L1 L2 M", "", "다시 실행됨 (편집 3개)", 1}}},
        {"undoing a pixel mark rebuilds at once, other kinds do not",
         "S L1 M",
         {{Op::Undo, "", "S L1", "M", "실행 취소됨 (편집 2개)", 1},
          {Op::Undo, "", "S", "M L1", "실행 취소됨 (편집 1개)", 1},
          {Op::Undo, "", "", "M L1 S", "실행 취소됨 (편집 0개)", 2},
          {Op::Redo, "", "S", "M L1", "다시 실행됨 (편집 1개)", 3}}},
        {"editing the newest memo and undoing removes the whole memo",
         "L1 T",
         {{Op::EditNewestMemo, "", "L1 T", "", kBefore, 0}, {Op::Undo, "", "L1", "T", "실행 취소됨 (편집 1개)", 0}}},
        {"erasing past the end changes nothing",
         "L1",
         {{Op::Erase, "1", "L1", "", kBefore, 0}}},
    };
    for (const auto& seq : sequences) {
        SCOPED_TRACE(seq.name);
        // A new GUI for each sequence starts the upload count at zero; it is declared before the
        // state so that it outlives the textures there.
        testing::FakeGui gui;
        AppState state;
        LoadedImage shown;
        // Pixel marks need a shown picture, or undo and redo would have nothing to rebuild and
        // upload.
        shown.image = picture_from_rgba(RgbaImage(16, 16));
        shown.width = shown.height = 16;
        state.current_image = std::move(shown);
        state.status = kBefore;
        // Splits the start string at spaces. The loop runs one position past the end to flush the
        // last name, and the end test comes first so that position is not read as a character.
        // With "L1 M" it cuts at 2 and 4; an empty string adds no mark.
        for (std::size_t i = 0, b = 0; i <= seq.start.size(); ++i)
            if (i == seq.start.size() || seq.start[i] == ' ') {
                if (i > b) state.edits.push_back(mark(seq.start.substr(b, i - b)));
                b = i + 1;
            }
        for (std::size_t k = 0; k < seq.steps.size(); ++k) {
            SCOPED_TRACE(k);
            const Step& s = seq.steps[k];
            switch (s.op) {
                case Op::Undo: undo_edit(state, gui); break;
                case Op::Redo: redo_edit(state, gui); break;
                case Op::Push: EXPECT_FALSE(push_edit(state, mark(s.arg))); break;
                case Op::Erase: {
                    const std::size_t index = std::stoul(s.arg);
                    // Has to be worked out before the erase, which takes the mark out of the list.
                    // An index past the end counts as false.
                    const bool pixels = index < state.edits.size() && changes_pixels(state.edits[index]);
                    EXPECT_EQ(erase_edit(state, index), pixels);
                    break;
                }
                // std::get throws unless the newest mark is a memo, so a sequence may use this
                // step only then.
                case Op::EditNewestMemo: std::get<TextMemoMark>(state.edits.back()).text = "edited"; break;
            }
            EXPECT_EQ(names(state.edits), s.edits);
            EXPECT_EQ(names(state.redo_stack), s.redo);
            EXPECT_EQ(state.status, s.status);
            EXPECT_EQ(static_cast<int>(gui.uploads.size()), s.uploads);
            for (const auto& u : gui.uploads) EXPECT_EQ(u.name, "display_image");
        }
    }
}

TEST(EditHistoryTest, MarksKeepEveryFieldWhenTheyMove) {
    testing::FakeGui gui;  // outlives the state's textures
    AppState state;
    // A line break, non-ASCII text, fractional coordinates and partial alpha would each reveal a
    // field that is lost or rounded on the way through the redo list.
    const Annotation memo = TextMemoMark{"두 줄\n메모", {12.5f, 7.25f}, {9, 8, 7, 128}, 31.0f, false};
    state.edits = {memo};
    undo_edit(state, gui);
    redo_edit(state, gui);
    ASSERT_EQ(state.edits.size(), 1u);
    EXPECT_TRUE(same_annotation(state.edits[0], memo));
    EXPECT_TRUE(gui.uploads.empty());
}

TEST(EditHistoryTest, PushReportsPixelMarks) {
    AppState state;
    state.redo_stack = {mark("L1")};
    // The first push already empties the redo list; the returned flag depends on the kind of mark
    // pushed, not on a picture being there.
    EXPECT_TRUE(push_edit(state, mark("M")));
    EXPECT_TRUE(state.redo_stack.empty());
    EXPECT_TRUE(push_edit(state, mark("S")));
    EXPECT_FALSE(push_edit(state, mark("T")));
    EXPECT_EQ(names(state.edits), "M S T");
}

// Without a shown picture an undone pixel mark still moves; there is nothing to rebuild.
TEST(EditHistoryTest, PixelMarkWithoutAPicture) {
    testing::FakeGui gui;  // outlives the state's textures
    AppState state;
    state.edits = {mark("M")};
    // The move and the status must not depend on the rebuild, which is skipped here.
    undo_edit(state, gui);
    EXPECT_EQ(names(state.redo_stack), "M");
    EXPECT_TRUE(gui.uploads.empty());
    EXPECT_EQ(state.status, "실행 취소됨 (편집 0개)");
}

}  // namespace
}  // namespace pelmora
