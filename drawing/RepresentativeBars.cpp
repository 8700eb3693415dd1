#include "drawing/RepresentativeBars.h"

#include "drawing/DrawnLines.h"
#include "drawing/SectionLineGeometry.h"

#include "rebar/JointZones.h"
#include "rebar/ReinTrendAdapter.h"
#include "rebar/ZoneBars.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

bool HasZoneItems(const BoardPtr& board) { return board && !board->GetItems().empty(); }

// One record per straight segment of a bar laid anew: the zone's own value.
std::vector<int> RecordsOfNewBar(const ReinPtr& bar, const ReinZonePtr& zone) {
  return std::vector<int>(ExplodePolyline(bar->GetPolyline()).size(), GetSegmentRecord(zone));
}

// The places across a zone: the runs of its bars that start at one
// distance across it (a whole bar, or the pieces of one cut by an opening),
// each as [from, to) in the zone's bars.  Empty when the zone has no bars,
// no orientation or a missing bar.
std::vector<std::pair<std::size_t, std::size_t>> PlacesAcrossZone(const ReinZonePtr& zone) {
  std::vector<std::pair<std::size_t, std::size_t>> places;
  const std::vector<ReinPtr>& reins = zone->GetReins();
  _3dVector o;
  if (reins.empty() || !zone->GetReinDispOrientation(o) || o.GetLength() <= g_DefaultTolerance) return places;
  const _3dVector across = o.GetUnitVector();
  const auto placeOf = [&](const ReinPtr& bar) {
    const _2dPolyline& line = bar->GetPolyline();
    if (line.VerNums() == 0) return 0.0;
    const _3dPoint v = line.GetVertexAt(0);
    return v.x * across.x + v.y * across.y + v.z * across.z;
  };
  for (std::size_t i = 0; i < reins.size(); ++i) {
    if (!reins[i]) return {};
    if (i == 0 || std::fabs(placeOf(reins[i]) - placeOf(reins[i - 1])) > 1.0) places.emplace_back(i, i + 1);
    else places.back().second = i + 1;
  }
  return places;
}

// Wall bars interrupted by an opening are stored as pieces, one after the
// other, at one place across the zone.  The ratio runs over the places; a
// place of pieces has no bar between it and its neighbour, so the pieces of
// the nearer place are the bars there, each as laid (a bar made up from two
// pieces would lie nowhere: a leg of one piece at the end of the other).
// False, with nothing found, when the ratio falls between two whole bars or
// the zone has no pieces: the bar is then interpolated between them, q being
// turned into the ratio by bar index that finds them.
bool GetPiecesAtPosRatio(const ReinZonePtr& zone, double& q, std::vector<ReinPtr>& bars,
                         std::vector<std::vector<int>>& records) {
  const std::vector<ReinPtr>& reins = zone->GetReins();
  const std::vector<std::pair<std::size_t, std::size_t>> across = PlacesAcrossZone(zone);
  if (across.empty() || across.size() == reins.size()) return false;
  const auto piecesOf = [&](int place) { return across[static_cast<std::size_t>(place)]; };
  const auto single = [&](int place) {
    const auto [from, to] = piecesOf(place);
    return to - from == 1;
  };
  const int places = static_cast<int>(across.size());
  const int g = static_cast<int>(std::floor((places - 1) * q));
  const double f = (places - 1) * q - g;
  if (g < 0 || g >= places) return false;
  if (single(g) && (g == places - 1 || single(g + 1))) {
    if (reins.size() > 1) q = (static_cast<double>(across[static_cast<std::size_t>(g)].first) + f) / (reins.size() - 1.0);
    return false;
  }
  const int place = g < places - 1 && f > 0.5 ? g + 1 : g;
  const auto [from, to] = piecesOf(place);
  for (std::size_t i = from; i < to; ++i) {
    bars.push_back(boost::make_shared<Rein>(*reins[i]));
    records.push_back(zone->GetReinSegmentRecords(static_cast<int>(i)));
  }
  return true;
}

// A slab zone on a board with openings: the bar that stands for it is one
// laid, never a bar laid anew across the opening.  Among the places across
// the zone (a whole bar, or the pieces of one cut by an opening) the whole
// bar nearest the ratio; where every place is cut, the longest piece at the
// place nearest the ratio.  False when the zone has no bars.
bool GetLaidBarClearOfOpenings(const ReinZonePtr& zone, double q, std::vector<ReinPtr>& bars,
                               std::vector<std::vector<int>>& records) {
  const std::vector<ReinPtr>& reins = zone->GetReins();
  const std::vector<std::pair<std::size_t, std::size_t>> places = PlacesAcrossZone(zone);  // [from, to)
  if (places.empty()) return false;
  const double target = std::clamp(q, 0.0, 1.0) * static_cast<double>(places.size() - 1);
  std::size_t chosen = places.size();
  for (std::size_t p = 0; p < places.size(); ++p) {
    if (places[p].second - places[p].first != 1) continue;
    if (chosen == places.size() || std::fabs(p - target) < std::fabs(chosen - target)) chosen = p;
  }
  std::size_t index = 0;
  if (chosen < places.size()) {
    index = places[chosen].first;
  } else {
    const std::size_t nearest = static_cast<std::size_t>(std::lround(target));
    const auto length = [&](std::size_t i) {
      double total = 0.0;
      for (const _3dLine& seg : ExplodePolyline(reins[i]->GetPolyline())) total += seg.GetLength();
      return total;
    };
    index = places[nearest].first;
    for (std::size_t i = places[nearest].first; i < places[nearest].second; ++i)
      if (length(i) > length(index)) index = i;
  }
  bars.push_back(boost::make_shared<Rein>(*reins[index]));
  records.push_back(zone->GetReinSegmentRecords(static_cast<int>(index)));
  return true;
}

// The middle of the longest segment of a bar: where it runs in its board.
_3dPoint MainPoint(const ReinPtr& bar) {
  _3dPoint m = bar->GetPolyline().GetVertexAt(0);
  double longest = -1.0;
  for (const _3dLine& s : ExplodePolyline(bar->GetPolyline()))
    if (s.GetLength() > longest) {
      longest = s.GetLength();
      m = s.GetMidPoint();
    }
  return m;
}

// A plane oblique to the zone's spread (o, unit; n the plane's unit normal):
// the bar laid whose main run the plane meets nearest, within half a
// spacing, its row cut by the plane.  The bars of a row lie alike, each
// moved along the spread from the next; the plane meets that row in the
// bar's shape with each vertex slid along the spread onto it.  Where the
// plane meets the zone's spread at no bar (it crosses an opening, or runs
// past the zone's first or last bar by more than half a spacing), nothing.
// Taken so for bars rising in a wall (their main run not level: a wall's
// vertical bars, haunch bars); false, for the caller to pick a bar by the
// zone's ratio, for level bars (a slab's, drawn beside the slab's faces)
// and where the plane runs nearly along the spread (within 30 degrees).
bool ObliqueBarsAtPlane(const ReinZonePtr& zone, const ViewVolumn& volume, const _3dVector& o, const _3dVector& n,
                        std::vector<ReinPtr>& bars, std::vector<std::vector<int>>& records) {
  const double cosine = o.DotProduct(n);
  if (std::fabs(cosine) < 0.5) return false;
  const std::vector<ReinPtr>& reins = zone->GetReins();
  if (reins.empty() || !reins.front() || reins.front()->GetPolyline().VerNums() == 0) return false;
  _3dVector run(0, 0, 0);
  for (const _3dLine& s : ExplodePolyline(reins.front()->GetPolyline()))
    if (s.GetLength() > run.GetLength()) run = s.GetEndPoint() - s.GetStartPoint();
  if (!(std::fabs(run.z) > 0.1 * run.GetLength())) return false;
  const _3dPoint& origin = volume.m_origin;
  const auto slideOf = [&](const _3dPoint& v) {
    return ((origin.x - v.x) * n.x + (origin.y - v.y) * n.y + (origin.z - v.z) * n.z) / cosine;
  };
  std::size_t best = reins.size();
  double nearest = 0.0;
  for (std::size_t i = 0; i < reins.size(); ++i) {
    if (!reins[i] || reins[i]->GetPolyline().VerNums() == 0) return false;
    const double d = std::fabs(slideOf(MainPoint(reins[i])));
    if (best == reins.size() || d < nearest) {
      best = i;
      nearest = d;
    }
  }
  const double spacing = static_cast<double>(zone->GetSpacing());
  if (best == reins.size() || !(spacing > 0.0) || nearest > 0.5 * spacing + 1.0) return true;
  // The pieces of the bar there (at an opening a bar is laid in pieces at
  // one place across the zone): each whose own main run the plane meets.
  const auto along = [&](const _3dPoint& p) { return p.x * o.x + p.y * o.y + p.z * o.z; };
  const double at = along(reins[best]->GetPolyline().GetVertexAt(0));
  for (std::size_t i = 0; i < reins.size(); ++i) {
    if (std::fabs(along(reins[i]->GetPolyline().GetVertexAt(0)) - at) > 1.0) continue;
    auto bar = boost::make_shared<Rein>(*reins[i]);
    _2dPolyline line = bar->GetPolyline();
    std::vector<_3dPoint> vertices = line.GetVertices();
    for (_3dPoint& p : vertices) {
      const double slide = slideOf(p);
      p = _3dPoint(p.x + o.x * slide, p.y + o.y * slide, p.z + o.z * slide);
    }
    line.SetVertices(vertices);
    bar->SetPolyline(line);
    bars.push_back(bar);
    records.push_back(zone->GetReinSegmentRecords(static_cast<int>(i)));
  }
  return true;
}

// The point lies in the concrete of the board: between its faces (within
// `margin` outside them, 1 mm unless given; a negative margin asks for that
// depth inside them), within its outline and in none of its openings.
bool InBoardConcrete(const Board& board, const _3dPoint& p, double margin = 1.0) {
  _3dPoint local;
  if (!g_VekGeometryComm.WorldToLocal3d(board.GetOrigin(), board.GetXAxis(), board.GetYAxis(), p, local)) return false;
  if (local.z > board.GetUpperOffset() + margin || local.z < -board.GetLowerOffset() - margin) return false;
  std::vector<_2dPoint> outline;
  for (const BoardEdge& e : board.GetEdges()) outline.push_back(e.GetLine().GetStartPoint());
  const _2dPoint q(local.x, local.y);
  if (outline.size() < 3 || g_VekGeometryComm.PointInPolygon2d(outline, q) < 0) return false;
  for (const HolePtr& hole : board.GetHoles()) {
    if (const auto circle = boost::dynamic_pointer_cast<CircleHole>(hole)) {
      if (std::hypot(q.x - circle->GetCenter().x, q.y - circle->GetCenter().y) < circle->GetRadius() - 1.0) return false;
    } else if (const auto rectangle = boost::dynamic_pointer_cast<RectangleHole>(hole)) {
      const std::vector<_2dPoint> corners = rectangle->GetCorners();
      if (corners.size() >= 3 && g_VekGeometryComm.PointInPolygon2d(corners, q) > 0) return false;
    }
  }
  return true;
}

// A bar drawn on a plane oblique to its zone's spread is drawn where it
// projects onto the plane, off the place where the plane meets it.  Its
// main run lies in its board's concrete there; a leg bent into another
// board (a slab bar's end bent down a wall, a joint bar's leg up a wall)
// projects where the plane meets that board only if the plane crosses the
// board there.  Each end leg whose end projects outside every board's
// concrete is the leg of a bar the plane does not meet: it is left off,
// from the bar's ends inward, never the bar's longest run.
void LeaveOffLegsBesideThePlane(const std::vector<BoardPtr>& boards, const ViewVolumn& volume, const _3dVector& n,
                                ReinPtr& bar, std::vector<int>& records) {
  const _2dPolyline& line = bar->GetPolyline();
  std::vector<_3dPoint> v = line.GetVertices();
  if (v.size() < 3 || records.size() + 1 != v.size()) return;
  const _3dPoint& origin = volume.m_origin;
  const auto met = [&](const _3dPoint& p) {
    const double d = (p.x - origin.x) * n.x + (p.y - origin.y) * n.y + (p.z - origin.z) * n.z;
    const _3dPoint q(p.x - n.x * d, p.y - n.y * d, p.z - n.z * d);
    return std::any_of(boards.begin(), boards.end(), [&](const BoardPtr& b) { return b && InBoardConcrete(*b, q); });
  };
  std::size_t main = 0;
  double longest = -1.0;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    const double l = g_VekGeometryComm.Distance3d(v[i], v[i + 1]);
    if (l > longest) {
      longest = l;
      main = i;
    }
  }
  std::size_t from = 0, to = v.size() - 1;  // the vertices kept
  while (from < main && !met(v[from])) ++from;
  while (to > main + 1 && !met(v[to])) --to;
  if (from == 0 && to == v.size() - 1) return;
  std::vector<_3dPoint> kept(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to) + 1);
  records = std::vector<int>(records.begin() + static_cast<std::ptrdiff_t>(from), records.begin() + static_cast<std::ptrdiff_t>(to));
  auto trimmed = boost::make_shared<Rein>(*bar);
  trimmed->SetPolyline(_2dPolyline(kept, false));
  bar = trimmed;
}

// The point lies in an opening or a notch of one of the boards: between
// the board's faces and inside the void's outline by more than `depth`.
bool InBoardVoid(const std::vector<BoardPtr>& boards, const _3dPoint& p, double depth) {
  const VekGeometryComm& g = g_VekGeometryComm;
  for (const BoardPtr& board : boards) {
    if (!board || board->GetHoles().empty()) continue;
    _3dPoint local;
    if (!g.WorldToLocal3d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(), p, local)) continue;
    if (local.z > board->GetUpperOffset() + 1.0 || local.z < -board->GetLowerOffset() - 1.0) continue;
    const _2dPoint q(local.x, local.y);
    for (const HolePtr& hole : board->GetHoles()) {
      std::vector<_2dPoint> outline;
      if (const auto circle = boost::dynamic_pointer_cast<CircleHole>(hole)) {
        if (std::hypot(q.x - circle->GetCenter().x, q.y - circle->GetCenter().y) < circle->GetRadius() - depth)
          return true;
        continue;
      } else if (const auto rectangle = boost::dynamic_pointer_cast<RectangleHole>(hole)) {
        outline = rectangle->GetCorners();
      } else if (const auto notch = boost::dynamic_pointer_cast<Notch>(hole)) {
        for (const _3dPoint& w : notch->GetOutline())
          outline.push_back(g.WorldToLocal2d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(), w));
      }
      if (outline.size() >= 3 && g.PointInPolygon2d(outline, q, depth) > 0) return true;
    }
  }
  return false;
}

// A bar drawn on a plane oblique to its zone's spread is the row's bar slid
// along the spread onto the plane, each vertex by its own distance from
// it: a vertex nearer a board's middle slides farther, and near a door's
// jamb the plane may meet the row's place there in the door, where no bar
// of the row is laid.  The bar is kept from its longest run outward as far
// as the plane meets it outside every void, cut where it enters one; a bar
// whose longest run's middle lies in a void is left off (false).
bool KeepRunsOutsideVoids(const std::vector<BoardPtr>& boards, ReinPtr& bar, std::vector<int>& records) {
  const std::vector<_3dPoint> v = bar->GetPolyline().GetVertices();
  if (v.size() < 2 || records.size() + 1 != v.size()) return true;
  std::size_t main = 0;
  double longest = -1.0;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    const double l = g_VekGeometryComm.Distance3d(v[i], v[i + 1]);
    if (l > longest) {
      longest = l;
      main = i;
    }
  }
  const auto point = [&](std::size_t i, double t) {
    const _3dPoint &a = v[i], &b = v[i + 1];
    return _3dPoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  };
  // The main run's middle well inside a void (a bar laid a cover off a void
  // lies outside it); a cut end a hair clear of the void's side.
  if (InBoardVoid(boards, point(main, 0.5), 1.0)) return false;
  const auto inVoid = [&](const _3dPoint& p) { return InBoardVoid(boards, p, 1e-5); };
  // From parameter `from` of segment i towards `to` (0 or 1): the first
  // parameter at which the segment enters a void, or `to` when it does not.
  const auto reach = [&](std::size_t i, double from, double to) {
    constexpr int kSteps = 32;
    double clear = from;
    for (int k = 1; k <= kSteps; ++k) {
      const double t = from + (to - from) * k / kSteps;
      if (!inVoid(point(i, t))) {
        clear = t;
        continue;
      }
      double lo = clear, hi = t;
      for (int j = 0; j < 30; ++j) {
        const double mid = 0.5 * (lo + hi);
        (inVoid(point(i, mid)) ? hi : lo) = mid;
      }
      return lo;
    }
    return to;
  };
  // Forward from the main run's middle, then backward.
  std::size_t last = main;
  double lastT = reach(main, 0.5, 1.0);
  while (lastT >= 1.0 && last + 2 < v.size()) {
    ++last;
    lastT = reach(last, 0.0, 1.0);
  }
  std::size_t first = main;
  double firstT = reach(main, 0.5, 0.0);
  while (firstT <= 0.0 && first > 0) {
    --first;
    firstT = reach(first, 1.0, 0.0);
  }
  if (first == 0 && firstT <= 0.0 && last + 2 == v.size() && lastT >= 1.0) return true;
  std::vector<_3dPoint> kept{point(first, firstT)};
  for (std::size_t i = first + 1; i <= last; ++i) kept.push_back(v[i]);
  kept.push_back(point(last, lastT));
  auto trimmed = boost::make_shared<Rein>(*bar);
  trimmed->SetPolyline(_2dPolyline(kept, false));
  bar = trimmed;
  records = std::vector<int>(records.begin() + static_cast<std::ptrdiff_t>(first),
                             records.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  return true;
}

// The plane is oblique to the zone's spread (by more than a degree).
bool IsObliqueToSpread(const ReinZonePtr& zone, const ViewVolumn& volume) {
  _3dVector o, n;
  volume.GetNormal(n);
  return zone->GetReinDispOrientation(o) && o.GetLength() > g_DefaultTolerance && n.GetLength() > g_DefaultTolerance &&
         std::fabs(o.GetUnitVector().DotProduct(n.GetUnitVector())) < std::cos(g_Pi / 180.0);
}

// The point lies in the concrete of a board, or in the overhang of a
// bottom slab (between its faces, over the band beyond an edge); `margin`
// as for a board's concrete.
bool InConcreteOrOverhang(const Tank& tank, const std::vector<BoardPtr>& boards, const _3dPoint& p,
                          double margin = 1.0) {
  if (std::any_of(boards.begin(), boards.end(), [&](const BoardPtr& b) { return b && InBoardConcrete(*b, p, margin); }))
    return true;
  const VekGeometryComm& g = g_VekGeometryComm;
  for (const BoardPtr& slab : tank.GetBottomSlabs()) {
    _3dPoint local;
    if (!slab || !g.WorldToLocal3d(slab->GetOrigin(), slab->GetXAxis(), slab->GetYAxis(), p, local)) continue;
    if (local.z > slab->GetUpperOffset() + margin || local.z < -slab->GetLowerOffset() - margin) continue;
    for (int k = 0; k < static_cast<int>(slab->GetEdges().size()); ++k) {
      std::vector<_2dPoint> band;
      if (OverhangBandOutline(tank, slab, k, band) && g.PointInPolygon2d(band, _2dPoint(local.x, local.y), 1.0) >= 0)
        return true;
    }
  }
  return false;
}

// A level bar drawn on an oblique plane is drawn where it projects onto
// the plane; beside a floor step the plane may cross the bar's slab over a
// short stretch only and run on over the other floor, a level lower or
// higher, where the projected bar would stand in air.  The bar keeps the
// longest stretch of its run that projects into concrete (a board's, or a
// bottom slab's overhang), cut where it leaves it, a cover (`cover`, along
// the plane) short of the concrete's end; a bar with none is left off
// (false).
bool KeepStretchOverConcrete(const Tank& tank, const std::vector<BoardPtr>& boards, const ViewVolumn& volume,
                             const _3dVector& n, double cover, ReinPtr& bar, std::vector<int>& records) {
  const std::vector<_3dPoint> v = bar->GetPolyline().GetVertices();
  if (v.size() < 2 || records.size() + 1 != v.size()) return true;
  const _3dPoint& origin = volume.m_origin;
  const auto point = [&](std::size_t i, double t) {
    const _3dPoint &a = v[i], &b = v[i + 1];
    return _3dPoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  };
  const auto inBy = [&](std::size_t i, double t, double margin) {
    const _3dPoint p = point(i, t);
    const double d = (p.x - origin.x) * n.x + (p.y - origin.y) * n.y + (p.z - origin.z) * n.z;
    return InConcreteOrOverhang(tank, boards, _3dPoint(p.x - n.x * d, p.y - n.y * d, p.z - n.z * d), margin);
  };
  const auto in = [&](std::size_t i, double t) { return inBy(i, t, 1.0); };
  // Samples along the bar: (segment, parameter, inside).
  constexpr int kSteps = 64;
  struct Sample {
    std::size_t i;
    double t;
    bool in;
  };
  std::vector<Sample> samples;
  for (std::size_t i = 0; i + 1 < v.size(); ++i)
    for (int k = (i == 0 ? 0 : 1); k <= kSteps; ++k) samples.push_back({i, static_cast<double>(k) / kSteps, in(i, static_cast<double>(k) / kSteps)});
  if (std::all_of(samples.begin(), samples.end(), [](const Sample& x) { return x.in; })) return true;
  const auto lengthTo = [&](const Sample& x) {
    double l = 0.0;
    for (std::size_t i = 0; i < x.i; ++i) l += g_VekGeometryComm.Distance3d(v[i], v[i + 1]);
    return l + x.t * g_VekGeometryComm.Distance3d(v[x.i], v[x.i + 1]);
  };
  std::size_t bestFrom = samples.size(), bestTo = 0;
  double best = 0.0;
  for (std::size_t a = 0; a < samples.size();) {
    if (!samples[a].in) {
      ++a;
      continue;
    }
    std::size_t b = a;
    while (b + 1 < samples.size() && samples[b + 1].in) ++b;
    const double l = lengthTo(samples[b]) - lengthTo(samples[a]);
    if (l > best) {
      best = l;
      bestFrom = a;
      bestTo = b;
    }
    a = b + 1;
  }
  if (bestFrom == samples.size() || !(best > 1.0)) return false;
  // Each end refined between the last sample in and the first out.
  const auto refine = [&](const Sample& inside, const Sample& outside) {
    if (inside.i != outside.i) return inside;
    double lo = inside.t, hi = outside.t;
    for (int j = 0; j < 30; ++j) {
      const double mid = 0.5 * (lo + hi);
      (in(inside.i, mid) ? lo : hi) = mid;
    }
    // The concrete is judged within a millimetre of the faces, and a plane
    // crossing a face obliquely leaves it slowly: the end steps back inside
    // by a cover along the plane, then on by 3 mm at a time until its
    // projection lies a millimetre inside every face it is judged by (or
    // it is back at the last sample inside).
    const _3dVector d = v[inside.i + 1] - v[inside.i];
    const double across = d.x * n.x + d.y * n.y + d.z * n.z;
    const double moved = std::sqrt(std::max(0.0, d.x * d.x + d.y * d.y + d.z * d.z - across * across));
    if (moved > 0.0) {
      const double sign = inside.t < lo ? -1.0 : 1.0;
      double room = std::fabs(lo - inside.t);
      double back = std::min(std::max(cover, 3.0) / moved, room);
      lo += sign * back;
      room -= back;
      while (room > 0.0 && !inBy(inside.i, lo, -1.0)) {
        back = std::min(3.0 / moved, room);
        lo += sign * back;
        room -= back;
      }
    }
    return Sample{inside.i, lo, true};
  };
  const Sample first = bestFrom > 0 ? refine(samples[bestFrom], samples[bestFrom - 1]) : samples[bestFrom];
  const Sample last = bestTo + 1 < samples.size() ? refine(samples[bestTo], samples[bestTo + 1]) : samples[bestTo];
  std::vector<_3dPoint> kept{point(first.i, first.t)};
  for (std::size_t i = first.i + 1; i <= last.i; ++i) kept.push_back(v[i]);
  const _3dPoint end = point(last.i, last.t);
  if (g_VekGeometryComm.Distance3d(end, kept.back()) > 1e-6 || kept.size() == 1) kept.push_back(end);
  if (kept.size() < 2) return false;
  auto trimmed = boost::make_shared<Rein>(*bar);
  trimmed->SetPolyline(_2dPolyline(kept, false));
  bar = trimmed;
  std::vector<int> keptRecords;
  for (std::size_t i = first.i; i <= last.i && i < records.size() && keptRecords.size() + 1 < kept.size(); ++i)
    keptRecords.push_back(records[i]);
  while (keptRecords.size() + 1 < kept.size()) keptRecords.push_back(records.back());
  records = std::move(keptRecords);
  return true;
}

bool HasOpenings(const BoardPtr& board) {
  if (!board) return false;
  const std::vector<HolePtr>& holes = board->GetHoles();
  return std::any_of(holes.begin(), holes.end(),
                     [](const HolePtr& h) { return h && !boost::dynamic_pointer_cast<Notch>(h); });
}

}  // namespace

void GetReinAtPosRatio(int mode, Tank* tank, const ReinZonePtr& zone, const std::vector<BoardPtr>& boards, double q,
                       std::vector<ReinPtr>& bars, std::vector<std::vector<int>>& records) {
  const std::vector<ReinPtr>& reins = zone->GetReins();
  // A zone with a distribution line but no bars has nothing to show.
  if (reins.empty()) return;
  if (std::none_of(boards.begin(), boards.end(), HasZoneItems)) {
    const int n = static_cast<int>(reins.size());
    const int g = static_cast<int>(std::floor((n - 1) * q));
    const double f = (n - 1) * q - g;
    if (g < 0) return;
    if (g < n - 1) {
      const ReinPtr& a = reins[static_cast<std::size_t>(g)];
      const ReinPtr& b = reins[static_cast<std::size_t>(g + 1)];
      const bool takeB = b->GetPolyline().VerNums() < a->GetPolyline().VerNums();
      auto copy = boost::make_shared<Rein>(takeB ? *b : *a);
      _2dPolyline line = copy->GetPolyline();
      for (int k = 0; k < line.VerNums(); ++k) {
        const _3dPoint& va = a->GetPolyline().GetVertexAt(k);
        const _3dPoint& vb = b->GetPolyline().GetVertexAt(k);
        line.SetVertexAt(k, _3dPoint(va.x + f * (vb.x - va.x), va.y + f * (vb.y - va.y), va.z + f * (vb.z - va.z)));
      }
      copy->SetPolyline(line);
      bars.push_back(copy);
      records.push_back(zone->GetReinSegmentRecords(takeB ? g + 1 : g));
    } else {
      bars.push_back(boost::make_shared<Rein>(*reins[static_cast<std::size_t>(g)]));
      records.push_back(zone->GetReinSegmentRecords(g));
    }
    return;
  }

  // Laid again by the rebar engine at the position across the zone.
  bars.clear();
  records.clear();
  _3dVector o;
  if (!zone->GetReinDispOrientation(o)) throw std::logic_error("");
  const _2dPolyline& firstBar = reins.front()->GetPolyline();
  const _2dPolyline& lastBar = reins.back()->GetPolyline();
  if (firstBar.VerNums() == 0 || lastBar.VerNums() == 0) throw std::logic_error("");
  const _3dPoint from = lastBar.GetVertexAt(0);
  _3dPoint at;
  if (!g_VekGeometryComm.IntersectLinePlane(from, from + o, firstBar.GetVertexAt(0), o, at)) {
    throw std::logic_error("");
  }
  const double spread = g_VekGeometryComm.Distance3d(from, at);
  if (!std::isfinite(spread)) throw std::logic_error("");
  if (!tank) throw std::logic_error("");
  const ReinTrendAdapter adapter(*tank);
  ProjectSettings settings;
  std::vector<ReinPtr> laid;
  switch (zone->GetCategory()) {
    case 2: {
      const int p = static_cast<int>((1.0 - q) * spread);
      for (const BoardPtr& board : boards) {
        const std::vector<ReinPtr> row = LayoutBarRowsWithHoles(mode != 0, settings, adapter, board, zone,
                                                                zone->GetFace() == 0, !zone->IsYDirection(),
                                                                zone->GetDiameter(), p, true);
        laid.insert(laid.end(), row.begin(), row.end());
      }
      break;
    }
    case 1:
    case 4: {
      const int p = static_cast<int>(spread * q);
      laid = DistributeBarsOnLine(zone, p, true);
      break;
    }
    default:
      break;
  }
  for (const ReinPtr& bar : laid) {
    bars.push_back(bar);
    records.push_back(RecordsOfNewBar(bar, zone));
  }
}

bool LaidBarsAtPlane(const ReinZonePtr& zone, const ViewVolumn& volume, std::vector<ReinPtr>& bars,
                     std::vector<std::vector<int>>& records) {
  if (!zone) return false;
  const std::vector<ReinPtr>& reins = zone->GetReins();
  _3dVector o, n;
  if (reins.empty() || !zone->GetReinDispOrientation(o) || o.GetLength() <= g_DefaultTolerance) return false;
  volume.GetNormal(n);
  if (n.GetLength() <= g_DefaultTolerance) return false;
  o = o.GetUnitVector();
  n = n.GetUnitVector();
  const double cosine = o.DotProduct(n);
  // A plane square to the bars' spread (within a degree) cuts the zone at
  // one place across it; an oblique plane meets each layer of the zone
  // elsewhere, and is taken apart below.
  if (std::fabs(cosine) < std::cos(g_Pi / 180.0)) return ObliqueBarsAtPlane(zone, volume, o, n, bars, records);
  const auto along = [&](const _3dPoint& p) { return p.x * o.x + p.y * o.y + p.z * o.z; };
  struct Place {
    double at;
    std::vector<std::size_t> bars;
  };
  std::vector<Place> places;
  for (std::size_t i = 0; i < reins.size(); ++i) {
    if (!reins[i] || reins[i]->GetPolyline().VerNums() == 0) return false;
    const double at = along(reins[i]->GetPolyline().GetVertexAt(0));
    const auto place = std::find_if(places.begin(), places.end(), [&](const Place& p) { return std::fabs(p.at - at) <= 1.0; });
    if (place == places.end()) places.push_back({at, {i}});
    else place->bars.push_back(i);
  }
  const _3dPoint v0 = reins.front()->GetPolyline().GetVertexAt(0);
  const _3dPoint& origin = volume.m_origin;
  const double t = ((origin.x - v0.x) * n.x + (origin.y - v0.y) * n.y + (origin.z - v0.z) * n.z) / cosine;
  const double cut = along(v0) + t;
  const Place* nearest = nullptr;
  for (const Place& p : places)
    if (!nearest || std::fabs(p.at - cut) < std::fabs(nearest->at - cut)) nearest = &p;
  // Half the spacing (else the usual gap between places), and a millimetre
  // for a plane right between two bars.
  std::vector<double> ats, gaps;
  for (const Place& p : places) ats.push_back(p.at);
  std::sort(ats.begin(), ats.end());
  for (std::size_t i = 1; i < ats.size(); ++i) gaps.push_back(ats[i] - ats[i - 1]);
  std::sort(gaps.begin(), gaps.end());
  const double usual = gaps.empty() ? 0.0 : gaps[gaps.size() / 2];
  const double spacing = std::max(static_cast<double>(zone->GetSpacing()), usual);
  const double reach = spacing > 0.0 ? 0.5 * spacing + 1.0 : std::numeric_limits<double>::infinity();
  if (!nearest || std::fabs(nearest->at - cut) > reach) return true;
  // Each bar slid along its row onto the plane: the bars of a row lie
  // alike, and the plane meets the row there.  Square to the row the slide
  // runs along the view direction and the drawing does not change; across
  // an oblique cut it brings the bar to where the plane meets its layer,
  // not beside it by the bar's distance from the plane.
  for (const std::size_t i : nearest->bars) {
    auto bar = boost::make_shared<Rein>(*reins[i]);
    _2dPolyline line = bar->GetPolyline();
    const _3dPoint v = line.GetVertexAt(0);
    const double slide = ((origin.x - v.x) * n.x + (origin.y - v.y) * n.y + (origin.z - v.z) * n.z) / cosine;
    std::vector<_3dPoint> vertices = line.GetVertices();
    for (_3dPoint& p : vertices) p = _3dPoint(p.x + o.x * slide, p.y + o.y * slide, p.z + o.z * slide);
    line.SetVertices(vertices);
    bar->SetPolyline(line);
    bars.push_back(bar);
    records.push_back(zone->GetReinSegmentRecords(static_cast<int>(i)));
  }
  return true;
}

std::vector<ReinWithRecords> SelectRepresentativeSlabReins::operator()(const ReinZoneBoards& entry) const {
  std::vector<ReinWithRecords> result;
  const ReinZonePtr& zone = entry.first;
  if (!zone) return result;
  if (m_atPlane) {
    std::vector<ReinPtr> bars;
    std::vector<std::vector<int>> records;
    if (LaidBarsAtPlane(zone, m_volume, bars, records)) {
      std::vector<BoardPtr> boards;
      if (m_tank && !bars.empty() && IsObliqueToSpread(zone, m_volume))
        for (const auto& component : m_tank->Components())
          if (const BoardPtr board = boost::dynamic_pointer_cast<Board>(component)) boards.push_back(board);
      for (std::size_t i = 0; i < bars.size() && i < records.size(); ++i)
        if (boards.empty() || KeepRunsOutsideVoids(boards, bars[i], records[i])) result.emplace_back(bars[i], records[i]);
      return result;
    }
  }
  // The ratio runs across the zone from its first bar to its last.
  if (!(m_ratio >= 0.0 && m_ratio <= 1.0)) return result;
  double q = m_ratio;
  if (!m_ratioAsGiven) {
    _3dVector o;
    if (!zone->GetReinDispOrientation(o)) return result;
    const _3dPoint local =
        g_VekGeometryComm.WorldToLocal3d(m_volume.m_origin, m_volume.m_xAxis, m_volume.m_yAxis, _3dPoint(o.x, o.y, o.z));
    const double a = _2dVector(local.x, local.y).GetAngle();
    if (!(a >= 0.25 * g_Pi && a < 1.25 * g_Pi)) q = 1.0 - m_ratio;
  }
  std::vector<ReinPtr> bars;
  std::vector<std::vector<int>> records;
  // A drawn wall bar shows a bar as laid: the pieces at an opening are not
  // joined into one.
  const bool laidClear = !m_piecesAsLaid && zone->GetCategory() == 2 &&
                         std::any_of(entry.second.begin(), entry.second.end(), HasOpenings) &&
                         GetLaidBarClearOfOpenings(zone, q, bars, records);
  if (!laidClear && (!m_piecesAsLaid || std::any_of(entry.second.begin(), entry.second.end(), HasZoneItems) ||
                     !GetPiecesAtPosRatio(zone, q, bars, records))) {
    GetReinAtPosRatio(1, m_tank, zone, entry.second, q, bars, records);
  }
  if (bars.size() != records.size()) return result;
  if (std::any_of(bars.begin(), bars.end(), [](const ReinPtr& b) { return !b; })) return result;
  _3dVector o, n;
  m_volume.GetNormal(n);
  if (m_atPlane && m_tank && zone->GetReinDispOrientation(o) && o.GetLength() > g_DefaultTolerance &&
      n.GetLength() > g_DefaultTolerance &&
      std::fabs(o.GetUnitVector().DotProduct(n.GetUnitVector())) < std::cos(g_Pi / 180.0)) {
    std::vector<BoardPtr> boards;
    for (const auto& component : m_tank->Components())
      if (const BoardPtr board = boost::dynamic_pointer_cast<Board>(component)) boards.push_back(board);
    for (std::size_t i = 0; i < bars.size(); ++i) LeaveOffLegsBesideThePlane(boards, m_volume, n.GetUnitVector(), bars[i], records[i]);
    const bool onFloor = std::any_of(entry.second.begin(), entry.second.end(),
                                     [](const BoardPtr& b) { return b && b->GetKind() == 1; });
    if (onFloor && m_floorsAtSeveralLevels) {
      std::vector<ReinPtr> kept;
      std::vector<std::vector<int>> keptRecords;
      for (std::size_t i = 0; i < bars.size(); ++i)
        if (KeepStretchOverConcrete(*m_tank, boards, m_volume, n.GetUnitVector(), zone->GetCover(), bars[i],
                                    records[i])) {
          kept.push_back(bars[i]);
          keptRecords.push_back(records[i]);
        }
      bars = std::move(kept);
      records = std::move(keptRecords);
    }
  }
  for (std::size_t i = 0; i < bars.size(); ++i) result.emplace_back(bars[i], records[i]);
  return result;
}

bool SegmentInBoardConcrete::operator()(const BoardPtr& board) const {
  if (!board) return false;
  _3dPoint a, b;
  if (!g_VekGeometryComm.WorldToLocal3d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(),
                                        segment.GetStartPoint(), a) ||
      !g_VekGeometryComm.WorldToLocal3d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(),
                                        segment.GetEndPoint(), b)) {
    return false;
  }
  const double top = board->GetUpperOffset() + 1.0, bottom = -board->GetLowerOffset() - 1.0;
  return a.z <= top && a.z >= bottom && b.z <= top && b.z >= bottom;
}

// The segment runs over the board's outline for part of its length: a bar
// of a slab runs on past the slab's edge into the walls, the overhang or
// the next slab where it is anchored or lapped.
struct SegmentCrossesBoardOutline {
  explicit SegmentCrossesBoardOutline(const _3dLine& s) : segment(s) {}
  bool operator()(const BoardPtr& board) const {
    std::vector<_2dPoint> outline;
    for (const BoardEdge& e : board->GetEdges()) outline.push_back(e.GetLine().GetStartPoint());
    if (outline.size() < 3) return false;
    const _2dPoint a = g_VekGeometryComm.WorldToLocal2d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(),
                                                        segment.GetStartPoint());
    const _2dPoint b = g_VekGeometryComm.WorldToLocal2d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(),
                                                        segment.GetEndPoint());
    constexpr int kSamples = 64;
    for (int i = 1; i < kSamples; ++i) {
      const double t = static_cast<double>(i) / kSamples;
      if (g_VekGeometryComm.PointInPolygon2d(outline, _2dPoint(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)) > 0)
        return true;
    }
    return false;
  }
  _3dLine segment;
};

bool SegmentOnZoneBoards::operator()(const _3dLine& segment) const {
  // A section line on one of the boards' planes, within its outline.
  if (BoardLineFilter(m_boards)(segment)) return true;
  // A bar lies a cover off that plane: in a board's concrete, within its
  // outline or running over it.
  std::vector<BoardPtr> boards = m_boards;
  const auto end = std::partition(boards.begin(), boards.end(), SegmentInBoardConcrete(segment));
  return std::any_of(boards.begin(), end, LineWithinBoardTest(segment)) ||
         std::any_of(boards.begin(), end, SegmentCrossesBoardOutline(segment));
}
