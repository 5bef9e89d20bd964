// A stand-in for the system's side of default-app registration: every reg run, shell notice,
// address opened, Explorer start and default-application change is kept, and each answers as set
// beforehand. While none is installed, the test program's system operations refuse everything,
// so no test ever writes the real registry or the user's mimeapps.list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "output/shell_integration.h"

namespace pelmora::testing {

class RecordingShell final : public ShellOperations {
public:
    RecordingShell();
    ~RecordingShell() override;
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    std::optional<std::uint32_t> run_reg(const std::vector<std::string>& arguments) override;
    void notify_associations_changed() override { ++notices; }
    std::intptr_t shell_open(std::string_view address) override;
    void start_explorer(std::string_view argument) override { explorer.emplace_back(argument); }
    Status set_default_application(std::string_view desktop_id, std::string_view mime_type) override;

    // What was asked, in order.
    std::vector<std::vector<std::string>> reg_runs;
    int notices = 0;
    std::vector<std::string> opened;
    std::vector<std::string> explorer;
    std::vector<std::pair<std::string, std::string>> defaults;  // desktop id, MIME type

    // How each answers: the exit code of the n-th reg run (counted from 0; none: it could not
    // start), the shell's answer to opening an address, the error of a MIME type's change.
    std::function<std::optional<std::uint32_t>(std::size_t)> reg_exit = [](std::size_t) { return 0u; };
    std::intptr_t open_result = 42;
    std::map<std::string, std::string> default_errors;

private:
    ShellOperations* previous_;
};

}  // namespace pelmora::testing
