#include "output/rename.h"

namespace pelmora {

void begin_rename(AppState&) {}

}  // namespace pelmora
