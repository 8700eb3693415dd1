// The view base's entity registry and the filed view records.
#include "platform/HostServices.h"
#include "platform/Kernel.h"
#include "platform/ViewBoard.h"
#include "view/FiledClasses.h"
#include "view/TankView.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace {

// Each call makes a new entity, so two lines with the same ends are still different keys to the
// registry.
EntityPtr Line(double x0, double y0, double x1, double y1) {
  return boost::make_shared<_2dLine>(_2dPoint(x0, y0), _2dPoint(x1, y1));
}

class ViewRegistry : public ::testing::Test {
 protected:
  // The host services are reset before and after each test, so queued answers and captured
  // messages do not carry over. A null message stream leaves the messages unechoed.
  void SetUp() override {
    ResetHostServices();
    GetScriptedHost().SetMessageStream(nullptr);
  }
  void TearDown() override { ResetHostServices(); }

  // Every view draws on the fixture's single board, so board queries see the entities of every
  // view.
  std::unique_ptr<TankView> MakeView() {
    return std::make_unique<TankView>(&board, ViewSettings{}, ViewVolumn{});
  }

  AcadViewBoard board;
  ObjectPtr boardA = boost::make_shared<VekObject>();
  ObjectPtr boardB = boost::make_shared<VekObject>();
};

// The kind list still holds one pair, and the owner list holds one owner, yet boardB's entity list
// also contains e.
TEST_F(ViewRegistry, SecondRegistrationKeepsFirstOwnerAndKindButListsUnderBoth) {
  auto view = MakeView();
  const EntityPtr e = Line(0, 0, 1, 0);
  view->AddEntities({e}, boardA, {0x2}, {});
  view->AddEntities({e}, boardB, {0x4}, {});

  ObjectList owners;
  ASSERT_TRUE(view->GetEntityOwners(e, owners));
  ASSERT_EQ(owners.size(), 1u);
  EXPECT_EQ(owners[0], boardA);
  EXPECT_EQ(view->GetEntityKind(e), 0x2);

  EntityList listed;
  ASSERT_TRUE(view->GetObjectEntities(boardB, listed));
  EXPECT_EQ(listed, EntityList{e});
  EntityKindPairs kinds;
  view->ListEntityKinds(kinds);
  EXPECT_EQ(kinds.size(), 1u);
}

TEST_F(ViewRegistry, LookupsOfUnknownsAndNullOwner) {
  auto view = MakeView();
  const EntityPtr titled = Line(0, 0, 1, 0);
  // A null owner files the entity under g_NullOwner.
  view->AddEntities({titled}, nullptr, {0x2000000}, {});

  ObjectPtr owner;
  EXPECT_FALSE(view->GetEntityOwner(titled, owner));  // only the null owner
  EntityList listed{Line(5, 5, 6, 6)};
  // The list is cleared before it is filled, so the line placed in it beforehand disappears.
  EXPECT_TRUE(view->GetObjectEntities(g_NullOwner, listed));
  EXPECT_EQ(listed, EntityList{titled});

  // An owner with no entities returns false and leaves the list empty.
  EXPECT_FALSE(view->GetObjectEntities(boardA, listed));
  EXPECT_TRUE(listed.empty());
  ObjectList owners{boardB};
  // For an unknown entity the method returns false and does not touch the caller's list. The kind
  // of an unknown entity is 0.
  EXPECT_FALSE(view->GetEntityOwners(Line(0, 0, 2, 2), owners));
  EXPECT_EQ(owners, ObjectList{boardB});
  EXPECT_EQ(view->GetEntityKind(Line(0, 0, 2, 2)), 0);
}

// A finished view gives back its lookup indexes while its files are
// written; every lookup, and a later registration, answers as before.
TEST_F(ViewRegistry, LookupsAnswerAlikeAfterTheIndexesAreGivenBack) {
  auto view = MakeView();
  const EntityPtr a = Line(0, 0, 1, 0), b = Line(0, 1, 1, 1), c = Line(0, 2, 1, 2);
  view->AddEntities({a, b}, boardA, {0x2, 0x4}, {});
  view->ReleaseLookupIndexes();
  view->ReleaseLookupIndexes();  // twice: still nothing lost

  ObjectList owners;
  ASSERT_TRUE(view->GetEntityOwners(b, owners));
  EXPECT_EQ(owners, ObjectList{boardA});
  EXPECT_EQ(view->GetEntityKind(a), 0x2);
  EXPECT_EQ(view->GetEntityKind(b), 0x4);
  EXPECT_EQ(view->GetEntityKind(c), 0);

  // The indexes are released right before a registration, so registration must also work without
  // them.
  view->ReleaseLookupIndexes();
  // A second registration of a held entity keeps its first owner and kind.
  view->AddEntities({a, c}, boardB, {0x8, 0x10}, {});
  ASSERT_TRUE(view->GetEntityOwners(a, owners));
  EXPECT_EQ(owners, ObjectList{boardA});
  EXPECT_EQ(view->GetEntityKind(a), 0x2);
  EXPECT_EQ(view->GetEntityKind(c), 0x10);
  EntityList listed;
  ASSERT_TRUE(view->GetObjectEntities(boardB, listed));
  EXPECT_EQ(listed, (EntityList{a, c}));

  view->ReleaseLookupIndexes();
  // Erasing after a release still removes the entity's kind.
  view->EraseEntities({b});
  EXPECT_EQ(view->GetEntityKind(b), 0);
  EXPECT_EQ(view->GetEntityKind(c), 0x10);
}

TEST_F(ViewRegistry, RegistriesFollowRegistrationSequenceNotAddress) {
  auto view = MakeView();
  std::vector<ObjectPtr> objects;
  std::vector<EntityPtr> entities;
  for (int i = 0; i < 12; ++i) {
    objects.push_back(boost::make_shared<VekObject>());
    entities.push_back(Line(i, 0, i, 1));
  }
  // Register in descending address order so that address order would differ.
  std::vector<int> order(12);
  for (int i = 0; i < 12; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return objects[a].get() > objects[b].get(); });
  for (int i : order) view->AddEntities({entities[i]}, objects[i], {0x2}, {});

  ObjectEntityPairs pairs;
  view->ListObjectEntities(pairs);
  EntityKindPairs kinds;
  view->ListEntityKinds(kinds);
  EntityOwnerPairs owners;
  view->ListEntityOwners(owners);
  ASSERT_EQ(pairs.size(), 12u);
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The k-th pair of each list matches the k-th registration, even though the registrations ran
    // in descending address order.
    EXPECT_EQ(pairs[k].first, objects[order[k]]);
    EXPECT_EQ(kinds[k].first, entities[order[k]]);
    EXPECT_EQ(owners[k].first, entities[order[k]]);
  }

  // The filer's set accessors restore the same sequence; repeated keys keep
  // their first value.
  auto restored = MakeView();
  EntityKindPairs withRepeat = kinds;
  // The first entity is repeated with kind 0x4. SetEntityKinds keeps the first kind, 0x2, so the
  // result equals the original list.
  withRepeat.emplace_back(kinds[0].first, 0x4);
  restored->SetObjectEntities(pairs);
  restored->SetEntityOwners(owners);
  restored->SetEntityKinds(withRepeat);
  EntityKindPairs again;
  restored->ListEntityKinds(again);
  EXPECT_EQ(again, kinds);
  ObjectEntityPairs pairsAgain;
  restored->ListObjectEntities(pairsAgain);
  EXPECT_EQ(pairsAgain, pairs);
}

TEST_F(ViewRegistry, ErasingBatchesKeepsObjectUntilItsLastEntity) {
  auto view = MakeView();
  const EntityPtr a = Line(0, 0, 1, 0), b = Line(0, 0, 0, 1), c = Line(1, 1, 2, 2);
  view->AddEntities({a, b}, boardA, {0x2, 0x4}, {});
  view->AddEntities({c}, boardA, {0x10}, {});
  view->ShowAllEntities();
  ASSERT_TRUE(board.HoldsEntity(a));

  // The order within the batch does not matter. boardA stays registered because c, from another
  // batch, still belongs to it.
  view->EraseEntities({b, a});
  EXPECT_FALSE(board.HoldsEntity(a));
  EXPECT_TRUE(board.HoldsEntity(c));
  EntityList listed;
  ASSERT_TRUE(view->GetObjectEntities(boardA, listed));
  EXPECT_EQ(listed, EntityList{c});
  EXPECT_EQ(view->GetEntityKind(a), 0);

  // Erasing kind 0x10 removes c, boardA's last entity, so boardA has no entities left and no owner
  // pairs remain.
  view->EraseEntitiesOfKinds(0x10, false);
  EXPECT_FALSE(view->GetObjectEntities(boardA, listed));
  EntityOwnerPairs owners;
  view->ListEntityOwners(owners);
  EXPECT_TRUE(owners.empty());
}

TEST_F(ViewRegistry, SplitByKindPutsEveryEntityInExactlyOneList) {
  auto view = MakeView();
  const EntityPtr zero = Line(0, 0, 1, 0), outline = Line(0, 0, 0, 1), label = Line(2, 2, 3, 3);
  view->AddEntities({zero, outline, label}, boardA, {0, 0x2, 0x10}, {});
  EntityList matching{label}, other{label};
  // kKindMaskAll matches every nonzero kind, so only the entity of kind 0 falls into other. Both
  // lists are cleared first, which is why the label preloaded into them appears only once.
  view->SplitEntitiesByKind(kKindMaskAll, matching, other);
  EXPECT_EQ(matching, (EntityList{outline, label}));
  EXPECT_EQ(other, EntityList{zero});
}

TEST_F(ViewRegistry, ShowThenHideEndsHidden) {
  auto view = MakeView();
  const EntityPtr both = Line(0, 0, 1, 0), shownOnly = Line(0, 0, 0, 1);
  // Kind 0x6 contains both 0x2 and 0x4.
  view->AddEntities({both, shownOnly}, boardA, {0x6, 0x2}, {});
  // The entity of kind 0x6 matches both the show mask 0x2 and the hide mask 0x4. It ends up held
  // on the board but hidden, and the whole call refreshes the board once.
  view->ShowHideEntitiesOfKinds(nullptr, 0x2, 0x4, true);
  EXPECT_TRUE(board.HoldsEntity(both));
  EXPECT_FALSE(board.IsEntityVisible(both));
  EXPECT_TRUE(board.IsEntityVisible(shownOnly));
  EXPECT_EQ(board.GetRefreshCount(), 1);
}

TEST_F(ViewRegistry, DestroyingViewErasesItsEntitiesFromBoard) {
  const EntityPtr shown = Line(0, 0, 1, 0), hidden = Line(0, 0, 0, 1);
  const EntityPtr other = Line(5, 5, 6, 6);
  board.ShowEntity(other);  // not the view's
  {
    auto view = MakeView();
    view->AddEntities({shown, hidden}, boardA, {0x2, 0x4}, {});
    view->ShowAllEntities();
    // The kind 0x4 entity stays on the board but is hidden. The destructor must erase it as well
    // as the shown one.
    view->ShowHideEntitiesOfKinds(nullptr, 0, 0x4, false);
    ASSERT_TRUE(board.HoldsEntity(hidden));
  }
  EXPECT_FALSE(board.HoldsEntity(shown));
  EXPECT_FALSE(board.HoldsEntity(hidden));
  EXPECT_TRUE(board.HoldsEntity(other));
}

TEST_F(ViewRegistry, AddEntitiesWithHandlesLinksThemOnTheBoard) {
  auto view = MakeView();
  const EntityPtr mark = Line(0, 0, 1, 0);
  const EntityHandle drawn = board.InsertUserEntity(Line(0, 0, 1, 0));
  // When a handle of an already inserted board entity is passed, the view's entity is linked to
  // that handle instead of getting a new one.
  view->AddEntities({mark}, boardA, {0x8000}, {drawn});
  EntityHandle found;
  ASSERT_TRUE(board.FindEntityHandle(mark, found));
  EXPECT_EQ(found, drawn);
}

TEST_F(ViewRegistry, CancelledPlacementLeavesNoEntity) {
  auto view = MakeView();
  const EntityPtr a = Line(0, 0, 10, 0), b = Line(0, 0, 0, 5);
  view->AddEntities({a, b}, boardA, {0x2, 0x4}, {});
  // The queued cancel makes PlaceDrawing return false. The view then drops all its entities from
  // the registry and from the board.
  GetScriptedHost().QueueAnswer(PromptAnswer::Cancel());
  EXPECT_FALSE(view->PlaceDrawing(false, _3dPoint(), "place"));
  EntityKindPairs kinds;
  view->ListEntityKinds(kinds);
  EXPECT_TRUE(kinds.empty());
  EXPECT_FALSE(board.HoldsEntity(a));
  EXPECT_FALSE(board.HoldsEntity(b));
}

TEST_F(ViewRegistry, PlacementMovesOwnGeometryButNotLabels) {
  auto view = MakeView();
  const auto outline = boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(10, 0));
  const auto edge = boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(0, 5));
  const auto label = boost::make_shared<_2dLine>(_2dPoint(100, 100), _2dPoint(101, 100));
  view->AddEntities({outline, edge, label}, boardA, {0x2, 0x4, 0x10}, {});

  // Picked point: the lower left corner of the extent without labels goes there.
  GetScriptedHost().QueueAnswer(PromptAnswer::Point(_3dPoint(50, 60, 0)));
  ASSERT_TRUE(view->PlaceDrawing(false, _3dPoint(), "place"));
  _3dVector placement;
  view->GetPlacement(placement);
  EXPECT_DOUBLE_EQ(placement.x, 50);
  EXPECT_DOUBLE_EQ(placement.y, 60);
  EXPECT_DOUBLE_EQ(outline->GetStartPoint().x, 50);
  EXPECT_DOUBLE_EQ(outline->GetStartPoint().y, 60);
  EXPECT_DOUBLE_EQ(label->GetStartPoint().x, 100);  // labels are placed by their drawing
  // Placing the drawing also shows its entities.
  EXPECT_TRUE(board.IsEntityVisible(edge));

  // Given point: the upper left corner goes there.
  auto second = MakeView();
  const auto line = boost::make_shared<_2dLine>(_2dPoint(0, 0), _2dPoint(10, 5));
  second->AddEntities({line}, boardA, {0x2}, {});
  // With a given point no prompt is made and no answer is consumed. The upper-left corner (0, 5)
  // moves to (0, 0), which shifts the line by (0, −5): the start goes from (0, 0) to (0, −5) and
  // the end from (10, 5) to (10, 0).
  ASSERT_TRUE(second->PlaceDrawing(true, _3dPoint(0, 0, 0), ""));
  EXPECT_DOUBLE_EQ(line->GetEndPoint().y, 0);
  EXPECT_DOUBLE_EQ(line->GetStartPoint().y, -5);
}

TEST_F(ViewRegistry, BoardLinesByKindAndType) {
  auto view = MakeView();
  const EntityPtr outline = Line(0, 0, 10, 0), junction = Line(5, -5, 5, 5), cut = Line(0, 2, 10, 2);
  const EntityPtr label = boost::make_shared<_Text>();
  view->AddEntities({outline, junction, cut, label}, boardA, {0x2, 0x4, 0x10000, 0x6}, {});

  std::vector<boost::shared_ptr<_2dLine>> shared;
  std::vector<_2dLine> cuts, outlines;
  // shared receives the outline and the junction (kinds 0x2 and 0x4), and cuts receives a copy of
  // the kind 0x10000 line. outlines holds one copy.
  view->CollectBoardLines(shared, cuts, outlines);
  ASSERT_EQ(shared.size(), 2u);  // the text of kind 6 is dropped
  EXPECT_EQ(shared[0], outline);
  EXPECT_EQ(cuts.size(), 1u);
  EXPECT_EQ(outlines.size(), 1u);

  // The segment at x = 2 crosses the outline at y = 0.
  EXPECT_TRUE(view->CrossesBoardLines(_2dLine(_2dPoint(2, -1), _2dPoint(2, 1))));
  // The segment ends at x = 4, short of the junction at x = 5, and overlaps only the cut line,
  // which does not count as crossing.
  EXPECT_FALSE(view->CrossesBoardLines(_2dLine(_2dPoint(0, 2), _2dPoint(4, 2))));  // on the cut line only
}

// --- Filed records.

template <class T>
std::string Store(const T& object) {
  // The object is serialised into a string, so a test can read it back through an input Archive
  // over the same bytes.
  std::ostringstream out;
  Archive ar(out);
  ar << object;
  ar.Close();
  return out.str();
}

TEST(ViewVolumnFiling, RoundTripKeepsOriginAxesAndBoundsInOrder) {
  ViewVolumn volume;
  volume.m_origin = _3dPoint(1.5, -2, 3);
  volume.m_xAxis = _3dVector(0, 1, 0);
  volume.m_yAxis = _3dVector(0, 0, 1);
  volume.m_bounds = {1, 2, 3, 4, 5, 6};
  std::istringstream in(Store(volume));
  Archive ar(in);
  ViewVolumn back;
  ar >> back;
  ar.Close();  // nothing else was written
  EXPECT_DOUBLE_EQ(back.m_origin.x, 1.5);
  EXPECT_DOUBLE_EQ(back.m_origin.y, -2);
  EXPECT_DOUBLE_EQ(back.m_origin.z, 3);
  EXPECT_DOUBLE_EQ(back.m_xAxis.y, 1);
  EXPECT_DOUBLE_EQ(back.m_yAxis.z, 1);
  EXPECT_EQ(back.m_bounds, volume.m_bounds);
  _3dVector normal;
  // With x axis (0, 1, 0) and y axis (0, 0, 1), the normal is (1, 0, 0), which is the cross
  // product x × y.
  back.GetNormal(normal);
  EXPECT_DOUBLE_EQ(normal.x, 1);
}

TEST(ViewVolumnFiling, DefaultNormalIsZ) {
  _3dVector normal;
  ViewVolumn().GetNormal(normal);
  EXPECT_DOUBLE_EQ(normal.x, 0);
  EXPECT_DOUBLE_EQ(normal.y, 0);
  EXPECT_DOUBLE_EQ(normal.z, 1);
}

TEST(SectionFiling, RecreatedByNameWithNumberAndVolume) {
  ViewVolumn volume;
  volume.m_origin = _3dPoint(7, 8, 9);
  volume.m_bounds[5] = 42;
  const Section section(3, volume);
  std::ostringstream out;
  {
    Archive ar(out);
    // The section is written through its base pointer. Reading it back into a VekObject* must
    // rebuild a Section from the filed class, so the caller owns the new object.
    ar << static_cast<const VekObject*>(&section);
    ar.Close();
  }
  std::istringstream in(out.str());
  Archive ar(in);
  VekObject* raw = nullptr;
  ar >> raw;
  ar.Close();
  std::unique_ptr<VekObject> owned(raw);
  const auto* back = dynamic_cast<const Section*>(owned.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetNumber(), 3);
  EXPECT_DOUBLE_EQ(back->GetVolume().m_origin.y, 8);
  EXPECT_DOUBLE_EQ(back->GetVolume().m_bounds[5], 42);
}

TEST(FiledClasses, RegisteredByName) {
  // Each name must resolve to a ClassRecord whose factory makes an object that reports that same
  // record.
  for (const char* name : {"LineReinEntity", "DotReinEntity", "Section"}) {
    const ClassRecord* record = FindClassRecord(name);
    ASSERT_NE(record, nullptr) << name;
    std::unique_ptr<VekObject> made(record->CreateObject());
    EXPECT_EQ(made->GetRuntimeClass(), record) << name;
  }
  EXPECT_EQ(g_PlanClearKindMask, 0x01FBDFFF);
}

}  // namespace
