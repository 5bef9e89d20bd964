// GTK for the Linux forms of the output services (dialogs, clipboard, printing), started once on first
// use. For the Linux sources (*_linux.cpp) only.
#pragma once

namespace pelmora {

// Starts GTK on first use; false when it cannot run (no display). Starting it sets the process
// locale from the environment; numbers are then put back to the C rules, so the program's number
// texts (settings file, interface values) never depend on the user's locale.
bool gtk_ready();

// True once GTK has been started successfully (never starts it).
bool gtk_started();

// Lets GTK finish closing a dialog's window before control goes back to the program.
void drain_gtk_events();

}  // namespace pelmora
