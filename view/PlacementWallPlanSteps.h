// The wall plan's stepped lanes laid once (PlacementWallPlanSteps.cpp) and
// the rounds that lay them again (PlacementWallPlanRelay.cpp): what one
// laying leaves, shared by the two.
#pragma once

#include "view/PlacementWallPlanLanes.h"

#include <utility>
#include <vector>

namespace placement::wallplan {

// The labels laid one way: their entities, where each moves, how many of
// the faces' labels found no place, and how many leaders and label lines
// (a leader over a text counting ten times a leader over a leader) those
// laid where none was clear cross.  `enough`: at least half the labels
// found a clear place.
struct Layout {
  std::vector<const Entity*> laid;
  std::vector<std::pair<int, Try>> planned;
  std::size_t unplaced = 0;
  std::vector<int> left;    // the labels without a place
  std::vector<int> missed;  // the labels their cells had no clear place for
  int crossed = 0;
  bool any = false;
  bool enough = true;
};

// Lays the stretches' labels (see LayStackedLanes) without moving them.
// `standing`: the labels standing where they are to stay (beside the one
// lanes), which the labels laid keep off; these are laid near their faces
// only.  `cellsFirst`: each inner face's labels are laid in their cell
// first, and those of an outer wall's inner face the cell has no room for
// join the labels of the wall's outer face, beyond the chains, in one
// staircase; else the labels of the outer walls' inner faces are laid
// beyond the chains first, leaving the cells to the inner walls' labels.
// `bendsFirst`: in each cell the labels of the corner bars, whose leaders
// start at a bend, are laid before the face's other labels.  `early` (with
// `cellsFirst`): the labels laid in their cells before all others, each
// after its face's labels of several leaders.
Layout LayOnce(const Drawing& d, const AcadViewBoard& board, std::vector<Stretch> stretches, CellGrid& walls,
               const Box& tank, const std::vector<std::pair<int, Try>>* standing, bool cellsFirst, bool bendsFirst,
               const std::vector<bool>* early = nullptr);

// The cells of `chosen` (laid cells first) laid again in rounds, the labels
// their cells had no room for laid first; answers the best round, or
// `chosen` where none leaves fewer without room.
Layout LayCellsAgain(const Drawing& d, const AcadViewBoard& board, const std::vector<Stretch>& stretches,
                     CellGrid& walls, const Box& tank, Layout chosen, bool bendsFirst);

// Beside the one lanes: `chosen` laid again in rounds with the own places
// of the labels it left without a place kept clear; answers the rounds'
// layout where it is kept, else `chosen`.
Layout KeepOwnPlaces(const Drawing& d, const AcadViewBoard& board, const std::vector<Stretch>& stretches,
                     CellGrid& walls, const Box& tank, const std::vector<std::pair<int, Try>>& standing,
                     Layout chosen);

}  // namespace placement::wallplan
