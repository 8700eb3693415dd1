// One placement of the texts and bubbles of a finished drawing: the pass on
// crowded spots built by hand, the drawings of the examples and of two
// tanks of our own read as a reader would (no text on another, none on a
// bar or dimension line), and the same drawing twice.
#include "app/DrawCommand.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "tests/source_paths.h"
#include "views/DrawingViews.h"
#include "views/WallPlanView.h"
#include "platform/HostServices.h"
#include "platform/ViewBoard.h"
#include "platform/viewboard/internal.h"
#include "tests/crowded_tank.h"
#include "tests/drawn_tank.h"
#include "tests/host_run.h"
#include "tests/slab_label_faults.h"
#include "tests/test_paths.h"
#include "view/PlacementDrawing.h"
#include "view/TextPlacement.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <typeinfo>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A bar label as the views draw one: a leg from the bar to the elbow, the
// level leader, the bubble at its end and the text over its middle.
struct Label {
  boost::shared_ptr<_2dLine> leg, carrier;
  boost::shared_ptr<Ordinal> mark;
  boost::shared_ptr<_Text> text;
};

Label MakeLabel(const _2dPoint& onBar, const _2dPoint& elbow, int number, const std::string& text) {
  const double u = GetDrawingUnit();
  Label l;
  l.leg = boost::make_shared<_2dLine>(onBar, elbow);
  const _2dPoint end(elbow.x + 20.0 * u, elbow.y);
  l.carrier = boost::make_shared<_2dLine>(elbow, end);
  l.mark = boost::make_shared<Ordinal>(number, _2dPoint(end.x + 3.0 * u, end.y), 0.0, 6.0 * u);
  l.text = boost::make_shared<_Text>(text, _3dPoint(0.5 * (elbow.x + end.x), elbow.y + 2.5 * u, 0.0), 3.0 * u);
  l.text->SetWidth(2.1 * u);
  l.text->SetAlignment(_Text::kCenter, _Text::kMiddle);
  return l;
}

// The items a search of the grid meets, by id.
std::vector<int> Met(placement::CellGrid& grid, const placement::Box& box) {
  std::vector<int> ids;
  grid.Any(box, [&](const placement::Item& it) {
    ids.push_back(static_cast<int>(&it - grid.Items().data()));
    return false;
  });
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Shapes tried and withdrawn leave the grid as it was: no search meets
// them, the items filed before keep their ids, and the next item filed
// takes the first id given back.
TEST(PlacementGrid, WithdrawnTrialShapesLeaveNothingBehind) {
  using placement::Box;
  using placement::Item;
  placement::CellGrid grid(10.0);
  Item box;
  box.box = Box{0.0, 0.0, 8.0, 4.0};
  const int kept = grid.Add(box);
  const int line = grid.Add(placement::LineItem(placement::Seg{_2dPoint(-5.0, 15.0), _2dPoint(45.0, 15.0), 0.5}));
  grid.Kill(line);
  const Box everywhere{-500.0, -500.0, 500.0, 500.0};
  const std::vector<int> before = Met(grid, everywhere);

  Item frame;  // over many cells: kept aside
  frame.box = Box{-300.0, -300.0, 300.0, 300.0};
  Item near;
  near.box = Box{2.0, 2.0, 25.0, 6.0};
  const int mark = grid.Filed();
  const std::vector<int> trial = {grid.Add(near), grid.Add(frame),
                                  grid.Add(placement::LineItem(placement::Seg{_2dPoint(0.0, 0.0), _2dPoint(30.0, 30.0), 0.5}))};
  EXPECT_EQ(Met(grid, everywhere).size(), before.size() + 3);
  grid.Withdraw(mark);
  EXPECT_EQ(grid.Items().size(), 2u);
  EXPECT_EQ(Met(grid, everywhere), before);
  EXPECT_EQ(Met(grid, Box{20.0, 20.0, 29.0, 29.0}), std::vector<int>{});
  grid.Revive(line);
  EXPECT_EQ(Met(grid, Box{0.0, 10.0, 30.0, 20.0}), std::vector<int>{line});

  // Filed again in the same cells, the next item is met once, under its own id.
  const int next = grid.Add(near);
  EXPECT_EQ(next, trial.front());
  EXPECT_EQ(Met(grid, Box{20.0, 2.0, 24.0, 5.0}), std::vector<int>{next});
  EXPECT_EQ(Met(grid, Box{0.0, 0.0, 1.0, 1.0}), (std::vector<int>{kept, next}));
}

// The cells of the grid by their keys, through the table's growth: every
// cell filed keeps its entries, under its own key only (columns and rows
// either side of nought, keys a power of two apart that fall on one slot
// before the table grows), a cell never filed is not found, and a cell
// emptied stays, empty.
TEST(PlacementGrid, CellTableKeepsEveryCellThroughItsGrowth) {
  placement::CellTable<int> table;
  const auto key = [](long ix, long iy) {
    return (static_cast<std::int64_t>(ix) << 32) ^ static_cast<std::int64_t>(static_cast<std::uint32_t>(iy));
  };
  std::vector<std::int64_t> keys;
  for (long ix = -20; ix <= 20; ++ix)
    for (long iy = -20; iy <= 20; iy += 4) keys.push_back(key(ix, iy));
  for (int k = 20; k < 32; ++k) keys.push_back(std::int64_t{1} << k);
  for (int k = 5; k < 28; ++k) keys.push_back(key(1L << k, 3));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    table.At(keys[i]).push_back(static_cast<int>(i));
    table.At(keys[i]).push_back(-static_cast<int>(i));
  }
  EXPECT_EQ(table.Size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::vector<int>* cell = table.Find(keys[i]);
    ASSERT_NE(cell, nullptr) << i;
    EXPECT_EQ(*cell, (std::vector<int>{static_cast<int>(i), -static_cast<int>(i)})) << i;
  }
  EXPECT_EQ(table.Find(key(0, 1)), nullptr);
  EXPECT_EQ(table.Find(key(21, 0)), nullptr);
  EXPECT_EQ(table.Find(std::int64_t{1} << 61), nullptr);
  table.At(keys.front()).clear();
  ASSERT_NE(table.Find(keys.front()), nullptr);
  EXPECT_TRUE(table.Find(keys.front())->empty());
  EXPECT_EQ(table.Size(), keys.size());
}

// A dimension whose extension lines are broken where a bar lies across
// them: the board draws the pieces (the stretch of the break left out, the
// piece by the measured point dropped for a break from 0) and the shape the
// placement reads has the same pieces.  Measured points (0,0) and (0,100),
// the dimension line 20 to the left, arrow 2: the extension lines run from
// the gap 1.6 out to 21.6.
TEST(DimensionShape, BrokenExtensionLinesAreDrawnAsThePlacementReadsThem) {
  struct Case {
    const char* what;
    double from, to;        // the first extension line's break
    double nearTo, farFrom;  // its pieces: near from 1.6 to nearTo (0: none), far from farFrom to 21.6
  };
  const Case cases[] = {
      {"no break", 0.0, 0.0, 0.0, 1.6},
      {"a break across the middle", 8.0, 10.0, 8.0, 10.0},
      {"a break from the measured point", 0.0, 10.0, 0.0, 10.0},
      {"a break within the gap", 0.5, 1.0, 0.0, 1.6},
      {"a break beyond the line's reach", 30.0, 32.0, 0.0, 1.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _2dAlignedDimension dim(_2dPoint(0.0, 0.0), _2dPoint(0.0, 100.0), _2dPoint(-20.0, 50.0));
    dim.SetArrowSize(2.0);
    dim.SetTextHeight(3.0);
    dim.SetExtensionBreak(0, c.from, c.to);
    // The pieces the board draws at the first point (y = 0).
    std::vector<std::pair<double, double>> drawn;
    const viewboard::DimensionDrawing d = viewboard::DrawDimension(dim);
    ASSERT_TRUE(d.valid);
    for (const _2dLine& l : d.lines)
      if (std::abs(l.GetStartPoint().y) < 1e-9 && std::abs(l.GetEndPoint().y) < 1e-9)
        drawn.emplace_back(-l.GetStartPoint().x, -l.GetEndPoint().x);
    std::vector<std::pair<double, double>> expected;
    if (c.nearTo > 0.0) expected.emplace_back(1.6, c.nearTo);
    expected.emplace_back(c.farFrom, 21.6);
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_NEAR(drawn[i].first, expected[i].first, 1e-9);
      EXPECT_NEAR(drawn[i].second, expected[i].second, 1e-9);
    }
    const placement::DimensionShape s = placement::ShapeOf(dim, dim.GetLinePoint(), g_ViewBoard);
    EXPECT_NEAR(-s.first.a.x, c.farFrom, 1e-9);
    EXPECT_NEAR(-s.first.b.x, 21.6, 1e-9);
    EXPECT_NEAR(-s.firstNear.b.x, c.nearTo > 0.0 ? c.nearTo : 0.0, 1e-9);
    // The second extension line is whole.
    EXPECT_NEAR(-s.second.a.x, 1.6, 1e-9);
    EXPECT_NEAR((s.secondNear.b - s.secondNear.a).GetLength(), 0.0, 1e-12);
    // Scaled, the break scales with the dimension.
    dim.Scale(2.0);
    EXPECT_NEAR(dim.GetExtensionBreak(0).second, 2.0 * std::max(c.to, 0.0) * (c.to > c.from ? 1.0 : 0.0), 1e-9);
  }
}

class Crowded : public ::testing::Test {
 protected:
  void SetUp() override { g_ViewBoard.Reset(); }
  void TearDown() override { g_ViewBoard.Reset(); }
  void Add(const EntityPtr& e, int kind) {
    g_ViewBoard.AddEntity(e);
    pairs.emplace_back(e, kind);
  }
  void Add(const Label& l) {
    Add(l.leg, kKindReinFirstLeader);
    Add(l.carrier, kKindReinSecondLeader);
    Add(l.mark, kKindReinMark);
    Add(l.text, kKindReinText);
  }
  void AddBar(const _2dPoint& a, const _2dPoint& b) {
    auto bar = boost::make_shared<_2dPolyline>(std::vector<_3dPoint>{_3dPoint(a.x, a.y, 0.0), _3dPoint(b.x, b.y, 0.0)},
                                               false);
    bar->SetConstantWidth(0.6 * GetDrawingUnit());
    Add(bar, kKindReinLine);
  }
  // A range dimension from `a` to `b`, its line through `at`, its figure 3
  // high: the kind a dot row's span is measured by.
  boost::shared_ptr<_2dAlignedDimension> AddRange(const _2dPoint& a, const _2dPoint& b, const _2dPoint& at) {
    const double u = GetDrawingUnit();
    auto range = boost::make_shared<_2dAlignedDimension>(a, b, at);
    range->SetTextHeight(3.0 * u);
    range->SetArrowSize(1.0 * u);
    Add(range, kKindRangeDimension);
    return range;
  }
  // A fixed text centred on `at` (a room name, a note) the labels must keep off.
  boost::shared_ptr<_Text> AddCover(const char* text, const _2dPoint& at, double height, double width, int kind = 0x2000000) {
    auto cover = boost::make_shared<_Text>(text, _3dPoint(at.x, at.y, 0.0), height);
    cover->SetWidth(width);
    cover->SetAlignment(_Text::kCenter, _Text::kMiddle);
    Add(cover, kind);
    return cover;
  }
  // A section's face: a bar along the whole face (0 to 100) and a short
  // one (38 to 42, 2 below it), their labels drawn on one another, each
  // label line at 10 above the face; the long bar's label (its leader
  // starting at 30) is returned.
  Label AddFaceOfTwoLabels() {
    const double u = GetDrawingUnit();
    AddBar({0.0, 0.0}, {100.0 * u, 0.0});
    AddBar({38.0 * u, -2.0 * u}, {42.0 * u, -2.0 * u});
    const Label along = MakeLabel({30.0 * u, 0.0}, {30.0 * u, 10.0 * u}, 6, "A");
    Add(along);
    Add(MakeLabel({40.0 * u, -2.0 * u}, {40.0 * u, 10.0 * u}, 7, "B"));
    return along;
  }
  EntityHandle HandleOf(const EntityPtr& e) {
    EntityHandle h;
    EXPECT_TRUE(g_ViewBoard.FindEntityHandle(e, h));
    return h;
  }
  // The pass placed everything, and nothing lies on anything.
  void ExpectPlacedClear(const TextPlacementOutcome& outcome) {
    EXPECT_TRUE(outcome.unplaced.empty()) << ::testing::PrintToString(outcome.unplaced);
    std::vector<std::string> what;
    EXPECT_EQ(CountTextOverlaps(pairs, g_ViewBoard, &what), 0) << ::testing::PrintToString(what);
  }
  EntityKindPairs pairs;
};

// Each case crowds one spot; after the pass nothing lies on anything, the
// first item keeps its place, texts and handles stay, and what cannot be
// placed is counted and left where it was.
TEST_F(Crowded, ThePassClearsEachSpotOrCountsWhatItCannotPlace) {
  const double u = GetDrawingUnit();
  enum Case { kTwoLabelsAtOneSpot, kLabelOnRangeFigure, kBubbleOnBubble, kNowhereClear };
  for (const Case c : {kTwoLabelsAtOneSpot, kLabelOnRangeFigure, kBubbleOnBubble, kNowhereClear}) {
    SCOPED_TRACE(static_cast<int>(c));
    g_ViewBoard.Reset();
    pairs.clear();
    AddBar({0.0, 0.0}, {100.0 * u, 0.0});
    AddBar({0.0, -30.0 * u}, {100.0 * u, -30.0 * u});
    const Label first = MakeLabel({40.0 * u, 0.0}, {40.0 * u, 10.0 * u}, 6, "14%%13214@200");
    Add(first);
    EntityPtr second;
    double secondBar = 0.0;  // where the second label's leader starts on its bar
    boost::shared_ptr<_2dAlignedDimension> range;
    switch (c) {
      case kTwoLabelsAtOneSpot: {
        const Label other = MakeLabel({41.0 * u, 0.0}, {41.0 * u, 10.5 * u}, 7, "12%%13212@150");
        Add(other);
        second = other.text;
        secondBar = 41.0 * u;
        break;
      }
      case kLabelOnRangeFigure: {
        // The range figure is drawn first and keeps its place; the label
        // standing on it moves.
        pairs.clear();
        g_ViewBoard.Reset();
        AddBar({0.0, 0.0}, {100.0 * u, 0.0});
        range = AddRange(_2dPoint(30.0 * u, -30.0 * u), _2dPoint(70.0 * u, -30.0 * u), _2dPoint(50.0 * u, 10.6 * u));
        Add(first);
        second = first.text;
        break;
      }
      case kBubbleOnBubble: {
        const Label other = MakeLabel({30.0 * u, 0.0}, {30.0 * u, 10.0 * u}, 10, "");
        Add(other);
        second = other.mark;
        secondBar = 30.0 * u;
        break;
      }
      case kNowhereClear: {
        // A result text under a field of fixed texts reaching further than
        // any place the pass tries; both it and the bar label stay put.
        for (int i = -100; i <= 100; ++i) {
          auto cover = boost::make_shared<_Text>(std::string(240, '8'), _3dPoint(-200.0 * u, i * 3.0 * u, 0.0), 3.0 * u);
          cover->SetWidth(2.1 * u);
          Add(cover, 0x2000000);
        }
        auto result = boost::make_shared<_Text>("1.50", _3dPoint(20.0 * u, 0.0, 0.0), 3.0 * u);
        result->SetWidth(2.1 * u);
        Add(result, 0x80);
        second = result;
        break;
      }
    }
    std::vector<EntityHandle> handles;
    std::vector<std::string> texts;
    for (const auto& [e, kind] : pairs) {
      handles.push_back(HandleOf(e));
      if (const auto t = boost::dynamic_pointer_cast<_Text>(e)) texts.push_back(t->GetText());
    }
    const _3dPoint firstAt = first.text->GetPosition();
    const _3dPoint secondAt = g_ViewBoard.GetExtent({second}).GetCenter();
    const _2dPoint rangeLine = range ? range->GetLinePoint() : _2dPoint();
    const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, g_ViewBoard);
    if (c == kNowhereClear) {
      // The bar label under the field cannot leave it either.
      ASSERT_EQ(outcome.unplaced.size(), 2u);
      EXPECT_EQ(outcome.unplaced.back(), "1.50");
      EXPECT_DOUBLE_EQ(first.text->GetPosition().y, firstAt.y);
      EXPECT_DOUBLE_EQ(g_ViewBoard.GetExtent({second}).GetCenter().x, secondAt.x);
      continue;
    }
    ExpectPlacedClear(outcome);
    if (c == kLabelOnRangeFigure) {
      EXPECT_DOUBLE_EQ(range->GetLinePoint().y, rangeLine.y);
      EXPECT_NE(first.text->GetPosition().y, firstAt.y);
      // The label's leg still runs from its bar to its leader.
      EXPECT_DOUBLE_EQ(first.leg->GetStartPoint().y, 0.0);
      EXPECT_NEAR(g_VekGeometryComm.Distance(first.leg->GetEndPoint(), first.carrier->GetStartPoint()), 0.0, 1e-9);
    } else {
      // Two labels of one lane slide apart along it, each away from the
      // other's bar, so that they stand in the order of their bars, each
      // leader still starting on its bar.
      const double side = 40.0 * u > secondBar ? 1.0 : -1.0;
      EXPECT_DOUBLE_EQ(first.text->GetPosition().y, firstAt.y);
      EXPECT_GT(side * (first.text->GetPosition().x - firstAt.x), 0.0);
      const _3dPoint secondNow = g_ViewBoard.GetExtent({second}).GetCenter();
      EXPECT_DOUBLE_EQ(secondNow.y, secondAt.y);
      EXPECT_LT(side * (secondNow.x - secondAt.x), 0.0);
      EXPECT_DOUBLE_EQ(first.leg->GetStartPoint().x, 40.0 * u);
    }
    std::size_t t = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(HandleOf(pairs[i].first), handles[i]);
      if (const auto text = boost::dynamic_pointer_cast<_Text>(pairs[i].first)) {
        EXPECT_EQ(text->GetText(), texts[t++]);
      }
    }
  }
}

// The labels of a wall's two faces brought level move as one: a text lying
// on one of them moves both by the same step, or neither.
TEST_F(Crowded, LabelsBroughtLevelMoveAsOne) {
  const double u = GetDrawingUnit();
  AddBar({0.0, 0.0}, {100.0 * u, 0.0});
  AddBar({0.0, -30.0 * u}, {100.0 * u, -30.0 * u});
  const Label upper = MakeLabel({40.0 * u, 0.0}, {40.0 * u, 10.0 * u}, 6, "14%%13214@200");
  const Label lower = MakeLabel({40.0 * u, -30.0 * u}, {40.0 * u, -20.0 * u}, 7, "12%%13212@150");
  Add(upper);
  Add(lower);
  // A fixed text on the upper label's bubble.
  AddCover("B1", {63.0 * u, 10.0 * u}, 3.0 * u, 2.1 * u);
  const std::vector<EntityList> together{
      {upper.leg, upper.carrier, upper.mark, upper.text, lower.leg, lower.carrier, lower.mark, lower.text}};
  const _3dPoint upperAt = upper.text->GetPosition(), lowerAt = lower.text->GetPosition();
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, together, g_ViewBoard);
  ExpectPlacedClear(outcome);
  const _3dVector upperMoved = upper.text->GetPosition() - upperAt, lowerMoved = lower.text->GetPosition() - lowerAt;
  EXPECT_GT(upperMoved.GetLength(), 0.0);
  EXPECT_NEAR(upperMoved.x, lowerMoved.x, 1e-9);
  EXPECT_NEAR(upperMoved.y, lowerMoved.y, 1e-9);
  // Each leg still starts on its bar.
  EXPECT_DOUBLE_EQ(upper.leg->GetStartPoint().y, 0.0);
  EXPECT_DOUBLE_EQ(lower.leg->GetStartPoint().y, -30.0 * u);
}

// Three labels of one face drawn on one another, their bars' leaders
// starting 10 apart along the face, each label 26 long (its label line of
// 20 and its bubble of 6) and held a half text height (1.5) from the next:
// the labels need 27.5 between their starts where their bars give 10, so
// the outer two slide 17.5 apart either way and the middle one stays.
// Each leader keeps its start on the bar, and no two cross.  The first,
// its leg run back under its label from the bubble's end (its bar at 30,
// its bubble from 32.5) to the far end at 12.5, is mirrored along its
// line: its bubble first, from 12.5, its line from 18.5 to 38.5, its leg
// led to the end by its bar.  A second pass moves nothing.
TEST_F(Crowded, LabelsOfOneFaceStandInTheirLaneInTheOrderOfTheirBars) {
  const double u = GetDrawingUnit();
  AddBar({0.0, 0.0}, {100.0 * u, 0.0});
  std::vector<Label> labels;
  for (int k = 0; k < 3; ++k) {
    const double x = (30.0 + 10.0 * k) * u;
    labels.push_back(MakeLabel({x, 0.0}, {x, 10.0 * u}, 6 + k, "A"));
    Add(labels.back());
  }
  PlaceDrawingTexts(pairs, {}, g_ViewBoard);
  // Per label: where its label line starts, where its leg meets it, and
  // its bubble's centre.
  struct Expected {
    double line, leg, bubble;
  };
  const Expected expected[3] = {{18.5, 38.5, 15.5}, {40.0, 40.0, 63.0}, {67.5, 67.5, 90.5}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const Label& l = labels[static_cast<std::size_t>(k)];
    EXPECT_NEAR(l.carrier->GetStartPoint().x, expected[k].line * u, 1e-6 * u);
    EXPECT_NEAR(l.carrier->GetStartPoint().y, 10.0 * u, 1e-6 * u);
    EXPECT_NEAR(l.leg->GetStartPoint().x, (30.0 + 10.0 * k) * u, 1e-6 * u);
    EXPECT_NEAR(l.leg->GetEndPoint().x, expected[k].leg * u, 1e-6 * u);
    EXPECT_NEAR(l.mark->GetCenter().x, expected[k].bubble * u, 1e-6 * u);
  }
  for (int k = 0; k + 1 < 3; ++k) {
    const auto& a = *labels[static_cast<std::size_t>(k)].leg;
    const auto& b = *labels[static_cast<std::size_t>(k + 1)].leg;
    EXPECT_LT(a.GetStartPoint().x, b.GetStartPoint().x);
    EXPECT_LT(a.GetEndPoint().x, b.GetEndPoint().x);
  }
  std::vector<_3dPoint> before;
  for (const Label& l : labels) before.push_back(l.text->GetPosition());
  EXPECT_EQ(PlaceDrawingTexts(pairs, {}, g_ViewBoard).moved, 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(labels[static_cast<std::size_t>(k)].text->GetPosition().x, before[static_cast<std::size_t>(k)].x);
    EXPECT_DOUBLE_EQ(labels[static_cast<std::size_t>(k)].text->GetPosition().y, before[static_cast<std::size_t>(k)].y);
  }
}

// A wall plan's outer face (the tank's outline from -2 to 102 along it, its
// face at 2; a bar along it at 0) with one label, its leader from 30 on the
// bar up to its label line at 10, its text over the middle of the label
// line at 40, its bubble from 50 to 56.  A dimension measured along the
// face from 40 to 90, its line at 25, runs its extension lines up across
// the lane at 40 and 90.  The label fits its face's lane, but its text
// there lies on the extension line at 40, and so in every lane below the
// dimension's line: the label slides along its bar until its text stands
// clear of the extension line (its bubble short of the one at 90), its
// leader sliding with it, still straight up from the bar.
TEST_F(Crowded, AWallPlanLabelOnADimensionsExtensionLineSlidesOffItAlongItsBar) {
  const double u = GetDrawingUnit();
  const _2dPoint corners[4] = {{-2.0 * u, -40.0 * u}, {102.0 * u, -40.0 * u}, {102.0 * u, 2.0 * u}, {-2.0 * u, 2.0 * u}};
  for (int k = 0; k < 4; ++k) Add(boost::make_shared<_2dLine>(corners[k], corners[(k + 1) % 4]), kKindBoardOutline);
  AddBar({0.0, 0.0}, {100.0 * u, 0.0});
  const Label label = MakeLabel({30.0 * u, 0.0}, {30.0 * u, 10.0 * u}, 6, "A");
  Add(label);
  auto chain = boost::make_shared<_2dAlignedDimension>(_2dPoint(40.0 * u, 2.0 * u), _2dPoint(90.0 * u, 2.0 * u),
                                                       _2dPoint(65.0 * u, 25.0 * u));
  chain->SetTextHeight(3.0 * u);
  chain->SetArrowSize(1.0 * u);
  Add(chain, kKindDimension);
  ASSERT_TRUE(placement::SegMeetsBox({{40.0 * u, 2.0 * u}, {40.0 * u, 25.0 * u}, 0.0},
                                     placement::CadTextBox(*label.text), 0.0));
  const placement::Drawing d = placement::Sort(pairs, g_ViewBoard);
  std::vector<const Entity*> laid;
  ASSERT_TRUE(placement::SpreadWallPlanLanes(d, g_ViewBoard, &laid));
  const placement::Box text = placement::CadTextBox(*label.text);
  EXPECT_TRUE(text.x1 < 40.0 * u || text.x0 > 40.0 * u) << text.x0 / u << " to " << text.x1 / u;
  EXPECT_LT(label.mark->GetCenter().x + 3.0 * u, 90.0 * u);
  EXPECT_LT(label.carrier->GetStartPoint().y, 25.0 * u);
  const double from = label.carrier->GetStartPoint().x;
  EXPECT_NE(from, 30.0 * u);
  EXPECT_NEAR(label.leg->GetStartPoint().y, 0.0, 1e-6 * u);
  EXPECT_NEAR(label.leg->GetStartPoint().x, from, 1e-6 * u);
  EXPECT_NEAR(label.leg->GetEndPoint().x, from, 1e-6 * u);
}

// A section's face with two labels drawn on one another over a long text:
// the one on a short bar (from 38 to 42, its leader starting at 40) may
// slide no further than its bar's piece and 4 beyond, and every slot
// within that reach, in every lane, lies on the text; the other, on a bar
// along the whole face (its leader starting at 30), takes its slot in the
// face's own lane (its label line at 10), sliding back along the face
// until its 26 of label line and bubble end clear of the text, left of 25:
// a slide of some 31, within twice its length (52).  Its leader keeps its
// start on the bar; run back under the label from the bubble's end, it is
// led to that end, the label mirrored along its line (its bubble first).
TEST_F(Crowded, ASectionLabelTakesItsSlotWhereAnotherOfItsFaceFindsNone) {
  const double u = GetDrawingUnit();
  const Label along = AddFaceOfTwoLabels();
  // The text: 45 long from 25, 40 high from 8.
  AddCover("MMMMMMMMM", {47.5 * u, 28.0 * u}, 40.0 * u, 5.0 * u);
  PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
  EXPECT_NEAR(along.carrier->GetStartPoint().y, 10.0 * u, 1e-6 * u);
  // The label from its bubble's left edge to its line's far end.
  const double from = along.mark->GetCenter().x - 3.0 * u, to = along.carrier->GetEndPoint().x;
  EXPECT_NEAR(to - from, 26.0 * u, 1e-6 * u);
  EXPECT_LT(to, 25.0 * u);
  EXPECT_GT(from, 30.0 * u - 52.0 * u);
  EXPECT_NEAR(along.leg->GetStartPoint().x, 30.0 * u, 1e-6 * u);
  EXPECT_NEAR(along.leg->GetStartPoint().y, 0.0, 1e-6 * u);
  EXPECT_NEAR(along.leg->GetEndPoint().x, to, 1e-6 * u);
}

// A section's face (a bar from 0 to 100) with a dot row's range dimension
// beside it: its line at 5 above the face running from -100 to 100, its
// figure over the middle, at 0.  The face's label (its leader from 30 on
// the bar, its label line at 10) is drawn on a text: it slides back along
// its lane until its 26 of label line and bubble end clear of the text,
// its leader crossing the range dimension's line as a drafter leads it.
// With the text from 46 that is a slide of some 11, the leader some 15
// long: the label takes that slot.  With the text from 38 the slide is
// some 19, the leader over 21 long, too far across the dimension for the
// label to read as its bar's: the lanes leave it to the pass, which places
// it near its bar.  Either way its leader keeps its start on the bar and
// runs over no figure, and a second pass moves nothing.
TEST_F(Crowded, ASectionLabelIsLedAcrossARangeDimensionToANearSlot) {
  struct Case {
    const char* what;
    double coverFrom;
    bool inLane;
  };
  const Case cases[] = {{"a slot near beyond the dimension", 46.0, true},
                        {"the only slots too far along", 38.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_ViewBoard.Reset();
    pairs.clear();
    const double u = GetDrawingUnit();
    AddBar({0.0, 0.0}, {100.0 * u, 0.0});
    auto range = AddRange(_2dPoint(-100.0 * u, 3.0 * u), _2dPoint(100.0 * u, 3.0 * u), _2dPoint(0.0, 5.0 * u));
    const Label label = MakeLabel({30.0 * u, 0.0}, {30.0 * u, 10.0 * u}, 6, "A");
    Add(label);
    // The text: 10 long from coverFrom, 3 high about 12.
    AddCover("MM", {(c.coverFrom + 5.0) * u, 12.0 * u}, 3.0 * u, 5.0 * u);
    PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
    const placement::Seg leg{label.leg->GetStartPoint(), label.leg->GetEndPoint(), 0.0};
    const placement::DimensionShape s = placement::ShapeOf(*range, range->GetLinePoint(), g_ViewBoard);
    EXPECT_NEAR(label.leg->GetStartPoint().x, 30.0 * u, 1e-6 * u);
    EXPECT_NEAR(label.leg->GetStartPoint().y, 0.0, 1e-6 * u);
    EXPECT_FALSE(placement::SegMeetsBox(leg, s.text, 0.0));
    if (c.inLane) {
      EXPECT_NEAR(label.carrier->GetStartPoint().y, 10.0 * u, 1e-6 * u);
      EXPECT_LT(label.carrier->GetStartPoint().x + 26.0 * u, c.coverFrom * u);
      EXPECT_GT(label.carrier->GetStartPoint().x, 30.0 * u - 15.0 * u);
      EXPECT_TRUE(placement::SegsCross(leg, s.line, 0.0));
    } else {
      EXPECT_LE(std::hypot(leg.b.x - leg.a.x, leg.b.y - leg.a.y), 18.0 * u);
    }
    EXPECT_EQ(PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true).moved, 0);
  }
}

// The face of the test above (its bar from 0 to 100, its label's leader
// from 30, a text over 47 to 55 beside its label line at 10) with a dot
// row beside it: dots at -10 and 6, 3 above the face, their range
// dimension's line at 5 running from -60 to 26 (its figure at -17), the
// row's label drawn from -10 on the face's label line, on a text.  Texts
// leave the labels a band from -3 to 57, 7 to 14 above the face.  Led
// across the range line, the face's label would take its slot from 19.5,
// where the row's label has its only room (from -3 to the face's label as
// drawn): the row's label would be pushed out of the band, far from its
// dots.  The face is laid out with no leader led across: the row's label
// stands in the band by its dots, its legs off the figure; the face's
// label is left to the pass, its leader across no range line; a second
// pass moves nothing.
TEST_F(Crowded, ALeaderIsNotLedAcrossARangeLineIntoTheRoomOfADotRowsLabel) {
  const double u = GetDrawingUnit();
  AddBar({0.0, 0.0}, {100.0 * u, 0.0});
  auto range = AddRange(_2dPoint(-60.0 * u, 3.0 * u), _2dPoint(26.0 * u, 3.0 * u), _2dPoint(0.0, 5.0 * u));
  const Label face = MakeLabel({30.0 * u, 0.0}, {30.0 * u, 10.0 * u}, 6, "12@200ABC");
  Add(face);
  const Label row = MakeLabel({-10.0 * u, 3.0 * u}, {-10.0 * u, 10.0 * u}, 14, "14@150ABC");
  Add(row);
  auto second = boost::make_shared<_2dLine>(_2dPoint(6.0 * u, 3.0 * u), _2dPoint(-10.0 * u, 10.0 * u));
  Add(second, kKindReinFirstLeader);
  AddCover("MM", {51.0 * u, 12.0 * u}, 3.0 * u, 5.0 * u);
  // The band: rows of texts above it and below the face, a text either side
  // of it, and either side of the range line below it (a text "M" of width
  // w runs 0.74 w).
  for (int k = 0; k < 20; ++k) {
    AddCover("M", {0.0, (16.5 + 3.0 * k) * u}, 3.0 * u, 600.0 * u);
    AddCover("M", {0.0, (-2.5 - 3.0 * k) * u}, 3.0 * u, 600.0 * u);
  }
  AddCover("M", {-114.0 * u, 12.5 * u}, 3.0 * u, 300.0 * u);
  AddCover("M", {168.0 * u, 10.0 * u}, 8.0 * u, 300.0 * u);
  AddCover("M", {143.0 * u, 3.0 * u}, 4.0 * u, 300.0 * u);
  AddCover("M", {-172.0 * u, 3.0 * u}, 4.0 * u, 300.0 * u);
  PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
  const placement::DimensionShape s = placement::ShapeOf(*range, range->GetLinePoint(), g_ViewBoard);
  EXPECT_NEAR(row.carrier->GetStartPoint().y, 10.0 * u, 1e-6 * u);
  EXPECT_GT(row.carrier->GetStartPoint().x, -10.0 * u);
  EXPECT_LT(row.carrier->GetStartPoint().x, 4.0 * u);
  for (const auto& leg : {row.leg, second})
    EXPECT_FALSE(placement::SegMeetsBox({leg->GetStartPoint(), leg->GetEndPoint(), 0.0}, s.text.Grown(u), 0.0));
  const placement::Seg faceLeg{face.leg->GetStartPoint(), face.leg->GetEndPoint(), 0.0};
  EXPECT_NEAR(faceLeg.a.x, 30.0 * u, 1e-6 * u);
  EXPECT_NEAR(faceLeg.a.y, 0.0, 1e-6 * u);
  EXPECT_FALSE(placement::SegsCross(faceLeg, s.line, 0.0));
  EXPECT_EQ(PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true).moved, 0);
}

// The same face with the text reaching on to -5: the long bar's label
// finds its only clear slots of the lanes more than twice its length (52)
// back along the face (its label ending left of -5, a slide of more than
// 61).  It is not sent there: the pass places it near its bar, its label
// line starting less than 52 back from where its leader starts, its
// leader still starting on the bar.
TEST_F(Crowded, ASectionLabelIsNotSentToASlotFarAlongItsFace) {
  const double u = GetDrawingUnit();
  const Label along = AddFaceOfTwoLabels();
  // The text: 75 long from -5, 40 high from 8.
  AddCover("MMMMMMMMMMMMMMM", {32.5 * u, 28.0 * u}, 40.0 * u, 5.0 * u);
  PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
  const double start = std::min(along.carrier->GetStartPoint().x, along.carrier->GetEndPoint().x);
  EXPECT_GT(start, 30.0 * u - 52.0 * u);
  EXPECT_NEAR(along.leg->GetStartPoint().y, 0.0, 1e-6 * u);
  EXPECT_GE(along.leg->GetStartPoint().x, 0.0);
  EXPECT_LE(along.leg->GetStartPoint().x, 100.0 * u);
}

// A section's slab of two faces (bars at 0 and -30, from 0 to 100) with
// the same bars, their labels of one mark brought level: the top face's
// label (its leader from 40 on the bar to its label line at 10) stands on
// nothing; the bottom face's (its label line at -40) lies on a text
// covering everything below the slab from -33 down to -80, and from -60 to
// 160 along it, so that no lane of that face holds it.  The top label
// stays where it was drawn; only the bottom one moves, its leader still
// starting on its bar.  Moved as one pair, the top label went with it.
// A second pass moves nothing.
TEST_F(Crowded, ALabelStandingClearStaysWhereItsLevelledPartnerMoves) {
  const double u = GetDrawingUnit();
  AddBar({0.0, 0.0}, {100.0 * u, 0.0});
  AddBar({0.0, -30.0 * u}, {100.0 * u, -30.0 * u});
  const Label top = MakeLabel({40.0 * u, 0.0}, {40.0 * u, 10.0 * u}, 6, "%%13112@200");
  const Label bottom = MakeLabel({40.0 * u, -30.0 * u}, {40.0 * u, -40.0 * u}, 6, "%%13112@200");
  Add(top);
  Add(bottom);
  // The text: 220 long from -60, 47 high from -80.
  AddCover("MMMMMMMMMMMMMMMMMMMMMM", {50.0 * u, -56.5 * u}, 47.0 * u, 10.0 * u);
  const std::vector<EntityList> together{
      {top.leg, top.carrier, top.mark, top.text, bottom.leg, bottom.carrier, bottom.mark, bottom.text}};
  const _3dPoint topAt = top.text->GetPosition(), bottomAt = bottom.text->GetPosition();
  PlaceDrawingTexts(pairs, together, g_ViewBoard, {}, {}, true);
  EXPECT_DOUBLE_EQ(top.text->GetPosition().x, topAt.x);
  EXPECT_DOUBLE_EQ(top.text->GetPosition().y, topAt.y);
  EXPECT_DOUBLE_EQ(top.leg->GetStartPoint().x, 40.0 * u);
  EXPECT_DOUBLE_EQ(top.leg->GetStartPoint().y, 0.0);
  EXPECT_DOUBLE_EQ(top.leg->GetEndPoint().y, 10.0 * u);
  EXPECT_GT((bottom.text->GetPosition() - bottomAt).GetLength(), 0.0);
  EXPECT_DOUBLE_EQ(bottom.leg->GetStartPoint().y, -30.0 * u);
  // A second pass finds both where they stand.
  EXPECT_EQ(PlaceDrawingTexts(pairs, together, g_ViewBoard, {}, {}, true).moved, 0);
}

// A section's slab (a bar from 0 to 10 in its concrete, 4 deep) whose
// label (its leader from 5 on the bar to its label line at 6) is drawn on
// a text, with fixed lines every 4 above and below it out to 26: no lane
// holds the label, and every place within 15 of where it was drawn lies
// over a line; the nearest places clear of every line are beyond them, up
// or down.  Drawn
// small, as a section at 1:100, its label covers more than the concrete
// and bars: the section is crowded (though the label takes a small share
// of the drawing, whose lines reach far), and the label keeps within 15 of
// where it was drawn, over a line.  The same section drawn with a slab 130
// long is not: its label goes on to the place clear of every line.  Either
// way its leader keeps its start on the bar.
TEST_F(Crowded, ALabelOfASectionDrawnSmallKeepsNearWhereItWasDrawn) {
  struct Case {
    const char* what;
    double slabFrom, slabTo;
    bool near;
  };
  const Case cases[] = {{"a slab 10 long", 0.0, 10.0, true}, {"a slab 130 long", -60.0, 70.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_ViewBoard.Reset();
    pairs.clear();
    const double u = GetDrawingUnit();
    const _2dPoint corners[4] = {{c.slabFrom * u, -2.0 * u}, {c.slabTo * u, -2.0 * u}, {c.slabTo * u, 2.0 * u},
                                 {c.slabFrom * u, 2.0 * u}};
    for (int k = 0; k < 4; ++k) Add(boost::make_shared<_2dLine>(corners[k], corners[(k + 1) % 4]), kKindBoardOutline);
    AddBar({0.0, 0.0}, {10.0 * u, 0.0});
    const Label label = MakeLabel({5.0 * u, 0.0}, {5.0 * u, 6.0 * u}, 6, "%%13112@200");
    Add(label);
    // The text: some 73 long from -40 (over the room beside the bar as
    // far as the lines reach), 3 high from 6.
    AddCover("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", {-3.25 * u, 7.5 * u}, 3.0 * u, 3.0 * u);
    for (int k = 0; k < 5; ++k)
      for (const double y : {10.0 + 4.0 * k, -6.0 - 4.0 * k})
        Add(boost::make_shared<_2dLine>(_2dPoint(-40.0 * u, y * u), _2dPoint(60.0 * u, y * u)), kKindUserGeometry);
    const double drawnAt = label.carrier->GetStartPoint().y;
    PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
    const _2dPoint start = label.carrier->GetStartPoint();
    const double moved = std::hypot(start.x - 5.0 * u, start.y - drawnAt);
    if (c.near) {
      EXPECT_LE(moved, 15.0 * u);
    } else {
      EXPECT_GT(moved, 15.0 * u);
      EXPECT_GT(std::abs(start.y), 22.0 * u);
    }
    EXPECT_NEAR(label.leg->GetStartPoint().x, 5.0 * u, 1e-6 * u);
    EXPECT_NEAR(label.leg->GetStartPoint().y, 0.0, 1e-6 * u);
  }
}

// An opening detail's label: its leader runs across a group of three bars
// and on, the label line along it.  With everything beyond covered, the
// label is taken across the group: the leader starts at the last bar and
// runs back over the group, ending where the label line starts, as far
// beyond the first bar as it stood beyond the last.
TEST_F(Crowded, ALabelOverAGroupIsTakenAcrossIt) {
  const double u = GetDrawingUnit();
  for (const double x : {0.0, 5.0, 10.0}) AddBar({x * u, -20.0 * u}, {x * u, 20.0 * u});
  const auto leg = boost::make_shared<_2dLine>(_2dPoint(0.0, 0.0), _2dPoint(16.0 * u, 0.0));
  const auto carrier = boost::make_shared<_2dLine>(_2dPoint(16.0 * u, 0.0), _2dPoint(36.0 * u, 0.0));
  const auto text = boost::make_shared<_Text>("3%%13112@50", _3dPoint(26.0 * u, 2.0 * u, 0.0), 3.0 * u);
  text->SetWidth(2.1 * u);
  text->SetAlignment(_Text::kCenter, _Text::kMiddle);
  Add(leg, kKindReinFirstLeader);
  Add(carrier, kKindReinSecondLeader);
  Add(text, kKindReinText);
  auto cover = boost::make_shared<_Text>(std::string(60, '8'), _3dPoint(12.0 * u, 0.5 * u, 0.0), 3.0 * u);
  cover->SetWidth(2.1 * u);
  Add(cover, 0x2000000);
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, {}, g_ViewBoard, {{leg, 10.0 * u}});
  ExpectPlacedClear(outcome);
  EXPECT_NEAR(leg->GetStartPoint().x, 10.0 * u, 1e-9);
  EXPECT_NEAR(leg->GetEndPoint().x, -6.0 * u, 1e-9);
  EXPECT_NEAR(carrier->GetStartPoint().x, -26.0 * u, 1e-9);
  EXPECT_NEAR(carrier->GetEndPoint().x, -6.0 * u, 1e-9);
  EXPECT_NEAR(text->GetPosition().x, -16.0 * u, 1e-9);
  EXPECT_NEAR(text->GetPosition().y, 2.0 * u, 1e-9);
}

// A label a quarter from the middle of a long bar, covered above and below:
// it slides along its bar to the other quarter, its leader with it, still
// starting on the bar.
TEST_F(Crowded, ACoveredLabelSlidesToTheOtherQuarterOfItsBar) {
  const double u = GetDrawingUnit();
  AddBar({0.0, 0.0}, {200.0 * u, 0.0});
  const Label label = MakeLabel({50.0 * u, 0.0}, {50.0 * u, 10.0 * u}, 6, "14%%13214@200");
  Add(label);
  // Rows of texts a clearance apart (a third of their height), too close
  // for a label between them.
  for (int i = -15; i <= 15; ++i) {
    if (i == 0) continue;  // the bar's row
    auto cover =
        boost::make_shared<_Text>(std::string(34, '8'), _3dPoint(28.0 * u, (4.0 * i - 1.0) * u, 0.0), 3.0 * u);
    cover->SetWidth(2.1 * u);
    Add(cover, 0x2000000);
  }
  const _3dPoint at = label.text->GetPosition();
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, g_ViewBoard);
  ExpectPlacedClear(outcome);
  EXPECT_NEAR(label.leg->GetStartPoint().x, 150.0 * u, 1e-9);
  EXPECT_NEAR(label.leg->GetStartPoint().y, 0.0, 1e-9);
  // The leg still meets the label line (lengthened at both ends where the
  // text would run into its bubble).
  EXPECT_NEAR(g_VekGeometryComm.Distance(label.leg->GetEndPoint(), label.carrier->GetStartPoint()), 0.0, 1e-9);
  EXPECT_NEAR(label.text->GetPosition().x, at.x + 100.0 * u, 1e-9);
  EXPECT_NEAR(label.text->GetPosition().y, at.y, 1e-9);
}

// A label whose place is covered, with the drawing's title just beyond it:
// out along its leader the first clear place would have the leader run over
// the title, so the label takes the other side of its bar instead.
TEST_F(Crowded, ALeaderKeepsOffTheTitleWhereAnotherPlaceIsClear) {
  const double u = GetDrawingUnit();
  AddBar({0.0, 0.0}, {100.0 * u, 0.0});
  const Label label = MakeLabel({40.0 * u, 0.0}, {40.0 * u, 10.0 * u}, 6, "14%%13214@200");
  Add(label);
  for (const auto& [at, n] : {std::pair{_3dPoint(35.0 * u, 9.0 * u, 0.0), 19}, {_3dPoint(0.0, 15.0 * u, 0.0), 60}}) {
    auto cover = boost::make_shared<_Text>(std::string(static_cast<std::size_t>(n), '8'), at, 3.0 * u);
    cover->SetWidth(2.1 * u);
    Add(cover, 0x2000000);
  }
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, g_ViewBoard);
  ExpectPlacedClear(outcome);
  EXPECT_LT(label.text->GetPosition().y, 0.0);
  EXPECT_DOUBLE_EQ(label.leg->GetStartPoint().y, 0.0);
  EXPECT_LT(label.leg->GetEndPoint().y, 0.0);
}

// The metric and the clearance: two figures of a chain a few tenths of a
// unit apart read as one number ("500500"); two labels clear in a CAD
// font's box but not as a viewer without the grade font prints them; a
// label whose text runs into its own bubble.  Each is a fault before the
// pass and clear after it.
TEST_F(Crowded, TextsStandApartAsBothRenderingsDrawThem) {
  const double u = GetDrawingUnit();
  enum Case { kFlushFigures, kViewerWideLabels, kTextOnItsBubble };
  for (const Case c : {kFlushFigures, kViewerWideLabels, kTextOnItsBubble}) {
    SCOPED_TRACE(static_cast<int>(c));
    g_ViewBoard.Reset();
    pairs.clear();
    boost::shared_ptr<_2dAlignedDimension> firstDim, secondDim;
    Label label;
    boost::shared_ptr<_Text> left, right;
    switch (c) {
      case kFlushFigures: {
        // "500" is 4.66 units wide on its 5-unit line: 0.34 between figures.
        for (const double x : {0.0, 5.0 * u}) {
          auto dim = boost::make_shared<_2dAlignedDimension>(_2dPoint(x, 0.0), _2dPoint(x + 5.0 * u, 0.0),
                                                             _2dPoint(x, 8.0 * u));
          dim->SetTextHeight(3.0 * u);
          dim->SetArrowSize(1.0 * u);
          Add(dim, kKindDimension);
          (firstDim ? secondDim : firstDim) = dim;
        }
        break;
      }
      case kViewerWideLabels: {
        // Two result texts 16 units apart: a CAD font draws each 14 wide
        // (the grade code one glyph), a viewer without it about 22.
        for (const double x : {0.0, 16.0 * u}) {
          auto t = boost::make_shared<_Text>("14%%13114@200", _3dPoint(x, 0.0, 0.0), 3.0 * u);
          t->SetWidth(2.1 * u);
          Add(t, 0x80);
          (left ? right : left) = t;
        }
        break;
      }
      case kTextOnItsBubble:
        // The view sized the 20-unit leader for the CAD font's 14 units;
        // the viewer's 22.4 run into the bubble.
        AddBar({0.0, 0.0}, {100.0 * u, 0.0});
        label = MakeLabel({40.0 * u, 0.0}, {40.0 * u, 10.0 * u}, 6, "14%%13214@200");
        Add(label);
        break;
    }
    std::vector<std::string> what;
    EXPECT_GT(CountTextOverlaps(pairs, g_ViewBoard, &what), 0);
    const _2dPoint firstLine = firstDim ? firstDim->GetLinePoint() : _2dPoint();
    const _2dPoint secondLine = secondDim ? secondDim->GetLinePoint() : _2dPoint();
    const _3dPoint leftAt = left ? left->GetPosition() : _3dPoint();
    const _3dPoint textAt = label.text ? label.text->GetPosition() : _3dPoint();
    const double leaderLength = label.carrier ? label.carrier->GetLength() : 0.0;
    const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, g_ViewBoard);
    EXPECT_TRUE(outcome.unplaced.empty());
    what.clear();
    EXPECT_EQ(CountTextOverlaps(pairs, g_ViewBoard, &what), 0) << ::testing::PrintToString(what);
    // Settled: a second pass leaves everything.
    EXPECT_EQ(PlaceDrawingTexts(pairs, g_ViewBoard).moved, 0);
    switch (c) {
      case kFlushFigures:
        // The first keeps its place; only the figure that touched moves.
        EXPECT_DOUBLE_EQ(firstDim->GetLinePoint().y, firstLine.y);
        EXPECT_NE(secondDim->GetLinePoint().y, secondLine.y);
        break;
      case kViewerWideLabels:
        EXPECT_DOUBLE_EQ(left->GetPosition().x, leftAt.x);
        EXPECT_DOUBLE_EQ(left->GetPosition().y, leftAt.y);
        break;
      case kTextOnItsBubble: {
        // The text keeps its place; the leader reaches out at both ends,
        // the bubble with it, and the leg still meets the leader.
        EXPECT_DOUBLE_EQ(label.text->GetPosition().x, textAt.x);
        EXPECT_DOUBLE_EQ(label.text->GetPosition().y, textAt.y);
        EXPECT_GT(label.carrier->GetLength(), leaderLength + 2.0 * u);
        EXPECT_NEAR(label.mark->GetCenter().x - label.carrier->GetEndPoint().x, 3.0 * u, 1e-9);
        EXPECT_NEAR(g_VekGeometryComm.Distance(label.leg->GetEndPoint(), label.carrier->GetStartPoint()), 0.0, 1e-9);
        EXPECT_DOUBLE_EQ(label.leg->GetStartPoint().y, 0.0);
        break;
      }
    }
  }
}

// A label that must leave its place prefers one whose leg crosses no
// dimension line: above the bar its leg would cross the dimension line
// running over the label, so it goes to the other side of the bar.
TEST_F(Crowded, AMovedLabelsLegCrossesNoDimensionLine) {
  const double u = GetDrawingUnit();
  AddBar({0.0, 0.0}, {100.0 * u, 0.0});
  const Label label = MakeLabel({40.0 * u, 0.0}, {40.0 * u, 10.0 * u}, 6, "14%%13214@200");
  Add(label);
  // A fixed text on the label, and a dimension line just above it.
  AddCover("B1", {50.0 * u, 12.5 * u}, 3.0 * u, 2.1 * u);
  auto dim = boost::make_shared<_2dAlignedDimension>(_2dPoint(0.0, 5.0 * u), _2dPoint(100.0 * u, 5.0 * u),
                                                     _2dPoint(0.0, 18.0 * u));
  dim->SetTextHeight(3.0 * u);
  dim->SetArrowSize(1.0 * u);
  Add(dim, kKindDimension);
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, g_ViewBoard);
  ExpectPlacedClear(outcome);
  // The leg runs from the bar down, away from the dimension line.
  EXPECT_DOUBLE_EQ(label.leg->GetStartPoint().y, 0.0);
  EXPECT_LT(label.leg->GetEndPoint().y, 0.0);
  EXPECT_LT(label.text->GetPosition().y, 0.0);
}

// A range figure whose line a bar crosses at the middle, the bar running on
// far beyond any place the line could take: the figure slides along its line
// off the bar, while the measured points, the line and the value stay.
TEST_F(Crowded, ARangeFigureOnABarSlidesAlongItsLine) {
  const double u = GetDrawingUnit();
  AddBar({-400.0 * u, 0.0}, {400.0 * u, 0.0});
  auto range = AddRange(_2dPoint(0.0, -30.0 * u), _2dPoint(0.0, 30.0 * u), _2dPoint(-10.0 * u, 0.0));
  std::vector<std::string> what;
  ASSERT_GT(CountTextOverlaps(pairs, g_ViewBoard, &what), 0);
  const std::string value = range->GetDisplayText();
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, g_ViewBoard);
  ExpectPlacedClear(outcome);
  EXPECT_EQ(outcome.moved, 1);
  EXPECT_NE(range->GetTextShift(), 0.0);
  // Not past the line's ends: the figure stays between the ticks.
  EXPECT_LT(std::abs(range->GetTextShift()), 30.0 * u);
  EXPECT_DOUBLE_EQ(range->GetLinePoint().x, -10.0 * u);
  EXPECT_DOUBLE_EQ(range->GetFirstPoint().y, -30.0 * u);
  EXPECT_EQ(range->GetDisplayText(), value);
  // Settled: a second pass leaves it.
  EXPECT_EQ(PlaceDrawingTexts(pairs, g_ViewBoard).moved, 0);
}

// A section's face: a dot row's range dimension beside it, and the label
// of the face's bars led out across the dimension line, its leader running
// over the range figure (the figures are placed before the labels).  The
// figure slides along its line off the leader, clear of it by a third of a
// text height, its line and value unchanged.
TEST_F(Crowded, ARangeFigureALeaderRunsOverSlidesOffIt) {
  const double u = GetDrawingUnit();
  AddBar({0.0, -30.0 * u}, {0.0, 30.0 * u});
  auto range = AddRange(_2dPoint(0.0, -30.0 * u), _2dPoint(0.0, 30.0 * u), _2dPoint(-10.0 * u, 0.0));
  const Label label = MakeLabel({0.0, 1.0 * u}, {-60.0 * u, 1.0 * u}, 6, "14%%13214@200");
  Add(label);
  const auto leg = [&]() { return placement::Seg{label.leg->GetStartPoint(), label.leg->GetEndPoint(), 0.0}; };
  ASSERT_TRUE(placement::SegMeetsBox(leg(), placement::ShapeOf(*range, range->GetLinePoint(), g_ViewBoard).text, 0.0));
  const std::string value = range->GetDisplayText();
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, g_ViewBoard);
  ExpectPlacedClear(outcome);
  EXPECT_NE(range->GetTextShift(), 0.0);
  const placement::DimensionShape s = placement::ShapeOf(*range, range->GetLinePoint(), g_ViewBoard);
  // A third of a text height off it, less the pass's tolerance.
  EXPECT_FALSE(placement::SegMeetsBox(leg(), s.text.Grown(std::abs(range->GetTextHeight()) / 3.0 - 0.2 * u), 0.0));
  EXPECT_LT(std::abs(range->GetTextShift()), 30.0 * u);
  EXPECT_DOUBLE_EQ(range->GetLinePoint().x, -10.0 * u);
  EXPECT_EQ(range->GetDisplayText(), value);
  EXPECT_EQ(PlaceDrawingTexts(pairs, g_ViewBoard).moved, 0);
}

// A section's face (its bar along -0.85) with a dot row beside it: dots
// at 0, 4 and 8, its label line at 6 out from -4 (its legs from the dots
// to the line).  The face's label, led from -7.5 on the bar out to its
// label line at 14.3 beyond the row's, stands clear as drawn and keeps its
// place; its leader runs across the row's label line and first leg.  The
// row's label, clear where it was drawn but for that, moves along a
// little (within a leader's reach: 12) to where neither its legs nor its
// label line cross the leader; its legs still start on the dots.  A
// second pass moves nothing.
TEST_F(Crowded, ADotRowsLabelMovesOffALeaderLedAcrossItsLegs) {
  const double u = GetDrawingUnit();
  AddBar({-50.0 * u, -0.85 * u}, {100.0 * u, -0.85 * u});
  const Label face = MakeLabel({-7.5 * u, -0.85 * u}, {3.4 * u, 14.3 * u}, 10, "%%13114@200");
  Add(face);
  const Label row = MakeLabel({0.0, 0.0}, {-4.0 * u, 6.0 * u}, 9, "%%13114@200");
  Add(row);
  std::vector<boost::shared_ptr<_2dLine>> legs{row.leg};
  for (const double x : {4.0, 8.0}) {
    legs.push_back(boost::make_shared<_2dLine>(_2dPoint(x * u, 0.0), _2dPoint((x - 4.0) * u, 6.0 * u)));
    Add(legs.back(), kKindReinFirstLeader);
  }
  const auto seg = [](const boost::shared_ptr<_2dLine>& l) {
    return placement::Seg{l->GetStartPoint(), l->GetEndPoint(), 0.0};
  };
  ASSERT_TRUE(placement::SegsCross(seg(face.leg), seg(row.leg), 0.0));
  ASSERT_TRUE(placement::SegsCross(seg(face.leg), seg(row.carrier), 0.0));
  const _2dPoint rowAt = row.carrier->GetStartPoint();
  PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
  const placement::Seg faceLeg = seg(face.leg);
  EXPECT_NEAR(faceLeg.a.x, -7.5 * u, 1e-6 * u);
  EXPECT_NEAR(faceLeg.b.y, 14.3 * u, 1e-6 * u);
  // As a reader sees them: lines within 0.2 of paper of one another's
  // ends do not cross.
  EXPECT_FALSE(placement::SegsCross(faceLeg, seg(row.carrier), 0.2 * u));
  for (std::size_t i = 0; i < legs.size(); ++i) {
    EXPECT_FALSE(placement::SegsCross(faceLeg, seg(legs[i]), 0.2 * u)) << i;
    EXPECT_NEAR(legs[i]->GetStartPoint().x, 4.0 * static_cast<double>(i) * u, 1e-6 * u);
    EXPECT_NEAR(legs[i]->GetStartPoint().y, 0.0, 1e-6 * u);
  }
  const _2dPoint rowNow = row.carrier->GetStartPoint();
  EXPECT_GT(std::hypot(rowNow.x - rowAt.x, rowNow.y - rowAt.y), 0.0);
  EXPECT_LE(std::hypot(rowNow.x - rowAt.x, rowNow.y - rowAt.y), 12.0 * u);
  EXPECT_EQ(PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true).moved, 0);
}

// A section's face (its bar along 0) whose label, led from 0 on the bar
// up to its label line at 10, stands clear where it was drawn, but its
// leader runs over a level mark standing over the bar at 5.  The label
// keeps its place through the lanes and the pass, and then moves a little
// (within a leader's reach: 12) to where its leader runs over no text;
// the leader still starts on the bar.  A second pass moves nothing.
TEST_F(Crowded, ASectionLabelMovesOffATextItsLeaderRunsOver) {
  const double u = GetDrawingUnit();
  AddBar({-50.0 * u, 0.0}, {100.0 * u, 0.0});
  const Label label = MakeLabel({0.0, 0.0}, {0.0, 10.0 * u}, 6, "%%13112@200");
  Add(label);
  const auto mark = AddCover("M", {0.0, 5.0 * u}, 3.0 * u, 2.0 * u, 0x20000);
  // As a reader sees it: a leader within 0.2 of paper of the mark's box
  // runs by it.
  const auto over = [&] {
    const placement::Seg leg{label.leg->GetStartPoint(), label.leg->GetEndPoint(), 0.0};
    return placement::SegMeetsBox(leg, placement::CadTextBox(*mark), 0.2 * u);
  };
  ASSERT_TRUE(over());
  const _2dPoint at = label.carrier->GetStartPoint();
  PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
  EXPECT_FALSE(over());
  const _2dPoint now = label.carrier->GetStartPoint();
  EXPECT_GT(std::hypot(now.x - at.x, now.y - at.y), 0.0);
  EXPECT_LE(std::hypot(now.x - at.x, now.y - at.y), 12.0 * u);
  EXPECT_NEAR(label.leg->GetStartPoint().x, 0.0, 1e-6 * u);
  EXPECT_NEAR(label.leg->GetStartPoint().y, 0.0, 1e-6 * u);
  ExpectPlacedClear(PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true));
  EXPECT_EQ(PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true).moved, 0);
}

// A row of three dots whose label line lies along the label line of the
// bar behind them (the two drawn on one line, overlapping): every leg from
// a dot stays with the row's label wherever the two labels go, and the
// bar's leader with the bar's label.  Dealt out by count, the middle leg
// went to the bar's label and crossed the row's other legs.
TEST_F(Crowded, TheLegsOfADotRowStayWithItsLabelWhereTwoLabelLinesOverlap) {
  const double u = GetDrawingUnit();
  AddBar({-10.0 * u, -1.0 * u}, {30.0 * u, -1.0 * u});
  for (const double x : {0.0, 4.0, 8.0}) {
    auto dot = boost::make_shared<_2dPolyline>(
        std::vector<_3dPoint>{_3dPoint((x - 0.25) * u, 0.0, 0.0), _3dPoint((x + 0.25) * u, 0.0, 0.0)}, true);
    dot->SetBulges({1.0, 1.0});
    dot->SetConstantWidth(0.5 * u);
    Add(dot, kKindReinLine);
  }
  const Label bar = MakeLabel({-6.0 * u, -1.0 * u}, {-6.0 * u, 6.0 * u}, 12, "%%13114@200");
  Add(bar);
  const Label row = MakeLabel({0.0, 0.0}, {0.0, 6.0 * u}, 11, "%%13114@200");
  Add(row);
  std::vector<boost::shared_ptr<_2dLine>> legs{row.leg};
  for (const double x : {4.0, 8.0}) {
    legs.push_back(boost::make_shared<_2dLine>(_2dPoint(x * u, 0.0), _2dPoint(x * u, 6.0 * u)));
    Add(legs.back(), kKindReinFirstLeader);
  }
  const auto seg = [](const boost::shared_ptr<_2dLine>& l) {
    return placement::Seg{l->GetStartPoint(), l->GetEndPoint(), 0.0};
  };
  const placement::Seg rowWas = seg(row.carrier), barWas = seg(bar.carrier);
  PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true);
  const placement::Seg rowLine = seg(row.carrier), barLine = seg(bar.carrier);
  // The two texts drawn on one another: one label at least moved.
  ASSERT_GT(std::hypot(rowLine.a.x - rowWas.a.x, rowLine.a.y - rowWas.a.y) +
                std::hypot(barLine.a.x - barWas.a.x, barLine.a.y - barWas.a.y),
            1.0 * u);
  for (std::size_t i = 0; i < legs.size(); ++i) {
    const placement::Seg leg = seg(legs[i]);
    EXPECT_NEAR(leg.a.x, 4.0 * static_cast<double>(i) * u, 1e-6 * u) << i;
    EXPECT_NEAR(placement::PointSegDistance(leg.b, rowLine.a, rowLine.b), 0.0, 1e-6 * u) << i;
    for (std::size_t j = 0; j < legs.size(); ++j)
      EXPECT_FALSE(j != i && placement::SegsCross(leg, seg(legs[j]), 0.2 * u)) << i << " " << j;
  }
  const placement::Seg leader = seg(bar.leg);
  EXPECT_NEAR(leader.a.x, -6.0 * u, 1e-6 * u);
  EXPECT_NEAR(placement::PointSegDistance(leader.b, barLine.a, barLine.b), 0.0, 1e-6 * u);
  EXPECT_EQ(PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, {}, true).moved, 0);
}

// Two bars side by side, each label led out to the right, the label of
// the left bar standing lower than the other's: the two leaders cross.
// Exchanged, each label stands where the other stood, its leader from its
// own bar, and the leaders no longer cross (they are shorter together);
// placed again, nothing moves.
TEST_F(Crowded, TwoLabelsWhoseLeadersCrossChangePlaces) {
  const double u = GetDrawingUnit();
  AddBar({0.0, -30.0 * u}, {0.0, 30.0 * u});
  AddBar({20.0 * u, -30.0 * u}, {20.0 * u, 30.0 * u});
  const Label left = MakeLabel({0.0, 0.0}, {60.0 * u, 10.0 * u}, 3, "%%13112@200");
  const Label right = MakeLabel({20.0 * u, 0.0}, {60.0 * u, 30.0 * u}, 4, "%%13114@150");
  Add(left);
  Add(right);
  const auto seg = [](const Label& l) {
    return placement::Seg{l.leg->GetStartPoint(), l.leg->GetEndPoint(), 0.0};
  };
  ASSERT_TRUE(placement::SegsCross(seg(left), seg(right), 0.0));
  // Each label moves as one item (as a wall plan's levelled pair does).
  const std::vector<EntityList> together{{left.leg, left.carrier, left.mark, left.text},
                                         {right.leg, right.carrier, right.mark, right.text}};
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, together, g_ViewBoard);
  ExpectPlacedClear(outcome);
  EXPECT_EQ(outcome.moved, 2);
  EXPECT_FALSE(placement::SegsCross(seg(left), seg(right), 0.0));
  // Each leader still starts on its own bar and reaches the other's place
  // (the label lines lengthened a little to their texts).
  EXPECT_EQ(left.leg->GetStartPoint(), _2dPoint(0.0, 0.0));
  EXPECT_EQ(right.leg->GetStartPoint(), _2dPoint(20.0 * u, 0.0));
  EXPECT_NEAR(left.leg->GetEndPoint().x, 60.0 * u, 1.0 * u);
  EXPECT_NEAR(left.leg->GetEndPoint().y, 30.0 * u, 1e-6 * u);
  EXPECT_NEAR(right.leg->GetEndPoint().y, 10.0 * u, 1e-6 * u);
  EXPECT_NEAR(left.text->GetPosition().y, 32.5 * u, 1e-6 * u);
  EXPECT_NEAR(right.text->GetPosition().y, 12.5 * u, 1e-6 * u);
  EXPECT_EQ(PlaceDrawingTexts(pairs, together, g_ViewBoard).moved, 0);
}

// A slab plan's label beside its bar (bubble and text side by side, no
// leader) whose places along the bar all lie on texts (two broad notes over
// and under the bar), and whose places past the bar's ends lie over the
// bars standing across there: it stands past an end over the bar across,
// within the reach of its near places, on a short leader from its bar that
// crosses no text, rather than further out from the bar beyond the notes
// where no reader matches it to its bar.
TEST_F(Crowded, ALabelWithNoPlaceAlongItsBarStandsNearItOverALine) {
  const double u = GetDrawingUnit();
  const auto bar = boost::make_shared<_2dPolyline>(
      std::vector<_3dPoint>{_3dPoint(0.0, 0.0, 0.0), _3dPoint(40.0 * u, 0.0, 0.0)}, false);
  bar->SetConstantWidth(0.6 * u);
  Add(bar, kKindReinLine);
  AddBar({55.0 * u, -20.0 * u}, {55.0 * u, 20.0 * u});
  AddBar({-15.0 * u, -20.0 * u}, {-15.0 * u, 20.0 * u});
  for (const double y : {5.0, -5.0}) {
    AddCover("MMMMMMMMMMMM", {20.0 * u, y * u}, 6.0 * u, 4.2 * u, 0);
  }
  const auto mark = boost::make_shared<Ordinal>(1, _2dPoint(12.0 * u, 3.5 * u), 0.0, 5.0 * u);
  const auto text = boost::make_shared<_Text>("%%13112@200", _3dPoint(16.0 * u, 3.5 * u, 0.0), 3.0 * u);
  text->SetWidth(2.1 * u);
  text->SetAlignment(_Text::kLeft, _Text::kMiddle);
  Add(mark, kKindReinMark);
  Add(text, kKindReinText);
  const std::vector<BarSideLabel> beside{{{mark, text}, bar, nullptr, false}};
  const TextPlacementOutcome outcome = PlaceDrawingTexts(pairs, {}, g_ViewBoard, {}, beside);
  EXPECT_TRUE(outcome.unplaced.empty()) << ::testing::PrintToString(outcome.unplaced);
  std::vector<std::string> what;
  CountTextOverlaps(pairs, g_ViewBoard, &what);
  for (const std::string& f : what) EXPECT_TRUE(BarLabelOverALine(f)) << f;
  const placement::Box box = placement::CadTextBox(*text);
  const _2dPoint centre = mark->GetCenter();
  const double textGap = std::hypot(std::max({box.x0 - 40.0 * u, -box.x1, 0.0}), std::max({box.y0, -box.y1, 0.0}));
  const double markGap = std::max(0.0, std::hypot(std::max({centre.x - 40.0 * u, -centre.x, 0.0}), centre.y) - 2.5 * u);
  EXPECT_LE(std::min(textGap, markGap), 7.0 * u + 1e-6) << "label at " << box.x0 / u << "," << box.y0 / u;
  // Its leader, where it has one, runs from the bar to the label.
  ASSERT_LE(outcome.leaders.size(), 1u);
  for (const BarLabelLeader& l : outcome.leaders) {
    EXPECT_EQ(l.bar, EntityPtr(bar));
    EXPECT_NEAR(l.from.y, 0.0, 1e-6 * u);
  }
}

// The drawings of a designed tank as `draw` writes them.
class DrawnSets : public HostCommandTest {
 protected:
  void Draw(TankDesigner& designer, const std::string& project, const std::string& name, int planScale = 0,
            const std::string& results = "") {
    DrawDesignedTank(designer, project, name, Path(name), planScale, results, &log);
  }
  // Every fault a reader sees, per drawing: none, unless the pass named
  // what it could not place clear (strict: none at all, nothing named); a
  // second pass finds every item settled and moves nothing.  Answers the
  // faults left and the items named.
  std::pair<int, int> ExpectReadable(const TankDesigner& designer, bool strict = false) {
    int views = 0, faults = 0, named = 0;
    for (const TankViewPtr& v : designer.GetViews()) {
      if (!v) continue;
      ++views;
      std::vector<std::string> all;
      CountTextOverlaps(*v, g_ViewBoard, &all);
      const std::vector<std::string> what = UnallowedFaults(*v, all);
      const int n = static_cast<int>(what.size());
      const TextPlacementOutcome again = PlaceDrawingTexts(*v, g_ViewBoard);
      EXPECT_EQ(again.moved, 0) << typeid(*v).name();
      if (strict) {
        EXPECT_EQ(n, 0) << typeid(*v).name() << ": " << ::testing::PrintToString(what);
        EXPECT_TRUE(again.unplaced.empty()) << typeid(*v).name() << ": " << ::testing::PrintToString(again.unplaced);
      }
      EXPECT_TRUE(n == 0 || !again.unplaced.empty()) << typeid(*v).name() << ": " << ::testing::PrintToString(what);
      faults += n;
      named += static_cast<int>(again.unplaced.size());
      RecordProperty(std::to_string(views) + "_" + typeid(*v).name(), n);
    }
    EXPECT_GT(views, 3);
    EXPECT_EQ(named == 0, log.find("could not be placed clear") == std::string::npos) << log;
    return {faults, named};
  }
  std::string log;
};

TEST_F(DrawnSets, EveryDrawingOfTheExamplesReads) {
  for (const std::string name : {"open-single-cell", "buried-two-cell", "grid-3x2"}) {
    SCOPED_TRACE(name);
    g_ViewBoard.Reset();
    TankDesigner designer;
    Draw(designer, tank::app::ExampleProject(name), name);
    // Every drawing of the examples reads: no text on another or on a line,
    // none left where nothing was clear.
    const auto [faults, named] = ExpectReadable(designer, true);
    RecordProperty(name + "_faults", faults);
    EXPECT_EQ(faults + named, 0);
  }
}

// A figure slid along its dimension line stays there when the design is
// read back from the file `draw` wrote.
TEST_F(DrawnSets, SlidFiguresComeBackWithTheDesign) {
  std::vector<double> drawn;
  {
    TankDesigner designer;
    Draw(designer, tank::app::ExampleProject("buried-two-cell"), "slid");
    for (const TankViewPtr& v : designer.GetViews()) {
      if (!v) continue;
      EntityKindPairs kinds;
      v->ListEntityKinds(kinds);
      for (const auto& [e, kind] : kinds)
        if (const auto dim = boost::dynamic_pointer_cast<_2dAlignedDimension>(e); dim && dim->GetTextShift() != 0.0)
          drawn.push_back(dim->GetTextShift());
    }
  }
  ASSERT_FALSE(drawn.empty());
  g_ViewBoard.Reset();
  TankDesigner reread;
  OpenDesignFile(reread, (std::filesystem::path(Path("slid")) / "tank.tkd").string());
  std::vector<double> back;
  for (const TankViewPtr& v : reread.GetViews()) {
    if (!v) continue;
    EntityKindPairs kinds;
    v->ListEntityKinds(kinds);
    for (const auto& [e, kind] : kinds)
      if (const auto dim = boost::dynamic_pointer_cast<_2dAlignedDimension>(e); dim && dim->GetTextShift() != 0.0)
        back.push_back(dim->GetTextShift());
  }
  std::sort(drawn.begin(), drawn.end());
  std::sort(back.begin(), back.end());
  EXPECT_EQ(back, drawn);
}


TEST_F(DrawnSets, EveryDrawingOfACrowdedCoveredTankReads) {
  TankDesigner designer;
  Draw(designer, kHatchAndDoorProject, "crowded");
  ExpectReadable(designer, true);
}

TEST_F(DrawnSets, EveryDrawingWithPlansAtOneToFiftyReads) {
  TankDesigner designer;
  Draw(designer, tank::app::ExampleProject("buried-two-cell"), "fifty", 50);
  ExpectReadable(designer, true);
  EXPECT_NE(log.find("(1:50)"), std::string::npos) << log;
}

// With every result set asked for, the sets of a place stand one row each
// and the stacks of neighbouring places, the two sides of an interior edge
// among them, do not pile up on each other: the slab plans read whole; the
// wall plan, with a set on each face of every wall, reads wherever the pass
// did not name what it could not place.
TEST_F(DrawnSets, StackedResultSetsRead) {
  TankDesigner designer;
  Draw(designer, tank::app::ExampleProject("grid-3x2"), "results", 0, "number,thickness,moment,required,provided,crack");
  int plans = 0;
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!v) continue;
    std::vector<std::string> what;
    const int n = CountTextOverlaps(*v, g_ViewBoard, &what);
    RecordProperty(typeid(*v).name(), n);
    if (typeid(*v) == typeid(TopBoardReinView) || typeid(*v) == typeid(BottomBoardReinView)) {
      ++plans;
      EXPECT_EQ(n, 0) << typeid(*v).name() << ": " << ::testing::PrintToString(what);
    } else if (n > 0) {
      EXPECT_NE(log.find("could not be placed clear"), std::string::npos) << typeid(*v).name();
    }
  }
  EXPECT_EQ(plans, 2);
}

// The heights of the texts shown on the wall plan with its result labels.
std::set<long> WallPlanTextHeights(const TankDesigner& designer) {
  std::set<long> heights;
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!v || typeid(*v) != typeid(TankWallReinPlanView)) continue;
    EntityKindPairs kinds;
    v->ListEntityKinds(kinds);
    for (const auto& [e, kind] : kinds)
      if (const auto t = boost::dynamic_pointer_cast<_Text>(e); t && g_ViewBoard.IsEntityVisible(e) && !t->GetText().empty())
        heights.insert(std::lround(t->GetHeight()));
  }
  return heights;
}

// Texts keep their size on paper at every scale: the wall plan with its
// result labels at 1:50 shows the same text heights as at 1:100.
TEST_F(DrawnSets, WallPlanResultLabelsKeepTheirHeightAtEveryScale) {
  std::set<long> at[2];
  for (const int scale : {50, 100}) {
    g_ViewBoard.Reset();
    TankDesigner designer;
    const std::string name = "results-" + std::to_string(scale);
    tank::app::BuildNewTank(designer, tank::app::ReadProject(tank::app::ExampleProject("open-single-cell"), name), name);
    DetailingSettings& detailing = designer.GetSettings().GetDetailingSettings();
    DrawingEntry entry = detailing.GetDrawingEntry(kDrawingWallPlan);
    entry.scale = scale;
    detailing.SetDrawingEntry(kDrawingWallPlan, entry);
    ASSERT_TRUE(designer.Analyse());
    designer.DesignRein(nullptr);
    designer.SetReinDesigned(true);
    tank::app::DrawOptions options;
    options.design = name;
    options.results = "number,moment,required";
    std::ostringstream out, err;
    tank::app::HostStreams io{out, err};
    tank::app::DrawAndWriteSet(designer, options, Path(name), io);
    at[scale == 50 ? 0 : 1] = WallPlanTextHeights(designer);
  }
  EXPECT_FALSE(at[0].empty());
  EXPECT_EQ(at[0], at[1]);
}

std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two runs of the same design give the same DXF, byte for byte.
TEST_F(DrawnSets, TwoRunsWriteTheSameDrawings) {
  for (const char* out : {"a", "b"}) {
    const std::string command = std::string(TANKDESIGN_EXE) + " draw '" + TANK_SOURCE_DIR +
                                "/examples/open-single-cell.json' -o '" + Path(out) + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "a")) {
    if (entry.path().extension() != ".dxf") continue;
    ++files;
    EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(dir / "b" / entry.path().filename())) << entry.path().filename();
  }
  EXPECT_GT(files, 3);
}

}  // namespace
