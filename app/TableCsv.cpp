/*
 * Writes the schedule and material tables as CSV. Each stream writer prints one header line and
 * then one formatted row per table row, and only text fields go through CsvField. Each path
 * overload runs its stream writer inside WriteFile, which opens, truncates and flushes the file
 * and turns a failure into a runtime_error.
 */
#include "app/TableCsv.h"

#include "app/OutputSet.h"
#include "views/TableViews.h"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <stdexcept>

namespace tank::app {

std::string CsvField(const std::string& text) {
  // Text with no comma, quote, CR or LF passes unchanged; otherwise it is wrapped in quotes and
  // each quote is doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

void WriteRebarScheduleCsv(const Tank& tank, const ProjectSettings& settings, std::ostream& csv) {
  csv << "table,mark,kind,grade,diameter_mm,spacing_mm,length_mm,count,total_length_mm,weight_kg\n";
  // A nonzero combine_tables gives one table for the whole tank. Only the table name and grade are
  // quoted; the weight comes from total length and diameter, with two decimals.
  for (const auto& [parts, row] : ListScheduleRows(tank, settings.GetViewSettings().combineTables != 0))
    csv << fmt::format("{},{},{},{},{},{},{},{},{},{:.2f}\n", CsvField(TablePartName(parts)), row.mark,
                       ZoneCategoryName(row.category), CsvField(row.grade), row.diameter, SpacingText(row.spacing),
                       row.length, row.count, row.totalLength,
                       SteelWeightKg(static_cast<double>(row.totalLength), row.diameter));
}

void WriteMaterialsCsv(Tank& tank, ProjectSettings& settings, std::ostream& csv) {
  std::vector<MaterialSteelRow> steel;
  std::vector<MaterialConcreteRow> concrete;
  ListMaterialRows(tank, settings, steel, concrete);
  csv << "part,material,grade,diameter_mm,length_m,weight_kg,volume_m3\n";
  // Lengths are held in mm and printed in metres to three decimals (12345 mm as 12.345); the
  // trailing comma leaves the volume field empty.
  for (const MaterialSteelRow& r : steel)
    csv << fmt::format("{},steel,{},{},{:.3f},{:.2f},\n", CsvField(r.part), CsvField(r.grade), r.diameter,
                       static_cast<double>(r.lengthMm) / 1000.0, r.weightKg);
  for (const MaterialConcreteRow& r : concrete)
    csv << fmt::format("{},{},{},,,,{:.3f}\n", CsvField(r.part), r.haunches ? "haunch concrete" : "concrete",
                       CsvField(r.grade), r.volume);
}

namespace {

template <class Write>
void WriteFile(const std::string& path, Write write) {
  // Binary mode writes each \n as it is, and trunc drops any earlier content. Both a failed open
  // and a failed flush report errno's reason.
  std::ofstream csv(path, std::ios::binary | std::ios::trunc);
  if (!csv) throw std::runtime_error(path + ": cannot write: " + FileErrorReason(errno));
  write(csv);
  if (!csv.flush()) throw std::runtime_error(path + ": cannot write: " + FileErrorReason(errno));
}

}  // namespace

void WriteRebarScheduleCsv(const Tank& tank, const ProjectSettings& settings, const std::string& path) {
  WriteFile(path, [&](std::ostream& csv) { WriteRebarScheduleCsv(tank, settings, csv); });
}

void WriteMaterialsCsv(Tank& tank, ProjectSettings& settings, const std::string& path) {
  WriteFile(path, [&](std::ostream& csv) { WriteMaterialsCsv(tank, settings, csv); });
}

}  // namespace tank::app
