#include "ui/file_info_window.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "imgui.h"

#include "base/maker.h"
#include "base/path_text.h"
#include "output/file_manager.h"
#include "ui/dialog_window.h"
#include "ui/fonts.h"

namespace pelmora {
namespace {

// The room the window keeps from the main window's left and right edges, and the least width
// a wrapped value keeps however narrow the main window is.
constexpr float kFileInfoScreenMargin = 16.0f;
constexpr float kFileInfoMinValueWidth = 200.0f;

}  // namespace

std::string file_size_text(std::optional<std::uintmax_t> bytes) {
    const std::uintmax_t n = bytes.value_or(0);
    const std::string exact = std::to_string(n);
    if (n <= 0xFFFFF) return std::to_string(n >> 10) + " KB (" + exact + " bytes)";
    // Fixed two decimals through to_chars, which ignores the process locale.
    char buf[64];
    const double mb = static_cast<double>(n) / 1048576.0;
    const auto r = std::to_chars(buf, buf + sizeof buf, mb, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr) + " MB (" + exact + " bytes)";
}

const char* exif_orientation_text(std::uint16_t orientation) {
    switch (orientation) {
        case 2: return "2 (좌우 반전 보정)";
        case 3: return "3 (180° 자동 보정)";
        case 4: return "4 (상하 반전 보정)";
        case 5: return "5 (90°+반전 보정)";
        case 6: return "6 (시계 90° 자동 보정)";
        case 7: return "7 (270°+반전 보정)";
        case 8: return "8 (반시계 90° 자동 보정)";
        default: return "1 (정방향)";
    }
}

std::string product_line() {
    return std::string(kWindowTitle) + " v1.5.1 (" + kMakerName + " · " + kMakerEmail + " · " + kMakerWebDomain +
           ")";
}

std::vector<FileInfoRow> file_info_rows(const AppState& s) {
    std::vector<FileInfoRow> rows;
    if (!s.current_index || *s.current_index >= s.image_list.size() || !s.current_image) return rows;
    // The file of the shown picture: after a failed load into a new list the index can name
    // another file, whose name, size or path must not pass for the shown picture's.
    const std::filesystem::path& file = s.current_image->path;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);  // links followed
    rows.push_back({"파일명", file_name_utf8(file).value_or("-")});
    rows.push_back({"해상도", std::to_string(s.current_image->width) + " × " +
                                   std::to_string(s.current_image->height) + " px"});
    rows.push_back({"파일 크기", file_size_text(ec ? std::nullopt : std::optional<std::uintmax_t>(size))});
    rows.push_back({"EXIF 방향", exif_orientation_text(s.exif_orientation)});
    // The path as the folder listing gave it (relative when the folder was opened by a relative
    // path).
    rows.push_back({"전체 경로", path_display(file)});
    rows.push_back({"프로그램", product_line()});
    return rows;
}

void file_info_window(const AppState& s, FileInfoResults& results, bool escape_pressed) {
    const std::vector<FileInfoRow> rows = file_info_rows(s);
    if (!rows.empty()) {
        // Cell padding applies on both sides of a cell: 7 + 7 between the columns, 3 + 3
        // between the rows.
        const ImVec2 padding(7.0f, 3.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, padding);
        // A value too long for the main window (a deep path, a long name) wraps, so the window
        // never grows past the main window's edges.
        push_ui_font(ImGui::GetFontSize(), true);
        float label_w = 0.0f;
        for (const FileInfoRow& row : rows) label_w = std::max(label_w, ImGui::CalcTextSize(row.label).x);
        pop_ui_font();
        const float window_room = ImGui::GetMainViewport()->Size.x - 2.0f * kFileInfoScreenMargin;
        const float value_room =
            std::max(kFileInfoMinValueWidth,
                     window_room - 2.0f * ImGui::GetStyle().WindowPadding.x - label_w - 4.0f * padding.x);
        if (ImGui::BeginTable("##file_info_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
            for (const FileInfoRow& row : rows) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                push_ui_font(ImGui::GetFontSize(), true);
                ImGui::TextUnformatted(row.label);
                pop_ui_font();
                ImGui::TableSetColumnIndex(1);
                const char* begin = row.value.c_str();
                const char* end = begin + row.value.size();
                const bool wrap = ImGui::CalcTextSize(begin, end).x > value_room;
                if (wrap) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + value_room);
                ImGui::TextUnformatted(begin, end);
                if (wrap) ImGui::PopTextWrapPos();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
    }
    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    if (ImGui::Button("탐색기에서 위치 열기")) results.open_location = true;
    ImGui::SameLine();
    if (ImGui::Button("닫기") || escape_pressed) results.close = true;
}

void show_file_info_window(AppState& s, bool escape_pressed) {
    if (!s.file_info_open) return;
    FileInfoResults results;
    {
        DialogWindow window(kFileInfoTitle);
        if (window) {
            file_info_window(s, results, escape_pressed);
        } else if (escape_pressed) {
            results.close = true;
        }
    }
    if (results.open_location) show_in_explorer(s);
    if (results.close) s.file_info_open = false;
}

}  // namespace pelmora
