// A placed label mirrored along its line once every label stands: its
// bubble to the other end of the line and its legs led to the end the
// bubble stood at, where a leg ran through its own text, by its bubble, or
// doubled back along the label past its bubble; a row of dots with all its
// legs, a levelled pair with both its labels (each along its own line, so
// that the two stay level), a single label shifted a little where its
// mirrored place is taken; a section's label, where that is taken too,
// slid along its line.  A row of dots' label whose leg from its first dot
// runs aslant to the far end of its line slides along the line so that
// leg meets it as the others do, or has that leg alone so led.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {
// A label mirrored along its line keeps within this reach (paper mm) of
// its bar where it comes farther from it: the reach most labels keep.
constexpr double kMirroredReach = 8.0;
// Where the mirrored place is taken, a single label may shift by this step
// (paper mm) along its line or across it, up to this many steps each way.
constexpr double kMirrorStep = 0.5;
constexpr int kMirrorShifts = 12;

// No shift, then the shifts along the direction `u` and across it by whole
// steps, up to kMirrorShifts each way, the nearest first.
std::vector<_2dVector> ShiftsAbout(const _2dVector& u, double step) {
  const _2dVector n(-u.y, u.x);
  std::vector<_2dVector> shifts(1, _2dVector(0.0, 0.0));
  for (int i = -kMirrorShifts; i <= kMirrorShifts; ++i)
    for (int j = -kMirrorShifts; j <= kMirrorShifts; ++j)
      if (i != 0 || j != 0) shifts.push_back((u * static_cast<double>(i) + n * static_cast<double>(j)) * step);
  std::stable_sort(shifts.begin(), shifts.end(),
                   [](const _2dVector& p, const _2dVector& q) { return p.GetLength() < q.GetLength(); });
  return shifts;
}

// Every piece of the bars the label's leaders start on, a dot (on no bar)
// by its centre: what a reader measures the label's reach from.
std::vector<Seg> PiecesOfBarsLedFrom(const Drawing& d, const Movable& mv) {
  std::vector<Seg> pieces;
  for (const std::vector<Seg>& bar : BarsLedFrom(d, mv)) pieces.insert(pieces.end(), bar.begin(), bar.end());
  for (const Leg& leg : mv.legs) {
    const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
    if (std::none_of(pieces.begin(), pieces.end(), [&](const Seg& s) { return PointSegDistance(fixed, s.a, s.b) <= d.tol; }))
      pieces.push_back({fixed, fixed, 0.0});
  }
  return pieces;
}

// How many filed leaders (of other labels) the lines cross.
int LeadersCrossed(CellGrid& grid, const std::vector<Seg>& lines, double tol) {
  int crossed = 0;
  for (const Seg& s : lines)
    grid.AnyAlongNear(s, tol, [&](const Item& it) {
      if (it.line && it.leader && SegsCross(s, it.seg, tol)) ++crossed;
      return false;
    });
  return crossed;
}
}  // namespace

// Whether a leg passes by a bubble of its own label (within `gap`) on its
// way to the far end of the label line, not ending at it: read as led to
// the bubble or struck through it.
bool LegsByOwnBubble(const std::vector<Seg>& legs, const std::vector<Item>& boxes, double gap) {
  for (const Item& b : boxes) {
    if (!b.round) continue;
    for (const Seg& leg : legs) {
      const double ends = std::min((b.centre - leg.a).GetLength(), (b.centre - leg.b).GetLength());
      if (ends > b.radius + gap && PointSegDistance(b.centre, leg.a, leg.b) < b.radius + gap) return true;
    }
  }
  return false;
}

// Whether a leg doubles back along its own label: it meets a label line at
// the end away from the bubble standing at the line's other end (within
// `gap` of it), starting nearer the bubble's end than the end it meets and
// running along the line more than across it.  Read as led to the bubble
// or struck through it, however far it passes from the bubble.
bool LegsDoubleBack(const LabelShape& s, double gap, double tol) {
  for (const Item& b : s.boxes) {
    if (!b.round) continue;
    for (const Seg& line : s.lines) {
      const double length = (line.b - line.a).GetLength();
      if (!(length > 0.0)) continue;
      const bool atB = (b.centre - line.b).GetLength() < (b.centre - line.a).GetLength();
      const _2dPoint nearEnd = atB ? line.b : line.a, farEnd = atB ? line.a : line.b;
      if ((b.centre - nearEnd).GetLength() > b.radius + gap) continue;
      const _2dVector u = (nearEnd - farEnd) * (1.0 / length);
      for (const Seg& leg : s.legs)
        for (const bool meetsAtB : {false, true}) {
          const _2dPoint meet = meetsAtB ? leg.b : leg.a, start = meetsAtB ? leg.a : leg.b;
          if (PointSegDistance(meet, line.a, line.b) > tol) continue;
          if (!((meet - farEnd).GetLength() < (meet - nearEnd).GetLength()) ||
              !((start - nearEnd).GetLength() < (start - farEnd).GetLength()))
            continue;
          const _2dVector run = start - meet;
          if (run.Dot(u) > std::abs(run.x * u.y - run.y * u.x)) return true;
        }
    }
  }
  return false;
}


bool Pass::MirrorOffOwnLeader(std::size_t m, double bubbleGap, bool crossNone, bool anyLegs, bool noFarther,
                              bool slideOnly) {
  Movable& mv = d.movables[m];
  if (mv.legs.empty() || mv.lines.size() <= mv.legs.size()) return false;
  if (!anyLegs && (mv.legs.size() != 1 || mv.lines.size() != 2 || mv.boxes.size() != 2)) return false;
  const std::size_t carriers = mv.lines.size() - mv.legs.size();
  const LabelShape here = LabelShapeAt(mv, takenOf[m]);
  // Each label line with what it carries: the texts and bubbles nearest
  // it, and the legs that meet it; the stretch of that label along its
  // line, bubble, texts and line, each part mirrored about its middle.
  struct Stretch {
    _2dVector u;
    double lo = 1e300, hi = -1e300;
  };
  std::vector<Stretch> stretches(carriers);
  std::vector<std::size_t> lineOfBox(mv.boxes.size()), lineOfLeg(mv.legs.size());
  for (std::size_t k = 0; k < carriers; ++k) {
    const Seg& line = mv.lines[k];
    const _2dVector along = line.b - line.a;
    if (!(along.GetLength() > 0.0)) return false;
    stretches[k].u = along * (1.0 / along.GetLength());
  }
  const auto nearestLine = [&](const _2dPoint& p) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < carriers; ++k)
      if (PointSegDistance(p, mv.lines[k].a, mv.lines[k].b) < PointSegDistance(p, mv.lines[best].a, mv.lines[best].b))
        best = k;
    return best;
  };
  const auto take = [&](std::size_t k, const _2dPoint& p) {
    Stretch& st = stretches[k];
    const double at = (p - mv.lines[k].a).Dot(st.u);
    st.lo = std::min(st.lo, at);
    st.hi = std::max(st.hi, at);
  };
  for (std::size_t i = 0; i < mv.boxes.size(); ++i) {
    const Item& b = mv.boxes[i];
    const std::size_t k = lineOfBox[i] = nearestLine(b.box.Centre());
    const _2dVector& u = stretches[k].u;
    const double half = 0.5 * (std::abs(u.x) * (b.box.x1 - b.box.x0) + std::abs(u.y) * (b.box.y1 - b.box.y0));
    take(k, b.box.Centre() - u * half);
    take(k, b.box.Centre() + u * half);
  }
  for (std::size_t k = 0; k < carriers; ++k) {
    take(k, mv.lines[k].a);
    take(k, mv.lines[k].b);
  }
  // The end of a line each leg meets: of the line nearest it.
  const auto reachedOf = [](const Leg& leg) { return leg.endMoves ? leg.drawn.b : leg.drawn.a; };
  for (std::size_t j = 0; j < mv.legs.size(); ++j) lineOfLeg[j] = nearestLine(reachedOf(mv.legs[j]));
  const auto mirrored = [&](std::size_t k, const _2dPoint& p) {
    if (slideOnly) return _2dVector(0.0, 0.0);
    const Stretch& st = stretches[k];
    return st.u * (st.lo + st.hi - 2.0 * (p - mv.lines[k].a).Dot(st.u));
  };
  Movable turned = mv;
  for (std::size_t i = 0; i < turned.boxes.size(); ++i)
    turned.boxes[i] = MovedItem(turned.boxes[i], mirrored(lineOfBox[i], mv.boxes[i].box.Centre()));
  // Each label line moves so that its ends change places.
  std::vector<_2dVector> carrierMoves(carriers);
  for (std::size_t k = 0; k < carriers; ++k) {
    const Stretch& st = stretches[k];
    carrierMoves[k] = slideOnly ? _2dVector(0.0, 0.0) : st.u * (st.lo + st.hi - (mv.lines[k].b - mv.lines[k].a).Dot(st.u));
    turned.lines[k].a = turned.lines[k].a + carrierMoves[k];
    turned.lines[k].b = turned.lines[k].b + carrierMoves[k];
  }
  for (std::size_t j = 0; j < turned.legs.size(); ++j) {
    Leg& leg = turned.legs[j];
    const _2dPoint reached = reachedOf(mv.legs[j]);
    (leg.endMoves ? leg.drawn.b : leg.drawn.a) = reached + mirrored(lineOfLeg[j], reached);
    turned.lines[carriers + j] = leg.drawn;
  }
  // Its legs clear of its texts and of its bubbles, none doubling back
  // along its label; the label on no text, nor on a bar or line unless it
  // stood on one, its leaders crossing no more than where it stood.
  const std::vector<Seg> bars = anyLegs ? PiecesOfBarsLedFrom(d, mv) : std::vector<Seg>();
  const double reachBefore = anyLegs ? ReachFrom(mv, bars, takenOf[m], 1e300) : 0.0;
  Verdict before;
  int crossedBefore = 0;
  const auto clearAt = [&](const Try& at) {
    const LabelShape there = LabelShapeAt(turned, at);
    if (LegsOverOwn(there.legs, there.boxes) || (anyLegs && LegsDoubleBack(there, d.unit, d.tol))) return false;
    for (const Item& b : there.boxes)
      if (b.round)
        for (const Seg& leg : there.legs)
          if (PointSegDistance(b.centre, leg.a, leg.b) < b.radius + bubbleGap) return false;
    // Nor farther from its bar, its text or bubble: out of the reach most
    // labels keep, or a reader's, where it stood within it; with
    // `noFarther` or shifted, at all, unless it stays within the reach
    // most keep.
    if (anyLegs) {
      const double reachAfter = ReachFrom(turned, bars, at, 1e300);
      for (const double reach : {kMirroredReach, kSectionReaderReach})
        if (reachBefore <= reach * d.unit && reachAfter > reach * d.unit - d.tol) return false;
      if ((noFarther || (at.v - takenOf[m].v).GetLength() > 0.0) && reachAfter > reachBefore + d.tol &&
          reachAfter > kMirroredReach * d.unit - d.tol)
        return false;
    }
    const Verdict after = Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kAlways);
    const int crossed = LeadersCrossed(grid, there.lines, d.tol) + LeadersCrossed(grid, there.legs, d.tol);
    return after.hard && (after.soft || !before.soft) && (!after.blind || before.blind) &&
           after.crossings <= before.crossings && crossed <= crossedBefore &&
           (!crossNone || (after.crossings == 0 && crossed == 0 && !after.blind));
  };
  // Mirrored where it stands; a single label of any legs, where that is
  // taken, shifted along its line or across it by a little, the nearest
  // shift first (a pair stays level).
  std::vector<_2dVector> shifts(1, _2dVector(0.0, 0.0));
  if (slideOnly) {
    // Slid along its line only, level with the labels beside it.
    shifts.clear();
    for (int i = 1; i <= kMirrorShifts; ++i)
      for (const double side : {1.0, -1.0}) shifts.push_back(stretches.front().u * (side * i * kMirrorStep * d.unit));
  } else if (anyLegs && carriers == 1) {
    shifts = ShiftsAbout(stretches.front().u, kMirrorStep * d.unit);
  }
  for (const int id : filedOf[m]) grid.Kill(id);
  before = Check(grid, here.boxes, here.lines, here.legs, d.tol, LegsWanted::kAlways);
  crossedBefore = LeadersCrossed(grid, here.lines, d.tol) + LeadersCrossed(grid, here.legs, d.tol);
  Try at = takenOf[m];
  bool found = false;
  for (const _2dVector& shift : shifts) {
    at = Try(takenOf[m].v + shift, takenOf[m].end, takenOf[m].start);
    if ((found = clearAt(at))) break;
  }
  for (const int id : filedOf[m]) grid.Revive(id);
  if (!found) return false;
  const _2dVector shift = at.v - takenOf[m].v;
  // Each part moved to its mirrored place (a text or bubble as drawn found
  // by its box where it stands), the legs drawn to the other ends.
  const auto boxAt = [&](const _2dPoint& c, bool round) {
    std::size_t best = mv.boxes.size();
    double gap = 0.0;
    for (std::size_t i = 0; i < here.boxes.size(); ++i) {
      if (here.boxes[i].round != round) continue;
      const double g = (here.boxes[i].box.Centre() - c).GetLength();
      if (best == mv.boxes.size() || g < gap) {
        best = i;
        gap = g;
      }
    }
    return best;
  };
  for (const EntityPtr& e : mv.bodies) {
    const EntityPtr shape = board.GetDrawnShape(e);
    _2dVector by;
    if (const auto t = As<_Text>(shape)) {
      const std::size_t i = boxAt(CadTextBox(*t).Centre(), false);
      if (i == mv.boxes.size()) continue;
      by = mirrored(lineOfBox[i], mv.boxes[i].box.Centre());
    } else if (const auto o = As<Ordinal>(shape)) {
      const std::size_t i = boxAt(o->GetCenter(), true);
      if (i == mv.boxes.size()) continue;
      by = mirrored(lineOfBox[i], mv.boxes[i].box.Centre());
    } else if (const auto l = As<_2dLine>(shape)) {
      const _2dPoint mid = l->GetStartPoint() + (l->GetEndPoint() - l->GetStartPoint()) * 0.5;
      std::size_t best = 0;
      for (std::size_t k = 1; k < carriers; ++k)
        if (PointSegDistance(mid, here.lines[k].a, here.lines[k].b) <
            PointSegDistance(mid, here.lines[best].a, here.lines[best].b))
          best = k;
      by = carrierMoves[best];
    } else continue;
    by = by + shift;
    e->Move(_3dVector(by.x, by.y, 0.0));
    board.UpdateEntity(e);
  }
  StandAs(m, turned, at);
  return true;
}

bool Pass::MirrorOffOwnBubble(std::size_t m) {
  Movable& mv = d.movables[m];
  if (mv.dim || mv.legs.empty()) return false;
  // A leg running by its own bubble, or doubling back along its label
  // past it: the label mirrored along its line, bubble to the far end and
  // the legs to the near one.
  const double gap = 1.0 * d.unit;
  const LabelShape shape = LabelShapeAt(mv, takenOf[m]);
  const bool byBubble = LegsByOwnBubble(shape.legs, shape.boxes, gap);
  if (!byBubble && !LegsDoubleBack(shape, d.unit, d.tol)) return false;
  if (MirrorOffOwnLeader(m, gap, true, true, !byBubble)) return true;
  // On a section, where the mirrored place is taken (a label beside it in
  // its row holding it), a label of one line slid a little along it, level
  // with the labels beside it, so that its leg meets the far end of its
  // line from nearer that end than the bubble's.
  if (!section || mv.lines.size() != mv.legs.size() + 1) return false;
  return MirrorOffOwnLeader(m, gap, true, true, !byBubble, true);
}

void Pass::StandAs(std::size_t m, const Movable& shaped, const Try& at) {
  Movable& mv = d.movables[m];
  mv.boxes = shaped.boxes;
  mv.lines = shaped.lines;
  mv.legs = shaped.legs;
  takenOf[m] = at;
  DrawLegsAt(mv, takenOf[m], board);
  for (const int id : filedOf[m]) grid.Kill(id);
  filedOf[m] = FileLabel(grid, LabelShapeAt(mv, takenOf[m]), static_cast<int>(m));
}

bool Pass::StraightenRowLeg(std::size_t m) {
  Movable& mv = d.movables[m];
  if (mv.dim || mv.legs.size() < 2 || mv.lines.size() != mv.legs.size() + 1) return false;
  // The shapes looked at, their storage kept from one shift to the next.
  LabelShape s, there;
  // The label at a place slid along its line until its aslant leg meets
  // it the others' way (or, not `slides`, standing as it stands, that leg
  // led the others' way to the line, which runs on past it): false where
  // it has no such leg there.
  const auto slideAt = [&](const Try& at, Movable& slid, _2dVector& by, bool slides) {
    LabelShapeAt(mv, at, s);
    const Seg& line = s.lines.front();
    const double length = (line.b - line.a).GetLength();
    if (!(length > 0.0)) return false;
    // The bubble at one end of the line; the far end the other.
    const Item* bubble = nullptr;
    for (const Item& b : s.boxes)
      if (b.round) bubble = &b;
    if (!bubble) return false;
    const bool atB = (bubble->centre - line.b).GetLength() < (bubble->centre - line.a).GetLength();
    const _2dPoint farEnd = atB ? line.a : line.b;
    const _2dVector u = ((atB ? line.b : line.a) - farEnd) * (1.0 / length);  // towards the bubble
    const _2dVector n(-u.y, u.x);
    // Every leg from a dot meets the line; those meeting it along the way
    // run one way, the one meeting its far end aslant of them.
    std::size_t aslant = mv.legs.size();
    _2dVector way(0.0, 0.0);
    for (std::size_t j = 0; j < mv.legs.size(); ++j) {
      const Seg& leg = s.legs[j];
      const bool endMoves = mv.legs[j].endMoves;
      const _2dPoint reached = endMoves ? leg.b : leg.a, fixed = endMoves ? leg.a : leg.b;
      if (PointSegDistance(reached, line.a, line.b) > d.tol) return false;
      const _2dVector run = reached - fixed;
      if (!(run.GetLength() > d.tol)) return false;
      if ((reached - farEnd).GetLength() <= d.tol) {
        if (aslant != mv.legs.size()) return false;
        aslant = j;
      } else if (way.GetLength() == 0.0) {
        way = run * (1.0 / run.GetLength());
      }
    }
    if (aslant == mv.legs.size() || way.GetLength() == 0.0 || std::abs(way.Dot(n)) < 1e-3) return false;
    // The aslant leg led the others' way from its dot: where it meets the
    // line, the line's far end once the label slides towards its bubble.
    const Seg& leg = s.legs[aslant];
    const _2dPoint fixed = mv.legs[aslant].endMoves ? leg.a : leg.b;
    const _2dPoint reached = fixed + way * ((farEnd - fixed).Dot(n) / way.Dot(n));
    const double slide = (reached - farEnd).Dot(u);
    if (!(slide > d.tol) || (!slides && !(slide < length - d.tol))) return false;
    by = slides ? u * slide : _2dVector(0.0, 0.0);
    // Its texts, bubble, lines and legs are all a shape is made of.
    slid.boxes = mv.boxes;
    slid.lines = mv.lines;
    slid.legs = mv.legs;
    for (Item& b : slid.boxes) b = MovedItem(b, by);
    slid.lines.front().a = slid.lines.front().a + by;
    slid.lines.front().b = slid.lines.front().b + by;
    Leg& moved = slid.legs[aslant];
    _2dPoint& end = moved.endMoves ? moved.drawn.b : moved.drawn.a;
    end = end + (reached - farEnd);
    slid.lines[1 + aslant] = moved.drawn;
    return true;
  };
  Movable slid;
  _2dVector by;
  if (!slideAt(takenOf[m], slid, by, true)) return false;
  // Slid, and where that is taken shifted a little along its line or
  // across it (where no place slid is clear, its aslant leg led the
  // others' way to where it stands, shifted so), the label crosses fewer
  // leaders or runs over no text where it did, and nowhere worse; it stays
  // within the reach it stood in, and shifted comes no farther from its bar
  // beyond the reach most keep.
  const LabelShape here = LabelShapeAt(mv, takenOf[m]);
  const std::vector<Seg> bars = PiecesOfBarsLedFrom(d, mv);
  const double reachBefore = ReachFrom(mv, bars, takenOf[m], 1e300);
  const double reachUpTo = std::max({kMirroredReach * d.unit, kSectionReaderReach * d.unit, reachBefore + d.tol});
  const std::vector<_2dVector> shifts = ShiftsAbout(by * (1.0 / by.GetLength()), kMirrorStep * d.unit);
  for (const int id : filedOf[m]) grid.Kill(id);
  const Verdict before = Check(grid, here.boxes, here.lines, here.legs, d.tol, LegsWanted::kAlways);
  const int crossedBefore = LeadersCrossed(grid, here.lines, d.tol) + LeadersCrossed(grid, here.legs, d.tol);
  // The ends of the dimension lines whose ticks a text or bubble of the
  // label stands on (ticks are not filed: they are drawn past the ends),
  // and the dimension lines it stands on or nearer than half a millimetre
  // on paper to: the check below lets a box touch a line, and a viewer's
  // glyphs reach past the text's height onto a line at its edge.
  const double alongGap = 0.5 * d.unit;
  double tick = 0.0;
  for (const Movable& other : d.movables)
    if (other.dim) tick = std::max(tick, std::abs(other.dim->GetArrowSize()));
  const auto dimensionsMet = [&](const std::vector<Item>& boxes) {
    std::vector<std::pair<int, int>> met;
    const auto ofDimension = [&](const Item& it) {
      return it.line && it.barrier && it.group >= 0 && d.movables[static_cast<std::size_t>(it.group)].dim;
    };
    for (const Item& b : boxes) {
      const Box near = b.box.Grown(alongGap);
      grid.Any(near, [&](const Item& it) {
        if (ofDimension(it) && SegMeetsBox(it.seg, near, 0.0)) met.emplace_back(grid.IdOf(it), 2);
        return false;
      });
      if (tick <= 0.0) continue;
      const Box reach = b.box.Grown(tick);
      const auto in = [&](const _2dPoint& p) {
        return p.x >= reach.x0 && p.x <= reach.x1 && p.y >= reach.y0 && p.y <= reach.y1;
      };
      grid.Any(reach, [&](const Item& it) {
        if (!ofDimension(it)) return false;
        if (in(it.seg.a)) met.emplace_back(grid.IdOf(it), 0);
        if (in(it.seg.b)) met.emplace_back(grid.IdOf(it), 1);
        return false;
      });
    }
    return met;
  };
  const std::vector<std::pair<int, int>> metBefore = dimensionsMet(here.boxes);
  const auto newlyMet = [&](const std::vector<Item>& boxes) {
    for (const std::pair<int, int>& t : dimensionsMet(boxes))
      if (std::find(metBefore.begin(), metBefore.end(), t) == metBefore.end()) return true;
    return false;
  };
  // Whether a label line runs along a dimension line, nearer than half a
  // millimetre on paper: the two read as one.
  const auto alongDimensionLine = [&](const Seg& line) {
    const _2dVector v = line.b - line.a;
    const double length = v.GetLength();
    if (!(length > 0.0)) return false;
    const _2dVector u = v * (1.0 / length);
    return grid.Any(line.Bounds().Grown(alongGap), [&](const Item& it) {
      if (!it.line || it.leader || (it.group >= 0 && !d.movables[static_cast<std::size_t>(it.group)].dim)) return false;
      const _2dVector w = it.seg.b - it.seg.a;
      if (std::abs(u.x * w.y - u.y * w.x) > 1e-6 * w.GetLength()) return false;
      // Parallel: as near as the gap, and overlapping along the line.
      const double across = std::abs(u.x * (it.seg.a.y - line.a.y) - u.y * (it.seg.a.x - line.a.x));
      const double s0 = u.Dot(it.seg.a - line.a), s1 = u.Dot(it.seg.b - line.a);
      return across < alongGap && std::max(s0, s1) > d.tol && std::min(s0, s1) < length - d.tol;
    });
  };
  Try at = takenOf[m];
  bool found = false;
  for (std::size_t k = 0; k < 2 * shifts.size() && !found; ++k) {
    const _2dVector& shift = shifts[k % shifts.size()];
    at = Try(takenOf[m].v + shift, takenOf[m].end, takenOf[m].start);
    if (!slideAt(at, slid, by, k < shifts.size())) continue;
    // Measured exactly up to the farthest reach it is compared with:
    // beyond that every comparison below finds it beyond.
    const double reachAfter = ReachFrom(slid, bars, at, reachUpTo);
    bool out = false;
    for (const double reach : {kMirroredReach, kSectionReaderReach})
      out = out || (reachBefore <= reach * d.unit && reachAfter > reach * d.unit - d.tol);
    if (out || (shift.GetLength() > 0.0 && reachAfter > reachBefore + d.tol &&
                reachAfter > kMirroredReach * d.unit - d.tol))
      continue;
    LabelShapeAt(slid, at, there);
    if (LegsOverOwn(there.legs, there.boxes) || LegsByOwnBubble(there.legs, there.boxes, d.unit) ||
        LegsDoubleBack(there, d.unit, d.tol))
      continue;
    const Verdict after = Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kAlways);
    if (!after.hard || (!after.soft && before.soft) || (after.blind && !before.blind) ||
        after.crossings > before.crossings)
      continue;
    // Nor does it come onto a dimension's tick or line, or lay its line
    // along a dimension line, which the check above does not see.
    if (newlyMet(there.boxes) || alongDimensionLine(there.lines.front())) continue;
    const int crossedAfter = LeadersCrossed(grid, there.lines, d.tol) + LeadersCrossed(grid, there.legs, d.tol);
    if (crossedAfter > crossedBefore) continue;
    found = (before.blind && !after.blind) || after.crossings < before.crossings || crossedAfter < crossedBefore;
  }
  for (const int id : filedOf[m]) grid.Revive(id);
  if (!found) return false;
  const _2dVector move = by + (at.v - takenOf[m].v);
  for (const EntityPtr& e : mv.bodies) {
    const EntityPtr shape = board.GetDrawnShape(e);
    if (!As<_Text>(shape) && !As<Ordinal>(shape) && !As<_2dLine>(shape)) continue;
    e->Move(_3dVector(move.x, move.y, 0.0));
    board.UpdateEntity(e);
  }
  StandAs(m, slid, at);
  movedOf[m] = true;
  return true;
}

void Pass::StraightenRowLegs() {
  for (std::size_t m = 0; m < d.movables.size(); ++m) StraightenRowLeg(m);
}

}  // namespace placement
