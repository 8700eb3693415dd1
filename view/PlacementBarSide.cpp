// Labels beside their bars (a slab plan's bubble and text side by side along
// the bar's straight part, without a leader).  Each such label is one
// movable item, bubble and text together, and its places are along its own
// bar: where it stands, slid along the straight part either way within it,
// on the bar's other side, and a few steps out from the bar, the nearest to
// where it stood first.  A reader finds it by its bar wherever it goes.
#include "view/PlacementDrawing.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace placement {

namespace {

// How far out from its bar (in the label's steps of half a text height) a
// label may step: beyond a few text heights it no longer reads as the
// bar's; beyond kNearSteps only where nothing nearer is clear.
constexpr int kOutSteps = 8;
constexpr int kNearSteps = 4;
constexpr double kFarCost = 1e12;
// What a step out from the bar weighs against a step along it.
constexpr double kOutWeight = 4.0;

// The longest straight piece of the drawn bar: the part its label reads
// along (a hook's legs are short).
bool StraightPart(const Entry& bar, Seg& part) {
  const auto p = As<_2dPolyline>(bar.shape);
  if (!p) return false;
  std::vector<Seg> segs;
  PolylineSegs(*p, segs);
  double longest = 0.0;
  for (const Seg& s : segs) {
    const double l = (s.b - s.a).GetLength();
    if (l > longest) {
      longest = l;
      part = s;
    }
  }
  return longest > 0.0;
}

// The places of a label whose boxes span `all`, beside the straight part,
// nearest first; `near` counts those within kNearSteps of the bar.  The
// places are set by the bar, not by where the label stands: its nearer edge
// a unit off the bar and a whole number of steps further, its middle slid
// whole steps along the bar, so that a label placed once finds itself
// among its places again.
std::vector<_2dVector> PlacesBeside(const Box& all, const Seg& part, double step, double unit, std::size_t& near) {
  near = 0;
  std::vector<_2dVector> places;
  const double length = (part.b - part.a).GetLength();
  if (!(step > 0.0) || !(length > 0.0)) return places;
  const _2dVector t = (part.b - part.a) * (1.0 / length), n(-t.y, t.x);
  // The label's extent along the bar and across it.
  double lo = 1e300, hi = -1e300, across0 = 1e300, across1 = -1e300;
  for (const double x : {all.x0, all.x1})
    for (const double y : {all.y0, all.y1}) {
      const _2dVector r = _2dPoint(x, y) - part.a;
      lo = std::min(lo, r.Dot(t));
      hi = std::max(hi, r.Dot(t));
      across0 = std::min(across0, r.Dot(n));
      across1 = std::max(across1, r.Dot(n));
    }
  const bool left = across0 + across1 >= 0.0;
  const _2dVector away = n * (left ? 1.0 : -1.0);
  const double nearEdge = left ? across0 : -across1, farEdge = left ? across1 : -across0;
  const int back = static_cast<int>(std::floor(std::max(0.0, lo) / step + 1e-9));
  const int on = static_cast<int>(std::floor(std::max(0.0, length - hi) / step + 1e-9));
  struct Place {
    double cost;
    _2dVector v;
  };
  std::vector<Place> all_;
  all_.reserve(static_cast<std::size_t>(back + on + 1) * 2 * (kOutSteps + 1));
  for (int k = -back; k <= on; ++k) {
    const _2dVector slide = t * (k * step);
    for (int j = 0; j <= kOutSteps; ++j) {
      const double gap = unit + j * step;
      // Further out only where nothing nearer is clear.
      const double cost = std::abs(k) * step + kOutWeight * j * step + (j > kNearSteps ? kFarCost : 0.0);
      all_.push_back({cost, slide + away * (gap - nearEdge)});
      // The other side of the bar, as far from it: a little after this side.
      all_.push_back({cost + 0.5 * step, slide + away * -(gap + farEdge)});
    }
  }
  std::stable_sort(all_.begin(), all_.end(), [](const Place& a, const Place& b) { return a.cost < b.cost; });
  near = static_cast<std::size_t>(std::count_if(all_.begin(), all_.end(), [](const Place& p) { return p.cost < kFarCost; }));
  places.reserve(all_.size());
  for (const Place& p : all_) places.push_back(p.v);
  return places;
}

}  // namespace

void JoinBarSideLabels(Drawing& d, const std::vector<BarSideLabel>& labels) {
  if (labels.empty()) return;
  std::unordered_map<const Entity*, std::size_t> entryOf;
  for (std::size_t i = 0; i < d.entries.size(); ++i) entryOf[d.entries[i].source.get()] = i;
  std::vector<int> into(d.movables.size(), -1);  // per item: the item it joins
  bool joined = false;
  for (const BarSideLabel& label : labels) {
    const auto bar = entryOf.find(label.bar.get());
    if (bar == entryOf.end()) continue;
    Seg part;
    if (!StraightPart(d.entries[bar->second], part)) continue;
    // The items of its parts: each a label without a leader on its own.
    std::vector<int> items;
    bool plain = true;
    for (const EntityPtr& e : label.parts) {
      const auto it = entryOf.find(e.get());
      if (it == entryOf.end()) continue;
      const int m = d.groupOf[it->second];
      if (m < 0 || into[static_cast<std::size_t>(m)] >= 0) {
        plain = false;
        break;
      }
      const Movable& mv = d.movables[static_cast<std::size_t>(m)];
      if (mv.dim || !mv.legs.empty() || !mv.lines.empty() || mv.bodies.size() != 1) {
        plain = false;
        break;
      }
      if (std::find(items.begin(), items.end(), m) == items.end()) items.push_back(m);
    }
    if (!plain || items.empty()) continue;
    std::sort(items.begin(), items.end());
    Movable& keep = d.movables[static_cast<std::size_t>(items.front())];
    std::string markName, textName;
    for (const int m : items) {
      const Movable& mv = d.movables[static_cast<std::size_t>(m)];
      for (const Item& b : mv.boxes) (b.round ? markName : textName) = mv.name;
      if (m == items.front()) continue;
      keep.bodies.insert(keep.bodies.end(), mv.bodies.begin(), mv.bodies.end());
      keep.boxes.insert(keep.boxes.end(), mv.boxes.begin(), mv.boxes.end());
      keep.step = std::max(keep.step, mv.step);
      keep.first = std::min(keep.first, mv.first);
      into[static_cast<std::size_t>(m)] = items.front();
      joined = true;
    }
    if (!markName.empty() && !textName.empty()) keep.name = markName + " " + textName;
    keep.besidePlaces = PlacesBeside(BoundsOf(keep.boxes), part, keep.step, d.unit, keep.besideNear);
    keep.beside = true;
    keep.besidePart = part;
    keep.besideBar = label.bar;
    keep.led = label.settled || (label.leader && entryOf.count(label.leader.get()) > 0);
    into[static_cast<std::size_t>(items.front())] = items.front();
  }
  if (!joined) return;
  // The items joined into another go; the rest keep their order.
  std::vector<int> renumber(d.movables.size(), -1);
  std::vector<Movable> kept;
  kept.reserve(d.movables.size());
  for (std::size_t m = 0; m < d.movables.size(); ++m)
    if (into[m] < 0 || into[m] == static_cast<int>(m)) {
      renumber[m] = static_cast<int>(kept.size());
      kept.push_back(std::move(d.movables[m]));
    }
  for (std::size_t m = 0; m < d.movables.size(); ++m)
    if (into[m] >= 0 && into[m] != static_cast<int>(m)) renumber[m] = renumber[static_cast<std::size_t>(into[m])];
  d.movables = std::move(kept);
  for (int& g : d.groupOf)
    if (g >= 0) g = renumber[static_cast<std::size_t>(g)];
}

bool CrowdedBesidePlace(CellGrid& grid, const Movable& mv, double tol, _2dVector& place) {
  int least = -1;
  std::vector<Item> boxes;
  Blockers texts;  // the texts a box last lay on, looked at first
  const auto onText = [&](const Item& it, const Item& b) {
    return !it.line && it.text && ShapesMeet(it, b, PairTolerance(it, b, tol));
  };
  const auto weigh = [&](const _2dVector& v) {
    boxes.clear();
    for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, v));
    if (texts.Met(grid, boxes, onText)) return;
    int lines = 0;
    bool onAText = false, beaten = false;
    for (const Item& b : boxes) {
      grid.Any(b.box.Grown(kClearanceShare * b.height), [&](const Item& it) {
        if (!it.line) {
          if (onText(it, b)) {
            onAText = true;
            texts.Note(grid.IdOf(it));
          }
          return onAText;
        }
        // A bar under the text hides more of the drawing than a
        // dimension line does.
        if (it.hard && SegMeetsBox(it.seg, b.box, tol)) lines += it.barrier || it.group >= 0 ? 1 : 2;
        // Over as many lines as the best place found so far, the place is
        // not taken, whatever else lies under it: the search ends there.
        beaten = least >= 0 && lines >= least;
        return beaten;
      });
      if (onAText || beaten) return;
    }
    if (least < 0 || lines < least) {
      least = lines;
      place = v;
    }
  };
  // Near the bar first; further out only where every near place lies on
  // a text.
  weigh(_2dVector(0.0, 0.0));
  const std::size_t near = std::min(mv.besideNear, mv.besidePlaces.size());
  for (std::size_t k = 0; k < near && least != 0; ++k) weigh(mv.besidePlaces[k]);
  for (std::size_t k = near; k < mv.besidePlaces.size() && least < 0; ++k) weigh(mv.besidePlaces[k]);
  return least >= 0;
}

}  // namespace placement
