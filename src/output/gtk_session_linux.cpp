#include "output/gtk_session.h"

#include <gtk/gtk.h>

#include <clocale>

#include "base/app_state.h"

namespace pelmora {
namespace {

int& gtk_state() {
    static int state = 0;  // 0 not tried, 1 running, -1 cannot run
    return state;
}

}  // namespace

bool gtk_ready() {
    int& state = gtk_state();
    if (state == 0) {
        // The dialogs GTK opens for the program (no title of their own is set) show the
        // program's name rather than its executable's.
        g_set_application_name(kWindowTitle);
        state = gtk_init_check(nullptr, nullptr) ? 1 : -1;
        std::setlocale(LC_NUMERIC, "C");
    }
    return state == 1;
}

bool gtk_started() { return gtk_state() == 1; }

void drain_gtk_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace pelmora
