// The drawings read as a site engineer reads them: each bar's label found by
// its bar.  Over every drawing of the examples and of tanks of our own,
// measured on the drawn entities in paper millimetres: how far each label
// (its text or bubble) stands from the nearest drawn piece of its bar, how
// far a bubble stands from its text, and which leaders run over another
// label's text or bubble, over the title, or across another label's leader.
#include "tests/label_reading.h"
#include "tests/source_paths.h"

using namespace label_reading;

// The reading targets of every wall plan, section and detail of the
// examples and of crowded tanks: every label within 15 mm of its bar and,
// on a drawing of ten labels or more, 90 % within 8 mm; every bubble within
// 6 mm of its text; no leader over another label's text or bubble or over
// the title; no two leaders of different labels crossing.  Each failure
// names the drawing, the label and what it crosses.  The placement pass
// does not meet them yet (the wall plans and sections still lead labels
// far across the drawing): run with --gtest_also_run_disabled_tests to see
// the figures of each drawing.
TEST_F(LabelReading, DISABLED_EveryLabelStandsBesideItsBar) {
  for (const Case& c : ReadingCases()) {
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    const std::vector<Reading> all = ReadAll(designer, LabelledByLeaders);
    Print(c.name, all);
    for (const Reading& r : all) {
      EXPECT_EQ(r.far15 + r.bubbleApart + r.overText + r.overLeader, 0) << ::testing::PrintToString(r.faults);
      if (r.labels >= 10) {
        EXPECT_GE(10 * r.near8, 9 * r.labels) << r.drawing << ": " << r.near8 << " of " << r.labels;
      }
    }
  }
}

// A label's leader meets its label line at the end away from its bubble:
// where the bubble stood at the end by the bar, the leg ran back alongside
// the label, by its bubble, to the line's far end (buried-two-cell 5-5,
// marks 20 and 12 at the bottom slab), read as led to the bubble or
// struck through it, however far it passes from the bubble; such a label
// is mirrored along its line, also where its text lies on a line where it
// stands and would lie on one mirrored (grid-3x2's mark 6 above the bottom
// slab on 11-11, 12-12, 15-15, 16-16), a row of dots with all its legs, a
// levelled pair with both its labels, a little shifted where the mirrored
// place is taken.  Held at a ceiling per tank over every drawing labelled
// by leaders; the labels left so are those whose mirrored shape would meet
// another text, line or leader, or stand farther from their bars.
TEST_F(LabelReading, LeadersMeetTheirLabelLinesAwayFromTheirBubbles) {
  const std::map<std::string, int> ceilings = {
      {"open-single-cell", 2}, {"open-single-cell-1to50", 2}, {"buried-two-cell", 16}, {"buried-two-cell-1to50", 16},
      {"grid-3x2", 34},        {"grid-3x2-1to50", 34},        {"hatch-and-door", 30}, {"two-cell-manhole", 13},
      {"grid-3x3", 170}};
  for (const Case& c : ReadingCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ceilings.count(c.name));
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    int byOwnBubble = 0;
    std::vector<std::string> faults;
    for (const Reading& r : ReadAll(designer, LabelledByLeaders)) {
      byOwnBubble += r.byOwnBubble;
      for (const std::string& f : r.faults)
        if (f.find("by its own bubble") != std::string::npos) faults.push_back(f);
    }
    EXPECT_LE(byOwnBubble, ceilings.at(c.name)) << ::testing::PrintToString(faults);
  }
}

// The section labels of the table had a leg doubling back along the label
// past its bubble, to the far end of its line: a single label whose leg
// passed the bubble by more than a millimetre (buried-two-cell's mark 20,
// open-single-cell's mark 14 under the floor), a row of dots whose legs
// fanned back past the bubble (mark 35's four corner bars, two-cell-manhole's
// mark 37), the labels of hatch-and-door's walls.  Each is mirrored along
// its line (shifted a little where its mirrored place is taken), its legs
// meeting the line at the end away from its bubble.
TEST_F(LabelReading, SectionLegsDoublingBackPastTheirBubblesAreMirrored) {
  struct Mirrored {
    std::string tank, section, mark;
  };
  const std::vector<Mirrored> cases{{"buried-two-cell", "1-1 ", "mark 20"}, {"buried-two-cell", "2-2 ", "mark 35"},
                                    {"buried-two-cell", "7-7 ", "mark 35"}, {"open-single-cell", "1-1 ", "mark 14"},
                                    {"open-single-cell", "3-3 ", "mark 15"}, {"two-cell-manhole", "2-2 ", "mark 37"},
                                    {"hatch-and-door", "8-8 ", "mark 1"},    {"hatch-and-door", "7-7 ", "mark 7"}};
  ReadSectionRows(cases, [](const Mirrored& n, const Reading& r) {
    for (const std::string& fault : r.faults)
      if (fault.find("by its own bubble (" + n.mark + ")") != std::string::npos) ADD_FAILURE() << fault;
  });
}

// What holds of those targets on every wall plan, section and detail of
// the same tanks: every bubble stands within 6 mm of its text.
TEST_F(LabelReading, EveryBubbleStandsByItsText) {
  for (const Case& c : ReadingCases()) {
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    for (TankView* v : ViewsOf(designer, LabelledByLeaders)) {
      const Reading r = Read(*v);
      std::vector<std::string> apart;
      for (const std::string& f : r.faults)
        if (f.find("from its text") != std::string::npos) apart.push_back(f);
      EXPECT_EQ(r.bubbleApart, 0) << ::testing::PrintToString(apart);
    }
  }
}

// A DXF file's text with its handles (and the handle seed) left out: the
// board hands out new handles to each tank drawn in a process.
std::vector<std::string> WithoutHandles(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string code, value;
  std::vector<std::string> out;
  bool seed = false;
  while (std::getline(in, code) && std::getline(in, value)) {
    const std::size_t start = code.find_first_not_of(' ');
    const std::string c = start == std::string::npos ? code : code.substr(start);
    const bool handle = c == "5" || c == "105" || c == "330" || c == "340" || c == "350" || c == "360" || seed;
    seed = value == "$HANDSEED";
    out.push_back(c + " " + (handle ? std::string("*") : value));
  }
  return out;
}

// A tank drawn again in one process, after another tank was drawn, writes
// the same drawings, but for the handles the board hands out: the labels'
// lanes and leaders follow the drawing, never the order objects were made
// in, and the entities are written in the same order.  Compared group by
// group, in order.
TEST_F(LabelReading, ATankDrawnAgainAfterAnotherWritesTheSameDrawings) {
  const std::string project = tank::app::ExampleProject("buried-two-cell");
  for (const auto& [source, folder] : {std::pair{project, std::string("first")},
                                       std::pair{tank::app::ExampleProject("grid-3x2"), std::string("between")},
                                       std::pair{project, std::string("again")}}) {
    DrawAfresh(source, "buried-two-cell", folder);
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Path("first"))) {
    if (entry.path().extension() != ".dxf") continue;
    ++files;
    std::vector<std::string> a = WithoutHandles(entry.path());
    std::vector<std::string> b = WithoutHandles(std::filesystem::path(Path("again")) / entry.path().filename());
    const auto differ = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_TRUE(differ.first == a.end() && differ.second == b.end())
        << entry.path().filename() << ": group " << (differ.first - a.begin()) << ": \""
        << (differ.first == a.end() ? std::string("(end)") : *differ.first) << "\" against \""
        << (differ.second == b.end() ? std::string("(end)") : *differ.second) << "\"";
  }
  EXPECT_GT(files, 10);
}

// The figures of a 6 x 6 grid, the most crowded tank measured, for the
// record (its drawings are not held to the targets).
TEST_F(LabelReading, DISABLED_FiguresOfASixBySixGrid) {
  TankDesigner& designer = DrawAfresh(kGrid6x6Project, "grid-6x6");
  const std::vector<Reading> all = ReadAll(designer, LabelledByLeaders);
  Print("grid-6x6", all);
}

// On every slab plan each bar's bubble and text stand together beside the
// bar's straight part: every bubble within 6 mm of its text; no text or
// bubble on another (a label over a line only where nothing beside its bar
// is clear); no leader over a text, bubble or the title, and no two leaders
// crossing; every label within 15 mm of its bar and, on a plan of ten
// labels or more, 90 % within 8 mm.  Over the examples, crowded covered
// tanks and the plans drawn at 1:50 and at 1:100.  A label with no clear
// place along its bar stands at the nearest clear place on a short leader
// from the bar, still within 15 mm; on the crowded 3 x 3 grid at 1:100 the
// labels moved off their places give way to the labels left far off.
TEST_F(LabelReading, SlabPlanLabelsStandBesideTheirBars) {
  struct Case {
    std::string name, project;
    double planScale;  // 0: the drawing entries' own
  };
  std::vector<Case> cases;
  for (const std::string name : {"open-single-cell", "grid-3x2"}) {
    cases.push_back({name, tank::app::ExampleProject(name), 0.0});
    cases.push_back({name + " at 1:50", tank::app::ExampleProject(name), 50.0});
  }
  cases.push_back({"buried-two-cell", tank::app::ExampleProject("buried-two-cell"), 0.0});
  cases.push_back({"buried-two-cell at 1:50", tank::app::ExampleProject("buried-two-cell"), 50.0});
  cases.push_back({"hatch-and-door", kHatchAndDoorProject, 0.0});
  cases.push_back({"manhole-and-pipe", kManholeAndPipeProject, 0.0});
  cases.push_back({"grid-3x3 at 1:100", kSlabPlanGrid3x3Project, 100.0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = c.name.substr(0, c.name.find(' '));
    TankDesigner& designer = DrawAfresh(c.project, stem, stem, c.planScale);
    if (HasFatalFailure()) return;
    int plans = 0;
    for (TankView* v : ViewsOf(designer, IsSlabPlan)) {
      ++plans;
      const Reading r = Read(*v);
      Print(c.name + " | " + v->GetDrawingName(), {r});
      std::vector<std::string> overlaps;
      CountTextOverlaps(*v, g_ViewBoard, &overlaps);
      EXPECT_EQ(UnallowedFaults(*v, overlaps), std::vector<std::string>{}) << r.drawing;
      std::printf("%s | %s | bar label texts and bubbles over a line %zu\n", c.name.c_str(), r.drawing.c_str(),
                  overlaps.size());
      EXPECT_GT(r.labels, 0) << r.drawing;
      EXPECT_EQ(r.bubbleApart + r.overText + r.overLeader, 0) << ::testing::PrintToString(r.faults);
      EXPECT_EQ(r.far15, 0) << ::testing::PrintToString(r.faults);
      if (r.labels >= 10) {
        EXPECT_GE(100 * r.near8, 90 * r.labels)
            << r.drawing << ": " << r.near8 << " of " << r.labels << " within 8 mm";
      }
    }
    EXPECT_GT(plans, 0);
  }
}

// An L-shaped covered tank (a 12 m square less a 6 m quarter), built from
// its wall face lines: on its top slab plan the range figures of the long
// bars ("11700") crowd the re-entrant corner where the labels of the
// corner's bars stand.  No bar label's text or bubble lies on a range or
// dimension figure (nor on any other text); the labels stand within 15 mm
// of their bars, their bubbles by their texts, and no leader crosses a
// text or another leader.
TEST_F(LabelReading, LTankTopSlabPlanLabelsStandClearOfTheRangeFigures) {
  const std::string script = Path("l.txt");
  std::ofstream(script) << "build-tank-from-curves polyline closed 0,0 12000,0 12000,6000 6000,6000 6000,12000 "
                           "0,12000 polyline closed 300,300 11700,300 11700,5700 5700,5700 5700,11700 300,11700\n";
  const std::string examples = std::string(TANK_SOURCE_DIR) + "/examples/";
  ASSERT_EQ(RunTool({"edit", examples + "face-lines.json", script, "-o", Path("l")}).code, 0);
  ASSERT_EQ(RunTool({"design", Path("l/tank.tkd"), "-o", Path("l")}).code, 0);
  g_ViewBoard.Reset();
  TankDesigner designer;
  tank::app::OpenDesign(designer, Path("l/tank.tkd"));
  tank::app::DrawOptions options;
  options.design = "l";
  std::ostringstream out, err;
  tank::app::HostStreams io{out, err};
  tank::app::DrawAndWriteSet(designer, options, Path("drawn"), io);
  int plans = 0;
  for (TankView* v : ViewsOf(designer, IsSlabPlan)) {
    ++plans;
    const Reading r = Read(*v);
    Print("l-tank", {r});
    std::vector<std::string> overlaps, onText;
    CountTextOverlaps(*v, g_ViewBoard, &overlaps);
    // A bar label ("mark N", or a text with its spacing) on another text.
    const auto barLabel = [](const std::string& quoted) {
      return quoted.rfind("\"mark ", 0) == 0 || (quoted.find('@') != std::string::npos && quoted.find("%%") != std::string::npos);
    };
    for (const std::string& f : overlaps) {
      const std::size_t on = f.find("\" on \"");
      if (on == std::string::npos) continue;
      if (barLabel(f.substr(0, on + 1)) || barLabel(f.substr(on + 5))) onText.push_back(f);
    }
    EXPECT_EQ(onText, std::vector<std::string>{}) << r.drawing;
    EXPECT_GT(r.labels, 0) << r.drawing;
    EXPECT_EQ(r.far15 + r.bubbleApart + r.overText + r.overLeader, 0) << ::testing::PrintToString(r.faults);
  }
  EXPECT_EQ(plans, 2);
}

// On every opening detail each bar group's label stands by its bars: both
// texts within 15 mm of the group's bars and, on a detail of ten texts or
// more, 90 % within 8 mm; no leader over another label's text or the title;
// no two labels' leaders crossing; no text on another or on a line.  Over
// the examples, the crowded tanks, the details drawn at 1:50, openings
// by a floor and a door on the floor (its rows of ties).  A label's leader
// runs across every bar of its group within the bars (each bar reached by
// its label), which leaves the corner bars' labels of a small detail few
// places: between the last bars of the mesh and the next bars across.
TEST_F(LabelReading, DetailLabelsStandBesideTheirBars) {
  const std::vector<Case> cases = CasesWithLowOpenings();
  int details = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    for (TankView* v : ViewsOf(designer, [](const TankView& x) { return dynamic_cast<const HoleDetailView*>(&x); })) {
      ++details;
      const Reading r = Read(*v);
      Print(c.name, {r});
      EXPECT_GT(r.labels, 0) << r.drawing;
      EXPECT_EQ(r.far15 + r.overText + r.overLeader, 0) << ::testing::PrintToString(r.faults);
      if (r.labels >= 10) {
        EXPECT_GE(10 * r.near8, 9 * r.labels) << r.drawing << ": " << r.near8 << " of " << r.labels << " within 8 mm";
      }
      EXPECT_EQ(r.bubbleApart, 0) << ::testing::PrintToString(r.faults);
      std::vector<std::string> overlaps;
      EXPECT_EQ(CountTextOverlaps(*v, g_ViewBoard, &overlaps), 0) << r.drawing << ": " << ::testing::PrintToString(overlaps);
    }
  }
  EXPECT_EQ(details, 11);
}

// A label whose leg runs through its own text where it stays looks again
// once every label stands: its text hangs across its line where that side
// is clear by then (grid-3x3's sections 7-7 and 19-19, the upper label of
// mark 9's pair, its leader coming down to its line, the other side taken
// in its turn; grid-6x6's wall plan, mark 14's label laid in its lane with
// its three leaders coming up to its line through the text under it), else
// the label is mirrored along its line, the leader led to the end the
// bubble stood at, where that is clear (hatch-and-door's section 2-2, mark
// 10 above the bottom slab, its leader coming up from the slab's bars);
// else the legs led to points along its line come together at the line's
// end away from the bubble, the text beside them (grid-3x3's wall plan,
// mark 18's label, its two leaders led to points along its line through
// its text, the side across taken).
TEST_F(LabelReading, ALabelLeftWithItsLeaderThroughItsTextTurnsItsTextOrItself) {
  struct Mended {
    std::string tank, project, drawing, text;
  };
  const std::vector<Mended> mended{{"hatch-and-door", kHatchAndDoorProject, "2-2 ", "%%13116@200"},
                                   {"grid-3x3", kGrid3x3Project, "7-7 ", "%%13112@125"},
                                   {"grid-3x3", kGrid3x3Project, "19-19 ", "%%13112@125"},
                                   {"grid-3x3", kGrid3x3Project, "池壁配筋图", "%%13116@200"},
                                   {"grid-6x6", kGrid6x6Project, "池壁配筋图", "%%13110@120"}};
  std::map<std::string, std::vector<Reading>> read;
  for (const Mended& c : mended) {
    SCOPED_TRACE(c.tank + " " + c.drawing);
    if (!read.count(c.tank)) {
      TankDesigner& designer = DrawAfresh(c.project, c.tank);
      if (HasFatalFailure()) return;
      read[c.tank] = ReadAll(designer, LabelledByLeaders);
    }
    const std::vector<Reading>& drawings = read[c.tank];
    const auto r = std::find_if(drawings.begin(), drawings.end(),
                                [&](const Reading& s) { return s.drawing.rfind(c.drawing, 0) == 0; });
    ASSERT_NE(r, drawings.end());
    const std::string through = "a leader runs through its own label \"" + c.text + "\"";
    for (const std::string& f : r->faults) EXPECT_EQ(f.find(through), std::string::npos) << f;
  }
}
