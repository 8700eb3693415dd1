// The lanes of the wall plan (see PlacementDrawing.h): each wall face's
// labels (its horizontal bars' leader labels, its dot rows' labels, the
// corner bars' labels) stand on one label line running along the face just
// beyond it: inside the cell for an inner face, between the wall and the
// dimension chains for an outer face.  The walls crossing a face's lane cut
// it into stretches (the cells an inner face runs through); the labels of
// a stretch are slid apart along it in the order of their bars, each as
// little as the order and the stretch's ends allow, a label whose place in
// the lane is taken (a dimension, a result text) going to a lane further
// out.  A leader's start slides with its label along its bar while the bar
// runs on, so that the leaders of a lane keep the order of their bars and
// do not cross.  A stretch whose labels do not fit one lane, or whose
// lane leaves a label on a dimension's line, lays its labels in lanes
// stepped out from the face (as below, but near the face only), about the
// labels of the one lanes; a label no such lane has a clear place for
// keeps the place the drawing gave it.  On a plan most of whose labels do
// not fit (a plan at 1:100, its cells too small for the labels of their faces)
// each face's labels stand in lanes stepped out from it, an outer face's
// beyond the dimension chains (the cells' labels laid before or after the
// outer walls' inner faces' labels beyond the chains, whichever leaves
// fewer without a clear place), where at least half the labels find a
// clear place so; else the plan is left to the placement pass as a whole.  The
// stepped lanes are laid in PlacementWallPlanSteps.cpp, and laid again in
// PlacementWallPlanRelay.cpp.
#include "view/PlacementWallPlanLanes.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace wallplan {
void FixedAndDimensions(const Drawing& d, const AcadViewBoard& board, CellGrid& taken, CellGrid& figures,
                        bool marked) {
  FileFixed(d, taken);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (!mv.dim) continue;
    const DimensionShape shape = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
    if (!shape.valid) continue;
    Item figure;
    figure.box = shape.text;
    figure.text = true;
    figure.height = 2.0 * mv.step;
    figures.Add(figure);
    for (const Seg* seg : shape.DrawnLines()) {
      if (!marked) {
        taken.Add(LineItem(*seg));
        continue;
      }
      Item line = LineItem(*seg, static_cast<int>(m));
      line.barrier = seg == &shape.line;
      taken.Add(line);
    }
  }
}
}  // namespace wallplan

using namespace wallplan;

bool SpreadWallPlanLanes(const Drawing& d, AcadViewBoard& board, std::vector<const Entity*>* laid, bool* oneLanes) {
  // The bars' straight pieces, where a leader starts.
  CellGrid bars = BarPieces(d);
  std::vector<FaceLabel> labels;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (mv.dim || !mv.hasOut || mv.legs.empty() || mv.boxes.empty() || mv.runs) continue;
    const std::size_t carriers = mv.lines.size() - mv.legs.size();
    if (carriers != 1) continue;
    // The label line runs along the face; the way out is across it, on
    // the side the leaders leave their bars to.
    const Seg& carrier = mv.lines.front();
    FaceLabel f;
    f.movable = static_cast<int>(m);
    if (!LaneDirection(mv, d.tol, f.direction)) continue;
    const _2dVector out = LaneOut(f.direction), p = LaneAlong(f.direction);
    double face = 0.0, anchor = 0.0;
    for (const Leg& leg : mv.legs) {
      const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
      face += Along(fixed, out);
      anchor += Along(fixed, p);
    }
    f.face = face / static_cast<double>(mv.legs.size());
    f.anchor = anchor / static_cast<double>(mv.legs.size());
    f.line = Along(carrier.a, out);
    LaneStretch(mv, carriers, p, f.lo, f.hi);
    // A single leader from a bar running along the face slides along it
    // (in stacked lanes, not where a bar runs across: a corner bar's bend,
    // bars crossing; and only as far as every bar along the face there
    // runs, one of them its own).
    if (mv.legs.size() == 1) {
      const Leg& leg = mv.legs.front();
      const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
      bool across = false;
      bars.Any(Box{fixed.x - d.tol, fixed.y - d.tol, fixed.x + d.tol, fixed.y + d.tol}, [&](const Item& bar) {
        const _2dVector b = bar.seg.b - bar.seg.a;
        const double run = b.GetLength();
        if (run <= d.tol || PointSegDistance(fixed, bar.seg.a, bar.seg.b) > d.tol) return false;
        if (std::abs(b.Dot(out)) > 0.05 * run) {
          across = true;
          return false;
        }
        const double a0 = Along(bar.seg.a, p), a1 = Along(bar.seg.b, p);
        f.sharedLo = f.single ? std::max(f.sharedLo, std::min(a0, a1)) : std::min(a0, a1);
        f.sharedHi = f.single ? std::min(f.sharedHi, std::max(a0, a1)) : std::max(a0, a1);
        if (!f.single || std::max(a0, a1) - std::min(a0, a1) > f.barHi - f.barLo) {
          f.single = true;
          f.barLo = std::min(a0, a1);
          f.barHi = std::max(a0, a1);
        }
        return false;
      });
      // A piece shorter than a step is a hook or a bend, not a bar along.
      f.crossed = across || (f.single && f.sharedHi - f.sharedLo < mv.step);
    }
    // How far its texts and bubble reach across the face from its line.
    f.below = 1e300;
    f.above = -1e300;
    for (const Item& b : mv.boxes) {
      if (b.round) {
        const double t = Along(b.centre, out) - f.line;
        f.below = std::min(f.below, t - b.radius);
        f.above = std::max(f.above, t + b.radius);
        continue;
      }
      const _2dPoint corners[4] = {{b.box.x0, b.box.y0}, {b.box.x1, b.box.y0}, {b.box.x1, b.box.y1}, {b.box.x0, b.box.y1}};
      for (int k = 0; k < 4; ++k) {
        const double t = Along(b.turned ? b.corners[k] : corners[k], out) - f.line;
        f.below = std::min(f.below, t);
        f.above = std::max(f.above, t);
      }
    }
    labels.push_back(f);
  }
  if (labels.empty()) return false;
  // A lane: the labels of one way out whose leaders start at one face (the
  // bars of a face lie within a text height of one another across it).
  std::stable_sort(labels.begin(), labels.end(), [](const FaceLabel& x, const FaceLabel& y) {
    if (x.direction != y.direction) return x.direction < y.direction;
    return x.face < y.face;
  });
  // The walls' face lines, which end a lane inside a cell.
  CellGrid walls(d.cell, d.origin);
  Box tank{1e300, 1e300, -1e300, -1e300};
  for (const Entry& en : d.entries)
    if ((en.kind & kKindMaskBoardLines) != 0)
      if (const auto l = As<_2dLine>(en.shape)) {
        const Seg seg = SegOf(*l);
        walls.Add(LineItem(seg));
        for (const _2dPoint& q : {seg.a, seg.b})
          tank = {std::min(tank.x0, q.x), std::min(tank.y0, q.y), std::max(tank.x1, q.x), std::max(tank.y1, q.y)};
      }
  // What a label in a lane must keep off: the fixed texts and bars, the
  // dimensions' lines and figures, and the labels placed before it.
  CellGrid taken(d.cell, d.origin);
  FixedAndDimensions(d, board, taken, taken, false);
  const auto clearAt = [&](const Movable& mv, const _2dVector& v, bool soft = false) {
    std::vector<Item> boxes;
    for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, v));
    Seg carrier = mv.lines.front();
    carrier.a = carrier.a + v;
    carrier.b = carrier.b + v;
    const Verdict at = Check(taken, boxes, {carrier}, {}, d.tol, LegsWanted::kNever);
    return soft ? at.hard && at.soft : at.hard;
  };
  const auto file = [&](const Movable& mv, const _2dVector& v) {
    for (const Item& b : mv.boxes) taken.Add(MovedItem(b, v));
  };
  std::vector<std::pair<int, Try>> planned;
  std::vector<Stretch> parts;  // every stretch, for a plan whose labels do not fit one lane
  std::vector<Stretch> overfull;  // the stretches whose labels do not fit one lane
  std::size_t inLanes = 0;
  std::size_t start = 0;
  while (start < labels.size()) {
    const double step = d.movables[static_cast<std::size_t>(labels[start].movable)].step;
    std::size_t end = start + 1;
    while (end < labels.size() && labels[end].direction == labels[start].direction &&
           labels[end].face - labels[end - 1].face <= 2.0 * step)
      ++end;
    std::vector<FaceLabel> face(labels.begin() + static_cast<std::ptrdiff_t>(start),
                                labels.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
    const _2dVector out = LaneOut(face.front().direction), p = LaneAlong(face.front().direction);
    // The face's label line: the farthest out of its labels' own, so that
    // no label comes nearer its bars than its own place; a lane is as deep
    // as its deepest label and a gap.
    // Labels standing further out than the first lane (a lane further
    // out, or a place the placement pass found) stay where they stand, so
    // that a second pass finds the lanes as the first left them; they
    // count in their stretch all the same.
    double nearest = 1e300;
    for (const FaceLabel& f : face) nearest = std::min(nearest, f.line);
    for (FaceLabel& f : face) {
      f.beyond = f.line > nearest + step;
      if (f.beyond) file(d.movables[static_cast<std::size_t>(f.movable)], _2dVector(0.0, 0.0));
    }
    double line = -1e300, below = 0.0, above = 0.0;
    for (const FaceLabel& f : face) {
      if (f.beyond) continue;
      line = std::max(line, std::min(f.line, nearest));
      below = std::min(below, f.below);
      above = std::max(above, f.above);
    }
    const double depth = above - below + step;
    // The walls met by the face's first lane cut it into stretches (the
    // cells an inner face runs through); each label stays in the stretch
    // its bars start in.
    std::vector<double> cuts;
    {
      const double across = line + 0.5 * (above + below);
      // Along the whole tank, wherever the labels stand now.
      double reach[2] = {1e300, -1e300};
      for (const _2dPoint& q : {_2dPoint(tank.x0, tank.y0), _2dPoint(tank.x1, tank.y0), _2dPoint(tank.x1, tank.y1),
                                _2dPoint(tank.x0, tank.y1)}) {
        reach[0] = std::min(reach[0], Along(q, p));
        reach[1] = std::max(reach[1], Along(q, p));
      }
      const _2dPoint from = _2dPoint(0.0, 0.0) + out * across + p * (reach[0] - step);
      const _2dPoint to = _2dPoint(0.0, 0.0) + out * across + p * (reach[1] + step);
      const Seg lane{from, to, 0.0};
      walls.AnyAlong(lane, [&](const Item& w) {
        const _2dVector v = w.seg.b - w.seg.a;
        const double run = v.GetLength();
        if (run <= d.tol || std::abs(v.Dot(p)) > 0.5 * run || !SegsCross(lane, w.seg, 0.0)) return false;
        // Where the wall line meets the lane, along it.
        const double a = Along(w.seg.a, out) - across, b = Along(w.seg.b, out) - across;
        const double t = a / (a - b);
        cuts.push_back(Along(w.seg.a, p) + t * (Along(w.seg.b, p) - Along(w.seg.a, p)));
        return false;
      });
      std::sort(cuts.begin(), cuts.end());
    }
    std::vector<std::vector<FaceLabel>> stretches(cuts.size() + 1);
    for (const FaceLabel& f : face) {
      const std::size_t k = static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), f.anchor) - cuts.begin());
      stretches[k].push_back(f);
    }
    for (std::size_t k = 0; k < stretches.size(); ++k) {
      std::vector<FaceLabel>& stretch = stretches[k];
      if (stretch.empty()) continue;
      // An outer face's stretch ends where the tank does.
      double ends[2] = {1e300, -1e300};
      for (const _2dPoint& q : {_2dPoint(tank.x0, tank.y0), _2dPoint(tank.x1, tank.y0), _2dPoint(tank.x1, tank.y1),
                                _2dPoint(tank.x0, tank.y1)}) {
        ends[0] = std::min(ends[0], Along(q, p));
        ends[1] = std::max(ends[1], Along(q, p));
      }
      const double lo = k > 0 ? cuts[k - 1] + step : ends[0];
      const double hi = k < cuts.size() ? cuts[k] - step : ends[1];
      parts.push_back({stretch, lo, hi, line, depth, step});
      // In the order of their bars along the face; labels from one point
      // in the order they stand.
      std::stable_sort(stretch.begin(), stretch.end(), [](const FaceLabel& x, const FaceLabel& y) {
        if (std::abs(x.anchor - y.anchor) > 1e-9) return x.anchor < y.anchor;
        return x.lo < y.lo;
      });
      // A stretch whose labels do not fit one lane beside it lays them in
      // stepped lanes (after the one lanes are laid).
      double need = 0.0;
      for (const FaceLabel& f : stretch) need += f.hi - f.lo + step;
      if (need > hi - lo) {
        overfull.push_back({stretch, lo, hi, line, depth, step});
        continue;
      }
      inLanes += stretch.size();
      std::vector<FaceLabel> lane;
      for (const FaceLabel& f : stretch)
        if (!f.beyond) lane.push_back(f);
      bool crowded = false;
      for (std::size_t i = 1; i < lane.size() && !crowded; ++i)
        crowded = lane[i - 1].hi + 2.0 * kClearanceShare * step > lane[i].lo + d.tol;
      std::vector<double> slides = crowded ? LaneSlides(lane, step) : std::vector<double>(lane.size(), 0.0);
      // Kept within the stretch: pushed in from its ends, each label clear
      // of the next.
      const std::size_t n = lane.size();
      std::vector<double> at(n);
      for (std::size_t i = 0; i < n; ++i) at[i] = lane[i].lo + slides[i];
      for (std::size_t i = 0; i < n; ++i) {
        const double floor = i == 0 ? lo : at[i - 1] + (lane[i - 1].hi - lane[i - 1].lo) + step;
        at[i] = std::max(at[i], floor);
      }
      for (std::size_t i = n; i-- > 0;) {
        const double w = lane[i].hi - lane[i].lo;
        const double ceiling = i + 1 == n ? hi - w : at[i + 1] - w - step;
        at[i] = std::min(at[i], ceiling);
      }
      // A label whose place in the lane lies on a dimension's line (its
      // extension lines run across the lane) takes its stretch to the
      // stepped lanes, where it may slide between them.
      const std::size_t before = planned.size();
      bool unclear = false;
      for (std::size_t i = 0; i < n; ++i) {
        const FaceLabel& f = lane[i];
        const double slide = std::abs(at[i] - f.lo) <= d.tol ? 0.0 : at[i] - f.lo;
        const Movable& own = d.movables[static_cast<std::size_t>(f.movable)];
        // Where its place in the lane is taken (a dimension, a result
        // text, a label of a face across), a lane further out.
        double target = line;
        for (int further = 0; further < 3; ++further) {
          const double t = line + further * depth;
          if (clearAt(own, p * slide + out * std::max(0.0, t - f.line))) {
            target = t;
            break;
          }
        }
        const double lift = target - f.line <= d.tol ? 0.0 : target - f.line;
        if (!clearAt(own, p * slide + out * lift, true)) unclear = true;
        file(own, p * slide + out * lift);
        if (slide == 0.0 && lift == 0.0) continue;
        // The leader's start slides along its bar as far as the bar runs.
        double along = 0.0;
        if (f.single) along = std::clamp(f.anchor + slide, f.barLo, f.barHi) - f.anchor;
        planned.push_back({f.movable, Try(p * slide + out * lift, _2dVector(0.0, 0.0), p * along)});
      }
      if (unclear) {
        planned.erase(planned.begin() + static_cast<std::ptrdiff_t>(before), planned.end());
        overfull.push_back({stretch, lo, hi, line, depth, step});
      }
    }
  }
  // A plan two thirds of whose faces' labels do not fit one lane beside
  // them lays them in stacked lanes instead (or, where those too cannot
  // hold them, keeps them where the drawing put them): the few in one lane
  // would only push the rest further off.
  if (3 * inLanes < labels.size()) return LayStackedLanes(d, board, parts, walls, tank, laid);
  if (oneLanes) *oneLanes = true;
  // A stretch whose labels do not fit one lane lays them in lanes stepped
  // out from its face, about the labels of the one lanes and those
  // standing in their own places.
  if (!overfull.empty()) {
    std::vector<bool> stepped(d.movables.size(), false);
    for (const Stretch& s : overfull)
      for (const FaceLabel& f : s.labels) stepped[static_cast<std::size_t>(f.movable)] = true;
    std::vector<std::pair<int, Try>> standing;
    std::vector<Try> moved(d.movables.size(), Try(_2dVector(0.0, 0.0)));
    for (const auto& [m, t] : planned) moved[static_cast<std::size_t>(m)] = t;
    for (std::size_t m = 0; m < d.movables.size(); ++m)
      if (!d.movables[m].dim && !stepped[m]) standing.push_back({static_cast<int>(m), moved[m]});
    LayStackedLanes(d, board, overfull, walls, tank, laid, &standing);
  }
  for (const auto& [m, t] : planned) {
    Movable mv = d.movables[static_cast<std::size_t>(m)];
    Apply(mv, t, board);
  }
  return true;
}

}  // namespace placement
