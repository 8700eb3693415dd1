/*
 * Computes what the rebar schedule and material tables list, apart from drawing them. A table is
 * chosen by a part mask: SelectTableZones picks its zones, and MarkTotals gathers in one pass the
 * bars of every (kind, mark) with their counts and truncated lengths. MakeScheduleRow(s) read
 * those totals to build rows, one per printed length. ListScheduleRows runs TableParts,
 * SelectTableZones and MakeScheduleRows in that order over one MarkTotals. SumSteel and
 * CastConcreteVolume feed the material table from the same totals and from the boards' cast
 * concrete.
 */
#include "views/TableData.h"

#include "platform/structure/concrete.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// A length in whole mm, truncated, for a table cell.  The model's lengths
// are finite and far inside the range of an int; a value that is not (a
// damaged bar) shows as 0 or as the nearest int rather than as whatever
// the conversion of an unrepresentable value would give.
int TruncatedMm(double length) {
  if (!std::isfinite(length)) return 0;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  // Truncates toward zero (2499.9 → 2499, -3.7 → -3) and clamps before the cast, because
  // converting a double outside the int range to int is undefined.
  return static_cast<int>(std::clamp(std::trunc(length), lo, hi));
}

}  // namespace

double SteelWeightKg(double lengthMm, int diameter) {
  const double d = static_cast<double>(diameter);
  // Example: 6000 mm of a 12 mm bar is 6 × 144 × 0.0061261005 ≈ 5.293 kg.
  return lengthMm / 1000.0 * d * d * kSteelKgPerMetrePerMm2;
}

std::vector<int> TableParts(bool combined) {
  // 0x1111 carries all four kind bits of the two slab masks and the walls mask.
  if (combined) return {kTablePartTank};
  return {kTablePartTopSlab, kTablePartBottomSlab, kTablePartWalls};
}

std::string ScheduleTitle(int parts) {
  // The equality tests come first: the tank mask also has the top-slab bit 0x1, so a bit test
  // alone would title it as a top slab. A mask with both slab bits that is not the tank gets the
  // top-slab title.
  if (parts == kTablePartTank) return "水池钢筋表";
  if (parts == kTablePartWalls) return "池壁钢筋表";
  if (parts & kTablePartTopSlab) return "顶板钢筋表";
  if (parts & kTablePartBottomSlab) return "底板钢筋表";
  return {};
}

std::string MaterialTitle(int parts) {
  if (parts == kTablePartTank) return "材料用量";
  if (parts == kTablePartWalls) return "池壁材料用量";
  if (parts & kTablePartTopSlab) return "顶板材料用量";
  if (parts & kTablePartBottomSlab) return "底板材料用量";
  return {};
}

std::string TablePartName(int parts) {
  if (parts == kTablePartTank) return "tank";
  if (parts == kTablePartWalls) return "walls";
  if (parts & kTablePartTopSlab) return "top slab";
  if (parts & kTablePartBottomSlab) return "bottom slab";
  return {};
}

std::string ZoneCategoryName(int category) {
  switch (category) {
    // Categories 3, 0 and any other unlisted value give an empty name.
    case 1: return "edge";
    case 2: return "face";
    case 4: return "haunch";
    case 5: return "support";
    case 6: return "opening";
    default: return {};
  }
}

std::vector<ReinZonePtr> SelectTableZones(const TankReinZones& zones, int parts) {
  if (parts == kTablePartTank) {
    std::vector<ReinZonePtr> out;
    // Null zones are skipped, and only zones for which IsNumberFirst holds are kept, so each mark
    // lists once.
    for (const ReinZonePtr& zone : zones.GetZones())
      if (zone && zone->IsNumberFirst()) out.push_back(zone);
    return out;
  }
  if (parts == kTablePartWalls) {
    // 256 (0x100) and 4096 (0x1000) are the two bits of the walls mask; every kind-256 zone comes
    // before every kind-4096 zone.
    std::vector<ReinZonePtr> out = zones.GetZonesOfKind(256);
    const std::vector<ReinZonePtr> supports = zones.GetZonesOfKind(4096);
    out.insert(out.end(), supports.begin(), supports.end());
    return out;
  }
  if (parts & kTablePartTopSlab) return zones.GetZonesOfKind(1);
  if (parts & kTablePartBottomSlab) return zones.GetZonesOfKind(16);
  return {};
}

MarkTotals::MarkTotals(const TankReinZones& zones) {
  for (const ReinZonePtr& zone : zones.GetZones()) {
    if (!zone) continue;
    // The key pairs kind with mark number, so equal numbers of different kinds stay apart, while
    // zones sharing both pool their bars. The entry exists even when the zone has no non-null
    // bars.
    Mark& mark = m_totals[{zone->GetKind(), zone->GetNumber()}];
    for (const ReinPtr& rein : zone->GetReins()) {
      if (!rein) continue;
      ++mark.count;
      mark.bars.emplace_back(rein->GetLength(), rein);
    }
  }
  // The total is the sum of the truncated group totals, not the truncated raw sum. Example: two
  // bars of 1000.6 and one of 800.7 give 2001 + 800 = 2801, where the raw sum would truncate to
  // 2802. This keeps GetLength equal to the sum over GetLengths.
  for (auto& [key, mark] : m_totals)
    for (const MarkLength& group : Group(mark)) mark.total += group.totalLength;
}

std::vector<MarkLength> MarkTotals::Group(const Mark& mark) {
  // std::greater orders the keys downwards, so groups come out longest first.
  std::map<int, std::pair<MarkLength, double>, std::greater<int>> byLength;
  for (const auto& [length, rein] : mark.bars) {
    // Bars are grouped by truncated length but summed at full length.
    auto& [group, sum] = byLength[TruncatedMm(length)];
    // The first bar of each length, in zone order, becomes the group's sketch bar.
    if (!group.bar) group.bar = rein;
    ++group.count;
    sum += length;
  }
  std::vector<MarkLength> out;
  for (auto& [length, entry] : byLength) {
    MarkLength group = entry.first;
    group.length = length;
    // Example: two bars of 1000.6 sum to 2001.2 and file 2001, so 1000 × 2 ≤ 2001 < 1001 × 2.
    group.totalLength = TruncatedMm(entry.second);
    out.push_back(group);
  }
  return out;
}

int MarkTotals::GetCount(int kind, int number) const {
  const auto it = m_totals.find({kind, number});
  // An unknown (kind, mark) counts 0 bars and 0 mm.
  return it == m_totals.end() ? 0 : it->second.count;
}

int MarkTotals::GetLength(int kind, int number) const {
  const auto it = m_totals.find({kind, number});
  return it == m_totals.end() ? 0 : it->second.total;
}

std::vector<MarkLength> MarkTotals::GetLengths(int kind, int number) const {
  const auto it = m_totals.find({kind, number});
  // The groups are rebuilt from the stored bars on each call.
  return it == m_totals.end() ? std::vector<MarkLength>() : Group(it->second);
}

ScheduleRow MakeScheduleRow(const ReinZonePtr& zone, const MarkTotals& totals) {
  ScheduleRow row;
  // The zone is dereferenced directly, so it must be non-null. Count and total come from the whole
  // mark, which may span several zones.
  row.zone = zone;
  row.mark = zone->GetNumber();
  row.kind = zone->GetKind();
  row.category = zone->GetCategory();
  row.grade = zone->GetGrade();
  row.diameter = zone->GetDiameter();
  row.spacing = zone->GetSpacing();
  row.bar = zone->GetTypicalRein();
  // Without a typical bar, the row's length stays 0.
  if (row.bar) row.length = TruncatedMm(row.bar->GetLength());
  row.count = totals.GetCount(row.kind, row.mark);
  row.totalLength = totals.GetLength(row.kind, row.mark);
  return row;
}

std::vector<ScheduleRow> MakeScheduleRows(const ReinZonePtr& zone, const MarkTotals& totals) {
  const ScheduleRow mark = MakeScheduleRow(zone, totals);
  const std::vector<MarkLength> lengths = totals.GetLengths(mark.kind, mark.mark);
  // A mark with no bars (no groups) or with one printed length keeps the single row from
  // MakeScheduleRow.
  if (lengths.size() <= 1) return {mark};
  std::vector<ScheduleRow> rows;
  for (const MarkLength& group : lengths) {
    ScheduleRow row = mark;
    // The typical bar where it has the row's length, so that the sketch of
    // a row keeps the bar the zone shows.
    row.bar = mark.bar && TruncatedMm(mark.bar->GetLength()) == group.length ? mark.bar : group.bar;
    row.length = group.length;
    row.count = group.count;
    row.totalLength = group.totalLength;
    rows.push_back(row);
  }
  return rows;
}

// A spacing of 0 or below means the bars are laid by count and shows "-".
std::string SpacingText(int spacing) { return spacing > 0 ? std::to_string(spacing) : std::string("-"); }

std::vector<std::pair<int, ScheduleRow>> ListScheduleRows(const Tank& tank, bool combined) {
  const TankReinZones zones = tank.GetReinZones();
  // One MarkTotals serves every table, so the zones are walked once.
  const MarkTotals totals(zones);
  std::vector<std::pair<int, ScheduleRow>> rows;
  for (int parts : TableParts(combined))
    for (const ReinZonePtr& zone : SelectTableZones(zones, parts))
      for (ScheduleRow& row : MakeScheduleRows(zone, totals)) rows.emplace_back(parts, std::move(row));
  return rows;
}

std::vector<SteelSum> SumSteel(const std::vector<ReinZonePtr>& zones, const MarkTotals& totals) {
  std::map<std::pair<int, int>, long long> sums;
  for (const ReinZonePtr& zone : zones) {
    if (!zone) continue;
    // The map key (grade index, diameter) gives the grade-then-diameter order. The int totals are
    // added as long long so a large sum cannot overflow.
    sums[{GetReinGradeIndexOf(zone->GetGrade()), zone->GetDiameter()}] +=
        totals.GetLength(zone->GetKind(), zone->GetNumber());
  }
  std::vector<SteelSum> out;
  out.reserve(sums.size());
  for (const auto& [key, length] : sums) out.push_back({key.first, key.second, length});
  return out;
}

double CastConcreteVolume(const TankConcrete& concrete, const std::vector<BoardPtr>& boards) {
  double volume = 0.0;
  for (const BoardPtr& board : boards)
    if (const BoardConcrete* cast = board ? concrete.Find(board.get()) : nullptr)
      volume += cast->volume + cast->overhangVolume;
  return volume;
}
