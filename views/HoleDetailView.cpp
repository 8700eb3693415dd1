// The hole detail view.
#include "views/HoleDetailView.h"

#include "view/DrawingRoutines.h"
#include "view/LineReinConstruct.h"
#include "view/LineReinEntity.h"
#include "view/PlacementGrid.h"
#include "view/ReinLabel.h"
#include "views/HoleDetailLabels.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

// Layer categories for GetLayerName: the outline, the opening symbol and the notes under the frame
// go on the opening's layer, and the centre lines go on the axis layer.
constexpr int kCategoryOpening = 12;
constexpr int kCategoryAxis = 18;
// Entity kinds, each a separate bit, so they can be ORed into masks such as kKindFramed and tested
// by SplitEntitiesByKind, GetExtent and EraseEntitiesOfKinds. kKindOutline falls inside the 0x7
// mask that DrawObjectDetail splits on.
constexpr int kKindOutline = 1;
constexpr int kKindSymbol = 0x10000000;
constexpr int kKindCentreLine = 0x20000000;
constexpr int kKindFrame = 0x8000000;
constexpr int kKindTitle = 0x2000000;
constexpr int kKindNote = 0x1000000;
// The chords a ring bar is read by.
constexpr int kRingChords = 36;
// What the frame holds: the outline, the bars and their labels.
constexpr int kKindFramed = 0x7 | kKindReinLine | kKindReinFirstLeader | kKindReinSecondLeader | kKindReinText;

// Sets the layer and hands back the same pointer, so creating, layering and scaling an entity fit
// in one expression.
template <class E>
boost::shared_ptr<E> OnLayer(boost::shared_ptr<E> entity, int category) {
  entity->SetLayer(GetLayerName(category));
  return entity;
}

// Plan drops z. Of makes a point into a vector from the origin, so a dot product with a unit
// direction gives the point's position along it.
_2dPoint Plan(const _3dPoint& p) { return _2dPoint(p.x, p.y); }
_2dVector Of(const _2dPoint& p) { return _2dVector(p.x, p.y); }

// A centre line through the middles of two opposite sides, d beyond them.
boost::shared_ptr<_2dLine> CentreLineBetween(const _2dLine& side1, const _2dLine& side2, double d) {
  // Starts are paired with starts and ends with ends, so the line runs between side middles only
  // if both sides come out of OrientLine running the same way. For sides (0,0)-(10,0) and
  // (0,4)-(10,4) with d = 2, the line runs from (-2,2) to (12,2).
  const _2dLine a = OrientLine(side1), b = OrientLine(side2);
  const _2dPoint from = g_VekGeometryComm.GetMidPoint(a.GetStartPoint(), b.GetStartPoint());
  const _2dPoint to = g_VekGeometryComm.GetMidPoint(a.GetEndPoint(), b.GetEndPoint());
  const _2dVector dir = (to - from).GetUnitVector(g_DefaultTolerance);
  return boost::make_shared<_2dLine>(from - dir * d, to + dir * d);
}

// The arc through three points (false when they lie on one line).
bool ArcThrough(const _2dPoint& p1, const _2dPoint& p3, const _2dPoint& p2, _2dArc& arc) {
  // The centre is where the perpendicular bisectors of p1-p3 and p3-p2 meet. For three points on
  // one line these bisectors are parallel, IntersectLines fails and the arc is left untouched.
  const auto bisector = [](const _2dPoint& a, const _2dPoint& b) {
    const _2dPoint m = g_VekGeometryComm.GetMidPoint(a, b);
    _2dVector d = b - a;
    d.Rotate(0.5 * g_Pi);
    return _2dLine(m, m + d);
  };
  _2dPoint centre;
  if (!g_VekGeometryComm.IntersectLines(bisector(p1, p3), bisector(p3, p2), centre, g_DefaultTolerance))
    return false;
  // Radius is the distance to p1. The arc runs from p1's angle to p2's angle; p3, the middle
  // point, only fixes the circle.
  arc = _2dArc(centre, g_VekGeometryComm.Distance(centre, p1), (p1 - centre).GetAngle(), (p2 - centre).GetAngle());
  return true;
}

}  // namespace

// Two bars match when their polylines explode into the same number of pieces and each pair of
// pieces, in order, is the same line. A null bar or reference never matches. The predicate is used
// with stable_partition to gather bars of one shape.
bool SameReinShape::operator()(const ReinPtr& bar) const {
  if (!bar || !m_reference) return false;
  const std::vector<_3dLine> a = ExplodePolyline(m_reference->GetPolyline());
  const std::vector<_3dLine> b = ExplodePolyline(bar->GetPolyline());
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!g_VekGeometryComm.IsSameLine(a[i], b[i])) return false;
  return true;
}

bool HoleDetailView::DrawObjectDetail(Tank&, ObjectPtr object, double scale, bool placeAtPoint,
                                      _3dPoint insertPoint) {
  // m_scale and m_unit are kept for later calls: DrawObjectRein and DrawFrame read m_unit, so this
  // must run first.
  m_scale = scale;
  m_unit = static_cast<double>(GetDrawingUnit());
  const double f = GetDrawingFactor();
  const double u = m_unit;
  // Every new entity is scaled by the drawing factor before it is added, so the outline is in
  // drawn size when PlaceDrawing moves it.
  const auto scaled = [f](auto entity) {
    entity->Scale(f);
    return entity;
  };

  if (const auto rect = boost::dynamic_pointer_cast<RectangleHole>(object)) {
    std::vector<_2dPoint> corners = rect->GetCorners();
    // A picked outline may repeat its first corner at the end.
    if (corners.size() > 2 && corners.back() == corners.front()) corners.pop_back();
    EntityList sides;
    // Each corner joins the next, and the last joins the first, so n corners give n sides.
    for (std::size_t i = 0; i < corners.size(); ++i)
      sides.push_back(scaled(OnLayer(boost::make_shared<_2dLine>(corners[i], corners[(i + 1) % corners.size()]),
                                     kCategoryOpening)));
    AddEntities(sides, object, std::vector<int>(sides.size(), kKindOutline), {});

    // The opening symbol: two strokes meeting between the upper left corner
    // and the centre.
    std::vector<_2dPoint> q = corners;
    // The corners are sorted with a 1e-4 tolerance. q[0] and q[3] are read as opposite corners,
    // whose midpoint is the centre c. Both strokes end at k, halfway from q[1] to c. An outline
    // with fewer than four corners gets no symbol.
    std::sort(q.begin(), q.end(), PointLess(1e-4));
    if (q.size() >= 4) {
      const _2dPoint c = g_VekGeometryComm.GetMidPoint(q[0], q[3]);
      const _2dPoint k = g_VekGeometryComm.GetMidPoint(q[1], c);
      const EntityList symbol{scaled(OnLayer(boost::make_shared<_2dLine>(q[0], k), kCategoryOpening)),
                              scaled(OnLayer(boost::make_shared<_2dLine>(q[3], k), kCategoryOpening))};
      AddEntities(symbol, object, {kKindSymbol, kKindSymbol}, {});
    }
  } else if (const auto circle = boost::dynamic_pointer_cast<CircleHole>(object)) {
    const _2dPoint c = circle->GetCenter();
    const double r = circle->GetRadius();
    AddEntities({scaled(OnLayer(boost::make_shared<_3dCircle>(_3dPoint(c.x, c.y, 0.0), r, _3dVector(0, 0, 1)),
                                kCategoryOpening))},
                object, {kKindOutline}, {});
    // The opening symbol: an arc across the circle, bulging towards 135°.
    const double t = std::asin(0.25);
    const auto at = [&](double radius, double angle) {
      return _2dPoint(c.x + radius * std::cos(angle), c.y + radius * std::sin(angle));
    };
    auto arc = boost::make_shared<_2dArc>();
    if (ArcThrough(at(r, 0.25 * g_Pi + t), at(0.75 * r, 0.75 * g_Pi), at(r, 1.25 * g_Pi - t), *arc))
      AddEntities({scaled(OnLayer(arc, kCategoryOpening))}, object, {kKindSymbol}, {});
  } else {
    // Any other object gets no detail: all its entities are erased and false tells the caller
    // nothing was drawn.
    EraseEntitiesOfKinds(kKindMaskAll, false);
    return false;
  }

  // Centre lines come after placement and are built from the placed outline, so they follow
  // wherever PlaceDrawing put it. If placement fails, nothing more is drawn.
  if (!PlaceDrawing(placeAtPoint, insertPoint, "请选择洞口详图插入点")) return false;

  // Centre lines, built from the placed outline.
  const double d = 2.0 * u;
  EntityList outline, others;
  // Four outline lines mean a rectangle and one circle means a round opening. Any other count gets
  // no centre lines.
  SplitEntitiesByKind(0x7, outline, others);
  EntityList centreLines;
  if (outline.size() == 4) {
    std::vector<_2dLine> sides;
    for (const EntityPtr& e : outline)
      if (const auto line = boost::dynamic_pointer_cast<_2dLine>(e)) sides.push_back(*line);
    if (sides.size() == 4) {
      // Opposite sides in pairs, the pair of the sides nearer to the x axis
      // first; a turned opening gets its centre lines along its own sides.
      const auto across = [](const _2dLine& l) {
        const _2dVector v = l.GetDirection();
        return std::fabs(v.y) / std::max(std::hypot(v.x, v.y), 1e-12);
      };
      // sides[0]/sides[2] and sides[1]/sides[3] are taken as the opposite pairs, as the outline
      // was added corner by corner. Whichever pair lies nearer the x axis yields the first centre
      // line.
      int first = 0, second = 1;
      if (across(sides[1]) < across(sides[0])) std::swap(first, second);
      centreLines.push_back(CentreLineBetween(sides[first], sides[first + 2], d));
      centreLines.push_back(CentreLineBetween(sides[second], sides[second + 2], d));
    }
  } else if (outline.size() == 1) {
    // A round opening gets one horizontal and one vertical line through its centre, each reaching
    // r + d from it.
    if (const auto drawn = boost::dynamic_pointer_cast<_3dCircle>(outline.front())) {
      const _2dPoint c = Plan(drawn->GetCenter());
      const double reach = drawn->GetRadius() + d;
      centreLines.push_back(boost::make_shared<_2dLine>(_2dPoint(c.x - reach, c.y), _2dPoint(c.x + reach, c.y)));
      centreLines.push_back(boost::make_shared<_2dLine>(_2dPoint(c.x, c.y - reach), _2dPoint(c.x, c.y + reach)));
    }
  }
  if (!centreLines.empty()) {
    // CENTER linetype on the axis layer. DrawObjectRein later reads these back by kKindCentreLine
    // as lines a label must stay clear of.
    for (const EntityPtr& line : centreLines) {
      line->SetLayer(GetLayerName(kCategoryAxis));
      line->SetLinetype("CENTER");
    }
    AddEntities(centreLines, object, std::vector<int>(centreLines.size(), kKindCentreLine), {});
    std::for_each(centreLines.begin(), centreLines.end(), BoardEntityOperation(m_pViewBoard, 0));
  }
  return true;
}

void HoleDetailView::DrawObjectRein(Tank& tank, ObjectPtr object) {
  // Returns quietly without a hole or its board. Uses m_unit and m_placement left by
  // DrawObjectDetail. The labels are placed only after every zone's bars are built, because each
  // label must stay clear of all of them.
  const HolePtr hole = boost::dynamic_pointer_cast<Hole>(object);
  if (!hole) return;
  const BoardPtr board = tank.GetHoleBoard(hole);
  if (!board) return;
  const double f = GetDrawingFactor();
  const double u = m_unit;
  const ConstuctLineRein maker(this, false, 3, m_pViewBoard, {}, f, m_placement, &tank, nullptr, nullptr, nullptr,
                               nullptr, {}, 0.0);

  // A group's label, drawn once every bar of the opening is drawn.
  struct Label {
    LineReinPtr bar;
    std::string upper, lower;
    _2dLine leader;  // the detail's own leader, across the group and on beyond it
    // The drawn length of the run across the group, handed to AddLeaderRun. It is replaced by the
    // placed run when a clear place is found.
    double run = 0.0;
    // Passed to PlaceDetailLabels; labels[i] and the returned places[i] belong together.
    DetailLabelGroup group;
    std::vector<LineReinPtr> holders;  // the drawn bars of group.bars, in order
    bool tie = false;
  };
  std::vector<Label> labels;
  // Each zone keeps its drawn bars, both as obstacles and to be registered under the zone at the
  // end.
  std::vector<std::pair<ReinZonePtr, std::vector<LineReinPtr>>> zones;
  double textHeight = 3.0, widthFactor = 0.7;
  GetTextSize(3, textHeight, widthFactor);
  // The text height is multiplied by the unit so that text widths come out in drawn coordinates,
  // like the obstacles.
  textHeight *= u;

  for (const ReinZonePtr& zone : hole->GetZones()) {
    // The bars in the board's own frame.
    std::vector<ReinPtr> copies;
    // Bars are copied before their vertices are moved into the board's local frame, so the zone's
    // own bars keep their coordinates.
    for (const ReinPtr& bar : zone->GetReins()) {
      if (!bar) continue;
      auto copy = boost::make_shared<Rein>(*bar);
      _2dPolyline line = copy->GetPolyline();
      std::vector<_3dPoint> vertices = line.GetVertices();
      for (_3dPoint& p : vertices)
        p = g_VekGeometryComm.WorldToLocal3d(board->GetOrigin(), board->GetXAxis(), board->GetYAxis(), p);
      line.SetVertices(vertices);
      copy->SetPolyline(line);
      copies.push_back(copy);
    }
    // Runs of bars of one shape, each led by its first bar.
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    // stable_partition pulls every later bar of copies[i]'s shape up behind it, keeping their
    // order, so each shape becomes one contiguous range. For shapes A B A C the order becomes A A
    // B C and the groups are [0,2), [2,3), [3,4).
    for (std::size_t i = 0; i < copies.size();) {
      const auto end = std::stable_partition(copies.begin() + static_cast<std::ptrdiff_t>(i) + 1, copies.end(),
                                             SameReinShape(copies[i]));
      const std::size_t next = static_cast<std::size_t>(end - copies.begin());
      groups.emplace_back(i, next);
      i = next;
    }
    std::vector<LineReinPtr> drawn;
    drawn.reserve(copies.size());
    // drawn is built after the reordering, so drawn[i] matches copies[i]. A null entry is skipped
    // wherever it is read.
    for (const ReinPtr& copy : copies) drawn.push_back(maker.MakeBarEntity(copy));

    const PointLess less(1e-4);
    // Ties: closed loops through the board's thickness, which the detail
    // shows end on, each as the stretch it spans in the board's plane.
    const auto flatTie = [](const Rein& bar) {
      const _2dPolyline& line = bar.GetPolyline();
      if (!bar.GetTieFlag() || line.VerNums() < 2) return false;
      const _2dPoint a = Plan(line.GetVertexAt(0)), b = Plan(line.GetVertexAt(1));
      if (g_VekGeometryComm.Distance(a, b) < 1.0) return false;
      for (int k = 2; k < line.VerNums(); ++k)
        if (!g_VekGeometryComm.IsCollinear(a, b, Plan(line.GetVertexAt(k)), 1.0)) return false;
      return true;
    };
    // The bars labelled together: a run of straight bars, or a row of ties.
    std::vector<std::pair<std::vector<std::size_t>, bool>> sets;
    for (const auto& [begin, end] : groups) {
      const ReinPtr& reference = copies[begin];
      const _2dPolyline& refLine = reference->GetPolyline();
      if (!drawn[begin]) continue;
      const int grade = GetReinGradeIndex(reference->GetGrade());
      const boost::shared_ptr<_2dPolyline> drawnLine = drawn[begin]->GetReinLine();
      // A closed two-vertex drawn polyline is taken as a ring: its two vertices are the ends of a
      // diameter.
      if (drawnLine && drawnLine->IsClosed() && drawnLine->VerNums() == 2) {
        // A ring round the opening, one in each face on one circle: one
        // label on a leader out from the circle.
        const _2dPoint p0 = Plan(drawnLine->GetVertexAt(0)), p1 = Plan(drawnLine->GetVertexAt(1));
        Label label;
        label.bar = drawn[begin];
        // The count is halved for the two faces, so four ring bars give 2.
        label.upper = "上下各" + FormatReinText(1, grade, reference->GetDiameter(), 0, static_cast<int>(end - begin) / 2);
        // Floor before formatting truncates: a length of 1234.9 shows L=1234, where the format
        // alone would round it to 1235.
        label.lower = fmt::format("L={:.0f}", std::floor(refLine.GetLength()));
        DetailLabelGroup& g = label.group;
        g.ring = true;
        g.centre = g_VekGeometryComm.GetMidPoint(p0, p1);
        g.radius = 0.5 * g_VekGeometryComm.Distance(p0, p1);
        // The detail's own leader leaves the circle at 45° and runs 6 units outward along the
        // diagonal.
        const _2dVector diagonal(std::sqrt(0.5), std::sqrt(0.5));
        label.leader = _2dLine(g.centre + diagonal * g.radius, g.centre + diagonal * (g.radius + 6.0 * u));
        g.along = _2dVector(1.0, 0.0);
        g.drawnStart = label.leader.GetStartPoint();
        g.drawnOut = diagonal;
        // The circle is approximated by 36 chords, each held by the same drawn ring. Any holder
        // index the placement returns therefore maps back to the ring.
        for (int k = 0; k < kRingChords; ++k) {
          const double t0 = 2.0 * g_Pi * k / kRingChords, t1 = 2.0 * g_Pi * (k + 1) / kRingChords;
          g.bars.push_back({g.centre + _2dVector(std::cos(t0), std::sin(t0)) * g.radius,
                            g.centre + _2dVector(std::cos(t1), std::sin(t1)) * g.radius, 0.0});
          label.holders.push_back(drawn[begin]);
        }
        labels.push_back(std::move(label));
        continue;
      }
      if (flatTie(*reference)) continue;  // the ties are labelled by rows below
      if (refLine.VerNums() != 2) continue;  // bent bars are not labelled
      std::vector<std::size_t> run;
      for (std::size_t i = begin; i < end; ++i) run.push_back(i);
      sets.push_back({std::move(run), false});
    }
    // The ties, each row along one side of the opening labelled together
    // (the rows' stretches along the ties apart).
    {
      // The first flat tie fixes the row direction. Later ties not parallel to it (cross product
      // above 1e-3 of their length) are left out of every row. Each kept tie is recorded as its
      // interval of positions along that direction.
      std::vector<std::pair<std::pair<double, double>, std::size_t>> spans;
      _2dVector along;
      for (std::size_t i = 0; i < copies.size(); ++i) {
        if (!drawn[i] || !flatTie(*copies[i])) continue;
        const _2dPolyline& line = copies[i]->GetPolyline();
        const _2dPoint a = Plan(line.GetVertexAt(0)), b = Plan(line.GetVertexAt(1));
        if (spans.empty()) along = (b - a).GetUnitVector(g_DefaultTolerance);
        if (std::abs(along.x * (b - a).y - along.y * (b - a).x) > 1e-3 * (b - a).GetLength()) continue;
        const double t0 = Of(a).Dot(along), t1 = Of(b).Dot(along);
        spans.push_back({{std::min(t0, t1), std::max(t0, t1)}, i});
      }
      // Sorted by interval start. A new row opens when a span starts beyond the farthest end seen
      // so far, so overlapping spans chain into one row. Spans [0,100], [50,150] and [300,400]
      // make two rows.
      std::stable_sort(spans.begin(), spans.end(),
                       [](const auto& x, const auto& y) { return x.first.first < y.first.first - 1e-6; });
      double reach = -1e300;
      const std::size_t first = sets.size();
      for (const auto& [span, i] : spans) {
        if (sets.size() == first || span.first > reach + 1e-6) sets.push_back({{}, true});
        sets.back().first.push_back(i);
        reach = std::max(reach, span.second);
      }
      // Indices are sorted so set.front(), the row's reference tie, is its earliest bar.
      for (std::size_t k = first; k < sets.size(); ++k) std::sort(sets[k].first.begin(), sets[k].first.end());
    }

    for (const auto& [set, tie] : sets) {
      {
        const ReinPtr& reference = copies[set.front()];
        const _2dPolyline& refLine = reference->GetPolyline();
        const int grade = GetReinGradeIndex(reference->GetGrade());
        const _2dVector along =
            (Plan(refLine.GetVertexAt(1)) - Plan(refLine.GetVertexAt(0))).GetUnitVector(g_DefaultTolerance);
        // Straight bars are counted per face (six bars give 3); ties bind both faces and are
        // counted whole.
        const int count = static_cast<int>(set.size()) / (tie ? 1 : 2);

        // The line across the group through its lowest left vertex.
        _2dPoint low = Plan(copies[set.front()]->GetPolyline().GetVertexAt(0));
        for (const std::size_t i : set)
          for (const _3dPoint& v : copies[i]->GetPolyline().GetVertices())
            if (less(Plan(v), low)) low = Plan(v);
        _2dVector across = Plan(refLine.GetVertexAt(1)) - Plan(refLine.GetVertexAt(0));
        across.Rotate(0.5 * g_Pi);
        const _2dLine crossLine(low, low + across);

        std::vector<_2dPoint> crossings;
        // Each bar's full line is cut by the cross line; a bar parallel to it gives no crossing.
        // After sorting, exact duplicates, such as a bar in each face on one line, collapse to
        // one.
        for (const std::size_t i : set) {
          const _2dPolyline& line = copies[i]->GetPolyline();
          _2dPoint x;
          if (g_VekGeometryComm.IntersectLines(_2dLine(Plan(line.GetVertexAt(0)), Plan(line.GetVertexAt(1))),
                                               crossLine, x, g_DefaultTolerance))
            crossings.push_back(x);
        }
        if (crossings.empty()) continue;
        std::sort(crossings.begin(), crossings.end(), less);
        crossings.erase(std::unique(crossings.begin(), crossings.end()), crossings.end());

        // A spacing only where the bars cross at one pitch, one bar to a
        // crossing in each face: bars bundled together or moved in off the
        // pitch (beside a floor) are a group laid by count, and so is a single
        // crossing.  The label then shows the bars only.
        const auto gap = [&](std::size_t i) {
          return g_VekGeometryComm.DistanceWithTolerance(crossings[i], crossings[i + 1]);
        };
        // Only the first and last gaps are compared. Crossings at 0, 150 and 300 with count 3 give
        // spacing 150. First and last gaps differing by more than 1 drop the spacing to 0.
        bool spaced = crossings.size() >= 2 && static_cast<int>(crossings.size()) == count;
        if (spaced && std::fabs(gap(0) - gap(crossings.size() - 2)) > 1.0) spaced = false;
        const int spacing = spaced ? static_cast<int>(std::lround(gap(0))) : 0;
        // The detail's own leader runs across the group from its first bar to
        // its last and on beyond it, the label after it.
        _2dLine leader(crossings.front(), crossings.back());
        // The run is built in model units, then scaled and moved into the drawing. With a single
        // crossing it has no length, so its direction falls back to the cross line's. It is then
        // extended 6 units beyond the last bar.
        leader.Scale(f);
        leader.Move(m_placement);
        _2dVector dir = leader.GetDirection();
        if (dir.GetLength() < g_DefaultTolerance) dir = across;
        dir = dir.GetUnitVector(g_DefaultTolerance);
        const _2dPoint drawnStart = leader.GetStartPoint();
        leader.SetEndPoint(leader.GetEndPoint() + dir * (6.0 * u));

        Label label;
        label.bar = drawn[set.front()];
        // Ties bind both faces: their spacing along the row, or where they
        // stand off one pitch the zone's count.
        label.upper = tie ? FormatReinText(spaced ? 2 : 1, grade, reference->GetDiameter(), spacing,
                                           static_cast<int>(copies.size()))
                          : "上下各" + FormatReinText(spaced ? 3 : 1, grade, reference->GetDiameter(), spacing, count);
        // The length as the schedule prints it: truncated to the mm.
        label.lower = fmt::format("L={:.0f}", std::floor(refLine.GetLength()));
        label.leader = leader;
        // The model distance times the drawing factor equals the drawn run before the 6-unit
        // extension.
        label.run = g_VekGeometryComm.Distance(crossings.front(), crossings.back()) * f;
        label.tie = tie;
        label.group.along = along;
        label.group.drawnStart = drawnStart;
        label.group.drawnOut = dir;
        // Each drawn bar's first segment, in drawn coordinates, with its entity kept at the same
        // index in holders.
        for (const std::size_t i : set)
          if (drawn[i]) {
            const _2dPolyline& line = copies[i]->GetPolyline();
            _2dLine piece(Plan(line.GetVertexAt(0)), Plan(line.GetVertexAt(1)));
            piece.Scale(f);
            piece.Move(m_placement);
            label.group.bars.push_back({piece.GetStartPoint(), piece.GetEndPoint(), 0.0});
            label.holders.push_back(drawn[i]);
          }
        labels.push_back(std::move(label));
      }
    }
    zones.emplace_back(zone, std::move(drawn));
  }

  // The labels by their bars: what they may not stand on is every drawn
  // bar, the opening and its centre lines.
  DetailObstacles obstacles;
  Extents frame;
  // Every polyline of every drawn bar in every zone is an obstacle. Rings are split into 36
  // chords, and all of them widen the frame's extents.
  for (const auto& [zone, drawn] : zones)
    for (const LineReinPtr& bar : drawn) {
      if (!bar) continue;
      EntityList members;
      bar->GetEntities(members);
      for (const EntityPtr& e : members)
        if (const auto p = boost::dynamic_pointer_cast<_2dPolyline>(e)) {
          const std::vector<_3dPoint>& v = p->GetVertices();
          if (p->IsClosed() && v.size() == 2) {
            // A ring: two half circles.
            const _2dPoint c(0.5 * (v[0].x + v[1].x), 0.5 * (v[0].y + v[1].y));
            const double r = 0.5 * std::hypot(v[1].x - v[0].x, v[1].y - v[0].y);
            for (int k = 0; k < kRingChords; ++k) {
              const double t0 = 2.0 * g_Pi * k / kRingChords, t1 = 2.0 * g_Pi * (k + 1) / kRingChords;
              obstacles.bars.push_back({c + _2dVector(std::cos(t0), std::sin(t0)) * r,
                                        c + _2dVector(std::cos(t1), std::sin(t1)) * r, 0.0});
            }
            frame.Extend(_3dPoint(c.x - r, c.y - r, 0.0));
            frame.Extend(_3dPoint(c.x + r, c.y + r, 0.0));
            continue;
          }
          for (std::size_t i = 0; i + 1 < v.size(); ++i)
            obstacles.bars.push_back({{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, 0.0});
          for (const _3dPoint& q : v) frame.Extend(q);
        }
    }
  EntityKindPairs kinds;
  ListEntityKinds(kinds);
  Extents opening;
  // Outline lines are gathered into one box, so a turned rectangle is kept clear by its
  // axis-aligned bounding box. Outline circles become discs, and centre lines become thin lines.
  for (const auto& [e, kind] : kinds) {
    if (kind == kKindOutline) {
      if (const auto line = boost::dynamic_pointer_cast<_2dLine>(e)) {
        opening.Extend(_3dPoint(line->GetStartPoint().x, line->GetStartPoint().y, 0.0));
        opening.Extend(_3dPoint(line->GetEndPoint().x, line->GetEndPoint().y, 0.0));
      } else if (const auto circle = boost::dynamic_pointer_cast<_3dCircle>(e)) {
        const _3dPoint c = circle->GetCenter();
        obstacles.discs.emplace_back(_2dPoint(c.x, c.y), circle->GetRadius());
        frame.Extend(_3dPoint(c.x - circle->GetRadius(), c.y - circle->GetRadius(), 0.0));
        frame.Extend(_3dPoint(c.x + circle->GetRadius(), c.y + circle->GetRadius(), 0.0));
      }
    } else if (kind == kKindCentreLine) {
      if (const auto line = boost::dynamic_pointer_cast<_2dLine>(e))
        obstacles.lines.push_back({line->GetStartPoint(), line->GetEndPoint(), 0.0});
    }
  }
  if (!opening.IsEmpty()) {
    obstacles.openings.push_back(placement::ToBox(opening));
    frame.Extend(_3dPoint(opening.minX, opening.minY, 0.0));
    frame.Extend(_3dPoint(opening.maxX, opening.maxY, 0.0));
  }
  obstacles.frame = frame.IsEmpty() ? placement::Box{} : placement::ToBox(frame);
  // A row of ties is crossed between two of the bars it binds, midway.
  for (Label& l : labels) {
    if (!l.tie || l.group.bars.empty()) continue;
    DetailLabelGroup& g = l.group;
    const _2dVector across(-g.along.y, g.along.x);
    double sLo = 1e300, sHi = -1e300, cLo = 1e300, cHi = -1e300;
    for (const placement::Seg& b : g.bars) {
      for (const _2dPoint& q : {b.a, b.b}) {
        sLo = std::min(sLo, Of(q).Dot(g.along));
        sHi = std::max(sHi, Of(q).Dot(g.along));
      }
      cLo = std::min(cLo, Of(b.a).Dot(across));
      cHi = std::max(cHi, Of(b.a).Dot(across));
    }
    std::vector<double> bound;
    for (const placement::Seg& b : obstacles.bars) {
      const _2dVector d = b.b - b.a;
      const double length = d.GetLength();
      if (length <= 0.0 || std::abs(d.Dot(g.along)) > 0.05 * length) continue;
      const double at = Of(b.a).Dot(g.along);
      const double c0 = Of(b.a).Dot(across), c1 = Of(b.b).Dot(across);
      if (at <= sLo || at >= sHi || std::min(c0, c1) > cLo || std::max(c0, c1) < cHi) continue;
      bound.push_back(at);
    }
    std::sort(bound.begin(), bound.end());
    bound.erase(std::unique(bound.begin(), bound.end(), [](double x, double y) { return std::abs(x - y) < 1e-6; }),
                bound.end());
    double narrowest = 1e300;
    for (std::size_t k = 0; k + 1 < bound.size(); ++k) {
      g.stations.push_back(0.5 * (bound[k] + bound[k + 1]));
      narrowest = std::min(narrowest, bound[k + 1] - bound[k]);
    }
    // passBy is at most 1.2 units and never more than 0.45 of the narrowest gap: with u = 1 and a
    // gap of 2 it is 0.9. A row binding fewer than two bars gets no stations, so passBy stays 0.
    if (!g.stations.empty()) g.passBy = std::min(1.2 * u, 0.45 * narrowest);
  }
  std::vector<DetailLabelGroup> groups;
  for (Label& l : labels) {
    l.group.upper = l.upper;
    l.group.lower = l.lower;
    // As long as DrawLeaderLabel draws the level line.
    l.group.width = LineReinEntity::LevelLineLength(*m_pViewBoard, l.upper, l.lower, textHeight, widthFactor);
    groups.push_back(l.group);
  }
  // One place per group, in the order of labels.
  const std::vector<DetailLabelPlace> places = PlaceDetailLabels(groups, obstacles, u);

  for (std::size_t i = 0; i < labels.size(); ++i) {
    Label& l = labels[i];
    double run = l.run;
    // With a place found, the label hangs on the holder bar nearest its texts; an index beyond
    // holders keeps the group's first bar. The length text is shifted only after drawing, using
    // its drawn box, and only when both texts exist.
    if (places[i].found) {
      // On the bar the label stands nearest.
      const auto holder = static_cast<std::size_t>(places[i].holder);
      if (holder < l.holders.size()) l.bar = l.holders[holder];
      l.bar->DrawLeaderLabel(l.upper, l.lower, _2dLine(places[i].start, places[i].bend), places[i].shelf,
                             m_pViewBoard);
      boost::shared_ptr<_Text> upper, lower;
      l.bar->GetLabelText(upper);
      l.bar->GetSecondLabelText(lower);
      if (places[i].lengthAtBend && upper && lower) {
        const _2dVector by = LengthTextOffset(placement::CadTextBox(*lower), places[i].bend, places[i].shelf, u);
        lower->Move(_3dVector(by.x, by.y, 0.0));
      }
      run = places[i].run;
    } else {
      // No clear place by the bars: the detail's own leader, which the
      // placement of the finished drawing moves further out.
      l.bar->DrawLeaderLabel(l.upper, l.lower, l.leader, m_pViewBoard);
    }
    boost::shared_ptr<_2dLine> first;
    l.bar->GetFirstLeader(first);
    // The first leader's run goes to AddLeaderRun: the placed run, or the detail's own run when no
    // place was found.
    if (first) AddLeaderRun(first, run);
  }

  for (const auto& [zone, drawn] : zones) {
    // Under the zone, so that an edit of the zone's bars reaches the labels.
    AddLineReinEntities(zone, std::vector<ObjectPtr>(drawn.begin(), drawn.end()));
    for (const LineReinPtr& bar : drawn) {
      if (!bar) continue;
      EntityList members;
      bar->GetEntities(members);
      std::for_each(members.begin(), members.end(), BoardEntityOperation(m_pViewBoard, 0));
    }
  }
}

void HoleDetailView::DrawFrame() {
  // Only the framed kinds count, so the notes and title stay outside the frame.
  const Extents box = GetExtent(kKindFramed);
  if (box.IsEmpty()) return;
  // Sides stand 3 units outside the extents and overhang each other by 2, so they cross at the
  // corners. For extents 0..100 by 0..50 with a unit of 1, the left side runs from (-3,-5) to
  // (-3,55).
  const double a = 3.0 * m_unit, b = 2.0 * m_unit;
  const double x0 = box.minX - a, x1 = box.maxX + a, y0 = box.minY - a, y1 = box.maxY + a;
  const _2dLine segments[] = {{{x0, y0 - b}, {x0, y1 + b}},
                              {{x1, y0 - b}, {x1, y1 + b}},
                              {{x0 - b, y0}, {x1 + b, y0}},
                              {{x0 - b, y1}, {x1 + b, y1}}};
  EntityList frame;
  for (const _2dLine& s : segments) frame.push_back(MakeBreakLine(s));
  AddEntities(frame, ObjectPtr(), std::vector<int>(frame.size(), kKindFrame), {});
  std::for_each(frame.begin(), frame.end(), BoardEntityOperation(m_pViewBoard, 0));

  // The notes of the sides left bare, one line each under the frame.
  EntityList notes;
  // The first note sits 3 units below the lower frame line's overhang; each further note is 3
  // units lower, in 2-unit text.
  double y = y0 - b - 3.0 * m_unit;
  for (const BareOpeningSide& side : m_bareSides) {
    auto text = boost::make_shared<_Text>(BareSideNote(side), _3dPoint(x0, y, 0.0), 2.0 * m_unit);
    text->SetWidth(1.4 * m_unit);
    text->SetTextStyle(GetTextStyle(0));
    text->SetStyleName(GetTextStyleName(GetTextStyle(0)));
    text->SetLayer(GetLayerName(kCategoryOpening));
    text->SetAlignment(_Text::kLeft, _Text::kMiddle);
    notes.push_back(text);
    y -= 3.0 * m_unit;
  }
  // With no bare sides, the frame alone is drawn.
  if (notes.empty()) return;
  AddEntities(notes, ObjectPtr(), std::vector<int>(notes.size(), kKindNote), {});
  std::for_each(notes.begin(), notes.end(), BoardEntityOperation(m_pViewBoard, 0));
}

std::string HoleDetailView::BareSideNote(const BareOpeningSide& side) {
  const _2dVector& v = side.outward;
  // The side is named by the larger component of outward. Equal components go to the y branch, so
  // (1,1) gets the name chosen for v.y ≥ 0.
  const char* name = std::fabs(v.y) >= std::fabs(v.x) ? (v.y < 0 ? "下侧" : "上侧") : (v.x < 0 ? "左侧" : "右侧");
  return std::string(name) + "洞边加筋略去：洞边至板面不足两个保护层";
}

void HoleDetailView::DrawTitle(const DetailingSettings&) {
  // The old title is erased first, so redrawing never stacks titles; the new one is placed against
  // all current extents.
  EraseEntitiesOfKinds(kKindTitle, false);
  const EntityList title = PlaceTitle(GetExtent(kKindMaskAll), m_title);
  AddEntities(title, g_NullOwner, std::vector<int>(title.size(), kKindTitle), {});
  std::for_each(title.begin(), title.end(), BoardEntityOperation(m_pViewBoard, 0));
}
