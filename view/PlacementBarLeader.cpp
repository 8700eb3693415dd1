// Labels beside their bars (a slab plan's bubble and text side by side)
// that find no clear place along their own bar: the nearest clear place
// around the bar, within a reach a reader still matches to it, tied to the
// bar by a short straight leader from the bar to the label's nearer edge.
// The leader crosses no text, bubble, title, dimension line or other
// leader; where the label stands right by its bar it needs none.
#include "view/PlacementDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace placement {

namespace {

// How far along its bar, in paper millimetres past the label's own length,
// a label looks for a place beside the bar.
constexpr double kAlongTheBar = 60.0;

_2dPoint NearestOnSeg(const _2dPoint& p, const Seg& s) {
  const _2dVector d = s.b - s.a;
  const double len2 = d.x * d.x + d.y * d.y;
  const double t = len2 > 0.0 ? std::clamp(((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / len2, 0.0, 1.0) : 0.0;
  return {s.a.x + t * d.x, s.a.y + t * d.y};
}

_2dPoint NearestInBox(const Box& b, const _2dPoint& p) {
  return {std::clamp(p.x, b.x0, b.x1), std::clamp(p.y, b.y0, b.y1)};
}

// The box grown by `gap` either way along its longer side (a text's line
// of reading; a bubble's, level).
Box AlongReading(const Box& b, double gap) {
  return b.x1 - b.x0 >= b.y1 - b.y0 ? Box{b.x0 - gap, b.y0, b.x1 + gap, b.y1} : Box{b.x0, b.y0 - gap, b.x1, b.y1 + gap};
}

// No text, bubble or leader under the label's boxes; with `clearOfLines`
// no line at all; nothing it is to keep off (`keepOff`).  What lay under a
// box is noted in `blockers`, and looked at first.
bool BoxesClear(CellGrid& grid, const std::vector<Item>& boxes, double tol, bool clearOfLines, Blockers& blockers,
                const KeepOff& keepOff = {}) {
  const auto marked = [](const std::vector<bool>* of, int group) {
    return of && group >= 0 && static_cast<std::size_t>(group) < of->size() && (*of)[static_cast<std::size_t>(group)];
  };
  const auto under = [&](const Item& it, const Item& b) {
    if (!it.line) {
      if (ShapesMeet(it, b, PairTolerance(it, b, tol))) return true;
      // A figure and a label in one line, the one along the other's line
      // of reading, stand a figure's height apart.
      if (!it.text || !marked(keepOff.figureApart, it.group)) return false;
      return BoxesMeet(AlongReading(it.box, it.height), b.box, 0.0) || BoxesMeet(AlongReading(b.box, it.height), it.box, 0.0);
    }
    if (b.round && !it.leader && marked(keepOff.bubbleOff, it.group) &&
        PointSegDistance(b.centre, it.seg.a, it.seg.b) < b.radius + tol)
      return true;
    if (!it.leader && !clearOfLines) return false;
    return SegMeetsBox(it.seg, b.box, tol);
  };
  if (blockers.Met(grid, boxes, under)) return false;
  for (const Item& b : boxes) {
    // A figure kept apart is looked for as far as a few text heights.
    const double around = keepOff.figureApart ? 3.0 * b.height : kClearanceShare * b.height;
    const bool met = grid.Any(b.box.Grown(around), [&](const Item& it) {
      if (!under(it, b)) return false;
      blockers.Note(grid.IdOf(it));
      return true;
    });
    if (met) return false;
  }
  return true;
}

// The leader runs over no text or bubble and crosses no title or other
// leader, nor (unless `acrossDimensions`) a dimension line; bars it may
// cross.
bool LeaderClear(CellGrid& grid, const Seg& leader, double tol, bool acrossDimensions) {
  return !grid.AnyAlong(leader, [&](const Item& it) {
    if (!it.line) return it.text && SegMeetsBox(leader, it.box, tol);
    if (it.barrier && it.group >= 0 && acrossDimensions) return false;
    return (it.barrier || it.leader) && SegsCross(leader, it.seg, tol);
  });
}

// The whole steps by which a label's box, moved, meets the zone: from the
// step that brings its far side to the zone's near edge to the one that
// brings its near side to the far edge, a step spare either way.
std::array<int, 4> StepsOver(const Box& zone, const Box& all, double step) {
  return {static_cast<int>(std::floor((zone.x0 - all.x1) / step)) - 1,
          static_cast<int>(std::ceil((zone.x1 - all.x0) / step)) + 1,
          static_cast<int>(std::floor((zone.y0 - all.y1) / step)) - 1,
          static_cast<int>(std::ceil((zone.y1 - all.y0) / step)) + 1};
}

}  // namespace

double BesideGap(const Movable& mv, const _2dVector& v) {
  return mv.boxes.empty() ? 0.0 : SegBoxDistance(BoundsOf(mv.boxes).Moved(v), mv.besidePart);
}

bool LedBesidePlace(CellGrid& grid, const Movable& mv, double tol, double unit, double reach, bool clearOfLines,
                    _2dVector& place, Seg& leader, const KeepOff& keepOff) {
  if (!mv.beside || mv.boxes.empty() || !(mv.step > 0.0)) return false;
  const Seg& part = mv.besidePart;
  const Box all = BoundsOf(mv.boxes);
  const double step = mv.step;
  // The places within reach of the bar whose boxes lie clear, the nearest
  // the bar first, then the nearest to where the label stood; whole steps,
  // so that a label placed once finds its place again.  They reach along
  // the bar, past either end, wherever the label stood along it, but no
  // further than a few label lengths either way of the bar's point nearest
  // the label: the search stays as long for a bar across a large slab as
  // for a short one.
  const Box bar = part.Bounds().Grown(reach);
  const _2dPoint foot = NearestOnSeg(all.Centre(), part);
  const double halfW = 0.5 * (all.x1 - all.x0) + reach + kAlongTheBar * unit;
  const double halfH = 0.5 * (all.y1 - all.y0) + reach + kAlongTheBar * unit;
  const Box near{foot.x - halfW, foot.y - halfH, foot.x + halfW, foot.y + halfH};
  const Box zone{std::max(bar.x0, near.x0), std::max(bar.y0, near.y0), std::min(bar.x1, near.x1),
                 std::min(bar.y1, near.y1)};
  const auto [ix0, ix1, iy0, iy1] = StepsOver(zone, all, step);
  struct Place {
    double cost;
    int ix, iy;
  };
  std::vector<Place> places;
  // A place whose box stands off the bar's bounds by more than the reach
  // either way stands off the bar further still: passed over unmeasured
  // (with a margin for the rounding of the measure).  Nothing is filed
  // meanwhile: each place is asked once whether it lies clear, and only
  // one that does is measured.
  const Box bounds = part.Bounds();
  const double beyond = reach * (1.0 + 1e-9) + 1e-9;
  std::vector<Item> boxes;
  Blockers blockers;
  for (int ix = ix0; ix <= ix1; ++ix) {
    const double x0 = all.x0 + ix * step, x1 = all.x1 + ix * step;
    if (std::max(bounds.x0 - x1, x0 - bounds.x1) > beyond) continue;
    for (int iy = iy0; iy <= iy1; ++iy) {
      const _2dVector v(ix * step, iy * step);
      if (std::max(bounds.y0 - (all.y1 + v.y), (all.y0 + v.y) - bounds.y1) > beyond) continue;
      boxes.clear();
      for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, v));
      if (!BoxesClear(grid, boxes, tol, clearOfLines, blockers, keepOff)) continue;
      const double gap = SegBoxDistance(all.Moved(v), part);
      if (gap > reach) continue;
      places.push_back({std::round(gap / step) + 0.5 * std::hypot(ix, iy), ix, iy});
    }
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return a.cost != b.cost ? a.cost < b.cost : (a.ix != b.ix ? a.ix < b.ix : a.iy < b.iy);
  });
  // A label whose nearer edge stands within this of its bar reads as
  // standing by it, without a leader.
  const double byTheBar = 2.0 * unit;
  for (const Place& p : places) {
    const _2dVector v(p.ix * step, p.iy * step);
    boxes.clear();
    for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, v));
    const Box moved = all.Moved(v);
    const _2dPoint from = NearestOnSeg(moved.Centre(), part);
    Seg led{from, NearestInBox(moved, from), 0.0};
    if ((led.b - led.a).GetLength() <= byTheBar) {
      // By its bar without a leader only where it lies on no line: there
      // it keeps its place when the drawing is placed again.
      Blockers lines;
      if (!clearOfLines && !BoxesClear(grid, boxes, tol, true, lines)) continue;
      place = v;
      leader = {from, from, 0.0};
      return true;
    }
    // The leader from the bar's point nearest the label; where that one
    // crosses something, from the middle of the bar's straight part, its
    // quarters or its ends.
    bool found = LeaderClear(grid, led, tol, !clearOfLines);
    for (const double t : {0.5, 0.25, 0.75, 0.0, 1.0}) {
      if (found) break;
      const _2dPoint start(part.a.x + t * (part.b.x - part.a.x), part.a.y + t * (part.b.y - part.a.y));
      led = {start, NearestInBox(moved, start), 0.0};
      found = (led.b - led.a).GetLength() > byTheBar && LeaderClear(grid, led, tol, !clearOfLines);
    }
    if (!found) continue;
    place = v;
    leader = led;
    return true;
  }
  return false;
}

std::vector<std::vector<int>> BesideBlockers(CellGrid& grid, const Movable& mv, double tol, double reach,
                                             const std::vector<bool>& mayGiveWay, std::size_t most) {
  std::vector<std::vector<int>> sets;
  if (!mv.beside || mv.boxes.empty() || !(mv.step > 0.0)) return sets;
  const Seg& part = mv.besidePart;
  const Box all = BoundsOf(mv.boxes);
  const double step = mv.step;
  const Box bounds = part.Bounds();
  const Box zone = bounds.Grown(reach);
  const auto [ix0, ix1, iy0, iy1] = StepsOver(zone, all, step);
  struct Place {
    double cost;
    int ix, iy;
    std::vector<int> groups;
  };
  std::vector<Place> places;
  const double beyond = reach * (1.0 + 1e-9) + 1e-9;
  for (int ix = ix0; ix <= ix1; ++ix) {
    const double x0 = all.x0 + ix * step, x1 = all.x1 + ix * step;
    if (std::max(bounds.x0 - x1, x0 - bounds.x1) > beyond) continue;
    for (int iy = iy0; iy <= iy1; ++iy) {
      const _2dVector v(ix * step, iy * step);
      if (std::max(bounds.y0 - (all.y1 + v.y), (all.y0 + v.y) - bounds.y1) > beyond) continue;
      const double gap = SegBoxDistance(all.Moved(v), part);
      if (gap > reach) continue;
      // What lies under the boxes there: only labels that may give way.
      std::vector<int> groups;
      bool fixed = false;
      for (const Item& b0 : mv.boxes) {
        const Item b = MovedItem(b0, v);
        grid.Any(b.box.Grown(kClearanceShare * b.height), [&](const Item& it) {
          if (it.line ? !(it.leader && SegMeetsBox(it.seg, b.box, tol)) : !ShapesMeet(it, b, PairTolerance(it, b, tol)))
            return false;
          if (it.group < 0 || static_cast<std::size_t>(it.group) >= mayGiveWay.size() ||
              !mayGiveWay[static_cast<std::size_t>(it.group)]) {
            fixed = true;
            return true;
          }
          if (std::find(groups.begin(), groups.end(), it.group) == groups.end()) groups.push_back(it.group);
          return false;
        });
        if (fixed) break;
      }
      if (fixed || groups.empty()) continue;
      std::sort(groups.begin(), groups.end());
      places.push_back({std::round(gap / step) + 0.5 * std::hypot(ix, iy), ix, iy, std::move(groups)});
    }
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
    return a.cost != b.cost ? a.cost < b.cost : (a.ix != b.ix ? a.ix < b.ix : a.iy < b.iy);
  });
  for (const Place& p : places) {
    if (sets.size() >= most) break;
    if (std::find(sets.begin(), sets.end(), p.groups) == sets.end()) sets.push_back(p.groups);
  }
  return sets;
}

}  // namespace placement
