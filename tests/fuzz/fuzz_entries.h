// The entry functions of the fuzz targets: each takes one input, must read
// it or refuse it with an exception, and answers what broke a rule of the
// readers ("" when nothing did).  The libFuzzer targets (tests/fuzz/*_fuzz.cpp)
// abort on an answer; the replay test of the normal build feeds them a
// bounded, seeded set of mutated inputs.
#pragma once

#include "app/DesignFiles.h"
#include "app/DxfCurves.h"
#include "app/EditScript.h"
#include "app/NewTank.h"
#include "app/Plausible.h"
#include "app/ProjectFile.h"
#include "platform/HostServices.h"
#include "platform/Settings.h"
#include "views/TableData.h"
#include "views/TableViews.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace fuzz_entries {

inline void StartOnce() {
  static const bool started = (ModuleStartup(), true);
  (void)started;
}

// A design file's bytes framed again after a mutation: the mark and the
// format version of the header, the payload size and the checksum made
// right for the bytes between the header and the old checksum, so that the
// reader goes past its checksum to the values themselves.
inline std::vector<std::uint8_t> Reseal(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 20, kTrailer = 4;  // mark 8, version 4, size 8; CRC-32
  static const char kMark[8] = {'V', 'E', 'K', 'A', 'R', 'C', 'H', '1'};
  std::vector<std::uint8_t> file(kMark, kMark + sizeof kMark);
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>((Archive::kFormatVersion >> (8 * i)) & 0xFF));
  const std::size_t begin = std::min(size, kHeader);
  const std::size_t end = size >= kHeader + kTrailer ? size - kTrailer : begin;
  const std::uint64_t payload = end - begin;
  for (int i = 0; i < 8; ++i) file.push_back(static_cast<std::uint8_t>((payload >> (8 * i)) & 0xFF));
  file.insert(file.end(), data + begin, data + end);
  const auto crc = static_cast<std::uint32_t>(::crc32(0L, file.data(), static_cast<uInt>(file.size())));
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>((crc >> (8 * i)) & 0xFF));
  return file;
}

// The design-file reader on the bytes as they stand (a damaged file stops
// at its checksum), or resealed first; a design it takes is checked as
// every command checks one, and its rebar schedule and material table are
// built as `draw` builds them: no cell may hold a negative length or a
// weight that is not a finite number.
inline std::string Design(const std::uint8_t* data, std::size_t size, bool reseal = true) {
  StartOnce();
  try {
    Archive ar(reseal ? Reseal(data, size) : std::vector<std::uint8_t>(data, data + size));
    g_ViewBoard.Reset();
    TankDesigner designer;
    designer.ReadDesign(ar);
    if (!tank::app::DesignProblems(designer).empty()) return {};
    const bool combined = designer.GetSettings().GetViewSettings().combineTables != 0;
    for (const auto& [parts, row] : ListScheduleRows(designer.GetTank(), combined))
      if (row.length < 0 || row.totalLength < 0 || row.count < 0)
        return "a schedule row of mark " + std::to_string(row.mark) + " has a negative length or count";
    std::vector<MaterialSteelRow> steel;
    std::vector<MaterialConcreteRow> concrete;
    ListMaterialRows(designer.GetTank(), designer.GetSettings(), steel, concrete);
    for (const MaterialSteelRow& row : steel)
      if (row.lengthMm < 0 || !std::isfinite(row.weightKg) || row.weightKg < 0)
        return "a material row of d" + std::to_string(row.diameter) + " has a negative or non-finite amount";
    for (const MaterialConcreteRow& row : concrete)
      if (!std::isfinite(row.volume)) return "a concrete volume is not a finite number";
  } catch (const std::exception&) {
  }
  return {};
}

// The project-file reader, and the tank it describes when it is small
// enough to build quickly.
inline std::string Project(const std::uint8_t* data, std::size_t size) {
  StartOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const tank::app::ProjectInput input = tank::app::ReadProject(text, "fuzz.json");
    if (input.layout.cellsX * input.layout.cellsY <= 4) {
      g_ViewBoard.Reset();
      TankDesigner designer;
      tank::app::BuildNewTank(designer, input, "fuzz.json");
    }
  } catch (const std::exception&) {
  }
  return {};
}

// The settings reader: what is read is valid and writes and reads back
// unchanged.
inline std::string Settings(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const ProjectSettings settings = ReadSettingsJson(text);
    if (!ValidateSettings(settings).empty()) return "settings read but not valid";
    if (WriteSettingsJson(ReadSettingsJson(WriteSettingsJson(settings))) != WriteSettingsJson(settings))
      return "settings do not read back as written";
  } catch (const SettingsError&) {
  }
  return {};
}

// The plan-drawing reader.
inline std::string Dxf(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    tank::app::ReadDxfCurvesFromText(text, "fuzz.dxf");
  } catch (const tank::app::DxfReadError&) {
  }
  return {};
}

// An edit script run on a built example tank (`projectText`, a project
// file with a tank), at most `maxLines` lines; `baseDir` resolves the
// drawings a line names.  After every line the tank must be one the design
// reader takes.
inline std::string EditScript(const std::string& script, const std::string& projectText, const std::string& baseDir,
                              std::size_t maxLines = 8) {
  StartOnce();
  std::vector<tank::app::EditLine> lines;
  try {
    lines = tank::app::ParseEditScript(script, "fuzz.txt");
  } catch (const tank::app::ScriptError&) {
    return {};
  }
  g_ViewBoard.Reset();
  TankDesigner designer;
  tank::app::BuildNewTank(designer, tank::app::ReadProject(projectText, "example"), "example");
  for (std::size_t i = 0; i < lines.size() && i < maxLines; ++i) {
    try {
      tank::app::RunEditLine(designer, lines[i], baseDir);
    } catch (const tank::app::ScriptError&) {
      continue;
    }
    const std::vector<std::string> problems = tank::app::DesignProblems(designer);
    if (!problems.empty()) return "after \"" + lines[i].text + "\": " + problems.front();
  }
  return {};
}

}  // namespace fuzz_entries
