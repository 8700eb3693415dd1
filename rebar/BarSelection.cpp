// Bar selection from the project's candidate table.
#include "rebar/BarSelection.h"

#include "platform/Settings.h"
#include "rebar/DetailingRules.h"
#include "rebar/SectionDesign.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

// This is the area of one bar, π·d²/4, times 1000 / spacing bars per metre. Example: d = 10 at s =
// 200 gives 100·π·250 / 200 ≈ 392.7 mm²/m. Non-positive inputs give 0.
double AreaPerMetre(int diameter, int spacing) {
  if (diameter <= 0 || spacing <= 0) return 0.0;
  return static_cast<double>(diameter) * diameter * g_Pi * 250.0 / spacing;
}

// ---------------------------------------------------------------------------
// CSelectBestRein

CSelectBestRein::CSelectBestRein(ReinSelectInput input)
    : m_pSettings(input.settings),
      m_grade(std::move(input.grade)),
      m_requiredArea(input.requiredArea),
      m_ft(input.ft),
      m_fy(input.fy),
      m_thickness(input.thickness),
      m_coverUpper(input.coverUpper),
      m_coverLower(input.coverLower) {
  // Both candidate lists are built from the settings' table here, so a selector reflects the table
  // as it stood at construction.
  if (!m_pSettings) throw std::invalid_argument("settings == nullptr in CSelectBestRein");
  BuildAllCandidates();
  BuildWideCandidates();
}

namespace {

void SortByArea(std::vector<ReinCandidate>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const ReinCandidate& a, const ReinCandidate& b) { return a.GetArea() < b.GetArea(); });
}

}  // namespace

// Sorting is by ascending area per metre. The stable sort keeps table order among equal areas, and
// First relies on that order to return the smallest sufficient area.
void CSelectBestRein::BuildAllCandidates() {
  m_all.clear();
  // Entries without a positive diameter and spacing are no bars at all.
  for (const ReinGradeItem& item : m_pSettings->GetReinGradeTable().GetItems())
    if (item.GetDiameter() > 0 && item.GetSpacing() > 0)
      m_all.push_back({item.GetDiameter(), item.GetSpacing(), std::string()});
  SortByArea(m_all);
}

// The wide list keeps only spacings of 200 mm and more (spacing > 199). DescribeLimits reports
// that same floor.
void CSelectBestRein::BuildWideCandidates() {
  m_wide.clear();
  for (const ReinGradeItem& item : m_pSettings->GetReinGradeTable().GetItems())
    if (item.GetDiameter() > 0 && item.GetSpacing() > 199) m_wide.push_back({item.GetDiameter(), item.GetSpacing(), std::string()});
  SortByArea(m_wide);
}

// Two layers per face need four diameters plus both covers within the thickness. The clear gap,
// spacing − d, must be at least the larger of d and 25. Example: d = 12, covers of 25 and 25,
// thickness 100 gives 98 ≤ 100. Spacing 40 leaves 28 ≥ 25 and fits, while spacing 35 leaves 23 and
// does not.
bool CSelectBestRein::Fits(int diameter, int spacing) const {
  if (diameter <= 0 || spacing <= 0) return false;
  const double d = diameter;
  if (m_coverUpper + m_coverLower + 4.0 * d > m_thickness) return false;
  return spacing - d >= std::max(d, 25.0);
}

// These are the project's diameter and spacing limits plus per-grade minimum diameters, matched on
// the exact grade string. Fits is checked separately.
bool CSelectBestRein::PassesRules(const ReinCandidate& c, const std::string& grade) const {
  const ReinSettings& rs = m_pSettings->GetReinSettings();
  if (c.diameter < rs.GetMinBarDiameter()) return false;
  if (c.spacing < rs.GetMinBarSpacing() || c.spacing > rs.GetMaxBarSpacing()) return false;
  if (grade == "HPB235" && c.diameter < rs.GetPlainBarDiameterLimit()) return false;
  if (grade == "HRB335" && c.diameter < 8) return false;
  return true;
}

// Returns the first candidate in list order that passes the rules and gives strictly more area
// than required; an equal area does not count. fitExcluded ends true if any candidate with enough
// area was skipped for not fitting, even when a later one is returned. With no match, a default,
// not-found candidate comes back.
ReinCandidate CSelectBestRein::First(const std::vector<ReinCandidate>& list, const std::string& grade,
                                     double requirement, bool& fitExcluded) const {
  fitExcluded = false;
  for (const ReinCandidate& c : list) {
    if (!PassesRules(c, grade)) continue;
    if (!(c.GetArea() > requirement)) continue;
    // Bars that give the area but cannot be placed: the next candidate.
    if (!Fits(c.diameter, c.spacing)) {
      fitExcluded = true;
      continue;
    }
    return {c.diameter, c.spacing, grade};
  }
  return {};
}

// The requirement is the larger of the moment area and minRatio × thickness × 1000. Example: ratio
// 0.002 at thickness 200 gives 400 mm²/m. m_requirement records this first pass, so GetRequirement
// afterwards describes the scan just run.
ReinCandidate CSelectBestRein::Scan(const std::vector<ReinCandidate>& list, const std::string& grade,
                                    double requiredArea, double minRatio) {
  bool fitExcluded = false;
  const double minimumArea = minRatio * m_thickness * 1000.0;
  const ReinCandidate first = First(list, grade, std::max(requiredArea, minimumArea), fitExcluded);
  m_requirement = {requiredArea, minRatio, minimumArea, fitExcluded};
  if (!first.IsFound()) return first;

  const ReinSettings& rs = m_pSettings->GetReinSettings();
  // The upgrade is tried only for HPB235 with the setting on, and only when the first bars already
  // reach the plain-bar diameter limit.
  if (grade != "HPB235" || !rs.IsPlainBarUpgraded() || first.diameter < rs.GetPlainBarDiameterLimit())
    return first;

  // Plain-bar upgrade: the ribbed grade carries the area in proportion to its
  // strength; the ratio here ignores the project's setting.
  std::string newGrade = "HRB335";
  // The scaled area starts from m_requiredArea, the constructor's area, not from the requiredArea
  // argument. An upgrade-grade setting of 1 picks HRB400; any other value keeps HRB335.
  double newArea = m_requiredArea * 0.7000000000000001;
  if (rs.GetUpgradeGrade() == 1) {
    newGrade = "HRB400";
    newArea = m_requiredArea * 0.5833333333333334;
  }
  // This minimum ratio takes no project setting: it is 0.002 or 0.45·ft/fy with the constructor's
  // ft and fy, whichever is larger.
  const double rho2 = std::max(0.002, m_fy > 0.0 ? 0.45 * m_ft / m_fy : 0.0);
  const double minimum2 = rho2 * m_thickness * 1000.0;
  const ReinCandidate second = First(list, newGrade, std::max(newArea, minimum2), fitExcluded);
  // When the upgraded scan finds nothing, or bars below the plain-bar limit, the first bars are
  // returned under the new grade. m_requirement then still holds the first pass's values.
  if (!second.IsFound() || second.diameter < rs.GetPlainBarDiameterLimit())
    return {first.diameter, first.spacing, newGrade};
  m_requirement = {newArea, rho2, minimum2, fitExcluded};
  return {second.diameter, second.spacing, newGrade};
}

ReinCandidate CSelectBestRein::SelectInAll(const std::string& grade, double requiredArea, double minRatio) {
  return Scan(m_all, grade, requiredArea, minRatio);
}

ReinCandidate CSelectBestRein::SelectInWide(const std::string& grade, double requiredArea, double minRatio) {
  return Scan(m_wide, grade, requiredArea, minRatio);
}

// A negative project ratio falls back to 0.002, then 0.45·ft/fy raises it when fy is positive.
// Example: ft = 1.5, fy = 300 gives 0.00225.
double MinReinRatio(const ProjectSettings& settings, double ft, double fy) {
  double rho = settings.GetLoadSettings().GetMinReinRatio();
  if (rho < 0.0) rho = 0.002;
  if (fy > 0.0) rho = std::max(rho, 0.45 * ft / fy);
  return rho;
}

double CSelectBestRein::GetMinRatio() const { return MinReinRatio(*m_pSettings, m_ft, m_fy); }

// Prints three decimals. When the width exceeds the limit but the rounded text does not, digits
// are added, up to nine, until the text shows the excess. Example: 0.3004 against 0.3 prints
// "0.300", which is not greater, so the result becomes "0.3004".
std::string CrackWidthText(double width, double limit) {
  int digits = 3;
  std::string text = fmt::format("{:.{}f}", width, digits);
  while (width > limit && digits < 9 && !(std::stod(text) > limit)) text = fmt::format("{:.{}f}", width, ++digits);
  return text;
}

ReinCandidate CSelectBestRein::Select(bool wideOnly) {
  const double rho = GetMinRatio();
  return wideOnly ? SelectInWide(m_grade, m_requiredArea, rho) : SelectInAll(m_grade, m_requiredArea, rho);
}

// The lower spacing bound and the minimum diameter follow the same rules as BuildWideCandidates
// and PassesRules, so the message names the limits the scan actually applied.
std::string CSelectBestRein::DescribeLimits(bool wideOnly, const std::string& grade) const {
  const ReinSettings& rs = m_pSettings->GetReinSettings();
  const int low = std::max(rs.GetMinBarSpacing(), wideOnly ? 200 : 0);
  const int high = rs.GetMaxBarSpacing();
  std::string text = low == high ? fmt::format("a spacing of {} mm", low)
                                 : fmt::format("spacings of {} to {} mm", low, high);
  if (wideOnly) text += " (wide spacings only)";
  int minDiameter = rs.GetMinBarDiameter();
  if (grade == "HPB235") minDiameter = std::max(minDiameter, rs.GetPlainBarDiameterLimit());
  if (grade == "HRB335") minDiameter = std::max(minDiameter, 8);
  if (minDiameter > 0) text += fmt::format(", diameters from {} mm", minDiameter);
  return text;
}

// Only the rules are applied, not Fits, so this is the largest area the table offers within the
// limits, whether or not the bars fit.
double CSelectBestRein::GetLargestArea(bool wideOnly, const std::string& grade) const {
  double largest = 0.0;
  for (const ReinCandidate& c : wideOnly ? m_wide : m_all)
    if (PassesRules(c, grade)) largest = std::max(largest, c.GetArea());
  return largest;
}

ReinCandidate CSelectBestRein::GetMaxSpacing(int diameter, int spacingLimit) const {
  // Of the candidates of that diameter, the largest spacing within the limit;
  // of equal spacings the one listed last.  The area order of the list stays,
  // so a later Select still finds the smallest area.
  const ReinCandidate* best = nullptr;
  for (const ReinCandidate& c : m_all)
    if (c.diameter == diameter && c.spacing <= spacingLimit && (!best || c.spacing >= best->spacing)) best = &c;
  if (!best) return {};
  // The result carries no grade; callers that use it set the grade themselves.
  return {best->diameter, best->spacing, std::string()};
}

// ---------------------------------------------------------------------------
// SelectRein

namespace {

// Span groups are kept per face and bar direction, edge groups per face only, so isX does not
// matter for edges. An edge index outside the list throws std::out_of_range.
FaceValues& GroupValues(Board& board, bool isSpan, bool isUpper, bool isX, int edgeIndex) {
  if (isSpan) return board.GetFaceValues(isUpper, isX);
  auto& edges = board.GetEdges();
  if (edgeIndex < 0 || edgeIndex >= static_cast<int>(edges.size()))
    throw std::out_of_range("invalid vector<T> subscript");
  return edges[static_cast<std::size_t>(edgeIndex)].GetFaceValues(isUpper);
}

// Board kinds 0, 1 and 2 take the wall, bottom and top grades; any other kind gets an empty grade.
std::string GradeOfKind(const ProjectSettings& settings, int kind) {
  const MaterialSettings& m = settings.GetMaterialSettings();
  switch (kind) {
    case 0: return m.GetWallReinGrade();
    case 1: return m.GetBottomReinGrade();
    case 2: return m.GetTopReinGrade();
    default: return std::string();
  }
}

// Stores grade, spacing and diameter, in this order, through the model's
// setters (the board's X grades also reach edges without a grade).
void StoreBars(Board& board, bool isSpan, bool isUpper, bool isX, int edgeIndex, const std::string& grade,
               int spacing, int diameter) {
  if (isSpan) {
    if (isUpper && isX) board.SetUpperXGrade(grade);
    else if (isUpper) board.SetUpperYGrade(grade);
    else if (isX) board.SetLowerXGrade(grade);
    else board.SetLowerYGrade(grade);
  } else {
    // Edge grades are stored per face only. The edge index is used unchecked here, and GroupValues
    // below checks it.
    BoardEdge& edge = board.GetEdges()[static_cast<std::size_t>(edgeIndex)];
    if (isUpper) edge.SetUpperGrade(grade);
    else edge.SetLowerGrade(grade);
  }
  FaceValues& v = GroupValues(board, isSpan, isUpper, isX, edgeIndex);
  v.spacing = spacing;
  v.diameter = diameter;
}

// Diameters step by 2 mm, except that 25 goes to 28. Example: 12 → 14, 25 → 28.
int NextDiameter(int d) { return d == 25 ? 28 : d + 2; }

}  // namespace

namespace {

// The rule that governs a group's area, in words.
std::string RuleText(const ReinRequirement& r) {
  if (r.IsMinimumGoverning())
    return fmt::format("{:.1f} mm²/m of the minimum ratio {:.2f} %, the moment needing {:.1f} mm²/m",
                       r.minimumArea, r.minRatio * 100.0, r.momentArea);
  return fmt::format("{:.1f} mm²/m for the moment", r.momentArea);
}

}  // namespace

// Sets grade, spacing, diameter, governing area, status and note of one bar group. Order of work:
// take the group's area, select the smallest sufficient bars, and, when crack control is on and
// the width exceeds the limit, search larger diameters and then tighter spacings. A run over the
// wide list may restore the earlier result instead.
void SelectRein(const ReinDesignOptions& options, const BoardPtr& board, bool isSpan, bool isUpper, bool isX,
                int edgeIndex, bool wideOnly) {
  if (!board) return;
  if (!options.m_pSettings) throw std::invalid_argument("options.m_pSettings == nullptr in SelectRein");
  ProjectSettings& settings = *options.m_pSettings;
  FaceValues& values = GroupValues(*board, isSpan, isUpper, isX, edgeIndex);
  const std::string group = DescribeBarGroup(*board, edgeIndex, isSpan, isUpper, isX);
  // The group as an earlier selection of this design left it: a selection
  // from the wide list only replaces it with bars that pass.
  const FaceValues earlier = values;

  const std::string grade = GradeOfKind(settings, board->GetKind());
  // A group already marked not designable only gets its grade, with zero bars, and keeps its
  // status.
  if (values.status == BarGroupStatus::kNotDesignable) {
    StoreBars(*board, isSpan, isUpper, isX, edgeIndex, grade, 0, 0);
    return;
  }

  double area = 0.0;
  // With the support option on, a span group takes the largest area of the span and of the edges
  // its bars cross; see GetSpanAreaWithSupports.
  if (isSpan)
    area = settings.GetLoadSettings().IsSupportAreaInSpan() ? GetSpanAreaWithSupports(board, isUpper, isX)
                                                            : values.calcArea;
  else
    area = values.calcArea;

  const double ft = GetConcreteTensileStrength(board->GetConcreteGrade());
  const double fy = GetReinDesignStrength(grade);
  // A grade without a positive design strength, or a non-finite area, gives zero bars, the
  // not-designable status and a note naming which of the two failed.
  if (!(fy > 0.0) || !std::isfinite(area)) {
    StoreBars(*board, isSpan, isUpper, isX, edgeIndex, grade, 0, 0);
    FaceValues& v = GroupValues(*board, isSpan, isUpper, isX, edgeIndex);
    v.status = BarGroupStatus::kNotDesignable;
    v.statusNote = group + (fy > 0.0 ? ": the required area is not a number"
                                     : fmt::format(": rebar grade '{}' has no design strength", grade));
    return;
  }

  const double coverUpper = GetConcreteCover(options, board, true);
  const double coverLower = GetConcreteCover(options, board, false);
  CSelectBestRein selector(
      ReinSelectInput{&settings, area, grade, ft, fy, board->GetThickness(), coverUpper, coverLower});
  ReinCandidate choice = selector.Select(wideOnly);
  const ReinRequirement requirement = selector.GetRequirement();
  // This restores the whole copy taken at the start, but only on wide-list runs and only when the
  // group had been designed before; the caller then returns.
  auto keepEarlier = [&] {
    if (!wideOnly || earlier.status == BarGroupStatus::kNotDesigned) return false;
    GroupValues(*board, isSpan, isUpper, isX, edgeIndex) = earlier;
    return true;
  };
  auto storeRequirement = [&] {
    FaceValues& v = GroupValues(*board, isSpan, isUpper, isX, edgeIndex);
    v.governingArea = requirement.GetGoverningArea();
    v.minimumGoverns = requirement.IsMinimumGoverning();
  };
  if (!choice.IsFound()) {
    if (keepEarlier()) return;
    StoreBars(*board, isSpan, isUpper, isX, edgeIndex, grade, 0, 0);
    storeRequirement();
    FaceValues& v = GroupValues(*board, isSpan, isUpper, isX, edgeIndex);
    // fitExcluded separates "bars with enough area exist but do not fit" from "no bar in the
    // limits gives the area".
    if (requirement.fitExcluded) {
      v.status = BarGroupStatus::kBarsDoNotFit;
      v.statusNote = group + fmt::format(": bars do not fit the section: the bars of the table that give the area "
                                         "({}) at {} do not fit two layers per face in {:.0f} mm with covers of "
                                         "{:.0f} and {:.0f} mm and a clear distance of at least the diameter and "
                                         "25 mm",
                                         RuleText(requirement), selector.DescribeLimits(wideOnly, grade),
                                         board->GetThickness(), coverUpper, coverLower);
    } else {
      const double largest = selector.GetLargestArea(wideOnly, grade);
      v.status = BarGroupStatus::kNoBarForArea;
      v.statusNote = group + fmt::format(": no bar of the table gives the area ({}) at {}; {}", RuleText(requirement),
                                         selector.DescribeLimits(wideOnly, grade),
                                         largest > 0.0 ? fmt::format("the largest there gives {:.1f} mm²/m", largest)
                                                       : std::string("no bar of the table is within these limits"));
    }
    return;
  }

  int status = BarGroupStatus::kDesigned;
  std::string note;
  bool storeWidth = false;
  double storedWidth = 0.0;
  const CalcSettings& calc = settings.GetCalcSettings();
  const double limit = calc.GetCrackWidthLimit();
  auto width = [&](int d, int s) {
    return ComputeCrackWidthFor(settings, board, isSpan, isUpper, isX, edgeIndex, d, s);
  };
  // probe takes the largest table spacing not above the limit for a diameter, and drops it when
  // the bars do not fit.
  if (calc.IsCrackWidthControlled()) {
    // A probe's bars count only when they fit the section.
    auto probe = [&](int d, int spacingLimit) {
      ReinCandidate c = selector.GetMaxSpacing(d, spacingLimit);
      if (c.IsFound() && !selector.Fits(c.diameter, c.spacing)) return ReinCandidate{};
      return c;
    };
    const double w = width(choice.diameter, choice.spacing);
    if (w > limit) {
      // The smallest real width met on the way, kept when no probe reaches
      // the limit.
      ReinCandidate best = choice;
      double bestWidth = w;
      auto consider = [&](const ReinCandidate& c, double real) {
        if (real < bestWidth) {
          best = c;
          bestWidth = real;
        }
      };
      bool found = false;
      // Diameter search at the spacing of the choice.
      for (int dk = NextDiameter(choice.diameter);; dk = NextDiameter(dk)) {
        ReinCandidate c = probe(dk, choice.spacing);
        if (c.IsFound()) {
          c.grade = choice.grade;
          if (width(dk, choice.spacing) < limit) {
            choice = c;
            found = true;
            break;
          }
          consider(c, width(c.diameter, c.spacing));
        }
        if (NextDiameter(dk) > 40) break;
      }
      // Spacing search with the diameter of the choice.
      for (int s = choice.spacing; !found && s >= 10;) {
        s -= 10;
        ReinCandidate c = probe(choice.diameter, s);
        if (!c.IsFound()) continue;
        c.grade = choice.grade;
        const double wc = width(c.diameter, c.spacing);
        if (wc < limit) {
          choice = c;
          found = true;
          break;
        }
        consider(c, wc);
      }
      // best is the choice itself unless a probe gave a smaller width. The width is stored only
      // when the formula gives a real value, and the status fails only if best still does not beat
      // the limit.
      if (!found) {
        choice = best;
        if (IsCrackWidthReal(bestWidth)) {
          storeWidth = true;
          storedWidth = bestWidth;
        }
        if (!(bestWidth < limit)) {
          status = BarGroupStatus::kCrackLimitNotMet;
          note = group + (IsCrackWidthReal(bestWidth)
                              ? fmt::format(": crack limit not met (w = {} mm > {:.3f} mm)",
                                            CrackWidthText(bestWidth, limit), limit)
                              : std::string(": crack limit not met (no crack width for this section)"));
        }
      }
    }
  }
  // From the wide list, bars that miss the crack limit (whether or not the
  // project controls it) do not replace an earlier selection.
  if (wideOnly && (status != BarGroupStatus::kDesigned || width(choice.diameter, choice.spacing) > limit) &&
      keepEarlier())
    return;

  StoreBars(*board, isSpan, isUpper, isX, edgeIndex, choice.grade, choice.spacing, choice.diameter);
  storeRequirement();
  FaceValues& v = GroupValues(*board, isSpan, isUpper, isX, edgeIndex);
  if (storeWidth) v.crackWidth = storedWidth;
  v.status = status;
  v.statusNote = note;
}

std::string GetReinGradeOfKind(const ProjectSettings& settings, int kind) { return GradeOfKind(settings, kind); }

// Recomputes the requirement a designed group was selected under, reading the area, grade and
// strengths the way SelectRein does. Returns false for undesigned or not-designable groups and for
// non-finite inputs. The options built here carry only the settings, for the covers.
bool FindGroupRequirement(const ProjectSettings& settings, const BoardPtr& board, bool isSpan, bool isUpper, bool isX,
                          int edgeIndex, ReinRequirement& requirement) {
  if (!board) return false;
  const FaceValues& values = GroupValues(*board, isSpan, isUpper, isX, edgeIndex);
  if (values.status == BarGroupStatus::kNotDesigned || values.status == BarGroupStatus::kNotDesignable) return false;
  // As SelectRein reads the group.
  const std::string grade = GradeOfKind(settings, board->GetKind());
  const double area = isSpan && settings.GetLoadSettings().IsSupportAreaInSpan()
                          ? GetSpanAreaWithSupports(board, isUpper, isX)
                          : values.calcArea;
  const double ft = GetConcreteTensileStrength(board->GetConcreteGrade());
  const double fy = GetReinDesignStrength(grade);
  if (!(fy > 0.0) || !std::isfinite(area) || !std::isfinite(ft) || !std::isfinite(board->GetThickness()))
    return false;
  ReinDesignOptions options;
  options.SetSettings(const_cast<ProjectSettings*>(&settings));
  CSelectBestRein selector(ReinSelectInput{&settings, area, grade, ft, fy, board->GetThickness(),
                                           GetConcreteCover(options, board, true),
                                           GetConcreteCover(options, board, false)});
  // The two lists differ only in whether the plain-bar upgrade finds its
  // bars: the scan that gave the group's grade is the one it was selected by.
  const ReinCandidate all = selector.Select(false);
  requirement = selector.GetRequirement();
  // Select overwrites the stored requirement, so after the wide scan it is read again; the full
  // list's requirement stays unless only the wide scan reproduces the stored grade.
  if (all.grade != values.grade && selector.Select(true).grade == values.grade)
    requirement = selector.GetRequirement();
  return true;
}

// Recomputes the crack width from the stored bars. Groups without bars get width 0. Above the
// limit, a designed or already failing group is marked failing, with a note saying whether crack
// control is on. At or below the limit, a failing group returns to designed; other statuses are
// left alone.
void UpdateCrackWidth(const ReinDesignOptions& options, const BoardPtr& board, bool isSpan, bool isUpper, bool isX,
                      int edgeIndex) {
  if (!board || !options.m_pSettings) return;
  FaceValues& v = GroupValues(*board, isSpan, isUpper, isX, edgeIndex);
  if (v.diameter <= 0 || v.spacing <= 0) {
    v.crackWidth = 0.0;
    return;
  }
  const double w =
      ComputeCrackWidthFor(*options.m_pSettings, board, isSpan, isUpper, isX, edgeIndex, v.diameter, v.spacing);
  // A width the formula cannot give is never stored; the section's own
  // failing state stands for it.
  v.crackWidth = IsCrackWidthReal(w) ? w : 0.0;
  if (!IsCrackWidthReal(w)) return;
  const CalcSettings& calc = options.m_pSettings->GetCalcSettings();
  const double limit = calc.GetCrackWidthLimit();
  if (w > limit) {
    if (v.status == BarGroupStatus::kDesigned || v.status == BarGroupStatus::kCrackLimitNotMet) {
      v.status = BarGroupStatus::kCrackLimitNotMet;
      v.statusNote = DescribeBarGroup(*board, edgeIndex, isSpan, isUpper, isX) +
                     (calc.IsCrackWidthControlled()
                          ? fmt::format(": crack limit not met (w = {} mm > {:.3f} mm)", CrackWidthText(w, limit), limit)
                          : fmt::format(": crack limit not met (crack control off): w = {} mm > {:.3f} mm",
                                        CrackWidthText(w, limit), limit));
    }
  } else if (v.status == BarGroupStatus::kCrackLimitNotMet) {
    v.status = BarGroupStatus::kDesigned;
    v.statusNote.clear();
  }
}

// Only edges not parallel to the bars count, since the bars run into them. Example: X bars at
// angle 0 run along (1, 0), so edges along y add their face area and edges along x are skipped.
double GetSpanAreaWithSupports(const BoardPtr& board, bool isUpper, bool isX) {
  double area = board->GetFaceValues(isUpper, isX).calcArea;
  const double a = board->GetReinAngle();
  // The Y bars cross the X bars at a right angle whatever the rebar angle.
  const _2dVector bars = isX ? _2dVector(std::cos(a), std::sin(a)) : _2dVector(-std::sin(a), std::cos(a));
  for (const BoardEdge& edge : board->GetEdges()) {
    const _2dVector along = edge.GetEndPoint() - edge.GetStartPoint();
    if (!along.IsParallelTo(bars)) area = std::max(area, edge.GetFaceValues(isUpper).calcArea);
  }
  return area;
}

// Each area per metre is weighted by its grade's design strength relative to HPB235, and the
// comparison is strict. With a positive HPB235 strength, the shared division does not change the
// order.
bool IsStrongerRein(const std::string& grade1, int diameter1, int spacing1, const std::string& grade2,
                    int diameter2, int spacing2) {
  const double plain = GetReinDesignStrength("HPB235");
  const double a1 = AreaPerMetre(diameter1, spacing1) * GetReinDesignStrength(grade1) / plain;
  const double a2 = AreaPerMetre(diameter2, spacing2) * GetReinDesignStrength(grade2) / plain;
  return a1 > a2;
}
