// File dialogs with scripted answers: every request is kept, and the answers queued beforehand
// are given in order (a plain cancel once they run out). While none is installed, the test
// program answers every dialog with a cancel, so no test can ever wait on a real dialog.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "output/file_dialogs.h"

namespace pelmora::testing {

class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void pick(std::filesystem::path path) { answers.push_back(std::optional(std::move(path))); }
    void cancel() { answers.push_back(file_dialog_cancelled()); }
    void fail(std::string error) { answers.push_back(failure(std::move(error))); }

    struct Asked {
        FileDialogKind kind;
        FileDialogRequest request;
    };
    std::vector<Asked> asked;
    std::deque<FileDialogAnswer> answers;

private:
    FileDialogHandler previous_;
};

}  // namespace pelmora::testing
