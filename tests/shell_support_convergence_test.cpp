// Support moments of the whole-tank shell model against the converged
// moments of the same model: each case is solved on the analysis's mesh (20
// elements across a board's shorter span) and on meshes of 40 and 80, and
// the three values are extrapolated to a zero element size (Richardson,
// with the observed order where the changes shrink steadily, else with the
// recovery's order 2).  The analysis's mesh gives every support moment
// within 2 % of the extrapolated one.
//
// The peak of a clamped side just under a free top corner is not among
// them: the plate gives the corner itself no converged value, and the peak
// grows with every halving of the mesh (on the full wall below from 41.5
// to 42.8 kN·m/m between 20 and 80 elements across, and on from there), so
// no mesh can be said to reach it.
#include "designer/TankDesigner.h"
#include "model/TankModeler.h"
#include "platform/analysis/shell.h"
#include "platform/analysis/tank_analysis.h"
#include "tank_fixtures.h"
#include "tests/host_run.h"
#include "tests/source_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace analysis;

namespace {

constexpr double kE = 30000.0;
constexpr std::array<int, 3> kMeshes = {20, 40, 80};  // elements across; the first is the analysis's

struct Extrapolated {
  double value = 0.0;  // at a zero element size
  double order = 0.0;  // the order it was extrapolated with
};

// Values on meshes halved in turn.
Extrapolated Richardson(const std::array<double, 3>& v) {
  const double d1 = v[1] - v[0], d2 = v[2] - v[1];
  double p = 2.0;
  if (d1 * d2 > 0) {
    const double observed = std::log2(d1 / d2);
    if (observed >= 1.0 && observed <= 4.0) p = observed;
  }
  return {v[2] + d2 / (std::pow(2.0, p) - 1.0), p};
}

void ExpectConvergedWithinTwoPercent(const char* what, const std::array<double, 3>& v) {
  const Extrapolated e = Richardson(v);
  SCOPED_TRACE(std::string(what) + ": " + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
               std::to_string(v[2]) + " -> " + std::to_string(e.value) + " (order " + std::to_string(e.order) + ")");
  // The meshes converge: the second halving changes the value less than the first.
  EXPECT_LT(std::fabs(v[2] - v[1]), 0.6 * std::fabs(v[1] - v[0]) + 1e-4 * std::fabs(e.value));
  EXPECT_NEAR(v[0], e.value, 0.02 * std::fabs(e.value));
}

}  // namespace

// A wall b/H = 2 (8 m × 4 m, 300 mm), clamped at its base and both sides,
// free at its top, under water to its top and to half its height.  The
// half-filled wall's side moment peaks well below the corner, over a short
// stretch of the side.
TEST(ShellSupportConvergence, ClampedWallWithFreeTop) {
  const double b = 8000, h = 4000;
  const std::vector<BoardPtr> boards = {fixtures::MakeWall(0, 0, b, 0, 0, h, 300)};
  std::vector<ShellLineSupport> clamped(3);
  clamped[0].a = _3dPoint(0, 0, 0), clamped[0].b = _3dPoint(b, 0, 0);
  clamped[1].a = _3dPoint(0, 0, 0), clamped[1].b = _3dPoint(0, 0, h);
  clamped[2].a = _3dPoint(b, 0, 0), clamped[2].b = _3dPoint(b, 0, h);
  const std::array<double, 2> fills = {1.0, 0.5};  // water depth over the wall's height
  std::array<std::array<double, 3>, 2> base{}, side{}, sideMid{};
  for (std::size_t k = 0; k < kMeshes.size(); ++k) {
    ShellOptions opt;
    opt.minElementsAcross = kMeshes[k];
    opt.maxElements = 0;
    ShellTankModel model(boards, {kE}, opt, clamped);
    ASSERT_EQ(model.Status(), SolveStatus::Ok) << model.Reason();
    for (std::size_t c = 0; c < fills.size(); ++c) {
      const double depth = fills[c] * h;
      TankCaseLoads water(1);
      water[0].areas.push_back(PlateAreaLoad::AlongY(0, 10.0 * depth / 1000.0, depth, 0));
      const ShellResult r = model.SolveDetailed(water, 0.0);
      ASSERT_EQ(r.Status(), SolveStatus::Ok) << r.Reason();
      const BoardMoments& m = r.Moments()[0];
      const ShellBoardNode* mid = r.NearestNode(0, b, h / 2);
      ASSERT_NE(mid, nullptr);
      base[c][k] = m.edges[0].min;
      side[c][k] = m.edges[1].min;
      sideMid[c][k] = mid->m.mx;
    }
  }
  ExpectConvergedWithinTwoPercent("full: base", base[0]);
  ExpectConvergedWithinTwoPercent("full: side at mid-height", sideMid[0]);
  ExpectConvergedWithinTwoPercent("half-filled: base", base[1]);
  ExpectConvergedWithinTwoPercent("half-filled: side", side[1]);
}

// The covered one-cell tank (6 m × 6 m, walls 4 m high, 300 mm thick,
// bottom slab 400 mm on springs, top slab 250 mm) full of water: the inner
// moment at a wall's base and the bottom slab's edge moment, the wall top
// under a top-slab load.
TEST(ShellSupportConvergence, CoveredOneCellTank) {
  Tank tank;
  ASSERT_TRUE(fixtures::MakeRegularTank(tank, fixtures::RegularLayout(1, 1, true, 6000, 6000), true));
  const std::vector<BoardPtr> boards = tank.GetBoards();
  int wall = -1, bottom = -1;
  TankCaseLoads water(boards.size()), cover(boards.size());
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const Board& board = *boards[i];
    const double up = board.GetNormal().z > 0 ? 1.0 : -1.0;
    PlateAreaLoad uniform;
    if (board.GetKind() == 0) {
      // Water to the top slab's mid-plane, pushing the wall outwards.
      const double outward = board.IsUpperFaceOuter() ? 1.0 : -1.0;
      water[i].areas.push_back(PlateAreaLoad::AlongY(0, outward * 40.0, 4000, 0));
      if (wall < 0) wall = static_cast<int>(i);
    } else if (board.GetKind() == 1) {
      uniform.q0 = -40.0 * up;
      water[i].areas.push_back(uniform);
      bottom = static_cast<int>(i);
    } else {
      uniform.q0 = -30.0 * up;
      cover[i].areas.push_back(uniform);
    }
  }
  ASSERT_GE(wall, 0);
  ASSERT_GE(bottom, 0);
  const bool upperOuter = boards[wall]->IsUpperFaceOuter();
  std::array<double, 3> wallBase{}, slabEdge{}, wallTop{};
  for (std::size_t k = 0; k < kMeshes.size(); ++k) {
    ShellOptions opt;
    opt.minElementsAcross = kMeshes[k];
    opt.maxElements = 0;
    ShellTankModel model(boards, std::vector<double>(boards.size(), kE), opt);
    ASSERT_EQ(model.Status(), SolveStatus::Ok) << model.Reason();
    const ShellResult full = model.SolveDetailed(water, 0.0);
    ASSERT_EQ(full.Status(), SolveStatus::Ok) << full.Reason();
    const BoardMoments& w = full.Moments()[wall];
    // The inner face in tension at the base.
    wallBase[k] = upperOuter ? -w.edges[0].min : w.edges[0].max;
    double edge = 0.0;
    for (const MomentRange& e : full.Moments()[bottom].edges) edge = std::max({edge, -e.min, e.max});
    slabEdge[k] = edge;
    const ShellResult covered = model.SolveDetailed(cover, 0.0);
    ASSERT_EQ(covered.Status(), SolveStatus::Ok) << covered.Reason();
    const BoardMoments& t = covered.Moments()[wall];
    // The outer face in tension at the top, where the loaded top slab turns the wall.
    wallTop[k] = upperOuter ? t.edges[2].max : -t.edges[2].min;
  }
  ExpectConvergedWithinTwoPercent("wall base, inner face", wallBase);
  ExpectConvergedWithinTwoPercent("bottom slab edge", slabEdge);
  ExpectConvergedWithinTwoPercent("wall top under the loaded top slab", wallTop);
}

// buried-two-cell with the right cell's bottom slab 1 m lower (its upper
// face at −5.50 m, the left one's at −4.50 m; slabs 400 mm, so the floors,
// the slabs' mid-planes, at −4.70 and −5.70 m) and the left cell full, the
// right one empty: the partition reaches down to the lower slab, and the
// left cell's water acts on it only down to the left floor.  The reference
// loads every wall face by hand with the water of the left cell where it
// faces it, between its floor and its surface, and the left bottom slab
// with its water; solved on meshes of 20, 40 and 80 elements and
// extrapolated.  The analysis's water of that cell is the hand's (the same
// moment on the same mesh), and on the analysis's mesh it gives the
// partition's base moment within 2 % of the converged one (the water
// carried on down to the lower slab gave 11 % more).
TEST(ShellSupportConvergence, SteppedTwoCellTankCarriesEachCellsWaterToItsFloor) {
  const std::filesystem::path dir = MakeTestTempDir();
  const std::string script = (dir / "step.txt").string();
  std::ofstream(script) << "change-slab-levels -5500 @9000,3000\n";
  const HostRun edited = RunTool({"edit", std::string(TANK_SOURCE_DIR) + "/examples/buried-two-cell.json", script,
                                  "-o", (dir / "stepped").string()});
  ASSERT_EQ(edited.code, 0) << edited.err;
  TankDesigner designer;
  OpenDesignFile(designer, (dir / "stepped" / "tank.tkd").string());
  std::filesystem::remove_all(dir);
  Tank& tank = designer.GetTank();
  TankActions actions;
  std::string reason;
  ASSERT_TRUE(ComputeActions(tank, designer.GetSettings(), actions, reason)) << reason;
  const std::vector<BoardPtr> boards = tank.GetBoards();
  ASSERT_EQ(actions.boards.size(), boards.size());

  // The cells by hand: left (x < 6 m) and right, floor and surface (m).
  double level[2] = {0, 0};
  std::size_t leftCell = 0;
  const std::vector<TankCellPtr> cells = tank.GetCells();
  for (std::size_t c = 0; c < cells.size(); ++c) {
    double x = 0.0;
    for (const _2dPoint& p : cells[c]->GetRegion()) x += p.x / cells[c]->GetRegion().size();
    level[x < 6000 ? 0 : 1] = cells[c]->GetWaterLevel();
    if (x < 6000) leftCell = c;
  }
  ASSERT_GT(level[0], 0.0);
  ASSERT_GT(level[1], 0.0);
  const double floorZ[2] = {-4700.0, -5700.0};
  const double surface[2] = {-4500.0 + level[0], -5500.0 + level[1]};
  const double gammaW = designer.GetSettings().GetCalcSettings().GetWaterUnitWeight();
  TankCaseLoads byHand(boards.size()), analysis(boards.size());
  int partition = -1;
  for (std::size_t i = 0; i < boards.size(); ++i) {
    const Board& b = *boards[i];
    for (const auto& [cell, water] : actions.boards[i].cellWater)
      if (cell == leftCell) analysis[i] = water;
    const _3dVector n = b.GetNormal();
    if (b.GetKind() == 1) {
      const _3dPoint o = b.GetOrigin();
      const int cell = o.z > -5000 ? 0 : 1;
      if (cell == 0) byHand[i].areas.push_back(PlateAreaLoad::Uniform(-gammaW * level[cell] / 1000.0 * (n.z > 0 ? 1.0 : -1.0)));
      continue;
    }
    if (b.GetKind() != 0) continue;
    // The cell each face looks into: a point 300 mm off the face at the
    // wall's middle, inside the tank's 12 × 6 m plan.
    std::vector<_2dPoint> outline;
    b.GetLocalOutline(outline);
    double xmin = 1e300, xmax = -1e300, ymin = 1e300;
    for (const _2dPoint& p : outline) xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x), ymin = std::min(ymin, p.y);
    const _3dPoint mid = b.LocalToWorld(_2dPoint(0.5 * (xmin + xmax), ymin));
    const double nl = std::hypot(n.x, n.y);
    int faces = 0;
    for (double sign : {1.0, -1.0}) {
      const double px = mid.x + sign * n.x / nl * 300, py = mid.y + sign * n.y / nl * 300;
      if (px < 0 || px > 12000 || py < 0 || py > 6000) continue;
      ++faces;
      const int cell = px < 6000 ? 0 : 1;
      if (cell != 0) continue;
      const _3dPoint o = b.LocalToWorld(_2dPoint(0, 0));
      const double yz = b.LocalToWorld(_2dPoint(0, 1)).z - o.z;
      // Water on the upper face (sign +1) presses towards the lower face.
      byHand[i].areas.push_back(PlateAreaLoad::AlongY((surface[cell] - o.z) / yz, 0.0, (floorZ[cell] - o.z) / yz,
                                                      -sign * gammaW * (surface[cell] - floorZ[cell]) / 1000.0));
    }
    if (faces == 2) partition = static_cast<int>(i);
  }
  ASSERT_GE(partition, 0);

  // The partition's base moment, the face in tension whichever it is.
  const auto baseMoment = [partition](const ShellResult& r) {
    const MomentRange& e = r.Moments()[partition].edges[0];
    return std::fabs(e.min) > std::fabs(e.max) ? e.min : e.max;
  };
  std::array<double, 3> reference{};
  double analysed = 0.0;
  for (std::size_t k = 0; k < kMeshes.size(); ++k) {
    ShellOptions opt;
    opt.minElementsAcross = kMeshes[k];
    opt.maxElements = 0;
    std::vector<double> moduli;
    for (const BoardActions& b : actions.boards) moduli.push_back(b.elasticModulus);
    ShellTankModel model(boards, moduli, opt);
    ASSERT_EQ(model.Status(), SolveStatus::Ok) << model.Reason();
    const ShellResult hand = model.SolveDetailed(byHand, 0.0);
    ASSERT_EQ(hand.Status(), SolveStatus::Ok) << hand.Reason();
    reference[k] = baseMoment(hand);
    if (k == 0) {
      const ShellResult ours = model.SolveDetailed(analysis, 0.0);
      ASSERT_EQ(ours.Status(), SolveStatus::Ok) << ours.Reason();
      analysed = baseMoment(ours);
    }
  }
  const Extrapolated e = Richardson(reference);
  SCOPED_TRACE("partition base: meshes " + std::to_string(reference[0]) + ", " + std::to_string(reference[1]) + ", " +
               std::to_string(reference[2]) + " -> " + std::to_string(e.value) + "; the analysis's water " +
               std::to_string(analysed));
  EXPECT_NEAR(analysed, reference[0], 1e-6 * std::fabs(reference[0]));
  EXPECT_NEAR(analysed, e.value, 0.02 * std::fabs(e.value));
  ExpectConvergedWithinTwoPercent("partition base, water by hand", reference);
}
