// Benchmark of `tankdesign new` on the buried two-cell example with N small
// openings on one wall (a grid of 20 mm squares): reading the project,
// placing the boards and openings, preparing the model and writing its
// files (design, model plans, 3D model).  The time should grow no faster
// than N log N: from 1,000 to 2,000 openings at most 2.3 times.
#include "app/NewTank.h"
#include "app/OutputSet.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/HostServices.h"
#include "platform/ViewBoard.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The example's layout (12 m × 6 m, two cells) with `n` openings on wall 1
// (6,000 mm long, 4,075 mm high), in rows across its middle.
std::string ProjectWithOpenings(int n) {
  const int columns = static_cast<int>(std::sqrt(3.0 * n)) + 1;
  const int rows = (n + columns - 1) / columns;
  std::string openings;
  for (int k = 0; k < n; ++k) {
    const double along = 300.0 + (k % columns) * (5400.0 / columns);
    const double up = 500.0 + (k / columns) * (3000.0 / rows);
    openings += fmt::format(R"({}{{ "board": "wall 1", "shape": "rectangle", "center_mm": [{}, {}], )"
                            R"("width_mm": 20, "height_mm": 20 }})",
                            k ? ", " : "", along, up);
  }
  return fmt::format(R"({{ "tank": {{ "origin_mm": [0, 0], "length_x_mm": 12000, "length_y_mm": 6000, )"
                     R"("cells_x": 2, "cells_y": 1, "openings": [{}] }} }})",
                     openings);
}

void BM_NewWithOpenings(benchmark::State& state) {
  ModuleStartup();
  const int n = static_cast<int>(state.range(0));
  const std::string project = ProjectWithOpenings(n);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / fmt::format("many_openings_bench_{}", ::getpid());
  for (auto _ : state) {
    g_ViewBoard.Reset();
    TankDesigner designer;
    tank::app::BuildNewTank(designer, tank::app::ReadProject(project, "openings"), "openings");
    tank::app::OutputSet out(dir.string());
    tank::app::WriteNewTankFiles(designer, out);
    out.Commit();
  }
  g_ViewBoard.Reset();
  std::filesystem::remove_all(dir);
  state.counters["openings"] = n;
  state.SetComplexityN(n);
}
BENCHMARK(BM_NewWithOpenings)->Arg(250)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();

}  // namespace
