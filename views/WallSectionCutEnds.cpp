// The window of a wall section: cut lines where the drawing reaches beyond
// it, pushed outward past what crosses them, the drawing clipped there and
// break lines along them.
#include "views/WallSectionView.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_set>

namespace {

// The tolerance of the x comparisons in this file.
constexpr double kTol = 1e-4;
// The kind under which DrawSectionOutline looks up and files break lines.
constexpr int kKindBreakLine = 0x8000000;

const VekGeometryComm& G() { return g_VekGeometryComm; }

// The cut line moved by v.
void MoveCut(_2dLine& cut, const _2dVector& v) { cut.Move(_3dVector(v.x, v.y, 0.0)); }

}  // namespace

// The end of the line that is not `point`, compared exactly; a point that is neither end gets the
// start.
_2dPoint GetOtherLineEnd(const _2dPoint& point, const _2dLine& line) {
  return line.GetStartPoint() == point ? line.GetEndPoint() : line.GetStartPoint();
}

// Walks from `start` along lines sharing an end, using each line once (the list is a copy, so
// erasing leaves the caller's list alone). Side 1 goes on while x does not fall, side 0 only while
// x does not rise beyond tolerance; the result is true when the walk ends on the target, the end
// point with the largest x for side 1 or the smallest for side 0.
bool ChainReachesOuterEnd(_2dPoint start, int side, std::vector<boost::shared_ptr<_2dLine>> lines) {
  if (lines.empty()) return false;
  std::vector<_2dPoint> points;
  for (const auto& l : lines)
    if (l) {
      points.push_back(l->GetStartPoint());
      points.push_back(l->GetEndPoint());
    }
  if (points.empty()) return false;
  std::stable_sort(points.begin(), points.end(), [](const _2dPoint& a, const _2dPoint& b) { return a.x < b.x; });
  const _2dPoint target = side == 1 ? points.back() : points.front();
  _2dPoint current = start;
  // The walk also ends when no remaining line has the current point as an end.
  while (current != target) {
    const auto it = std::find_if(lines.begin(), lines.end(), EndPointPredicate(current));
    if (it == lines.end()) break;
    const _2dPoint next = GetOtherLineEnd(current, **it);
    if (side == 1 ? G().Lessthan(next.x, current.x, kTol) : !G().Lessthan_Or_Equal(next.x, current.x, kTol)) break;
    current = next;
    lines.erase(it);
  }
  return current == target;
}

// Takes the end point farthest out on the side (largest x for side 1, smallest for side 0, the
// first found on ties) and moves the cut parallel through it. Example: an upward cut at x=100,
// side 1, point at x=130: the cut moves by (30, 0).
void PushCutBeyondLines(const std::vector<_2dLine>& lines, int side, _2dLine& cut) {
  if (lines.empty()) return;
  _2dPoint p = lines.front().GetStartPoint();
  for (const _2dLine& l : lines)
    for (const _2dPoint& q : {l.GetStartPoint(), l.GetEndPoint()})
      if (side == 1 ? q.x > p.x : q.x < p.x) p = q;
  // Only outward: beyond the cut on the side it bounds.
  if (G().IsCounterClockwise(cut.GetStartPoint(), cut.GetEndPoint(), p) == (side == 1)) return;
  // For a cut running upward, as DrawCutEnds builds it, the return above keeps points on the inner
  // side from pulling the cut back.
  const _2dPoint foot = G().GetPerpendicularFootByDirection(p, cut.GetStartPoint(),
                                                            cut.GetEndPoint() - cut.GetStartPoint());
  MoveCut(cut, p - foot);
}

std::vector<boost::shared_ptr<_2dPolyline>> TankWallReinSectionView::DrawCutEnds(Tank* tank,
                                                                                 const ViewSettings* settings,
                                                                                 EntityList& drawing, double f) {
  // Earlier cuts are dropped first, so a drawing that needs no cut keeps none.
  m_spLeftCut.reset();
  m_spRightCut.reset();
  std::vector<boost::shared_ptr<_2dPolyline>> result;
  const Extents box = GetEntitiesExtents(drawing);
  if (box.IsEmpty()) return result;
  const double d = m_viewVolumn.m_bounds[0];
  const double xc =
      G().WorldToLocal2d(m_viewVolumn.m_origin, m_viewVolumn.m_xAxis, m_viewVolumn.m_yAxis, m_viewVolumn.m_origin).x;
  // The window is d·f either side of xc; with bounds[0]=2000 and f=0.02 it runs from xc−40 to
  // xc+40.
  const double xL = xc - d * f, xR = xc + d * f;
  // Beyond the window on a side where no board's own cut reaches lies only
  // what an outer wall carries on its outer side (the bottom slab's overhang
  // band, held by the kernel's null owner, with its bars' turn-up): the
  // window reaches on to its end there, uncut.
  bool boardLeft = false, boardRight = false;
  // A board outline counts unless every owner it reports is the null owner; an outline whose owner
  // lookup fails still counts.
  for (const auto& [entity, kind] : m_entityKinds) {
    if (!(kind & kKindBoardOutline) || !entity) continue;
    ObjectList owners;
    if (GetEntityOwners(entity, owners) && !owners.empty() &&
        std::all_of(owners.begin(), owners.end(), [](const ObjectPtr& o) { return o && o == g_NullOwner; }))
      continue;
    const Extents e = entity->GetExtents();
    if (G().Lessthan(e.minX, xL, kTol)) boardLeft = true;
    if (G().Lessthan(xR, e.maxX, kTol)) boardRight = true;
  }

  // A side is cut only when a board reaches past the window there and the drawing's box does too.
  const bool cutRight = boardRight && G().Lessthan(xR, box.maxX, kTol);
  const bool cutLeft = boardLeft && G().Lessthan(box.minX, xL, kTol);
  // The haunch bars probed for the cut lines: those that may reach a cut
  // line where it stands before it moves outward.  A bar lies within a
  // board's thickness of its own bars' range (beside its face line), its
  // hooks within ten units.
  m_probeCutXs.clear();
  // Right edge listed before left. Margin example: m_unit 1, thickest board 300, f 0.02 gives 10 +
  // 12 = 22.
  if (cutRight) m_probeCutXs.push_back(xR);
  if (cutLeft) m_probeCutXs.push_back(xL);
  double thickest = 0.0;
  if (tank)
    for (const auto& component : tank->Components())
      if (const auto board = boost::dynamic_pointer_cast<Board>(component))
        thickest = std::max(thickest, board->GetThickness());
  m_probeMargin = 10.0 * m_unit + 2.0 * thickest * f;

  // Each cut runs upward from the box's bottom to its top, which AdjustCutLine needs; a cut that
  // clips nothing keeps no cut line and gets no break line.
  if (cutRight) {
    _2dLine cut(_2dPoint(xR, box.minY), _2dPoint(xR, box.maxY));
    AdjustCutLine(tank, settings, cut, 1);
    // The right cut keeps what lies left of it, the left cut what lies right of it.
    if (ClipAtCutLine(drawing, cut, false)) {
      m_spRightCut = boost::make_shared<_2dLine>(cut);
      if (auto line = MakeBreakLine(cut)) result.push_back(line);
    }
  }
  if (cutLeft) {
    _2dLine cut(_2dPoint(xL, box.minY), _2dPoint(xL, box.maxY));
    AdjustCutLine(tank, settings, cut, 0);
    if (ClipAtCutLine(drawing, cut, true)) {
      m_spLeftCut = boost::make_shared<_2dLine>(cut);
      if (auto line = MakeBreakLine(cut)) result.push_back(line);
    }
  }
  return result;
}

// Sorts the view's 2D lines by their kind bits; one line may land in several lists. A
// board-outline line joins the bottom slab lines only when its owner is found and is a board of
// kind 1.
void TankWallReinSectionView::CollectCutOutlineLines(std::vector<_2dLine>& haunchLines,
                                                     std::vector<_2dLine>& bottomSlabLines,
                                                     std::vector<_2dLine>& cutLines) const {
  for (const auto& [entity, kind] : m_entityKinds) {
    const auto line = boost::dynamic_pointer_cast<_2dLine>(entity);
    if (!line) continue;
    if (kind & 0x4) haunchLines.push_back(*line);
    if (kind & kKindSectionCut) cutLines.push_back(*line);
    if (kind & kKindBoardOutline) {
      ObjectPtr owner;
      if (!GetEntityOwner(entity, owner)) continue;
      const auto board = boost::dynamic_pointer_cast<Board>(owner);
      if (board && board->GetKind() == 1) bottomSlabLines.push_back(*line);
    }
  }
}

void TankWallReinSectionView::AdjustCutLine(Tank* tank, const ViewSettings* settings, _2dLine& cut, int side) {
  // A cut that does not run upward is left where it is.
  if (!(cut.GetEndPoint().y > cut.GetStartPoint().y)) return;
  const double u = m_unit;
  std::vector<_2dLine> haunches, slabLines, cutLines;
  CollectCutOutlineLines(haunches, slabLines, cutLines);
  std::vector<boost::shared_ptr<_2dPolyline>> bars;
  ProbeSectionBars(bars, tank, settings);

  std::vector<_2dPoint> crossings;
  for (const _2dLine& l : haunches)
    if (G().LinesIntersect(l, cut)) {
      crossings.push_back(l.GetStartPoint());
      crossings.push_back(l.GetEndPoint());
    }
  for (const auto& bar : bars)
    if (bar && G().IsLineCrossingPolyline(cut, *bar))
      for (const _2dLine& s : ExplodePolylineTo2d(*bar)) {
        crossings.push_back(s.GetStartPoint());
        crossings.push_back(s.GetEndPoint());
      }

  const LeftOfLinePredicate left(cut);
  // Haunch lines and probed bars crossing the cut move it 3 units beyond the outermost of their
  // end points on the outer side. Example: right cut at x=100, outermost end at x=112, u=1: the
  // cut moves to 115. With crossings but no end point outside, the cut stays.
  if (!crossings.empty()) {
    // Side 0 takes the outermost point left of the cut, side 1 right of it.
    const _2dPoint* chosen = nullptr;
    for (const _2dPoint& p : crossings) {
      if (left(p) != (side == 0)) continue;
      if (!chosen || (side == 0 ? p.x < chosen->x : p.x > chosen->x)) chosen = &p;
    }
    if (chosen) {
      const _2dPoint foot = G().GetPerpendicularFootByDirection(*chosen, cut.GetStartPoint(),
                                                                cut.GetEndPoint() - cut.GetStartPoint());
      const _2dVector v = *chosen - foot;
      const _2dVector e = v.GetUnitVector(g_DefaultTolerance);
      MoveCut(cut, _2dVector(v.x + e.x * 3.0 * u, v.y + e.y * 3.0 * u));
    }
  } else {
    // Clear of the wall outline ends inside the window by 3 units.
    std::vector<_2dPoint> inside;
    for (const auto& [entity, kind] : m_entityKinds) {
      if (!(kind & kKindBoardOutline)) continue;
      const auto line = boost::dynamic_pointer_cast<_2dLine>(entity);
      if (!line) continue;
      ObjectList owners;
      if (!GetEntityOwners(entity, owners)) continue;
      const bool ofWall = std::any_of(owners.begin(), owners.end(), [](const ObjectPtr& o) {
        const auto b = boost::dynamic_pointer_cast<Board>(o);
        return b && b->GetKind() == 0;
      });
      if (!ofWall) continue;
      for (const _2dPoint& p : {line->GetStartPoint(), line->GetEndPoint()})
        if (left(p) == (side == 1)) inside.push_back(p);
    }
    if (!inside.empty()) {
      const _2dVector dir = cut.GetEndPoint() - cut.GetStartPoint();
      double best = -1.0;
      _2dPoint foot;
      for (const _2dPoint& p : inside) {
        const _2dPoint f = G().GetPerpendicularFootByDirection(p, cut.GetStartPoint(), dir);
        const double s = G().DistanceWithTolerance(f, p);
        if (best < 0.0 || s < best) {
          best = s;
          foot = f;
        }
      }
      if (best < 3.0 * u) {
        _2dVector out = dir;
        out.Normalize(g_DefaultTolerance);
        // A quarter turn of the upward direction points left for side 0 and right for side 1,
        // outward in both cases.
        out.Rotate(g_Pi * (side == 0 ? 0.5 : -0.5));
        MoveCut(cut, _2dVector(out.x * (3.0 * u - best), out.y * (3.0 * u - best)));
      }
    }
  }

  // The bottom slab: out to the end of the underside line when the slab's
  // own outline runs on, unbroken, to the outermost point.
  std::vector<_2dLine> crossing;
  for (const _2dLine& l : slabLines)
    if (G().LinesIntersect(l, cut)) crossing.push_back(l);
  // No slab line crosses the cut: the cut goes past the section-cut lines instead.
  if (crossing.empty()) {
    PushCutBeyondLines(cutLines, side, cut);
    return;
  }
  // Of the slab lines across the cut, the lowest where it crosses.
  const _2dLine* lowest = nullptr;
  double lowestY = 0.0;
  for (const _2dLine& l : crossing) {
    _2dPoint at;
    // When the intersection cannot be found, the line's start stands in for the crossing point.
    if (!G().IntersectLines(l, cut, at, g_EqualTolerance)) at = l.GetStartPoint();
    if (!lowest || at.y < lowestY) {
      lowest = &l;
      lowestY = at.y;
    }
  }
  // The walk below starts from the end of the lowest line chosen by the side and by which side of
  // the cut that line's start lies on.
  const bool startRight = G().IsClockwise(cut.GetStartPoint(), cut.GetEndPoint(), lowest->GetStartPoint());
  const _2dPoint end = side == 0 ? (startRight ? lowest->GetStartPoint() : lowest->GetEndPoint())
                                 : (startRight ? lowest->GetEndPoint() : lowest->GetStartPoint());
  std::vector<boost::shared_ptr<_2dLine>> unowned;
  // Only lines of exactly the outline kind whose owners are all null or the null owner join the
  // chain; a line whose owner lookup fails is left out.
  for (const auto& [entity, kind] : m_entityKinds) {
    if (kind != kKindBoardOutline) continue;
    const auto line = boost::dynamic_pointer_cast<_2dLine>(entity);
    if (!line) continue;
    ObjectList owners;
    if (GetEntityOwners(entity, owners) &&
        std::all_of(owners.begin(), owners.end(), [](const ObjectPtr& o) { return !o || o == g_NullOwner; }))
      unowned.push_back(line);
  }
  // Otherwise the cut keeps the place the steps above gave it.
  if (ChainReachesOuterEnd(end, side, unowned)) PushCutBeyondLines(cutLines, side, cut);
}

// The cut's middle x is the boundary. Entities lying wholly beyond it, past tolerance, are dropped
// and taken off the view's records; a plain _2dLine crossing it (exact type) is trimmed at the
// intersection; everything else is kept whole. True when anything was dropped or trimmed.
bool TankWallReinSectionView::ClipAtCutLine(EntityList& drawing, _2dLine cut, bool keepRight) {
  bool changed = false;
  const double xc = (cut.GetStartPoint().x + cut.GetEndPoint().x) * 0.5;
  EntityList kept, gone;
  for (const EntityPtr& e : drawing) {
    if (!e) continue;
    const Extents box = e->GetExtents();
    const bool outside = keepRight ? G().Lessthan(box.maxX, xc, kTol) : G().Lessthan(xc, box.minX, kTol);
    if (outside) {
      gone.push_back(e);
      changed = true;
      continue;
    }
    kept.push_back(e);
    const bool onOrInside = keepRight ? !G().Lessthan(box.minX, xc, kTol) : !G().Lessthan(xc, box.maxX, kTol);
    if (onOrInside) continue;
    if (typeid(*e) != typeid(_2dLine)) continue;
    auto& line = static_cast<_2dLine&>(*e);
    _2dPoint p;
    if (!G().IntersectLines(line, cut, p, g_EqualTolerance)) continue;
    // The end beyond the cut is the lower-x end when keeping the right side, the higher-x end
    // otherwise. Example: keepRight false, cut at x=100, line (120,0)–(80,0): startLower is false,
    // so the start becomes (100,0).
    const bool startLower = line.GetStartPoint().x < line.GetEndPoint().x;
    // The end beyond the cut moves onto it.
    if (keepRight == startLower) line.SetStartPoint(p);
    else line.SetEndPoint(p);
    changed = true;
  }
  UnregisterEntities(gone);
  drawing = std::move(kept);
  return changed;
}

// Removes the entities, by pointer, from the view's owner, object and kind records; an object left
// without entities drops out. The drawing list itself is not touched here.
void TankWallReinSectionView::UnregisterEntities(const EntityList& entities) {
  if (entities.empty()) return;
  std::unordered_set<const Entity*> gone;
  for (const EntityPtr& e : entities) gone.insert(e.get());
  const auto isGone = [&gone](const EntityPtr& e) { return gone.count(e.get()) != 0; };
  m_objectEntities.ForEachValue([&](const ObjectPtr&, EntityList& list) { std::erase_if(list, isGone); });
  m_objectEntities.EraseIf([](const ObjectPtr&, const EntityList& list) { return list.empty(); });
  m_entityOwners.EraseIf([&](const EntityPtr& e, const ObjectList&) { return isGone(e); });
  m_entityKinds.EraseIf([&](const EntityPtr& e, int) { return isGone(e); });
}

// Redraws each break line so it spans the outline ends lying on its chord, plus 2 units at each
// end, with wall lines split from the others by owner. Any entity of the outline kinds that is not
// a _2dLine, or of the break kind that is not a polyline, ends the whole method at that point.
void TankWallReinSectionView::DrawSectionOutline() {
  std::vector<BoardPtr> walls;
  for (const auto& [object, entities] : m_objectEntities)
    if (const auto b = boost::dynamic_pointer_cast<Board>(object); b && b->GetKind() == 0) walls.push_back(b);
  std::vector<boost::shared_ptr<_2dLine>> others, wallLines;
  for (const EntityPtr& e : EntitiesOfKinds(0x10006)) {
    const auto line = boost::dynamic_pointer_cast<_2dLine>(e);
    if (!line) return;
    ObjectPtr owner;
    const bool ofWall = GetEntityOwner(e, owner) &&
                        std::any_of(walls.begin(), walls.end(), [&](const BoardPtr& w) { return w == owner; });
    (ofWall ? wallLines : others).push_back(line);
  }
  std::vector<boost::shared_ptr<_2dPolyline>> breaks;
  for (const EntityPtr& e : EntitiesOfKinds(kKindBreakLine)) {
    const auto line = boost::dynamic_pointer_cast<_2dPolyline>(e);
    if (!line) return;
    breaks.push_back(line);
  }
  const double u = m_unit;
  for (const auto& old : breaks) {
    std::vector<_2dPoint> v;
    for (const _3dPoint& p : old->GetVertices()) v.emplace_back(p.x, p.y);
    if (v.size() < 2) continue;
    const _2dLine chord(v.front(), v.back());
    std::vector<_2dPoint> on;
    for (const auto& l : others)
      for (const _2dPoint& p : {l->GetStartPoint(), l->GetEndPoint()})
        if (G().IsPointOnLine(chord, p, g_DefaultTolerance)) on.push_back(p);
    // Sorted by y, so the first and last points are the ends of the span along the chord.
    std::stable_sort(on.begin(), on.end(), [](const _2dPoint& a, const _2dPoint& b) { return a.y < b.y; });
    // A window cutting through a wall along its length: the break runs over
    // the wall's lines ending on it too, or the wall would stand open there.
    if (on.size() < 2 || G().Equal(on.front().y, on.back().y, g_DefaultTolerance)) {
      for (const auto& l : wallLines)
        for (const _2dPoint& p : {l->GetStartPoint(), l->GetEndPoint()})
          if (G().IsPointOnLine(chord, p, g_DefaultTolerance)) on.push_back(p);
      std::stable_sort(on.begin(), on.end(), [](const _2dPoint& a, const _2dPoint& b) { return a.y < b.y; });
      if (on.size() < 2 || G().Equal(on.front().y, on.back().y, g_DefaultTolerance)) continue;
    }
    // Example: ends at y 0 and 450 on a vertical chord, u=1: the new chord runs from y −2 to 452.
    const _2dPoint p0 = on.front(), p1 = on.back();
    _2dVector e = (p1 - p0).GetUnitVector(g_DefaultTolerance);
    const _2dLine chordNew(_2dPoint(p0.x - 2 * u * e.x, p0.y - 2 * u * e.y),
                           _2dPoint(p1.x + 2 * u * e.x, p1.y + 2 * u * e.y));
    const auto fresh = MakeBreakLine(chordNew);
    if (!fresh) continue;
    // The old break line is erased and the new one filed under the null owner with the break kind,
    // so a later call finds it again.
    EraseEntities({old});
    AddEntities({fresh}, g_NullOwner, {kKindBreakLine}, {});
  }
}
