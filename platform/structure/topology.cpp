// Structural model: the topology routine.  From the boards' geometry it finds
// which boards adjoin and along which line, the neighbour lists, the joints
// (kept with their haunches while their boards adjoin) and the cells.
#include "platform/structure/internal.h"

// Boost.Geometry's clipping code trips GCC's may-be-uninitialised analysis in
// its own headers; the warning says nothing about this layer's code.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/algorithms/point_on_surface.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>

using namespace structure;

namespace {

struct BoardGeom {
  BoardPtr board;
  int position = -1;
  PlaneFrame frame;
  std::vector<_2dPoint> local;                       // corners, local 2D
  std::vector<std::pair<_3dPoint, _3dPoint>> edges;  // edge segments, world
};

// Appends the component's geometry to the key: its address, then for a
// board its kind, frame, face offsets and edges, as bits (so that two keys
// compare equal exactly when nothing changed, also for values that are not
// numbers).
void AppendGeometryKey(const StructureComponent* component, std::vector<std::uint64_t>& key) {
  // Copies the raw bit pattern of a double, so a NaN compares equal to an identical NaN and 0.0
  // differs from -0.0, which a floating-point == would get the other way round.
  const auto bits = [&key](double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    key.push_back(u);
  };
  // The address comes first, so a component replaced by another with identical geometry still
  // changes the key.
  key.push_back(reinterpret_cast<std::uintptr_t>(component));
  const Board* b = dynamic_cast<const Board*>(component);
  if (!b) {
    // A non-board contributes only its address and this all-ones word.
    key.push_back(~std::uint64_t{0});
    return;
  }
  key.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(b->GetKind())));
  for (const auto* v : {&b->GetOrigin()}) bits(v->x), bits(v->y), bits(v->z);
  for (const auto* v : {&b->GetXAxis(), &b->GetYAxis()}) bits(v->x), bits(v->y), bits(v->z);
  bits(b->GetUpperOffset());
  bits(b->GetLowerOffset());
  // The edge count precedes the edge coordinates, so the flat key stays unambiguous when boards
  // have different numbers of edges.
  key.push_back(b->GetEdges().size());
  for (const BoardEdge& e : b->GetEdges()) {
    const _2dPoint s = e.GetStartPoint(), t = e.GetEndPoint();
    bits(s.x), bits(s.y), bits(t.x), bits(t.y);
  }
}

// Perpendicular distance of x from the line through p along t; this equals |(x−p)×t| only when t
// has unit length. With p=(0,0,0), t=(1,0,0) and x=(3,2,0), the cross product is (0,0,−2), giving
// 2.
double CarrierDistance(const _3dPoint& x, const _3dPoint& p, const _3dVector& t) {
  return (x - p).CrossProduct(t).GetLength();
}

// One board edge projected onto a carrier line, given as the edge index and its parameter range
// along that line.
struct EdgeOnLine {
  int edge;
  double s0, s1;  // s0 < s1
};

// The board's edges lying on the line p + s·t (t a unit vector).
std::vector<EdgeOnLine> EdgesOnLine(const BoardGeom& g, const _3dPoint& p, const _3dVector& t) {
  std::vector<EdgeOnLine> result;
  for (std::size_t i = 0; i < g.edges.size(); ++i) {
    const _3dPoint& a = g.edges[i].first;
    const _3dPoint& b = g.edges[i].second;
    // Both endpoints must lie within kJoinTolerance of the line. An edge that only crosses the
    // line, or touches it at one end, is skipped.
    if (CarrierDistance(a, p, t) > kJoinTolerance || CarrierDistance(b, p, t) > kJoinTolerance) continue;
    const double sa = (a - p).DotProduct(t), sb = (b - p).DotProduct(t);
    // Edges whose projection along the line is no longer than kMinJointLength are dropped, so
    // every returned range has s0 strictly below s1.
    if (std::fabs(sb - sa) <= kMinJointLength) continue;
    result.push_back({static_cast<int>(i), std::min(sa, sb), std::max(sa, sb)});
  }
  return result;
}

// Signed length of the common part of [a0,a1] and [b0,b1]; it is negative when the ranges are
// disjoint. For example, [0,4] and [1,6] give 3, while [0,2] and [3,5] give −1.
double Overlap(double a0, double a1, double b0, double b1) { return std::min(a1, b1) - std::max(a0, b0); }

// The edge of the list overlapping [s0, s1] most (by more than the shortest
// joint), or -1.
int BestEdge(const std::vector<EdgeOnLine>& edges, double s0, double s1) {
  int best = -1;
  // Starting at kMinJointLength means overlaps at or below that length never win. Because the
  // comparison is strict, a tie keeps the earlier edge.
  double bestOverlap = kMinJointLength;
  for (const EdgeOnLine& e : edges) {
    const double o = Overlap(e.s0, e.s1, s0, s1);
    if (o > bestOverlap) {
      best = e.edge;
      bestOverlap = o;
    }
  }
  return best;
}

// Contact between two boards. adjoin says whether they touch, line is the oriented contact line,
// and entries pairs the edges involved, with −1 where that board has no edge on the contact.
struct PairResult {
  bool adjoin = false;
  _3dLine line;
  std::vector<std::pair<int, int>> entries;  // (edge of a or -1, edge of b or -1)
};

_3dLine OrientedLine(const _3dPoint& p, const _3dPoint& q) {
  // Orders the endpoints by PointZYXLess, so the resulting line does not depend on which endpoint
  // was passed first.
  return PointZYXLess(q, p) ? _3dLine(q, p) : _3dLine(p, q);
}

// Boards in one plane: along collinear overlapping edges.
PairResult CoplanarContact(const BoardGeom& ga, const BoardGeom& gb) {
  PairResult result;
  // Edges of board a already found on an earlier carrier are skipped, so each collinear group of
  // a's edges is examined once.
  std::set<int> carriersDone;
  double bestLength = 0.0;
  for (std::size_t i = 0; i < ga.edges.size(); ++i) {
    if (carriersDone.count(static_cast<int>(i))) continue;
    const _3dPoint p = ga.edges[i].first;
    _3dVector t = ga.edges[i].second - p;
    // An edge that Normalize rejects, with kMinJointLength as the threshold, cannot define a
    // carrier line.
    if (!t.Normalize(kMinJointLength)) continue;
    const std::vector<EdgeOnLine> onA = EdgesOnLine(ga, p, t);
    for (const EdgeOnLine& e : onA) carriersDone.insert(e.edge);
    const std::vector<EdgeOnLine> onB = EdgesOnLine(gb, p, t);
    double total = 0.0, lo = 0.0, hi = 0.0;
    bool any = false;
    // Every overlapping pair of a-edge and b-edge becomes an entry, on every carrier examined.
    // Only the line comes from the best carrier. For example, if carrier 1 overlaps by 3 in total
    // and carrier 2 by 5, the line is taken from carrier 2 but the entries come from both.
    for (const EdgeOnLine& ea : onA) {
      for (const EdgeOnLine& eb : onB) {
        const double o = Overlap(ea.s0, ea.s1, eb.s0, eb.s1);
        if (o <= kMinJointLength) continue;
        result.entries.emplace_back(ea.edge, eb.edge);
        const double s0 = std::max(ea.s0, eb.s0), s1 = std::min(ea.s1, eb.s1);
        // lo and hi span from the earliest overlap start to the latest overlap end on this
        // carrier, including any gaps between the overlaps.
        lo = any ? std::min(lo, s0) : s0;
        hi = any ? std::max(hi, s1) : s1;
        any = true;
        total += o;
      }
    }
    // The carrier with the largest total overlap sets the line; because the comparison is strict,
    // a tie keeps the first such carrier.
    if (any && total > bestLength) {
      bestLength = total;
      result.line = OrientedLine(p + t * lo, p + t * hi);
      result.adjoin = true;
    }
  }
  return result;
}

// Boards in different planes: where the common line of the planes lies inside
// or on both outlines.
PairResult CrossingContact(const BoardGeom& ga, const BoardGeom& gb) {
  PairResult result;
  const _3dVector& na = ga.frame.n;
  const _3dVector& nb = gb.frame.n;
  _3dVector t = na.CrossProduct(nb);
  // Parallel normals give no single common line, so the result says the boards do not adjoin.
  if (!t.Normalize(1e-12)) return result;
  const double c = na.DotProduct(nb);
  const double denom = 1.0 - c * c;
  const double da = na.DotProduct(ga.frame.origin - _3dPoint(0, 0, 0));
  const double db = nb.DotProduct(gb.frame.origin - _3dPoint(0, 0, 0));
  // Point on both planes, written as p = α·na + β·nb and solved from na·p = da and nb·p = db,
  // which holds for unit normals. For example, na=(0,0,1) with da=2 and nb=(1,0,0) with db=3 give
  // c=0 and p=(3,0,2).
  const _3dPoint p = _3dPoint(0, 0, 0) + na * ((da - db * c) / denom) + nb * ((db - da * c) / denom);

  // The common line is carried into the board's local 2D frame. The returned intervals are read
  // below as parameters s of the world line p + s·t.
  auto cover = [&](const BoardGeom& g) {
    _2dVector dir = g.frame.ToLocal(t);
    dir.Normalize(1e-12);
    return CoverIntervals(g.local, g.frame.ToLocal(p), dir, kJoinTolerance);
  };
  // Only parameter ranges inside or on both outlines survive the intersection. Pieces no longer
  // than kMinJointLength are then removed.
  std::vector<std::pair<double, double>> shared = IntersectIntervals(cover(ga), cover(gb));
  shared.erase(std::remove_if(shared.begin(), shared.end(),
                              [](const auto& iv) { return iv.second - iv.first <= kMinJointLength; }),
               shared.end());
  if (shared.empty()) return result;

  result.adjoin = true;
  // The contact line runs from the first piece's start to the last piece's end, including any gaps
  // between pieces.
  result.line = OrientedLine(p + t * shared.front().first, p + t * shared.back().second);
  const std::vector<EdgeOnLine> onA = EdgesOnLine(ga, p, t);
  const std::vector<EdgeOnLine> onB = EdgesOnLine(gb, p, t);
  // For each piece, each a-edge on it is paired with b's best-overlapping edge over the clipped
  // range, or with −1. Each b-edge left unpaired then gets a's best edge. If the line crosses both
  // interiors, for example a wall passing through a slab, no edge lies on it and the piece is
  // recorded as (−1,−1).
  for (const auto& piece : shared) {
    std::set<int> pairedB;
    bool anyA = false;
    for (const EdgeOnLine& ea : onA) {
      if (Overlap(ea.s0, ea.s1, piece.first, piece.second) <= kMinJointLength) continue;
      anyA = true;
      const int eb = BestEdge(onB, std::max(ea.s0, piece.first), std::min(ea.s1, piece.second));
      result.entries.emplace_back(ea.edge, eb);
      if (eb >= 0) pairedB.insert(eb);
    }
    bool anyB = false;
    for (const EdgeOnLine& eb : onB) {
      if (Overlap(eb.s0, eb.s1, piece.first, piece.second) <= kMinJointLength) continue;
      anyB = true;
      if (pairedB.count(eb.edge)) continue;
      result.entries.emplace_back(BestEdge(onA, std::max(eb.s0, piece.first), std::min(eb.s1, piece.second)),
                                  eb.edge);
    }
    if (!anyA && !anyB) result.entries.emplace_back(-1, -1);
  }
  return result;
}

PairResult FindContact(const BoardGeom& ga, const BoardGeom& gb) {
  // Boards without a valid frame or with fewer than two local corners never adjoin.
  if (!ga.frame.valid || !gb.frame.valid || ga.local.size() < 2 || gb.local.size() < 2) return {};
  // Normals whose cross product is at most 1e-9 in length count as parallel. Parallel planes
  // further apart than kJoinTolerance never adjoin.
  if (ga.frame.n.CrossProduct(gb.frame.n).GetLength() <= 1e-9) {
    if (std::fabs(ga.frame.Height(gb.frame.origin)) > kJoinTolerance) return {};
    return CoplanarContact(ga, gb);
  }
  return CrossingContact(ga, gb);
}

// The pairs of boards whose boxes (widened by the joint tolerance) meet, in
// the order of the boards: only they can adjoin.  A sweep along x over the
// boxes sorted by their low x finds them without trying every pair.
std::vector<std::pair<std::size_t, std::size_t>> CandidatePairs(const std::vector<BoardGeom>& geoms) {
  struct Box {
    double lo[3], hi[3];
  };
  // Each box side grows by margin, so boxes up to twice the margin apart still pair up.
  const double margin = 2.0 * kJoinTolerance + kMinJointLength;
  std::vector<Box> boxes(geoms.size());
  for (std::size_t i = 0; i < geoms.size(); ++i) {
    Box& b = boxes[i];
    // Boxes start as ±infinity, so the first point sets them. A board without edges keeps lo above
    // hi and is filtered out below.
    for (int d = 0; d < 3; ++d) b.lo[d] = INFINITY, b.hi[d] = -INFINITY;
    for (const auto& e : geoms[i].edges) {
      for (const _3dPoint& p : {e.first, e.second}) {
        const double c[3] = {p.x, p.y, p.z};
        for (int d = 0; d < 3; ++d) b.lo[d] = std::min(b.lo[d], c[d]), b.hi[d] = std::max(b.hi[d], c[d]);
      }
    }
    for (int d = 0; d < 3; ++d) b.lo[d] -= margin, b.hi[d] += margin;
  }
  // A board without edges (or with corners that are not numbers) is never
  // in contact.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < geoms.size(); ++i) {
    const Box& b = boxes[i];
    if (b.lo[0] <= b.hi[0] && b.lo[1] <= b.hi[1] && b.lo[2] <= b.hi[2]) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&boxes](std::size_t a, std::size_t b) { return boxes[a].lo[0] < boxes[b].lo[0]; });
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t m = 0; m < order.size(); ++m) {
    const Box& a = boxes[order[m]];
    for (std::size_t q = m + 1; q < order.size(); ++q) {
      const Box& b = boxes[order[q]];
      // The boxes are sorted by low x, so once one starts beyond a's high x, every later box does
      // too.
      if (b.lo[0] > a.hi[0]) break;
      if (b.lo[1] > a.hi[1] || a.lo[1] > b.hi[1] || b.lo[2] > a.hi[2] || a.lo[2] > b.hi[2]) continue;
      // Each pair is stored with the smaller geoms index first, and the list is sorted. Contacts
      // are therefore found in board order, and the first board has the lower component position.
      pairs.emplace_back(std::min(order[m], order[q]), std::max(order[m], order[q]));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Keeps the first entry per (neighbour, own edge). A later entry with the same own edge but a
// different edge of the neighbour is dropped; this also applies to own edge −1.
void AddNeighbour(std::vector<NeighbourEntry>& list, const BoardPtr& other, int own, int theirs) {
  for (const NeighbourEntry& e : list)
    if (e.board == other && e.ownEdge == own) return;
  list.push_back({other, own, theirs});
}

// ---------------------------------------------------------------------------
// Cells

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint, false, true>;

// bg::correct closes the ring and orders it counter-clockwise, as the polygon type declares.
BgPolygon ToPolygon(const std::vector<_2dPoint>& points) {
  BgPolygon poly;
  for (const _2dPoint& p : points) bg::append(poly.outer(), BgPoint(p.x, p.y));
  bg::correct(poly);
  return poly;
}

// The plan base line of a vertical board: the extreme plan points of its
// outline along its plan direction.
bool PlanBaseLine(const BoardGeom& g, _2dLine& line) {
  // Only boards whose normal has |z| ≤ 1e-6 (vertical boards) get a plan line. ux projected to
  // plan gives the direction, with uy as the fallback when ux is vertical.
  if (std::fabs(g.frame.n.z) > 1e-6 || g.edges.empty()) return false;
  _2dVector along(g.frame.ux.x, g.frame.ux.y);
  if (!along.Normalize(1e-9)) {
    along = _2dVector(g.frame.uy.x, g.frame.uy.y);
    if (!along.Normalize(1e-9)) return false;
  }
  const _2dPoint o(g.frame.origin.x, g.frame.origin.y);
  double lo = 0.0, hi = 0.0;
  bool first = true;
  for (const auto& e : g.edges) {
    // Each edge's start point is projected onto the plan direction, and lo and hi keep the extreme
    // positions.
    const double s = (_2dPoint(e.first.x, e.first.y) - o).Dot(along);
    if (first) { lo = hi = s; first = false; }
    lo = std::min(lo, s);
    hi = std::max(hi, s);
  }
  if (hi - lo <= kMinJointLength) return false;
  // Perpendicular offset of the outline from the origin's plan line.
  const _2dVector across(-along.y, along.x);
  // The plane is vertical, so every outline point projects onto one plan line. The first edge's
  // start therefore gives the offset for the whole outline.
  const double h = (_2dPoint(g.edges.front().first.x, g.edges.front().first.y) - o).Dot(across);
  line = _2dLine(o + along * lo + across * h, o + along * hi + across * h);
  return true;
}

// The plan outline of a slab and a point inside it.
bool SlabPlan(const BoardGeom& g, BgPolygon& poly, _2dPoint& inside) {
  // Only non-vertical boards with at least three edges have a plan outline. The plan is built from
  // each edge's start point.
  if (std::fabs(g.frame.n.z) <= 1e-6 || g.edges.size() < 3) return false;
  std::vector<_2dPoint> plan;
  for (const auto& e : g.edges) plan.emplace_back(e.first.x, e.first.y);
  poly = ToPolygon(plan);
  if (bg::area(poly) <= kMinJointLength) return false;
  BgPoint p;
  // The point is used later with bg::within, to decide which region contains the slab.
  bg::point_on_surface(poly, p);
  inside = _2dPoint(p.x(), p.y());
  return true;
}

// z of the board's plane at a plan point.
double PlaneZ(const PlaneFrame& f, const _2dPoint& p) {
  // Solves n·(x−origin)=0 for z, so n.z must be non-zero, which SlabPlan ensures. For example,
  // n=(0,0.6,0.8), origin (0,0,1) and p=(0,2) give z = 1 − 1.2/0.8 = −0.5.
  return f.origin.z - (f.n.x * (p.x - f.origin.x) + f.n.y * (p.y - f.origin.y)) / f.n.z;
}

// Height of the board's face on the side of +z (top) or -z (bottom) at a plan
// point.
double FaceZ(const BoardGeom& g, const _2dPoint& p, bool top) {
  const double mid = PlaneZ(g.frame, p);
  // Offsets measured along the normal become vertical heights when divided by |n.z|; for example,
  // n.z=0.8 and an offset of 0.2 give 0.25.
  const double scale = 1.0 / std::fabs(g.frame.n.z);
  const bool upperIsTop = g.frame.n.z > 0.0;
  // The upper offset lies on the +n side, so when the normal points down, the upper offset gives
  // the bottom face.
  const double off = (top == upperIsTop) ? g.board->GetUpperOffset() : g.board->GetLowerOffset();
  return top ? mid + off * scale : mid - off * scale;
}

bool SegmentOnRegionSide(const _2dLine& wall, const std::vector<_2dPoint>& region) {
  // Sides are formed only between consecutive points of region; no side is formed from the last
  // point back to the first.
  for (std::size_t i = 0; i + 1 < region.size(); ++i) {
    const _2dPoint& a = region[i];
    const _2dPoint& b = region[i + 1];
    _2dVector t = b - a;
    // The length is taken before Normalize changes t, because it bounds the side's parameter range
    // [0, len].
    const double len = t.GetLength();
    if (!t.Normalize(1e-9)) continue;
    auto dist = [&](const _2dPoint& x) { return std::fabs((x - a).Cross(t)); };
    if (dist(wall.GetStartPoint()) > kJoinTolerance || dist(wall.GetEndPoint()) > kJoinTolerance) continue;
    const double s0 = (wall.GetStartPoint() - a).Dot(t), s1 = (wall.GetEndPoint() - a).Dot(t);
    if (Overlap(std::min(s0, s1), std::max(s0, s1), 0.0, len) > kMinJointLength) return true;
  }
  return false;
}

// Requires the same points in the same order and starting point. A rotated copy of a loop counts
// as a different region.
bool SameRegion(const std::vector<_2dPoint>& a, const std::vector<_2dPoint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// Returns the first unit listing the board, or a null pointer when no unit does.
UnitPtr UnitOf(const std::vector<UnitPtr>& units, const Board* board) {
  for (const UnitPtr& unit : units)
    for (const StructureComponentPtr& c : unit->GetComponents())
      if (c.get() == board) return unit;
  return UnitPtr();
}

// Kind-0 boards with a plan base line become walls, and their lines yield the regions. Each region
// becomes a cell whose units, and when unset its water level, come from the kind-1 and kind-2
// slabs inside it and the walls along its sides.
void BuildCells(const std::vector<BoardGeom>& geoms, const std::vector<UnitPtr>& units, double depth,
                std::vector<TankCellPtr>& cells) {
  std::vector<_2dLine> lines;
  std::vector<std::pair<const BoardGeom*, _2dLine>> walls;
  for (const BoardGeom& g : geoms) {
    _2dLine line;
    if (g.board->GetKind() == 0 && PlanBaseLine(g, line)) {
      lines.push_back(line);
      walls.emplace_back(&g, line);
    }
  }
  // With no wall lines there are no regions, so every existing cell is dropped at the end.
  const PointLoops regions = lines.empty() ? PointLoops() : g_PolygonAlgorithm.FindRegions(lines);

  // The slabs' plans, once for all regions.
  struct SlabInPlan {
    const BoardGeom* g;
    _2dPoint inside;
  };
  std::vector<SlabInPlan> slabs;
  if (!regions.empty()) {
    for (const BoardGeom& g : geoms) {
      const int kind = g.board->GetKind();
      if (kind != 1 && kind != 2) continue;
      BgPolygon plan;
      _2dPoint inside;
      if (SlabPlan(g, plan, inside)) slabs.push_back({&g, inside});
    }
  }

  std::vector<TankCellPtr> result;
  for (const PointLoop& region : regions) {
    TankCellPtr cell;
    // Reusing the cell with the identical region keeps its water level if one was set. When
    // several cells match, the last one wins.
    for (const TankCellPtr& old : cells)
      if (SameRegion(old->GetRegion(), region)) cell = old;
    if (!cell) {
      cell.reset(new TankCell);
      StructureAccess::Region(*cell) = region;
    }
    const BgPolygon area = ToPolygon(std::vector<_2dPoint>(region.begin(), region.end()));

    std::vector<UnitPtr> cellUnits;
    auto addUnit = [&](const Board* board) {
      UnitPtr unit = UnitOf(units, board);
      if (unit && std::find(cellUnits.begin(), cellUnits.end(), unit) == cellUnits.end()) cellUnits.push_back(unit);
    };
    bool haveBottom = false, haveTop = false, haveWalls = false;
    double bottom = 0.0, top = 0.0;
    for (const SlabInPlan& slab : slabs) {
      const BoardGeom& g = *slab.g;
      const int kind = g.board->GetKind();
      const _2dPoint& inside = slab.inside;
      // A slab belongs to the region only when its inside point lies within the region polygon.
      if (!bg::within(BgPoint(inside.x, inside.y), area)) continue;
      addUnit(g.board.get());
      if (kind == 1) {
        const double z = FaceZ(g, inside, true);
        // The bottom is the highest top face of kind-1 slabs, and the top is the lowest bottom
        // face of kind-2 slabs, so together they bound the clear space.
        bottom = haveBottom ? std::max(bottom, z) : z;
        haveBottom = true;
      } else {
        const double z = FaceZ(g, inside, false);
        top = haveTop ? std::min(top, z) : z;
        haveTop = true;
      }
    }
    double wallLow = 0.0, wallHigh = 0.0;
    for (const auto& w : walls) {
      if (!SegmentOnRegionSide(w.second, region)) continue;
      addUnit(w.first->board.get());
      // The walls' z range is taken from their edges' start points.
      for (const auto& e : w.first->edges) {
        wallLow = haveWalls ? std::min(wallLow, e.first.z) : e.first.z;
        wallHigh = haveWalls ? std::max(wallHigh, e.first.z) : e.first.z;
        haveWalls = true;
      }
    }
    StructureAccess::CellUnits(*cell) = cellUnits;

    if (!cell->IsWaterLevelSet()) {
      double level = depth;
      // A negative depth asks for the fill height to be derived. For example, a bottom of 0.3 and
      // a top of 2.8 give 2.5. Without slabs the wall z range stands in, and with neither slabs
      // nor walls the level is 0.
      if (depth < 0.0) {
        const double base = haveBottom ? bottom : wallLow;
        const double surface = haveTop ? top : wallHigh;
        level = (haveBottom || haveWalls) ? std::max(0.0, surface - base) : 0.0;
      }
      StructureAccess::Level(*cell) = level;
    }
    result.push_back(cell);
  }
  // Existing cells whose region no longer appears are discarded.
  cells = std::move(result);
}

}  // namespace

// ---------------------------------------------------------------------------

const Structure::Topology& Structure::EnsureTopology() const {
  // Every query checks that the geometry is what the topology was found
  // for; the key is built in a buffer kept between calls, so the check
  // allocates nothing.
  if (m_topologyFrozen > 0 && m_topology && m_topology->components == m_components.size()) return *m_topology;
  // The buffer is thread_local, so concurrent calls on different threads do not share it.
  thread_local std::vector<std::uint64_t> key;
  key.clear();
  for (const StructureComponentPtr& c : m_components) AppendGeometryKey(c.get(), key);
  // An identical key means unchanged geometry, so the existing topology is returned without
  // rebuilding.
  if (m_topology && m_topology->key == key) return *m_topology;

  auto topo = std::make_unique<Topology>();
  topo->key = key;
  topo->components = m_components.size();

  std::vector<BoardGeom> geoms;
  for (std::size_t i = 0; i < m_components.size(); ++i) {
    BoardPtr board = boost::dynamic_pointer_cast<Board>(m_components[i]);
    if (!board) continue;
    BoardGeom g;
    g.board = board;
    // position is the index in m_components, not in geoms, because non-boards are skipped here.
    g.position = static_cast<int>(i);
    g.frame = FrameOf(*board);
    board->GetLocalOutline(g.local);
    for (const BoardEdge& e : board->GetEdges())
      g.edges.emplace_back(g.frame.ToWorld(e.GetStartPoint()), g.frame.ToWorld(e.GetEndPoint()));
    topo->positions[board.get()] = g.position;
    // Creates an empty list, so every board is found by the neighbour queries even without
    // neighbours.
    topo->neighbours[board.get()];
    geoms.push_back(std::move(g));
  }

  // Joints by their pair of boards, to be kept with their haunches.
  std::map<std::pair<const Board*, const Board*>, BoardJointPtr> known;
  // Each joint is indexed under both orders, so it is found whichever of its boards comes first in
  // a candidate pair.
  for (const BoardJointPtr& j : m_joints)
    if (j->m_first && j->m_second) {
      known[{j->m_first.get(), j->m_second.get()}] = j;
      known[{j->m_second.get(), j->m_first.get()}] = j;
    }

  std::vector<BoardJointPtr> joints;
  for (const auto& [i, k] : CandidatePairs(geoms)) {
    {
      const BoardGeom& ga = geoms[i];
      const BoardGeom& gb = geoms[k];
      const PairResult r = FindContact(ga, gb);
      if (!r.adjoin) continue;
      // Contacts store component positions; lines are stored under both orders of the board pair.
      topo->contacts.push_back({ga.position, gb.position, r.line});
      topo->lines[{ga.board.get(), gb.board.get()}] = r.line;
      topo->lines[{gb.board.get(), ga.board.get()}] = r.line;
      for (const auto& e : r.entries) {
        AddNeighbour(topo->neighbours[ga.board.get()], gb.board, e.first, e.second);
        AddNeighbour(topo->neighbours[gb.board.get()], ga.board, e.second, e.first);
      }
      BoardJointPtr joint;
      auto it = known.find({ga.board.get(), gb.board.get()});
      // An existing joint object is reused and its boards reset to the current order. Its line is
      // updated in place if it has one, otherwise a new line is created.
      if (it != known.end()) joint = it->second;
      else joint.reset(new BoardJoint);
      joint->m_first = ga.board;
      joint->m_second = gb.board;
      if (joint->m_line) joint->m_line->SetLine(r.line);
      else joint->m_line.reset(new JointLine(r.line));
      joints.push_back(joint);
    }
  }
  // The neighbour lists in component order of the neighbours.
  for (auto& entry : topo->neighbours) {
    // The sort is stable, so several entries for one neighbour keep the order in which their edges
    // were found.
    std::stable_sort(entry.second.begin(), entry.second.end(), [&](const NeighbourEntry& x, const NeighbourEntry& y) {
      return topo->positions[x.board.get()] < topo->positions[y.board.get()];
    });
  }
  // Joints whose boards no longer adjoin are dropped here, because only joints found in this pass
  // are kept.
  m_joints = std::move(joints);
  for (const BoardJointPtr& j : m_joints) {
    if (j->m_first) topo->jointsOf[j->m_first.get()].push_back(j);
    // A joint whose two ends are the same board is listed once for it.
    if (j->m_second && j->m_second != j->m_first) topo->jointsOf[j->m_second.get()].push_back(j);
  }

  std::vector<UnitPtr> units;
  for (const UnitPtr& unit : m_units)
    if (unit->GetComponentCount() > 0) units.push_back(unit);
  // Only units with at least one component take part in building the cells.
  BuildCells(geoms, units, m_waterDepth, m_cells);

  // The topology is replaced only after everything is built. Until then, m_topology still holds
  // the previous result.
  m_topology = std::move(topo);
  return *m_topology;
}

// Builds the topology first, then raises the counter. While it is above zero, EnsureTopology skips
// the key check as long as the component count is unchanged.
Structure::TopologyFreeze::TopologyFreeze(const Structure& structure) : m_structure(structure) {
  m_structure.EnsureTopology();
  ++m_structure.m_topologyFrozen;
}

Structure::TopologyFreeze::~TopologyFreeze() { --m_structure.m_topologyFrozen; }

// ---------------------------------------------------------------------------
// Queries on the topology

void Structure::GetNeighbourBoards(const BoardPtr& board, std::vector<BoardPtr>& boards, std::vector<int>& ownEdges,
                                   std::vector<int>& otherEdges) const {
  boards.clear();
  ownEdges.clear();
  otherEdges.clear();
  const Topology& topo = EnsureTopology();
  auto it = topo.neighbours.find(board.get());
  // The lookup runs before the null check; a null board or an unknown board returns the cleared
  // outputs.
  if (!board || it == topo.neighbours.end()) return;
  for (const NeighbourEntry& e : it->second) {
    boards.push_back(e.board);
    ownEdges.push_back(e.ownEdge);
    otherEdges.push_back(e.otherEdge);
  }
}

void Structure::GetBoardsOnEdge(const BoardPtr& board, int edgeIndex, std::vector<BoardPtr>& boards,
                                std::vector<int>& edges) const {
  boards.clear();
  edges.clear();
  const Topology& topo = EnsureTopology();
  auto it = topo.neighbours.find(board.get());
  // A negative edge index returns nothing, so contact entries without an own edge (−1) are never
  // listed here.
  if (!board || edgeIndex < 0 || it == topo.neighbours.end()) return;
  for (const NeighbourEntry& e : it->second) {
    if (e.ownEdge != edgeIndex) continue;
    boards.push_back(e.board);
    edges.push_back(e.otherEdge);
  }
}

bool Structure::GetIntersectionLine(const BoardPtr& a, const BoardPtr& b, _3dLine& line) const {
  const Topology& topo = EnsureTopology();
  auto it = topo.lines.find({a.get(), b.get()});
  // Lines are stored under both orders, so the order of a and b does not matter.
  if (!a || !b || it == topo.lines.end()) return false;
  line = it->second;
  return true;
}

std::vector<BoardPtr> Structure::GetAdjoiningBoards(const BoardPtr& board) const {
  std::vector<BoardPtr> result;
  const Topology& topo = EnsureTopology();
  auto it = topo.neighbours.find(board.get());
  if (!board || it == topo.neighbours.end()) return result;
  // Each neighbour appears once, in the order of its first entry.
  for (const NeighbourEntry& e : it->second)
    if (std::find(result.begin(), result.end(), e.board) == result.end()) result.push_back(e.board);
  return result;
}

// Uses only geometry, not the topology. Points of b within kJoinTolerance of a's plane count on
// neither side, so a board that merely touches the plane returns false.
bool Structure::SpansBothSides(const BoardPtr& a, const BoardPtr& b) const {
  if (!a || !b) return false;
  const PlaneFrame frame = FrameOf(*a);
  if (!frame.valid) return false;
  bool above = false, below = false;
  for (const _3dPoint& p : b->GetOutlinePoints()) {
    const double h = frame.Height(p);
    if (h > kJoinTolerance) above = true;
    if (h < -kJoinTolerance) below = true;
  }
  return above && below;
}

std::vector<BoardPtr> Structure::GetSlabWalls(const std::vector<BoardPtr>& slabs,
                                              const std::vector<BoardPtr>& walls) const {
  const Topology& topo = EnsureTopology();
  std::vector<BoardPtr> result;
  for (const BoardPtr& wall : walls) {
    if (!wall) continue;
    for (const BoardPtr& slab : slabs) {
      // A wall is kept if it has a contact line with any listed slab. It is added at most once per
      // occurrence in walls, in the order of walls.
      if (slab && topo.lines.count({wall.get(), slab.get()})) {
        result.push_back(wall);
        break;
      }
    }
  }
  return result;
}

void Structure::GetOutlineLists(std::vector<std::vector<unsigned char>>& flags,
                                std::vector<std::vector<_3dPoint>>& outlines,
                                std::vector<std::vector<_3dPoint>>& frames,
                                std::vector<std::vector<_3dLine>>& lines) const {
  const Topology& topo = EnsureTopology();
  const std::size_t n = m_components.size();
  // Matrices are n by n over all components. Rows for non-boards keep empty outlines and frames
  // and zero flags.
  flags.assign(n, std::vector<unsigned char>(n, 0));
  lines.assign(n, std::vector<_3dLine>(n));
  outlines.assign(n, {});
  frames.assign(n, {});
  for (std::size_t i = 0; i < n; ++i) {
    if (const Board* b = dynamic_cast<const Board*>(m_components[i].get())) {
      outlines[i] = b->GetOutlinePoints();
      // A frame is given as three points: the origin, origin plus the x axis, and origin plus the
      // y axis.
      frames[i] = {b->GetOrigin(), b->GetOrigin() + b->GetXAxis(), b->GetOrigin() + b->GetYAxis()};
    }
  }
  for (const BoardContact& c : topo.contacts) {
    const auto a = static_cast<std::size_t>(c.a), b = static_cast<std::size_t>(c.b);
    // Contacts fill both triangles of the matrix, making it symmetric.
    flags[a][b] = flags[b][a] = 1;
    lines[a][b] = lines[b][a] = c.line;
  }
}

void Structure::GetContactLines(std::vector<std::pair<int, int>>& pairs, std::vector<_3dLine>& lines) const {
  const Topology& topo = EnsureTopology();
  std::vector<const BoardContact*> sorted;
  sorted.reserve(topo.contacts.size());
  for (const BoardContact& c : topo.contacts) sorted.push_back(&c);
  // A later contact of the same pair overwrites an earlier one in the tables.
  std::stable_sort(sorted.begin(), sorted.end(), [](const BoardContact* x, const BoardContact* y) {
    return std::pair(x->a, x->b) < std::pair(y->a, y->b);
  });
  pairs.clear();
  lines.clear();
  for (const BoardContact* c : sorted) {
    // Equal pairs sit next to each other after sorting, so only the last line of each pair
    // survives.
    if (!pairs.empty() && pairs.back() == std::pair(c->a, c->b)) {
      lines.back() = c->line;
      continue;
    }
    pairs.emplace_back(c->a, c->b);
    lines.push_back(c->line);
  }
}

std::vector<std::vector<BoardJointPtr>> Structure::GetJointGroups() const {
  EnsureTopology();
  struct Member {
    BoardJointPtr joint;
    _2dPoint plan;
    double low;
  };
  std::vector<std::vector<Member>> groups;
  for (const BoardJointPtr& j : m_joints) {
    // Only joints between two kind-0 boards qualify.
    if (!j->m_first || !j->m_second || j->m_first->GetKind() != 0 || j->m_second->GetKind() != 0) continue;
    const _3dLine line = j->GetLine();
    const _3dPoint& s = line.GetStartPoint();
    const _3dPoint& e = line.GetEndPoint();
    // The line must be vertical: its plan length is within kJoinTolerance and its height exceeds
    // kMinJointLength.
    if (std::hypot(e.x - s.x, e.y - s.y) > kJoinTolerance || std::fabs(e.z - s.z) <= kMinJointLength) continue;
    const Member m{j, _2dPoint(s.x, s.y), std::min(s.z, e.z)};
    auto it = std::find_if(groups.begin(), groups.end(), [&](const std::vector<Member>& g) {
      // A joint joins the first group whose first member lies within kJoinTolerance in plan. For
      // example, three walls stacked at one corner form one group.
      return std::hypot(g.front().plan.x - m.plan.x, g.front().plan.y - m.plan.y) <= kJoinTolerance;
    });
    if (it == groups.end()) groups.push_back({m});
    else it->push_back(m);
  }
  std::vector<std::vector<BoardJointPtr>> result;
  for (auto& g : groups) {
    if (g.size() < 2) continue;
    // Groups with at least two joints are ordered bottom-up by the lower end of each joint's line.
    std::stable_sort(g.begin(), g.end(), [](const Member& x, const Member& y) { return x.low < y.low; });
    std::vector<BoardJointPtr> joints;
    for (const Member& m : g) joints.push_back(m.joint);
    result.push_back(std::move(joints));
  }
  return result;
}
