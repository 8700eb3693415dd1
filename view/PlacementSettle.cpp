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
// label standing where it stays; still beyond that reach, it takes the
// nearest place within it whose leaders run over no text and cross no
// leader, where a label in its way gives way.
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

void Pass::TakeLabelPlace(std::size_t m, const Try& t, std::vector<int> ids) {
  MoveLabel(d.movables[m], t.v - takenOf[m].v, t, board);
  filedOf[m] = std::move(ids);
  takenOf[m] = t;
  movedOf[m] = true;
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
// A section's label still beyond a reader's reach of its bar may have the
// labels standing on a place nearer it give way: at most kMakeWayMost of
// them, each to a place no further from its own bar than it stood (or than
// kGiveWayNear, paper mm, where it stood nearer), for at most
// kMakeWayTries of its nearest places that such labels alone keep from it.
constexpr std::size_t kMakeWayMost = 2;
constexpr double kGiveWayNear = 8.0;
constexpr int kMakeWayTries = 64;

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

}  // namespace

// The pieces of bar a label's leaders start on.
std::vector<Seg> PiecesLedFrom(CellGrid& bars, const Movable& mv, double tol, bool dots) {
  std::vector<Seg> pieces;
  for (const Leg& leg : mv.legs) {
    const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
    const std::size_t had = pieces.size();
    bars.Any(Box{fixed.x - tol, fixed.y - tol, fixed.x + tol, fixed.y + tol}, [&](const Item& bar) {
      if (PointSegDistance(fixed, bar.seg.a, bar.seg.b) <= tol) pieces.push_back(bar.seg);
      return false;
    });
    if (dots && pieces.size() == had) pieces.push_back({fixed, fixed, 0.0});
  }
  return pieces;
}

// How far the label at the place `t` stands from its bar, as a reader sees
// it: its text or bubble, whichever is nearer, from the pieces of bar its
// leaders start on; where that is beyond `within`, some distance beyond it
// (a text or bubble whose bounds stand farther from a piece's bounds is
// not measured).
double ReachFrom(const Movable& mv, const std::vector<Seg>& pieces, const Try& t, double within) {
  const double past = within + 1e-9 * (1.0 + std::abs(within));
  double least = 1e300;
  for (const Item& b : mv.boxes) {
    // Only its box, or its bubble's centre, moved (as MovedItem moves them):
    // this is asked at every place of a fine grid.
    const _2dPoint centre = b.centre + t.v;
    const Box bounds = b.round ? Box{centre.x - b.radius, centre.y - b.radius, centre.x + b.radius, centre.y + b.radius}
                               : b.box.Moved(t.v);
    for (const Seg& piece : pieces) {
      const Box p = piece.Bounds();
      const double gx = std::max({0.0, p.x0 - bounds.x1, bounds.x0 - p.x1});
      const double gy = std::max({0.0, p.y0 - bounds.y1, bounds.y0 - p.y1});
      if (gx > past || gy > past || gx * gx + gy * gy > past * past) continue;
      // The bounds' gap is no more than the distance: a piece whose bounds
      // stand well beyond the nearest found so far is passed over unmeasured
      // (by far more than the distances' rounding, so that the least is the
      // very one every piece measured would give).
      if (least < 1e300 && gx * gx + gy * gy > least * least * (1.0 + 1e-9)) continue;
      // How far the text or bubble stands from the straight piece.
      least = std::min(least, b.round ? std::max(0.0, PointSegDistance(centre, piece.a, piece.b) - b.radius)
                                      : SegBoxDistance(bounds, piece));
    }
  }
  return least;
}

// A single label of a section standing clear, one that may settle nearer
// its bar or give way: not a levelled pair (moved as one here, on its own
// in a second pass).
bool SingleSectionLabel(const Movable& mv, bool clear) {
  if (mv.dim || mv.rank != 2 || mv.legs.empty() || !mv.hasOut || mv.beside || !clear) return false;
  const auto bubble = [](const EntityPtr& e) { return As<Ordinal>(e) != nullptr; };
  return std::count_if(mv.bodies.begin(), mv.bodies.end(), bubble) <= 1;
}

double FigureClearance(const Drawing& d) {
  double clearance = 0.0;
  for (const Movable& figure : d.movables)
    if (figure.dim && figure.rank == 1) clearance = std::max(clearance, kClearanceShare * 2.0 * figure.step);
  return clearance;
}

bool GrazesFigure(const Drawing& d, CellGrid& grid, double clearance, const LabelShape& there) {
  for (const std::vector<Seg>* segs : {&there.legs, &there.lines})
    for (const Seg& s : *segs)
      if (grid.Any(s.Bounds().Grown(clearance + d.tol), [&](const Item& it) {
            if (!it.text || it.group < 0) return false;
            const Movable& figure = d.movables[static_cast<std::size_t>(it.group)];
            return figure.dim && figure.rank == 1 && SegMeetsBox(s, it.box.Grown(kClearanceShare * it.height), d.tol);
          }))
        return true;
  return false;
}

void Pass::SettleFarSectionLabels() {
  const double readerReach = kSectionReaderReach * d.unit;
  CellGrid bars = BarPieces(d);
  std::vector<Try> around, fromThere;
  std::vector<Seg> pieces;
  const auto reach = [&](const Movable& mv, const Try& t) { return ReachFrom(mv, pieces, t, 1e300); };
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (mv.led || !SingleSectionLabel(mv, clearOf[m])) continue;
    pieces = PiecesLedFrom(bars, mv, d.tol);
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
    TakeLabelPlace(m, best, FileLabel(grid, LabelShapeAt(mv, best), static_cast<int>(m)));
  }
}


void Pass::MakeWayForFarSectionLabels() {
  const double readerReach = kSectionReaderReach * d.unit;
  const double nearReach = kGiveWayNear * d.unit;
  CellGrid bars = BarPieces(d);
  const auto piecesOf = [&](const Movable& mv) { return PiecesLedFrom(bars, mv, d.tol); };

  const auto movable = [&](std::size_t m) { return SingleSectionLabel(d.movables[m], clearOf[m]); };
  // The places about where the view drew the label and about where it
  // stands.
  const auto placesOf = [&](std::size_t m, std::vector<Try>& into) {
    const Movable& mv = d.movables[m];
    into.clear();
    Offsets(mv, 1.0, into);
    std::vector<Try> fromThere;
    Offsets(StandingAt(mv, takenOf[m]), 1.0, fromThere);
    const Try& at = takenOf[m];
    for (const Try& t : fromThere) into.emplace_back(at.v + t.v, at.end + t.end, at.start + t.start);
  };
  const double figureClearance = FigureClearance(d);
  const auto grazesFigure = [&](const LabelShape& there) { return GrazesFigure(d, grid, figureClearance, there); };
  // Whether the label stands clear at the shape: on nothing, its leaders
  // crossing nothing and running through no text of its own.
  const auto clearThere = [&](const LabelShape& there) {
    if (LegsOverOwn(there.legs, there.boxes) || grazesFigure(there)) return false;
    const Verdict v = Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kWhereClear);
    return v.hard && v.soft && v.crossings == 0 && !v.blind;
  };
  // Whether the far label stands at the shape on nothing, its leaders over
  // no text or title and across no other label's leader or label line,
  // across no more dimension lines than `most`.
  const auto settlesThere = [&](const LabelShape& there, int most) {
    if (LegsOverOwn(there.legs, there.boxes) || grazesFigure(there)) return false;
    const Verdict v = Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kWhereClear);
    if (!(v.hard && v.soft && !v.blind && v.crossings <= most)) return false;
    for (const Seg& leg : there.legs)
      if (grid.AnyAlong(leg, [&](const Item& it) { return it.line && it.leader && SegsCross(leg, it.seg, d.tol); }))
        return false;
    return true;
  };
  std::vector<Try> places, otherPlaces;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    if (!movable(m) || d.movables[m].led) continue;
    Movable& mv = d.movables[m];
    const std::vector<Seg> pieces = piecesOf(mv);
    if (pieces.empty()) continue;
    const double nearest = ReachFrom(mv, pieces, takenOf[m], 1e300);
    if (nearest <= readerReach + d.tol) continue;
    const LabelShape standing = LabelShapeAt(mv, takenOf[m]);
    const double longest = LongestLeg(standing);
    placesOf(m, places);
    // Nearest its bar first.
    std::vector<std::pair<double, std::size_t>> order;
    for (std::size_t i = 0; i < places.size(); ++i) {
      const double r = ReachFrom(mv, pieces, places[i], std::min(readerReach, nearest - d.tol));
      if (r <= readerReach && r < nearest - d.tol) order.emplace_back(r, i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    Unfile(m);
    // What its leaders cross where it stands: a nearer place crosses no
    // more dimension lines.
    const int crossed = Check(grid, standing.boxes, standing.lines, standing.legs, d.tol, LegsWanted::kAlways).crossings;
    bool done = false;
    int tried = 0;
    for (const auto& [r, i] : order) {
      if (done || tried >= kMakeWayTries) break;
      const Try& t = places[i];
      const LabelShape there = LabelShapeAt(mv, t);
      if (LongestLeg(there) > longest + kLongerLeg * d.unit + d.tol || LegsOverOwn(there.legs, there.boxes)) continue;
      // The labels standing on or about the place that may give way.
      std::vector<int> near;
      const auto note = [&](const Item& it) {
        if (it.group < 0 || it.group == static_cast<int>(m)) return false;
        const std::size_t o = static_cast<std::size_t>(it.group);
        if (!movable(o) || std::find(near.begin(), near.end(), it.group) != near.end()) return false;
        near.push_back(it.group);
        return false;
      };
      for (const Item& b : there.boxes) grid.Any(b.box.Grown(kClearanceShare * b.height + d.tol), note);
      for (const Seg& s : there.lines) grid.AnyAlong(s, note);
      for (const Seg& s : there.legs) grid.AnyAlong(s, note);
      if (near.empty()) {
        if (!settlesThere(there, crossed)) continue;
        TakeLabelPlace(m, t, FileLabel(grid, there, static_cast<int>(m)));
        done = true;
        break;
      }
      std::sort(near.begin(), near.end());
      for (const int o : near) Unfile(static_cast<std::size_t>(o));
      if (!settlesThere(there, crossed)) {
        for (const int o : near) Refile(static_cast<std::size_t>(o));
        continue;
      }
      ++tried;
      // Those not in its way stand again.
      std::vector<int> way;
      for (const int o : near) {
        Refile(static_cast<std::size_t>(o));
        if (settlesThere(there, crossed)) continue;
        Unfile(static_cast<std::size_t>(o));
        way.push_back(o);
      }
      if (way.size() > kMakeWayMost) {
        for (const int o : way) Refile(static_cast<std::size_t>(o));
        continue;
      }
      std::vector<int> ids = FileLabel(grid, there, static_cast<int>(m));
      // Each label in its way to a place as near its own bar (within the
      // near reach where it stood so), clear, its leaders crossing nothing
      // and no longer than the reach a reader looks in allows.
      std::vector<std::pair<Try, std::vector<int>>> asides;
      for (const int o : way) {
        const std::size_t k = static_cast<std::size_t>(o);
        const Movable& other = d.movables[k];
        const std::vector<Seg> own = piecesOf(other);
        if (own.empty()) break;
        const double was = ReachFrom(other, own, takenOf[k], 1e300);
        const double most = std::max(was, nearReach);
        const double otherLongest = std::max(LongestLeg(LabelShapeAt(other, takenOf[k])), readerReach);
        placesOf(k, otherPlaces);
        bool found = false;
        Try best = takenOf[k];
        double bestReach = 1e300;
        for (const Try& u : otherPlaces) {
          const double ru = ReachFrom(other, own, u, std::min(most + d.tol, bestReach - d.tol));
          if (ru > most + d.tol || ru >= bestReach - d.tol) continue;
          const LabelShape aside = LabelShapeAt(other, u);
          if (LongestLeg(aside) > otherLongest + d.tol || !clearThere(aside)) continue;
          best = u;
          bestReach = ru;
          found = true;
        }
        if (!found) break;
        asides.emplace_back(best, FileLabel(grid, LabelShapeAt(other, best), o));
      }
      if (asides.size() == way.size()) {
        TakeLabelPlace(m, t, std::move(ids));
        for (std::size_t j = 0; j < way.size(); ++j) {
          const std::size_t k = static_cast<std::size_t>(way[j]);
          for (const int id : filedOf[k]) grid.Kill(id);
          MoveLabel(d.movables[k], asides[j].first.v - takenOf[k].v, asides[j].first, board);
          filedOf[k] = std::move(asides[j].second);
          takenOf[k] = asides[j].first;
          movedOf[k] = true;
        }
        done = true;
        break;
      }
      for (auto& [u, filed] : asides)
        for (const int id : filed) grid.Kill(id);
      for (const int id : ids) grid.Kill(id);
      for (const int o : way) Refile(static_cast<std::size_t>(o));
    }
    if (!done) Refile(m);
  }
}

}  // namespace placement
