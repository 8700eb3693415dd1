// A tank whose two cells stand on floors at different levels: its concrete
// counted once (the higher slab stops at the wall between the floors, the
// haunches share their corners) and the uplift of each floor taken at its
// own underside, against a hand count.
#include "app/EditScript.h"
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/Analysis.h"
#include "platform/analysis/tank_analysis.h"
#include "platform/structure/concrete.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A covered 2 × 1 tank of the default settings (12 × 6 m on the wall axes,
// walls 300, bottom slab 400 with its top at −4.5 m, top slab 250 with its
// top at −0.5 m, overhang 500, 150 × 150 haunches along the bottom slab and
// in the inner wall corners), with the right cell's floor 1 m lower.
std::unique_ptr<TankDesigner> SteppedTank() {
  auto designer = std::make_unique<TankDesigner>();
  const std::string project = R"({ "settings": { "model": { "has_top_slab": true } },
    "tank": { "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, "cells_x": 2, "cells_y": 1 } })";
  tank::app::BuildNewTank(*designer, tank::app::ReadProject(project, "stepped.json"), "stepped.json");
  for (const tank::app::EditLine& line :
       tank::app::ParseEditScript("change-slab-levels -5500 @9000,3000\n", "stepped.txt")) {
    const tank::app::EditOutcome outcome = tank::app::RunEditLine(*designer, line, ".");
    EXPECT_TRUE(outcome.applied) << outcome.message;
  }
  // The analysis prepares the model as the commands do (its haunches
  // included).
  EXPECT_TRUE(designer->Analyse()) << GetLastAnalysisError();
  return designer;
}

// By hand.  Left floor: slab top −4.5, underside −4.9; right floor: top
// −5.5, underside −5.9.  The partition (x = 5.85 … 6.15 m) stands on the
// lower slab and runs past the higher one, which stops at its face.
//   top slab to the outer faces: 12.3 × 6.3 × 0.25 = 19.3725 m³;
//   walls: left half of the outer ring 5.4 m² × 3.75 m (−4.5 … −0.75),
//     right half 5.4 × 4.75 (−5.5 … −0.75), partition 5.7 × 0.3 × 4.75:
//     20.25 + 25.65 + 8.1225 = 54.0225 m³;
//   bottom slabs with their overhang: left −0.65 … 5.85 × −0.65 … 6.65 =
//     47.45 m², right 5.85 … 12.65 = 49.64 m²: 97.09 × 0.4 = 38.836 m³
//     (the higher slab into the partition once more: 0.72 m³);
//   haunches 0.01125 m² each: along the floors 4 × 5.7 m per cell, in the
//     corners 4 × 3.75 and 4 × 4.75 m: 79.6 m, 0.8955 m³, less at each of
//     the eight floor corners what three haunches share: pairwise a³/3 each,
//     all three a³/4 (a = 0.15): 3a³/4 = 0.00253125, so 0.87525 m³.
//   γc = 25: Gc = 25 × (19.3725 + 54.0225 + 38.836 + 0.87525) = 2827.66 kN.
// Ground 4.9 m above the deepest underside (−1.0), groundwater 2.0 m below
// it (−3.0): hw 1.9 m under the left floor, 2.9 m under the right:
//   F = 10 × (1.9 × 47.45 + 2.9 × 49.64) = 2341.11 kN (2815.61 with the
//   deepest underside under the whole base).
// Soil (γ 19, γ' 9) and water on each floor's overhang at its own top face:
//   left 47.45 − 6.0 × 6.3 = 9.65 m² at −4.5: 38 + 13.5 + 15 = 66.5 kPa;
//   right 49.64 − 6.3 × 6.3 = 9.95 m² at −5.5: 38 + 22.5 + 25 = 85.5 kPa;
//   Gs = 641.725 + 850.725 = 1492.45 kN.
TEST(SteppedFloor, ConcreteAndUpliftMatchTheHandCount) {
  const auto designer = SteppedTank();
  Tank& tank = designer->GetTank();
  ASSERT_EQ(tank.GetBottomSlabs().size(), 2u);

  const TankConcrete concrete = BuildTankConcrete(tank);
  double walls = 0.0, bottom = 0.0, top = 0.0, shares = 0.0;
  for (const BoardConcrete& c : concrete.boards) {
    const int kind = c.board->GetKind();
    (kind == 0 ? walls : kind == 1 ? bottom : top) += c.volume + c.overhangVolume;
    if (kind == 1) shares += c.baseArea;
  }
  EXPECT_NEAR(top, 19.3725, 1e-3);
  EXPECT_NEAR(walls, 54.0225, 1e-3);
  EXPECT_NEAR(bottom, 38.836, 1e-3);
  EXPECT_NEAR(concrete.haunchVolume, 0.87525, 1e-3);
  EXPECT_NEAR(concrete.baseArea, 97.09, 1e-6);
  EXPECT_NEAR(shares, concrete.baseArea, 1e-6);

  analysis::TankActions actions;
  std::string reason;
  ASSERT_TRUE(analysis::ComputeActions(tank, designer->GetSettings(), actions, reason)) << reason;
  const analysis::TankChecks checks = analysis::ComputeChecks(actions, designer->GetSettings());
  EXPECT_NEAR(actions.upliftHead, 2.9, 1e-9);
  EXPECT_NEAR(checks.structure, 2827.66, 0.5);
  EXPECT_NEAR(checks.overhangSoil, 1492.45, 0.5);
  EXPECT_NEAR(checks.buoyancy, 2341.11, 0.5);

  // The book's lines name each floor's head and share of the base.
  analysis::AnalysisTexts texts;
  analysis::BuildTexts(actions, designer->GetSettings(), texts);
  bool perFloor = false;
  for (const std::string& line : texts.antiFloat)
    perFloor = perFloor || line.find("Σ(hw×A)=1.00×10.00×(1.900×47.450+2.900×49.640)=2341.11kN") != std::string::npos;
  EXPECT_TRUE(perFloor);
}

// Without the step the same tank keeps one level: the uplift is hw × A as
// before, and only the haunch corners change its concrete.
TEST(SteppedFloor, OneLevelKeepsHwTimesA) {
  auto designer = std::make_unique<TankDesigner>();
  tank::app::BuildNewTank(*designer, tank::app::ReadProject(tank::app::ExampleProject("buried-two-cell"), "x"), "x");
  ASSERT_TRUE(designer->Analyse()) << GetLastAnalysisError();
  analysis::TankActions actions;
  std::string reason;
  ASSERT_TRUE(analysis::ComputeActions(designer->GetTank(), designer->GetSettings(), actions, reason)) << reason;
  EXPECT_NEAR(actions.upliftVolume, 2.9 * 97.09, 1e-6);
  analysis::AnalysisTexts texts;
  analysis::BuildTexts(actions, designer->GetSettings(), texts);
  bool single = false;
  for (const std::string& line : texts.antiFloat)
    single = single || line.find("F=折减系数×γw×hw×A=1.00×10.00×2.900×97.090=2815.61kN") != std::string::npos;
  EXPECT_TRUE(single);
}

}  // namespace
