// Drawn-line utilities of the board drawings: the closed ring of concrete
// lines of an outline, the openings taken out of a board's cut.
// TankView::SplitCutSegmentsAtJoints and
// TankView::CollectLinesByBoardKind (view/TankView.h) are defined with them.
#pragma once

#include "platform/Kernel.h"

#include <utility>
#include <vector>

// One line per side of the closed ring through the points (the last back to
// the first), both ends × factor, on the concrete layer (category 13) with
// the rebar drawings' concrete line type and colour 7; appended.
void MakeOutlineLines(std::vector<_2dPoint> points, double factor, EntityList& out);

class Board;
class Tank;

// The tank's bottom slabs stand at more than one level (a floor step).
bool FloorsAtSeveralLevels(const Tank& tank);

// The band a bottom slab's overhang covers beyond its edge k, slab-local:
// along the edge (and on over the next edge's band where the overhang runs
// round a corner), out to the facing walls' face and the overhang.  False
// when the edge has no overhang.
bool OverhangBandOutline(const Tank& tank, const boost::shared_ptr<Board>& slab, int k, std::vector<_2dPoint>& band);

// A bottom slab the section plane does not cut within its outline may
// still cut its overhang (beside a floor step, the upper floor's overhang
// runs on past the wall the lower floor's slab stands under): each band
// the plane crosses as a horizontal line of the drawing plane with the
// slab's half thickness in that plane (twice); appended.
void UncutSlabOverhangSectionLines(const Tank& tank, const boost::shared_ptr<Board>& slab, const _3dPoint& origin,
                                   const _3dVector& xAxis, const _3dVector& yAxis, std::vector<_2dLine>& lines,
                                   std::vector<std::pair<double, double>>& halfThicknesses);

// Takes the board's openings and notches out of the segments its outline
// was cut along: a wall cut through a door or window keeps the pieces below
// the sill and above the head, in order.  Given the section plane's normal,
// a wall cut obliquely beside an opening's jamb keeps over the opening's
// height the part of its thickness the plane meets in concrete; `bands`
// gets each piece's kept stretch of the thickness (offsets along the
// board's normal, −lower … upper for the whole).  Defined with the section
// cut (view/SectionCut.cpp).
void RemoveOpeningsFromCut(const Board& board, std::vector<_3dLine>& segments,
                           const _3dVector* sectionNormal = nullptr,
                           std::vector<std::pair<double, double>>* bands = nullptr);
