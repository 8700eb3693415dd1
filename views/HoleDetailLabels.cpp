// The places of an opening detail's bar labels (see HoleDetailLabels.h).
#include "views/HoleDetailLabels.h"

#include "view/DrawingRoutines.h"
#include "view/ReinLabel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

using placement::Box;
using placement::Seg;

namespace {

_2dPoint At(const _2dVector& v) { return _2dPoint(v.x, v.y); }
_2dVector Of(const _2dPoint& p) { return _2dVector(p.x, p.y); }

bool BoxMeetsDisc(const Box& b, const _2dPoint& c, double r) {
  const double dx = std::max({b.x0 - c.x, 0.0, c.x - b.x1});
  const double dy = std::max({b.y0 - c.y, 0.0, c.y - b.y1});
  return placement::ShorterThan(dx, dy, r);
}

// How far a box reaches beyond the frame, and whether below it.
double Beyond(const Box& b, const Box& frame, bool& below) {
  below = b.y0 < frame.y0;
  return std::max(0.0, frame.x0 - b.x0) + std::max(0.0, b.x1 - frame.x1) + std::max(0.0, frame.y0 - b.y0) +
         std::max(0.0, b.y1 - frame.y1);
}

// Whether RunsAlong answers false, told without its lengths: the two run
// at clearly more than the slant it lets them (its sine of 0.05, the
// squares a millionth over it), or their boxes stand further apart than
// the bar's points lying alongside the leader can: within `d` of the
// leader's line where the bar crosses it, and a slant of at most 0.05 on
// from there over the bar's length (at most the sum of its two spans),
// with a margin for the rounding.
bool ClearlyApart(const Seg& s, const Seg& bar, double d) {
  const _2dVector v = s.b - s.a, w = bar.b - bar.a;
  const double vv = v.x * v.x + v.y * v.y, ww = w.x * w.x + w.y * w.y;
  if (vv > 1e-100 && ww > 1e-100) {
    const double cross = v.x * w.y - v.y * w.x;
    if (cross * cross > 0.0025 * (1.0 + 1e-6) * vv * ww) return true;
  }
  if (!(d > 0.0)) return false;
  const auto apart = [&](double reach) {
    return !(std::min(bar.a.x, bar.b.x) <= std::max(s.a.x, s.b.x) + reach &&
             std::min(s.a.x, s.b.x) <= std::max(bar.a.x, bar.b.x) + reach &&
             std::min(bar.a.y, bar.b.y) <= std::max(s.a.y, s.b.y) + reach &&
             std::min(s.a.y, s.b.y) <= std::max(bar.a.y, bar.b.y) + reach);
  };
  // The margin for the rounding is only added where the boxes stand apart
  // without it.
  const double reach = 1.01 * d + 0.06 * (std::abs(w.x) + std::abs(w.y));
  return apart(reach) &&
         apart(reach + 1e-9 * (std::abs(s.a.x) + std::abs(s.a.y) + std::abs(s.b.x) + std::abs(s.b.y) +
                               std::abs(bar.a.x) + std::abs(bar.a.y) + std::abs(bar.b.x) + std::abs(bar.b.y)));
}

// A leader running on a bar: nearly parallel to it, nearer than `d` and
// alongside it for more than `d`.
bool RunsAlong(const Seg& s, const Seg& bar, double d) {
  const _2dVector v = s.b - s.a, w = bar.b - bar.a;
  if (ClearlyApart(s, bar, d)) return false;
  const double lv = v.GetLength(), lw = w.GetLength();
  if (lv <= 0.0 || lw <= 0.0) return false;
  const _2dVector u = v * (1.0 / lv);
  if (std::abs(u.x * w.y - u.y * w.x) / lw > 0.05) return false;
  const _2dVector n(-u.y, u.x);
  if (std::abs((bar.a - s.a).Dot(n)) > d) return false;
  const double t0 = (bar.a - s.a).Dot(u), t1 = (bar.b - s.a).Dot(u);
  const double lo = std::max(0.0, std::min(t0, t1)), hi = std::min(lv, std::max(t0, t1));
  return hi - lo > d;
}

// A label tried: its leader and the boxes of its texts.
struct Tried {
  DetailLabelPlace place;
  Box upper, lower;
  Seg first, shelf;
  double cost = 0.0;
};

// The labels placed so far.
struct Placed {
  std::vector<Box> texts;
  std::vector<Seg> leaders;
};

// What a leader crossing another label's costs: more than a label standing
// further than 8 units from its bars.
constexpr double kCrossing = 40.0;

// How far out from the group the bend may stand, in units.
constexpr double kReaches[] = {1.5, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 10.0, 12.0, 14.0, 16.0, 20.0, 25.0, 30.0};

class Placer {
 public:
  // With `centredOnly` the length text always stands centred under the bar
  // text, and a label beyond the box of the outline and the bars costs
  // more: the passes that keep labels inside the drawing's own box where
  // they can.
  Placer(const DetailObstacles& obstacles, double unit, bool centredOnly = false)
      : m_obstacles(obstacles), m_u(unit), m_height(unit * GetReinTextHeightFactor()), m_centredOnly(centredOnly) {}

  // The best place of a group's label clear of what is placed, or found =
  // false.  A place `lax` may let its leader cross another label's, at a
  // cost.
  // With `all`, every clear place is collected there instead.
  Tried Best(const DetailLabelGroup& g, const Placed& placed, bool lax, std::vector<Tried>* all = nullptr) const {
    Tried best;
    best.cost = 1e300;
    const _2dVector along = g.along.GetUnitVector(g_DefaultTolerance);
    const _2dVector across(-along.y, along.x);
    // The bars' places across the group and the stretch along it they share.
    double cMin = 1e300, cMax = -1e300, sLo = -1e300, sHi = 1e300;
    for (const Seg& b : g.bars) {
      const double c = Of(b.a).Dot(across);
      cMin = std::min(cMin, c);
      cMax = std::max(cMax, c);
      const double t0 = Of(b.a).Dot(along), t1 = Of(b.b).Dot(along);
      sLo = std::max(sLo, std::min(t0, t1));
      sHi = std::min(sHi, std::max(t0, t1));
    }
    if (g.bars.empty()) return best;
    // Where the leader may start and which way it leaves: its run over the
    // group, and what the start costs by its shape.
    struct Start {
      _2dPoint inner;
      _2dVector out;
      double run = 0.0, cost = 0.0;
    };
    std::vector<Start> starts;
    if (g.ring) {
      // On the circle every 15 degrees, out along the radius or level,
      // upright or at 45 degrees near it.
      for (int k = 0; k < 24; ++k) {
        const double a = g_Pi * k / 12.0;
        const _2dVector radial(std::cos(a), std::sin(a));
        const _2dPoint inner = g.centre + radial * g.radius;
        starts.push_back({inner, radial, 0.0, 0.0});
        for (int j = 0; j < 8; ++j) {
          const _2dVector d(std::cos(0.25 * g_Pi * j), std::sin(0.25 * g_Pi * j));
          const double dot = d.Dot(radial);
          if (dot < 0.7 || dot > 1.0 - 1e-9) continue;
          starts.push_back({inner, d, 0.0, 0.7});
        }
      }
    } else {
      const double sDrawn = Of(g.drawnStart).Dot(along);
      const int drawnSide = g.drawnOut.Dot(across) >= 0.0 ? 1 : -1;
      std::vector<double> stations{sDrawn};
      if (sLo <= sHi) {
        const double step = 1.5 * m_u;
        for (double s = sLo; s <= sHi + 1e-9; s += step) stations.push_back(s);
        stations.push_back(sHi);
      }
      stations.insert(stations.end(), g.stations.begin(), g.stations.end());
      // The leader leaves the group square to it, as the detail draws it, or
      // level, upright or at 45 degrees where that crosses the bars at 30
      // degrees or more.
      std::vector<_2dVector> ways{across * static_cast<double>(drawnSide), across * static_cast<double>(-drawnSide)};
      for (int k = 0; k < 8; ++k) {
        const _2dVector d(std::cos(0.25 * g_Pi * k), std::sin(0.25 * g_Pi * k));
        if (std::abs(d.Dot(across)) < 0.5 || std::abs(std::abs(d.Dot(across)) - 1.0) < 1e-9) continue;
        ways.push_back(d);
      }
      for (const double s : stations) {
        for (const _2dVector& out : ways) {
          const double rate = out.Dot(across);
          const int side = rate > 0.0 ? 1 : -1;
          const _2dPoint inner = At(along * s + across * (side > 0 ? cMin : cMax));
          const bool square = std::abs(std::abs(rate) - 1.0) < 1e-9;
          // The run crosses every bar of the group within the bar (a slanting
          // run from the end of the shared stretch may pass beside the
          // outer bars' ends), so that the label reaches each of them.
          const double cInner = side > 0 ? cMin : cMax;
          const bool crossesAll = std::all_of(g.bars.begin(), g.bars.end(), [&](const Seg& b) {
            const double c = Of(b.a).Dot(across);
            const double t = s + out.Dot(along) * ((c - cInner) / rate);
            const double t0 = Of(b.a).Dot(along), t1 = Of(b.b).Dot(along);
            const double eps = 0.05 * m_u;
            return t >= std::min(t0, t1) - eps && t <= std::max(t0, t1) + eps;
          });
          if (!crossesAll) continue;
          starts.push_back({inner, out, (cMax - cMin) / std::abs(rate),
                            0.1 * std::abs(s - sDrawn) / m_u + (side != drawnSide ? 0.3 : 0.0) + (square ? 0.0 : 0.7)});
        }
      }
    }
    std::vector<std::pair<long, std::pair<Box, Box>>> boxes;
    std::vector<double> upperDistances(g.bars.size());
    for (const Start& st : starts) {
      const _2dPoint outer = st.inner + st.out * st.run;
      const Ways shelves = Shelves(st.out);
      for (const double reach : kReaches) {
        const _2dPoint bend = outer + st.out * (reach * m_u);
        for (const _2dVector& shelf : shelves) {
          // The two places of one shelf differ in the length text only.
          Shared shared;
          shared.upperDistances = &upperDistances;
          for (const bool atBend : {true, false}) {
            if (atBend && m_centredOnly) continue;
            // What the place costs by its leader's shape; a place that cannot
            // beat the best found is not looked at.
            double base = st.cost;
            if (std::abs(shelf.Dot(st.out) - 1.0) >= 1e-9) base += 0.5;
            if (std::abs(shelf.x) < 0.5) base += 1.0;  // texts read upwards
            if (!all && base >= best.cost - 1e-9) continue;
            Tried t;
            t.place.found = true;
            t.place.start = st.inner;
            t.place.bend = bend;
            t.place.run = st.run;
            t.place.shelf = shelf;
            t.place.lengthAtBend = atBend;
            t.first = Seg{st.inner, bend, 0.0};
            t.shelf = Seg{bend, bend + shelf * g.width, 0.0};
            // The texts' boxes for the level line's way, made once and
            // moved to the bend.
            const long key =
                (std::lround(shelf.x * 1e6) * 4000003L + std::lround(shelf.y * 1e6)) * 2 + (atBend ? 1 : 0);
            auto cached = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b.first == key; });
            if (cached == boxes.end()) {
              Tried at;
              at.shelf = Seg{_2dPoint(0.0, 0.0), At(shelf * g.width), 0.0};
              Boxes(g, at, atBend ? m_u : 0.0);
              boxes.emplace_back(key, std::make_pair(at.upper, at.lower));
              cached = boxes.end() - 1;
            }
            t.upper = cached->second.first.Moved(Of(bend));
            t.lower = cached->second.second.Moved(Of(bend));
            double cost = 0.0;
            if (!Clear(g, t, placed, lax, shared, cost, t.place.holder)) continue;
            cost += base;
            if (all) {
              t.cost = cost;
              all->push_back(t);
            } else if (cost < best.cost - 1e-9) {
              t.cost = cost;
              best = t;
            }
          }
        }
      }
    }
    if (best.cost >= 1e300) best.place.found = false;
    return best;
  }

 // Whether two labels stand clear of each other as Clear requires of a
  // label against those placed before it; a crossing of their leaders adds
  // to `cost`.
  bool Apart(const Tried& a, const Tried& b, double& cost) const {
    const double clearance = m_height / 3.0 + 0.15 * m_u;
    const double tol = 0.1 * m_u;
    for (const Tried* x : {&a, &b}) {
      const Tried* y = x == &a ? &b : &a;
      for (const Box* text : {&x->upper, &x->lower}) {
        const Box grown = text->Grown(clearance);
        if (placement::BoxesMeet(grown, y->upper, 0.0) || placement::BoxesMeet(grown, y->lower, 0.0)) return false;
        const Box near = text->Grown(tol);
        if (placement::SegMeetsBox(y->first, near, 0.0) || placement::SegMeetsBox(y->shelf, near, 0.0)) return false;
      }
    }
    for (const Seg* p : {&a.first, &a.shelf})
      for (const Seg* q : {&b.first, &b.shelf}) {
        if (RunsAlong(*p, *q, 1.2 * m_u) && RunsAlong(*q, *p, 1.2 * m_u)) return false;
        if (placement::SegsCross(*p, *q, 0.25 * m_u)) cost += kCrossing;
      }
    return true;
  }

 private:
  // The ways a level line may leave the bend: on along the leader where it
  // runs square to the sheet, or level or upright away from the bars.
  // At most five ways, kept in place.
  struct Ways {
    _2dVector way[5];
    int count = 0;
    void Add(const _2dVector& d) { way[count++] = d; }
    const _2dVector* begin() const { return way; }
    const _2dVector* end() const { return way + count; }
  };
  static Ways Shelves(const _2dVector& out) {
    Ways shelves;
    const bool square = std::abs(out.x) < 1e-9 || std::abs(out.y) < 1e-9;
    if (square) shelves.Add(out);
    for (const _2dVector& d : {_2dVector(1, 0), _2dVector(-1, 0), _2dVector(0, 1), _2dVector(0, -1)}) {
      const double dot = d.Dot(out);
      if (dot < -1e-9 || dot > 1.0 - 1e-9) continue;
      shelves.Add(d);
    }
    return shelves;
  }

  // The boxes of the texts as DrawLeaderLabel sets them.
  // With a unit, the length text starts at the bend (LengthTextOffset).
  static void Boxes(const DetailLabelGroup& g, Tried& t, double unit) {
    const _2dPoint a = t.shelf.a, b = t.shelf.b;
    const _2dLine reading = PointLess(1e-4)(a, b) ? _2dLine(a, b) : _2dLine(b, a);
    boost::shared_ptr<Ordinal> unused;
    boost::shared_ptr<_Text> upper, lower;
    DrawReinMark(reading, false, 0, g.upper, false, true, unused, upper);
    DrawReinMark(reading, true, 0, g.lower, false, true, unused, lower);
    t.upper = placement::CadTextBox(*upper);
    t.lower = placement::CadTextBox(*lower);
    if (unit > 0.0) t.lower = t.lower.Moved(LengthTextOffset(t.lower, t.shelf.a, t.shelf.b - t.shelf.a, unit));
  }

  // What the places of one shelf (the length text at the bend or centred)
  // share: the bar text, the leader and the level line, whether they stand
  // clear and what they cost.
  struct Shared {
    bool known = false, free = false;
    double upperCost = 0.0;                        // the bar text's costs, added from nought
    std::vector<double>* upperDistances = nullptr;  // the bar text's from each bar of the group
    int crossings = 0, shelfOverBars = 0, beyondOverBars = 0;
  };

  // Whether the label stands clear, and what it costs.  Everything that
  // rules the place out is looked at first, so that a place ruled out
  // costs no distance measured; the costs are then added up in one order,
  // the same whatever is ruled out and whatever is shared.
  bool Clear(const DetailLabelGroup& g, const Tried& t, const Placed& placed, bool lax, Shared& shared, double& cost,
             int& holder) const {
    if (!shared.known) Share(g, t, placed, lax, shared);
    if (!shared.free || !TextFree(t.lower, t, placed)) return false;
    cost = shared.upperCost;
    TextCost(t.lower, cost);
    // The label hangs on the bar nearest its texts (the farther of the two):
    // a bar the bar text stands no nearer than the nearest so far is passed.
    double farthest = 0.0;
    for (std::size_t i = 0; i < g.bars.size(); ++i) {
      const double upper = (*shared.upperDistances)[i];
      if (i > 0 && !(upper < farthest - 1e-9)) continue;
      const double d = std::max(upper, placement::SegBoxDistance(t.lower, g.bars[i]));
      if (i == 0 || d < farthest - 1e-9) {
        farthest = d;
        holder = static_cast<int>(i);
      }
    }
    cost += farthest / m_u;
    if (farthest > 8.0 * m_u) cost += 20.0;
    if (farthest > 15.0 * m_u) cost += 100.0;
    // The leader and the level line crossing other leaders (a lax place
    // only), the level line crossing bars, and the leader beyond the group
    // crossing other bars.
    for (int k = 0; k < shared.crossings; ++k) cost += kCrossing;
    for (int k = 0; k < shared.shelfOverBars; ++k) cost += 1.0;
    for (int k = 0; k < shared.beyondOverBars; ++k) cost += 0.5;
    return true;
  }

  // Fills in what the places of one shelf share.
  void Share(const DetailLabelGroup& g, const Tried& t, const Placed& placed, bool lax, Shared& shared) const {
    shared.known = true;
    shared.free = TextFree(t.upper, t, placed) && LeaderFree(g, t, placed, lax);
    if (!shared.free) return;
    shared.upperCost = 0.0;
    TextCost(t.upper, shared.upperCost);
    for (std::size_t i = 0; i < g.bars.size(); ++i)
      (*shared.upperDistances)[i] = placement::SegBoxDistance(t.upper, g.bars[i]);
    for (const Seg* own : {&t.first, &t.shelf}) {
      if (lax)
        for (const Seg& l : placed.leaders)
          if (placement::SegsCross(*own, l, 0.05 * m_u)) ++shared.crossings;
    }
    for (const Seg& bar : m_obstacles.bars)
      if (placement::SegsCross(t.shelf, bar, 0.05 * m_u)) ++shared.shelfOverBars;
    const _2dVector out = (t.first.b - t.first.a).GetUnitVector(g_DefaultTolerance);
    const Seg beyond{t.first.a + out * t.place.run, t.first.b, 0.0};
    for (const Seg& bar : m_obstacles.bars)
      if (placement::SegsCross(beyond, bar, 0.05 * m_u)) ++shared.beyondOverBars;
  }

  // What a text costs: the thin lines under it, and how far it reaches
  // beyond the outline and the bars.
  void TextCost(const Box& text, double& cost) const {
    for (const Seg& l : m_obstacles.lines)
      if (placement::SegMeetsBox(l, text, 0.0)) cost += 4.0;
    bool below = false;
    const double beyond = Beyond(text, m_obstacles.frame, below);
    if (beyond > 0.0)
      cost += m_centredOnly ? 3.0 + (below ? 6.0 : 2.0) * beyond / m_u : 1.0 + (below ? 1.0 : 0.5) * beyond / m_u;
  }

  // Whether the text stands clear of the bars, the openings and the labels
  // placed, and its own leader does not run into it.
  bool TextFree(const Box& text, const Tried& t, const Placed& placed) const {
    const double clearance = m_height / 3.0 + 0.15 * m_u;
    const double tol = 0.1 * m_u;
    const Box grown = text.Grown(clearance);
    for (const Seg& bar : m_obstacles.bars)
      if (placement::SegMeetsBox(bar, grown, 0.0)) return false;
    for (const Box& o : m_obstacles.openings)
      if (placement::BoxesMeet(grown, o, 0.0)) return false;
    for (const auto& [c, r] : m_obstacles.discs)
      if (BoxMeetsDisc(grown, c, r)) return false;
    for (const Box& other : placed.texts)
      if (placement::BoxesMeet(grown, other, 0.0)) return false;
    const Box near = text.Grown(tol);
    for (const Seg& l : placed.leaders)
      if (placement::SegMeetsBox(l, near, 0.0)) return false;
    // Its own leader reaches the level line, not the texts.
    return !placement::SegMeetsBox(t.first, text.Grown(-2.0 * tol), 0.0);
  }

  // Whether the leader and the level line cross no other label's text,
  // run along no bar or leader, keep off the openings and (unless `lax`)
  // cross no other leader.
  bool LeaderFree(const DetailLabelGroup& g, const Tried& t, const Placed& placed, bool lax) const {
    const double tol = 0.1 * m_u;
    for (const Seg* own : {&t.first, &t.shelf}) {
      for (const Box& other : placed.texts)
        if (placement::SegMeetsBox(*own, other.Grown(tol), 0.0)) return false;
      for (const Seg& l : placed.leaders) {
        if (RunsAlong(*own, l, 1.2 * m_u)) return false;
        if (!lax && placement::SegsCross(*own, l, 0.05 * m_u)) return false;
      }
      for (const Box& o : m_obstacles.openings)
        if (placement::SegMeetsBox(*own, o, tol)) return false;
      for (const auto& [c, r] : m_obstacles.discs) {
        const _2dVector e = placement::PointSegOffset(c, own->a, own->b);
        if (placement::ShorterThan(e.x, e.y, r - tol)) return false;
      }
      const double passBy = g.passBy > 0.0 ? g.passBy : 1.2 * m_u;
      for (const Seg& bar : m_obstacles.bars)
        if (RunsAlong(*own, bar, passBy)) return false;
    }
    return true;
  }

  const DetailObstacles& m_obstacles;
  double m_u, m_height;
  bool m_centredOnly = false;
};

}  // namespace

_2dVector LengthTextOffset(const Box& lower, const _2dPoint& bend, const _2dVector& shelf, double unit) {
  const double gap = 0.3 * unit;
  if (std::abs(shelf.x) >= std::abs(shelf.y))
    return _2dVector(shelf.x > 0.0 ? bend.x + gap - lower.x0 : bend.x - gap - lower.x1, 0.0);
  return _2dVector(0.0, shelf.y > 0.0 ? bend.y + gap - lower.y0 : bend.y - gap - lower.y1);
}

std::vector<DetailLabelPlace> PlaceDetailLabels(const std::vector<DetailLabelGroup>& groups,
                                                const DetailObstacles& obstacles, double unit) {
  const Placer placer(obstacles, unit);
  // The groups taken longest bars first, shortest first and as drawn; the
  // order that places more labels, then at less cost, is kept.  A label
  // with no clear place takes one whose leader crosses another's.
  const auto length = [&](std::size_t i) {
    const auto& bars = groups[i].bars;
    return bars.empty() ? 0.0 : (bars.front().b - bars.front().a).GetLength();
  };
  std::vector<std::size_t> order(groups.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return length(x) > length(y); });
  std::vector<DetailLabelPlace> best;
  int bestMissing = 0;
  double bestCost = 0.0;
  // Each order once with the length text at the bend or centred, once
  // centred only.
  const Placer centred(obstacles, unit, true);
  for (int pass = 0; pass < 6; ++pass) {
    const Placer& passPlacer = pass < 3 ? placer : centred;
    if (pass % 3 == 0 && pass > 0)
      std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return length(x) > length(y); });
    if (pass % 3 == 1) std::reverse(order.begin(), order.end());
    if (pass % 3 == 2) std::iota(order.begin(), order.end(), 0);
    std::vector<DetailLabelPlace> places(groups.size());
    Placed placed;
    int missing = 0;
    double cost = 0.0;
    for (const std::size_t i : order) {
      Tried t = passPlacer.Best(groups[i], placed, false);
      if (!t.place.found) t = passPlacer.Best(groups[i], placed, true);
      places[i] = t.place;
      if (!t.place.found) {
        ++missing;
        continue;
      }
      cost += t.cost;
      placed.texts.push_back(t.upper);
      placed.texts.push_back(t.lower);
      placed.leaders.push_back(t.first);
      placed.leaders.push_back(t.shelf);
    }
    if (pass == 0 || missing < bestMissing || (missing == bestMissing && cost < bestCost - 1e-9)) {
      best = places;
      bestMissing = missing;
      bestCost = cost;
    }
  }

  // Then the labels taken together: each group's clear places, cheapest
  // first and a few of each spot, searched for the set of one place per
  // group that stands clear in pairs at the least cost (a crossing of two
  // leaders costs as the greedy passes count it, a label left without a
  // place more than any place).  Kept where it beats the passes.
  constexpr std::size_t kKept = 40;
  constexpr double kMissing = 1000.0;
  constexpr long kSteps = 1000000;  // pairs of places looked at, at most
  // The places searched with the length text at the bend or centred, then
  // centred only, each search kept where it beats what is found before.
  double searchBest = bestCost + kMissing * bestMissing + 1e-6;
  for (const Placer* searcher : {&placer, &centred}) {
    std::vector<std::vector<Tried>> options(groups.size());
    const Placed none;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      std::vector<Tried> all;
      searcher->Best(groups[i], none, false, &all);
      std::stable_sort(all.begin(), all.end(), [](const Tried& a, const Tried& b) { return a.cost < b.cost - 1e-9; });
      for (const Tried& t : all) {
        if (options[i].size() >= kKept) break;
        const bool again = std::any_of(options[i].begin(), options[i].end(), [&](const Tried& o) {
          return std::abs(o.upper.x0 - t.upper.x0) < 0.5 * unit && std::abs(o.upper.y0 - t.upper.y0) < 0.5 * unit &&
                 std::abs(o.lower.x0 - t.lower.x0) < 0.5 * unit && std::abs(o.lower.y0 - t.lower.y0) < 0.5 * unit;
        });
        if (!again) options[i].push_back(t);
      }
    }
    std::vector<std::size_t> turn(groups.size());
    std::iota(turn.begin(), turn.end(), 0);
    std::stable_sort(turn.begin(), turn.end(),
                     [&](std::size_t x, std::size_t y) { return options[x].size() < options[y].size(); });
    // The least each group still to come adds.
    std::vector<double> rest(groups.size() + 1, 0.0);
    for (std::size_t k = groups.size(); k-- > 0;)
      rest[k] = rest[k + 1] + (options[turn[k]].empty() ? kMissing : options[turn[k]].front().cost);
    std::vector<int> chosen(groups.size(), -1), found;
    long steps = 0;
    const std::function<void(std::size_t, double)> search = [&](std::size_t k, double cost) {
      if (cost + rest[k] >= searchBest - 1e-9 || steps > kSteps) return;
      if (k == groups.size()) {
        searchBest = cost;
        found = chosen;
        return;
      }
      const std::size_t i = turn[k];
      for (std::size_t c = 0; c < options[i].size(); ++c) {
        const Tried& t = options[i][c];
        if (cost + t.cost + rest[k + 1] >= searchBest - 1e-9) break;  // dearer from here on
        steps += static_cast<long>(k) + 1;
        double extra = 0.0;
        bool apart = true;
        for (std::size_t j = 0; j < k && apart; ++j) {
          const int other = chosen[turn[j]];
          if (other >= 0) apart = searcher->Apart(t, options[turn[j]][static_cast<std::size_t>(other)], extra);
        }
        if (!apart) continue;
        chosen[i] = static_cast<int>(c);
        search(k + 1, cost + t.cost + extra);
        chosen[i] = -1;
      }
      search(k + 1, cost + kMissing);
    };
    search(0, 0.0);
    if (!found.empty())
      for (std::size_t i = 0; i < groups.size(); ++i) {
        best[i] = found[i] >= 0 ? options[i][static_cast<std::size_t>(found[i])].place : DetailLabelPlace{};
      }
  }
  return best;
}
