#include "output/clipboard.h"

namespace pelmora {

void copy_to_clipboard(AppState&) {}

}  // namespace pelmora
