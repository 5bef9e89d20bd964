#include "ui/view_tools.h"

namespace pelmora {

// The drawing tools do not take pointer input yet: the view only zooms and pans, and there are
// no marks or selections to paint over the picture.
void handle_view_input(AppState&, const ViewGeometry&, const ViewFrame&, bool&) {}

void paint_view_overlays(const AppState&, Painter&, const ViewGeometry&, const ViewFrame&) {}

}  // namespace pelmora
