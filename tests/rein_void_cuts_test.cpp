// Bars and openings in designed tanks: no bar of any zone (face, edge,
// joint, haunch, support or opening bars) passes through an opening, on
// tanks with openings in every board kind at mid-span, near an edge, near a
// corner and near a joint; and every edge reports the joint bars laid on it,
// so each bar group's mark stands for exactly the group's bars.
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/Analysis.h"
#include "rebar/ReinDesigner.h"
#include "tests/designed_tank.h"
#include "rebar/SectionDesign.h"
#include "tests/host_run.h"
#include "tests/rebar_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The buried example's settings on a tank of `cells` 6 × 6 m cells in a row.
std::string Project(int cells, const std::string& openings) {
  return R"({"settings": {"geometry": {"bottom_slab_top_elevation_m": -4.5, "tank_top_elevation_m": -0.5,
    "bottom_slab_thickness_mm": 400, "top_slab_thickness_mm": 250, "wall_thickness_mm": 300},
    "model": {"has_top_slab": true}},
    "tank": {"origin_mm": [0, 0], "length_x_mm": )" +
         std::to_string(6000 * cells) + R"(, "length_y_mm": 6000, "cells_x": )" + std::to_string(cells) +
         R"(, "cells_y": 1, "openings": [)" + openings + "]}}";
}

// How far (mm) the segment a→b runs inside the opening's void, its sides
// taken 1 mm in: the void is the opening's outline through the board's
// thickness.  Worked out independently of the design: the segment is
// clipped to the board's faces, then to the opening (a convex outline side
// by side, or a circle).
double LengthInVoid(const Board& board, const HolePtr& hole, const _3dPoint& a, const _3dPoint& b) {
  const _3dVector n = board.GetNormal();
  const double da = (a - board.GetOrigin()).DotProduct(n), db = (b - board.GetOrigin()).DotProduct(n);
  double t0 = 0.0, t1 = 1.0;
  const auto clip = [&](double f0, double f1) {  // keep where f(t) = f0 + (f1 - f0) t > 0
    if (f0 <= 0 && f1 <= 0) {
      t1 = -1;
      return;
    }
    if (f0 < 0) t0 = std::max(t0, f0 / (f0 - f1));
    if (f1 < 0) t1 = std::min(t1, f0 / (f0 - f1));
  };
  clip(da + board.GetLowerOffset(), db + board.GetLowerOffset());
  clip(board.GetUpperOffset() - da, board.GetUpperOffset() - db);
  if (t1 <= t0) return 0.0;
  const _2dPoint pa = board.WorldToLocal(a), pb = board.WorldToLocal(b);
  if (const auto* circle = dynamic_cast<const CircleHole*>(hole.get())) {
    const _2dPoint c = circle->GetCenter();
    const double r = circle->GetRadius() - 1.0;
    // |pa + (pb − pa) t − c|² < r²: a quadratic in t.
    const _2dVector d = pb - pa, w = pa - c;
    const double qa = d.Dot(d), qb = 2 * w.Dot(d), qc = w.Dot(w) - r * r;
    if (qa < 1e-12) return qc < 0 ? (t1 - t0) * (b - a).GetLength() : 0.0;
    const double disc = qb * qb - 4 * qa * qc;
    if (disc <= 0) return 0.0;
    t0 = std::max(t0, (-qb - std::sqrt(disc)) / (2 * qa));
    t1 = std::min(t1, (-qb + std::sqrt(disc)) / (2 * qa));
  } else if (const auto* rect = dynamic_cast<const RectangleHole*>(hole.get())) {
    std::vector<_2dPoint> c = rect->GetCorners();
    if (c.size() > 1 && (c.front() - c.back()).GetLength() < 1e-9) c.pop_back();
    double area = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i) {
      const _2dPoint& p = c[i];
      const _2dPoint& q = c[(i + 1) % c.size()];
      area += p.x * q.y - q.x * p.y;
    }
    const double turn = area > 0 ? 1.0 : -1.0;
    for (std::size_t i = 0; i < c.size() && t1 > t0; ++i) {
      const _2dVector side = c[(i + 1) % c.size()] - c[i];
      const _2dVector inward = _2dVector(-side.y, side.x) * (turn / side.GetLength());
      clip((pa - c[i]).Dot(inward) - 1.0, (pb - c[i]).Dot(inward) - 1.0);
    }
  } else {
    return 0.0;
  }
  return t1 > t0 ? (t1 - t0) * (b - a).GetLength() : 0.0;
}

struct VoidBar {
  int category;
  int number;
  double depth;  // mm of the bar inside the void
};

std::vector<VoidBar> BarsInVoids(const Tank& tank) {
  std::vector<VoidBar> found;
  std::vector<std::pair<BoardPtr, HolePtr>> voids;
  for (const BoardPtr& b : ReinDesigner::DesignBoards(tank))
    for (const HolePtr& h : b->GetHoles())
      if (h) voids.emplace_back(b, h);
  for (const ReinZonePtr& zone : rebarfx::EveryZone(tank))
    for (const ReinPtr& bar : zone->GetReins()) {
      const _2dPolyline& line = bar->GetPolyline();
      double depth = 0.0;
      for (int i = 0; i < line.SegmentCount(); ++i) {
        const _3dPoint a = line.GetVertexAt(i), b = line.GetVertexAt((i + 1) % line.VerNums());
        // A bulged segment (a ring round a round opening in a slab) is
        // followed along its arc in steps of at most 5 degrees.
        std::vector<_3dPoint> points = {a, b};
        _2dPoint c;
        double r = 0, start = 0, sweep = 0;
        if (line.GetSegmentArc(i, c, r, start, sweep)) {
          points.clear();
          const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (g_Pi / 36))));
          for (int k = 0; k <= steps; ++k) {
            const double f = static_cast<double>(k) / steps, angle = start + sweep * f;
            points.emplace_back(c.x + r * std::cos(angle), c.y + r * std::sin(angle), a.z + (b.z - a.z) * f);
          }
        } else if (std::fabs(line.GetBulgeAt(i)) > 1e-9) {
          continue;  // an arc across the plan (a ring in a wall): not followed here
        }
        for (std::size_t k = 0; k + 1 < points.size(); ++k)
          for (const auto& [board, hole] : voids) depth += LengthInVoid(*board, hole, points[k], points[k + 1]);
      }
      if (depth > 0.5) found.push_back({zone->GetCategory(), zone->GetNumber(), depth});
    }
  return found;
}

class BarsAndOpenings : public DesignedTankTest {};

const char* const kExampleOpenings =
    R"({"board": "wall 1", "shape": "rectangle", "center_mm": [3000, 2400], "width_mm": 1000, "height_mm": 800},
       {"board": "top slab 1", "shape": "circle", "center_mm": [1500, 1500], "radius_mm": 350})";

struct Fixture {
  const char* name;
  int cells;
  std::string openings;
};

std::vector<Fixture> Fixtures() {
  return {
      {"the example with a door in its partition", 2,
       std::string(kExampleOpenings) +
           R"(, {"board": "wall 6", "shape": "rectangle", "center_mm": [3000, 1050], "width_mm": 900, "height_mm": 1200})"},
      // Three cells: an opening whose edge stands 1400 mm from a corner
      // (outer wall), a round hatch 1500 mm from a partition (top slab), a
      // hatch at mid-span (top slab), an opening near a corner of a bottom
      // slab, an opening just under the top slab (near the wall's edge) and a
      // door in a partition near its joint with the bottom slab.
      {"three cells with openings in every board kind", 3,
       R"({"board": "wall 1", "shape": "rectangle", "center_mm": [2000, 2000], "width_mm": 1200, "height_mm": 1500},
          {"board": "top slab 1", "shape": "circle", "center_mm": [4500, 3000], "radius_mm": 300},
          {"board": "top slab 2", "shape": "rectangle", "center_mm": [9000, 3000], "width_mm": 800, "height_mm": 800},
          {"board": "bottom slab 3", "shape": "rectangle", "center_mm": [17300, 700], "width_mm": 500, "height_mm": 500},
          {"board": "wall 2", "shape": "rectangle", "center_mm": [3000, 3600], "width_mm": 800, "height_mm": 400},
          {"board": "wall 8", "shape": "rectangle", "center_mm": [3000, 1050], "width_mm": 900, "height_mm": 1200})"},
  };
}

TEST_F(BarsAndOpenings, NoBarOfAnyZoneEntersAVoid) {
  for (const Fixture& f : Fixtures()) {
    TankDesigner designer;
    const Tank& tank = Design(designer, Project(f.cells, f.openings));
    std::size_t openings = 0;
    std::set<int> kinds;
    for (const BoardPtr& b : ReinDesigner::DesignBoards(tank)) {
      openings += b->GetHoles().size();
      if (!b->GetHoles().empty()) kinds.insert(b->GetKind());
    }
    ASSERT_EQ(openings, std::count(f.openings.begin(), f.openings.end(), '{')) << f.name;
    if (f.cells == 3) {
      EXPECT_EQ(kinds.size(), 3u) << f.name;
    }
    for (const VoidBar& v : BarsInVoids(tank))
      ADD_FAILURE() << f.name << ": a bar of category " << v.category << ", mark " << v.number << " runs " << v.depth
                    << " mm in an opening";
    // The openings did not take the tank's joints or haunches bare: every
    // joint and haunch zone with a bar set keeps bars.
    for (const ReinZonePtr& zone : rebarfx::EveryZone(tank))
      if ((zone->GetCategory() == 1 || zone->GetCategory() == 4) && zone->GetDiameter() > 0) {
        EXPECT_FALSE(zone->GetReins().empty()) << f.name << ": mark " << zone->GetNumber();
      }
  }
}

// A haunch bar beside a door is left out where the door leaves it no
// anchorage above the joint; bars clear of the door keep their length.
TEST_F(BarsAndOpenings, HaunchBarsBesideADoorStopOrAreLeftOut) {
  TankDesigner plain, door;
  const Tank& a = Design(plain, Project(2, kExampleOpenings));
  const Tank& b = Design(door, Project(2, Fixtures()[0].openings));
  // The haunch bars of the partition: the haunch zones of its joints.
  const auto haunchBars = [](const Tank& tank, std::vector<double>& lengths) {
    for (const ReinZonePtr& zone : rebarfx::EveryZone(tank))
      if (zone->GetCategory() == 4)
        for (const ReinPtr& bar : zone->GetReins()) lengths.push_back(bar->GetLength());
  };
  std::vector<double> without, with;
  haunchBars(a, without);
  haunchBars(b, with);
  ASSERT_FALSE(without.empty());
  // The door (900 wide) stands over the haunches on both sides of the
  // partition: each side loses the bars under it and no more than those
  // within a cover and a spacing of it.
  EXPECT_LT(with.size(), without.size());
  EXPECT_GE(with.size() + 2 * (900 + 2 * 50) / 100 + 4, without.size());
  std::sort(without.begin(), without.end());
  std::sort(with.begin(), with.end());
  // No haunch bar was shortened to a stub: the ones kept are whole.
  EXPECT_NEAR(with.front(), without.front(), 1.0);
}

// Every edge face with a joint zone reports that zone's bars (grade,
// diameter, spacing, and the crack width of those bars), and every mark
// stands for one bar set.
TEST_F(BarsAndOpenings, EdgesReportTheJointBarsLaidOnThem) {
  for (const Fixture& f : {Fixture{"buried-two-cell", 2, kExampleOpenings}, Fixtures()[1]}) {
    TankDesigner designer;
    const Tank& tank = Design(designer, Project(f.cells, f.openings));
    std::map<std::pair<int, int>, std::string> markBars;
    for (const ReinZonePtr& zone : rebarfx::EveryZone(tank))
      if (zone->GetNumber() > 0) {
        const std::string bars = zone->GetGrade() + " " + std::to_string(zone->GetDiameter()) + "@" +
                                 std::to_string(zone->GetSpacing());
        const auto [it, added] = markBars.emplace(std::make_pair(zone->GetKind(), zone->GetNumber()), bars);
        EXPECT_EQ(it->second, bars) << f.name << ": mark " << zone->GetNumber();
      }
    int rows = 0;
    for (const BoardPtr& board : ReinDesigner::DesignBoards(tank)) {
      const auto& edges = board->GetEdges();
      for (std::size_t i = 0; i < edges.size(); ++i)
        for (bool upper : {true, false}) {
          const auto& zones = upper ? edges[i].GetUpperZones() : edges[i].GetLowerZones();
          const auto first = std::find_if(zones.begin(), zones.end(), [](const ReinZonePtr& z) { return z->GetNumber() > 0; });
          if (first == zones.end()) continue;
          ++rows;
          const FaceValues& v = edges[i].GetFaceValues(upper);
          const std::string where = std::string(f.name) + ": " +
                                    DescribeBarGroup(*board, static_cast<int>(i), false, upper, true);
          EXPECT_EQ(v.grade, (*first)->GetGrade()) << where;
          EXPECT_EQ(v.diameter, (*first)->GetDiameter()) << where;
          EXPECT_EQ(v.spacing, (*first)->GetSpacing()) << where;
          const double w = ComputeCrackWidthFor(designer.GetSettings(), board, false, upper, true, static_cast<int>(i),
                                                v.diameter, v.spacing);
          if (IsCrackWidthReal(w)) {
            EXPECT_NEAR(v.crackWidth, w, 1e-12) << where;
          }
        }
    }
    EXPECT_GT(rows, 10) << f.name;
  }
}

}  // namespace
