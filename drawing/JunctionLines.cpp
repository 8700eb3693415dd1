// Haunch lines at the junctions of the boards of a drawing, and the outline
// lines trimmed where a haunch fills the corner.
#include "view/TankView.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The point at distance d from the reference along the line, running away
// from the line's end nearer to the reference.
_3dPoint OffsetPointAlongLine(const _3dLine& line, const _3dPoint& reference, double d) {
  const VekGeometryComm& g = g_VekGeometryComm;
  _3dVector dir = line.GetEndPoint() - line.GetStartPoint();
  if (g.Lessthan(g.Distance3d(line.GetEndPoint(), reference), g.Distance3d(line.GetStartPoint(), reference), 1e-4)) {
    dir = -dir;
  }
  dir.Normalize(0.1);
  return reference + dir * d;
}

// A board's face offset as the plane cuts it: divided by |cos(θ + π/2)| for
// a board whose normal makes the angle θ with the plane's normal.
double CutOffset(const Board& board, double offset, const _3dVector& planeNormal) {
  if (board.GetNormal().IsParallelTo(planeNormal)) return offset;
  return offset / std::fabs(std::cos(board.GetNormal().GetAngleTo(planeNormal) + g_Pi * 0.5));
}

struct HaunchGeometry {
  bool placed = false;
  _2dLine line;
};

// The distance of p from the infinite line through a and b.
double DistanceToLineThrough(const _2dPoint& p, const _2dPoint& a, const _2dPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  if (!(len > 0.0)) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Two haunches facing each other across a stretch of a cell narrower than
// their legs together (a cut running obliquely past a wall junction crosses
// the corner of a cell over a short stretch only): they meet above the
// slab's face, where their lines cross.  Each is drawn from its wall's face
// to that point, and the slab's face between their feet, inside the
// haunches' concrete, shrinks to it.  The feet are the ends of the two
// lines on one outline line of the slab's face.
void MeetCrossingHaunches(const std::vector<boost::shared_ptr<_2dLine>>& haunches,
                          const std::vector<EntityList>& outlines, double tol) {
  std::vector<boost::shared_ptr<_2dLine>> faces;
  for (const EntityList& list : outlines)
    for (const EntityPtr& e : list)
      if (const auto line = boost::dynamic_pointer_cast<_2dLine>(e); line && line->GetLength() > tol) faces.push_back(line);
  // The haunches' lengths, taken again whenever two of them meet (their
  // ends move).
  std::vector<double> lengths(haunches.size(), 0.0);
  const auto measure = [&]() {
    for (std::size_t k = 0; k < haunches.size(); ++k) lengths[k] = haunches[k] ? haunches[k]->GetLength() : 0.0;
  };
  measure();
  for (std::size_t i = 0; i < haunches.size(); ++i)
    for (std::size_t j = i + 1; j < haunches.size(); ++j) {
      const auto& a = haunches[i];
      const auto& b = haunches[j];
      if (!a || !b || !(lengths[i] > tol) || !(lengths[j] > tol)) continue;
      const _2dPoint a0 = a->GetStartPoint(), a1 = a->GetEndPoint(), b0 = b->GetStartPoint(), b1 = b->GetEndPoint();
      const double rx = a1.x - a0.x, ry = a1.y - a0.y, sx = b1.x - b0.x, sy = b1.y - b0.y;
      const double den = rx * sy - ry * sx;
      if (std::fabs(den) <= 1e-12 * lengths[i] * lengths[j]) continue;
      const double t = ((b0.x - a0.x) * sy - (b0.y - a0.y) * sx) / den;
      const double u = ((b0.x - a0.x) * ry - (b0.y - a0.y) * rx) / den;
      const double ta = tol / lengths[i], tb = tol / lengths[j];
      if (t <= ta || t >= 1.0 - ta || u <= tb || u >= 1.0 - tb) continue;
      const _2dPoint meet(a0.x + rx * t, a0.y + ry * t);
      // The feet: an end of each on the line of one face of the outline.
      bool met = false;
      for (int ea = 0; ea < 2 && !met; ++ea)
        for (int eb = 0; eb < 2 && !met; ++eb) {
          const _2dPoint fa = ea == 0 ? a0 : a1, fb = eb == 0 ? b0 : b1;
          const auto face = std::find_if(faces.begin(), faces.end(), [&](const boost::shared_ptr<_2dLine>& f) {
            return DistanceToLineThrough(fa, f->GetStartPoint(), f->GetEndPoint()) <= tol &&
                   DistanceToLineThrough(fb, f->GetStartPoint(), f->GetEndPoint()) <= tol;
          });
          if (face == faces.end()) continue;
          // The stretch of the face line the two haunches cover.
          const _2dPoint o = fa;
          const double dx = fb.x - fa.x, dy = fb.y - fa.y, len = std::hypot(dx, dy);
          if (!(len > tol)) continue;
          const auto along = [&](const _2dPoint& p) { return ((p.x - o.x) * dx + (p.y - o.y) * dy) / len; };
          double lo = 0.0, hi = 0.0;
          for (const _2dPoint& p : {a0, a1, b0, b1}) lo = std::min(lo, along(p)), hi = std::max(hi, along(p));
          for (const auto& f : faces) {
            const _2dPoint p = f->GetStartPoint(), q = f->GetEndPoint();
            if (DistanceToLineThrough(p, fa, fb) > tol || DistanceToLineThrough(q, fa, fb) > tol) continue;
            if (std::min(along(p), along(q)) < lo - tol || std::max(along(p), along(q)) > hi + tol) continue;
            f->SetStartPoint(meet);
            f->SetEndPoint(meet);
          }
          if (ea == 0) a->SetStartPoint(meet);
          else a->SetEndPoint(meet);
          if (eb == 0) b->SetStartPoint(meet);
          else b->SetEndPoint(meet);
          met = true;
        }
      if (met) measure();
    }
}

}  // namespace

void TankView::DrawBoardJunctions(int category, Tank& tank, const _3dPoint& origin, const _3dVector& xAxis,
                                  const _3dVector& yAxis,
                                  const std::vector<boost::shared_ptr<StructureComponent>>& components,
                                  const std::vector<std::vector<_3dPoint>>& traces,
                                  const std::vector<EntityList>& outlines,
                                  std::vector<boost::shared_ptr<_2dLine>>& result) {
  const VekGeometryComm& g = g_VekGeometryComm;
  const std::size_t first = result.size();
  const _3dVector planeNormal = xAxis.CrossProduct(yAxis);
  std::vector<BoardPtr> boards(components.size());
  for (std::size_t i = 0; i < components.size(); ++i) boards[i] = boost::dynamic_pointer_cast<Board>(components[i]);
  for (std::size_t i = 0; i < components.size(); ++i) {
    for (std::size_t j = i + 1; j < components.size(); ++j) {
      const BoardPtr& bi = boards[i];
      const BoardPtr& bj = boards[j];
      if (!bi || !bj) continue;
      // Looked up among the joints of one board: linear in the drawing, not
      // in the tank.
      BoardJointPtr joint;
      if (!tank.FindJoint(bi, bj, joint) || !joint) continue;
      if (bi->GetKind() == bj->GetKind() && (bi->GetKind() == 1 || bi->GetKind() == 2)) continue;
      const JointLinePtr jl = GetJointLine(joint);
      if (!jl) continue;
      const _3dLine jointLine = jl->GetLine();
      _3dPoint p;
      if (!g.IntersectLinePlane(jointLine, origin, planeNormal, p)) continue;
      const _3dLine traceI(traces.at(i).at(0), traces.at(i).at(1));
      const _3dLine traceJ(traces.at(j).at(0), traces.at(j).at(1));
      result.push_back(DrawJunctionHaunchLine(category, bi, bj, joint, p, traceI, traceJ, jointLine, origin, xAxis,
                                              yAxis, outlines));
      EarPtr overhangEar;
      if (!GetJointOverhangEar(joint, overhangEar) || !overhangEar) continue;
      const bool slabFirst = bi->GetKind() == 1 && bj->GetKind() == 0;
      const bool wallFirst = bi->GetKind() == 0 && bj->GetKind() == 1;
      if (!slabFirst && !wallFirst) continue;
      const BoardPtr& slab = slabFirst ? bi : bj;
      const _3dLine& slabTrace = slabFirst ? traceI : traceJ;
      const _3dLine& wallTrace = slabFirst ? traceJ : traceI;
      bool found = false;
      _3dLine overhang;
      const std::vector<BoardEdge>& edges = slab->GetEdges();
      for (std::size_t k = 0; k < edges.size() && !found; ++k) {
        const _3dPoint ea = g.LocalToWorld2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), edges[k].GetStartPoint());
        const _3dPoint eb = g.LocalToWorld2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), edges[k].GetEndPoint());
        _3dPoint meet;
        if (!g.IntersectLines3d(_3dLine(ea, eb), wallTrace, meet, g_EqualTolerance)) continue;
        const _2dLine local(g.WorldToLocal2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), slabTrace.GetStartPoint()),
                            g.WorldToLocal2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), slabTrace.GetEndPoint()));
        _2dLine piece;
        if (!GetOverhangCutLine(tank, slab, static_cast<int>(k), edges[k], local, piece)) continue;
        overhang = _3dLine(g.LocalToWorld2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), piece.GetStartPoint()),
                           g.LocalToWorld2d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), piece.GetEndPoint()));
        found = true;
      }
      if (found) {
        result.push_back(DrawOverhangHaunchLine(category, bi, bj, joint, p, traceI, traceJ, overhang, jointLine, origin,
                                                xAxis, yAxis, outlines));
      }
    }
  }
  // Section coordinates are model mm: a thousandth of a mm holds a point.
  MeetCrossingHaunches({result.begin() + static_cast<std::ptrdiff_t>(first), result.end()}, outlines, 1e-3);
}

namespace {

// Shared steps of both haunch lines: the two legs from P along the traces,
// the line between the two faces, and the trim of the outline lines at the
// corner of the faces.
_2dLine HaunchBetweenFaces(const _3dPoint& qa, const _3dPoint& qb, const _3dPoint& p, double offA, double offB,
                           const _3dPoint& origin, const _3dVector& xAxis, const _3dVector& yAxis,
                           const std::vector<EntityList>& outlines, double tol) {
  const VekGeometryComm& g = g_VekGeometryComm;
  const _3dVector ua = g.Normalize3d(qa - p), ub = g.Normalize3d(qb - p);
  const _3dPoint ra = qa + ub * offA, rb = qb + ua * offB;
  const auto to2d = [&](const _3dPoint& q) { return g.WorldToLocal2d(origin, xAxis, yAxis, q); };
  const _2dPoint ra2 = to2d(ra), rb2 = to2d(rb);
  _3dPoint corner;
  if (g.IntersectLinesByPoints3d(ra, ra + ua, rb, rb + ub, corner, tol)) {
    const _2dPoint c2 = to2d(corner);
    for (const EntityList& list : outlines) {
      for (const EntityPtr& e : list) {
        _2dLine* const line = dynamic_cast<_2dLine*>(e.get());
        if (!line) continue;
        for (const _2dPoint& at : {ra2, rb2}) {
          if (!g.IsPointOnLine(*line, at, tol)) continue;
          if (line->GetStartPoint() == c2) line->SetStartPoint(at);
          else if (line->GetEndPoint() == c2) line->SetEndPoint(at);
          break;
        }
      }
    }
  }
  return _2dLine(ra2, rb2);
}

// The point (world) lies in one of the board's openings or notches: the
// board is cut away there.
bool InOpening(const Board& board, const _3dPoint& point) {
  const _2dPoint q = board.WorldToLocal(point);
  for (const HolePtr& hole : board.GetHoles()) {
    if (!hole) continue;
    if (const auto notch = boost::dynamic_pointer_cast<Notch>(hole)) {
      std::vector<_2dPoint> outline;
      for (const _3dPoint& w : notch->GetOutline()) outline.push_back(board.WorldToLocal(w));
      if (outline.size() >= 3 && g_VekGeometryComm.PointInPolygon2d(outline, q, g_DefaultTolerance) == 1) return true;
    } else if (const auto circle = boost::dynamic_pointer_cast<CircleHole>(hole)) {
      if (std::hypot(q.x - circle->GetCenter().x, q.y - circle->GetCenter().y) < circle->GetRadius()) return true;
    } else if (const auto rect = boost::dynamic_pointer_cast<RectangleHole>(hole)) {
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (const _2dPoint& c : rect->GetCorners()) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
      }
      if (q.x > x0 && q.x < x1 && q.y > y0 && q.y < y1) return true;
    }
  }
  return false;
}

}  // namespace

boost::shared_ptr<_2dLine> TankView::DrawJunctionHaunchLine(int category, const BoardPtr& a, const BoardPtr& b,
                                                            const BoardJointPtr& joint, const _3dPoint& p,
                                                            const _3dLine& traceA, const _3dLine& traceB,
                                                            const _3dLine& jointLine, const _3dPoint& origin,
                                                            const _3dVector& xAxis, const _3dVector& yAxis,
                                                            const std::vector<EntityList>& outlines) {
  auto line = boost::make_shared<_2dLine>();
  EarPtr ear;
  if (!GetJointEar(joint, ear) || !ear) return line;
  double offA = 0.0, offB = 0.0;
  GetFacingFaceOffsets(a, b, joint, offA, offB, false);
  const _3dVector planeNormal = xAxis.CrossProduct(yAxis);
  offA = CutOffset(*a, offA, planeNormal);
  offB = CutOffset(*b, offB, planeNormal);
  const double l = ear->GetLength(), t = l / std::tan(ear->GetAngle());
  double legA = 0.0, legB = 0.0;
  const bool aSlab = a->GetKind() == 1 || a->GetKind() == 2, bSlab = b->GetKind() == 1 || b->GetKind() == 2;
  if ((aSlab && b->GetKind() == 0) || (bSlab && a->GetKind() == 0)) {
    legA = aSlab ? t : l;
    legB = aSlab ? l : t;
  } else if (a->GetKind() == 0 && b->GetKind() == 0) {
    const bool aRole = a->GetLineMeasure(jointLine) > b->GetLineMeasure(jointLine);
    legA = aRole ? t : l;
    legB = aRole ? l : t;
  }
  const double dA = legA == 0.0 && legB == 0.0 ? 0.0 : offB + legA;
  const double dB = legA == 0.0 && legB == 0.0 ? 0.0 : offA + legB;
  const _3dPoint qa = OffsetPointAlongLine(traceA, p, dA), qb = OffsetPointAlongLine(traceB, p, dB);
  // Where an opening of either board reaches down into the haunch's corner
  // (a door on the floor), the board is cut away at the joint and the
  // haunch is not cast there: no line, the faces keep their corner.
  if ((legA > 0.0 || legB > 0.0) && (InOpening(*a, qa) || InOpening(*b, qb))) return line;
  *line = HaunchBetweenFaces(qa, qb, p, offA, offB, origin, xAxis, yAxis, outlines, g_EqualTolerance);
  line->SetLayer(GetLayerName(category));
  AddEntities({line}, ear, {0x4}, EntityHandleList());
  return line;
}

boost::shared_ptr<_2dLine> TankView::DrawOverhangHaunchLine(int category, const BoardPtr& a, const BoardPtr& b,
                                                            const BoardJointPtr& joint, const _3dPoint& p,
                                                            const _3dLine& traceA, const _3dLine& traceB,
                                                            const _3dLine& overhangLine, const _3dLine& jointLine,
                                                            const _3dPoint& origin, const _3dVector& xAxis,
                                                            const _3dVector& yAxis,
                                                            const std::vector<EntityList>& outlines) {
  (void)jointLine;
  auto line = boost::make_shared<_2dLine>();
  EarPtr ear;
  if (!GetJointOverhangEar(joint, ear) || !ear) return line;
  double offA = 0.0, offB = 0.0;
  GetFacingFaceOffsets(a, b, joint, offA, offB, true);
  const _3dVector planeNormal = xAxis.CrossProduct(yAxis);
  offA = CutOffset(*a, offA, planeNormal);
  offB = CutOffset(*b, offB, planeNormal);
  const double l = ear->GetLength(), t = l / std::tan(ear->GetAngle());
  double legA = 0.0, legB = 0.0;
  _3dLine ta = traceA, tb = traceB;
  bool role = false;
  if (a->GetKind() == 1) {
    legA = t;
    legB = l;
    ta = overhangLine;
    role = true;
  } else if (b->GetKind() == 1) {
    legA = l;
    legB = t;
    tb = overhangLine;
    role = true;
  }
  const double dA = role ? offB + legA : 0.0;
  const double dB = role ? offA + legB : 0.0;
  const VekGeometryComm& g = g_VekGeometryComm;
  _3dPoint qa, qb;
  if (g.PointAlongLine3d(ta, dA, p, qa) && g.PointAlongLine3d(tb, dB, p, qb)) {
    *line = HaunchBetweenFaces(qa, qb, p, offA, offB, origin, xAxis, yAxis, outlines, g_DefaultTolerance);
  }
  line->SetLayer(GetLayerName(category));
  AddEntities({line}, ear, {0x4}, EntityHandleList());
  return line;
}
