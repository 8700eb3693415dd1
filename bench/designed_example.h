// A built-in example built, analysed and designed once, as the host does it,
// and a scratch file path of this process for a benchmark's output.
#pragma once

#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "tests/tank_fixtures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <unistd.h>

namespace benchfx {

// The tank analysed and designed as the host designs it; null (with the
// state told why) when the analysis fails.
inline std::unique_ptr<TankDesigner> AnalysedAndDesigned(std::unique_ptr<TankDesigner> designer,
                                                         benchmark::State& state) {
  if (!designer->Analyse()) {
    state.SkipWithError("analysis failed");
    return nullptr;
  }
  designer->DesignRein(nullptr);
  designer->SetReinDesigned(true);
  return designer;
}

// An example project designed; null (with the state told why) when the
// analysis fails.
inline std::unique_ptr<TankDesigner> DesignedExample(const std::string& name, benchmark::State& state) {
  auto designer = std::make_unique<TankDesigner>();
  tank::app::BuildNewTank(*designer, tank::app::ReadProject(tank::app::ExampleProject(name), name), name);
  return AnalysedAndDesigned(std::move(designer), state);
}

// A covered tank of n × n cells of 6 m designed as the host designs a new
// tank; null (with the state told why) when it cannot be built or
// analysed.
inline std::unique_ptr<TankDesigner> DesignedGrid(int n, benchmark::State& state) {
  auto designer = std::make_unique<TankDesigner>();
  std::string why;
  const double side = 6000.0 * n;
  if (!designer->NewTank(fixtures::RegularLayout(n, n, true, side, side), 0, 0, &why)) {
    state.SkipWithError(why.c_str());
    return nullptr;
  }
  designer->AssignDefaultGrades();
  designer->MarkOuterWallFaces();
  designer->ApplyDefaultEdgeRestraints();
  designer->BuildEars();
  return AnalysedAndDesigned(std::move(designer), state);
}

// The 6 × 6-cell covered tank of 6 m cells.
inline std::unique_ptr<TankDesigner> DesignedGrid6x6(benchmark::State& state) { return DesignedGrid(6, state); }

inline std::filesystem::path ScratchPath(const std::string& extension) {
  return std::filesystem::temp_directory_path() /
         ("tankdesign-bench-" + std::to_string(::getpid()) + extension);
}

}  // namespace benchfx
