// Bars laid where the concrete is: every bar of a designed tank lies in the
// concrete of the tank's boards and keeps a cover from every opening, notch
// and hatch, on tanks that put bars beside voids: an open tank with haunches
// and notches cut into two wall tops, a hatch near a corner of the top slab,
// an opening whose sill stands just above the bottom slab, a door whose sill
// lies below it, the examples and the edit demo.  And the bars beside a
// notch, a hatch, a low opening and a sunk door end as a cover, the bar-end
// rules and the added-bar rules say.
#include "app/EditScript.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/Analysis.h"
#include "rebar/DetailingRules.h"
#include "rebar/FaceZones.h"
#include "rebar/HoleReins.h"
#include "rebar/ReinDesigner.h"
#include "rebar/VoidCuts.h"
#include "tests/export_readers.h"
#include "tests/crowded_tank.h"
#include "tests/designed_tank.h"
#include "tests/host_run.h"
#include "tests/rebar_fixtures.h"
#include "tests/source_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

const std::string kExamples = std::string(TANK_SOURCE_DIR) + "/examples/";

// Zone categories of the model.
constexpr int kHaunchZone = 4;
constexpr int kOpeningZone = 6;

// A void of a board: its outline in the board's frame (a circle by its
// centre and radius) through the board's thickness.
struct Void {
  BoardPtr board;
  std::vector<_2dPoint> polygon;
  _2dPoint centre;
  double radius = 0.0;
  double cover = 0.0;  // the smaller of the board's two covers
};

// Distance from p to the polygon's outline; negative inside.
double SignedDistance(const std::vector<_2dPoint>& polygon, const _2dPoint& p) {
  double best = 1e300;
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const _2dPoint& a = polygon[j];
    const _2dPoint& b = polygon[i];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    const _2dVector e = b - a;
    const double len2 = e.Dot(e);
    const double t = len2 > 0 ? std::clamp((p - a).Dot(e) / len2, 0.0, 1.0) : 0.0;
    best = std::min(best, (p - (a + e * t)).GetLength());
  }
  return inside ? -best : best;
}

// A notch is the void its outline leaves in the board's clear part: under a
// top slab the slab stands whole above it.
std::vector<Void> VoidsOf(const Tank& tank, const ReinDesignOptions& options) {
  std::vector<Void> voids;
  for (const BoardPtr& board : ReinDesigner::DesignBoards(tank))
    for (const HolePtr& hole : board->GetHoles()) {
      if (!hole) continue;
      Void v;
      v.board = board;
      v.cover = std::min(GetConcreteCover(options, board, true), GetConcreteCover(options, board, false));
      if (const auto* c = dynamic_cast<const CircleHole*>(hole.get())) {
        v.centre = c->GetCenter();
        v.radius = c->GetRadius();
      } else if (const auto* r = dynamic_cast<const RectangleHole*>(hole.get())) {
        v.polygon = r->GetCorners();
        if (v.polygon.size() > 1 && v.polygon.front() == v.polygon.back()) v.polygon.pop_back();
      } else if (const auto* n = dynamic_cast<const Notch*>(hole.get())) {
        v.polygon = NotchVoid(NotchCorners(*board, *n), GetClearOutline(tank, board));
      }
      voids.push_back(v);
    }
  return voids;
}

// How far the point keeps from the void, in the board's plane (negative
// inside it); a large number when it lies beyond the board's faces.
double Clearance(const Void& v, const _3dPoint& p) {
  const Board& b = *v.board;
  const double h = (p - b.GetOrigin()).DotProduct(b.GetNormal());
  if (h < -b.GetLowerOffset() - 1.0 || h > b.GetUpperOffset() + 1.0) return 1e300;
  const _2dPoint q = b.WorldToLocal(p);
  if (v.polygon.empty()) return (q - v.centre).GetLength() - v.radius;
  return v.polygon.size() >= 3 ? SignedDistance(v.polygon, q) : 1e300;
}

// A board's solid: its outline through its thickness.  The outline is taken
// as far as the concrete reaches: a wall's ends run on by half its thickness
// (the square where two walls meet at a corner belongs to both), and a
// slab's outline, drawn on the walls' axes, is pushed out to the walls' outer
// faces and a bottom slab's on by its widest overhang.
struct Solid {
  BoardPtr board;
  std::vector<_2dPoint> outline;
};

std::vector<Solid> SolidsOf(const Tank& tank) {
  const std::vector<BoardPtr> boards = ReinDesigner::DesignBoards(tank);
  double wall = 0.0;
  for (const BoardPtr& b : boards)
    if (b->GetKind() == 0) wall = std::max(wall, b->GetThickness());
  std::vector<Solid> solids;
  for (const BoardPtr& b : boards) {
    Solid s{b, {}};
    b->GetLocalOutline(s.outline);
    if (s.outline.size() < 3) continue;
    double lo = 1e300, hi = -1e300;
    for (const _2dPoint& p : s.outline) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    if (b->GetKind() == 0) {
      for (_2dPoint& p : s.outline) {
        if (std::fabs(p.x - lo) < 0.5) p.x -= b->GetThickness() / 2;
        if (std::fabs(p.x - hi) < 0.5) p.x += b->GetThickness() / 2;
      }
    } else {
      double overhang = wall / 2;
      for (int i = 0; i < static_cast<int>(b->GetEdges().size()); ++i) {
        double ov = 0.0;
        if (b->GetEdgeOverhang(i, ov)) overhang = std::max(overhang, ov + wall / 2);
      }
      {
        double ylo = 1e300, yhi = -1e300;
        for (const _2dPoint& p : s.outline) ylo = std::min(ylo, p.y), yhi = std::max(yhi, p.y);
        for (_2dPoint& p : s.outline) {
          p.x += p.x - lo < 0.5 ? -overhang : hi - p.x < 0.5 ? overhang : 0.0;
          p.y += p.y - ylo < 0.5 ? -overhang : yhi - p.y < 0.5 ? overhang : 0.0;
        }
      }
    }
    solids.push_back(std::move(s));
  }
  return solids;
}

bool InSolid(const Solid& s, const _3dPoint& p) {
  const Board& b = *s.board;
  const double h = (p - b.GetOrigin()).DotProduct(b.GetNormal());
  if (h < -b.GetLowerOffset() - 0.5 || h > b.GetUpperOffset() + 0.5) return false;
  return SignedDistance(s.outline, b.WorldToLocal(p)) <= 0.5;
}

// The point lies in the tank's concrete with `margin` of it all round: the
// point and the points `margin` from it along the three axes each lie in
// some board.
bool InConcrete(const std::vector<Solid>& solids, const _3dPoint& p, double margin) {
  const _3dVector axes[] = {_3dVector(1, 0, 0), _3dVector(0, 1, 0), _3dVector(0, 0, 1)};
  std::vector<_3dPoint> probes = {p};
  for (const _3dVector& a : axes) {
    probes.push_back(p + a * margin);
    probes.push_back(p - a * margin);
  }
  return std::all_of(probes.begin(), probes.end(), [&](const _3dPoint& q) {
    return std::any_of(solids.begin(), solids.end(), [&](const Solid& s) { return InSolid(s, q); });
  });
}

// What the property found wrong with the bars of a tank, one line each;
// with `voidsOnly` the concrete round the bars is not looked at.
std::vector<std::string> BarsOutOfPlace(const Tank& tank, const ReinDesignOptions& options, bool voidsOnly = false) {
  const std::vector<Void> voids = VoidsOf(tank, options);
  const std::vector<Solid> solids = SolidsOf(tank);
  std::vector<std::string> faults;
  for (const ReinZonePtr& zone : rebarfx::EveryZone(tank))
    for (const ReinPtr& bar : zone->GetReins()) {
      const _2dPolyline& line = bar->GetPolyline();
      std::string what =
          "category " + std::to_string(zone->GetCategory()) + " mark " + std::to_string(zone->GetNumber()) + " [";
      for (int i = 0; i < line.VerNums(); ++i) {
        const _3dPoint v = line.GetVertexAt(i);
        what += " (" + std::to_string(std::lround(v.x)) + ", " + std::to_string(std::lround(v.y)) + ", " +
                std::to_string(std::lround(v.z)) + ")";
      }
      what += " ]";
      for (int i = 0; i < line.SegmentCount(); ++i) {
        if (std::fabs(line.GetBulgeAt(i)) > 1e-9) continue;  // rings: round an opening by their own rule
        const _3dPoint a = line.GetVertexAt(i), b = line.GetVertexAt((i + 1) % line.VerNums());
        const int steps = std::max(1, static_cast<int>((b - a).GetLength() / 25.0));
        for (int k = 0; k <= steps; ++k) {
          const _3dPoint p = a + (b - a) * (static_cast<double>(k) / steps);
          // An opening's own bars keep out of it; every other bar keeps a
          // cover from it.
          for (const Void& v : voids) {
            const double keep = zone->GetCategory() == kOpeningZone ? 0.0 : v.cover - 1.0;
            const double c = Clearance(v, p);
            if (c < keep) {
              faults.push_back(what + ": (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                               std::to_string(p.z) + ") lies " + std::to_string(c) + " mm from a void");
              k = steps;
              i = line.SegmentCount();
              break;
            }
          }
          // Haunch bars lie in the haunch's own concrete, which no board holds.
          if (!voidsOnly && i < line.SegmentCount() && zone->GetCategory() != kHaunchZone &&
              !InConcrete(solids, p, 20.0)) {
            faults.push_back(what + ": (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                             std::to_string(p.z) + ") lies out of the concrete");
            k = steps;
            i = line.SegmentCount();
          }
        }
      }
    }
  return faults;
}

class BarsInConcrete : public DesignedTankTest {
 protected:
  Tank& DesignFile(TankDesigner& designer, const std::string& path) {
    tank::app::BuildNewTank(designer, tank::app::ReadProjectFile(path, false), path);
    EXPECT_TRUE(designer.Analyse()) << GetLastAnalysisError();
    designer.DesignRein(nullptr);
    return designer.GetTank();
  }
  ReinDesignOptions Options(TankDesigner& designer) {
    ReinDesignOptions options;
    options.SetSettings(&designer.GetSettings());
    return options;
  }
};

// An open 8 × 5 m tank, walls 400, haunches at the floor and the corners, a
// 1500 × 500 notch in the top of wall 1 and a 1000 × 300 one in wall 4.
const char* const kNotchedTank = R"({"settings": {"geometry": {"bottom_slab_top_elevation_m": -0.5,
    "tank_top_elevation_m": 3.0, "bottom_slab_thickness_mm": 400, "wall_thickness_mm": 400,
    "bottom_slab_overhang_mm": 300}, "model": {"has_top_slab": false},
    "detailing": {"haunches": {"bottom_slab": {"mode": 0}, "wall_corner": {"mode": 0}}}},
  "tank": {"length_x_mm": 8000, "length_y_mm": 5000, "cells_x": 1, "cells_y": 1,
    "notches": [{"board": "wall 1", "outline_mm": [[3000,3200],[4500,3200],[4500,3700],[3000,3700]]},
                {"board": "wall 4", "outline_mm": [[2000,3400],[3000,3400],[3000,3700],[2000,3700]]}]}})";

// Two open cells in a row with the boards of one plane merged into one
// zone, a notch in the front wall of the first.
const char* const kNotchedMergedTank = R"({"settings": {"geometry": {"bottom_slab_top_elevation_m": -0.5,
    "tank_top_elevation_m": 3.0, "bottom_slab_thickness_mm": 400, "wall_thickness_mm": 400},
    "model": {"has_top_slab": false}, "reinforcement": {"merge_units": true}},
  "tank": {"length_x_mm": 12000, "length_y_mm": 5000, "cells_x": 2, "cells_y": 1,
    "notches": [{"board": "wall 1", "outline_mm": [[3000,3200],[4500,3200],[4500,3700],[3000,3700]]}]}})";

// A covered 6 × 4 m cell, walls 300: `openings` as the project file gives them.
std::string CoveredCell(const std::string& openings) {
  return R"({"settings": {"geometry": {"bottom_slab_top_elevation_m": -4.5, "tank_top_elevation_m": -0.5,
    "bottom_slab_thickness_mm": 400, "top_slab_thickness_mm": 250, "wall_thickness_mm": 300},
    "model": {"has_top_slab": true}},
    "tank": {"length_x_mm": 6000, "length_y_mm": 4000, "cells_x": 1, "cells_y": 1, "openings": [)" +
         openings + "]}}";
}

// A 600 × 600 hatch 100 mm from the inner faces of walls 1 and 3 (at 150).
const char* const kHatchNearCorner =
    R"({"board": "top slab 1", "shape": "rectangle", "center_mm": [550, 550], "width_mm": 600, "height_mm": 600})";
// A 1000 × 800 opening in wall 1 whose sill stands 100 mm above the bottom
// slab's top face (the wall stands on the slab's mid-plane, 200 below it).
const char* const kLowOpening =
    R"({"board": "wall 1", "shape": "rectangle", "center_mm": [3000, 700], "width_mm": 1000, "height_mm": 800})";

// Each tank a test of its own, so that they run side by side.
struct BarsCase {
  const char* name;
  std::string project;  // inline project, or empty with a file
  std::string file;
};

class EveryBarInConcrete : public BarsInConcrete, public ::testing::WithParamInterface<BarsCase> {};

TEST_P(EveryBarInConcrete, LiesInConcreteClearOfEveryVoid) {
  const BarsCase& c = GetParam();
  TankDesigner designer;
  const Tank& tank = c.file.empty() ? Design(designer, c.project) : DesignFile(designer, c.file);
  const std::vector<std::string> faults = BarsOutOfPlace(tank, Options(designer));
  EXPECT_TRUE(faults.empty()) << c.name << ": " << faults.size() << " faults, the first: " << faults.front();
}

INSTANTIATE_TEST_SUITE_P(
    BarsInConcrete, EveryBarInConcrete,
    ::testing::Values(BarsCase{"notched open tank with haunches", kNotchedTank, ""},
                      BarsCase{"notched open tank of two cells, zones merged", kNotchedMergedTank, ""},
                      BarsCase{"hatch near a corner", CoveredCell(kHatchNearCorner), ""},
                      BarsCase{"opening just above the floor", CoveredCell(kLowOpening), ""},
                      BarsCase{"door sunk into the floor", kHatchAndDoorProject, ""},
                      BarsCase{"open-single-cell", "", kExamples + "open-single-cell.json"},
                      BarsCase{"buried-two-cell", "", kExamples + "buried-two-cell.json"},
                      BarsCase{"grid-3x2", "", kExamples + "grid-3x2.json"}),
    [](const ::testing::TestParamInfo<BarsCase>& info) {
      std::string name;
      for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

// The tank of the README's edit demo: a joined front wall, a notch and the
// left cell's floor 500 mm lower.
void BuildEditDemo(TankDesigner& designer) {
  designer.GetSettings() = tank::app::ReadProjectFile(kExamples + "face-lines.json", true).settings;
  designer.ShowModel2D(0, 0);
  for (const auto& line :
       tank::app::ParseEditScript(export_readers::ReadFile(kExamples + "edit-demo.txt"), "demo")) {
    const tank::app::EditOutcome outcome = tank::app::RunEditLine(designer, line, kExamples);
    ASSERT_FALSE(outcome.refused) << line.text << ": " << outcome.message;
  }
}

// A covered 2 × 1 tank (12 × 6 m, walls 300) whose right cell's floor is 1 m
// lower than the left one's.
void BuildSteppedTank(TankDesigner& designer) {
  const std::string project = R"({ "settings": { "model": { "has_top_slab": true } },
    "tank": { "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1 } })";
  tank::app::BuildNewTank(designer, tank::app::ReadProject(project, "stepped.json"), "stepped.json");
  for (const auto& line : tank::app::ParseEditScript("change-slab-levels -5500 @9000,3000\n", "stepped")) {
    const tank::app::EditOutcome outcome = tank::app::RunEditLine(designer, line, ".");
    ASSERT_FALSE(outcome.refused) << line.text << ": " << outcome.message;
  }
}

// Floors at two levels: every bar lies in its concrete clear of every void,
// and every bar group is satisfied (the joints where the higher floor and the
// foot of a wall end against another wall take joint bars sized for them).
TEST_F(BarsInConcrete, SteppedFloorsKeepTheirBarsInConcreteAndSatisfied) {
  for (const auto build : {&BuildEditDemo, &BuildSteppedTank}) {
    TankDesigner designer;
    build(designer);
    ASSERT_TRUE(designer.Analyse()) << GetLastAnalysisError();
    designer.DesignRein(nullptr);
    const std::vector<std::string> faults = BarsOutOfPlace(designer.GetTank(), Options(designer));
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    for (const BoardPtr& b : ReinDesigner::DesignBoards(designer.GetTank()))
      for (int e = 0; e < static_cast<int>(b->GetEdges().size()); ++e)
        for (const bool upper : {true, false}) {
          const FaceValues& v = b->GetEdges()[static_cast<std::size_t>(e)].GetFaceValues(upper);
          EXPECT_EQ(v.status, BarGroupStatus::kDesigned) << "kind " << b->GetKind() << " board " << b->GetNumber()
                                                         << " edge " << e + 1 << " upper " << upper << ": "
                                                         << v.statusNote;
        }
  }
}

TEST_F(BarsInConcrete, TheEditDemoNotchHoldsNoBar) {
  TankDesigner designer;
  BuildEditDemo(designer);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(designer.Analyse()) << GetLastAnalysisError();
  designer.DesignRein(nullptr);
  // The voids alone; the concrete round the demo's bars is looked at with the
  // other stepped floors above.
  const std::vector<std::string> faults = BarsOutOfPlace(designer.GetTank(), Options(designer), true);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
}

}  // namespace

namespace {

// The face bars of the walls of a designed tank, each as its vertices.
std::vector<std::vector<_3dPoint>> WallFaceBars(const Tank& tank) {
  std::vector<std::vector<_3dPoint>> bars;
  for (const BoardPtr& b : ReinDesigner::DesignBoards(tank)) {
    if (b->GetKind() != 0) continue;
    for (bool upper : {true, false})
      for (const ReinZonePtr& z : upper ? b->GetUpperZones() : b->GetLowerZones())
        for (const ReinPtr& bar : z->GetReins()) {
          std::vector<_3dPoint> v;
          for (int i = 0; i < bar->GetPolyline().VerNums(); ++i) v.push_back(bar->GetPolyline().GetVertexAt(i));
          bars.push_back(v);
        }
  }
  return bars;
}

bool Near(const _3dPoint& a, const _3dPoint& b) { return (a - b).GetLength() < 0.01; }

// A hatch 100 mm from the inner faces of two walls: the wall bars bent into
// the top slab there keep their count and their run; only a leg that
// reached the hatch changes, stopping one cover before it (35 mm short of
// its edge) or, too short for the bar's end, leaving the bar ended at its
// bend one cover under the slab's top.
TEST_F(BarsInConcrete, LegsBesideAHatchStopACoverBeforeItOrGo) {
  TankDesigner plain, hatch;
  const auto without = WallFaceBars(Design(plain, CoveredCell("")));
  const auto with = WallFaceBars(Design(hatch, CoveredCell(kHatchNearCorner)));
  ASSERT_EQ(with.size(), without.size());
  int shortened = 0, ended = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    const auto& a = without[i];
    const auto& b = with[i];
    ASSERT_FALSE(b.empty());
    const bool same = a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Near);
    if (same) continue;
    // Only the last vertex (the leg's end, in the slab's top layer) moves
    // or goes; the bar's run is kept.
    ASSERT_GE(a.size(), 3u);
    ASSERT_TRUE(std::equal(b.begin(), b.end() - 1, a.begin(), Near));
    const _3dPoint end = b.back();
    if (b.size() == a.size()) {
      ++shortened;
      // The hatch spans x and y from 250 to 850; the leg ends 35 short of it.
      EXPECT_NEAR(std::min(end.x, end.y), 215.0, 0.5);
    } else {
      ++ended;
      EXPECT_EQ(b.size() + 1, a.size());
      EXPECT_NEAR(end.z, -535.0, 0.5);  // the slab's top bar layer: 35 under its top at −500
    }
  }
  // Ten bars reached the hatch (five of each wall at 120 mm spacing across its 600 mm).
  EXPECT_EQ(shortened + ended, 10);
}

// The door in partition wall 5 of the 2 × 2 tank (x 5050 to 5950, the wall
// from y 3850 to 4150) has its sill 100 mm above the wall's foot on the
// bottom slab's mid-plane: 100 mm below the slab's top face, under which the
// upper bars run 35 deep.  The upper Y bars of bottom slabs 2 and 4 run across
// the wall into the next slab; those under the door keep their run in their
// own slab from its far end and stop a cover (35 mm, and the millimetre a bar
// may stand off a face) before the door's side, the wall's face; the others
// run on as laid.
TEST_F(BarsInConcrete, UpperBarsUnderADoorSunkIntoTheFloorStopACoverBeforeIt) {
  TankDesigner designer;
  const Tank& tank = Design(designer, kHatchAndDoorProject);
  struct Slab {
    const char* name;
    double farEnd;   // y of the end in the slab's own overhang
    double doorSide; // y of the wall face toward the slab
  };
  for (const Slab& s : {Slab{"bottom slab 2", -615.0, 3850.0}, Slab{"bottom slab 4", 8615.0, 4150.0}}) {
    SCOPED_TRACE(s.name);
    BoardPtr slab;
    for (const BoardPtr& b : tank.GetBottomSlabs())
      if ("bottom slab " + std::to_string(b->GetNumber()) == s.name) slab = b;
    ASSERT_TRUE(slab);
    int stopped = 0, across = 0;
    for (const ReinZonePtr& z : slab->GetUpperZones()) {
      if (z->GetDirection() == 0) continue;  // the Y bars cross wall 5
      for (const ReinPtr& bar : z->GetReins()) {
        const _2dPolyline& line = bar->GetPolyline();
        ASSERT_EQ(line.VerNums(), 2);
        const _3dPoint a = line.GetVertexAt(0), b = line.GetVertexAt(1);
        const _3dPoint& far = std::fabs(a.y - s.farEnd) < std::fabs(b.y - s.farEnd) ? a : b;
        const _3dPoint& near = &far == &a ? b : a;
        EXPECT_NEAR(far.y, s.farEnd, 0.5) << "bar at x " << a.x;
        if (a.x > 5050.0 && a.x < 5950.0) {
          ++stopped;
          EXPECT_NEAR(std::fabs(near.y - s.doorSide), 36.0, 0.5) << "bar at x " << a.x;
          EXPECT_GT((near.y - s.doorSide) * (far.y - s.doorSide), 0.0) << "bar at x " << a.x;  // on its own side
        } else {
          ++across;
          EXPECT_GT(std::fabs(near.y - s.farEnd), 4500.0) << "bar at x " << a.x;
        }
      }
    }
    EXPECT_EQ(stopped, 8);  // 900 mm of door at 125 mm
    EXPECT_GT(across, 0);
  }
}

// Where the added bars of an opening's side go when the board's clear part
// ends close beyond the side (gap, count, first offset, spacing, cover).
TEST(AddedBarOffsets, BarsBeyondTheWallMoveInACoverFromItsFace) {
  struct Case {
    double gap;
    int count;
    double first, spacing, cover;
    std::vector<double> offsets;
  };
  const std::vector<Case> cases = {
      {1000, 2, 50, 50, 35, {50, 100}},     // room enough: as laid
      {100, 3, 50, 50, 35, {50, 65, 65}},   // sill 100 above the slab: the two beyond 65 lie on it
      {100, 2, 50, 50, 35, {50, 65}},
      {60, 2, 50, 50, 35, {}},               // narrower than two covers ...
      {69.9, 1, 50, 50, 35, {}},             // ... no bar
      {70, 1, 50, 50, 35, {35}},             // exactly two covers: one, a cover from each
  };
  for (const Case& c : cases) {
    const std::vector<double> got = AddedBarOffsets(c.gap, c.count, c.first, c.spacing, c.cover);
    const std::vector<double>& want = c.offsets;
    ASSERT_EQ(got.size(), want.size()) << "gap " << c.gap;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "gap " << c.gap;
  }
}

// An opening whose sill stands 100 mm above the bottom slab's top face: its
// added bars stay in the wall, the lowest a cover above the slab, and each
// side keeps its count; with the sill 50 mm above the slab (less than two
// covers) the side toward the slab has none.
TEST_F(BarsInConcrete, AddedBarsOfAnOpeningByTheFloorStayInTheWall) {
  std::size_t bareSides = 0;
  const auto barsBelowAndAbove = [&](const std::string& opening, double sill, int& below, int& above,
                                     double& lowest) {
    TankDesigner designer;
    const Tank& tank = Design(designer, CoveredCell(opening));
    below = above = 0;
    lowest = 1e300;
    bareSides = 0;
    for (const BoardPtr& b : ReinDesigner::DesignBoards(tank))
      for (const HolePtr& h : b->GetHoles()) {
        const auto bare = BareOpeningSides(Options(designer), b, h, GetClearOutline(tank, b));
        bareSides += bare.size();
        // The side left bare is the sill's, facing down.
        for (const BareOpeningSide& side : bare) {
          EXPECT_NEAR(side.outward.y, -1.0, 1e-9);
          EXPECT_NEAR(side.middle.y, 250.0, 1e-6);
        }
        for (const ReinZonePtr& z : h->GetZones())
          for (const ReinPtr& bar : z->GetReins()) {
            const _3dPoint p = bar->GetPolyline().GetVertexAt(0), q = bar->GetPolyline().GetVertexAt(1);
            if (bar->GetTieFlag() || bar->GetPolyline().VerNums() != 2 || std::fabs(p.z - q.z) > 1e-6) continue;
            if (std::fabs(p.x - q.x) < 1000) continue;  // the horizontal added bars run past the opening
            lowest = std::min(lowest, p.z);
            (p.z < sill ? below : above) += 1;
          }
      }
  };
  int below = 0, above = 0;
  double lowest = 0;
  // Sill at −4400, slab top at −4500.
  barsBelowAndAbove(kLowOpening, -4400, below, above, lowest);
  EXPECT_GT(above, 0);
  EXPECT_EQ(below, above);
  EXPECT_NEAR(lowest, -4500 + 35, 0.5);
  EXPECT_EQ(bareSides, 0u);
  // Sill at −4450: 50 mm of wall under it.
  barsBelowAndAbove(
      R"({"board": "wall 1", "shape": "rectangle", "center_mm": [3000, 650], "width_mm": 1000, "height_mm": 800})",
      -4450, below, above, lowest);
  EXPECT_GT(above, 0);
  EXPECT_EQ(below, 0);
  EXPECT_EQ(bareSides, 1u);
}

}  // namespace
