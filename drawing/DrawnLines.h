// Drawn-line utilities of the board drawings: the closed ring of concrete
// lines of an outline, the openings taken out of a board's cut.
// TankView::SplitCutSegmentsAtJoints and
// TankView::CollectLinesByBoardKind (view/TankView.h) are defined with them.
#pragma once

#include "platform/Kernel.h"

#include <vector>

// One line per side of the closed ring through the points (the last back to
// the first), both ends × factor, on the concrete layer (category 13) with
// the rebar drawings' concrete line type and colour 7; appended.
void MakeOutlineLines(std::vector<_2dPoint> points, double factor, EntityList& out);

class Board;

// Takes the board's openings (not its notches) out of the segments its
// outline was cut along: a wall cut through a door or window keeps the
// pieces below the sill and above the head, in order.  Defined with the
// section cut (view/SectionCut.cpp).
void RemoveOpeningsFromCut(const Board& board, std::vector<_3dLine>& segments);
