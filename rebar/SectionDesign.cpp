// Section design of a one-metre strip: required steel and crack width.
#include "rebar/SectionDesign.h"

#include "platform/Settings.h"
#include "rebar/DetailingRules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Infinity, so any comparison against a finite crack-width limit rejects it; IsCrackWidthReal
// tells it apart from real widths through std::isfinite.
const double kUnreachableCrackWidth = std::numeric_limits<double>::infinity();

namespace {

// Width of the designed strip in mm; every area computed here is per this width.
constexpr double kStripWidth = 1000.0;
constexpr double kBarCentre = 6.0;  // from the face's cover to the centre of its bars

// Mid-span groups read the board's face values directly; support groups copy the edge into
// edgeCopy and return a reference into that copy, so the caller's edgeCopy must outlive the
// returned reference, as the local BoardEdge in each caller does.
const FaceValues& GroupValues(const Board& board, int edgeIndex, bool isSpan, bool isUpper, bool isX,
                              BoardEdge& edgeCopy) {
  if (isSpan) return board.GetFaceValues(isUpper, isX);
  edgeCopy = board.GetEdge(edgeIndex);
  return edgeCopy.GetFaceValues(isUpper);
}

// Kind codes 0, 1 and 2 name wall, bottom slab and top slab; any other code reads as a plain
// board.
const char* KindName(int kind) {
  switch (kind) {
    case 0: return "wall";
    case 1: return "bottom slab";
    case 2: return "top slab";
    default: return "board";
  }
}

}  // namespace

std::string DescribeBarGroup(const Board& board, int edgeIndex, bool isSpan, bool isUpper, bool isX) {
  std::string text = fmt::format("{} {}", KindName(board.GetKind()), board.GetNumber());
  // Edge indices are zero-based in code and one-based in the text, so edgeIndex 1 reads as edge 2.
  if (!isSpan) text += fmt::format(", edge {}", edgeIndex + 1);
  text += isUpper ? ", upper face" : ", lower face";
  // Only mid-span groups have an X or Y direction, so a support group's name carries no direction.
  if (isSpan) text += isX ? ", X bars" : ", Y bars";
  return text;
}

void GetDesignMomentAndGrade(const BoardPtr& board, int edgeIndex, bool isSpan, bool isUpper, bool isX,
                             double& moment, std::string& grade) {
  BoardEdge edge;
  const FaceValues& v = GroupValues(*board, edgeIndex, isSpan, isUpper, isX, edge);
  moment = v.basicMoment;
  grade = v.grade;
}

double GetStandardMoment(const Board& board, int edgeIndex, bool isSpan, bool isUpper, bool isX) {
  BoardEdge edge;
  return GroupValues(board, edgeIndex, isSpan, isUpper, isX, edge).standardMoment;
}

double ReadCubeStrength(const std::string& concreteGrade) {
  const std::size_t c = concreteGrade.find('C');
  if (c == std::string::npos) return 0.0;
  // Example: "C30" gives the text "30" after the C, read as 30; a grade without a C gives 0, which
  // GetStressBlockFactors turns into alpha1 1.0 and beta1 0.8 through the clamps.
  return ReadLeadingNumber(concreteGrade.substr(c + 1));
}

void GetStressBlockFactors(const std::string& concreteGrade, double& alpha1, double& beta1) {
  const double fcu = ReadCubeStrength(concreteGrade);
  // Example: C30 gives 1.04 and 0.84, clamped to 1.0 and 0.8; C60 gives 0.98 and 0.78; C80 and
  // above sit at the lower limits 0.94 and 0.74.
  alpha1 = std::clamp(1.1 - 0.002 * fcu, 0.94, 1.0);
  beta1 = std::clamp(0.9 - 0.002 * fcu, 0.74, 0.8);
}

SectionResult DesignSection(const SectionInput& in) {
  SectionResult r;
  // Every failure zeroes both areas and returns a copy of the result built so far, so no partial
  // area reaches the caller.
  auto fail = [&r](std::string why) {
    r.designable = false;
    r.problem = std::move(why);
    r.tensionArea = r.compressionArea = 0.0;
    return r;
  };
  // Defaults only; GetStressBlockFactors assigns both on every call.
  double alpha1 = 1.0, beta1 = 0.8;
  GetStressBlockFactors(in.concreteGrade, alpha1, beta1);
  // kN·m per metre to N·mm over the 1000 mm strip; only the magnitude is designed here, since the
  // caller has already used the sign to choose which cover is the tension cover.
  const double mabs = std::fabs(in.moment * 1e6);
  // Example: h 300 with tension cover 40 gives h0 = 300 − 46 = 254 mm; as2 is the same distance
  // measured for the compression bars.
  const double h0 = in.h - (in.coverTension + kBarCentre);
  const double as2 = in.coverCompression + kBarCentre;
  // Written as !(x > 0) so a NaN fails as well as zero or a negative value; these checks come
  // before any division by fc, fy, Es or h0.
  if (!(in.fc > 0.0)) return fail(fmt::format("concrete grade '{}' has no design strength", in.concreteGrade));
  if (!(in.fy > 0.0) || !(in.es > 0.0))
    return fail(fmt::format("rebar grade '{}' has no design strength", in.rebarGrade));
  if (!(h0 > 0.0)) return fail(fmt::format("effective depth h0 = {:.1f} mm is not positive", h0));

  // xib is the balanced relative depth and mu the largest moment that a section with tension steel
  // alone carries at that depth.
  const double xib = beta1 / (1.0 + in.fy / (0.0033 * in.es));
  const double mu = alpha1 * in.fc * kStripWidth * h0 * h0 * xib * (1.0 - 0.5 * xib);
  // Above mu the compression block stays at xib and compression steel carries the excess moment on
  // the lever arm h0 − as2, which therefore must be positive; the tension steel balances both the
  // block and that steel.
  if (mabs > mu) {
    if (!(h0 > as2))
      return fail(fmt::format("compression steel needed but h0 = {:.1f} mm does not exceed a's = {:.1f} mm", h0,
                              as2));
    r.compressionArea = (mabs - mu) / (in.fy * (h0 - as2));
    r.tensionArea = alpha1 * in.fc * kStripWidth * xib * h0 / in.fy + r.compressionArea;
  } else {
    const double alphaS = mabs / (alpha1 * in.fc * kStripWidth * h0 * h0);
    // Solves alphaS = xi(1 − xi/2) for xi; the max keeps the root's argument from dropping below
    // zero through rounding.
    const double xi = 1.0 - std::sqrt(std::max(0.0, 1.0 - 2.0 * alphaS));
    r.tensionArea = alpha1 * in.fc * kStripWidth * xi * h0 / in.fy;
    r.compressionArea = 0.0;
  }
  return r;
}

bool ComputeRequiredSteelArea(const ReinDesignOptions& options, const BoardPtr& board, int edgeIndex, bool isSpan,
                              bool isUpper, bool isX, double& tensionArea, double& compressionArea,
                              std::string* problem) {
  SectionInput in;
  std::string grade;
  GetDesignMomentAndGrade(board, edgeIndex, isSpan, isUpper, isX, in.moment, grade);
  in.concreteGrade = board->GetConcreteGrade();
  in.rebarGrade = grade;
  in.h = board->GetThickness();
  in.fc = GetConcreteDesignStrength(in.concreteGrade);
  in.fy = GetReinDesignStrength(grade);
  in.es = GetReinElasticModulus(grade);
  // The sign of the moment chooses the tension face, whatever face is designed.
  const bool upperInTension = in.moment * 1e6 >= 0.0;
  in.coverTension = GetConcreteCover(options, board, upperInTension);
  in.coverCompression = GetConcreteCover(options, board, !upperInTension);
  SectionResult r = DesignSection(in);
  tensionArea = r.tensionArea;
  compressionArea = r.compressionArea;
  // The message is written only when a string is given and the section failed; on success the
  // caller's string is left unchanged.
  if (!r.designable && problem) {
    *problem = DescribeBarGroup(*board, edgeIndex, isSpan, isUpper, isX) + ": " + r.problem;
  }
  return r.designable;
}

bool IsCrackWidthReal(double w) { return std::isfinite(w); }

double CrackWidthOf(const CrackInput& in) {
  // An unusable diameter, spacing or Es makes the width unreachable, so no limit can accept such a
  // bar set.
  if (in.diameter <= 0 || in.spacing <= 0 || !(in.es > 0.0)) return kUnreachableCrackWidth;
  const double mk = in.moment * 1e6;
  // The tension face follows the moment's sign, as in the steel design. Example: a cover of 15
  // clamps to 20, so c1 = 26 mm.
  const double c = std::clamp(mk >= 0.0 ? in.coverUpper : in.coverLower, 20.0, 65.0);
  const double c1 = c + kBarCentre;
  const double h0 = in.h - c1;
  if (!(h0 > 0.0)) return kUnreachableCrackWidth;
  const double d = in.diameter;
  // Steel area per metre: d 12 at spacing 150 gives 113.1 × 6.67 ≈ 754 mm².
  const double as = 0.25 * g_Pi * d * d * (1000.0 / in.spacing);
  const double sigma = std::fabs(mk) / (0.87 * h0 * as);
  const double ate = 0.5 * kStripWidth * in.h;
  if (ate < 0.01) return 0.01;
  const double rhoTe = as / ate;
  const double nu = in.diameter < 12 ? 0.7 : 1.0;
  // Bars below 12 mm are widened by 1/0.7: for example, d 10 gives deq 14.3.
  const double deq = d / nu;
  const double b = 1.9 * c1 + 0.08 * deq / rhoTe;
  const double rhoPsi = rhoTe < 0.01 ? 0.01 : rhoTe;
  // A zero stress takes psi's lower limit (the formula's limit as sigma -> 0).
  const double psi = sigma > 0.0 ? std::clamp(1.1 - 0.65 * in.ftk / (rhoPsi * sigma), 0.2, 1.0) : 0.2;
  return 2.10654 * psi * (sigma / in.es) * b;
}

namespace {

CrackInput CrackInputOf(const ReinDesignOptions& options, const BoardPtr& board, bool isSpan, bool isUpper, bool isX,
                        int edgeIndex, int d, int s) {
  CrackInput in;
  double basic = 0.0;
  std::string grade;
  // Called only for the group's rebar grade, which fixes Es; the basic moment it returns is
  // discarded, because the width uses the standard-combination moment.
  GetDesignMomentAndGrade(board, edgeIndex, isSpan, isUpper, isX, basic, grade);
  in.moment = GetStandardMoment(*board, edgeIndex, isSpan, isUpper, isX);
  in.h = board->GetThickness();
  in.coverUpper = GetConcreteCover(options, board, true);
  in.coverLower = GetConcreteCover(options, board, false);
  in.ftk = GetConcreteStandardTensileStrength(board->GetConcreteGrade());
  in.es = GetReinElasticModulus(grade);
  in.diameter = d;
  in.spacing = s;
  return in;
}

}  // namespace

bool ComputeCrackWidth(const ReinDesignOptions& options, const BoardPtr& board, bool isSpan, bool isUpper, bool isX,
                       int edgeIndex, double& w) {
  if (!isSpan) {
    w = 0.0;
    return true;
  }
  const FaceValues& v = board->GetFaceValues(isUpper, isX);
  if (v.diameter <= 0 || v.spacing <= 0) {
    w = 0.0;
    return true;
  }
  // The width is taken for the board's stored mid-span diameter and spacing of this face and
  // direction.
  const double width = CrackWidthOf(CrackInputOf(options, board, isSpan, isUpper, isX, edgeIndex, v.diameter, v.spacing));
  if (!IsCrackWidthReal(width)) return false;
  w = width;
  return true;
}

double ComputeCrackWidthFor(ProjectSettings& settings, const BoardPtr& board, bool isSpan, bool isUpper, bool isX,
                            int edgeIndex, int d, int s) {
  // The options serve only the cover lookups. The width is returned as is, so an unreachable one
  // arrives as infinity for the caller to test with IsCrackWidthReal.
  ReinDesignOptions options;
  options.SetSettings(&settings);
  return CrackWidthOf(CrackInputOf(options, board, isSpan, isUpper, isX, edgeIndex, d, s));
}
