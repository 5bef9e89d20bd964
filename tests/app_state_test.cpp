/*
 * Checks the state the program starts with and the rule for unsaved work. The first test builds a
 * state from default settings and compares it field by field; the second applies one change per
 * table row to such a state and asks has_unsaved_edits about it.
 */
#include <gtest/gtest.h>

#include "base/app_state.h"
#include "output/settings.h"

namespace pelmora {
namespace {

TEST(AppStateTest, FreshStartValuesFromDefaultSettings) {
    const AppState s = make_app_state(Settings{}, nullptr);
    EXPECT_EQ(s.window_size, (Vec2{1280.0f, 820.0f}));
    EXPECT_EQ(s.color, (Color{235, 45, 45, 255}));
    EXPECT_EQ(s.stroke_width, 4.0f);
    EXPECT_EQ(s.memo_font_size, 26.0f);
    EXPECT_EQ(s.stamp_radius, 22.0f);
    EXPECT_FLOAT_EQ(s.stamp_softness, 0.45f);
    EXPECT_EQ(s.mosaic_level, MosaicLevel::Medium);
    EXPECT_FALSE(s.dark_mode);
    EXPECT_EQ(s.tool, Tool::View);
    EXPECT_EQ(s.last_shape, Tool::Rect);
    EXPECT_EQ(s.crop_ratio, CropRatio::Free);
    EXPECT_EQ(s.zoom, 1.0f);
    EXPECT_TRUE(s.fit_to_window);
    EXPECT_EQ(s.exif_orientation, 1);
    EXPECT_EQ(s.status, "파일을 열거나(Ctrl+O) 이미지 파일을 창으로 드래그하세요.");
    EXPECT_TRUE(s.print.portrait);
    // An ASSERT, since the next line dereferences the cache pointer.
    ASSERT_TRUE(s.preload_cache);
    EXPECT_TRUE(s.preload_cache->entries.empty());
    EXPECT_FALSE(s.current_image.has_value());
    EXPECT_FALSE(s.pending_action.has_value());
}

// Only applied marks and changed pixels count as unsaved; the redo list, the mark in progress,
// an open memo editor and a held-back action do not.
TEST(AppStateTest, UnsavedEditsTruthTable) {
    // Each setup is a lambda without captures, so it converts to this plain function pointer.
    struct Case {
        const char* name;
        void (*setup)(AppState&);
        bool unsaved;
    };
    const Case cases[] = {
        {"fresh", [](AppState&) {}, false},
        {"pixels modified", [](AppState& s) { s.pixels_modified = true; }, true},
        {"one applied mark", [](AppState& s) { s.edits.push_back(LineMark{}); }, true},
        {"redo only", [](AppState& s) { s.redo_stack.push_back(LineMark{}); }, false},
        {"active mark only", [](AppState& s) { s.active_edit = LineMark{}; }, false},
        {"memo editor only", [](AppState& s) { s.memo_editor = MemoEditor{}; }, false},
        {"held-back action only", [](AppState& s) { s.pending_action = ExitAction{}; }, false},
    };
    for (const auto& c : cases) {
        // Every row starts from its own state; a shared one would keep earlier changes, and after
        // the "pixels modified" row the later rows could not report false.
        AppState s = make_app_state(Settings{}, nullptr);
        c.setup(s);
        EXPECT_EQ(has_unsaved_edits(s), c.unsaved) << c.name;
    }
}

}  // namespace
}  // namespace pelmora
