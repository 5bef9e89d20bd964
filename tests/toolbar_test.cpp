/*
 * Tests the toolbar from plain functions up to drawn frames. Looks, button colours and row
 * wrapping are computed from given values, and a recording painter shows what a button draws. The
 * action tests call run_toolbar_cell directly on a state with fake window services, without
 * drawing. The frame tests join these parts: a simulated click passes through toolbar_panel to a
 * callback that notes the icon and runs the same action, so cells drawn later in that frame
 * already see the new state. The look strings, separators and click positions all rely on the cell
 * order.
 */
#include "ui/toolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/bar_actions.h"
#include "output/settings.h"
#include "support/fake_gui.h"
#include "support/imgui_headless.h"
#include "support/recording_painter.h"
#include "support/stand_in_picture.h"

namespace pelmora {
namespace {

using testing::FakeGui;
using testing::ImGuiHeadless;
using testing::RecordingPainter;
using testing::RectCall;
using testing::TextCall;

// Stands for one edit in the tests below, which look at whether marks exist and how many, not at
// their shape.
Annotation a_line() { return LineMark{{0, 0}, {5, 5}, {255, 0, 0, 255}, 2.0f}; }

// The looks of the 22 cells in order, one letter each: '.' disabled, 'e' enabled, 's' selected
// while disabled, 'S' enabled and selected.
std::string looks(const AppState& s, bool picture) {
    std::string out;
    for (const ToolbarCell& c : toolbar_cells()) {
        // Whether a picture is shown is passed separately from the state, so these cases need no
        // loaded image.
        const CellLook l = toolbar_cell_look(c.icon, s, picture);
        out += l.enabled ? (l.selected ? 'S' : 'e') : (l.selected ? 's' : '.');
    }
    return out;
}

TEST(ToolbarCells, LooksFollowTheStateAndWhetherAPictureIsShown) {
    struct Case {
        const char* name;
        void (*setup)(AppState&);
        bool picture;
        // Open Save Copy Print | Undo Redo Reset | View Fullscreen -90 +90 | Shapes Pen
        // Highlighter StrokeOptions Text Crop Mosaic Stamp Eraser | Delete Help
        const char* expected;
    };
    // Read a string by cell index. With one mark, "eeeee.eS" has Undo (4) and Reset (6) enabled
    // but Redo (5) disabled, and View (7) selected as the current tool.
    const Case cases[] = {
        {"no picture", [](AppState&) {}, false, "e......Se............e"},
        {"picture without marks", [](AppState&) {}, true, "eeee...Seeeeeeeeeeeeee"},
        {"one mark", [](AppState& s) { s.edits.push_back(a_line()); }, true, "eeeee.eSeeeeeeeeeeeeee"},
        {"every mark undone", [](AppState& s) { s.redo_stack.push_back(a_line()); }, true,
         "eeee.e.Seeeeeeeeeeeeee"},
        {"every mark undone after a crop",
         [](AppState& s) {
             // Compared with the case before, only the changed pixels are new, and they alone turn
             // Reset (6) from '.' to 'e': there is something to reset even with no mark left.
             s.redo_stack.push_back(a_line());
             s.pixels_modified = true;
         },
         true, "eeee.eeSeeeeeeeeeeeeee"},
        {"ellipse", [](AppState& s) { s.tool = Tool::Ellipse; }, true, "eeee...eeeeSeeeeeeeeee"},
        {"pinned view", [](AppState& s) { s.option_bar_pinned = true; }, true, "eeee...SeeeeeeSeeeeeee"},
        {"crop", [](AppState& s) { s.tool = Tool::Crop; }, true, "eeee...eeeeeeeeeSeeeee"},
        {"pen, help and fullscreen without a picture",
         [](AppState& s) {
             // Pen (12) keeps its selection though it is disabled, hence the small 's', while
             // Fullscreen (8) and Help (21) work without a picture and show 'S'.
             s.tool = Tool::Pen;
             s.help_open = true;
             s.fullscreen = true;
         },
         false, "e......eS...s........S"},
    };
    for (const Case& c : cases) {
        // A new state for each case, so that one setup cannot leak into the next.
        AppState s = make_app_state(Settings{}, nullptr);
        c.setup(s);
        EXPECT_EQ(looks(s, c.picture), c.expected) << c.name;
    }
}

TEST(ToolbarCells, TextsAndSeparators) {
    const auto cells = toolbar_cells();
    ASSERT_EQ(cells.size(), kIconCount);
    // A cell's position equals the number of its icon. The fixed indexes below and the look
    // strings depend on this order.
    for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(static_cast<std::size_t>(cells[i].icon), i);
    EXPECT_STREQ(cells[9].label, "-90°");
    EXPECT_STREQ(cells[10].badge, "↑");
    EXPECT_STREQ(cells[18].hover, "포토샵 도장 툴: Alt+클릭 기준점 지정 후 드래그 (S)");
    std::vector<int> after;
    for (const ToolbarCell& c : cells)
        if (separator_follows(c.icon)) after.push_back(static_cast<int>(c.icon));
    // The separators follow Print, Reset, +90 and Eraser, which splits the 22 cells into groups of
    // 4, 3, 4, 9 and 2.
    EXPECT_EQ(after, (std::vector<int>{3, 6, 10, 19}));
}

TEST(ToolButton, ColoursByState) {
    for (bool dark : {false, true}) {
        const ThemePalette p = theme_palette(dark);
        struct Case {
            bool enabled, selected, hovered;
            std::optional<Color> background;
            Color ink, badge_text;
            std::optional<Color> badge_box;
        };
        // The rows give the precedence: disabled overrides selection and hover, and selected
        // overrides hover. Hover changes the background only of a cell that is enabled and not
        // selected.
        const Case cases[] = {
            {false, false, true, std::nullopt, p.text_disabled, p.text_disabled, std::nullopt},
            {false, true, true, std::nullopt, p.text_disabled, p.text_disabled, std::nullopt},
            {true, true, true, p.selected_fill, p.accent, p.accent, p.badge_selected_fill},
            {true, true, false, p.selected_fill, p.accent, p.accent, p.badge_selected_fill},
            {true, false, true, p.hover_fill, p.text, p.text_muted, p.badge_fill},
            {true, false, false, std::nullopt, p.text, p.text_muted, p.badge_fill},
        };
        for (const Case& c : cases) {
            const ToolButtonColors got = tool_button_colors(p, c.enabled, c.selected, c.hovered);
            EXPECT_EQ(got.background, c.background) << c.enabled << c.selected << c.hovered;
            EXPECT_EQ(got.ink, c.ink);
            EXPECT_EQ(got.badge_text, c.badge_text);
            EXPECT_EQ(got.badge_box, c.badge_box);
        }
    }
}

TEST(ToolButton, SelectedCellGeometryAndTheDisabledSelectedLook) {
    const ThemePalette p = theme_palette(false);
    // The cell is 53 wide and 62 high with its middle at x = 126.5, from which the positions below
    // are worked out.
    const ScreenRect cell{{100, 10}, {153, 72}};
    // Enabled and selected: background, outline, underline, badge box as wide as the text + 8.
    RecordingPainter on;
    // The first two flags are selected and then enabled, the reverse of their order in
    // tool_button_colors.
    paint_tool_button(on, cell, p, Icon::Pen, "펜", "P", true, true, false);
    const auto rects = on.all<RectCall>();
    // The first rectangles are checked by position and the badge box is taken from the back, so
    // others may be drawn in between. The assertion stops the test before a missing one is
    // indexed.
    ASSERT_GE(rects.size(), 4u);
    EXPECT_EQ(rects[0].r, cell);
    EXPECT_EQ(rects[0].fill, p.selected_fill);
    EXPECT_FLOAT_EQ(rects[0].corner_radius, 8.0f);
    EXPECT_EQ(rects[1].stroke, (Stroke{1.0f, p.selected_border}));
    // The underline is 20 wide, 10 to each side of 126.5, and 2.5 high, ending on the cell's
    // bottom edge at 72.
    EXPECT_EQ(rects[2].r, (ScreenRect{{116.5f, 69.5f}, {136.5f, 72.0f}}));
    EXPECT_EQ(rects[2].fill, p.accent);
    const RectCall& box = rects.back();
    const float badge_width = on.measure_text(9.0f, "P").x + 8.0f;
    // The box is centred on the cell, 13 high, and ends 4 above the bottom edge. Its width follows
    // the painter's own text measure, so the test does not depend on a font.
    EXPECT_EQ(box.r, (ScreenRect{{126.5f - badge_width / 2, 55.0f}, {126.5f + badge_width / 2, 68.0f}}));
    EXPECT_EQ(box.fill, p.badge_selected_fill);
    const TextCall* label = on.find_text("펜");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->at, (Vec2{126.5f, 47.5f}));
    EXPECT_FLOAT_EQ(label->size, 11.0f);
    EXPECT_EQ(label->color, p.accent);
    const TextCall* badge = on.find_text("P");
    ASSERT_NE(badge, nullptr);
    EXPECT_FLOAT_EQ(badge->size, 9.0f);
    EXPECT_EQ(badge->at, box.r.centre());

    // Selected while disabled: outline and underline only, everything in the disabled colour.
    RecordingPainter off;
    paint_tool_button(off, cell, p, Icon::Pen, "펜", "P", true, false, true);
    const auto off_rects = off.all<RectCall>();
    // Exactly two: neither a background nor a badge box is drawn for a disabled cell, though its
    // badge text remains.
    ASSERT_EQ(off_rects.size(), 2u);
    EXPECT_EQ(off_rects[0].stroke, (Stroke{1.0f, p.selected_border}));
    EXPECT_EQ(off_rects[0].fill.a, 0);
    EXPECT_EQ(off_rects[1].fill, p.accent);
    for (const TextCall& t : off.all<TextCall>()) EXPECT_EQ(t.color, p.text_disabled) << t.text;

    // A badge wider than the cell allows is held to 47.
    RecordingPainter wide;
    paint_tool_button(wide, cell, p, Icon::Open, "열기", "Ctrl+Shift+Alt+O", false, true, false);
    EXPECT_FLOAT_EQ(wide.all<RectCall>().back().r.width(), 47.0f);
}

TEST(ToolbarLayout, TheFullRowWrapsItsLastCellsInNarrowerWindows) {
    // 22 cells of 53, four separators of 9 and 25 gaps of 2.5: 1264.5 in one row.
    EXPECT_FLOAT_EQ(toolbar_rows_height(1264.5f), 62.0f);
    // The default window (1280 less the margins of 24) leaves the help cell for a second row,
    // 4 below the first.
    EXPECT_FLOAT_EQ(toolbar_rows_height(1280.0f - 24.0f), 128.0f);
    EXPECT_FLOAT_EQ(toolbar_rows_height(900.0f - 24.0f), 128.0f);
    // Three rows of 62 with two gaps of 4 between them, 194 in all.
    EXPECT_FLOAT_EQ(toolbar_rows_height(500.0f), 62.0f * 3 + 8.0f);
}

TEST(WrapRowTest, PlacesItemsCentredAndWrapsWhenTheNextDoesNotFit) {
    WrapRow row({10, 20}, 100, {2.5f, 4}, 62);
    EXPECT_EQ(row.place({53, 62}), (Vec2{10, 20}));
    // The x is 10 + 53 + 2.5 = 65.5, and the y is 20 + (62 - 44) / 2 = 29.
    EXPECT_EQ(row.place({9, 44}), (Vec2{65.5f, 29}));  // centred in the 62 high row
    EXPECT_EQ(row.place({53, 62}), (Vec2{10, 86}));    // 77 + 53 > 100: the next row, 4 below
    EXPECT_EQ(row.rows(), 2);
    EXPECT_FLOAT_EQ(row.height(), 128.0f);
    EXPECT_EQ(row.place({200, 62}), (Vec2{10, 152}));  // wider than a row: alone in its own
    // Even an item 1 wide starts a new row here, because the 200 wide item has already overfilled
    // the one before. Rows are 66 apart, so 152 becomes 218.
    EXPECT_EQ(row.place({1, 62}), (Vec2{10, 218}));
}

// The cells' actions, each as its key does it.
class ToolbarActions : public ::testing::Test {
protected:
    ToolbarActions() { s.current_image = testing::stand_in_picture(gui, 40, 30); }
    // Declared before the state, so it is destroyed after it: the picture's texture holds a
    // pointer to these services.
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
};

TEST_F(ToolbarActions, ToolCellsPinTheOptionBarButTheEraserAndTheView) {
    struct Case {
        Icon cell;
        Tool tool;
        bool pinned;
    };
    const Case cases[] = {
        {Icon::Pen, Tool::Pen, true},       {Icon::Highlighter, Tool::Highlighter, true},
        {Icon::Text, Tool::TextMemo, true}, {Icon::Crop, Tool::Crop, true},
        {Icon::Mosaic, Tool::Mosaic, true}, {Icon::Stamp, Tool::Stamp, true},
        {Icon::Eraser, Tool::Eraser, false}, {Icon::View, Tool::View, false},
    };
    for (const Case& c : cases) {
        // Each round starts from values the cell has to change: Arrow is no case's expected tool,
        // and the pin is off.
        s.option_bar_pinned = false;
        s.tool = Tool::Arrow;
        s.crop_selection = CropSelection{{1, 1}, {5, 5}};
        run_toolbar_cell(s, gui, c.cell);
        EXPECT_EQ(s.tool, c.tool) << static_cast<int>(c.cell);
        EXPECT_EQ(s.option_bar_pinned, c.pinned) << static_cast<int>(c.cell);
        // Only the View cell drops a crop selection; choosing another tool leaves it in place.
        EXPECT_EQ(s.crop_selection.has_value(), c.cell != Icon::View) << static_cast<int>(c.cell);
    }
}

TEST_F(ToolbarActions, ShapesRecallTheLastShapeAndStrokeOptionsFlipsThePin) {
    s.last_shape = Tool::Ellipse;
    // The recalled shape is already the current tool, so the visible effect of the cell is the
    // pin.
    s.tool = Tool::Ellipse;
    run_toolbar_cell(s, gui, Icon::Shapes);
    EXPECT_EQ(s.tool, Tool::Ellipse);
    EXPECT_TRUE(s.option_bar_pinned);

    s.tool = Tool::View;
    s.option_bar_pinned = false;
    run_toolbar_cell(s, gui, Icon::StrokeOptions);
    EXPECT_TRUE(s.option_bar_pinned);
    run_toolbar_cell(s, gui, Icon::StrokeOptions);
    EXPECT_FALSE(s.option_bar_pinned);
    EXPECT_EQ(s.tool, Tool::View);
}

TEST_F(ToolbarActions, CropWritesItsHintEveryTimeAndStampOnlyWithoutASource) {
    run_toolbar_cell(s, gui, Icon::Crop);
    EXPECT_EQ(s.status, "자르기: 영역을 드래그한 뒤 Enter(또는 적용 버튼)를 누르세요.");
    // Different text is put in first, so that finding the hint again shows it was written a second
    // time and not merely left over.
    s.status = "다른 소식";
    run_toolbar_cell(s, gui, Icon::Crop);
    EXPECT_EQ(s.status, "자르기: 영역을 드래그한 뒤 Enter(또는 적용 버튼)를 누르세요.");

    s.status = "다른 소식";
    run_toolbar_cell(s, gui, Icon::Stamp);
    EXPECT_EQ(s.status, "도장 툴: 먼저 Alt + 클릭으로 복제할 기준점을 지정하세요.");
    s.status = "다른 소식";
    // With a source point set the stamp needs no hint, so the earlier message has to stay.
    s.stamp_source = Vec2{3, 3};
    run_toolbar_cell(s, gui, Icon::Stamp);
    EXPECT_EQ(s.status, "다른 소식");
}

TEST_F(ToolbarActions, OpenIsHeldBackWhileEditsAreUnsavedAndReplacesAWaitingAction) {
    s.edits.push_back(a_line());
    // An action is already waiting when Open is pressed. Because of the unsaved mark, Open must
    // wait as well, and it takes the place of the navigation.
    s.pending_action = NavigateAction{+1};
    run_toolbar_cell(s, gui, Icon::Open);
    ASSERT_TRUE(s.pending_action.has_value());
    EXPECT_TRUE(std::holds_alternative<OpenDialogAction>(*s.pending_action));
}

TEST_F(ToolbarActions, FullscreenHelpUndoAndRedo) {
    run_toolbar_cell(s, gui, Icon::Fullscreen);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(gui.fullscreen_commands, std::vector<bool>{true});
    run_toolbar_cell(s, gui, Icon::Help);
    EXPECT_TRUE(s.help_open);
    run_toolbar_cell(s, gui, Icon::Help);
    EXPECT_FALSE(s.help_open);

    s.edits.push_back(a_line());
    // Undo moves the mark from edits to redo_stack, and Redo moves it back, so the total stays at
    // one.
    run_toolbar_cell(s, gui, Icon::Undo);
    EXPECT_TRUE(s.edits.empty());
    EXPECT_EQ(s.redo_stack.size(), 1u);
    run_toolbar_cell(s, gui, Icon::Redo);
    EXPECT_EQ(s.edits.size(), 1u);
}

// The toolbar in a window-less ImGui, clicked with the pointer.
class ToolbarFrames : public ::testing::Test {
protected:
    ToolbarFrames() { s.current_image = testing::stand_in_picture(gui, 40, 30); }

    std::function<void()> body() {
        // The closure reads the members when it runs, not when it is made, so a test can change
        // has_picture or the state between frames.
        return [this] {
            toolbar_panel(palette, s, has_picture, [this](Icon cell) {
                clicked.push_back(cell);
                run_toolbar_cell(s, gui, cell);
            });
        };
    }
    // The cell's rectangle in the bar's first rows, as the toolbar lays them out.
    ScreenRect cell_rect(Icon which) const {
        // Repeats the toolbar's own layout for a window 1280 wide. If the harness used another
        // width, cells could wrap elsewhere and clicks would miss them.
        WrapRow row({kToolbarMargin.x, kToolbarMargin.y}, 1280.0f - 2 * kToolbarMargin.x, kToolbarSpacing,
                    kToolCellHeight);
        for (const ToolbarCell& c : toolbar_cells()) {
            const Vec2 at = row.place({kToolCellWidth, kToolCellHeight});
            if (c.icon == which) return {at, {at.x + kToolCellWidth, at.y + kToolCellHeight}};
            // Separators take up room as well; without this step the cells after the first one
            // would be computed too far left.
            if (separator_follows(c.icon)) row.place({kToolSeparatorWidth, kToolSeparatorHeight});
        }
        return {};
    }
    void click(Icon which) {
        const Vec2 c = cell_rect(which).centre();
        imgui.click({c.x, c.y}, body());
    }
    // Whether the last frame drew the accent underline of a selected cell under this one.
    bool underline_drawn(Icon which) const {
        const ScreenRect r = cell_rect(which);
        const ImU32 accent = im_color_u32(palette.accent);
        const ImDrawData* data = imgui.draw_data();
        for (int l = 0; data && l < data->CmdListsCount; ++l) {
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                // In a 53 wide cell the 20 wide underline begins 16.5 from the side, so an inset
                // of 16 keeps it and leaves out the outline's corners. The vertical band takes the
                // lowest 3 units, with half a unit to spare.
                if (v.col == accent && v.pos.x > r.min.x + 16 && v.pos.x < r.max.x - 16 && v.pos.y > r.max.y - 3 &&
                    v.pos.y <= r.max.y + 0.5f)
                    return true;
            }
        }
        return false;
    }

    ImGuiHeadless imgui;
    FakeGui gui;
    AppState s = make_app_state(Settings{}, nullptr);
    ThemePalette palette = theme_palette(false);
    bool has_picture = true;
    std::vector<Icon> clicked;
};

TEST_F(ToolbarFrames, ClickingPenShowsStrokeOptionsSelectedInTheSameFrameAndPenFromTheNext) {
    imgui.run_frames(2, body());
    EXPECT_FALSE(underline_drawn(Icon::StrokeOptions));
    click(Icon::Pen);
    EXPECT_EQ(clicked, std::vector<Icon>{Icon::Pen});
    EXPECT_EQ(s.tool, Tool::Pen);
    // The click is handled while the bar is being drawn. Pen (12) was coloured with the old tool,
    // whereas StrokeOptions (14) comes later and already finds the option bar pinned.
    EXPECT_TRUE(underline_drawn(Icon::StrokeOptions));
    EXPECT_FALSE(underline_drawn(Icon::Pen));
    imgui.frame(body());
    EXPECT_TRUE(underline_drawn(Icon::Pen));
}

TEST_F(ToolbarFrames, DisabledCellsDoNothingButStillShowTheirHoverText) {
    has_picture = false;
    // The picture goes from the state as well as from the flag, so that the two agree.
    s.current_image.reset();
    imgui.run_frames(2, body());
    click(Icon::Pen);
    click(Icon::Delete);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(s.tool, Tool::View);
    const Vec2 c = cell_rect(Icon::Copy).centre();
    imgui.mouse_move({c.x, c.y});
    imgui.run_frames(3, body());
    bool tooltip = false;
    // ImGui shows tooltips in windows of their own, so an active window with the tooltip flag
    // proves that hover text appeared, whatever it says.
    for (ImGuiWindow* w : imgui.context()->Windows)
        if (w->Active && (w->Flags & ImGuiWindowFlags_Tooltip)) tooltip = true;
    EXPECT_TRUE(tooltip);
    // Open works without a picture. Its arrival shows that clicks do reach the bar, so the empty
    // list above came from the cells being disabled.
    click(Icon::Open);
    EXPECT_EQ(clicked, std::vector<Icon>{Icon::Open});
}

}  // namespace
}  // namespace pelmora
