// The lanes of the text placement pass (see PlacementDrawing.h): the
// labels hung on a leader from a bar (a wall's face bars and dot rows on
// the wall plan, the bars of a section or a detail) stand side by side in
// a lane beside the face their bars lie at, each on its label line running
// along the face.  Labels drawn on one another in a lane are slid apart
// along it, in the order of their bars along the face, each as little as
// the order allows; a leader then runs from its bar to its label line with
// one bend, and two leaders of one lane never cross, their ends on the bars
// and on the label lines lying in the same order.  What the lane leaves
// lying on another item the pass then places as any label.
#include "view/PlacementDrawing.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {

// A label of a lane: its item, where its leader starts on the bar and the
// stretch of the lane it takes (along the lane's direction).
struct LaneLabel {
  int movable = -1;
  double anchor = 0.0;  // the leader's start on its bar, along the lane
  double lo = 0.0, hi = 0.0;
  double across = 0.0;  // the label line's place across the lane
  int direction = 0;    // the way out from the bars, in quarter turns
  bool alone = false;   // one of the labels left to move alone
};


// The ways out are told apart to a 64th of a turn.


}  // namespace

// The stretch of the lane an item takes: its texts, bubbles and label line
// projected on the lane's direction.
void LaneStretch(const Movable& mv, std::size_t carriers, const _2dVector& p, double& lo, double& hi) {
  lo = 1e300;
  hi = -1e300;
  const auto take = [&](const _2dPoint& q) {
    const double t = _2dVector(q.x, q.y).Dot(p);
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  };
  for (std::size_t i = 0; i < carriers; ++i) {
    take(mv.lines[i].a);
    take(mv.lines[i].b);
  }
  for (const Item& b : mv.boxes) {
    if (b.round) {
      const double t = _2dVector(b.centre.x, b.centre.y).Dot(p);
      lo = std::min(lo, t - b.radius);
      hi = std::max(hi, t + b.radius);
    } else if (b.turned) {
      for (const _2dPoint& c : b.corners) take(c);
    } else {
      take({b.box.x0, b.box.y0});
      take({b.box.x1, b.box.y0});
      take({b.box.x1, b.box.y1});
      take({b.box.x0, b.box.y1});
    }
  }
}

_2dVector LaneOut(int direction) {
  const double a = kLaneTurn * direction;
  return _2dVector(std::cos(a), std::sin(a));
}

_2dVector LaneAlong(int direction) {
  const _2dVector out = LaneOut(direction);
  return _2dVector(-out.y, out.x);
}

// The isotonic fit behind LaneSlides: each label's slide less the room it
// needs from the first, z_i = s_i - need_i, may not decrease along the
// lane; the best such z is the isotonic fit of -need (pooling adjacent
// violators), so the labels stay as near their own places, and so their
// bars, as the order lets them.
std::vector<double> LaneSlides(const std::vector<double>& lo, const std::vector<double>& hi, double gap) {
  const std::size_t n = lo.size();
  std::vector<double> need(n, 0.0);
  for (std::size_t i = 1; i < n; ++i) need[i] = need[i - 1] + (hi[i - 1] + gap - lo[i]);
  struct Block {
    double sum = 0.0;
    int count = 0;
  };
  std::vector<Block> blocks;
  for (std::size_t i = 0; i < n; ++i) {
    blocks.push_back({-need[i], 1});
    while (blocks.size() > 1) {
      const Block& b = blocks.back();
      const Block& a = blocks[blocks.size() - 2];
      if (a.sum / a.count <= b.sum / b.count) break;
      const Block merged{a.sum + b.sum, a.count + b.count};
      blocks.pop_back();
      blocks.back() = merged;
    }
  }
  std::vector<double> slides(n, 0.0);
  std::size_t i = 0;
  for (const Block& b : blocks)
    for (int k = 0; k < b.count; ++k, ++i) slides[i] = b.sum / b.count + need[i];
  return slides;
}

bool LaneDirection(const Movable& mv, double tol, int& direction) {
  if (mv.lines.empty()) return false;
  const Seg& carrier = mv.lines.front();
  const _2dVector c = carrier.b - carrier.a;
  const double length = c.GetLength();
  if (length <= tol) return false;
  _2dVector n(-c.y / length, c.x / length);
  if (n.Dot(mv.out) < 0.0) n = n * -1.0;
  if (n.Dot(mv.out) < 0.2) return false;
  direction = static_cast<int>(std::lround(std::atan2(n.y, n.x) / kLaneTurn)) & (kLaneTurns - 1);
  return true;
}

CellGrid BarPieces(const Drawing& d) {
  CellGrid bars(d.cell, d.origin);
  for (const Entry& en : d.entries)
    if (const auto p = As<_2dPolyline>(en.shape); p && en.kind == kKindReinLine) {
      std::vector<Seg> segs;
      PolylineSegs(*p, segs);
      for (const Seg& seg : segs) bars.Add(LineItem(seg));
    }
  return bars;
}

bool SpreadLanes(const Drawing& d, AcadViewBoard& board, bool levelled, const std::vector<const Entity*>& alone) {
  std::vector<LaneLabel> labels;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (!IsLaneLabel(mv)) continue;
    // The lane runs along the label line; the way out from the bars is
    // across it, on the side the leader leaves its bar to.
    const Seg& carrier = mv.lines.front();
    int direction = 0;
    if (!LaneDirection(mv, d.tol, direction)) continue;
    const double a = kLaneTurn * direction;
    const _2dVector out(std::cos(a), std::sin(a));
    const _2dVector p = LaneAlong(direction);
    const Leg& leg = mv.legs.front();
    const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
    LaneLabel l;
    l.movable = static_cast<int>(m);
    l.anchor = _2dVector(fixed.x, fixed.y).Dot(p);
    l.across = _2dVector(carrier.a.x, carrier.a.y).Dot(out);
    l.direction = direction;
    l.alone = std::any_of(mv.bodies.begin(), mv.bodies.end(), [&](const EntityPtr& e) {
      return std::binary_search(alone.begin(), alone.end(), e.get());
    });
    LaneStretch(mv, 1, p, l.lo, l.hi);
    labels.push_back(l);
  }
  if (labels.size() < 2) return false;
  // Lanes: the labels of one way out whose label lines stand level, within
  // half a text height; on a drawing of levelled labels (a section) within
  // a quarter, so that a label the pass lifted a step off its lane stands
  // in a lane of its own and a second pass finds its lane spread.
  std::stable_sort(labels.begin(), labels.end(), [](const LaneLabel& x, const LaneLabel& y) {
    if (x.direction != y.direction) return x.direction < y.direction;
    return x.across < y.across;
  });
  bool moved = false;
  std::size_t start = 0;
  while (start < labels.size()) {
    const double step = d.movables[static_cast<std::size_t>(labels[start].movable)].step;
    std::size_t end = start + 1;
    while (end < labels.size() && labels[end].direction == labels[start].direction &&
           labels[end].across - labels[end - 1].across <= (levelled ? 0.5 : 1.0) * step)
      ++end;
    std::vector<LaneLabel> lane(labels.begin() + static_cast<std::ptrdiff_t>(start),
                                labels.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
    if (lane.size() < 2) continue;
    // In the order of their bars along the face; labels from one point in
    // the order they stand.
    std::stable_sort(lane.begin(), lane.end(), [](const LaneLabel& x, const LaneLabel& y) {
      if (std::abs(x.anchor - y.anchor) > 1e-9) return x.anchor < y.anchor;
      return x.lo < y.lo;
    });
    // Only a lane whose labels, taken in the order of their bars, lie on
    // one another, closer than the clearance two texts keep, or out of
    // that order moves: one whose labels stand apart in order keeps them
    // where they are (and a second pass moves nothing, the labels spread
    // standing farther apart than that).
    bool crowded = false;
    for (std::size_t i = 1; i < lane.size() && !crowded; ++i)
      crowded = lane[i - 1].hi + 2.0 * kClearanceShare * step > lane[i].lo + d.tol;
    if (!crowded) continue;
    const std::vector<double> slides = LaneSlides(lane, step);
    const _2dVector p = LaneAlong(lane.front().direction);
    // A lane holding a label left to move alone moves only those.
    const bool onlyAlone = std::any_of(lane.begin(), lane.end(), [](const LaneLabel& l) { return l.alone; });
    for (std::size_t i = 0; i < lane.size(); ++i) {
      if (std::abs(slides[i]) <= d.tol || (onlyAlone && !lane[i].alone)) continue;
      Movable mv = d.movables[static_cast<std::size_t>(lane[i].movable)];
      Apply(mv, Try(p * slides[i]), board);
      moved = true;
    }
  }
  return moved;
}

}  // namespace placement
