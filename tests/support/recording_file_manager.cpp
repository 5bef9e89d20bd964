/*
 * Swaps the file manager handler for one that records requests, and puts the earlier one back on
 * destruction, so nested recorders must go in reverse order of construction.
 */
#include "support/recording_file_manager.h"

#include <gtest/gtest.h>

namespace pelmora::testing {

RecordingFileManager::RecordingFileManager() {
    // Reads `answer` at each request, so a test can change it between two.
    previous_ = set_file_manager_handler([this](const std::filesystem::path& file) {
        shown.push_back(file);
        return answer;
    });
}

RecordingFileManager::~RecordingFileManager() { set_file_manager_handler(std::move(previous_)); }

namespace {

// Installed for the whole test program before any test runs.
class NoNativeFileManager : public ::testing::Environment {
public:
    void SetUp() override {
        set_file_manager_handler(
            [](const std::filesystem::path&) -> Status { return failure("no file manager in tests"); });
    }
};

// GoogleTest takes ownership of the registered environment and deletes it.
[[maybe_unused]] ::testing::Environment* const kNoNativeFileManager =
    ::testing::AddGlobalTestEnvironment(new NoNativeFileManager);

}  // namespace

}  // namespace pelmora::testing
