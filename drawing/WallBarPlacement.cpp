/*
 * Chooses which bars of a rebar zone stand for it in the wall drawings, and where their dots and
 * labels go. A zone is first tested against the view plane, either segment by segment or through a
 * box around its bars in the board's own frame. The bars then come out in one of three ways: all
 * of the zone's bars, a run centred on a ratio across the zone and laid again through
 * GetReinAtPosRatio, or the run of places across the zone that the plane meets, found with
 * LocateReinInView. Ratios across a zone are measured along its display orientation from its first
 * bar. The placement helpers find where a bar meets the view, shift a dot into the corner of two
 * drawn bars, and work out a label leader's direction and length.
 */
#include "drawing/WallBarPlacement.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// The volume hands its normal out through a parameter; this returns it as a value.
_3dVector Normal(const ViewVolumn& volume) {
  _3dVector n;
  volume.GetNormal(n);
  return n;
}

// The world point expressed in the frame built on the view's origin and its x and y axes.
_3dPoint ToView(const ViewVolumn& volume, const _3dPoint& p) {
  return g_VekGeometryComm.WorldToLocal3d(volume.m_origin, volume.m_xAxis, volume.m_yAxis, p);
}

// Gives the line running from the lesser of its two ends under PointLess (1e-4 tolerance), so
// results taken from its direction do not depend on which way it was stored.
_2dLine OrientedByPointLess(const _2dLine& line) {
  return PointLess(1e-4)(line.GetEndPoint(), line.GetStartPoint()) ? line.Reversed() : line;
}

}  // namespace

// ---------------------------------------------------------------------------
// Representative bars of the dot rows and support groups

bool IsZoneBoxOnViewPlane(const ReinZonePtr& zone, const BoardPtr& board, const _3dPoint& origin,
                          const _3dVector& xAxis, const _3dVector& yAxis) {
  if (!zone || !board) return false;
  // Bar vertices are boxed in the board's own frame, so the box sides run along the board's axes;
  // the edges are mapped back to world space for the plane test.
  const FramePointFunctor toBoard(board->GetOrigin(), board->GetXAxis(), board->GetYAxis());
  Extents box;
  bool any = false;
  for (const ReinPtr& bar : zone->GetReinsCopy()) {
    if (!bar) continue;
    for (const _3dPoint& v : bar->GetPolyline().GetVertices()) {
      const _3dPoint p = toBoard.Map(v);
      // The first vertex seen seeds the box; a zone with no bar vertex gives false.
      if (!any) {
        box.minX = box.maxX = p.x;
        box.minY = box.maxY = p.y;
        box.minZ = box.maxZ = p.z;
        any = true;
        continue;
      }
      box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
      box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
      box.minZ = std::min(box.minZ, p.z), box.maxZ = std::max(box.maxZ, p.z);
    }
  }
  if (!any) return false;
  const FrameLineFunctor toWorld(board->GetOrigin(), board->GetXAxis(), board->GetYAxis());
  const PlaneLinePredicate onPlane(origin, xAxis.CrossProduct(yAxis));
  for (const _3dLine& edge : GetBoxEdges(box))
    if (onPlane(toWorld.Map(edge))) return true;
  return false;
}

std::vector<ReinWithRecords> SelectRepresentativeReins::operator()(const ReinZoneBoards& entry) const {
  std::vector<ReinWithRecords> result;
  const ReinZonePtr& zone = entry.first;
  if (!zone) return result;
  const _3dVector normal = m_volume.m_xAxis.CrossProduct(m_volume.m_yAxis);
  bool touches = false;
  // Category 5 zones are tested segment by segment against the view plane. Other zones are tested
  // through the box around their bars in the frame of the zone's first board, and one with no
  // board counts as not touching.
  if (zone->GetCategory() == 5) {
    for (const ReinPtr& bar : zone->GetReins()) {
      if (!bar) continue;
      for (const _3dLine& s : ExplodeReinPolyline(bar->GetPolyline()))
        if (g_VekGeometryComm.IsLineOnPlane(s, m_volume.m_origin, normal)) touches = true;
    }
  } else {
    touches = !entry.second.empty() &&
              IsZoneBoxOnViewPlane(zone, entry.second.front(), m_volume.m_origin, m_volume.m_xAxis, m_volume.m_yAxis);
  }
  // With m_restrict, a zone the plane does not touch gives nothing; without it, the test result is
  // not used.
  if (m_restrict && !touches) return result;
  try {
    Pick(entry, result);
  } catch (...) {
    // A zone too small for the run keeps the bars picked before the shortage.
  }
  return result;
}

void SelectRepresentativeReins::Pick(const ReinZoneBoards& entry, std::vector<ReinWithRecords>& out) const {
  const ReinZonePtr& zone = entry.first;
  const std::vector<ReinPtr>& bars = zone->GetReins();
  // With no count asked, or for category 5, every bar is given with its records, in zone order.
  if (m_numToGet == 0 || zone->GetCategory() == 5) {
    for (std::size_t i = 0; i < bars.size(); ++i)
      out.emplace_back(bars[i], zone->GetReinSegmentRecords(static_cast<int>(i)));
    return;
  }
  _3dVector orientation;
  if (!zone->GetReinDispOrientation(orientation)) throw std::logic_error("!bGot");
  const double m = static_cast<double>(bars.size());
  const double n = static_cast<double>(m_numToGet);
  if (m < n) throw std::logic_error("reinsNum < m_numToGet");
  // The centring divides by the bar count less one: one bar has no spread.
  if (m < 2) throw std::logic_error("reinsNum < m_numToGet");
  // s is the ratio of the run's first bar, so the n bars, one spacing apart, centre on m_ratio,
  // and q steps by 1/(m−1). With 11 bars, ratio 0.5 and three wanted, s = (5 − 1)/10 = 0.4, and q
  // runs 0.4, 0.5, 0.6.
  const double s = ((m - 1) * m_ratio - (n - 1) * 0.5) / (m - 1);
  for (unsigned i = 0; i < m_numToGet; ++i) {
    const double q = ((m - 1) * s + i) / (m - 1);
    // q must lie inside (0, 1) by more than 1e-4, so the zone's first and last bars are never
    // picked; a run reaching either end throws. With 11 bars, ratio 0.05 and three wanted, s =
    // −0.05, so the first q throws and nothing is given.
    if (g_VekGeometryComm.Lessthan_Or_Equal(q, 0.0, 1e-4)) {
      throw std::logic_error("g_VekGeometryComm.Lessthan_Or_Equal(posRatioForTheReinToGet, 0.0)");
    }
    if (g_VekGeometryComm.Lessthan_Or_Equal(1.0, q, 1e-4)) {
      throw std::logic_error("g_VekGeometryComm.Lessthan_Or_Equal(1.0, posRatioForTheReinToGet)");
    }
    std::vector<ReinPtr> found;
    std::vector<std::vector<int>> records;
    // Each ratio is laid again by GetReinAtPosRatio in mode 1; a bar without its own record list
    // gets an empty one.
    GetReinAtPosRatio(1, m_tank, zone, entry.second, q, found, records);
    for (std::size_t k = 0; k < found.size(); ++k)
      out.emplace_back(found[k], k < records.size() ? records[k] : std::vector<int>());
  }
}

std::vector<ReinWithRecords> PickBarsMetByPlane(const ReinZonePtr& zone, const ViewVolumn& volume, unsigned count,
                                                const std::vector<BoardPtr>* boards) {
  std::vector<ReinWithRecords> result;
  _3dVector o;
  // Fewer than two bars asked, or an orientation that is missing or of zero length, give nothing.
  if (!zone || count < 2 || !zone->GetReinDispOrientation(o) || o.GetLength() <= g_DefaultTolerance) return result;
  const _3dVector across = o.GetUnitVector();
  const std::vector<ReinPtr>& bars = zone->GetReins();
  // Each place across the zone (the bars there, pieces at an opening) with
  // the first bar at it that the plane meets.
  struct Place {
    double at = 0.0;
    int met = -1;
  };
  std::vector<Place> places;
  const LocateReinInView locate(volume, true);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    if (!bars[i] || bars[i]->GetPolyline().VerNums() == 0) continue;
    const _3dPoint v = bars[i]->GetPolyline().GetVertexAt(0);
    // A bar's place is the projection of its first vertex on the unit orientation; a bar within
    // 1.0 of a listed place joins it, as the pieces at an opening do.
    const double at = v.x * across.x + v.y * across.y + v.z * across.z;
    auto place = std::find_if(places.begin(), places.end(), [&](const Place& p) { return std::fabs(p.at - at) <= 1.0; });
    if (place == places.end()) {
      places.push_back({at, -1});
      place = places.end() - 1;
    }
    // A place keeps only the first of its bars that the plane meets (with boards given, at a point
    // on one of them); later bars at a met place are not located.
    if (place->met >= 0) continue;
    const ReinViewLocation seen = locate({bars[i], zone->GetReinSegmentRecords(static_cast<int>(i))});
    if (seen.found && (!boards || std::any_of(boards->begin(), boards->end(), PointOnBoardTest(seen.world))))
      place->met = static_cast<int>(i);
  }
  // Fewer than two places cannot give a run of two.
  if (places.size() < 2) return result;
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
  const double middle = (places.front().at + places.back().at) * 0.5;
  // The run of consecutive places all met whose middle lies nearest the
  // zone's middle; a shorter run where no run of `count` is met.
  for (std::size_t n = std::min<std::size_t>(count, places.size()); n >= 2 && result.empty(); --n) {
    std::size_t best = places.size();
    double bestOff = 0.0;
    // Windows of n consecutive places are tried in order, and a later one replaces the best only
    // when its middle is nearer by more than 1e-6, so ties keep the lower. With places 0, 100, …,
    // 400 all met and count 3, the middle is 200 and 100–300 wins; if 200 is not met, the 0–100
    // and 300–400 pairs tie at 150 and 0–100 is kept.
    for (std::size_t k = 0; k + n <= places.size(); ++k) {
      if (std::any_of(places.begin() + static_cast<std::ptrdiff_t>(k),
                      places.begin() + static_cast<std::ptrdiff_t>(k + n), [](const Place& p) { return p.met < 0; }))
        continue;
      const double off = std::fabs((places[k].at + places[k + n - 1].at) * 0.5 - middle);
      if (best == places.size() || off < bestOff - 1e-6) {
        best = k;
        bestOff = off;
      }
    }
    // No whole run of this length: the next pass tries one place fewer, down to two.
    if (best == places.size()) continue;
    for (std::size_t k = best; k < best + n; ++k) {
      const int i = places[k].met;
      result.emplace_back(bars[static_cast<std::size_t>(i)], zone->GetReinSegmentRecords(i));
    }
  }
  return result;
}

// True when two bars' first vertices project within 1.0 of each other along the orientation, so
// the zone holds pieces at one place. False without a usable orientation, or with fewer than two
// bars.
bool ZoneBarsInPieces(const ReinZonePtr& zone) {
  _3dVector o;
  if (!zone || !zone->GetReinDispOrientation(o) || o.GetLength() <= g_DefaultTolerance) return false;
  const _3dVector across = o.GetUnitVector();
  std::vector<double> ats;
  for (const ReinPtr& bar : zone->GetReins())
    if (bar && bar->GetPolyline().VerNums() > 0) {
      const _3dPoint v = bar->GetPolyline().GetVertexAt(0);
      ats.push_back(v.x * across.x + v.y * across.y + v.z * across.z);
    }
  std::sort(ats.begin(), ats.end());
  for (std::size_t i = 1; i < ats.size(); ++i)
    if (ats[i] - ats[i - 1] <= 1.0) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Placement

double WallPlanBarRatio(const ReinZonePtr& zone) {
  _3dVector o;
  // Without an orientation the middle, 0.5; else 0.99 when the orientation lies within a right
  // angle of +Z, and 0.01 otherwise.
  if (!zone || !zone->GetReinDispOrientation(o)) return 0.5;
  return o.GetAngleTo(_3dVector(0, 0, 1)) < 0.5 * g_Pi ? 0.99 : 0.01;
}

double ReinZonePosRatio::operator()(const ReinZonePtr& zone) const {
  // Every failure throws an empty logic_error that the catch turns into 0.0, so a zone that cannot
  // be measured gives the same value as a plane at its first bar.
  try {
    if (!zone) throw std::logic_error("");
    std::vector<_3dPoint> starts, ends;
    for (const ReinPtr& bar : zone->GetReinsCopy()) {
      if (!bar || bar->GetPolyline().VerNums() < 1) continue;
      const _2dPolyline& line = bar->GetPolyline();
      starts.push_back(line.GetVertexAt(0));
      ends.push_back(line.GetVertexAt(line.VerNums() - 1));
    }
    const _3dVector normal = Normal(m_volume);
    const std::vector<_3dPoint>* used = nullptr;
    _3dPoint c;
    // The plane is looked for first between consecutive bar starts, then between consecutive bar
    // ends. The first joining segment that passes the plane test and gives a crossing point c is
    // used, together with its list.
    for (const std::vector<_3dPoint>* list : {&starts, &ends}) {
      for (std::size_t i = 0; !used && i + 1 < list->size(); ++i) {
        const _3dLine s((*list)[i], (*list)[i + 1]);
        if (!g_VekGeometryComm.IsLineOnPlane(s, m_volume.m_origin, normal)) continue;
        if (!g_VekGeometryComm.IntersectLinePlane(s, m_volume.m_origin, normal, c)) continue;
        used = list;
      }
      if (used) break;
    }
    if (!used) throw std::logic_error("");
    _3dVector o;
    if (!zone->GetReinDispOrientation(o)) throw std::logic_error("");
    const _3dPoint first = used->front(), last = used->back();
    _3dPoint q1, q2;
    // q1 and q2 are where lines along o through c and through the last point meet the plane
    // through the first point square to o, so d1 and d2 are spreads from the first bar. With the
    // first bar at 0, the last at 1000 and c at 300, the ratio is 0.3.
    if (!g_VekGeometryComm.IntersectLinePlane(c, c + o, first, o, q1)) throw std::logic_error("");
    if (!g_VekGeometryComm.IntersectLinePlane(last, last + o, first, o, q2)) throw std::logic_error("");
    const double d1 = g_VekGeometryComm.Distance3d(c, q1);
    const double d2 = g_VekGeometryComm.Distance3d(last, q2);
    // A zone whose last point lies level with its first across o cannot be measured.
    if (g_VekGeometryComm.Equal(d2, 0.0, 1e-4)) throw std::logic_error("");
    return d1 / d2;
  } catch (...) {
    return 0.0;
  }
}

ReinViewLocation LocateReinInView::operator()(const ReinWithRecords& bar) const {
  ReinViewLocation result;
  if (!bar.first) return result;
  const _3dVector normal = Normal(m_volume);
  const std::vector<_3dLine> segments = ExplodePolyline(bar.first->GetPolyline());
  // Segments are tried in order, and the first that qualifies gives the location; its index picks
  // the layer record, or 0 when the records run short.
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const _3dLine& s = segments[i];
    _3dPoint world;
    if (m_onPlane) {
      // On the plane, the segment must pass the plane test and cross the plane, and the crossing
      // is the bar's point.
      if (!g_VekGeometryComm.IsLineOnPlane(s, m_volume.m_origin, normal)) continue;
      if (!g_VekGeometryComm.IntersectLinePlane(s, m_volume.m_origin, normal, world)) continue;
    } else {
      // A plan sees end on the segments running along its direction.
      if (!g_VekGeometryComm.IsParallel3d(s, normal)) continue;
      world = s.GetMidPoint();
    }
    const _3dPoint local = ToView(m_volume, world);
    result.found = true;
    result.world = world;
    result.point.model = local;
    // The drawn point keeps the local x and y and drops the local z.
    result.point.drawn = _2dPoint(local.x, local.y);
    result.point.value = i < bar.second.size() ? bar.second[i] : 0;
    return result;
  }
  return result;
}

void FitCornerDot::operator()(_2dPoint& p) const {
  // m_located, m_corner and m_normal are parallel lists, read only as far as the shortest.
  const std::size_t n = std::min({m_located.size(), m_corner.size(), m_normal.size()});
  std::vector<std::size_t> on;
  // Entries whose located line passes through p are gathered, one per direction; the dot moves
  // only when exactly two directions meet there.
  for (std::size_t i = 0; i < n; ++i) {
    if (!g_VekGeometryComm.IsPointOnLine(m_located[i], p, g_DefaultTolerance)) continue;
    const bool repeats = std::any_of(on.begin(), on.end(), [&](std::size_t j) {
      return g_VekGeometryComm.IsParallel(m_located[j], m_located[i]);
    });
    if (!repeats) on.push_back(i);
  }
  if (on.size() != 2) return;
  _2dPoint k;
  // The corner is where the two corner lines cross; lines that do not cross leave p unmoved.
  if (!g_VekGeometryComm.IntersectLines(m_corner[on[0]], m_corner[on[1]], k, g_DefaultTolerance)) return;
  // Each normal points from the bar toward its face line.  The dot sits in
  // the corner of the two drawn bars, touching both: its centre lies
  // (dot + line width)/2 / cos(θ/2) from the corner along the bisector.
  // Drawn bars of the outer layer (too near their faces for a dot between)
  // turn around it on the concrete side, away from the faces; drawn bars of
  // the inner layer leave it the outer layer's place, toward the faces.
  _2dVector normals[2];
  for (int j = 0; j < 2; ++j) {
    const _2dLine& c = m_normal[on[j]];
    _2dVector v = c.GetDirection();
    const bool right = g_VekGeometryComm.IsClockwise(c.GetStartPoint(), c.GetEndPoint(), m_located[on[j]].GetMidPoint());
    v.Rotate(right ? 0.5 * g_Pi : -0.5 * g_Pi);
    normals[j] = v.GetUnitVector(g_DefaultTolerance);
  }
  // For a right-angled corner θ = π/2, and with dot plus line width equal to 1.0 the centre moves
  // 0.5 / cos(π/4) ≈ 0.71 along the bisector. At θ = π the distance is 0 and the dot sits on the
  // corner.
  const double theta = normals[0].GetAngleTo(normals[1]);
  const double unit = GetDrawingUnit();
  const double dot = unit * GetReinDotSize(), width = unit * GetReinLineWidth();
  // room is half the line width plus the dot and the gap, less 1e-6; a corner line whose middle
  // lies within room of its normal line marks the outer layer.
  const double room = width * 0.5 + dot + unit * GetReinGap() - 1e-6;
  const bool outerLayer = std::any_of(on.begin(), on.end(), [&](std::size_t i) {
    return g_VekGeometryComm.DistancePointToLine(m_corner[i].GetMidPoint(), m_normal[i]) < room;
  });
  const _2dVector u = (normals[0] + normals[1]).GetUnitVector(g_DefaultTolerance) * (outerLayer ? -1.0 : 1.0);
  const double distance =
      g_VekGeometryComm.Lessthan(theta, g_Pi, 1e-4) ? (dot + width) * 0.5 / std::cos(theta * 0.5) : 0.0;
  p = k + u * distance;
}

// p is the point to label and lines are the drawn lines near it. r receives the leader's
// direction, d its length and s the direction the label runs, and marked lines add extra × factor
// to the length. False only when lines is empty.
bool ComputeLabelLeader(const _2dPoint& p, std::vector<_2dLine> lines, const std::vector<_2dLine>& marked,
                        double extra, double reach, bool withMark, double factor, _2dVector& r, double& d,
                        _2dVector& s) {
  if (lines.empty()) return false;
  const VekGeometryComm& g = g_VekGeometryComm;
  // A candidate has p within reach of it, the foot of p within reach of one of its ends, and that
  // foot on the segment.
  const auto nearEnd = [&](const _2dLine& l) {
    const _2dPoint f = g.GetPerpendicularFootByDirection(p, l.GetStartPoint(), l.GetDirection());
    return g.Lessthan(g.DistancePointToLine(p, l), reach, 1e-4) &&
           (g.Lessthan(g.Distance(f, l.GetStartPoint()), reach, 1e-4) ||
            g.Lessthan(g.Distance(f, l.GetEndPoint()), reach, 1e-4));
  };
  const auto footOn = [&](const _2dLine& l) {
    return g.IsPointOnSegment(l, g.GetPerpendicularFootByDirection(p, l.GetStartPoint(), l.GetDirection()),
                              g_DefaultTolerance);
  };
  std::vector<_2dLine> candidates;
  for (const _2dLine& l : lines)
    if (nearEnd(l) && footOn(l)) candidates.push_back(l);
  // The gap beyond the line is one drawing unit, plus half the mark size in units when there is a
  // mark: with mark size 2 the gap is 2 units.
  const double m = withMark ? GetReinMarkSize() * 0.5 : 0.0;
  const double gap = GetDrawingUnit() * (m + 1.0);
  const auto extraOf = [&](const _2dLine& l) {
    return std::any_of(marked.begin(), marked.end(), SameLinePredicate(l)) ? extra * factor : 0.0;
  };
  // The leader runs from P square across L and ends the gap beyond it, out
  // of the concrete.
  const auto across = [&](const _2dLine& l, const _2dPoint& awayFrom) {
    const _2dPoint f = g.GetPerpendicularFoot(p, l);
    _2dVector v = f - p;
    // When p lies on the line the foot gives no direction, so the line's direction turned a
    // quarter turn, by the side of the line that awayFrom lies on, is used instead.
    if (g.Equal(v.GetLength(), 0.0, 1e-4)) {
      v = l.GetDirection();
      v.Rotate(g.IsClockwise(l.GetStartPoint(), l.GetEndPoint(), awayFrom) ? 0.5 * g_Pi : -0.5 * g_Pi);
    }
    return v;
  };
  // Two crossing candidates, as at a corner: the lesser under LessLine carries the leader, and the
  // far end of the other line, as seen from p, sets the side the leader leaves from.
  if (candidates.size() == 2 && !g.IsParallel(candidates[0], candidates[1])) {
    const bool firstLess = !LessLine()(candidates[1], candidates[0]);
    const _2dLine l = OrientedByPointLess(firstLess ? candidates[0] : candidates[1]);
    const _2dLine mline = OrientedByPointLess(firstLess ? candidates[1] : candidates[0]);
    const _2dPoint farM = g.Distance(mline.GetStartPoint(), p) > g.Distance(mline.GetEndPoint(), p)
                              ? mline.GetStartPoint()
                              : mline.GetEndPoint();
    r = across(l, farM);
    d = g.DistancePointToLine(p, l) + gap + extraOf(l);
    // The label runs along L away from the corner the two lines make.
    _2dPoint k;
    s = l.GetDirection();
    if (g.IntersectLines(l, mline, k, g_DefaultTolerance)) {
      const _2dPoint farL = g.Distance(l.GetStartPoint(), k) > g.Distance(l.GetEndPoint(), k) ? l.GetStartPoint()
                                                                                               : l.GetEndPoint();
      s = farL - k;
    }
    return true;
  }
  // Two parallel candidates: the first in the given order carries the leader, and p itself sets
  // the side.
  if (candidates.size() == 2) {
    const _2dLine l = OrientedByPointLess(candidates[0]);
    r = across(l, p);
    d = g.DistancePointToLine(p, l) + gap + extraOf(l);
    s = l.GetDirection();
    return true;
  }
  // Any other number: the least candidate, or without one the nearest line.
  _2dLine l;
  if (!candidates.empty()) {
    l = *std::min_element(candidates.begin(), candidates.end(), LessLine());
  } else {
    l = *std::min_element(lines.begin(), lines.end(), [&](const _2dLine& a, const _2dLine& b) {
      return g.DistancePointToLine(p, a) < g.DistancePointToLine(p, b);
    });
  }
  l = OrientedByPointLess(l);
  r = across(l, p);
  // No extra length is added for marked lines in this case.
  d = g.DistancePointToLine(p, l) + gap;
  s = l.GetDirection();
  return true;
}
