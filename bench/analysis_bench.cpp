// Benchmarks of the tank analysis on the 3 × 2-cell example (18 m × 12 m,
// walls 4 m high, with top slab, buried, groundwater, temperature): the
// whole AnalyseTank with the board method (0) and with the shell model (1)
// (its mesh sized from the boards), the shell model on 10 × 10 cells,
// and one board's solve of the twelve loadings (four cases, three
// combinations) against the board's number of unknowns (a 4 m × 4 m wall,
// three edges fixed, free top, meshed 8 to 32 elements across).
#include "platform/Analysis.h"
#include "platform/analysis/tank_analysis.h"
#include "model/TankModeler.h"
#include "tests/tank_fixtures.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <sys/resource.h>

namespace {

// Marks the outer faces, the edges' supports and the slabs' overhangs, as
// the model builder does before an analysis.
void ClassifyBoards(Tank& tank) {
  TankModeler m;
  m.MarkOuterWallFaces(tank);
  m.ClassifyBoardEdges(tank, 1, 1, 0);
  m.MarkSlabOverhangs(tank, 500);
}

// Analyses the tank once per iteration; a failed analysis skips the
// benchmark with the analysis's message.
void AnalyseEachIteration(benchmark::State& state, Tank& tank, ProjectSettings& s) {
  bool ok = true;
  for (auto _ : state) ok = AnalyseTank(tank, s) && ok;
  if (!ok) state.SkipWithError(GetLastAnalysisError().c_str());
}

void MakeExample(Tank& tank, ProjectSettings& s, int method, int cellsX = 3, int cellsY = 2, double lengthX = 18000,
                 double lengthY = 12000) {
  fixtures::MakeRegularTank(tank, fixtures::RegularLayout(cellsX, cellsY, true, lengthX, lengthY));
  s.GetLoadSettings().SetAnalysisMethod(method);
  s.GetCalcSettings().SetTemperatureConsidered(true);
  ClassifyBoards(tank);
}

void BM_AnalyseTank(benchmark::State& state) {
  Tank tank;
  ProjectSettings s;
  MakeExample(tank, s, static_cast<int>(state.range(0)));
  AnalyseEachIteration(state, tank, s);
  state.counters["boards"] = static_cast<double>(tank.GetBoards().size());
}
BENCHMARK(BM_AnalyseTank)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole-tank method on a tank of 10 × 10 cells of 4 m × 4 m (walls 4 m
// high): the largest model the automatic mesh is capped for.  peak_rss_MB
// is the process's peak resident memory after the run.
void BM_AnalyseTank10x10(benchmark::State& state) {
  Tank tank;
  ProjectSettings s;
  MakeExample(tank, s, 1, 10, 10, 40000, 40000);
  AnalyseEachIteration(state, tank, s);
  state.counters["boards"] = static_cast<double>(tank.GetBoards().size());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_AnalyseTank10x10)->Iterations(1)->Unit(benchmark::kMillisecond);
// The board method (0) on square tanks of n × n cells of 6 m, walls 4 m
// high, covered and buried: boards of the same plate model and loads share
// one solution, so the time per board falls while the tank grows and then
// stays the same up to about 1,000 boards (n = 16: 1,056 boards).
void BM_AnalyseMethod0Cells(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  Tank tank;
  ProjectSettings s;
  fixtures::MakeRegularTank(tank, fixtures::RegularLayout(n, n, true, 6000.0 * n, 6000.0 * n));
  s.GetLoadSettings().SetAnalysisMethod(0);
  ClassifyBoards(tank);
  AnalyseEachIteration(state, tank, s);
  const auto boards = static_cast<double>(tank.GetBoards().size());
  state.counters["boards"] = boards;
  state.counters["time_per_board"] =
      benchmark::Counter(boards, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(static_cast<benchmark::IterationCount>(boards));
}
BENCHMARK(BM_AnalyseMethod0Cells)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The board method on an L-shaped covered tank built from its wall face
// lines (a 12 m square less a 6 m quarter, walls 300, 4 m high, top slab
// 250, bottom slab 400, buried): six walls and two L-shaped slabs, whose
// re-entrant corners the span rows leave out.
void BM_AnalyseMethod0LTank(benchmark::State& state) {
  ProjectSettings s;
  s.GetLoadSettings().SetAnalysisMethod(0);
  Tank tank;
  fixtures::MakeLTank(tank, s);
  ClassifyBoards(tank);
  AnalyseEachIteration(state, tank, s);
  state.counters["boards"] = static_cast<double>(tank.GetBoards().size());
}
BENCHMARK(BM_AnalyseMethod0LTank)->Unit(benchmark::kMillisecond);

void BM_BoardTwelveLoadings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<analysis::PlateLoadCase> loadings(12);
  for (int i = 0; i < 12; ++i) loadings[i].areas.push_back(analysis::PlateAreaLoad::AlongY(0, 40.0 + i, 4000, 0));
  // The board method meshes 16 divisions across the short span.
  analysis::PlateInput in = analysis::PlateInput::Rectangle(
      4000, 4000, {analysis::EdgeRestraint::Fixed, analysis::EdgeRestraint::Fixed, analysis::EdgeRestraint::Free,
                   analysis::EdgeRestraint::Fixed},
      250, 30000, 0.2, n);
  int unknowns = 0;
  for (auto _ : state) {
    analysis::PlateModel model(in);
    unknowns = model.Unknowns();
    for (const auto& lc : loadings) benchmark::DoNotOptimize(model.Solve(lc).Nodes().data());
  }
  state.counters["unknowns"] = unknowns;
  state.SetComplexityN(unknowns);
}
BENCHMARK(BM_BoardTwelveLoadings)->Arg(8)->Arg(16)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
