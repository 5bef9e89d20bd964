// Moving the shown picture's file to the system's trash. The platform forms live in
// recycle_bin_linux.cpp (the freedesktop trash of the file's own volume, through GIO) and
// recycle_bin_win32.cpp (the shell's file operation into the recycle bin). Tests replace the
// platform form with a recording handler.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "base/app_state.h"
#include "base/gui_context.h"
#include "base/result.h"

namespace pelmora {

// Moves one file (an absolute path) to the trash without asking anything. A failure says why it
// is not there (UTF-8); the file then stays where it was. A file that cannot go to the trash is
// never deleted instead.
Status native_move_to_trash(const std::filesystem::path& absolute_file);

// The platform form, or the test handler when one is installed. Main thread only.
Status move_to_trash(const std::filesystem::path& absolute_file);
using RecycleBinHandler = std::function<Status(const std::filesystem::path&)>;
// Installs a handler (an empty one restores the platform form); returns the previous one.
RecycleBinHandler set_recycle_bin_handler(RecycleBinHandler handler);

// Moves the shown file to the trash, takes it out of the folder list and shows the picture
// that follows it (the new last one when it was last); reports the outcome in the status line.
// The path handed to the trash is made absolute first. Without a shown file nothing happens.
void delete_to_recycle_bin(AppState& state, GuiContext& gui);

}  // namespace pelmora
