// The wall plan's stepped lanes laid again (see LayStackedLanes in
// PlacementWallPlanLanes.h): laid cells first, a plan's cells are laid in
// rounds again with the labels they had no room for taken first, so that
// those take the places by the corners they have no other room for; beside
// the one lanes, the labels the stepped lanes leave without a place keep
// their own places, and the others are laid again about them.
#include "view/PlacementWallPlanSteps.h"

#include <algorithm>

namespace placement::wallplan {

namespace {
// How many rounds lay a plan's cells again, the labels their cells had no
// room for laid first; and how many more where none of those was kept (a
// crowded grid's cells, 6 x 6, whose labels taken first settle by the
// corners only after a few rounds).
constexpr int kEarlyRounds = 2;
constexpr int kLaterRounds = 2;
// How many rounds beside the one lanes lay the labels again, keeping the
// own places of those left without a place.
constexpr int kKeepRounds = 4;
// How many labels more than the one lanes left without a place those
// rounds may leave so.
constexpr std::size_t kKeepMore = 1;

}  // namespace

// The labels their cells had no room for (sent beyond the chains, or left
// to a place whose leaders cross others) are laid first in their cells in a
// round again, and with them those the round found no room for in the next:
// the labels first laid in a cell (a face's nearer the corner, laid before
// the face across) take the places by the corners the others have no other
// room for.  A round is kept where it leaves no more labels without a place
// and fewer without room in their cells than the best round before it.
// Where none of the first kEarlyRounds was kept, the labels taken first
// have not settled yet and the rounds go on; where one was, the later
// rounds only trade labels near their bars for fewer crossings.
Layout LayCellsAgain(const Drawing& d, const AcadViewBoard& board, const std::vector<Stretch>& stretches,
                     CellGrid& walls, const Box& tank, Layout chosen, bool bendsFirst) {
  std::vector<bool> early(d.movables.size(), false);
  std::vector<int> missed = chosen.missed;
  bool kept = false;
  for (int round = 0; round < kEarlyRounds + kLaterRounds && !missed.empty(); ++round) {
    if (round >= kEarlyRounds && kept) break;
    for (const int m : missed) early[static_cast<std::size_t>(m)] = true;
    Layout other = LayOnce(d, board, stretches, walls, tank, nullptr, true, bendsFirst, &early);
    if (!other.enough) break;
    missed = other.missed;
    if (other.unplaced <= chosen.unplaced && other.missed.size() < chosen.missed.size()) {
      chosen = std::move(other);
      kept = true;
    }
  }
  return chosen;
}

// The labels left without a place keep their own places, where the
// placement pass finds them: laid again with those places kept clear (as
// those of the labels standing), the others' label lines and leaders keep
// off them; a label that then finds no place keeps its own too, and so on
// for a few rounds, until a round leaves no other label without a place;
// kept so where the rounds left no more than kKeepMore labels more without
// a place (more left to the placement pass stand further off than the
// leaders kept off them gain).
Layout KeepOwnPlaces(const Drawing& d, const AcadViewBoard& board, const std::vector<Stretch>& stretches,
                     CellGrid& walls, const Box& tank, const std::vector<std::pair<int, Try>>& standing,
                     Layout chosen) {
  std::vector<std::pair<int, Try>> kept = standing;
  std::vector<bool> left(d.movables.size(), false);
  std::size_t unplaced = 0;
  std::vector<int> newly = chosen.left;
  for (int round = 0; round < kKeepRounds && !newly.empty(); ++round) {
    for (const int m : newly) {
      left[static_cast<std::size_t>(m)] = true;
      kept.push_back({m, Try(_2dVector(0.0, 0.0))});
    }
    unplaced += newly.size();
    std::vector<Stretch> rest = stretches;
    for (Stretch& s : rest)
      s.labels.erase(std::remove_if(s.labels.begin(), s.labels.end(),
                                    [&](const FaceLabel& f) { return left[static_cast<std::size_t>(f.movable)]; }),
                     s.labels.end());
    Layout other = LayOnce(d, board, rest, walls, tank, &kept, false, false);
    if (!other.enough) break;
    newly = other.left;
    if (other.unplaced == 0 && unplaced <= chosen.unplaced + kKeepMore) {
      other.unplaced = unplaced;
      chosen = std::move(other);
    }
  }
  return chosen;
}

}  // namespace placement::wallplan
