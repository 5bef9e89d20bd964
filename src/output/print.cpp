#include "output/print.h"

namespace pelmora {

void open_print_window(AppState&, GuiContext&) {}

}  // namespace pelmora
