/*
 * Parks a requested action or carries it out. With unsaved edits, request_action only stores the
 * action in the state; without them it goes straight to run_pending_action. That function makes no
 * check of its own, so it can also carry out a parked action, and it leaves emptying the slot to
 * its caller.
 */
#include "ui/pending_action.h"

#include <filesystem>
#include <system_error>
#include <type_traits>

#include "document/catalogue.h"
#include "document/loader.h"
#include "output/open_dialog.h"
#include "output/settings.h"

namespace pelmora {

std::optional<std::size_t> navigate_index(std::optional<std::size_t> current, std::int64_t step, std::size_t n) {
    if (n == 0) return std::nullopt;
    // Signed arithmetic: an unsigned index plus -1 would wrap to the wrong picture.
    const auto len = static_cast<std::int64_t>(n);
    const std::int64_t c = current ? static_cast<std::int64_t>(*current % n) : 0;
    // Reducing the step first keeps the sum between -len and 2 * len, so a huge step cannot
    // overflow it. A C++ remainder takes the sign of its left side, hence the correction below:
    // from 0 with step -1 in a list of 5, -1 + 5 gives 4.
    std::int64_t i = (c + step % len) % len;
    if (i < 0) i += len;
    return static_cast<std::size_t>(i);
}

void run_pending_action(AppState& s, GuiContext& gui, const PendingAction& action) {
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, NavigateAction>) {
                // From the entry tried last when its load failed, so the broken one is passed.
                const bool failed_listed = s.failed_index && *s.failed_index < s.image_list.size();
                const auto from = failed_listed ? s.failed_index : s.current_index;
                if (auto i = navigate_index(from, a.step, s.image_list.size())) load_image(s, gui, *i);
            } else if constexpr (std::is_same_v<A, JumpAction>) {
                load_image(s, gui, a.index);
            } else if constexpr (std::is_same_v<A, OpenDialogAction>) {
                open_file_dialog(s, gui);
            } else if constexpr (std::is_same_v<A, OpenPathAction>) {
                std::error_code ec;
                // With the error code a failed query returns false instead of throwing, and the
                // path is then tried as a file.
                if (std::filesystem::is_directory(a.path, ec)) {
                    open_folder(s, gui, a.path);
                } else if (is_supported_image(a.path)) {
                    open_file(s, gui, a.path);
                }
            } else if constexpr (std::is_same_v<A, ExitAction>) {
                save_settings(s);
                s.exit_confirmed = true;
                gui.request_close();
            }
        },
        action);
}

void request_action(AppState& s, GuiContext& gui, PendingAction action) {
    if (has_unsaved_edits(s)) {
        s.pending_action = std::move(action);
    } else {
        run_pending_action(s, gui, action);
    }
}

}  // namespace pelmora
