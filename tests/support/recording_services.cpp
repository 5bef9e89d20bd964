/*
 * Swaps the recycle-bin and clipboard handlers for lambdas that record each request in the object
 * and return its current answer, then puts the previous handlers back on destruction. Nested
 * recorders must therefore end in reverse order of creation.
 */
#include "support/recording_services.h"

#include <gtest/gtest.h>

namespace pelmora::testing {

RecordingRecycleBin::RecordingRecycleBin() {
    // The lambda keeps a pointer to this object, so the recorder must stay in place while
    // installed; that is why copying is deleted.
    previous_ = set_recycle_bin_handler([this](const std::filesystem::path& file) {
        moved.push_back(file);
        return answer;
    });
}

RecordingRecycleBin::~RecordingRecycleBin() { set_recycle_bin_handler(std::move(previous_)); }

RecordingClipboard::RecordingClipboard() {
    previous_ = set_clipboard_handler([this](const RgbaImage& image) {
        images.push_back(image);
        return answer;
    });
}

RecordingClipboard::~RecordingClipboard() { set_clipboard_handler(std::move(previous_)); }

namespace {

// Installed for the whole test program before any test runs.
class NoNativeServices : public ::testing::Environment {
public:
    void SetUp() override {
        set_recycle_bin_handler(
            [](const std::filesystem::path&) -> Status { return failure("no trash in tests"); });
        set_clipboard_handler([](const RgbaImage&) -> Status { return failure("no clipboard in tests"); });
    }
};

[[maybe_unused]] ::testing::Environment* const kNoNativeServices =
    ::testing::AddGlobalTestEnvironment(new NoNativeServices);

}  // namespace

}  // namespace pelmora::testing
