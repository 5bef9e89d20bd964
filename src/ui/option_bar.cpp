/*
 * Builds and runs the bar of settings for the current tool. option_bar_items turns a tool into a
 * flat list of items, option_item_rects measures them and wraps them into rows, and draw_item
 * shows the matching ImGui widget and writes its change straight into AppState. tool_options_panel
 * goes through the list twice, first for the height of the rows and then to draw, so measuring and
 * drawing must agree on sizes. Measuring reads the ImGui style and font, so it too needs a running
 * frame.
 */
#include "ui/option_bar.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "base/numeric.h"
#include "document/crop_rotate.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "ui/bar_panel.h"
#include "ui/dialog_window.h"
#include "ui/fonts.h"
#include "ui/painter_imgui.h"
#include "ui/wrap_row.h"

namespace pelmora {
namespace {

// Shown in the bar in this order. All are opaque, like the colour a click on a swatch stores.
constexpr Color kSwatches[] = {
    {235, 45, 45, 255}, {255, 145, 0, 255}, {255, 224, 0, 255},  {35, 190, 75, 255},
    {30, 125, 255, 255}, {155, 70, 240, 255}, {25, 25, 25, 255}, {255, 255, 255, 255},
};
constexpr Color kStampLabelColor{20, 95, 210, 255};
constexpr Stroke kSwatchRingOn{2.0f, {30, 120, 245, 255}};
constexpr Stroke kSwatchRingOff{1.0f, {160, 160, 160, 255}};
// Room for the widest ring: radius 8.5 plus half of its 2-point stroke is 9.5, or 19 across.
constexpr float kSwatchSide = 19.0f;
constexpr float kSeparatorWidth = 6.0f;
constexpr float kSliderWidth = 130.0f;

using K = OptionItemKind;

// The values follow the field order of OptionItem, so a field added in the middle shifts them. The
// default colour has alpha 0, which draw_item takes as "use the normal text colour".
OptionItem strong(const char* text, Color color = {0, 0, 0, 0}) { return {K::StrongLabel, text, 0, {}, 0, 0, 0, 0, 0, color}; }
OptionItem label(const char* text) { return {K::Label, text}; }
OptionItem separator() { return {K::Separator}; }
OptionItem preset(const char* text, SizeField f, float value, float tolerance) {
    return {K::Preset, text, 0, f, value, tolerance};
}
// The text serves as the ImGui label; its leading ## keeps it from being displayed.
OptionItem slider(const char* id, SizeField f, float min, float max, int decimals) {
    return {K::Slider, id, 0, f, 0, 0, min, max, decimals};
}

// Adds the part of the bar that sets sizes. Tools without a case of their own, the shapes among
// them, get the line width group.
void add_size_group(std::vector<OptionItem>& out, Tool tool) {
    switch (tool) {
        case Tool::TextMemo:
            out.push_back(strong("글자 크기:"));
            out.push_back(preset("작게", SizeField::MemoFontSize, 18, 1.0f));
            out.push_back(preset("보통", SizeField::MemoFontSize, 26, 1.0f));
            out.push_back(preset("크게", SizeField::MemoFontSize, 38, 1.0f));
            out.push_back(preset("아주 크게", SizeField::MemoFontSize, 52, 1.0f));
            // The slider and the presets edit the same field, so dragging it to a preset's value
            // lights that preset.
            out.push_back(slider("##memo_size", SizeField::MemoFontSize, 12, 72, 0));
            break;
        case Tool::Stamp:
            out.push_back(strong("도장 툴: Alt+클릭(기준점 지정) → 드래그(복제)", kStampLabelColor));
            out.push_back(separator());
            out.push_back(label("브러시 크기"));
            out.push_back(slider("##stamp_brush", SizeField::StampRadius, 5, 120, 0));
            out.push_back(separator());
            out.push_back(label("부드러움"));
            // Two decimals, because the whole range is less than 1; the other sliders show whole
            // numbers.
            out.push_back(slider("##stamp_softness", SizeField::StampSoftness, 0, 0.85f, 2));
            break;
        case Tool::Mosaic:
            out.push_back(strong("모자이크 강도:"));
            out.push_back({K::MosaicRadio, "약", static_cast<std::uint8_t>(MosaicLevel::Weak)});
            out.push_back({K::MosaicRadio, "중", static_cast<std::uint8_t>(MosaicLevel::Medium)});
            out.push_back({K::MosaicRadio, "강", static_cast<std::uint8_t>(MosaicLevel::Strong)});
            out.push_back(separator());
            out.push_back(label("브러시 크기"));
            // Writes the same stroke_width as the line tools, in a narrower range (3 to 30 against
            // 1 to 36), so a size picked here carries over to them.
            out.push_back(slider("##mosaic_brush", SizeField::StrokeWidth, 3, 30, 0));
            break;
        default:
            out.push_back(strong("선 굵기:"));
            // The tolerance is below half the smallest gap between presets (2 to 4), so two can't
            // be lit at once. A width of 4.3 lights the second, while 3 lights none.
            out.push_back(preset("가늘게", SizeField::StrokeWidth, 2, 0.5f));
            out.push_back(preset("보통", SizeField::StrokeWidth, 4, 0.5f));
            out.push_back(preset("굵게", SizeField::StrokeWidth, 8, 0.5f));
            out.push_back(preset("아주 굵게", SizeField::StrokeWidth, 14, 0.5f));
            out.push_back(slider("##width", SizeField::StrokeWidth, 1, 36, 0));
            break;
    }
}

bool is_shape(Tool t) { return t == Tool::Line || t == Tool::Rect || t == Tool::Ellipse || t == Tool::Arrow; }

// Choice labels look like small toggle buttons: the text with the buttons' inner spacing.
ImVec2 choice_size(const char* text) {
    const ImVec2 t = ImGui::CalcTextSize(text);
    return {t.x + 2.0f * ImGui::GetStyle().FramePadding.x, ImGui::GetFrameHeight()};
}

// Measures with the font that draw_item pushes for strong labels; the normal font could give a
// different width and misplace the items after it. The pop has to match the push.
float strong_width(const char* text) {
    push_ui_font(ImGui::GetFontSize(), true);
    const float w = ImGui::CalcTextSize(text).x;
    pop_ui_font();
    return w;
}

// Has to reserve the size that draw_item's widget will take, or neighbours overlap or leave gaps.
// A new kind needs a case in both functions.
ImVec2 item_size(const OptionItem& item) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFrameHeight();
    switch (item.kind) {
        case K::StrongLabel: return {strong_width(item.text), ImGui::GetFontSize()};
        case K::Label: return {ImGui::CalcTextSize(item.text).x, ImGui::GetFontSize()};
        case K::CropRatioChoice:
        case K::ShapeChoice:
        case K::Preset: return choice_size(item.text);
        case K::Slider: return {kSliderWidth, frame};
        // Mirrors how ImGui lays out a radio button: a circle as high as a frame, the inner
        // spacing, then the label.
        case K::MosaicRadio: return {frame + style.ItemInnerSpacing.x + ImGui::CalcTextSize(item.text).x, frame};
        case K::Separator: return {kSeparatorWidth, frame};
        case K::ApplyCrop: return {strong_width(item.text) + 2.0f * style.FramePadding.x, frame};
        case K::CancelCrop: return {ImGui::CalcTextSize(item.text).x + 2.0f * style.FramePadding.x, frame};
        case K::Swatch: return {kSwatchSide, kSwatchSide};
        case K::ColorButton: return {frame, frame};
    }
    // A kind without a case takes no room.
    return {0.0f, 0.0f};
}

// Centres the label, which ImGui's Selectable aligns to the left by default. The style change is
// popped at once, so it affects this widget alone.
bool choice(const char* text, bool selected, ImVec2 size) {
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    const bool clicked = ImGui::Selectable(text, selected, 0, size);
    ImGui::PopStyleVar();
    return clicked;
}

// Draws one item in its rectangle and applies what the user did with it. A selection is drawn from
// the state before the click, so a new choice shows as selected from the next frame.
void draw_item(AppState& s, GuiContext& gui, const OptionItem& item, ScreenRect r, int index) {
    ImGui::SetCursorScreenPos(ImVec2(r.min.x, r.min.y));
    // The eight swatches share the label "##swatch", and the index keeps their ImGui ids apart.
    // The cases leave by break, not return, so that the PopID at the end is reached.
    ImGui::PushID(index);
    const ImVec2 size(r.width(), r.height());
    switch (item.kind) {
        case K::StrongLabel:
            push_ui_font(ImGui::GetFontSize(), true);
            if (item.color.a) ImGui::PushStyleColor(ImGuiCol_Text, im_color_u32(item.color));
            ImGui::TextUnformatted(item.text);
            if (item.color.a) ImGui::PopStyleColor();
            pop_ui_font();
            break;
        case K::Label: ImGui::TextUnformatted(item.text); break;
        case K::CropRatioChoice:
            if (choice(item.text, static_cast<std::uint8_t>(s.crop_ratio) == item.choice, size))
                s.crop_ratio = static_cast<CropRatio>(item.choice);
            break;
        case K::ShapeChoice:
            if (choice(item.text, static_cast<std::uint8_t>(s.tool) == item.choice, size)) {
                // Changes the tool while the bar is still being drawn; the remaining items come
                // from the list built for the old one, and the next frame builds a new list.
                s.tool = static_cast<Tool>(item.choice);
                s.last_shape = s.tool;
            }
            break;
        case K::Preset: {
            // A reference into the state, so assigning to it below changes the setting itself.
            float& field = size_field(s, item.field);
            if (choice(item.text, preset_selected(field, item.value, item.tolerance), size)) field = item.value;
            break;
        }
        case K::Slider: {
            float& field = size_field(s, item.field);
            // The slider edits a copy, so a NaN result can be dropped while the setting keeps its
            // last value.
            float v = field;
            ImGui::SetNextItemWidth(size.x);
            // Typed values (Ctrl+click) are held to the range as well.
            if (ImGui::SliderFloat(item.text, &v, item.min, item.max, item.decimals == 2 ? "%.2f" : "%.0f",
                                   ImGuiSliderFlags_AlwaysClamp) &&
                !std::isnan(v))
                field = nan_clamp(v, item.min, item.max);
            break;
        }
        case K::MosaicRadio:
            if (ImGui::RadioButton(item.text, static_cast<std::uint8_t>(s.mosaic_level) == item.choice))
                s.mosaic_level = static_cast<MosaicLevel>(item.choice);
            break;
        case K::Separator: {
            // Rounds to the middle of a pixel column so that the 1-point line stays sharp: with
            // r.min.x = 10.3 it is floor(13.3) + 0.5 = 13.5.
            const float x = std::floor(r.min.x + kSeparatorWidth * 0.5f) + 0.5f;
            ImGui::GetWindowDrawList()->AddLine(ImVec2(x, r.min.y), ImVec2(x, r.max.y),
                                                ImGui::GetColorU32(ImGuiCol_Separator), 1.0f);
            break;
        }
        case K::ApplyCrop: {
            // Without a selection there is nothing to crop, so the button is greyed out and a
            // click has no effect.
            const bool enabled = s.crop_selection.has_value();
            ImGui::BeginDisabled(!enabled);
            const bool clicked = primary_button(item.text);
            ImGui::EndDisabled();
            if (clicked && enabled) apply_crop(s, gui);
            break;
        }
        case K::CancelCrop:
            if (ImGui::Button(item.text)) {
                // Clears the selection as well as leaving the tool; the chosen ratio is kept.
                s.crop_selection.reset();
                s.tool = Tool::View;
            }
            break;
        case K::Swatch: {
            // Only takes the click and reserves the room; the visible circle and ring are painted
            // over it.
            const bool clicked = ImGui::InvisibleButton("##swatch", size);
            ImGuiPainter p(ImGui::GetWindowDrawList());
            const Vec2 c = r.centre();
            p.circle_filled(c, 8.0f, item.color);
            const Stroke ring = swatch_ring(s.color, item.color);
            p.circle(c, 8.5f, ring.width, ring.color);
            // Picking a swatch also resets any transparency set with the colour button.
            if (clicked) s.color = Color{item.color.r, item.color.g, item.color.b, 255};
            break;
        }
        case K::ColorButton: {
            // ImGui edits colours as floats from 0 to 1. The state is written only when the picker
            // reports a change.
            float c[4] = {s.color.r / 255.0f, s.color.g / 255.0f, s.color.b / 255.0f, s.color.a / 255.0f};
            if (ImGui::ColorEdit4("##color", c,
                                  ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel |
                                      ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_AlphaPreviewHalf))
                s.color = color_from_picker(c);
            break;
        }
    }
    ImGui::PopID();
}

}  // namespace

bool option_bar_shown(const AppState& s) {
    const auto t = static_cast<std::uint8_t>(s.tool);
    // Relies on the numeric order of Tool: the values from Pen to TextMemo show the bar. A tool
    // inserted between them shows it too, and one placed outside needs the pin.
    return s.option_bar_pinned || (t >= static_cast<std::uint8_t>(Tool::Pen) && t <= static_cast<std::uint8_t>(Tool::TextMemo));
}

float& size_field(AppState& s, SizeField f) {
    switch (f) {
        case SizeField::MemoFontSize: return s.memo_font_size;
        case SizeField::StampRadius: return s.stamp_radius;
        case SizeField::StampSoftness: return s.stamp_softness;
        // Leaves the switch for the return below, which also serves a value outside the enum.
        case SizeField::StrokeWidth: break;
    }
    return s.stroke_width;
}

// Depends on the tool alone, so two calls in a frame give the same list as long as the tool stays
// the same. The order of the items is their order on screen.
std::vector<OptionItem> option_bar_items(Tool tool) {
    std::vector<OptionItem> out;
    if (tool == Tool::Crop) {
        out.push_back(strong("자르기 비율:"));
        const std::pair<const char*, CropRatio> ratios[] = {
            {"자유", CropRatio::Free},         {"1:1", CropRatio::Ratio1x1},          {"4:3", CropRatio::Ratio4x3},
            {"16:9", CropRatio::Ratio16x9},    {"A4 세로", CropRatio::A4Portrait}, {"A4 가로", CropRatio::A4Landscape},
        };
        for (const auto& [text, ratio] : ratios)
            out.push_back({K::CropRatioChoice, text, static_cast<std::uint8_t>(ratio)});
        out.push_back(separator());
        out.push_back({K::ApplyCrop, "자르기 적용 (Enter)"});
        out.push_back({K::CancelCrop, "취소 (Esc)"});
        // Cropping has neither a size nor a colour, so the groups below are skipped.
        return out;
    }
    // Shapes get their selector in front of the usual width and colour groups, so a user can
    // switch shape without leaving the bar.
    if (is_shape(tool)) {
        out.push_back(strong("도형:"));
        const std::pair<const char*, Tool> shapes[] = {
            {"밑줄 / 직선 (Shift 수평)", Tool::Line}, {"사각형", Tool::Rect}, {"원", Tool::Ellipse}, {"화살표", Tool::Arrow}};
        for (const auto& [text, shape] : shapes) out.push_back({K::ShapeChoice, text, static_cast<std::uint8_t>(shape)});
        out.push_back(separator());
    }
    add_size_group(out, tool);
    // Mosaic and stamp marks are painted without a colour of their own, so these tools get no
    // colour group.
    if (tool != Tool::Mosaic && tool != Tool::Stamp) {
        out.push_back(separator());
        out.push_back(strong("색상:"));
        for (Color c : kSwatches) {
            OptionItem swatch{K::Swatch};
            swatch.color = c;
            out.push_back(swatch);
        }
        out.push_back({K::ColorButton});
    }
    return out;
}

// Points into a constant with static lifetime, so the span stays valid after the call.
std::span<const Color> swatch_colors() { return kSwatches; }

Color color_from_picker(const float rgba[4]) {
    // Clamping comes before the conversion because a value above 255 would wrap in a byte: 1.3
    // gives 255, and 0.2 gives 51.
    auto byte = [](float v) { return static_cast<std::uint8_t>(round_to<int>(nan_clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {byte(rgba[0]), byte(rgba[1]), byte(rgba[2]), byte(rgba[3])};
}

// The limit itself is excluded: a width of 2.5 does not select the preset 2 with tolerance 0.5. A
// NaN field selects nothing.
bool preset_selected(float field, float value, float tolerance) { return std::fabs(field - value) < tolerance; }

Stroke swatch_ring(Color current, Color swatch) { return current == swatch ? kSwatchRingOn : kSwatchRingOff; }

// Returns one rectangle per item, at the same index as the item. Only the top left corner and the
// width of `content` count, so callers may pass a height of zero. rows_height may be null.
std::vector<ScreenRect> option_item_rects(const std::vector<OptionItem>& items, ScreenRect content,
                                          float* rows_height) {
    WrapRow row(content.min, content.width(), {ImGui::GetStyle().ItemSpacing.x, ImGui::GetStyle().ItemSpacing.y},
                ImGui::GetFrameHeight());
    std::vector<ScreenRect> rects;
    rects.reserve(items.size());
    for (const OptionItem& item : items) {
        const ImVec2 size = item_size(item);
        const Vec2 at = row.place({size.x, size.y});
        rects.push_back({at, {at.x + size.x, at.y + size.y}});
    }
    if (rows_height) *rows_height = row.height();
    return rects;
}

void show_tool_options(AppState& s, GuiContext& gui) {
    // One list serves both layout and drawing, so indices match and a tool change during the loop
    // can't shorten it.
    const std::vector<OptionItem> items = option_bar_items(s.tool);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ScreenRect content{{origin.x, origin.y}, {origin.x + ImGui::GetContentRegionAvail().x, origin.y}};
    const std::vector<ScreenRect> rects = option_item_rects(items, content);
    for (std::size_t i = 0; i < items.size(); ++i) draw_item(s, gui, items[i], rects[i], static_cast<int>(i));
}

void tool_options_panel(AppState& s, GuiContext& gui, const ThemePalette& palette) {
    // The height the rows take in this width, worked out before the bar is placed.
    const float width = ImGui::GetMainViewport()->Size.x - 2.0f * kOptionBarMargin.x;
    float height = 0.0f;
    // Placed at (0, 0) because only the height is wanted; the rectangles are thrown away and
    // worked out again at the real position.
    option_item_rects(option_bar_items(s.tool), {{0, 0}, {width, 0}}, &height);
    begin_bar("##tool_options", BarEdge::Top, height, {palette.option_bar_fill, palette.border, kOptionBarMargin});
    show_tool_options(s, gui);
    end_bar();
}

}  // namespace pelmora
