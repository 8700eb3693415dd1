// Labels parted off each other's leaders on a section, once every label
// stands: two labels whose leaders cross, or a label whose leg runs through
// its own text and another label standing where it would stand mirrored
// along its line, are weighed together.  Each may stay, be mirrored along
// its line (bubble to the other end, its leg to the end the bubble stood
// at), step a little about its place, take the other's place, or stand
// straight out from its bar in its lane, its leg square to its line; where
// it stands, it may be led anew from another point of its bar; the two
// take the arrangement whose leaders cross the fewest, where that is fewer
// than they cross where they stand (or as few, with no leg through its own
// text), neither label going beyond the reach it was read in.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace placement {

namespace {
// How many steps about a place a label of a pair may stand.
constexpr int kPartAbout = 4;
// How many rounds pairs are parted in, at most.
constexpr int kPartRounds = 4;
// The reaches (paper mm) a label is read in from its bar: near, and at a
// glance; a label parted off a leader goes into no farther one.
constexpr double kNearReach = 8.0;
constexpr double kReachMargin = 0.5;
// How far apart (paper mm) a leader drawn from another point of its bar
// keeps from the other leaders.
constexpr double kLeadersApart = 1.0;
// The room (in text heights) kept between a label parted and any text.
constexpr double kTextGap = 0.25;

// A label that may be parted: one text and one bubble on one label line,
// led to its bar by one leg, standing clear.
bool Partable(const Movable& mv, bool clear) {
  if (!clear || mv.dim || mv.rank != 2 || mv.beside || mv.led || mv.legs.size() != 1 || mv.lines.size() != 2 ||
      mv.boxes.size() != 2)
    return false;
  return mv.boxes[0].round != mv.boxes[1].round;
}

// A label as it may be arranged: as drawn, or mirrored along its line, with
// the moves of its text, bubble and label line that mirror it.
struct Arrangement {
  Movable mv;
  bool mirrored = false;
  _2dVector textBy, bubbleBy, lineBy;
};

// The label mirrored along its line, each part about the middle of the
// stretch the label takes along it; its leg led to the end of the line its
// bubble stood at.  False where the line has no length.
bool Mirrored(const Movable& mv, Arrangement& a) {
  const Seg& line = mv.lines.front();
  const _2dVector along = line.b - line.a;
  if (!(along.GetLength() > 0.0)) return false;
  const _2dVector u = along * (1.0 / along.GetLength());
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  const auto take = [&](const _2dPoint& p) {
    lo = std::min(lo, (p - line.a).Dot(u));
    hi = std::max(hi, (p - line.a).Dot(u));
  };
  for (const Item& b : mv.boxes) {
    const double half = 0.5 * (std::abs(u.x) * (b.box.x1 - b.box.x0) + std::abs(u.y) * (b.box.y1 - b.box.y0));
    take(b.box.Centre() - u * half);
    take(b.box.Centre() + u * half);
  }
  take(line.a);
  take(line.b);
  const auto mirrored = [&](const _2dPoint& p) { return u * (lo + hi - 2.0 * (p - line.a).Dot(u)); };
  a.mv = mv;
  a.mirrored = true;
  for (Item& b : a.mv.boxes) {
    const _2dVector by = mirrored(b.box.Centre());
    (b.round ? a.bubbleBy : a.textBy) = by;
    b = MovedItem(b, by);
  }
  a.lineBy = u * (lo + hi - (line.b - line.a).Dot(u));
  a.mv.lines.front().a = a.mv.lines.front().a + a.lineBy;
  a.mv.lines.front().b = a.mv.lines.front().b + a.lineBy;
  Leg& leg = a.mv.legs.front();
  _2dPoint& reached = leg.endMoves ? leg.drawn.b : leg.drawn.a;
  reached = reached + mirrored(reached);
  a.mv.lines.back() = leg.drawn;
  return true;
}

// How many crossings there are between the leaders and label lines of two
// labels.
int CrossingsBetween(const LabelShape& a, const LabelShape& b, double tol) {
  int crossed = 0;
  for (const std::vector<Seg>* sa : {&a.legs, &a.lines})
    for (const Seg& s : *sa)
      for (const std::vector<Seg>* sb : {&b.legs, &b.lines})
        for (const Seg& t : *sb)
          if (SegsCross(s, t, tol)) ++crossed;
  return crossed;
}

// One way a label of a pair may stand: its arrangement, its place, and
// what a reader sees of it against every other label but the pair's.
struct Option {
  int arrangement = 0;  // 0 as it stands, 1 mirrored, 2 its text across its line
  Try at{_2dVector(0.0, 0.0)};
  LabelShape shape;
  bool stays = false;  // where and as it stands
  bool ledAnew = false;  // where and as it stands, its leader from another point of its bar
  bool onNothing = false;  // led anew, its texts and line on no text, bar, line or leader
  bool square = false;  // straight out from its bar, its leg square to its line
  int crossings = 0;   // its legs and line across other labels' leaders
  int dimensions = 0;  // across dimension lines and outlines' barriers
  int ownText = 0;     // its leg through its own text
  double legs = 0.0;   // how long its legs are
};

// What the label at the shape crosses: other labels' leaders (its legs and
// line) and barriers (dimension lines).
void Count(CellGrid& grid, const LabelShape& s, double tol, Option& o) {
  o.crossings = o.dimensions = 0;
  for (const std::vector<Seg>* segs : {&s.legs, &s.lines})
    for (const Seg& seg : *segs)
      grid.AnyAlongNear(seg, tol, [&](const Item& it) {
        if (it.line && SegsCross(seg, it.seg, tol)) {
          if (it.leader) ++o.crossings;
          else if (it.barrier) ++o.dimensions;
        }
        return false;
      });
}

// Whether the label at the shape stands clear: on no text, bar or line,
// no leader over its text or bubble, its leg over no text, and no text
// (a dimension's figure read by its box, drawn a little wider) within a
// quarter of a text height of its text or bubble.
bool Clear(CellGrid& grid, const LabelShape& s, double tol) {
  const Verdict v = Check(grid, s.boxes, s.lines, s.legs, tol, LegsWanted::kAlways);
  if (!v.hard || !v.soft || v.blind) return false;
  for (const Item& b : s.boxes) {
    const Box reach = b.box.Grown(kClearanceShare * b.height);
    const Box kept = b.box.Grown(kTextGap * b.height);
    if (grid.Any(kept, [&](const Item& it) {
          if (it.line) return it.leader && SegMeetsBox(it.seg, reach, tol);
          return it.text && it.box.x0 < kept.x1 && kept.x0 < it.box.x1 && it.box.y0 < kept.y1 && kept.y0 < it.box.y1;
        }))
      return false;
  }
  return true;
}

// Whether the legs of the label at the shape, its leader drawn anew from
// another point of its bar (its texts and lines standing where they
// stood), run over no text, bubble or title, and keep `apart` from every
// other leader: none passes by the point they start at, and none starts
// by them (two leaders meeting at a point on the bar read as one forked
// leader).
bool LegsClear(CellGrid& grid, const Movable& mv, const LabelShape& s, double apart, double tol) {
  if (Check(grid, {}, {}, s.legs, tol, LegsWanted::kAlways).blind) return false;
  for (std::size_t i = 0; i < s.legs.size(); ++i) {
    const Seg& leg = s.legs[i];
    const _2dPoint start = mv.legs[i].endMoves ? leg.a : leg.b;
    if (grid.AnyAlongNear(leg, apart, [&](const Item& it) {
          return it.line && it.leader &&
                 (PointSegDistance(start, it.seg.a, it.seg.b) < apart || PointSegDistance(it.seg.a, leg.a, leg.b) < apart ||
                  PointSegDistance(it.seg.b, leg.a, leg.b) < apart);
        }))
      return false;
  }
  return true;
}

// Whether no leg of either label passes within `apart` of the point a leg
// of the other starts at on its bar: two leaders meeting there, or one
// running on along the other, read as one forked leader.
bool StartsApart(const Movable& ma, const LabelShape& a, const Movable& mb, const LabelShape& b, double apart) {
  for (const auto& [from, fromShape, by] : {std::tuple{&ma, &a, &b}, std::tuple{&mb, &b, &a}})
    for (std::size_t i = 0; i < fromShape->legs.size(); ++i) {
      const Seg& leg = fromShape->legs[i];
      const _2dPoint start = from->legs[i].endMoves ? leg.a : leg.b;
      for (const Seg& other : by->legs)
        if (PointSegDistance(start, other.a, other.b) < apart) return false;
    }
  return true;
}
}  // namespace

void Pass::ArrangeLabel(std::size_t m, const Movable& arranged, bool mirrored, const _2dVector& textBy,
                        const _2dVector& bubbleBy, const _2dVector& lineBy, const Try& t) {
  Movable& mv = d.movables[m];
  Unfile(m);
  if (mirrored) {
    for (const EntityPtr& e : mv.bodies) {
      const EntityPtr shape = board.GetDrawnShape(e);
      _2dVector by;
      if (As<_Text>(shape)) by = textBy;
      else if (As<Ordinal>(shape)) by = bubbleBy;
      else if (As<_2dLine>(shape)) by = lineBy;
      else continue;
      e->Move(_3dVector(by.x, by.y, 0.0));
      board.UpdateEntity(e);
    }
    mv.boxes = arranged.boxes;
    mv.lines = arranged.lines;
    mv.legs = arranged.legs;
  }
  MoveLabel(mv, t.v - takenOf[m].v, t, board);
  takenOf[m] = t;
  movedOf[m] = true;
  filedOf[m] = FileLabel(grid, LabelShapeAt(mv, t), static_cast<int>(m));
}

bool Pass::PartCrossingPairs() {
  bool parted = false;
  // A label that found no clear place in its turn but stands clear now
  // (the labels placed after it moved off) is read as clear, as a second
  // pass, finding its place clear in its turn, reads it.
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (clearOf[m] || mv.dim || mv.rank != 2 || mv.legs.empty()) continue;
    const LabelShape s = LabelShapeAt(mv, takenOf[m]);
    Unfile(m);
    clearOf[m] = Check(grid, s.boxes, s.lines, {}, d.tol, LegsWanted::kNever).hard;
    Refile(m);
  }
  const double unbounded = std::numeric_limits<double>::infinity();
  const double gap = 1.0 * d.unit;
  const double apart = kLeadersApart * d.unit;
  const double near = kNearReach * d.unit, glance = kSectionReaderReach * d.unit;
  CellGrid bars = BarPieces(d);
  // The reach class of a label: near its bar, at a glance, beyond; a place
  // taken is held a little inside its reach (`margin`), the reader
  // measuring from any piece of the bar, the pass from those its leader
  // starts on.
  const double margin = kReachMargin * d.unit;
  const auto reachClass = [&](double r, double within) {
    return r <= near + within ? 0 : r <= glance + within ? 1 : 2;
  };
  for (int round = 0; round < kPartRounds; ++round) {
    bool changed = false;
    for (std::size_t a = 0; a < d.movables.size(); ++a) {
      if (!Partable(d.movables[a], clearOf[a])) continue;
      const LabelShape hereA = LabelShapeAt(d.movables[a], takenOf[a]);
      std::vector<Item> textsA;
      for (const Item& b : hereA.boxes)
        if (!b.round) textsA.push_back(b);
      const bool throughOwn = LegsOverOwn(hereA.legs, textsA);
      // Its partners: the labels whose leaders cross its leg or line; for
      // a leg through its own text, the labels standing where it would
      // stand mirrored.
      std::vector<int> partners;
      const auto add = [&](int g) {
        if (g >= 0 && g != static_cast<int>(a) && std::find(partners.begin(), partners.end(), g) == partners.end())
          partners.push_back(g);
      };
      for (const std::vector<Seg>* segs : {&hereA.legs, &hereA.lines})
        for (const Seg& seg : *segs)
          grid.AnyAlongNear(seg, d.tol, [&](const Item& it) {
            if (it.line && it.leader && SegsCross(seg, it.seg, d.tol)) add(it.group);
            return false;
          });
      Arrangement mirrorA;
      if (throughOwn && Mirrored(d.movables[a], mirrorA)) {
        const LabelShape there = LabelShapeAt(mirrorA.mv, takenOf[a]);
        for (const Item& b : there.boxes)
          grid.Any(b.box.Grown(b.height), [&](const Item& it) {
            if (!it.line && it.text) add(it.group);
            return false;
          });
      }
      std::sort(partners.begin(), partners.end());
      for (const int p : partners) {
        const std::size_t b = static_cast<std::size_t>(p);
        if (!Partable(d.movables[b], clearOf[b])) continue;
        const std::size_t pair[2] = {a, b};
        Unfile(a);
        Unfile(b);
        // Each label's arrangements, its reach where it stands, and the
        // options it has.
        // As drawn, mirrored along its line, or its text hung on the other
        // side of its line.
        Arrangement arranged[2][3];
        bool has[2][3] = {{true, false, false}, {true, false, false}};
        std::vector<Option> options[2];
        Option standing[2];
        for (int k = 0; k < 2; ++k) {
          const std::size_t m = pair[k];
          arranged[k][0].mv = d.movables[m];
          has[k][1] = Mirrored(d.movables[m], arranged[k][1]);
          std::size_t box = 0;
          EntityPtr text;
          _2dVector across;
          if (TextAcrossLine(m, box, text, across)) {
            Arrangement& turned = arranged[k][2];
            turned.mv = d.movables[m];
            turned.mv.boxes[box] = MovedItem(turned.mv.boxes[box], across);
            turned.mirrored = true;
            turned.textBy = across;
            has[k][2] = true;
          }
        }
        for (int k = 0; k < 2; ++k) {
          const std::size_t m = pair[k], o = pair[1 - k];
          const Movable& mv = d.movables[m];
          const std::vector<Seg> pieces = PiecesLedFrom(bars, mv, d.tol, true);
          const double was = ReachFrom(mv, pieces, takenOf[m], unbounded);
          const Leg& leg = mv.legs.front();
          const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
          const std::vector<_2dPoint> starts = LeaderStarts(mv, PiecesLedFrom(bars, mv, d.tol), BarsLedFrom(d, mv), d.tol);
          const int wasClass = reachClass(was, d.tol);
          Option& st = standing[k];
          st.at = takenOf[m];
          st.shape = LabelShapeAt(mv, st.at);
          st.stays = true;
          std::vector<Item> texts;
          for (const Item& x : st.shape.boxes)
            if (!x.round) texts.push_back(x);
          st.ownText = LegsOverOwn(st.shape.legs, texts) ? 1 : 0;
          for (const Seg& l : st.shape.legs) st.legs += (l.b - l.a).GetLength();
          Count(grid, st.shape, d.tol, st);
          options[k].push_back(st);
          for (int r = 0; r < 2; ++r) {
            if (!has[k][r]) continue;
            const Movable& am = arranged[k][r].mv;
            std::vector<Try> places;
            const auto about = [&](const Try& at) {
              places.push_back(at);
              for (int ring = 1; ring <= kPartAbout; ++ring)
                for (const auto& [x, y] :
                     {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
                  if (x != 0 && y != 0 && 2 * ring * ring > kPartAbout * kPartAbout) continue;
                  places.emplace_back(at.v + _2dVector(x * ring * mv.step, y * ring * mv.step), at.end, at.start);
                }
            };
            about(takenOf[m]);
            // The other's place: its leader reaching where the other's
            // does, or its label line over the middle of the other's.
            const Movable& other = d.movables[o];
            const Try& to = takenOf[o];
            const Try& tm = takenOf[m];
            about(Try(tm.v + (Reached(other, to) - Reached(am, tm)), tm.end, tm.start));
            about(Try(tm.v + (LineMiddle(other, to) - LineMiddle(am, tm)), tm.end, tm.start));
            // Straight out from its bar in its lane, its leg square to its
            // label line: of two labels led from about one corner, the one
            // in the lane further out led so past the other's, their
            // leaders keep the order of their bars along the face.
            const std::size_t squareFrom = places.size();
            const Seg& own = am.lines.front();
            const _2dVector run = own.b - own.a;
            if (run.GetLength() > d.tol) {
              const _2dVector u = run * (1.0 / run.GetLength());
              const Seg legThere = LegAfter(am.legs.front(), tm);
              const _2dPoint reached = Reached(am, tm);
              const _2dVector square = u * ((am.legs.front().endMoves ? legThere.a : legThere.b) - reached).Dot(u);
              about(Try(tm.v + square, tm.end, tm.start));
            }
            for (std::size_t i = 0; i < places.size(); ++i) {
              const Try& t = places[i];
              Option op;
              op.arrangement = r;
              op.at = t;
              op.square = i >= squareFrom;
              op.shape = LabelShapeAt(am, t);
              if (r == 0 && (t.v - tm.v).GetLength() <= d.tol) continue;  // standing: above
              // A leg doubled back along its own label a second pass would
              // read and lead off again.
              if (LegsOverOwn(op.shape.legs, op.shape.boxes) || LegsByOwnBubble(op.shape.legs, op.shape.boxes, gap) ||
                  LegsDoubleBack(op.shape, d.unit, d.tol))
                continue;
              const double reach = ReachFrom(am, pieces, t, unbounded);
              const int cls = reachClass(reach, -margin);
              // Beyond a reader's reach it would be settled nearer on a
              // second pass: it goes there no more.
              if (cls > wasClass || cls == 2) continue;
              if (!Clear(grid, op.shape, d.tol)) continue;
              Count(grid, op.shape, d.tol, op);
              for (const Seg& l : op.shape.legs) op.legs += (l.b - l.a).GetLength();
              options[k].push_back(std::move(op));
            }
          }
          // Where it stands, its leader started from another point along
          // its bar: of two labels led from about one corner, the one whose
          // leader starts further along its bar clears the other's.  Its
          // texts and lines stay as they stood; only the leader is new.
          const bool onNothing = AllClear(grid, st.shape.boxes, st.shape.lines, {}, d.tol);
          for (const _2dPoint& p : starts) {
            Option op = st;
            op.stays = false;
            op.ledAnew = true;
            op.onNothing = onNothing;
            op.at = Try(takenOf[m].v, takenOf[m].end, p - fixed);
            if ((op.at.start - takenOf[m].start).GetLength() <= d.tol) continue;
            op.shape = LabelShapeAt(mv, op.at);
            if (LegsOverOwn(op.shape.legs, op.shape.boxes) || LegsByOwnBubble(op.shape.legs, op.shape.boxes, gap) ||
                LegsDoubleBack(op.shape, d.unit, d.tol) || !LegsClear(grid, mv, op.shape, apart, d.tol))
              continue;
            Count(grid, op.shape, d.tol, op);
            op.legs = 0.0;
            for (const Seg& l : op.shape.legs) op.legs += (l.b - l.a).GetLength();
            const Try at = op.at;
            options[k].push_back(std::move(op));
            // Standing on a line, it may hang its text on the other side of
            // its line, where that stands on nothing.
            if (onNothing || !has[k][2]) continue;
            Option turned = options[k].back();
            turned.arrangement = 2;
            turned.shape = LabelShapeAt(arranged[k][2].mv, at);
            if (LegsOverOwn(turned.shape.legs, turned.shape.boxes) ||
                !AllClear(grid, turned.shape.boxes, turned.shape.lines, {}, d.tol) || !Clear(grid, turned.shape, d.tol))
              continue;
            turned.onNothing = true;
            Count(grid, turned.shape, d.tol, turned);
            options[k].push_back(std::move(turned));
          }
        }
        const int crossedBefore = standing[0].crossings + standing[1].crossings +
                                  CrossingsBetween(standing[0].shape, standing[1].shape, d.tol);
        const int ownBefore = standing[0].ownText + standing[1].ownText;
        const int dimensionsBefore = standing[0].dimensions + standing[1].dimensions;
        // Every pair of options, fewest crossings first, then fewest legs
        // through their own text, then the shortest legs.
        std::vector<std::tuple<int, int, double, std::size_t, std::size_t>> pairs;
        for (std::size_t i = 0; i < options[0].size(); ++i)
          for (std::size_t j = 0; j < options[1].size(); ++j) {
            const Option& x = options[0][i];
            const Option& y = options[1][j];
            if (x.stays && y.stays) continue;
            if (x.dimensions + y.dimensions > dimensionsBefore) continue;
            // Not a label led anew where it stands on a line beside the
            // other straight out from its bar: on a second pass the face
            // lanes would lay it anew from the point its leader then starts
            // at, the other's leader taking the slot it had.
            if ((x.square && y.ledAnew && !y.onNothing) || (y.square && x.ledAnew && !x.onNothing)) continue;
            const int crossed = x.crossings + y.crossings + CrossingsBetween(x.shape, y.shape, d.tol);
            const int own = x.ownText + y.ownText;
            if (!(crossed < crossedBefore && own <= ownBefore) && !(crossed <= crossedBefore && own < ownBefore))
              continue;
            pairs.emplace_back(crossed, own, x.legs + y.legs, i, j);
          }
        std::sort(pairs.begin(), pairs.end());
        bool found = false;
        for (const auto& [crossed, own, legs, i, j] : pairs) {
          const Option& x = options[0][i];
          const Option& y = options[1][j];
          if ((x.square || y.square) && !StartsApart(d.movables[a], x.shape, d.movables[b], y.shape, apart)) continue;
          // Each clear of the other: on none of its texts, bubbles or
          // lines, neither's leader over the other's text or bubble.
          bool clear = true;
          for (const auto& [self, other, g] : {std::tuple{&x, &y, p}, std::tuple{&y, &x, static_cast<int>(a)}}) {
            const int mark = grid.Filed();
            FileLabel(grid, other->shape, g);
            const Movable& own = d.movables[self == &x ? a : b];
            clear = clear && (self->stays || (self->ledAnew ? LegsClear(grid, own, self->shape, apart, d.tol) &&
                                                                  (self->arrangement != 2 || Clear(grid, self->shape, d.tol))
                                                            : Clear(grid, self->shape, d.tol)));
            grid.Withdraw(mark);
            if (!clear) break;
          }
          if (!clear) continue;
          for (int k = 0; k < 2; ++k) {
            const Option& op = k == 0 ? x : y;
            const Arrangement& ar = arranged[k][op.arrangement];
            ArrangeLabel(pair[k], ar.mv, ar.mirrored, ar.textBy, ar.bubbleBy, ar.lineBy, op.at);
          }
          found = true;
          break;
        }
        if (!found) {
          Refile(a);
          Refile(b);
          continue;
        }
        changed = parted = true;
        break;  // this label's leaders are new: look again next round
      }
    }
    if (!changed) break;
  }
  return parted;
}

}  // namespace placement
