// The face lanes of a section (see PlacementDrawing.h): the labels hung on
// a leader from the bars of one face (a wall's inner or outer face, a
// slab's top or bottom) stand beside that face, each label line running
// along it.  A label standing on nothing stays there; the others take
// slots in lanes stepped out from the face: the first lane is the one the
// view drew them in, each next a label's depth further out.  A label drawn
// where it cannot stay (on another label, a bar or a line, or its leader
// across another) leaves its place to the others before the faces are
// laid out: the place it was drawn in is often the slot another face's
// label needs.  A label slides along its face no more than twice its
// length: a slot further along, its leader running a long way beside the
// face across the places other labels need, is left, and the label with
// it, to the pass, which places it near its bar on its own.  The labels
// are taken against the way their label lines run from their leaders, and
// each takes the nearest slot that is clear of every text, bar, line and
// dimension of the drawing, ends before every label already standing in
// its lane or further out, and keeps its leader off the labels of the
// nearer lanes and before every other leader: the slots follow the order
// of the bars along the face, and the one-bend leaders cross nothing.  A
// label slides along the face no further than its bar's piece reaches
// (and a few millimetres beyond).  A label that finds no clear slot stays
// where the view drew it, for the pass to place as any label; the other
// labels of its face keep their slots.  The range dimensions of the dot
// rows stand beside the faces where the lanes are: a leader may cross a
// range dimension's line (never its figure, and no label line crosses it)
// to a lane beyond it, as a drafter leads a label past a dimension, as long
// as the leader stays short enough that the label still reads as its bar's.
// Such leaders can take the room a dot row's label (a leg to every dot,
// placed by the pass) needs beside its row: where they leave it no place
// but with its legs over a range figure, where it had one with no leader
// led across a range line, the faces are laid out again with none so led;
// not where that leaves both labels of a wall's two faces with the same
// bars without a slot, one of which had one: the pass moves such a pair
// whole, and where the wall's sides hold neither label it takes both round
// the section together, far from the wall.
#include "view/PlacementDrawing.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {

// How many places along a lane a label tries, a step apart.
constexpr int kSlideTries = 48;
// How far (paper mm) beyond the end of its bar's piece a label may slide
// along the face, so that it stays by its bar.
constexpr double kReach = 4.0;
// How many lanes a face has, its own included.
constexpr int kLanes = 4;
// How many lanes (the face's own first) a label's slot may stand in and
// be kept without more ado; a label laid further out keeps its slot only
// where the pass finds no clear place nearer its bar (see Movable::lanePlace).
constexpr int kNearLanes = 1;
// How far along the face, in lengths of its label, a label may slide: a
// slot further along leaves its leader running beside the face past the
// places other labels need.
constexpr double kFarSlide = 2.0;
// How long (paper mm) a leader crossing a range dimension's line may be:
// the label beyond the dimension then stands within the 15 mm of its bar a
// reader looks in, its leader's end a clearance off the label line's text.
constexpr double kAcrossRange = 18.0;

// A label of a face: its item, where its leader stands along the face and
// the stretch of the face and the depth out from it that the label takes.
struct FaceLabel {
  int movable = -1;
  int direction = 0;   // the way out from the bars, in 64ths of a turn
  int sense = 1;       // the way the label line runs from the leader, along the lane
  double across = 0.0; // the label line's place out from the face
  double anchor = 0.0; // the leader's start on its bar, along the face
  double at = 0.0;     // the leader's end at the label line, along the face
  double lo = 0.0, hi = 0.0;     // the stretch, from the anchor
  double inner = 0.0, outer = 0.0;  // the depth, from the label line
  double barLo = 0.0, barHi = 0.0;  // the stretch of the bar its leader starts on
  _2dPoint fixed;
};


// What laying out the faces gives: the moves of the labels to their
// slots, the labels left to the pass though a slot far along their face
// is clear, and whether each label stands clear where the view drew it.
struct LaneOutcome {
  std::vector<std::pair<int, _2dVector>> moves;
  std::vector<int> sent;
  std::vector<std::pair<std::size_t, bool>> standing;
  // Of the labels laid beyond the face's own lane, the moves to their slots.
  std::vector<std::pair<int, _2dVector>> lanePlaces;
  // The labels that found no slot, not even far along their face: they
  // stay where the view drew them, for the pass.
  std::vector<int> unslotted;
};

// Lays out the faces of `labels`, their leaders led across range lines
// where `acrossRange`; with `lacking`, lists the dot rows whose labels then
// find no place.
LaneOutcome LayFaces(const Drawing& d, AcadViewBoard& board, CellGrid& bars, std::vector<FaceLabel> labels,
                     bool acrossRange, std::vector<std::size_t>* lacking) {
  LaneOutcome result;
  // What a slot must stand clear of: the fixed entities, the dimensions
  // and every other item as it stands; a label of a face is taken up when
  // its face is laid out and filed anew where it goes.
  CellGrid grid(d.cell, d.origin);
  FileFixed(d, grid);
  std::vector<std::vector<int>> filed(d.movables.size());
  // The range dimensions of the dot rows, and their dimension lines as
  // filed: a leader may cross one (see kAcrossRange).
  std::vector<bool> range(d.movables.size(), false);
  for (std::size_t e = 0; e < d.groupOf.size(); ++e)
    if (d.groupOf[e] >= 0 && d.entries[e].kind == kKindRangeDimension) range[static_cast<std::size_t>(d.groupOf[e])] = true;
  std::vector<int> rangeLines;
  // The range figures a leader may cross the line of: the figure, its
  // line, and the room it needs along the line to slide off a leader.
  struct RangeFigure {
    Box text;
    Seg line;
    double width = 0.0, clearance = 0.0;
    int group = -1;
    int id = -1;  // the figure as filed
  };
  std::vector<RangeFigure> rangeFigures;
  const auto file = [&](std::size_t m, const _2dVector& v, const Try& t) {
    const Movable& mv = d.movables[m];
    const int group = static_cast<int>(m);
    if (mv.dim) {
      const DimensionShape sh = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
      if (!sh.valid) return;
      Item text;
      text.box = sh.text;
      text.text = true;
      text.height = 2.0 * mv.step;
      text.group = group;
      // A range figure standing on a bar, a text or a dimension line is
      // moved along its line by the pass: no leader crosses that line, the
      // figure's place on it not yet known.
      bool crossable = range[m];
      if (crossable) {
        const Box near = sh.text.Grown(kClearanceShare * text.height);
        crossable = !bars.Any(near, [&](const Item& bar) { return SegMeetsBox(bar.seg, near, d.tol); }) &&
                    !grid.Any(near, [&](const Item& it) {
                      return it.line ? it.hard && SegMeetsBox(it.seg, near, d.tol) : it.text && BoxesMeet(it.box, near, d.tol);
                    });
      }
      filed[m].push_back(grid.Add(text));
      if (crossable)
        rangeFigures.push_back({sh.text, sh.line, sh.width, kClearanceShare * text.height, group, filed[m].back()});
      for (const Seg* seg : sh.DrawnLines()) {
        Item item = LineItem(*seg, group);
        item.barrier = seg == &sh.line && !crossable;
        filed[m].push_back(grid.Add(item));
        if (seg == &sh.line && crossable) rangeLines.push_back(filed[m].back());
      }
      return;
    }
    for (const Item& b : mv.boxes) {
      Item item = MovedItem(b, v);
      item.group = group;
      filed[m].push_back(grid.Add(item));
    }
    const std::size_t carriers = mv.lines.size() - mv.legs.size();
    for (std::size_t i = 0; i < mv.lines.size(); ++i) {
      Item item;
      item.line = true;
      item.seg = i < carriers ? Seg{mv.lines[i].a + v, mv.lines[i].b + v, 0.0} : LegAfter(mv.legs[i - carriers], t);
      item.box = item.seg.Bounds();
      item.hard = false;
      item.leader = true;
      item.group = group;
      filed[m].push_back(grid.Add(item));
    }
  };
  for (std::size_t m = 0; m < d.movables.size(); ++m) file(m, _2dVector(0.0, 0.0), Try(_2dVector(0.0, 0.0)));
  // The labels standing clear where the view drew them, as the pass keeps
  // a label at its own place: on no text, bar or dimension line, their
  // leaders left as they run; and those that do not.
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (mv.dim || mv.rank != 2 || mv.legs.empty()) continue;
    for (const int id : filed[m]) grid.Kill(id);
    const std::vector<Seg> lines(mv.lines.begin(), mv.lines.end() - static_cast<std::ptrdiff_t>(mv.legs.size()));
    const Verdict verdict = Check(grid, mv.boxes, lines, {}, d.tol, LegsWanted::kNever);
    for (const int id : filed[m]) grid.Revive(id);
    result.standing.emplace_back(m, verdict.hard);
  }
  std::sort(rangeLines.begin(), rangeLines.end());
  // Whether a line crosses a range dimension's line.
  const auto crossesRange = [&](const Seg& s) {
    return grid.AnyAlongNear(s, d.tol, [&](const Item& it) {
      return it.line && std::binary_search(rangeLines.begin(), rangeLines.end(), grid.IdOf(it)) &&
             SegsCross(s, it.seg, d.tol);
    });
  };
  // Whether the label moved by v stands clear: on no text, bar or line,
  // its leaders over no text and across no dimension line or leader, but
  // for a short one across a range dimension's line; with `overFigures`,
  // over the figure of such a dimension too, where the pass can slide the
  // figure along its line off the leader.
  // One slot's shapes, in room kept from slot to slot.
  std::vector<Item> slotBoxes;
  std::vector<Seg> slotLines(1), slotLegs(1);
  const auto clearAt = [&](const FaceLabel& l, const _2dVector& v, bool overFigures) {
    const Movable& mv = d.movables[static_cast<std::size_t>(l.movable)];
    std::vector<Item>& boxes = slotBoxes;
    boxes.clear();
    for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, v));
    const std::vector<Seg>& lines = slotLines;
    const std::vector<Seg>& legs = slotLegs;
    slotLines[0] = {mv.lines.front().a + v, mv.lines.front().b + v, 0.0};
    slotLegs[0] = LegAfter(mv.legs.front(), Try(v));
    if (!AllClear(grid, boxes, lines, {}, d.tol)) return false;
    // The leader is read with the range figures it runs over taken off:
    // read with them, it runs over a text, and the room each has to slide
    // off it is never asked for.
    const Seg& leg = legs.front();
    std::vector<int> under;
    if (acrossRange && overFigures)
      for (const RangeFigure& f : rangeFigures)
        if (SegMeetsBox(leg, f.text, d.tol)) under.push_back(f.id);
    for (const int id : under) grid.Kill(id);
    const bool led = AllClear(grid, {}, {}, legs, d.tol);
    for (const int id : under) grid.Revive(id);
    if (!led) return false;
    if (crossesRange(lines.front())) return false;
    if (!acrossRange && crossesRange(leg)) return false;
    if (!crossesRange(leg)) return under.empty();
    if ((leg.b - leg.a).GetLength() > kAcrossRange * d.unit) return false;
    // A leader over a figure: the pass slides the figure along its line
    // off the leader, where the line leaves it room on one side; a figure
    // whose line the leader does not cross has none.
    for (const RangeFigure& f : rangeFigures) {
      if (!SegMeetsBox(leg, f.text, d.tol)) continue;
      if (!SegsCross(leg, f.line, d.tol)) return false;
      const _2dVector run = f.line.b - f.line.a;
      const double length = run.GetLength();
      if (length <= d.tol) return false;
      // Where the leader crosses the line, along it.
      double along = 0.0;
      if (!CrossingAlong(f.line, leg, along)) return false;
      const double at = along * length;
      // The figure's centre along the line, and the two places off the
      // leader, either side: one on the line and clear of every bar, text
      // and line of the drawing will do.
      const _2dVector dir = run * (1.0 / length);
      const _2dPoint c = f.text.Centre();
      const double centre = (c - f.line.a).Dot(dir);
      const double half = 0.5 * f.width + f.clearance + d.tol;
      bool room = false;
      for (const double to : {at - half, at + half}) {
        if (to - 0.5 * f.width < 0.0 || to + 0.5 * f.width > length) continue;
        const Box moved = f.text.Moved(dir * (to - centre));
        const Box near = moved.Grown(f.clearance);
        const bool blocked = bars.Any(near, [&](const Item& bar) { return SegMeetsBox(bar.seg, near, d.tol); }) ||
                             grid.Any(near, [&](const Item& it) {
                               if (it.group == f.group) return false;
                               return it.line ? (it.hard || it.leader) && SegMeetsBox(it.seg, near, d.tol)
                                              : it.text && BoxesMeet(it.box, near, d.tol);
                             }) ||
                             std::any_of(boxes.begin(), boxes.end(), [&](const Item& b) { return BoxesMeet(b.box, near, d.tol); });
        room = room || !blocked;
      }
      if (!room) return false;
    }
    return true;
  };
  // Whether the label stands where it is on no text, bar or line, its
  // leader left as it runs.
  const auto standsClear = [&](const FaceLabel& l) {
    const Movable& mv = d.movables[static_cast<std::size_t>(l.movable)];
    const std::vector<Seg> lines{mv.lines.front()};
    const Verdict verdict = Check(grid, mv.boxes, lines, {}, d.tol, LegsWanted::kNever);
    return verdict.hard && verdict.soft;
  };
  // Faces: the labels of one way out and one sense whose label lines stand
  // level, within half a step.
  std::stable_sort(labels.begin(), labels.end(), [](const FaceLabel& x, const FaceLabel& y) {
    if (x.direction != y.direction) return x.direction < y.direction;
    return x.across < y.across;
  });
  // Whether a dot row's label that must move has a place: one of its places
  // whose label stands clear and whose legs run over no text, title or
  // figure, nor within a clearance of a range figure (which then could not
  // slide off them).  The legs may cross lines and leaders (the row's own
  // range dimension line as they must), as the pass lets them.
  std::vector<Try> places;
  const auto hasPlace = [&](std::size_t m) {
    const Movable& row = d.movables[m];
    const std::size_t carriers = row.lines.size() - row.legs.size();
    Offsets(row, 1.0, places);
    std::vector<Item> boxes;
    std::vector<Seg> lines, legs;
    for (const Try& t : places) {
      boxes.clear();
      for (const Item& b : row.boxes) boxes.push_back(MovedItem(b, t.v));
      lines.clear();
      for (std::size_t i = 0; i < carriers; ++i) lines.push_back({row.lines[i].a + t.v, row.lines[i].b + t.v, 0.0});
      legs.clear();
      for (const Leg& leg : row.legs) legs.push_back(LegAfter(leg, t));
      const Verdict verdict = Check(grid, boxes, lines, legs, d.tol, LegsWanted::kAlways);
      if (!(verdict.hard && verdict.soft && !verdict.blind)) continue;
      const bool nearFigure = std::any_of(legs.begin(), legs.end(), [&](const Seg& leg) {
        return std::any_of(rangeFigures.begin(), rangeFigures.end(),
                           [&](const RangeFigure& f) { return SegMeetsBox(leg, f.text.Grown(f.clearance), d.tol); });
      });
      if (!nearFigure) return true;
    }
    return false;
  };
  // The dot rows whose labels must move.
  std::vector<std::size_t> rows;
  // Every label whose place as drawn is not clear is taken off before the
  // faces are laid out: a label of a face is filed again where its slot
  // is (or, finding none, where it was drawn), any other label is left to
  // the pass.  Its leader is read as drawn.
  {
    std::vector<std::size_t> leaving;
    for (std::size_t m = 0; m < d.movables.size(); ++m) {
      const Movable& mv = d.movables[m];
      if (mv.dim || mv.rank != 2 || mv.legs.empty()) continue;
      for (const int id : filed[m]) grid.Kill(id);
      std::vector<Seg> lines, legs;
      const std::size_t carriers = mv.lines.size() - mv.legs.size();
      for (std::size_t i = 0; i < carriers; ++i) lines.push_back(mv.lines[i]);
      for (const Leg& leg : mv.legs) legs.push_back(leg.drawn);
      const bool clear = AllClear(grid, mv.boxes, lines, legs, d.tol);
      for (const int id : filed[m]) grid.Revive(id);
      if (!clear) leaving.push_back(m);
    }
    for (const std::size_t m : leaving) {
      for (const int id : filed[m]) grid.Kill(id);
      filed[m].clear();
    }
    for (const std::size_t m : leaving)
      if (d.movables[m].legs.size() > 1) rows.push_back(m);
  }
  std::size_t start = 0;
  while (start < labels.size()) {
    const double step = d.movables[static_cast<std::size_t>(labels[start].movable)].step;
    std::size_t end = start + 1;
    while (end < labels.size() && labels[end].direction == labels[start].direction &&
           labels[end].across - labels[end - 1].across <= 0.5 * step)
      ++end;
    std::vector<FaceLabel> face(labels.begin() + static_cast<std::ptrdiff_t>(start),
                                labels.begin() + static_cast<std::ptrdiff_t>(end));
    start = end;
    const double gap = step;
    double depth = 0.0;
    int senses = 0;
    for (const FaceLabel& l : face) {
      depth = std::max(depth, l.outer - l.inner);
      senses += l.sense;
    }
    const double pitch = depth + gap;
    // Along the way most label lines run; a label running the other way
    // takes its stretch mirrored.
    const int sense = senses >= 0 ? 1 : -1;
    for (FaceLabel& l : face)
      if (l.sense != sense) {
        l.anchor = -l.anchor;
        l.at = -l.at;
        const double lo = l.lo;
        l.lo = -l.hi;
        l.hi = -lo;
        const double barLo = l.barLo;
        l.barLo = -l.barHi;
        l.barHi = -barLo;
      }
    // Every face is laid out: a label whose place is clear and in the order
    // of its bar stays where the view drew it (so that a second pass,
    // finding every label clear, moves nothing); one drawn on another
    // label, a bar, a line or a figure takes a slot in the lanes.
    for (const FaceLabel& l : face) {
      for (const int id : filed[static_cast<std::size_t>(l.movable)]) grid.Kill(id);
      filed[static_cast<std::size_t>(l.movable)].clear();
    }
    double base = 1e300;  // the nearest lane's place out from the face
    for (const FaceLabel& l : face) base = std::min(base, l.across);
    // Against the way the label lines run: the farthest leader first.
    std::stable_sort(face.begin(), face.end(), [](const FaceLabel& x, const FaceLabel& y) {
      if (std::abs(x.anchor - y.anchor) > 1e-9) return x.anchor > y.anchor;
      return x.movable < y.movable;
    });
    const double turn = kLaneTurn * face.front().direction;
    const _2dVector out(std::cos(turn), std::sin(turn));
    const _2dVector q = _2dVector(-out.y, out.x) * static_cast<double>(sense);
    // Per lane: the stretches the labels standing in it take, and where the
    // leaders running through it to a lane further out stand.
    std::vector<std::vector<std::pair<double, double>>> taken(kLanes);
    std::vector<std::vector<double>> through(kLanes);
    double leaders = 1e300;  // the first leader's end, along the face
    // The slots taken.
    std::vector<std::pair<int, _2dVector>> slots;
    for (const FaceLabel& l : face) {
      // The least slide back along the face from `from` that clears the
      // lane's labels and the leaders through it, keeps its leader off the
      // labels of the nearer lanes, and its leader's end before every other
      // leader's: each clash found slides it past the clash.
      const auto fit = [&](int k, double from) {
        double need = std::max(from, l.anchor - leaders);
        for (int round = 0; round < 64; ++round) {
          const double x = l.anchor - need;
          double more = need;
          for (const auto& [lo, hi] : taken[static_cast<std::size_t>(k)])
            if (x + l.lo < hi + gap && x + l.hi + gap > lo) more = std::max(more, l.anchor + l.hi + gap - lo);
          for (const double y : through[static_cast<std::size_t>(k)])
            if (x + l.lo - gap < y && x + l.hi + gap > y) more = std::max(more, l.anchor + l.hi + gap - y);
          for (int j = 0; j < k; ++j)
            for (const auto& [lo, hi] : taken[static_cast<std::size_t>(j)])
              if (x > lo - gap && x < hi + gap) more = std::max(more, l.anchor - (lo - gap));
          if (more <= need + d.tol) break;
          need = more;
        }
        return need;
      };
      const auto offset = [&](int k, double slide) {
        const double x = l.anchor - slide;
        return q * (x - l.at) + out * (k * pitch + base - l.across);
      };
      // The nearest clear slot: each lane further out is worth a label's
      // depth of sliding.
      int lane = -1;
      double slide = 0.0, cost = 1e300;
      // Where it stands, when it lies on nothing, whatever the order and
      // wherever its leader runs: the view draws the labels of a face on
      // one another, and a label standing clear is one the pass placed (a
      // face whose labels did not all find a slot), so that a second pass
      // moves nothing.  One in the face's own lane takes its stretch there,
      // and bounds the leaders after it when in the order of its bar.
      const double own = l.anchor - l.at;
      if (standsClear(l)) {
        file(static_cast<std::size_t>(l.movable), _2dVector(0.0, 0.0), Try(_2dVector(0.0, 0.0)));
        if (std::abs(l.across - base) > 0.5 * step) continue;
        const double x = l.anchor - own;
        taken[0].push_back({x + l.lo, x + l.hi});
        if (std::abs(fit(0, own) - own) <= d.tol) leaders = std::min(leaders, x);
        continue;
      }
      // The nearest slot no further than `most` along the face from where
      // the label's leader starts on its bar.
      const auto search = [&](double most, bool overFigures) {
        lane = -1;
        slide = 0.0;
        cost = 1e300;
        for (int k = 0; k < kLanes && cost >= 0.0; ++k) {
          double from = 0.0;
          for (int tries = 0; tries < kSlideTries; ++tries) {
            const double need = fit(k, from);
            // The label keeps beside its bar: some of it alongside the
            // bar's piece, or no more than the reach beyond its end.
            const double reach = std::min(most, std::max(0.0, l.anchor + l.hi - l.barLo) + kReach * d.unit);
            if (need + k * pitch >= cost || need > reach) break;
            if (clearAt(l, offset(k, need), overFigures)) {
              lane = k;
              slide = need;
              cost = need + k * pitch;
              break;
            }
            from = need + step;
          }
        }
      };
      // No further than twice its length; a label whose only clear
      // slots lie further along, or lead over a range figure, is left to
      // the pass, and to no spreading of its lane: standing where it was
      // drawn, it would push the labels the lanes laid off their slots.
      // So left, it is placed on its own, not with the label of the same
      // mark on the wall's other face: the figure in the middle of a dot
      // row's range stands level with the middle of the face's bars,
      // where their labels' leaders start, and a pair moved whole, the
      // place beside either face behind a figure, went round the
      // dimension chains together.
      search(kFarSlide * (l.hi - l.lo), false);
      bool sent = false;
      if (lane < 0) {
        search(1e300, true);
        sent = lane >= 0;
        if (sent) result.sent.push_back(l.movable);
        lane = -1;
      }
      if (lane < 0) {
        // No slot is clear for this label: it stays where the view drew
        // it, for the pass to place on its own.
        if (!sent) result.unslotted.push_back(l.movable);
        file(static_cast<std::size_t>(l.movable), _2dVector(0.0, 0.0), Try(_2dVector(0.0, 0.0)));
        continue;
      }
      const double x = l.anchor - slide;
      taken[static_cast<std::size_t>(lane)].push_back({x + l.lo, x + l.hi});
      for (int j = 0; j < lane; ++j) through[static_cast<std::size_t>(j)].push_back(x);
      leaders = std::min(leaders, x);
      // The leader's end goes to its slot, its start staying on the bar.
      const _2dVector v = cost < 0.0 ? _2dVector(0.0, 0.0) : offset(lane, slide);
      file(static_cast<std::size_t>(l.movable), v, Try(v));
      slots.emplace_back(l.movable, v);
      if (lane >= kNearLanes) result.lanePlaces.emplace_back(l.movable, v);
    }
    for (const auto& [m, v] : slots)
      if (v.GetLength() > d.tol) result.moves.emplace_back(m, v);
  }
  // The dot rows whose labels find no place beside them once the faces'
  // labels stand in their slots: as the pass reads them, every label it
  // has yet to place held at its own place.
  if (lacking) {
    std::vector<std::vector<int>> held(d.movables.size());
    for (std::size_t m = 0; m < d.movables.size(); ++m) {
      const Movable& mv = d.movables[m];
      if (mv.dim || mv.rank != 2 || !filed[m].empty()) continue;
      for (const Item& b : mv.boxes) {
        Item item = b;
        item.hard = false;
        item.group = static_cast<int>(m);
        held[m].push_back(grid.Add(item));
      }
    }
    for (const std::size_t m : rows) {
      for (const int id : held[m]) grid.Kill(id);
      if (!hasPlace(m)) lacking->push_back(m);
      for (const int id : held[m]) grid.Revive(id);
    }
  }
  return result;
}

// Whether the faces laid out as `again` leave without a slot both labels
// of one mark and text (a wall's two faces with the same bars, drawn
// mirrored about the wall), one of which the faces laid out as `first`
// gave a slot or sent to the pass on its own.  The pass moves a pair of one
// mark whole where the lanes moved neither label: beside a wall whose
// sides have no room for the pair as drawn, it takes both labels round the
// section together, the two beside each other far from their bars.
bool LeavesPairUnslotted(const Drawing& d, const LaneOutcome& first, const LaneOutcome& again) {
  const auto in = [](const std::vector<int>& set, int m) { return std::find(set.begin(), set.end(), m) != set.end(); };
  const auto nameOf = [&d](int m) -> const std::string& { return d.movables[static_cast<std::size_t>(m)].name; };
  for (const int m : again.unslotted) {
    if (in(first.unslotted, m)) continue;
    for (const int other : again.unslotted)
      if (other != m && nameOf(other) == nameOf(m)) return true;
  }
  return false;
}

}  // namespace

bool StackSectionLanes(const Drawing& d, AcadViewBoard& board, std::vector<const Entity*>* laid,
                       std::vector<const Entity*>* shifted, std::vector<const Entity*>* sent,
                       std::vector<const Entity*>* standing, std::vector<const Entity*>* covered,
                       std::vector<std::pair<const Entity*, _2dVector>>* lanePlaces) {
  // The bars' pieces, where the leaders start.
  CellGrid bars = BarPieces(d);
  std::vector<FaceLabel> labels;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (!IsLaneLabel(mv)) continue;
    const Seg& carrier = mv.lines.front();
    // The face runs along the label line; the way out is across it, on the
    // side the leader leaves its bar to.
    int direction = 0;
    if (!LaneDirection(mv, d.tol, direction)) continue;
    const double a = kLaneTurn * direction;
    const _2dVector out(std::cos(a), std::sin(a));
    const _2dVector along(-out.y, out.x);
    const Leg& leg = mv.legs.front();
    const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
    const _2dPoint moving = leg.endMoves ? leg.drawn.b : leg.drawn.a;
    const _2dPoint mid(0.5 * (carrier.a.x + carrier.b.x), 0.5 * (carrier.a.y + carrier.b.y));
    FaceLabel l;
    l.movable = static_cast<int>(m);
    l.direction = direction;
    l.sense = (mid - moving).Dot(along) >= 0.0 ? 1 : -1;
    const _2dVector q = along * static_cast<double>(l.sense);
    l.across = _2dVector(moving.x, moving.y).Dot(out);
    l.anchor = _2dVector(fixed.x, fixed.y).Dot(q);
    l.at = _2dVector(moving.x, moving.y).Dot(q);
    l.fixed = fixed;
    l.barLo = l.barHi = l.anchor;
    bars.Any(Box{fixed.x - d.tol, fixed.y - d.tol, fixed.x + d.tol, fixed.y + d.tol}, [&](const Item& bar) {
      if (PointSegDistance(fixed, bar.seg.a, bar.seg.b) > d.tol) return false;
      for (const _2dPoint& e : {bar.seg.a, bar.seg.b}) {
        const double t = _2dVector(e.x, e.y).Dot(q);
        l.barLo = std::min(l.barLo, t);
        l.barHi = std::max(l.barHi, t);
      }
      return false;
    });
    double lo = 1e300, hi = -1e300, in = 1e300, outMost = -1e300;
    const auto take = [&](const _2dPoint& pt) {
      const _2dVector v(pt.x, pt.y);
      lo = std::min(lo, v.Dot(q));
      hi = std::max(hi, v.Dot(q));
      in = std::min(in, v.Dot(out));
      outMost = std::max(outMost, v.Dot(out));
    };
    take(carrier.a);
    take(carrier.b);
    for (const Item& b : mv.boxes) {
      if (b.round) {
        for (const _2dVector& w : {q, q * -1.0, out, out * -1.0}) take(b.centre + w * b.radius);
      } else if (b.turned) {
        for (const _2dPoint& pt : b.corners) take(pt);
      } else {
        take({b.box.x0, b.box.y0});
        take({b.box.x1, b.box.y0});
        take({b.box.x1, b.box.y1});
        take({b.box.x0, b.box.y1});
      }
    }
    l.lo = lo - l.at;
    l.hi = hi - l.at;
    l.inner = in - l.across;
    l.outer = outMost - l.across;
    labels.push_back(l);
  }
  if (labels.empty()) return false;
  // The faces laid out with short leaders led across the range lines;
  // where a dot row's label then finds no place but with its legs over a
  // range figure, and finds one with no leader so led (such a leader took
  // its room), the faces laid out so, unless that leaves a wall's pair of
  // labels of one mark without slots where the first layout had one (the
  // pair then goes far off whole: a middle wall with a dot row on each
  // face, the face bars' labels below the rows' labels).
  std::vector<std::size_t> lacking;
  LaneOutcome laidOut = LayFaces(d, board, bars, labels, true, &lacking);
  if (!lacking.empty()) {
    std::vector<std::size_t> before;
    LaneOutcome kept = LayFaces(d, board, bars, labels, false, &before);
    if (std::any_of(lacking.begin(), lacking.end(),
                    [&](std::size_t m) { return std::find(before.begin(), before.end(), m) == before.end(); }) &&
        !LeavesPairUnslotted(d, laidOut, kept))
      laidOut = std::move(kept);
  }
  const auto bodies = [&](int m) -> const EntityList& { return d.movables[static_cast<std::size_t>(m)].bodies; };
  if (standing && covered)
    for (const auto& [m, clear] : laidOut.standing)
      for (const EntityPtr& e : bodies(static_cast<int>(m))) (clear ? standing : covered)->push_back(e.get());
  for (const int m : laidOut.sent)
    for (const EntityPtr& e : bodies(m)) {
      if (sent) sent->push_back(e.get());
      if (shifted) shifted->push_back(e.get());
    }
  if (lanePlaces)
    for (const auto& [m, v] : laidOut.lanePlaces)
      for (const EntityPtr& e : bodies(m)) lanePlaces->emplace_back(e.get(), v);
  bool moved = false;
  for (const auto& [m, v] : laidOut.moves) {
    Movable moving = d.movables[static_cast<std::size_t>(m)];
    Apply(moving, Try(v), board);
    moved = true;
    if (shifted)
      for (const EntityPtr& e : moving.bodies) shifted->push_back(e.get());
  }
  if (laid)
    for (const FaceLabel& l : labels)
      for (const EntityPtr& e : d.movables[static_cast<std::size_t>(l.movable)].bodies) laid->push_back(e.get());
  return moved;
}

}  // namespace placement
