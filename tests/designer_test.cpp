// The designer object: views, modes, base maps, the plan display values and
// the filing of a whole design.
#include "designer/BoardViewFiler.h"
#include "designer/TankDesigner.h"
#include "modelview/CTankRein3DView.h"
#include "modelview/TankModel2DView.h"
#include "modelview/TankModel3DView.h"
#include "platform/HostServices.h"
#include "tests/tank_fixtures.h"
#include "view/ModuleStart.h"
#include "tests/test_paths.h"

#include <boost/make_shared.hpp>
#include "tests/archive_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

namespace {

// Builds a 2D line entity between the two points, wrapped in the shared pointer type that the
// views' AddEntities calls take.
EntityPtr Line(double x0, double y0, double x1, double y1) {
  return boost::make_shared<_2dLine>(_2dPoint(x0, y0), _2dPoint(x1, y1));
}

// Copies the string's characters into a byte vector, the form the reading Archive constructor
// takes.
std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Serializes the whole designer into memory. Close runs before str() so that whatever the archive
// appends on closing is part of the returned bytes; the damaged-file test expects a checksum after
// the payload.
std::string Save(TankDesigner& designer) {
  std::ostringstream out;
  Archive ar(out);
  designer.Serialize(ar);
  ar.Close();
  return out.str();
}

// Reads through the two-step path the host uses (read whole, check the end,
// take over).
void Load(TankDesigner& designer, const std::string& bytes) {
  // ReadDesign builds the design apart from the designer, so TakeOver is reached only if
  // ReadDesign and Close both succeed. When either throws, the target keeps its old tank, views
  // and drawing, which is what the damaged-file test checks.
  Archive ar(Bytes(bytes));
  auto design = designer.ReadDesign(ar);
  ar.Close();
  designer.TakeOver(*design);
}

// g_ViewBoard and the display globals are shared by every test, so SetUp and TearDown restore
// them. Tests compare against the 8192 flags and 3.0 label factor set here.
class Designer : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHostServices();
    GetScriptedHost().SetMessageStream(nullptr);
    g_ViewBoard.Reset();
    // These are the values GetResultDisplayFlags and GetReinLabelHeight report in a fresh test.
    // 8192 is also the value the tests expect after the plan display is reset.
    g_ResultDisplayFlags = 8192;
    g_ReinLabelSizeFactor = 3.0;
  }
  void TearDown() override {
    // The designer goes first, so its views are destroyed before the shared board is cleared.
    designer.reset();
    g_ViewBoard.Reset();
    ResetHostServices();
  }

  // Two walls on a tank, a 2D model view with entities drawn for them, a
  // bottom-slab plan with an entity of no model object and one registered
  // under both walls, a 3D rebar view, and a base map.
  void BuildDesign() {
    Tank& tank = designer->GetTank();
    wallA = fixtures::MakeWall(0, 0, 6000, 0, -3200, 4000);
    wallB = fixtures::MakeWall(6000, 0, 6000, 4000, -3200, 4000);
    // The walls keep the order wallA, wallB, so the read tank's boards 0 and 1 stand for them in
    // the round trip.
    tank.AddBoards({wallA, wallB});

    // The returned view stays owned by the designer's list. Its plan kind and label mode are set
    // to non-default values so that reading them back proves they are filed.
    TankModel2DView* model = designer->RecreateModel2DView();
    model->m_planKind = 1;
    model->m_labelMode = 5;
    // Two entities go under wallA and one under wallB; the round trip expects the first read board
    // to own two.
    model->AddEntities({Line(0, 0, 6000, 0), Line(0, 300, 6000, 300)}, wallA, {0x2000, 0x2000}, {});
    model->AddEntities({Line(6000, 0, 6000, 4000)}, wallB, {0x2000}, {});
    model->ShowAllEntities();

    auto plan = boost::make_shared<BottomBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{});
    // One entity is registered under both walls with different kinds (0x2 and 0x4). After reading,
    // both walls must point to the same object, with kind 0x2.
    shared = Line(1, 1, 2, 2);
    plan->AddEntities({shared}, wallA, {0x2}, {});
    plan->AddEntities({shared}, wallB, {0x4}, {});
    // A null owner gives an entity with no model object; after reading, GetEntityOwner must fail
    // for it.
    plan->AddEntities({Line(5, 5, 6, 6)}, nullptr, {0x10}, {});
    // The placement is checked after reading through its y of 200.
    plan->SetPlacement(_3dVector(100, 200, 0));
    plan->ShowAllEntities();
    designer->AddView(plan);

    // The rebar view is the third view. The view order model, plan, rebar must survive filing.
    auto rebar = boost::make_shared<CTankRein3DView>(&g_ViewBoard);
    designer->AddView(rebar);

    // A user entity of the drawing as base map 1, and a board-only entity.
    const EntityHandle user = g_ViewBoard.InsertUserEntity(Line(-10, -10, -5, -5));
    // One user entity is put in base map 1. After reading, getBaseMapHandle_DrawingView is
    // expected to hold one handle.
    g_ViewBoard.AddBaseMap(1, {user});
    g_ViewBoard.setShowFlag_DrawingView(true);
    // This entity belongs to the board alone, not to any view.
    g_ViewBoard.AddEntity(Line(50, 50, 60, 60));

    // Mode 1 and the designed flag are both checked on the design read back.
    designer->SetMode(1, 0);
    designer->SetReinDesigned(true);
  }

  // Each test gets a fresh designer; TearDown destroys it.
  std::unique_ptr<TankDesigner> designer = std::make_unique<TankDesigner>();
  BoardPtr wallA, wallB;
  EntityPtr shared;
};

// ---------------------------------------------------------------------------
// Construction, mode, flag and history

TEST_F(Designer, NewDesignerStartsEmptyInModellingMode) {
  // Both constructors are checked: the default one and the one given nullptr. The heap one is
  // deleted inside the loop.
  for (auto* d : {designer.get(), new TankDesigner(nullptr)}) {
    EXPECT_EQ(d->GetMode(), 0);
    EXPECT_FALSE(d->IsReinDesigned());
    EXPECT_EQ(d->GetViewCount(), 0u);
    EXPECT_FALSE(d->CanUndo());
    EXPECT_FALSE(d->CanRedo());
    if (d != designer.get()) delete d;
  }
  // Constructing designers leaves the globals set in SetUp unchanged.
  EXPECT_EQ(GetResultDisplayFlags(), 8192);
  EXPECT_DOUBLE_EQ(GetReinLabelHeight(), 3.0);
}

// Reset empties the tank and the view list and clears the designed flag. It keeps the undo history
// and the settings: the top-slab setting stays false, and Undo brings back the one-board tank
// saved before the reset.
TEST_F(Designer, ResetKeepsHistoryAndSettings) {
  designer->GetTank().AddBoard(fixtures::MakeWall(0, 0, 1000, 0, 0, 1000));
  designer->SaveUndoState();
  designer->GetSettings().GetModelSettings().SetHasTopSlab(false);
  designer->SetReinDesigned(true);
  designer->RecreateModel2DView();
  designer->Reset();
  EXPECT_TRUE(designer->CanUndo());
  EXPECT_TRUE(designer->GetTank().GetComponents().empty());
  EXPECT_EQ(designer->GetViewCount(), 0u);
  EXPECT_FALSE(designer->IsReinDesigned());
  EXPECT_FALSE(designer->IsTopSlabPresent());
  designer->Undo();
  EXPECT_EQ(designer->GetTank().GetComponents().size(), 1u);
  EXPECT_TRUE(designer->CanRedo());
}

// Mode 2 applies the given flags and shows the plan's 0x10 entity. Mode 1 ignores the flags and
// resets the plan display to 8192, hiding it. Mode 0 leaves the global flags as they stood (64)
// and hides plan views.
TEST_F(Designer, SetModeAppliesResultFlagsOnlyInInspection) {
  auto plan = boost::make_shared<TopBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{});
  const EntityPtr label = Line(0, 0, 1, 1);
  plan->AddEntities({label}, nullptr, {0x10}, {});
  designer->AddView(plan);

  designer->SetMode(2, 16);
  EXPECT_EQ(designer->GetMode(), 2);
  EXPECT_EQ(GetResultDisplayFlags(), 16);
  EXPECT_TRUE(g_ViewBoard.IsEntityVisible(label));

  designer->SetMode(1, 16);  // the flags are ignored: the plan display resets
  EXPECT_EQ(GetResultDisplayFlags(), 8192);
  EXPECT_FALSE(g_ViewBoard.IsEntityVisible(label));

  g_ResultDisplayFlags = 64;
  designer->SetMode(0, 16);
  EXPECT_EQ(GetResultDisplayFlags(), 64);
  EXPECT_FALSE(g_ViewBoard.IsEntityVisible(label));  // plans are hidden in mode 0
}

// ---------------------------------------------------------------------------
// View list

TEST_F(Designer, RemovalByExactClass) {
  // Five views go in: two model 2D views, two top plans and one bottom plan.
  designer->AddView(boost::make_shared<TankModel2DView>(&g_ViewBoard));
  auto second2d = boost::make_shared<TankModel2DView>(&g_ViewBoard);
  designer->AddView(second2d);
  designer->AddView(boost::make_shared<TopBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{}));
  designer->AddView(boost::make_shared<BottomBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{}));
  designer->AddView(boost::make_shared<TopBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{}));

  // Only the first model 2D view is removed: the count drops from 5 to 4 and the second one moves
  // to index 0.
  designer->RemoveModel2DView();
  ASSERT_EQ(designer->GetViewCount(), 4u);
  EXPECT_EQ(designer->GetView(0), second2d);

  // Both top plans go and the bottom plan stays. GetView past the end throws std::out_of_range
  // rather than returning null.
  designer->RemoveViewsOfClass<TopBoardReinView>();
  ASSERT_EQ(designer->GetViewCount(), 2u);
  EXPECT_EQ(designer->GetView(0), second2d);
  EXPECT_TRUE(typeid(*designer->GetView(1)) == typeid(BottomBoardReinView));
  EXPECT_THROW(designer->GetView(2), std::out_of_range);

  // Of the two remaining views, FilterPlanViews with false keeps one and FilterModelViews keeps
  // one.
  EXPECT_EQ(TankDesigner::FilterPlanViews(designer->GetViews(), false).size(), 1u);
  EXPECT_EQ(TankDesigner::FilterModelViews(designer->GetViews()).size(), 1u);
}

// Removing a view also takes its shown entities off the board: HoldsEntity turns false.
TEST_F(Designer, RemovingAViewErasesItsDrawing) {
  TankModel2DView* view = designer->RecreateModel2DView();
  const EntityPtr e = Line(0, 0, 1, 0);
  view->AddEntities({e}, nullptr, {0x2000}, {});
  view->ShowAllEntities();
  ASSERT_TRUE(g_ViewBoard.HoldsEntity(e));
  designer->RemoveModel2DView();
  EXPECT_FALSE(g_ViewBoard.HoldsEntity(e));
}

// This is a table of which view classes ShowViewsOfMode shows. Model views show only in mode 0,
// the bottom and wall plans in modes 1 and 2, the section, hole, table and amount views only in
// mode 1, and the 3D rebar view in none.
TEST_F(Designer, ShowViewsOfModeByClass) {
  struct Case {
    TankViewPtr view;
    // This array is indexed by mode, so shown[mode] is the expected visibility.
    bool shown[3];  // in modes 0, 1, 2
  };
  const ViewSettings s;
  const ViewVolumn v;
  std::vector<Case> cases = {
      {boost::make_shared<TankModel2DView>(&g_ViewBoard), {true, false, false}},
      {boost::make_shared<TankModel3DView>(&g_ViewBoard), {true, false, false}},
      {boost::make_shared<CTankRein3DView>(&g_ViewBoard), {false, false, false}},
      {boost::make_shared<BottomBoardReinView>(&g_ViewBoard, s, v), {false, true, true}},
      {boost::make_shared<TankWallReinPlanView>(&g_ViewBoard, s, v), {false, true, true}},
      {boost::make_shared<TankWallReinSectionView>(&g_ViewBoard, s, v), {false, true, false}},
      {boost::make_shared<HoleDetailView>(&g_ViewBoard, s, v), {false, true, false}},
      {boost::make_shared<ReinTableView>(&g_ViewBoard, s, v), {false, true, false}},
      {boost::make_shared<ReinAmountView>(&g_ViewBoard, s, v), {false, true, false}},
  };
  std::vector<EntityPtr> entities;
  for (auto& c : cases) {
    entities.push_back(Line(0, 0, 1, 1));
    // Each view gets its own entity, so its visibility can be checked apart from the others.
    c.view->AddEntities({entities.back()}, nullptr, {0x1}, {});
    designer->AddView(c.view);
  }
  for (int mode = 0; mode < 3; ++mode) {
    designer->ShowViewsOfMode(mode);
    for (std::size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(g_ViewBoard.IsEntityVisible(entities[i]), cases[i].shown[mode])
          << TankDesigner::GetViewClassName(*cases[i].view) << " in mode " << mode;
  }
}

TEST_F(Designer, ZoomToModeCountsOnlyTheViewsOfTheMode) {
  // With no views, the zoom window stays empty.
  designer->ZoomToMode(0);  // empty list: nothing
  EXPECT_TRUE(g_ViewBoard.GetZoomWindow().IsEmpty());

  TankModel2DView* model = designer->RecreateModel2DView();
  model->AddEntities({Line(0, 0, 100, 50)}, nullptr, {0x2000}, {});
  // A model view does not belong to mode 1, so the window is still empty.
  designer->ZoomToMode(1);
  EXPECT_TRUE(g_ViewBoard.GetZoomWindow().IsEmpty());

  auto plan = boost::make_shared<BottomBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{});
  plan->AddEntities({Line(1000, 1000, 2000, 1500)}, nullptr, {0x2}, {});
  // If this label were counted, minX would be -9000 instead of 1000. Only the 0x2 line sets the
  // extents: x 1000 to 2000 and maxY 1500.
  plan->AddEntities({Line(-9000, -9000, 9000, 9000)}, nullptr, {0x10}, {});  // a label: not counted
  designer->AddView(plan);
  designer->ZoomToMode(1);
  const Extents& zoom = g_ViewBoard.GetZoomWindow();
  EXPECT_DOUBLE_EQ(zoom.minX, 1000);
  EXPECT_DOUBLE_EQ(zoom.maxX, 2000);
  EXPECT_DOUBLE_EQ(zoom.maxY, 1500);
}

// Each of the two plans holds a 0x10 and a 0x20 entity.
TEST_F(Designer, ResultDisplayRefreshesEachBoardOnce) {
  for (int i = 0; i < 2; ++i) {
    auto plan = boost::make_shared<BottomBoardReinView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{});
    plan->AddEntities({Line(0, 0, 1, 1)}, nullptr, {0x10}, {});
    plan->AddEntities({Line(0, 0, 2, 2)}, nullptr, {0x20}, {});
    designer->AddView(plan);
  }
  const int before = g_ViewBoard.GetRefreshCount();
  // Flag 16 (0x10) shows the 0x10 entities and hides the 0x20 ones. The board refreshes once in
  // all, not once per plan.
  designer->SetResultDisplayFlags(16);
  EXPECT_EQ(g_ViewBoard.GetRefreshCount(), before + 1);
  EXPECT_EQ(GetResultDisplayFlags(), 16);
  EntityList shown, other;
  // This splits the first plan's entities into those of kind 0x10 and the rest.
  designer->GetView(0)->SplitEntitiesByKind(0x10, shown, other);
  EXPECT_TRUE(g_ViewBoard.IsEntityVisible(shown[0]));
  EXPECT_FALSE(g_ViewBoard.IsEntityVisible(other[0]));

  // ResetPlanDisplay restores the flags to 8192 and hides the 0x10 entities again.
  designer->ResetPlanDisplay();
  EXPECT_EQ(GetResultDisplayFlags(), 8192);
  EXPECT_FALSE(g_ViewBoard.IsEntityVisible(shown[0]));
}

// With only a model view, SetReinLabelHeight changes nothing and the height stays 3.0.
TEST_F(Designer, LabelHeightNeedsAPlanView) {
  designer->RecreateModel2DView();
  designer->SetReinLabelHeight(5.0);
  EXPECT_DOUBLE_EQ(GetReinLabelHeight(), 3.0);

  auto plan = boost::make_shared<TankWallReinPlanView>(&g_ViewBoard, ViewSettings{}, ViewVolumn{});
  const EntityPtr label = Line(0, 0, 1, 1), outline = Line(0, 0, 5, 0);
  plan->AddEntities({label}, nullptr, {0x20}, {});
  plan->AddEntities({outline}, nullptr, {0x2}, {});
  designer->AddView(plan);
  // With a plan view, the height is set. That plan's 0x20 label loses its registration, so its
  // kind reads 0, while the 0x2 outline is kept.
  designer->SetReinLabelHeight(5.0);
  EXPECT_DOUBLE_EQ(GetReinLabelHeight(), 5.0);
  EXPECT_EQ(plan->GetEntityKind(label), 0);  // labels erased for the redraw
  EXPECT_EQ(plan->GetEntityKind(outline), 0x2);
}

TEST_F(Designer, BaseMapCommandsOnlyInModelling) {
  TankModel2DView* model = designer->RecreateModel2DView();
  const EntityPtr e = Line(0, 0, 1, 1);
  model->AddEntities({e}, nullptr, {0x2000}, {});
  const EntityHandle user = g_ViewBoard.InsertUserEntity(Line(7, 7, 8, 8));

  // In mode 1, ShowModelOnly does nothing, and base map 1 stays empty.
  designer->SetMode(1, 0);
  designer->ShowModelOnly();
  EXPECT_TRUE(g_ViewBoard.GetBaseMap(1).empty());

  designer->SetMode(0, 0);
  // In mode 0, ShowBaseMapOnly sets the modelling show flag, hides the model entity and collects
  // the user entity into base map 0.
  designer->ShowBaseMapOnly();
  EXPECT_TRUE(g_ViewBoard.getShowFlag_ModelingView());
  EXPECT_FALSE(g_ViewBoard.IsEntityVisible(e));
  EXPECT_EQ(g_ViewBoard.GetBaseMap(0), EntityHandleList{user});
  EXPECT_FALSE(IsModelingBaseMapEmpty());

  // ShowModelOnly undoes this: the flag clears, the model entity shows and the user entity is
  // hidden.
  designer->ShowModelOnly();
  EXPECT_FALSE(g_ViewBoard.getShowFlag_ModelingView());
  EXPECT_TRUE(g_ViewBoard.IsEntityVisible(e));
  EXPECT_FALSE(g_ViewBoard.IsHandleVisible(user));
}

// ---------------------------------------------------------------------------
// Model views and new tanks

TEST_F(Designer, ModelViewZoomsOnlyWhenFirstShownAndRemarksOverhangs) {
  // The first model view zooms when redrawn and copies the overhang of 500 from the settings.
  fixtures::MakeRegularTank(designer->GetTank(), fixtures::RegularLayout(2, 1, true, 12000, 6000));
  designer->GetSettings().GetGeometrySettings().SetBottomSlabOverhang(500);
  TankModel2DView* first = designer->RecreateModel2DView();
  EXPECT_TRUE(first->m_zoomOnRedraw);
  EXPECT_DOUBLE_EQ(first->m_bottomSlabOverhang, 500.0);
  // This counts the bottom-slab edges whose overhang is exactly 800.
  const auto marked = [this] {
    int n = 0;
    double length = 0.0;
    for (const BoardPtr& slab : designer->GetTank().GetBottomSlabs())
      for (std::size_t i = 0; i < slab->GetEdges().size(); ++i)
        if (slab->GetEdgeOverhang(static_cast<int>(i), length) && length == 800.0) ++n;
    return n;
  };
  // No edge has the 800 overhang yet.
  EXPECT_EQ(marked(), 0);

  // An overhang changed in the settings takes effect with the next re-creation.
  designer->GetSettings().GetGeometrySettings().SetBottomSlabOverhang(800);
  TankModel2DView* second = designer->RecreateModel2DView();
  // The second re-creation does not zoom. It replaces the first view, so the list still holds one
  // view and that view is the new one.
  EXPECT_FALSE(second->m_zoomOnRedraw);
  EXPECT_EQ(marked(), 6);  // the outline of the two slabs: 3 edges each
  ASSERT_EQ(designer->GetViewCount(), 1u);
  EXPECT_EQ(designer->GetView(0).get(), static_cast<TankView*>(second));

  // A text height of 0 in the settings gives the view a text height of 200.
  designer->GetSettings().GetModelSettings().SetModelTextHeight(0);
  EXPECT_EQ(designer->RecreateModel2DView()->m_textHeight, 200);

  // The 3D model view zooms to extent only when first created: 1, then 0 on re-creation.
  TankModel3DView* model3d = designer->RecreateModel3DView();
  EXPECT_EQ(model3d->m_zoomToExtent, 1);
  EXPECT_EQ(designer->RecreateModel3DView()->m_zoomToExtent, 0);
}

TEST_F(Designer, ShowModelKeepsOneModelViewOfTheAskedKind) {
  fixtures::MakeRegularTank(designer->GetTank(), fixtures::RegularLayout(1, 1, false, 6000, 4000));
  designer->RecreateModel2DView();
  // The 2D view is replaced by a 3D view: the count stays 1 and the view's type changes.
  designer->ShowModel(0, 7, true, false, true);
  ASSERT_EQ(designer->GetViewCount(), 1u);
  auto* view3d = dynamic_cast<TankModel3DView*>(designer->GetView(0).get());
  ASSERT_NE(view3d, nullptr);
  EXPECT_EQ(view3d->m_showWalls, 0);
  EXPECT_EQ(view3d->m_showBottomSlabs, 1);

  // Asking for kind 1 turns the single view back into a 2D one, with plan kind 1 and label mode 5.
  designer->ShowModel(1, 5, true, true, true);
  ASSERT_EQ(designer->GetViewCount(), 1u);
  auto* view2d = dynamic_cast<TankModel2DView*>(designer->GetView(0).get());
  ASSERT_NE(view2d, nullptr);
  EXPECT_EQ(view2d->m_planKind, 1);
  EXPECT_EQ(view2d->m_labelMode, 5);

  // ClearModel empties the tank but keeps the model 2D view.
  designer->ClearModel();
  EXPECT_TRUE(designer->GetTank().GetComponents().empty());
  EXPECT_TRUE(designer->HasModel2DView());
}

TEST_F(Designer, NewTankKeepsHistoryAndRefusesBadLayouts) {
  designer->GetTank().AddBoard(fixtures::MakeWall(0, 0, 1000, 0, 0, 1000));
  designer->SaveUndoState();
  designer->SetReinDesigned(true);
  // NewTank keeps the undo history and clears the designed flag. It builds seven walls for this
  // layout and leaves one model 2D view that zooms on redraw.
  ASSERT_TRUE(designer->NewTank(fixtures::RegularLayout(2, 1, true, 12000, 6000), 0, 0));
  EXPECT_TRUE(designer->CanUndo());
  EXPECT_FALSE(designer->IsReinDesigned());
  EXPECT_EQ(designer->GetTank().GetWalls().size(), 7u);
  ASSERT_EQ(designer->GetViewCount(), 1u);
  EXPECT_TRUE(static_cast<TankModel2DView&>(*designer->GetView(0)).m_zoomOnRedraw);

  TankLayoutParams bad = fixtures::RegularLayout(2, 1, true, 12000, 6000);
  // A layout with no cells along x is refused. The reason string names cellsX, and the existing
  // tank is left as it was.
  bad.cellsX = 0;
  std::string why;
  EXPECT_FALSE(designer->NewTank(bad, 0, 0, &why));
  EXPECT_NE(why.find("cellsX"), std::string::npos) << why;
  EXPECT_EQ(designer->GetTank().GetWalls().size(), 7u);  // the tank as it was
}

// Only components that are exactly boards take the grades of their kind.
TEST_F(Designer, DefaultGradesOnlyForPlainBoards) {
  // SpecialBoard derives from Board, so it is not exactly a board. Its C15 grade survives
  // AssignDefaultGrades while the wall's changes.
  struct SpecialBoard : Board {};
  auto special = boost::make_shared<SpecialBoard>();
  special->SetKind(0);
  special->SetConcreteGrade("C15");
  auto wall = fixtures::MakeWall(0, 0, 1000, 0, 0, 1000);
  wall->SetConcreteGrade("C15");
  designer->GetTank().AddBoards({wall, special});
  designer->AssignDefaultGrades();
  const MaterialSettings& m = designer->GetSettings().GetMaterialSettings();
  EXPECT_EQ(wall->GetConcreteGrade(), m.GetWallConcreteGrade());
  // Both faces of every wall edge take the wall rebar grade.
  for (const BoardEdge& e : wall->GetEdges()) {
    EXPECT_EQ(e.GetFaceValues(true).grade, m.GetWallReinGrade());
    EXPECT_EQ(e.GetFaceValues(false).grade, m.GetWallReinGrade());
  }
  EXPECT_EQ(special->GetConcreteGrade(), "C15");
}

// ---------------------------------------------------------------------------
// Filing of a whole design

TEST_F(Designer, SavedReadAndSavedAgainIsIdentical) {
  BuildDesign();
  const std::string first = Save(*designer);

  TankDesigner other;
  Load(other, first);
  // Saving the read design gives byte-for-byte the same file as the first save.
  EXPECT_EQ(Save(other), first);

  ASSERT_EQ(other.GetViewCount(), 3u);
  EXPECT_TRUE(typeid(*other.GetView(0)) == typeid(TankModel2DView));
  EXPECT_TRUE(typeid(*other.GetView(1)) == typeid(BottomBoardReinView));
  EXPECT_TRUE(typeid(*other.GetView(2)) == typeid(CTankRein3DView));
  EXPECT_EQ(other.GetMode(), 1);
  EXPECT_TRUE(other.IsReinDesigned());

  // The model view's display fields come back.
  const auto& model = static_cast<const TankModel2DView&>(*other.GetView(0));
  EXPECT_EQ(model.m_planKind, 1);
  EXPECT_EQ(model.m_labelMode, 5);

  // Entities come back under the same model objects of the read tank.
  const BoardPtr readA = other.GetTank().GetBoards().at(0);
  EntityList drawn;
  ASSERT_TRUE(model.GetObjectEntities(readA, drawn));
  EXPECT_EQ(drawn.size(), 2u);
  ObjectPtr owner;
  ASSERT_TRUE(model.GetEntityOwner(drawn[0], owner));
  EXPECT_EQ(owner.get(), readA.get());
  EXPECT_EQ(model.GetEntityKind(drawn[0]), 0x2000);

  // The entity registered under both walls is one object in both pairs.
  const TankView& plan = *other.GetView(1);
  EntityList underA, underB;
  ASSERT_TRUE(plan.GetObjectEntities(other.GetTank().GetBoards().at(0), underA));
  ASSERT_TRUE(plan.GetObjectEntities(other.GetTank().GetBoards().at(1), underB));
  // Pointer equality shows that reading rebuilt one entity object, not a copy per wall.
  EXPECT_EQ(underA[0].get(), underB[0].get());
  EXPECT_EQ(plan.GetEntityKind(underA[0]), 0x2);
  _3dVector placement;
  plan.GetPlacement(placement);
  EXPECT_DOUBLE_EQ(placement.y, 200);

  // The entity of no model object has no model owner after reading either.
  EntityList labels, rest;
  plan.SplitEntitiesByKind(0x10, labels, rest);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_FALSE(plan.GetEntityOwner(labels[0], owner));

  // The board's base map and show flag come back.
  EXPECT_EQ(g_ViewBoard.getBaseMapHandle_DrawingView().size(), 1u);
  EXPECT_TRUE(g_ViewBoard.getShowFlag_DrawingView());
}

TEST_F(Designer, EmptyDesignRoundTrip) {
  // An empty design is still a valid file.
  const std::string bytes = Save(*designer);
  TankDesigner other;
  other.RecreateModel2DView();
  // Loading replaces the 2D view that other held, so the count becomes 0.
  Load(other, bytes);
  EXPECT_EQ(other.GetViewCount(), 0u);
  EXPECT_EQ(other.GetMode(), 0);
  EXPECT_EQ(Save(other), bytes);
}

TEST_F(Designer, ViewsAreRecreatedByContainedClassName) {
  const ViewSettings settings;
  ViewList views;
  struct Case {
    const char* stored;
    const std::type_info& created;
  };
  // Stored names that only contain the class name, with extra text before it, still select that
  // class.
  const Case cases[] = {
      {"class TankModel2DView", typeid(TankModel2DView)},
      {"15TankModel3DView", typeid(TankModel3DView)},
      {"ReinAmountView", typeid(ReinAmountView)},
      {"CTankRein3DView", typeid(CTankRein3DView)},
      {"TankWallReinSectionView", typeid(TankWallReinSectionView)},
      {"NotchDetailView", typeid(NotchDetailView)},
  };
  for (const auto& c : cases) {
    // CreateViewByClassName appends the created view to views and returns a raw pointer to it.
    TankView* view = TankDesigner::CreateViewByClassName(c.stored, views, settings);
    ASSERT_NE(view, nullptr) << c.stored;
    EXPECT_TRUE(typeid(*view) == c.created) << c.stored;
    EXPECT_EQ(view, views.back().get());
    // The match is accepted in either direction: the stored name contains the class name, or the
    // class name contains the stored name.
    EXPECT_EQ(TankDesigner::GetViewClassName(*view).find(c.stored) != std::string::npos ||
                  std::string(c.stored).find(TankDesigner::GetViewClassName(*view)) != std::string::npos,
              true);
  }
  // An unknown name returns nullptr and appends nothing, so views ends up with one entry per case.
  EXPECT_EQ(TankDesigner::CreateViewByClassName("SomethingElseView", views, settings), nullptr);
  EXPECT_EQ(views.size(), std::size(cases));
}

// A damaged file gives an error naming what was wrong and leaves the
// designer and the board holding the design they had.
TEST_F(Designer, DamagedFilesAreRefusedAndNothingChanges) {
  BuildDesign();
  const std::string good = Save(*designer);

  // Positions of a few records in the payload (header: 8 magic + 4 version +
  // 8 size = 20 bytes; the checksum follows the payload).
  const std::size_t header = archive_frame::kHeader;
  // The payload length is the file size minus the 20-byte header and the 4-byte checksum.
  const std::size_t payload = good.size() - header - 4;
  const std::string viewName = TankDesigner::GetViewClassName(*designer->GetView(0));
  // The first view's class name is located in the raw bytes; its offset anchors the record edits
  // below.
  const std::size_t namePos = good.find(viewName);
  ASSERT_NE(namePos, std::string::npos);

  // Damages that keep the checksum valid: rebuild the archive from a
  // modified payload.
  auto reframe = [&](const std::string& body) { return archive_frame::Reframe(good, body); };
  const std::string body = good.substr(header, payload);

  struct Case {
    const char* what;
    std::string file;
    const char* expected;  // part of the error message
  };
  std::vector<Case> cases;
  // These cuts fall inside the 20-byte header (10), in the payload (a third and a half), and 5
  // bytes short of the end, which is inside the checksum. The empty expected text matches any
  // message.
  for (std::size_t cut : {std::size_t{10}, good.size() / 3, good.size() / 2, good.size() - 5})
    cases.push_back({"truncated", good.substr(0, cut), ""});
  {
    std::string flipped = good;
    // One bit flipped mid-payload without reframing leaves the stored checksum wrong.
    flipped[header + payload / 2] ^= 0x40;
    cases.push_back({"flipped byte", flipped, "checksum"});
  }
  {
    // The view count (the int before the first class name's length) made huge.
    std::string b = body;
    // The name's offset in the body minus 4 (its length int) minus 4 gives the view count. Ints
    // are little-endian here, as the marker below shows, so setting byte 3 to 0x7F makes the count
    // at least 0x7F000000.
    const std::size_t countPos = namePos - header - 4 - 4;
    b[countPos + 3] = 0x7F;
    cases.push_back({"count", reframe(b), "count"});
  }
  {
    std::string b = body;
    const std::size_t at = namePos - header;
    // The name is replaced by Q's of the same length, so the lengths stay consistent but no class
    // matches.
    b.replace(at, viewName.size(), std::string(viewName.size(), 'Q'));
    cases.push_back({"unknown view class", reframe(b), "unknown view class"});
  }
  {
    // The first pair of the model view names model object 0: point it
    // beyond the tank's object list.  The pair record follows the entity and
    // extra-object lists; find the int 0 after the two walls' entity records
    // by scanning for the extra count 0 followed by the pair count 2.
    std::string b = body;
    // The marker is int 0 followed by int 2, four little-endian bytes each.
    const std::string marker = std::string("\0\0\0\0\x02\0\0\0", 8);
    const std::size_t at = b.find(marker, namePos - header);
    ASSERT_NE(at, std::string::npos);
    const std::size_t objectPos = at + 8;
    // The object index read as 0 now reads 0x70, which is 112, far past the two objects of the
    // tank.
    b[objectPos] = 0x70;
    cases.push_back({"position beyond the object list", reframe(b), "outside"});
  }

  // Each case loads into a designer holding a one-wall tank and one drawn entity. After the error,
  // the view, board, entity kind, visibility and the board's handle count must all be as before.
  for (const auto& c : cases) {
    TankDesigner target;
    const BoardPtr kept = fixtures::MakeWall(0, 0, 1000, 0, 0, 1000);
    target.GetTank().AddBoard(kept);
    TankModel2DView* view = target.RecreateModel2DView();
    const EntityPtr drawn = Line(0, 0, 1000, 0);
    view->AddEntities({drawn}, kept, {0x2000}, {});
    view->ShowAllEntities();
    // This snapshot of the board record is taken so the handle count can be compared after the
    // failed load.
    const auto boardBefore = GetViewBoardRecord(g_ViewBoard);
    try {
      Load(target, c.file);
      // Reaching this line means the damaged file was read without any error.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
    ASSERT_EQ(target.GetViewCount(), 1u) << c.what;
    EXPECT_EQ(target.GetTank().GetBoards().at(0), kept) << c.what;
    EXPECT_EQ(target.GetView(0)->GetEntityKind(drawn), 0x2000) << c.what;
    EXPECT_TRUE(g_ViewBoard.IsEntityVisible(drawn)) << c.what;
    EXPECT_EQ(GetViewBoardRecord(g_ViewBoard).entityHandles.size(), boardBefore.entityHandles.size()) << c.what;
  }
}

TEST_F(Designer, DesignFlagReadsAnyNonZeroAsTrue) {
  // The records are written by hand in the order a design is filed: base object, project, view
  // count, board record, mode int, then flag int.
  TankDesigner other;
  // A design whose flag int is 7, written record by record.
  std::ostringstream out;
  {
    Archive ar(out);
    VekObject base;
    // The qualified call writes only the VekObject base record.
    base.VekObject::Serialize(ar);
    designer->GetProject().Serialize(ar);
    ar.WriteInt(0);  // no views
    WriteViewBoardRecord(ar, ViewBoardRecord{}, {});
    ar.WriteInt(2);
    // Any non-zero flag value reads as true; 7 is used here.
    ar.WriteInt(7);
    ar.Close();
  }
  Load(other, out.str());
  EXPECT_TRUE(other.IsReinDesigned());
  EXPECT_EQ(other.GetMode(), 2);
}

TEST_F(Designer, SavingIsSafe) {
  namespace fs = std::filesystem;
  const fs::path dir = MakeTestTempDir();
  const std::string path = (dir / "design.tkd").string();

  BuildDesign();
  // A good save fixes the size that a failed save must leave unchanged.
  SaveDesignFile(*designer, path);
  const auto goodSize = fs::file_size(path);

  // An entity of a class that cannot be read back makes writing fail.
  struct Unfiled : _2dLine {};
  // Unfiled is a local class derived from _2dLine that cannot be read back, so writing throws
  // std::logic_error.
  designer->GetView(0)->AddEntities({boost::make_shared<Unfiled>()}, nullptr, {0x2000}, {});
  EXPECT_THROW(SaveDesignFile(*designer, path), std::logic_error);
  // After the failed save, the old file keeps its size and no ".tmp" file is left beside it.
  EXPECT_EQ(fs::file_size(path), goodSize);
  EXPECT_FALSE(fs::exists(path + ".tmp"));

  TankDesigner reopened;
  OpenDesignFile(reopened, path);
  EXPECT_EQ(reopened.GetViewCount(), 3u);
  // Opening a file that does not exist throws std::runtime_error.
  EXPECT_THROW(OpenDesignFile(reopened, (dir / "missing.tkd").string()), std::runtime_error);
  fs::remove_all(dir);
}

TEST(ModuleStart, PiAndResultCaptions) {
  // After startup, g_ModulePi equals g_Pi.
  ModuleStartup();
  EXPECT_EQ(g_ModulePi, g_Pi);
  std::vector<int> flags = {99};
  std::vector<std::string> captions = {"old"};
  // ListResultColumns replaces the vectors' contents: the 99 and "old" entries are gone.
  ListResultColumns(flags, captions);
  // These are the powers of two from 16 to 2048, eight columns with one caption each.
  EXPECT_EQ(flags, (std::vector<int>{16, 32, 64, 128, 256, 512, 1024, 2048}));
  ASSERT_EQ(captions.size(), 8u);
  EXPECT_EQ(captions[0], "构件编号");
  EXPECT_EQ(captions[4], "最大弯矩时的荷载组合");
  EXPECT_EQ(captions[7], "裂缝宽度");
  ModuleShutdown();
  // After shutdown, the list of flags comes back empty.
  ListResultColumns(flags, captions);
  EXPECT_TRUE(flags.empty());
}

TEST(DesignToolbar, FilesValuesThenFlagsAsInts) {
  CTankDesignToolbar bar;
  // A new toolbar starts with zero values and false flags.
  EXPECT_EQ(bar.GetValue1(), 0);
  EXPECT_FALSE(bar.GetFlag4());
  bar.SetValue1(3);
  bar.SetValue2(-4);
  bar.SetValue3(5);
  bar.SetFlag1(true);
  bar.SetFlag3(true);
  std::ostringstream out;
  {
    Archive ar(out);
    // The toolbar is written as one int, then its three values, then its four flags as ints 1 or
    // 0.
    ar << bar;
    ar.Close();
  }
  Archive in(Bytes(out.str()));
  int base = 0, v[3], f[4];
  // The leading int is read past and not checked.
  in.ReadInt(base);
  for (int& x : v) in.ReadInt(x);
  for (int& x : f) in.ReadInt(x);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], -4);
  EXPECT_EQ(v[2], 5);
  EXPECT_EQ(f[0], 1);
  EXPECT_EQ(f[1], 0);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(f[3], 0);

  // A fresh archive over the same bytes reads the toolbar through operator>>.
  Archive again(Bytes(out.str()));
  CTankDesignToolbar read;
  again >> read;
  EXPECT_EQ(read.GetValue2(), -4);
  EXPECT_TRUE(read.GetFlag3());
  EXPECT_FALSE(read.GetFlag2());
}

}  // namespace
