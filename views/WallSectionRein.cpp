// The bars of a wall section: drawn bars for the bars in the plane, rows of
// dots for the bars it cuts, bar ends beyond the outermost walls joined,
// bars and rows beyond the cut lines dropped, bars across them trimmed.
#include "views/WallSectionView.h"

#include "view/DotReinEntity.h"
#include "view/LineReinEntity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <typeinfo>

#include <boost/make_shared.hpp>

namespace {

// Shorthand for the global geometry helper that does the tolerant comparisons, distances and line
// intersections below.
const VekGeometryComm& G() { return g_VekGeometryComm; }

// One end of a drawn bar: its hook vertices, its end vertex (the first after
// the hook) and its end segment, by vertex index in the bar polyline.
struct SectionReinRecord {
  // The polyline got from the bar's GetReinLine; JoinBarEndsToCrossingBars moves vertices through
  // this pointer.
  boost::shared_ptr<_2dPolyline> line;
  // Hook vertex indices, counted from this record's own end of the line, so at the finish index
  // n-1 comes first.
  std::vector<int> hook;
  int end = 0;
  // The vertex next to end, toward the bar's inside; together with end it gives the end segment
  // its direction.
  int next = 0;
  // Runs from the end vertex inward, so its start point is the bar end that
  // JoinBarEndsToCrossingBars measures from.
  _2dLine Segment() const { return _2dLine(_2dPoint(line->GetVertexAt(end)), _2dPoint(line->GetVertexAt(next))); }
};

// Fills out for the start (atEnd false) or the finish (atEnd true) of the bar's polyline. For
// example, a line of 6 vertices with 1 hook point gives hook {0}, end 1, next 2 at the start, and
// hook {5}, end 4, next 3 at the finish.
void MakeSectionReinRecord(SectionReinRecord& out, const LineReinPtr& bar, bool atEnd) {
  out.line = bar ? bar->GetReinLine() : boost::shared_ptr<_2dPolyline>();
  const int n = out.line ? out.line->VerNums() : 0;
  const int h = bar ? bar->GetHookPointCount() : 0;
  // A null bar, a missing line, or a line too short for the hooks plus a two-vertex end segment
  // throws. With 1 hook point at least 3 vertices are needed. JoinBarEndsBeyondWalls catches this
  // and then joins no end at all.
  if (n < h + 2) throw std::logic_error("");
  // out may come in holding indices from an earlier use.
  out.hook.clear();
  if (!atEnd) {
    for (int i = 0; i < h; ++i) out.hook.push_back(i);
    out.end = h;
    out.next = h + 1;
  } else {
    for (int i = 0; i < h; ++i) out.hook.push_back(n - 1 - i);
    out.end = n - 1 - h;
    out.next = n - 2 - h;
  }
}

// Each movable bar end is slid, hook and all, onto the nearest crossing of
// its end segment's line with the end segment lines of the other records.
void JoinBarEndsToCrossingBars(const std::vector<SectionReinRecord>& records, const std::vector<bool>& movable) {
  // movable is indexed in step with records and must be at least as long. A record that is not
  // movable still serves as a target for the others.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!movable[i]) continue;
    const _2dLine si = records[i].Segment();
    // A zero-length end segment has no direction, so it is skipped both as a mover and, at the
    // inner check, as a target.
    if (G().Equal(si.GetLength(), 0.0, 1e-4)) continue;
    const _2dPoint end = si.GetStartPoint();
    bool found = false;
    _2dPoint best;
    for (std::size_t j = 0; j < records.size(); ++j) {
      if (j == i) continue;
      const _2dLine sj = records[j].Segment();
      if (G().Equal(sj.GetLength(), 0.0, 1e-4)) continue;
      _2dPoint x;
      // A pair for which IntersectLines reports no point is skipped.
      if (!G().IntersectLines(si, sj, x, g_DefaultTolerance)) continue;
      // The first crossing found seeds best. After that, a crossing replaces it only when it is
      // nearer by more than the tolerance, so near ties keep the earlier record.
      if (!found || G().Lessthan(G().DistanceWithTolerance(end, x), G().DistanceWithTolerance(end, best), 1e-4)) {
        best = x;
        found = true;
      }
    }
    if (!found) continue;
    // A translation in the drawing plane, from the bar end to the chosen crossing.
    const _3dVector v(best.x - end.x, best.y - end.y, 0.0);
    auto& line = *records[i].line;
    // The end vertex and every hook vertex move by the same v, so the hook keeps its shape. Next
    // stays where it is, and because best lies on the end segment's line the segment keeps its
    // direction. Both records of a bar share one line, and their indices do not overlap.
    line.SetVertexAt(records[i].end, line.GetVertexAt(records[i].end) + v);
    for (int k : records[i].hook) line.SetVertexAt(k, line.GetVertexAt(k) + v);
  }
}

// Every segment's two end points, so inner vertices appear twice. A bar with no line gives an
// empty list, which counts as wholly left and never straddling.
std::vector<_2dPoint> BarPoints(const LineReinEntity& bar) {
  std::vector<_2dPoint> points;
  if (const auto line = bar.GetReinLine())
    for (const _2dLine& s : ExplodePolylineTo2d(*line)) {
      points.push_back(s.GetStartPoint());
      points.push_back(s.GetEndPoint());
    }
  return points;
}

// Only dots that are polylines contribute points; any other dot entity is passed over.
std::vector<_2dPoint> DotPoints(const DotReinEntity& row) {
  std::vector<_2dPoint> points;
  EntityList dots;
  row.GetDots(dots);
  for (const EntityPtr& e : dots)
    if (const auto dot = boost::dynamic_pointer_cast<_2dPolyline>(e))
      for (const _2dLine& s : ExplodePolylineTo2d(*dot)) {
        points.push_back(s.GetStartPoint());
        points.push_back(s.GetEndPoint());
      }
  return points;
}

// Holds for an empty point set, because none_of is true when there is nothing to test.
bool WhollyLeft(const std::vector<_2dPoint>& points, const _2dLine& line) {
  return std::none_of(points.begin(), points.end(), RightOfLinePredicate(line));
}

// Needs at least one point on each side. Empty sets and sets lying on one side only give false.
bool Straddles(const std::vector<_2dPoint>& points, const _2dLine& line) {
  return std::any_of(points.begin(), points.end(), LeftOfLinePredicate(line)) &&
         std::any_of(points.begin(), points.end(), RightOfLinePredicate(line));
}

}  // namespace

// Each wrapper rebuilds the point list, so every test explodes the bar or row afresh.
bool IsBarWhollyLeftOfLine(const LineReinEntity& bar, const _2dLine& line) { return WhollyLeft(BarPoints(bar), line); }
bool DoesBarStraddleLine(const LineReinEntity& bar, const _2dLine& line) { return Straddles(BarPoints(bar), line); }
bool AreDotsWhollyLeftOfLine(const DotReinEntity& row, const _2dLine& line) {
  return WhollyLeft(DotPoints(row), line);
}
bool DoDotsStraddleLine(const DotReinEntity& row, const _2dLine& line) { return Straddles(DotPoints(row), line); }

// Maps each zone of a board face that holds exactly two zones to the other zone, in both
// directions. Faces with any other count add nothing. A zone on two such faces keeps the partner
// from the later board.
std::map<ReinZonePtr, ReinZonePtr> PairedFaceZones(const Tank& tank) {
  std::map<ReinZonePtr, ReinZonePtr> pairs;
  for (const auto& component : tank.Components()) {
    const auto board = boost::dynamic_pointer_cast<Board>(component);
    if (!board) continue;
    for (const auto* face : {&board->GetUpperZones(), &board->GetLowerZones()})
      if (face->size() == 2) {
        pairs[(*face)[0]] = (*face)[1];
        pairs[(*face)[1]] = (*face)[0];
      }
  }
  return pairs;
}

// zones[i] labels groups[i]; if the counts differ, nothing is joined. Only groups whose zone
// belongs to a bottom slab, or to an overhang ear at a bottom slab's joint, take part.
void TankWallReinSectionView::JoinBarEndsBeyondWalls(Tank& tank, std::vector<ReinZonePtr> zones, BarGroups groups) {
  if (zones.size() != groups.size()) return;
  std::vector<ReinZonePtr> earZones, slabZones;
  for (const BoardPtr& slab : tank.GetBottomSlabs()) {
    for (const BoardJointPtr& joint : tank.GetBoardJoints(slab)) {
      EarPtr ear;
      if (GetJointOverhangEar(joint, ear) && ear)
        for (const ReinZonePtr& z : ear->GetZones()) earZones.push_back(z);
    }
  }
  for (const BoardPtr& slab : tank.GetBottomSlabs()) {
    slabZones.insert(slabZones.end(), slab->GetUpperZones().begin(), slab->GetUpperZones().end());
    slabZones.insert(slabZones.end(), slab->GetLowerZones().begin(), slab->GetLowerZones().end());
  }
  auto in = [](const std::vector<ReinZonePtr>& list, const ReinZonePtr& z) {
    return std::find(list.begin(), list.end(), z) != list.end();
  };
  // Ear group indices come first, then slab group indices.
  std::vector<std::size_t> selected;
  for (std::size_t i = 0; i < zones.size(); ++i)
    if (in(earZones, zones[i])) selected.push_back(i);
  for (std::size_t i = 0; i < zones.size(); ++i)
    if (in(slabZones, zones[i])) selected.push_back(i);

  // Found from the whole cut when the section was drawn; else from the
  // walls the view holds now.
  if (!m_outerWallsFound) FindOuterWalls(tank);
  if (!m_outerWallsFound) return;

  std::vector<SectionReinRecord> records;
  // One bad bar leaves records unused: the whole join is dropped rather than done in part.
  try {
    for (std::size_t i : selected)
      for (const LineReinPtr& bar : groups[i])
        for (bool atEnd : {false, true}) {
          SectionReinRecord r;
          MakeSectionReinRecord(r, bar, atEnd);
          records.push_back(r);
        }
  } catch (...) {
    return;
  }
  // Left and right of the outermost walls of the whole cut, as drawn (left:
  // smaller x).  A bar end there that the window shows is joined; a bar
  // lapped through an inner wall keeps its own end.
  const double left = m_spLeftCut ? std::min(m_spLeftCut->GetStartPoint().x, m_spLeftCut->GetEndPoint().x)
                                  : -std::numeric_limits<double>::infinity();
  const double right = m_spRightCut ? std::max(m_spRightCut->GetStartPoint().x, m_spRightCut->GetEndPoint().x)
                                    : std::numeric_limits<double>::infinity();
  std::vector<SectionReinRecord> leftEnds, rightEnds;
  std::vector<bool> leftMovable, rightMovable;
  for (const SectionReinRecord& r : records) {
    const _2dPoint e(r.line->GetVertexAt(r.end));
    // An end outside the cut window is never moved, but its segment can still catch the ends of
    // others.
    const bool inWindow = e.x >= left && e.x <= right;
    // An end within tolerance of an outer wall's face lies on neither side and takes no part.
    if (e.x < m_outerWallLeftX - g_DefaultTolerance) {
      leftEnds.push_back(r);
      leftMovable.push_back(inWindow);
    }
    if (e.x > m_outerWallRightX + g_DefaultTolerance) {
      rightEnds.push_back(r);
      rightMovable.push_back(inWindow);
    }
  }
  // Left ends join only to left end segments, and right ends only to right ones.
  JoinBarEndsToCrossingBars(leftEnds, leftMovable);
  JoinBarEndsToCrossingBars(rightEnds, rightMovable);
}

// Gathers the 2D lines drawn for every wall and sorts them by start x. The smaller x of the first
// line becomes the left outer face, and the larger x of the last becomes the right one.
void TankWallReinSectionView::FindOuterWalls(Tank& tank) {
  m_outerWallsFound = false;
  std::vector<_2dLine> wallLines;
  for (const BoardPtr& wall : tank.GetWalls()) {
    EntityList entities;
    if (!GetObjectEntities(wall, entities)) continue;
    for (const EntityPtr& e : entities) {
      const auto line = boost::dynamic_pointer_cast<_2dLine>(e);
      // A wall entity that is not a _2dLine leaves the walls unfound.
      if (!line) return;
      wallLines.push_back(*line);
    }
  }
  if (wallLines.empty()) return;
  // stable_sort keeps wall order among lines with equal start x. The right wall line is the one
  // whose start point lies furthest right.
  std::stable_sort(wallLines.begin(), wallLines.end(),
                   [](const _2dLine& a, const _2dLine& b) { return a.GetStartPoint().x < b.GetStartPoint().x; });
  const _2dLine wl = wallLines.front(), wr = wallLines.back();
  m_outerWallLeftX = std::min(wl.GetStartPoint().x, wl.GetEndPoint().x);
  m_outerWallRightX = std::max(wr.GetStartPoint().x, wr.GetEndPoint().x);
  m_outerWallsFound = true;
}

// Projects every rein vertex onto the normalised view x axis, measured from the view origin, then
// scales by the drawing factor and adds the placement x. For example, axis (2,0,0) normalises to
// (1,0,0); a point at x 1500 from origin 0, with f 0.01 and placement x 200, gives 215.
bool TankWallReinSectionView::ZoneDrawnXRange(const ReinZonePtr& zone, double& lo, double& hi) const {
  const double f = GetDrawingFactor();
  // The drawing x of a point: along the view's x axis (normalised, as the
  // frame mapping of the bars takes it), scaled and placed.
  const _3dPoint& o = m_viewVolumn.m_origin;
  _3dVector x = m_viewVolumn.m_xAxis;
  // Fails for a null zone or for an axis too short to normalise.
  if (!zone || !x.Normalize(g_DefaultTolerance)) return false;
  lo = std::numeric_limits<double>::infinity();
  hi = -lo;
  for (const ReinPtr& rein : zone->GetReins()) {
    if (!rein) continue;
    for (const _3dPoint& p : rein->GetPolyline().GetVertices()) {
      const double d = ((p.x - o.x) * x.x + (p.y - o.y) * x.y + (p.z - o.z) * x.z) * f + m_placement.x;
      lo = std::min(lo, d);
      hi = std::max(hi, d);
    }
  }
  // False when no vertex was seen: lo is still +inf and hi is still -inf.
  return lo <= hi;
}

// With no probe cuts, every zone passes. A zone whose range cannot be found also passes. The
// margin widens the range on both sides: range 100..140 with margin 5 reaches a cut at 143.
bool TankWallReinSectionView::ZoneMayReachProbeCuts(const ReinZonePtr& zone) const {
  if (m_probeCutXs.empty()) return true;
  double lo = 0.0, hi = 0.0;
  if (!ZoneDrawnXRange(zone, lo, hi)) return true;
  return std::any_of(m_probeCutXs.begin(), m_probeCutXs.end(),
                     [&](double cut) { return lo - m_probeMargin <= cut && cut <= hi + m_probeMargin; });
}

// Returns 1 for shown, 0 for not shown, and -1 for undecided; on -1 ZoneMayShow works out the
// exact range. Each zone's axis-aligned vertex box and first vertex are cached by raw pointer and
// computed only on the first call. When the zone is not yet cached it must be non-null, and
// ZoneMayShow checks this first.
int TankWallReinSectionView::ZoneShownByBox(const ReinZonePtr& zone, double leftLimit, double rightLimit) const {
  if (!m_zoneBarBoxes) return -1;
  // A zone with no vertices caches any false and stays undecided on every call.
  auto [at, added] = m_zoneBarBoxes->try_emplace(zone.get());
  ZoneBarBox& box = at->second;
  if (added) {
    for (const ReinPtr& rein : zone->GetReins()) {
      if (!rein) continue;
      for (const _3dPoint& p : rein->GetPolyline().GetVertices()) {
        const double c[3] = {p.x, p.y, p.z};
        if (!box.any) box.first = p;
        for (int k = 0; k < 3; ++k) {
          // The first vertex sets lo and hi; later vertices widen them.
          box.lo[k] = box.any ? std::min(box.lo[k], c[k]) : c[k];
          box.hi[k] = box.any ? std::max(box.hi[k], c[k]) : c[k];
        }
        box.any = true;
      }
    }
  }
  if (!box.any) return -1;
  // The drawing x as ZoneDrawnXRange takes it; over the box its least and
  // greatest, at two corners.
  const double f = GetDrawingFactor();
  const _3dPoint& o = m_viewVolumn.m_origin;
  _3dVector x = m_viewVolumn.m_xAxis;
  if (!x.Normalize(g_DefaultTolerance)) return -1;
  const double axis[3] = {x.x, x.y, x.z}, from[3] = {o.x, o.y, o.z};
  double least = 0.0, most = 0.0;
  // The projection is linear, so over the box its least and greatest values are the sums of the
  // per-coordinate minima and maxima. For example, with axis (0.6,0.8,0), origin 0, x from 0 to 10
  // and y from 0 to 5, this gives least 0 and most 10.
  for (int k = 0; k < 3; ++k) {
    const double a = axis[k] * (box.lo[k] - from[k]), b = axis[k] * (box.hi[k] - from[k]);
    least += std::min(a, b);
    most += std::max(a, b);
  }
  const double ends[2] = {least * f + m_placement.x, most * f + m_placement.x};
  const double lo = std::min(ends[0], ends[1]), hi = std::max(ends[0], ends[1]);
  const _3dPoint& p = box.first;
  const double first = ((p.x - o.x) * x.x + (p.y - o.y) * x.y + (p.z - o.z) * x.z) * f + m_placement.x;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(first)) return -1;
  // Far beyond the rounding of either reckoning.
  const double slack = 1e-9 * (1.0 + std::fabs(lo) + std::fabs(hi) + std::fabs(m_placement.x) +
                               (std::fabs(least) + std::fabs(most)) * std::fabs(f));
  // The box range holds every vertex's range, so when it lies wholly past a limit, no vertex is
  // inside.
  if (hi < leftLimit - slack || lo > rightLimit + slack) return 0;
  // The first vertex is a real vertex, so when it lies inside, the zone surely shows. Any other
  // case is left undecided.
  if (first >= leftLimit + slack && first <= rightLimit - slack) return 1;
  return -1;
}

// Outside the probe, a zone is hidden only when its drawn x range lies wholly beyond a cut,
// widened by 10 drawing units. For example, with a left cut at x 100 and m_unit 1, leftLimit is
// 90, so a zone at 50..85 is hidden.
bool TankWallReinSectionView::ZoneMayShow(const ReinZonePtr& zone) const {
  // The probe wants the haunch bars that may cross a cut line, no more.
  if (m_probing) return !boost::dynamic_pointer_cast<SupportRein>(zone) && ZoneMayReachProbeCuts(zone);
  // A null zone, or a view with no cut, always shows.
  if (!zone || (!m_spLeftCut && !m_spRightCut)) return true;
  const double margin = 10.0 * m_unit;
  const double infinity = std::numeric_limits<double>::infinity();
  const double leftLimit =
      m_spLeftCut ? std::min(m_spLeftCut->GetStartPoint().x, m_spLeftCut->GetEndPoint().x) - margin : -infinity;
  const double rightLimit =
      m_spRightCut ? std::max(m_spRightCut->GetStartPoint().x, m_spRightCut->GetEndPoint().x) + margin : infinity;
  if (const int shown = ZoneShownByBox(zone, leftLimit, rightLimit); shown >= 0) return shown == 1;
  double lo = 0.0, hi = 0.0;
  if (!ZoneDrawnXRange(zone, lo, hi)) return true;
  if (m_spLeftCut && hi < leftLimit) return false;
  if (m_spRightCut && lo > rightLimit) return false;
  return true;
}

// groups run parallel to zones, dots1 to dotZones1 and dots2 to dotZones2; every removal keeps
// them parallel.
void TankWallReinSectionView::DropRebarOutsideCuts(BarGroups& groups, DotRows& dots1, DotRows& dots2,
                                                   std::vector<ReinZonePtr>& zones,
                                                   std::vector<ReinZonePtr>& dotZones1,
                                                   std::vector<ReinZonePtr>& dotZones2) const {
  // Null bars are always removed. A group left empty is erased along with its zone.
  auto dropBars = [&](auto removeBar) {
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const bool haunch = g < zones.size() && zones[g] && zones[g]->GetCategory() == 4;
      std::erase_if(groups[g], [&](const LineReinPtr& bar) { return !bar || removeBar(*bar, haunch); });
    }
    // The back-to-front walk runs g from size-1 down to 0; erasing at g shifts no lower index.
    for (std::size_t g = groups.size(); g-- > 0;)
      if (groups[g].empty()) {
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
        if (g < zones.size()) zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(g));
      }
  };
  // Null rows are kept; a removed row takes its zone with it.
  auto dropRows = [](DotRows& rows, std::vector<ReinZonePtr>& rowZones, auto removeRow) {
    for (std::size_t i = rows.size(); i-- > 0;)
      if (rows[i] && removeRow(*rows[i])) {
        rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < rowZones.size()) rowZones.erase(rowZones.begin() + static_cast<std::ptrdiff_t>(i));
      }
  };
  // The stored left cut runs up, so its left side lies outside the window. Bars wholly there go,
  // and so do haunch bars crossing it. Rows go when they lie wholly left or straddle the cut.
  if (m_spLeftCut) {
    const _2dLine l = *m_spLeftCut;
    dropBars([&](const LineReinEntity& bar, bool haunch) {
      return IsBarWhollyLeftOfLine(bar, l) || (haunch && DoesBarStraddleLine(bar, l));
    });
    auto outside = [&](const DotReinEntity& row) { return AreDotsWhollyLeftOfLine(row, l) || DoDotsStraddleLine(row, l); };
    dropRows(dots1, dotZones1, outside);
    dropRows(dots2, dotZones2, outside);
  }
  // The right cut runs up, so its left side is inside the window. A bar goes when it is wholly
  // right of the cut, or when it is a haunch bar crossing it. A row goes unless it lies wholly
  // left.
  if (m_spRightCut) {
    const _2dLine r = *m_spRightCut;
    dropBars([&](const LineReinEntity& bar, bool haunch) {
      const bool straddles = DoesBarStraddleLine(bar, r);
      return (!IsBarWhollyLeftOfLine(bar, r) && !straddles) || (straddles && haunch);
    });
    auto outside = [&](const DotReinEntity& row) { return !AreDotsWhollyLeftOfLine(row, r); };
    dropRows(dots1, dotZones1, outside);
    dropRows(dots2, dotZones2, outside);
  }
}

// Each bar crossing a cut is trimmed by the oriented line, and its zone is recorded once per
// trimmed bar, so repeats are possible. A group past the end of zones records a null zone.
std::vector<ReinZonePtr> TankWallReinSectionView::TrimBarsAtCuts(const std::vector<ReinZonePtr>& zones,
                                                                 const BarGroups& groups) const {
  std::vector<ReinZonePtr> trimmed;
  // Each cut is handed on so that the window lies on its kept side: the
  // left cut runs down (the window on its left), the right cut up.
  const std::pair<boost::shared_ptr<_2dLine>, boost::shared_ptr<_2dLine>> cuts[] = {
      {m_spLeftCut, m_spLeftCut ? boost::make_shared<_2dLine>(m_spLeftCut->GetEndPoint(), m_spLeftCut->GetStartPoint())
                                : boost::shared_ptr<_2dLine>()},
      {m_spRightCut, m_spRightCut}};
  for (const auto& [cut, oriented] : cuts) {
    if (!cut) continue;
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (const LineReinPtr& bar : groups[g]) {
        // Crossing does not depend on direction, so the cut as stored serves here.
        if (!bar || !DoesBarStraddleLine(*bar, *cut)) continue;
        bar->TrimByLine(oriented, true);
        trimmed.push_back(g < zones.size() ? zones[g] : ReinZonePtr());
      }
  }
  return trimmed;
}

// Keeps each board that has at least one world edge line satisfying the plane predicate built from
// the view origin and normal.
std::vector<boost::shared_ptr<StructureComponent>> TankWallReinSectionView::BoardsOnSectionPlane(Tank& tank) const {
  _3dVector normal;
  m_viewVolumn.GetNormal(normal);
  const PlaneLinePredicate onPlane(m_viewVolumn.m_origin, normal);
  std::vector<boost::shared_ptr<StructureComponent>> boards;
  for (const auto& component : tank.Components()) {
    const auto board = boost::dynamic_pointer_cast<Board>(component);
    if (!board) continue;
    const std::vector<_3dLine> edges = board->EdgeLinesInWorld();
    const bool met = std::any_of(edges.begin(), edges.end(), onPlane);
    if (met) boards.push_back(component);
  }
  return boards;
}

// The first call draws the bars in probe mode and caches their polylines. Every call appends the
// cache to bars without clearing bars.
void TankWallReinSectionView::ProbeSectionBars(std::vector<boost::shared_ptr<_2dPolyline>>& bars, Tank* tank,
                                               const ViewSettings* settings) {
  if (!tank) return;
  if (!m_barsProbed) {
    m_barsProbed = true;
    std::vector<ReinZonePtr> lineZones, dotZones, supportZones;
    BarGroups groups;
    DotRows dotRows, supportDots;
    // While m_probing is set, ZoneMayShow applies the probe filter. It is cleared on both exits so
    // that normal drawing is unaffected.
    m_probing = true;
    try {
      DrawWallRein(4, tank, PlaneBoards(*tank), true, &m_viewVolumn, settings, CutOutlineCopies(), m_cutExtraLines, 0.0,
                   m_cutBoardLines, lineZones, dotZones, supportZones, groups, dotRows, supportDots);
    } catch (...) {
      m_probing = false;
      throw;
    }
    m_probing = false;
    for (const auto& group : groups)
      for (const LineReinPtr& bar : group)
        if (bar && bar->GetReinLine()) m_probedBars.push_back(bar->GetReinLine());
  }
  bars.insert(bars.end(), m_probedBars.begin(), m_probedBars.end());
}

// Fresh copies, so DrawWallRein can change them without changing the view's own lines; null
// entries are skipped.
std::vector<boost::shared_ptr<_2dLine>> TankWallReinSectionView::CutOutlineCopies() const {
  std::vector<boost::shared_ptr<_2dLine>> lines;
  for (const auto& l : m_cutOutlineLines)
    if (l) lines.push_back(boost::make_shared<_2dLine>(*l));
  return lines;
}

// Found once, then reused until Draw or DrawSectionRein clears it.
const std::vector<boost::shared_ptr<StructureComponent>>& TankWallReinSectionView::PlaneBoards(Tank& tank) {
  if (!m_planeBoardsFound) {
    m_planeBoards = BoardsOnSectionPlane(tank);
    m_planeBoardsFound = true;
  }
  return m_planeBoards;
}

void TankWallReinSectionView::DrawSectionRein(Tank& tank, const ViewSettings& settings, double passThrough) {
  // The tank does not change while the bars are drawn: its joints and
  // neighbours are found once.
  const Structure::TopologyFreeze frozen(tank);
  // The boards the probe found serve once more; the view keeps none of the
  // tank's boards afterwards.
  const std::vector<boost::shared_ptr<StructureComponent>> boards = PlaneBoards(tank);
  // Cleared so that the next probe finds the boards anew.
  m_planeBoards.clear();
  m_planeBoardsFound = false;

  std::vector<ReinZonePtr> zones, dotZones1, dotZones2;
  BarGroups groups;
  DotRows dots1, dots2;
  DrawWallRein(7, &tank, boards, true, &m_viewVolumn, &settings, CutOutlineCopies(), m_cutExtraLines, passThrough,
               m_cutBoardLines, zones, dotZones1, dotZones2, groups, dots1, dots2);
  AlignWallReinLabels(&tank, zones, dotZones1, groups, dots1);
  // Joining runs on the full groups, so bars later dropped at a cut still serve as targets.
  JoinBarEndsBeyondWalls(tank, zones, groups);
  DropRebarOutsideCuts(groups, dots1, dots2, zones, dotZones1, dotZones2);

  // The face zones whose bars were trimmed at a cut line.
  std::vector<ReinZonePtr> trimmed = TrimBarsAtCuts(zones, groups);
  EndBarsAtConcrete(groups, zones);
  // Only category-2 zones stay, sorted and unique, so binary_search below can find them.
  std::erase_if(trimmed, [](const ReinZonePtr& z) { return !z || z->GetCategory() != 2; });
  std::sort(trimmed.begin(), trimmed.end());
  trimmed.erase(std::unique(trimmed.begin(), trimmed.end()), trimmed.end());
  // A face zone's dot row stays unless the other zone of its face runs
  // across a cut line.
  const std::shared_ptr<const FacePartners> found =
      m_facePartners ? std::move(m_facePartners) : std::make_shared<const FacePartners>(PairedFaceZones(tank));
  m_facePartners.reset();
  const FacePartners& partners = *found;
  std::vector<ReinZonePtr> keptZones;
  DotRows keptRows;
  for (std::size_t i = 0; i < dotZones1.size() && i < dots1.size(); ++i) {
    const ReinZonePtr& zone = dotZones1[i];
    // Only category-2 rows pass this filter: every other row in dots1, and its zone, is dropped
    // here.
    if (!zone || zone->GetCategory() != 2) continue;
    const auto partner = partners.find(zone);
    const ReinZonePtr other = partner == partners.end() ? ReinZonePtr() : partner->second;
    // A zone with no partner gets a null other, and null never stays in trimmed, so that row is
    // kept.
    if (std::binary_search(trimmed.begin(), trimmed.end(), other)) continue;
    keptZones.push_back(zone);
    keptRows.push_back(dots1[i]);
  }
  dotZones1 = std::move(keptZones);
  dots1 = std::move(keptRows);
  // Range dimensions for the rows the drawing shows: a row dropped at a cut
  // line leaves no dimension running on beyond the window.
  DrawReinRangeDims(&tank, zones, dotZones1, groups, dots1);

  // A zone drawn in pieces (cut by an opening the plane meets) keeps one
  // label, led to each piece.
  for (const auto& group : groups) LeadLabelToPieces(group);
  // Each group is registered under the zone at the same index.
  for (std::size_t i = 0; i < zones.size() && i < groups.size(); ++i)
    AddLineReinEntities(zones[i], {groups[i].begin(), groups[i].end()});
  for (std::size_t i = 0; i < dotZones1.size() && i < dots1.size(); ++i)
    if (dots1[i]) AddLineReinEntities(dotZones1[i], {dots1[i]});
  for (std::size_t i = 0; i < dotZones2.size() && i < dots2.size(); ++i)
    if (dots2[i]) AddLineReinEntities(dotZones2[i], {dots2[i]});

  EntityList shown;
  for (const auto& group : groups)
    for (const LineReinPtr& bar : group)
      if (bar) bar->GetEntities(shown);
  for (const DotRows* rows : {&dots1, &dots2})
    for (const DotReinPtr& row : *rows)
      if (row) row->GetEntities(shown);
  // Every drawn bar and dot entity is handed to the view board.
  std::for_each(shown.begin(), shown.end(), BoardEntityOperation(m_pViewBoard, 0));

  // The copies of the cut's outline lines and the probed haunch bars served
  // the bars only: the finished drawing holds none of them.
  std::vector<boost::shared_ptr<_2dLine>>().swap(m_cutOutlineLines);
  std::vector<_2dLine>().swap(m_cutExtraLines);
  std::vector<_2dLine>().swap(m_cutBoardLines);
  std::vector<boost::shared_ptr<_2dPolyline>>().swap(m_probedBars);
  m_probeCutXs.clear();
}
