/*
 * Feeds scripted pointer frames to a GestureTracker and checks what it reports after each one. A
 * table row becomes a PointerSample through sample(), goes through update(), and comes back as a
 * short string from tokens(), which is compared with the row's expected text. The tracker carries
 * state from frame to frame, so the steps of a case only make sense in order and on a tracker of
 * their own. A separate test covers the movement delta, which the tokens leave out.
 */
#include "base/gesture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

// One frame: time, pointer position (x < 0 means no position), held buttons as letters
// (L primary, R secondary, M middle), whether the pointer is over the region, and the expected
// gestures written as tokens per button: + pressed, > drag started, ~ dragging, . released
// after a drag, c clicked, d double clicked.
struct Step {
    double t;
    float x, y;
    // The full set of buttons down in this frame, not a change: a button is released by leaving
    // its letter out of the next step.
    const char* held;
    bool over;
    // Compared as a whole string, so an empty one asserts that no button reports anything in this
    // frame.
    const char* expect;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Tokens come out by button in the order L, R, M, and within a button in the order + > ~ . c d,
// joined by single blanks. Expected strings must keep that order: a drag's first frame is "L> L~",
// and a double click is "Lc Ld" because it also counts as a click.
std::string tokens(const PointerGestures& g) {
    std::string out;
    const char letters[] = {'L', 'R', 'M'};
    for (std::size_t i = 0; i < kPointerButtonCount; ++i) {
        const ButtonGesture& b = g.buttons[i];
        auto add = [&](bool on, char c) {
            if (!on) return;
            if (!out.empty()) out += ' ';
            out += letters[i];
            out += c;
        };
        add(b.pressed, '+');
        add(b.drag_started, '>');
        add(b.dragging, '~');
        add(b.released, '.');
        add(b.clicked, 'c');
        add(b.double_clicked, 'd');
    }
    return out;
}

PointerSample sample(const Step& s) {
    PointerSample p;
    p.time = s.t;
    // Only x decides whether there is a position; otherwise the optional stays unset.
    if (s.x >= 0) p.position = Vec2{s.x, s.y};
    for (const char* c = s.held; *c; ++c) {
        if (*c == 'L') p.down[0] = true;
        if (*c == 'R') p.down[1] = true;
        if (*c == 'M') p.down[2] = true;
    }
    p.hovered = s.over;
    return p;
}

// Several rows sit close to a limit on both sides: x going from 10 to 16 is no drag but 16.5 is,
// and a hold of 0.79 is no drag but 0.80 is. Presses 0.20 apart pair up, while presses 0.31 apart
// do not.
const Case kCases[] = {
    {"click ends on release without a drag",
     {{0.00, 10, 10, "", true, ""}, {0.02, 10, 10, "L", true, "L+"}, {0.04, 13, 12, "L", true, ""},
      {0.06, 13, 12, "", true, "Lc"}}},
    {"moving beyond six points starts a drag",
     {{0.00, 10, 10, "L", true, "L+"}, {0.02, 16, 10, "L", true, ""}, {0.04, 16.5f, 10, "L", true, "L> L~"},
      {0.06, 40, 30, "L", true, "L~"}, {0.08, 40, 30, "", true, "L."}}},
    {"holding still past the click time starts a drag",
     {{0.00, 10, 10, "L", true, "L+"}, {0.79, 10, 10, "L", true, ""}, {0.80, 10, 10, "L", true, "L> L~"},
      {0.90, 10, 10, "", true, "L."}}},
    {"a drag may leave the region and still ends as a release",
     {{0.00, 10, 10, "L", true, "L+"}, {0.02, 30, 10, "L", false, "L> L~"}, {0.04, 300, 10, "L", false, "L~"},
      {0.06, 300, 10, "", false, "L."}}},
    {"two quick clicks make a double click",
     {{0.00, 10, 10, "L", true, "L+"}, {0.05, 10, 10, "", true, "Lc"}, {0.20, 12, 11, "L", true, "L+"},
      {0.25, 12, 11, "", true, "Lc Ld"}}},
    {"a third quick click starts a new pair",
     {{0.00, 10, 10, "L", true, "L+"}, {0.05, 10, 10, "", true, "Lc"}, {0.10, 10, 10, "L", true, "L+"},
      {0.15, 10, 10, "", true, "Lc Ld"}, {0.20, 10, 10, "L", true, "L+"}, {0.25, 10, 10, "", true, "Lc"}}},
    {"presses too far apart in time are two clicks",
     {{0.00, 10, 10, "L", true, "L+"}, {0.05, 10, 10, "", true, "Lc"}, {0.31, 10, 10, "L", true, "L+"},
      {0.35, 10, 10, "", true, "Lc"}}},
    {"presses too far apart in place are two clicks",
     {{0.00, 10, 10, "L", true, "L+"}, {0.05, 10, 10, "", true, "Lc"}, {0.10, 17, 10, "L", true, "L+"},
      {0.15, 17, 10, "", true, "Lc"}}},
    {"a drag between two clicks breaks the pair",
     {{0.00, 10, 10, "L", true, "L+"}, {0.02, 30, 10, "L", true, "L> L~"}, {0.04, 30, 10, "", true, "L."},
      {0.10, 30, 10, "L", true, "L+"}, {0.12, 30, 10, "", true, "Lc"}}},
    {"a press outside the region is not the region's",
     {{0.00, 10, 10, "L", false, ""}, {0.02, 10, 10, "L", true, ""}, {0.04, 40, 10, "L", true, ""},
      {0.06, 40, 10, "", true, ""}}},
    {"a press without a known position is ignored",
     {{0.00, -1, -1, "L", true, ""}, {0.02, 10, 10, "L", true, ""}, {0.04, 10, 10, "", true, ""}}},
    {"buttons are tracked apart",
     {{0.00, 10, 10, "M", true, "M+"}, {0.02, 20, 10, "M", true, "M> M~"}, {0.04, 20, 10, "LM", true, "L+ M~"},
      {0.06, 20, 10, "L", true, "M."}, {0.08, 20, 10, "", true, "Lc"}}},
    {"a secondary click",
     {{0.00, 10, 10, "R", true, "R+"}, {0.02, 10, 10, "", true, "Rc"}}},
};

class GestureTest : public ::testing::TestWithParam<Case> {};

TEST_P(GestureTest, Classifies) {
    GestureTracker tracker;
    int frame = 0;
    for (const Step& s : GetParam().steps) {
        // EXPECT lets the remaining frames run after a mismatch, so one wrong frame can bring
        // further failures behind it; the lowest frame number, counted from 0, is the place to
        // start.
        EXPECT_EQ(tokens(tracker.update(sample(s))), s.expect) << "frame " << frame;
        ++frame;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// two case names must differ in more than punctuation. "a secondary click" becomes
// a_secondary_click.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string out;
    for (const char* p = info.param.name; *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(Gestures, GestureTest, ::testing::ValuesIn(kCases), case_name);

TEST(GestureMovement, DeltaIsTheMoveSinceTheLastKnownPosition) {
    GestureTracker tracker;
    PointerSample s;
    s.position = Vec2{10, 10};
    EXPECT_EQ(tracker.update(s).delta, (Vec2{0, 0}));
    s.position = Vec2{13, 6};
    EXPECT_EQ(tracker.update(s).delta, (Vec2{3, -4}));
    // A frame without a position breaks the chain: the next one reports no movement, not the (7,
    // 14) from (13, 6) to (20, 20).
    s.position.reset();
    EXPECT_EQ(tracker.update(s).delta, (Vec2{0, 0}));
    s.position = Vec2{20, 20};
    EXPECT_EQ(tracker.update(s).delta, (Vec2{0, 0}));
}

}  // namespace
}  // namespace pelmora
