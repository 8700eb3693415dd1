// Leaders untangled: two labels whose leaders cross change places where
// that leaves fewer crossings.  Labels placed one by one each take the best
// place left to them; a label placed early may take the place that suits a
// later one, whose leader must then run across the first's to reach its
// own bar.  Exchanged, each label stands where the other stood, its leader
// stretched from its own bar, and the two leaders no longer cross.
#include "view/PlacementDrawing.h"
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

namespace placement {

// The end of a label's first leg that follows the label: where its leader
// reaches it.
_2dPoint Reached(const Movable& mv, const Try& t) {
  const Seg s = LegAfter(mv.legs.front(), t);
  return mv.legs.front().endMoves ? s.b : s.a;
}

// The middle of a label's first label line at a place.
_2dPoint LineMiddle(const Movable& mv, const Try& t) {
  const Seg& l = mv.lines.front();
  return _2dPoint(0.5 * (l.a.x + l.b.x) + t.v.x, 0.5 * (l.a.y + l.b.y) + t.v.y);
}

namespace {

// How much longer than the longer of the two a label's leader may grow
// when the two change places.
constexpr double kFarther = 1.25;
// How many steps out the rings of places a label moved off a leader tries
// reach at first.
constexpr int kNearReach = static_cast<int>(kLeaderReach);
// How long (paper mm) a leg of a label moved off a leader may grow.
constexpr double kNearLeg = 12.0;
// How many steps about the places two labels exchanged take they may
// stand, where those places are not clear: a step or two in every round,
// and further (neither label going beyond a reader's reach of its bar)
// once no pair changes places so.
constexpr int kNearAbout = 2;
constexpr int kAboutReach = 4;
// How near (paper mm) its bar a label stands that a reader finds at once.
constexpr double kNearLabel = 8.0;

// A label hung on leaders that may change places: one placed clear, on
// legs from its bar, not a label standing beside its bar.
bool Exchangeable(const Movable& mv, bool clear) {
  return clear && !mv.dim && mv.rank == 2 && !mv.beside && !mv.led && !mv.legs.empty();
}

// How long a label's legs are at a place.
double LegsLength(const Movable& mv, const Try& t) {
  double length = 0.0;
  for (const Leg& leg : mv.legs) {
    const Seg s = LegAfter(leg, t);
    length += (s.b - s.a).GetLength();
  }
  return length;
}

// What a reader sees of the two labels at their places, each with the
// other standing at its place: leaders over a label's text or bubble (or a
// fixed text: the title, a level mark), leaders crossing other labels'
// leaders, leaders crossing dimension lines, and labels lying on a line
// (a text hung under its label line on the concrete's outline).  False
// where a label would lie on a text, bubble or bar.
struct Seen {
  int over = 0, crossings = 0, dimensions = 0, onLines = 0;
};

bool Look(CellGrid& grid, const Drawing& d, const LabelShape& a, int ga, const LabelShape& b, int gb, Seen& seen) {
  seen = Seen();
  const auto counted = [&](const Item& it) {
    // Texts and bubbles of labels and fixed texts; not dimension figures.
    if (it.line || !it.text) return false;
    if (it.group < 0) return true;
    const Movable& mv = d.movables[static_cast<std::size_t>(it.group)];
    return !mv.dim && mv.rank == 2;
  };
  for (const auto& [self, other, group] : {std::tuple{&a, &b, gb}, std::tuple{&b, &a, ga}}) {
    const int mark = grid.Filed();
    FileLabel(grid, *other, group);
    const Verdict v = Check(grid, self->boxes, self->lines, {}, d.tol, LegsWanted::kNever);
    bool clear = v.hard;
    if (!v.soft) ++seen.onLines;
    if (clear) {
      for (const Item& box : self->boxes) {
        const Box reach = box.box.Grown(kClearanceShare * box.height);
        grid.Any(reach, [&](const Item& it) {
          if (it.line && it.leader && SegMeetsBox(it.seg, reach, d.tol)) ++seen.over;
          return false;
        });
      }
      for (const Seg& leg : self->legs)
        grid.AnyAlong(leg, [&](const Item& it) {
          if (counted(it) && SegMeetsBox(leg, it.box.Grown(it.height), d.tol)) ++seen.over;
          else if (it.line && it.leader && SegsCross(leg, it.seg, d.tol)) ++seen.crossings;
          else if (it.line && it.barrier && SegsCross(leg, it.seg, d.tol)) ++seen.dimensions;
          return false;
        });
    }
    grid.Withdraw(mark);
    if (!clear) return false;
  }
  return true;
}

// The places a label moved off a leader tries: rings of steps around the
// place it stands at, nearest first, from `first` out to `reach` steps.
std::vector<Try> RingsAround(const Try& at, double step, int first, int reach) {
  std::vector<Try> places;
  for (int r = first; r <= reach; ++r)
    for (const auto& [x, y] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}) {
      if (x != 0 && y != 0 && 2 * r * r > reach * reach) continue;
      places.emplace_back(at.v + _2dVector(x * r * step, y * r * step), at.end, at.start);
    }
  return places;
}

// Whether any of the lines (a label's legs or label lines) crosses a
// leader filed.
bool CrossesLeader(CellGrid& grid, const std::vector<Seg>& legs, double tol) {
  for (const Seg& leg : legs)
    if (grid.AnyAlongNear(leg, tol, [&](const Item& it) { return it.line && it.leader && SegsCross(leg, it.seg, tol); }))
      return true;
  return false;
}

}  // namespace

void LabelShapeAt(const Movable& mv, const Try& t, LabelShape& s) {
  s.boxes.clear();
  s.lines.clear();
  s.legs.clear();
  s.boxes.reserve(mv.boxes.size());
  for (const Item& b : mv.boxes) s.boxes.push_back(MovedItem(b, t.v));
  const std::size_t carriers = mv.lines.size() - mv.legs.size();
  s.lines.reserve(carriers);
  for (std::size_t i = 0; i < carriers; ++i) {
    Seg l = mv.lines[i];
    l.a = l.a + t.v;
    l.b = l.b + t.v;
    s.lines.push_back(l);
  }
  s.legs.reserve(mv.legs.size());
  for (const Leg& leg : mv.legs) s.legs.push_back(LegAfter(leg, t));
}

LabelShape LabelShapeAt(const Movable& mv, const Try& t) {
  LabelShape s;
  LabelShapeAt(mv, t, s);
  return s;
}

std::vector<int> FileLabel(CellGrid& grid, const LabelShape& s, int group) {
  std::vector<int> ids;
  for (const Item& b : s.boxes) {
    Item item = b;
    item.group = group;
    ids.push_back(grid.Add(item));
  }
  for (const std::vector<Seg>* lines : {&s.lines, &s.legs})
    for (const Seg& seg : *lines) {
      Item item;
      item.line = true;
      item.seg = seg;
      item.box = seg.Bounds();
      item.hard = false;
      item.leader = true;
      item.group = group;
      ids.push_back(grid.Add(item));
    }
  return ids;
}

double LongestLeg(const LabelShape& s) {
  double most = 0.0;
  for (const Seg& leg : s.legs) most = std::max(most, (leg.b - leg.a).GetLength());
  return most;
}

bool LegsOverOwn(const std::vector<Seg>& legs, const std::vector<Item>& boxes) {
  for (const Seg& leg : legs)
    for (const Item& b : boxes) {
      if (b.round) {
        if (PointSegDistance(b.centre, leg.a, leg.b) < 0.75 * b.radius) return true;
        continue;
      }
      const double in = 0.25 * b.height;
      const Box core{b.box.x0 + in, b.box.y0 + in, b.box.x1 - in, b.box.y1 - in};
      if (core.x0 < core.x1 && core.y0 < core.y1 && SegMeetsBox(leg, core, 0.0)) return true;
    }
  return false;
}

void MoveLabel(const Movable& mv, const _2dVector& by, const Try& at, AcadViewBoard& board) {
  for (const EntityPtr& e : mv.bodies) {
    e->Move(_3dVector(by.x, by.y, 0.0));
    board.UpdateEntity(e);
  }
  DrawLegsAt(mv, at, board);
}

void DrawLegsAt(const Movable& mv, const Try& at, AcadViewBoard& board) {
  for (const Leg& leg : mv.legs) {
    const Seg s = LegAfter(leg, at);
    leg.source->SetStartPoint(s.a);
    leg.source->SetEndPoint(s.b);
    board.UpdateEntity(leg.source);
  }
}

int LeadOffLeaders(Drawing& d, CellGrid& grid, std::vector<std::vector<int>>& filedOf, std::vector<Try>& takenOf,
                   const std::vector<bool>& clearOf, std::vector<bool>& movedOf, AcadViewBoard& board) {
  int moved = 0;
  std::unique_ptr<CellGrid> bars;  // the bars' pieces, made on first asking
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (!Exchangeable(mv, clearOf[m])) continue;
    const LabelShape here = LabelShapeAt(mv, takenOf[m]);
    for (const int id : filedOf[m]) grid.Kill(id);
    // What its leaders cross where it stands, when one crosses a leader or
    // runs over a text or the title (a label kept where it was drawn, its
    // place clear, whose leader the view ran over another label's text).
    // A leg runs over a bubble where it passes through its circle: one
    // by a corner of the bubble's box reads clear of it, and a place so
    // is one the label may take.
    int cost = 0;
    const bool crossing = CrossesLeader(grid, here.legs, d.tol) || CrossesLeader(grid, here.lines, d.tol);
    const Verdict v = Check(grid, here.boxes, here.lines, here.legs, d.tol, LegsWanted::kAlways, nullptr, false, true);
    if (v.hard && (crossing || v.blind)) cost = v.crossings + (v.blind ? kBlindCost : 0);
    bool found = false;
    if (cost > 0) {
      // How far from its bar it may go: a label a reader finds at once
      // stays so; one further off stays within a reader's reach, or, beyond
      // it, within a step of where it stood.
      if (!bars) bars = std::make_unique<CellGrid>(BarPieces(d));
      const std::vector<Seg> pieces = PiecesLedFrom(*bars, mv, d.tol, true);
      const double stood = ReachFrom(mv, pieces, takenOf[m], std::numeric_limits<double>::infinity());
      const double farthest =
          stood <= kNearLabel * d.unit ? kNearLabel * d.unit : std::max(stood + mv.step, kSectionReaderReach * d.unit);
      // Its longest leg, which goes no further than a reader matches a
      // label to its bar, unless it stood further.
      const double most = std::max(LongestLeg(here), kNearLeg * d.unit);
      // Rings of places around where it stands, nearest first: the same
      // places wherever it stood, so that a label moved finds, when placed
      // again, no place it passed over.
      // Out to a leader's reach first; then, where none there is clear,
      // out to three times as far (a label whose leader must go round
      // another label's to reach its bar, the face lanes' label standing
      // between it and its bar).
      std::vector<Try> rings = RingsAround(takenOf[m], mv.step, 1, kNearReach);
      const std::size_t nearRings = rings.size();
      for (const Try& t : RingsAround(takenOf[m], mv.step, kNearReach + 1, 3 * kNearReach)) rings.push_back(t);
      for (std::size_t i = 0; i < rings.size(); ++i) {
        const Try& t = rings[i];
        const LabelShape there = LabelShapeAt(mv, t);
        if (LongestLeg(there) > most + d.tol) continue;
        // Beyond a leader's reach its leader runs a long way round: not
        // through its own text.
        if (i >= nearRings && LegsOverOwn(there.legs, there.boxes)) continue;
        // Nor out of the near reach it stood in, nor beyond a reader's
        // reach, nor, standing beyond it, more than a step farther.
        if (ReachFrom(mv, pieces, t, farthest + d.tol) > farthest + d.tol) continue;
        const Verdict v = Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kAlways, nullptr, false, true);
        if (!(v.hard && v.soft && !v.blind && v.crossings < cost) || CrossesLeader(grid, there.legs, d.tol) ||
            CrossesLeader(grid, there.lines, d.tol))
          continue;
        filedOf[m] = FileLabel(grid, there, static_cast<int>(m));
        MoveLabel(mv, t.v - takenOf[m].v, t, board);
        takenOf[m] = t;
        movedOf[m] = true;
        ++moved;
        found = true;
        break;
      }
    }
    if (!found)
      for (const int id : filedOf[m]) grid.Revive(id);
  }
  return moved;
}

int UntangleLeaders(Drawing& d, CellGrid& grid, std::vector<std::vector<int>>& filedOf, std::vector<Try>& takenOf,
                    const std::vector<bool>& clearOf, std::vector<bool>& movedOf, AcadViewBoard& board) {
  int exchanged = 0;
  std::unique_ptr<CellGrid> bars;  // the bars' pieces, made on first asking
  // Each exchange leaves fewer leaders crossing or over a text, none more:
  // the rounds end.  The places further about those exchanged are tried
  // once no pair changes places without them: taken early, they kept a
  // label from the place a nearer exchange gave it.
  bool wider = false;
  for (int round = 0; round < 16; ++round) {
    bool changed = false;
    for (std::size_t a = 0; a < d.movables.size(); ++a) {
      Movable& ma = d.movables[a];
      if (!Exchangeable(ma, clearOf[a])) continue;
      // The labels whose leaders cross this one's, in the order placed.
      std::vector<int> partners;
      for (const Leg& drawn : ma.legs) {
        const Seg leg = LegAfter(drawn, takenOf[a]);
        grid.AnyAlong(leg, [&](const Item& it) {
          if (it.line && it.leader && it.group >= 0 && it.group != static_cast<int>(a) && SegsCross(leg, it.seg, d.tol) &&
              std::find(partners.begin(), partners.end(), it.group) == partners.end())
            partners.push_back(it.group);
          return false;
        });
      }
      std::sort(partners.begin(), partners.end());
      for (const int p : partners) {
        const std::size_t b = static_cast<std::size_t>(p);
        Movable& mb = d.movables[b];
        if (!Exchangeable(mb, clearOf[b])) continue;
        const Try& ta = takenOf[a];
        const Try& tb = takenOf[b];
        // The places exchanged: each label's leader reaching where the
        // other's did; or, for two labels hung the other way (the one's
        // leader at the end of its line the other's bubble stands at),
        // each label line over the middle of the other's.
        const _2dVector shift = Reached(mb, tb) - Reached(ma, ta);
        if (!(shift.GetLength() > d.tol)) continue;
        const _2dVector middles = LineMiddle(mb, tb) - LineMiddle(ma, ta);
        // Two crossing leaders exchanged are shorter together (a pair that
        // is not, leaders that bend, keeps its places), and neither label
        // goes much farther from its bar than the farther of the two stood.
        const double wasA = LegsLength(ma, ta), wasB = LegsLength(mb, tb);
        const auto nearEnough = [&](const Try& ya, const Try& yb) {
          const double nowA = LegsLength(ma, ya), nowB = LegsLength(mb, yb);
          return nowA + nowB <= wasA + wasB + d.tol && std::max(nowA, nowB) <= kFarther * std::max(wasA, wasB) + d.tol;
        };
        const Try na(ta.v + shift, ta.end, ta.start), nb(tb.v - shift, tb.end, tb.start);
        if (!nearEnough(na, nb)) continue;
        for (const int id : filedOf[a]) grid.Kill(id);
        for (const int id : filedOf[b]) grid.Kill(id);
        const LabelShape sa = LabelShapeAt(ma, ta), sb = LabelShapeAt(mb, tb);
        Seen before;
        const bool wasClear = Look(grid, d, sa, static_cast<int>(a), sb, p, before);
        // No leader brought over a text, no more dimension lines crossed,
        // and fewer leaders crossing (or fewer over a text).  The two
        // labels of one mark (a slab's two faces) exchanged bring neither
        // onto a line: the text of the face's label hung the other way
        // from its label line lies across the concrete's outline, and the
        // face lanes, finding it there, would lay it out again.
        const bool oneMark = ma.name == mb.name;
        const auto better = [&](const LabelShape& xa, const LabelShape& xb) {
          Seen after;
          return Look(grid, d, xa, static_cast<int>(a), xb, p, after) && wasClear && after.over <= before.over &&
                 after.dimensions <= before.dimensions && (!oneMark || after.onLines <= before.onLines) &&
                 (after.over < before.over || after.crossings < before.crossings);
        };
        Try ya = na, yb = nb;
        LabelShape xa = LabelShapeAt(ma, na), xb = LabelShapeAt(mb, nb);
        bool found = better(xa, xb);
        // Where the places exchanged so are not clear, the places of the
        // labels hung the other way, their lines over each other's middle,
        // and a step or two about them: the nearest pair clear, neither
        // leader through its own label.
        const Try ma2(ta.v + middles, ta.end, ta.start), mb2(tb.v - middles, tb.end, tb.start);
        if (!found && wasClear && (middles - shift).GetLength() > d.tol) {
          // Neither label taken beyond the reach a reader looks in from
          // its bar, nor, standing beyond it, farther.
          if (!bars) bars = std::make_unique<CellGrid>(BarPieces(d));
          const std::vector<Seg> piecesA = PiecesLedFrom(*bars, ma, d.tol, true);
          const std::vector<Seg> piecesB = PiecesLedFrom(*bars, mb, d.tol, true);
          const double unbounded = std::numeric_limits<double>::infinity();
          const double reachA = std::max(ReachFrom(ma, piecesA, ta, unbounded), kSectionReaderReach * d.unit);
          const double reachB = std::max(ReachFrom(mb, piecesB, tb, unbounded), kSectionReaderReach * d.unit);
          std::vector<Try> aboutA{ma2}, aboutB{mb2};
          for (const Try& t : RingsAround(ma2, ma.step, 1, kNearAbout)) aboutA.push_back(t);
          for (const Try& t : RingsAround(mb2, mb.step, 1, kNearAbout)) aboutB.push_back(t);
          const std::size_t nearA = aboutA.size(), nearB = aboutB.size();
          for (const Try& t : RingsAround(ma2, ma.step, kNearAbout + 1, kAboutReach)) aboutA.push_back(t);
          for (const Try& t : RingsAround(mb2, mb.step, kNearAbout + 1, kAboutReach)) aboutB.push_back(t);
          std::vector<LabelShape> shapesB;
          for (const Try& t : aboutB) shapesB.push_back(LabelShapeAt(mb, t));
          // The places a step or two about first; then those further
          // about, where neither label goes beyond the reach.
          for (const bool further : {false, true}) {
            if (further && !wider) break;
            const std::size_t mostA = further ? aboutA.size() : nearA, mostB = further ? aboutB.size() : nearB;
            for (std::size_t i = 0; i < mostA && !found; ++i) {
              const LabelShape ca = LabelShapeAt(ma, aboutA[i]);
              if (LegsOverOwn(ca.legs, ca.boxes) ||
                  (further && ReachFrom(ma, piecesA, aboutA[i], reachA + d.tol) > reachA + d.tol))
                continue;
              for (std::size_t j = 0; j < mostB && !found; ++j) {
                if ((further && i < nearA && j < nearB) || !nearEnough(aboutA[i], aboutB[j]) ||
                    LegsOverOwn(shapesB[j].legs, shapesB[j].boxes) ||
                    (further && ReachFrom(mb, piecesB, aboutB[j], reachB + d.tol) > reachB + d.tol) ||
                    !better(ca, shapesB[j]))
                  continue;
                ya = aboutA[i];
                yb = aboutB[j];
                xa = ca;
                xb = shapesB[j];
                found = true;
              }
            }
          }
        }
        if (!found) {
          for (const int id : filedOf[a]) grid.Revive(id);
          for (const int id : filedOf[b]) grid.Revive(id);
          continue;
        }
        filedOf[a] = FileLabel(grid, xa, static_cast<int>(a));
        filedOf[b] = FileLabel(grid, xb, p);
        // Each label moved to the other's place, its legs stretched from its
        // bar.
        MoveLabel(ma, ya.v - ta.v, ya, board);
        MoveLabel(mb, yb.v - tb.v, yb, board);
        takenOf[a] = ya;
        takenOf[b] = yb;
        movedOf[a] = movedOf[b] = true;
        ++exchanged;
        changed = true;
        break;  // this label's leaders are new: look again next round
      }
    }
    if (!changed) {
      if (wider) break;
      wider = true;
    }
  }
  return exchanged;
}

}  // namespace placement
