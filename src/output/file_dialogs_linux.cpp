// The file dialogs on Linux: GTK 3's file chooser, run modally in its own loop until it answers.
#include "output/file_dialogs.h"
#include "output/gtk_session.h"

#include <gtk/gtk.h>

#include <string>
#include <system_error>

#include "output/gtk_session.h"

namespace pelmora {
namespace {

// A glob that matches "*.ext" in any letter case ("*.[pP][nN][gG]"): GTK 3 compares patterns
// case-sensitively.
std::string any_case_pattern(const std::string& extension) {
    // The catch-all must pass through unchanged; the escaping below would turn it into a pattern
    // for names that end in a literal star.
    if (extension == "*") return "*";
    std::string glob = "*.";
    for (const char c : extension) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (lower || upper) {
            // Each ASCII letter becomes a two-letter set, lower case first, while digits are
            // copied as they are: "mp4" gives "*.[mM][pP]4".
            glob += '[';
            glob += lower ? c : static_cast<char>(c - 'A' + 'a');
            glob += lower ? static_cast<char>(c - 'a' + 'A') : c;
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // A one-character set takes away the glob meaning, so "?" becomes "[?]" and matches
            // only a question mark.
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

}  // namespace

// A failure is returned only before the dialog runs; after that the result is a path or none.
FileDialogAnswer native_file_dialog(FileDialogKind kind, const FileDialogRequest& request) {
    if (!gtk_ready()) return failure("no display is available for the file dialog");
    const bool save = kind == FileDialogKind::Save;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        nullptr, nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    if (!native) return failure("the file dialog could not be created");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    // Only local files are offered, since the answer is read back as a file system path.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);

    GtkFileFilter* first = nullptr;
    for (const FileTypeFilter& f : request.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.label.c_str());
        for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser owns it
        if (!first) first = filter;
    }
    // Selected only after the loop has added every filter; with no filters the chooser keeps its
    // default.
    if (first) gtk_file_chooser_set_filter(chooser, first);

    if (request.start_folder && !request.start_folder->empty()) {
        // The error code form keeps a failed lookup from throwing; the folder is then passed on as
        // it was given.
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::absolute(*request.start_folder, ec);
        if (ec) folder = *request.start_folder;
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    }
    // Both settings concern saving only. GTK asks about replacing an existing file while the
    // dialog runs, so an accepted path has already been confirmed.
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!request.default_name.empty()) gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
    }

    // Stays empty for every response but acceptance, which callers read as a cancelled dialog.
    std::optional<std::filesystem::path> chosen;
    const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(native));
    if (response == GTK_RESPONSE_ACCEPT) {
        // The name in the file system's own bytes, so names that are not UTF-8 survive.
        if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            // The path takes its own copy of the name before GLib's buffer is freed.
            chosen = std::filesystem::path(std::string(name));
            g_free(name);
        }
    }
    // Destroying a native dialog does not release the reference held since its creation, so the
    // unref must follow. The chosen path was copied out beforehand and outlives both.
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native));
    g_object_unref(native);
    drain_gtk_events();
    return chosen;
}

}  // namespace pelmora
