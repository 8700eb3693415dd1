// The material quantity table: steel per grade and diameter, a weight total
// per grade, concrete per grade.
#include "views/TableViews.h"

#include "platform/structure/concrete.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Formats with exactly the given number of decimals, rounding as printf does, e.g. Fixed(12.345,
// 1) gives "12.3" and Fixed(12.5, 0) gives "12" or "13" by the library's rounding of the binary
// value.
std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

// The running sum of the values, truncated to a whole number after each.
double TruncatedSum(const std::vector<double>& values) {
  double sum = 0.0;
  // Truncating after every addition, not once at the end, drops each fraction as it goes: {20.6,
  // 20.6, 15.0} gives 20, then trunc(40.6) = 40, then 55, where one truncation at the end would
  // give 56.
  for (double v : values) sum = std::trunc(sum + v);
  return sum;
}

}  // namespace

// The order matters: the substitution is read first, then the grades of the walls (0x100), top
// slab (0x1) and bottom slab (0x10) are recorded, then the volumes are computed. With walls C30,
// top C25 and bottom C30, m_concreteGrades becomes [C30, C25] and m_gradeParts [{C30, 0x110},
// {C25, 0x1}].
void ReinAmountView::Prepare(ProjectSettings& settings, Tank& tank) {
  // A table prepared again (redrawn after a rebar edit) starts afresh: the
  // part grades would otherwise count their concrete twice.
  m_substituteDiameter = -1;
  m_upgradeGrade = 0;
  m_concreteGrades.clear();
  m_gradeParts.clear();
  int diameter = 0;
  // The diameter is set only when the settings upgrade plain bars; otherwise the reset values
  // above stand.
  if (ReadGradeSubstitution(settings, diameter)) SetSubstitutionDiameter(diameter);
  for (int part : {0x100, 0x1, 0x10}) AddConcreteGrade(GetConcreteGrade(settings, part));
  ComputeConcrete(tank);
}

// On false, neither the diameter nor m_upgradeGrade is touched.
bool ReinAmountView::ReadGradeSubstitution(ProjectSettings& settings, int& diameter) {
  const ReinSettings& rein = settings.GetReinSettings();
  if (!rein.IsPlainBarUpgraded()) return false;
  diameter = rein.GetPlainBarDiameterLimit();
  m_upgradeGrade = rein.GetUpgradeGrade();
  return true;
}

// The flags are tested wall first, then bottom, then top. A part with none of them still gets
// "C25" and is recorded under it, but no part member is set. Each branch also caches the grade for
// the single-part columns of GetConcreteColumns.
std::string ReinAmountView::GetConcreteGrade(ProjectSettings& settings, int part) {
  const MaterialSettings& materials = settings.GetMaterialSettings();
  std::string grade = "C25";
  if (part & 0x100) {
    grade = m_wallGrade = materials.GetWallConcreteGrade();
  } else if (part & 0x10) {
    grade = m_bottomSlabGrade = materials.GetBottomConcreteGrade();
  } else if (part & 0x1) {
    grade = m_topSlabGrade = materials.GetTopConcreteGrade();
  }
  RecordPartGrade(grade, part);
  return grade;
}

void ReinAmountView::RecordPartGrade(const std::string& grade, int part) {
  for (GradeParts& record : m_gradeParts) {
    if (record.grade == grade) {
      // Adding bits works as a bitwise or only while each part is recorded once per grade, which
      // the clearing in Prepare keeps true.
      record.parts += part;
      return;
    }
  }
  m_gradeParts.push_back({grade, part});
}

// Keeps grades in the order they were first seen, without duplicates; this order becomes the order
// of the concrete columns.
void ReinAmountView::AddConcreteGrade(const std::string& grade) {
  if (std::find(m_concreteGrades.begin(), m_concreteGrades.end(), grade) == m_concreteGrades.end())
    m_concreteGrades.push_back(grade);
}

void ReinAmountView::ComputeTopSlabConcrete(Tank& tank) {
  m_topSlabConcrete = CastConcreteVolume(BuildTankConcrete(tank), tank.GetTopSlabs());
}
void ReinAmountView::ComputeBottomSlabConcrete(Tank& tank) {
  m_bottomSlabConcrete = CastConcreteVolume(BuildTankConcrete(tank), tank.GetBottomSlabs());
}
void ReinAmountView::ComputeWallConcrete(Tank& tank) {
  m_wallConcrete = CastConcreteVolume(BuildTankConcrete(tank), tank.GetWalls());
}
// Builds the tank's concrete once for all three parts; the haunch volume is taken only here.
void ReinAmountView::ComputeConcrete(Tank& tank) {
  const TankConcrete concrete = BuildTankConcrete(tank);
  m_topSlabConcrete = CastConcreteVolume(concrete, tank.GetTopSlabs());
  m_bottomSlabConcrete = CastConcreteVolume(concrete, tank.GetBottomSlabs());
  m_wallConcrete = CastConcreteVolume(concrete, tank.GetWalls());
  m_haunchConcrete = concrete.haunchVolume;
}

// A single-part table gets one column with that part's grade, and only the walls carry haunches. A
// combined table gets one column per distinct grade, summing the parts recorded under it: in the
// example above, C30 holds walls, bottom slab and haunches, and C25 holds the top slab.
std::vector<ConcreteColumn> ReinAmountView::GetConcreteColumns(int parts) const {
  if (parts == kTablePartTopSlab) return {{m_topSlabGrade, m_topSlabConcrete, 0.0}};
  if (parts == kTablePartBottomSlab) return {{m_bottomSlabGrade, m_bottomSlabConcrete, 0.0}};
  if (parts == kTablePartWalls) return {{m_wallGrade, m_wallConcrete, m_haunchConcrete}};
  std::vector<ConcreteColumn> columns;
  for (const std::string& grade : m_concreteGrades) {
    ConcreteColumn column{grade, 0.0, 0.0};
    for (const GradeParts& record : m_gradeParts) {
      if (record.grade != grade) continue;
      if (record.parts & 0x100) {
        column.volume += m_wallConcrete;
        column.haunchVolume += m_haunchConcrete;
      }
      if (record.parts & 0x1) column.volume += m_topSlabConcrete;
      if (record.parts & 0x10) column.volume += m_bottomSlabConcrete;
    }
    columns.push_back(column);
  }
  return columns;
}

void ReinAmountView::DrawTables(Tank& /*tank*/, TankReinZones& zones, bool atPoint, _3dPoint point) {
  // The mark totals are built once over all zones and shared by every part's table.
  const MarkTotals totals(zones);
  for (int parts : TableParts(m_viewSettings.combineTables != 0))
    DrawPart(zones, totals, parts, MaterialTitle(parts), atPoint, point);
}

void ReinAmountView::DrawPart(const TankReinZones& zones, const MarkTotals& totals, int parts,
                              const std::string& title, bool atPoint, _3dPoint& point) {
  const std::vector<SteelSum> sums = SumSteel(SelectTableZones(zones, parts), totals);
  EntityList entities;
  // A part without steel draws no table, but its empty list still goes through placement and
  // extents.
  if (!sums.empty()) DrawAmountTable(sums, title, parts, entities);
  // The entities are kept so that Clear can remove them from the board later.
  m_entities.insert(m_entities.end(), entities.begin(), entities.end());
  PlaceTable(entities, atPoint, point);
  const Extents box = GetEntitiesExtent(entities);
  point.x += 1.2 * (box.maxX - box.minX);
}

void ReinAmountView::DrawAmountTable(const std::vector<SteelSum>& sums, const std::string& title, int parts,
                                     EntityList& entities) {
  const double u = static_cast<double>(GetDrawingUnit());
  const int n = static_cast<int>(sums.size());
  std::set<int> gradeSet;
  for (const SteelSum& s : sums) gradeSet.insert(s.grade);
  const std::vector<int> grades(gradeSet.begin(), gradeSet.end());
  const int T = static_cast<int>(grades.size());
  const std::vector<ConcreteColumn> concrete = GetConcreteColumns(parts);
  const int g = static_cast<int>(concrete.size());

  CViewReinForm form;
  // Rebar columns are 30u, 45u and 45u; the concrete columns share 90u by integer division, so g =
  // 4 gives 22u each (88u in all).
  form.m_columns = {{30.0 * u, 2}, {45.0 * u, 6}, {45.0 * u, 4}};
  for (int k = 0; k < g; ++k) form.m_columns.push_back({u * static_cast<double>(90 / g), 4});
  // Rows 0 to 2 are the title, the group headings and the column headings, then one row per
  // diameter and one shorter row per grade total.
  for (int i = 0; i < n + 3; ++i) form.m_rowHeights.push_back(20.0 * u);
  for (int i = 0; i < T; ++i) form.m_rowHeights.push_back(15.0 * u);

  auto text = [&](const std::string& value, const _3dPoint& at, int textKind = 0) {
    entities.push_back(MakeCellText(value, at, 5.0 * u, textKind));
  };
  text(title, form.CellCenter(0, 2));
  text("钢筋", form.CellCenter(1, 1));
  // The heading sits over the middle concrete column, e.g. column 4 of columns 3 to 5 when g = 3.
  if (g > 0) text("混凝土", form.CellCenter(1, 3 + g / 2));
  text("直径(mm)", form.CellCenter(2, 0));
  text("总长(m)", form.CellCenter(2, 1));
  text("总重(kg)", form.CellCenter(2, 2));
  for (int k = 0; k < g; ++k) {
    text(concrete[static_cast<std::size_t>(k)].grade + "(m3)", form.CellCenter(2, 3 + k));
    text(Fixed(concrete[static_cast<std::size_t>(k)].volume, 1), form.CellCenter(3, 3 + k));
    // The haunches on the next diameter row of the column (the column is
    // one cell over all of them), or under the volume when there is one row.
    if (concrete[static_cast<std::size_t>(k)].haunchVolume > 0.0) {
      // With a single diameter row there is no row 4, so the label drops 7u below the volume in
      // row 3.
      _3dPoint at = form.CellCenter(n >= 2 ? 4 : 3, 3 + k);
      if (n < 2) at.y -= 7.0 * u;
      text("加腋" + Fixed(concrete[static_cast<std::size_t>(k)].haunchVolume, 1), at);
    }
  }

  // One row per grade and diameter; the grade symbol only when the table
  // holds more than one grade.
  std::vector<double> gradeTotals(grades.size(), 0.0);
  std::vector<int> gradeMinDiameter(grades.size(), 0);
  for (int t = 0; t < n; ++t) {
    const SteelSum& s = sums[static_cast<std::size_t>(t)];
    const double weight = SteelWeightKg(static_cast<double>(s.lengthMm), s.diameter);
    // The grade's index in the ascending order that the std::set gave.
    const auto k = static_cast<std::size_t>(std::find(grades.begin(), grades.end(), s.grade) - grades.begin());
    gradeTotals[k] += weight;
    // The smallest diameter per grade feeds the "≥" in that grade's totals line.
    if (gradeMinDiameter[k] == 0 || s.diameter < gradeMinDiameter[k]) gradeMinDiameter[k] = s.diameter;
    if (T > 1)
      text("%%13" + std::to_string(s.grade) + std::to_string(s.diameter), form.CellCenter(3 + t, 0), 3);
    else
      text(std::to_string(s.diameter), form.CellCenter(3 + t, 0));
    // Metres rounded to whole numbers, e.g. 12345 mm shows as "12".
    text(Fixed(static_cast<double>(s.lengthMm) / 1000.0, 0), form.CellCenter(3 + t, 1));
    text(Fixed(weight, 0), form.CellCenter(3 + t, 2));
  }
  // One totals line per grade, in grade order, in the totals rows; a line
  // after the first stands 5u above the centre of its row, as the second
  // line of a plain-bar substitution does.
  for (int k = 0; k < T; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    _3dPoint at = form.CellCenter(n + 3 + k, 1);
    if (k > 0) at.y += 5.0 * u;
    text("共计" + GetReinGradeName(grades[i]) + "级钢筋(≥%%13" + std::to_string(grades[i]) +
             std::to_string(gradeMinDiameter[i]) + "):" + Fixed(gradeTotals[i], 0) + "(kg)",
         at, 3);
  }

  // The grid: the title row over the whole width, "钢筋" over the three
  // rebar columns, each concrete column over all the diameter rows, the
  // totals rows over the whole width.
  double W = 0.0;
  for (const TableColumn& c : form.m_columns) W += c.width;
  const std::vector<double>& h = form.m_rowHeights;
  // For u = 1, n = 2 and T = 2 the heights are five rows of 20 and two of 15, so H = 130 and S =
  // 30.
  const double H = TruncatedSum(h);
  const double S = TruncatedSum(std::vector<double>(h.begin() + n + 3, h.end()));
  std::vector<double> concreteWidths;
  for (int k = 0; k < g; ++k) concreteWidths.push_back(form.m_columns[static_cast<std::size_t>(3 + k)].width);
  // The width that the merged concrete cells cover on the diameter rows.
  const double Wc = TruncatedSum(concreteWidths);
  auto xLeftOf = [&](int column) {
    double x = 0.0;
    for (int j = 0; j < column; ++j) x += form.m_columns[static_cast<std::size_t>(j)].width;
    return x;
  };
  double y = 0.0;
  entities.push_back(MakeGridLine(0.0, y, W, y));
  for (int i = 0; i < 3; ++i) {
    y -= h[static_cast<std::size_t>(i)];
    entities.push_back(MakeGridLine(0.0, y, W, y));
  }
  for (int t = 0; t < n; ++t) {
    y -= h[static_cast<std::size_t>(3 + t)];
    // Lines between diameter rows stop at W - Wc so that each concrete column stays one cell; the
    // line under the last diameter row spans the whole width. No line is drawn between the totals
    // rows.
    entities.push_back(MakeGridLine(0.0, y, t + 1 == n ? W : W - Wc, y));
  }
  entities.push_back(MakeGridLine(0.0, -H, W, -H));
  entities.push_back(MakeGridLine(0.0, 0.0, 0.0, -H));
  // This line separates rebar from concrete from under the title row down to the totals rows.
  entities.push_back(MakeGridLine(xLeftOf(3), -h[0], xLeftOf(3), -(H - S)));
  std::vector<int> inner = {1, 2};
  for (int k = 1; k < g; ++k) inner.push_back(3 + k);
  // Inner lines start below the group-heading row, which relies on row 1 having row 0's height, so
  // "钢筋" and "混凝土" each span their columns.
  for (int column : inner) entities.push_back(MakeGridLine(xLeftOf(column), -2.0 * h[0], xLeftOf(column), -(H - S)));
  entities.push_back(MakeGridLine(W, 0.0, W, -H));
}

void ReinAmountView::Clear() {
  // Without a board only the list is emptied, as for the boardless view in ListMaterialRows.
  if (m_pViewBoard)
    for (const EntityPtr& e : m_entities) m_pViewBoard->RemoveEntity(e);
  m_entities.clear();
}

void ListMaterialRows(Tank& tank, ProjectSettings& settings, std::vector<MaterialSteelRow>& steel,
                      std::vector<MaterialConcreteRow>& concrete) {
  const ViewSettings viewSettings = settings.GetViewSettings();
  // The view has no board; it is built only to prepare grades and volumes and to read its concrete
  // columns.
  ReinAmountView view(nullptr, viewSettings, ViewVolumn());
  view.Prepare(settings, tank);
  const TankReinZones zones = tank.GetReinZones();
  const MarkTotals totals(zones);
  for (int parts : TableParts(viewSettings.combineTables != 0)) {
    const std::vector<SteelSum> sums = SumSteel(SelectTableZones(zones, parts), totals);
    // Parts without steel are skipped here just as they get no table when drawn, so their concrete
    // gets no rows either.
    if (sums.empty()) continue;
    const std::string part = TablePartName(parts);
    for (const SteelSum& s : sums)
      steel.push_back({part, GetReinGradeName(s.grade), s.diameter, s.lengthMm,
                       SteelWeightKg(static_cast<double>(s.lengthMm), s.diameter)});
    for (const ConcreteColumn& c : view.GetConcreteColumns(parts)) {
      concrete.push_back({part, c.grade, c.volume, false});
      // Haunches become a separate row flagged true, after the volume row of the same grade.
      if (c.haunchVolume > 0.0) concrete.push_back({part, c.grade, c.haunchVolume, true});
    }
  }
}
