// The whole-tank shell model against converged plate moments: walls of
// b/H = 1 … 8, 2 m to 10 m high, fixed at the base and at both sides, free
// at the top, under water to the top.  Each wall stands in a square open
// tank on a very stiff bottom slab, so by symmetry its sides do not turn
// (fixed) and its base hardly does; the mesh is the one the analysis uses
// (sized from the boards).  Base, side (at mid-height) and span moments
// within 2 % of the reference (tests/plate_reference_m1.h).
#include "platform/analysis/shell.h"
#include "plate_reference_m1.h"
#include "tank_fixtures.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace analysis;

namespace {

constexpr double kE = 30000.0;
constexpr double kWaterWeight = 10.0;  // kN/m³

BoardPtr BottomSlab(double side, double thickness) {
  auto slab = boost::make_shared<Board>();
  slab->SetKind(1);
  slab->SetUpperOffset(thickness / 2);
  slab->SetLowerOffset(thickness / 2);
  slab->SetOrigin(_3dPoint(0, 0, 0));
  slab->SetXAxis(_3dVector(1, 0, 0));
  slab->SetYAxis(_3dVector(0, 1, 0));
  const _2dPoint c[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
  std::vector<BoardEdge> edges(4);
  for (int i = 0; i < 4; ++i) edges[i].SetLine(_2dLine(c[i], c[(i + 1) % 4]));
  slab->SetEdges(edges);
  return slab;
}

// Bottom slab, then four walls counter-clockwise, normals pointing out.
std::vector<BoardPtr> OpenTank(double side, double height, double wall) {
  return {BottomSlab(side, 400.0), fixtures::MakeWall(0, 0, side, 0, 0, height, wall),
          fixtures::MakeWall(side, 0, side, side, 0, height, wall),
          fixtures::MakeWall(side, side, 0, side, 0, height, wall),
          fixtures::MakeWall(0, side, 0, 0, 0, height, wall)};
}

struct WallCase {
  double ratio;   // b / H
  double height;  // mm
};

std::string Name(const ::testing::TestParamInfo<WallCase>& info) {
  return "b_over_H_" + std::to_string(static_cast<int>(info.param.ratio)) + "_H_" +
         std::to_string(static_cast<int>(info.param.height / 1000));
}

class ShellWallAgainstPlate : public ::testing::TestWithParam<WallCase> {};

}  // namespace

TEST_P(ShellWallAgainstPlate, BaseSideAndSpanMomentsWithinTwoPercent) {
  const WallCase c = GetParam();
  const auto ref = std::find_if(std::begin(kWallFixedThreeEdgesWater), std::end(kWallFixedThreeEdgesWater),
                                [&](const PlateReferenceRow& r) { return r.ratio == c.ratio; });
  ASSERT_NE(ref, std::end(kWallFixedThreeEdgesWater));
  const double h = c.height, b = c.ratio * h;
  const std::vector<BoardPtr> boards = OpenTank(b, h, h / kThicknessRatio);
  ShellOptions opt;  // the mesh from the boards, as the analysis has it
  opt.subgradeModulus = 1e6;
  ShellTankModel model(boards, {kE * 1000, kE, kE, kE, kE}, opt);
  ASSERT_EQ(model.Status(), SolveStatus::Ok) << model.Reason();
  TankCaseLoads water(boards.size());
  for (int w = 1; w <= 4; ++w)
    water[w].areas.push_back(PlateAreaLoad::AlongY(0, kWaterWeight * h / 1000.0, h, 0));
  const ShellResult r = model.SolveDetailed(water, 0.0);
  ASSERT_EQ(r.Status(), SolveStatus::Ok) << r.Reason();

  const double unit = kWaterWeight * std::pow(h / 1000.0, 3);  // q·H² with q = γ·H
  const BoardMoments& m = r.Moments()[1];
  const ShellBoardNode* side = r.NearestNode(1, b, h / 2);
  ASSERT_NE(side, nullptr);
  ASSERT_NEAR(side->local.y, h / 2, 1.0);
  // Water pushes the wall outward (+normal): inner (lower) face in tension
  // at the fixed edges, outer (upper) face in the span.
  const struct {
    const char* what;
    double shell, reference;
  } checks[] = {
      {"base", m.edges[0].min / unit, ref->base},
      {"side, at mid-height", side->m.mx / unit, ref->side},
      {"span, horizontal bars", m.spanX.max / unit, ref->spanX},
      {"span, vertical bars", m.spanY.max / unit, ref->spanY},
  };
  for (const auto& k : checks) {
    // A span moment that is small beside the base moment is held to 2 % of the base moment.
    const double tolerance = 0.02 * std::max(std::fabs(k.reference), 0.25 * std::fabs(ref->base));
    EXPECT_NEAR(k.shell, k.reference, tolerance) << k.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Walls, ShellWallAgainstPlate,
                         ::testing::Values(WallCase{1, 10000}, WallCase{2, 8000}, WallCase{3, 6000},
                                           WallCase{4, 5000}, WallCase{5, 4000}, WallCase{6, 3000},
                                           WallCase{7, 2500}, WallCase{8, 2000}),
                         Name);

// A wall's free top edge is not joined because its two end nodes are shared
// with the neighbouring walls; under a top slab the same edge is joined.
TEST(ShellJoints, AnEdgeIsJoinedOnlyWhereABoardIsAttachedAlongIt) {
  const double side = 4000, h = 2000;
  for (bool covered : {false, true}) {
    std::vector<BoardPtr> boards = OpenTank(side, h, 200);
    if (covered) {
      BoardPtr top = BottomSlab(side, 200);
      top->SetKind(2);
      top->SetOrigin(_3dPoint(0, 0, h));
      boards.push_back(top);
    }
    ShellOptions opt;
    opt.elementSize = 250;
    ShellTankModel model(boards, std::vector<double>(boards.size(), kE), opt);
    ASSERT_EQ(model.Status(), SolveStatus::Ok) << model.Reason();
    TankCaseLoads water(boards.size());
    for (int w = 1; w <= 4; ++w) water[w].areas.push_back(PlateAreaLoad::AlongY(0, 20.0, h, 0));
    const ShellResult r = model.SolveDetailed(water, 0.0);
    ASSERT_EQ(r.Status(), SolveStatus::Ok) << r.Reason();
    int topNodes = 0;
    for (const ShellBoardNode& n : r.BoardNodes(1)) {
      if (std::fabs(n.local.y - h) > 1.0) continue;
      ++topNodes;
      const bool corner = n.local.x < 1.0 || n.local.x > side - 1.0;
      EXPECT_EQ(n.joined, covered || corner) << "covered " << covered << " at x = " << n.local.x;
    }
    EXPECT_EQ(topNodes, 17);
  }
}
