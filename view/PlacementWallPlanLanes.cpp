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
// beyond the dimension chains, where at least half the labels find a clear
// place so; else the plan is left to the placement pass as a whole.
#include "view/PlacementDrawing.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {

// Ways out from the face are told apart to a 64th of a turn.

// A label of a face: its item, where its leaders start along the face,
// the stretch of the face it takes, and where its label line stands.
struct FaceLabel {
  int movable = -1;
  int direction = 0;    // the way out from the face, in 64ths of a turn
  double face = 0.0;    // the leaders' starts across the face (along the way out)
  double anchor = 0.0;  // and along it
  double lo = 0.0, hi = 0.0;  // its texts, bubble and label line along the face
  double line = 0.0;          // its label line across the face
  bool single = false;        // one leader, from a bar running along the face
  double barLo = 0.0, barHi = 0.0;  // that bar's stretch along the face
  double below = 0.0, above = 0.0;  // its texts and bubble across, from its label line
  bool beyond = false;              // standing further out than the face's first lane
  bool crossed = false;             // a bar runs across the face where its leader starts
  double sharedLo = 0.0, sharedHi = 0.0;  // the stretch every bar along the face there shares
};

double Along(const _2dPoint& q, const _2dVector& p) { return _2dVector(q.x, q.y).Dot(p); }

// How far out beyond an outer face its lanes reach, in steps of half a
// text height.
constexpr double kOuterReach = 10.0;
// How many lanes stand beyond the chains, a step apart, and how far (in
// steps) a label there slides along the side.
constexpr int kBeyondLanes = 40;
constexpr int kBeyondSlides = 8;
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

// A stretch of a face's lanes: the labels whose bars lie along it, where it
// ends along the face, its first label line across the face, and how deep
// a lane is.
struct Stretch {
  std::vector<FaceLabel> labels;
  double lo = 0.0, hi = 0.0;
  double line = 0.0, depth = 0.0, step = 0.0;
};

// The fixed texts and bars and the dimensions' lines filed in `taken`, the
// dimensions' figures in `figures` (which may be `taken`).  `marked`: each
// line filed as its dimension's, the dimension line itself a barrier.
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
// room for is left to the placement pass.  Answers whether any label stands
// in a lane.
bool LayStackedLanes(const Drawing& d, AcadViewBoard& board, std::vector<Stretch>& stretches, CellGrid& walls,
                     const Box& tank, std::vector<const Entity*>* laid,
                     const std::vector<std::pair<int, Try>>* standing = nullptr) {
  // Beside the lanes of faces whose labels fit one: the lanes near the face
  // only, and a label no clear place there left where it stands.
  const bool beside = standing != nullptr;
  CellGrid taken(d.cell), figures(d.cell);
  FixedAndDimensions(d, board, taken, figures, true);
  // The leaders and label lines of the labels laid, which no leader laid
  // after them may cross.
  CellGrid leaders(d.cell);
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
  const std::vector<Item> noBoxes;
  const std::vector<Seg> noSegs;
  const auto shapesAfter = [&](const Movable& mv, const Try& t) {
    boxes.clear();
    for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, t.v));
    carriers[0] = carrierAfter(mv, t);
    legs.clear();
    for (const Leg& leg : mv.legs) legs.push_back(LegAfter(leg, t));
  };
  const auto clear = [&](const Movable& mv, const Try& t) {
    shapesAfter(mv, t);
    const Verdict at = Check(taken, boxes, carriers, noSegs, d.tol, LegsWanted::kNever);
    if (!at.hard || !at.soft || !at.lead || !Check(figures, boxes, noSegs, noSegs, d.tol, LegsWanted::kNever).hard)
      return false;
    if (Check(taken, noBoxes, noSegs, legs, d.tol, LegsWanted::kAlways).blind) return false;
    legs.push_back(carriers[0]);
    return Check(leaders, noBoxes, noSegs, legs, d.tol, LegsWanted::kAlways).crossings == 0;
  };
  // The leaders and label lines the label's leaders would cross after the
  // try, where its texts and bubble stand clear and its leaders run over no
  // text; -1 where not.
  const auto crossings = [&](const Movable& mv, const Try& t) {
    shapesAfter(mv, t);
    const Verdict at = Check(taken, boxes, carriers, noSegs, d.tol, LegsWanted::kNever);
    if (!at.hard || !at.soft || !Check(figures, boxes, noSegs, noSegs, d.tol, LegsWanted::kNever).hard) return -1;
    const Verdict over = Check(taken, noBoxes, noSegs, legs, d.tol, LegsWanted::kAlways);
    legs.push_back(carriers[0]);
    return Check(leaders, noBoxes, noSegs, legs, d.tol, LegsWanted::kAlways).crossings +
           kOverText * (at.crossings + (over.blind ? 1 : 0));
  };
  const auto lay = [&](const FaceLabel& f, const Try& t) {
    const Movable& mv = d.movables[static_cast<std::size_t>(f.movable)];
    done[static_cast<std::size_t>(f.movable)] = true;
    if (laid)
      for (const EntityPtr& e : mv.bodies) laid->push_back(e.get());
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
    // The places of its lanes, the nearest first: a step along its bar
    // counts a third of a step away from it; beyond the chains it slides
    // no further than a few text heights.
    struct Place {
      double cost, lane, slide;
    };
    std::vector<Place> places;
    const int reach = static_cast<int>((s.hi - s.lo) / s.step) + 1;
    for (std::size_t k = first; k < lanes.size(); ++k) {
      const double lane = lanes[k];
      const int slides = k < near ? reach : std::min(reach, kBeyondSlides);
      for (int j = -slides; j <= slides; ++j) {
        const double slide = j * s.step;
        if (f.lo + slide < s.lo - d.tol || f.hi + slide > s.hi + d.tol) continue;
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
      fewest = crossings(mv, best);
    for (const Place& pl : places) {
      const Try t = tryOf(f, pl.lane, pl.slide);
      const int n = crossings(mv, t);
      if (n < 0 || (fewest >= 0 && n >= fewest)) continue;
      fewest = n;
      best = t;
      if (n == 0) break;
    }
    if (fewest < 0) return false;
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
  for (const std::size_t i : turn) {
    const Stretch& s = stretches[i];
    if (acrossOf[i] >= 1e300 || beside) continue;
    for (const FaceLabel& f : s.labels)
      if (!done[static_cast<std::size_t>(f.movable)] && f.face - Reach(tank, LaneOut(f.direction)).first < 6.0 * s.step)
        placeBeyond(f);
  }
  std::vector<FaceLabel> left;
  for (const std::size_t i : turn) {
    const Stretch& s = stretches[i];
    for (const FaceLabel& f : s.labels)
      if (!done[static_cast<std::size_t>(f.movable)] && !place(s, lanesOf[i], 0, nearOf[i], f, false) &&
          acrossOf[i] < 1e300 && f.face - Reach(tank, LaneOut(f.direction)).first < 6.0 * s.step)
        left.push_back(f);
  }
  // One the cell has no room for goes beyond the chains too.
  if (!beside)
    for (const FaceLabel& f : left) placeBeyond(f);
  // Lanes where at least half the labels found a clear place; else the
  // cells are too small for their faces' labels even stacked, and the
  // pass's own places cross fewer leaders and texts.
  const auto clearly = std::count(done.begin(), done.end(), true);
  std::size_t total = 0;
  for (const Stretch& s : stretches) total += s.labels.size();
  if (2 * static_cast<std::size_t>(clearly) < total) {
    if (laid) laid->clear();
    return false;
  }
  // The labels still without a place: the place of their own lanes whose
  // leaders cross the fewest (beside labels in one lane, they stay in their
  // own places, for the placement pass).
  if (!beside)
    for (const std::size_t i : turn)
      for (const FaceLabel& f : stretches[i].labels)
        if (!done[static_cast<std::size_t>(f.movable)]) place(stretches[i], lanesOf[i], 0, nearOf[i], f, true);
  for (const auto& [m, t] : planned) {
    Movable mv = d.movables[static_cast<std::size_t>(m)];
    Apply(mv, t, board);
  }
  return std::any_of(done.begin(), done.end(), [](bool b) { return b; });
}

}  // namespace

bool SpreadWallPlanLanes(const Drawing& d, AcadViewBoard& board, std::vector<const Entity*>* laid) {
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
  CellGrid walls(d.cell);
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
  CellGrid taken(d.cell);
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
