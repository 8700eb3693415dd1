// The wall plan's stepped lanes: where one lane beside a face cannot hold
// its labels, they stand in lanes stepped out from the face, taken as a
// staircase in the order of their bars (see LayStackedLanes in
// PlacementWallPlanLanes.h).
#include "view/PlacementWallPlanSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace placement::wallplan {

namespace {
// How far out beyond an outer face its lanes reach, in steps of half a
// text height.
constexpr double kOuterReach = 10.0;
// How many lanes stand beyond the chains, a step apart, and how far (in
// steps) a label there slides along the side.
constexpr int kBeyondLanes = 40;
constexpr int kBeyondSlides = 8;
// How far (in steps) a label of a staircase beyond the chains that takes
// the labels its cell had no room for slides along the side: a few label
// lengths, so that the search stays as long on a long side as on a short.
constexpr int kStaircaseSlides = 32;
// How many lanes a step apart stand beyond a face at most, and what a place
// beyond the chains costs against one nearer (in drawing units).
constexpr int kInnerLanes = 64;
// How far out from a face its stepped lanes reach on a plan whose other
// faces' labels stand in one lane each (in steps of half a text height).
constexpr double kBesideReach = 16.0;
constexpr double kBeyondCost = 1e9;
// What a leader over a text counts against one over a leader, for a label
// no lane has a clear place for.
constexpr int kOverText = 10;

// The reach of the box across the direction: its least and greatest.
std::pair<double, double> Reach(const Box& b, const _2dVector& dir) {
  double lo = 1e300, hi = -1e300;
  for (const _2dPoint& q : {_2dPoint(b.x0, b.y0), _2dPoint(b.x1, b.y0), _2dPoint(b.x1, b.y1), _2dPoint(b.x0, b.y1)}) {
    lo = std::min(lo, Along(q, dir));
    hi = std::max(hi, Along(q, dir));
  }
  return {lo, hi};
}

// Whether the label's one leader starts where a bar runs across the face (a
// corner bar's bend), so that it cannot slide along a bar.
bool FromBend(const Drawing& d, const FaceLabel& f) {
  return d.movables[static_cast<std::size_t>(f.movable)].legs.size() == 1 && f.crossed;
}

}  // namespace

// Lays the stretches' labels once (see PlacementWallPlanSteps.h).
Layout LayOnce(const Drawing& d, const AcadViewBoard& board, std::vector<Stretch> stretches, CellGrid& walls,
               const Box& tank, const std::vector<std::pair<int, Try>>* standing, bool cellsFirst, bool bendsFirst,
               const std::vector<bool>* early) {
  Layout out;
  // Beside the lanes of faces whose labels fit one: the lanes near the face
  // only, and a label no clear place there left where it stands.
  const bool beside = standing != nullptr;
  CellGrid taken(d.cell, d.origin), figures(d.cell, d.origin);
  FixedAndDimensions(d, board, taken, figures, true);
  // The leaders and label lines of the labels laid, which no leader laid
  // after them may cross.
  CellGrid leaders(d.cell, d.origin);
  std::vector<std::pair<int, Try>> planned;
  std::vector<bool> done(d.movables.size(), false);
  const auto leaderItem = [](const Seg& seg, int group) {
    Item item = LineItem(seg, group);
    item.hard = false;
    item.leader = true;
    return item;
  };
  // The labels standing where they are to stay (in the one lane of their
  // face, or in their own places): their texts and bubbles, label lines
  // and leaders, which the labels laid here keep off and do not cross.
  if (beside)
    for (const auto& [m, t] : *standing) {
      const Movable& mv = d.movables[static_cast<std::size_t>(m)];
      for (Item item : mv.boxes) {
        item = MovedItem(item, t.v);
        item.group = m;
        taken.Add(item);
      }
      const std::size_t carriers = mv.lines.size() - std::min(mv.lines.size(), mv.legs.size());
      for (std::size_t k = 0; k < carriers; ++k) {
        Seg carrier = mv.lines[k];
        carrier.a = carrier.a + t.v;
        carrier.b = carrier.b + t.v;
        taken.Add(leaderItem(carrier, m));
        leaders.Add(leaderItem(carrier, m));
      }
      for (const Leg& leg : mv.legs) {
        const Seg seg = LegAfter(leg, t);
        taken.Add(leaderItem(seg, m));
        leaders.Add(leaderItem(seg, m));
      }
    }
  // The label's texts and bubble, and its label line, after the try.
  const auto boxesAfter = [](const Movable& mv, const Try& t) {
    std::vector<Item> boxes;
    for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, t.v));
    return boxes;
  };
  const auto carrierAfter = [](const Movable& mv, const Try& t) {
    Seg carrier = mv.lines.front();
    carrier.a = carrier.a + t.v;
    carrier.b = carrier.b + t.v;
    return carrier;
  };
  // Whether the label stands clear after the try: its texts, bubble and
  // label line on nothing, no leader over them, and its leaders over no
  // text and across no other leader or label line.
  // One try's shapes, in room kept from try to try: its texts and bubble,
  // its label line, and its legs (the label line after them).
  std::vector<Item> boxes;
  std::vector<Seg> carriers(1), legs;
  const std::vector<Seg> noSegs;
  const auto shapesAfter = [&](const Movable& mv, const Try& t) {
    boxes.clear();
    for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, t.v));
    carriers[0] = carrierAfter(mv, t);
    legs.clear();
    for (const Leg& leg : mv.legs) legs.push_back(LegAfter(leg, t));
  };
  // What the places of the label being laid last lay on: nothing is
  // filed until it is laid, and each label starts afresh.
  Blockers blockers;
  const auto clear = [&](const Movable& mv, const Try& t) {
    shapesAfter(mv, t);
    const Verdict at = Check(taken, boxes, carriers, noSegs, d.tol, LegsWanted::kNever, &blockers);
    if (!at.hard || !at.soft || !at.lead || !Check(figures, boxes, carriers, noSegs, d.tol, LegsWanted::kNever).hard)
      return false;
    if (LegsBlind(taken, legs, d.tol)) return false;
    legs.push_back(carriers[0]);
    return !LegsCross(leaders, legs, d.tol);
  };
  // The leaders and label lines the label's leaders would cross after the
  // try, where its texts and bubble stand clear and its leaders run over no
  // text; -1 where not.  Counted no further than `most`: a place crossing
  // as many as the best found so far is no better.
  const auto crossings = [&](const Movable& mv, const Try& t, int most) {
    shapesAfter(mv, t);
    const Verdict at = Check(taken, boxes, carriers, noSegs, d.tol, LegsWanted::kNever, &blockers);
    if (!at.hard || !at.soft || !Check(figures, boxes, carriers, noSegs, d.tol, LegsWanted::kNever).hard) return -1;
    const int over = kOverText * (at.crossings + (LegsBlind(taken, legs, d.tol) ? 1 : 0));
    if (over >= most) return over;
    legs.push_back(carriers[0]);
    return over + LegCrossings(leaders, legs, d.tol, most - over);
  };
  const auto lay = [&](const FaceLabel& f, const Try& t) {
    const Movable& mv = d.movables[static_cast<std::size_t>(f.movable)];
    done[static_cast<std::size_t>(f.movable)] = true;
    for (const EntityPtr& e : mv.bodies) out.laid.push_back(e.get());
    for (Item item : boxesAfter(mv, t)) {
      item.group = f.movable;
      taken.Add(item);
    }
    const Seg carrier = carrierAfter(mv, t);
    taken.Add(leaderItem(carrier, f.movable));
    leaders.Add(leaderItem(carrier, f.movable));
    for (const Leg& leg : mv.legs) {
      const Seg seg = LegAfter(leg, t);
      taken.Add(leaderItem(seg, f.movable));
      leaders.Add(leaderItem(seg, f.movable));
    }
    if (t.v.GetLength() > 0.0 || t.start.GetLength() > 0.0) planned.push_back({f.movable, t});
  };
  // How far out the dimension chains reach beyond the tank on each side
  // (its lines, figures and ticks), per way out.
  const auto chainsBeyond = [&](int direction, double face) {
    const _2dVector out = LaneOut(direction);
    double most = face;
    for (const Movable& mv : d.movables) {
      if (!mv.dim || mv.rank != 0) continue;
      const DimensionShape shape = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
      if (!shape.valid) continue;
      const _2dPoint points[] = {shape.line.a,   shape.line.b,   shape.first.a,  shape.first.b,
                                 shape.second.a, shape.second.b, {shape.text.x0, shape.text.y0},
                                 {shape.text.x1, shape.text.y1}, {shape.text.x0, shape.text.y1},
                                 {shape.text.x1, shape.text.y0}};
      double least = 1e300, far = -1e300;
      for (const _2dPoint& q : points) {
        least = std::min(least, Along(q, out));
        far = std::max(far, Along(q, out));
      }
      if (least > face) most = std::max(most, far);
    }
    return most;
  };
  // The inner faces' stretches after the outer ones: the outer faces'
  // labels leave the cells first.
  std::vector<double> acrossOf(stretches.size(), 1e300);
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    const Stretch& s = stretches[i];
    if (s.labels.empty()) continue;
    const _2dVector out = LaneOut(s.labels.front().direction), p = LaneAlong(s.labels.front().direction);
    double face = -1e300;
    for (const FaceLabel& f : s.labels) face = std::max(face, f.face);
    const _2dPoint from = _2dPoint(0.0, 0.0) + out * face + p * (0.5 * (s.lo + s.hi));
    const Seg ray{from, from + out * (1000.0 * s.step), 0.0};
    walls.AnyAlong(ray, [&](const Item& w) {
      const _2dVector v = w.seg.b - w.seg.a;
      if (std::abs(v.Dot(p)) < 0.5 * v.GetLength() || !SegsCross(ray, w.seg, 0.0)) return false;
      const double at = 0.5 * (Along(w.seg.a, out) + Along(w.seg.b, out)) - face;
      if (at > 2.0 * s.step) acrossOf[i] = std::min(acrossOf[i], at);
      return false;
    });
  }
  std::vector<std::size_t> turn(stretches.size());
  for (std::size_t i = 0; i < turn.size(); ++i) turn[i] = i;
  std::stable_partition(turn.begin(), turn.end(), [&](std::size_t i) { return acrossOf[i] >= 1e300; });
  // Each stretch's lanes, the first nearest the face: into a cell as far
  // as half way to the wall across; beyond an outer face as far as the
  // chains leave room, then beyond the chains.
  std::vector<std::vector<double>> lanesOf(stretches.size());
  std::vector<std::size_t> nearOf(stretches.size(), 0);
  for (std::size_t i = 0; i < stretches.size(); ++i) {
    Stretch& s = stretches[i];
    if (s.labels.empty()) continue;
    const int direction = s.labels.front().direction;
    const _2dVector p = LaneAlong(direction);
    double below = 0.0, above = 0.0, face = -1e300;
    for (const FaceLabel& f : s.labels) {
      below = std::min(below, f.below);
      above = std::max(above, f.above);
      face = std::max(face, f.face);
    }
    const bool outer = acrossOf[i] >= 1e300;
    double deepest = outer ? s.line + kOuterReach * s.step : face + 0.5 * acrossOf[i];
    if (beside) deepest = std::min(deepest, s.line + kBesideReach * s.step);
    std::vector<double>& lanes = lanesOf[i];
    for (int k = 0; k < kInnerLanes && (k == 0 || s.line + k * s.step + above <= deepest); ++k)
      lanes.push_back(s.line + k * s.step);
    nearOf[i] = lanes.size();
    if (outer && !beside) {
      const double beyond = chainsBeyond(direction, face) + s.step - below;
      for (int k = 0; k < kBeyondLanes; ++k) lanes.push_back(beyond + k * s.step);
    }
    // Which way each label's text reaches from its leader: those reaching
    // on are taken from the far end back, then those reaching back from
    // the near end on.
    const auto reachesOn = [&](const FaceLabel& f) {
      const Movable& mv = d.movables[static_cast<std::size_t>(f.movable)];
      const Leg& leg = mv.legs.front();
      return 0.5 * (f.lo + f.hi) > Along(leg.endMoves ? leg.drawn.b : leg.drawn.a, p);
    };
    std::vector<FaceLabel> order;
    for (auto it = s.labels.rbegin(); it != s.labels.rend(); ++it)
      if (reachesOn(*it)) order.push_back(*it);
    for (const FaceLabel& f : s.labels)
      if (!reachesOn(f)) order.push_back(f);
    std::stable_sort(order.begin(), order.end(), [&](const FaceLabel& a, const FaceLabel& b) {
        return (d.movables[a.movable].legs.size() > 1) > (d.movables[b.movable].legs.size() > 1);
      });
    // Beside one lanes, a label whose leader cannot slide (a corner bar's,
    // its leader from the bend) too: its place is at its corner, the
    // others' anywhere along their bars.
    if (beside)
      std::stable_sort(order.begin(), order.end(), [&](const FaceLabel& a, const FaceLabel& b) {
        return (d.movables[a.movable].legs.size() > 1 || a.crossed) >
               (d.movables[b.movable].legs.size() > 1 || b.crossed);
      });
    // Where asked, in a cell the labels whose leaders start at a bar's bend
    // (a corner bar's, which cannot slide) before the others: their places
    // are at their corners, which a dot row's label reaching along the
    // face would otherwise take.
    if (bendsFirst && !outer)
      std::stable_sort(order.begin(), order.end(), [&](const FaceLabel& a, const FaceLabel& b) {
        return FromBend(d, a) > FromBend(d, b);
      });
    s.labels = order;
  }
  const auto tryOf = [&](const FaceLabel& f, double lane, double slide) {
    const _2dVector out = LaneOut(f.direction), p = LaneAlong(f.direction);
    double along = 0.0;
    if (f.single && !f.crossed) along = std::clamp(f.anchor + slide, f.sharedLo, f.sharedHi) - f.anchor;
    const double lift = std::abs(lane - f.line) <= d.tol ? 0.0 : lane - f.line;
    return Try(p * slide + out * lift, _2dVector(0.0, 0.0), p * along);
  };
  // Lays the label at the nearest clear place of the stretch's lanes from
  // the `first` on; answers whether it found one.
  const auto place = [&](const Stretch& s, const std::vector<double>& lanes, std::size_t first, std::size_t near,
                         const FaceLabel& f, bool relaxed) {
    const Movable& mv = d.movables[static_cast<std::size_t>(f.movable)];
    blockers = Blockers();
    // The places of its lanes, the nearest first: a step along its bar
    // counts a third of a step away from it; beyond the chains it slides
    // no further than a few text heights, and may reach past the tank's
    // end as far as its lane stands out from the face (the corner beyond
    // the chains holds no wall's labels, and a label standing there keeps
    // the first lane rather than going a lane further out).
    struct Place {
      double cost, lane, slide;
    };
    std::vector<Place> places;
    const int reach = static_cast<int>((s.hi - s.lo) / s.step) + 1;
    for (std::size_t k = first; k < lanes.size(); ++k) {
      const double lane = lanes[k];
      const int slides = k < near ? reach : std::min(reach, cellsFirst ? kStaircaseSlides : kBeyondSlides);
      for (int j = -slides; j <= slides; ++j) {
        const double slide = j * s.step;
        const double past = k < near ? 0.0 : std::abs(lane - s.line);
        if (f.lo + slide < s.lo - past - d.tol || f.hi + slide > s.hi + past + d.tol) continue;
        const bool follows =
            f.single && !f.crossed &&
            std::abs(f.anchor + slide - std::clamp(f.anchor + slide, f.sharedLo, f.sharedHi)) <= d.tol;
        const double off = follows ? std::abs(slide) / 3.0 : std::abs(slide);
        places.push_back({off + std::abs(lane - lanes.front()) + (k < near ? 0.0 : kBeyondCost), lane, slide});
      }
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.cost < b.cost; });
    if (!relaxed) {
      for (const Place& pl : places) {
        const Try t = tryOf(f, pl.lane, pl.slide);
        if (!clear(mv, t)) continue;
        lay(f, t);
        return true;
      }
      return false;
    }
    // Else the nearest place whose leaders cross the fewest; a label
    // standing in one of its lanes stays unless a place crosses fewer
    // (where a first pass laid it).
    int fewest = -1;
    Try best(_2dVector(0.0, 0.0));
    if (std::any_of(lanes.begin() + static_cast<std::ptrdiff_t>(first), lanes.end(),
                    [&](double l) { return std::abs(l - f.line) <= d.tol; }))
      fewest = crossings(mv, best, std::numeric_limits<int>::max());
    for (const Place& pl : places) {
      const Try t = tryOf(f, pl.lane, pl.slide);
      const int n = crossings(mv, t, fewest >= 0 ? fewest : std::numeric_limits<int>::max());
      if (n < 0 || (fewest >= 0 && n >= fewest)) continue;
      fewest = n;
      best = t;
      if (n == 0) break;
    }
    if (fewest < 0) return false;
    out.crossed += fewest;
    lay(f, best);
    return true;
  };
  // A label standing in a lane, clear, stays there (where a first pass
  // laid it, or its own place).
  for (const std::size_t i : turn) {
    const Stretch& s = stretches[i];
    for (const FaceLabel& f : s.labels) {
      const bool inLane = std::any_of(lanesOf[i].begin(), lanesOf[i].end(),
                                      [&](double l) { return std::abs(l - f.line) <= d.tol; });
      const Movable& mv = d.movables[static_cast<std::size_t>(f.movable)];
      blockers = Blockers();
      if (inLane && f.lo >= s.lo - d.tol && f.hi <= s.hi + d.tol && clear(mv, Try(_2dVector(0.0, 0.0))))
        lay(f, Try(_2dVector(0.0, 0.0)));
    }
  }
  const auto mirror = [](const FaceLabel& f) {
    FaceLabel g = f;
    g.direction = (f.direction + kLaneTurns / 2) % kLaneTurns;
    g.face = -f.face;
    g.anchor = -f.anchor;
    g.lo = -f.hi;
    g.hi = -f.lo;
    g.line = -f.line;
    g.barLo = -f.barHi;
    g.barHi = -f.barLo;
    g.sharedLo = -f.sharedHi;
    g.sharedHi = -f.sharedLo;
    g.below = -f.above;
    g.above = -f.below;
    return g;
  };
  // A label of an outer wall's inner face laid beyond the chains on the
  // wall's outer side, its leader across the wall, in the lanes of the
  // outer face there.
  const auto placeBeyond = [&](const FaceLabel& f) {
    const FaceLabel g = mirror(f);
    for (std::size_t o = 0; o < stretches.size(); ++o)
      if (acrossOf[o] >= 1e300 && !stretches[o].labels.empty() && stretches[o].labels.front().direction == g.direction) {
        place(stretches[o], lanesOf[o], nearOf[o], nearOf[o], g, false);
        return;
      }
  };
  // Whether the label is of an outer wall's inner face.
  const auto byTheEdge = [&](const FaceLabel& f, const Stretch& s) {
    return f.face - Reach(tank, LaneOut(f.direction)).first < 6.0 * s.step;
  };
  if (cellsFirst && !beside) {
    // Each cell's labels in its lanes near their faces: first those asked
    // for early, each face holding one of them laying its labels of several
    // leaders (a dot row's, which cannot slide) before them, so that the
    // labels laid early take no place a dot row's leaders need.
    std::vector<FaceLabel> sent;
    const auto isEarly = [&](const FaceLabel& f) { return early && (*early)[static_cast<std::size_t>(f.movable)]; };
    for (const std::size_t i : turn) {
      const Stretch& s = stretches[i];
      if (acrossOf[i] >= 1e300 || std::none_of(s.labels.begin(), s.labels.end(), isEarly)) continue;
      for (const FaceLabel& f : s.labels)
        if (!done[static_cast<std::size_t>(f.movable)] &&
            (isEarly(f) || d.movables[static_cast<std::size_t>(f.movable)].legs.size() > 1))
          place(s, lanesOf[i], 0, nearOf[i], f, false);
    }
    for (const std::size_t i : turn) {
      if (acrossOf[i] >= 1e300) continue;
      const Stretch& s = stretches[i];
      for (const FaceLabel& f : s.labels) {
        if (done[static_cast<std::size_t>(f.movable)] || place(s, lanesOf[i], 0, nearOf[i], f, false)) continue;
        out.missed.push_back(f.movable);
        if (byTheEdge(f, s)) sent.push_back(mirror(f));
      }
    }
    // Then each outer face's labels and those of its wall's inner face the
    // cells had no room for, as one staircase: in the order of their bars,
    // those whose texts reach on from the far end back, then the others
    // from the near end on; labels of several leaders first.  The inner
    // face's labels stand beyond the chains only, and are laid after the
    // outer face's own: their leaders cross the strip between the wall and
    // the chains, and laid first they took the few places there the outer
    // face's labels have (the chains' extension lines and the dot rows'
    // range lines leave a label room in that strip only here and there).
    for (const std::size_t o : turn) {
      const Stretch& s = stretches[o];
      if (acrossOf[o] < 1e300 || s.labels.empty()) continue;
      const int direction = s.labels.front().direction;
      const _2dVector p = LaneAlong(direction);
      std::vector<std::pair<FaceLabel, bool>> all;
      for (const FaceLabel& f : s.labels)
        if (!done[static_cast<std::size_t>(f.movable)]) all.push_back({f, false});
      for (const FaceLabel& g : sent)
        if (g.direction == direction && !done[static_cast<std::size_t>(g.movable)]) all.push_back({g, true});
      std::stable_sort(all.begin(), all.end(),
                       [](const auto& x, const auto& y) { return x.first.anchor < y.first.anchor; });
      const auto reachesOn = [&](const FaceLabel& f) {
        const Leg& leg = d.movables[static_cast<std::size_t>(f.movable)].legs.front();
        return 0.5 * (f.lo + f.hi) > Along(leg.endMoves ? leg.drawn.b : leg.drawn.a, p);
      };
      std::vector<std::pair<FaceLabel, bool>> order;
      for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (reachesOn(it->first)) order.push_back(*it);
      for (const auto& x : all)
        if (!reachesOn(x.first)) order.push_back(x);
      std::stable_sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
        return (d.movables[x.first.movable].legs.size() > 1) > (d.movables[y.first.movable].legs.size() > 1);
      });
      std::stable_partition(order.begin(), order.end(), [](const auto& x) { return !x.second; });
      for (const auto& [f, inner] : order)
        if (!done[static_cast<std::size_t>(f.movable)]) place(s, lanesOf[o], inner ? nearOf[o] : 0, nearOf[o], f, false);
    }
  } else {
    for (const std::size_t i : turn) {
      const Stretch& s = stretches[i];
      if (acrossOf[i] >= 1e300 || beside) continue;
      for (const FaceLabel& f : s.labels)
        if (!done[static_cast<std::size_t>(f.movable)] && byTheEdge(f, s)) placeBeyond(f);
    }
    std::vector<FaceLabel> left;
    for (const std::size_t i : turn) {
      const Stretch& s = stretches[i];
      for (const FaceLabel& f : s.labels)
        if (!done[static_cast<std::size_t>(f.movable)] && !place(s, lanesOf[i], 0, nearOf[i], f, false) &&
            acrossOf[i] < 1e300 && byTheEdge(f, s))
          left.push_back(f);
    }
    // One the cell has no room for goes beyond the chains too.
    if (!beside)
      for (const FaceLabel& f : left) placeBeyond(f);
  }
  // Lanes where at least half the labels found a clear place; else the
  // cells are too small for their faces' labels even stacked, and the
  // pass's own places cross fewer leaders and texts.
  const auto clearly = std::count(done.begin(), done.end(), true);
  std::size_t total = 0;
  for (const Stretch& s : stretches) total += s.labels.size();
  if (2 * static_cast<std::size_t>(clearly) < total) {
    out.laid.clear();
    out.enough = false;
    return out;
  }
  // The labels still without a place: the place of their own lanes whose
  // leaders cross the fewest (beside labels in one lane, they stay in their
  // own places, for the placement pass).
  if (!beside)
    for (const std::size_t i : turn)
      for (const FaceLabel& f : stretches[i].labels)
        if (!done[static_cast<std::size_t>(f.movable)]) place(stretches[i], lanesOf[i], 0, nearOf[i], f, true);
  for (const Stretch& s : stretches)
    for (const FaceLabel& f : s.labels)
      if (!done[static_cast<std::size_t>(f.movable)]) {
        ++out.unplaced;
        out.left.push_back(f.movable);
      }
  out.planned = std::move(planned);
  out.any = std::any_of(done.begin(), done.end(), [](bool b) { return b; });
  return out;
}

// A plan whose cells are too small for their faces' labels in one lane (a
// plan at 1:100): each face's labels stand in lanes stepped out from the
// face (into the cell for an inner face, out towards the dimension chains
// for an outer one), the first lane nearest the face.  Each leader runs
// from its bar straight across the face to its label line, so that the
// labels are laid as a staircase: a label's text reaches along the face
// away from its leader, and the labels are taken in the order of their bars
// from the end their texts reach to, each in the nearest lane where its
// text lies on nothing and its leader passes the texts of the nearer lanes
// (a label of a long bar may slide along its bar, its leader with it).  A
// label whose own place is clear stays there; one no lane of its face has
// room for is left to the placement pass.  Laid both ways (the outer walls'
// inner faces' labels beyond the chains first, or the cells first), each
// also with the corner bars' labels taken first in the cells, the plan
// keeps the way that leaves fewer labels without a place, then whose
// leaders cross fewer; laid cells first, the cells are laid again with the
// labels they had no room for taken first, where that leaves fewer without
// room.  Answers whether any label stands in a lane.
bool LayStackedLanes(const Drawing& d, AcadViewBoard& board, const std::vector<Stretch>& stretches, CellGrid& walls,
                     const Box& tank, std::vector<const Entity*>* laid,
                     const std::vector<std::pair<int, Try>>* standing) {
  Layout chosen = LayOnce(d, board, stretches, walls, tank, standing, false, false);
  bool chosenCells = false, chosenBends = false;
  // The other ways where the first laid enough labels clear but not all:
  // the cells first, and each of the two with the labels of the corner
  // bars taken first in the cells.
  if (standing == nullptr && chosen.enough && (chosen.unplaced > 0 || chosen.crossed > 0))
    for (const auto& [cellsFirst, bendsFirst] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
      Layout other = LayOnce(d, board, stretches, walls, tank, standing, cellsFirst, bendsFirst);
      if (other.enough && (other.unplaced < chosen.unplaced ||
                           (other.unplaced == chosen.unplaced && other.crossed < chosen.crossed))) {
        chosen = std::move(other);
        chosenCells = cellsFirst;
        chosenBends = bendsFirst;
      }
    }
  // Laid cells first, the cells laid again with the labels they had no
  // room for taken first; beside the one lanes, laid again with the own
  // places of the labels left without a place kept (see
  // PlacementWallPlanRelay.cpp).
  if (standing == nullptr && chosen.enough && chosenCells && !chosen.missed.empty())
    chosen = LayCellsAgain(d, board, stretches, walls, tank, std::move(chosen), chosenBends);
  if (standing != nullptr && chosen.enough && chosen.unplaced > 0)
    chosen = KeepOwnPlaces(d, board, stretches, walls, tank, *standing, std::move(chosen));
  if (!chosen.enough) return false;
  for (const auto& [m, t] : chosen.planned) {
    Movable mv = d.movables[static_cast<std::size_t>(m)];
    Apply(mv, t, board);
  }
  if (laid) laid->insert(laid->end(), chosen.laid.begin(), chosen.laid.end());
  return chosen.any;
}

}  // namespace placement::wallplan
