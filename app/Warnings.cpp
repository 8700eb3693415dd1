/*
 * Writes the warnings a command reports without stopping and builds the ground-level notes.
 * FoundationLevel, GroundLevelNote and GroundMovedNote all measure a bottom slab by the underside
 * that Underside gives, in model mm, and the notes print levels in metres.
 */
#include "app/Warnings.h"

#include "app/ProjectFile.h"
#include "rebar/ReinDesigner.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

namespace tank::app {

std::string ForTerminal(std::string line) {
  // Each three-byte $2$ or $3$ is replaced by its superscript, and the search resumes at the
  // replacement, so "m$2$" becomes "m²".
  for (const auto& [mark, shown] : {std::pair{"$2$", "²"}, std::pair{"$3$", "³"}})
    for (std::size_t at = line.find(mark); at != std::string::npos; at = line.find(mark, at))
      line.replace(at, 3, shown);
  return line;
}

void WarnFailedChecks(const TankCheckResult& checks, std::ostream& err) {
  if (checks.Passed()) return;
  const std::string rule(60, '!');
  err << rule << "\n";
  const auto warn = [&err](const char* what, const std::vector<std::string>& lines) {
    err << fmt::format("!! 警告 WARNING: {}不满足要求 (check failed)\n", what);
    // Only the last line of a check's text is shown, under a header naming the check.
    if (!lines.empty()) err << "!!   " << ForTerminal(lines.back()) << "\n";
  };
  if (!checks.antiFloatOk) warn("抗浮验算", GetAntiFloatCheckText());
  if (!checks.bearingOk) warn("地基承载力验算", GetBearingCheckText());
  err << rule << "\n";
}

bool WarnFailingGroups(const Tank& tank, std::ostream& err) {
  const std::vector<std::string> failing = ReinDesigner::GetFailingGroups(tank);
  if (failing.empty()) return false;
  err << fmt::format("{} bar group(s) not satisfied:\n", failing.size());
  for (const std::string& note : failing) err << "  " << note << "\n";
  return true;
}

namespace {

double Underside(const Board& b) {
  // The underside lies opposite the normal: with an upward normal, origin z -5000 and lower offset
  // 400 give -5400.
  const double down = b.GetNormal().z >= 0 ? b.GetLowerOffset() : b.GetUpperOffset();
  return b.GetOrigin().z - down;
}

}  // namespace

double FoundationLevel(const Tank& tank) {
  double level = std::numeric_limits<double>::quiet_NaN();
  for (const BoardPtr& slab : tank.GetBottomSlabs())
    if (slab && !(Underside(*slab) >= level)) level = Underside(*slab);
  return level;
}

std::string GroundLevelNote(const Tank& tank, double burialDepth) {
  BoardPtr lowest, highest;
  for (const BoardPtr& slab : tank.GetBottomSlabs()) {
    if (!slab) continue;
    if (!lowest || Underside(*slab) < Underside(*lowest)) lowest = slab;
    if (!highest || Underside(*slab) > Underside(*highest)) highest = slab;
  }
  // Empty without a slab or when undersides differ by under 0.5 mm. For example, undersides -3000
  // and -2500 with burial 2.0 m put the ground at -1.000 m, 0.500 m low, and 2.500 m keeps it at
  // -0.500 m.
  if (!lowest || Underside(*highest) - Underside(*lowest) < 0.5) return {};
  const double base = Underside(*lowest) / 1000.0, other = Underside(*highest) / 1000.0;
  return fmt::format("the foundation level follows the lowest bottom slab ({}, {:.3f} m): the ground is at {:.3f} m "
                     "(burial depth {:.3f} m), {:.3f} m below where {} puts it, with less soil over and against "
                     "every wall; a burial depth of {:.3f} m keeps the ground at {:.3f} m",
                     BoardName(tank, lowest), base, base + burialDepth, burialDepth, other - base,
                     BoardName(tank, highest), burialDepth + (other - base), other + burialDepth);
}

std::string GroundMovedNote(double before, double after, double burialDepth) {
  // A non-finite level or a move under 0.5 mm gives no note. A move from -4000 to -4500 mm with
  // burial 4.0 m puts the ground at -0.500 m, and 4.500 m keeps it at 0.000 m.
  if (!std::isfinite(before) || !std::isfinite(after) || std::abs(after - before) < 0.5) return {};
  const double was = before / 1000.0, now = after / 1000.0;
  return fmt::format("the foundation level follows the lowest bottom slab: now {:.3f} m (was {:.3f} m), so the "
                     "ground is at {:.3f} m (was {:.3f} m) for every wall; a burial depth of {:.3f} m keeps the "
                     "ground at {:.3f} m",
                     now, was, now + burialDepth, was + burialDepth, burialDepth + (was - now), was + burialDepth);
}

}  // namespace tank::app
