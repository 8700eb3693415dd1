// Benchmark of the largest files `draw` writes for a drawn 6 × 6-cell tank
// (36 m × 36 m, every drawing of the batch): the sheet of all drawings
// placed apart, as DXF (written as it is made), SVG and PNG (drawn a run of
// items at a time), and the design with its drawings (tank.tkd), its
// payload going out a block at a time as it is filed.  Their cost should
// follow the size of the file, their memory stay a block.
#include "app/DesignFiles.h"
#include "bench/designed_example.h"
#include "designer/TankDesigner.h"
#include "platform/ViewBoard.h"
#include "platform/Analysis.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The 6 × 6 tank designed and drawn once for all the benchmarks.
TankDesigner* DrawnGrid6x6(benchmark::State& state) {
  static std::unique_ptr<TankDesigner> designer;
  if (!designer) {
    designer = benchfx::DesignedGrid6x6(state);
    if (!designer) return nullptr;
    designer->GetSettings().GetDetailingSettings().SetDrawingOptions(kDrawingAll);
    designer->DrawAll(_3dPoint(0, 0, 0), nullptr);
  }
  return designer.get();
}

void BM_WriteSheetDxf(benchmark::State& state) {
  TankDesigner* designer = DrawnGrid6x6(state);
  if (!designer) return;
  const std::vector<ExportPart> sheet = tank::app::SheetOfMode(*designer);
  const std::filesystem::path path = benchfx::ScratchPath(".dxf");
  ExportSummary summary;
  for (auto _ : state) summary = g_ViewBoard.ExportDxf(path.string(), sheet);
  std::error_code ec;
  state.counters["entities"] = static_cast<double>(summary.entities);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1e6;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WriteSheetDxf)->Unit(benchmark::kMillisecond);

// The sheet's previews, as `draw` writes them (plan projection).
template <bool kPng>
void BM_WriteSheetPreview(benchmark::State& state) {
  TankDesigner* designer = DrawnGrid6x6(state);
  if (!designer) return;
  const std::vector<ExportPart> sheet = tank::app::SheetOfMode(*designer);
  const std::filesystem::path path = benchfx::ScratchPath(kPng ? ".png" : ".svg");
  PreviewOptions preview;
  preview.projection = 0;
  ExportSummary summary;
  for (auto _ : state)
    summary = kPng ? g_ViewBoard.ExportPng(path.string(), sheet, preview)
                   : g_ViewBoard.ExportSvg(path.string(), sheet, preview);
  std::error_code ec;
  state.counters["entities"] = static_cast<double>(summary.entities);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1e6;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_WriteSheetPreview<false>)->Name("BM_WriteSheetSvg")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSheetPreview<true>)->Name("BM_WriteSheetPng")->Unit(benchmark::kMillisecond);

void BM_SaveDrawnDesign(benchmark::State& state) {
  TankDesigner* designer = DrawnGrid6x6(state);
  if (!designer) return;
  const std::filesystem::path path = benchfx::ScratchPath(".tkd");
  for (auto _ : state) SaveDesignFile(*designer, path.string());
  std::error_code ec;
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(path, ec)) / 1e6;
  std::filesystem::remove(path, ec);
}
BENCHMARK(BM_SaveDrawnDesign)->Unit(benchmark::kMillisecond);

}  // namespace
