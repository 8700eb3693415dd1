// Joint bars of an edge that ends against another board's face: a slab of
// the higher floor where floors step at a wall, the end of a partition built
// into a wall running past it, the step of a wall's foot.  The bar runs from
// the board's face layer across the edge into the board it ends against, to
// that board's far bar layer, and is anchored there (straight when the
// anchorage fits, else turned along that layer for the rest of it).
#pragma once

#include "platform/Structure.h"
#include "rebar/ReinDesignOptions.h"

class ReinTrendAdapter;

// Per face (upper, then lower) of the edge that has no joint zone yet and
// whose edge bars outweigh the face bars crossing it: the anchored zone into
// the board the edge abuts, or, with a single partner whose joint zone could
// not be built, into the partner's board.  The zone takes the edge's bars
// and stands in the edge's own list.
void BuildAnchoredJointZones(const ReinDesignOptions& options, const BoardPtr& board, int edgeIndex,
                             const ReinTrendAdapter& adapter);

// The point lies in the board's concrete: between its faces and, in its
// plane, within `reach` of its outline (the square where two boards meet
// belongs to both).
bool InBoardConcrete(const Board& board, const _3dPoint& p, double reach);

// The end of a bar at an edge where boards meet whose treatment (bent or run
// on into a neighbour) would carry it out of the concrete of the boards there
// (a neighbour that stops short of the bar's row, as a wall whose foot stands
// on the higher of two floors): the bar is anchored instead in the board
// across the edge whose concrete holds the bar's end, as at a corner, else it
// stops one cover inside its own edge.  `treated` holds the treatment's
// points; false (nothing written) when they all lie in concrete.
bool AnchorWhereConcreteStops(const ReinDesignOptions& options, const BoardPtr& barBoard, const BoardPtr& edgeBoard,
                              int edgeIndex, const _3dPoint& pEnd, const _3dPoint& pIn,
                              const std::vector<_3dPoint>& treated, const ReinTrendAdapter& adapter, bool face,
                              bool isX, std::vector<_3dPoint>& out);
