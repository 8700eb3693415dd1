// The wall plan's face lanes, shared by the one lane beside each face
// (PlacementWallPlanLanes.cpp) and the lanes stepped out from a face
// (PlacementWallPlanSteps.cpp, laid again in PlacementWallPlanRelay.cpp): a
// face's labels, the stretches of its lanes and what the lanes keep off.
#pragma once

#include "view/PlacementDrawing.h"

#include <utility>
#include <vector>

namespace placement::wallplan {

// A label of a face: its item, where its leaders start along the face,
// the stretch of the face it takes, and where its label line stands.
struct FaceLabel {
  int movable = -1;
  int direction = 0;    // the way out from the face, in 64ths of a turn
  double face = 0.0;    // the leaders' starts across the face (along the way out)
  double anchor = 0.0;  // and along it
  double lo = 0.0, hi = 0.0;  // its texts, bubble and label line along the face
  double line = 0.0;          // its label line across the face
  bool single = false;        // one leader, from a bar running along the face
  double barLo = 0.0, barHi = 0.0;  // that bar's stretch along the face
  double below = 0.0, above = 0.0;  // its texts and bubble across, from its label line
  bool beyond = false;              // standing further out than the face's first lane
  bool crossed = false;             // a bar runs across the face where its leader starts
  double sharedLo = 0.0, sharedHi = 0.0;  // the stretch every bar along the face there shares
};

inline double Along(const _2dPoint& q, const _2dVector& p) { return _2dVector(q.x, q.y).Dot(p); }

// A stretch of a face's lanes: the labels whose bars lie along it, where it
// ends along the face, its first label line across the face, and how deep
// a lane is.
struct Stretch {
  std::vector<FaceLabel> labels;
  double lo = 0.0, hi = 0.0;
  double line = 0.0, depth = 0.0, step = 0.0;
};

// The fixed texts and bars and the dimensions' lines filed in `taken`, the
// dimensions' figures in `figures` (which may be `taken`).  `marked`: each
// line filed as its dimension's, the dimension line itself a barrier.
void FixedAndDimensions(const Drawing& d, const AcadViewBoard& board, CellGrid& taken, CellGrid& figures,
                        bool marked);

// A plan whose cells are too small for their faces' labels in one lane (a
// plan at 1:100): each face's labels stand in lanes stepped out from the
// face (into the cell for an inner face, out towards the dimension chains
// for an outer one), the first lane nearest the face.  Each leader runs
// from its bar straight across the face to its label line, so that the
// labels are laid as a staircase: a label's text reaches along the face
// away from its leader, and the labels are taken in the order of their bars
// from the end their texts reach to, each in the nearest lane where its
// text lies on nothing and its leader passes the texts of the nearer lanes
// (a label of a long bar may slide along its bar, its leader with it).  A
// label whose own place is clear stays there; one no lane of its face has
// room for is left to the placement pass.  The labels are laid two ways,
// those of the outer walls' inner faces beyond the chains first, or each
// cell's own first (those its cell has no room for joining the wall's
// outer face's staircase beyond the chains), each also with the corner
// bars' labels (their leaders from a bend, which cannot slide) taken before
// the others of their face in the cells; the plan keeps the way that
// leaves fewer labels without a clear place, then whose leaders cross
// fewer.  Laid cells first, the cells are laid again with the labels they
// had no room for taken first, where that leaves fewer without room.
// Answers whether any label stands in a lane.
bool LayStackedLanes(const Drawing& d, AcadViewBoard& board, const std::vector<Stretch>& stretches, CellGrid& walls,
                     const Box& tank, std::vector<const Entity*>* laid,
                     const std::vector<std::pair<int, Try>>* standing = nullptr);

}  // namespace placement::wallplan
