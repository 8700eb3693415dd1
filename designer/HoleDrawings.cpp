// The drawing commands of the openings: hole details, notch details and the
// opening annotation of the plans.
#include "designer/TankDesigner.h"

#include "rebar/FaceZones.h"
#include "rebar/HoleReins.h"
#include "views/HoleDetailView.h"

#include <boost/pointer_cast.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <typeinfo>

namespace {

// Every drawing command starts from the plain view volume.
ViewVolumn DefaultVolume() { return ViewVolumn(); }

// Compares the exact dynamic type, so a class derived from RectangleHole does not count here, and
// a null hole gives false; DrawAllHoleDetails sorts on this test.
bool IsRectangle(const HolePtr& hole) { return hole && typeid(*hole) == typeid(RectangleHole); }

// The prefix comes from dynamic casts, so unlike IsRectangle a derived class also gets it, and any
// other kind gets an empty prefix: a rectangle numbered 3 is titled "JD3". The hole must not be
// null, since GetNumber is called whatever the cast gives.
std::string DetailName(const HolePtr& hole) {
  const char* prefix = boost::dynamic_pointer_cast<RectangleHole>(hole) ? "JD"
                       : boost::dynamic_pointer_cast<CircleHole>(hole)  ? "YD"
                                                                        : "";
  return fmt::format("{}{}", prefix, hole->GetNumber());
}

// The board kind a plan view shows: 0 walls, 1 bottom slabs, 2 top slabs.
int PlanBoardKind(const TankView& view) {
  // Exact type tests: any other view, including a class derived from these two, counts as kind 2.
  if (typeid(view) == typeid(TankWallReinPlanView)) return 0;
  if (typeid(view) == typeid(BottomBoardReinView)) return 1;
  return 2;
}

// Only the first view under the point counts: when it is not among the plan views an error box is
// shown and nothing is drawn; outlines goes straight through to DrawHoles.
void AnnotateHolesAt(TankDesigner& designer, const _3dPoint& point, bool outlines) {
  const ViewList under = designer.GetViewsAtPoint(point);
  const ViewList plans = TankDesigner::FilterPlanViews(designer.GetViews(), false);
  if (under.empty() || std::find(plans.begin(), plans.end(), under.front()) == plans.end()) {
    MessageBoxA(nullptr, "请选择一个平面图", "VekError", 0);
    return;
  }
  TankView& view = *under.front();
  view.DrawHoles(designer.GetTank(), PlanBoardKind(view), outlines);
  // After the holes are drawn, entities of the kinds in this mask are passed to
  // ShowHideEntitiesOfKinds with the flag false.
  view.ShowHideEntitiesOfKinds(&designer.GetTank(), 0x44000, 0, false);
}

}  // namespace

// Each call adds a new HoleDetailView to m_views. If DrawObjectDetail fails the call returns false
// before anything else is drawn. Otherwise it draws reinforcement, frame, opening and title in
// that order, then moves insertPoint.x right by the width plus the gap ratio: a width of 2000 with
// a ratio of 0.1 moves it 2200.
bool TankDesigner::DrawHoleDetail(HolePtr opening, double scale, bool placeAtPoint, _3dPoint& insertPoint,
                                  double* outHeight) {
  boost::shared_ptr<HoleDetailView> view;
  AddViewOfClass(view, m_views, GetSettings().GetViewSettings(), DefaultVolume());
  Tank& tank = GetTank();
  if (!view->DrawObjectDetail(tank, opening, scale, placeAtPoint, insertPoint)) return false;
  // Bare sides are set only when the tank finds a board that holds the opening.
  if (const BoardPtr board = tank.GetHoleBoard(opening)) {
    ReinDesignOptions options;
    options.SetSettings(&GetSettings());
    view->SetBareSides(BareOpeningSides(options, board, opening, GetClearOutline(tank, board)));
  }
  view->DrawObjectRein(tank, opening);
  view->DrawFrame();
  view->DrawObject(tank, opening);
  view->SetTitle(DetailName(opening));
  view->DrawTitle(GetSettings().GetDetailingSettings());
  // Measured after the frame and title are drawn, so both are part of the width and of the height
  // given back.
  const Extents e = view->GetExtent(kKindMaskAll);
  if (outHeight) *outHeight = e.GetHeight();
  insertPoint.x += e.GetWidth() * (1.0 + g_DrawingGapRatio);
  return true;
}

// Earlier hole details are removed first, so running this again redraws them rather than adding a
// second set. Null holes and notches (derived notch classes too) are skipped.
bool TankDesigner::DrawAllHoleDetails(bool placeAtPoint, _3dPoint& insertPoint) {
  RemoveViewsOfClass<HoleDetailView>();
  std::vector<HolePtr> openings;
  for (const StructureComponentPtr& component : GetTank().GetComponents())
    if (const BoardPtr board = boost::dynamic_pointer_cast<Board>(component))
      for (const HolePtr& hole : board->GetHoles())
        if (hole && !boost::dynamic_pointer_cast<Notch>(hole)) openings.push_back(hole);
  // Rectangles before circles, each by number; one detail per number.
  const auto key = [](const HolePtr& h) { return std::make_pair(IsRectangle(h) ? 0 : 1, h->GetNumber()); };
  // Sorting with a stable sort and then applying unique on the same key keeps the first opening of
  // each run of equal keys. Two rectangles numbered 4 on different boards give one detail, from
  // the board met first in component order.
  std::stable_sort(openings.begin(), openings.end(),
                   [&](const HolePtr& a, const HolePtr& b) { return key(a) < key(b); });
  openings.erase(std::unique(openings.begin(), openings.end(),
                             [&](const HolePtr& a, const HolePtr& b) { return key(a) == key(b); }),
                 openings.end());

  // With placeAtPoint the scale comes from a detailing drawing entry; otherwise the current scale
  // is used.
  const double scale = placeAtPoint
                           ? static_cast<double>(GetSettings().GetDetailingSettings().GetDrawingEntry(16).scale)
                           : static_cast<double>(GetCurrentScale());
  // p moves right along one row; insertPoint.x is left unchanged. Only insertPoint.y changes,
  // dropping by the tallest height times (1 + gap): a tallest of 1500 with a gap of 0.2 lowers it
  // by 1800.
  _3dPoint p = insertPoint;
  double tallest = 0.0;
  bool all = true;
  for (const HolePtr& opening : openings) {
    double height = 0.0;
    // The first failure ends the row. Details already drawn stay, and y still drops by the tallest
    // of them.
    if (!DrawHoleDetail(opening, scale, placeAtPoint, p, &height)) {
      all = false;
      break;
    }
    tallest = std::max(tallest, height);
  }
  insertPoint.y -= tallest * (1.0 + g_DrawingGapRatio);
  return all;
}

// Unlike the hole details, the scale here is the drawing unit divided by the current scale. The
// detail is placed at the origin, the opening is drawn before its reinforcement, the result of
// DrawObjectDetail is not checked, and no frame or title is drawn.
void TankDesigner::DrawNotchDetail(boost::shared_ptr<Notch> notch) {
  boost::shared_ptr<NotchDetailView> view;
  AddViewOfClass(view, m_views, GetSettings().GetViewSettings(), DefaultVolume());
  Tank& tank = GetTank();
  const double scale = static_cast<double>(GetDrawingUnit()) / static_cast<double>(GetCurrentScale());
  view->DrawObjectDetail(tank, notch, scale, false, _3dPoint(0, 0, 0));
  view->DrawObject(tank, notch);
  view->DrawObjectRein(tank, notch);
}

// This differs from AnnotatePlanHolesUnregistered only in the outlines flag passed to DrawHoles.
void TankDesigner::AnnotatePlanHoles(const _3dPoint& point) { AnnotateHolesAt(*this, point, true); }

void TankDesigner::AnnotatePlanHolesUnregistered(const _3dPoint& point) { AnnotateHolesAt(*this, point, false); }
