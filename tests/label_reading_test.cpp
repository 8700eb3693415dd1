// The drawings read as a site engineer reads them: each bar's label found by
// its bar.  Over every drawing of the examples and of tanks of our own,
// measured on the drawn entities in paper millimetres: how far each label
// (its text or bubble) stands from the nearest drawn piece of its bar, how
// far a bubble stands from its text, and which leaders run over another
// label's text or bubble, over the title, or across another label's leader.
#include "app/DesignFiles.h"
#include "app/DrawCommand.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/ViewBoard.h"
#include "tests/crowded_tank.h"
#include "tests/label_fixtures.h"
#include "tests/host_run.h"
#include "tests/slab_label_faults.h"
#include "view/PlacementDrawing.h"
#include "view/PlacementGrid.h"
#include "view/TankView.h"
#include "view/TextPlacement.h"
#include "views/DrawingViews.h"
#include "views/WallSectionView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using placement::Box;
using placement::Seg;

constexpr int kTitleKind = 0x2000000;

// A label text or bubble, a leader, a bar piece, with the object it was
// drawn for.
struct Shape {
  const VekObject* owner = nullptr;
  Box box;
  bool round = false;
  _2dPoint centre;
  double radius = 0.0;
  std::string name;
};
struct Line {
  const VekObject* owner = nullptr;
  Seg seg;
};

double BoxSegDistance(const Box& b, const Seg& s) {
  if (placement::SegMeetsBox(s, b, 0.0)) return 0.0;
  double best = 1e300;
  const _2dPoint corners[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
  for (int k = 0; k < 4; ++k) {
    best = std::min(best, placement::PointSegDistance(corners[k], s.a, s.b));
    const _2dPoint& p = corners[k];
    const _2dPoint& q = corners[(k + 1) % 4];
    best = std::min({best, placement::PointSegDistance(s.a, p, q), placement::PointSegDistance(s.b, p, q)});
  }
  return best;
}

double ShapeSegDistance(const Shape& sh, const Seg& s) {
  if (sh.round) return std::max(0.0, placement::PointSegDistance(sh.centre, s.a, s.b) - sh.radius);
  return BoxSegDistance(sh.box, s);
}

double BoxCircleDistance(const Box& b, const _2dPoint& c, double r) {
  const double dx = std::max({b.x0 - c.x, 0.0, c.x - b.x1});
  const double dy = std::max({b.y0 - c.y, 0.0, c.y - b.y1});
  return std::max(0.0, std::hypot(dx, dy) - r);
}

// What a reader finds on one drawing.
struct Reading {
  std::string drawing;
  int labels = 0;         // label texts and bubbles of bars
  int far15 = 0;          // of them more than 15 mm from their bar
  int near8 = 0;          // within 8 mm
  double farthest = 0.0;  // mm
  int bubbleApart = 0;    // bubbles more than 6 mm from their text
  int overText = 0;       // leaders over another label's text or bubble, or the title
  int overLeader = 0;     // pairs of leaders of different labels crossing
  int overOwn = 0;        // leaders through their own label's text
  int byOwnBubble = 0;    // leaders run alongside their own label, by its bubble
  std::vector<std::string> faults;
};

Reading Read(const TankView& view) {
  Reading r;
  const double u = std::max(1, GetDrawingUnit());
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  std::vector<Shape> texts, marks, others;  // bar label texts, bubbles; other texts and the title
  std::vector<Line> leaders, bars;
  for (const auto& [e, kind] : kinds) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const EntityPtr shape = g_ViewBoard.GetDrawnShape(e);
    if (!shape) continue;
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    const VekObject* o = owner.get();
    if (const auto t = boost::dynamic_pointer_cast<_Text>(shape)) {
      if (t->GetText().empty()) continue;
      Shape s{o, placement::CadTextBox(*t), false, {}, 0.0, t->GetText()};
      if (kind == kTitleKind && r.drawing.empty()) r.drawing = t->GetText();
      (kind == kKindReinText ? texts : others).push_back(s);
    } else if (const auto m = boost::dynamic_pointer_cast<Ordinal>(shape)) {
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      Shape s{o, placement::ToBox(x), true, {}, 0.5 * std::abs(m->GetDiameter()),
              "mark " + std::to_string(m->GetNumber())};
      s.centre = s.box.Centre();
      (kind == kKindReinMark ? marks : others).push_back(s);
    } else if (const auto l = boost::dynamic_pointer_cast<_2dLine>(shape)) {
      const Seg seg{l->GetStartPoint(), l->GetEndPoint(), 0.0};
      if (kind == kKindReinFirstLeader || kind == kKindReinSecondLeader) leaders.push_back({o, seg});
      else if (kind == kKindReinLine) bars.push_back({o, seg});
    } else if (const auto p = boost::dynamic_pointer_cast<_2dPolyline>(shape); p && kind == kKindReinLine) {
      const auto& v = p->GetVertices();
      const double r = v.size() == 2 ? 0.5 * std::hypot(v[1].x - v[0].x, v[1].y - v[0].y) : 0.0;
      if (p->IsClosed() && r > 2.0 * u) {
        // A ring bar (two half circles, wider than a dot): read by its circle.
        const _2dPoint c(0.5 * (v[0].x + v[1].x), 0.5 * (v[0].y + v[1].y));
        const auto at = [&](int k) { return _2dPoint(c.x + r * std::cos(k * g_Pi / 32), c.y + r * std::sin(k * g_Pi / 32)); };
        for (int k = 0; k < 64; ++k) bars.push_back({o, {at(k), at(k + 1), 0.0}});
        continue;
      }
      for (std::size_t i = 0; i + 1 < v.size(); ++i) bars.push_back({o, {{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, 0.0}});
      if (v.size() == 1) bars.push_back({o, {{v[0].x, v[0].y}, {v[0].x, v[0].y}, 0.0}});
    } else if (kind == kKindReinLine) {
      // A dot: its box's centre.
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      if (x.IsEmpty()) continue;
      const _2dPoint c = placement::ToBox(x).Centre();
      bars.push_back({o, {c, c, 0.0}});
    }
  }
  if (r.drawing.empty()) r.drawing = typeid(view).name();
  // Each label text and bubble against its bar.
  std::map<const VekObject*, std::vector<const Line*>> barsOf;
  for (const Line& b : bars) barsOf[b.owner].push_back(&b);
  std::vector<const Shape*> parts;
  for (const Shape& s : texts) parts.push_back(&s);
  for (const Shape& s : marks) parts.push_back(&s);
  // The label of a text: the text and its nearest bubble of the same bar.
  for (const Shape& t : texts) {
    const auto it = barsOf.find(t.owner);
    if (!t.owner || it == barsOf.end()) continue;
    const Shape* bubble = nullptr;
    double apart = 1e300;
    for (const Shape& m : marks)
      if (m.owner == t.owner) {
        const double d = BoxCircleDistance(t.box, m.centre, m.radius);
        if (d < apart) {
          apart = d;
          bubble = &m;
        }
      }
    double reach = 1e300;
    for (const Line* b : it->second) {
      reach = std::min(reach, ShapeSegDistance(t, b->seg));
      if (bubble) reach = std::min(reach, ShapeSegDistance(*bubble, b->seg));
    }
    reach /= u;
    ++r.labels;
    r.farthest = std::max(r.farthest, reach);
    if (reach <= 8.0) ++r.near8;
    if (reach > 15.0) {
      ++r.far15;
      const _2dPoint at = t.box.Centre();
      r.faults.push_back(r.drawing + ": \"" + t.name + "\"" + (bubble ? " (" + bubble->name + ")" : "") + " at " +
                         std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)) + " stands " +
                         std::to_string(std::lround(reach)) + " mm from its bar");
    }
    if (bubble && apart / u > 6.0) {
      ++r.bubbleApart;
      r.faults.push_back(r.drawing + ": " + bubble->name + " stands " + std::to_string(std::lround(apart / u)) +
                         " mm from its text \"" + t.name + "\"");
    }
  }
  // Leaders over texts, bubbles and the title not their own label's.
  const double tol = 0.2 * u;
  for (const Line& l : leaders) {
    const auto over = [&](const Shape& s) {
      if (s.owner && s.owner == l.owner) {
        // Its own text: the leader ends at the label line under it,
        // touching the text's edge at most.  Its own bubble stands at the
        // far end of the label line: a leg that comes within a millimetre
        // of it on its way (not the line ending at it) runs alongside the
        // label, read as led to the bubble or struck through it.
        if (s.round) {
          const double gap = 1.0 * u;
          const double ends = std::min(std::hypot(s.centre.x - l.seg.a.x, s.centre.y - l.seg.a.y),
                                       std::hypot(s.centre.x - l.seg.b.x, s.centre.y - l.seg.b.y));
          if (ends > s.radius + gap && placement::PointSegDistance(s.centre, l.seg.a, l.seg.b) < s.radius + gap) {
            ++r.byOwnBubble;
            r.faults.push_back(r.drawing + ": a leader runs by its own bubble (" + s.name + ")");
          }
          return;
        }
        const double in = 0.25 * std::min(s.box.x1 - s.box.x0, s.box.y1 - s.box.y0);
        const Box core{s.box.x0 + in, s.box.y0 + in, s.box.x1 - in, s.box.y1 - in};
        if (placement::SegMeetsBox(l.seg, core, 0.0)) {
          ++r.overOwn;
          r.faults.push_back(r.drawing + ": a leader runs through its own label \"" + s.name + "\"");
        }
        return;
      }
      if (!placement::SegMeetsBox(l.seg, s.box, tol)) return;
      if (s.round && placement::PointSegDistance(s.centre, l.seg.a, l.seg.b) >= s.radius - tol) return;
      ++r.overText;
      r.faults.push_back(r.drawing + ": a leader crosses \"" + s.name + "\"");
    };
    for (const Shape& s : texts) over(s);
    for (const Shape& s : marks) over(s);
    for (const Shape& s : others) over(s);
  }
  // A crossing names the two labels by their bubbles, as a reader finds
  // them.
  const auto markOf = [&](const VekObject* owner) {
    for (const Shape& s : marks)
      if (owner && s.owner == owner) return s.name;
    return std::string("a label");
  };
  for (std::size_t i = 0; i < leaders.size(); ++i)
    for (std::size_t j = i + 1; j < leaders.size(); ++j) {
      if (leaders[i].owner == leaders[j].owner && leaders[i].owner) continue;
      if (!placement::SegsCross(leaders[i].seg, leaders[j].seg, tol)) continue;
      ++r.overLeader;
      r.faults.push_back(r.drawing + ": the leaders of " + markOf(leaders[i].owner) + " and " +
                         markOf(leaders[j].owner) + " cross");
    }
  return r;
}

// An example drawn with every drawing at 1:50.
std::string AtFifty(const std::string& project) {
  nlohmann::json j = nlohmann::json::parse(project);
  for (const char* drawing : {"top_slab_plan", "bottom_slab_plan", "wall_plan", "wall_section", "opening_details"})
    j["settings"]["detailing"]["drawings"][drawing]["scale"] = 50;
  return j.dump();
}

struct Case {
  std::string name, project;
};

// The examples at their own scales and at 1:50, and the crowded tanks.
std::vector<Case> ReadingCases() {
  std::vector<Case> cases;
  for (const std::string name : {"open-single-cell", "buried-two-cell", "grid-3x2"}) {
    cases.push_back({name, tank::app::ExampleProject(name)});
    cases.push_back({name + "-1to50", AtFifty(tank::app::ExampleProject(name))});
  }
  cases.push_back({"hatch-and-door", kHatchAndDoorProject});
  cases.push_back({"two-cell-manhole", kTwoCellManholeProject});
  cases.push_back({"grid-3x3", kGrid3x3Project});
  return cases;
}

bool IsSection(const TankView& view);

class LabelReading : public HostCommandTest {
 protected:
  void Draw(TankDesigner& designer, const std::string& project, const std::string& name) {
    Draw(designer, project, name, name);
  }
  // Drawn into `folder`; with `planScale` the plans are drawn at that scale
  // instead of their drawing entries' own.
  void Draw(TankDesigner& designer, const std::string& project, const std::string& name, const std::string& folder,
            double planScale = 0.0) {
    tank::app::BuildNewTank(designer, tank::app::ReadProject(project, name), name);
    if (planScale > 0.0) {
      DetailingSettings& detailing = designer.GetSettings().GetDetailingSettings();
      for (const int key : {kDrawingTopSlabPlan, kDrawingBottomSlabPlan, kDrawingWallPlan}) {
        DrawingEntry entry = detailing.GetDrawingEntry(key);
        entry.scale = planScale;
        detailing.SetDrawingEntry(key, entry);
      }
    }
    ASSERT_TRUE(designer.Analyse());
    designer.DesignRein(nullptr);
    designer.SetReinDesigned(true);
    tank::app::DrawOptions options;
    options.design = name;
    std::ostringstream out, err;
    tank::app::HostStreams io{out, err};
    tank::app::DrawAndWriteSet(designer, options, Path(folder), io);
  }
  // The tank drawn afresh: the board emptied first, the designer kept
  // until the next tank is drawn.
  TankDesigner& DrawAfresh(const std::string& project, const std::string& name) {
    return DrawAfresh(project, name, name);
  }
  TankDesigner& DrawAfresh(const std::string& project, const std::string& name, const std::string& folder,
                           double planScale = 0.0) {
    designer_.reset();
    g_ViewBoard.Reset();
    designer_ = std::make_unique<TankDesigner>();
    Draw(*designer_, project, name, folder, planScale);
    return *designer_;
  }
  // The designer's drawings of one kind, in the order drawn.
  template <class Kind>
  static std::vector<TankView*> ViewsOf(const TankDesigner& designer, Kind kind) {
    std::vector<TankView*> views;
    for (const TankViewPtr& v : designer.GetViews())
      if (v && kind(*v)) views.push_back(v.get());
    return views;
  }
  template <class Kind>
  static std::vector<Reading> ReadAll(const TankDesigner& designer, Kind kind) {
    std::vector<Reading> all;
    for (TankView* v : ViewsOf(designer, kind)) all.push_back(Read(*v));
    return all;
  }
  // A table of section labels, rows of (tank, section, mark): each tank of
  // the reading cases it names drawn once, and each of its rows handed to
  // `look` with the reading of its section (named by its title's start).
  template <class Row, class Look>
  void ReadSectionRows(const std::vector<Row>& rows, Look look) {
    for (const Case& c : ReadingCases()) {
      if (std::none_of(rows.begin(), rows.end(), [&](const Row& n) { return n.tank == c.name; })) continue;
      SCOPED_TRACE(c.name);
      TankDesigner& designer = DrawAfresh(c.project, c.name);
      if (HasFatalFailure()) return;
      const std::vector<Reading> sections = ReadAll(designer, IsSection);
      for (const Row& n : rows) {
        if (n.tank != c.name) continue;
        SCOPED_TRACE(n.section + n.mark);
        const auto r = std::find_if(sections.begin(), sections.end(),
                                    [&](const Reading& x) { return x.drawing.rfind(n.section, 0) == 0; });
        ASSERT_NE(r, sections.end()) << n.section;
        look(n, *r);
      }
    }
  }

 private:
  std::unique_ptr<TankDesigner> designer_;
};


// Prints one line per drawing with its figures, for the record of the
// changes made to the arrangement.
void Print(const std::string& tank, const std::vector<Reading>& all) {
  for (const Reading& r : all)
    std::printf("%s | %s | labels %d, >15mm %d, <=8mm %d, farthest %.1f mm, bubble>6mm %d, leader over text %d, "
                "leader over leader %d, leader through own text %d, leader by own bubble %d\n",
                tank.c_str(), r.drawing.c_str(), r.labels, r.far15, r.near8, r.farthest, r.bubbleApart, r.overText,
                r.overLeader, r.overOwn, r.byOwnBubble);
}

// The drawings a wall's bars are labelled on by leaders: the wall plan,
// the sections and the details (the slab plans label their bars beside
// them, without leaders).
bool LabelledByLeaders(const TankView& view) { return dynamic_cast<const SlabReinPlanView*>(&view) == nullptr; }

}  // namespace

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
// struck through it; such a label is mirrored along its line, also where
// its text lies on a line where it stands and would lie on one mirrored
// (grid-3x2's mark 6 above the bottom slab on 11-11, 12-12, 15-15, 16-16).
// Held at a ceiling per tank over every drawing labelled by leaders, none
// on the sections of the open tank; the labels left so are those whose
// mirrored shape would meet another text, line or leader where it stands
// clear of them, or one of a levelled pair or of a row of dots.
TEST_F(LabelReading, LeadersMeetTheirLabelLinesAwayFromTheirBubbles) {
  const std::map<std::string, int> ceilings = {
      {"open-single-cell", 0}, {"open-single-cell-1to50", 0}, {"buried-two-cell", 3}, {"buried-two-cell-1to50", 3},
      {"grid-3x2", 16},        {"grid-3x2-1to50", 16},        {"hatch-and-door", 15}, {"two-cell-manhole", 5},
      {"grid-3x3", 97}};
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

namespace {

// A covered two-cell tank of 12 × 8 m with a manhole in its top slab and a
// pipe through a wall.
constexpr const char* kManholeAndPipeProject = R"({
  "settings": { "model": { "has_top_slab": true } },
  "tank": {
    "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 8000, "cells_x": 2, "cells_y": 1,
    "openings": [
      { "board": "top slab 1", "shape": "circle", "center_mm": [1500, 1500], "radius_mm": 400 },
      { "board": "wall 1", "shape": "circle", "center_mm": [4000, 1200], "radius_mm": 250 }
    ]
  }
})";

// A covered 3 × 3 grid of 4 m cells.
constexpr const char* kSlabPlanGrid3x3Project = R"({
  "settings": { "model": { "has_top_slab": true } },
  "tank": { "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 12000, "cells_x": 3, "cells_y": 3 }
})";

}  // namespace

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
// label's text or bubble or the title, pairs of leaders crossing).  Prints
// per wall plan the reading figures and what the leaders cross besides
// (other bars, dimension lines).
TEST_F(LabelReading, WallPlanLabelsStandInLanesBesideTheirBars) {
  struct Ceiling {
    int far15, overText, overLeader;
  };
  const std::map<std::string, Ceiling> ceilings = {
      {"open-single-cell", {5, 0, 0}},         {"open-single-cell-1to50", {5, 0, 0}},
      {"buried-two-cell", {2, 0, 1}},          {"buried-two-cell-1to50", {2, 0, 1}},
      {"grid-3x2", {3, 2, 1}},                 {"grid-3x2-1to50", {3, 2, 1}},
      {"hatch-and-door", {29, 7, 10}},         {"two-cell-manhole", {1, 0, 0}},
      {"grid-3x3", {120, 476, 1051}},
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
      const Ceiling& most = ceilings.at(c.name);
      EXPECT_LE(r.far15, most.far15) << ::testing::PrintToString(r.faults);
      EXPECT_LE(r.overText, most.overText) << ::testing::PrintToString(r.faults);
      EXPECT_LE(r.overLeader, most.overLeader) << ::testing::PrintToString(r.faults);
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
  const std::vector<Far> marks{{"mark 13", 1}, {"mark 11", 2}};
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
    EXPECT_LE(r.far15, 59) << ::testing::PrintToString(r.faults);
    EXPECT_LE(r.overText, 35) << ::testing::PrintToString(r.faults);
    EXPECT_LE(r.overLeader, 28) << ::testing::PrintToString(r.faults);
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
  const TankView* plan = WallPlanOf(designer);
  ASSERT_NE(plan, nullptr);
  const double u = std::max(1, GetDrawingUnit());
  const std::vector<PlanLabel> all = PlanLabels(*plan);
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
  const TankView* plan = WallPlanOf(designer);
  ASSERT_NE(plan, nullptr);
  const double u = std::max(1, GetDrawingUnit());
  const std::vector<PlanLabel> all = PlanLabels(*plan);
  ASSERT_FALSE(all.empty());
  // The top wall's outer bars: the bars' highest point; the chains above
  // the plan: the dimension lines above it, with their figures.
  EntityKindPairs kinds;
  plan->ListEntityKinds(kinds);
  const double top = BarsExtent(*plan).y1;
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
  const TankView* plan = WallPlanOf(designer);
  ASSERT_NE(plan, nullptr);
  const double u = std::max(1, GetDrawingUnit());
  const std::vector<PlanLabel> all = PlanLabels(*plan);
  ASSERT_FALSE(all.empty());
  // The tank by its bars' extents: the bottom wall's outer bars the lowest,
  // the partition across the middle.
  const Box bars = BarsExtent(*plan);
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
  const TankView* plan = WallPlanOf(designer);
  ASSERT_NE(plan, nullptr);
  const double u = std::max(1, GetDrawingUnit());
  const std::vector<PlanLabel> all = PlanLabels(*plan);
  const Box bars = BarsExtent(*plan);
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
  const TankView* plan = WallPlanOf(designer);
  ASSERT_NE(plan, nullptr);
  const double u = std::max(1, GetDrawingUnit());
  const std::vector<PlanLabel> all = PlanLabels(*plan);
  ASSERT_FALSE(all.empty());
  // The tank by its bars' extents; the first cell left of its middle.
  const Box bars = BarsExtent(*plan);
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

namespace {

// A covered cell with two openings in a wall just above the floor: one whose
// lower added bars are moved in off their pitch, one narrow one whose lower
// bars are left out (its detail names the bare side under the frame).
constexpr const char* kOpeningsByTheFloorProject = R"({"settings": {"geometry": {"bottom_slab_top_elevation_m": -4.5,
    "tank_top_elevation_m": -0.5, "bottom_slab_thickness_mm": 400, "top_slab_thickness_mm": 250,
    "wall_thickness_mm": 300}, "model": {"has_top_slab": true}},
  "tank": {"length_x_mm": 6000, "length_y_mm": 4000, "cells_x": 1, "cells_y": 1, "openings": [
    {"board": "wall 1", "shape": "rectangle", "center_mm": [1500, 700], "width_mm": 1000, "height_mm": 800},
    {"board": "wall 1", "shape": "rectangle", "center_mm": [4300, 630], "width_mm": 800, "height_mm": 800}]}})";

// The reading cases, the openings just above the floor and the grid with
// doors on the floor.
std::vector<Case> CasesWithLowOpenings() {
  std::vector<Case> cases = ReadingCases();
  cases.push_back({"openings-by-the-floor", kOpeningsByTheFloorProject});
  cases.push_back({"door-grid", kDoorGridProject});
  return cases;
}

}  // namespace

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
namespace {

bool IsSection(const TankView& view) { return dynamic_cast<const TankWallReinSectionView*>(&view) != nullptr; }

}  // namespace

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
TEST_F(LabelReading, SectionLabelsStandInLanesBesideTheirBars) {
  struct Ceiling {
    std::string tank;
    int far15, overText, overLeader;
  };
  // Labels more than 15 mm from their bar, leaders over another label's
  // text or the title, pairs of leaders crossing: over all sections.
  const std::vector<Ceiling> ceilings{
      {"open-single-cell", 4, 8, 4},           {"open-single-cell-1to50", 4, 8, 4},
      {"buried-two-cell", 8, 12, 20},          {"buried-two-cell-1to50", 8, 12, 20},
      {"grid-3x2", 14, 19, 12},                {"grid-3x2-1to50", 14, 19, 12},
      {"hatch-and-door", 13, 25, 28},          {"two-cell-manhole", 4, 11, 22},
      {"grid-3x3", 166, 111, 297}};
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

// Two labels whose leaders cross change places; where the places
// exchanged are not clear (a label hung the other way, its bubble at the
// end of its line the other's leader reaches, lies on a text or a line
// there), each label line takes the middle of the other's, or a place a
// few steps about it.  On the two-cell tank's 7-7 the haunch label (mark
// 34) stood below the bottom slab, its leader across the bottom slab's
// label (mark 16) and its text; on the 3 × 3 grid's sections through a
// middle wall the top slab's label and a wall's label crossed each other's
// leaders; on open-single-cell's 1-1 and 3-3 the wall's inner face label
// (mark 12) led down across the bottom slab's label.  Their leaders now
// cross no more.
TEST_F(LabelReading, SectionLabelsHungTheOtherWayChangePlacesOffEachOthersLeaders) {
  struct Parted {
    std::string section, markA, markB;
  };
  struct Tank {
    std::string name, project;
    std::vector<Parted> parted;
  };
  const std::vector<Tank> tanks{
      {"two-cell-manhole", kTwoCellManholeProject, {{"7-7", "mark 34", "mark 16"}}},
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
  for (const Tank& t : tanks) {
    SCOPED_TRACE(t.name);
    TankDesigner& designer = DrawAfresh(t.project, t.name);
    if (HasFatalFailure()) return;
    std::vector<std::string> faults;
    std::vector<std::string> sections;
    for (const Reading& r : ReadAll(designer, IsSection)) {
      sections.push_back(r.drawing);
      faults.insert(faults.end(), r.faults.begin(), r.faults.end());
    }
    for (const Parted& p : t.parted) {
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

// A wall's two faces with the same bars carry labels of one mark, moved
// as a pair mirrored about the wall.  Where the only place beside a face
// has its leader over the range figure of the face's dot row (standing
// level with the middle of the bars, where the leaders start), the pair
// is not taken round the dimension chains together: of the labels of one
// mark in a section, at most one stands more than 15 mm from its bar.
TEST_F(LabelReading, SectionPairOfOneMarkIsNotTakenFarTogether) {
  TankDesigner& designer = DrawAfresh(tank::app::ExampleProject("open-single-cell"), "open-single-cell");
  if (HasFatalFailure()) return;
  int sections = 0;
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
  }
  EXPECT_GT(sections, 0);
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

// A label whose leg runs through its own text where it stays looks again
// once every label stands: its text hangs across its line where that side
// is clear by then (grid-3x3's sections 7-7 and 19-19, the upper label of
// mark 9's pair, its leader coming down to its line, the other side taken
// in its turn; grid-6x6's wall plan, mark 14's label laid in its lane with
// its three leaders coming up to its line through the text under it), else
// the label is mirrored along its line, the leader led to the end the
// bubble stood at, where that is clear (hatch-and-door's section 2-2, mark
// 10 above the bottom slab, its leader coming up from the slab's bars).
TEST_F(LabelReading, ALabelLeftWithItsLeaderThroughItsTextTurnsItsTextOrItself) {
  struct Mended {
    std::string tank, project, drawing, text;
  };
  const std::vector<Mended> mended{{"hatch-and-door", kHatchAndDoorProject, "2-2 ", "%%13116@200"},
                                   {"grid-3x3", kGrid3x3Project, "7-7 ", "%%13112@125"},
                                   {"grid-3x3", kGrid3x3Project, "19-19 ", "%%13112@125"},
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
      {"grid-3x3", 31},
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
// leaders through no text of their own and across no other leader.
TEST_F(LabelReading, SectionLabelLeftFarTakesAPlaceWithinReachLedFromAlongItsBar) {
  struct Near {
    std::string tank, section, mark;
  };
  const std::vector<Near> cases{{"open-single-cell", "1-1 ", "mark 6"}, {"open-single-cell", "3-3 ", "mark 6"},
                                {"buried-two-cell", "1-1 ", "mark 4"},  {"grid-3x2", "1-1 ", "mark 3"},
                                {"grid-3x2", "3-3 ", "mark 3"},         {"grid-3x2", "3-3 ", "mark 22"},
                                {"grid-3x2", "11-11 ", "mark 2"},       {"grid-3x2", "13-13 ", "mark 22"},
                                {"grid-3x2-1to50", "1-1 ", "mark 3"},   {"two-cell-manhole", "7-7 ", "mark 11"}};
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
  int extensionOnBar = 0;  // extension lines (or their pieces) crossing a bar or a dot
  std::vector<std::string> faults;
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
// dimension line: the extension line is broken there).  Prints per section
// what its range dimensions stand on.
TEST_F(LabelReading, SectionRangeDimensionsStandClearOfTheBars) {
  const std::vector<Case> cases = CasesWithLowOpenings();
  int ranges = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TankDesigner& designer = DrawAfresh(c.project, c.name);
    if (HasFatalFailure()) return;
    for (TankView* v : ViewsOf(designer, IsSection)) {
      const RangeReading r = ReadRanges(*v);
      std::printf("%s | %s | range dimensions %d, lines over a bar %d, figures over a bar %d, figures over a text %d, "
                  "extension lines across a bar %d, leaders over a figure %d\n",
                  c.name.c_str(), r.drawing.c_str(), r.ranges, r.lineOnBar, r.figureOnBar, r.figureOnText,
                  r.extensionOnBar, r.leaderOnFigure);
      ranges += r.ranges;
      EXPECT_EQ(r.lineOnBar + r.figureOnBar + r.figureOnText + r.leaderOnFigure + r.extensionOnBar, 0)
          << ::testing::PrintToString(r.faults);
    }
  }
  EXPECT_GT(ranges, 0);
}
