// The bars that represent a rebar zone on a drawing: the bar at a position
// ratio across the zone (0 at its first bar, 1 at its last), interpolated
// between two neighbouring bars or, on boards with items, laid again by the
// rebar engine; and the one bar of the slab and wall bar lines, the ratio
// counted from the side the zone's display orientation gives.
#pragma once

#include "drawing/DrawnLines.h"
#include "platform/Structure.h"
#include "view/DrawingRoutines.h"
#include "view/FiledClasses.h"

#include <optional>
#include <utility>
#include <vector>

// A bar with one layer record per straight segment.
using ReinWithRecords = std::pair<ReinPtr, std::vector<int>>;

// Appends the bar (or bars) at ratio q across the zone and one record list
// per bar.  A zone without bars gives none.  The re-laying path (some board
// of the list has items) throws std::logic_error with an empty text when the
// zone's spread across its bars cannot be measured.
void GetReinAtPosRatio(int mode, Tank* tank, const ReinZonePtr& zone, const std::vector<BoardPtr>& boards, double q,
                       std::vector<ReinPtr>& bars, std::vector<std::vector<int>>& records);

// The one bar at the ratio for the drawn bar lines.  With `ratioAsGiven` the
// ratio is used as it is; otherwise it is folded (1 − ratio) when the zone's
// orientation, seen in the view, points outside [π/4, 5π/4).  A zone
// without orientation, a ratio outside [0, 1], or a lookup that gives no
// usable bar give an empty result; the lookup's errors pass to the caller.
//
// With `piecesAsLaid` (the wall drawings), bars interrupted by an opening,
// stored as pieces at one place across the zone, are not interpolated into
// one: the ratio runs over the places, and a place of pieces near it gives
// its pieces as laid (boards without items only).
//
// With `atPlane` (a wall section) the ratio is not used: the bars are those
// laid at the place across the zone nearest the view plane (LaidBarsAtPlane),
// none where the plane passes where no bar is laid.
class SelectRepresentativeSlabReins {
 public:
  // `floorsAtSeveralLevels`: the tank's answer, where the caller has it
  // already (a drawing asks it once for all its zones); else it is asked.
  SelectRepresentativeSlabReins(const ViewVolumn& volume, double ratio, Tank* tank, bool ratioAsGiven,
                                bool piecesAsLaid = false, bool atPlane = false,
                                std::optional<bool> floorsAtSeveralLevels = std::nullopt)
      : m_ratioAsGiven(ratioAsGiven),
        m_piecesAsLaid(piecesAsLaid),
        m_atPlane(atPlane),
        m_volume(volume),
        m_ratio(ratio),
        m_tank(tank),
        m_floorsAtSeveralLevels(floorsAtSeveralLevels ? *floorsAtSeveralLevels
                                                      : tank && FloorsAtSeveralLevels(*tank)) {}
  std::vector<ReinWithRecords> operator()(const ReinZoneBoards& entry) const;

 private:
  bool m_ratioAsGiven;
  bool m_piecesAsLaid;
  bool m_atPlane;
  ViewVolumn m_volume;
  double m_ratio;
  Tank* m_tank;
  bool m_floorsAtSeveralLevels;  // asked once of the tank, not per zone
};

// The bars of a zone laid where the view plane cuts across it: the places
// across the zone (a whole bar, or the pieces of one at an opening) are
// measured along its display orientation, and the plane's place along it
// on the line through the first bar's start.  The place nearest the plane
// gives its bars, each as laid, when the plane passes within half the
// zone's spacing of it (a bar stands for the strip of concrete about it);
// farther off (past the zone's first or last bar, or where the row of bars
// is broken by a void) nothing is laid there and nothing is given.  Each
// bar given is slid along the row onto the plane.  False when the zone
// cannot be measured so (no bars, no orientation, a plane not square to
// the bars' spread): the caller picks its bars otherwise.
bool LaidBarsAtPlane(const ReinZonePtr& zone, const ViewVolumn& volume, std::vector<ReinPtr>& bars,
                     std::vector<std::vector<int>>& records);

// The segment runs in the board's concrete: both ends between its faces
// (within 1 mm).  Bars lie on their bar planes, a cover inside a face, not
// on the board's reference plane, where the plane test of the structural
// model (LineOnBoardTest, within 1 mm of the plane) would not see them.
struct SegmentInBoardConcrete {
  explicit SegmentInBoardConcrete(const _3dLine& s) : segment(s) {}
  bool operator()(const BoardPtr& board) const;
  _3dLine segment;
};

// A 3D segment lying in one of the boards (both ends between its faces)
// and within its outline.
class SegmentOnZoneBoards {
 public:
  explicit SegmentOnZoneBoards(std::vector<BoardPtr> boards) : m_boards(std::move(boards)) {}
  bool operator()(const _3dLine& segment) const;

 private:
  std::vector<BoardPtr> m_boards;
};
