// Whether a cut typed as a line in model plan mm makes a wall section: it
// must cross a wall, must not run along one, and must not reach far beyond
// the tank.
#pragma once

#include "platform/Structure.h"

#include <string>

namespace tank::app {

// How far (model mm) a cut may reach beyond the tank's plan (the boards'
// outlines, the bottom slab's overhang included): a section shows no more
// than that of the ground around the tank.
constexpr double kMaxCutReachBeyondTank = 2000.0;

// Why the cut from a to b (model plan mm) makes no wall section, in plain
// words; empty when it makes one.  The reasons, in the order tested: it
// reaches beyond the tank by more than kMaxCutReachBeyondTank; it runs
// along a wall (parallel to it, within its faces or on one); it crosses no
// wall's face (it lies inside one wall, or between the walls); it crosses a
// wall where its plane meets none of that wall's laid bars (judged on the
// bars in 3D, within the cut's length; a tank without bars passes).
std::string SectionCutProblem(const Tank& tank, const _2dPoint& a, const _2dPoint& b);

}  // namespace tank::app
