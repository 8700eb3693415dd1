// The faces of the concrete as cast in a wall section: the stretches of a
// line with concrete on both sides.
#include "view/SectionConcreteFaces.h"

#include "platform/Structure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The stretch of u where lo <= at0 + u * slope <= hi, narrowed into [u0, u1].
void Narrow(double at0, double slope, double lo, double hi, double& u0, double& u1) {
  if (std::fabs(slope) < 1e-12) {
    if (at0 < lo || at0 > hi) u1 = u0 - 1.0;
    return;
  }
  double a = (lo - at0) / slope, b = (hi - at0) / slope;
  if (a > b) std::swap(a, b);
  u0 = std::max(u0, a);
  u1 = std::min(u1, b);
}

// The section frame: unit axes.
struct Plane {
  _3dPoint origin;
  _3dVector x, y;
  _3dPoint At(double u, double v) const {
    return _3dPoint(origin.x + x.x * u + y.x * v, origin.y + x.y * u + y.y * v, origin.z + x.z * u + y.z * v);
  }
  double V(const _3dPoint& p) const {
    return (p.x - origin.x) * y.x + (p.y - origin.y) * y.y + (p.z - origin.z) * y.z;
  }
};

// The wall's outline along one local axis (`alongLength`: x, its length;
// else y, its height), from lo to hi, and how far its concrete runs on
// beyond each end: into the boards of `walls` (walls, else slabs) joined
// at that end, to their far faces (half their thickness: the outline runs
// to their middle).  A wall going on in line with this one (the next board
// of a wall laid in pieces) carries the concrete on: no end there.  False
// for an outline of fewer than three corners.
struct OutlineEnds {
  double lo = 0.0, hi = 0.0, growLo = 0.0, growHi = 0.0;
};
bool EndsOfOutline(const Tank& tank, const BoardPtr& wall, bool alongLength, OutlineEnds& ends) {
  std::vector<_2dPoint> outline;
  wall->GetLocalOutline(outline);
  if (outline.size() < 3) return false;
  const auto at = [alongLength](const _2dPoint& p) { return alongLength ? p.x : p.y; };
  ends.lo = std::numeric_limits<double>::infinity();
  ends.hi = -ends.lo;
  for (const _2dPoint& p : outline) ends.lo = std::min(ends.lo, at(p)), ends.hi = std::max(ends.hi, at(p));
  std::vector<BoardPtr> neighbours;
  std::vector<int> own, other;
  tank.GetNeighbourBoards(wall, neighbours, own, other);
  for (std::size_t i = 0; i < neighbours.size() && i < own.size(); ++i) {
    if (!neighbours[i] || (neighbours[i]->GetKind() == 0) != alongLength || own[i] < 0) continue;
    const std::size_t k = static_cast<std::size_t>(own[i]);
    if (k >= outline.size()) continue;
    const double a = at(outline[k]), b = at(outline[(k + 1) % outline.size()]);
    if (std::fabs(a - b) > 1.0) continue;  // an edge along the axis, not an end
    const double grow = alongLength && neighbours[i]->GetNormal().IsParallelTo(wall->GetNormal())
                            ? std::numeric_limits<double>::infinity()
                            : std::max(neighbours[i]->GetUpperOffset(), neighbours[i]->GetLowerOffset());
    if (std::fabs(a - ends.lo) <= 1.0) ends.growLo = std::max(ends.growLo, grow);
    if (std::fabs(a - ends.hi) <= 1.0) ends.growHi = std::max(ends.growHi, grow);
  }
  return true;
}

// The stretch [u0, u1] of the plane's line at height v inside the wall's
// concrete: within its thickness, and along its length within its outline
// grown at each end by the thickness of the walls joined there.  False
// when the line misses it.
bool WallStretch(const Tank& tank, const BoardPtr& wall, const Plane& plane, double v, double& u0, double& u1) {
  OutlineEnds ends;
  if (!EndsOfOutline(tank, wall, true, ends)) return false;
  const _3dPoint p0 = plane.At(0.0, v), p1 = plane.At(1.0, v);
  const _2dPoint l0 = wall->WorldToLocal(p0), l1 = wall->WorldToLocal(p1);
  const _3dVector n = wall->GetNormal();
  const _3dPoint& o = wall->GetOrigin();
  const auto across = [&](const _3dPoint& p) { return (p.x - o.x) * n.x + (p.y - o.y) * n.y + (p.z - o.z) * n.z; };
  u0 = -std::numeric_limits<double>::infinity();
  u1 = std::numeric_limits<double>::infinity();
  Narrow(l0.x, l1.x - l0.x, ends.lo - ends.growLo, ends.hi + ends.growHi, u0, u1);
  Narrow(across(p0), across(p1) - across(p0), -wall->GetLowerOffset(), wall->GetUpperOffset(), u0, u1);
  return u1 - u0 > g_LengthTolerance;
}

// A band standing upright from v0 to v1 over [u0, u1].
OutlineRecord UprightBand(double u0, double u1, double v0, double v1, const BoardPtr& owner) {
  OutlineRecord r;
  const double m = 0.5 * (u0 + u1);
  r.line = _2dLine(_2dPoint(m, std::min(v0, v1)), _2dPoint(m, std::max(v0, v1)));
  r.firstOffset = r.secondOffset = 0.5 * (u1 - u0);
  r.owner = owner;
  return r;
}

double Cross(const _2dPoint& o, const _2dPoint& a, const _2dPoint& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The corners counter-clockwise.
void Orient(std::vector<_2dPoint>& corners) {
  double area = 0.0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const _2dPoint& p = corners[i];
    const _2dPoint& q = corners[(i + 1) % corners.size()];
    area += p.x * q.y - q.x * p.y;
  }
  if (area < 0.0) std::reverse(corners.begin(), corners.end());
}

}  // namespace

SectionConcrete::SectionConcrete(const std::vector<OutlineRecord>& records, double factor,
                                 const _2dVector& placement) {
  m_tolerance = g_LengthTolerance * factor;
  for (const OutlineRecord& r : records) {
    const _2dPoint a(r.line.GetStartPoint().x * factor + placement.x, r.line.GetStartPoint().y * factor + placement.y);
    const _2dPoint b(r.line.GetEndPoint().x * factor + placement.x, r.line.GetEndPoint().y * factor + placement.y);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double lo = std::min(r.firstOffset, -r.secondOffset) * factor;
    const double hi = std::max(r.firstOffset, -r.secondOffset) * factor;
    if (!(length > m_tolerance) || !(hi - lo > m_tolerance)) continue;
    // Right of the segment is where the first offset lies.
    const _2dVector right((b.y - a.y) / length, -(b.x - a.x) / length);
    const auto shift = [&](const _2dPoint& p, double d) { return _2dPoint(p.x + right.x * d, p.y + right.y * d); };
    Piece band{shift(a, lo), shift(b, lo), shift(b, hi), shift(a, hi)};
    Orient(band);
    m_pieces.push_back(std::move(band));
    const BoardPtr board = boost::dynamic_pointer_cast<Board>(r.owner);
    m_wall.push_back(board && board->GetKind() == 0);
    ++m_bands;
  }
}

void SectionConcrete::AddHaunch(const _2dPoint& a, const _2dPoint& b) {
  // A haunch runs from one board's face to the other's: a line whose ends
  // stand on no band joins no faces of the cut.
  if (!(std::hypot(b.x - a.x, b.y - a.y) > m_tolerance) || !InConcrete(a) || !InConcrete(b)) return;
  const _2dPoint c1(a.x, b.y), c2(b.x, a.y);
  const bool on1 = InConcrete(c1), on2 = InConcrete(c2);
  if (on1 == on2) return;
  Piece wedge{a, b, on1 ? c1 : c2};
  if (std::fabs(Cross(wedge[0], wedge[1], wedge[2])) <= m_tolerance * m_tolerance) return;
  Orient(wedge);
  m_pieces.push_back(std::move(wedge));
  m_wall.push_back(false);
}

bool SectionConcrete::Contains(const Piece& piece, const _2dPoint& p) const {
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const _2dPoint& a = piece[i];
    const _2dPoint& b = piece[(i + 1) % piece.size()];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (length > 0.0 && Cross(a, b, p) / length < -m_tolerance) return false;
  }
  return true;
}

bool SectionConcrete::OnWall(const _2dPoint& p) const {
  for (std::size_t i = 0; i < m_pieces.size(); ++i)
    if (m_wall[i] && Contains(m_pieces[i], p)) return true;
  return false;
}

bool SectionConcrete::InConcrete(const _2dPoint& p) const {
  return std::any_of(m_pieces.begin(), m_pieces.end(), [&](const Piece& piece) { return Contains(piece, p); });
}

std::vector<std::pair<double, double>> SectionConcrete::StretchesBesideAir(const _2dPoint& a, const _2dPoint& b,
                                                                           double probe, bool faceOnly) const {
  const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
  if (!(length > m_tolerance) || Single()) return {{0.0, 1.0}};
  const _2dVector left(-dy / length * probe, dx / length * probe);
  const auto side = [&](double t, double sign) {
    return _2dPoint(a.x + dx * t + left.x * sign, a.y + dy * t + left.y * sign);
  };
  // Where the line crosses a side of a piece (a side along the line
  // changes nothing along it).
  std::vector<double> ts{0.0, 1.0};
  for (const Piece& piece : m_pieces)
    for (std::size_t i = 0; i < piece.size(); ++i) {
      const _2dPoint& c = piece[i];
      const _2dPoint& d = piece[(i + 1) % piece.size()];
      const double f0 = Cross(c, d, a), f1 = Cross(c, d, b);
      if (std::fabs(f1 - f0) < 1e-12) continue;
      const double t = f0 / (f0 - f1);
      if (t > 0.0 && t < 1.0) ts.push_back(t);
    }
  std::sort(ts.begin(), ts.end());
  std::vector<std::pair<double, double>> kept;
  for (std::size_t i = 0; i + 1 < ts.size(); ++i) {
    const double t0 = ts[i], t1 = ts[i + 1];
    if (!((t1 - t0) * length > m_tolerance)) continue;
    const double m = 0.5 * (t0 + t1);
    const bool left = InConcrete(side(m, 1.0)), right = InConcrete(side(m, -1.0));
    if (left && right) continue;
    if (faceOnly && !left && !right) continue;
    if (!kept.empty() && (t0 - kept.back().second) * length <= m_tolerance) kept.back().second = t1;
    else kept.emplace_back(t0, t1);
  }
  // A stretch reaching an end runs to it exactly.
  if (!kept.empty() && kept.front().first * length <= m_tolerance) kept.front().first = 0.0;
  if (!kept.empty() && (1.0 - kept.back().second) * length <= m_tolerance) kept.back().second = 1.0;
  return kept;
}

std::vector<OutlineRecord> ConcreteBandsOfCut(const Tank& tank, const std::vector<OutlineRecord>& records,
                                              const _3dPoint& origin, const _3dVector& xAxis,
                                              const _3dVector& yAxis) {
  Plane plane{origin, xAxis, yAxis};
  if (!plane.x.Normalize(g_DefaultTolerance) || !plane.y.Normalize(g_DefaultTolerance)) return records;
  std::vector<OutlineRecord> bands;
  for (const OutlineRecord& r : records) {
    const BoardPtr wall = boost::dynamic_pointer_cast<Board>(r.owner);
    const _2dPoint a = r.line.GetStartPoint(), b = r.line.GetEndPoint();
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // A wall's segment stands upright: its band runs across u.
    if (!wall || wall->GetKind() != 0 || !(length > g_LengthTolerance) || std::fabs(b.x - a.x) > g_LengthTolerance) {
      bands.push_back(r);
      continue;
    }
    const double side = (b.y - a.y) / length;  // u of the segment's right side, per unit offset
    const double f0 = a.x + side * r.firstOffset, f1 = a.x - side * r.secondOffset;
    double u0 = std::min(f0, f1), u1 = std::max(f0, f1), w0 = 0.0, w1 = 0.0;
    if (!WallStretch(tank, wall, plane, 0.5 * (a.y + b.y), w0, w1)) continue;
    u0 = std::max(u0, w0);
    u1 = std::min(u1, w1);
    // A piece reaching the wall's foot or top runs on into the slab there.
    OutlineEnds height;
    double v0 = std::min(a.y, b.y), v1 = std::max(a.y, b.y);
    if (EndsOfOutline(tank, wall, false, height)) {
      const double um = 0.5 * (u0 + u1);
      if (std::fabs(wall->WorldToLocal(plane.At(um, v0)).y - height.lo) <= 1.0) v0 -= height.growLo;
      if (std::fabs(wall->WorldToLocal(plane.At(um, v1)).y - height.hi) <= 1.0) v1 += height.growHi;
    }
    if (u1 - u0 > g_LengthTolerance) bands.push_back(UprightBand(u0, u1, v0, v1, wall));
  }
  return bands;
}

void ClipWallCutsToTheirLength(const Tank& tank, std::vector<OutlineRecord>& records, const _3dPoint& origin,
                               const _3dVector& xAxis, const _3dVector& yAxis) {
  Plane plane{origin, xAxis, yAxis};
  if (!plane.x.Normalize(g_DefaultTolerance) || !plane.y.Normalize(g_DefaultTolerance)) return;
  for (OutlineRecord& r : records) {
    const BoardPtr wall = boost::dynamic_pointer_cast<Board>(r.owner);
    const _2dPoint a = r.line.GetStartPoint(), b = r.line.GetEndPoint();
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    if (!wall || wall->GetKind() != 0 || !(length > g_LengthTolerance) || std::fabs(b.x - a.x) > g_LengthTolerance)
      continue;
    double w0 = 0.0, w1 = 0.0;
    if (!WallStretch(tank, wall, plane, 0.5 * (a.y + b.y), w0, w1)) continue;
    // The first face stands at a.x + side × firstOffset, the second at
    // a.x − side × secondOffset; each is held to the stretch.
    const double side = (b.y - a.y) / length;
    const auto held = [&](double u) { return std::clamp(u, w0, w1); };
    const double f0 = held(a.x + side * r.firstOffset), f1 = held(a.x - side * r.secondOffset);
    if (std::fabs(f1 - f0) <= g_LengthTolerance) continue;
    r.firstOffset = (f0 - a.x) / side;
    r.secondOffset = (a.x - f1) / side;
  }
}
