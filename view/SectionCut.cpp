// The concrete of a wall section: every board the vertical section plane
// cuts becomes an outline in the section plane, and a line follows the
// underside of the bottom slabs from their left end to their right end.
#include "view/TankView.h"

#include "drawing/DrawnLines.h"
#include "platform/CadGeometry.h"
#include "view/DrawingRoutines.h"
#include "view/SectionConcreteFaces.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <tuple>
#include <typeinfo>
#include <utility>

namespace {

// The cut of one board: its segments in the section plane with their face
// offsets and end codes.
struct BoardCut {
  BoardPtr board;
  std::vector<_3dLine> segments;
  std::vector<OutlineRecord> records;
};

// Face offsets of a board cut along a segment running `dir` in the section
// plane: the first lies right of the segment, the second left.  The upper
// face lies along the board normal; its side in the plane is where the
// normal, carried into the plane, points.  A board cut obliquely shows its
// faces farther apart, by 1 / sin of the angle between its normal and the
// section normal.
// `band` gives the stretch of the board's thickness the cut keeps, as
// offsets along its normal (−lower … upper for the whole board).
std::pair<double, double> CutFaceOffsets(const Board& board, const _2dVector& dir, const _3dVector& sectionNormal,
                                         const _3dVector& xAxis, const _3dVector& yAxis,
                                         const std::pair<double, double>& band) {
  const _3dVector n = board.GetNormal();
  const _2dVector inPlane(n.DotProduct(xAxis), n.DotProduct(yAxis));
  const _2dVector right(dir.y, -dir.x);
  const bool upperRight = inPlane.x * right.x + inPlane.y * right.y > 0.0;
  double upper = band.second, lower = -band.first;
  if (!n.IsParallelTo(sectionNormal)) {
    const double s = std::fabs(std::cos(n.GetAngleTo(sectionNormal) + g_Pi * 0.5));
    if (s > g_ZeroTolerance) {
      upper /= s;
      lower /= s;
    }
  }
  return upperRight ? std::make_pair(upper, lower) : std::make_pair(lower, upper);
}

// The whole thickness of a board, as offsets along its normal.
std::pair<double, double> WholeBand(const Board& board) { return {-board.GetLowerOffset(), board.GetUpperOffset()}; }

OutlineRecord MakeCutRecord(const BoardPtr& board, const _3dLine& segment, int endCode, const _3dPoint& origin,
                            const _3dVector& xAxis, const _3dVector& yAxis, const _3dVector& n,
                            const std::pair<double, double>& band) {
  const VekGeometryComm& g = g_VekGeometryComm;
  OutlineRecord r;
  r.line = _2dLine(g.WorldToLocal2d(origin, xAxis, yAxis, segment.GetStartPoint()),
                   g.WorldToLocal2d(origin, xAxis, yAxis, segment.GetEndPoint()));
  const _2dVector dir = r.line.GetEndPoint() - r.line.GetStartPoint();
  std::tie(r.firstOffset, r.secondOffset) = CutFaceOffsets(*board, dir, n, xAxis, yAxis, band);
  r.endCode = endCode;
  r.owner = board;
  return r;
}

bool SameSegment(const _2dLine& a, const _2dLine& b) {
  return (a.GetStartPoint() == b.GetStartPoint() && a.GetEndPoint() == b.GetEndPoint()) ||
         (a.GetStartPoint() == b.GetEndPoint() && a.GetEndPoint() == b.GetStartPoint());
}

// The left and right end of a line (smaller x first).
std::pair<_2dPoint, _2dPoint> Ends(const _2dLine& l) {
  const _2dPoint a = l.GetStartPoint(), b = l.GetEndPoint();
  return a.x <= b.x ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The stretch of the line from a to b (board-local) inside one opening, as
// parameters along it; false when the line misses the opening.
bool OpeningStretch(const Hole& hole, const _2dPoint& a, const _2dPoint& b, double& t0, double& t1) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  if (const auto* circle = dynamic_cast<const CircleHole*>(&hole)) {
    const _2dPoint c = circle->GetCenter();
    const double r = circle->GetRadius();
    const double fx = a.x - c.x, fy = a.y - c.y;
    const double qa = dx * dx + dy * dy, qb = 2.0 * (fx * dx + fy * dy), qc = fx * fx + fy * fy - r * r;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (!(qa > 0.0) || disc <= 0.0) return false;
    const double root = std::sqrt(disc);
    t0 = (-qb - root) / (2.0 * qa);
    t1 = (-qb + root) / (2.0 * qa);
    return true;
  }
  const auto* rect = dynamic_cast<const RectangleHole*>(&hole);
  if (!rect) return false;
  std::vector<_2dPoint> corners = rect->GetCorners();
  if (corners.size() > 3 && corners.front() == corners.back()) corners.pop_back();
  if (corners.size() < 3) return false;
  double area = 0.0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const _2dPoint& p = corners[i];
    const _2dPoint& q = corners[(i + 1) % corners.size()];
    area += p.x * q.y - q.x * p.y;
  }
  const double turn = area > 0.0 ? 1.0 : -1.0;
  // Clipped against each side in turn: the inside lies left of a side
  // running counter-clockwise.
  t0 = -std::numeric_limits<double>::infinity();
  t1 = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const _2dPoint& p = corners[i];
    const _2dPoint& q = corners[(i + 1) % corners.size()];
    const double nx = -(q.y - p.y) * turn, ny = (q.x - p.x) * turn;
    const double num = nx * (a.x - p.x) + ny * (a.y - p.y);
    const double den = nx * dx + ny * dy;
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

// The stretches of the line from a to b (board-local) inside a polygon, as
// parameters along it: the line is cut at every crossing with a side, and
// each piece whose middle lies inside the polygon is a stretch.  A notch's
// outline may have any number of corners and need not be convex.
std::vector<std::pair<double, double>> PolygonStretches(const std::vector<_2dPoint>& polygon, const _2dPoint& a,
                                                        const _2dPoint& b) {
  std::vector<std::pair<double, double>> stretches;
  if (polygon.size() < 3) return stretches;
  const double dx = b.x - a.x, dy = b.y - a.y;
  std::vector<double> ts{0.0, 1.0};
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const _2dPoint& p = polygon[i];
    const _2dPoint& q = polygon[(i + 1) % polygon.size()];
    const double ex = q.x - p.x, ey = q.y - p.y;
    const double den = dx * ey - dy * ex;
    if (std::fabs(den) < 1e-12) continue;
    const double t = ((p.x - a.x) * ey - (p.y - a.y) * ex) / den;
    const double u = ((p.x - a.x) * dy - (p.y - a.y) * dx) / den;
    if (u >= -1e-9 && u <= 1.0 + 1e-9 && t > 0.0 && t < 1.0) ts.push_back(t);
  }
  std::sort(ts.begin(), ts.end());
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    const double t0 = ts[i], t1 = ts[i + 1];
    if (!(t1 - t0 > 1e-12)) continue;
    const double m = 0.5 * (t0 + t1);
    const _2dPoint mid(a.x + dx * m, a.y + dy * m);
    if (g_VekGeometryComm.PointInPolygon2d(polygon, mid, g_DefaultTolerance) != 1) continue;
    if (!stretches.empty() && std::fabs(stretches.back().second - t0) < 1e-12) stretches.back().second = t1;
    else stretches.emplace_back(t0, t1);
  }
  return stretches;
}

// The lines cut wherever one meets another: where two cross, and where an
// end of one lies on the other.  A slab's underside stepping down meets the
// wall between the two slabs part way along a line, not at a shared end
// point; cut there, the lines form a planar arrangement the walk along the
// undersides can follow.  `origin` gives each piece's line.
std::vector<_2dLine> SplitWhereLinesMeet(const std::vector<_2dLine>& lines, std::vector<std::size_t>& origin) {
  const double tol = g_LengthTolerance;
  struct Cut {
    double t;
    _2dPoint p;
  };
  std::vector<std::vector<Cut>> cuts(lines.size());
  const auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
  // Each line's length and box, once.  Two lines whose boxes stand apart by
  // more than twice the tolerance (and the rounding of the crossing's place
  // at these coordinates) give each other no cut.
  struct Box {
    double x0, y0, x1, y1;
  };
  std::vector<double> lengths(lines.size());
  std::vector<Box> boxes(lines.size());
  double reach = 1.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const _2dPoint a = lines[i].GetStartPoint(), b = lines[i].GetEndPoint();
    lengths[i] = std::hypot(b.x - a.x, b.y - a.y);
    boxes[i] = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    reach = std::max({reach, std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
  }
  const double apart = 2.0 * tol + 1e-6 * reach;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const _2dPoint a1 = lines[i].GetStartPoint(), b1 = lines[i].GetEndPoint();
    const double d1x = b1.x - a1.x, d1y = b1.y - a1.y, l1 = lengths[i];
    if (!(l1 > tol)) continue;
    const Box& bi = boxes[i];
    for (std::size_t j = 0; j < lines.size(); ++j) {
      if (j == i) continue;
      const Box& bj = boxes[j];
      if (bj.x0 > bi.x1 + apart || bj.x1 < bi.x0 - apart || bj.y0 > bi.y1 + apart || bj.y1 < bi.y0 - apart) continue;
      const _2dPoint a2 = lines[j].GetStartPoint(), b2 = lines[j].GetEndPoint();
      const double d2x = b2.x - a2.x, d2y = b2.y - a2.y, l2 = lengths[j];
      if (!(l2 > tol)) continue;
      // The ends of line j on line i, then a crossing inside both.
      for (const _2dPoint& q : {a2, b2}) {
        const double t = ((q.x - a1.x) * d1x + (q.y - a1.y) * d1y) / (l1 * l1);
        const double off = std::fabs(cross(d1x, d1y, q.x - a1.x, q.y - a1.y)) / l1;
        if (off <= tol && t * l1 > tol && (1.0 - t) * l1 > tol) cuts[i].push_back({t, q});
      }
      const double den = cross(d1x, d1y, d2x, d2y);
      if (std::fabs(den) <= 1e-9 * l1 * l2) continue;
      const double t = cross(a2.x - a1.x, a2.y - a1.y, d2x, d2y) / den;
      const double u = cross(a2.x - a1.x, a2.y - a1.y, d1x, d1y) / den;
      if (t * l1 > tol && (1.0 - t) * l1 > tol && u * l2 > tol && (1.0 - u) * l2 > tol) {
        // The same point for both lines: found once, from the lower index.
        if (i < j) {
          const _2dPoint p(a1.x + d1x * t, a1.y + d1y * t);
          cuts[i].push_back({t, p});
          const double tj = ((p.x - a2.x) * d2x + (p.y - a2.y) * d2y) / (l2 * l2);
          cuts[j].push_back({tj, p});
        }
      }
    }
  }
  std::vector<_2dLine> pieces;
  origin.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<Cut>& c = cuts[i];
    std::sort(c.begin(), c.end(), [](const Cut& x, const Cut& y) { return x.t < y.t; });
    _2dPoint from = lines[i].GetStartPoint();
    for (const Cut& k : c) {
      if (g_VekGeometryComm.Distance(from, k.p) <= tol) continue;
      pieces.emplace_back(from, k.p);
      origin.push_back(i);
      from = k.p;
    }
    if (g_VekGeometryComm.Distance(from, lines[i].GetEndPoint()) > tol) {
      pieces.emplace_back(from, lines[i].GetEndPoint());
      origin.push_back(i);
    }
  }
  // Lines lying along each other leave equal pieces: each is kept once (the
  // walk would otherwise turn back along the copy).
  std::vector<_2dLine> kept;
  std::vector<std::size_t> keptOrigin;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const bool again = std::any_of(kept.begin(), kept.end(), [&](const _2dLine& k) { return SameSegment(k, pieces[i]); });
    if (again) continue;
    kept.push_back(pieces[i]);
    keptOrigin.push_back(origin[i]);
  }
  origin = std::move(keptOrigin);
  return kept;
}

}  // namespace

namespace {

// The stretch of a board's thickness (offsets along its normal) at which
// an oblique section plane meets a rectangular opening whose sides run
// along and across the board, the cut's segment running across it (a wall
// cut from its foot to its top): the plane crosses the thickness along a
// line that moves along the board as it goes from one face to the other,
// so near an opening's jamb it meets the opening over part of the
// thickness only.  False when the plane is square to the board, the
// opening is no such rectangle, or the plane misses it.
bool OpeningBand(const Board& board, const RectangleHole& hole, const _3dLine& segment, const _3dVector& n,
                 double& lo, double& hi, double& bottom, double& top) {
  const VekGeometryComm& g = g_VekGeometryComm;
  const _3dPoint p = segment.GetStartPoint(), q = segment.GetEndPoint();
  const _2dPoint a = g.WorldToLocal2d(board.GetOrigin(), board.GetXAxis(), board.GetYAxis(), p);
  const _2dPoint b = g.WorldToLocal2d(board.GetOrigin(), board.GetXAxis(), board.GetYAxis(), q);
  if (std::fabs(b.x - a.x) > g_LengthTolerance || !(std::fabs(b.y - a.y) > g_LengthTolerance)) return false;
  std::vector<_2dPoint> corners = hole.GetCorners();
  if (corners.size() < 4) return false;
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const _2dPoint& c : corners) {
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  for (const _2dPoint& c : corners) {
    const bool onX = std::fabs(c.x - x0) <= g_LengthTolerance || std::fabs(c.x - x1) <= g_LengthTolerance;
    const bool onY = std::fabs(c.y - y0) <= g_LengthTolerance || std::fabs(c.y - y1) <= g_LengthTolerance;
    if (!onX || !onY) return false;
  }
  // Across the thickness within the section plane: square to the segment.
  _3dVector d = q - p;
  _3dVector h = n.CrossProduct(d);
  if (!h.Normalize(g_DefaultTolerance)) return false;
  const double hn = h.DotProduct(board.GetNormal());
  if (std::fabs(hn) < 1e-9) return false;
  const double kx = h.DotProduct(board.GetXAxis()) / hn;  // along the board per unit of thickness
  if (std::fabs(kx) < 1e-9) return false;
  double w0 = (x0 - a.x) / kx, w1 = (x1 - a.x) / kx;
  if (w0 > w1) std::swap(w0, w1);
  lo = std::max(w0, -board.GetLowerOffset());
  hi = std::min(w1, board.GetUpperOffset());
  if (!(hi - lo > g_LengthTolerance)) return false;
  bottom = (y0 - a.y) / (b.y - a.y);
  top = (y1 - a.y) / (b.y - a.y);
  if (bottom > top) std::swap(bottom, top);
  return top > 0.0 && bottom < 1.0;
}

}  // namespace

// Takes the board's openings and notches out of its cut: a wall cut
// through a door or window leaves a piece below the sill and one above the
// head, each ending square at the opening (its sill or head drawn across
// the wall); cut through a notch at its top, the wall ends at the notch's
// bottom.  Given the section plane's normal, a wall cut obliquely near a
// jamb keeps, over the opening's height, the part of its thickness the
// plane meets beside the opening: `bands` gets for each piece the stretch
// of the thickness it keeps (offsets along the board's normal).
void RemoveOpeningsFromCut(const Board& board, std::vector<_3dLine>& segments, const _3dVector* sectionNormal,
                           std::vector<std::pair<double, double>>* bands) {
  const std::pair<double, double> whole(-board.GetLowerOffset(), board.GetUpperOffset());
  if (bands) bands->assign(segments.size(), whole);
  const VekGeometryComm& g = g_VekGeometryComm;
  std::vector<const Hole*> openings;
  // The notches' outlines in the board's frame (they are kept in world
  // coordinates).
  std::vector<std::vector<_2dPoint>> notches;
  for (const HolePtr& hole : board.GetHoles()) {
    if (!hole) continue;
    if (const auto notch = boost::dynamic_pointer_cast<Notch>(hole)) {
      std::vector<_2dPoint> outline;
      for (const _3dPoint& w : notch->GetOutline())
        outline.push_back(g.WorldToLocal2d(board.GetOrigin(), board.GetXAxis(), board.GetYAxis(), w));
      if (outline.size() > 3 && outline.front() == outline.back()) outline.pop_back();
      if (outline.size() >= 3) notches.push_back(std::move(outline));
    } else {
      openings.push_back(hole.get());
    }
  }
  if (openings.empty() && notches.empty()) return;
  // A void along a segment: the stretch [t0, t1] and the band of the
  // thickness the concrete keeps beside it (none: the void runs through).
  struct Void {
    double t0, t1;
    bool through;
    std::pair<double, double> kept;
  };
  std::vector<_3dLine> kept;
  std::vector<std::pair<double, double>> keptBands;
  for (const _3dLine& s : segments) {
    const _3dPoint p = s.GetStartPoint(), q = s.GetEndPoint();
    const _2dPoint a = g.WorldToLocal2d(board.GetOrigin(), board.GetXAxis(), board.GetYAxis(), p);
    const _2dPoint b = g.WorldToLocal2d(board.GetOrigin(), board.GetXAxis(), board.GetYAxis(), q);
    const double length = g.Distance3d(p, q);
    if (!(length > g_LengthTolerance)) {
      kept.push_back(s);
      keptBands.push_back(whole);
      continue;
    }
    std::vector<Void> voids;
    for (const Hole* hole : openings) {
      double lo = 0.0, hi = 0.0, t0 = 0.0, t1 = 0.0;
      const auto* rect = dynamic_cast<const RectangleHole*>(hole);
      if (sectionNormal && rect && OpeningBand(board, *rect, s, *sectionNormal, lo, hi, t0, t1)) {
        const double from = std::max(t0, 0.0), to = std::min(t1, 1.0);
        if ((to - from) * length <= g_LengthTolerance) continue;
        const bool fromLower = lo <= whole.first + g_LengthTolerance, toUpper = hi >= whole.second - g_LengthTolerance;
        if (fromLower != toUpper) {
          // Met from one face over part of the thickness: the concrete
          // keeps the rest.
          voids.push_back({from, to, false, fromLower ? std::make_pair(hi, whole.second) : std::make_pair(whole.first, lo)});
          continue;
        }
        if (fromLower) {
          voids.push_back({from, to, true, whole});
          continue;
        }
        // Met over a middle stretch of the thickness only (an opening
        // narrower than the plane's way across the wall): taken as the plane
        // meets it at the wall's middle.
      }
      if (OpeningStretch(*hole, a, b, t0, t1) && t1 > 0.0 && t0 < 1.0 && (t1 - t0) * length > g_LengthTolerance)
        voids.push_back({std::max(t0, 0.0), std::min(t1, 1.0), true, whole});
    }
    for (const std::vector<_2dPoint>& notch : notches)
      for (const auto& [t0, t1] : PolygonStretches(notch, a, b))
        if ((t1 - t0) * length > g_LengthTolerance) voids.push_back({t0, t1, true, whole});
    // The segment cut at every void's ends; each piece keeps the band left
    // by the voids over it, and pieces keeping the same band join again.
    std::vector<double> ts{0.0, 1.0};
    for (const Void& v : voids) ts.insert(ts.end(), {v.t0, v.t1});
    std::sort(ts.begin(), ts.end());
    const auto at = [&](double t) {
      return t == 0.0 ? p : t == 1.0 ? q : _3dPoint(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t);
    };
    bool open = false;  // the last piece kept may run on
    double from = 0.0;
    std::pair<double, double> band = whole;
    const auto close = [&](double to) {
      if (open && (to - from) * length > g_LengthTolerance) {
        kept.emplace_back(at(from), at(to));
        keptBands.push_back(band);
      }
      open = false;
    };
    for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
      const double t0 = ts[i], t1 = ts[i + 1];
      if (!((t1 - t0) * length > g_LengthTolerance)) continue;
      const double m = 0.5 * (t0 + t1);
      std::pair<double, double> here = whole;
      bool gone = false;
      for (const Void& v : voids) {
        if (m <= v.t0 || m >= v.t1) continue;
        if (v.through) gone = true;
        here = {std::max(here.first, v.kept.first), std::min(here.second, v.kept.second)};
      }
      if (gone || !(here.second - here.first > g_LengthTolerance)) {
        close(t0);
        continue;
      }
      if (open && std::fabs(here.first - band.first) <= g_LengthTolerance &&
          std::fabs(here.second - band.second) <= g_LengthTolerance)
        continue;
      close(t0);
      open = true;
      from = t0;
      band = here;
    }
    close(1.0);
  }
  segments = std::move(kept);
  if (bands) *bands = std::move(keptBands);
}

static void CutBoardAlongSharedEdge(const Tank& tank, const BoardPtr& board, const std::vector<_3dLine>& segments,
                             const _3dPoint& origin, const _3dVector& xAxis, const _3dVector& yAxis,
                             std::vector<OutlineRecord>& records) {
  (void)tank;
  const _3dVector n = xAxis.CrossProduct(yAxis);
  for (const _3dLine& s : segments) {
    OutlineRecord r = MakeCutRecord(board, s, 0, origin, xAxis, yAxis, n, WholeBand(*board));
    // A slab edge shared with a neighbour is cut once: the face of the edge is
    // drawn by the first board that gives it.
    bool given = false;
    for (const OutlineRecord& other : records)
      if (other.owner != board && SameSegment(other.line, r.line)) given = true;
    if (!given) records.push_back(std::move(r));
  }
}

void TankView::CutSection(Tank* tank, const std::vector<boost::shared_ptr<StructureComponent>>& components,
                          double factor, const _3dPoint& origin, const _3dVector& xAxis, const _3dVector& yAxis,
                          std::vector<OutlineRecord>* bands) {
  const VekGeometryComm& g = g_VekGeometryComm;
  const _3dVector n = xAxis.CrossProduct(yAxis);
  std::vector<OutlineRecord> records, overhangs;
  std::vector<boost::shared_ptr<StructureComponent>> cutBoards;
  std::vector<std::vector<_3dPoint>> traces;

  const bool floorsAtSeveralLevels = tank && FloorsAtSeveralLevels(*tank);
  for (const auto& component : components) {
    const BoardPtr board = boost::dynamic_pointer_cast<Board>(component);
    if (!board) continue;
    // A board in the section plane (its normal along the section normal,
    // either way) shows no cut.
    if (board->GetNormal().IsParallelTo(n)) continue;
    std::vector<_3dPoint> outline;
    board->GetOutline(outline);
    std::vector<_3dLine> segments;
    if (!g.CutOutlineByPlane(outline, board->GetOrigin(), board->GetXAxis(), board->GetYAxis(), origin, n, segments) ||
        segments.empty()) {
      // Beside a floor step, a bottom slab the plane misses may still show
      // its overhang.
      if (floorsAtSeveralLevels && board->GetKind() == 1) {
        std::vector<_2dLine> lines;
        std::vector<std::pair<double, double>> halves;
        UncutSlabOverhangSectionLines(*tank, board, origin, xAxis, yAxis, lines, halves);
        for (std::size_t i = 0; i < lines.size(); ++i) {
          OutlineRecord r;
          r.line = lines[i];
          r.firstOffset = halves[i].first;
          r.secondOffset = halves[i].second;
          overhangs.push_back(r);
        }
      }
      continue;
    }

    const std::size_t before = records.size();
    bool onSharedEdge = false;
    if (tank) {
      for (const _3dLine& s : segments) {
        const int edge = board->FindEdge(s);
        if (edge < 0) continue;
        std::vector<BoardPtr> others;
        std::vector<int> edges;
        tank->GetBoardsOnEdge(board, edge, others, edges);
        if (!others.empty()) onSharedEdge = true;
      }
    }
    if (onSharedEdge) {
      CutBoardAlongSharedEdge(*tank, board, segments, origin, xAxis, yAxis, records);
    } else {
      if (tank) SplitCutSegmentsAtJoints(*tank, board, segments);
      std::vector<std::pair<double, double>> bands;
      RemoveOpeningsFromCut(*board, segments, &n, &bands);
      if (segments.empty()) continue;
      for (std::size_t i = 0; i < segments.size(); ++i) {
        int code = 0;
        if (i == 0) code = board->GetWallStartCode();
        else if (i + 1 == segments.size()) code = board->GetWallEndCode();
        records.push_back(MakeCutRecord(board, segments[i], code, origin, xAxis, yAxis, n,
                                        i < bands.size() ? bands[i] : WholeBand(*board)));
      }
    }
    if (records.size() == before) continue;
    cutBoards.push_back(board);
    traces.push_back({segments.front().GetStartPoint(), segments.back().GetEndPoint()});
    // A bottom slab running out beyond its walls: the overhang band, owned
    // by no board.
    if (tank && !onSharedEdge) {
      std::vector<_2dLine> lines;
      std::vector<std::pair<double, double>> halves;
      ObjectList owners;
      std::vector<int> tags;
      GetSlabOverhangSectionLines(*tank, board, 0, origin, xAxis, yAxis, segments, lines, halves, owners, tags);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        OutlineRecord r;
        r.line = lines[i];
        r.firstOffset = halves[i].first;
        r.secondOffset = halves[i].second;
        overhangs.push_back(r);
      }
    }
  }
  if (tank) ClipWallCutsToTheirLength(*tank, records, origin, xAxis, yAxis);
  records.insert(records.end(), overhangs.begin(), overhangs.end());
  if (bands) *bands = tank ? ConcreteBandsOfCut(*tank, records, origin, xAxis, yAxis) : records;
  if (records.empty()) return;

  // The groups come per owner in the order first met: the cut boards, then
  // the overhang band.
  std::vector<EntityList> groups = g_GeomAlgorithm.BuildOutlineGroups(records);
  std::vector<ObjectPtr> groupOwners(cutBoards.begin(), cutBoards.end());
  if (!overhangs.empty()) groupOwners.push_back(g_NullOwner);
  std::vector<EntityList> boardGroups(groups.begin(), groups.begin() + std::min(groups.size(), cutBoards.size()));
  std::vector<boost::shared_ptr<_2dLine>> junctions;
  if (tank) DrawBoardJunctions(13, *tank, origin, xAxis, yAxis, cutBoards, traces, boardGroups, junctions);

  const std::string layer = GetLayerName(13);
  const std::string linetype = GetReinLineType();
  for (const EntityList& group : groups)
    for (const EntityPtr& e : group)
      if (e) e->Scale(factor);
  for (const auto& j : junctions)
    if (j) j->Scale(factor);
  for (std::size_t i = 0; i < groups.size() && i < groupOwners.size(); ++i) {
    for (const EntityPtr& e : groups[i]) {
      if (!e) continue;
      e->SetLayer(layer);
      e->SetLinetype(linetype);
    }
    std::vector<int> kinds(groups[i].size(), kKindBoardOutline);
    AddEntities(groups[i], groupOwners[i], std::move(kinds), {});
  }
}

void TankView::DrawSectionCut(double factor) {
  const VekGeometryComm& g = g_VekGeometryComm;
  const double d = factor * m_viewSettings.m_cutLineExtension;
  std::vector<_2dLine> slabLines, others;
  CollectLinesByBoardKind(1, slabLines, others);
  if (slabLines.empty()) return;

  std::vector<_2dLine> whole = slabLines;
  whole.insert(whole.end(), others.begin(), others.end());
  std::vector<std::size_t> origin;
  const std::vector<_2dLine> lines = SplitWhereLinesMeet(whole, origin);
  // The walk runs from the left end of the leftmost slab piece to the right
  // end of the rightmost one.
  std::size_t s = lines.size(), e = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (origin[i] >= slabLines.size()) continue;
    if (s == lines.size()) {
      s = e = i;
      continue;
    }
    const auto [li, ri] = Ends(lines[i]);
    const auto [ls, rs] = Ends(lines[s]);
    if (li.x < ls.x - g_LengthTolerance || (std::fabs(li.x - ls.x) <= g_LengthTolerance && li.y < ls.y)) s = i;
    const auto [le, re] = Ends(lines[e]);
    if (ri.x > re.x + g_LengthTolerance || (std::fabs(ri.x - re.x) <= g_LengthTolerance && ri.y < re.y)) e = i;
  }
  if (s == lines.size()) return;
  std::vector<bool> taken(lines.size(), false);
  const auto [startLeft, startRight] = Ends(lines[s]);
  const _2dPoint target = Ends(lines[e]).second;
  std::vector<_2dPoint> chain{startLeft, startRight};
  taken[s] = true;
  while (!(chain.back() == target)) {
    const _2dPoint current = chain.back(), previous = chain[chain.size() - 2];
    const double back = g.GetAngle(current, previous);
    std::size_t best = lines.size();
    double bestSweep = 0.0;
    _2dPoint bestEnd;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (taken[i]) continue;
      _2dPoint other;
      if (lines[i].GetStartPoint() == current) other = lines[i].GetEndPoint();
      else if (lines[i].GetEndPoint() == current) other = lines[i].GetStartPoint();
      else continue;
      const double sweep = g.GetSweepAngle(back, g.GetAngle(current, other));
      if (best == lines.size() || sweep < bestSweep) {
        best = i;
        bestSweep = sweep;
        bestEnd = other;
      }
    }
    if (best == lines.size()) throw std::out_of_range("invalid vector<T> subscript");
    taken[best] = true;
    chain.push_back(bestEnd);
  }

  auto extend = [](const _2dPoint& from, const _2dPoint& to, double by) {
    _2dVector v = to - from;
    const double len = std::hypot(v.x, v.y);
    if (!(len > 0.0)) return to;
    return _2dPoint(to.x + v.x / len * by, to.y + v.y / len * by);
  };
  chain.front() = extend(chain[1], chain.front(), d);
  chain.back() = extend(chain[chain.size() - 2], chain.back(), d);
  std::vector<_2dPoint> offset;
  PolylineOffsetter(d * 0.5, &offset)(chain);

  std::vector<_2dLine> segments;
  for (std::size_t i = 0; i + 1 < offset.size(); ++i) segments.emplace_back(offset[i], offset[i + 1]);
  const std::vector<std::pair<int, int>> codes(segments.size(), {0, 0});
  const std::vector<std::pair<double, double>> offsets(segments.size(), {0.0, 0.0});
  const std::string layer = GetLayerName(13);
  const std::string linetype = GetReinLineType();
  EntityList entities;
  for (const EntityList& group : g_GeomAlgorithm.BuildOutlineGroups(segments, codes, offsets))
    for (const EntityPtr& entity : group) {
      if (!entity) continue;
      entity->SetLayer(layer);
      entity->SetLinetype(linetype);
      entities.push_back(entity);
    }
  if (entities.empty()) return;
  std::vector<int> kinds(entities.size(), kKindSectionCut);
  AddEntities(entities, boost::make_shared<VekObject>(), std::move(kinds), {});
}

EntityList TankView::AddGeometryEntities(ObjectPtr owner, const _2dLine& line, const _2dPoint& side, int number,
                                         double size1, double size2, int style) {
  if (!m_pViewBoard) return {};
  EntityList mark = m_pViewBoard->CreateSectionMark(line, side, number, size1, size2, style);
  std::vector<int> kinds(mark.size(), kKindUserGeometry);
  // No handles: the board holds the mark's entities already.
  AddEntities(mark, std::move(owner), std::move(kinds), {});
  return mark;
}
