#include "output/shell_integration.h"

namespace pelmora {

void register_default_app(AppState&) {}

}  // namespace pelmora
