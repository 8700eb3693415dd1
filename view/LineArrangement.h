// The faces closed by a set of drawn lines: the lines cut where they meet
// and each bounded face traced around.  A drawing tells by it whether a
// point lies within the outline its lines draw (a section's concrete lines
// and break lines, a break line closing along its chord); cells and
// openings closed by the lines count as faces too.
#pragma once

#include <utility>
#include <vector>

#include "platform/kernel/values.h"

// The distance from p to the segment a-b.
double SegmentDistance(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b);

class LineArrangement {
 public:
  // Points closer than tol are one point; a line closer than tol to a point
  // holds it.
  LineArrangement(std::vector<std::pair<_2dPoint, _2dPoint>> lines, double tol);

  const std::vector<std::pair<_2dPoint, _2dPoint>>& Lines() const { return m_lines; }
  // The bounded faces, counter-clockwise.
  const std::vector<std::vector<_2dPoint>>& Faces() const { return m_faces; }

  // Whether p lies on a line or within a bounded face.
  bool Contains(const _2dPoint& p) const;
  // The parameters along a -> b where it crosses or touches a line.
  std::vector<double> Crossings(const _2dPoint& a, const _2dPoint& b) const;

 private:
  std::vector<std::pair<_2dPoint, _2dPoint>> m_lines;
  double m_tol;
  std::vector<std::vector<_2dPoint>> m_faces;

  void Build();
};
