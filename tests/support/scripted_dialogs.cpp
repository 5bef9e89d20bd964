/*
 * Replaces the file dialog handler with one that logs the request and takes its answer from the
 * front of a queue, and restores the former handler on destruction.
 */
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

namespace pelmora::testing {

ScriptedDialogs::ScriptedDialogs() {
    previous_ = set_file_dialog_handler([this](FileDialogKind kind, const FileDialogRequest& request) {
        asked.push_back({kind, request});
        if (answers.empty()) return file_dialog_cancelled();
        // Moved out before pop_front destroys the queued element, so an answer serves exactly one
        // dialog.
        FileDialogAnswer a = std::move(answers.front());
        answers.pop_front();
        return a;
    });
}

ScriptedDialogs::~ScriptedDialogs() { set_file_dialog_handler(std::move(previous_)); }

namespace {

// Installed for the whole test program before any test runs.
class NoNativeDialogs : public ::testing::Environment {
public:
    void SetUp() override {
        set_file_dialog_handler(
            [](FileDialogKind, const FileDialogRequest&) { return file_dialog_cancelled(); });
    }
};

[[maybe_unused]] ::testing::Environment* const kNoNativeDialogs =
    ::testing::AddGlobalTestEnvironment(new NoNativeDialogs);

}  // namespace

}  // namespace pelmora::testing
