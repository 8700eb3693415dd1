// The second round of the placement pass, for the labels beside their bars
// (a slab plan's).  A label that stands further from its bar than its near
// places (each of them lay on a text in its turn, and so did every clear
// place near the bar) tries once more when every label stands: the nearest
// place near the bar on no text, over lines if it must, on a short leader
// crossing no text, title or leader.  Taken in a second round, such a place
// takes no label's own place from it.  Where every such place is taken, a
// label already moved off its own place that stands in the way gives way,
// where it finds another place near its own bar: both then stand near
// their bars.  On a section, a label left beyond the reach a reader looks
// in (its near places held, in its turn, for labels that went elsewhere)
// looks about where it was drawn and where it stands once more, every
// label standing where it stays.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {
// A label left far from its bar may have the labels standing side by side
// on one of its near places give way together: at most kGiveWayMost of
// them, tried for the kGiveWaySets nearest places with a different set of
// labels on them.
constexpr std::size_t kGiveWayMost = 4;
constexpr std::size_t kGiveWaySets = 64;
}  // namespace

void Pass::Unfile(std::size_t m) {
  for (const int id : filedOf[m]) grid.Kill(id);
  if (ledOf[m] >= 0) grid.Kill(ledOf[m]);
}

void Pass::Refile(std::size_t m) {
  for (const int id : filedOf[m]) grid.Revive(id);
  if (ledOf[m] >= 0) grid.Revive(ledOf[m]);
}

// Files the label at `place` (its leader `leader` where it has one).
std::vector<int> Pass::FileAt(std::size_t m, const _2dVector& place, const Seg& leader) {
  Movable& mv = d.movables[m];
  std::vector<int> ids;
  for (const Item& b : mv.boxes) {
    Item item = MovedItem(b, place);
    item.group = static_cast<int>(m);
    ids.push_back(grid.Add(item));
  }
  if ((leader.b - leader.a).GetLength() > 0.0) {
    Item item = LineItem(leader, static_cast<int>(m));
    item.hard = false;
    item.leader = true;
    ids.push_back(grid.Add(item));
  }
  return ids;
}

// Moves the label to `place`, its items filed as `ids` (FileAt).
void Pass::MoveTo(std::size_t m, const _2dVector& place, const Seg& leader, std::vector<int> ids) {
  Movable& mv = d.movables[m];
  Apply(mv, Try(place - takenOf[m].v), board);
  takenOf[m] = Try(place);
  movedOf[m] = true;
  clearOf[m] = true;
  out.leaders.erase(std::remove_if(out.leaders.begin(), out.leaders.end(),
                                   [&](const BarLabelLeader& l) { return l.bar == mv.besideBar; }),
                    out.leaders.end());
  ledOf[m] = -1;
  if ((leader.b - leader.a).GetLength() > 0.0) {
    ledOf[m] = ids.back();
    ids.pop_back();
    out.leaders.push_back({mv.besideBar, leader.a, leader.b});
  }
  filedOf[m] = std::move(ids);
  if (std::find(out.settled.begin(), out.settled.end(), mv.besideBar) == out.settled.end())
    out.settled.push_back(mv.besideBar);
}

// Places the label (taken up) within `reach` of its bar: on a clear place;
// else where one label moved before gives way; else where the labels
// moved before that stand together on one of its places (the labels of
// neighbouring bars, side by side) give way at once.  Each label giving
// way finds another place within `asideReach` of its own bar, or none
// gives way.  A label standing on its own place never gives way.
bool Pass::Settle(std::size_t m, double reach, double asideReach) {
  const double nearReach = kLedNear * d.unit;
  Movable& mv = d.movables[m];
  _2dVector place;
  Seg leader;
  if (LedBesidePlace(grid, mv, d.tol, d.unit, reach, false, place, leader)) {
    MoveTo(m, place, leader, FileAt(m, place, leader));
    return true;
  }
  // The labels moved before that stand within reach of its bar.
  const Box all = BoundsOf(mv.boxes);
  const Box zone = mv.besidePart.Bounds().Grown(reach + std::max(all.x1 - all.x0, all.y1 - all.y0));
  for (std::size_t o = 0; o < d.movables.size(); ++o) {
    Movable& other = d.movables[o];
    if (o == m || other.dim || !other.beside || other.led || takenOf[o].v.GetLength() == 0.0) continue;
    if (BesideGap(other, takenOf[o].v) > nearReach + d.tol) continue;
    if (std::none_of(other.boxes.begin(), other.boxes.end(), [&](const Item& b) {
          return BoxesMeet(b.box.Moved(takenOf[o].v), zone, 0.0);
        }))
      continue;
    Unfile(o);
    if (LedBesidePlace(grid, mv, d.tol, d.unit, reach, false, place, leader)) {
      const std::vector<int> ids = FileAt(m, place, leader);
      _2dVector aside;
      Seg otherLeader;
      if (LedBesidePlace(grid, other, d.tol, d.unit, asideReach, false, aside, otherLeader)) {
        MoveTo(m, place, leader, ids);
        MoveTo(o, aside, otherLeader, FileAt(o, aside, otherLeader));
        return true;
      }
      for (const int id : ids) grid.Kill(id);
    }
    Refile(o);
  }
  std::vector<bool> mayGiveWay(d.movables.size(), false);
  for (std::size_t o = 0; o < d.movables.size(); ++o) {
    const Movable& other = d.movables[o];
    mayGiveWay[o] = o != m && !other.dim && other.beside && !other.led && takenOf[o].v.GetLength() > 0.0;
  }
  // Places whose bubble no dimension's line runs through first; then a
  // range figure's line may run through it, never a chain's or an overall
  // dimension's.
  for (const KeepOff& offDimensions :
       {KeepOff{&offEveryDimension, &offEveryDimension}, KeepOff{&offOutlineDimensions, nullptr}}) {
    for (const std::vector<int>& set : BesideBlockers(grid, mv, d.tol, reach, mayGiveWay, kGiveWaySets)) {
      if (set.size() > kGiveWayMost) continue;
      for (const int o : set) Unfile(static_cast<std::size_t>(o));
      if (LedBesidePlace(grid, mv, d.tol, d.unit, reach, false, place, leader, offDimensions)) {
        const std::vector<int> ids = FileAt(m, place, leader);
        std::vector<std::pair<_2dVector, Seg>> asides;
        std::vector<std::vector<int>> asideIds;
        for (const int o : set) {
          _2dVector aside;
          Seg otherLeader;
          if (!LedBesidePlace(grid, d.movables[static_cast<std::size_t>(o)], d.tol, d.unit, asideReach, false, aside,
                              otherLeader, offDimensions))
            break;
          asides.push_back({aside, otherLeader});
          asideIds.push_back(FileAt(static_cast<std::size_t>(o), aside, otherLeader));
        }
        if (asides.size() == set.size()) {
          MoveTo(m, place, leader, ids);
          for (std::size_t k = 0; k < set.size(); ++k)
            MoveTo(static_cast<std::size_t>(set[k]), asides[k].first, asides[k].second, asideIds[k]);
          return true;
        }
        for (const std::vector<int>& filed : asideIds)
          for (const int id : filed) grid.Kill(id);
        for (const int id : ids) grid.Kill(id);
      }
      for (const int o : set) Refile(static_cast<std::size_t>(o));
    }
  }
  return false;
}

// A label left further off than a reader still matches to its bar (beyond
// kLedFar) that finds no near place tries the places within kLedFar the
// same way, the labels giving way then going as far: two labels a little
// off their bars read better than one lost on the plan.
void Pass::SettleFarLabels() {
  offEveryDimension.assign(d.movables.size(), false);
  offOutlineDimensions.assign(d.movables.size(), false);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    offEveryDimension[m] = static_cast<bool>(d.movables[m].dim);
    offOutlineDimensions[m] = offEveryDimension[m] && d.movables[m].rank != 1;
  }
  const double nearReach = kLedNear * d.unit;
  const double farReach = kLedFar * d.unit;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (mv.dim || !mv.beside || mv.led) continue;
    const double gap = BesideGap(mv, takenOf[m].v);
    if (gap <= nearReach + d.tol) continue;
    Unfile(m);
    if (!Settle(m, nearReach, nearReach) && !(gap > farReach + d.tol && Settle(m, farReach, farReach))) Refile(m);
  }
}

namespace {
// How many times a section's label left far off moves nearer its bar, at
// most, each time looking about the place it came to.
constexpr int kSettleRounds = 16;

// The label as the pass reads it standing at the place `t`: its texts,
// label lines and legs there, its way out along its leg.
Movable StandingAt(const Movable& mv, const Try& t) {
  Movable at = mv;
  for (Item& b : at.boxes) b = MovedItem(b, t.v);
  for (Leg& leg : at.legs) leg.drawn = LegAfter(leg, t);
  const std::size_t carriers = mv.lines.size() - mv.legs.size();
  for (std::size_t i = 0; i < at.lines.size(); ++i)
    at.lines[i] = i < carriers ? Seg{mv.lines[i].a + t.v, mv.lines[i].b + t.v, 0.0} : at.legs[i - carriers].drawn;
  const Leg& leg = at.legs.front();
  const _2dVector v = leg.endMoves ? leg.drawn.b - leg.drawn.a : leg.drawn.a - leg.drawn.b;
  if (v.GetLength() > 0.0) at.out = v * (1.0 / v.GetLength());
  if (at.runs) {
    const _2dVector c = at.lines.front().b - at.lines.front().a;
    at.along = std::abs(c.x * at.out.y - c.y * at.out.x) <= 1e-6 * c.GetLength() ? std::abs(c.Dot(at.out)) : 0.0;
  }
  return at;
}

// How far a text or bubble stands from a straight piece of bar.
double ItemSegGap(const Item& it, const Seg& s) {
  if (it.round) return std::max(0.0, PointSegDistance(it.centre, s.a, s.b) - it.radius);
  return SegBoxDistance(it.box, s);
}

}  // namespace

void Pass::SettleFarSectionLabels() {
  const double readerReach = kSectionReaderReach * d.unit;
  CellGrid bars = BarPieces(d);
  std::vector<Try> around, fromThere;
  std::vector<Seg> pieces;
  // How far a place stands from its bar, as a reader sees it: its text or
  // bubble, whichever is nearer, from the pieces of bar its leaders start on.
  const auto reach = [&](const Movable& mv, const Try& t) {
    double least = 1e300;
    for (const Item& b : mv.boxes)
      for (const Seg& piece : pieces) least = std::min(least, ItemSegGap(MovedItem(b, t.v), piece));
    return least;
  };
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (mv.dim || mv.rank != 2 || mv.legs.empty() || !mv.hasOut || mv.beside || mv.led || !clearOf[m]) continue;
    // One label, not a levelled pair (moved as one here, on its own in a
    // second pass).
    const auto bubble = [](const EntityPtr& e) { return As<Ordinal>(e) != nullptr; };
    if (std::count_if(mv.bodies.begin(), mv.bodies.end(), bubble) > 1) continue;
    pieces.clear();
    for (const Leg& leg : mv.legs) {
      const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
      bars.Any(Box{fixed.x - d.tol, fixed.y - d.tol, fixed.x + d.tol, fixed.y + d.tol}, [&](const Item& bar) {
        if (PointSegDistance(fixed, bar.seg.a, bar.seg.b) <= d.tol) pieces.push_back(bar.seg);
        return false;
      });
    }
    if (pieces.empty()) continue;
    double nearest = reach(mv, takenOf[m]);
    if (nearest <= readerReach + d.tol) continue;
    // A place nearer the bar on a longer leader is no nearer to the
    // reader's eye.
    double longest = LongestLeg(LabelShapeAt(mv, takenOf[m]));
    Unfile(m);
    Try best = takenOf[m];
    // The places about where the view drew it and about where it stands;
    // then about each place it comes to, until none nearer is clear: a
    // second pass, looking about where it stands, finds none.
    for (int round = 0; round < kSettleRounds; ++round) {
      around.clear();
      if (round == 0) Offsets(mv, 1.0, around);
      Offsets(StandingAt(mv, best), 1.0, fromThere);
      for (const Try& t : fromThere) around.emplace_back(best.v + t.v, best.end + t.end, best.start + t.start);
      Blockers blockers;
      bool found = false;
      for (const Try& t : around) {
        const double length = reach(mv, t);
        if (length >= nearest - d.tol) continue;
        const LabelShape there = LabelShapeAt(mv, t);
        if (LongestLeg(there) > longest + d.tol || OnBlocker(grid, there.boxes, d.tol, blockers) ||
            LegsOverOwn(there.legs, there.boxes))
          continue;
        const Verdict verdict =
            Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kWhereClear, &blockers, true);
        if (!(verdict.hard && verdict.soft && verdict.crossings == 0 && !verdict.blind)) continue;
        best = t;
        nearest = length;
        longest = LongestLeg(there);
        found = true;
      }
      if (!found) break;
    }
    if (best.v.x == takenOf[m].v.x && best.v.y == takenOf[m].v.y) {
      Refile(m);
      continue;
    }
    // Its texts, bubble and label lines moved there, its legs drawn from
    // its bar.
    MoveLabel(mv, best.v - takenOf[m].v, best, board);
    filedOf[m] = FileLabel(grid, LabelShapeAt(mv, best), static_cast<int>(m));
    takenOf[m] = best;
    movedOf[m] = true;
  }
}

}  // namespace placement
