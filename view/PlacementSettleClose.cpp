// The last settling of a section's labels: a single label still beyond the
// reach a reader looks in (every place about where it was drawn and where
// it stands refused, no label giving way) looks at every place within that
// reach on a fine grid, nearest its bar first.  Its leader may then start
// at another point of the line its bar lies along: the way from the point
// it was drawn from runs over the texts about the bar, from a point a
// little along the bar it runs clear.  On a crowded section (one drawn
// small against labels of their paper size) no place within that reach
// stands clear of the concrete's outlines: there the label may stand over
// an outline line, as long as its leader runs over no text, crosses no
// leader and runs by its own bubble nowhere.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace placement {

namespace {
// The step (paper mm) of the places tried, and how many stretches each
// piece of the bar is cut into for the points a leader may start at.
constexpr double kCloseStep = 0.5;
constexpr int kStartStretches = 40;
// The side, in places, of the blocks of places looked over first.
constexpr int kBlock = 4;

}  // namespace

namespace {
// Whether a leg of the label starts on the bar drawn as `segs`.
bool LedFrom(const Movable& mv, const std::vector<Seg>& segs, double tol) {
  return std::any_of(mv.legs.begin(), mv.legs.end(), [&](const Leg& leg) {
    const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
    return std::any_of(segs.begin(), segs.end(), [&](const Seg& s) { return PointSegDistance(fixed, s.a, s.b) <= tol; });
  });
}
}  // namespace

std::vector<std::vector<Seg>> BarsLedFrom(const Drawing& d, const Movable& mv) {
  std::vector<std::vector<Seg>> bars;
  std::vector<Seg> segs;
  for (const Entry& en : d.entries) {
    const auto p = As<_2dPolyline>(en.shape);
    if (!p || en.kind != kKindReinLine) continue;
    segs.clear();
    PolylineSegs(*p, segs);
    if (LedFrom(mv, segs, d.tol)) bars.push_back(segs);
  }
  return bars;
}

std::vector<DrawnBar> DrawnBars(const Drawing& d) {
  std::vector<DrawnBar> drawn;
  for (const Entry& en : d.entries) {
    const auto p = As<_2dPolyline>(en.shape);
    if (!p || en.kind != kKindReinLine) continue;
    DrawnBar bar;
    PolylineSegs(*p, bar.segs);
    if (bar.segs.empty()) {
      drawn.push_back(std::move(bar));
      continue;
    }
    bar.bounds = BoundsOf(bar.segs);
    drawn.push_back(std::move(bar));
  }
  return drawn;
}

std::vector<std::vector<Seg>> BarsLedFrom(const std::vector<DrawnBar>& drawn, const Movable& mv, double tol) {
  std::vector<std::vector<Seg>> bars;
  for (const DrawnBar& bar : drawn) {
    if (bar.segs.empty()) continue;
    // A leg starting off the bar's bounds starts off the bar.
    const Box near = bar.bounds.Grown(tol);
    const bool nearBy = std::any_of(mv.legs.begin(), mv.legs.end(), [&](const Leg& leg) {
      const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
      return fixed.x >= near.x0 && fixed.x <= near.x1 && fixed.y >= near.y0 && fixed.y <= near.y1;
    });
    if (nearBy && LedFrom(mv, bar.segs, tol)) bars.push_back(bar.segs);
  }
  return bars;
}

namespace {
// How far the label at the place stands from the farthest of the bars:
// within the reach of each, it is within the reach of its own.
double ReachFromEach(const Movable& mv, const std::vector<std::vector<Seg>>& bars, const Try& t, double within) {
  double most = 0.0;
  for (const std::vector<Seg>& bar : bars) {
    most = std::max(most, ReachFrom(mv, bar, t, within));
    if (most > within) break;
  }
  return most;
}

// How far the label at the place stands from the nearest of the bars: a
// reader who finds it within the reach of one of them takes it for that
// bar's.
double ReachFromAny(const Movable& mv, const std::vector<std::vector<Seg>>& bars, const Try& t, double within) {
  double least = 1e300;
  for (const std::vector<Seg>& bar : bars) {
    least = std::min(least, ReachFrom(mv, bar, t, within));
    if (least <= within) break;
  }
  return least;
}

// Whether a point lies on every one of the bars.
bool OnEach(const _2dPoint& p, const std::vector<std::vector<Seg>>& bars, double tol) {
  return std::all_of(bars.begin(), bars.end(), [&](const std::vector<Seg>& bar) {
    return std::any_of(bar.begin(), bar.end(), [&](const Seg& s) { return PointSegDistance(p, s.a, s.b) <= tol; });
  });
}

// Whether a text or bubble stands on the tick a dimension line ends in,
// drawn past the line's end and across its extension line.
bool OnTick(const Drawing& d, CellGrid& grid, const std::vector<Item>& boxes) {
  double tick = 0.0;
  for (const Movable& mv : d.movables)
    if (mv.dim) tick = std::max(tick, std::abs(mv.dim->GetArrowSize()));
  if (tick <= 0.0) return false;
  for (const Item& b : boxes) {
    const Box reach = b.box.Grown(tick);
    const auto in = [&](const _2dPoint& p) { return p.x >= reach.x0 && p.x <= reach.x1 && p.y >= reach.y0 && p.y <= reach.y1; };
    if (grid.Any(reach, [&](const Item& it) {
          if (!it.line || !it.barrier || it.group < 0 || !d.movables[static_cast<std::size_t>(it.group)].dim) return false;
          return in(it.seg.a) || in(it.seg.b);
        }))
      return true;
  }
  return false;
}

// The first filed item a text or bubble meets, or a label line runs over
// or across (AllClear's tests, without legs), or -1 where none does.
int FirstMet(CellGrid& grid, const std::vector<Item>& boxes, const std::vector<Seg>& lines, double tol) {
  int met = -1;
  for (const Item& b : boxes)
    if (grid.AnyNear(b.box.Grown(kClearanceShare * b.height), tol, [&](const Item& it) {
          if (!MeetsPlaced(it, b, tol)) return false;
          met = grid.IdOf(it);
          return true;
        }))
      return met;
  for (const Seg& s : lines)
    if (grid.AnyAlongNear(s, tol, [&](const Item& it) {
          if (!(it.line ? it.barrier && SegsCross(s, it.seg, tol) : it.text && SegMeetsBox(s, it.box, tol))) return false;
          met = grid.IdOf(it);
          return true;
        }))
      return met;
  return -1;
}

// The concrete's outline lines of the drawing.
CellGrid OutlineGrid(const Drawing& d) {
  CellGrid outlines(d.cell, d.origin);
  std::vector<Seg> segs;
  for (const Entry& en : d.entries) {
    if (en.kind != kKindBoardOutline) continue;
    segs.clear();
    if (const auto p = As<_2dPolyline>(en.shape)) PolylineSegs(*p, segs);
    else if (const auto l = As<_2dLine>(en.shape)) segs.push_back(SegOf(*l));
    for (const Seg& s : segs) outlines.Add(LineItem(s));
  }
  return outlines;
}

// Whether a leader from `start`, on a bar in the concrete, to `end` leaves
// the concrete by another face than the bar's own: the first outline line
// it crosses stands more than twice as far from its start as the nearest
// outline line does, the leader running across the wall or slab to the
// far face's side, where a reader takes the label for a bar of that face.
bool LeadsAcrossMember(CellGrid& outlines, const _2dPoint& start, const _2dPoint& end, double tol) {
  const Seg leg{start, end, 0.0};
  double first = 2.0, across = 0.0;  // the first crossing along the leg, and its line's distance from the start
  outlines.AnyAlong(leg, [&](const Item& it) {
    double t = 0.0;
    if (!SegsCross(leg, it.seg, tol) || !CrossingAlong(leg, it.seg, t)) return false;
    if (t < first) {
      first = t;
      across = PointSegDistance(start, it.seg.a, it.seg.b);
    }
    return false;
  });
  if (first > 1.0) return false;
  double nearest = across;
  const Box near{start.x - across, start.y - across, start.x + across, start.y + across};
  outlines.Any(near, [&](const Item& it) {
    nearest = std::min(nearest, PointSegDistance(start, it.seg.a, it.seg.b));
    return false;
  });
  return across > 2.0 * nearest + tol;
}

// Whether the label's leader comes to its label line over a corner of its
// own text (hung on the side the leader comes from): stopped short of the
// line by a quarter of a text height, it still meets the text.
bool LegOverOwnCorner(const Movable& mv, const LabelShape& there) {
  for (std::size_t i = 0; i < there.legs.size() && i < mv.legs.size(); ++i) {
    const Seg& leg = there.legs[i];
    const _2dPoint start = mv.legs[i].endMoves ? leg.a : leg.b;
    const _2dPoint end = mv.legs[i].endMoves ? leg.b : leg.a;
    const _2dVector along = end - start;
    const double length = along.GetLength();
    for (const Item& b : there.boxes) {
      const double cut = 0.25 * b.height;
      if (b.round || length <= cut) continue;
      if (SegMeetsBox(Seg{start, end - along * (cut / length), 0.0}, b.box, 0.0)) return true;
    }
  }
  return false;
}
}  // namespace

bool Pass::FarSectionLabel(std::size_t m, CellGrid& barGrid, CloseLook& look, bool manyLegs) {
  const double readerReach = kSectionReaderReach * d.unit;
  const Movable& mv = d.movables[m];
  if (mv.led || (manyLegs ? mv.legs.empty() : mv.legs.size() != 1) || !SingleSectionLabel(mv, clearOf[m]))
    return false;
  look.pieces = PiecesLedFrom(barGrid, mv, d.tol);
  if (look.pieces.empty() || ReachFrom(mv, look.pieces, takenOf[m], readerReach) <= readerReach + d.tol) return false;
  // Near any piece of a bar its leader starts on, a reader may take it
  // for that bar's: left where it stands.
  look.bars = BarsLedFrom(d, mv);
  return !look.bars.empty() && std::none_of(look.bars.begin(), look.bars.end(), [&](const std::vector<Seg>& bar) {
    return ReachFrom(mv, bar, takenOf[m], readerReach) <= readerReach + d.tol;
  });
}

bool Pass::MayMakeRoom(std::size_t m, CellGrid& barGrid, CloseLook& look) {
  const Movable& mv = d.movables[m];
  if (mv.led || mv.legs.empty() || !SingleSectionLabel(mv, clearOf[m])) return false;
  look.pieces = PiecesLedFrom(barGrid, mv, d.tol);
  look.bars = BarsLedFrom(d, mv);
  return !look.pieces.empty() && !look.bars.empty();
}

double Pass::BarsReach(std::size_t m, const CloseLook& look, const Try& t, double within) const {
  return ReachFromEach(d.movables[m], look.bars, t, within);
}

void Pass::LookFromStanding(std::size_t m, CloseLook& look) {
  const LabelShape standing = LabelShapeAt(d.movables[m], takenOf[m]);
  look.longest = LongestLeg(standing) + kLongerLeg * d.unit;
  look.figureClearance = FigureClearance(d);
  // What its leaders cross where it stands: a nearer place crosses no
  // more dimension lines.  A label standing on a text, or led over one,
  // is told no further than that text, the lines its leaders cross past
  // it uncounted.  At the last look every line its legs cross counts, or
  // a label led across a wall over the far face's labels would find no
  // place by its own face, where its leader must cross that face's range
  // line; and at the last look a label keeps to its own face's side.
  const Verdict stood = Check(grid, standing.boxes, standing.lines, standing.legs, d.tol, LegsWanted::kAlways);
  look.crossed = stood.crossings;
  if (lastLook && (stood.blind || !stood.hard))
    look.crossed = std::max(look.crossed, LegCrossings(grid, standing.legs, d.tol, std::numeric_limits<int>::max()));
  look.ownSide = lastLook;
}

void Pass::LookClosely(std::size_t m, double within, CloseLook& look, bool byOneBar, double slide,
                       const _2dVector* nearestTo, bool onlyFree, bool freeOverOutlines, KeptLook* kept) {
  const double step = kCloseStep * d.unit;
  const Movable& mv = d.movables[m];
  LookFromStanding(m, look);
  // Every place within the reach of a bar, on a fine grid over the bounds
  // of the stretches of bar its leader starts on.
  const Box zone = BoundsOf(look.pieces);
  const Box drawn = BoundsOf(mv.boxes);
  const int columns = static_cast<int>(std::floor((zone.x1 - zone.x0 + drawn.x1 - drawn.x0 + 2.0 * within) / step));
  const int rows = static_cast<int>(std::floor((zone.y1 - zone.y0 + drawn.y1 - drawn.y0 + 2.0 * within) / step));
  const _2dVector corner(zone.x0 - within - drawn.x1, zone.y0 - within - drawn.y1);
  // The columns and rows looked at: all, or those its leader reaches
  // (no longer than the longest it may take) from a start within `slide`
  // of where it starts now.
  int i0 = 0, i1 = columns, j0 = 0, j1 = rows;
  if (slide >= 0.0) {
    const _2dVector from = PlaceLedFrom(mv, takenOf[m].start);
    const double reach = look.longest + slide + 2.0 * d.tol;
    i0 = std::max(i0, static_cast<int>(std::ceil((from.x - reach - corner.x) / step)));
    i1 = std::min(i1, static_cast<int>(std::floor((from.x + reach - corner.x) / step)));
    j0 = std::max(j0, static_cast<int>(std::ceil((from.y - reach - corner.y) / step)));
    j1 = std::min(j1, static_cast<int>(std::floor((from.y + reach - corner.y) / step)));
  }
  // The reach changes no faster than the place moves: a block of places
  // whose middle stands beyond the reach of every bar by more than half
  // the block's diagonal holds none within it, and is passed over whole.
  const int blockColumns = columns / kBlock + 1, blockRows = rows / kBlock + 1;
  const double half = 0.5 * (kBlock - 1) * step * std::sqrt(2.0) + d.tol;
  std::vector<bool> near(static_cast<std::size_t>(blockColumns) * blockRows, false);
  for (int bi = i0 / kBlock; bi <= i1 / kBlock && bi < blockColumns; ++bi)
    for (int bj = j0 / kBlock; bj <= j1 / kBlock && bj < blockRows; ++bj) {
      const _2dVector middle = corner + _2dVector((bi * kBlock + 0.5 * (kBlock - 1)) * step,
                                                  (bj * kBlock + 0.5 * (kBlock - 1)) * step);
      near[static_cast<std::size_t>(bi) * blockRows + bj] =
          (byOneBar ? ReachFromAny(mv, look.bars, Try(middle), within + half)
                    : ReachFromEach(mv, look.bars, Try(middle), within + half)) <= within + half;
    }
  // The places within the reach of each bar first, nearest first; then,
  // where asked, those within the reach of one of them only, nearest that
  // one first (the settling step asks, not the room made for a label): a
  // label led to bars lapped along one line, or to both ends of a bar cut
  // off by an opening, standing by one of them is still read as its own.
  look.order.clear();
  std::vector<std::pair<double, _2dVector>> byOne;
  std::vector<char>* underFixed = nullptr;
  if (kept && onlyFree && !freeOverOutlines) {
    const std::size_t places = (static_cast<std::size_t>(columns) + 1) * (static_cast<std::size_t>(rows) + 1);
    if (!Keeps(*kept, m, look, within) || kept->underFixed.size() != places) kept->underFixed.assign(places, 0);
    underFixed = &kept->underFixed;
  }
  for (int i = i0; i <= i1; ++i)
    for (int j = j0; j <= j1; ++j) {
      if (!near[static_cast<std::size_t>(i / kBlock) * blockRows + j / kBlock]) continue;
      const _2dVector v = corner + _2dVector(i * step, j * step);
      // Where asked, a place whose text, bubble or label lines lie on
      // something is passed over before its reach is measured: in a
      // crowded drawing nearly every place is.
      // A place found under a fixed item is so at every look.
      if (underFixed) {
        char& fixed = (*underFixed)[static_cast<std::size_t>(i) * (rows + 1) + j];
        if (fixed) continue;
        int met = -1;
        if (!StandsCloseAt(m, v, false, &met)) {
          fixed = met >= 0 && grid.Items()[static_cast<std::size_t>(met)].group < 0;
          continue;
        }
      } else if (onlyFree && !StandsCloseAt(m, v, freeOverOutlines)) continue;
      const double r = ReachFromEach(mv, look.bars, Try(v), within);
      if (r <= within) {
        look.order.emplace_back(r, v);
        continue;
      }
      const double one = byOneBar && look.bars.size() > 1 ? ReachFromAny(mv, look.bars, Try(v), within) : r;
      if (one <= within) byOne.emplace_back(one, v);
    }
  if (nearestTo) {
    // Nearest the place first; of places as near, in the order above: those
    // within the reach of each bar, then of one, each nearest its bars
    // first, then as the grid was scanned.
    using Key = std::tuple<double, bool, double, std::size_t>;
    std::vector<Key> keys;
    keys.reserve(look.order.size() + byOne.size());
    for (const auto* set : {&look.order, &byOne})
      for (std::size_t k = 0; k < set->size(); ++k) {
        const auto& [r, v] = (*set)[k];
        keys.emplace_back((v - *nearestTo).GetLength(), set == &byOne, r, k);
      }
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<double, _2dVector>> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys) sorted.push_back((std::get<1>(key) ? byOne : look.order)[std::get<3>(key)]);
    look.order.swap(sorted);
  } else {
    const auto nearer = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(look.order.begin(), look.order.end(), nearer);
    std::stable_sort(byOne.begin(), byOne.end(), nearer);
    look.order.insert(look.order.end(), byOne.begin(), byOne.end());
  }
  look.fixedTaken.assign(look.order.size(), 0);
  look.takers.assign(look.order.size(), -1);
  // The points a single leader may start at: every stretch's end along a
  // piece that lies on each of its bars (not a piece's end, where the line
  // may end at a break line with the others' ends).
  look.starts = LeaderStarts(mv, look.pieces, look.bars, d.tol);
}

std::vector<_2dPoint> LeaderStarts(const Movable& mv, const std::vector<Seg>& pieces,
                                   const std::vector<std::vector<Seg>>& bars, double tol) {
  std::vector<_2dPoint> starts;
  for (const Seg& piece : pieces)
    for (int k = 1; k < kStartStretches && mv.legs.size() == 1; ++k) {
      const _2dPoint p = piece.a + (piece.b - piece.a) * (static_cast<double>(k) / kStartStretches);
      if (OnEach(p, bars, tol)) starts.push_back(p);
    }
  return starts;
}

bool Pass::StandsCloseAt(std::size_t m, const _2dVector& v, bool overOutlines, int* taker) {
  // Its texts, bubble and label lines on nothing, across no line (over an
  // outline only where `overOutlines`).
  LabelShape& at = standShape;
  LabelShapeAt(d.movables[m], Try(v), at);
  // Off the outlines, whatever its texts or lines meet spoils the place
  // (as AllClear finds it): told at the first thing met, most places tried
  // being refused.
  if (!overOutlines) {
    const int met = FirstMet(grid, at.boxes, at.lines, d.tol);
    if (taker) *taker = met;
    return met < 0 && !OnTick(d, grid, at.boxes);
  }
  const Verdict placed = Check(grid, at.boxes, at.lines, {}, d.tol, LegsWanted::kNever);
  return placed.hard && placed.crossings == 0 && !OnTick(d, grid, at.boxes);
}

bool Pass::LedCloseAt(std::size_t m, const CloseLook& look, const _2dVector& v, Try& t, LabelShape& there,
                      bool overOutlines) {
  const Movable& mv = d.movables[m];
  // Its leader from the point of the bars' line that leaves it shortest
  // (not a piece's end, where the line may end at a break line with the
  // others' ends): over no text, across no leader.  The legs of a label led
  // to several bars start where they were drawn.
  const Leg& leg = mv.legs.front();
  const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
  const _2dPoint drawnEnd = leg.endMoves ? leg.drawn.b : leg.drawn.a;
  std::vector<std::pair<double, _2dVector>>& starts = ledStarts;
  starts.clear();
  const _2dPoint end = drawnEnd + v;
  starts.emplace_back((end - fixed).GetLength(), _2dVector(0.0, 0.0));
  for (const _2dPoint& p : look.starts) starts.emplace_back((end - p).GetLength(), p - fixed);
  std::stable_sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [length, start] : starts) {
    if (length > look.longest + d.tol) break;
    const Try at(v, _2dVector(0.0, 0.0), start);
    LabelShape& shape = ledShape;
    LabelShapeAt(mv, at, shape);
    if (mv.legs.size() > 1 && LongestLeg(shape) > look.longest + d.tol) continue;
    if (LegsOverOwn(shape.legs, shape.boxes) || LegOverOwnCorner(mv, shape) ||
        GrazesFigure(d, grid, look.figureClearance, shape) || (overOutlines && LegsByOwnBubble(shape.legs, shape.boxes, d.unit)))
      continue;
    if (look.ownSide) {
      if (!outlines) outlines = std::make_unique<CellGrid>(OutlineGrid(d));
      bool across = false;
      for (std::size_t i = 0; i < shape.legs.size() && i < mv.legs.size() && !across; ++i) {
        const Seg& l = shape.legs[i];
        across = mv.legs[i].endMoves ? LeadsAcrossMember(*outlines, l.a, l.b, d.tol)
                                     : LeadsAcrossMember(*outlines, l.b, l.a, d.tol);
      }
      if (across) continue;
    }
    // Its leader read over the outlines its texts may stand on.
    const Verdict verdict = Check(grid, shape.boxes, shape.lines, shape.legs, d.tol,
                                  overOutlines ? LegsWanted::kAlways : LegsWanted::kWhereClear);
    if (!(verdict.hard && (verdict.soft || overOutlines) && !verdict.blind && verdict.crossings <= look.crossed))
      continue;
    if (std::any_of(shape.legs.begin(), shape.legs.end(), [&](const Seg& way) {
          return grid.AnyAlong(way, [&](const Item& it) { return it.line && it.leader && SegsCross(way, it.seg, d.tol); });
        }))
      continue;
    t = at;
    std::swap(there, shape);
    return true;
  }
  return false;
}

void Pass::SettleFarSectionLabelsClosely() {
  const double readerReach = kSectionReaderReach * d.unit;
  CellGrid barGrid = BarPieces(d);
  CloseLook look;
  freeLooks.resize(d.movables.size());
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    if (!FarSectionLabel(m, barGrid, look)) continue;
    Unfile(m);
    LookClosely(m, readerReach, look, true, -1.0, nullptr, true, crowdedSection, &freeLooks[m]);
    bool done = false;
    for (const auto& [r, v] : look.order) {
      Try t(v);
      LabelShape there;
      if (!LedCloseAt(m, look, v, t, there, crowdedSection)) continue;
      TakeLabelPlace(m, t, FileLabel(grid, there, static_cast<int>(m)));
      done = true;
      break;
    }
    if (!done) Refile(m);
  }
}

}  // namespace placement
