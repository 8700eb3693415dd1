/*
 * Lays out a wall plan's result labels: one text group at the middle of each of the wall's four
 * edges, and one at the board's centre. Anchors are found in the wall's plan frame, then scaled by
 * the view's drawing factor and moved by its placement, so the labels stand in drawn coordinates
 * while their height stays in paper units. Each edge group is styled, its crack-width texts
 * centred on each other and pushed aside, and all groups are registered with the view against the
 * wall.
 */
#include "drawing/WallPlanBoardDrawer.h"

#include "drawing/ResultLabels.h"
#include "view/DrawingRoutines.h"

#include <algorithm>

namespace {

constexpr double kWidthFactor = 0.7;

// Paper height of a label: the drawing unit times the rebar label size factor, never scaled by the
// drawing factor.
double LabelHeight() { return GetDrawingUnit() * g_ReinLabelSizeFactor; }

// Height of an edge: its midpoint, taken in the wall's local plane, turned into model coordinates,
// with only z kept.
double EdgeMidZ(const Board& wall, const BoardEdge& edge) {
  const _2dPoint m = edge.GetLine().GetMidPoint();
  return g_VekGeometryComm.LocalToWorld2d(wall.GetOrigin(), wall.GetXAxis(), wall.GetYAxis(), m).z;
}

void Register(TankView* view, const BoardPtr& wall, const EntityList& entities, const std::vector<int>& kinds) {
  view->AddEntities(entities, wall, kinds, EntityHandleList());
}

}  // namespace

// True when the angle of the normal's horizontal part lies from just past a quarter turn to just
// past three quarter turns: a normal of (-1, 0, 0), at angle π, gives true; (1, 0, 0), at 0, gives
// false.
bool WallPlanBoardDrawer::UpperFirst(const Board& wall) {
  const _3dVector n = wall.GetNormal();
  const double a = _2dVector(n.x, n.y).GetAngle();
  const double t = g_DefaultTolerance;
  return a > 0.5 * g_Pi + t && a < 1.5 * g_Pi + t;
}

// Needs exactly four edges, else false with the outputs untouched. All indices start at edge 0,
// and a later edge replaces top only when Lessthan, with its 1e-4 tolerance, finds it higher, so
// of two level edges the earlier one stays; bottom likewise. Start and end are the least and
// greatest edges under EdgeMidpointLess.
bool WallPlanBoardDrawer::FindWallEdges(const Board& wall, int& top, int& bottom, int& start, int& end) {
  const std::vector<BoardEdge>& edges = wall.GetEdges();
  if (edges.size() != 4) return false;
  top = bottom = start = end = 0;
  const EdgeMidpointLess less(wall);
  for (int i = 1; i < 4; ++i) {
    if (g_VekGeometryComm.Lessthan(EdgeMidZ(wall, edges[top]), EdgeMidZ(wall, edges[i]), 1e-4)) top = i;
    if (g_VekGeometryComm.Lessthan(EdgeMidZ(wall, edges[i]), EdgeMidZ(wall, edges[bottom]), 1e-4)) bottom = i;
    if (less(edges[i], edges[start])) start = i;
    if (less(edges[end], edges[i])) end = i;
  }
  return true;
}

void WallPlanBoardDrawer::DrawEdgeResultLabels(const BoardPtr& wall) const {
  if (!wall) return;
  const bool upperFirst = UpperFirst(*wall);
  int top = 0, bottom = 0, start = 0, end = 0;
  if (!FindWallEdges(*wall, top, bottom, start, end)) return;
  const std::vector<BoardEdge>& edges = wall->GetEdges();
  _2dPoint ms = GetEdgePlanMidPoint(edges[start], *wall), me = GetEdgePlanMidPoint(edges[end], *wall);
  _2dPoint mt = GetEdgePlanMidPoint(edges[top], *wall), mb = GetEdgePlanMidPoint(edges[bottom], *wall);
  const _2dVector dir = (me - ms).GetUnitVector(g_DefaultTolerance);
  _2dVector perp = dir;
  perp.Rotate(0.5 * g_Pi);
  // Top and bottom anchors move half the wall thickness to opposite sides along perp.
  const _2dVector o = perp * (wall->GetThickness() * 0.5);
  mt = mt + o;
  mb = mb - o;
  const double factor = m_view->GetDrawingFactor();
  _3dVector placement;
  m_view->GetPlacement(placement);
  // Scaling comes before the move, so the placement is added in drawn units.
  for (_2dPoint* p : {&ms, &mt, &me, &mb}) {
    p->Scale(factor);
    p->Move(placement);
  }
  const double angle = (me - ms).GetAngle();
  const double h = LabelHeight();
  const int style = GetTextStyle(0);
  const int order[4] = {start, top, end, bottom};
  const _2dPoint anchors[4] = {ms, mt, me, mb};
  // Side codes for PushTextAside, one per edge in the order start, top, end, bottom.
  const int sides[4] = {2, 1, 0, 3};
  for (int k = 0; k < 4; ++k) {
    EntityList texts;
    std::vector<int> kinds;
    MakeEdgeResultTexts(wall->GetUpperZones(), wall->GetLowerZones(), wall->GetXAxis(), wall->GetYAxis(),
                        edges[order[k]], upperFirst, m_crackWidthLimit, texts, kinds);
    const ApplyTextStyle place(anchors[k], h, kWidthFactor, angle, style);
    for (const EntityPtr& e : texts) place(boost::dynamic_pointer_cast<_Text>(e));
    const auto crack = GetCrackWidthTexts(texts, kinds);
    if (crack.first && crack.second) CenterTextPair(crack.first, crack.second);
    // Without a view board of its own, the view's labels are pushed aside against the global view
    // board.
    const PushTextAside aside(m_view->GetViewBoard() ? m_view->GetViewBoard() : &g_ViewBoard, perp, sides[k]);
    for (const EntityPtr& e : texts) aside(boost::dynamic_pointer_cast<_Text>(e));
    Register(m_view, wall, texts, kinds);
  }
}

void WallPlanBoardDrawer::DrawBoardResultLabels(const BoardPtr& wall) const {
  if (!wall) return;
  const bool upperFirst = UpperFirst(*wall);
  _2dPoint anchor;
  GetEdgeBoardCenter(*wall, anchor);
  const double angle = GetBoardAxisAngle(*wall);
  // The drawing's scale moves where the labels stand, never their size:
  // they are laid out at the drawn anchor in paper heights, as the edge
  // labels are.
  _3dVector placement;
  m_view->GetPlacement(placement);
  anchor.Scale(m_view->GetDrawingFactor());
  anchor.Move(placement);
  EntityList labels;
  std::vector<int> kinds;
  MakeBoardResultLabels(*wall, upperFirst, angle, anchor, LabelHeight(), kWidthFactor, GetTextStyle(0),
                        m_crackWidthLimit, m_view->GetViewBoard(), labels, kinds);
  Register(m_view, wall, labels, kinds);
}
