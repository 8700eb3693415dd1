// What an analysis method hands to the load-case envelope: for one load
// case, per board, the extreme bending moments of the span and along every
// board edge, in the directions the board's bars run.
//
// Frame and signs (see common.h):
//   - Loads of a board are given in the board's own local frame
//     (Board::GetOrigin, Board::GetXAxis, Board::GetYAxis; Board::WorldToLocal
//     maps world points into it), as a PlateLoadCase: pressures along the
//     board's positive normal.
//   - Moments are positive when they put the upper face (the positive side
//     of the board normal) in tension.
//   - "X" is the direction of Board::GetReinAngle measured from the board's
//     local x axis, "Y" the direction across it: the span extremes are those
//     of the moment components the X and Y bars carry.
//   - Edge i is Board::GetEdges()[i]; its extremes are those of the moment
//     the bars crossing the edge carry, taken along the edge.
#pragma once

#include "platform/analysis/plate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace analysis {

// Span moments leave out a band along every fixed (or monolithically
// joined) edge, this fraction of the board's width across that edge, where
// the edge is, wide (an arm's width on an arm of an L-shaped board):
// there the moment of the edge's own sense belongs to the support, whose
// value is the edge's, and taking it as a span value would give the whole
// face the support's bars (the moment of the other sense there counts).
// A quarter of the span covers the hogging zone next to a fixed edge for
// uniform and hydrostatic loads (the contraflexure point lies 0.21 L to
// 0.25 L from it).  Both analysis methods apply it.
constexpr double kSpanBandFraction = 0.25;

inline double DistanceToSegment(double x, double y, const PlatePoint& a, const PlatePoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

// Extent of the points measured across the line from a to b.
template <class Points>
double WidthAcross(const PlatePoint& a, const PlatePoint& b, const Points& points) {
  const double l = std::hypot(b.x - a.x, b.y - a.y);
  if (l <= 0) return 0.0;
  const double nx = -(b.y - a.y) / l, ny = (b.x - a.x) / l;
  double lo = 1e300, hi = -1e300;
  for (const auto& p : points) {
    const double d = (p.x - a.x) * nx + (p.y - a.y) * ny;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return hi > lo ? hi - lo : 0.0;
}

// The board's width across the edge from a to b where the edge is: from
// the point of the edge nearest to (x, y), the length of the chord at right
// angles to the edge into the board, to where it next leaves the outline
// (a polygon).  An arm of an L-shaped board is as wide as the arm; a
// rectangle is as wide everywhere as its extent across the edge.
template <class Outline>
double WidthAcrossAt(const PlatePoint& a, const PlatePoint& b, double x, double y, const Outline& outline) {
  const double l = std::hypot(b.x - a.x, b.y - a.y);
  if (l <= 0 || outline.size() < 3) return 0.0;
  const double tx = (b.x - a.x) / l, ty = (b.y - a.y) / l;
  // The foot on the edge, kept off its ends: a chord through a corner
  // would meet the outline there.
  const double along = std::clamp((x - a.x) * tx + (y - a.y) * ty, 1e-3 * l, (1 - 1e-3) * l);
  const double fx = a.x + along * tx, fy = a.y + along * ty;
  // Into the board: the side of the edge the board lies on.
  double nx = -ty, ny = tx;
  {
    const double px = fx + nx, py = fy + ny;
    bool inside = false;
    const std::size_t n = outline.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
      const auto& u = outline[i];
      const auto& v = outline[j];
      if ((u.y > py) != (v.y > py) && px < (v.x - u.x) * (py - u.y) / (v.y - u.y) + u.x) inside = !inside;
    }
    if (!inside) {
      nx = -nx;
      ny = -ny;
    }
  }
  // The nearest crossing of the ray f + s·n (s > 0) with another side.
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const auto& u = outline[i];
    const auto& v = outline[(i + 1) % outline.size()];
    const double ex = v.x - u.x, ey = v.y - u.y;
    const double den = nx * ey - ny * ex;
    if (std::fabs(den) < 1e-12 * std::hypot(ex, ey)) continue;  // parallel to the ray
    const double wx = u.x - fx, wy = u.y - fy;
    const double s = (wx * ey - wy * ex) / den;  // along the ray
    const double r = (wx * ny - wy * nx) / den;  // along the side
    if (s > 1e-6 * l && r >= -1e-9 && r <= 1 + 1e-9) nearest = std::min(nearest, s);
  }
  return std::isfinite(nearest) ? nearest : WidthAcross(a, b, outline);
}

// Whether (x, y) lies in the span band of the edge from a to b: within
// kSpanBandFraction of the board's width there (WidthAcrossAt).
template <class Outline>
bool InSpanBand(double x, double y, const PlatePoint& a, const PlatePoint& b, const Outline& outline) {
  return DistanceToSegment(x, y, a, b) < kSpanBandFraction * WidthAcrossAt(a, b, x, y, outline) - 1e-6;
}

// How far a supported re-entrant corner's hogging reaches past the corner,
// as a fraction of the narrower arm's width.  A supported re-entrant corner
// hogs without bound in a thin plate (the moment grows as r^(-1/3) towards
// a corner of two simply supported edges); on the lines of the corner's
// edges carried on past it, the top face's moment of a uniformly loaded L
// of equal arms falls to nothing about 0.43 of the arm's width from the
// corner in the thin plate and 0.36 in a thick shell (250 mm on arms of
// 5.7 m), and off those lines sooner (a quarter of
// the arm along the bisector).  Within the reach the corner's moments are
// the corner's; beyond it what is left is a few hundredths of the
// corner's value, which the minimum bars carry.
constexpr double kReentrantReachFraction = 0.4;

// The part of a re-entrant corner's reach, from the corner, over which its
// edges' rows average the corner's hogging (method 0): the inner half.
constexpr double kCornerMeanFraction = 0.5;

// A re-entrant corner of an outline (an inner angle above 180°, where an
// L-shaped board's arms meet): the corner, the edge that ends at it
// (`before`) and the edge that starts from it (`after`), the narrower arm's
// width there (WidthAcrossAt of either edge at the corner) and the radius
// of the disc round it whose moments of the corner's own sense belong to
// the corner: its reach, kReentrantReachFraction of the arm's width.  The
// joint bars of the corner's edges are run on past the corner by the same
// radius and carry those moments.  Round a corner with a fixed edge the
// hogging is that edge's support moment, held in the edge's band:
// CornerReach gives a quarter of the arm there (kSpanBandFraction).
struct ReentrantCorner {
  PlatePoint at;
  std::size_t before = 0, after = 0;
  double armWidth = 0.0;
  double radius = 0.0;
};

inline double CornerReach(const ReentrantCorner& corner, bool fixedEdge) {
  return (fixedEdge ? kSpanBandFraction : kReentrantReachFraction) * corner.armWidth;
}

template <class Outline>
std::vector<ReentrantCorner> ReentrantCorners(const Outline& outline) {
  std::vector<ReentrantCorner> corners;
  const std::size_t n = outline.size();
  if (n < 4) return corners;
  double area = 0.0;  // twice the signed area: > 0 counter-clockwise
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = outline[i];
    const auto& b = outline[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t before = (k + n - 1) % n;
    const auto& p = outline[before];
    const auto& c = outline[k];
    const auto& q = outline[(k + 1) % n];
    const double cross = (c.x - p.x) * (q.y - c.y) - (c.y - p.y) * (q.x - c.x);
    const double scale = std::hypot(c.x - p.x, c.y - p.y) * std::hypot(q.x - c.x, q.y - c.y);
    if (!(scale > 0) || std::fabs(cross) < 1e-9 * scale || cross * area >= 0) continue;
    ReentrantCorner corner;
    corner.at = {c.x, c.y};
    corner.before = before;
    corner.after = k;
    const PlatePoint pp{p.x, p.y}, cc{c.x, c.y}, qq{q.x, q.y};
    corner.armWidth = std::min(WidthAcrossAt(pp, cc, c.x, c.y, outline), WidthAcrossAt(cc, qq, c.x, c.y, outline));
    corner.radius = CornerReach(corner, false);
    corners.push_back(corner);
  }
  return corners;
}

// Largest (>= 0 when any point has upper-face tension, else 0) and smallest
// (<= 0 when any point has lower-face tension, else 0) values.
struct MomentRange {
  double max = 0.0;
  double min = 0.0;
  void Include(double value) {
    if (value > max) max = value;
    if (value < min) min = value;
  }
};

struct BoardMoments {
  MomentRange spanX;               // over the span, bars along the rebar angle
  MomentRange spanY;               // over the span, bars across it
  std::vector<MomentRange> edges;  // one per board edge, in edge order
};

// One load case of the whole tank: one entry per analysed board, in the
// order of the board list the method was given.
using TankCaseMoments = std::vector<BoardMoments>;

// The loads of one load case: one PlateLoadCase per analysed board (same
// order as the board list), in that board's local frame.
using TankCaseLoads = std::vector<PlateLoadCase>;

}  // namespace analysis
