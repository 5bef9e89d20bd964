/*
 * Puts a recorder, or a shell that refuses requests, behind the pointer that set_shell_operations
 * exchanges. The recorder stores a request before it works out the answer, so failed requests are
 * kept too. The replaced pointer is restored on destruction, so nested recorders must end in
 * reverse order of creation.
 */
#include "support/recording_shell.h"

#include <gtest/gtest.h>

namespace pelmora::testing {

RecordingShell::RecordingShell() : previous_(set_shell_operations(this)) {}

RecordingShell::~RecordingShell() { set_shell_operations(previous_); }

std::optional<std::uint32_t> RecordingShell::run_reg(const std::vector<std::string>& arguments) {
    reg_runs.push_back(arguments);
    // The run is already stored, so size minus one is its index: the first run asks for
    // reg_exit(0).
    return reg_exit(reg_runs.size() - 1);
}

std::intptr_t RecordingShell::shell_open(std::string_view address) {
    opened.emplace_back(address);
    return open_result;
}

Status RecordingShell::set_default_application(std::string_view desktop_id, std::string_view mime_type) {
    defaults.emplace_back(desktop_id, mime_type);
    // The MIME type alone decides the answer.
    if (const auto it = default_errors.find(std::string(mime_type)); it != default_errors.end())
        return failure(it->second);
    return {};
}

namespace {

// Installed for the whole test program before any test runs: every operation fails.
class RefusingShell final : public ShellOperations {
public:
    std::optional<std::uint32_t> run_reg(const std::vector<std::string>&) override { return std::nullopt; }
    void notify_associations_changed() override {}
    std::intptr_t shell_open(std::string_view) override { return 0; }
    void start_explorer(std::string_view) override {}
    Status set_default_application(std::string_view, std::string_view) override {
        return failure("no system changes in tests");
    }
};

class NoNativeShell : public ::testing::Environment {
public:
    void SetUp() override {
        // Static because only its address is installed, which must outlive SetUp.
        static RefusingShell refusing;
        set_shell_operations(&refusing);
    }
};

[[maybe_unused]] ::testing::Environment* const kNoNativeShell = ::testing::AddGlobalTestEnvironment(new NoNativeShell);

}  // namespace

}  // namespace pelmora::testing
