/*
 * Draws the help window in immediate mode: a row of tabs, the chosen page in a scrolling child,
 * and a footer with links and the close button. The chosen tab is kept in the application state
 * and passed down by reference, so a click in the tab row decides which page is drawn below it in
 * the same frame. Registering and closing are only noted in HelpResults while drawing, and
 * show_help_window acts on them once the window has ended. The two links are the exception: the
 * footer passes them to the GuiContext at once.
 */
#include "ui/help_window.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "imgui.h"

#include "base/maker.h"
#include "output/shell_integration.h"
#include "ui/dialog_window.h"
#include "ui/fonts.h"

namespace pelmora {
namespace {

constexpr float kHeadingSize = 15.0f;
constexpr float kSmallSize = 11.5f;
constexpr const char* kRegisterLabel = "  지금 바로 기본 앱 연결 실행하기  ";
constexpr float kPageMaxHeight = 380.0f;

// The order is tied to the cases in help_page: index 0 is its default page, and 1 to 3 are the key
// tables. Moving a label means moving its case too.
constexpr const char* kTabLabels[kHelpTabCount] = {
    "1. 기본 앱 연결",
    "2. 보기 · 단축키",
    "3. 편집 · 도장 · 자르기",
    "4. 저장 · 복사 · A4 인쇄",
};

// Display text only: a changed shortcut needs its row edited by hand. The key text is laid out on
// one line and sets the column's width, so a long key narrows every description in its table.
constexpr HelpKeyRow kViewKeys[] = {
    {"Ctrl + O / 드래그", "이미지 파일 열기 (폴더 내 모든 사진 자동 로드)"},
    {"← / →  또는  Backspace / Space", "이전 / 다음 사진으로 즉시 이동 (미리 로딩 지원)"},
    {"Home / End", "폴더의 첫 번째 / 마지막 사진으로 이동"},
    {"마우스 휠  또는  + / -", "마우스 커서 기준 부드러운 확대 · 축소 (8% 단위)"},
    {"Ctrl + 휠  또는  Ctrl + +/-", "정밀 확대 · 축소 (2.5% 단위)"},
    {"0  /  1", "창 크기에 맞춤 / 1:1 원본 크기"},
    {"↑ / ↓", "시계 / 반시계 90° 회전 (스마트폰 EXIF 자동 보정 포함)"},
    {"F11  (Esc 복귀)", "툴바 없이 사진만 꽉 차게 보는 전체화면 모드"},
    {"F2  /  I  /  Del", "파일 이름 변경 / 파일 상세 정보 / 휴지통으로 이동"},
    {"하단 [다크/라이트 테마]", "라이트 · 다크 스튜디오 테마 전환 및 자동 저장"},
};

constexpr HelpKeyRow kEditKeys[] = {
    {"보기 (V / Esc)", "사진 이동 모드 · 편집 중 우클릭 드래그로도 이동 가능"},
    {"도형 (U)", "밑줄/직선(Shift로 수평·수직 고정), 사각형, 원, 화살표"},
    {"펜 (P) · 형광펜 (H)", "자유 곡선 및 반투명 형광펜 강조"},
    {"선굵기 (W) · [ / ] 키", "상단 색상/굵기 바 열기 · [ / ] 키로 굵기 즉시 조절"},
    {"텍스트 메모 (T)", "클릭해 한글 메모 작성 · 기존 메모 드래그 이동 / 더블클릭 수정"},
    {"자르기 (C)", "자유·1:1·4:3·16:9·A4 비율로 영역 드래그 후 Enter 적용"},
    {"모자이크 (M)", "약 · 중 · 강 강도 선택 후 문질러 민감 정보 가리기"},
    {"도장 툴 (S)", "포토샵 방식: ① Alt+클릭으로 원본 기준점 지정 → ② 지울 부분 드래그"},
    {"지우개 (E)", "클릭 또는 드래그로 개별 펜·도형·모자이크·도장·메모 삭제"},
    {"Ctrl + Z / Y / R", "실행 취소 / 다시 실행 / 원본으로 전체 초기화"},
};

constexpr HelpKeyRow kSaveKeys[] = {
    {"Ctrl + C (더블클릭 선택)", "현재 사진(회전·편집 포함) 복사 → 포토샵·문서에 Ctrl+V"},
    {"Ctrl + S", "안전하게 다른 이름으로 저장 (PNG / JPG 선택)"},
    {"Ctrl + Shift + S", "현재 편집 내용을 원본 파일에 바로 덮어쓰기"},
    {"미저장 편집 보호", "편집 후 사진 이동·종료 시 저장 여부를 물어 유실 방지"},
    {"Ctrl + P (A4 인쇄)",
     "매수·가로/세로·맞춤/원본/비율%·가운데 정렬·mm 여백·흑백·테두리 실시간 A4 미리보기 후 바로 출력"},
    {"설정 자동 저장", "창 크기, 테마, 선 굵기·색상, A4 인쇄 설정을 자동 기억"},
};

// Text that wraps at the right edge of the area it stands in.
void wrapped(std::string_view text) {
    // Position 0 means the right edge of the current work area, which inside a table is the cell's
    // edge and not the window's.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
}

// A wrapped label at a size, strong or not, in a colour or the style's text colour.
void label(std::string_view text, float size, bool strong, const Color* color = nullptr) {
    push_ui_font(size, strong);
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, im_color_u32(*color));
    wrapped(text);
    if (color) ImGui::PopStyleColor();
    pop_ui_font();
}

// A framed group across the whole width: fill, one-point stroke, rounded corners and an inner
// margin; the body is laid out first, the frame is drawn under it once its height is known.
template <typename Body>
void framed(Color fill, Color stroke, float radius, float margin, Body&& body) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    // The frame's height depends on the body, yet its fill must lie under it. The body therefore
    // goes to channel 1 and the frame later to channel 0, which the merge puts first. ImGui does
    // not support nested splits of one draw list, so a body must not call framed itself.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + margin, start.y + margin));
    ImGui::BeginGroup();
    // The cursor already stands one margin in, so taking off two leaves one at the right: with
    // width 600 and margin 12, text starts 12 in and wraps 576 further, at 588.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width - 2.0f * margin);
    body();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    // EndGroup made the whole body the last item, so its rectangle gives the bottom of the text.
    // The right edge comes from the available width, however short the lines are.
    const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y + margin);
    draw->ChannelsSetCurrent(0);
    draw->AddRectFilled(start, end, im_color_u32(fill), radius);
    draw->AddRect(start, end, im_color_u32(stroke), radius, 0, 1.0f);
    draw->ChannelsMerge();
    // The group's place in the layout: the frame's whole rectangle.
    ImGui::SetCursorScreenPos(start);
    // Going back to the start and claiming the full rectangle makes the next item follow the
    // frame's lower edge, with the bottom margin included.
    ImGui::Dummy(ImVec2(width, end.y - start.y));
}

// Body text inside the frame, which sets its own wrap position.
void frame_text(std::string_view text, bool strong = false, const Color* color = nullptr) {
    if (strong) push_ui_font(ImGui::GetFontSize(), true);
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, im_color_u32(*color));
    // Not done through label, whose wrap position 0 would override the frame's and let lines run
    // through the inner margin.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (color) ImGui::PopStyleColor();
    if (strong) pop_ui_font();
}

// The register button: at least 230 x 32 points, wider when its strong label needs it.
bool register_button(Color accent) {
    // Measured in the strong font because primary_button draws its label in it. A label of 210
    // with padding 4 needs 218 and gets 230; one of 250 gets 258.
    push_ui_font(ImGui::GetFontSize(), true);
    const float width = ImGui::CalcTextSize(kRegisterLabel).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    pop_ui_font();
    return primary_button(kRegisterLabel, im_color_u32(accent), ImVec2(std::max(230.0f, width), 32.0f));
}

void default_app_page(const ThemePalette& palette, HelpResults& results) {
    label("모든 사진 파일을 '모아빛 이미지 뷰어'로 바로 열기", kHeadingSize, true);
    label("100% 오프라인 실행 · 광고 없음 · 개인정보/파일 외부 전송 없음", 12.0f, true, &palette.accent);
    label("Windows 보안 정책상 기본 앱 변경은 설정 창에서 한 번만 확인해 주셔야 합니다. 아래 순서대로 따라 하시면 "
          "10초 만에 끝납니다.",
          ImGui::GetFontSize(), false, &palette.text_muted);
    add_space(4.0f);
    framed(palette.option_bar_fill, palette.border, 8.0f, 12.0f, [&] { default_app_steps(palette.accent); });
    add_space(4.0f);
    label("※ 팁: 실행 파일(모아빛 이미지 뷰어.exe)을 다른 폴더로 옮겼을 때는 연결 버튼을 한 번만 다시 눌러 경로를 "
          "갱신해 주세요.",
          kSmallSize, false, &palette.text_muted);
    add_space(6.0f);
    // Only sets the flag; the registration itself runs after the window has ended.
    if (register_button(palette.accent)) results.register_requested = true;
}

void key_table(const char* id, std::span<const HelpKeyRow> rows) {
    // Cell padding applies on both sides of a cell: 10 + 10 across, 3.5 + 3.5 down.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(10.0f, 3.5f));
    // The key column's width comes from its texts in this frame; a column left to fit itself
    // would show too narrow in the first frame of a page.
    push_ui_font(ImGui::GetFontSize(), true);
    float key_width = 0.0f;
    for (const HelpKeyRow& row : rows) key_width = std::max(key_width, ImGui::CalcTextSize(row.key).x);
    pop_ui_font();
    if (ImGui::BeginTable(id, 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        // Rounded up so that the column is never narrower than its widest key: 143.2 becomes 144.
        ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed, std::ceil(key_width));
        ImGui::TableSetupColumn("description", ImGuiTableColumnFlags_WidthStretch);
        for (const HelpKeyRow& row : rows) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            push_ui_font(ImGui::GetFontSize(), true);
            ImGui::TextUnformatted(row.key);
            pop_ui_font();
            ImGui::TableSetColumnIndex(1);
            wrapped(row.description);
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

// The grid comes as a function, so the page and the public grid functions share one table and one
// table id.
void keys_page(const char* heading, void (*grid)()) {
    label(heading, kHeadingSize, true);
    add_space(4.0f);
    grid();
}

// A text link: the text underlined in a colour, a hover text and the pointing hand while the
// pointer is on it; true when it was clicked.
bool link(const char* id, std::string_view text, Color color, const std::string& hover) {
    // The clickable area has the height of a framed item, and the text is drawn one padding down
    // to line up with its neighbours: 12-point text with padding 3 takes 18 and starts at 3. The
    // position must be read before the button, which moves the cursor on.
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    const float pad_y = ImGui::GetStyle().FramePadding.y;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(size.x, size.y + 2.0f * pad_y));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 col = im_color_u32(color);
    const ImVec2 text_pos(pos.x, pos.y + pad_y);
    draw->AddText(text_pos, col, text.data(), text.data() + text.size());
    // One point above the text's bottom, so the line stays inside the measured height.
    const float underline_y = text_pos.y + size.y - 1.0f;
    draw->AddLine(ImVec2(text_pos.x, underline_y), ImVec2(text_pos.x + size.x, underline_y), col, 1.0f);
    if (ImGui::IsItemHovered()) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetTooltip("%s", hover.c_str());
        keep_ui_font_size();  // the tooltip's window reset the footer's size
    }
    return clicked;
}

// Used both for the button and for measuring its width in the footer; the spaces at its ends count
// in both.
const char* const kCloseLabel = "  닫기 (Esc)  ";

}  // namespace

// An index past the last tab gives an empty text instead of reading beyond the array.
const char* help_tab_label(std::uint8_t tab) { return tab < kHelpTabCount ? kTabLabels[tab] : ""; }

// The spans point into constant arrays with static storage, so callers may keep them.
std::span<const HelpKeyRow> help_view_keys() { return kViewKeys; }
std::span<const HelpKeyRow> help_edit_keys() { return kEditKeys; }
std::span<const HelpKeyRow> help_save_keys() { return kSaveKeys; }

std::string help_mail_link() { return std::string("mailto:") + kMakerEmail; }
std::string help_mail_hover() { return std::string(kMakerName) + "에게 이메일 보내기 (" + kMakerEmail + ")"; }
std::string help_web_hover() { return std::string(kMakerWebAddress) + " 열기"; }

void help_tabs(std::uint8_t& help_tab) {
    for (std::uint8_t v = 0; v < kHelpTabCount; ++v) {
        if (v > 0) ImGui::SameLine();
        const char* text = kTabLabels[v];
        // The explicit size keeps each entry as wide as its text; without it a Selectable fills
        // the row and leaves no room for the next tab. After a click the page changes in this
        // frame, while the selected mark follows in the next.
        if (ImGui::Selectable(text, help_tab == v, 0, ImGui::CalcTextSize(text))) help_tab = v;
    }
}

// Sets no wrap position of its own, so the caller must have one in force, as framed does;
// otherwise each paragraph would run on in a single line.
void default_app_steps(Color accent) {
    frame_text("STEP 1. 이미지 형식 자동 등록 및 설정 창 열기", true, &accent);
    frame_text("아래 [지금 바로 기본 앱 연결 실행] 버튼(또는 하단 바의 [모든 이미지 기본 연결])을 누르면 "
               "JPG·PNG·BMP·WEBP·GIF·TIF 등 9개 형식이 자동 등록되고 Windows 기본 앱 설정 창이 열립니다.");
    add_space(6.0f);
    frame_text("STEP 2. Windows 10 사용자", true, &accent);
    frame_text("① 열린 [기본 앱] 창에서 '사진 뷰어' 항목(기존에 연결된 사진 앱)을 클릭합니다.");
    frame_text(std::string("② 나타나는 목록에서 '모아빛 이미지 뷰어 (") + kMakerWebDomain + ")'를 선택하면 끝납니다.");
    add_space(6.0f);
    frame_text("STEP 2. Windows 11 사용자", true, &accent);
    frame_text("바로 열린 '모아빛 이미지 뷰어' 화면 상단의 [기본값으로 설정] 버튼만 한 번 클릭하면 모든 사진 형식이 한 "
               "번에 연결됩니다.");
}

void help_view_keys_grid() { key_table("##help_view_keys", kViewKeys); }
void help_edit_keys_grid() { key_table("##help_edit_keys", kEditKeys); }
void help_save_keys_grid() { key_table("##help_save_keys", kSaveKeys); }

// Any index other than 1 to 3 shows the default app page, the one page that can ask for
// registration.
void help_page(std::uint8_t help_tab, const ThemePalette& palette, HelpResults& results) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 8.0f));
    switch (help_tab) {
        case 1: keys_page("사진 보기 · 이동 · 확대/축소 단축키", help_view_keys_grid); break;
        case 2: keys_page("간편 편집 · 도장 툴 · 자르기 사용법", help_edit_keys_grid); break;
        case 3: keys_page("저장 · 클립보드 복사 · A4 인쇄", help_save_keys_grid); break;
        default: default_app_page(palette, results); break;
    }
    ImGui::PopStyleVar();
}

void help_close_button(HelpResults& results, bool escape_pressed) {
    // The button stands first in the condition because it is drawn by being called: with the
    // operands swapped, Escape would skip it for that frame.
    if (ImGui::Button(kCloseLabel) || escape_pressed) results.close_requested = true;
}

void help_footer(Color muted, Color accent, GuiContext& gui, HelpResults& results, bool escape_pressed) {
    push_ui_font(kSmallSize);
    // Lowers the text's baseline to that of the framed close button later in the same row.
    ImGui::AlignTextToFramePadding();
    ImGui::PushStyleColor(ImGuiCol_Text, im_color_u32(muted));
    ImGui::TextUnformatted("모아빛 이미지 뷰어 v1.5.1  ·  100% 오프라인  ·  도하람 작업실");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (link("##mail_link", kMakerEmail, accent, help_mail_hover())) gui.open_url(help_mail_link());
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, im_color_u32(muted));
    ImGui::TextUnformatted("·");
    ImGui::PopStyleColor();
    ImGui::SameLine();
    if (link("##web_link", kMakerWebDomain, accent, help_web_hover())) gui.open_url(kMakerWebAddress);
    // The rest of the row from the right: the close button against the right edge.
    ImGui::SameLine();
    // Measured while the small font is still pushed, the size in which the button is drawn.
    const float button_width = ImGui::CalcTextSize(kCloseLabel).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    // Moves only to the right. With the cursor at 400, the edge at 700 and a button of 90, it goes
    // to 610; with the cursor already at 650 it stays, so the button never covers the links.
    if (right - button_width > ImGui::GetCursorPosX()) ImGui::SetCursorPosX(right - button_width);
    help_close_button(results, escape_pressed);
    pop_ui_font();
}

void help_window(std::uint8_t& help_tab, const ThemePalette& palette, GuiContext& gui, HelpResults& results,
                 bool escape_pressed) {
    // Without this an index out of range would show the default page with no tab marked.
    if (help_tab >= kHelpTabCount) help_tab = 0;
    help_tabs(help_tab);
    ImGui::Separator();
    add_space(6.0f);
    // Scrolls vertically, as tall as its page up to the limit.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, kPageMaxHeight));
    // A width of -FLT_MIN reaches to the right edge. EndChild is called whatever BeginChild
    // returns, as ImGui requires; only the page is skipped.
    if (ImGui::BeginChild("##help_page", ImVec2(-FLT_MIN, 0.0f), ImGuiChildFlags_AutoResizeY))
        help_page(help_tab, palette, results);
    ImGui::EndChild();
    ImGui::Separator();
    help_footer(palette.text_muted, palette.accent, gui, results, escape_pressed);
}

void show_help_window(AppState& s, GuiContext& gui, const ThemePalette& palette, bool escape_pressed) {
    if (!s.help_open) return;
    HelpResults results;
    {
        // The inner scope ends the ImGui window before the answers are acted on.
        DialogWindow window(kHelpTitle, ImVec2(kHelpWidth, kHelpHeight));
        if (window) {
            help_window(s.help_tab, palette, gui, results, escape_pressed);
        } else if (escape_pressed) {
            // When the body is not laid out, help_close_button does not run, so Escape has to be
            // taken here.
            results.close_requested = true;
        }
    }
    // Registering leaves the window open on its page.
    if (results.register_requested) register_default_app(s);
    if (results.close_requested) s.help_open = false;
}

}  // namespace pelmora
