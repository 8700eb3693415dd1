// TankView: registration of drawn bars, range dimensions, the rebar label
// line of slab plans and the projection of boards into the drawing.
#include "drawing/DimensionChain.h"
#include "view/DrawingRoutines.h"
#include "view/TankView.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// Turns drawn reinforcement bars into registered drawing entities and builds the geometry around
// them: side-label leaders, range dimensions, the label line placed across slab boards, board
// outlines projected into the view, and break lines. MatchReinZonesToEntities groups zones and
// asks GetDrawInfo for each group's label-line ends. DrawRangeDim then turns those ends into a
// dimension, with a circle where the bars' span crosses it. GetDrawInfo finds the ends on outlines
// from GetBoardOutlineLines, which rests on ProjectBoard. AddLineReinEntities registers each bar's
// line, leaders, mark and texts under the owning zone, skipping null parts; piece leaders take the
// first-leader kind and dot bars register their dots as the line. Side labels kept in
// m_barSideLabels get their leaders from AddBarLabelLeader and are marked settled by
// SettleBarSideLabels.
void TankView::AddLineReinEntities(ObjectPtr owner, std::vector<ObjectPtr> bars) {
  EntityList entities;
  std::vector<int> kinds;
  // Keeps entities and kinds at the same index, as AddEntities pairs them, and drops null parts so
  // an absent leader or text leaves no gap.
  const auto add = [&](const EntityPtr& e, int kind) {
    if (!e) return;
    entities.push_back(e);
    kinds.push_back(kind);
  };
  // Objects that are neither line bars nor dot bars add nothing.
  for (const ObjectPtr& object : bars) {
    if (const auto line = boost::dynamic_pointer_cast<LineReinEntity>(object)) {
      boost::shared_ptr<_2dLine> first, second;
      boost::shared_ptr<Ordinal> mark;
      boost::shared_ptr<_Text> text, secondText;
      line->GetFirstLeader(first);
      line->GetSecondLeader(second);
      line->GetMark(mark);
      line->GetLabelText(text);
      line->GetSecondLabelText(secondText);
      add(line->GetReinLine(), kKindReinLine);
      add(first, kKindReinFirstLeader);
      add(second, kKindReinSecondLeader);
      add(mark, kKindReinMark);
      add(text, kKindReinText);
      // Both label texts share one kind, so the kind alone does not tell the first text from the
      // second.
      add(secondText, kKindReinText);
      for (const auto& leader : line->GetPieceLeaders()) add(leader, kKindReinFirstLeader);
    } else if (const auto dots = boost::dynamic_pointer_cast<DotReinEntity>(object)) {
      EntityList list;
      dots->GetDots(list);
      for (const EntityPtr& e : list) add(e, kKindReinLine);
      dots->GetSecondEntities(list);
      for (const EntityPtr& e : list) add(e, kKindReinFirstLeader);
      add(dots->GetLeader(), kKindReinSecondLeader);
      add(dots->GetMark(), kKindReinMark);
      add(dots->GetLabelText(), kKindReinText);
    }
  }
  // An empty bar (a zone that could not be drawn) leaves no trace.
  if (entities.empty()) return;
  // The owner passed in, a zone when called from DrawBoardRein, owns every part; handles are left
  // empty.
  AddEntities(entities, owner, kinds, EntityHandleList());
}

void TankView::AddBarLabelLeader(const EntityPtr& bar, const _2dPoint& from, const _2dPoint& to) {
  ObjectPtr owner;
  // Does nothing for a null bar or one with no recorded owner, so the leader always joins the
  // group that owns its bar.
  if (!bar || !GetEntityOwner(bar, owner)) return;
  // A thin line on the leaders' layer, as the bars' own leaders are drawn.
  auto line = boost::make_shared<_2dLine>(from, to);
  line->SetLayer(GetLayerName(9));
  AddEntities({line}, owner, {kKindReinFirstLeader}, EntityHandleList());
  // The line is registered even when no view board is attached; it is then just not shown.
  if (m_pViewBoard) m_pViewBoard->ShowEntity(line);
  // The label keeps the place its leader leads to.
  for (BarSideLabel& label : m_barSideLabels)
    if (label.bar == bar) label.leader = line;
}

// Marks as settled every side label whose bar is among the given entities; other labels keep their
// state, and none is reset here.
void TankView::SettleBarSideLabels(const EntityList& bars) {
  for (BarSideLabel& label : m_barSideLabels)
    if (std::find(bars.begin(), bars.end(), label.bar) != bars.end()) label.settled = true;
}

// info[i] holds the label-line ends of group i and bars[i] holds its bars, as
// MatchReinZonesToEntities fills them; each group is drawn or dropped on its own.
void TankView::DrawRangeDim(const std::vector<std::vector<_2dPoint>>& info,
                            const std::vector<std::vector<LineReinPtr>>& bars) {
  for (std::size_t i = 0; i < info.size(); ++i) {
    try {
      // Groups whose label line crossed fewer than two board outlines have empty ends and are
      // skipped.
      if (info[i].size() != 2) continue;
      EntityList entities;
      std::vector<int> kinds;
      DrawDimensionChain(info[i], 0.0, 0.0, 1, false, entities, kinds, m_scale, m_unit, kKindRangeDimension, 16, "");
      std::vector<_2dPoint> ends;
      // With no bars for this group the end list stays empty and the check below throws, dropping
      // the group.
      if (i < bars.size()) {
        for (const LineReinPtr& bar : bars[i]) {
          const auto line = bar ? bar->GetReinLine() : boost::shared_ptr<_2dPolyline>();
          if (!line || line->VerNums() < 2) continue;  // an empty bar takes no part
          const _2dLine main = GetReinMainSegment(line);
          ends.push_back(main.GetStartPoint());
          ends.push_back(main.GetEndPoint());
        }
      }
      // Sorting by PointLess with a 1e-4 tolerance puts the extreme ends first and last, so the
      // line through them spans every bar's main segment.
      std::stable_sort(ends.begin(), ends.end(), PointLess(1e-4));
      if (ends.size() < 2) throw std::logic_error("endPoints.size() < 2");
      _2dPoint crossing;
      // The circle marks where the bars' span meets the dimension line; if the two are parallel
      // the whole group, dimension included, is dropped, since nothing has been registered yet.
      if (!g_VekGeometryComm.IntersectLines(_2dLine(ends.front(), ends.back()), _2dLine(info[i][0], info[i][1]),
                                            crossing, g_DefaultTolerance)) {
        throw std::logic_error("not intersect in TankView::DrawRangeDim");
      }
      const double u = GetDrawingUnit();
      // The radius is half the bar line width plus 0.2, in drawing units: a width of 0.5 with unit
      // 1 gives 0.45.
      auto circle = boost::make_shared<_3dCircle>(_3dPoint(crossing.x, crossing.y, 0.0),
                                                  (GetReinLineWidth() * 0.5 + 0.2) * u, _3dVector(0, 0, 1));
      circle->SetLayer(GetLayerName(16));
      entities.push_back(circle);
      kinds.push_back(kKindRangeDimension);
      // Registered under the shared null owner rather than under a zone.
      AddEntities(entities, g_NullOwner, kinds, EntityHandleList());
      if (m_pViewBoard)
        for (const EntityPtr& e : entities) m_pViewBoard->ShowEntity(e);
    } catch (...) {
      // This zone gets no range dimension; the next one is drawn.
    }
  }
}

// Fills zone, bars and ends for one group of zones; zone and bars are set before anything can
// throw, so a caller that swallows a later error still holds them, with ends left empty.
void TankView::GetDrawInfo(std::vector<ReinZonePtr>::const_iterator begin,
                           std::vector<ReinZonePtr>::const_iterator end, const ZoneBarMap& barMap,
                           const ZoneBoardMap& boardMap, ReinZonePtr& zone, std::vector<LineReinPtr>& bars,
                           bool forward, std::vector<_2dPoint>& ends) const {
  // An empty range throws invalid_argument, which MatchReinZonesToEntities treats as a group to
  // skip.
  if (end - begin <= 0) throw std::invalid_argument("itrEnd - itrBegin <= 0 in TankView::GetDrawInfo");
  const ZoneBarInterceptLess less(barMap);
  // The zones that come first and last under ZoneBarInterceptLess stand for the group; only the
  // first one's bars are returned and measured.
  const ReinZonePtr first = *std::min_element(begin, end, less);
  const ReinZonePtr last = *std::max_element(begin, end, less);
  zone = first;
  const auto found = barMap.find(first);
  bars = found == barMap.end() ? std::vector<LineReinPtr>() : found->second;

  std::vector<_2dPoint> points;
  for (const auto& line : GetDrawnLines(barMap, first)) {
    const _2dLine main = GetReinMainSegment(line);
    points.push_back(main.GetStartPoint());
    points.push_back(main.GetEndPoint());
  }
  std::stable_sort(points.begin(), points.end(), PointLess(1e-4));
  if (points.size() < 2) throw std::logic_error("endPoints.size() < 2 in  TankView::GetDrawInfo");
  // b and c are the extreme ends of the first zone's main segments; s runs from b to c, and across
  // is s turned a quarter turn.
  const _2dPoint b = points.front(), c = points.back();
  const _2dVector s = c - b;
  const double u = GetDrawingUnit();
  _2dVector across = s;
  across.Rotate(0.5 * g_Pi);

  std::vector<BoardPtr> boards;
  // Boards of both end zones are searched for the label line's crossings.
  for (const ReinZonePtr& z : {first, last}) {
    const auto it = boardMap.find(z);
    if (it != boardMap.end()) boards.insert(boards.end(), it->second.begin(), it->second.end());
  }
  // The two ends of the label line `shift` beside the middle of the bars,
  // where it crosses the outlines of the boards; none when it crosses fewer
  // than two.
  const auto endsAt = [&](double shift) {
    // Example: b=(0,0), c=(10,0), u=1 and forward give d=(10,0) and k pointing along (0,10), so
    // kept holds the points where the line through d along across meets board outline segments.
    const _2dVector step = s.GetUnitVector() * shift;
    const _2dPoint d = g_VekGeometryComm.GetMidPoint(b, c) + (forward ? step : -step);
    const _2dLine k(d, d + across);
    std::vector<_2dPoint> kept;
    for (const BoardPtr& board : boards) {
      if (!board) continue;
      for (const _2dLine& outline : GetBoardOutlineLines(board)) {
        _2dPoint x;
        if (g_VekGeometryComm.IntersectLines(outline, k, x, g_DefaultTolerance) &&
            g_VekGeometryComm.IsPointOnSegment(outline, x, g_DefaultTolerance)) {
          kept.push_back(x);
        }
      }
    }
    // Fewer than two crossings yield no ends; otherwise the outermost crossings in PointLess order
    // become the ends.
    if (kept.size() < 2) return std::vector<_2dPoint>();
    const PointLess order(1e-4);
    return std::vector<_2dPoint>{*std::min_element(kept.begin(), kept.end(), order),
                                 *std::max_element(kept.begin(), kept.end(), order)};
  };
  // The label line stands five drawing units past the middle of the bars, on the side that forward
  // picks.
  ends = endsAt(5.0 * u);
}

// zones and barLists are parallel and taken by copy; the three output lists grow in step, one
// entry per group.
void TankView::MatchReinZonesToEntities(std::vector<ReinZonePtr> zones, std::vector<std::vector<LineReinPtr>> barLists,
                                        const ZoneBoardMap& zoneBoards, std::vector<ReinZonePtr>& labelZones,
                                        std::vector<std::vector<LineReinPtr>>& labelBars, bool forward,
                                        std::vector<std::vector<_2dPoint>>& labelEnds) const {
  try {
    // Either failed check throws to the outer handler, which leaves the outputs untouched.
    if (zones.empty()) throw std::logic_error("reinZones.empty()");
    if (zones.size() != barLists.size()) throw std::logic_error("reinZones.size() != lineReinEnts.size()");
    ZoneBarMap barMap;
    for (std::size_t i = 0; i < zones.size(); ++i) barMap.emplace(zones[i], barLists[i]);
    // A zone whose bars have no line (it could not be drawn) forms no group.
    std::erase_if(zones, [&](const ReinZonePtr& z) { return GetDrawnLines(barMap, z).empty(); });

    std::vector<std::pair<std::size_t, std::size_t>> groups;
    std::size_t runStart = 0;
    // Only neighbouring zones with the same number form a run, so equal numbers that are apart in
    // the list stay in separate runs.
    while (runStart < zones.size()) {
      std::size_t runEnd = runStart + 1;
      while (runEnd < zones.size() && zones[runEnd]->GetNumber() == zones[runStart]->GetNumber()) ++runEnd;
      std::size_t at = runStart;
      while (at < runEnd) {
        // Within a run, partition moves the zones whose bars overlap zones[at] right behind it,
        // and the group ends there. For example, A,B,C,D where B and D overlap A gives groups
        // {A,B,D} and {C}. partition reorders only zones after at, so the indices of earlier
        // groups stay valid.
        const auto rest = std::partition(zones.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                         zones.begin() + static_cast<std::ptrdiff_t>(runEnd),
                                         ZoneBarsOverlapTest(zones[at], barMap));
        const std::size_t groupEnd = static_cast<std::size_t>(rest - zones.begin());
        groups.emplace_back(at, groupEnd);
        at = groupEnd;
      }
      runStart = runEnd;
    }
    for (const auto& [from, to] : groups) {
      ReinZonePtr zone;
      std::vector<LineReinPtr> bars;
      std::vector<_2dPoint> ends;
      try {
        GetDrawInfo(zones.begin() + static_cast<std::ptrdiff_t>(from), zones.begin() + static_cast<std::ptrdiff_t>(to),
                    barMap, zoneBoards, zone, bars, forward, ends);
      } catch (const std::invalid_argument&) {
        continue;
      } catch (...) {
        // The group keeps what it holds so far: the three lists stay parallel.
      }
      labelZones.push_back(zone);
      labelBars.push_back(bars);
      labelEnds.push_back(ends);
    }
  } catch (...) {
  }
}

LineReinPtr TankView::GetZoneLineRein(const ReinZonePtr& zone) const {
  // Find returns a null pointer for an unknown zone, which gives an empty bar.
  const LineReinPtr* bar = m_zoneLineReins.Find(zone);
  return bar ? *bar : LineReinPtr();
}

void TankView::AddZoneLineRein(const ReinZonePtr& zone, const LineReinPtr& bar) { m_zoneLineReins.Insert(zone, bar); }

void TankView::RecordZoneFailure(const ReinZonePtr& zone, const std::string& reason) {
  // Failures accumulate in order; repeated zones are not merged.
  m_zoneFailures.push_back({zone, reason});
}

// Takes each edge's start point as a vertex and lifts it from the board's plane to world space. It
// then brings the point into the view volume's frame, dropping depth, scales it by the drawing
// factor and moves it by m_placement; board must not be null.
std::vector<_2dPoint> TankView::ProjectBoard(const BoardPtr& board) const {
  std::vector<_2dPoint> points;
  const double factor = GetDrawingFactor();
  for (const BoardEdge& edge : board->GetEdges()) {
    const _2dPoint c = edge.GetLine().GetStartPoint();
    const _3dPoint w =
        g_VekGeometryComm.LocalToWorld3d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(), _3dPoint(c.x, c.y, 0));
    const _3dPoint v = g_VekGeometryComm.WorldToLocal3d(m_viewVolumn.m_origin, m_viewVolumn.m_xAxis,
                                                        m_viewVolumn.m_yAxis, w);
    _2dPoint p(v.x, v.y);
    // Scaling comes before the move, so m_placement itself is not scaled.
    p.Scale(factor);
    p.Move(m_placement);
    points.push_back(p);
  }
  return points;
}

std::vector<_2dLine> TankView::GetBoardOutlineLines(const BoardPtr& board) const {
  const std::vector<_2dPoint> points = ProjectBoard(board);
  std::vector<_2dLine> lines;
  // The modulo joins the last vertex back to the first, closing the outline; a board with no edges
  // gives no lines.
  for (std::size_t i = 0; i < points.size(); ++i) lines.emplace_back(points[i], points[(i + 1) % points.size()]);
  return lines;
}

_2dPoint TankView::GetProjectedBoardCenter(const BoardPtr& board) const {
  return g_VekGeometryComm.GetCenter(ProjectBoard(board));
}

// Builds a six-vertex polyline: straight from the start, a zigzag spanning 2.6 units centred on
// the segment, then straight to the end. For length 10 and unit 1, half is 3.7, so p1 and p4 sit
// 3.7 from each end. p2 and p3 then stand 2.2 off the segment on opposite sides, each 0.7 further
// toward the middle.
boost::shared_ptr<_2dPolyline> TankView::MakeBreakLine(const _2dLine& segment) const {
  const double u = m_unit;
  const _2dPoint a = segment.GetStartPoint(), b = segment.GetEndPoint();
  const _2dVector dir = (b - a).GetUnitVector();
  const double half = (segment.GetLength() - 2.6 * u) * 0.5;
  const _2dPoint p1 = a + dir * half;
  const _2dPoint p4 = b - dir * half;
  _2dVector v(0.7 * u, 2.2 * u);
  v.Rotate((b - a).GetAngle());
  const _2dPoint p2 = p1 + v, p3 = p4 - v;
  std::vector<_3dPoint> vertices;
  for (const _2dPoint& p : {a, p1, p2, p3, p4, b}) vertices.emplace_back(p.x, p.y, 0.0);
  auto line = boost::make_shared<_2dPolyline>(vertices, false);
  // Uses the same layer as the side-label leaders.
  line->SetLayer(GetLayerName(9));
  return line;
}

// Matches by exact point equality in either direction and reports the first match; index is left
// unchanged when nothing matches.
bool TankView::IsLineInList(const _2dLine& line, const std::vector<_2dLine>& list, unsigned& index) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const _2dLine& l = list[i];
    if ((l.GetStartPoint() == line.GetStartPoint() && l.GetEndPoint() == line.GetEndPoint()) ||
        (l.GetStartPoint() == line.GetEndPoint() && l.GetEndPoint() == line.GetStartPoint())) {
      index = static_cast<unsigned>(i);
      return true;
    }
  }
  return false;
}

// Picks each board's upper or lower offset by whether its normal equals the other board's inward
// direction at the joint line. flip reverses one inward direction: a's when a's kind is 1,
// otherwise b's.
void TankView::GetFacingFaceOffsets(const BoardPtr& a, const BoardPtr& b, const BoardJointPtr& joint,
                                    double& offsetA, double& offsetB, bool flip) {
  const JointLinePtr line = GetJointLine(joint);
  // Without a joint line, a default line is used for the inward directions.
  const _3dLine l = line ? line->GetLine() : _3dLine();
  _3dVector dA = a->GetInwardDirection(l), dB = b->GetInwardDirection(l);
  if (flip) {
    if (a->GetKind() == 1) dA = -dA;
    else dB = -dB;
  }
  // All four vectors are normalised so that the equality tests compare directions, not lengths.
  dA.Normalize();
  dB.Normalize();
  _3dVector nA = a->GetNormal(), nB = b->GetNormal();
  nA.Normalize();
  nB.Normalize();
  offsetA = nA == dB ? a->GetUpperOffset() : a->GetLowerOffset();
  offsetB = nB == dA ? b->GetUpperOffset() : b->GetLowerOffset();
}
