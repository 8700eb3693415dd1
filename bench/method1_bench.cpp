// Method 1 (the whole-tank shell model) on covered tanks of n × m cells of
// 6 m, examples/grid-3x2 scaled (its levels and thicknesses): the whole
// analysis as `tankdesign analyse` runs it, with the wall time of each of
// its steps read from the analysis's progress reports (s): the actions
// (before the mesh), meshing, assembling the stiffness, ordering it,
// factorising it (with the moment recovery's set-up), solving the basic
// loadings with their moments, and combining them into every load case;
// besides the process's CPU time over the run (cpu_s), its peak resident
// memory (peak_rss_MB: run one size per process for it, e.g.
// --benchmark_filter='BM_Method1/10/') and the threads used (the third
// argument, 0: the process's cores); blas_shared is 1 where the BLAS may be
// called from several threads at once, so that blocks of basic loadings
// are solved a few at a time (Debian's libopenblas0-pthread), 0 where they
// are solved one after the other.
#include "app/NewTank.h"
#include "app/ProjectFile.h"
#include "designer/TankDesigner.h"
#include "platform/HostServices.h"
#include "platform/Analysis.h"
#include "platform/analysis/blas.h"
#include "platform/analysis/parallel.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

std::string GridProject(int cellsX, int cellsY) {
  nlohmann::json project = nlohmann::json::parse(tank::app::ExampleProject("grid-3x2"));
  project["settings"]["loads"]["analysis_method"] = 1;
  project["tank"]["cells_x"] = cellsX;
  project["tank"]["cells_y"] = cellsY;
  project["tank"]["length_x_mm"] = 6000 * cellsX;
  project["tank"]["length_y_mm"] = 6000 * cellsY;
  return project.dump();
}

// The steps in the order the analysis reports them, by the start of their
// progress text, and when each was first reported.
constexpr std::array<const char*, 7> kSteps = {"shell model: meshing",     "shell model: assembling",
                                               "shell model: ordering",    "shell model: factorising",
                                               "shell model: solving",     "shell model: combining",
                                               "shell model: done"};
std::array<Clock::time_point, kSteps.size()> g_reported;
std::array<bool, kSteps.size()> g_seen;

void Progress(int, std::string text, int*) {
  for (std::size_t i = 0; i < kSteps.size(); ++i)
    if (!g_seen[i] && text.rfind(kSteps[i], 0) == 0) {
      g_seen[i] = true;
      g_reported[i] = Clock::now();
    }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void BM_Method1(benchmark::State& state) {
  ModuleStartup();
  const int cellsX = static_cast<int>(state.range(0)), cellsY = static_cast<int>(state.range(1));
  analysis::SetWorkerThreads(static_cast<int>(state.range(2)));
  const std::string project = GridProject(cellsX, cellsY);
  std::array<double, kSteps.size()> steps{};
  double cpu = 0.0, wall = 0.0;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    g_ViewBoard.Reset();
    TankDesigner designer;
    tank::app::BuildNewTank(designer, tank::app::ReadProject(project, "grid"), "grid");
    g_seen.fill(false);
    state.ResumeTiming();
    const double cpuFrom = ProcessCpu();
    const Clock::time_point from = Clock::now();
    ok = designer.Analyse(&Progress) && ok;
    const Clock::time_point to = Clock::now();
    cpu += ProcessCpu() - cpuFrom;
    wall += Seconds(to - from);
    Clock::time_point last = from;
    for (std::size_t i = 0; i < kSteps.size(); ++i) {
      const Clock::time_point at = g_seen[i] ? g_reported[i] : last;
      steps[i] += Seconds(at - last);
      last = at;
    }
  }
  g_ViewBoard.Reset();
  if (!ok) state.SkipWithError("the analysis failed");
  const double rounds = static_cast<double>(state.iterations());
  const char* names[kSteps.size()] = {"actions_s", "mesh_s", "assemble_s", "order_s", "factorise_s", "solve_s",
                                      "combine_s"};
  for (std::size_t i = 0; i < kSteps.size(); ++i) state.counters[names[i]] = steps[i] / rounds;
  state.counters["wall_s"] = wall / rounds;
  state.counters["cpu_s"] = cpu / rounds;
  state.counters["threads"] = analysis::WorkerThreads();
  state.counters["blas_shared"] = analysis::BlasThreadSafe() ? 1 : 0;
  const ShellMeshReport& mesh = GetLastShellMeshReport();
  state.counters["elements"] = static_cast<double>(mesh.elements);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  analysis::SetWorkerThreads(0);
}
BENCHMARK(BM_Method1)
    ->Args({3, 2, 0})
    ->Args({3, 2, 1})
    ->Args({4, 4, 0})
    ->Args({4, 4, 1})
    ->Args({10, 10, 0})
    ->Args({10, 10, 1})
    ->ArgNames({"x", "y", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
