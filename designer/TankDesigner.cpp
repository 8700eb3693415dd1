/*
 * Runs the tank design through one designer: a project holding the tank and its settings, a
 * modeler that edits the tank, and a list of views drawing onto the shared g_ViewBoard. The mode
 * picks which views are visible: 0 shows the model views, 1 shows the plan drawings with their
 * details, sections and tables, and 2 shows the plan drawings with the chosen result kinds.
 * Analyse prepares the model in a fixed order before the analysis runs, and WriteCalcBook refuses
 * a tank whose analysis is out of date. Reading a design builds a LoadedDesign apart from the
 * designer (ReadDesign), and only a completely read design replaces the current one (TakeOver).
 */
#include "designer/TankDesigner.h"

#include "designer/BoardViewFiler.h"
#include "modelview/CTankRein3DView.h"
#include "modelview/TankModel2DView.h"
#include "modelview/TankModel3DView.h"
#include "platform/Analysis.h"

#include <boost/core/demangle.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

// Starts at g_ResultFlagsNone's value; SetResultDisplayFlags stores the last flags applied, and
// ResetPlanDisplay puts this value back.
int g_ResultDisplayFlags = 8192;
// Stored by SetReinLabelHeight and returned by GetReinLabelHeight.
double g_ReinLabelSizeFactor = 3.0;
const int g_ResultFlagsNone = 8192;
const double g_DrawingGapRatio = 0.3;

namespace {

// Matches the exact dynamic class only, so an object of a class derived from View does not count;
// a null view never matches.
template <class View>
bool IsA(const TankViewPtr& view) {
  return view && typeid(*view) == typeid(View);
}

// The plan drawings of the bottom slabs, the top slabs and the walls.
bool IsPlanView(const TankViewPtr& v) {
  return IsA<BottomBoardReinView>(v) || IsA<TopBoardReinView>(v) || IsA<TankWallReinPlanView>(v);
}
bool IsModelView(const TankViewPtr& v) { return IsA<TankModel2DView>(v) || IsA<TankModel3DView>(v); }

// The kinds that are not rebar-zone labels (0x8 to 0x1000).
constexpr int kKindMaskNoLabels = ~0x1FF8;

}  // namespace

// ---------------------------------------------------------------------------
// Construction, start over, mode, flag, history

TankDesigner::TankDesigner() = default;
// The pointer argument is ignored.
TankDesigner::TankDesigner(void*) : TankDesigner() {}
TankDesigner::~TankDesigner() = default;

// Drops the designed flag, empties the tank through the modeler and releases every view.
void TankDesigner::Reset() {
  m_reinDesigned = false;
  m_modeler.ClearTank(m_project.GetTank());
  ClearViews();
}

// The views are shown or hidden before the mode is stored; mode 0 stops there, mode 2 applies the
// result flags, and any other mode hides the label kinds on the plans.
void TankDesigner::SetMode(int mode, int resultFlags) {
  ShowViewsOfMode(mode);
  m_mode = mode;
  if (mode == 0) return;
  if (mode == 2)
    SetResultDisplayFlags(resultFlags);
  else
    ResetPlanDisplay();
}

// The undo history is kept by the modeler and works on the project's tank.
void TankDesigner::SaveUndoState() { m_modeler.PushHistory(m_project.GetTank()); }
void TankDesigner::Undo() { m_modeler.Undo(m_project.GetTank()); }
void TankDesigner::Redo() { m_modeler.Redo(m_project.GetTank()); }
void TankDesigner::ClearHistory() { m_modeler.ClearHistory(); }

// The setting is an integer; any nonzero value counts as a top slab.
bool TankDesigner::IsTopSlabPresent() const {
  return m_project.GetSettings().GetModelSettings().HasTopSlab() != 0;
}

// Acts on the base map stored for the current mode.
void TankDesigner::ShowBaseMap(bool show) { g_ViewBoard.showBaseMap(m_mode, show); }

// A null view is ignored; the rebar is drawn before the title.
void TankDesigner::DrawViewRein(TankView* view) {
  if (!view) return;
  view->DrawAllRein(m_project.GetTank(), m_project.GetSettings().GetViewSettings());
  view->DrawTitle(m_project.GetSettings().GetDetailingSettings());
}

// ---------------------------------------------------------------------------
// View list

TankViewPtr TankDesigner::GetView(int index) const {
  // The message names the rejected index and the list size, for example "view 5 of 3".
  if (index < 0 || static_cast<std::size_t>(index) >= m_views.size())
    throw std::out_of_range("view " + std::to_string(index) + " of " + std::to_string(m_views.size()));
  return m_views[static_cast<std::size_t>(index)];
}

void TankDesigner::ClearViews() {
  // Released in list order, each erasing its drawing.
  ViewList views;
  // m_views is already empty when the first view is released.
  views.swap(m_views);
  for (auto& view : views) view.reset();
}

// Exact class matches only, so a derived view class would not be found.
bool TankDesigner::HasModel2DView() const { return std::any_of(m_views.begin(), m_views.end(), IsA<TankModel2DView>); }
bool TankDesigner::HasModel3DView() const { return std::any_of(m_views.begin(), m_views.end(), IsA<TankModel3DView>); }

template <class View>
void TankDesigner::RemoveFirstViewOfClass() {
  // Removes just the first matching view; nothing happens when there is none.
  const auto it = std::find_if(m_views.begin(), m_views.end(), IsA<View>);
  if (it != m_views.end()) m_views.erase(it);
}

void TankDesigner::RemoveModel2DView() { RemoveFirstViewOfClass<TankModel2DView>(); }
void TankDesigner::RemoveModel3DView() { RemoveFirstViewOfClass<TankModel3DView>(); }
void TankDesigner::RemoveRein3DView() { RemoveFirstViewOfClass<CTankRein3DView>(); }

// Keeps the input order; withoutWallPlan leaves out the wall plan views and keeps the slab plans.
ViewList TankDesigner::FilterPlanViews(ViewList views, bool withoutWallPlan) {
  ViewList out;
  for (const auto& v : views)
    if (IsA<BottomBoardReinView>(v) || IsA<TopBoardReinView>(v) || (!withoutWallPlan && IsA<TankWallReinPlanView>(v)))
      out.push_back(v);
  return out;
}

ViewList TankDesigner::FilterModelViews(ViewList views) {
  ViewList out;
  for (const auto& v : views)
    if (IsModelView(v)) out.push_back(v);
  return out;
}

// Appends the selection of the first 2D model view, then that of the first 3D model view; a
// missing view adds nothing.
void TankDesigner::GetModelViewHandles(EntityHandleList& out) const {
  const auto it2 = std::find_if(m_views.begin(), m_views.end(), IsA<TankModel2DView>);
  if (it2 != m_views.end()) static_cast<const TankModel2DView&>(**it2).CollectSelectedEntities(out);
  const auto it3 = std::find_if(m_views.begin(), m_views.end(), IsA<TankModel3DView>);
  if (it3 != m_views.end()) static_cast<const TankModel3DView&>(**it3).CollectSelectedEntities(out);
}

// ---------------------------------------------------------------------------
// Modes and base maps

void TankDesigner::ShowViewsOfMode(int mode) {
  // Plan views show in modes 1 and 2, model views in mode 0, and details, tables and sections in
  // mode 1 only; a view of any other class keeps show false and is hidden in every mode. Null
  // entries are skipped.
  for (const auto& view : m_views) {
    if (!view) continue;
    bool show = false;
    if (IsPlanView(view))
      show = mode == 1 || mode == 2;
    else if (IsModelView(view))
      show = mode == 0;
    else if (IsA<HoleDetailView>(view) || IsA<NotchDetailView>(view) || IsA<ReinTableView>(view) ||
             IsA<ReinAmountView>(view) || IsA<TankWallReinSectionView>(view))
      show = mode == 1;
    if (show)
      view->ShowAllEntities();
    else
      view->HideAllEntities();
  }
}

// Has an effect only in mode 0.
void TankDesigner::ShowModelViews(bool show) {
  if (m_mode != 0) return;
  for (const auto& view : m_views) {
    if (!IsModelView(view)) continue;
    if (show)
      view->ShowAllEntities();
    else
      view->HideAllEntities();
  }
}

// Joins the extents of the views that count for the mode and zooms the first view's board onto the
// union; mode 2 and any other value count the plan views only.
void TankDesigner::ZoomToMode(int mode) {
  if (m_views.empty()) return;
  HostViewBoard* board = m_views.front()->GetViewBoard();
  bool counted = false;
  Extents box;
  for (const auto& view : m_views) {
    bool counts = false;
    if (mode == 0)
      counts = IsModelView(view);
    else if (mode == 1)
      counts = IsPlanView(view) || IsA<TankWallReinSectionView>(view) || IsA<ReinTableView>(view) ||
               IsA<ReinAmountView>(view) || IsA<HoleDetailView>(view) || IsA<NotchDetailView>(view);
    else
      counts = IsPlanView(view);
    if (!counts) continue;
    // The mask leaves out the label kinds 0x8 to 0x1000, so labels do not widen the zoom window.
    const Extents e = view->GetExtent(kKindMaskNoLabels);
    if (!counted) {
      box = e;
      counted = true;
    } else {
      box.Extend(e);
    }
  }
  // Without a counted view or a board the zoom stays as it is.
  if (!counted || !board) return;
  board->ZoomWindow(_3dPoint(box.maxX, box.maxY, 0.0), _3dPoint(box.minX, box.minY, 0.0), false);
}

// Files the entities now on the base map under the current mode.
void TankDesigner::SaveBaseMap() {
  EntityHandleList handles;
  g_ViewBoard.findCurrentBaseMap(handles);
  g_ViewBoard.AddBaseMap(m_mode, handles);
}

// Files the current base map under from, then hides from's base map and shows to's.
void TankDesigner::SwitchBaseMap(int from, int to) {
  EntityHandleList handles;
  g_ViewBoard.findCurrentBaseMap(handles);
  g_ViewBoard.AddBaseMap(from, handles);
  g_ViewBoard.showBaseMap(from, false);
  g_ViewBoard.showBaseMap(to, true);
}

// These three show modes do nothing outside mode 0; each stores the base map before changing what
// is visible.
void TankDesigner::ShowModelOnly() {
  if (m_mode != 0) return;
  g_ViewBoard.setShowFlag_ModelingView(false);
  SaveBaseMap();
  ShowModelViews(true);
  ShowBaseMap(false);
}

void TankDesigner::ShowModelAndBaseMap() {
  if (m_mode != 0) return;
  g_ViewBoard.setShowFlag_ModelingView(true);
  SaveBaseMap();
  ShowModelViews(true);
  ShowBaseMap(true);
}

void TankDesigner::ShowBaseMapOnly() {
  if (m_mode != 0) return;
  g_ViewBoard.setShowFlag_ModelingView(true);
  SaveBaseMap();
  ShowModelViews(false);
  ShowBaseMap(true);
}

// ---------------------------------------------------------------------------
// Display of the plan drawings

void TankDesigner::SetResultDisplayFlags(int flags) {
  // The four lowest kinds are always shown; a kind is hidden when it is in g_PlanClearKindMask and
  // not shown. Example: flags 0x10 gives show 0x1F and hide g_PlanClearKindMask & ~0x1F.
  const int show = flags | 0xF;
  const int hide = g_PlanClearKindMask & ~show;
  std::vector<HostViewBoard*> boards;
  for (const auto& view : m_views) {
    if (!IsPlanView(view)) continue;
    view->ShowHideEntitiesOfKinds(&m_project.GetTank(), show, hide, false);
    boards.push_back(view->GetViewBoard());
  }
  // Several views can share one board; sorting and removing duplicates refreshes each board once,
  // and a null board is skipped.
  std::sort(boards.begin(), boards.end());
  boards.erase(std::unique(boards.begin(), boards.end()), boards.end());
  for (HostViewBoard* board : boards)
    if (board) board->Refresh();
  g_ResultDisplayFlags = flags;
}

void TankDesigner::ResetPlanDisplay() {
  for (const auto& view : m_views)
    if (IsPlanView(view)) view->ShowHideEntitiesOfKinds(&m_project.GetTank(), 0, 0x1FF8, false);
  g_ResultDisplayFlags = 8192;
}

// The label kinds 0x1FF0 are erased from each plan view before the slab plans draw again. The
// factor is stored only inside the loop, so with no plan view it stays as it was.
void TankDesigner::SetReinLabelHeight(double factor) {
  const double crackWidthLimit = m_project.GetSettings().GetViewSettings().crackWidthLimit;
  for (const auto& view : m_views) {
    if (!IsPlanView(view)) continue;
    view->EraseEntitiesOfKinds(0x1FF0, false);
    g_ReinLabelSizeFactor = factor;
    // The slab plans draw their per-slab labels again at the new size; the
    // wall plan's labels come with its wall drawing.
    if (auto* slabPlan = dynamic_cast<SlabReinPlanView*>(view.get())) slabPlan->DrawBoards(crackWidthLimit);
  }
  // Runs once after the loop, whether or not any plan view was found.
  RedrawWallPlanLabels();
}

// ---------------------------------------------------------------------------
// Pass-through hooks

void TankDesigner::CallViewObjectHookA(TankView* view, ObjectPtr object) {
  if (view) view->ObjectHook1(std::move(object));
}
void TankDesigner::CallViewObjectHookB(TankView* view, ObjectPtr object) {
  if (view) view->ObjectHook2(std::move(object));
}
void TankDesigner::CallViewObjectHookC(TankView* view, ObjectPtr object) {
  if (view) view->ObjectHook3(std::move(object));
}
void TankDesigner::DrawObjectInView(TankView* view, ObjectPtr object) {
  if (view) view->DrawObject(m_project.GetTank(), std::move(object));
}
// Does nothing; the by-value pointer is released when the call returns.
void TankDesigner::ReleaseObjectArg(int, ObjectPtr) {}

// ---------------------------------------------------------------------------
// Model views

TankModel2DView* TankDesigner::RecreateModel2DView() {
  // Checks for an existing 2D view before removing it, because the new view zooms on redraw only
  // when no 2D view was there before. The new view goes to the end of the list.
  const bool had = HasModel2DView();
  RemoveModel2DView();
  auto view = boost::make_shared<TankModel2DView>(&g_ViewBoard);
  m_views.push_back(view);
  view->m_zoomOnRedraw = !had;
  const int textHeight = GetSettings().GetModelSettings().GetModelTextHeight();
  // A text height of 0 in the settings falls back to 200.
  view->m_textHeight = textHeight == 0 ? 200 : textHeight;
  const double overhang = static_cast<double>(GetSettings().GetGeometrySettings().GetBottomSlabOverhang());
  MarkSlabOverhangs(overhang);
  view->m_bottomSlabOverhang = overhang;
  // The plan shows the water depth the analysis takes.
  ApplyTankWaterDepth(m_project.GetTank(), GetSettings());
  // The view is owned by m_views; the raw pointer stays valid only while the view remains in the
  // list.
  return view.get();
}

// As with the 2D view, the new 3D view zooms to its extent only when no 3D view existed before.
TankModel3DView* TankDesigner::RecreateModel3DView() {
  const bool had = HasModel3DView();
  RemoveModel3DView();
  auto view = boost::make_shared<TankModel3DView>(&g_ViewBoard);
  m_views.push_back(view);
  view->m_zoomToExtent = had ? 0 : 1;
  MarkSlabOverhangs(static_cast<double>(GetSettings().GetGeometrySettings().GetBottomSlabOverhang()));
  return view.get();
}

void TankDesigner::MarkSlabOverhangs(double bottomSlabOverhang) {
  m_modeler.MarkSlabOverhangs(m_project.GetTank(), bottomSlabOverhang);
}

// labelMode 7 selects the 3D model and drops any 2D model view; any other value selects the 2D
// plan and drops any 3D view. The three slab and wall flags are used by the 3D view only.
void TankDesigner::ShowModel(int planKind, int labelMode, bool showTopSlabs, bool showWalls, bool showBottomSlabs) {
  if (labelMode == 7) {
    RemoveModel2DView();
    TankModel3DView* view = RecreateModel3DView();
    view->m_showTopSlabs = showTopSlabs ? 1 : 0;
    view->m_showWalls = showWalls ? 1 : 0;
    view->m_showBottomSlabs = showBottomSlabs ? 1 : 0;
    view->Redraw(m_project.GetTank());
    return;
  }
  RemoveModel3DView();
  TankModel2DView* view = RecreateModel2DView();
  view->m_planKind = planKind;
  view->m_labelMode = labelMode;
  view->Redraw(m_project.GetTank());
}

// Empties the tank and draws a fresh 2D view with plan kind 0 and label mode 0; views of other
// classes stay in the list.
void TankDesigner::ClearModel() {
  m_modeler.ClearTank(m_project.GetTank());
  TankModel2DView* view = RecreateModel2DView();
  view->m_planKind = 0;
  view->m_labelMode = 0;
  view->Redraw(m_project.GetTank());
}

// Any 2D model view is kept alongside the new 3D one.
void TankDesigner::ShowModel3D() { RecreateModel3DView()->Redraw(m_project.GetTank()); }

// ---------------------------------------------------------------------------
// New tank and model preparation

bool TankDesigner::NewTank(const TankLayoutParams& params, int planKind, int labelMode, std::string* error) {
  // The layout is checked before Reset, so a rejected layout leaves the current tank and views
  // untouched; error may be null.
  std::string why;
  if (!TankModeler::ValidateLayout(params, why)) {
    if (error) *error = why;
    return false;
  }
  Reset();
  // From here on a failure leaves the tank cleared and the views released.
  if (!m_modeler.PlaceRegularBoards(params, m_project.GetTank(), error)) return false;
  TankModel2DView* view = RecreateModel2DView();
  view->m_planKind = planKind;
  view->m_labelMode = labelMode;
  view->m_zoomOnRedraw = true;
  view->Redraw(m_project.GetTank());
  return true;
}

// Each preparation step edits the tank before the next one runs: grades, outer wall faces, edge
// restraints and ears, then the crack width limit.
bool TankDesigner::Analyse(TextProgressFn progress) {
  // Texts of an earlier analysis must not outlive a failed one, and a new
  // analysis outdates the reinforcement designed from the old moments.
  ClearAnalysisTexts();
  m_reinDesigned = false;
  AssignDefaultGrades();
  MarkOuterWallFaces();
  ApplyDefaultEdgeRestraints();
  BuildEars();
  Tank& tank = GetTank();
  ProjectSettings& settings = GetSettings();
  tank.m_crackWidthLimit = settings.GetCalcSettings().GetCrackWidthLimit();
  std::vector<std::string> list1, list2;
  std::vector<std::vector<std::string>> table1, table2;
  {
    TankLoadModel loads;
    loads.Build(tank, settings);
    loads.GetTextList1(list1);
    loads.GetTextList2(list2);
    loads.GetTextTable1(table1);
    loads.GetTextTable2(table2);
  }
  // On failure the earlier texts are already cleared and the new ones are not stored.
  if (!AnalyseTank(tank, settings, progress)) return false;
  SetTextList1(list1);
  SetTextList2(list2);
  SetTextTable1(table1);
  SetTextTable2(table2);
  return true;
}

bool TankDesigner::WriteCalcBook(const std::vector<PictureHandle>& pictures, const int* mode,
                                 const CalcBookOptions& options, const std::vector<MemberPicture>& bottomPictures,
                                 const std::vector<MemberPicture>& topPictures,
                                 const std::vector<MemberPicture>& wallPictures,
                                 const std::vector<StructureComponentPtr>& topSlabs,
                                 const std::vector<StructureComponentPtr>& bottomSlabs,
                                 const std::vector<StructureComponentPtr>& walls, CancelProgressFn fn) {
  // The error from a previous call is cleared first and set again only on failure.
  m_calcBookError.clear();
  Tank& tank = GetTank();
  ProjectSettings& settings = GetSettings();
  // The book prints this tank's analysis, never the texts of whatever tank
  // the process analysed last.
  if (!IsTankAnalysed(tank, settings) || !LoadAnalysisTexts(tank)) {
    m_calcBookError = "the tank or its settings changed after the last analysis: analyse it before writing the book";
    return false;
  }
  m_calcBook.SetTank(&tank);
  // A null mode or 0 writes the book for the whole model; any other value writes it for the given
  // member lists.
  const bool ok = (mode && *mode != 0)
                      ? m_calcBook.WriteForMembers(settings, pictures, options, topSlabs, bottomSlabs, walls,
                                                   bottomPictures, topPictures, wallPictures, fn)
                      : m_calcBook.WriteForModel(tank, settings, pictures, options, bottomPictures, topPictures,
                                                 wallPictures, fn);
  if (!ok) m_calcBookError = m_calcBook.GetLastError();
  return ok;
}

// Only objects exactly of class Board get grades; null components are skipped. Kind 0 takes the
// wall grades, kind 1 the bottom slab grades, and any other kind the top slab grades; all four
// rebar layers take the same grade.
void TankDesigner::AssignDefaultGrades() {
  const MaterialSettings& m = GetSettings().GetMaterialSettings();
  for (const auto& component : GetTank().GetComponents()) {
    if (!component || typeid(*component) != typeid(Board)) continue;
    Board& board = static_cast<Board&>(*component);
    std::string concrete, rein;
    switch (board.GetKind()) {
      case 0:
        concrete = m.GetWallConcreteGrade();
        rein = m.GetWallReinGrade();
        break;
      case 1:
        concrete = m.GetBottomConcreteGrade();
        rein = m.GetBottomReinGrade();
        break;
      default:
        concrete = m.GetTopConcreteGrade();
        rein = m.GetTopReinGrade();
        break;
    }
    board.SetConcreteGrade(concrete);
    board.SetUpperXGrade(rein);
    board.SetLowerXGrade(rein);
    board.SetUpperYGrade(rein);
    board.SetLowerYGrade(rein);
    // The support bars of the edges take the board's grade too: the design
    // reads them before anything else sets them.
    for (BoardEdge& edge : board.GetEdges()) {
      edge.SetUpperGrade(rein);
      edge.SetLowerGrade(rein);
    }
  }
}

void TankDesigner::MarkOuterWallFaces() { m_modeler.MarkOuterWallFaces(GetTank()); }

// The three restraints come from the geometry settings: the wall top, the top slab edges and the
// bottom slab edges.
void TankDesigner::ApplyDefaultEdgeRestraints() {
  const GeometrySettings& g = GetSettings().GetGeometrySettings();
  m_modeler.ClassifyBoardEdges(GetTank(), g.GetWallTopRestraint(), g.GetTopSlabEdgeRestraint(),
                               g.GetBottomSlabEdgeRestraint());
}

void TankDesigner::BuildEars() { m_modeler.BuildEars(GetTank(), GetSettings().GetDetailingSettings()); }

// ---------------------------------------------------------------------------
// Filing

std::string TankDesigner::GetViewClassName(const TankView& view) {
  // Serialize writes this demangled dynamic class name, and CreateViewByClassName matches it
  // against the factory table.
  return boost::core::demangle(typeid(view).name());
}

namespace {

using ViewFactory = void (*)(ViewList&, const ViewSettings&, const ViewVolumn&);

// The view settings and volume are not used for model views.
template <class View>
void AddModelView(ViewList& views, const ViewSettings&, const ViewVolumn&) {
  views.push_back(boost::make_shared<View>(&g_ViewBoard));
}

// AddViewOfClass receives an empty pointer of the view class along with the list, settings and
// volume.
template <class View>
void AddDrawingView(ViewList& views, const ViewSettings& settings, const ViewVolumn& volume) {
  boost::shared_ptr<View> view;
  AddViewOfClass(view, views, settings, volume);
}

// The view classes a design file may name, in the order the stored name is
// tested against them (the first contained name decides).
const std::pair<const char*, ViewFactory> kViewFactories[] = {
    {"TankModel2DView", &AddModelView<TankModel2DView>},
    {"TankModel3DView", &AddModelView<TankModel3DView>},
    {"BottomBoardReinView", &AddDrawingView<BottomBoardReinView>},
    {"TopBoardReinView", &AddDrawingView<TopBoardReinView>},
    {"TankWallReinPlanView", &AddDrawingView<TankWallReinPlanView>},
    {"HoleDetailView", &AddDrawingView<HoleDetailView>},
    {"NotchDetailView", &AddDrawingView<NotchDetailView>},
    {"ReinTableView", &AddDrawingView<ReinTableView>},
    {"TankWallReinSectionView", &AddDrawingView<TankWallReinSectionView>},
    {"CTankRein3DView", &AddModelView<CTankRein3DView>},
    {"ReinAmountView", &AddDrawingView<ReinAmountView>},
};

}  // namespace

// Matches by substring, so a stored name with a namespace prefix still finds its entry. Returns
// the view the factory appended, or null with views unchanged when no entry matches.
TankView* TankDesigner::CreateViewByClassName(const std::string& className, ViewList& views,
                                              const ViewSettings& settings) {
  const ViewVolumn volume;  // x axis (1, 0, 0), y axis (0, 1, 0), origin 0
  for (const auto& [name, factory] : kViewFactories) {
    if (className.find(name) == std::string::npos) continue;
    factory(views, settings, volume);
    return views.back().get();
  }
  return nullptr;
}

// Loading reads a complete design first and takes it over only afterwards. Storing writes the base
// object, the project, the view count, then for each view its class name, its VekObject part (if
// it has one), the filer's record and its own record; after that come the view board, mode,
// designed flag and the two dimension lists. ReadDesign reads in exactly this order.
void TankDesigner::Serialize(Archive& ar) {
  if (!ar.IsStoring()) {
    std::unique_ptr<LoadedDesign> design = ReadDesign(ar);
    TakeOver(*design);
    return;
  }
  VekObject::Serialize(ar);
  m_project.Serialize(ar);
  BoardViewFiler filer(ar);
  ObjectList objects;
  m_project.GetTank().GetObjectList(objects);
  // Collects the entities of all views in the order they are written; an entity's index here
  // identifies a dimension in the lists below.
  EntityList running;
  ar.WriteInt(static_cast<int>(m_views.size()));
  for (const auto& view : m_views) {
    ar.WriteString(GetViewClassName(*view));
    if (const auto* part = dynamic_cast<const VekObject*>(view.get())) ar << *part;
    filer.WriteView(objects, *view, running);
    view->WriteOwnRecord(ar, objects, running);
  }
  filer.WriteViewBoard(running, &g_ViewBoard);
  ar.WriteInt(m_mode);
  ar.WriteInt(m_reinDesigned ? 1 : 0);
  // The dimension figures slid along their lines (clear of a bar crossing
  // the middle), by the dimension's place among the drawings' entities; a
  // file without this list has every figure at its line's middle.
  std::vector<std::pair<int, double>> shifted;
  // Only figures with a nonzero shift are listed.
  for (std::size_t i = 0; i < running.size(); ++i)
    if (const auto dim = boost::dynamic_pointer_cast<_2dAlignedDimension>(running[i]); dim && dim->GetTextShift() != 0.0)
      shifted.emplace_back(static_cast<int>(i), dim->GetTextShift());
  ar.WriteInt(static_cast<int>(shifted.size()));
  for (const auto& [at, shift] : shifted) {
    ar.WriteInt(at);
    ar.WriteDouble(shift);
  }
  // The extension lines broken where a bar lies across them (see
  // _2dAlignedDimension::SetExtensionBreak), by the dimension's place and
  // the end; a file without this list has every extension line whole.
  struct Broken {
    int at, end;
    double from, to;
  };
  std::vector<Broken> broken;
  // Only breaks with to > from are listed, for each of the two ends.
  for (std::size_t i = 0; i < running.size(); ++i)
    if (const auto dim = boost::dynamic_pointer_cast<_2dAlignedDimension>(running[i]))
      for (int end = 0; end < 2; ++end)
        if (const auto [from, to] = dim->GetExtensionBreak(end); to > from)
          broken.push_back({static_cast<int>(i), end, from, to});
  ar.WriteInt(static_cast<int>(broken.size()));
  for (const Broken& b : broken) {
    ar.WriteInt(b.at);
    ar.WriteInt(b.end);
    ar.WriteDouble(b.from);
    ar.WriteDouble(b.to);
  }
}

// Builds everything in a new LoadedDesign and leaves the designer itself unchanged; any error
// throws before anything is taken over.
std::unique_ptr<LoadedDesign> TankDesigner::ReadDesign(Archive& ar) const {
  auto design = std::make_unique<LoadedDesign>();
  VekObject base;
  base.VekObject::Serialize(ar);
  design->project.Serialize(ar);
  BoardViewFiler filer(ar);
  ObjectList objects;
  design->project.GetTank().GetObjectList(objects);
  EntityList running;
  const ViewSettings settings = design->project.GetSettings().GetViewSettings();
  int count = 0;
  ar.ReadCount(count, 4);
  // The view records are applied only after the view board and both dimension lists have been
  // read.
  std::vector<ViewRecord> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::uint64_t at = ar.Tell();
    std::string name;
    ar.ReadString(name);
    TankView* view = CreateViewByClassName(name, design->views, settings);
    // The exception carries the byte offset where the class name started.
    if (!view) throw ArchiveError("unknown view class \"" + name + "\" in the design", at);
    if (auto* part = dynamic_cast<VekObject*>(view)) ar >> *part;
    filer.ReadView(objects, records[static_cast<std::size_t>(i)], running);
    view->ReadOwnRecord(ar, objects, running);
  }
  filer.ReadViewBoard(running, design->board);
  ar.ReadInt(design->mode);
  int designed = 0;
  ar.ReadInt(designed);
  design->reinDesigned = designed != 0;
  // A file may end after the designed flag; the shift list, if present, always comes before the
  // break list.
  if (ar.Remaining() > 0) {
    int count = 0;
    ar.ReadCount(count, 12);
    for (int i = 0; i < count; ++i) {
      const std::uint64_t at = ar.Tell();
      int entity = -1;
      double shift = 0.0;
      ar.ReadInt(entity);
      ar.ReadDouble(shift);
      // An index outside the running entities, or one that is not an aligned dimension, yields
      // null and is rejected together with a shift that is not finite.
      const auto dim = entity >= 0 && static_cast<std::size_t>(entity) < running.size()
                           ? boost::dynamic_pointer_cast<_2dAlignedDimension>(running[static_cast<std::size_t>(entity)])
                           : nullptr;
      if (!dim || !std::isfinite(shift))
        throw ArchiveError("archive: expected a dimension of the drawings and a finite shift of its figure at byte " +
                               std::to_string(at),
                           at);
      dim->SetTextShift(shift);
    }
  }
  if (ar.Remaining() > 0) {
    int count = 0;
    ar.ReadCount(count, 24);
    for (int i = 0; i < count; ++i) {
      const std::uint64_t at = ar.Tell();
      int entity = -1, end = -1;
      double from = 0.0, to = 0.0;
      ar.ReadInt(entity);
      ar.ReadInt(end);
      ar.ReadDouble(from);
      ar.ReadDouble(to);
      const auto dim = entity >= 0 && static_cast<std::size_t>(entity) < running.size()
                           ? boost::dynamic_pointer_cast<_2dAlignedDimension>(running[static_cast<std::size_t>(entity)])
                           : nullptr;
      // Accepts exactly what Serialize writes: end 0 or 1, finite bounds and to > from.
      if (!dim || (end != 0 && end != 1) || !std::isfinite(from) || !std::isfinite(to) || !(to > from))
        throw ArchiveError("archive: expected a dimension of the drawings and a break of one of its extension lines "
                               "at byte " + std::to_string(at),
                           at);
      dim->SetExtensionBreak(end, from, to);
    }
  }
  // records[i] belongs to design->views[i], because the list starts empty and each loop pass
  // appends exactly one view.
  for (std::size_t i = 0; i < records.size(); ++i) ApplyViewRecord(*design->views[i], records[i]);
  return design;
}

// The old views are released before the loaded project and views are swapped in; the board record
// is applied to the shared g_ViewBoard.
void TankDesigner::TakeOver(LoadedDesign& design) {
  ClearViews();
  m_project.Swap(design.project);
  m_views.swap(design.views);
  ApplyViewBoardRecord(g_ViewBoard, design.board);
  m_mode = design.mode;
  m_reinDesigned = design.reinDesigned;
  // A wall section drawing finds its section again (the one whose volume it
  // was drawn in), and an opening's detail its name (from the opening it
  // shows): the file holds neither link.
  const std::vector<boost::shared_ptr<Section>> sections = GetSections();
  for (const TankViewPtr& view : m_views) {
    // A detail with no title takes one from the first rectangular or circular opening among its
    // objects: the prefix followed by the opening's number, so circular opening 3 gives "YD3".
    if (auto* detail = dynamic_cast<HoleDetailView*>(view.get()); detail && detail->GetTitle().empty()) {
      ObjectEntityPairs objects;
      detail->ListObjectEntities(objects);
      for (const auto& [object, entities] : objects) {
        const char* prefix = boost::dynamic_pointer_cast<RectangleHole>(object) ? "JD"
                             : boost::dynamic_pointer_cast<CircleHole>(object) ? "YD"
                                                                              : nullptr;
        if (!prefix) continue;
        detail->SetTitle(prefix + std::to_string(boost::static_pointer_cast<Hole>(object)->GetNumber()));
        break;
      }
    }
    // A section drawing that already has a section is left alone; otherwise it takes the first
    // section whose origin lies within 1e-6 of its own and whose x axis differs by less than 1e-9
    // in length.
    auto* drawing = dynamic_cast<TankWallReinSectionView*>(view.get());
    if (!drawing || drawing->GetSection()) continue;
    ViewVolumn volume;
    drawing->GetViewVolumn(volume);
    for (const auto& section : sections) {
      const ViewVolumn& v = section->GetVolume();
      if (v.m_origin.DistanceTo(volume.m_origin) < 1e-6 && (v.m_xAxis - volume.m_xAxis).GetLength() < 1e-9) {
        drawing->SetSection(section);
        break;
      }
    }
  }
  // The check and load texts of an analysed tank come back with it, so a
  // calculation book can be written from a reopened design.
  if (!LoadAnalysisTexts(m_project.GetTank())) ClearAnalysisTexts();
}

// ---------------------------------------------------------------------------
// The toolbar state

void CTankDesignToolbar::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  if (ar.IsStoring()) {
    ar.WriteInt(m_value1).WriteInt(m_value2).WriteInt(m_value3);
    ar.WriteInt(m_flag1 ? 1 : 0).WriteInt(m_flag2 ? 1 : 0).WriteInt(m_flag3 ? 1 : 0).WriteInt(m_flag4 ? 1 : 0);
  } else {
    int v1 = 0, v2 = 0, v3 = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0;
    ar.ReadInt(v1).ReadInt(v2).ReadInt(v3).ReadInt(f1).ReadInt(f2).ReadInt(f3).ReadInt(f4);
    m_value1 = v1;
    m_value2 = v2;
    m_value3 = v3;
    m_flag1 = f1 != 0;
    m_flag2 = f2 != 0;
    m_flag3 = f3 != 0;
    m_flag4 = f4 != 0;
  }
}

// ---------------------------------------------------------------------------
// Static exports

bool IsModelingBaseMapEmpty() { return g_ViewBoard.isNullOfModeingBaseMap(); }
void CallViewBoardOperation() { g_ViewBoard.Regenerate(); }
int GetResultDisplayFlags() { return g_ResultDisplayFlags; }
double GetReinLabelHeight() { return g_ReinLabelSizeFactor; }
void SetVersionNum(int major, int minor) { g_VersionNum.setVersionNum(major, minor); }
// Returns its argument unchanged.
void* ReturnArgument(void* argument) { return argument; }

// ---------------------------------------------------------------------------
// Design files

void SaveDesignFile(TankDesigner& designer, const std::string& path) {
  namespace fs = std::filesystem;
  // The design goes first to path + ".tmp" and replaces the target only by the rename after a
  // complete write; any failure removes the temporary file and rethrows.
  const fs::path target(path);
  fs::path temp = target;
  temp += ".tmp";
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!out) throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(errno));
      Archive ar(out);
      designer.Serialize(ar);
      try {
        ar.Close();
      } catch (const std::exception&) {
        // The stream failed (a full disk): the system's reason.
        const int error = errno;
        // Reports the system's reason when the stream failed and errno is set; otherwise the
        // original exception is rethrown.
        if (!out && error != 0) throw std::runtime_error(std::strerror(error));
        throw;
      }
    }
    fs::rename(temp, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
}

// The whole design is read and the archive closed before TakeOver, so a failed read or close
// throws while the current design is still unchanged.
void OpenDesignFile(TankDesigner& designer, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open design file " + path + ": " + std::strerror(errno));
  Archive ar(in);
  std::unique_ptr<LoadedDesign> design = designer.ReadDesign(ar);
  ar.Close();
  designer.TakeOver(*design);
}
