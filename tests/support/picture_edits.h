// The per-picture edit state of the application: what a newly shown picture or a cleared
// document starts without.
#pragma once

#include <gtest/gtest.h>

#include "base/app_state.h"

namespace pelmora::testing {

// Gives every per-picture edit field a value away from its rest: applied and undone marks, a
// mark being drawn, a memo drag, a crop drag and selection, a clone source, an open memo editor,
// the whole picture selected and the pixels changed.
void give_picture_edits(AppState& state);

// Success when all of those fields are at rest again; otherwise the failure names each that is not.
::testing::AssertionResult picture_edits_reset(const AppState& state);

}  // namespace pelmora::testing
