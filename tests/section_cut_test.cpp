// Wall sections cut along a line typed in model plan mm: a cut is drawn
// with nothing outside its window (labels aside), or refused, exit 1, with
// its real reason: it reaches far beyond the tank, runs along a wall, or
// crosses no wall.
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "app/SectionCutCheck.h"
#include "designer/TankDesigner.h"
#include "tests/export_readers.h"
#include "tests/host_run.h"
#include "view/TextPlacement.h"
#include "views/WallSectionView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace export_readers;

// The kinds of a section's geometry: board outlines, haunch and overhang
// lines, the slabs' cut outline and bars.  Texts, leaders,
// dimensions, level marks and the title stand beside the drawing; the break
// lines mark the window's sides.
constexpr int kGeometryKinds = 0x2 | 0x4 | 0x10000 | 0x80000;

struct WindowCheck {
  double left = 0.0, right = 0.0;  // the window's x range on the sheet
  double worst = 0.0;              // how far the farthest geometry lies outside it
  double widest = 0.0;             // the widest geometry entity
  double strayLeader = 0.0;        // how far the farthest bar leader's nearer end lies off the window
};

// The drawing's own copy of an entity, as the files are written from it.
EntityPtr Drawn(const EntityPtr& e) {
  const EntityPtr shape = e ? g_ViewBoard.GetDrawnShape(e) : EntityPtr();
  return shape ? shape : e;
}

// The window of a drawn section: the cut lines where the drawing was cut
// off; on a side not cut off, the cut's own end or the concrete's,
// whichever lies farther out.
WindowCheck CheckWindow(const TankWallReinSectionView& view) {
  WindowCheck c;
  const auto section = view.GetSection();
  const ViewVolumn& volume = section->GetVolume();
  const double f = view.GetDrawingFactor();
  _3dVector placement;
  view.GetPlacement(placement);
  c.left = placement.x - volume.m_bounds[0] * f;
  c.right = placement.x + volume.m_bounds[2] * f;
  EntityList concrete, rest;
  view.SplitEntitiesByKind(0x2, concrete, rest);
  const Extents box = GetEntitiesExtents(concrete);
  if (const auto cut = view.GetLeftCut()) c.left = std::min(cut->GetStartPoint().x, cut->GetEndPoint().x);
  else if (!box.IsEmpty()) c.left = std::min(c.left, box.minX);
  if (const auto cut = view.GetRightCut()) c.right = std::max(cut->GetStartPoint().x, cut->GetEndPoint().x);
  else if (!box.IsEmpty()) c.right = std::max(c.right, box.maxX);
  EntityList geometry, others;
  view.SplitEntitiesByKind(kGeometryKinds, geometry, others);
  for (const EntityPtr& e : geometry) {
    if (!e || !g_ViewBoard.IsEntityVisible(e)) continue;
    const Extents box = Drawn(e)->GetExtents();
    if (box.IsEmpty()) continue;
    c.worst = std::max({c.worst, c.left - box.minX, box.maxX - c.right});
    c.widest = std::max(c.widest, box.maxX - box.minX);
  }
  // A bar's first leader starts at its bar: one end lies in the window, over
  // the concrete's height.
  EntityList leaders;
  view.SplitEntitiesByKind(kKindReinFirstLeader, leaders, others);
  const auto off = [&](const _2dPoint& p) {
    return std::max({c.left - p.x, p.x - c.right, box.minY - p.y, p.y - box.maxY, 0.0});
  };
  for (const EntityPtr& e : leaders) {
    if (!e || !g_ViewBoard.IsEntityVisible(e) || box.IsEmpty()) continue;
    const auto line = boost::dynamic_pointer_cast<_2dLine>(Drawn(e));
    if (!line) continue;
    c.strayLeader = std::max(c.strayLeader, std::min(off(line->GetStartPoint()), off(line->GetEndPoint())));
  }
  return c;
}

// A designed example, its plans drawn, with the sections the cuts make.
struct CutRun {
  int refused = 0, drawn = 0, leftOut = 0, outside = 0, strayLeaders = 0;
  double worst = 0.0, farthestLeader = 0.0;
};

CutRun DrawCuts(const std::string& example, const std::vector<std::pair<_2dPoint, _2dPoint>>& cuts,
                std::vector<std::string>* reasons) {
  CutRun run;
  g_ViewBoard.Reset();
  TankDesigner designer;
  tank::app::BuildNewTank(designer, tank::app::ReadProject(tank::app::ExampleProject(example), "x"), "x");
  EXPECT_TRUE(designer.Analyse());
  designer.DesignRein(nullptr);
  designer.SetReinDesigned(true);
  std::vector<std::pair<_2dPoint, _2dPoint>> taken;
  for (const auto& [a, b] : cuts) {
    const std::string problem = tank::app::SectionCutProblem(designer.GetTank(), a, b);
    if (problem.empty()) {
      taken.push_back({a, b});
      continue;
    }
    ++run.refused;
    if (reasons) reasons->push_back(problem);
  }
  designer.DrawAll(_3dPoint(0, 0, 0), nullptr, [&](TankDesigner& d) {
    TankViewPtr plan;
    for (const TankViewPtr& v : d.GetViews())
      if (!plan && v && typeid(*v) == typeid(TankWallReinPlanView)) plan = v;
    ASSERT_TRUE(plan);
    const double f = plan->GetDrawingFactor();
    _3dVector p;
    plan->GetPlacement(p);
    for (const auto& [a, b] : taken) {
      const _2dPoint s(a.x * f + p.x, a.y * f + p.y), e(b.x * f + p.x, b.y * f + p.y);
      EXPECT_TRUE(d.DefineSection(_2dLine(s, e), TankDesigner::SectionSidePoint(s, e), d.GetNextSectionNumber(), {},
                                  {}))
          << a.x << "," << a.y << "," << b.x << "," << b.y;
    }
  });
  run.leftOut = static_cast<int>(designer.GetSectionFailures().size());
  // As the draw command leaves them: in drawing mode, each drawing's texts
  // placed, every entity checked as the drawing holds it for the files.
  designer.SetMode(1, g_ResultFlagsNone);
  for (const TankViewPtr& v : designer.GetViews())
    if (v && typeid(*v) == typeid(TankWallReinSectionView)) PlaceDrawingTexts(*v, g_ViewBoard);
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!v || typeid(*v) != typeid(TankWallReinSectionView)) continue;
    ++run.drawn;
    const WindowCheck c = CheckWindow(static_cast<const TankWallReinSectionView&>(*v));
    const double tolerance = 2.0 * v->GetUnit();
    if (c.strayLeader > tolerance) {
      ++run.strayLeaders;
      ADD_FAILURE() << example << ": section " << static_cast<const TankWallReinSectionView&>(*v).GetSection()->GetNumber()
                    << " has a bar leader starting " << c.strayLeader << " drawing units off its window";
    }
    run.farthestLeader = std::max(run.farthestLeader, c.strayLeader);
    if (c.worst > tolerance) {
      ++run.outside;
      const auto& vol = static_cast<const TankWallReinSectionView&>(*v).GetSection()->GetVolume();
      ADD_FAILURE() << example << ": section " << static_cast<const TankWallReinSectionView&>(*v).GetSection()->GetNumber()
                    << " (origin " << vol.m_origin.x << "," << vol.m_origin.y << ") has geometry " << c.worst
                    << " drawing units outside its window";
    }
    run.worst = std::max(run.worst, c.worst);
  }
  g_ViewBoard.Reset();
  return run;
}

bool HasReason(const std::string& problem) {
  return problem.rfind("the cut reaches ", 0) == 0 || problem.rfind("the cut runs along ", 0) == 0 ||
         problem.rfind("the cut crosses no wall", 0) == 0;
}

// Random cuts over each example's plan, some along the axes, a few reaching
// far out: each is drawn with its geometry inside its window or refused
// with one of the three reasons.
TEST(SectionCuts, RandomCutsAreDrawnInsideTheirWindowOrRefusedWithTheirReason) {
  struct Example {
    const char* name;
    double x0, y0, x1, y1;  // the axes' box, mm
  };
  const Example examples[] = {{"buried-two-cell", 0, 0, 12000, 6000},
                              {"open-single-cell", 0, 0, 6000, 4000},
                              {"grid-3x2", 0, 0, 18000, 12000}};
  std::mt19937 random(29);
  for (const Example& ex : examples) {
    std::uniform_real_distribution<double> x(ex.x0 - 1500, ex.x1 + 1500), y(ex.y0 - 1500, ex.y1 + 1500);
    std::uniform_int_distribution<int> shape(0, 9);
    std::vector<std::pair<_2dPoint, _2dPoint>> cuts;
    if (std::string(ex.name) == "buried-two-cell")
      // Cuts that once drew lines and bars far outside their windows.
      for (const auto& [a, b] : std::vector<std::pair<_2dPoint, _2dPoint>>{
               {{11850, 5850}, {9000, 6500}}, {{6150, -500}, {12000, 150}}, {{-150, -150}, {150, 5850}},
               {{0, 6000}, {6000, 150}}, {{-500, 4500}, {0, 150}}, {{9000, 5850}, {6000, 6000}}})
        cuts.push_back({a, b});
    for (int i = 0; i < 70; ++i) {
      _2dPoint a(std::round(x(random) / 50) * 50, std::round(y(random) / 50) * 50);
      _2dPoint b(std::round(x(random) / 50) * 50, std::round(y(random) / 50) * 50);
      const int s = shape(random);
      if (s == 0) b.x = a.x;  // along y, maybe on an axis or a face
      if (s == 1) b.y = a.y;
      if (s == 2) a.x = b.x = ex.x0 + (ex.x1 - ex.x0) * (i % 3) / 2.0;  // on a wall's axis
      if (a.x == b.x && a.y == b.y) continue;
      cuts.push_back({a, b});
    }
    std::vector<std::string> reasons;
    const CutRun run = DrawCuts(ex.name, cuts, &reasons);
    int reach = 0, along = 0, noWall = 0;
    for (const std::string& r : reasons) {
      EXPECT_TRUE(HasReason(r)) << r;
      reach += r.rfind("the cut reaches ", 0) == 0;
      along += r.rfind("the cut runs along ", 0) == 0;
      noWall += r.rfind("the cut crosses no wall", 0) == 0;
    }
    EXPECT_EQ(run.outside, 0) << ex.name;
    EXPECT_EQ(run.strayLeaders, 0) << ex.name;
    EXPECT_EQ(run.refused + run.drawn + run.leftOut, static_cast<int>(cuts.size())) << ex.name;
    std::printf("%s: %zu random cuts: %d drawn (%d with geometry outside the window), %d left out, %d refused "
                "(%d reaching beyond the tank, %d along a wall, %d crossing no wall); farthest geometry %.2f units "
                "outside its window; %d with a bar leader off its window (farthest %.2f units)\n",
                ex.name, cuts.size(), run.drawn, run.outside, run.leftOut, run.refused, reach, along, noWall,
                run.worst, run.strayLeaders, run.farthestLeader);
  }
}

// The cuts of the two-cell tank (axes 0, 6000, 12000 by 0, 6000; walls 300
// thick) through the command line.
class SectionCutsOnTheCommandLine : public HostCommandTest {};

TEST_F(SectionCutsOnTheCommandLine, EachCutIsDrawnOrRefusedWithItsReason) {
  const std::string t = Path("t");
  ASSERT_EQ(RunTool({"new", "--example", "buried-two-cell", "-o", t}).code, 0);
  ASSERT_EQ(RunTool({"design", t + "/tank.tkd", "-o", t}).code, 0);
  struct Case {
    const char* cut;
    int code;
    const char* text;  // in the error stream (refused) or the output (drawn)
  };
  const Case cases[] = {
      {"line:6000,-500,6000,6500", 1, "the cut runs along wall"},      // the partition's axis
      {"line:-150,-500,-150,6500", 1, "the cut runs along wall"},      // wall 1's outer face
      {"line:5900,3000,6100,3000", 1, "it lies inside wall"},          // inside the partition
      {"line:3000,1000,3000,5000", 1, "it lies between the walls"},   // inside a cell
      {"line:-100000,3000,100000,3000", 1, "the cut reaches 99350 mm beyond the tank"},  // 200 m long
      {"line:-500,-500,500,500", 0, "section 1 (1:"},                  // through a corner
      {"line:-500,4500,0,150", 0, "section 1 (1:"},                    // oblique near a corner
      {"line:3000,-500,3000,6500", 0, "section 1 (1:"},                // across a cell
      {"line:0,6000,6000,150", 0, "section 1 (1:"},                    // oblique across a cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    const std::string out = Path("o");
    const HostRun r = RunTool({"draw", t + "/tank.tkd", "-o", out, "--section", c.cut});
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    EXPECT_NE((c.code == 0 ? r.out : r.err).find(c.text), std::string::npos) << r.out << r.err;
    if (c.code == 1) {
      EXPECT_EQ(r.err.find("剖面线必须在且只在一个平面图上"), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(out + "/tank.tkd"));
    } else {
      // As written and read back: every thin line (leaders, marks, level
      // and dimension lines) lies around the concrete and the bars, within
      // half the section's size of them.
      const json dxf = ReadWithEzdxf(out + "/section-1.dxf");
      Extents section;
      std::vector<std::pair<_2dPoint, _2dPoint>> thin;
      for (const json& e : dxf["entities"]) {
        const std::string layer = e["layer"];
        if (e["type"] == "LINE") {
          const _2dPoint a(e["start"][0], e["start"][1]), b(e["end"][0], e["end"][1]);
          if (layer == "细线") thin.push_back({a, b});
          if (layer == "混凝土") {
            section.Extend(_3dPoint(a.x, a.y, 0.0));
            section.Extend(_3dPoint(b.x, b.y, 0.0));
          }
        } else if (e["type"] == "LWPOLYLINE" && (layer == "混凝土" || layer == "钢筋")) {
          for (const json& q : e["points"]) section.Extend(_3dPoint(q[0], q[1], 0.0));
        }
      }
      ASSERT_FALSE(section.IsEmpty());
      const double reach = 0.5 * std::max(section.maxX - section.minX, section.maxY - section.minY);
      for (const auto& [a, b] : thin)
        for (const _2dPoint& p : {a, b})
          EXPECT_TRUE(section.Contains(p, reach))
              << "a thin line from (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y
              << ") reaches far beyond the section (" << section.minX << ".." << section.maxX << ", "
              << section.minY << ".." << section.maxY << ")";
    }
    std::filesystem::remove_all(out);
  }
}

}  // namespace
