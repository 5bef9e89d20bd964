#include "ui/status_bar.h"

#include <algorithm>
#include <vector>

#include "base/maker.h"
#include "base/numeric.h"
#include "base/utf8.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "ui/bar_panel.h"
#include "ui/central_view.h"
#include "ui/fonts.h"

namespace pelmora {
namespace {

constexpr float kCreditSize = 11.0f;
constexpr float kBadgeSize = 11.0f;
constexpr Vec2 kBadgeMargin{8.0f, 2.0f};
constexpr float kSeparatorWidth = 6.0f;
constexpr const char* kBadgeText = "● 수정됨";
constexpr const char* kPreviousText = "◀ 이전 (←)";
constexpr const char* kNextText = "다음 (→) ▶";
constexpr float kStatusHoverWrapEms = 40.0f;

struct ButtonItem {
    StatusItem item;
    const char* text;  // none: the theme button's text depends on the mode
    const char* hover;
};
constexpr ButtonItem kButtons[] = {
    {StatusItem::ZoomIn, "＋", "확대 (+)"},
    {StatusItem::ZoomOut, "－", "축소 (-)"},
    {StatusItem::DefaultApp, "모든 이미지 기본 연결",
     "JPG·PNG·BMP·WEBP·GIF 등 모든 사진 파일의 기본 프로그램으로 등록하고 Windows 설정 열기"},
    {StatusItem::Theme, nullptr, "라이트 / 다크 테마 전환"},
    {StatusItem::Fullscreen, "전체화면 (F11)", nullptr},
    {StatusItem::ActualSize, "1:1 (1)", nullptr},
    {StatusItem::Fit, "창 맞춤 (0)", nullptr},
    {StatusItem::FileManager, "탐색기", "Windows 탐색기에서 현재 파일 위치 열기"},
    {StatusItem::FileInfo, "정보 (I)", "파일 상세 정보 보기 (I)"},
    {StatusItem::Rename, "이름변경 (F2)", nullptr},
    {StatusItem::WriteBack, "원본 덮어쓰기 (Ctrl+Shift+S)",
     "현재 편집 내용을 원본 파일에 바로 덮어씁니다"},
};

const ButtonItem* button_of(StatusItem item) {
    for (const ButtonItem& b : kButtons)
        if (b.item == item) return &b;
    return nullptr;
}

float button_width(const char* text) {
    return ImGui::CalcTextSize(text).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

Vec2 text_size(const char* text, float size, bool bold) {
    push_ui_font(size, bold);
    const ImVec2 s = ImGui::CalcTextSize(text);
    pop_ui_font();
    return {s.x, s.y};
}

void vertical_separator(float x, float top, float bottom) {
    const float lx = std::floor(x + kSeparatorWidth * 0.5f) + 0.5f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(lx, top), ImVec2(lx, bottom), ImGui::GetColorU32(ImGuiCol_Separator),
                                        1.0f);
}

// The text an item shows and its width, from the state as it is when the item is reached.
struct Measured {
    std::string text;
    float width = 0.0f;
};
Measured measure(StatusItem item, const AppState& s) {
    switch (item) {
        case StatusItem::Credit: {
            std::string t = credit_text();
            return {t, text_size(t.c_str(), kCreditSize, false).x};
        }
        case StatusItem::CreditSeparator:
        case StatusItem::UnsavedSeparator: return {"", kSeparatorWidth};
        case StatusItem::ZoomLabel: {
            // The zoom the view shows this frame: after a new picture (or a resize) the fit is
            // worked out only once the view is laid out, after the bars. This bar is the last of
            // them, so what it leaves is the view's rectangle.
            const ImRect view = static_cast<ImGuiViewportP*>(ImGui::GetMainViewport())->GetBuildWorkRect();
            std::string t = zoom_label_text(frame_zoom(s, {view.GetWidth(), view.GetHeight()}), s.fit_to_window);
            return {t, text_size(t.c_str(), ImGui::GetFontSize(), true).x};
        }
        case StatusItem::Badge: return {kBadgeText, text_size(kBadgeText, kBadgeSize, true).x + 2.0f * kBadgeMargin.x};
        default: {
            const ButtonItem* b = button_of(item);
            const char* t = b->text ? b->text : theme_button_text(s.dark_mode);
            return {t, button_width(t)};
        }
    }
}

// Draws one item of the right block with its left edge at x, in a row from top to top + height.
void draw_item(StatusItem item, const Measured& m, float x, float top, float height, const StatusBarColors& colors,
               const StatusAction& act) {
    const float frame = ImGui::GetFrameHeight();
    switch (item) {
        case StatusItem::Credit: {
            const Vec2 size = text_size(m.text.c_str(), kCreditSize, false);
            const ImVec2 at(x, top + (height - size.y) * 0.5f);
            ImGui::SetCursorScreenPos(at);
            const bool clicked = ImGui::InvisibleButton("##credit", ImVec2(size.x, size.y));
            push_ui_font(kCreditSize);
            ImGui::GetWindowDrawList()->AddText(at, im_color_u32(colors.accent), m.text.c_str());
            pop_ui_font();
            if (ImGui::IsItemHovered()) {
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
                ImGui::SetTooltip("%s", credit_hover_text().c_str());
            }
            if (clicked) act(StatusItem::Credit);
            return;
        }
        case StatusItem::CreditSeparator:
        case StatusItem::UnsavedSeparator: vertical_separator(x, top, top + height); return;
        case StatusItem::ZoomLabel: {
            const float pad = ImGui::GetStyle().FramePadding.y;
            push_ui_font(ImGui::GetFontSize(), true);
            ImGui::GetWindowDrawList()->AddText(ImVec2(x, top + pad), ImGui::GetColorU32(ImGuiCol_Text),
                                                m.text.c_str());
            pop_ui_font();
            return;
        }
        case StatusItem::Badge: {
            const Vec2 t = text_size(kBadgeText, kBadgeSize, true);
            const float h = t.y + 2.0f * kBadgeMargin.y;
            const ImVec2 a(x, top + (height - h) * 0.5f), b(x + m.width, a.y + h);
            ImDrawList* draw = ImGui::GetWindowDrawList();
            draw->AddRectFilled(a, b, im_color_u32(colors.modified_fill), 10.0f);
            push_ui_font(kBadgeSize, true);
            draw->AddText(ImVec2(a.x + kBadgeMargin.x, a.y + kBadgeMargin.y), im_color_u32(colors.modified_text),
                          kBadgeText);
            pop_ui_font();
            ImGui::SetCursorScreenPos(a);
            ImGui::Dummy(ImVec2(m.width, h));
            return;
        }
        default: {
            const ButtonItem* b = button_of(item);
            ImGui::SetCursorScreenPos(ImVec2(x, top + (height - frame) * 0.5f));
            ImGui::PushID(static_cast<int>(item));
            const bool clicked = ImGui::Button(m.text.c_str());
            ImGui::PopID();
            if (b->hover && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", b->hover);
            if (clicked) act(b->item);
            return;
        }
    }
}

}  // namespace

std::vector<StatusItem> right_block_left_out(std::span<const RightBlockItem> items, float room, float spacing) {
    // Each of these has another way: the toolbar's cell and F11, the help window's footer with
    // the maker's links, the help window's register button, the file information window's
    // button, the wheel and the + and - keys, Ctrl+Shift+S. Items of one group go together. The
    // unsaved-edits badge, which nothing else shows, stays.
    static const std::vector<std::vector<StatusItem>> kOrder = {
        {StatusItem::Fullscreen},
        {StatusItem::Credit, StatusItem::CreditSeparator},
        {StatusItem::DefaultApp},
        {StatusItem::FileManager},
        {StatusItem::ZoomIn, StatusItem::ZoomOut},
        {StatusItem::WriteBack},
    };
    float total = 0.0f;
    for (const RightBlockItem& i : items) total += i.width + spacing;
    auto width_of = [&](StatusItem which) {
        for (const RightBlockItem& i : items)
            if (i.item == which) return i.width + spacing;
        return 0.0f;
    };
    std::vector<StatusItem> out;
    for (const auto& group : kOrder) {
        if (total <= room) break;
        for (const StatusItem item : group) {
            const float w = width_of(item);
            if (w <= 0.0f) continue;
            out.push_back(item);
            total -= w;
        }
    }
    return out;
}

bool status_item_shown(StatusItem item, bool picture, bool unsaved) {
    switch (item) {
        case StatusItem::ZoomIn:
        case StatusItem::ZoomOut:
        case StatusItem::FileManager:
        case StatusItem::FileInfo:
        case StatusItem::Rename: return picture;
        case StatusItem::UnsavedSeparator:
        case StatusItem::WriteBack:
        case StatusItem::Badge: return unsaved;
        default: return true;
    }
}

std::string zoom_label_text(float zoom, bool fit) {
    const std::string percent = std::to_string(round_to<long long>(static_cast<double>(zoom) * 100.0)) + "%";
    return fit ? "맞춤 (" + percent + ")" : percent;
}

const char* theme_button_text(bool dark) { return dark ? "라이트 테마" : "다크 테마"; }

std::string credit_text() { return std::string(kMakerName) + " · " + kMakerWebDomain; }

std::string credit_hover_text() {
    return std::string("만든이: ") + kMakerName + " (" + kMakerEmail + " · " + kMakerWebAddress + ")";
}

std::string status_line_text(std::string_view status) {
    std::string out;
    out.reserve(status.size());
    for (std::size_t i = 0; i < status.size(); ++i) {
        const auto c = static_cast<unsigned char>(status[i]);
        if (c == '\r' && i + 1 < status.size() && status[i + 1] == '\n') continue;  // CR LF: one space
        out.push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
    }
    return out;
}

FittedStatus fit_status_line(std::string_view line, float room,
                             const std::function<float(std::string_view)>& width) {
    if (width(line) <= room) return {std::string(line), false};
    // Where each character ends; a malformed sequence counts as one.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < line.size();) {
        next_utf8(line, i);
        ends.push_back(i);
    }
    const auto shortened = [&](std::size_t chars) {
        std::string_view start = line.substr(0, chars == 0 ? 0 : ends[chars - 1]);
        while (!start.empty() && (start.back() == ' ' || start.back() == '\t')) start.remove_suffix(1);
        return std::string(start) + kEllipsis;
    };
    // The most characters whose start still fits with the ellipsis (widths grow with the length).
    std::size_t lo = 0, hi = ends.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (width(shortened(mid)) <= room) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return {shortened(lo), true};
}

void show_status_bar(const AppState& s, const StatusBarColors& colors, bool has_picture, const StatusAction& act) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float top = origin.y;
    const float height = ImGui::GetFrameHeight();
    const float right = origin.x + ImGui::GetContentRegionAvail().x;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;

    // The left part.
    ImGui::SetCursorScreenPos(origin);
    if (ImGui::Button(kPreviousText)) act(StatusItem::Previous);
    ImGui::SameLine();
    if (ImGui::Button(kNextText)) act(StatusItem::Next);
    ImGui::SameLine(0.0f, spacing * 0.5f);
    const float separator_x = ImGui::GetCursorScreenPos().x;
    vertical_separator(separator_x, top, top + height);
    const float label_x = separator_x + kSeparatorWidth + spacing * 0.5f;

    // A row too narrow for the whole block leaves out, first, items the program offers
    // elsewhere too (see `right_block_left_out`), so the status text keeps some room.
    const bool unsaved_now = has_unsaved_edits(s);
    std::vector<RightBlockItem> planned;
    for (std::size_t i = 0; i < kRightBlockItemCount; ++i) {
        const auto item = static_cast<StatusItem>(i);
        if (status_item_shown(item, has_picture, unsaved_now)) planned.push_back({item, measure(item, s).width});
    }
    const std::vector<StatusItem> left_out =
        right_block_left_out(planned, right - label_x - kStatusTextRoom, spacing);

    // The right block, from the right edge leftwards. Each item looks at the state when it is
    // reached, so a click is seen by the items after it; whether edits are unsaved is decided
    // once, after the rename button. Items that would still run into the left part are left
    // out as well.
    float x = right;
    bool unsaved = false;
    for (std::size_t i = 0; i < kRightBlockItemCount; ++i) {
        const auto item = static_cast<StatusItem>(i);
        if (item == StatusItem::UnsavedSeparator) unsaved = has_unsaved_edits(s);
        if (!status_item_shown(item, has_picture, unsaved)) continue;
        if (std::find(left_out.begin(), left_out.end(), item) != left_out.end()) continue;
        const Measured m = measure(item, s);
        if (x - m.width < label_x) break;
        x -= m.width;
        draw_item(item, m, x, top, height, colors, act);
        x -= spacing;
    }

    // The status text in what the block leaves, on one line, drawn as the buttons draw their
    // labels (one frame padding below the row's top). A line too long for it ends in "…" and
    // shows whole as the hover text.
    const std::string line = status_line_text(s.status);
    const float room = std::max(0.0f, x - label_x);
    const FittedStatus fitted = fit_status_line(line, room, [](std::string_view t) {
        return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
    });
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(ImVec2(label_x, top), ImVec2(label_x + room, top + height), true);
    draw->AddText(ImVec2(label_x, top + ImGui::GetStyle().FramePadding.y), ImGui::GetColorU32(ImGuiCol_Text),
                  fitted.text.data(), fitted.text.data() + fitted.text.size());
    draw->PopClipRect();
    if (fitted.shortened && room > 0.0f) {
        ImGui::SetCursorScreenPos(ImVec2(label_x, top));
        ImGui::Dummy(ImVec2(room, height));
        if (ImGui::IsItemHovered() && ImGui::BeginTooltip()) {
            // Wrapped at about half a wide window, so a long line reads in a few lines.
            ImGui::PushTextWrapPos(ImGui::GetFontSize() * kStatusHoverWrapEms);
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
            ImGui::PopTextWrapPos();
            ImGui::EndTooltip();
        }
    }
}

float status_bar_height(float frame_height) { return bar_height(frame_height, kStatusBarMargin); }

void status_bar_panel(const ThemePalette& palette, const AppState& s, bool has_picture, const StatusAction& act) {
    begin_bar("##status_bar", BarEdge::Bottom, ImGui::GetFrameHeight(),
              {palette.status_bar_fill, palette.border, kStatusBarMargin});
    show_status_bar(s, {palette.accent, palette.modified_fill, palette.modified_text}, has_picture, act);
    end_bar();
}

}  // namespace pelmora
