// The candidate places of the text placement pass (see PlacementDrawing.h):
// what an item would meet at a place (its texts and bubbles, its label
// lines, its stretched leaders), and the places a label tries, nearest
// first: out along its leader, across its bar, slid along it, and aside.
#include "view/PlacementDrawing.h"

namespace placement {

// What the item's boxes, its level lines (`lines`: a label's leader under
// its text, a dimension's lines) and its legs (leaders from the bar,
// stretched as it moves) would meet at a place.
bool MeetsPlaced(const Item& it, const Item& b, double tol) {
  return it.line ? SegMeetsBox(it.seg, b.box, tol) : ShapesMeet(it, b, PairTolerance(it, b, tol));
}

bool OnBlocker(const CellGrid& grid, const std::vector<Item>& boxes, double tol, const Blockers& blockers) {
  return blockers.Met(grid, boxes, [tol](const Item& it, const Item& b) { return MeetsPlaced(it, b, tol); }, tol);
}

Verdict Check(CellGrid& grid, const std::vector<Item>& boxes, const std::vector<Seg>& lines,
              const std::vector<Seg>& legs, double tol, LegsWanted legsWanted, Blockers* blockers,
              bool blockersAsked, bool byCircles) {
  Verdict v;
  const auto meets = [tol](const Item& it, const Item& b) { return MeetsPlaced(it, b, tol); };
  // A box on a blocker the search would come upon: the place is not clear,
  // whatever else it meets.
  if (blockers && !blockersAsked && OnBlocker(grid, boxes, tol, *blockers)) {
    v.hard = false;
    return v;
  }
  for (const Item& b : boxes) {
    const Box reach = b.box.Grown(kClearanceShare * b.height);
    // What stands farther off than the tolerance can neither lie on a text
    // nor cross a line: the grid passes it over.
    grid.AnyNear(reach, tol, [&](const Item& it) {
      if (!meets(it, b)) return false;
      if (it.hard) {
        v.hard = false;
        if (blockers) blockers->Note(grid.IdOf(it));
      } else if (it.leader) {
        v.lead = false;
        ++v.crossings;
      } else v.soft = false;
      return !v.hard;
    });
    if (!v.hard) return v;
  }
  // The level lines run over no text, and cross no dimension line or title.
  for (const Seg& s : lines) {
    grid.AnyAlongNear(s, tol, [&](const Item& it) {
      if (it.line) {
        if (it.barrier && SegsCross(s, it.seg, tol)) {
          v.lead = false;
          ++v.crossings;
          v.blind = v.blind || it.group < 0;
        }
        return false;
      }
      if (it.text && SegMeetsBox(s, it.box, tol)) v.hard = false;
      return !v.hard;
    });
    if (!v.hard) return v;
  }
  // Nor do the legs, wherever the place is clear so far and the answer
  // wanted; each crossing of a dimension line or of another label's leader
  // is counted, a leg over a text or across a title ends the count.
  for (const Seg& s : legs) {
    if (v.blind || legsWanted == LegsWanted::kNever || (legsWanted == LegsWanted::kWhereClear && !v.soft)) break;
    grid.AnyAlongNear(s, tol, [&](const Item& it) {
      if (!it.line) {
        if (it.text && (byCircles ? SegMeetsShape(s, it, tol) : SegMeetsBox(s, it.box, tol))) v.blind = true;
      } else if ((it.barrier || it.leader) && SegsCross(s, it.seg, tol)) {
        ++v.crossings;
        if (it.barrier) v.lead = false;
        if (it.barrier && it.group < 0) v.blind = true;
      }
      if (v.blind) v.lead = false;
      return v.blind;
    });
  }
  return v;
}

bool AllClear(CellGrid& grid, const std::vector<Item>& boxes, const std::vector<Seg>& lines,
              const std::vector<Seg>& legs, double tol) {
  // Whatever a box meets (a text, a bar, a line, a leader) spoils it.
  for (const Item& b : boxes)
    if (grid.AnyNear(b.box.Grown(kClearanceShare * b.height), tol, [&](const Item& it) { return MeetsPlaced(it, b, tol); }))
      return false;
  for (const Seg& s : lines)
    if (grid.AnyAlongNear(s, tol, [&](const Item& it) {
          return it.line ? it.barrier && SegsCross(s, it.seg, tol) : it.text && SegMeetsBox(s, it.box, tol);
        }))
      return false;
  for (const Seg& s : legs)
    if (grid.AnyAlongNear(s, tol, [&](const Item& it) {
          return it.line ? (it.barrier || it.leader) && SegsCross(s, it.seg, tol) : it.text && SegMeetsBox(s, it.box, tol);
        }))
      return false;
  return true;
}

bool LegsBlind(CellGrid& grid, const std::vector<Seg>& legs, double tol) {
  for (const Seg& s : legs)
    if (grid.AnyAlongNear(s, tol, [&](const Item& it) {
          if (!it.line) return it.text && SegMeetsBox(s, it.box, tol);
          return it.barrier && it.group < 0 && SegsCross(s, it.seg, tol);
        }))
      return true;
  return false;
}

bool LegsCross(CellGrid& grid, const std::vector<Seg>& legs, double tol) { return LegCrossings(grid, legs, tol, 1) > 0; }

int LegCrossings(CellGrid& grid, const std::vector<Seg>& legs, double tol, int most) {
  int count = 0;
  for (const Seg& s : legs) {
    if (count >= most) break;
    grid.AnyAlongNear(s, tol, [&](const Item& it) {
      if (it.line && (it.barrier || it.leader) && SegsCross(s, it.seg, tol)) ++count;
      return count >= most;
    });
  }
  return count;
}

// A place aside of a label's leader, in steps: out along the leader, aside
// of it, and whether on the other side of the bar.
struct Aside {
  int out = 0, aside = 0;
  bool other = false;
};

// The places aside, nearest first: a few steps aside at every distance out,
// then as far as an elbow turns the leader (every second step out, either
// side of the bar), then straight out further.  One list for every label.
const std::vector<Aside>& AsidePlaces() {
  static const std::vector<Aside> places = [] {
    constexpr int kOut = 24, kAside = 8, kFar = 48, kElbow = 24;
    std::vector<Aside> a;
    for (int k = 0; k <= kOut; ++k)
      for (int j = 1; j <= kAside; ++j)
        for (const int sign : {1, -1}) a.push_back({k, sign * j, false});
    for (int r = kAside + 1; r <= kElbow; ++r)
      for (int k = 0; k <= kFar; k += 2)
        for (const int sign : {1, -1}) {
          a.push_back({k, sign * r, false});
          a.push_back({k, sign * r, true});
        }
    for (int k = kOut + 1; k <= kFar; ++k)
      for (int j = 0; j <= kAside; ++j)
        for (const int sign : {1, -1}) {
          a.push_back({k, sign * j, false});
          if (j == 0) break;
        }
    std::stable_sort(a.begin(), a.end(), [](const Aside& x, const Aside& y) {
      return x.out * x.out + x.aside * x.aside < y.out * y.out + y.aside * y.aside;
    });
    return a;
  }();
  return places;
}

// The places tried, in order: where it stands; out along its leader; the
// other side of the bar (across the group a leader runs over); then out
// with the leader turned aside.
std::vector<Try> Offsets(const Movable& mv, double stride) {
  std::vector<Try> v;
  Offsets(mv, stride, v);
  return v;
}

void Offsets(const Movable& mv, double stride, std::vector<Try>& v) {
  constexpr int kOut = 24, kFar = 48;
  v.clear();
  v.push_back(_2dVector(0.0, 0.0));
  const double s = mv.step * stride;
  if (mv.hasOut) {
    // Room for every place at once: a list grown place by place is copied
    // over and over on a label that tries them all.
    v.reserve(1 + 3 * (kOut + 1) + AsidePlaces().size());
    const _2dVector d = mv.out, p(-d.y, d.x);
    for (int k = 1; k <= kOut; ++k) v.push_back(d * (k * s));
    double reach = 0.0;
    for (const Leg& leg : mv.legs) reach = std::max(reach, (leg.drawn.b - leg.drawn.a).GetLength());
    // The other side: mirrored through the leader's start, or across the
    // group the leader runs over.
    const _2dVector across = d * -(2.0 * reach - mv.run + mv.along);
    const _2dVector end = d * mv.along, start = d * mv.run;
    const auto other = [&](const _2dVector& w) { return mv.runs ? Try(across + w, end, start) : Try(across + w); };
    for (int k = 0; k <= kOut; ++k) v.push_back(other(d * (-k * s)));
    // Slid along its bar to the place mirrored about the bar's middle, and
    // out along its leader from there.
    if (mv.slides)
      for (int k = 0; k <= kOut; ++k) v.push_back(Try(mv.slide + d * (k * s), _2dVector(0.0, 0.0), mv.slide));
    // Then out with the leader turned aside, and further out with it turned
    // by an elbow on either side of the bar, the shortest leaders first.
    // A leader turned more than half a right angle off its way out would
    // run along its bar rather than away from it: those places are left.
    for (const Aside& a : AsidePlaces()) {
      if (std::abs(a.aside) * s > reach + a.out * s) continue;
      const _2dVector w = d * (a.out * s) + p * (a.aside * s);
      v.push_back(a.other ? other(d * (-a.out * s) + p * (a.aside * s)) : Try(w));
    }
    return;
  }
  // A label beside its bar: along the bar (and, where it cannot stay by
  // it, around it as any text).
  if (mv.beside && stride == 1.0) {
    const auto near = mv.besidePlaces.begin() + static_cast<std::ptrdiff_t>(std::min(mv.besideNear, mv.besidePlaces.size()));
    v.insert(v.end(), mv.besidePlaces.begin(), near);
    return;
  }
  // A text without a leader: rings of places around it, nearest first.
  for (int r = 1; r <= kFar; ++r)
    for (const auto& [x, y] : {std::pair{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}})
      v.push_back(_2dVector(x * r * s, y * r * s));
}

}  // namespace placement
