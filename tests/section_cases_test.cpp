// Wall sections of tanks of other shapes than the examples: a notched open
// tank with haunches, a covered grid with doors on the floor, a long tank of
// walls laid together with an opening in one of them and the edit demo with
// its joined wall.  Each is drawn as `draw` draws it (the whole batch), and
// every section is held to the drawing's properties: every bar vertex and
// dot in the drawn concrete, none in a void (opening or notch) the plane
// cuts; and to what the fixture shows.
#include "app/EditScript.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "tests/door_grid_tank.h"
#include "tests/notched_tank.h"
#include "tests/section_drawing.h"
#include "tests/source_paths.h"
#include "views/DrawingViews.h"
#include "views/WallSectionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kExamples = std::string(TANK_SOURCE_DIR) + "/examples/";

using SectionViews = std::vector<boost::shared_ptr<TankWallReinSectionView>>;

SectionViews SectionViewsOf(const TankDesigner& designer) {
  SectionViews views;
  for (const TankViewPtr& v : designer.GetViews())
    if (const auto s = boost::dynamic_pointer_cast<TankWallReinSectionView>(v)) views.push_back(s);
  return views;
}

using namespace section_drawing;

// The project built, analysed, designed and drawn as `draw` draws it.
void DrawProject(TankDesigner& designer, const std::string& project) {
  tank::app::BuildNewTank(designer, tank::app::ReadProject(project, "x"), "x");
  ASSERT_TRUE(designer.Analyse());
  designer.DesignRein(nullptr);
  designer.SetReinDesigned(true);
  designer.DrawAll(_3dPoint(0, 0, 0), nullptr);
}

// The edit demo (a two-cell tank from face lines, its front wall joined,
// a notch, the left cell's floor 500 mm lower), designed and drawn.
void DrawEditDemo(TankDesigner& designer) {
  const tank::app::ProjectInput input = tank::app::ReadProjectFile(kExamples + "face-lines.json", true);
  designer.GetSettings() = input.settings;
  designer.ShowModel2D(0, 0);
  std::ifstream file(kExamples + "edit-demo.txt");
  std::stringstream script;
  script << file.rdbuf();
  for (const auto& line : tank::app::ParseEditScript(script.str(), "demo")) {
    const tank::app::EditOutcome outcome = tank::app::RunEditLine(designer, line, kExamples);
    ASSERT_FALSE(outcome.refused) << line.text << ": " << outcome.message;
  }
  ASSERT_TRUE(designer.Analyse());
  designer.DesignRein(nullptr);
  designer.SetReinDesigned(true);
  designer.DrawAll(_3dPoint(0, 0, 0), nullptr);
}

// A project built, then edited by the script's lines, designed and drawn.
void DrawEditedProject(TankDesigner& designer, const std::string& project, const std::string& script) {
  tank::app::BuildNewTank(designer, tank::app::ReadProject(project, "x"), "x");
  designer.ShowModel2D(0, 0);
  for (const auto& line : tank::app::ParseEditScript(script, "x")) {
    const tank::app::EditOutcome outcome = tank::app::RunEditLine(designer, line, kExamples);
    ASSERT_FALSE(outcome.refused) << line.text << ": " << outcome.message;
  }
  ASSERT_TRUE(designer.Analyse());
  designer.DesignRein(nullptr);
  designer.SetReinDesigned(true);
  designer.DrawAll(_3dPoint(0, 0, 0), nullptr);
}

// The drawing frame of a section: model point → drawing point.
struct SectionFrame {
  ViewVolumn volume;
  double f = 1.0;
  _3dVector placement;
  _3dVector normal;
  explicit SectionFrame(const TankView& view) {
    view.GetViewVolumn(volume);
    f = view.GetDrawingFactor();
    view.GetPlacement(placement);
    volume.GetNormal(normal);
  }
  double Side(const _3dPoint& w) const {
    return (w.x - volume.m_origin.x) * normal.x + (w.y - volume.m_origin.y) * normal.y +
           (w.z - volume.m_origin.z) * normal.z;
  }
  _2dPoint Drawn(const _3dPoint& w) const {
    const _3dPoint local = g_VekGeometryComm.WorldToLocal3d(volume.m_origin, volume.m_xAxis, volume.m_yAxis, w);
    return _2dPoint(local.x * f + placement.x, local.y * f + placement.y);
  }
};

// The voids a section plane cuts, as boxes of the drawing: between the
// wall's drawn faces over the height of the opening or notch.  A notch's
// outline is kept in model coordinates, an opening's on its board.
std::vector<Extents> VoidBoxes(const TankView& view, const Tank& tank) {
  const SectionFrame frame(view);
  std::vector<Extents> voids;
  for (const BoardPtr& wall : tank.GetWalls()) {
    EntityList lines;
    if (!view.GetObjectEntities(wall, lines) || lines.empty()) continue;
    Extents faces;
    for (const EntityPtr& e : lines) faces.Extend(e->GetExtents());
    for (const HolePtr& hole : wall->GetHoles()) {
      std::vector<_3dPoint> corners;
      if (const auto rect = boost::dynamic_pointer_cast<RectangleHole>(hole))
        for (const _2dPoint& c : rect->GetCorners()) corners.push_back(wall->LocalToWorld(c));
      else if (const auto notch = boost::dynamic_pointer_cast<Notch>(hole))
        corners = notch->GetOutline();
      if (corners.empty()) continue;
      double lo = 1e300, hi = -1e300;
      int below = 0, above = 0;
      for (const _3dPoint& w : corners) {
        (frame.Side(w) < 0 ? below : above) += 1;
        const double y = frame.Drawn(w).y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
      if (below == 0 || above == 0) continue;
      Extents box;
      box.minX = faces.minX + 1e-6;
      box.maxX = faces.maxX - 1e-6;
      box.minY = lo + 1e-6;
      box.maxY = hi - 1e-6;
      box.minZ = box.maxZ = 0.0;
      voids.push_back(box);
    }
  }
  return voids;
}

// The drawn concrete: the box of each cut board's outline lines, and the
// triangle's box under each haunch line.
struct SectionFaults {
  int points = 0;       // bar vertices and dot centres looked at
  int outside = 0;      // of them outside the drawn concrete
  int inVoid = 0;       // of them in a void the plane cuts
  int faceDotRows = 0;  // dot rows of face zones
  std::string first;    // the first fault, named
};

// Every bar vertex and dot centre of every zone the section draws.
SectionFaults CheckSection(const TankWallReinSectionView& view, const Tank& tank) {
  SectionFaults faults;
  const std::vector<Extents> concrete = ConcreteBoxes(view);
  const std::vector<Extents> voids = VoidBoxes(view, tank);
  const double tol = 1e-6;
  // The boards' zones, the support bars and the haunch and overhang bars
  // of the joints, each once.
  std::vector<ReinZonePtr> zones = tank.GetSupportReins();
  for (const BoardPtr& board : tank.GetBoards()) {
    const auto all = board->GetAllZones();
    zones.insert(zones.end(), all.begin(), all.end());
    for (const BoardJointPtr& joint : tank.GetBoardJoints(board)) {
      EarPtr ear;
      if (GetJointEar(joint, ear) && ear) zones.insert(zones.end(), ear->GetZones().begin(), ear->GetZones().end());
      if (GetJointOverhangEar(joint, ear) && ear)
        zones.insert(zones.end(), ear->GetZones().begin(), ear->GetZones().end());
    }
  }
  std::sort(zones.begin(), zones.end());
  zones.erase(std::unique(zones.begin(), zones.end()), zones.end());
  const int n = view.GetSection() ? view.GetSection()->GetNumber() : 0;
  for (const ReinZonePtr& zone : zones) {
    EntityList entities;
    if (!view.GetObjectEntities(zone, entities)) continue;
    bool dots = false;
    for (const EntityPtr& e : entities) {
      if (view.GetEntityKind(e) != kKindReinLine) continue;
      std::vector<_2dPoint> points;
      _2dPoint c;
      if (DotCentre(e, c)) {
        points.push_back(c);
        dots = true;
      } else if (const auto pl = boost::dynamic_pointer_cast<_2dPolyline>(e)) {
        for (const _3dPoint& v : pl->GetVertices()) points.emplace_back(v.x, v.y);
      }
      for (const _2dPoint& p : points) {
        ++faults.points;
        const bool in = std::any_of(concrete.begin(), concrete.end(), [&](const Extents& b) { return b.Contains(p, tol); });
        const bool hole = std::any_of(voids.begin(), voids.end(), [&](const Extents& b) {
          return p.x > b.minX && p.x < b.maxX && p.y > b.minY && p.y < b.maxY;
        });
        if (!in) ++faults.outside;
        if (hole) ++faults.inVoid;
        if ((!in || hole) && faults.first.empty())
          faults.first = "section " + std::to_string(n) + ", mark " + std::to_string(zone->GetNumber()) + ": (" +
                         std::to_string(p.x) + ", " + std::to_string(p.y) + ") " + (in ? "in a void" : "outside the concrete");
      }
    }
    if (dots && zone->GetCategory() == 2) ++faults.faceDotRows;
  }
  return faults;
}

void ExpectSoundSections(TankDesigner& designer, std::size_t sections) {
  const SectionViews views = SectionViewsOf(designer);
  EXPECT_EQ(views.size(), sections);
  EXPECT_TRUE(designer.GetSectionFailures().empty());
  for (const auto& view : views) {
    const SectionFaults f = CheckSection(*view, designer.GetTank());
    EXPECT_GT(f.points, 0) << "section " << view->GetSection()->GetNumber() << " draws no bar";
    EXPECT_EQ(f.outside + f.inVoid, 0) << f.first;
  }
}

// The wall the section was cut across: the wall whose outline the plane
// crosses at the section's origin.
BoardPtr WallAt(const Tank& tank, const _3dPoint& origin) {
  for (const BoardPtr& wall : tank.GetWalls()) {
    std::vector<_3dPoint> o;
    wall->GetOutline(o);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const _3dPoint& p : o) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double half = wall->GetThickness() * 0.5 + 1.0;
    if (origin.x >= minX - half && origin.x <= maxX + half && origin.y >= minY - half && origin.y <= maxY + half)
      return wall;
  }
  return {};
}

using door_grid_tank::kDoorGrid;
using notched_tank::kNotchedTank;

// Section 1-1 cuts wall 1 at the middle of its inner face (along 4000),
// inside the notch.  By hand: the wall stands there to the notch's bottom,
// 3200 above its base at −0.700, at +2.500; the bottom slab's top is −0.550,
// so the wall's inner face rises 3050 from the slab's top, 2900 of it
// above the 150 haunch.  The drawing shows the wall to +2.500 and not to
// +3.000, marks +2.500, its chain measures 2900 above the haunch, and no
// bar of the section reaches above the notch's bottom.
TEST(SectionCases, HandWorkedSectionThroughANotch) {
  g_ViewBoard.Reset();
  TankDesigner designer;
  DrawProject(designer, kNotchedTank);
  const Tank& tank = designer.GetTank();
  ExpectSoundSections(designer, 4);
  bool seen = false;
  for (const auto& view : SectionViewsOf(designer)) {
    const BoardPtr wall = WallAt(tank, view->GetSection()->GetVolume().m_origin);
    ASSERT_TRUE(wall);
    if (wall->GetHoles().empty() || view->GetSection()->GetVolume().m_origin.y > 1000.0) continue;
    seen = true;
    const SectionFrame frame(*view);
    const double top = frame.Drawn(_3dPoint(0, 0, 2500.0)).y;
    EntityList lines;
    ASSERT_TRUE(view->GetObjectEntities(wall, lines));
    double highest = -1e300;
    for (const EntityPtr& e : lines) highest = std::max(highest, e->GetExtents().maxY);
    EXPECT_NEAR(highest, top, 1e-6) << "the wall's top in the notch";
    const auto levels = Texts(EntitiesOfKind(*view, 0x20000));
    EXPECT_TRUE(Contains(levels, "2.500"));
    EXPECT_FALSE(Contains(levels, "3.000"));
    EXPECT_TRUE(Contains(DimensionTexts(EntitiesOfKind(*view, 0x4000)), "2900"));
    for (const ReinZonePtr& zone : wall->GetAllZones()) {
      EntityList bars;
      if (!view->GetObjectEntities(zone, bars)) continue;
      for (const EntityPtr& e : bars)
        if (view->GetEntityKind(e) == kKindReinLine) {
          EXPECT_LT(e->GetExtents().maxY, top) << "mark " << zone->GetNumber();
        }
    }
  }
  EXPECT_TRUE(seen) << "no section cut wall 1 through its notch";
  designer.ClearViews();
  g_ViewBoard.Reset();
}

// Sections across the wall between two cells whose floors stand at two
// levels.  By hand, with the defaults (floors 400 thick, haunches 150, top
// slab 250 under the tank top at −0.500):
// - a covered 2 × 1 tank, the right cell's floor 1 m lower (its top at
//   −5.500): the left side reads −4.500 and measures 400 + 150 + 3600 + 250
//   = 4400 from its floor's underside at −4.900 to the top; the right side
//   reads −5.500 and measures 400 + 150 + 4600 + 250 = 5400;
// - the edit demo, the left cell's floor 500 mm lower (its top at −5.000):
//   the left side reads −5.000 and measures 400 + 150 + 4100 + 250 = 4900;
//   the right side reads −4.500 and measures 4400.
// Each side's chain measures its own floor only: the left of the first
// holds no 4600, the right no 3600 or 3450.
TEST(SectionCases, HandWorkedSectionsAcrossAStep) {
  struct Case {
    const char* name;
    bool demo;
    const char* lower;
    const char* upper;
    std::vector<std::string> dimensions;
  };
  const Case cases[] = {
      {"2 x 1, right floor 1 m lower", false, "-5.500", "-4.500", {"5400", "4400", "4600", "400", "150", "250"}},
      {"edit demo", true, "-5.000", "-4.500", {"4900", "4400", "4100", "400", "150", "250"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ViewBoard.Reset();
    TankDesigner designer;
    if (c.demo) {
      DrawEditDemo(designer);
    } else {
      DrawEditedProject(designer, R"({"settings": {"model": {"has_top_slab": true}},
        "tank": {"origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1}})",
                        "change-slab-levels -5500 @9000,3000\n");
    }
    int across = 0;
    for (const auto& view : SectionViewsOf(designer)) {
      const auto levels = Texts(EntitiesOfKind(*view, 0x20000));
      if (!Contains(levels, c.lower) || !Contains(levels, c.upper)) continue;
      ++across;
      EXPECT_EQ(std::count(levels.begin(), levels.end(), std::string(c.lower)), 1);
      EXPECT_EQ(std::count(levels.begin(), levels.end(), std::string(c.upper)), 1);
      const auto dims = DimensionTexts(EntitiesOfKind(*view, 0x4000));
      for (const std::string& d : c.dimensions) EXPECT_TRUE(Contains(dims, d)) << d;
      const SectionFaults f = CheckSection(*view, designer.GetTank());
      EXPECT_EQ(f.outside + f.inVoid, 0) << f.first;
    }
    EXPECT_EQ(across, 1) << "one section crosses the wall between the two floors";
    designer.ClearViews();
    g_ViewBoard.Reset();
  }
}

// The covered 2 × 1 tank (axes 0, 6000, 12000 by 0, 6000), the right
// cell's floor 1 m lower (its top at −5.500), cut obliquely.  By hand, with
// the defaults (floors 400 thick, haunches 150, top slab 250 under the tank
// top at −0.500, overhang 500), the heights do not change with the cut's
// angle:
// - across the partition from (4000, 2000) to (8000, 4500): left, the upper
//   cell, −4.500, from its floor's underside at −4.900 to the top
//   400 + 3750 + 250 = 4400; right, the lower cell, −5.500,
//   400 + 150 + 4600 + 250 = 5400;
// - across the front wall exactly where the partition meets it, from
//   (5000, −800) to (7000, 800): left, outside the tank, the upper floor's
//   overhang (x < 5850 there), −4.500, 400 from its underside at −4.900 and
//   4400 in all to the top; right, inside the lower cell, −5.500, 400 + 150
//   above its underside at −5.900 and 5400 in all.
// Each side's level mark and vertical chains measure that side's floor
// only, and the overhang stands at its own floor's level.
TEST(SectionCases, HandWorkedObliqueSectionsAcrossAStep) {
  struct Case {
    const char* name;
    _2dPoint a, b;
    std::vector<const char*> left, right, notLeft, notRight;
  };
  const Case cases[] = {
      {"across the partition", {4000, 2000}, {8000, 4500},
       {"4400", "400", "250"}, {"5400", "4600", "400", "150", "250"}, {"5400", "4600"}, {"4400", "3450", "3600"}},
      {"across the front wall at the step", {5000, -800}, {7000, 800},
       {"4400", "400"}, {"5400", "400", "150"}, {"5400", "4600", "150"}, {"4400"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_ViewBoard.Reset();
    TankDesigner designer;
    tank::app::BuildNewTank(designer, tank::app::ReadProject(R"({"settings": {"model": {"has_top_slab": true}},
    "tank": {"origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1}})", "x"),
                            "x");
    designer.ShowModel2D(0, 0);
    for (const auto& line : tank::app::ParseEditScript("change-slab-levels -5500 @9000,3000\n", "x")) {
      const tank::app::EditOutcome outcome = tank::app::RunEditLine(designer, line, kExamples);
      ASSERT_FALSE(outcome.refused) << outcome.message;
    }
    ASSERT_TRUE(designer.Analyse());
    designer.DesignRein(nullptr);
    designer.SetReinDesigned(true);
    designer.DrawAll(_3dPoint(0, 0, 0), nullptr, [&](TankDesigner& d) {
      TankViewPtr plan;
      for (const TankViewPtr& v : d.GetViews())
        if (!plan && boost::dynamic_pointer_cast<TankWallReinPlanView>(v)) plan = v;
      ASSERT_TRUE(plan);
      const double f = plan->GetDrawingFactor();
      _3dVector p;
      plan->GetPlacement(p);
      const _2dPoint s(c.a.x * f + p.x, c.a.y * f + p.y), e(c.b.x * f + p.x, c.b.y * f + p.y);
      ASSERT_TRUE(d.DefineSection(_2dLine(s, e), TankDesigner::SectionSidePoint(s, e), d.GetNextSectionNumber(), {}, {}));
    });
    const SectionViews views = SectionViewsOf(designer);
    ASSERT_EQ(views.size(), 1u);
    const auto& view = *views.front();
    // The concrete's middle parts the two sides.
    Extents concrete;
    for (const Extents& b : ConcreteBoxes(view)) concrete.Extend(b);
    const double middle = 0.5 * (concrete.minX + concrete.maxX);
    std::vector<std::string> leftLevels, rightLevels;
    for (const EntityPtr& e : EntitiesOfKind(view, 0x20000))
      if (const auto t = boost::dynamic_pointer_cast<_Text>(e))
        (t->GetPosition().x < middle ? leftLevels : rightLevels).push_back(t->GetText());
    EXPECT_EQ(std::count(leftLevels.begin(), leftLevels.end(), std::string("-4.500")), 1);
    EXPECT_EQ(std::count(rightLevels.begin(), rightLevels.end(), std::string("-5.500")), 1);
    EXPECT_FALSE(Contains(leftLevels, "-5.500"));
    EXPECT_FALSE(Contains(rightLevels, "-4.500"));
    // The vertical dimensions by side.
    std::vector<std::string> left, right;
    for (const EntityPtr& e : EntitiesOfKind(view, 0x4000))
      if (const auto d = boost::dynamic_pointer_cast<_2dAlignedDimension>(e))
        if (std::fabs(d->GetFirstPoint().x - d->GetSecondPoint().x) < 1e-6)
          (d->GetFirstPoint().x < middle ? left : right).push_back(d->GetDisplayText());
    for (const char* figure : c.left) EXPECT_TRUE(Contains(left, figure)) << "left: " << figure;
    for (const char* figure : c.right) EXPECT_TRUE(Contains(right, figure)) << "right: " << figure;
    for (const char* figure : c.notLeft) EXPECT_FALSE(Contains(left, figure)) << "left: " << figure;
    for (const char* figure : c.notRight) EXPECT_FALSE(Contains(right, figure)) << "right: " << figure;
    const SectionFaults f = CheckSection(view, designer.GetTank());
    EXPECT_GT(f.points, 0);
    EXPECT_EQ(f.outside + f.inVoid, 0) << f.first;
    designer.ClearViews();
    g_ViewBoard.Reset();
  }
}

// A 4 × 4 covered grid with 1000 × 2000 doors whose sill is the bottom
// slab's top face (up 200 from the slab's mid-plane) in four partitions.
// Every automatic section through a door shows the door (the wall drawn
// below and above it only) and no bar in it: the haunch bars at the floor
// stop at the door in 3D and are not drawn rising into it.
TEST(SectionCases, SectionsThroughDoorsDrawOnlyTheBarsLaidThere) {
  g_ViewBoard.Reset();
  TankDesigner designer;
  DrawProject(designer, kDoorGrid);
  ExpectSoundSections(designer, 40);
  int doors = 0;
  for (const auto& view : SectionViewsOf(designer))
    if (!VoidBoxes(*view, designer.GetTank()).empty()) ++doors;
  EXPECT_EQ(doors, 4);
  designer.ClearViews();
  g_ViewBoard.Reset();
}

// The same grid cut obliquely through each door: the cut across the door's
// wall at its middle turned 25 degrees about the door's centre.  Each
// section shows the door and no bar in it, every bar and dot in the
// concrete.
TEST(SectionCases, ObliqueSectionsThroughDoorsDrawOnlyTheBarsLaidThere) {
  g_ViewBoard.Reset();
  TankDesigner designer;
  tank::app::BuildNewTank(designer, tank::app::ReadProject(kDoorGrid, "x"), "x");
  ASSERT_TRUE(designer.Analyse());
  designer.DesignRein(nullptr);
  designer.SetReinDesigned(true);
  designer.DrawAll(_3dPoint(0, 0, 0), nullptr, [](TankDesigner& d) {
    for (const BoardPtr& wall : d.GetTank().GetWalls()) {
      if (wall->GetHoles().empty()) continue;
      const _2dLine square = d.SectionLineAcrossWall(wall, 0.5);
      const _2dPoint m = square.GetMidPoint();
      const double turn = 25.0 * g_Pi / 180.0, c = std::cos(turn), sn = std::sin(turn);
      const auto turned = [&](const _2dPoint& q) {
        return _2dPoint(m.x + (q.x - m.x) * c - (q.y - m.y) * sn, m.y + (q.x - m.x) * sn + (q.y - m.y) * c);
      };
      const _2dPoint a = turned(square.GetStartPoint()), b = turned(square.GetEndPoint());
      EXPECT_TRUE(d.DefineSection(_2dLine(a, b), TankDesigner::SectionSidePoint(a, b), d.GetNextSectionNumber(), {}, {}));
    }
  });
  ExpectSoundSections(designer, 4);
  for (const auto& view : SectionViewsOf(designer))
    EXPECT_FALSE(VoidBoxes(*view, designer.GetTank()).empty()) << "section " << view->GetSection()->GetNumber();
  designer.ClearViews();
  g_ViewBoard.Reset();
}

// A 30 × 4 m tank of five cells whose walls in one plane are laid together
// (merge_units), with an 800 × 1000 opening in wall 7: the horizontal bars
// of a front or back wall are pieces about the opening, yet every section
// shows a dot row at each face of the wall it cuts, made of bars the plane
// meets.
TEST(SectionCases, WallsLaidTogetherKeepTheirDotRows) {
  g_ViewBoard.Reset();
  TankDesigner designer;
  DrawProject(designer, R"({"settings": {"reinforcement": {"merge_units": true}},
    "tank": {"origin_mm": [0, 0], "length_x_mm": 30000, "length_y_mm": 4000, "cells_x": 5, "cells_y": 1,
      "openings": [
        {"board": "wall 7", "shape": "rectangle", "center_mm": [2000, 2000], "width_mm": 800, "height_mm": 1000}]}})");
  ExpectSoundSections(designer, 16);
  for (const auto& view : SectionViewsOf(designer)) {
    EXPECT_GE(CheckSection(*view, designer.GetTank()).faceDotRows, 2) << "section " << view->GetSection()->GetNumber();
  }
  designer.ClearViews();
  g_ViewBoard.Reset();
}

// The edit demo's front wall, joined from two, is 12 000 long and meets the
// partition at its middle: the cut there would run along the partition.
// Its automatic section moves to 0.45 of its shorter face (the lower of the
// two nearest ratios), and every one of the six walls gets its section.
TEST(SectionCases, EveryWallGetsItsAutomaticSection) {
  g_ViewBoard.Reset();
  TankDesigner designer;
  DrawEditDemo(designer);
  const Tank& tank = designer.GetTank();
  EXPECT_TRUE(designer.GetAutoSectionMisses().empty());
  const SectionViews views = SectionViewsOf(designer);
  ASSERT_EQ(views.size(), tank.GetWalls().size());
  std::vector<double> ratios;
  for (const auto& view : views) ratios.push_back(designer.AutoSectionRatio(view->GetSection().get()));
  EXPECT_EQ(std::count(ratios.begin(), ratios.end(), 0.5), static_cast<long>(views.size() - 1));
  EXPECT_EQ(std::count(ratios.begin(), ratios.end(), 0.45), 1);

  // The joined wall: the cut at its middle is refused with the reason, the
  // one at 0.45 is made.
  // The longest wall: the box of its outline is the widest.
  const auto span = [](const BoardPtr& wall) {
    std::vector<_3dPoint> o;
    wall->GetOutline(o);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const _3dPoint& p : o) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    return std::max(maxX - minX, maxY - minY);
  };
  BoardPtr joined;
  for (const BoardPtr& wall : tank.GetWalls())
    if (!joined || span(wall) > span(joined)) joined = wall;
  try {
    designer.SectionLineAcrossWall(joined, 0.5);
    ADD_FAILURE() << "a cut along the partition was made";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("another wall joins it"), std::string::npos) << e.what();
  }
  EXPECT_NO_THROW(designer.SectionLineAcrossWall(joined, 0.45));
  for (const auto& view : views) {
    const SectionFaults f = CheckSection(*view, tank);
    EXPECT_EQ(f.outside + f.inVoid, 0) << f.first;
  }
  designer.ClearViews();
  g_ViewBoard.Reset();
}

}  // namespace
