/*
 * Splits a set of 2D segments into a planar graph and finds the closed regions they bound, so a
 * point can be tested as lying on a segment or inside a region. The constructor calls Build, which
 * cuts each segment where others meet it (Crossings), merges end points within the tolerance,
 * traces the faces and keeps the bounded ones. Contains then reads the stored segments and faces.
 */
#include "view/LineArrangement.h"

#include <algorithm>
#include <cmath>
#include <set>

// Distance from p to segment a→b: the projection parameter is clamped to [0, 1], so points past an
// end measure to that end. A zero-length segment measures to a.
double SegmentDistance(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  const double t = len2 > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

LineArrangement::LineArrangement(std::vector<std::pair<_2dPoint, _2dPoint>> lines, double tol)
    : m_lines(std::move(lines)), m_tol(tol) {
  Build();
}

bool LineArrangement::Contains(const _2dPoint& p) const {
  for (const auto& [a, b] : m_lines)
    if (SegmentDistance(p, a, b) <= m_tol) return true;
  // Even-odd ray cast: each face edge crossing the horizontal line through p to the right of p
  // flips the result.
  for (const std::vector<_2dPoint>& face : m_faces) {
    bool in = false;
    for (std::size_t i = 0, j = face.size() - 1; i < face.size(); j = i++) {
      const _2dPoint &u = face[i], &v = face[j];
      if ((u.y > p.y) != (v.y > p.y) && p.x < (v.x - u.x) * (p.y - u.y) / (v.y - u.y) + u.x) in = !in;
    }
    if (in) return true;
  }
  return false;
}

// Parameters along a→b where the other segments touch it. They include end points lying within the
// tolerance, whose t may fall just outside [0, 1], and proper crossings strictly inside (0, 1). A
// segment shorter than the tolerance yields none.
std::vector<double> LineArrangement::Crossings(const _2dPoint& a, const _2dPoint& b) const {
  std::vector<double> ts;
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (!(len > m_tol)) return ts;
  for (const auto& [c, d] : m_lines) {
    const double ex = d.x - c.x, ey = d.y - c.y, el = std::hypot(ex, ey);
    for (const _2dPoint& q : {c, d})
      if (SegmentDistance(q, a, b) <= m_tol) ts.push_back(((q.x - a.x) * dx + (q.y - a.y) * dy) / (len * len));
    const double den = dx * ey - dy * ex;
    // Parallel or collinear pairs give no crossing; overlaps are caught only through the end-point
    // test above.
    if (std::fabs(den) <= 1e-12 * len * el) continue;
    const double t = ((c.x - a.x) * ey - (c.y - a.y) * ex) / den, u = ((c.x - a.x) * dy - (c.y - a.y) * dx) / den;
    if (t > 0.0 && t < 1.0 && u >= -m_tol / el && u <= 1.0 + m_tol / el) ts.push_back(t);
  }
  return ts;
}

void LineArrangement::Build() {
  std::vector<_2dPoint> points;
  // Linear search: a point within the tolerance of an earlier point takes that point's index.
  const auto index = [&](const _2dPoint& p) {
    for (std::size_t i = 0; i < points.size(); ++i)
      if (std::hypot(points[i].x - p.x, points[i].y - p.y) <= m_tol) return i;
    points.push_back(p);
    return points.size() - 1;
  };
  std::set<std::pair<std::size_t, std::size_t>> edges;
  for (const auto& [a, b] : m_lines) {
    std::vector<double> ts = Crossings(a, b);
    ts.push_back(0.0);
    ts.push_back(1.0);
    std::sort(ts.begin(), ts.end());
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
      // Drops pieces beyond the ends and pieces no longer than the tolerance, so near-coincident
      // cuts make no edge.
      if (ts[k] < 0.0 || ts[k + 1] > 1.0 || (ts[k + 1] - ts[k]) * len <= m_tol) continue;
      const std::size_t u = index(_2dPoint(a.x + (b.x - a.x) * ts[k], a.y + (b.y - a.y) * ts[k])), v = index(_2dPoint(a.x + (b.x - a.x) * ts[k + 1], a.y + (b.y - a.y) * ts[k + 1]));
      if (u != v) edges.insert({std::min(u, v), std::max(u, v)});
    }
  }
  std::vector<std::vector<std::size_t>> out(points.size());
  for (const auto& [u, v] : edges) {
    out[u].push_back(v);
    out[v].push_back(u);
  }
  // Neighbours in counterclockwise order of direction.
  for (std::size_t u = 0; u < points.size(); ++u)
    std::sort(out[u].begin(), out[u].end(), [&](std::size_t a, std::size_t b) {
      return std::atan2(points[a].y - points[u].y, points[a].x - points[u].x) <
             std::atan2(points[b].y - points[u].y, points[b].x - points[u].x);
    });
  std::set<std::pair<std::size_t, std::size_t>> visited;
  for (std::size_t u0 = 0; u0 < points.size(); ++u0)
    for (const std::size_t v0 : out[u0]) {
      std::vector<_2dPoint> face;
      std::size_t u = u0, v = v0;
      while (visited.insert({u, v}).second) {
        face.push_back(points[u]);
        const std::vector<std::size_t>& around = out[v];
        // Arriving at v from u, the walk leaves along the neighbour just before u. For a unit
        // square walked (0,0)→(1,0), this picks (1,1), tracing the square counterclockwise.
        const auto back = static_cast<std::size_t>(std::find(around.begin(), around.end(), u) - around.begin());
        const std::size_t next = around[(back + around.size() - 1) % around.size()];
        u = v;
        v = next;
      }
      double area = 0.0;
      for (std::size_t i = 0, j = face.size() - 1; i < face.size(); j = i++)
        area += face[j].x * face[i].y - face[i].x * face[j].y;
      // Bounded faces come out counterclockwise with positive area; the outer boundary is
      // clockwise and is dropped.
      if (face.size() >= 3 && area > 0.0) m_faces.push_back(std::move(face));
    }
}
