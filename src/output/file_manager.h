// Showing the shown picture's file in the desktop's file manager, with the file selected. The
// platform forms live in file_manager_linux.cpp (the file manager's D-Bus interface, else the
// folder opened through GIO) and file_manager_win32.cpp (Explorer with "/select,"). Tests
// replace the platform form with a recording handler.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_state.h"
#include "base/result.h"

namespace pelmora {

// Starts the file manager with the file selected and does not wait for it; a failure says why
// it could not be started (UTF-8).
Status native_show_in_file_manager(const std::filesystem::path& absolute_file);

// The platform form, or the test handler when one is installed. Main thread only.
Status show_in_file_manager(const std::filesystem::path& absolute_file);
using FileManagerHandler = std::function<Status(const std::filesystem::path&)>;
// Installs a handler (an empty one restores the platform form); returns the previous one.
FileManagerHandler set_file_manager_handler(FileManagerHandler handler);

// Shows the file of the shown picture in the file manager and reports it in the status line.
// Without a shown picture, or without a current entry of the list, nothing happens. The path
// handed on is made absolute first.
void show_in_explorer(AppState& state);

// One argument written for a Windows command line by the rules that CommandLineToArgvW and the
// C runtime read back: quoted when it is empty or holds a blank, a tab or a quote (or always,
// with `always`); backslashes doubled only where a quote follows them.
template <typename Char>
std::basic_string<Char> quote_windows_argument(std::basic_string_view<Char> arg, bool always = false) {
    const auto needs = [&] {
        for (Char c : arg)
            if (c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\v') || c == Char('"'))
                return true;
        return arg.empty();
    };
    if (!always && !needs()) return std::basic_string<Char>(arg);
    std::basic_string<Char> out;
    out.push_back(Char('"'));
    std::size_t backslashes = 0;
    for (Char c : arg) {
        if (c == Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == Char('"')) {
            out.append(backslashes * 2 + 1, Char('\\'));
        } else {
            out.append(backslashes, Char('\\'));
        }
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, Char('\\'));  // the closing quote follows them
    out.push_back(Char('"'));
    return out;
}

// A whole Windows command line: the program's path, then each argument, every one written by
// quote_windows_argument (so an empty argument stays an argument) and separated by a blank.
template <typename Char>
std::basic_string<Char> windows_command_line(std::basic_string_view<Char> program,
                                             const std::vector<std::basic_string<Char>>& arguments) {
    std::basic_string<Char> out = quote_windows_argument(program);
    for (const auto& arg : arguments) {
        out.push_back(Char(' '));
        out += quote_windows_argument(std::basic_string_view<Char>(arg));
    }
    return out;
}

// Explorer's arguments that select `path`: "/select," with the path quoted right after the
// comma. The system's parser reads this back as the one argument "/select," + path, while
// Explorer, which splits its command line at commas outside quotes, keeps a path that holds a
// comma whole.
template <typename Char>
std::basic_string<Char> explorer_select_arguments(std::basic_string_view<Char> path) {
    std::basic_string<Char> out;
    for (const char c : std::string_view("/select,")) out.push_back(Char(c));
    out += quote_windows_argument(path, true);
    return out;
}

}  // namespace pelmora
