/*
 * Draws the toolbar from one fixed table of cells and reports clicks through a callback. The panel
 * first measures how high the wrapped rows will be, opens the bar at that height, then walks the
 * table again to place, paint and hit-test the cells. Measuring and drawing must place the same
 * items in the same order, or the bar's height would not match its rows. Looks are worked out from
 * the application state for each cell as it is drawn, and nothing is remembered here between
 * frames.
 */
#include "ui/toolbar.h"

#include <algorithm>
#include <iterator>

#include "imgui.h"
#include "ui/bar_panel.h"
#include "ui/painter_imgui.h"

namespace pelmora {
namespace {

// Row order is screen order, for measuring as well as drawing. The badges are only painted text:
// changing one here does not change what a key does.
constexpr ToolbarCell kCells[] = {
    {Icon::Open, "열기", "Ctrl+O", "이미지 파일 열기 (Ctrl+O)"},
    {Icon::Save, "저장", "Ctrl+S", "다른 이름으로 저장 (Ctrl+S) / 원본 덮어쓰기 (Ctrl+Shift+S)"},
    {Icon::Copy, "복사", "Ctrl+C", "클립보드 복사 (Ctrl+C)"},
    {Icon::Print, "인쇄", "Ctrl+P", "A4 인쇄 설정 및 미리보기 (Ctrl+P)"},
    {Icon::Undo, "이전", "Ctrl+Z", "실행 취소 (Ctrl+Z)"},
    {Icon::Redo, "다시", "Ctrl+Y", "다시 실행 (Ctrl+Y)"},
    {Icon::Reset, "초기화", "Ctrl+R", "원본으로 초기화 (Ctrl+R)"},
    {Icon::View, "보기", "V", "보기/이동 모드 (V 또는 Esc)"},
    {Icon::Fullscreen, "전체화면", "F11", "툴바 없이 사진만 전체화면으로 보기 (F11 / Esc 복귀)"},
    {Icon::RotateLeft, "-90°", "↓", "반시계 회전 (↓)"},
    {Icon::RotateRight, "+90°", "↑", "시계 회전 (↑)"},
    {Icon::Shapes, "도형", "U", "밑줄/직선, 사각형, 원, 화살표 (U)"},
    {Icon::Pen, "펜", "P", "자유 곡선 그리기 (P)"},
    {Icon::Highlighter, "형광펜", "H", "반투명 형광펜 (H)"},
    {Icon::StrokeOptions, "선굵기", "W", "선 굵기 및 색상 옵션 열기/닫기 (W)"},
    {Icon::Text, "텍스트", "T", "한글 메모 추가 (T)"},
    {Icon::Crop, "자르기", "C", "이미지 자르기 (C)"},
    {Icon::Mosaic, "모자이크", "M", "모자이크 펜 약/중/강 (M)"},
    {Icon::Stamp, "도장", "S", "포토샵 도장 툴: Alt+클릭 기준점 지정 후 드래그 (S)"},
    {Icon::Eraser, "지우개", "E", "클릭/드래그로 개별 편집 지우기 (E)"},
    {Icon::Delete, "삭제", "Del", "휴지통으로 이동 (Del)"},
    {Icon::Help, "설명서", "F1", "모아빛 이미지 뷰어 사용 설명서 및 기본 앱 설정 안내 (F1)"},
};
// Adding an icon without a row here stops the build. Only the count is checked, so a repeated icon
// would still pass.
static_assert(std::size(kCells) == kIconCount);

// Four tools share the single Shapes cell, which therefore looks selected for each of them.
bool is_shape(Tool t) { return t == Tool::Line || t == Tool::Rect || t == Tool::Ellipse || t == Tool::Arrow; }

// Zero alpha, so a rectangle filled with it shows its outline alone.
constexpr Color kNone{0, 0, 0, 0};

}  // namespace

std::span<const ToolbarCell> toolbar_cells() { return kCells; }

// Asked by both the measuring and the drawing loop, which keeps their separators in step.
bool separator_follows(Icon icon) {
    return icon == Icon::Print || icon == Icon::Reset || icon == Icon::RotateRight || icon == Icon::Eraser;
}

// The pair is enabled, then selected, and the two are independent: the pen tool without a picture
// gives {false, true}. Undo and Redo look only at their own lists, not at whether a picture is
// shown.
CellLook toolbar_cell_look(Icon icon, const AppState& s, bool picture) {
    switch (icon) {
        case Icon::Open: return {true, false};
        case Icon::Save:
        case Icon::Copy:
        case Icon::Print:
        case Icon::RotateLeft:
        case Icon::RotateRight:
        case Icon::Delete: return {picture, false};
        case Icon::Undo: return {!s.edits.empty(), false};
        case Icon::Redo: return {!s.redo_stack.empty(), false};
        case Icon::Reset: return {has_unsaved_edits(s), false};
        case Icon::View: return {true, s.tool == Tool::View};
        case Icon::Fullscreen: return {true, s.fullscreen};
        case Icon::Shapes: return {picture, is_shape(s.tool)};
        case Icon::Pen: return {picture, s.tool == Tool::Pen};
        case Icon::Highlighter: return {picture, s.tool == Tool::Highlighter};
        case Icon::StrokeOptions: return {picture, s.option_bar_pinned};
        case Icon::Text: return {picture, s.tool == Tool::TextMemo};
        case Icon::Crop: return {picture, s.tool == Tool::Crop};
        case Icon::Mosaic: return {picture, s.tool == Tool::Mosaic};
        case Icon::Stamp: return {picture, s.tool == Tool::Stamp};
        case Icon::Eraser: return {picture, s.tool == Tool::Eraser};
        case Icon::Help: return {true, s.help_open};
    }
    // Reached only by a value without a case above; it yields a disabled, unselected cell.
    return {};
}

// Disabled wins over selected, and selected over hovered, so hovering changes only an enabled,
// unselected cell.
ToolButtonColors tool_button_colors(const ThemePalette& p, bool enabled, bool selected, bool hovered) {
    if (!enabled) return {std::nullopt, p.text_disabled, p.text_disabled, std::nullopt};
    if (selected) return {p.selected_fill, p.accent, p.accent, p.badge_selected_fill};
    return {hovered ? std::optional<Color>(p.hover_fill) : std::nullopt, p.text, p.text_muted, p.badge_fill};
}

// Positions are offsets from the cell's edges and centre line. In a cell at (0, 0) to (53, 62) the
// centre is x = 26.5, the icon covers 16.5 to 36.5 across and 6.5 to 26.5 down, and the badge box
// runs from y = 45 to 58.
void paint_tool_button(Painter& p, ScreenRect r, const ThemePalette& palette, Icon icon, const char* label,
                       const char* badge, bool selected, bool enabled, bool hovered) {
    const ToolButtonColors c = tool_button_colors(palette, enabled, selected, hovered);
    const float cx = (r.min.x + r.max.x) * 0.5f;
    if (c.background) p.rect(r, 8.0f, *c.background, {});
    // Tests the selected flag alone, so a disabled cell that is selected keeps its outline and
    // accent bar. The bar takes the lowest 2.5 points, below the badge box.
    if (selected) {
        p.rect(r, 8.0f, kNone, {1.0f, palette.selected_border});
        p.rect({{cx - 10.0f, r.max.y - 2.5f}, {cx + 10.0f, r.max.y}}, 1.5f, palette.accent, {});
    }
    paint_icon(p, icon, {{cx - 10.0f, r.min.y + 6.5f}, {cx + 10.0f, r.min.y + 26.5f}}, c.ink);
    p.text({cx, r.min.y + 37.5f}, TextAnchor::Centre, 11.0f, c.ink, label);
    const float t = p.measure_text(9.0f, badge).x;
    // Four points of padding on each side of the text, capped to leave 3 points at each cell edge.
    // In a 53-point cell the cap is 47: text 30 wide gets a box of 38, text 45 wide gets 47
    // instead of 53.
    const float w = std::min(t + 8.0f, r.width() - 6.0f);
    const ScreenRect box{{cx - w * 0.5f, r.max.y - 17.0f}, {cx + w * 0.5f, r.max.y - 4.0f}};
    if (c.badge_box) p.rect(box, 3.5f, *c.badge_box, {});
    p.text(box.centre(), TextAnchor::Centre, 9.0f, c.badge_text, badge);
}

// A dry run of the placement in show_toolbar, starting at the origin and drawing nothing. A change
// to what is placed there must be repeated here.
float toolbar_rows_height(float content_width) {
    WrapRow row({0.0f, 0.0f}, content_width, kToolbarSpacing, kToolCellHeight);
    for (const ToolbarCell& cell : kCells) {
        row.place({kToolCellWidth, kToolCellHeight});
        if (separator_follows(cell.icon)) row.place({kToolSeparatorWidth, kToolSeparatorHeight});
    }
    return row.height();
}

// The side margins come off before wrapping: a window 1024 wide leaves 1000 points for the cells.
float toolbar_height(float window_width) {
    return bar_height(toolbar_rows_height(window_width - 2.0f * kToolbarMargin.x), kToolbarMargin);
}

CellInteraction tool_button(WrapRow& row, const ThemePalette& palette, Icon icon, const char* label, const char* badge,
                            bool selected, bool enabled, const char* hover) {
    const Vec2 at = row.place({kToolCellWidth, kToolCellHeight});
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y));
    // Every cell uses the label "##cell", so the icon's number is what keeps their ImGui IDs
    // apart.
    ImGui::PushID(static_cast<int>(icon));
    CellInteraction result;
    result.clicked = ImGui::InvisibleButton("##cell", ImVec2(kToolCellWidth, kToolCellHeight));
    // Refers to the last submitted item, so it must come right after the button. The button draws
    // nothing itself, and querying it before painting lets the hover colour appear in the same
    // frame.
    result.hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    if (result.hovered) ImGui::SetTooltip("%s", hover);
    ImGuiPainter painter(ImGui::GetWindowDrawList());
    paint_tool_button(painter, {at, {at.x + kToolCellWidth, at.y + kToolCellHeight}}, palette, icon, label, badge,
                      selected, enabled, result.hovered);
    // Clicks and hover are reported for disabled cells too; the caller filters the clicks, while
    // the tooltip still appears.
    return result;
}

void show_toolbar(WrapRow& row, const ThemePalette& palette, const AppState& s, bool has_picture,
                  const ToolbarAction& act) {
    for (const ToolbarCell& cell : kCells) {
        // Read inside the loop because an earlier cell's action may have changed the state behind
        // this reference. The clicked cell itself is already painted and shows its new look in the
        // next frame.
        const CellLook look = toolbar_cell_look(cell.icon, s, has_picture);
        const CellInteraction i =
            tool_button(row, palette, cell.icon, cell.label, cell.badge, look.selected, look.enabled, cell.hover);
        if (i.clicked && look.enabled) act(cell.icon);
        if (separator_follows(cell.icon)) {
            const Vec2 at = row.place({kToolSeparatorWidth, kToolSeparatorHeight});
            const float x = at.x + kToolSeparatorWidth * 0.5f;
            // The line is inset by 8 points at both ends: 28 of the separator's 44 points are
            // drawn, in the middle of its 9-point width.
            ImGui::GetWindowDrawList()->AddLine(ImVec2(x, at.y + 8.0f), ImVec2(x, at.y + kToolSeparatorHeight - 8.0f),
                                                im_color_u32(palette.separator), 1.0f);
        }
    }
}

void toolbar_panel(const ThemePalette& palette, const AppState& s, bool has_picture, const ToolbarAction& act) {
    // The height is needed before the bar exists, so the width comes from the viewport, reduced by
    // the same margins that are passed to the bar.
    const float content_width = ImGui::GetMainViewport()->Size.x - 2.0f * kToolbarMargin.x;
    const ScreenRect content = begin_bar("##toolbar", BarEdge::Top, toolbar_rows_height(content_width),
                                         {palette.toolbar_fill, palette.border, kToolbarMargin});
    WrapRow row(content.min, content.width(), kToolbarSpacing, kToolCellHeight);
    show_toolbar(row, palette, s, has_picture, act);
    end_bar();
}

}  // namespace pelmora
