/*
 * Builds the print dialog: a form on the left that edits the print settings in place, and on the
 * right a sketch of the page that results from them. The form runs first in each frame, so the
 * sketch already shows a change made in that frame. The sketch is computed in millimetres by
 * layout_a4_page, scaled to screen points by print_preview_geometry and drawn through a Painter.
 * The buttons print and close nothing themselves; they set flags in the returned results, for the
 * caller to act on.
 */
#include "ui/print_window.h"

#include <algorithm>
#include <cmath>

#include "imgui.h"

#include "base/numeric.h"
#include "ui/dialog_window.h"
#include "ui/fonts.h"
#include "ui/painter_imgui.h"
#include "ui/theme.h"

namespace pelmora {
namespace {

constexpr Color kBoxFill{245, 246, 248, 255};
constexpr Color kShadow{0, 0, 0, 28};
constexpr Color kSheetFill{255, 255, 255, 255};
constexpr Color kSheetOutline{90, 90, 90, 255};
constexpr Color kFrameColour{40, 40, 40, 255};
constexpr Color kGuideColour{140, 140, 140, 255};
// Alpha 0 makes Painter::rect skip the fill, so the border drawn with it leaves the picture
// visible.
constexpr Color kNone{0, 0, 0, 0};

// Dashes along the segment from `from` in the unit direction (dx, dy) for `length` points.
void dashed_side(Painter& painter, Vec2 from, float dx, float dy, float length) {
    // The spans are distances along the side, so (dx, dy) must have length 1 for the dashes to
    // keep their size. A negative direction starts the pattern at the far corner.
    for (const auto& [a, b] : dash_spans(length))
        painter.line({from.x + dx * a, from.y + dy * a}, {from.x + dx * b, from.y + dy * b}, 1.0f, kGuideColour);
}

void heading(const char* text) {
    push_ui_font(ImGui::GetFontSize(), true);
    ImGui::TextUnformatted(text);
    pop_ui_font();
}

// A value a field left, held to its range; a value that is not a number keeps the old one.
float held(float value, float old, float lo, float hi) {
    if (std::isnan(value)) value = old;
    return nan_clamp(value, lo, hi);
}

// The field edits a copy, so the old margin is still there to fall back on. The result is written
// back in every frame, which also brings a margin that was out of range beforehand into 0 to 80
// mm.
void margin_field(const char* id, float& margin) {
    float v = margin;
    ImGui::SetNextItemWidth(64.0f);
    ImGui::DragFloat(id, &v, 0.5f, 0.0f, 80.0f, "%.1f", ImGuiSliderFlags_AlwaysClamp);
    margin = held(v, margin, 0.0f, 80.0f);
}

// Labels that look alike, such as the two pairs for orientation and centring, carry different
// suffixes after ##. ImGui hides the suffix but counts it in the widget's identity; without it the
// pairs would clash.
void settings_column(PrintSettings& p, PrintWindowResults& results, bool escape_pressed) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 7.0f));
    const float spacing_x = ImGui::GetStyle().ItemSpacing.x;

    heading("인쇄 매수 (A4 전용)");
    int copies = p.copies;
    ImGui::SetNextItemWidth(72.0f);
    ImGui::DragInt("##print_copies", &copies, 0.2f, 1, 99, "%d", ImGuiSliderFlags_AlwaysClamp);
    // DragInt needs an int while the setting is narrower, so the value is clamped before the cast.
    p.copies = static_cast<std::uint16_t>(std::clamp(copies, 1, 99));
    ImGui::SameLine();
    ImGui::TextUnformatted("장");
    add_space(4.0f);

    heading("용지 방향");
    if (ImGui::RadioButton("가로##print_landscape", !p.portrait)) p.portrait = false;
    ImGui::SameLine(0.0f, spacing_x + 16.0f);
    if (ImGui::RadioButton("세로##print_portrait", p.portrait)) p.portrait = true;
    add_space(4.0f);

    heading("이미지 크기 설정");
    if (ImGui::RadioButton("용지 크기에 맞춤", p.size_mode == PrintSizeMode::Fit)) p.size_mode = PrintSizeMode::Fit;
    if (ImGui::RadioButton("원본 크기 (96 DPI 기준)", p.size_mode == PrintSizeMode::ActualSize))
        p.size_mode = PrintSizeMode::ActualSize;
    if (ImGui::RadioButton("사용자 설정 비율 (%)", p.size_mode == PrintSizeMode::Custom))
        p.size_mode = PrintSizeMode::Custom;
    ImGui::SameLine();
    // Tested after the radio buttons, so choosing the custom size enables the field in the same
    // frame. The percentage is held to its range below even while the field is disabled.
    ImGui::BeginDisabled(p.size_mode != PrintSizeMode::Custom);
    float percent = p.custom_percent;
    ImGui::SetNextItemWidth(72.0f);
    ImGui::DragFloat("##print_percent", &percent, 1.0f, 10.0f, 300.0f, "%.0f%%", ImGuiSliderFlags_AlwaysClamp);
    ImGui::EndDisabled();
    p.custom_percent = held(percent, p.custom_percent, 10.0f, 300.0f);
    add_space(4.0f);

    heading("이미지 가운데 정렬");
    ImGui::Checkbox("가로##print_center_h", &p.center_h);
    ImGui::SameLine(0.0f, spacing_x + 16.0f);
    ImGui::Checkbox("세로##print_center_v", &p.center_v);
    add_space(4.0f);

    heading("여백 (mm)");
    // Cell padding applies on both sides of a cell: 4 + 4 across, 3 + 3 down.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(4.0f, 3.0f));
    // Four columns make two label and field pairs per row. EndTable belongs only to a table that
    // opened, while the padding pushed above is popped in either case.
    if (ImGui::BeginTable("print_margins_grid", 4, ImGuiTableFlags_SizingFixedFit)) {
        const auto label = [](const char* text) {
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(text);
        };
        ImGui::TableNextRow();
        label("왼쪽");
        ImGui::TableNextColumn();
        margin_field("##print_margin_l", p.margin_l);
        label("위");
        ImGui::TableNextColumn();
        margin_field("##print_margin_t", p.margin_t);
        ImGui::TableNextRow();
        label("오른쪽");
        ImGui::TableNextColumn();
        margin_field("##print_margin_r", p.margin_r);
        label("아래");
        ImGui::TableNextColumn();
        margin_field("##print_margin_b", p.margin_b);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    add_space(4.0f);

    heading("기타 설정");
    ImGui::Checkbox("흑백으로 인쇄", &p.grayscale);
    ImGui::Checkbox("이미지에 테두리 그리기", &p.draw_border);
    add_space(14.0f);

    const ImGuiStyle& style = ImGui::GetStyle();
    const char* print_label = "   인쇄   ";
    push_ui_font(ImGui::GetFontSize(), true);
    // The width follows the text but has a floor: with padding 8, a text 90 wide needs 106 and
    // gets 115, and one 110 wide gets 126.
    const float print_w = ImGui::CalcTextSize(print_label).x + 2.0f * style.FramePadding.x;
    pop_ui_font();
    if (primary_button(print_label, kPrimaryButtonFill, ImVec2(std::max(print_w, 115.0f), 32.0f)))
        results.print_requested = true;
    ImGui::SameLine();
    const char* cancel_label = "   취소   ";
    const float cancel_w = ImGui::CalcTextSize(cancel_label).x + 2.0f * style.FramePadding.x;
    // The button stands first in the condition because || would otherwise skip drawing it in the
    // frame where Escape is pressed.
    if (ImGui::Button(cancel_label, ImVec2(std::max(cancel_w, 105.0f), 32.0f)) || escape_pressed)
        results.cancel_requested = true;
    ImGui::PopStyleVar();
}

void preview_column(const AppState& s) {
    heading("인쇄 미리보기 (A4)");
    add_space(8.0f);
    // The dummy item reserves the box in ImGui's layout, since painting on the draw list does not
    // move the cursor. Its rectangle must be read before another item is submitted.
    ImGui::Dummy(ImVec2(kPreviewBoxWidth, kPreviewBoxHeight));
    const ImVec2 min = ImGui::GetItemRectMin();
    const ScreenRect box{{min.x, min.y}, {min.x + kPreviewBoxWidth, min.y + kPreviewBoxHeight}};
    ImGuiPainter painter(ImGui::GetWindowDrawList());
    if (s.print_snapshot) {
        const PrintLayout layout = layout_a4_page(s.print_snapshot->width, s.print_snapshot->height, s.print);
        const std::optional<Texture>& texture = s.print.grayscale ? s.print_preview_gray : s.print_preview_color;
        // Without a texture for the chosen colour mode the id is 0: the sheet, guides and border
        // are still drawn, only the picture is left out.
        paint_print_preview(painter, box, &layout, texture ? texture->id() : 0, s.print.draw_border);
    } else {
        paint_print_preview(painter, box, nullptr, 0, false);
    }
    add_space(8.0f);
    const std::string caption = print_caption(s.print.portrait);
    const float text_w = ImGui::CalcTextSize(caption.c_str()).x;
    // Centres the caption under the box; a caption wider than the box starts at its left edge
    // instead of sticking out on both sides.
    ImGui::SetCursorScreenPos(ImVec2(box.min.x + std::max(0.0f, (kPreviewBoxWidth - text_w) * 0.5f),
                                     ImGui::GetCursorScreenPos().y));
    ImGui::PushStyleColor(ImGuiCol_Text, im_color_u32(print_caption_color(s.dark_mode)));
    ImGui::TextUnformatted(caption.c_str(), caption.c_str() + caption.size());
    ImGui::PopStyleColor();
}

}  // namespace

// Fits the sheet into the box with 16 points free on each side at least, so the box must be larger
// than 32 points both ways. For portrait A4 in a box of 332 by 332 the scale is min(300 / 210, 300
// / 297), about 1.01 points per mm, and the sheet is about 212 by 300. Margins and picture
// position are both measured from the sheet's top left corner.
PrintPreviewGeometry print_preview_geometry(ScreenRect box, const PrintLayout& l) {
    PrintPreviewGeometry g;
    g.scale = std::min((box.width() - 32.0f) / l.paper_w, (box.height() - 32.0f) / l.paper_h);
    const float sheet_w = l.paper_w * g.scale;
    const float sheet_h = l.paper_h * g.scale;
    const Vec2 c = box.centre();
    const Vec2 corner{c.x - sheet_w * 0.5f, c.y - sheet_h * 0.5f};
    const auto at = [&](float x_mm, float y_mm, float w_mm, float h_mm) {
        const Vec2 p{corner.x + x_mm * g.scale, corner.y + y_mm * g.scale};
        return ScreenRect{p, {p.x + w_mm * g.scale, p.y + h_mm * g.scale}};
    };
    g.sheet = ScreenRect{corner, {corner.x + sheet_w, corner.y + sheet_h}};
    g.area = at(l.margin_l, l.margin_t, l.area_w, l.area_h);
    g.picture = at(l.image_x, l.image_y, l.image_w, l.image_h);
    return g;
}

// Dashes of 3 with gaps of 2, the last one cut at the end: length 12 gives 0 to 3, 5 to 8 and 10
// to 12. Zero or a negative length gives none. An infinite length is turned away first because the
// loop would not reach its end.
std::vector<std::pair<float, float>> dash_spans(float length) {
    std::vector<std::pair<float, float>> spans;
    if (!std::isfinite(length)) return spans;
    for (int i = 0;; ++i) {
        const float t = 5.0f * static_cast<float>(i);
        if (!(t < length)) break;
        spans.emplace_back(t, std::min(t + 3.0f, length));
    }
    return spans;
}

// A null layout leaves just the empty box. The order is back to front: the opaque sheet covers all
// of the shadow except the strip that sticks out to the right and below.
void paint_print_preview(Painter& painter, ScreenRect box, const PrintLayout* layout, TextureId picture,
                         bool draw_border) {
    painter.push_clip(box);
    painter.rect(box, 4.0f, kBoxFill, Stroke{});
    if (layout) {
        const PrintPreviewGeometry g = print_preview_geometry(box, *layout);
        painter.rect(g.sheet.moved({2.0f, 3.0f}), 0.0f, kShadow, Stroke{});
        painter.rect(g.sheet, 0.0f, kSheetFill, Stroke{1.0f, kSheetOutline});
        // What lies past the margins is cut off, as on paper.
        painter.push_clip(g.area);
        if (picture) painter.image(picture, g.picture);
        if (draw_border) painter.rect(g.picture, 0.0f, kNone, Stroke{1.2f, kFrameColour});
        // The inner clip ends before the guides are drawn, because their lines are centred on the
        // area's edges and would lose their outer half.
        painter.pop_clip();
        // Top left to right, right top to bottom, bottom right to left, left bottom to top.
        const ScreenRect& a = g.area;
        dashed_side(painter, a.min, 1.0f, 0.0f, a.width());
        dashed_side(painter, {a.max.x, a.min.y}, 0.0f, 1.0f, a.height());
        dashed_side(painter, a.max, -1.0f, 0.0f, a.width());
        dashed_side(painter, {a.min.x, a.max.y}, 0.0f, -1.0f, a.height());
    }
    painter.pop_clip();
}

Color print_caption_color(bool dark) { return theme_palette(dark).text_muted; }

std::string print_caption(bool portrait) {
    return std::string(portrait ? "A4 세로 (210×297mm)" : "A4 가로 (297×210mm)") + " · 1/1 페이지";
}

void print_window(AppState& s, PrintWindowResults& results, bool escape_pressed) {
    // Two columns of equal width, each a group placed at its own left edge. Framed widgets keep
    // a low inner height so the whole form fits the window's fixed height.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // Start and half width are taken before any widget moves the cursor; the right column is
    // placed from them, however tall or wide the form turns out.
    const float column_w = ImGui::GetContentRegionAvail().x * 0.5f;
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, 1.5f));
    ImGui::BeginGroup();
    settings_column(s.print, results, escape_pressed);
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    ImGui::SetCursorScreenPos(ImVec2(start.x + column_w, start.y));
    ImGui::BeginGroup();
    preview_column(s);
    ImGui::EndGroup();
}

PrintWindowResults show_print_window(AppState& s, bool escape_pressed) {
    PrintWindowResults results;
    if (!s.print_window_open) return results;
    DialogWindow window(kPrintWindowTitle, ImVec2(kPrintWindowWidth, kPrintWindowHeight));
    if (window) {
        // The form handles Escape itself when it is shown. If the window gives no content to fill,
        // the branch below still reports the key as a cancel.
        print_window(s, results, escape_pressed);
    } else if (escape_pressed) {
        results.cancel_requested = true;
    }
    return results;
}

}  // namespace pelmora
