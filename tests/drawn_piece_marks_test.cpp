// Every drawn bar piece carries its mark: on each wall plan, section and
// opening detail, every drawn piece of a bar group (a bar line or polyline,
// a group's dots) is reached by a label of its own group: the label's text
// or bubble stands on it, or one of the label's leaders touches it.  A zone
// drawn in several pieces (on both sides of an opening, of a joint) is
// reached piece by piece, by one label with a leader to each piece.
#include "app/DrawCommand.h"
#include "app/EditScript.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/ViewBoard.h"
#include "platform/structure/zones.h"
#include "tests/crowded_tank.h"
#include "tests/host_run.h"
#include "tests/label_fixtures.h"
#include "tests/notched_tank.h"
#include "tests/slab_label_faults.h"
#include "tests/source_paths.h"
#include "view/PlacementGrid.h"
#include "view/TankView.h"
#include "views/HoleDetailView.h"
#include "views/WallPlanView.h"
#include "views/WallSectionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using placement::Box;
using placement::Seg;

constexpr int kTitleKind = 0x2000000;

// One drawn piece of a bar group: its lines (a dot as a point), with the
// zone it was drawn for.
struct Piece {
  const VekObject* owner = nullptr;
  int mark = 0;
  std::string group;  // what kind of group: face, edge, haunch, support or opening bars
  std::vector<Seg> segs;
  double reachTol = 0.0;  // a dot is touched anywhere on its disc
  std::string what;
};

// What of a label a piece may be reached by.
struct LabelPart {
  const VekObject* owner = nullptr;
  bool round = false;
  Box box;
  _2dPoint centre;
  double radius = 0.0;
  Seg seg;  // a leader
  bool leader = false;
};

double SegSegDistance(const Seg& p, const Seg& q) {
  if (placement::SegsCross(p, q, 0.0)) return 0.0;
  return std::min({placement::PointSegDistance(p.a, q.a, q.b), placement::PointSegDistance(p.b, q.a, q.b),
                   placement::PointSegDistance(q.a, p.a, p.b), placement::PointSegDistance(q.b, p.a, p.b)});
}

double BoxSegDistance(const Box& b, const Seg& s) {
  if (placement::SegMeetsBox(s, b, 0.0)) return 0.0;
  const _2dPoint c[4] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
  double best = 1e300;
  for (int k = 0; k < 4; ++k) best = std::min(best, SegSegDistance(s, {c[k], c[(k + 1) % 4], 0.0}));
  return best;
}

double PartDistance(const LabelPart& part, const Seg& s) {
  if (part.leader) return SegSegDistance(part.seg, s);
  if (part.round) return std::max(0.0, placement::PointSegDistance(part.centre, s.a, s.b) - part.radius);
  return BoxSegDistance(part.box, s);
}

std::string PointText(const _2dPoint& p, double u) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "(%.0f, %.0f)", p.x / u, p.y / u);
  return buffer;
}

// The pieces of one drawing that no label of their own mark reaches, each
// named with the drawing and the mark; `pieces` counts the pieces read.
std::vector<std::string> UnreachedPieces(const TankView& view, int& pieces) {
  const double u = std::max(1, GetDrawingUnit());
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  std::string drawing;
  std::vector<Piece> found;
  std::map<const VekObject*, std::size_t> dotsOf;  // the dot group of each zone
  std::vector<LabelPart> parts;
  for (const auto& [e, kind] : kinds) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const EntityPtr shape = g_ViewBoard.GetDrawnShape(e);
    if (!shape) continue;
    if (kind == kTitleKind && drawing.empty())
      if (const auto t = boost::dynamic_pointer_cast<_Text>(shape)) drawing = t->GetText();
    if (kind != kKindReinLine && kind != kKindReinText && kind != kKindReinMark && kind != kKindReinFirstLeader &&
        kind != kKindReinSecondLeader)
      continue;
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    const auto zone = boost::dynamic_pointer_cast<ReinZone>(owner);
    const int mark = zone ? zone->GetNumber() : -1;
    static const char* const kGroups[] = {"", "edge bars", "face bars", "", "haunch bars", "support bars",
                                          "opening bars"};
    const int category = zone ? zone->GetCategory() : 0;
    const std::string group = category > 0 && category < 7 ? kGroups[category] : "bars";
    if (kind == kKindReinLine) {
      const auto p = boost::dynamic_pointer_cast<_2dPolyline>(shape);
      const auto l = boost::dynamic_pointer_cast<_2dLine>(shape);
      if (p && p->IsClosed() && p->VerNums() == 2) {
        // A dot: its centre, touched anywhere on its disc.
        const _3dPoint a = p->GetVertexAt(0), b = p->GetVertexAt(1);
        const _2dPoint c(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
        const double r = 0.5 * std::hypot(b.x - a.x, b.y - a.y) + 0.5 * p->GetConstantWidth();
        auto [it, added] = dotsOf.try_emplace(owner.get(), found.size());
        if (added) found.push_back({owner.get(), mark, group, {}, r, "the dots from " + PointText(c, u)});
        found[it->second].segs.push_back({c, c, 0.0});
        found[it->second].reachTol = std::max(found[it->second].reachTol, r);
      } else if (p && p->VerNums() >= 2) {
        Piece piece{owner.get(), mark, group, {}, 0.0, ""};
        const auto& v = p->GetVertices();
        for (std::size_t i = 0; i + 1 < v.size(); ++i) piece.segs.push_back({{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, 0.0});
        piece.what = "the bar from " + PointText({v.front().x, v.front().y}, u) + " to " +
                     PointText({v.back().x, v.back().y}, u);
        found.push_back(piece);
      } else if (l) {
        found.push_back({owner.get(), mark, group, {{l->GetStartPoint(), l->GetEndPoint(), 0.0}}, 0.0,
                         "the bar from " + PointText(l->GetStartPoint(), u) + " to " + PointText(l->GetEndPoint(), u)});
      }
      continue;
    }
    LabelPart part;
    part.owner = owner.get();
    if (const auto t = boost::dynamic_pointer_cast<_Text>(shape)) {
      if (t->GetText().empty()) continue;
      part.box = placement::CadTextBox(*t);
    } else if (const auto m = boost::dynamic_pointer_cast<Ordinal>(shape)) {
      Extents x;
      g_ViewBoard.GetExtents(x, {e});
      part.box = placement::ToBox(x);
      part.round = true;
      part.centre = part.box.Centre();
      part.radius = 0.5 * std::abs(m->GetDiameter());
    } else if (const auto l = boost::dynamic_pointer_cast<_2dLine>(shape)) {
      part.leader = true;
      part.seg = {l->GetStartPoint(), l->GetEndPoint(), 0.0};
    } else {
      continue;
    }
    parts.push_back(part);
  }
  if (drawing.empty()) drawing = view.GetDrawingName();
  std::map<const VekObject*, std::vector<const LabelPart*>> partsOf;
  for (const LabelPart& p : parts) partsOf[p.owner].push_back(&p);
  const double tol = 0.3 * u;
  std::vector<std::string> faults;
  pieces += static_cast<int>(found.size());
  for (const Piece& piece : found) {
    bool reached = false;
    const auto own = partsOf.find(piece.owner);
    if (own != partsOf.end())
      for (const LabelPart* part : own->second) {
        for (const Seg& s : piece.segs)
          if (PartDistance(*part, s) <= tol + piece.reachTol) {
            reached = true;
            break;
          }
        if (reached) break;
      }
    if (!reached) faults.push_back(drawing + ": mark " + std::to_string(piece.mark) + " (" + piece.group + "): " + piece.what);
  }
  return faults;
}

// The drawings whose bars are labelled on leaders: the wall plan, the
// sections and the opening details.
bool LabelledOnLeaders(const TankView& view) {
  return !IsSlabPlan(view) && view.GetDrawingName().find("table") == std::string::npos;
}

const std::string kExamples = std::string(TANK_SOURCE_DIR) + "/examples/";

// A covered 2 × 1 tank with the right cell's floor 1 m lower.
constexpr const char* kSteppedProject = R"({ "settings": { "model": { "has_top_slab": true } },
  "tank": { "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1 } })";
constexpr const char* kSteppedEdit = "change-slab-levels -5500 @9000,3000\n";


struct Case {
  std::string name, project, edit;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"open-single-cell", tank::app::ExampleProject("open-single-cell"), ""});
  cases.push_back({"buried-two-cell", tank::app::ExampleProject("buried-two-cell"), ""});
  cases.push_back({"grid-3x2", tank::app::ExampleProject("grid-3x2"), ""});
  cases.push_back({"hatch-and-door", kHatchAndDoorProject, ""});
  cases.push_back({"two-cell-manhole", kTwoCellManholeProject, ""});
  cases.push_back({"grid-3x3", kGrid3x3Project, ""});
  cases.push_back({"notched", notched_tank::kNotchedTank, ""});
  cases.push_back({"stepped", kSteppedProject, kSteppedEdit});
  cases.push_back({"door-grid", kDoorGridProject, ""});
  return cases;
}

class DrawnPieceMarks : public HostCommandTest {
 protected:
  void Draw(TankDesigner& designer, const Case& c, const std::string& at = "") {
    tank::app::BuildNewTank(designer, tank::app::ReadProject(c.project, c.name), c.name);
    if (!c.edit.empty()) {
      designer.ShowModel2D(0, 0);
      for (const tank::app::EditLine& line : tank::app::ParseEditScript(c.edit, c.name)) {
        const tank::app::EditOutcome outcome = tank::app::RunEditLine(designer, line, kExamples);
        ASSERT_TRUE(outcome.applied) << line.text << ": " << outcome.message;
      }
    }
    ASSERT_TRUE(designer.Analyse());
    designer.DesignRein(nullptr);
    designer.SetReinDesigned(true);
    tank::app::DrawOptions options;
    options.design = c.name;
    options.at = at;
    options.atGiven = !at.empty();
    std::ostringstream out, err;
    tank::app::HostStreams io{out, err};
    tank::app::DrawAndWriteSet(designer, options, Path(c.name), io);
  }
};

}  // namespace

// Over every wall plan, section and opening detail of the examples and of
// tanks of other shapes (a crowded 2 × 2 tank with a hatch and a door, a
// two-cell tank with a manhole and a pipe, a 3 × 3 grid at 1:100, a notched
// open tank, a tank on two floor levels, a grid with doors on the floor):
// each drawn bar piece and dot group of a wall plan or a section is reached
// by a label of its own zone (a slab cut at a section's break line, a wall
// bar cut by an opening the section passes through), and so is each bar of
// an opening detail (a ring round a round opening, each tie of a row along
// a door's jamb).  Each failure names the drawing, the mark and the piece.
TEST_F(DrawnPieceMarks, EveryDrawnPieceIsReachedByItsLabel) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    g_ViewBoard.Reset();
    TankDesigner designer;
    Draw(designer, c);
    if (HasFatalFailure()) return;
    int pieces = 0, sections = 0;
    std::vector<std::string> unreached, inDetails;
    for (const TankViewPtr& v : designer.GetViews()) {
      if (!v || !LabelledOnLeaders(*v)) continue;
      const bool detail = dynamic_cast<const HoleDetailView*>(v.get()) != nullptr;
      if (dynamic_cast<const TankWallReinSectionView*>(v.get())) ++sections;
      const std::vector<std::string> faults = UnreachedPieces(*v, pieces);
      (detail ? inDetails : unreached).insert((detail ? inDetails : unreached).end(), faults.begin(), faults.end());
    }
    std::printf("%s | sections %d, pieces %d, unreached on plans and sections %zu, on details %zu\n", c.name.c_str(),
                sections, pieces, unreached.size(), inDetails.size());
    EXPECT_GT(sections, 0);
    EXPECT_EQ(unreached, std::vector<std::string>{});
    EXPECT_EQ(inDetails, std::vector<std::string>{});
  }
}

namespace {
// Every visible entity of a view as its kind, its extent measured from
// (x0, y0) to a hundredth of the drawing unit (a hundredth either side of
// nought printing as nought) and its text (a text's), sorted.
std::vector<std::string> ShownEntities(const TankView& v, double x0, double y0) {
  const auto measured = [](double d) { return std::abs(d) < 0.005 ? 0.0 : d; };
  EntityKindPairs kinds;
  v.ListEntityKinds(kinds);
  std::vector<std::string> shown;
  for (const auto& [e, kind] : kinds) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    Extents x;
    g_ViewBoard.GetExtents(x, {e});
    if (x.IsEmpty()) continue;
    std::string text;
    if (const auto t = boost::dynamic_pointer_cast<_Text>(g_ViewBoard.GetDrawnShape(e))) text = t->GetText();
    char line[200];
    std::snprintf(line, sizeof line, "kind 0x%x from (%.2f, %.2f) to (%.2f, %.2f) ", kind, measured(x.minX - x0),
                  measured(x.minY - y0), measured(x.maxX - x0), measured(x.maxY - y0));
    shown.push_back(line + text);
  }
  std::sort(shown.begin(), shown.end());
  return shown;
}

// What each section of the designer shows, measured from the section's
// lower left corner.
std::vector<std::vector<std::string>> SectionContents(const TankDesigner& designer) {
  std::vector<std::vector<std::string>> contents;
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!dynamic_cast<const TankWallReinSectionView*>(v.get())) continue;
    const Extents all = v->GetExtent(-1);
    contents.push_back(ShownEntities(*v, all.minX, all.minY));
  }
  return contents;
}

// A covered 2 x 1 tank with the right cell's floor 1 m lower, its wall plan
// at 1:SCALE.
std::string SteppedProjectWallPlanAt(int scale) {
  return R"({ "settings": { "model": { "has_top_slab": true },
    "detailing": { "drawings": { "wall_plan": { "scale": )" +
         std::to_string(scale) + R"( } } } },
  "tank": { "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1 } })";
}
}  // namespace

// A section reads the same wherever it stands and whatever the scale of the
// wall plan it is cut on: the sections of the tank on two floor levels
// (whose labels took other places, and whose windows narrowed, when the
// wall plan went from 1:100 to 1:50) drawn from another insertion point,
// or with the wall plan at 1:50 or at 1:100, and the sections of the
// crowded tank with a hatch and a door drawn from another insertion point
// (whose cuts through x = 6000 mm, read back from the wall plan standing
// far out, fell a hair's breadth off the bottom slab's bar ends, which were
// then drawn in other pieces and as dots), show the same entities, moved.
TEST_F(DrawnPieceMarks, ASectionReadsTheSameWhereverItStands) {
  const Case stepped{"stepped", kSteppedProject, kSteppedEdit};
  const Case hatchAndDoor{"hatch-and-door", kHatchAndDoorProject, ""};
  struct Other {
    const char* what;
    Case origin, c;
    std::string at;
  };
  const Other others[] = {
      {"the stepped tank drawn from another point", stepped, stepped, "123456.789,98765.4321"},
      {"the stepped tank, its wall plan at 1:50", stepped, {"stepped", SteppedProjectWallPlanAt(50), kSteppedEdit}, ""},
      {"the stepped tank, its wall plan at 1:100", stepped, {"stepped", SteppedProjectWallPlanAt(100), kSteppedEdit}, ""},
      {"the hatch-and-door tank drawn from another point", hatchAndDoor, hatchAndDoor, "123456.789,98765.4321"}};
  std::map<std::string, std::vector<std::vector<std::string>>> atOrigin;
  for (const Other& other : others) {
    SCOPED_TRACE(other.what);
    auto [origin, added] = atOrigin.try_emplace(other.origin.name);
    if (added) {
      g_ViewBoard.Reset();
      TankDesigner designer;
      Draw(designer, other.origin);
      if (HasFatalFailure()) return;
      origin->second = SectionContents(designer);
    }
    ASSERT_FALSE(origin->second.empty());
    g_ViewBoard.Reset();
    TankDesigner designer;
    Draw(designer, other.c, other.at);
    if (HasFatalFailure()) return;
    const std::vector<std::vector<std::string>> moved = SectionContents(designer);
    ASSERT_EQ(moved.size(), origin->second.size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
      SCOPED_TRACE("section " + std::to_string(i + 1));
      EXPECT_EQ(moved[i], origin->second[i]);
    }
  }
}

namespace {
// What each plan of the designer (the slab plans and the wall plan) shows:
// per plan, its name and every visible entity as its kind, its text (a
// text's) and its extent measured from the plan's placement, to a
// hundredth of the drawing unit, sorted.
struct PlanContents {
  std::string name;
  std::vector<std::string> shown;
};
std::vector<PlanContents> PlansShown(const TankDesigner& designer) {
  std::vector<PlanContents> plans;
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!v || (!IsSlabPlan(*v) && !dynamic_cast<const TankWallReinPlanView*>(v.get()))) continue;
    _3dVector at;
    v->GetPlacement(at);
    plans.push_back({v->GetDrawingName(), ShownEntities(*v, at.x, at.y)});
  }
  return plans;
}
}  // namespace

// A plan reads the same wherever it stands: the slab plans and the wall
// plan of every tank of the table, drawn from a point far off the sheet's
// origin (where its coordinates round otherwise in their last bits), show
// the same entities as drawn from the origin, moved.  Each failure names
// the tank, the plan and each entity as it stands in either drawing (a
// label taking another place, a range figure sliding elsewhere).
TEST_F(DrawnPieceMarks, APlanReadsTheSameWhereverItStands) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<PlanContents> atOrigin, farOff;
    for (const std::string at : {"", "123456.789,98765.4321"}) {
      g_ViewBoard.Reset();
      TankDesigner designer;
      Draw(designer, c, at);
      if (HasFatalFailure()) return;
      (at.empty() ? atOrigin : farOff) = PlansShown(designer);
    }
    ASSERT_FALSE(atOrigin.empty());
    ASSERT_EQ(farOff.size(), atOrigin.size());
    for (std::size_t i = 0; i < atOrigin.size(); ++i) {
      SCOPED_TRACE(atOrigin[i].name);
      const std::vector<std::string>&a = atOrigin[i].shown, &b = farOff[i].shown;
      std::vector<std::string> onlyAtOrigin, onlyFarOff;
      std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyAtOrigin));
      std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyFarOff));
      EXPECT_EQ(onlyAtOrigin, std::vector<std::string>{}) << "drawn from the origin only";
      EXPECT_EQ(onlyFarOff, std::vector<std::string>{}) << "drawn from the far point only";
    }
  }
}
