// Bars kept out of the tank's openings and notches.
//
// A notch is a void like an opening: the outline cut out of its board through
// the board's thickness (at a board's edge, as a wall top cut down).
//
// The face bars are cut at the openings of their own board as they are laid.
// The bars of the edge, joint, haunch and support zones are laid along their
// joint line as one template repeated, so they are cut here, against the
// openings of every board: a bar whose line passes through an opening, or
// closer to it than the cover, stops one cover before the opening.
// - A bar crossing its joint keeps the piece that holds the joint, and only
//   where that piece still reaches the anchorage length beyond the joint on
//   every side it was cut; otherwise the bar is left out (the opening's own
//   bars take its place, as they do for the face bars).
// - A bar running along its joint (a support bar) keeps every piece that is
//   at least its anchorage length long.
// The anchorage length is that of the detailing rules for the bar's diameter
// and grade in the concrete of the board the opening is in.
#pragma once

#include "platform/Structure.h"
#include "rebar/ReinDesignOptions.h"

#include <vector>

// The notch's outline in its board's local frame (a repeated first point
// dropped); empty when it has fewer than three points.
std::vector<_2dPoint> NotchCorners(const Board& board, const Notch& notch);
// The void a notch leaves: its outline within the board's clear part
// `clear` (a wall's top cut down under a top slab leaves the slab whole
// above it).  The outline itself when `clear` is not convex; empty when
// nothing is left.
std::vector<_2dPoint> NotchVoid(const std::vector<_2dPoint>& notch, const std::vector<_2dPoint>& clear);

// The openings and notches of a tank as solids: each outline through its
// board's thickness.
class TankOpenings {
 public:
  TankOpenings(const Tank& tank, const ReinDesignOptions& options);

  bool Empty() const { return m_openings.empty(); }

  // A stretch [t0, t1] of a segment (start at 0, end at 1) that a bar must
  // leave free, with the anchorage length the bar needs beyond the joint
  // where it is cut there.
  struct Gap {
    double t0 = 0.0;
    double t1 = 0.0;
    double anchorage = 0.0;
  };
  // The stretches of the segment a→b inside an opening or within the cover
  // of it, for a bar of the diameter and grade (a segment crossing the
  // opening's board through the opening: between the board's faces and a
  // cover either side of them).
  std::vector<Gap> Gaps(const _3dPoint& a, const _3dPoint& b, int diameter, const std::string& grade) const;

 private:
  struct Opening {
    BoardPtr board;
    std::vector<_2dPoint> corners;  // a polygon opening, board-local
    _2dPoint centre;                // a circular opening, board-local
    double radius = 0.0;
    double upperCover = 0.0, lowerCover = 0.0;
  };
  const ReinDesignOptions& m_options;
  std::vector<Opening> m_openings;
};

// Cuts the zone's bars at the openings as said above.  Bars left whole keep
// their place in the zone; a bar that is left out goes from the zone.
void CutZoneBarsAtOpenings(const TankOpenings& openings, ReinZone& zone);

// The same for every edge, joint, haunch, overhang and support zone of the
// tank (the face and opening zones are left as they are).
void CutBarsAtOpenings(Tank& tank, const ReinDesignOptions& options);

// The end legs of the face bars kept out of the voids of other boards (a
// wall's vertical bar bent into a slab beside a hatch): the face bars are cut
// at their own board's openings as they are laid, but their ends, bent or
// anchored into the boards they meet, may reach an opening or notch there.
// Working in from each end of a bar, a leg entering a void (or its cover)
// stops one cover before it; where the leg left is shorter than the bar's
// end needs (the joint length of its face and direction less the straight
// embedment before the bend, as the bend at a corner takes it), the leg goes
// and the bar ends at its bend, as a bar with no room to bend ends: straight,
// one cover inside the concrete it reached.  A straight run (the bar's
// longest) is stopped only in its anchorage beyond its board's clear part,
// at a void that anchorage meets (a slab's top bar running under a door
// whose sill is sunk into the slab ends one cover before the door's side);
// the run keeps its place in its own board.
void StopFaceBarLegsAtVoids(Tank& tank, const ReinDesignOptions& options);
