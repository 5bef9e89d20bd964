#include "output/recycle_bin.h"

namespace pelmora {

void delete_to_recycle_bin(AppState&, GuiContext&) {}

}  // namespace pelmora
