// The system's file dialogs: pick one existing file to open, or a target to save to. Each is
// one blocking call on the main thread; the platform forms live in file_dialogs_linux.cpp (GTK)
// and file_dialogs_win32.cpp (common dialogs). Tests replace the dialog with scripted answers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace pelmora {

// One entry of the dialog's file-type list: its label (UTF-8) and the extensions it shows,
// without dots ("png"); "*" stands for every file. Extensions match in any letter case.
struct FileTypeFilter {
    std::string label;
    std::vector<std::string> extensions;
};

enum class FileDialogKind : std::uint8_t { Open, Save };

struct FileDialogRequest {
    std::vector<FileTypeFilter> filters;  // in the order shown; the first is selected
    std::optional<std::filesystem::path> start_folder;
    std::string default_name;  // the save dialog's suggested file name (UTF-8); unused to open
};

// What the dialog answered: the chosen path, or none when the user cancelled; a failure when the
// dialog could not be shown at all.
using FileDialogAnswer = Result<std::optional<std::filesystem::path>>;
inline FileDialogAnswer file_dialog_cancelled() { return std::optional<std::filesystem::path>(); }

// The start of the status line for a dialog that could not be shown; its reason follows.
inline constexpr const char* kFileDialogFailed = "파일 대화상자를 열 수 없습니다: ";

// Shows the dialog (or asks the test handler) and waits for the answer. The save dialog asks
// before an existing file is replaced.
FileDialogAnswer show_file_dialog(FileDialogKind kind, const FileDialogRequest& request);

// The platform's own dialog, used when no handler is installed.
FileDialogAnswer native_file_dialog(FileDialogKind kind, const FileDialogRequest& request);

// Replaces the dialogs with a function (tests script their answers); an empty function restores
// the system's dialogs. Returns the previous handler. Main thread only.
using FileDialogHandler = std::function<FileDialogAnswer(FileDialogKind, const FileDialogRequest&)>;
FileDialogHandler set_file_dialog_handler(FileDialogHandler handler);

}  // namespace pelmora
