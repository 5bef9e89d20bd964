// The trash on Linux: GIO's trash, which moves the file into the freedesktop trash of the file's
// own volume (the home trash under $XDG_DATA_HOME, else the volume's .Trash folders) with the
// record of where it came from. Where the volume has no trash the move fails and the file stays.
#include "output/recycle_bin.h"

#include <gio/gio.h>

#include "output/glib_error.h"

namespace pelmora {

Status native_move_to_trash(const std::filesystem::path& absolute_file) {
    GFile* file = g_file_new_for_path(absolute_file.c_str());  // the file system's own bytes
    GError* error = nullptr;
    const gboolean ok = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (ok) return {};
    return take_gerror(error);
}

}  // namespace pelmora
