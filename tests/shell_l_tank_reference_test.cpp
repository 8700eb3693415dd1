// The whole-tank shell model on an L-shaped covered tank (a 12 m square
// less a 6 m quarter, walls 300 mm, 4.075 m between the slabs' mid-planes,
// top slab 250, bottom slab 400) against CalculiX: the moment across the
// top slab's edge along the outer wall y = 0 (the slab's edge 1), on the
// analysis's mesh, against the same folded-plate model in CalculiX.
//
// Reference: the same mid-plane geometry meshed with CalculiX S4 shells
// (E 30000 N/mm², ν 0.2) on grids of 250 and 125 mm, the bottom slab's
// translations held; the edge value is the moment of the first three
// element rows beside the edge (each element's mean of its Gauss points)
// extrapolated quadratically to the edge, at every element column along it.
// The edge's peak, 125 mm grid (250 mm grid):
// - top slab loaded with 10 kPa: 23.785 (23.753) kN·m/m on the top face,
//   4.55 m (4.49 m) from the outer walls' corner, a broad maximum (within
//   0.1 % from 4.2 to 4.9 m), in the square part of the L, short of the
//   re-entrant edge's line at 5.85 m;
// - the walls loaded with water to the top slab's mid-plane (10 kN/m³,
//   pushing outwards): −6.105 (−6.108) on the underside, 6.4 m from the
//   corner.
// The model rests the floor on springs; held here by springs 50 000 times
// stiffer (a rigid floor, as in the reference), so the comparison is of
// the shells, the joints and the edge recovery.  The edge's nodes lie
// 204 mm apart on the analysis's mesh: a peak this broad cannot fall
// between them.
#include "model/TankModeler.h"
#include "platform/analysis/shell.h"
#include "platform/analysis/tank_analysis.h"
#include "tests/tank_fixtures.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace analysis;

namespace {

Tank MakeLTank() {
  ProjectSettings s;
  Tank tank;
  fixtures::MakeLTank(tank, s);
  TankModeler().MarkOuterWallFaces(tank);
  return tank;
}

struct EdgeCase {
  const char* name;
  bool topSlabLoad;     // else water on the walls
  double reference;     // kN·m/m, positive: top face in tension
  double peakFrom, peakTo;  // where the reference's peak lies along the edge, mm from the corner
};

TEST(ShellLTankReference, TopSlabEdgeAlongAnOuterWallMatchesCalculix) {
  const Tank tank = MakeLTank();
  const std::vector<BoardPtr> boards = tank.GetBoards();
  int top = -1;
  for (std::size_t i = 0; i < boards.size(); ++i)
    if (boards[i]->GetKind() == 2) top = static_cast<int>(i);
  ASSERT_GE(top, 0);
  // Edge 1 runs along y = 0 of the slab's outline, from the outer walls' corner.
  const _2dLine& edge1 = boards[top]->GetEdges()[0].GetLine();
  ASSERT_NEAR(edge1.GetStartPoint().y, edge1.GetEndPoint().y, 1e-6);
  const double y0 = edge1.GetStartPoint().y;
  const double x0 = std::min(edge1.GetStartPoint().x, edge1.GetEndPoint().x);

  ShellOptions opt;
  opt.subgradeModulus = 1e9;  // a rigid floor, as in the reference
  ShellTankModel model(boards, std::vector<double>(boards.size(), 30000.0), opt);
  ASSERT_EQ(model.Status(), SolveStatus::Ok) << model.Reason();

  const EdgeCase cases[] = {
      {"top slab 10 kPa", true, 23.785, 3800.0, 5300.0},
      {"water on the walls", false, -6.105, 5000.0, 7800.0},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TankCaseLoads loads(boards.size());
    for (std::size_t i = 0; i < boards.size(); ++i) {
      const Board& b = *boards[i];
      const double up = b.GetNormal().z > 0 ? 1.0 : -1.0;
      PlateAreaLoad uniform;
      if (c.topSlabLoad && b.GetKind() == 2) {
        uniform.q0 = -10.0 * up;
        loads[i].areas.push_back(uniform);
      } else if (!c.topSlabLoad && b.GetKind() == 0) {
        const double outward = b.IsUpperFaceOuter() ? 1.0 : -1.0;
        loads[i].areas.push_back(PlateAreaLoad::AlongY(0, outward * 40.75, 4075, 0));
      } else if (!c.topSlabLoad && b.GetKind() == 1) {
        uniform.q0 = -40.75 * up;
        loads[i].areas.push_back(uniform);
      }
    }
    const ShellResult r = model.SolveDetailed(loads, 0.0);
    ASSERT_EQ(r.Status(), SolveStatus::Ok) << r.Reason();
    const MomentRange& e = r.Moments()[top].edges[0];
    const double value = c.reference > 0 ? e.max : e.min;
    EXPECT_NEAR(value, c.reference, 0.03 * std::fabs(c.reference));
    // The mirror edge along x = 0 (edge 6) gives the same.
    const MomentRange& mirror = r.Moments()[top].edges[5];
    EXPECT_NEAR(c.reference > 0 ? mirror.max : mirror.min, value, 1e-6 * std::fabs(value));
    // The edge's peak stands where the reference's does.
    double at = -1.0, best = 0.0;
    for (const ShellBoardNode& n : r.BoardNodes(top))
      if (std::fabs(n.local.y - y0) < 1.0 && std::fabs(n.m.my) > best) {
        best = std::fabs(n.m.my);
        at = n.local.x - x0;
      }
    EXPECT_NEAR(best, std::fabs(value), 1e-6 * std::fabs(value));
    EXPECT_GE(at, c.peakFrom);
    EXPECT_LE(at, c.peakTo);
  }
}

}  // namespace
