// The placement of every text and bubble of a finished drawing set against
// the drawing of the set itself, on the 3 × 2-cell example and on a 6 × 6-cell
// tank: the placement should cost a small part of the drawing (under a
// tenth) and grow with the number of texts, not with their pairs.  The
// pass's growth is read on one kind of tank at two sizes, 3 × 3 and 6 × 6
// cells of 6 m (arguments 9 and 36: four times the cells, about four times
// the texts, each drawing as crowded as the other's); the example (argument
// 6) is a tank of another kind, more crowded per cell.
#include "app/DrawCommand.h"
#include "bench/designed_example.h"
#include "tests/tank_fixtures.h"
#include "view/TextPlacement.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace {

std::unique_ptr<TankDesigner> Designed(benchmark::State& state) {
  if (state.range(0) == 6) return benchfx::DesignedExample("grid-3x2", state);
  return benchfx::DesignedGrid(state.range(0) == 9 ? 3 : 6, state);
}

void DrawSet(TankDesigner& designer) {
  designer.ClearViews();
  designer.DrawAll(_3dPoint(0.0, 0.0, 0.0), nullptr);
}

int PlaceSet(const TankDesigner& designer) {
  int movable = 0;
  for (const TankViewPtr& v : designer.GetViews())
    if (v) movable += PlaceDrawingTexts(*v, g_ViewBoard).movable;
  return movable;
}

// The drawing set as `draw` draws and writes it (the placement included).
void BM_Draw(benchmark::State& state) {
  g_ViewBoard.Reset();
  const std::unique_ptr<TankDesigner> designer = Designed(state);
  if (!designer) return;
  const std::filesystem::path dir = benchfx::ScratchPath("-draw");
  tank::app::DrawOptions options;
  options.design = "bench";
  for (auto _ : state) {
    designer->ClearViews();
    std::ostringstream out, err;
    tank::app::HostStreams io{out, err};
    tank::app::DrawAndWriteSet(*designer, options, dir.string(), io);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Draw)->Arg(6)->Arg(36)->Unit(benchmark::kMillisecond)->Iterations(2);

// The drawing set alone, without writing.
void BM_DrawSet(benchmark::State& state) {
  g_ViewBoard.Reset();
  const std::unique_ptr<TankDesigner> designer = Designed(state);
  if (!designer) return;
  for (auto _ : state) DrawSet(*designer);
}
BENCHMARK(BM_DrawSet)->Arg(6)->Arg(36)->Unit(benchmark::kMillisecond)->Iterations(2);

// The placement pass over every drawing of a freshly drawn set (the drawing
// itself is not timed).
void BM_PlaceTexts(benchmark::State& state) {
  g_ViewBoard.Reset();
  const std::unique_ptr<TankDesigner> designer = Designed(state);
  if (!designer) return;
  int movable = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DrawSet(*designer);
    state.ResumeTiming();
    movable = PlaceSet(*designer);
  }
  state.counters["movable"] = movable;
}
BENCHMARK(BM_PlaceTexts)->Arg(6)->Arg(9)->Arg(36)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
