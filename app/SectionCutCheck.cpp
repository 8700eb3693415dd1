#include "app/SectionCutCheck.h"

#include "app/ProjectFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tank::app {

namespace {

// The tolerance of the plan tests, mm.
constexpr double kTol = 1.0;

// A wall seen on the plan: its reference line runs along `along` from
// `origin`, over [from, to]; its faces lie at `upper` on the side of
// `across` (the wall's normal) and at -`lower` on the other.
struct WallFootprint {
  BoardPtr wall;
  _2dPoint origin;
  _2dVector along, across;
  double from = 0.0, to = 0.0;
  double upper = 0.0, lower = 0.0;

  double Along(const _2dPoint& p) const { return (p.x - origin.x) * along.x + (p.y - origin.y) * along.y; }
  double Across(const _2dPoint& p) const { return (p.x - origin.x) * across.x + (p.y - origin.y) * across.y; }
};

bool Footprint(const BoardPtr& wall, WallFootprint& out) {
  const _3dVector n = wall->GetNormal();
  const double len = std::hypot(n.x, n.y);
  if (!(len > 1e-9)) return false;  // not a standing wall
  std::vector<_3dPoint> outline;
  wall->GetOutline(outline);
  if (outline.empty()) return false;
  out.wall = wall;
  out.origin = _2dPoint(wall->GetOrigin().x, wall->GetOrigin().y);
  out.across = _2dVector(n.x / len, n.y / len);
  out.along = _2dVector(-out.across.y, out.across.x);
  out.from = std::numeric_limits<double>::infinity();
  out.to = -out.from;
  for (const _3dPoint& p : outline) {
    const double s = out.Along(_2dPoint(p.x, p.y));
    out.from = std::min(out.from, s);
    out.to = std::max(out.to, s);
  }
  out.upper = wall->GetUpperOffset();
  out.lower = wall->GetLowerOffset();
  return true;
}

// The cut crosses the face line at `offset` across the wall: from one side
// of it to the other, an end merely on the face not counting (a cut from
// the face into the wall, or away from it, cuts no wall across).
// A face crossed inside another wall (where two walls join) is no face of
// the concrete: the cut must cross it where it shows.
bool CrossesFace(const WallFootprint& w, const _2dPoint& a, const _2dPoint& b, double offset,
                 const std::vector<WallFootprint>& walls) {
  const double ta = w.Across(a) - offset, tb = w.Across(b) - offset;
  if (ta * tb > 0.0 || ta == tb || std::fabs(ta) <= kTol || std::fabs(tb) <= kTol) return false;
  const double t = ta / (ta - tb);
  const double s = w.Along(a) + (w.Along(b) - w.Along(a)) * t;
  if (s < w.from - kTol || s > w.to + kTol) return false;
  const _2dPoint p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
  for (const WallFootprint& other : walls) {
    if (other.wall == w.wall) continue;
    const double so = other.Along(p), to = other.Across(p);
    if (so > other.from + kTol && so < other.to - kTol && to > -other.lower + kTol && to < other.upper - kTol)
      return false;
  }
  return true;
}

std::string Mm(double v) { return fmt::format("{:.0f} mm", v); }

// The vertical plane through the cut from a to b meets a laid bar of the
// wall within the cut's length: a segment of a bar crosses the plane (or
// lies in it) at a point whose plan position lies between a and b.  A wall
// whose zones hold no bar at all (a tank not yet designed) counts as met.
bool PlaneMeetsWallBar(const BoardPtr& wall, const _2dPoint& a, const _2dPoint& b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const _2dVector dir((b.x - a.x) / length, (b.y - a.y) / length);
  const auto side = [&](const _3dPoint& p) { return dir.x * (p.y - a.y) - dir.y * (p.x - a.x); };
  const auto along = [&](double x, double y) { return ((x - a.x) * dir.x + (y - a.y) * dir.y) / length; };
  const double tol = 1e-6;
  bool any = false;
  for (const ReinZonePtr& zone : wall->GetAllZones()) {
    if (!zone) continue;
    for (const ReinPtr& bar : zone->GetReins()) {
      if (!bar) continue;
      const std::vector<_3dPoint>& v = bar->GetPolyline().GetVertices();
      for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        any = true;
        const double dp = side(v[i]), dq = side(v[i + 1]);
        if (dp * dq > 0.0) continue;
        if (std::fabs(dp - dq) <= 1e-9) {
          const double s0 = along(v[i].x, v[i].y), s1 = along(v[i + 1].x, v[i + 1].y);
          if (std::max(s0, s1) >= -tol && std::min(s0, s1) <= 1.0 + tol) return true;
          continue;
        }
        const double t = dp / (dp - dq);
        const double s = along(v[i].x + (v[i + 1].x - v[i].x) * t, v[i].y + (v[i + 1].y - v[i].y) * t);
        if (s >= -tol && s <= 1.0 + tol) return true;
      }
    }
  }
  return !any;
}

}  // namespace

std::string SectionCutProblem(const Tank& tank, const _2dPoint& a, const _2dPoint& b) {
  // Beyond the tank: the boards' box on the plan.
  double minX = std::numeric_limits<double>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
  for (const BoardPtr& board : tank.GetBoards()) {
    std::vector<_3dPoint> outline;
    board->GetOutline(outline);
    for (const _3dPoint& p : outline) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  if (minX > maxX) return "the tank has no boards";
  // The boards' outlines run on their reference planes: the walls' faces
  // and the bottom slab's overhang lie beyond them.
  double beyondAxes = 0.0, overhang = 0.0;
  for (const BoardPtr& board : tank.GetBoards()) {
    if (board->GetKind() == 0) beyondAxes = std::max({beyondAxes, board->GetUpperOffset(), board->GetLowerOffset()});
    for (int i = 0; i < static_cast<int>(board->GetEdges().size()); ++i)
      if (double length = 0.0; board->GetEdgeOverhang(i, length)) overhang = std::max(overhang, length);
  }
  minX -= beyondAxes + overhang;
  minY -= beyondAxes + overhang;
  maxX += beyondAxes + overhang;
  maxY += beyondAxes + overhang;
  double beyond = 0.0;
  for (const _2dPoint& p : {a, b}) {
    const double dx = std::max({minX - p.x, 0.0, p.x - maxX}), dy = std::max({minY - p.y, 0.0, p.y - maxY});
    beyond = std::max(beyond, std::hypot(dx, dy));
  }
  if (beyond > kMaxCutReachBeyondTank)
    return fmt::format("the cut reaches {} beyond the tank (its plan runs over x {:.0f} to {:.0f}, y {:.0f} to "
                       "{:.0f}); a section shows at most {} beyond it: end the cut nearer to the tank",
                       Mm(beyond), minX, maxX, minY, maxY, Mm(kMaxCutReachBeyondTank));

  std::vector<WallFootprint> walls;
  for (const BoardPtr& board : tank.GetBoards()) {
    WallFootprint w;
    if (board->GetKind() == 0 && Footprint(board, w)) walls.push_back(w);
  }
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const _2dVector dir((b.x - a.x) / length, (b.y - a.y) / length);
  // Along a wall: parallel to it, within its faces (or on one), over part
  // of its length.
  for (const WallFootprint& w : walls) {
    const double sine = std::fabs(dir.x * w.across.x + dir.y * w.across.y);
    if (sine * length > kTol) continue;
    const double ta = w.Across(a), tb = w.Across(b);
    const bool within = std::min(ta, tb) >= -w.lower - kTol && std::max(ta, tb) <= w.upper + kTol;
    const double sa = w.Along(a), sb = w.Along(b);
    const double overlap = std::min(std::max(sa, sb), w.to) - std::max(std::min(sa, sb), w.from);
    if (within && overlap > kTol)
      return fmt::format("the cut runs along {} (within its faces, or on one), so it cuts no wall across: cut "
                         "across the walls, or at least {} off the wall's faces",
                         BoardName(tank, w.wall), Mm(kTol));
  }
  // Across a wall: through at least one face of one wall.  Each wall cut
  // across shows its bars the plane meets, as laid: a wall whose bars the
  // plane meets nowhere along the cut would be drawn without steel.
  bool across = false;
  for (const WallFootprint& w : walls) {
    if (!CrossesFace(w, a, b, w.upper, walls) && !CrossesFace(w, a, b, -w.lower, walls)) continue;
    across = true;
    if (!PlaneMeetsWallBar(w.wall, a, b))
      return fmt::format("the cut crosses {} where its plane meets none of the wall's laid bars (past their ends, "
                         "in a corner): cut where the wall's bars run",
                         BoardName(tank, w.wall));
  }
  if (across) return {};
  const _2dPoint mid((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
  for (const WallFootprint& w : walls) {
    const double s = w.Along(mid), t = w.Across(mid);
    if (s >= w.from - kTol && s <= w.to + kTol && t >= -w.lower - kTol && t <= w.upper + kTol)
      return fmt::format("the cut crosses no wall: it lies inside {}, crossing neither of its faces; a section "
                         "cuts through a wall from one side to the other",
                         BoardName(tank, w.wall));
  }
  return "the cut crosses no wall: it lies between the walls (inside a cell, or outside the tank); a section cuts "
         "through a wall";
}

}  // namespace tank::app
