// The sections read as a site engineer reads them: each face's labels
// within reach of their bars, leaders that cross no other, and range
// dimensions clear of the bars.
#include <functional>

#include "tests/label_reading.h"

using namespace label_reading;

// Pairs of labels, by section and mark, whose leaders must cross no more.
struct PartedPair {
  std::string section, markA, markB;
};
struct PartedTank {
  std::string name, project;
  std::vector<PartedPair> parted;
};
// The readings of a tank's sections, the tank drawn afresh.
using ReadSections = std::function<std::vector<Reading>(const std::string& project, const std::string& name)>;

// Draws each tank and expects no crossing of the named pairs' leaders on
// the named sections (either mark first).
void ExpectLeadersParted(const std::vector<PartedTank>& tanks, const ReadSections& read) {
  for (const PartedTank& t : tanks) {
    SCOPED_TRACE(t.name);
    const std::vector<Reading> readings = read(t.project, t.name);
    if (::testing::Test::HasFatalFailure()) return;
    std::vector<std::string> faults, sections;
    for (const Reading& r : readings) {
      sections.push_back(r.drawing);
      faults.insert(faults.end(), r.faults.begin(), r.faults.end());
    }
    for (const PartedPair& p : t.parted) {
      SCOPED_TRACE(p.section);
      const std::string drawing = p.section + " 剖面配筋图";
      ASSERT_NE(std::find(sections.begin(), sections.end(), drawing), sections.end());
      for (const auto& [a, b] : {std::pair{p.markA, p.markB}, std::pair{p.markB, p.markA}}) {
        const std::string crossing = drawing + ": the leaders of " + a + " and " + b + " cross";
        EXPECT_EQ(std::count(faults.begin(), faults.end(), crossing), 0) << crossing;
      }
    }
  }
}


// On every section the labels of a face stand in lanes beside it, in the
// order of their bars: every bubble within 6 mm of its text, and over the
// sections of each tank no more labels far from their bars, leaders over
// another label's text or the title, and leaders crossing than the lanes
// reach today.  The ceilings are what the lanes reach, not the targets
// (none far, none crossing): a face too short for its labels, with the
// dimension chains close outside it, still sends some labels down long
// leaders; so do the labels of every drawn group (a slab cut at a break
// line, a zone in pieces), which crowd the sections of a 3 × 3 grid at
// 1:100 most.
// A level section label with no level place within the 15 mm a reader
// looks in (a slab bar's label by a wall, the cell between the wall's
// upright labels and the dimension chains too narrow for a level label)
// stands upright in that strip, as the wall's labels stand, its leader
// from the bar meeting the end of its line away from its bubble.
// Open-single-cell's bottom slab bar (mark 2 on 1-1, mark 1 on 3-3) stood
// 21 mm off beyond the right-hand chains, its leg run back past its own
// bubble; the bottom slab labels of the other tanks stood 19 to 36 mm off
// past the chains or below the title.
TEST_F(LabelReading, SectionLevelLabelWithNoRoomNearStandsUprightBesideTheWall) {
  struct Upright {
    std::string tank, section, mark;
  };
  const std::vector<Upright> cases{{"open-single-cell", "1-1 ", "mark 2"},
                                   {"open-single-cell", "3-3 ", "mark 1"},
                                   {"open-single-cell-1to50", "1-1 ", "mark 2"},
                                   {"open-single-cell-1to50", "3-3 ", "mark 1"},
                                   {"buried-two-cell", "6-6 ", "mark 10"},
                                   {"hatch-and-door", "8-8 ", "mark 1"},
                                   {"hatch-and-door", "8-8 ", "mark 7"},
                                   {"two-cell-manhole", "5-5 ", "mark 11"},
                                   {"grid-3x3", "7-7 ", "mark 8"}};
  ReadSectionRows(cases, [](const Upright& n, const Reading& r) {
    EXPECT_EQ(r.overOwn, 0) << ::testing::PrintToString(r.faults);
    for (const std::string& fault : r.faults) {
      if (fault.find(" mm from its bar") != std::string::npos) {
        EXPECT_EQ(fault.find("(" + n.mark + ")"), std::string::npos) << fault;
      }
      EXPECT_EQ(fault.find("by its own bubble (" + n.mark + ")"), std::string::npos) << fault;
      EXPECT_EQ(fault.find("the leaders of " + n.mark + " "), std::string::npos) << fault;
      EXPECT_EQ(fault.find(" and " + n.mark + " cross"), std::string::npos) << fault;
    }
  });
}

TEST_F(LabelReading, SectionLabelsStandInLanesBesideTheirBars) {
  struct Ceiling {
    std::string tank;
    int far15, overText, overLeader;
  };
  // Labels more than 15 mm from their bar, leaders over another label's
  // text or the title, pairs of leaders crossing: over all sections.
  const std::vector<Ceiling> ceilings{
      {"open-single-cell", 0, 2, 2},           {"open-single-cell-1to50", 0, 2, 2},
      {"buried-two-cell", 3, 6, 10},           {"buried-two-cell-1to50", 3, 6, 10},
      {"grid-3x2", 5, 4, 4},                   {"grid-3x2-1to50", 5, 4, 4},
      {"hatch-and-door", 6, 9, 15},            {"two-cell-manhole", 1, 5, 10},
      {"grid-3x3", 123, 96, 228}};
  for (const Case& c : ReadingCases()) {
    SCOPED_TRACE(c.name);
    const auto ceiling = std::find_if(ceilings.begin(), ceilings.end(), [&](const Ceiling& x) { return x.tank == c.name; });
    ASSERT_NE(ceiling, ceilings.end());
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    const std::vector<Reading> all = ReadAll(designer, IsSection);
    Print(c.name, all);
    int far15 = 0, overText = 0, overLeader = 0, labels = 0;
    std::vector<std::string> faults;
    for (const Reading& r : all) {
      labels += r.labels;
      far15 += r.far15;
      overText += r.overText;
      overLeader += r.overLeader;
      EXPECT_EQ(r.bubbleApart, 0) << ::testing::PrintToString(r.faults);
      faults.insert(faults.end(), r.faults.begin(), r.faults.end());
    }
    EXPECT_GT(labels, 0);
    EXPECT_LE(far15, ceiling->far15) << ::testing::PrintToString(faults);
    EXPECT_LE(overText, ceiling->overText) << ::testing::PrintToString(faults);
    EXPECT_LE(overLeader, ceiling->overLeader) << ::testing::PrintToString(faults);
  }
}

// A label whose leader crosses another's, with no clear place within a
// leader's reach of where it stands, looks further out for one: on the
// grid tank's sections through the middle wall the corner bars' label
// (mark 26) at the top slab stood with its leader across the leader of the
// top slab's bottom face label (mark 2); it now stands beside the corner,
// its leader running straight down to the bars.
TEST_F(LabelReading, SectionLabelLedOffAnotherLeaderBeyondLeaderReach) {
  struct Parted {
    std::string section, markA, markB;
  };
  const std::vector<Parted> parted{{"11-11", "mark 26", "mark 2"},
                                   {"12-12", "mark 26", "mark 2"},
                                   {"15-15", "mark 26", "mark 2"},
                                   {"16-16", "mark 26", "mark 2"}};
  TankDesigner& designer = DrawAfresh(tank::app::ExampleProject("grid-3x2"), "grid-3x2");
  if (HasFatalFailure()) return;
  std::vector<std::string> faults;
  for (const Reading& r : ReadAll(designer, IsSection)) faults.insert(faults.end(), r.faults.begin(), r.faults.end());
  ASSERT_FALSE(faults.empty());
  for (const Parted& p : parted) {
    SCOPED_TRACE(p.section);
    for (const auto& [a, b] : {std::pair{p.markA, p.markB}, std::pair{p.markB, p.markA}}) {
      const std::string crossing = p.section + " 剖面配筋图: the leaders of " + a + " and " + b + " cross";
      EXPECT_EQ(std::count(faults.begin(), faults.end(), crossing), 0) << crossing;
    }
  }
}

// A label whose leg runs over another label's bubble moves a step or two
// where its leg passes clear of the bubble's circle, though still across a
// corner of the box about it, and no farther from its bar than the reach
// it stood in.  On grid-3x2's sections the bottom slab's lower face label
// (mark 4; mark 7 on 12-12 and 16-16) stood in its lane with its leg down
// across the top of the next label's bubble (mark 5): every place a step
// or two along the lane had its leg across that bubble's box, and the
// label stayed.
TEST_F(LabelReading, SectionLegLedOffANeighboursBubbleByItsCircle) {
  struct Crossed {
    std::string tank, section, mark;
  };
  std::vector<Crossed> cases;
  for (const std::string tank : {"grid-3x2", "grid-3x2-1to50"})
    for (const std::string section : {"2-2 ", "5-5 ", "8-8 ", "11-11 ", "12-12 ", "15-15 ", "16-16 "})
      cases.push_back({tank, section, "mark 5"});
  ReadSectionRows(cases, [](const Crossed& n, const Reading& r) {
    for (const std::string& fault : r.faults)
      EXPECT_EQ(fault.find("a leader crosses \"" + n.mark + "\""), std::string::npos) << fault;
    EXPECT_EQ(r.far15, 0) << ::testing::PrintToString(r.faults);
  });
}

// Two labels whose leaders cross change places; where the places
// exchanged are not clear (a label hung the other way, its bubble at the
// end of its line the other's leader reaches, lies on a text or a line
// there), each label line takes the middle of the other's, or a place a
// few steps about it.  On the two-cell tank's 7-7 the haunch label (mark
// 34) stood below the bottom slab, its leader across the bottom slab's
// label (mark 16) and its text; on the 3 × 3 grid's sections through a
// middle wall the top slab's label and a wall's label crossed each other's
// leaders; on open-single-cell's 1-1 and 3-3 the wall's inner face label
// (mark 12) led down across the bottom slab's label.  Once every label
// stands, two labels whose leaders still cross are weighed together: each
// staying, mirrored along its line, a few steps about its place or at the
// other's.  The top slab's two face labels (mark 1) of grid-3x2's and
// hatch-and-door's sections through an outer wall, the lower one's line
// across the upper one's leader, and the bottom slab's labels of
// buried-two-cell and two-cell-manhole were so.  Their leaders now cross
// no more.
TEST_F(LabelReading, SectionLabelsHungTheOtherWayChangePlacesOffEachOthersLeaders) {
  const std::vector<PartedTank> tanks{
      {"two-cell-manhole",
       kTwoCellManholeProject,
       {{"7-7", "mark 34", "mark 16"}, {"1-1", "mark 4", "mark 2"}, {"3-3", "mark 8", "mark 2"}}},
      {"grid-3x2",
       tank::app::ExampleProject("grid-3x2"),
       {{"1-1", "mark 1", "mark 1"},
        {"4-4", "mark 1", "mark 1"},
        {"7-7", "mark 1", "mark 1"},
        {"10-10", "mark 1", "mark 1"},
        {"14-14", "mark 1", "mark 1"}}},
      {"hatch-and-door",
       kHatchAndDoorProject,
       {{"1-1", "mark 1", "mark 1"}, {"5-5", "mark 26", "mark 10"}, {"12-12", "mark 24", "mark 10"}}},
      {"buried-two-cell",
       tank::app::ExampleProject("buried-two-cell"),
       {{"5-5", "mark 1", "mark 3"}}},
      {"open-single-cell",
       tank::app::ExampleProject("open-single-cell"),
       {{"1-1", "mark 12", "mark 4"}, {"3-3", "mark 12", "mark 3"}}},
      {"grid-3x3",
       kGrid3x3Project,
       {{"12-12", "mark 15", "mark 22"},
        {"16-16", "mark 15", "mark 14"},
        {"16-16", "mark 16", "mark 14"},
        {"20-20", "mark 15", "mark 20"},
        {"20-20", "mark 16", "mark 20"}}}};
  ExpectLeadersParted(tanks, [&](const std::string& project, const std::string& name) { return SectionsAfresh(project, name); });
}

// Two labels led from about one corner (a haunch or corner bar and a
// slab's or wall's face bar) whose leaders cross, where no other place
// parts them, part with each label standing where it stands: one leader
// starts further along its bar, clear of the other's and a little apart
// from every leader.  On hatch-and-door's 2-2 the corner label (mark 26)
// crossed the bottom slab's label (mark 7); on two-cell-manhole's 5-5 the
// haunch label (mark 34) the wall's (mark 11); on the 3 × 3 grid's 2-2
// and 7-7 the slab's labels the corner bars' (mark 29).
TEST_F(LabelReading, SectionLeadersFromOneCornerPartAlongTheirBars) {
  const std::vector<PartedTank> tanks{{"hatch-and-door", kHatchAndDoorProject, {{"2-2", "mark 26", "mark 7"}}},
                                {"two-cell-manhole", kTwoCellManholeProject, {{"5-5", "mark 34", "mark 11"}}},
                                {"grid-3x3",
                                 kGrid3x3Project,
                                 {{"2-2", "mark 2", "mark 29"}, {"7-7", "mark 4", "mark 29"}}}};
  ExpectLeadersParted(tanks, [&](const std::string& project, const std::string& name) { return SectionsAfresh(project, name); });
}

// A single label whose leader ran into the fan of a neighbouring dot row's
// label (its leg from the face's vertical bar up across the row's legs to
// the top of its label line, the row's lowest leg over its text) takes the
// nearest place within the reach it stood in where its leader crosses
// nothing, the label in its way (the bottom slab's, below it) giving way
// to a clear place as near its own bar; the rows stay.  On buried-two-cell
// the wall's inner bar (mark 19) crossed the inner dot row's fan, on
// two-cell-manhole mark 20 so; on the 3 × 3 grid a middle wall's face bar
// (marks 13 and 15) the row beside it.
TEST_F(LabelReading, SectionLabelCrossingARowsFanStandsClearOfIt) {
  const std::vector<PartedTank> tanks{
      {"buried-two-cell",
       tank::app::ExampleProject("buried-two-cell"),
       {{"2-2", "mark 19", "mark 18"}, {"4-4", "mark 19", "mark 27"}, {"7-7", "mark 19", "mark 28"}}},
      {"two-cell-manhole", kTwoCellManholeProject, {{"2-2", "mark 20", "mark 19"}, {"4-4", "mark 20", "mark 27"}}},
      {"grid-3x3",
       kGrid3x3Project,
       {{"1-1", "mark 15", "mark 14"},
        {"4-4", "mark 13", "mark 12"},
        {"12-12", "mark 13", "mark 21"},
        {"17-17", "mark 15", "mark 20"}}}};
  ExpectLeadersParted(tanks, [&](const std::string& project, const std::string& name) { return SectionsAfresh(project, name); });
}

// Two labels led from about the bottom corner of a wall on a slab (the
// haunch bar's and the slab's bottom face bar's), the face label in the
// lane beyond the corner label's: weighed together, either may stand
// straight out from its bar, its leg square to its line.  On
// hatch-and-door's 7-7 and 10-10 the bottom face label (mark 8) stood in
// the lane beyond the haunch label (mark 24), its leg slanting from its
// bar back across the other's leader to the far end of its line, past its
// own bubble.  It now stands mirrored straight out below its bar, the
// haunch label led from the haunch bar's end beyond that leg, its text
// hung below its line off the slab's end: the two leaders keep the order
// of their bars and cross no more, each label within a reader's reach.
TEST_F(LabelReading, SectionCornerLabelsStandStraightOutInTheirLanes) {
  struct Corner {
    std::string tank, section, mark, other;
  };
  const std::vector<Corner> cases{{"hatch-and-door", "7-7 ", "mark 8", "mark 24"},
                                  {"hatch-and-door", "10-10 ", "mark 8", "mark 24"}};
  ReadSectionRows(cases, [](const Corner& n, const Reading& r) {
    for (const std::string& fault : r.faults) {
      for (const auto& [a, b] : {std::pair{n.mark, n.other}, std::pair{n.other, n.mark}})
        EXPECT_EQ(fault.find("the leaders of " + a + " and " + b + " cross"), std::string::npos) << fault;
      EXPECT_EQ(fault.find("own bubble (" + n.mark + ")"), std::string::npos) << fault;
    }
    int labels = 0;
    for (const auto& [mark, reach] : r.reaches)
      if (mark == n.mark || mark == n.other) {
        ++labels;
        EXPECT_LE(reach, 15.0) << mark;
      }
    EXPECT_GE(labels, 2);
  });
}

// A wall's two faces with the same bars carry labels of one mark, moved
// as a pair mirrored about the wall.  Where the only place beside a face
// has its leader over the range figure of the face's dot row (standing
// level with the middle of the bars, where the leaders start), the pair
// is not taken round the dimension chains together; nor where the faces,
// laid out again to leave a dot row's label its room, would leave neither
// label a slot (hatch-and-door's 5-5: the middle wall's face bars, mark
// 12, whose labels stood 54 and 59 mm off past the right cell, on leaders
// across it and the labels there).  Of the labels of one mark in a
// section, at most one stands more than 15 mm from its bar; the labels of
// each named mark stand within that reach, their leaders crossing none.
TEST_F(LabelReading, SectionPairOfOneMarkIsNotTakenFarTogether) {
  struct Tank {
    std::string name, project;
    std::vector<std::pair<std::string, std::string>> near;  // section, mark
  };
  const std::vector<Tank> tanks{{"open-single-cell", tank::app::ExampleProject("open-single-cell"), {}},
                                {"hatch-and-door", kHatchAndDoorProject, {{"5-5 ", "mark 12"}}}};
  for (const Tank& t : tanks) {
    SCOPED_TRACE(t.name);
    TankDesigner& designer = DrawAfresh(t.project, t.name);
    if (HasFatalFailure()) return;
    int sections = 0;
    std::size_t named = 0;
    for (TankView* v : ViewsOf(designer, IsSection)) {
      ++sections;
      const Reading r = Read(*v);
      std::map<std::string, int> far;
      for (const std::string& fault : r.faults) {
        const std::size_t at = fault.find(" (mark ");
        if (at == std::string::npos || fault.find(" mm from its bar") == std::string::npos) continue;
        ++far[fault.substr(at + 2, fault.find(')', at) - at - 2)];
      }
      for (const auto& [mark, count] : far)
        EXPECT_LE(count, 1) << r.drawing << ": " << mark << " " << ::testing::PrintToString(r.faults);
      for (const auto& [section, mark] : t.near) {
        if (r.drawing.rfind(section, 0) != 0) continue;
        ++named;
        int labels = 0;
        for (const auto& [of, reach] : r.reaches)
          if (of == mark) {
            ++labels;
            EXPECT_LE(reach, 15.0) << r.drawing << ": " << mark;
          }
        EXPECT_EQ(labels, 2) << r.drawing << ": " << mark;
        for (const std::string& fault : r.faults) {
          EXPECT_EQ(fault.find("the leaders of " + mark + " "), std::string::npos) << fault;
          EXPECT_EQ(fault.find(" and " + mark + " cross"), std::string::npos) << fault;
        }
      }
    }
    EXPECT_GT(sections, 0);
    EXPECT_EQ(named, t.near.size());
  }
}

// A label whose first places near its bar lie on the texts and bars of a
// crowded stretch (the labels of the wall faces, the dimension chains) used
// up its tries there and stood where the first clear place lay, far off
// with its leader across others.  It goes on looking within the reach a
// reader looks in: on buried-two-cell's section 6-6 the label of mark 5
// stands at the edge of the 15 mm of its bar (not 23 mm off), its leader
// crossing no other.
TEST_F(LabelReading, SectionLabelPastACrowdedStretchStandsWithinReach) {
  TankDesigner& designer = DrawAfresh(tank::app::ExampleProject("buried-two-cell"), "buried-two-cell");
  if (HasFatalFailure()) return;
  bool found = false;
  for (TankView* v : ViewsOf(designer, IsSection)) {
    const Reading r = Read(*v);
    if (r.drawing.rfind("6-6 ", 0) != 0) continue;
    found = true;
    for (const std::string& fault : r.faults) {
      const std::size_t stands = fault.find("(mark 5) at ");
      if (stands != std::string::npos && fault.find(" mm from its bar") != std::string::npos) {
        const std::size_t at = fault.find(" stands ", stands);
        ASSERT_NE(at, std::string::npos) << fault;
        EXPECT_LT(std::stod(fault.substr(at + 8)), 16.0) << fault;
      }
      EXPECT_EQ(fault.find("the leaders of mark 5 "), std::string::npos) << fault;
      EXPECT_EQ(fault.find(" and mark 5 cross"), std::string::npos) << fault;
    }
  }
  EXPECT_TRUE(found);
}

// A face whose nearer lanes are taken lays a label in a lane further out,
// its leader running past the labels of those lanes; the slot standing
// clear, the places by its bar where the view drew it were never weighed.
// The label keeps such a slot only where no place nearer its bar is clear,
// its leaders crossing nothing: on the sections of the tank with a hatch
// and a door the label of mark 14 so laid crossed the leaders of the
// labels beside it and ran over the text of another; it now stands by its
// bar, crossing none.
TEST_F(LabelReading, SectionLabelLaidFarOutTakesAClearPlaceNearItsBar) {
  TankDesigner& designer = DrawAfresh(kHatchAndDoorProject, "hatch-and-door");
  if (HasFatalFailure()) return;
  const std::vector<std::string> sections{"3-3 ", "6-6 ", "9-9 ", "12-12 "};
  int found = 0;
  for (TankView* v : ViewsOf(designer, IsSection)) {
    const Reading r = Read(*v);
    if (std::none_of(sections.begin(), sections.end(), [&](const std::string& s) { return r.drawing.rfind(s, 0) == 0; }))
      continue;
    ++found;
    for (const std::string& fault : r.faults) {
      EXPECT_EQ(fault.find("the leaders of mark 14 "), std::string::npos) << r.drawing << ": " << fault;
      EXPECT_EQ(fault.find(" and mark 14 cross"), std::string::npos) << r.drawing << ": " << fault;
      EXPECT_EQ(fault.find("a leader crosses \"%%13110@120\""), std::string::npos) << r.drawing << ": " << fault;
    }
  }
  EXPECT_EQ(found, static_cast<int>(sections.size()));
}

// A label is read along its leader: the leader comes to the end of the
// label line away from the bubble and the text stands on the line beside
// it.  A section's label moved nearer its bar once every label stands, its
// leader drawn anew from the bar, may come to lie past the bar's side, its
// leader then striking through its own text to the far end of its line
// (open-single-cell's section 1-1, mark 2).  So may a label placed in its
// turn where its leader comes to its line from the side its text hangs on
// (turned aside, or across its bar): there its text hangs on the other
// side of its line, where nothing lies on it (grid-3x3's sections 4-4,
// 8-8, 12-12, 16-16, 20-20 and 24-24, mark 25 below the bottom slab).  On
// the sections of every tank read, no leader runs through its own label's
// text; on the crowded tanks, where the other side of a few labels' lines
// is taken too, no more than the few of them.
TEST_F(LabelReading, NoSectionLeaderRunsThroughItsOwnLabel) {
  const std::map<std::string, int> crowded{{"hatch-and-door", 2}, {"grid-3x3", 6}};
  for (const Case& c : ReadingCases()) {
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    int sections = 0, through = 0;
    std::vector<std::string> faults;
    for (TankView* v : ViewsOf(designer, IsSection)) {
      ++sections;
      const Reading r = Read(*v);
      through += r.overOwn;
      for (const std::string& f : r.faults)
        if (f.find("through its own label") != std::string::npos) faults.push_back(f);
    }
    EXPECT_GT(sections, 0);
    const auto most = crowded.find(c.name);
    EXPECT_LE(through, most == crowded.end() ? 0 : most->second) << ::testing::PrintToString(faults);
  }
}

// Beside a section's crowded rows (a wall's face lanes, the dimension
// chains and level marks close outside a narrow section) the places a
// label tries first mostly lie on texts and bars.  Counted as tries, they
// used them up before the room across the bar or turned aside was reached,
// and the labels of the bottom slab's bars went out past the chains on
// long leaders.  On buried-two-cell's sections 1-1 and 3-3 those labels
// now stand within the 15 mm a reader looks in.
TEST_F(LabelReading, SectionLabelsBesideCrowdedRowsStandWithinReach) {
  TankDesigner& designer = DrawAfresh(tank::app::ExampleProject("buried-two-cell"), "buried-two-cell");
  if (HasFatalFailure()) return;
  struct Near {
    std::string section;
    std::vector<std::string> marks;
  };
  const std::vector<Near> cases{{"1-1 ", {"mark 20", "mark 32"}}, {"3-3 ", {"mark 20", "mark 32"}}};
  for (const Near& c : cases) {
    SCOPED_TRACE(c.section);
    bool found = false;
    for (TankView* v : ViewsOf(designer, IsSection)) {
      const Reading r = Read(*v);
      if (r.drawing.rfind(c.section, 0) != 0) continue;
      found = true;
      for (const std::string& fault : r.faults) {
        if (fault.find(" mm from its bar") == std::string::npos) continue;
        for (const std::string& mark : c.marks) EXPECT_EQ(fault.find("(" + mark + ")"), std::string::npos) << fault;
      }
    }
    EXPECT_TRUE(found);
  }
}

// A section's label left beyond the 15 mm a reader looks in, every place
// nearer its bar refused for a leader across a dimension line or for a
// label standing there or for a leader a little longer, takes the nearest
// place within that reach whose leaders run over no text or title and
// cross no other label's leader nor more dimension lines than where it
// stood; a label standing in its way gives way to a clear place as near its
// own bar.  The labels of the table stood 16 to 25 mm off (open-single-cell's
// mark 6 beyond the dimension chains, its leader across the labels of the
// wall's face) and now stand within reach.
TEST_F(LabelReading, SectionLabelLeftFarTakesANearerPlaceAcrossADimensionLine) {
  struct Near {
    std::string tank, section, mark;
  };
  const std::vector<Near> cases{{"open-single-cell", "2-2 ", "mark 6"},
                                {"open-single-cell-1to50", "2-2 ", "mark 6"},
                                {"buried-two-cell", "6-6 ", "mark 29"},
                                {"buried-two-cell-1to50", "6-6 ", "mark 29"},
                                {"hatch-and-door", "1-1 ", "mark 14"},
                                {"hatch-and-door", "4-4 ", "mark 14"},
                                {"hatch-and-door", "8-8 ", "mark 11"},
                                {"hatch-and-door", "3-3 ", "mark 10"},
                                {"hatch-and-door", "6-6 ", "mark 10"},
                                {"hatch-and-door", "9-9 ", "mark 10"},
                                {"two-cell-manhole", "6-6 ", "mark 29"}};
  ReadSectionRows(cases, [](const Near& n, const Reading& r) {
    for (const std::string& fault : r.faults) {
      if (fault.find(" mm from its bar") == std::string::npos) continue;
      EXPECT_EQ(fault.find("(" + n.mark + ")"), std::string::npos) << fault;
    }
  });
}

// A section's label still beyond the 15 mm a reader looks in, every place
// about where it was drawn and where it stands refused (on a text, a bar,
// the concrete's outline, its leader over the labels about its bar), takes
// the nearest place within that reach on a finer grid, its leader drawn
// from another point of the line its bar lies along where the way from the
// point it was drawn from runs over a text.  The labels of the table stood
// 19 to 32 mm off (grid-3x2's slab labels beyond the dimension chains,
// their leaders across the chains) and now stand within reach, their
// leaders through no text of their own and across no other leader.  A
// label led to bars lapped along one line, with no place within reach of
// every one of them, takes the nearest within reach of one (grid-3x3's
// bottom slab label, mark 6, stood 19 mm off past the level marks and now
// stands below the slab).  A label of a wall's inner face led across the
// wall to the outer face's side, the places by its own face taken when it
// looked, looks again once the labels about it have come nearer their
// bars: open-single-cell's inner corner bar (mark 7 on 2-2, mark 10 on
// 4-4) stood 22 mm off beyond the outer face's labels, its leader over
// their texts and across their leaders, and now stands in the cell beside
// the inner face, led from the top of its bar past the other inner labels.
TEST_F(LabelReading, SectionLabelLeftFarTakesAPlaceWithinReachLedFromAlongItsBar) {
  struct Near {
    std::string tank, section, mark;
  };
  const std::vector<Near> cases{{"open-single-cell", "1-1 ", "mark 6"}, {"open-single-cell", "3-3 ", "mark 6"},
                                {"open-single-cell", "2-2 ", "mark 7"}, {"open-single-cell", "4-4 ", "mark 10"},
                                {"open-single-cell-1to50", "2-2 ", "mark 7"},
                                {"open-single-cell-1to50", "4-4 ", "mark 10"},
                                {"buried-two-cell", "1-1 ", "mark 4"},  {"grid-3x2", "1-1 ", "mark 3"},
                                {"grid-3x2", "3-3 ", "mark 3"},         {"grid-3x2", "3-3 ", "mark 22"},
                                {"grid-3x2", "11-11 ", "mark 2"},       {"grid-3x2", "13-13 ", "mark 22"},
                                {"grid-3x2-1to50", "1-1 ", "mark 3"},   {"two-cell-manhole", "7-7 ", "mark 11"},
                                {"grid-3x3", "1-1 ", "mark 6"},         {"grid-3x3", "5-5 ", "mark 6"},
                                {"grid-3x3", "9-9 ", "mark 6"}};
  ReadSectionRows(cases, [](const Near& n, const Reading& r) {
    EXPECT_EQ(r.overOwn, 0) << ::testing::PrintToString(r.faults);
    for (const std::string& fault : r.faults) {
      if (fault.find(" mm from its bar") != std::string::npos) {
        EXPECT_EQ(fault.find("(" + n.mark + ")"), std::string::npos) << fault;
      }
      EXPECT_EQ(fault.find("the leaders of " + n.mark + " "), std::string::npos) << fault;
      EXPECT_EQ(fault.find(" and " + n.mark + " cross"), std::string::npos) << fault;
    }
  });
}

// A section label stands on the side of the face its bar lies at, its
// leader leaving the concrete by that face: across the wall it reads as a
// bar of the far face.  Open-single-cell's inner corner bar (mark 7 on
// 2-2, mark 10 on 4-4, drawn in the cell) stood beyond the outer face's
// labels and now stands in the cell, left of the bar its leader starts on;
// hatch-and-door's outer corner bar on 12-12 (mark 15, beyond the outer
// face's labels on the right, 19 mm off) keeps to that side when it looks
// for a nearer place, none leading it across the wall into the cell.  Each
// row gives the side (along x) of its leader's start the bubble stands
// on, -1 the left.
TEST_F(LabelReading, SectionLabelsStandOnTheirOwnFacesSide) {
  struct Side {
    std::string tank, section, mark;
    int side;
  };
  const std::vector<Side> rows{{"open-single-cell", "2-2 ", "mark 7", -1},
                               {"open-single-cell", "4-4 ", "mark 10", -1},
                               {"open-single-cell-1to50", "2-2 ", "mark 7", -1},
                               {"open-single-cell-1to50", "4-4 ", "mark 10", -1},
                               {"hatch-and-door", "12-12 ", "mark 15", 1}};
  ReadSectionRows(rows, [](const Side& n, const Reading& r) {
    const auto at = std::find_if(r.placed.begin(), r.placed.end(),
                                 [&](const Reading::Placed& p) { return p.mark == n.mark; });
    ASSERT_NE(at, r.placed.end());
    ASSERT_FALSE(at->starts.empty());
    for (const _2dPoint& start : at->starts)
      EXPECT_GT((at->bubble.x - start.x) * n.side, 0.0)
          << n.mark << " at " << at->bubble.x << "," << at->bubble.y << " led from " << start.x << "," << start.y;
  });
}

// A section's label beyond a reader's reach whose every place within it
// lies on something may still find one where the only thing in its way is
// the label of a neighbouring bar, standing within its own reach: that
// label gives way to another clear place near its own bar (no further
// from it than it stood, or within 8 mm), and both stand within reach.
// grid-3x2's bottom-slab top bars (mark 3 on the sections through the
// middle wall, mark 6 on 12-12) stood 29 to 31 mm off, beyond the chains
// of dimensions, while the label of the wall bar beside them (mark 24 on
// 2-2) held the only room by the slab; every label stays clear of the
// others' texts and its leader runs through no text of its own.
TEST_F(LabelReading, SectionLabelLeftFarHasANeighbourGiveWay) {
  struct Near {
    std::string tank, section, mark;
  };
  const std::vector<Near> cases{{"grid-3x2", "2-2 ", "mark 3"},   {"grid-3x2", "5-5 ", "mark 3"},
                                {"grid-3x2", "8-8 ", "mark 3"},   {"grid-3x2", "11-11 ", "mark 3"},
                                {"grid-3x2", "12-12 ", "mark 6"}, {"grid-3x2-1to50", "2-2 ", "mark 3"}};
  ReadSectionRows(cases, [](const Near& n, const Reading& r) {
    EXPECT_EQ(r.far15, 0) << ::testing::PrintToString(r.faults);
    EXPECT_EQ(r.overOwn, 0) << ::testing::PrintToString(r.faults);
    EXPECT_EQ(r.bubbleApart, 0) << ::testing::PrintToString(r.faults);
    for (const std::string& fault : r.faults)
      if (fault.find(" mm from its bar") != std::string::npos) {
        EXPECT_EQ(fault.find("(" + n.mark + ")"), std::string::npos) << fault;
      }
  });
}

// On the sections of the 3 × 3 grid, drawn at 1:100, no place within the
// 15 mm a reader looks in stands clear of the concrete's outlines: the
// slab stubs and the cells between them are a label's length or less.  A
// label still beyond that reach there may stand over an outline line, its
// leader over no text, across no other leader and passing its own bubble
// nowhere within a millimetre.  The bottom slab's labels of the table
// stood 23 to 42 mm off, past the level marks and the dimension chains, on
// leaders across the whole section; they now stand by the slab (their
// leaders still meet their label lines at the far end, as they did there).
TEST_F(LabelReading, CrowdedSectionLabelLeftFarStandsOverAnOutlineWithinReach) {
  struct Near {
    std::string tank, section, mark;
  };
  const std::vector<Near> cases{{"grid-3x3", "2-2 ", "mark 6"},   {"grid-3x3", "3-3 ", "mark 9"},
                                {"grid-3x3", "6-6 ", "mark 6"},   {"grid-3x3", "13-13 ", "mark 6"},
                                {"grid-3x3", "14-14 ", "mark 6"}, {"grid-3x3", "15-15 ", "mark 9"}};
  ReadSectionRows(cases, [](const Near& n, const Reading& r) {
    for (const std::string& fault : r.faults) {
      if (fault.find(" mm from its bar") != std::string::npos) {
        EXPECT_EQ(fault.find("(" + n.mark + ")"), std::string::npos) << fault;
      }
      EXPECT_EQ(fault.find("the leaders of " + n.mark + " "), std::string::npos) << fault;
      EXPECT_EQ(fault.find(" and " + n.mark + " cross"), std::string::npos) << fault;
    }
  });
}

// A section's label within a reader's reach of its bar but past the 8 mm
// most labels keep comes within them where a place is left free once every
// other label stands: nearest its bar first, on nothing and a millimetre
// apart from every other label, its leader straight from a point of its
// bar over no text and across no other leader, by its own bubble nowhere.
// A label of each mark of the table stood 10 to 13 mm off, beyond a
// dimension chain on a leader bent across the chain's line (the wall's
// inner bars, mark 7 on open-single-cell's 1-1 and mark 10 on 3-3; a
// middle wall's face bars on the grid's sections); every label of each
// mark now stands within 8 mm of its bar.
TEST_F(LabelReading, SectionLabelWithinReachComesWithinEightMillimetres) {
  struct Near {
    std::string tank, section, mark;
  };
  const std::vector<Near> cases{{"open-single-cell", "1-1 ", "mark 7"},  {"open-single-cell", "3-3 ", "mark 10"},
                                {"open-single-cell-1to50", "1-1 ", "mark 7"}, {"buried-two-cell", "6-6 ", "mark 17"},
                                {"grid-3x2", "2-2 ", "mark 10"},         {"grid-3x2", "11-11 ", "mark 10"},
                                {"hatch-and-door", "2-2 ", "mark 12"},   {"two-cell-manhole", "6-6 ", "mark 18"}};
  ReadSectionRows(cases, [](const Near& n, const Reading& r) {
    int labels = 0;
    for (const auto& [mark, reach] : r.reaches)
      if (mark == n.mark) {
        ++labels;
        EXPECT_LE(reach, 8.0) << n.mark;
      }
    EXPECT_GT(labels, 0) << n.mark;
    for (const std::string& fault : r.faults) {
      EXPECT_EQ(fault.find("the leaders of " + n.mark + " "), std::string::npos) << fault;
      EXPECT_EQ(fault.find(" and " + n.mark + " cross"), std::string::npos) << fault;
      EXPECT_EQ(fault.find("own bubble (" + n.mark + ")"), std::string::npos) << fault;
    }
  });
}

// A label whose leg doubles back along its label past its bubble to the
// far end of its line reads as led to the bubble.  Mirrored along its line
// it may lie on the label beside it in its row; it then slides a little
// along its line, level with its row, until its leg meets that end from
// nearer it than the bubble's end, crossing nothing.  On hatch-and-door's
// 11-11 the label of mark 28 stood so, its leg across the text beside it.
TEST_F(LabelReading, SectionLegDoublingBackAlongItsLabelSlidesOff) {
  struct Doubled {
    std::string tank, section, mark;
    int overText;  // leaders over another label's text on the section, at most
  };
  const std::vector<Doubled> cases{{"hatch-and-door", "11-11 ", "mark 28", 3}};
  ReadSectionRows(cases, [](const Doubled& n, const Reading& r) {
    for (const std::string& fault : r.faults) EXPECT_EQ(fault.find("own bubble (" + n.mark + ")"), std::string::npos) << fault;
    EXPECT_LE(r.overText, n.overText) << ::testing::PrintToString(r.faults);
  });
}

// The two labels of one mark on a slab's two faces, exchanged to untangle
// their leaders, would bring the text the bottom face hangs under its label
// line onto the concrete's outline beside the top face: the face lanes,
// finding it there, laid it out again on a second pass.  On every section
// of a 6 × 6 grid (where such pairs stand at every interior wall) a second
// pass moves nothing.
TEST_F(LabelReading, SecondPassOverTheSectionsOfAGridMovesNothing) {
  TankDesigner& designer = DrawAfresh(kGrid6x6Project, "grid-6x6");
  if (HasFatalFailure()) return;
  int sections = 0;
  for (TankView* v : ViewsOf(designer, IsSection)) {
    ++sections;
    const TextPlacementOutcome again = PlaceDrawingTexts(*v, g_ViewBoard);
    EXPECT_EQ(again.moved, 0) << Read(*v).drawing;
  }
  EXPECT_GT(sections, 0);
}

// The sections of the examples: no label's leader runs across the
// section's title, its scale or a level mark.  A slab's two faces' labels
// are placed each on its own, so that a label whose place below the slab
// is taken no longer drags its partner above the slab along, both on long
// leaders past the title.
TEST_F(LabelReading, SectionLeadersKeepOffTheTitleAndTheLevelMarks) {
  for (const std::string name : {"open-single-cell", "buried-two-cell", "grid-3x2"}) {
    SCOPED_TRACE(name);
    TankDesigner& designer = DrawAfresh(tank::app::ExampleProject(name), name);
    if (HasFatalFailure()) return;
    int sections = 0;
    for (TankView* v : ViewsOf(designer, IsSection)) {
      ++sections;
      const Reading r = Read(*v);
      for (const std::string& fault : r.faults) {
        const std::string crosses = ": a leader crosses \"";
        const std::size_t at = fault.find(crosses);
        if (at == std::string::npos) continue;
        const std::string what = fault.substr(at + crosses.size());
        const bool label = what.rfind("mark ", 0) == 0 || what.find("%%") != std::string::npos;
        EXPECT_TRUE(label) << fault;
      }
    }
    EXPECT_GT(sections, 0);
  }
}
namespace {

// What a section's range dimensions stand on, read from the drawn entities:
// each dot row's dimension line (between its end ticks) against the
// section's bars and dots, and its figure against the bars, the dots and
// every other text, bubble and dimension figure.
struct RangeReading {
  std::string drawing;
  int ranges = 0;
  int lineOnBar = 0;     // dimension lines crossing or running along a bar or a dot
  int figureOnBar = 0;   // figures over a bar or a dot
  int figureOnText = 0;  // figures over another text, bubble or dimension figure
  int leaderOnFigure = 0;  // label leaders over a figure
  int textOnLine = 0;      // texts on a dimension line or nearer to it than half a millimetre
  int extensionOnBar = 0;  // extension lines (or their pieces) crossing a bar or a dot
  std::vector<std::string> faults;
  std::vector<std::string> onLine;  // the texts on a dimension line
};

double SegSegDistance(const Seg& p, const Seg& q) {
  if (placement::SegsCross(p, q, 0.0)) return 0.0;
  return std::min({placement::PointSegDistance(p.a, q.a, q.b), placement::PointSegDistance(p.b, q.a, q.b),
                   placement::PointSegDistance(q.a, p.a, p.b), placement::PointSegDistance(q.b, p.a, p.b)});
}

RangeReading ReadRanges(const TankView& view) {
  RangeReading r;
  const double u = std::max(1, GetDrawingUnit());
  const double tol = 0.2 * u;
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  std::vector<Seg> bars, leaders;
  std::vector<std::pair<_2dPoint, double>> dots;  // centre, radius
  std::vector<Shape> readables;                     // texts, bubbles, dimension figures
  struct Range {
    placement::DimensionShape shape;
    double tick = 0.0;
    std::string name;
    std::size_t readable = 0;
  };
  std::vector<Range> ranges;
  for (const auto& [e, kind] : kinds) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const EntityPtr shape = g_ViewBoard.GetDrawnShape(e);
    if (!shape) continue;
    if (const auto t = boost::dynamic_pointer_cast<_Text>(shape)) {
      if (kind == kTitleKind && r.drawing.empty()) r.drawing = t->GetText();
      if (!t->GetText().empty()) readables.push_back({nullptr, placement::CadTextBox(*t), false, {}, 0.0, t->GetText()});
    } else if (const auto m = boost::dynamic_pointer_cast<Ordinal>(shape)) {
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      Shape s{nullptr, placement::ToBox(x), true, {}, 0.5 * std::abs(m->GetDiameter()),
              "mark " + std::to_string(m->GetNumber())};
      s.centre = s.box.Centre();
      readables.push_back(s);
    } else if (const auto d = boost::dynamic_pointer_cast<_2dAlignedDimension>(shape)) {
      const placement::DimensionShape s = placement::ShapeOf(*d, d->GetLinePoint(), g_ViewBoard);
      if (!s.valid) continue;
      readables.push_back({nullptr, s.text, false, {}, 0.0, d->GetDisplayText()});
      if (kind == kKindRangeDimension) ranges.push_back({s, std::abs(d->GetArrowSize()), d->GetDisplayText(), readables.size() - 1});
    } else if (const auto l = boost::dynamic_pointer_cast<_2dLine>(shape); l && kind == kKindReinLine) {
      bars.push_back({l->GetStartPoint(), l->GetEndPoint(), 0.0});
    } else if (l && (kind == kKindReinFirstLeader || kind == kKindReinSecondLeader)) {
      leaders.push_back({l->GetStartPoint(), l->GetEndPoint(), 0.0});
    } else if (const auto p = boost::dynamic_pointer_cast<_2dPolyline>(shape); p && kind == kKindReinLine) {
      const auto& v = p->GetVertices();
      if (p->IsClosed() && v.size() == 2) {
        // A dot (or a ring bar): its circle.
        dots.push_back({_2dPoint(0.5 * (v[0].x + v[1].x), 0.5 * (v[0].y + v[1].y)),
                        0.5 * std::hypot(v[1].x - v[0].x, v[1].y - v[0].y)});
        continue;
      }
      std::vector<Seg> segs;
      placement::PolylineSegs(*p, segs);
      bars.insert(bars.end(), segs.begin(), segs.end());
    } else if (kind == kKindReinLine) {
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      if (x.IsEmpty()) continue;
      const Box b = placement::ToBox(x);
      dots.push_back({b.Centre(), 0.5 * std::max(b.x1 - b.x0, b.y1 - b.y0)});
    }
  }
  if (r.drawing.empty()) r.drawing = typeid(view).name();
  const auto at = [&](const Box& b) {
    return " at " + std::to_string(std::lround(b.Centre().x / u)) + "," + std::to_string(std::lround(b.Centre().y / u));
  };
  for (const Range& g : ranges) {
    ++r.ranges;
    // The dimension line less its end ticks' reach.
    const Seg& full = g.shape.line;
    const _2dVector along = full.b - full.a;
    const double length = along.GetLength();
    if (length > 2.0 * g.tick) {
      const _2dVector step = along * (g.tick / length);
      const Seg inner{full.a + step, full.b - step, 0.0};
      bool on = false;
      for (const Seg& b : bars) on = on || SegSegDistance(inner, b) <= b.half + tol;
      for (const auto& [c, radius] : dots) on = on || placement::PointSegDistance(c, inner.a, inner.b) <= radius + tol;
      if (on) {
        ++r.lineOnBar;
        r.faults.push_back(r.drawing + ": the line of \"" + g.name + "\"" + at(g.shape.text) + " runs over a bar");
      }
    }
    // Each extension line's drawn pieces (two where it is broken at a bar).
    for (const Seg* ext : {&g.shape.first, &g.shape.firstNear, &g.shape.second, &g.shape.secondNear}) {
      if ((ext->b - ext->a).GetLength() <= 0.0) continue;
      bool on = false;
      for (const Seg& b : bars) on = on || placement::SegsCross(*ext, b, tol);
      for (const auto& [c, radius] : dots) on = on || placement::PointSegDistance(c, ext->a, ext->b) <= radius + tol;
      if (on) {
        ++r.extensionOnBar;
        r.faults.push_back(r.drawing + ": an extension line of \"" + g.name + "\"" + at(g.shape.text) +
                           " crosses a bar");
      }
    }
    // The texts (other than its figure) on the dimension line or so near
    // it that a viewer's glyphs touch it.
    for (std::size_t k = 0; k < readables.size(); ++k) {
      const Shape& s = readables[k];
      if (k == g.readable || s.round || !placement::SegMeetsBox(full, s.box.Grown(0.5 * u), 0.0)) continue;
      ++r.textOnLine;
      r.onLine.push_back(r.drawing + ": \"" + s.name + "\"" + at(s.box) + " stands on the line of \"" + g.name + "\"");
    }
    const Box& box = g.shape.text;
    for (const Seg& l : leaders)
      if (placement::SegMeetsBox(l, box, tol)) {
        ++r.leaderOnFigure;
        r.faults.push_back(r.drawing + ": a leader crosses \"" + g.name + "\"" + at(box));
      }
    bool onBar = false;
    for (const Seg& b : bars) onBar = onBar || placement::SegMeetsBox(b, box, tol);
    for (const auto& [c, radius] : dots) onBar = onBar || BoxCircleDistance(box.Grown(-tol), c, radius) <= 0.0;
    if (onBar) {
      ++r.figureOnBar;
      r.faults.push_back(r.drawing + ": \"" + g.name + "\"" + at(box) + " stands on a bar");
    }
    for (std::size_t k = 0; k < readables.size(); ++k) {
      const Shape& s = readables[k];
      if (k == g.readable) continue;
      const bool meets = s.round ? BoxCircleDistance(box.Grown(-tol), s.centre, s.radius) <= 0.0
                                 : placement::BoxesMeet(box, s.box, tol);
      if (!meets) continue;
      ++r.figureOnText;
      r.faults.push_back(r.drawing + ": \"" + g.name + "\"" + at(box) + " stands on \"" + s.name + "\"");
    }
  }
  return r;
}

}  // namespace

// On every section of the examples and of the crowded tanks, the range
// dimension of each dot row stands beside its row clear of the bars: its
// line (between its end ticks) crosses no bar and no dot, and its figure
// lies on no bar, no dot and no other text, bubble or dimension figure,
// nor does a label's leader run over it (the leaders of a face's labels
// run out across the dimension line beside the face: the figure slides
// along its line off them).  No extension line runs across a bar either
// (a row ending by a haunch has the haunch bar between its end and the
// dimension line: the extension line is broken there).  A label's text
// stands on a range dimension's line, or so near it (less than half a
// millimetre on paper) that a viewer's glyphs touch it, no oftener than
// the ceiling of its tank (open-single-cell's 2-2 and 4-4: mark 5's text,
// shifted across its line, came onto the range dimension of its row).
// Prints per section what its range dimensions stand on.
TEST_F(LabelReading, SectionRangeDimensionsStandClearOfTheBars) {
  // The texts on or beside a range dimension's line, at most, per tank
  // (hatch-and-door: mark 12 on 2-2, 5-5, 8-8 and 11-11, the last two
  // cutting the floor's top bars that run under the door sunk into it).
  const std::map<std::string, int> textsOnLines = {
      {"open-single-cell", 0}, {"open-single-cell-1to50", 0}, {"buried-two-cell", 1}, {"buried-two-cell-1to50", 1},
      {"grid-3x2", 0},         {"grid-3x2-1to50", 0},         {"hatch-and-door", 4},  {"two-cell-manhole", 0},
      {"grid-3x3", 6},         {"openings-by-the-floor", 0},  {"door-grid", 20}};
  const std::vector<Case> cases = CasesWithLowOpenings();
  int ranges = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(textsOnLines.count(c.name));
    int onLines = 0;
    std::vector<std::string> onLineFaults;
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    for (TankView* v : ViewsOf(designer, IsSection)) {
      const RangeReading r = ReadRanges(*v);
      std::printf("%s | %s | range dimensions %d, lines over a bar %d, figures over a bar %d, figures over a text %d, "
                  "extension lines across a bar %d, leaders over a figure %d, texts on a line %d\n",
                  c.name.c_str(), r.drawing.c_str(), r.ranges, r.lineOnBar, r.figureOnBar, r.figureOnText,
                  r.extensionOnBar, r.leaderOnFigure, r.textOnLine);
      ranges += r.ranges;
      EXPECT_EQ(r.lineOnBar + r.figureOnBar + r.figureOnText + r.leaderOnFigure + r.extensionOnBar, 0)
          << ::testing::PrintToString(r.faults);
      onLines += r.textOnLine;
      onLineFaults.insert(onLineFaults.end(), r.onLine.begin(), r.onLine.end());
    }
    EXPECT_LE(onLines, textsOnLines.at(c.name)) << ::testing::PrintToString(onLineFaults);
  }
  EXPECT_GT(ranges, 0);
}

// A row of dots carries its label on a line beside it, a leg from each dot
// to the line; where the line was lengthened for its text at the end away
// from the bubble, the leg from the first dot ran aslant past the row to
// that end, over the labels beside the row (open-single-cell's 2-2 and 4-4:
// the wall's outer face row, mark 5, its leg across the text of mark 6).
// The label slides along its line towards its bubble until that leg meets
// the line as the others do, or where no such place is clear that leg
// alone is led the others' way (buried-two-cell's 1-1 and two-cell-manhole's
// 1-1: the outer face rows), where its leaders then run over fewer texts or
// cross fewer leaders.  Where no place along the line is clear, the label
// is also shifted a little across its line (buried-two-cell's 1-1, mark 16;
// grid-3x3's 16-16, 20-20, 24-24: the wall's inner face row, mark 12), but
// not onto or beside a dimension line (open-single-cell's 2-2: mark 5 came
// onto the range dimension of its row).  Per section: the leaders over
// another label's text and the pairs of leaders crossing, at most.
TEST_F(LabelReading, SectionDotRowLegsMeetTheirLineOneWay) {
  struct Row {
    std::string tank, section, mark;
    int overText, overLeader;
  };
  const std::vector<Row> rows{{"open-single-cell", "2-2 ", "mark 5", 2, 2},
                              {"open-single-cell", "4-4 ", "mark 5", 2, 2},
                              {"open-single-cell-1to50", "2-2 ", "mark 5", 2, 2},
                              {"open-single-cell-1to50", "4-4 ", "mark 5", 2, 2},
                              {"buried-two-cell", "1-1 ", "mark 16", 1, 3},
                              {"buried-two-cell-1to50", "1-1 ", "mark 16", 1, 3},
                              {"two-cell-manhole", "1-1 ", "the wall's dot rows", 2, 5},
                              {"grid-3x3", "16-16 ", "mark 12", 2, 10},
                              {"grid-3x3", "20-20 ", "mark 12", 2, 10},
                              {"grid-3x3", "24-24 ", "mark 12", 2, 10}};
  ReadSectionRows(rows, [](const Row& n, const Reading& r) {
    EXPECT_LE(r.overText, n.overText) << ::testing::PrintToString(r.faults);
    EXPECT_LE(r.overLeader, n.overLeader) << ::testing::PrintToString(r.faults);
  });
}
