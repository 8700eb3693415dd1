// Room made for a section's label left beyond the reach a reader looks in
// once every place within that reach was refused: most of those places lie
// on a bar, a text or an outline, but some lie only on the label of a
// neighbouring bar that stands well within its own reach and could stand
// elsewhere within it.  For each place within reach, nearest first, on
// which no more than two such labels stand (or whose texts its leader runs
// over, or whose leaders it crosses), those labels are taken up; the far
// label takes the place where it then stands clear and its leader runs
// clear, across no other label's leader or label line, and each label
// taken up takes the nearest clear place within its own reach, no further
// from its bar than it stood (or than the near reach most labels keep),
// its leaders and label lines crossing nothing.  Where any of them finds
// none, all stand as they stood.  A label led to several bars (lapped bars
// along one line) tries its places too, its legs from where they start.
// So does a single label within reach whose leader or label line crosses
// the legs of a dot row's label (its leg run up from the face's bar across
// the row's fan to the top of its label line, its label wedged between the
// row and the slab's label below): it takes the nearest place within the
// reach it stood in, free or made free by one or two single labels giving
// way, where it stands clear and its leader crosses nothing.  The rows stay
// where they stand, and a label giving way keeps its leader's start (led
// from further along a long bar's line, a corner bars' label would be read
// against the line's far stretch, not its bars).
#include "view/PlacementPass.h"

#include <algorithm>

namespace placement {

namespace {
// At most kRoomMost labels give way to one far label, tried for at most
// kRoomTries of its places (each a look over the places of those labels).
constexpr std::size_t kRoomMost = 2;
constexpr int kRoomTries = 32;
// A label giving way may come to stand as far as this (paper mm) from its
// bar where it stood nearer: within the reach most labels keep.
constexpr double kRoomNear = 8.0;

// The same to the last bit: what a look kept is used only for the very
// texts, lines, bars and reach it was worked out for.
bool Same(const _2dPoint& p, const _2dPoint& q) { return p.x == q.x && p.y == q.y; }
bool Same(const Box& p, const Box& q) { return p.x0 == q.x0 && p.y0 == q.y0 && p.x1 == q.x1 && p.y1 == q.y1; }
bool Same(const Seg& p, const Seg& q) { return Same(p.a, q.a) && Same(p.b, q.b) && p.half == q.half; }
bool Same(const Item& p, const Item& q) {
  if (!Same(p.box, q.box) || !Same(p.seg, q.seg) || p.line != q.line || p.hard != q.hard || p.text != q.text ||
      p.round != q.round || !Same(p.centre, q.centre) || p.radius != q.radius || p.turned != q.turned ||
      p.height != q.height || p.barrier != q.barrier || p.leader != q.leader)
    return false;
  for (int i = 0; i < 4; ++i)
    if (!Same(p.corners[i], q.corners[i])) return false;
  return true;
}
template <typename T>
bool Same(const std::vector<T>& p, const std::vector<T>& q) {
  if (p.size() != q.size()) return false;
  for (std::size_t i = 0; i < p.size(); ++i)
    if (!Same(p[i], q[i])) return false;
  return true;
}
}  // namespace

bool Pass::Keeps(KeptLook& kept, std::size_t m, const CloseLook& look, double within) const {
  const Movable& mv = d.movables[m];
  if (kept.valid && kept.within == within && Same(kept.boxes, mv.boxes) && Same(kept.lines, mv.lines) &&
      Same(kept.pieces, look.pieces) && Same(kept.bars, look.bars))
    return true;
  kept.valid = true;
  kept.within = within;
  kept.boxes = mv.boxes;
  kept.lines = mv.lines;
  kept.pieces = look.pieces;
  kept.bars = look.bars;
  kept.order.clear();
  kept.fixedTaken.clear();
  kept.underFixed.clear();
  return false;
}

void Pass::LookKept(std::size_t m, double within, CloseLook& look, KeptLook& kept) {
  const Movable& mv = d.movables[m];
  if (!Keeps(kept, m, look, within)) {
    LookClosely(m, within, look);
    kept.order = look.order;
    kept.fixedTaken = look.fixedTaken;
    return;
  }
  LookFromStanding(m, look);
  look.order = kept.order;
  look.fixedTaken = kept.fixedTaken;
  look.takers.assign(look.order.size(), -1);
  look.starts = LeaderStarts(mv, look.pieces, look.bars, d.tol);
}

void Pass::MakeRoomForFarSectionLabels() { MakeRoomFor(false); }

void Pass::MakeRoomForRowCrossings() { MakeRoomFor(true); }

void Pass::MakeRoomFor(bool acrossRows) {
  const double readerReach = kSectionReaderReach * d.unit;
  const double nearReach = kRoomNear * d.unit;
  farLooks.resize(d.movables.size());
  roomLooks.resize(d.movables.size());
  CellGrid barGrid = BarPieces(d);
  // The labels that may give way: single labels within reach of their bars
  // (led by one leg, where a label crossing a row is placed: the rows stay).
  std::vector<CloseLook> looks(d.movables.size());
  std::vector<bool> gives(d.movables.size(), false);
  std::vector<double> was(d.movables.size(), 0.0);
  for (std::size_t o = 0; o < d.movables.size(); ++o) {
    if (!MayMakeRoom(o, barGrid, looks[o])) continue;
    was[o] = BarsReach(o, looks[o], takenOf[o], 1e300);
    gives[o] = was[o] <= readerReach + d.tol && (!acrossRows || d.movables[o].legs.size() == 1);
  }
  // Whether a leg or label line of the label where it stands crosses a leg
  // of a row of dots' label: its leader read into the row's fan.
  const auto crossesRow = [&](std::size_t m) {
    const LabelShape s = LabelShapeAt(d.movables[m], takenOf[m]);
    for (const std::vector<Seg>* segs : {&s.legs, &s.lines})
      for (const Seg& seg : *segs)
        if (grid.AnyAlong(seg, [&](const Item& it) {
              if (!it.line || !it.leader || it.group < 0 || it.group == static_cast<int>(m)) return false;
              const Movable& row = d.movables[static_cast<std::size_t>(it.group)];
              return !row.dim && row.legs.size() > 1 && SegsCross(seg, it.seg, d.tol);
            }))
          return true;
    return false;
  };
  // Whether a leg or label line of the label at the shape crosses a leg
  // or label line of another label: a reader would follow the wrong one.
  const auto crossesLabels = [&](const LabelShape& shape, int self) {
    for (const std::vector<Seg>* segs : {&shape.legs, &shape.lines})
      for (const Seg& s : *segs)
        if (grid.AnyAlong(s, [&](const Item& it) {
              return it.line && it.group >= 0 && it.group != self &&
                     !d.movables[static_cast<std::size_t>(it.group)].dim && SegsCross(s, it.seg, d.tol);
            }))
          return true;
    return false;
  };
  // Whether a bar, outline or other fixed line or text lies on a text or
  // bubble of the label at the shape, as the test of a place finds it: the
  // place is then taken whatever labels move.
  const auto fixedOn = [&](const LabelShape& shape) {
    for (const Item& b : shape.boxes)
      if (grid.AnyNear(b.box.Grown(kClearanceShare * b.height), d.tol,
                       [&](const Item& it) { return it.group < 0 && MeetsPlaced(it, b, d.tol); }))
        return true;
    return false;
  };
  CloseLook look;
  LabelShape at, ahead;
  std::vector<int> near, way;
  // A label's own places, looked over once while it stands where it
  // stands: they hang on its bars and on where it stands only.
  std::vector<char> looked(d.movables.size(), 0);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (acrossRows) {
      // A single label within a reader's reach whose leader crosses a
      // row's fan: it looks over the places within the reach it stands in
      // (the near reach, or a reader's), nearest its bar first, for one
      // clear of the fan, its leader crossing nothing.
      if (mv.led || mv.legs.size() != 1 || !MayMakeRoom(m, barGrid, look)) continue;
      const double stood = BarsReach(m, look, takenOf[m], 1e300);
      if (stood > readerReach + d.tol || !crossesRow(m)) continue;
      Unfile(m);
      LookClosely(m, stood <= nearReach + d.tol ? nearReach : readerReach, look);
    } else {
      if (!FarSectionLabel(m, barGrid, look, true)) continue;
      Unfile(m);
      LookKept(m, readerReach, look, farLooks[m]);
    }
    bool done = false;
    int tries = 0;
    for (const auto& [r, v] : look.order) {
      if (tries >= kRoomTries) break;
      // The labels that may give way standing on or about the place.
      LabelShapeAt(mv, Try(v), at);
      // A text, bar or outline, or a label that cannot give way, lying on
      // its text or bubble as the test of the place would find it, leaves
      // the place taken whatever gives way: passed over at once.
      near.clear();
      const Item* box = nullptr;
      Box reach;
      const auto note = [&](const Item& it) {
        if (it.group < 0 || it.group == static_cast<int>(m) || !gives[static_cast<std::size_t>(it.group)])
          return box && MeetsPlaced(it, *box, d.tol) && grid.Reaches(reach, d.tol, grid.IdOf(it));
        if (std::find(near.begin(), near.end(), it.group) == near.end()) near.push_back(it.group);
        return false;
      };
      bool taken = false;
      for (const Item& b : at.boxes) {
        box = &b;
        reach = b.box.Grown(kClearanceShare * b.height);
        if ((taken = grid.Any(b.box.Grown(kClearanceShare * b.height + d.tol), note))) break;
      }
      box = nullptr;
      if (taken) continue;
      for (const Seg& s : at.lines) grid.AnyAlong(s, note);
      if (near.empty()) {
        // A label crossing a row takes a place no label stands on where it
        // stands clear there, its leader crossing nothing.
        if (!acrossRows || !StandsCloseAt(m, v)) continue;
        Try t(v);
        LabelShape there;
        if (!LedCloseAt(m, look, v, t, there) || crossesLabels(there, static_cast<int>(m))) continue;
        TakeLabelPlace(m, t, FileLabel(grid, there, static_cast<int>(m)));
        done = true;
        break;
      }
      std::sort(near.begin(), near.end());
      for (const int o : near) Unfile(static_cast<std::size_t>(o));
      if (!StandsCloseAt(m, v)) {
        for (const int o : near) Refile(static_cast<std::size_t>(o));
        continue;
      }
      // Those not in its way stand again.
      way.clear();
      for (const int o : near) {
        Refile(static_cast<std::size_t>(o));
        if (StandsCloseAt(m, v)) continue;
        Unfile(static_cast<std::size_t>(o));
        way.push_back(o);
      }
      Try t(v);
      LabelShape there;
      if (way.size() > kRoomMost) {
        for (const int o : way) Refile(static_cast<std::size_t>(o));
        continue;
      }
      if (!LedCloseAt(m, look, v, t, there)) {
        // The labels whose texts its legs, drawn from where they start,
        // run over, or whose leaders they cross, may give way too.
        const std::size_t stood = way.size();
        const auto across = [&](const Seg& leg) {
          return [&, leg](const Item& it) {
            if (it.group < 0 || it.group == static_cast<int>(m) || !gives[static_cast<std::size_t>(it.group)]) return false;
            const bool meets = it.line ? it.leader && SegsCross(leg, it.seg, d.tol) : SegMeetsBox(leg, it.box, d.tol);
            if (meets && std::find(way.begin(), way.end(), it.group) == way.end()) way.push_back(it.group);
            return false;
          };
        };
        for (const Seg& leg : at.legs) grid.AnyAlong(leg, across(leg));
        std::sort(way.begin() + static_cast<std::ptrdiff_t>(stood), way.end());
        for (std::size_t j = stood; j < way.size(); ++j) Unfile(static_cast<std::size_t>(way[j]));
        if (way.size() == stood || way.size() > kRoomMost || !LedCloseAt(m, look, v, t, there)) {
          for (const int o : way) Refile(static_cast<std::size_t>(o));
          continue;
        }
      }
      if (crossesLabels(there, static_cast<int>(m))) {
        for (const int o : way) Refile(static_cast<std::size_t>(o));
        continue;
      }
      ++tries;
      // Each label in its way looks over its own places, taken up where it
      // stood, for one where its leaders cross nothing.
      for (const int o : way) {
        const std::size_t k = static_cast<std::size_t>(o);
        if (looked[k]) continue;
        LookKept(k, std::max(was[k], nearReach), looks[k], roomLooks[k]);
        looks[k].crossed = 0;
        // Giving way to a label crossing a row, its leader starts where it
        // started: led from further along a long bar's line, a label of the
        // bars about a corner is read against the line's far stretch.
        if (acrossRows) looks[k].starts.clear();
        looked[k] = 1;
      }
      std::vector<int> ids = FileLabel(grid, there, static_cast<int>(m));
      std::vector<std::pair<Try, std::vector<int>>> asides;
      for (const int o : way) {
        const std::size_t k = static_cast<std::size_t>(o);
        bool found = false;
        for (std::size_t i = 0; i < looks[k].order.size(); ++i) {
          const _2dVector& u = looks[k].order[i].second;
          char& fixed = looks[k].fixedTaken[i];
          if (!fixed) {
            LabelShapeAt(d.movables[k], Try(u), ahead);
            fixed = fixedOn(ahead) ? 1 : 2;
            roomLooks[k].fixedTaken[i] = fixed;
          }
          if (fixed == 1) continue;
          // Still taken while what was found on it stands.
          int& taker = looks[k].takers[i];
          if (taker >= 0 && grid.Stands(taker)) continue;
          Try tu(u);
          LabelShape aside;
          if (!StandsCloseAt(k, u, false, &taker) || !LedCloseAt(k, looks[k], u, tu, aside) || crossesLabels(aside, o))
            continue;
          asides.emplace_back(tu, FileLabel(grid, aside, o));
          found = true;
          break;
        }
        if (!found) break;
      }
      if (asides.size() == way.size()) {
        TakeLabelPlace(m, t, std::move(ids));
        looked[m] = 0;
        for (std::size_t j = 0; j < way.size(); ++j) {
          TakeLabelPlace(static_cast<std::size_t>(way[j]), asides[j].first, std::move(asides[j].second));
          looked[static_cast<std::size_t>(way[j])] = 0;
        }
        done = true;
        break;
      }
      for (const auto& [u, filed] : asides)
        for (const int id : filed) grid.Kill(id);
      for (const int id : ids) grid.Kill(id);
      for (const int o : way) Refile(static_cast<std::size_t>(o));
    }
    if (!done) Refile(m);
  }
}

}  // namespace placement
