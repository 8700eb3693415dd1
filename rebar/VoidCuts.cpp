// Bars kept out of the tank's openings (see the header).
#include "rebar/VoidCuts.h"

#include "rebar/DetailingRules.h"
#include "rebar/FaceZones.h"
#include "rebar/ReinDesigner.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <typeinfo>

namespace {

// Within this of a board's face a bar still counts as in the board.
constexpr double kFaceSlack = 1.0;
// Gaps and pieces shorter than this (mm) are no cut and no bar.
constexpr double kShortest = 1.0;

}  // namespace

std::vector<_2dPoint> NotchCorners(const Board& board, const Notch& notch) {
  std::vector<_2dPoint> corners;
  for (const _3dPoint& p : notch.GetOutline()) corners.push_back(board.WorldToLocal(p));
  if (corners.size() > 1 && (corners.front() - corners.back()).GetLength() < 1e-9) corners.pop_back();
  if (corners.size() < 3) corners.clear();
  return corners;
}

std::vector<_2dPoint> NotchVoid(const std::vector<_2dPoint>& notch, const std::vector<_2dPoint>& clear) {
  const std::size_t n = clear.size();
  if (notch.size() < 3 || n < 3) return notch;
  double area = 0.0;
  for (std::size_t i = 0; i < n; ++i) area += clear[i].x * clear[(i + 1) % n].y - clear[(i + 1) % n].x * clear[i].y;
  if (std::fabs(area) < 1e-9) return notch;
  const double turn = area > 0 ? 1.0 : -1.0;
  // Convex: every corner turns the same way.
  for (std::size_t i = 0; i < n; ++i) {
    const _2dVector e = clear[(i + 1) % n] - clear[i], f = clear[(i + 2) % n] - clear[(i + 1) % n];
    if (e.Cross(f) * turn < -1e-9) return notch;
  }
  // The notch clipped by each side of the clear part in turn.
  std::vector<_2dPoint> out = notch;
  for (std::size_t i = 0; i < n && !out.empty(); ++i) {
    const _2dPoint a = clear[i];
    const _2dVector e = clear[(i + 1) % n] - a;
    const auto side = [&](const _2dPoint& p) { return e.Cross(p - a) * turn; };
    std::vector<_2dPoint> in = std::move(out);
    out.clear();
    for (std::size_t k = 0; k < in.size(); ++k) {
      const _2dPoint& p = in[k];
      const _2dPoint& q = in[(k + 1) % in.size()];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) out.push_back(p);
      if ((sp >= 0) != (sq >= 0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
    }
  }
  if (out.size() < 3) return {};
  return out;
}

TankOpenings::TankOpenings(const Tank& tank, const ReinDesignOptions& options) : m_options(options) {
  for (const BoardPtr& board : ReinDesigner::DesignBoards(tank)) {
    for (const HolePtr& hole : board->GetHoles()) {
      if (!hole) continue;
      Opening o;
      o.board = board;
      o.upperCover = GetConcreteCover(options, board, true);
      o.lowerCover = GetConcreteCover(options, board, false);
      if (typeid(*hole) == typeid(RectangleHole)) {
        o.corners = static_cast<const RectangleHole&>(*hole).GetCorners();
        if (o.corners.size() < 3) continue;
      } else if (typeid(*hole) == typeid(CircleHole)) {
        const auto& circle = static_cast<const CircleHole&>(*hole);
        o.centre = circle.GetCenter();
        o.radius = circle.GetRadius();
        if (!(o.radius > 0)) continue;
      } else if (typeid(*hole) == typeid(Notch)) {
        o.corners = NotchVoid(NotchCorners(*board, static_cast<const Notch&>(*hole)), GetClearOutline(tank, board));
        if (o.corners.empty()) continue;
      } else {
        continue;
      }
      m_openings.push_back(std::move(o));
    }
  }
}

std::vector<TankOpenings::Gap> TankOpenings::Gaps(const _3dPoint& a, const _3dPoint& b, int diameter,
                                                  const std::string& grade) const {
  std::vector<Gap> gaps;
  for (const Opening& o : m_openings) {
    const Board& board = *o.board;
    const _3dVector n = board.GetNormal();
    const _3dPoint origin = board.GetOrigin();
    // The stretch of the segment between the board's faces.
    const double da = (a - origin).DotProduct(n), db = (b - origin).DotProduct(n);
    const double lo = -board.GetLowerOffset() - kFaceSlack, hi = board.GetUpperOffset() + kFaceSlack;
    double u0 = 0.0, u1 = 1.0;
    if (std::fabs(db - da) < 1e-9) {
      if (da < lo || da > hi) continue;
    } else {
      double s0 = (lo - da) / (db - da), s1 = (hi - da) / (db - da);
      if (s0 > s1) std::swap(s0, s1);
      u0 = std::max(u0, s0);
      u1 = std::min(u1, s1);
      if (u0 >= u1) continue;
    }
    const double mid = da + (db - da) * 0.5 * (u0 + u1);
    const double cover = mid >= 0.5 * (board.GetUpperOffset() - board.GetLowerOffset()) ? o.upperCover : o.lowerCover;
    const _2dPoint a2 = board.WorldToLocal(a), b2 = board.WorldToLocal(b);
    double t0 = 0.0, t1 = 0.0;
    bool gap = false;
    if ((b2 - a2).GetLength() * (u1 - u0) > kShortest) {
      gap = o.corners.empty() ? CircleOpeningGap(o.centre, o.radius, cover, a2, b2, t0, t1)
                              : OpeningGap(o.corners, cover, a2, b2, t0, t1);
      t0 = std::max(t0, u0);
      t1 = std::min(t1, u1);
    } else {
      // The segment crosses the board: it is in the opening where it
      // passes through it (a slab's bar under a door sunk into the slab),
      // and keeps a cover from the opening's sides there, the board's faces.
      const _2dPoint p = a2 + (b2 - a2) * (0.5 * (u0 + u1));
      gap = o.corners.empty() ? (p - o.centre).GetLength() < o.radius : InsideOrAlong(o.corners, p);
      const double widen = std::fabs(db - da) > 1e-9 ? cover / std::fabs(db - da) : 0.0;
      t0 = std::max(0.0, u0 - widen), t1 = std::min(1.0, u1 + widen);
    }
    if (!gap) continue;
    if (t1 <= t0) continue;
    gaps.push_back({t0, t1, GetBarAnchorageLength(m_options, board, diameter, grade)});
  }
  return gaps;
}

namespace {

// A stretch of a bar by its length from the bar's start, mm.
struct Stretch {
  double from = 0.0, to = 0.0;
  double anchorage = 0.0;  // what a cut there needs (the gaps)
};

// The point of the polyline nearest the line through s along u (unit), as
// the length from the polyline's start.
double NearestToLine(const std::vector<_3dPoint>& v, const std::vector<double>& at, const _3dPoint& s,
                     const _3dVector& u) {
  double best = 1e300, where = 0.0;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    const _3dVector d = v[i + 1] - v[i];
    const double len = d.GetLength();
    // Along the segment, the distance to the line squared is quadratic.
    const _3dVector w = v[i] - s;
    const _3dVector dp = d - u * d.DotProduct(u), wp = w - u * w.DotProduct(u);
    const double aa = dp.DotProduct(dp);
    double t = aa > 1e-12 ? -wp.DotProduct(dp) / aa : 0.5;
    t = std::clamp(t, 0.0, 1.0);
    const _3dVector r = wp + dp * t;
    const double dist = r.GetLength();
    if (dist < best - 1e-9) {
      best = dist;
      where = at[i] + len * t;
    }
  }
  return where;
}

// The part of the polyline between the lengths from and to from its start.
_2dPolyline Piece(const std::vector<_3dPoint>& v, const std::vector<double>& at, double from, double to) {
  auto pointAt = [&](double s) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
      if (s <= at[i + 1] || i + 2 == v.size()) {
        const double len = at[i + 1] - at[i];
        const double t = len > 0 ? std::clamp((s - at[i]) / len, 0.0, 1.0) : 0.0;
        return v[i] + (v[i + 1] - v[i]) * t;
      }
    return v.back();
  };
  _2dPolyline out;
  out.AppendVertex(pointAt(from), 0.0);
  for (std::size_t i = 1; i + 1 < v.size(); ++i)
    if (at[i] > from + 1e-6 && at[i] < to - 1e-6) out.AppendVertex(v[i], 0.0);
  out.AppendVertex(pointAt(to), 0.0);
  return out;
}

// The cut bar: its pieces, or none when it is left out; `whole` when no
// opening touches it.
std::vector<_2dPolyline> CutBar(const TankOpenings& openings, const Rein& bar, const ReinZone& zone, bool& whole) {
  whole = true;
  const _2dPolyline& line = bar.GetPolyline();
  std::vector<_3dPoint> v;
  for (int i = 0; i < line.VerNums(); ++i) v.push_back(line.GetVertexAt(i));
  if (line.IsClosed() && !v.empty()) v.push_back(v.front());
  if (v.size() < 2) return {};
  std::vector<double> at(v.size(), 0.0);
  for (std::size_t i = 1; i < v.size(); ++i) at[i] = at[i - 1] + (v[i] - v[i - 1]).GetLength();
  const double total = at.back();

  std::vector<Stretch> gaps;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    const double len = at[i + 1] - at[i];
    if (len <= 0) continue;
    for (const TankOpenings::Gap& g : openings.Gaps(v[i], v[i + 1], bar.GetDiameter(), bar.GetGrade())) {
      const double from = at[i] + std::clamp(g.t0, 0.0, 1.0) * len, to = at[i] + std::clamp(g.t1, 0.0, 1.0) * len;
      if (to - from > 1e-9) gaps.push_back({from, to, g.anchorage});
    }
  }
  // Gaps that meet or overlap are one; a cut needs the larger anchorage.
  std::sort(gaps.begin(), gaps.end(), [](const Stretch& x, const Stretch& y) { return x.from < y.from; });
  std::vector<Stretch> merged;
  for (const Stretch& g : gaps) {
    if (!merged.empty() && g.from <= merged.back().to + 1e-6) {
      merged.back().to = std::max(merged.back().to, g.to);
      merged.back().anchorage = std::max(merged.back().anchorage, g.anchorage);
    } else {
      merged.push_back(g);
    }
  }
  double cut = 0.0;
  for (const Stretch& g : merged) cut += g.to - g.from;
  if (cut < kShortest * 0.5) return {};
  whole = false;

  // The pieces between the gaps, each with the anchorage its cut ends need.
  struct Part {
    double from, to, needFrom, needTo;
  };
  std::vector<Part> parts;
  double from = 0.0, needFrom = 0.0;
  for (const Stretch& g : merged) {
    if (g.from - from > kShortest) parts.push_back({from, g.from, needFrom, g.anchorage});
    from = std::max(from, g.to);
    needFrom = g.anchorage;
  }
  if (total - from > kShortest) parts.push_back({from, total, needFrom, 0.0});

  std::vector<_2dPolyline> out;
  const _3dLine& joint = zone.GetDistributionLine();
  const _3dVector along = joint.GetEndPoint() - joint.GetStartPoint();
  const _3dVector barDir = v.back() - v.front();
  const bool hasJoint = along.GetLength() > kShortest;
  const bool alongJoint = !hasJoint || (v.size() == 2 && std::fabs(std::fabs(barDir.GetUnitVector(1e-9).DotProduct(
                                                                          along.GetUnitVector(1e-9))) - 1.0) < 1e-4);
  if (alongJoint) {
    // A bar along its joint keeps every piece long enough to be anchored.
    for (const Part& p : parts)
      if (p.to - p.from >= std::max(p.needFrom, p.needTo)) out.push_back(Piece(v, at, p.from, p.to));
    return out;
  }
  const double j = NearestToLine(v, at, joint.GetStartPoint(), along.GetUnitVector(1e-9));
  for (const Part& p : parts) {
    if (j < p.from - 0.5 || j > p.to + 0.5) continue;
    const bool startAnchored = p.from <= 0.0 || j - p.from >= p.needFrom;
    const bool endAnchored = p.to >= total || p.to - j >= p.needTo;
    if (startAnchored && endAnchored) out.push_back(Piece(v, at, p.from, p.to));
  }
  return out;
}

// Every joint object of the tank.
std::vector<BoardJointPtr> AllJoints(const Tank& tank) {
  std::vector<BoardPtr> firsts, seconds;
  std::vector<BoardJointPtr> joints;
  tank.GetJoints(firsts, seconds, joints);
  return joints;
}

}  // namespace

void CutZoneBarsAtOpenings(const TankOpenings& openings, ReinZone& zone) {
  if (openings.Empty()) return;
  std::vector<ReinPtr> bars;
  bool changed = false;
  for (const ReinPtr& bar : zone.GetReins()) {
    if (!bar) continue;
    bool whole = true;
    const std::vector<_2dPolyline> pieces = CutBar(openings, *bar, zone, whole);
    if (whole) {
      bars.push_back(bar);
      continue;
    }
    changed = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const ReinPtr piece = i == 0 ? bar : boost::make_shared<Rein>(*bar);
      piece->SetPolyline(pieces[i]);
      bars.push_back(piece);
    }
  }
  if (changed) zone.SetReins(bars);
}

void CutBarsAtOpenings(Tank& tank, const ReinDesignOptions& options) {
  const TankOpenings openings(tank, options);
  if (openings.Empty()) return;
  std::set<const ReinZone*> met;
  auto cut = [&](const ReinZonePtr& zone) {
    if (zone && met.insert(zone.get()).second) CutZoneBarsAtOpenings(openings, *zone);
  };
  for (const BoardPtr& board : ReinDesigner::DesignBoards(tank))
    for (BoardEdge& edge : board->GetEdges()) {
      for (const ReinZonePtr& zone : edge.GetUpperZones()) cut(zone);
      for (const ReinZonePtr& zone : edge.GetLowerZones()) cut(zone);
    }
  for (const BoardJointPtr& joint : AllJoints(tank)) {
    EarPtr ear;
    if (GetJointEar(joint, ear) && ear)
      for (const ReinZonePtr& zone : ear->GetZones()) cut(zone);
    if (GetJointOverhangEar(joint, ear) && ear)
      for (const ReinZonePtr& zone : ear->GetZones()) cut(zone);
  }
  for (const ReinZonePtr& zone : tank.GetSupportReins()) cut(zone);
}

namespace {

// The length of the segment a→b that lies outside the board's clear part
// (between the faces of the boards meeting it), seen in the board's plane,
// in one stretch up to b: the straight embedment of a bar end in the board it
// runs into before it bends at b.
double LengthBeyondClearPart(const Board& board, const std::vector<_2dPoint>& clear, const _3dPoint& a,
                             const _3dPoint& b) {
  if (clear.size() < 3) return 0.0;
  const _2dPoint a2 = board.WorldToLocal(a), b2 = board.WorldToLocal(b);
  const double length = (b2 - a2).GetLength();
  if (length <= 0) return 0.0;
  // The crossings split the segment; each piece is in or out by its middle.
  std::vector<double> ts = {0.0, 1.0};
  for (const double t : OutlineCrossings(clear, a2, b2))
    if (t > 0 && t < 1) ts.push_back(t);
  std::sort(ts.begin(), ts.end());
  double outside = 0.0;
  for (std::size_t i = ts.size() - 1; i > 0; --i) {
    const _2dPoint m = a2 + (b2 - a2) * (0.5 * (ts[i - 1] + ts[i]));
    if (g_VekGeometryComm.PointInPolygon2d(clear, m, 0.5) >= 0) break;
    outside += (ts[i] - ts[i - 1]) * length;
  }
  return outside;
}

// The bar's main run: its longest segment.
std::size_t MainSegment(const std::vector<_3dPoint>& v) {
  std::size_t main = 0;
  double longest = -1.0;
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    const double len = (v[i + 1] - v[i]).GetLength();
    if (len > longest) longest = len, main = i;
  }
  return main;
}

// Stops the legs at the end of the vertex list (the segments after the main
// run `main`) before the voids, and the main run's own end where it runs on
// straight beyond the board's clear part into another board; true when the
// list changed.
bool StopLastLeg(const TankOpenings& openings, const Board& board, const std::vector<_2dPoint>& clear,
                 double jointLength, int diameter, const std::string& grade, std::size_t main,
                 std::vector<_3dPoint>& v) {
  bool changed = false;
  while (v.size() >= 2 && v.size() - 2 >= main) {
    const _3dPoint a = v[v.size() - 2], b = v.back();
    const double len = (b - a).GetLength();
    if (len <= kShortest) break;
    const bool mainRun = v.size() - 2 == main;
    // The main run's end beyond the board's clear part, from `beyond` (mm
    // from a) on: its straight anchorage in another board.  Only a void met
    // there stops it; a void the run passes at its other end, beyond the
    // clear part on a's side, is that end's (the list is walked from both).
    // Without a clear part the run has no anchorage known, and keeps its end.
    const double beyond = mainRun ? len - LengthBeyondClearPart(board, clear, a, b) : 0.0;
    double t0 = 2.0;
    for (const TankOpenings::Gap& g : openings.Gaps(a, b, diameter, grade))
      if (!mainRun || g.t1 * len > beyond + kShortest) t0 = std::min(t0, std::max(0.0, g.t0));
    if (t0 * len > len - kShortest) break;  // clear, or touching the cover at its very end
    const _3dPoint stop = a + (b - a) * t0;
    if (mainRun) {
      // The main run: only its straight anchorage in another board is
      // shortened (the run inside its own board was cut at its openings as
      // it was laid), a cover before the void it meets there; at a void
      // right beyond the clear part's edge (a door of the next wall sunk
      // into a slab) that is a cover inside the edge.
      if (t0 * len > kShortest) {
        v.back() = stop;
        changed = true;
      }
      break;
    }
    changed = true;
    // The rest of the end's length the leg must give beyond the straight
    // part before the bend.
    const double straight = LengthBeyondClearPart(board, clear, v[v.size() - 3], a);
    const double need = std::max(kShortest, jointLength - straight);
    if (t0 * len >= need) {
      v.back() = stop;
      break;
    }
    // No room to bend: the bar ends at its bend.
    v.pop_back();
  }
  return changed;
}

}  // namespace

void StopFaceBarLegsAtVoids(Tank& tank, const ReinDesignOptions& options) {
  const TankOpenings openings(tank, options);
  if (openings.Empty()) return;
  for (const BoardPtr& board : ReinDesigner::DesignBoards(tank)) {
    const std::vector<_2dPoint> clear = GetClearOutline(tank, board);
    for (bool upper : {true, false})
      for (const ReinZonePtr& zone : upper ? board->GetUpperZones() : board->GetLowerZones()) {
        if (!zone) continue;
        const bool x = zone->GetDirection() == 0;
        const double jointLength = GetFaceBarLengthFromSetting(options, board, upper, x);
        for (const ReinPtr& bar : zone->GetReins()) {
          if (!bar || bar->GetPolyline().IsClosed()) continue;
          const _2dPolyline& line = bar->GetPolyline();
          std::vector<_3dPoint> v;
          for (int i = 0; i < line.VerNums(); ++i) v.push_back(line.GetVertexAt(i));
          if (v.size() < 2) continue;
          const std::size_t main = MainSegment(v);
          bool changed =
              StopLastLeg(openings, *board, clear, jointLength, bar->GetDiameter(), bar->GetGrade(), main, v);
          std::reverse(v.begin(), v.end());
          changed = StopLastLeg(openings, *board, clear, jointLength, bar->GetDiameter(), bar->GetGrade(),
                                v.size() - 2 - main, v) ||
                    changed;
          if (!changed) continue;
          std::reverse(v.begin(), v.end());
          _2dPolyline out;
          for (const _3dPoint& p : v) out.AppendVertex(p, 0.0);
          bar->SetPolyline(out);
        }
      }
  }
}
