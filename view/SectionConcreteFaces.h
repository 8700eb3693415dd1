// The faces a wall section draws are the faces of the concrete as cast:
// where the cut boards' bands overlap in the section plane (a cut running
// obliquely inside one wall's band past its junction with another wall,
// or starting in the corner where two walls meet), the faces and haunch
// lines of one board that lie inside another board's concrete are no faces
// of the tank.
#pragma once

#include "platform/CadGeometry.h"

#include <utility>
#include <vector>

class Tank;

// The concrete a section plane (through origin, spanned by the axes) cuts
// from the boards, as bands in the plane's model mm: the section cut's
// records (each board's segment with its face offsets, the overhangs'
// bands), a wall's band held to the stretch of the plane inside the wall's
// length (out to the faces of the walls joined at its ends).  A wall whose
// middle surface the plane misses gives no band: what the section does not
// draw counts as no concrete.
std::vector<OutlineRecord> ConcreteBandsOfCut(const Tank& tank, const std::vector<OutlineRecord>& records,
                                              const _3dPoint& origin, const _3dVector& xAxis,
                                              const _3dVector& yAxis);

// A wall cut obliquely near its end: the plane may run on within the
// wall's thickness past the end, beyond the outer faces of the walls joined
// there (into the air outside the tank).  Each wall's record keeps only
// the stretch inside the wall's length, out to the faces of the walls
// joined at its ends: its face offsets are held to it, so that the cut
// ends on the tank's outer face.
void ClipWallCutsToTheirLength(const Tank& tank, std::vector<OutlineRecord>& records, const _3dPoint& origin,
                               const _3dVector& xAxis, const _3dVector& yAxis);

// The concrete of a section as pieces: the cut boards' bands (each board's
// segment in the drawing with the stretch of its thickness on either side,
// a rectangle) and the haunches' wedges.
class SectionConcrete {
 public:
  // The bands of the records as the section cut gives them (model mm of
  // the plane), taken into the drawing: scaled by `factor`, then moved by
  // `placement`.
  SectionConcrete(const std::vector<OutlineRecord>& records, double factor, const _2dVector& placement);
  // A haunch drawn by its line from a to b, in the drawing: the wedge
  // between the line and the corner of the two faces it joins, that corner
  // being the one of the two corners of the right triangle over the line
  // (the faces of a section stand upright and level) that lies on a band.
  // Nothing when an end of the line stands on no band.
  void AddHaunch(const _2dPoint& a, const _2dPoint& b);

  // The stretches of the line from a to b (parameters 0 … 1, in order)
  // beside which, on at least one side, no piece stands: a line with
  // concrete on both sides, a `probe` away, lies inside the concrete.  The
  // whole line (one stretch 0 … 1) where it nowhere does.
  // With `faceOnly`, a stretch with air on both sides is left out too: a
  // board's face line there stands outside every board's concrete (a wall
  // cut obliquely within its thickness on past the tank's outer face) and
  // is no face of the tank.
  std::vector<std::pair<double, double>> StretchesBesideAir(const _2dPoint& a, const _2dPoint& b, double probe,
                                                            bool faceOnly = false) const;
  // Whether the point lies in or on a wall's band.
  bool OnWall(const _2dPoint& p) const;
  // Fewer than two bands: no line can lie inside another board.
  bool Single() const { return m_bands < 2; }

 private:
  // A convex piece, its corners counter-clockwise.
  using Piece = std::vector<_2dPoint>;
  bool Contains(const Piece& piece, const _2dPoint& p) const;
  bool InConcrete(const _2dPoint& p) const;
  std::vector<Piece> m_pieces;
  std::vector<bool> m_wall;  // whether each piece is a wall's band
  int m_bands = 0;
  double m_tolerance = 0.0;  // a length held as none, in drawing units
};
