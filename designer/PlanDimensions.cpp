/*
 * Adds dimensions to plan drawings in two ways: automatic dimensioning of a bottom-slab, top-slab
 * or wall plan view, and dimensioning along a drawn line on the one view that line crosses. Both
 * build entities and their kinds in local lists and hand them to the view with AddEntities. They
 * then show or hide entity kinds against the tank and finally call PassDimensionEntities. Both
 * entry points show a message box and return false unless exactly one view qualifies.
 */
#include "designer/TankDesigner.h"
#include "drawing/AutoDimension.h"
#include "drawing/WallSectionDimensions.h"
#include "platform/HostServices.h"
#include "views/DrawingViews.h"

void TankDesigner::AutoDimensionPlan(TankView* view) {
  // Views of any other class are left untouched.
  if (!dynamic_cast<BottomBoardReinView*>(view) && !dynamic_cast<TopBoardReinView*>(view) &&
      !dynamic_cast<TankWallReinPlanView*>(view))
    return;
  // Entities of these kinds are erased before the new set is built, so a rerun replaces them
  // rather than adding to them.
  view->EraseEntitiesOfKinds(0x2004000, false);
  EntityList entities;
  std::vector<int> kinds;
  ::AutoDimensionPlan(*view, entities, kinds, true, true, true, true, false, view->GetWallEndSegments(),
                      view->GetScale(), view->GetUnit());
  view->AddEntities(entities, nullptr, kinds, {});
  view->ShowHideEntitiesOfKinds(&GetTank(), 0x4000, 0, false);
  view->PassDimensionEntities();
  view->DrawTitle(GetSettings().GetDetailingSettings());
}

bool TankDesigner::AutoDimensionSelectedPlan(EntityHandleList selected) {
  const ViewList plans = FilterPlanViews(GetViewsOfEntities(std::move(selected)), false);
  if (plans.size() != 1) {
    MessageBoxA(nullptr, "请选择且只选择一个平面图", "Vek Error", 0);
    return false;
  }
  // The one remaining view has already passed the plan filter, so the class check in
  // AutoDimensionPlan is repeated but harmless.
  AutoDimensionPlan(plans.front().get());
  return true;
}

bool TankDesigner::DimensionAlongLine(const _2dLine& line, TankViewPtr* view, EntityList* chain) {
  const ViewList crossed = GetViewsCrossing(line);
  if (crossed.size() != 1) {
    MessageBoxA(nullptr, "标注必须在且只在一张图上", "Vek Error", 0);
    return false;
  }
  TankView& target = *crossed.front();
  EntityList entities;
  std::vector<int> kinds;
  ::DimensionAlongLine(target, line, entities, kinds);
  target.AddEntities(entities, nullptr, kinds, {});
  target.ShowHideEntitiesOfKinds(&GetTank(), 0x4000, 0, false);
  target.PassDimensionEntities();
  // Both outputs are optional; a null pointer skips it. The chain receives the same entity list
  // that was handed to the view.
  if (view) *view = crossed.front();
  if (chain) *chain = entities;
  return true;
}
