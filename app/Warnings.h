// Results a command reports without stopping: failed tank checks and bar
// groups the design could not satisfy.  They are written on the error
// stream so that they are not read over; the command then sets its exit code
// (kExitCheckFailed, kExitDesignFailed).
#pragma once

#include "platform/Analysis.h"

#include <iosfwd>
#include <string>

namespace tank::app {

// The texts mark squares and cubes for the document writer ("m$2$"); the
// terminal shows them as superscripts.
std::string ForTerminal(std::string line);

// A failed check, framed so that it is not read over; nothing when both
// checks passed.
void WarnFailedChecks(const TankCheckResult& checks, std::ostream& err);

// The bar groups of the tank that are not satisfied, counted and named one
// per line; false (and nothing written) when every group is satisfied.
bool WarnFailingGroups(const Tank& tank, std::ostream& err);

// The level of the tank's foundation, mm: the underside of its lowest
// bottom slab (the ground lies the burial depth above it); NaN without a
// bottom slab.
double FoundationLevel(const Tank& tank);

// Where the bottom slabs lie at several levels, what the lowest does to
// the ground: "the foundation level follows the lowest bottom slab (bottom
// slab 2, -5.600 m): the ground is at -0.700 m ...; a burial depth of
// 5.600 m keeps it at 0.000 m, where bottom slab 1 puts it"; empty where
// they lie at one level.
std::string GroundLevelNote(const Tank& tank, double burialDepth);

// After an edit moved the foundation from `before` to `after` (mm): the
// ground level it moved to and the burial depth that keeps the ground where
// it was; empty when the foundation did not move.
std::string GroundMovedNote(double before, double after, double burialDepth);

}  // namespace tank::app
