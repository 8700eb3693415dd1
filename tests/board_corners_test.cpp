// The board method on slabs that are not rectangles: the span moments of an
// L-shaped slab leave the re-entrant corner's hogging out and converge with
// the mesh; the corner's hogging goes to the rows of its two edges,
// averaged over the corner's reach past the corner; the span of a slab with
// an opening leaves the opening's corners out.  The references are the same
// plate on finer meshes.
#include "platform/Analysis.h"
#include "platform/analysis/tank_analysis.h"
#include "tests/analysis_fixtures.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace analysis;

constexpr double kPi = 3.14159265358979323846;

// A slab of the given corners (mm), 250 mm thick, C30, every edge simply
// supported (a top slab resting on its walls), with the given openings.
BoardActions Slab(const std::vector<_2dPoint>& corners, const std::vector<std::vector<_2dPoint>>& openings = {}) {
  BoardActions ba = fixtures::SlabActions(corners, Restirction::kSimplySupported, "顶板1");
  for (const std::vector<_2dPoint>& o : openings) {
    auto hole = boost::make_shared<RectangleHole>();
    hole->SetCorners(o);
    ba.board->AddHole(hole);
  }
  return ba;
}

PlateLoadCase Uniform(double q) {
  PlateLoadCase load;
  load.areas.push_back(PlateAreaLoad::Uniform(q));
  return load;
}

RawBoardMoments Solve(const BoardActions& ba, int divisions) {
  BoardSolution sol;
  std::string why;
  EXPECT_TRUE(SolveBoard(ba, {Uniform(-10.0)}, 0.2, sol, why, nullptr, divisions)) << why;
  return sol.results.empty() ? RawBoardMoments() : sol.results[0];
}

PlateResult SolvePlate(const std::vector<_2dPoint>& corners, int divisions) {
  PlateInput in;
  for (const _2dPoint& p : corners) in.outline.push_back({p.x, p.y});
  in.restraints.assign(corners.size(), EdgeRestraint::Simple);
  in.thickness = 250;
  in.elasticModulus = 30000;
  in.poisson = 0.2;
  in.divisions = divisions;
  PlateModel model(in);
  EXPECT_TRUE(model.Ok()) << model.Reason();
  return model.Solve(Uniform(-10.0));
}

// The plate of the corners on a mesh, solved once for all the tests.
const PlateResult& Plate(const std::vector<_2dPoint>& corners, int divisions) {
  static std::map<std::pair<std::vector<std::pair<double, double>>, int>, PlateResult> solved;
  std::vector<std::pair<double, double>> key;
  for (const _2dPoint& p : corners) key.emplace_back(p.x, p.y);
  const auto [it, added] = solved.try_emplace({key, divisions});
  if (added) it->second = SolvePlate(corners, divisions);
  return it->second;
}

// Extrapolated to a zero element size from three meshes, each halving the
// one before.
double Richardson(const std::array<double, 3>& v) {
  const double d1 = v[1] - v[0], d2 = v[2] - v[1];
  double p = 2.0;
  if (d1 * d2 > 0) p = std::clamp(std::log2(d1 / d2), 1.0, 4.0);
  return v[2] + d2 / (std::pow(2.0, p) - 1.0);
}

struct LCase {
  const char* name;
  std::vector<_2dPoint> corners;
  _2dPoint corner;       // the re-entrant corner
  std::size_t before;    // its edge ending there
  std::size_t after;     // its edge starting there
  double radius;         // the corner's reach: 0.4 of the narrower arm
  double covered;        // beyond this distance from the corner the rows' bars carry the moment where they lie
  _2dPoint midArm;       // mid-span of an arm (sagging), for the converged plate
};

// What the minimum bars of the 250 mm slab carry under the fixtures' load.
// Those bars (D12@200, HRB335) carry about 32 kN·m/m, the top face's moment
// of the L tank's top slab under its basic load of about 33 kN/m²; the
// fixtures load 10 kN/m², and a moment scales with the load.
constexpr double kMinimumBarsMoment = 32.0 * 10.0 / 33.0;

// An L of 11.7 m with arms 5.7 m wide (the top slab of an L tank between
// the walls' centre lines) and an L with a long narrow arm.
std::vector<LCase> LCases() {
  return {
      {"11.7 m L, arms 5.7 m wide",
       {{0, 0}, {11700, 0}, {11700, 5700}, {5700, 5700}, {5700, 11700}, {0, 11700}},
       {5700, 5700},
       2,
       3,
       2280,
       1140,
       {9000, 2850}},
      {"a long narrow arm, 2.5 m wide and 12 m long",
       {{0, 0}, {12000, 0}, {12000, 2500}, {2500, 2500}, {2500, 8000}, {0, 8000}},
       {2500, 2500},
       2,
       3,
       1000,
       500,
       {8000, 1250}},
  };
}

}  // namespace

// The span rows of an L-shaped slab at 16 and 32 divisions: the top face
// holds what lies outside the corner's reach, not the corner's peak, which
// grows with every halving of the mesh, and no more than the minimum bars
// carry; the underside span converges and meets the converged plate at
// mid-arm.
TEST(BoardCorners, LSlabSpanRowsAreSpanMoments) {
  for (const LCase& c : LCases()) {
    SCOPED_TRACE(c.name);
    const RawBoardMoments coarse = Solve(Slab(c.corners), 16);
    const RawBoardMoments fine = Solve(Slab(c.corners), 32);
    // The refined plate: the largest top-face moment outside the disc, and
    // the peak next to the corner it leaves out.
    const PlateResult& ref = Plate(c.corners, 64);
    double outside = 0.0, peak = 0.0;
    for (const PlateNodeResult& n : ref.Nodes()) {
      if (n.onSupport) continue;
      const double top = std::max(n.m.mx, n.m.my);
      if (std::hypot(n.x - c.corner.x, n.y - c.corner.y) < c.radius - 1e-6)
        peak = std::max(peak, top);
      else
        outside = std::max(outside, top);
    }
    for (const RawBoardMoments* m : {&coarse, &fine}) {
      SCOPED_TRACE(m == &coarse ? "16 divisions" : "32 divisions");
      for (const double top : {m->spanX.hi, m->spanY.hi}) {
        EXPECT_LE(top, std::max(1.05 * outside, 0.01 * peak));
        EXPECT_LT(top, 0.25 * peak);
        EXPECT_LE(top, kMinimumBarsMoment);
      }
    }
    // The underside converges between the meshes ...
    for (const auto& [a, b] : {std::pair{coarse.spanX.lo, fine.spanX.lo}, std::pair{coarse.spanY.lo, fine.spanY.lo}})
      EXPECT_NEAR(a, b, 0.03 * std::fabs(b));
    // ... to the converged plate's moment at mid-arm, the governing sagging.
    std::array<double, 3> mid{};
    std::array<double, 3> lowest{};
    for (int k = 0; k < 3; ++k) {
      const PlateResult& r = Plate(c.corners, 16 << k);
      PlateMoments at;
      ASSERT_TRUE(r.MomentsAt(c.midArm.x, c.midArm.y, at));
      mid[k] = std::min(at.mx, at.my);
      lowest[k] = std::min(r.Extremes(false).minMx, r.Extremes(false).minMy);
    }
    const double converged = Richardson(lowest);
    EXPECT_NEAR(std::min(coarse.spanX.lo, coarse.spanY.lo), converged, 0.03 * std::fabs(converged));
    EXPECT_NEAR(std::min(fine.spanX.lo, fine.spanY.lo), converged, 0.03 * std::fabs(converged));
    EXPECT_LE(converged, Richardson(mid) + 1e-9);
  }
}

// The corner's hogging in the rows of its two edges: the moment across each
// edge's line on that line past the corner, averaged over the inner half
// of the corner's reach (within one slab thickness of the corner, the moment at that
// thickness), within 4 % of the same mean on the plate refined to 64
// divisions (sampled finely) at 16 and 32 divisions; the other edges carry nothing
// (simply supported).  Coverage: at every node of the refined plate
// farther than the stated distance from the corner (where the moment on the
// edges' lines has fallen to the rows' value), the top-face moment is
// carried by the corner's rows within the reach, by the span rows or the
// minimum bars everywhere.
TEST(BoardCorners, ReentrantCornerHoggingGoesToItsEdgesRows) {
  for (const LCase& c : LCases()) {
    SCOPED_TRACE(c.name);
    const PlateResult& ref = Plate(c.corners, 64);
    const std::size_t n = c.corners.size();
    std::array<double, 2> expected{};
    for (int k = 0; k < 2; ++k) {
      const std::size_t e = k == 0 ? c.before : c.after;
      const _2dPoint a = c.corners[e], b = c.corners[(e + 1) % n];
      const double l = std::hypot(b.x - a.x, b.y - a.y), tx = (b.x - a.x) / l, ty = (b.y - a.y) / l;
      const double dir = k == 0 ? 1.0 : -1.0;
      const auto moment = [&](double s) {
        PlateMoments at;
        EXPECT_TRUE(ref.MomentsAt(c.corner.x + dir * s * tx, c.corner.y + dir * s * ty, at));
        return at.Rotated(std::atan2(ty, tx) + kPi / 2).mx;
      };
      // Within one slab thickness (250 mm) of the corner, the moment at that
      // thickness; beyond it, the plate's moment.
      constexpr int kSamples = 1024;
      double sum = 250.0 * moment(250.0);
      const double width = 0.5 * c.radius;  // the inner half of the reach
      const double piece = (width - 250.0) / kSamples;
      for (int i = 0; i < kSamples; ++i) sum += std::max(0.0, moment(250.0 + (i + 0.5) * piece)) * piece;
      expected[k] = sum / width;
      EXPECT_GT(expected[k], 0.0);  // the top face in tension
      // The stated distance: there the moment on the line is below the mean.
      PlateMoments at;
      ASSERT_TRUE(ref.MomentsAt(c.corner.x + dir * c.covered * tx, c.corner.y + dir * c.covered * ty, at));
      EXPECT_LT(at.Rotated(std::atan2(ty, tx) + kPi / 2).mx, expected[k]);
    }
    for (const int divisions : {16, 32}) {
      SCOPED_TRACE(std::to_string(divisions) + " divisions");
      const RawBoardMoments m = Solve(Slab(c.corners), divisions);
      ASSERT_EQ(m.edges.size(), n);
      for (std::size_t e = 0; e < n; ++e) {
        SCOPED_TRACE("edge " + std::to_string(e + 1));
        if (e == c.before || e == c.after) {
          EXPECT_NEAR(m.edges[e].hi, expected[e == c.before ? 0 : 1], 0.04 * expected[e == c.before ? 0 : 1]);
          EXPECT_EQ(m.edges[e].lo, 0.0);
        } else {
          EXPECT_EQ(m.edges[e].hi, 0.0);
          EXPECT_EQ(m.edges[e].lo, 0.0);
        }
      }
      // Coverage.  The row of the edge along x is carried by bars along y
      // (My), the other by bars along x (Mx); the face's own bars carry at
      // least what the minimum bars do.
      const double rowMy = m.edges[c.before].hi, rowMx = m.edges[c.after].hi;
      const double faceX = std::max(m.spanX.hi, kMinimumBarsMoment), faceY = std::max(m.spanY.hi, kMinimumBarsMoment);
      for (const PlateNodeResult& node : ref.Nodes()) {
        if (node.onSupport) continue;
        const double r = std::hypot(node.x - c.corner.x, node.y - c.corner.y);
        if (r <= c.covered + 1e-6) continue;
        const bool inReach = r < c.radius - 1e-6;
        const double carriedX = inReach ? std::max(rowMx, faceX) : faceX;
        const double carriedY = inReach ? std::max(rowMy, faceY) : faceY;
        EXPECT_LE(node.m.mx, 1.05 * carriedX) << "at " << node.x << ", " << node.y;
        EXPECT_LE(node.m.my, 1.05 * carriedY) << "at " << node.x << ", " << node.y;
      }
    }
  }
}

// A 6 m square slab with a 2 m square opening in its middle: the span rows
// leave out the peaks within one slab thickness of the opening's corners,
// and both faces' span values agree within 3 % between 16 and 32
// divisions.
TEST(BoardCorners, OpeningCornersAreLeftOutOfTheSpan) {
  const std::vector<_2dPoint> square = {{0, 0}, {6000, 0}, {6000, 6000}, {0, 6000}};
  const std::vector<std::vector<_2dPoint>> opening = {{{2000, 2000}, {4000, 2000}, {4000, 4000}, {2000, 4000}}};
  const RawBoardMoments coarse = Solve(Slab(square, opening), 16);
  const RawBoardMoments fine = Solve(Slab(square, opening), 32);
  const std::array<std::pair<double, double>, 4> pairs = {std::pair{coarse.spanX.lo, fine.spanX.lo},
                                                           std::pair{coarse.spanY.lo, fine.spanY.lo},
                                                           std::pair{coarse.spanX.hi, fine.spanX.hi},
                                                           std::pair{coarse.spanY.hi, fine.spanY.hi}};
  const double largest = std::max(std::fabs(fine.spanX.lo), std::fabs(fine.spanY.lo));
  for (const auto& [a, b] : pairs) EXPECT_NEAR(a, b, std::max(0.03 * std::fabs(b), 0.01 * largest));
}
