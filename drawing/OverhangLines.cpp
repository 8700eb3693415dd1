// Slab overhang lines: the pieces of a bottom slab that run out beyond the
// walls standing on its edges, for the junction lines, the wall sections and
// the bottom slab plan.
#include "view/TankView.h"

#include "drawing/DrawnLines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

_2dPoint ToPlan(const Board& b, const _2dPoint& local) {
  const _3dPoint w = g_VekGeometryComm.LocalToWorld2d(b.GetOrigin(), b.GetXAxis(), b.GetYAxis(), local);
  return _2dPoint(w.x, w.y);
}

_2dVector PlanUnit(const _3dVector& v) {
  _2dVector p(v.x, v.y);
  p.Normalize(0.1);
  return p;
}

// The largest face offset of the walls standing on edge k of the slab, the
// face looking along the edge's inward direction or against it; 0 without
// a wall.
double FacingWallOffset(const Tank& tank, const BoardPtr& slab, int k) {
  const BoardEdge& edge = slab->GetEdges().at(static_cast<std::size_t>(k));
  const _3dPoint a = g_VekGeometryComm.LocalToWorld2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(),
                                                      edge.GetStartPoint());
  const _3dPoint b = g_VekGeometryComm.LocalToWorld2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(),
                                                      edge.GetEndPoint());
  std::vector<BoardPtr> boards;
  std::vector<int> own, other;
  tank.GetNeighbourBoards(slab, boards, own, other);
  const _2dVector edgeDir = PlanUnit(slab->GetEdgeDirection(k));
  double offset = -10000.0;
  for (std::size_t i = 0; i < boards.size() && i < own.size(); ++i) {
    const BoardPtr& n = boards[i];
    if (!n) continue;
    bool atEdge = own[i] == k;
    if (!atEdge && own[i] == -1) {
      _3dLine line;
      atEdge = tank.GetIntersectionLine(slab, n, line) &&
               g_VekGeometryComm.GetOverlapByPoints3d(a, b, line.GetStartPoint(), line.GetEndPoint());
    }
    if (!atEdge || n->GetKind() != 0) continue;
    const double face = PlanUnit(n->GetNormal()) == edgeDir ? n->GetLowerOffset() : n->GetUpperOffset();
    if (face > offset) offset = face;
  }
  return g_VekGeometryComm.Equal(offset, -10000.0, 1e-4) ? 0.0 : offset;
}

// The parameters [t0, t1] of the line from p to p + d (any length) within
// the convex polygon; false when it misses the polygon.
bool ClipLineToConvex(const std::vector<_2dPoint>& polygon, const _2dPoint& p, const _2dVector& d, double& t0,
                      double& t1) {
  if (polygon.size() < 3) return false;
  double area = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const _2dPoint& a = polygon[i];
    const _2dPoint& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  const double turn = area > 0.0 ? 1.0 : -1.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const _2dPoint& a = polygon[i];
    const _2dPoint& b = polygon[(i + 1) % polygon.size()];
    // Inside lies left of a side running counter-clockwise.
    const double nx = -(b.y - a.y) * turn, ny = (b.x - a.x) * turn;
    const double num = nx * (p.x - a.x) + ny * (p.y - a.y);
    const double den = nx * d.x + ny * d.y;
    if (std::fabs(den) < 1e-12) {
      if (num < 0.0) return false;
      continue;
    }
    const double t = -num / den;
    if (den > 0.0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
  }
  return t0 < t1;
}

// The overhang's width beyond edge k, measured from the edge: the facing
// walls' face offset and the overhang; 0 without an overhang.
double OverhangWidth(const Tank& tank, const BoardPtr& slab, int k) {
  double overhang = 0.0;
  if (!slab->GetEdges().at(static_cast<std::size_t>(k)).GetOverhang(overhang)) return 0.0;
  return FacingWallOffset(tank, slab, k) + overhang;
}

}  // namespace

bool FloorsAtSeveralLevels(const Tank& tank) {
  // The bottom slabs (kind 1) read through the components in place: asked
  // once for each drawn section and bar zone.
  const Board* first = nullptr;
  for (const StructureComponentPtr& c : tank.Components()) {
    const Board* slab = dynamic_cast<const Board*>(c.get());
    if (!slab || slab->GetKind() != 1) continue;
    if (!first) first = slab;
    else if (std::fabs(slab->GetOrigin().z - first->GetOrigin().z) > 1.0) return true;
  }
  return false;
}

bool OverhangBandOutline(const Tank& tank, const BoardPtr& slab, int k, std::vector<_2dPoint>& band) {
  band.clear();
  if (!slab) return false;
  const std::vector<BoardEdge>& edges = slab->GetEdges();
  const int n = static_cast<int>(edges.size());
  if (n < 3 || k < 0 || k >= n) return false;
  const double width = OverhangWidth(tank, slab, k);
  if (!(width > 0.0)) return false;
  double area = 0.0;
  for (const BoardEdge& e : edges) {
    const _2dPoint a = e.GetStartPoint(), b = e.GetEndPoint();
    area += a.x * b.y - b.x * a.y;
  }
  const _2dPoint a = edges[static_cast<std::size_t>(k)].GetStartPoint();
  const _2dPoint b = edges[static_cast<std::size_t>(k)].GetEndPoint();
  _2dVector along(b.x - a.x, b.y - a.y);
  const double length = std::hypot(along.x, along.y);
  if (!(length > 0.0)) return false;
  along = _2dVector(along.x / length, along.y / length);
  // Away from the slab: right of a counter-clockwise outline's edge.
  const _2dVector out = area > 0.0 ? _2dVector(along.y, -along.x) : _2dVector(-along.y, along.x);
  // An overhang running on round a corner: the band reaches over the next
  // edge's band; where the next edge has none, it ends square at the corner.
  const double before = OverhangWidth(tank, slab, (k + n - 1) % n);
  const double after = OverhangWidth(tank, slab, (k + 1) % n);
  const _2dPoint s(a.x - along.x * before, a.y - along.y * before), e(b.x + along.x * after, b.y + along.y * after);
  band = {s, e, _2dPoint(e.x + out.x * width, e.y + out.y * width), _2dPoint(s.x + out.x * width, s.y + out.y * width)};
  return true;
}

void UncutSlabOverhangSectionLines(const Tank& tank, const BoardPtr& slab, const _3dPoint& origin,
                                   const _3dVector& xAxis, const _3dVector& yAxis, std::vector<_2dLine>& lines,
                                   std::vector<std::pair<double, double>>& halfThicknesses) {
  if (!slab || slab->GetKind() != 1) return;
  const VekGeometryComm& g = g_VekGeometryComm;
  const _3dVector planeNormal = xAxis.CrossProduct(yAxis);
  const _3dVector sn = slab->GetNormal();
  if (sn.IsParallelTo(planeNormal)) return;
  // The plane meets the slab's mid-plane along a line through the point
  // below (or above) the section's origin, running along the section's x.
  const double rise = yAxis.DotProduct(sn);
  if (std::fabs(rise) < 1e-9 || std::fabs(xAxis.DotProduct(sn)) > 1e-9) return;
  const _3dPoint& so = slab->GetOrigin();
  const double s = ((so.x - origin.x) * sn.x + (so.y - origin.y) * sn.y + (so.z - origin.z) * sn.z) / rise;
  const _3dPoint p(origin.x + yAxis.x * s, origin.y + yAxis.y * s, origin.z + yAxis.z * s);
  const _3dPoint q(p.x + xAxis.x * 1000.0, p.y + xAxis.y * 1000.0, p.z + xAxis.z * 1000.0);
  const _2dPoint lp = g.WorldToLocal2d(so, slab->GetXAxis(), slab->GetYAxis(), p);
  const _2dPoint lq = g.WorldToLocal2d(so, slab->GetXAxis(), slab->GetYAxis(), q);
  double half = slab->GetThickness() * 0.5;
  const double theta = sn.GetAngleTo(planeNormal);
  half = slab->GetThickness() / std::fabs(std::cos(theta + g_Pi * 0.5)) * 0.5;
  const std::vector<BoardEdge>& edges = slab->GetEdges();
  for (int k = 0; k < static_cast<int>(edges.size()); ++k) {
    std::vector<_2dPoint> band;
    if (!OverhangBandOutline(tank, slab, k, band)) continue;
    double t0 = -std::numeric_limits<double>::infinity(), t1 = std::numeric_limits<double>::infinity();
    if (!ClipLineToConvex(band, lp, lq - lp, t0, t1)) continue;
    const auto at = [&](double t) {
      const _2dPoint local(lp.x + (lq.x - lp.x) * t, lp.y + (lq.y - lp.y) * t);
      const _3dPoint w = g.LocalToWorld2d(so, slab->GetXAxis(), slab->GetYAxis(), local);
      return g.WorldToLocal2d(origin, xAxis, yAxis, w);
    };
    const _2dPoint e = at(t0), f = at(t1);
    if (!(g.Distance(e, f) > g_LengthTolerance)) continue;
    lines.emplace_back(e, f);
    halfThicknesses.emplace_back(half, half);
  }
}

bool TankView::GetOverhangCutLine(const Tank& tank, const BoardPtr& slab, int k, const BoardEdge& edge,
                                  const _2dLine& trace, _2dLine& out) const {
  double overhang = 0.0;
  if (!edge.GetOverhang(overhang)) return false;
  double length = FacingWallOffset(tank, slab, k) + overhang;
  const _2dLine& e = edge.GetLine();
  const bool startOn = g_VekGeometryComm.IsPointOnSegment(e, trace.GetStartPoint(), g_EqualTolerance);
  const bool endOn = g_VekGeometryComm.IsPointOnSegment(e, trace.GetEndPoint(), g_EqualTolerance);
  if (startOn && endOn) return false;
  if (!startOn && !endOn) return false;
  const _2dPoint a = startOn ? trace.GetStartPoint() : trace.GetEndPoint();
  const _2dVector ve = e.GetDirection(), vs = trace.GetDirection();
  if (!ve.IsPerpendicularTo(vs)) length /= std::fabs(std::sin(ve.GetAngleTo(vs)));
  const _2dVector u = vs.GetUnitVector(g_ZeroTolerance);
  const _2dPoint plus = a + u * length, minus = a - u * length;
  // Away from the slab: not back along the trace.  The trace runs on from
  // its start along +u, so an overhang at its start runs along -u and one
  // at its end along +u, however short the trace is against the overhang
  // (a plane cutting a slab's corner obliquely).
  out = startOn ? _2dLine(a, minus) : _2dLine(a, plus);
  // Where the floors stand at several levels, only as far as the slab's own
  // overhang reaches along its edge: beyond the band lies the next slab's
  // overhang (at a floor step, at its own level).
  std::vector<_2dPoint> band;
  const int edgeIndex = static_cast<int>(&edge - slab->GetEdges().data());
  if (edgeIndex == k && FloorsAtSeveralLevels(tank) && OverhangBandOutline(tank, slab, k, band)) {
    const _2dPoint from = out.GetStartPoint(), to = out.GetEndPoint();
    double t0 = -std::numeric_limits<double>::infinity(), t1 = std::numeric_limits<double>::infinity();
    const _2dVector d = to - from;
    if (!ClipLineToConvex(band, from, d, t0, t1) || t1 <= 0.0) return false;
    if (t1 < 1.0) {
      if (!(t1 * std::hypot(d.x, d.y) > g_LengthTolerance)) return false;
      out = _2dLine(from, _2dPoint(from.x + d.x * t1, from.y + d.y * t1));
    }
  }
  return true;
}

void TankView::GetSlabOverhangSectionLines(const Tank& tank, const BoardPtr& slab, int tag, const _3dPoint& origin,
                                           const _3dVector& xAxis, const _3dVector& yAxis,
                                           const std::vector<_3dLine>& cutSegments, std::vector<_2dLine>& lines,
                                           std::vector<std::pair<double, double>>& halfThicknesses,
                                           ObjectList& owners, std::vector<int>& tags) const {
  if (!slab || slab->GetKind() != 1) return;
  const VekGeometryComm& g = g_VekGeometryComm;
  const _3dVector planeNormal = xAxis.CrossProduct(yAxis);
  double half = slab->GetThickness() * 0.5;
  if (!slab->GetNormal().IsParallelTo(planeNormal)) {
    const double theta = slab->GetNormal().GetAngleTo(planeNormal);
    half = slab->GetThickness() / std::fabs(std::cos(theta + g_Pi * 0.5)) * 0.5;
  }
  const auto toDrawing = [&](const _2dPoint& local) {
    const _3dPoint w = g.LocalToWorld2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), local);
    return g.WorldToLocal2d(origin, xAxis, yAxis, w);
  };
  for (const _3dLine& segment : cutSegments) {
    const _2dLine trace(g.WorldToLocal2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), segment.GetStartPoint()),
                        g.WorldToLocal2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), segment.GetEndPoint()));
    const std::vector<BoardEdge>& edges = slab->GetEdges();
    for (std::size_t k = 0; k < edges.size(); ++k) {
      _2dLine piece;
      if (!GetOverhangCutLine(tank, slab, static_cast<int>(k), edges[k], trace, piece)) continue;
      // A band the section never shows (beyond its window about the origin,
      // whichever way it runs: the plane grazing a slab's corner far off)
      // lies back over its slab, where it joins the lines the walk under the
      // slabs follows, rather than standing apart from them.
      {
        const _2dPoint a = piece.GetStartPoint(), away = piece.GetEndPoint();
        const _2dPoint back(2.0 * a.x - away.x, 2.0 * a.y - away.y);
        const _2dVector u = trace.GetDirection().GetUnitVector(g_ZeroTolerance);
        const double len = g.Distance(a, away);
        const bool backOverSlab = g.IsPointOnSegment(trace, a + u * len, g_EqualTolerance) ||
                                  g.IsPointOnSegment(trace, a - u * len, g_EqualTolerance);
        const auto beyond = [&](const _2dPoint& local) {
          const double x = toDrawing(local).x;
          const double window = x < 0.0 ? m_viewVolumn.m_bounds[0] : m_viewVolumn.m_bounds[2];
          return std::isfinite(window) && window > 0.0 && std::fabs(x) > window + 1.0;
        };
        if (!backOverSlab && beyond(a) && beyond(away) && beyond(back) &&
            (toDrawing(a).x < 0.0) == (toDrawing(back).x < 0.0) && g.Distance(a, trace.GetStartPoint()) < g_EqualTolerance)
          piece = _2dLine(a, back);
      }
      _2dPoint e = toDrawing(piece.GetStartPoint()), f = toDrawing(piece.GetEndPoint());
      const double d = g.Distance(e, f);
      if (g.IsPointOnSegment(trace, piece.GetStartPoint(), 0.1)) {
        f = _2dPoint(f.x > e.x ? e.x + d : e.x - d, e.y);
      } else {
        e = _2dPoint(f.x < e.x ? f.x + d : f.x - d, f.y);
      }
      lines.emplace_back(e, f);
      tags.push_back(tag);
      halfThicknesses.emplace_back(half, half);
      owners.push_back(ObjectPtr());
    }
  }
}

void TankView::GetOverhangEdgeLines(const BoardPtr& slab, std::vector<_2dLine>& lines, std::vector<double>& offsets,
                                    double& length, const Tank& tank) const {
  const std::vector<BoardEdge>& edges = slab->GetEdges();
  for (std::size_t k = 0; k < edges.size(); ++k) {
    if (!edges[k].GetOverhang(length)) continue;
    lines.emplace_back(ToPlan(*slab, edges[k].GetStartPoint()), ToPlan(*slab, edges[k].GetEndPoint()));
    offsets.push_back(FacingWallOffset(tank, slab, static_cast<int>(k)));
  }
}
