// A board with many openings: its concrete and its 3D solid come out as
// with a few (each opening takes its own area away and is a hole of the
// solid), however many there are, whether they lie apart or overlap; and a
// project with more openings, notches or loads than a tank takes is refused
// at once, naming the list and the limit.
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/HostServices.h"
#include "platform/ViewBoard.h"
#include "platform/structure/concrete.h"
#include "platform/viewboard/solids.h"
#include "tests/host_run.h"

#include <boost/make_shared.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>

namespace {

using viewboard::MeshFace;
using viewboard::SolidMesh;

// The example's layout with `n` square openings of `size` mm on wall 1
// (6,000 mm long), in rows `pitch` mm apart from 300 mm along and 500 mm up.
std::string Project(int n, double size, double pitch) {
  std::string openings;
  for (int k = 0; k < n; ++k)
    openings += fmt::format(R"({}{{ "board": "wall 1", "shape": "rectangle", "center_mm": [{}, {}], )"
                            R"("width_mm": {}, "height_mm": {} }})",
                            k ? ", " : "", 300.0 + pitch * (k % 40), 500.0 + pitch * (k / 40), size, size);
  return fmt::format(R"({{ "tank": {{ "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, )"
                     R"("cells_x": 2, "cells_y": 1, "openings": [{}] }} }})",
                     openings);
}

// Wall 1's face area less its openings, m².
double WallFaceArea(const std::string& project) {
  g_ViewBoard.Reset();
  TankDesigner designer;
  tank::app::BuildNewTank(designer, tank::app::ReadProject(project, "test"), "test");
  Tank& tank = designer.GetTank();
  const TankConcrete concrete = BuildTankConcrete(tank);
  for (const BoardConcrete& b : concrete.boards)
    if (b.board && b.board->GetKind() == 0 && b.board->GetNumber() == 1) return b.faceArea;
  ADD_FAILURE() << "no wall 1";
  return 0.0;
}

TEST(ManyOpenings, EachOpeningTakesItsOwnAreaFromTheFace) {
  const double whole = WallFaceArea(Project(0, 20, 100));
  struct Case {
    int n;
    double size, pitch;
  };
  // Few and many, apart (100 mm pitch) and side by side in a row (an
  // opening as wide as the pitch touches the next: together they are one).
  for (const Case& c : {Case{10, 20, 100}, Case{16, 20, 100}, Case{17, 20, 100}, Case{200, 20, 100},
                        Case{40, 100, 100}}) {
    SCOPED_TRACE(fmt::format("{} openings of {} mm, {} mm apart", c.n, c.size, c.pitch));
    EXPECT_NEAR(WallFaceArea(Project(c.n, c.size, c.pitch)), whole - c.n * c.size * c.size * 1e-6, 1e-9);
  }
  // Overlapping openings take their common part once.
  EXPECT_NEAR(WallFaceArea(Project(40, 150, 100)), whole - (39 * 100 + 150) * 150 * 1e-6, 1e-9);
}

// A profile 6,000 × 4,000 with n square cutters: the faces of its mesh.
SolidMesh CutSlab(int n, double size, double pitch) {
  _3dExtrudant slab;
  const _3dPoint a(0, 0, 0), b(6000, 0, 0), c(6000, 4000, 0), d(0, 4000, 0);
  slab.SetProfile(std::vector<_3dLine>{_3dLine(a, b), _3dLine(b, c), _3dLine(c, d), _3dLine(d, a)});
  slab.SetHeight(250);
  for (int k = 0; k < n; ++k) {
    const double x = 100 + pitch * (k % 50), y = 100 + pitch * (k / 50);
    auto cutter = boost::make_shared<_3dExtrudant>();
    const _3dPoint p(x, y, 0), q(x + size, y, 0), r(x + size, y + size, 0), s(x, y + size, 0);
    cutter->SetProfile(std::vector<_3dLine>{_3dLine(p, q), _3dLine(q, r), _3dLine(r, s), _3dLine(s, p)});
    cutter->SetHeight(400);
    slab.AddHole(cutter);
  }
  return viewboard::MeshSolid(slab);
}

// The area of the mesh's top cap (its faces at z = +125), mm².
double CapArea(const SolidMesh& mesh) {
  double area = 0.0;
  for (const MeshFace& f : mesh.faces) {
    bool top = true;
    for (int k = 0; k < f.count; ++k) top = top && std::fabs(mesh.vertices[f.vertices[k]].z - 125.0) < 1e-6;
    if (!top) continue;
    double twice = 0.0;
    for (int k = 0; k < f.count; ++k) {
      const _3dPoint& p = mesh.vertices[f.vertices[k]];
      const _3dPoint& q = mesh.vertices[f.vertices[(k + 1) % f.count]];
      twice += p.x * q.y - q.x * p.y;
    }
    area += std::fabs(twice) / 2.0;
  }
  return area;
}

TEST(ManyOpenings, EachCutterIsAHoleOfTheSolid) {
  for (int n : {10, 17, 300}) {
    SCOPED_TRACE(fmt::format("{} cutters", n));
    const SolidMesh mesh = CutSlab(n, 30, 60);
    EXPECT_NEAR(CapArea(mesh), 6000.0 * 4000.0 - n * 30.0 * 30.0, 1e-3);
    // Four side faces round the profile and round each cutter.
    int sides = 0;
    for (const MeshFace& f : mesh.faces) {
      std::set<long long> zs;
      for (int k = 0; k < f.count; ++k) zs.insert(std::llround(mesh.vertices[f.vertices[k]].z));
      sides += zs.size() == 2;
    }
    EXPECT_EQ(sides, 4 + 4 * n);
  }
}

class ProjectLimits : public HostCommandTest {};

TEST_F(ProjectLimits, MoreEntriesThanATankTakesAreRefusedAtOnce) {
  struct Case {
    const char* list;
    std::size_t limit;
    const char* entry;
  };
  const Case cases[] = {
      {"openings", tank::app::kMaxOpenings,
       R"({ "board": "wall 1", "shape": "circle", "center_mm": [3000, 2000], "radius_mm": 10 })"},
      {"notches", tank::app::kMaxNotches, R"({ "board": "wall 1", "outline_mm": [[0, 0], [100, 0], [0, 100]] })"},
      {"loads", tank::app::kMaxLoads, R"({ "board": "top slab 1", "type": "area", "value_kpa": 1 })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::string entries;
    for (std::size_t i = 0; i <= c.limit; ++i) entries += (i ? ", " : "") + std::string(c.entry);
    const std::string project =
        fmt::format(R"({{ "tank": {{ "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1, )"
                    R"("{}": [{}] }} }})",
                    c.list, entries);
    std::ofstream(Path("p.json")) << project;
    const HostRun r = RunTool({"new", Path("p.json"), "-o", Path("out")});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find(fmt::format("tank.{}: at most {} {} in a tank", c.list, c.limit, c.list)), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(fmt::format("(is {})", c.limit + 1)), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out/tank.tkd")));
  }
}

}  // namespace
