/*
 * Draws the wall reinforcement plan. Draw lays out the walls' board plans under a topology freeze,
 * places the drawing at the given point or where the user puts it, then adds the result labels of
 * the walls the view holds and hides the plan-line kinds. DrawAllRein adds the bars of the tallest
 * walls only, files each bar with its zone and then shows it. DrawTitle replaces the title,
 * measuring the drawing without the old one. WallTopLess orders walls by the highest z of their
 * outlines with a 1e-4 tolerance, so tops closer than that count as equal.
 */
#include "views/WallPlanView.h"

#include "drawing/WallPlanBoardDrawer.h"

#include <algorithm>

namespace {

// An empty outline gives -1e300, so such a wall sorts below every other.
double TopZ(const Board& wall) {
  std::vector<_3dPoint> outline;
  wall.GetOutline(outline);
  double z = -1e300;
  for (const _3dPoint& p : outline) z = std::max(z, p.z);
  return z;
}

}  // namespace

// Within 1e-4 neither wall is less than the other; DrawAllRein relies on this to gather every wall
// of the top height.
bool WallTopLess::operator()(const BoardPtr& a, const BoardPtr& b) const {
  return g_VekGeometryComm.Lessthan(TopZ(*a), TopZ(*b), 1e-4);
}

bool TankWallReinPlanView::Draw(Tank& tank, double scale, const ViewSettings& settings, bool usePoint,
                                _3dPoint insertPoint) {
  // The guard lives until Draw returns, so it covers the plans, the placement and the labels.
  const Structure::TopologyFreeze frozen(tank);
  const std::vector<BoardPtr> walls = tank.GetWalls();
  m_unit = static_cast<double>(GetDrawingUnit());
  m_scale = scale;
  DrawBoardPlans(tank, GetDrawingFactor(), 0, {walls.begin(), walls.end()});
  // When placing fails, Draw returns false with the board plans drawn but no labels and nothing
  // hidden.
  if (!PlaceDrawing(usePoint, insertPoint, "请选择池壁平面配筋图插入点")) return false;
  // The labels come after the placement; DrawWalls finds its walls among the objects
  // DrawBoardPlans filed.
  DrawWalls(settings.crackWidthLimit);
  ShowHideEntitiesOfKinds(&tank, kKindMaskPlanLines, 0, false);
  return true;
}

// The walls come from the objects the view has entities for (kind 0), not from the tank, so a
// later call labels only what the view drew; every edge label is drawn before any board label.
void TankWallReinPlanView::DrawWalls(double crackWidthLimit) {
  std::vector<BoardPtr> walls;
  for (const auto& [object, entities] : m_objectEntities)
    if (const BoardPtr b = boost::dynamic_pointer_cast<Board>(object))
      if (b->GetKind() == 0) walls.push_back(b);
  const WallPlanBoardDrawer drawer(this, crackWidthLimit);
  for (const BoardPtr& wall : walls) drawer.DrawEdgeResultLabels(wall);
  for (const BoardPtr& wall : walls) drawer.DrawBoardResultLabels(wall);
}

void TankWallReinPlanView::DrawAllRein(Tank& tank, const ViewSettings& settings) {
  std::vector<BoardPtr> walls = tank.GetWalls();
  if (walls.empty()) return;
  // One tallest wall; the partition then moves every wall whose top equals it within tolerance to
  // the front. Example: tops 3.0, 3.00005 and 2.5 put the first two in `tallest`.
  const BoardPtr top = *std::max_element(walls.begin(), walls.end(), WallTopLess());
  const auto tallestEnd = std::partition(walls.begin(), walls.end(), [&](const BoardPtr& w) {
    return !WallTopLess()(w, top) && !WallTopLess()(top, w);
  });
  const std::vector<boost::shared_ptr<StructureComponent>> tallest(walls.begin(), tallestEnd);

  std::vector<boost::shared_ptr<_2dLine>> boardLines;
  std::vector<_2dLine> cutLines, outlines;
  CollectBoardLines(boardLines, cutLines, outlines);

  std::vector<ReinZonePtr> lineZones, dotZones, supportZones;
  std::vector<std::vector<LineReinPtr>> lineBars;
  std::vector<DotReinPtr> dotRows, supportDots;
  // The zone lists and bar lists come back in parallel; the loops below pair them by index, up to
  // the shorter list, and skip null rows.
  DrawWallRein(7, &tank, tallest, false, &m_viewVolumn, &settings, boardLines, cutLines, 0.0, outlines, lineZones,
               dotZones, supportZones, lineBars, dotRows, supportDots);
  AlignWallReinLabels(&tank, lineZones, dotZones, lineBars, dotRows);
  // The range dimensions' texts stand at the middle of the walls, on the
  // faces' sides, where the bars' labels also stand; the placement of the
  // finished drawing keeps them clear of each other.
  // On the plan the range figures stand on their rows (the placement of
  // the finished drawing moves those on a label); only a section's stand
  // off the bars beside their rows.
  DrawReinRangeDims(&tank, lineZones, dotZones, {}, dotRows);

  for (std::size_t i = 0; i < lineZones.size() && i < lineBars.size(); ++i)
    AddLineReinEntities(lineZones[i], {lineBars[i].begin(), lineBars[i].end()});
  for (std::size_t i = 0; i < dotZones.size() && i < dotRows.size(); ++i)
    if (dotRows[i]) AddLineReinEntities(dotZones[i], {dotRows[i]});
  for (std::size_t i = 0; i < supportZones.size() && i < supportDots.size(); ++i)
    if (supportDots[i]) AddLineReinEntities(supportZones[i], {supportDots[i]});

  // The bars are shown only after they are filed with their zones.
  const BoardEntityOperation show(m_pViewBoard, 0);
  EntityList shown;
  for (const auto& bars : lineBars)
    for (const LineReinPtr& bar : bars)
      if (bar) bar->GetEntities(shown);
  for (const auto* rows : {&dotRows, &supportDots})
    for (const DotReinPtr& row : *rows)
      if (row) row->GetEntities(shown);
  std::for_each(shown.begin(), shown.end(), show);
}

void TankWallReinPlanView::DrawTitle(const DetailingSettings& detailing) {
  // The old title goes first, so repeated calls leave one title and its box does not widen the
  // extent measured next; the new title is filed under the null owner with the same kind, so the
  // next call finds it.
  EraseEntitiesOfKinds(0x2000000, false);
  const Extents box = GetExtent(kKindMaskPlacementExtent);
  const EntityList title = PlaceTitle(box, detailing.GetDrawingEntry(4).title);
  AddEntities(title, g_NullOwner, std::vector<int>(title.size(), 0x2000000), {});
  std::for_each(title.begin(), title.end(), BoardEntityOperation(m_pViewBoard, 0));
}
