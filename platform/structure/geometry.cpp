// Structural model: plane frames and the planar tests shared by the boards'
// queries and the topology routine.  The tolerances are the model's own (1 mm
// for joints), so the tests are written out here rather than borrowed.
#include "platform/structure/internal.h"

#include <algorithm>
#include <cmath>

namespace structure {

// Builds orthonormal plane frames for boards and supplies the planar tests used by the board
// predicates and the cutting code: distance to a segment, point in polygon within a tolerance, the
// stretches of a line that lie within a polygon, and the intersection of two interval lists. The
// constructor removes x's component from the y axis and takes n = x × y. It leaves valid false,
// with the default unit axes, if either axis cannot be normalised. CoverIntervals returns sorted,
// merged intervals, which is the order IntersectIntervals' single pass needs.
PlaneFrame::PlaneFrame(const _3dPoint& o, const _3dVector& xAxis, const _3dVector& yAxis) : origin(o) {
  _3dVector x = xAxis;
  if (!x.Normalize(1e-12)) return;
  _3dVector y = yAxis - x * yAxis.DotProduct(x);
  if (!y.Normalize(1e-12)) return;
  ux = x;
  uy = y;
  n = x.CrossProduct(y);
  n.Normalize(1e-12);
  valid = true;
}

PlaneFrame FrameOf(const Board& board) {
  PlaneFrame frame;
  frame.origin = board.GetOrigin();
  // The frame's valid flag is whatever GetUnitFrame reports, so callers test it before using the
  // axes.
  frame.valid = board.GetUnitFrame(frame.ux, frame.uy, frame.n);
  return frame;
}

double SignedArea2(const std::vector<_2dPoint>& polygon) {
  return 2.0 * g_VekGeometryComm.GetArea(polygon);
}

double DistanceToSegment(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b) {
  // Projects p onto the segment and clamps the parameter to [0,1], so ends are measured to the
  // nearer end point. A zero-length segment gives the distance to a. For example, a=(0,0),
  // b=(10,0), p=(15,3) gives t=1.5, clamped to 1, and hypot(5,3)≈5.83.
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = 0.0;
  if (len2 > 0.0) t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

bool IsInsideOrOn(const std::vector<_2dPoint>& polygon, const _2dPoint& p, double tol) {
  // Any non-negative result of the kernel's test counts as inside or on.
  return g_VekGeometryComm.PointInPolygon2d(polygon, p, tol) >= 0;
}

std::vector<std::pair<double, double>> CoverIntervals(const std::vector<_2dPoint>& polygon, const _2dPoint& p0,
                                                      const _2dVector& dir, double tol) {
  std::vector<std::pair<double, double>> result;
  const std::size_t n = polygon.size();
  if (n < 2) return result;
  // h is each vertex's signed offset across the line and s its parameter along it; both are
  // lengths because dir is a unit vector.
  const _2dVector across(-dir.y, dir.x);
  std::vector<double> h(n), s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const _2dVector d = polygon[i] - p0;
    h[i] = d.Dot(across);
    s[i] = d.Dot(dir);
  }
  // Where the boundary meets the line: vertices on it and crossings of sides.
  std::vector<double> cuts;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = (i + 1) % n;
    // A vertex within tol of the line adds its own parameter, and a side adds a crossing only when
    // its ends lie beyond tol on opposite sides. For example, h=2 and h=−2 with s=0 and s=10 give
    // a cut at 5.
    if (std::fabs(h[i]) <= tol) cuts.push_back(s[i]);
    if ((h[i] > tol && h[j] < -tol) || (h[i] < -tol && h[j] > tol))
      cuts.push_back(s[i] + (s[j] - s[i]) * h[i] / (h[i] - h[j]));
  }
  // Fewer than two cuts means the line at most touches the polygon.
  if (cuts.size() < 2) return result;
  std::sort(cuts.begin(), cuts.end());
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const double a = cuts[k], b = cuts[k + 1];
    // Gaps of 1e-9 or less come from repeated cuts; a gap's midpoint decides whether it lies
    // inside, and touching inside gaps merge into one interval.
    if (b - a <= 1e-9) continue;
    const double m = 0.5 * (a + b);
    if (!IsInsideOrOn(polygon, p0 + dir * m, tol)) continue;
    if (!result.empty() && a - result.back().second <= 1e-9)
      result.back().second = b;
    else
      result.emplace_back(a, b);
  }
  return result;
}

std::vector<std::pair<double, double>> IntersectIntervals(const std::vector<std::pair<double, double>>& a,
                                                          const std::vector<std::pair<double, double>>& b) {
  std::vector<std::pair<double, double>> result;
  std::size_t i = 0, j = 0;
  // Advances the list whose interval ends first, since that interval cannot overlap any later one
  // in the other list; the inputs must be sorted and disjoint.
  while (i < a.size() && j < b.size()) {
    const double lo = std::max(a[i].first, b[j].first);
    const double hi = std::min(a[i].second, b[j].second);
    if (hi > lo) result.emplace_back(lo, hi);
    if (a[i].second < b[j].second) ++i; else ++j;
  }
  return result;
}

bool PointZYXLess(const _3dPoint& p, const _3dPoint& q) {
  // Coordinates within 0.1 of each other fall through to the next one, so z of 5.00 and 5.05 are
  // ordered by y.
  if (std::fabs(p.z - q.z) >= 0.1) return p.z < q.z;
  if (std::fabs(p.y - q.y) >= 0.1) return p.y < q.y;
  return p.x < q.x;
}

}  // namespace structure
