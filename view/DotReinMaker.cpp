#include "view/DotReinMaker.h"

#include "drawing/SectionLineGeometry.h"
#include "drawing/WallBarPlacement.h"
#include "view/ReinLabel.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

DotReinMaker::DotReinMaker(TankView* view, bool fixedRatio, std::vector<boost::shared_ptr<_2dLine>> sectionLines,
                           AcadViewBoard* board, double drawFactor, const _3dVector& offset, Tank* tank,
                           std::vector<_2dLine> extraOffsetLines, double extraLabelOffset)
    : m_view(view),
      m_bFixedRatio(fixedRatio),
      m_sectionLines(std::move(sectionLines)),
      m_pBoard(board),
      m_drawFactor(drawFactor),
      m_offset(offset),
      m_pTank(tank),
      m_extraOffsetLines(std::move(extraOffsetLines)),
      m_extraLabelOffset(extraLabelOffset) {}

namespace {

// The plane meets the zone's bars at an angle: its normal lies off the
// longest segment of the zone's first bar by more than a degree.
bool CutsBarsObliquely(const ReinZonePtr& zone, const ViewVolumn& volume) {
  const std::vector<ReinPtr>& bars = zone->GetReins();
  if (bars.empty() || !bars.front()) return false;
  _3dVector n;
  volume.GetNormal(n);
  if (n.GetLength() <= g_DefaultTolerance) return false;
  n = n.GetUnitVector();
  _3dVector longest(0, 0, 0);
  for (const _3dLine& s : ExplodePolyline(bars.front()->GetPolyline()))
    if (s.GetLength() > longest.GetLength()) longest = s.GetEndPoint() - s.GetStartPoint();
  if (longest.GetLength() <= g_DefaultTolerance) return false;
  return std::fabs(longest.GetUnitVector().DotProduct(n)) < std::cos(g_Pi / 180.0);
}

// Moves p square off each line it lies nearer than `clear` to (within the
// line's length), to `clear` from it on its own side.
void ClearOfLines(_2dPoint& p, const std::vector<_2dLine>& lines, double clear) {
  for (const _2dLine& l : lines) {
    const _2dPoint a = l.GetStartPoint(), b = l.GetEndPoint();
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (!(len > 0.0)) continue;
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (len * len);
    if (t < 0.0 || t > 1.0) continue;
    const double side = ((p.x - a.x) * dy - (p.y - a.y) * dx) / len;  // right of a → b positive
    if (std::fabs(side) >= clear) continue;
    const double by = (side >= 0.0 ? clear : -clear) - side;
    p = _2dPoint(p.x + dy / len * by, p.y - dx / len * by);
  }
}

}  // namespace

DotReinPtr DotReinMaker::operator()(ReinZoneBoards entry, ReinLabelOption& option) const {
  const ReinZonePtr zone = entry.first;
  if (!zone) return DotReinPtr();
  const VekGeometryComm& g = g_VekGeometryComm;
  const double u = GetDrawingUnit();
  ViewVolumn volume;
  m_view->GetViewVolumn(volume);
  // A section through a board with openings shows the bars the plane meets:
  // a row picked about the zone's middle could stand in the void.
  const bool opened = std::any_of(entry.second.begin(), entry.second.end(), [](const BoardPtr& b) {
    return b && (!b->GetHoles().empty() || !b->GetItems().empty());
  });
  // So does a section through a zone whose bars lie in pieces at one place
  // across it (a zone of walls laid together, cut by an opening in one of
  // them): a bar made up between two neighbours by their order in the zone
  // would lie nowhere.
  // And so does a section cutting the zone's bars obliquely: a row laid out
  // at the zone's spacing about the face's middle would stand where no bar
  // is (past a slab's end, in a cell), the plane meeting each bar elsewhere.
  const bool oblique = m_bFixedRatio && CutsBarsObliquely(zone, volume);
  const bool asMet = m_bFixedRatio && (opened || ZoneBarsInPieces(zone) || oblique);
  const std::vector<ReinWithRecords> reps = asMet ? PickBarsMetByPlane(zone, volume, 3, oblique ? &entry.second : nullptr)
                                                  : SelectRepresentativeReins(3, volume, 0.5, m_bFixedRatio, m_pTank)(entry);
  if (reps.size() < 2) return DotReinPtr();

  std::vector<ReinViewLocation> places;
  const LocateReinInView locate(volume, m_bFixedRatio);
  for (const ReinWithRecords& rep : reps) places.push_back(locate(rep));
  if (places.size() < 2) return DotReinPtr();
  if (std::any_of(places.begin(), places.end(), [](const ReinViewLocation& l) { return !l.found; }))
    return DotReinPtr();
  _3dVector across;
  if (asMet && zone->GetReinDispOrientation(across) && across.GetLength() > g_DefaultTolerance) {
    // The dots stand at the bars met, the label beyond the row's end away
    // from the zone's middle (where the opening is, and the row's range
    // dimension writes its length): the dot farthest from the middle last.
    across = across.GetUnitVector();
    const auto at = [&](const _3dPoint& p) { return p.x * across.x + p.y * across.y + p.z * across.z; };
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const ReinPtr& bar : zone->GetReins())
      if (bar && bar->GetPolyline().VerNums() > 0) {
        lo = std::min(lo, at(bar->GetPolyline().GetVertexAt(0)));
        hi = std::max(hi, at(bar->GetPolyline().GetVertexAt(0)));
      }
    double row = 0.0;
    for (const ReinViewLocation& l : places) row += at(l.world) / static_cast<double>(places.size());
    const double middle = (lo + hi) * 0.5;
    if (std::fabs(row - middle) > zone->GetSpacing()) {
      const bool below = row < middle;
      std::sort(places.begin(), places.end(), [&](const ReinViewLocation& a, const ReinViewLocation& b) {
        return below ? at(a.world) > at(b.world) : at(a.world) < at(b.world);
      });
    } else {
      // A row about the middle: labelled beyond its end in the drawing's
      // point order, as a row of the middle bars is.
      std::sort(places.begin(), places.end(), [](const ReinViewLocation& a, const ReinViewLocation& b) {
        return PointLess(1e-4)(a.point.drawn, b.point.drawn);
      });
    }
  }

  std::vector<_2dPoint> points;
  for (const ReinViewLocation& l : places) {
    _2dPoint p = l.point.drawn;
    p.Scale(m_drawFactor);
    p.Move(m_offset);
    points.push_back(p);
  }
  const _2dLine chord(points.front(), points.back());
  const _3dLine chord3(places.front().world, places.back().world);

  // The face line of the wall holding the row, else the chord itself.
  _2dLine h = chord;
  const auto holder = std::find_if(entry.second.begin(), entry.second.end(), [&](const BoardPtr& b) {
    return PointOnBoardTest(chord3.GetStartPoint())(b) && PointOnBoardTest(chord3.GetEndPoint())(b);
  });
  if (holder != entry.second.end()) {
    if (!m_viewEntities) {
      auto copy = boost::make_shared<ObjectEntityMap>();
      m_view->GetObjectEntityMap(*copy);
      m_viewEntities = copy;
    }
    const std::pair<bool, _2dLine> face = BarLineProjector(m_viewEntities, volume, m_drawFactor, m_offset)(chord3, *holder);
    // In a section only a face the row runs along holds it: a row cut
    // obliquely near a corner may find another line of the board, and moved
    // onto that the dots would leave their concrete.
    const _2dVector a = chord.GetDirection(), b = face.second.GetDirection();
    const double la = a.GetLength(), lb = b.GetLength();
    const bool along =
        face.first && la > 0.0 && lb > 0.0 && std::fabs(a.x * b.y - a.y * b.x) / (la * lb) < std::sin(g_Pi / 60.0);
    if (!m_bFixedRatio || along) h = face.second;
  }
  // A section's row beside no face it runs along stands where the plane
  // meets its bars; a plan's row stands beside its face, else its chord.
  const bool besideFace =
      !m_bFixedRatio || !(h.GetStartPoint() == chord.GetStartPoint() && h.GetEndPoint() == chord.GetEndPoint());
  // The row lies on the left of the face line, in the concrete.
  if (g.IsClockwise(h.GetStartPoint(), h.GetEndPoint(), chord.GetMidPoint())) h = h.Reversed();

  const double gap = GetReinGap() * u;
  const double off = places.front().point.value == 1 ? GetReinDotSize() * u * 0.5 + gap
                                                      : GetReinLineWidth() * u + GetReinDotSize() * u * 0.5 + gap;
  _2dVector shift = h.GetDirection();
  shift.Rotate(0.5 * g_Pi);
  shift = shift.GetUnitVector(g_DefaultTolerance) * off;
  _2dVector along(0, 0);
  _2dPoint x;
  if (g.IntersectLinesByPoints(points.front(), points.front() + shift, h.GetStartPoint(), h.GetEndPoint(), x,
                               g_DefaultTolerance)) {
    along = x - points.front();
  }
  // Cut obliquely, the bars stand where the plane meets them, their true
  // distance from the face stretched with the cut: moved to the square
  // cut's distance, a row near a corner would sit on the other board's face.
  if (besideFace && !oblique) std::for_each(points.begin(), points.end(), TranslateFunctor(shift + along));
  // A bar met where it runs through the block two walls share lies close to
  // the face line of the other wall drawn across it: its dot is moved off
  // that line, square to it, until it clears it.
  if (oblique) {
    if (!m_viewEntities) {
      auto copy = boost::make_shared<ObjectEntityMap>();
      m_view->GetObjectEntityMap(*copy);
      m_viewEntities = copy;
    }
    std::vector<_2dLine> concrete;
    for (const auto& [owner, entities] : *m_viewEntities)
      if (boost::dynamic_pointer_cast<Board>(owner) || boost::dynamic_pointer_cast<Ear>(owner))
        for (const EntityPtr& e : entities)
          if (const auto l = boost::dynamic_pointer_cast<_2dLine>(e)) concrete.push_back(*l);
    const double clear = GetReinDotSize() * u * 0.5 + 0.25 * gap;
    for (_2dPoint& p : points) ClearOfLines(p, concrete, clear);
  }

  // Label: from the foot of the face line's middle on the row, square
  // toward the face line, crossing it.
  _2dPoint s = points.front(), e = points.back();
  if (!PointLess(1e-4)(s, e)) std::swap(s, e);
  const _2dPoint hm = h.GetMidPoint();
  const _2dPoint foot = g.GetPerpendicularFootByDirection(hm, s, e - s);
  _2dVector t = e - s;
  t.Rotate(g.IsClockwise(s, e, hm) ? -0.5 * g_Pi : 0.5 * g_Pi);
  const bool extraLine = std::any_of(m_extraOffsetLines.begin(), m_extraOffsetLines.end(), SameLinePredicate(h));
  const double extra = extraLine ? m_extraLabelOffset * m_drawFactor : 0.0;
  const double halfMark = option.withMark ? GetReinMarkSize() * 0.5 : 0.0;
  const double d = (halfMark + 1.0) * u + g.DistancePointToLine(foot, h) + extra;

  const _2dPoint centre = foot + (e - s).GetUnitVector(g_DefaultTolerance) * (chord.GetLength() * 0.5 + 3.0 * u);
  auto row = asMet ? boost::make_shared<DotReinEntity>(points)
                   : boost::make_shared<DotReinEntity>(centre, e - s, static_cast<unsigned>(points.size()),
                                                       static_cast<int>(zone->GetSpacing() * m_drawFactor));
  const ReinPtr& first = reps.front().first;
  row->AddLabel(zone->GetNumber(),
                FormatReinText(2, GetReinGradeIndex(first->GetGrade()), first->GetDiameter(), zone->GetSpacing(), 0),
                t, d, m_pBoard, option.withMark, option.withText, m_drawFactor, false, _2dVector(0, 0));
  return row;
}
