// The wall plans read as a site engineer reads them: each face's labels in
// lanes beside it, in the order of their bars, and leaders that run over
// no other label.
#include "tests/label_reading.h"

using namespace label_reading;

namespace {

// What the leaders of a drawing run across besides labels: the bars of
// other groups (a leader's own bar is where it starts) and the lines of
// the dimensions (chains, range dimensions), counted per leader piece and
// line crossed.
struct LeaderCrossings {
  int bars = 0;
  int dimensionLines = 0;
};

LeaderCrossings CountLeaderCrossings(const TankView& view) {
  LeaderCrossings c;
  const double tol = 0.2 * std::max(1, GetDrawingUnit());
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  std::vector<Line> leaders, bars;
  std::vector<Seg> dims;
  for (const auto& [e, kind] : kinds) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const EntityPtr shape = g_ViewBoard.GetDrawnShape(e);
    if (!shape) continue;
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    if (const auto l = boost::dynamic_pointer_cast<_2dLine>(shape)) {
      const Seg seg{l->GetStartPoint(), l->GetEndPoint(), 0.0};
      if (kind == kKindReinFirstLeader || kind == kKindReinSecondLeader) leaders.push_back({owner.get(), seg});
      else if (kind == kKindReinLine) bars.push_back({owner.get(), seg});
    } else if (const auto p = boost::dynamic_pointer_cast<_2dPolyline>(shape); p && kind == kKindReinLine) {
      const auto& v = p->GetVertices();
      for (std::size_t i = 0; i + 1 < v.size(); ++i)
        bars.push_back({owner.get(), {{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, 0.0}});
    } else if (const auto d = boost::dynamic_pointer_cast<_2dAlignedDimension>(shape)) {
      const placement::DimensionShape s = placement::ShapeOf(*d, d->GetLinePoint(), g_ViewBoard);
      if (s.valid) dims.insert(dims.end(), {s.line, s.first, s.second});
    }
  }
  for (const Line& l : leaders) {
    for (const Line& b : bars)
      if (b.owner != l.owner && placement::SegsCross(l.seg, b.seg, tol)) ++c.bars;
    for (const Seg& s : dims)
      if (placement::SegsCross(l.seg, s, tol)) ++c.dimensionLines;
  }
  return c;
}

bool IsWallPlan(const TankView& view) { return dynamic_cast<const TankWallReinPlanView*>(&view) != nullptr; }

const TankView* WallPlanOf(const TankDesigner& designer) {
  const TankView* plan = nullptr;
  for (const TankViewPtr& v : designer.GetViews())
    if (v && IsWallPlan(*v)) plan = v.get();
  return plan;
}

// The box of every bar line a plan draws.
Box BarsExtent(const TankView& plan) {
  EntityKindPairs kinds;
  plan.ListEntityKinds(kinds);
  Box all{1e300, 1e300, -1e300, -1e300};
  for (const auto& [e, kind] : kinds)
    if (const auto p = e && kind == kKindReinLine ? boost::dynamic_pointer_cast<_2dPolyline>(g_ViewBoard.GetDrawnShape(e))
                                                  : nullptr)
      for (const _3dPoint& q : p->GetVertices()) {
        all.x0 = std::min(all.x0, q.x);
        all.y0 = std::min(all.y0, q.y);
        all.x1 = std::max(all.x1, q.x);
        all.y1 = std::max(all.y1, q.y);
      }
  return all;
}

}  // namespace

// The wall plans of the examples and of the crowded tanks: where the
// faces' labels fit a lane beside them (the examples at 1:50) they stand
// there, ordered as their bars, on leaders that cross no other label's
// text, bubble or leader, nor the title (a face too crowded for one lane,
// or whose lane lies across a dimension's extension lines, in lanes stepped
// out from it near the face, an outer face's own labels before those its
// wall's inner face sends beyond the chains).  Where fewer than half of a
// plan's labels find a clear place so (grid-3x3 at 1:100, whose cells of
// 4 m are too small for their faces' labels) the plan keeps the drawing's
// own places and the placement pass's.  Every bubble stands by its text (the
// target); the other figures are held at what the lanes reach, a ceiling
// per plan (labels more than 15 mm from their bar, leaders over another
// label's text or bubble or the title, pairs of leaders crossing), and a
// floor of the labels within 8 mm of their bars: a label its lane left
// past 8 mm (buried-two-cell's dot rows of mark 17 beside the section
// marks 5 and 6, 9 to 14 mm off) comes nearer where the place about it is
// free, each leg still from its bar or dot.  Prints per wall plan the reading figures
// and what the leaders cross besides (other bars, dimension lines).
TEST_F(LabelReading, WallPlanLabelsStandInLanesBesideTheirBars) {
  struct Held {
    int far15, overText, overLeader;  // ceilings
    int near8;                        // a floor
  };
  const std::map<std::string, Held> ceilings = {
      {"open-single-cell", {3, 0, 0, 14}},     {"open-single-cell-1to50", {3, 0, 0, 14}},
      {"buried-two-cell", {2, 0, 1, 34}},      {"buried-two-cell-1to50", {2, 0, 1, 34}},
      {"grid-3x2", {3, 0, 1, 77}},             {"grid-3x2-1to50", {3, 0, 1, 77}},
      {"hatch-and-door", {17, 5, 5, 34}},      {"two-cell-manhole", {1, 0, 0, 35}},
      {"grid-3x3", {120, 475, 1022, 16}},
  };
  for (const Case& c : ReadingCases()) {
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    int plans = 0;
    for (TankView* v : ViewsOf(designer, IsWallPlan)) {
      ++plans;
      const Reading r = Read(*v);
      const LeaderCrossings x = CountLeaderCrossings(*v);
      Print(c.name, {r});
      std::printf("%s | %s | leaders across other bars %d, across dimension lines %d\n", c.name.c_str(),
                  r.drawing.c_str(), x.bars, x.dimensionLines);
      EXPECT_EQ(r.bubbleApart, 0) << ::testing::PrintToString(r.faults);
      ASSERT_TRUE(ceilings.count(c.name));
      const Held& most = ceilings.at(c.name);
      EXPECT_LE(r.far15, most.far15) << ::testing::PrintToString(r.faults);
      EXPECT_LE(r.overText, most.overText) << ::testing::PrintToString(r.faults);
      EXPECT_LE(r.overLeader, most.overLeader) << ::testing::PrintToString(r.faults);
      EXPECT_GE(r.near8, most.near8) << r.drawing << ": " << r.near8 << " of " << r.labels << " within 8 mm";
    }
    EXPECT_EQ(plans, 1);
  }
}

// Beside the one lanes, the labels the stepped lanes leave without a place
// keep their own places, and the labels laid after them keep their label
// lines and leaders off those places.  On open-single-cell's wall plan the
// lines of the labels laid crossed the places of a corner bar label of
// mark 13 (beside the tank's left end, outside) and of a label of mark 11
// (below its left end), which the placement pass then took 23 to 29 mm
// off; they now stand beside their corners.  Held per mark at the labels
// left beyond the 15 mm a reader looks in.
TEST_F(LabelReading, WallPlanLabelsLeftWithoutALaneKeepTheirPlacesBesideTheirCorners) {
  struct Far {
    std::string mark;
    int most;
  };
  const std::vector<Far> marks{{"mark 13", 1}, {"mark 11", 0}};
  for (const Case& c : ReadingCases()) {
    if (c.name.rfind("open-single-cell", 0) != 0) continue;
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    int plans = 0;
    for (TankView* v : ViewsOf(designer, IsWallPlan)) {
      ++plans;
      const Reading r = Read(*v);
      for (const Far& m : marks) {
        const int far = static_cast<int>(std::count_if(r.faults.begin(), r.faults.end(), [&](const std::string& f) {
          return f.find(" mm from its bar") != std::string::npos && f.find("(" + m.mark + ")") != std::string::npos;
        }));
        EXPECT_LE(far, m.most) << m.mark << ": " << ::testing::PrintToString(r.faults);
      }
    }
    EXPECT_EQ(plans, 1);
  }
}

// A label the lanes laid far out from its face (the nearer lanes taken by
// the face's other labels and by the range dimensions' lines), or left far
// off, takes a place within the 15 mm a reader looks in where one is free,
// once every label stands: on open-single-cell the labels of mark 11 stood
// 16 and 24 mm off (one in the middle of the cell on a leader slanting to
// the corner), on hatch-and-door those of marks 11 and 13 stood 22 to 37 mm
// off, beyond the chains.  The leader it takes crosses no more bars than
// where it stood (led across the wall, a label reads as the bars of the
// face beyond).  Held per mark at the labels left beyond that reach, and
// per plan at a ceiling on the leaders across other bars.
TEST_F(LabelReading, WallPlanLabelsLaidFarOutSettleWithinAReadersReach) {
  struct Far {
    std::string tank, mark;
    int most;
  };
  const std::vector<Far> marks{{"open-single-cell", "mark 11", 0},
                               {"open-single-cell-1to50", "mark 11", 0},
                               {"hatch-and-door", "mark 11", 0},
                               {"hatch-and-door", "mark 13", 0}};
  const std::map<std::string, int> acrossBars = {
      {"open-single-cell", 45}, {"open-single-cell-1to50", 45}, {"hatch-and-door", 120}};
  for (const Case& c : ReadingCases()) {
    if (!acrossBars.count(c.name)) continue;
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    const TankView* plan = WallPlanOf(designer);
    ASSERT_NE(plan, nullptr);
    const Reading r = Read(*plan);
    for (const Far& m : marks) {
      if (m.tank != c.name) continue;
      const int far = static_cast<int>(std::count_if(r.faults.begin(), r.faults.end(), [&](const std::string& f) {
        return f.find(" mm from its bar") != std::string::npos && f.find("(" + m.mark + ")") != std::string::npos;
      }));
      EXPECT_LE(far, m.most) << m.mark << ": " << ::testing::PrintToString(r.faults);
    }
    EXPECT_LE(CountLeaderCrossings(*plan).bars, acrossBars.at(c.name));
  }
}

// On the examples' wall plans no leader runs over another bar label's text
// or bubble.  The last strip of an outer face beside a corner (the bottom
// face's right end on buried-two-cell and grid-3x2) has no room for the
// label of the face's outer bars once the corner bar's and the others'
// stand there; left to the placement pass, it took the nearest place the
// pass's first tries found, inside the cell 16 mm off, its leader struck
// through the text of the inner face's label there.  Its best place
// standing far off, it now looks on over every place for one whose
// leaders run over no text.
TEST_F(LabelReading, WallPlanLeadersRunOverNoOtherBarLabel) {
  const char* const kExamples[] = {"open-single-cell", "buried-two-cell", "grid-3x2"};
  for (const Case& c : ReadingCases()) {
    const bool example = std::any_of(std::begin(kExamples), std::end(kExamples),
                                     [&](const char* name) { return c.name.rfind(name, 0) == 0; });
    if (!example) continue;
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    const TankView* plan = WallPlanOf(designer);
    ASSERT_NE(plan, nullptr);
    std::vector<std::string> over;
    for (const std::string& f : Read(*plan).faults) {
      const std::size_t at = f.find("a leader crosses \"");
      if (at == std::string::npos) continue;
      const std::string name = f.substr(at + 18);
      // A bar label's text names its bars ("%%131..."), a bubble its mark.
      if (name.find("%%") != std::string::npos || name.rfind("mark ", 0) == 0) over.push_back(f);
    }
    EXPECT_TRUE(over.empty()) << ::testing::PrintToString(over);
  }
}

// The cells of a covered 3 x 3 grid of 4 m cells on its wall plan at 1:50:
// a face carries a dot row's label, its horizontal bars' and the corner
// bars' at either end, more than one lane beside it holds.  The corner
// bars' labels, whose leaders start at a bend and cannot slide, take their
// places at their corners before a dot row's label reaching along the face
// takes them, so that fewer labels stand far off on leaders slanting across
// the cell.  Held at a ceiling per figure (labels more than 15 mm from
// their bar, leaders over another label's text or bubble, pairs of leaders
// crossing).
TEST_F(LabelReading, GridCellsLayTheirCornerBarsLabelsAtTheirCorners) {
  TankDesigner& designer = DrawAfresh(kSlabPlanGrid3x3Project, "grid-3x3-1to50");
  if (HasFatalFailure()) return;
  int plans = 0;
  for (TankView* v : ViewsOf(designer, IsWallPlan)) {
    ++plans;
    const Reading r = Read(*v);
    Print("grid-3x3-1to50", {r});
    EXPECT_EQ(r.bubbleApart, 0) << ::testing::PrintToString(r.faults);
    EXPECT_LE(r.far15, 50) << ::testing::PrintToString(r.faults);
    EXPECT_LE(r.overText, 16) << ::testing::PrintToString(r.faults);
    EXPECT_LE(r.overLeader, 13) << ::testing::PrintToString(r.faults);
  }
  EXPECT_EQ(plans, 1);
}

namespace {

// A label of a wall plan as a reader follows it: its mark, where its
// leader starts on the bar, and the stretch its bubble and text take.
struct PlanLabel {
  int mark = 0;
  _2dPoint start;
  Box box{1e300, 1e300, -1e300, -1e300};
  _2dPoint bubble;
  std::vector<Seg> leader;  // its leader's pieces
};

std::vector<PlanLabel> PlanLabels(const TankView& view) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  std::map<const VekObject*, PlanLabel> byOwner;
  std::map<const VekObject*, std::vector<Seg>> leaders;
  for (const auto& [e, kind] : kinds) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const EntityPtr shape = g_ViewBoard.GetDrawnShape(e);
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    if (!shape || !owner) continue;
    PlanLabel& l = byOwner[owner.get()];
    const auto grow = [&](const Box& b) {
      l.box = {std::min(l.box.x0, b.x0), std::min(l.box.y0, b.y0), std::max(l.box.x1, b.x1), std::max(l.box.y1, b.y1)};
    };
    if (const auto m = boost::dynamic_pointer_cast<Ordinal>(shape); m && kind == kKindReinMark) {
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      l.mark = m->GetNumber();
      l.bubble = placement::ToBox(x).Centre();
      grow(placement::ToBox(x));
    } else if (const auto t = boost::dynamic_pointer_cast<_Text>(shape); t && kind == kKindReinText) {
      grow(placement::CadTextBox(*t));
    } else if (const auto s = boost::dynamic_pointer_cast<_2dLine>(shape);
               s && (kind == kKindReinFirstLeader || kind == kKindReinSecondLeader)) {
      leaders[owner.get()].push_back({s->GetStartPoint(), s->GetEndPoint(), 0.0});
    }
  }
  std::vector<PlanLabel> out;
  for (auto& [owner, l] : byOwner) {
    if (l.mark == 0 || !leaders.count(owner)) continue;
    // The leader's start on the bar: of the ends no other piece of its
    // leader shares, the one farthest from the bubble.
    const std::vector<Seg>& pieces = leaders[owner];
    l.leader = pieces;
    double far = -1.0;
    for (const Seg& s : pieces)
      for (const _2dPoint& q : {s.a, s.b}) {
        int shared = 0;
        for (const Seg& o : pieces)
          for (const _2dPoint& r : {o.a, o.b}) shared += (q - r).GetLength() < 1e-6 ? 1 : 0;
        if (shared > 1) continue;
        if (const double r = (q - l.bubble).GetLength(); r > far) {
          far = r;
          l.start = q;
        }
      }
    out.push_back(l);
  }
  return out;
}

// A wall plan read for its labels: the plan, the drawing unit, its labels
// and the extent of its bars.
struct WallPlanRead {
  const TankView* plan = nullptr;
  double u = 1.0;
  std::vector<PlanLabel> all;
  Box bars;
};

WallPlanRead ReadWallPlan(const TankDesigner& designer) {
  WallPlanRead w;
  w.plan = WallPlanOf(designer);
  w.u = std::max(1, GetDrawingUnit());
  if (w.plan) {
    w.all = PlanLabels(*w.plan);
    w.bars = BarsExtent(*w.plan);
  }
  return w;
}

}  // namespace

// The buried two-cell tank's wall plan at 1:50, worked by hand: the first
// cell's labels of the top wall's inner face (the wall's horizontal bar 18,
// its haunch bar 30 at the corner, its vertical bars 19 and the joint bar
// 31 by the partition) stand below the wall inside the cell, side by side,
// in the order their bars stand along the wall from the corner to the
// partition, each beside its bar.
TEST_F(LabelReading, AWallInnerFaceLabelsStandInTheOrderOfTheirBars) {
  TankDesigner& designer = DrawAfresh(AtFifty(tank::app::ExampleProject("buried-two-cell")), "buried-two-cell");
  if (HasFatalFailure()) return;
  const auto [plan, u, all, bars] = ReadWallPlan(designer);
  ASSERT_NE(plan, nullptr);
  ASSERT_FALSE(all.empty());
  // The top wall: the leaders starting near the plan's top, their labels
  // below their starts (inside the cell); the first cell: left of the
  // plan's middle.
  double top = -1e300, left = 1e300, right = -1e300;
  for (const PlanLabel& l : all) {
    top = std::max(top, l.start.y);
    left = std::min(left, l.start.x);
    right = std::max(right, l.start.x);
  }
  const double middle = 0.5 * (left + right);
  std::vector<PlanLabel> face;
  for (const PlanLabel& l : all)
    if (l.start.y > top - 40.0 * u && l.start.x < middle - 2.0 * u && l.box.x0 > left &&
        l.bubble.y < l.start.y)
      face.push_back(l);
  std::sort(face.begin(), face.end(), [](const PlanLabel& a, const PlanLabel& b) { return a.start.x < b.start.x; });
  std::vector<int> marks;
  for (const PlanLabel& l : face) marks.push_back(l.mark);
  EXPECT_EQ(marks, (std::vector<int>{30, 18, 19, 31}));
  for (std::size_t i = 0; i < face.size(); ++i) {
    const PlanLabel& l = face[i];
    // Below the wall, within the first cell, near the bar its leader
    // starts on.
    EXPECT_LT(l.box.y0, l.start.y) << "mark " << l.mark;
    EXPECT_LT(l.box.x1, middle) << "mark " << l.mark;
    const double dx = std::max({l.box.x0 - l.start.x, 0.0, l.start.x - l.box.x1});
    const double dy = std::max({l.box.y0 - l.start.y, 0.0, l.start.y - l.box.y1});
    EXPECT_LT(std::hypot(dx, dy), 15.0 * u) << "mark " << l.mark;
    if (i == 0) continue;
    // Side by side, left to right as their bars.
    EXPECT_LT(face[i - 1].box.x0, l.box.x0) << "mark " << face[i - 1].mark << " against mark " << l.mark;
    EXPECT_LT(face[i - 1].box.x1, l.box.x1) << "mark " << face[i - 1].mark << " against mark " << l.mark;
  }
}
// The buried two-cell tank's wall plan at 1:100, worked by
// hand: the cells are too small for their faces' labels, so the labels of
// the top wall's outer face (and those of its inner face the cells have no
// room for) stand beyond the dimension chains above the plan, in lanes
// stepped out from the chains, their leaders running from the wall's bars
// across the chains: every one wholly beyond the chains and within 60 mm of
// its bar, no text on another.
TEST_F(LabelReading, AnOuterFaceLabelsAtOneToAHundredStandBeyondTheChains) {
  TankDesigner& designer = DrawAfresh(tank::app::ExampleProject("buried-two-cell"), "buried-two-cell", "buried-two-cell", 100.0);
  if (HasFatalFailure()) return;
  const auto [plan, u, all, bars] = ReadWallPlan(designer);
  ASSERT_NE(plan, nullptr);
  ASSERT_FALSE(all.empty());
  // The top wall's outer bars: the bars' highest point; the chains above
  // the plan: the dimension lines above it, with their figures.
  EntityKindPairs kinds;
  plan->ListEntityKinds(kinds);
  const double top = bars.y1;
  double chains = -1e300;
  for (const auto& [e, kind] : kinds) {
    const auto d = e ? boost::dynamic_pointer_cast<_2dAlignedDimension>(g_ViewBoard.GetDrawnShape(e)) : nullptr;
    if (!d) continue;
    const placement::DimensionShape s = placement::ShapeOf(*d, d->GetLinePoint(), g_ViewBoard);
    if (s.valid && std::min(s.line.a.y, s.line.b.y) > top) chains = std::max({chains, s.line.a.y, s.text.y1});
  }
  ASSERT_GT(chains, top);
  std::vector<PlanLabel> face;
  for (const PlanLabel& l : all)
    if (l.start.y > top - 2.0 * u && l.bubble.y > chains) face.push_back(l);
  ASSERT_GE(face.size(), 6u);
  for (const PlanLabel& l : face) {
    SCOPED_TRACE("mark " + std::to_string(l.mark));
    EXPECT_GT(l.box.y0, chains);
    EXPECT_LT(l.box.y0 - l.start.y, 60.0 * u);
  }
  // No text or bubble on another.
  std::vector<std::string> what;
  EXPECT_EQ(CountTextOverlaps(*plan, g_ViewBoard, &what), 0) << ::testing::PrintToString(what);
}

// The covered 2 x 2 tank with a hatch and a door, worked by hand: its cells
// have no room for all their faces' labels, so each face's labels stand in
// lanes stepped out from it, and those of an outer wall's inner face that
// its cell has no room for stand beyond the dimension chains, on leaders
// across the strip between the wall and the chains.  That strip holds a
// label only here and there (the chains' extension lines and the dot rows'
// range lines cut it): the corner bars at the bottom wall's junction with
// the partition (mark 27) are labelled there, below the wall and above the
// first chain, within 15 mm of their bars, the label's leaders crossing no
// other label's; not beyond the chains behind the leaders of the inner
// face's labels.
TEST_F(LabelReading, AnOuterFaceLabelStandsBesideItsWallBeforeTheInnerFaceLabelsBeyondTheChains) {
  TankDesigner& designer = DrawAfresh(kHatchAndDoorProject, "hatch-and-door");
  if (HasFatalFailure()) return;
  const auto [plan, u, all, bars] = ReadWallPlan(designer);
  ASSERT_NE(plan, nullptr);
  ASSERT_FALSE(all.empty());
  // The tank by its bars' extents: the bottom wall's outer bars the lowest,
  // the partition across the middle.
  const double bottom = bars.y0, middle = 0.5 * (bars.x0 + bars.x1);
  // The first chain below the plan: the highest dimension line below it
  // (the dot rows' range dimensions aside).
  EntityKindPairs kinds;
  plan->ListEntityKinds(kinds);
  double chain = -1e300;
  for (const auto& [e, kind] : kinds) {
    const auto d = e ? boost::dynamic_pointer_cast<_2dAlignedDimension>(g_ViewBoard.GetDrawnShape(e)) : nullptr;
    if (!d || kind == kKindRangeDimension) continue;
    const placement::DimensionShape s = placement::ShapeOf(*d, d->GetLinePoint(), g_ViewBoard);
    if (s.valid && std::abs(s.line.a.y - s.line.b.y) < 1e-6 && s.line.a.y < bottom - 2.0 * u)
      chain = std::max(chain, s.line.a.y);
  }
  ASSERT_GT(chain, -1e300);
  std::vector<const PlanLabel*> junction;
  for (const PlanLabel& l : all)
    if (l.mark == 27 && l.start.y < bottom + 8.0 * u && std::abs(l.start.x - middle) < 8.0 * u) junction.push_back(&l);
  ASSERT_EQ(junction.size(), 1u);
  const PlanLabel& l = *junction.front();
  EXPECT_LT(l.box.y1, bottom);
  EXPECT_GT(l.box.y0, chain);
  EXPECT_LT(l.start.y - l.box.y0, 15.0 * u);
  for (const PlanLabel& o : all) {
    if (&o == &l) continue;
    for (const Seg& a : l.leader)
      for (const Seg& b : o.leader) EXPECT_FALSE(placement::SegsCross(a, b, 0.2 * u)) << "mark " << o.mark;
  }
}

// The covered 2 x 2 tank with a hatch and a door: each cell's four faces
// lay their labels in lanes stepped into the cell, the faces taken one
// after another, so that the labels of the faces laid first took the
// places by the corners and a later face's labels found no room in the
// cell: the corner bars' labels (mark 22, their leaders from the bend)
// and the labels of the bars where the partition meets a wall (mark 25)
// went 20 to 41 mm off, beyond the chains or deep into the cell.  The
// cells are laid again with those labels taken first (after their face's
// dot rows), and they stand beside their corners.  Held per mark at the
// labels left beyond the 15 mm a reader looks in.
TEST_F(LabelReading, WallPlanCellsLayFirstTheLabelsTheyHadNoRoomFor) {
  struct Far {
    std::string mark;
    int most;
  };
  const std::vector<Far> marks{{"mark 22", 0}, {"mark 25", 0}, {"mark 23", 3}};
  TankDesigner& designer = DrawAfresh(kHatchAndDoorProject, "hatch-and-door");
  if (HasFatalFailure()) return;
  const TankView* plan = WallPlanOf(designer);
  ASSERT_NE(plan, nullptr);
  const Reading r = Read(*plan);
  for (const Far& m : marks) {
    const int far = static_cast<int>(std::count_if(r.faults.begin(), r.faults.end(), [&](const std::string& f) {
      return f.find(" mm from its bar") != std::string::npos && f.find("(" + m.mark + ")") != std::string::npos;
    }));
    EXPECT_LE(far, m.most) << m.mark << ": " << ::testing::PrintToString(r.faults);
  }
}

// The covered 2 x 2 tank with a hatch and a door, worked by hand: the
// corner bars at the plan's bottom right corner (mark 27, leader from the
// corner) find no place between the bottom wall and its first chain, nor
// beside their corner in the first lane beyond the chains within the
// tank's length (the other labels of the bottom wall's outer face stand
// there).  They stand in that first lane all the same, reaching past the
// tank's end, where the corner beyond the chains holds no wall's labels,
// not lanes further out behind the other labels' leaders; their leader
// crosses no other label's.
TEST_F(LabelReading, ACornerLabelBeyondTheChainsKeepsTheFirstLanePastTheTanksEnd) {
  TankDesigner& designer = DrawAfresh(kHatchAndDoorProject, "hatch-and-door");
  if (HasFatalFailure()) return;
  const auto [plan, u, all, bars] = ReadWallPlan(designer);
  ASSERT_NE(plan, nullptr);
  // How far down the chains below the plan reach: their lines, extension
  // lines and figures (the dot rows' range dimensions aside).
  EntityKindPairs kinds;
  plan->ListEntityKinds(kinds);
  double lowest = 1e300;
  for (const auto& [e, kind] : kinds) {
    const auto d = e ? boost::dynamic_pointer_cast<_2dAlignedDimension>(g_ViewBoard.GetDrawnShape(e)) : nullptr;
    if (!d || kind == kKindRangeDimension) continue;
    const placement::DimensionShape s = placement::ShapeOf(*d, d->GetLinePoint(), g_ViewBoard);
    if (!s.valid || std::abs(s.line.a.y - s.line.b.y) > 1e-6 || s.line.a.y > bars.y0 - 2.0 * u) continue;
    lowest = std::min({lowest, s.line.a.y, s.first.a.y, s.first.b.y, s.second.a.y, s.second.b.y, s.text.y0});
  }
  ASSERT_LT(lowest, 1e300);
  std::vector<const PlanLabel*> corner;
  for (const PlanLabel& l : all)
    if (l.mark == 27 && l.start.y < bars.y0 + 8.0 * u && l.start.x > bars.x1 - 8.0 * u) corner.push_back(&l);
  ASSERT_EQ(corner.size(), 1u);
  const PlanLabel& l = *corner.front();
  // Beyond the chains, in the first lane: its top within a text height of
  // the chains' lowest point.
  EXPECT_LT(l.box.y1, lowest);
  EXPECT_GT(l.box.y1, lowest - 4.0 * u);
  for (const PlanLabel& o : all) {
    if (&o == &l) continue;
    for (const Seg& a : l.leader)
      for (const Seg& b : o.leader) EXPECT_FALSE(placement::SegsCross(a, b, 0.2 * u)) << "mark " << o.mark;
  }
}

// The two-cell tank with a manhole at 1:100, worked by hand: the haunch
// bars at the first cell's two corners by its outer end wall (mark 31, the
// bars across the corners) are labelled inside that cell, where their bars
// are, not beyond the dimension chains: the cell holds its own faces'
// labels once they are laid before the outer faces' labels beyond the
// chains.  Neither leader crosses another label's leader; no text or
// bubble of the plan stands on another.
TEST_F(LabelReading, AHaunchLabelAtOneToAHundredStandsInItsCell) {
  TankDesigner& designer = DrawAfresh(kTwoCellManholeProject, "two-cell-manhole", "two-cell-manhole", 100.0);
  if (HasFatalFailure()) return;
  const auto [plan, u, all, bars] = ReadWallPlan(designer);
  ASSERT_NE(plan, nullptr);
  ASSERT_FALSE(all.empty());
  // The tank by its bars' extents; the first cell left of its middle.
  const double left = bars.x0, right = bars.x1, bottom = bars.y0, top = bars.y1;
  const double middle = 0.5 * (left + right);
  std::vector<const PlanLabel*> haunches;
  for (const PlanLabel& l : all)
    if (l.mark == 31 && l.start.x < left + 10.0 * u) haunches.push_back(&l);
  ASSERT_EQ(haunches.size(), 2u);
  for (const PlanLabel* h : haunches) {
    SCOPED_TRACE("haunch label at " + std::to_string(std::lround(h->start.y / u)));
    EXPECT_GT(h->box.x0, left);
    EXPECT_LT(h->box.x1, middle);
    EXPECT_GT(h->box.y0, bottom);
    EXPECT_LT(h->box.y1, top);
    for (const PlanLabel& o : all) {
      if (&o == h) continue;
      for (const Seg& a : h->leader)
        for (const Seg& b : o.leader) EXPECT_FALSE(placement::SegsCross(a, b, 0.2 * u)) << "mark " << o.mark;
    }
  }
  // No text or bubble on another.
  std::vector<std::string> what;
  EXPECT_EQ(CountTextOverlaps(*plan, g_ViewBoard, &what), 0) << ::testing::PrintToString(what);
}

// The same reading on the wall plans: a label's leader comes to the end of
// its label line away from the bubble, the text standing on the line
// beside it.  A label come to stand with its text towards its bar (an
// inner face's label taken out past the wall's outer face, or laid on the
// far side of its bar) has its leader struck through its own text to the
// far end of the line.  open-single-cell's two corner bar labels of mark
// 11 beside the tank's left end had so: the stepped lanes had laid clear
// labels, slid along their face again afterwards and so onto each other's
// lines, and the labels that left their place took one clear but for
// their leaders.  Held per plan at what the plans reach (none but on the
// crowded 3 × 3 grid at 1:100), so that no plan gains one.
TEST_F(LabelReading, WallPlanLeadersRunThroughNoOwnLabelBeyondTheirCeiling) {
  const std::map<std::string, int> ceilings = {
      {"open-single-cell", 0}, {"open-single-cell-1to50", 0}, {"buried-two-cell", 0}, {"buried-two-cell-1to50", 0},
      {"grid-3x2", 0},         {"grid-3x2-1to50", 0},         {"hatch-and-door", 0},  {"two-cell-manhole", 0},
      {"grid-3x3", 8},
  };
  for (const Case& c : ReadingCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ceilings.count(c.name));
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    int plans = 0;
    for (TankView* v : ViewsOf(designer, IsWallPlan)) {
      ++plans;
      const Reading r = Read(*v);
      std::vector<std::string> own;
      for (const std::string& f : r.faults)
        if (f.find("through its own label") != std::string::npos) own.push_back(f);
      EXPECT_EQ(r.overOwn, static_cast<int>(own.size()));
      EXPECT_LE(r.overOwn, ceilings.at(c.name)) << ::testing::PrintToString(own);
    }
    EXPECT_EQ(plans, 1);
  }
}
