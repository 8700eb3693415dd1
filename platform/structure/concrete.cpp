// The concrete of a tank as it is cast (see concrete.h).
#include "platform/structure/concrete.h"
#include "platform/structure/internal.h"
#include "platform/kernel/rings_apart.h"

// Boost.Geometry's rescaling policy trips GCC's flow analysis in its own
// headers; the value it warns about is always set before use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <boost/geometry.hpp>
#include <boost/geometry/algorithms/point_on_surface.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "platform/kernel/region_union.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <unordered_map>

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;
using BgMulti = bg::model::multi_polygon<BgPolygon>;

// Pieces of a region smaller than this (mm²) are round-off of the
// geometry operations, not concrete.
constexpr double kSliverArea = 1.0;
// Sides of the polygon that stands for a circular opening in the areas
// (of the circle's own area, see CirclePolygon).
constexpr int kCircleSides = 128;

bool Parallel(const _3dVector& a, const _3dVector& b) {
  _3dVector x = a, y = b;
  if (!x.Normalize(1e-9) || !y.Normalize(1e-9)) return false;
  return x.CrossProduct(y).GetLength() < 1e-6;
}

double Dot(const _3dVector& a, const _3dVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// How far the wall reaches beyond its reference plane in world direction
// `towards` (a unit vector): its face offset on that side, measured along
// `towards`.
double FaceReach(const Board& wall, const _3dVector& towards) {
  _3dVector n = wall.GetNormal();
  if (!n.Normalize(1e-9)) return 0.0;
  const double c = Dot(n, towards);
  if (std::fabs(c) < 0.1) return 0.0;
  return (c > 0.0 ? wall.GetUpperOffset() : wall.GetLowerOffset()) / std::fabs(c);
}

// The outward unit vector of a board's edge in world coordinates (away from
// the board, in its plane).
_3dVector Outward(const Board& board, int edge) {
  _3dVector d = board.GetEdgeDirection(edge);
  return _3dVector(-d.x, -d.y, -d.z);
}

// Per edge of a slab: how far the slab's material reaches outside the edge
// in the model (0 for an edge inside the tank or without a wall on it), and
// whether the edge carries an overhang.
struct SlabEdgeReach {
  double wall = 0.0;      // to the outer face of the wall on the edge
  double overhang = 0.0;  // the overhang beyond that face
  bool hasOverhang = false;
};

// Whether the wall runs on past the slab's far face (below a bottom slab's
// underside, above a top slab's upper face): the wall between two floors at
// different levels, which the higher floor's slab meets from the side.
bool WallPassesSlab(const Board& wall, const Board& slab) {
  constexpr double kPast = 1.0;  // mm
  const _3dVector up(0, 0, 1), down(0, 0, -1);
  const double mid = slab.LocalToWorld(_2dPoint(0, 0)).z;
  double zmin = std::numeric_limits<double>::infinity(), zmax = -zmin;
  for (const _3dPoint& p : wall.GetOutlinePoints()) {
    zmin = std::min(zmin, p.z);
    zmax = std::max(zmax, p.z);
  }
  if (!(zmin <= zmax)) return false;
  if (slab.GetKind() == 1) return zmin < mid - FaceReach(slab, down) - kPast;
  if (slab.GetKind() == 2) return zmax > mid + FaceReach(slab, up) + kPast;
  return false;
}

std::vector<SlabEdgeReach> SlabReaches(const BoardPtr& slab, Tank& tank) {
  std::vector<SlabEdgeReach> reach(slab->GetEdges().size());
  for (std::size_t i = 0; i < reach.size(); ++i) {
    std::vector<BoardPtr> others;
    std::vector<int> otherEdges;
    tank.GetBoardsOnEdge(slab, static_cast<int>(i), others, otherEdges);
    bool inside = false, butts = false;
    double m = 0.0, face = 0.0;
    const _3dVector out = Outward(*slab, static_cast<int>(i));
    for (const BoardPtr& other : others) {
      if (!other || other == slab) continue;
      if (other->GetKind() == slab->GetKind() && Parallel(other->GetNormal(), slab->GetNormal())) inside = true;
      if (other->GetKind() != 0) continue;
      m = std::max(m, FaceReach(*other, out));
      // A wall that runs on past the slab is cast through the slab's level:
      // the slab stops at the wall's near face, the wall's concrete counted
      // once, with the wall.
      if (WallPassesSlab(*other, *slab)) {
        butts = true;
        face = std::max(face, FaceReach(*other, _3dVector(-out.x, -out.y, -out.z)));
      }
    }
    double len = 0.0;
    const bool overhang = slab->GetEdges()[i].GetOverhang(len) && std::fabs(len) >= g_ZeroTolerance;
    if (inside && !overhang) continue;
    if (butts && !overhang) {
      reach[i].wall = -face;
      continue;
    }
    reach[i].wall = m;
    reach[i].hasOverhang = overhang;
    reach[i].overhang = overhang ? len : 0.0;
  }
  return reach;
}

// --- Plan regions through Boost.Geometry ---------------------------------------

// Plan coordinates on a grid of a micrometre, so that the sides two slabs
// share meet exactly in the unions.
double Snap(double v) { return std::round(v * 1000.0) / 1000.0; }

BgPolygon ToPolygon(const std::vector<_2dPoint>& ring) {
  BgPolygon poly;
  for (const _2dPoint& p : ring) bg::append(poly.outer(), BgPoint(Snap(p.x), Snap(p.y)));
  bg::correct(poly);
  return poly;
}

BgMulti ToMulti(const std::vector<_2dPoint>& ring) {
  BgMulti m;
  if (ring.size() >= 3) m.push_back(ToPolygon(ring));
  return m;
}

using kernel_regions::UnionAll;

// The region without its slivers.
BgMulti WithoutSlivers(const BgMulti& m) {
  BgMulti out;
  for (const BgPolygon& p : m)
    if (bg::area(p) > kSliverArea) out.push_back(p);
  return out;
}

std::vector<_2dPoint> FromRing(const bg::model::ring<BgPoint>& ring) {
  std::vector<_2dPoint> out;
  for (const BgPoint& p : ring) {
    const _2dPoint q(p.x(), p.y());
    if (out.empty() || !(out.back() == q)) out.push_back(q);
  }
  while (out.size() > 1 && out.front() == out.back()) out.pop_back();
  return out;
}

std::vector<PlanRegion> ToRegions(const BgMulti& m) {
  std::vector<PlanRegion> out;
  for (const BgPolygon& p : m) {
    PlanRegion r;
    r.outer = FromRing(p.outer());
    if (r.outer.size() < 3) continue;
    for (const auto& inner : p.inners()) {
      std::vector<_2dPoint> hole = FromRing(inner);
      if (hole.size() >= 3) r.holes.push_back(std::move(hole));
    }
    out.push_back(std::move(r));
  }
  return out;
}

double RegionsArea(const std::vector<PlanRegion>& regions) {
  double a = 0.0;
  for (const PlanRegion& r : regions) {
    BgPolygon p = ToPolygon(r.outer);
    for (const auto& hole : r.holes) {
      BgPolygon h = ToPolygon(hole);
      p.inners().push_back(h.outer());
    }
    bg::correct(p);
    a += bg::area(p);
  }
  return a;
}

// Openings in a face from which on their areas are taken away without a
// polygon operation, when they lie apart inside a convex face (fewer are
// cut out as polygons, as they always were).
constexpr std::size_t kManyRings = 16;

// A polygon of the circle's own area (its corners just outside the circle).
std::vector<_2dPoint> CirclePolygon(const _2dPoint& c, double r) {
  const double step = 2.0 * g_Pi / kCircleSides;
  const double R = r * std::sqrt(step / std::sin(step));
  std::vector<_2dPoint> pts;
  for (int i = 0; i < kCircleSides; ++i) pts.emplace_back(c.x + R * std::cos(i * step), c.y + R * std::sin(i * step));
  return pts;
}

// The board's face (its outline, board-local) less its openings and
// notches, mm².  Opening kinds the model does not know take nothing away.
// Many openings apart from one another inside a convex face take away their
// own areas; otherwise they are joined first and taken away at once (taken
// away one by one, each would cost the whole face cut so far).
double FaceArea(const Board& board, const std::vector<_2dPoint>& outline) {
  if (outline.size() < 3) return 0.0;
  std::vector<std::vector<_2dPoint>> rings;
  for (const HolePtr& hole : board.GetHoles()) {
    if (!hole) continue;
    std::vector<_2dPoint> ring;
    if (auto* c = dynamic_cast<const CircleHole*>(hole.get())) {
      if (!(c->GetRadius() > 0)) continue;
      ring = CirclePolygon(c->GetCenter(), c->GetRadius());
    } else if (auto* r = dynamic_cast<const RectangleHole*>(hole.get())) {
      ring = r->GetCorners();
      if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    } else if (auto* n = dynamic_cast<const Notch*>(hole.get())) {
      for (const _3dPoint& p : n->GetOutline()) ring.push_back(board.WorldToLocal(p));
      if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    } else {
      continue;
    }
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  }
  const BgMulti face = ToMulti(outline);
  if (rings.empty()) return bg::area(face);
  if (rings.size() > kManyRings && kernel_rings::RingsApartInside(outline, rings, 1e-3)) {
    double area = std::fabs(kernel_rings::TwiceArea(outline));
    for (const auto& ring : rings) area -= std::fabs(kernel_rings::TwiceArea(ring));
    return area / 2.0;
  }
  std::vector<BgMulti> cuts;
  cuts.reserve(rings.size());
  for (const auto& ring : rings) cuts.push_back(ToMulti(ring));
  BgMulti rest;
  bg::difference(face, UnionAll(std::move(cuts)), rest);
  return bg::area(rest);
}

// Safe face area: an outline or opening the geometry library cannot handle
// falls back to the outline's area less the openings' own areas.
double SafeFaceArea(const Board& board, const std::vector<_2dPoint>& outline) {
  try {
    return FaceArea(board, outline);
  } catch (const std::exception&) {
    double a = 0.0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const _2dPoint& p = outline[i];
      const _2dPoint& q = outline[(i + 1) % outline.size()];
      a += p.x * q.y - q.x * p.y;
    }
    a = std::fabs(a) / 2;
    for (const HolePtr& h : board.GetHoles())
      if (h) a -= h->GetArea();
    return std::max(a, 0.0);
  }
}

bool IsLevel(const Board& board) {
  _3dVector n = board.GetNormal();
  return n.Normalize(1e-9) && std::fabs(n.z) > 1.0 - 1e-6;
}

// The board's outline with the edges moved out by `grow`, in plan.
std::vector<_2dPoint> PlanOutline(const Board& board, const std::vector<double>& grow) {
  std::vector<_2dPoint> local;
  board.GetLocalOutline(local);
  std::vector<_2dPoint> out;
  for (const _2dPoint& q : GrowPolygonEdges(local, grow)) {
    const _3dPoint w = board.LocalToWorld(q);
    out.emplace_back(w.x, w.y);
  }
  return out;
}

// The strip outside an overhanging edge, in plan: as wide as the overhang
// and the wall beyond the edge, carried over the corner square where the
// next edge reaches out too, and back over the corner where the edge before
// reaches out with the slab itself.
std::vector<_2dPoint> OverhangStrip(const Board& slab, std::size_t i, const std::vector<SlabEdgeReach>& reach) {
  const auto& edges = slab.GetEdges();
  const auto width = [&](std::size_t k) {
    return reach[k].hasOverhang ? reach[k].overhang + reach[k].wall : reach[k].wall;
  };
  const _3dPoint s3 = slab.LocalToWorld(edges[i].GetStartPoint());
  const _3dPoint e3 = slab.LocalToWorld(edges[i].GetEndPoint());
  const _2dPoint s(s3.x, s3.y), e(e3.x, e3.y);
  _2dVector along(e.x - s.x, e.y - s.y);
  if (!along.Normalize(1e-9)) return {};
  // Outwards: away from the slab across the edge; the edge direction turned
  // clockwise when the slab gives no direction across it.
  const _3dVector d3 = slab.GetEdgeDirection(static_cast<int>(i));
  _2dVector out(-d3.x, -d3.y);
  if (!out.Normalize(0.1)) out = _2dVector(along.y, -along.x);
  const double len = width(i);
  const std::size_t n = edges.size();
  const std::size_t next = (i + 1) % n, before = (i + n - 1) % n;
  const double atEnd = next != i ? width(next) : 0.0;
  const double atStart = before != i && !reach[before].hasOverhang ? reach[before].wall : 0.0;
  const _2dPoint e1 = e + along * atEnd, s1 = s - along * atStart;
  return {s1, e1, e1 + out * len, s1 + out * len};
}

// The overhang of the level slabs of one kind: each overhanging edge's part
// of the plan outline moved out to the overhang's edge, less the slabs' own
// concrete and the parts of the edges before.  With `areas`, also the base
// and outer-face areas of the slabs, mm².
void BuildOverhangs(const std::vector<std::size_t>& slabs, Tank& tank, TankConcrete& out, double* base,
                    double* outer) {
  std::vector<std::vector<SlabEdgeReach>> reaches;
  std::vector<BgMulti> own, full, faces;
  bool anyOverhang = false;
  for (std::size_t index : slabs) {
    const BoardConcrete& bc = out.boards[index];
    const Board& slab = *bc.board;
    std::vector<SlabEdgeReach> reach = SlabReaches(bc.board, tank);
    std::vector<double> toEdge(reach.size()), toFace(reach.size());
    for (std::size_t i = 0; i < reach.size(); ++i) {
      toFace[i] = reach[i].wall;
      toEdge[i] = reach[i].wall + reach[i].overhang;
      anyOverhang = anyOverhang || reach[i].hasOverhang;
    }
    own.push_back(ToMulti(PlanOutline(slab, bc.grow)));
    full.push_back(ToMulti(PlanOutline(slab, toEdge)));
    faces.push_back(ToMulti(PlanOutline(slab, toFace)));
    reaches.push_back(std::move(reach));
  }
  const std::vector<BgMulti> fullBySlab = full;
  // Each bottom slab's share of the base: its plan to the overhang's edge,
  // less what the slabs before it took.
  if (base) {
    BgMulti before, beforeFaces;
    for (std::size_t k = 0; k < slabs.size(); ++k) {
      BgMulti mine, more, mineFaces, moreFaces;
      bg::difference(fullBySlab[k], before, mine);
      bg::difference(faces[k], beforeFaces, mineFaces);
      out.boards[slabs[k]].baseArea = bg::area(mine) * 1e-6;
      out.boards[slabs[k]].outerFaceArea = bg::area(mineFaces) * 1e-6;
      bg::union_(before, fullBySlab[k], more);
      before.swap(more);
      bg::union_(beforeFaces, faces[k], moreFaces);
      beforeFaces.swap(moreFaces);
    }
  }
  const BgMulti region = UnionAll(std::move(full));
  if (base) *base = bg::area(region);
  if (outer) *outer = bg::area(UnionAll(std::move(faces)));
  if (!anyOverhang) return;
  BgMulti taken = UnionAll(std::move(own));
  for (std::size_t k = 0; k < slabs.size(); ++k) {
    BoardConcrete& bc = out.boards[slabs[k]];
    const std::vector<SlabEdgeReach>& reach = reaches[k];
    for (std::size_t i = 0; i < reach.size(); ++i) {
      if (!reach[i].hasOverhang) continue;
      const std::vector<_2dPoint> strip = OverhangStrip(*bc.board, i, reach);
      if (strip.size() < 3) continue;
      BgMulti inside, piece;
      bg::intersection(ToMulti(strip), region, inside);
      bg::difference(inside, taken, piece);
      piece = WithoutSlivers(piece);
      if (piece.empty()) continue;
      BgMulti more;
      bg::union_(taken, piece, more);
      taken.swap(more);
      bc.overhang.push_back({static_cast<int>(i), ToRegions(piece)});
    }
  }
  // What the strips leave at odd corners goes to the slab it lies by.
  BgMulti left;
  bg::difference(region, taken, left);
  for (const BgPolygon& p : WithoutSlivers(left)) {
    BgPoint at;
    bg::point_on_surface(p, at);
    std::size_t owner = 0;
    for (std::size_t k = 0; k < slabs.size(); ++k)
      if (bg::covered_by(at, fullBySlab[k])) {
        owner = k;
        break;
      }
    BgMulti one;
    one.push_back(p);
    out.boards[slabs[owner]].overhang.push_back({-1, ToRegions(one)});
  }
}

// The same without the geometry library's operations, for plans it cannot
// take: the strips as they are and the areas of the slabs and strips summed.
void BuildOverhangsPlainly(const std::vector<std::size_t>& slabs, Tank& tank, TankConcrete& out, double* base,
                           double* outer) {
  double b = 0.0, o = 0.0;
  for (std::size_t index : slabs) {
    BoardConcrete& bc = out.boards[index];
    bc.overhang.clear();
    const std::vector<SlabEdgeReach> reach = SlabReaches(bc.board, tank);
    std::vector<double> toEdge(reach.size()), toFace(reach.size());
    for (std::size_t i = 0; i < reach.size(); ++i) {
      toFace[i] = reach[i].wall;
      toEdge[i] = reach[i].wall + reach[i].overhang;
    }
    const double area = RegionsArea({PlanRegion{PlanOutline(*bc.board, toEdge), {}}});
    const double faceArea = RegionsArea({PlanRegion{PlanOutline(*bc.board, toFace), {}}});
    if (base) {
      bc.baseArea = area * 1e-6;
      bc.outerFaceArea = faceArea * 1e-6;
    }
    b += area;
    o += faceArea;
    for (std::size_t i = 0; i < reach.size(); ++i)
      if (reach[i].hasOverhang)
        bc.overhang.push_back({static_cast<int>(i), {PlanRegion{OverhangStrip(*bc.board, i, reach), {}}}});
  }
  if (base) *base = b;
  if (outer) *outer = o;
}

}  // namespace

const BoardConcrete* TankConcrete::Find(const Board* board) const {
  const auto it = index.find(board);
  return it == index.end() ? nullptr : &boards[it->second];
}

std::vector<_2dPoint> GrowPolygonEdges(const std::vector<_2dPoint>& pts, const std::vector<double>& grow) {
  const std::size_t n = pts.size();
  double area2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) area2 += pts[i].x * pts[(i + 1) % n].y - pts[(i + 1) % n].x * pts[i].y;
  const double turn = area2 >= 0.0 ? 1.0 : -1.0;  // outward is right of a counter-clockwise edge
  const auto dir = [&](std::size_t i) {
    _2dVector t = pts[(i + 1) % n] - pts[i];
    if (!t.Normalize(1e-9)) t = _2dVector(0, 0);
    return t;
  };
  const auto out = [&](std::size_t i) {
    const _2dVector t = dir(i);
    return _2dVector(t.y * turn, -t.x * turn);
  };
  std::vector<_2dPoint> result(n);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t a = (k + n - 1) % n, b = k;
    const double da = a < grow.size() ? grow[a] : 0.0, db = b < grow.size() ? grow[b] : 0.0;
    if (da == 0.0 && db == 0.0) {
      result[k] = pts[k];
      continue;
    }
    const _2dVector ta = dir(a), tb = dir(b);
    const _2dPoint pa = pts[k] + out(a) * da, pb = pts[k] + out(b) * db;
    const double cross = ta.x * tb.y - ta.y * tb.x;
    if (std::fabs(cross) < 1e-9) {
      result[k] = std::fabs(da) >= std::fabs(db) ? pa : pb;
      continue;
    }
    // pa + ta * u = pb + tb * v
    const _2dVector w = pb - pa;
    const double u = (w.x * tb.y - w.y * tb.x) / cross;
    result[k] = pa + ta * u;
  }
  return result;
}

namespace {

// The place of every component in the model's order.
using ModelOrder = std::unordered_map<const StructureComponent*, std::ptrdiff_t>;

ModelOrder OrderOf(const Tank& tank) {
  ModelOrder order;
  std::ptrdiff_t k = 0;
  for (const StructureComponentPtr& c : tank.GetComponents()) order.emplace(c.get(), k++);
  return order;
}

std::vector<double> EdgeGrow(const BoardPtr& board, Tank& tank, const ModelOrder& order) {
  std::vector<double> grow(board->GetEdges().size(), 0.0);
  if (board->GetKind() == 1 || board->GetKind() == 2) {
    const std::vector<SlabEdgeReach> reach = SlabReaches(board, tank);
    for (std::size_t i = 0; i < grow.size(); ++i)
      if (!reach[i].hasOverhang) grow[i] = reach[i].wall;
    return grow;
  }
  if (board->GetKind() != 0) return grow;
  const auto last = static_cast<std::ptrdiff_t>(order.size());
  const auto position = [&](const BoardPtr& b) {
    const auto it = order.find(b.get());
    return it == order.end() ? last : it->second;
  };
  for (std::size_t i = 0; i < grow.size(); ++i) {
    const _3dVector out = Outward(*board, static_cast<int>(i));
    const _3dVector in(-out.x, -out.y, -out.z);
    std::vector<BoardPtr> others;
    std::vector<int> otherEdges;
    tank.GetBoardsOnEdge(board, static_cast<int>(i), others, otherEdges);
    if (std::fabs(out.z) > 1e-6) {
      // The base or the top: the slabs the wall meets there.
      double cut = 0.0;
      for (const BoardPtr& other : others)
        if (other && other->GetKind() != 0 && Parallel(other->GetNormal(), _3dVector(0, 0, 1)))
          cut = std::max(cut, FaceReach(*other, in));
      grow[i] = -cut;
      continue;
    }
    std::vector<BoardPtr> inLine, across;
    bool acrossEnds = true;
    for (std::size_t k = 0; k < others.size(); ++k) {
      const BoardPtr& other = others[k];
      if (!other || other == board || other->GetKind() != 0) continue;
      if (Parallel(other->GetNormal(), board->GetNormal())) {
        inLine.push_back(other);
      } else {
        across.push_back(other);
        if (otherEdges[k] < 0) acrossEnds = false;  // a wall running on past the joint
      }
    }
    if (across.empty()) continue;
    const bool acrossContinues = across.size() >= 2 || !acrossEnds;
    auto first = [&](const std::vector<BoardPtr>& walls) {
      auto best = last;
      for (const BoardPtr& w : walls) best = std::min(best, static_cast<std::ptrdiff_t>(position(w)));
      return best;
    };
    std::vector<BoardPtr> mine = inLine;
    mine.push_back(board);
    bool carried = false, cut = false;
    if (inLine.empty() && !acrossContinues) {  // an outer corner
      carried = first(mine) < first(across);
      cut = !carried;
    } else if (inLine.empty()) {  // the wall that stops at a T
      cut = true;
    } else if (acrossContinues) {  // a cross: the first line runs through
      cut = first(across) < first(mine);
    }
    double reach = 0.0;
    for (const BoardPtr& other : across) reach = std::max(reach, FaceReach(*other, carried ? out : in));
    if (carried) grow[i] = reach;
    if (cut) grow[i] = -reach;
  }
  return grow;
}

// The length of the joint line the haunch runs along: at each end the line
// stops at the face of the boards crossing it there (an overhang haunch,
// outside the walls, runs on to their outer faces).
// A box about a board's concrete in world coordinates, grown by more than the
// tolerance a point on the board is allowed: a point the board holds lies in
// its box, so the boards whose box misses a point need no closer look.
struct BoardBox {
  BoardPtr board;
  _3dPoint lo, hi;
  bool bounded = false;
  bool Contains(const _3dPoint& p) const {
    return !bounded || (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z);
  }
};

std::vector<BoardBox> BoardBoxes(const Tank& tank) {
  std::vector<BoardBox> boxes;
  for (const BoardPtr& board : tank.GetBoards()) {
    BoardBox box;
    box.board = board;
    std::vector<_2dPoint> local;
    if (board) board->GetLocalOutline(local);
    const structure::PlaneFrame frame = board ? structure::FrameOf(*board) : structure::PlaneFrame();
    if (frame.valid && !local.empty()) {
      const double grow = 2.0 * structure::kJoinTolerance + 1.0;
      double x0 = local.front().x, x1 = x0, y0 = local.front().y, y1 = y0;
      for (const _2dPoint& q : local) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
      }
      const double h0 = -board->GetLowerOffset() - grow, h1 = board->GetUpperOffset() + grow;
      bool first = true;
      for (double x : {x0 - grow, x1 + grow})
        for (double y : {y0 - grow, y1 + grow})
          for (double h : {h0, h1}) {
            const _3dPoint c = frame.ToWorld(_2dPoint(x, y)) + frame.n * h;
            if (first) box.lo = box.hi = c;
            first = false;
            box.lo = _3dPoint(std::min(box.lo.x, c.x), std::min(box.lo.y, c.y), std::min(box.lo.z, c.z));
            box.hi = _3dPoint(std::max(box.hi.x, c.x), std::max(box.hi.y, c.y), std::max(box.hi.z, c.z));
          }
      box.lo = _3dPoint(box.lo.x - grow, box.lo.y - grow, box.lo.z - grow);
      box.hi = _3dPoint(box.hi.x + grow, box.hi.y + grow, box.hi.z + grow);
      box.bounded = std::isfinite(box.lo.x) && std::isfinite(box.lo.y) && std::isfinite(box.lo.z) &&
                    std::isfinite(box.hi.x) && std::isfinite(box.hi.y) && std::isfinite(box.hi.z);
    }
    boxes.push_back(box);
  }
  return boxes;
}

double HaunchLength(const std::vector<BoardBox>& boards, const BoardJoint& joint, bool outside) {
  const _3dLine line = joint.GetLine();
  const _3dPoint ends[2] = {line.GetStartPoint(), line.GetEndPoint()};
  _3dVector along = ends[1] - ends[0];
  double length = along.GetLength();
  if (!along.Normalize(1e-9)) return 0.0;
  for (int k = 0; k < 2; ++k) {
    const _3dVector inward = k == 0 ? along : _3dVector(-along.x, -along.y, -along.z);
    const _3dVector outward(-inward.x, -inward.y, -inward.z);
    const PointOnBoardTest onBoard(ends[k]);
    double reach = 0.0;
    for (const BoardBox& box : boards) {
      const BoardPtr& other = box.board;
      if (!other || other == joint.GetFirstBoard() || other == joint.GetSecondBoard() || !box.Contains(ends[k]) ||
          !onBoard(other))
        continue;
      _3dVector n = other->GetNormal();
      if (!n.Normalize(1e-9) || std::fabs(Dot(n, inward)) < 0.7) continue;
      reach = std::max(reach, FaceReach(*other, outside ? outward : inward));
    }
    length += outside ? reach : -reach;
  }
  return std::max(length, 0.0);
}

double HaunchVolume(const Ear& ear, double length) {
  const double l = ear.GetLength(), angle = ear.GetAngle();
  if (!(l > 0) || !(angle > 1e-6) || !(angle < g_Pi / 2 + 1e-9)) return 0.0;
  return 0.5 * l * (l / std::tan(angle)) * length * 1e-9;
}

// --- Haunches meeting at a corner ---------------------------------------------
//
// At a corner of three boards square to each other the haunches along their
// three joints meet: each runs to the faces of the boards across its ends,
// so the haunches of two joints share a wedge and all three a smaller one.
// In the corner's own coordinates (the distances dX, dY, dZ from the three
// boards' faces) the haunch of the joint of X and Y is
//   dY / legX + dX / legY ≤ 1   (legX its leg on X, legY its leg on Y),
// and the shared wedges are integrated over the distance from one face.

struct HaunchSolid {
  const Board* boards[2] = {nullptr, nullptr};
  double legs[2] = {0.0, 0.0};  // the leg on boards[i], mm
  _3dPoint ends[2];             // the joint line's end points
  _3dVector inward[2];          // into boards[i] from the joint, in its plane (zero: it does not end there)
  _3dVector normals[2];
};

bool Near(const _3dPoint& p, const _3dPoint& q) { return (p - q).GetLength() < 1.0; }

double DistanceToLine(const _3dPoint& p, const _3dPoint& a, const _3dVector& unit) {
  const _3dVector w = p - a;
  const double t = Dot(w, unit);
  return (w - unit * t).GetLength();
}

// The direction into the board from its edge on the joint line; zero when
// no edge of the board lies on the line.
_3dVector InwardAt(const Board& board, const _3dPoint& a, const _3dPoint& b) {
  _3dVector unit = b - a;
  if (!unit.Normalize(1e-9)) return _3dVector(0, 0, 0);
  const auto& edges = board.GetEdges();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const _3dPoint s = board.LocalToWorld(edges[i].GetStartPoint()), e = board.LocalToWorld(edges[i].GetEndPoint());
    if (DistanceToLine(s, a, unit) > 1.0 || DistanceToLine(e, a, unit) > 1.0 || (e - s).GetLength() < 1.0) continue;
    _3dVector d = board.GetEdgeDirection(static_cast<int>(i));
    if (d.Normalize(1e-9)) return d;
  }
  return _3dVector(0, 0, 0);
}

bool MakeHaunchSolid(const BoardJoint& joint, const Ear& ear, HaunchSolid& out) {
  const BoardPtr& a = joint.GetFirstBoard();
  const BoardPtr& b = joint.GetSecondBoard();
  const double l = ear.GetLength(), angle = ear.GetAngle();
  if (!a || !b || !(l > 0) || !(angle > 1e-6) || !(angle < g_Pi / 2 + 1e-9)) return false;
  const double t = l / std::tan(angle);
  const bool aSlab = a->GetKind() == 1 || a->GetKind() == 2, bSlab = b->GetKind() == 1 || b->GetKind() == 2;
  const _3dLine line = joint.GetLine();
  if (aSlab && b->GetKind() == 0) {
    out.legs[0] = t;
    out.legs[1] = l;
  } else if (bSlab && a->GetKind() == 0) {
    out.legs[0] = l;
    out.legs[1] = t;
  } else if (a->GetKind() == 0 && b->GetKind() == 0) {
    const bool aRole = a->GetLineMeasure(line) > b->GetLineMeasure(line);
    out.legs[0] = aRole ? t : l;
    out.legs[1] = aRole ? l : t;
  } else {
    return false;
  }
  out.boards[0] = a.get();
  out.boards[1] = b.get();
  out.ends[0] = line.GetStartPoint();
  out.ends[1] = line.GetEndPoint();
  for (int k = 0; k < 2; ++k) {
    const Board& board = k == 0 ? *a : *b;
    const Board& other = k == 0 ? *b : *a;
    out.inward[k] = InwardAt(board, out.ends[0], out.ends[1]);
    // A wall running on past a slab (between floors at two levels): the
    // haunch stands on the slab's side toward the cell, above a floor and
    // under a cover.
    if (out.inward[k].GetLength() < 0.5 && board.GetKind() == 0 && (other.GetKind() == 1 || other.GetKind() == 2))
      out.inward[k] = _3dVector(0, 0, other.GetKind() == 1 ? 1.0 : -1.0);
    out.normals[k] = board.GetNormal();
    if (out.inward[k].GetLength() < 0.5 || !out.normals[k].Normalize(1e-9)) return false;
  }
  return true;
}

int SideOf(const HaunchSolid& h, const Board* board) {
  return h.boards[0] == board ? 0 : h.boards[1] == board ? 1 : -1;
}

bool Square(const _3dVector& a, const _3dVector& b) { return std::fabs(Dot(a, b)) < 1e-3; }

// The corner two haunches share: the board X of both, their other boards Y
// and Z square to it and to each other, a common end of their joint lines,
// Y and Z rising from X on the same side, and each haunch running from the
// corner along X away from the other's board.  The corner point is `at`.
bool ShareCorner(const HaunchSolid& h1, const HaunchSolid& h2, const Board*& x, _3dPoint& at) {
  for (int i = 0; i < 2; ++i) {
    const int j = SideOf(h2, h1.boards[i]);
    if (j < 0 || h1.boards[1 - i] == h2.boards[1 - j]) continue;
    const _3dVector &nX = h1.normals[i], &nY = h1.normals[1 - i], &nZ = h2.normals[1 - j];
    if (!Square(nX, nY) || !Square(nX, nZ) || !Square(nY, nZ)) continue;
    if (Dot(h1.inward[1 - i], h2.inward[1 - j]) < 0.999) continue;
    for (int e1 = 0; e1 < 2; ++e1)
      for (int e2 = 0; e2 < 2; ++e2) {
        if (!Near(h1.ends[e1], h2.ends[e2])) continue;
        if (Dot(h1.ends[1 - e1] - h1.ends[e1], h2.inward[j]) <= 0.0) continue;
        if (Dot(h2.ends[1 - e2] - h2.ends[e2], h1.inward[i]) <= 0.0) continue;
        x = h1.boards[i];
        at = h1.ends[e1];
        return true;
      }
  }
  return false;
}

// ∫0^m a(1 − s/p) · b(1 − s/q) ds, m = min(p, q): the wedge two haunches on
// board X share (a, b their legs on X, p, q their legs on the other boards).
double PairWedge(double a, double p, double b, double q) {
  const double m = std::min(p, q);
  return a * b * (m - m * m / 2.0 * (1.0 / p + 1.0 / q) + m * m * m / (3.0 * p * q));
}

// The area of {0 ≤ u ≤ U, 0 ≤ v ≤ V, v/α + u/β ≤ 1}.
double CornerArea(double U, double V, double alpha, double beta) {
  if (!(U > 0) || !(V > 0)) return 0.0;
  const double m = std::min(U, beta);
  const auto triangle = [&](double u0, double u1) { return alpha * ((u1 - u0) - (u1 * u1 - u0 * u0) / (2.0 * beta)); };
  const double us = beta * (1.0 - V / alpha);  // where the triangle's side reaches V
  if (us <= 0.0) return triangle(0.0, m);
  if (us >= m) return V * m;
  return V * us + triangle(us, m);
}

// The wedge all three haunches of a corner share: slices across the distance
// from X's face.
double TripleWedge(const HaunchSolid& xy, const HaunchSolid& xz, const HaunchSolid& yz, const Board* x) {
  const int ix = SideOf(xy, x), jx = SideOf(xz, x);
  const Board* y = xy.boards[1 - ix];
  const int iy = SideOf(yz, y);
  if (ix < 0 || jx < 0 || iy < 0) return 0.0;
  const double legXofXY = xy.legs[ix], legYofXY = xy.legs[1 - ix];
  const double legXofXZ = xz.legs[jx], legZofXZ = xz.legs[1 - jx];
  const double alpha = yz.legs[iy], beta = yz.legs[1 - iy];  // the YZ haunch's legs on Y and on Z
  const double top = std::min(legYofXY, legZofXZ);
  constexpr int kSlices = 256;
  const double h = top / kSlices;
  double sum = 0.0;
  for (int k = 0; k <= kSlices; ++k) {
    const double s = k * h;
    const double area =
        CornerArea(legXofXY * (1.0 - s / legYofXY), legXofXZ * (1.0 - s / legZofXZ), alpha, beta);
    sum += area * (k == 0 || k == kSlices ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0));
  }
  return sum * h / 3.0;
}

// What the haunches' own volumes count more than once where they meet, m³.
double SharedHaunchVolume(const std::vector<HaunchSolid>& haunches) {
  // Haunches meet only through a board they share.
  std::unordered_map<const Board*, std::vector<std::size_t>> onBoard;
  for (std::size_t i = 0; i < haunches.size(); ++i)
    for (const Board* b : haunches[i].boards) onBoard[b].push_back(i);
  struct Meeting {
    const Board* x;
    _3dPoint at;
  };
  std::map<std::pair<std::size_t, std::size_t>, Meeting> meetings;
  std::vector<std::vector<std::size_t>> met(haunches.size());
  double shared = 0.0;
  for (const auto& [board, list] : onBoard)
    for (std::size_t p = 0; p < list.size(); ++p)
      for (std::size_t q = p + 1; q < list.size(); ++q) {
        const std::size_t i = std::min(list[p], list[q]), j = std::max(list[p], list[q]);
        const Board* x = nullptr;
        _3dPoint at;
        if (meetings.count({i, j}) || !ShareCorner(haunches[i], haunches[j], x, at)) continue;
        const HaunchSolid &h1 = haunches[i], &h2 = haunches[j];
        const int a = SideOf(h1, x), b = SideOf(h2, x);
        shared += PairWedge(h1.legs[a], h1.legs[1 - a], h2.legs[b], h2.legs[1 - b]);
        meetings.emplace(std::make_pair(i, j), Meeting{x, at});
        met[i].push_back(j);
        met[j].push_back(i);
      }
  // Three haunches meeting pairwise at one corner: their common wedge was
  // taken away three times and counted once, so it is added back once.
  for (const auto& [pair, m] : meetings)
    for (std::size_t k : met[pair.first]) {
      if (k <= pair.second) continue;
      const auto other = meetings.find({pair.second, k});
      const auto third = meetings.find({pair.first, k});
      if (other == meetings.end() || third == meetings.end() || !Near(other->second.at, m.at) ||
          !Near(third->second.at, m.at))
        continue;
      shared -= TripleWedge(haunches[pair.first], haunches[pair.second], haunches[k], m.x);
    }
  return shared * 1e-9;
}

}  // namespace

std::vector<double> ConcreteEdgeGrow(const BoardPtr& board, Tank& tank) {
  return EdgeGrow(board, tank, OrderOf(tank));
}

TankConcrete BuildTankConcrete(Tank& tank) {
  // Nothing here changes a board: the neighbours are found once.
  const Structure::TopologyFreeze frozen(tank);
  TankConcrete out;
  const ModelOrder order = OrderOf(tank);
  for (const BoardPtr& board : tank.GetBoards()) {
    BoardConcrete bc;
    bc.board = board;
    bc.grow = EdgeGrow(board, tank, order);
    std::vector<_2dPoint> local;
    board->GetLocalOutline(local);
    bc.outline = GrowPolygonEdges(local, bc.grow);
    bc.faceArea = SafeFaceArea(*board, bc.outline) * 1e-6;
    bc.volume = bc.faceArea * board->GetThickness() * 1e-3;
    out.index.emplace(board.get(), out.boards.size());
    out.boards.push_back(std::move(bc));
  }
  for (int kind : {1, 2}) {
    std::vector<std::size_t> slabs;
    for (std::size_t i = 0; i < out.boards.size(); ++i) {
      const Board& b = *out.boards[i].board;
      std::vector<_2dPoint> local;
      b.GetLocalOutline(local);
      if (b.GetKind() == kind && local.size() >= 3 && IsLevel(b)) slabs.push_back(i);
    }
    if (slabs.empty()) continue;
    // Top slabs have no base; they need the plan only for an overhang.
    const bool overhangs = std::any_of(slabs.begin(), slabs.end(), [&](std::size_t i) {
      double len = 0.0;
      for (const BoardEdge& e : out.boards[i].board->GetEdges())
        if (e.GetOverhang(len) && std::fabs(len) >= g_ZeroTolerance) return true;
      return false;
    });
    if (kind != 1 && !overhangs) continue;
    double base = 0.0, outer = 0.0;
    double* const baseOut = kind == 1 ? &base : nullptr;
    try {
      BuildOverhangs(slabs, tank, out, baseOut, &outer);
    } catch (const std::exception&) {
      BuildOverhangsPlainly(slabs, tank, out, baseOut, &outer);
    }
    if (kind == 1) {
      out.baseArea = base * 1e-6;
      out.outerFaceArea = outer * 1e-6;
    }
    for (std::size_t index : slabs) {
      BoardConcrete& bc = out.boards[index];
      double area = 0.0;
      for (const OverhangConcrete& o : bc.overhang) area += RegionsArea(o.regions);
      bc.overhangVolume = area * 1e-6 * bc.board->GetThickness() * 1e-3;
    }
  }
  std::vector<BoardPtr> firsts, seconds;
  std::vector<BoardJointPtr> joints;
  tank.GetJoints(firsts, seconds, joints);
  const std::vector<BoardBox> boxes = BoardBoxes(tank);
  std::vector<HaunchSolid> solids;
  for (const BoardJointPtr& joint : joints) {
    if (!joint) continue;
    EarPtr ear;
    if (GetJointEar(joint, ear) && ear) {
      out.haunchVolume += HaunchVolume(*ear, HaunchLength(boxes, *joint, false));
      HaunchSolid solid;
      if (HaunchVolume(*ear, 1.0) > 0 && MakeHaunchSolid(*joint, *ear, solid)) solids.push_back(solid);
    }
    if (GetJointOverhangEar(joint, ear) && ear)
      out.haunchVolume += HaunchVolume(*ear, HaunchLength(boxes, *joint, true));
  }
  out.haunchVolume = std::max(0.0, out.haunchVolume - SharedHaunchVolume(solids));
  return out;
}
