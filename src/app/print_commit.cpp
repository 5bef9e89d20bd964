/*
 * Picks the picture to print, runs the job and turns its outcome into a status; a print request
 * wins when cancel arrives in the same frame.
 */
#include "app/print_commit.h"

#include <optional>

#include "output/export.h"
#include "output/print.h"
#include "output/settings.h"

namespace pelmora {

void apply_print_window(AppState& s, const PrintWindowResults& results) {
    if (results.print_requested) {
        std::optional<RgbaImage> picture;
        if (s.print_snapshot) {
            picture = s.print_snapshot;
        } else if (s.current_image) {
            picture = flattened_copy(s);
            if (!picture) {
                s.status = kPrintOutOfMemoryText;
                return;
            }
        } else {
            // Returns with the window still open and before the settings are written.
            s.status = kNothingToPrintStatus;
            return;
        }
        // The snapshot prints under the name of the file it was taken from.
        const std::string name = s.print_snapshot ? s.print_snapshot_name : print_job_name(s);
        // Written before the job starts, so the chosen settings are kept even if printing is then
        // cancelled or fails.
        save_settings(s);
        const PrintResult result = print_image(*picture, name, s.print);
        if (!result) {
            s.status = result.reason();
        } else if (*result == PrintEnd::Printed) {
            s.status = kPrintedStatus;
            s.print_window_open = false;
        } else {
            s.status = kPrintCancelledStatus;
        }
    } else if (results.cancel_requested) {
        s.print_window_open = false;
    }
}

}  // namespace pelmora
