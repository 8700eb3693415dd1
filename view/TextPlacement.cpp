// The text placement pass (see TextPlacement.h): the movable items placed
// one by one over the occupancy grid, the result rows stacked, and the
// overlaps a reader would see counted.  The grid is in PlacementGrid.h,
// the items and their leaders in PlacementSort.cpp and PlacementLeaders.cpp,
// the places tried in PlacementCandidates.cpp.
#include "view/TextPlacement.h"

#include "view/PlacementDrawing.h"

#include <algorithm>
#include <cmath>

using namespace placement;

namespace {
// How far (paper mm) from its bar a label led to it may stand: first
// within the reach most labels keep, then, where only lines lie near the
// bar, a little further, still read as the bar's.
constexpr double kLedNear = 7.0;
constexpr double kLedFar = 13.0;
// Beyond that only on a plan so crowded that nothing nearer lies on no
// text: never on a text or a figure, however far.
constexpr double kLedLast = 40.0;
// A label left far from its bar may have the labels standing side by side
// on one of its near places give way together: at most kGiveWayMost of
// them, tried for the kGiveWaySets nearest places with a different set of
// labels on them.
constexpr std::size_t kGiveWayMost = 4;
constexpr std::size_t kGiveWaySets = 64;
// A section whose labels cover more than this share of its extent is
// crowded: there a label keeps within kCrowdedReach (paper mm) of where it
// was drawn once a place with no text on it is found, rather than going
// far off for a place whose leader crosses nothing.
constexpr double kCrowdedShare = 0.125;
constexpr double kCrowdedReach = 15.0;
// How many rounds a section's crossing leaders are taken away in, at most.
constexpr int kLeadOffRounds = 8;

// The share of the drawing's extent its labels' texts and bubbles cover.
double LabelShare(const Drawing& d) {
  Box all{1e300, 1e300, -1e300, -1e300};
  for (const Entry& en : d.entries) {
    all.x0 = std::min(all.x0, en.box.x0);
    all.y0 = std::min(all.y0, en.box.y0);
    all.x1 = std::max(all.x1, en.box.x1);
    all.y1 = std::max(all.y1, en.box.y1);
  }
  const double extent = (all.x1 - all.x0) * (all.y1 - all.y0);
  if (!(extent > 0.0)) return 0.0;
  double covered = 0.0;
  for (const Movable& mv : d.movables)
    if (!mv.dim)
      for (const Item& b : mv.boxes) covered += (b.box.x1 - b.box.x0) * (b.box.y1 - b.box.y0);
  return covered / extent;
}

// How far a dimension's figure may slide either way from the middle of its
// line: a figure on its line stays between the line's ends, a step inside;
// a figure lifted clear of a short line may stand beside it, past the end
// by its width (a chain of short dimensions: a figure clear of its
// neighbour's).
double FigureRoom(const DimensionShape& s, double step) {
  return s.lifted ? 0.5 * s.length + s.width : 0.5 * (s.length - s.width) - step;
}

// Whether the labels of a list (a levelled pair) carry one mark.
bool OfOneMark(const EntityList& list) {
  int mark = -1;
  for (const EntityPtr& e : list)
    if (const auto bubble = boost::dynamic_pointer_cast<Ordinal>(e)) {
      if (mark >= 0 && bubble->GetNumber() != mark) return false;
      mark = bubble->GetNumber();
    }
  return mark >= 0;
}
}  // namespace

TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, AcadViewBoard& board) {
  return PlaceDrawingTexts(entities, {}, board);
}

TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, const std::vector<EntityList>& together,
                                       AcadViewBoard& board, const std::vector<std::pair<EntityPtr, double>>& runs,
                                       const std::vector<BarSideLabel>& beside, bool levelledLanes,
                                       const std::vector<const Entity*>& laid) {
  TextPlacementOutcome out;
  Drawing d = Sort(entities, board, together, runs);
  if (FitLabels(d, board)) d = Sort(entities, board, together, runs);
  // The labels of each lane slid apart in the order of their bars.  A
  // drawing whose two faces' labels are brought level (the wall plan, a
  // section) keeps them level: its labels are placed one by one as they
  // stand, unless its lanes are asked for (a section, whose labels read
  // better in the order of their bars); one without leaders has no lanes.
  const bool lanes = (together.empty() || levelledLanes) && std::any_of(entities.begin(), entities.end(), [](const auto& e) {
                       return e.second == kKindReinFirstLeader;
                     });
  // A section's faces first stack their labels in lanes.
  bool stacked = false;
  std::vector<const Entity*> stackedLaid, shifted, sent, standing, covered;
  if (lanes && levelledLanes)
    stacked =
        StackSectionLanes(Sort(entities, board, {}, runs), board, &stackedLaid, &shifted, &sent, &standing, &covered);
  std::sort(sent.begin(), sent.end());
  // Without labels brought level, and nothing moved since, the drawing as
  // sorted is the one the lanes read.
  if (lanes && together.empty() && !levelledLanes) stacked = SpreadLanes(d, board) || stacked;
  // In a lane holding a label the face lanes left to the pass (its slots
  // far along its face) only such labels are slid: the labels the lanes
  // laid keep their places, so that a second pass, finding them clear,
  // moves nothing.
  else if (lanes && SpreadLanes(Sort(entities, board, {}, runs), board, !together.empty(), sent)) stacked = true;
  // On a section a levelled pair whose label the face lanes took in hand
  // is placed label by label: moved whole, the pair took both labels far
  // from their bars wherever the place of either was taken (the two faces
  // of a slab, or of a wall with different bars).  A pair of one mark (a
  // wall's two faces with the same bars) still moves as one, its labels
  // mirrored about the wall, unless the lanes moved one of them, or one
  // stands clear where it was drawn and the other does not: the one
  // standing clear stays there (moved whole, the pair took it far off).
  std::vector<EntityList> joined;
  if (levelledLanes) {
    std::sort(stackedLaid.begin(), stackedLaid.end());
    std::sort(shifted.begin(), shifted.end());
    std::sort(standing.begin(), standing.end());
    std::sort(covered.begin(), covered.end());
    const auto in = [](const std::vector<const Entity*>& set) {
      return [&set](const EntityPtr& e) { return std::binary_search(set.begin(), set.end(), e.get()); };
    };
    for (const EntityList& list : together) {
      const bool oneMark = OfOneMark(list);
      const auto& split = oneMark ? shifted : stackedLaid;
      const bool partlyClear = oneMark && std::any_of(list.begin(), list.end(), in(standing)) &&
                               std::any_of(list.begin(), list.end(), in(covered));
      if (!partlyClear && std::none_of(list.begin(), list.end(), in(split))) joined.push_back(list);
    }
  }
  if (levelledLanes) d = Sort(entities, board, joined, runs);
  else if (stacked) d = Sort(entities, board, together, runs);
  const bool crowdedSection = levelledLanes && LabelShare(d) > kCrowdedShare;
  JoinBarSideLabels(d, beside);
  CellGrid grid(d.cell);
  FileFixed(d, grid);
  out.movable = static_cast<int>(d.movables.size());
  // Every dimension line stands from the start, so that no figure placed
  // before it settles on it; a dimension moved files its lines anew.
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (!mv.dim) continue;
    const DimensionShape s = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
    if (!s.valid) continue;
    for (const Seg* seg : s.DrawnLines()) {
      Item item = LineItem(*seg, static_cast<int>(m));
      item.barrier = seg == &s.line;
      mv.filed.push_back(grid.Add(item));
    }
  }
  // Places a dimension's figure: its line moved out or in, the figure slid
  // along it, the first place clear of everything (or clear but for
  // outlines); files what it takes.
  struct Placed {
    bool valid = false, clear = false, moved = false;
  };
  // Where each dimension's line and figure stand once placed: the line's
  // point and the figure's slide along it.
  std::vector<std::pair<_2dPoint, double>> dimensionAt(d.movables.size());
  // Files a dimension's figure and lines as they stand.
  const auto fileDimension = [&](Movable& mv, int group, const DimensionShape& s) {
    Item text;
    text.box = s.text;
    text.text = true;
    text.height = 2.0 * mv.step;
    text.group = group;
    mv.placed.clear();
    mv.placed.push_back(grid.Add(text));
    for (const Seg* seg : s.DrawnLines()) {
      Item item = LineItem(*seg, group);
      item.barrier = seg == &s.line;
      mv.placed.push_back(grid.Add(item));
    }
  };
  const auto placeDimension = [&](Movable& mv, int group) {
    Placed result;
    const _2dPoint line = mv.dimShape->GetLinePoint();
    const DimensionShape here = ShapeOf(*mv.dimShape, line, board);
    if (!here.valid) return result;
    result.valid = true;
    std::vector<_2dVector> offsets{_2dVector(0.0, 0.0)};
    // A range figure may have to pass the end of a bar it stands on.
    const int steps = mv.rank == 1 ? 48 : 16;
    for (int k = 1; k <= steps; ++k) {
      offsets.push_back(here.normal * (k * mv.step));
      if (mv.bothWays) offsets.push_back(here.normal * (-k * mv.step));
    }
    // At each place of the line, the figure at the middle first, then slid
    // along the line either way (a bar crossing the middle), never past
    // the line's ends.
    const double drawnShift = mv.dimShape->GetTextShift();
    std::vector<double> shifts{drawnShift};
    const double room = FigureRoom(here, mv.step);
    for (int j = 1; j * mv.step <= room; ++j)
      for (const double sign : {1.0, -1.0}) shifts.push_back(sign * j * mv.step);
    bool found = false, foundHard = false;
    _2dVector chosen(0.0, 0.0), firstHard;
    double chosenShift = drawnShift, firstHardShift = drawnShift;
    const FigureText figure = MeasureFigure(*mv.dimShape, board);
    for (const _2dVector& v : offsets) {
      for (const double shift : shifts) {
        const DimensionShape s = ShapeOf(*mv.dimShape, line + v, figure, shift);
        Item figure;
        figure.box = s.text;
        figure.text = true;
        figure.height = 2.0 * mv.step;
        for (const int id : mv.filed) grid.Kill(id);
        const Verdict verdict = Check(grid, {figure}, {s.line, s.first, s.second}, {}, d.tol);
        const bool drawn = v.GetLength() == 0.0 && shift == drawnShift;
        if (verdict.hard && (verdict.soft || drawn)) {
          chosen = v;
          chosenShift = shift;
          found = true;
          break;
        }
        if (verdict.hard && !foundHard) {
          foundHard = true;
          firstHard = v;
          firstHardShift = shift;
        }
      }
      if (found) break;
    }
    if (!found && foundHard) {
      chosen = firstHard;
      chosenShift = firstHardShift;
      found = true;
    }
    result.clear = found;
    Apply(mv, chosen, board);
    result.moved = chosen.GetLength() > 0.0;
    if (chosenShift != drawnShift) {
      mv.dim->SetTextShift(chosenShift);
      board.UpdateEntity(mv.dim);
      result.moved = true;
    }
    dimensionAt[static_cast<std::size_t>(group)] = {line + chosen, chosenShift};
    fileDimension(mv, group, ShapeOf(*mv.dimShape, line + chosen, board, chosenShift));
    return result;
  };
  // Where labels stand in lanes, each label's own place is held for it from
  // the turn of the first label until its own: a label placed before it
  // keeps its leader off it and its text beside it, so that the label finds
  // its place clear when it comes.
  std::vector<std::vector<int>> held(d.movables.size());
  bool holding = !lanes;
  const auto hold = [&]() {
    holding = true;
    for (std::size_t m = 0; m < d.movables.size(); ++m) {
      const Movable& mv = d.movables[m];
      if (mv.dim || mv.rank != 2) continue;
      for (const Item& b : mv.boxes) {
        Item item = b;
        item.hard = false;
        item.group = static_cast<int>(m);
        held[m].push_back(grid.Add(item));
      }
    }
  };
  // The order the items are placed in: as sorted, the labels laid in
  // lanes before the other labels.
  std::vector<std::size_t> order(d.movables.size());
  for (std::size_t m = 0; m < order.size(); ++m) order[m] = m;
  if (!laid.empty()) {
    const auto isLaid = [&](std::size_t m) {
      const Movable& mv = d.movables[m];
      return !mv.dim && std::any_of(mv.bodies.begin(), mv.bodies.end(), [&](const EntityPtr& e) {
        return std::binary_search(laid.begin(), laid.end(), e.get());
      });
    };
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const int ra = isLaid(a) ? 0 : (d.movables[a].dim ? 1 : 2), rb = isLaid(b) ? 0 : (d.movables[b].dim ? 1 : 2);
      return ra < rb;
    });
    // A laid label stays where the lanes put it: its leaders cross no
    // other laid label's, which a place taken now could not keep.
    for (std::size_t m = 0; m < d.movables.size(); ++m)
      if (isLaid(m)) d.movables[m].led = true;
  }
  // Per item: whether it moved off its first place, and whether it stands
  // clear (a range figure that gave way is placed twice).
  std::vector<bool> movedOf(d.movables.size(), false), clearOf(d.movables.size(), true);
  // Per label: what it filed in the grid where it was placed, and its place.
  std::vector<std::vector<int>> filedOf(d.movables.size());
  std::vector<Try> takenOf(d.movables.size(), Try(_2dVector(0.0, 0.0)));
  // Per label beside its bar led to it from a place off it: its leader as
  // filed, or -1.
  std::vector<int> ledOf(d.movables.size(), -1);
  std::vector<Try> places;  // the places a label tries
  for (const std::size_t m : order) {
    Movable& mv = d.movables[m];
    const int group = static_cast<int>(m);
    _2dVector chosen(0.0, 0.0);
    bool clear = false;
    bool moved = false;  // a dimension's line moved or its figure slid along it
    if (mv.dim) {
      const Placed placed = placeDimension(mv, group);
      if (!placed.valid) continue;
      clear = placed.clear;
      moved = placed.moved;
      if (!clear && mv.rank == 1) {
        // A range figure whose every place an earlier range figure's line
        // crosses: those figures give way (taken up again, and placed anew
        // after it), so that the figure with less room takes its place
        // first.
        std::vector<int> blocking;
        const DimensionShape here = ShapeOf(*mv.dimShape, mv.dimShape->GetLinePoint(), board);
        grid.Any(here.text, [&](const Item& it) {
          if (it.line && it.barrier && it.group >= 0 && it.group < group &&
              d.movables[static_cast<std::size_t>(it.group)].rank == 1 && SegMeetsBox(it.seg, here.text, d.tol) &&
              std::find(blocking.begin(), blocking.end(), it.group) == blocking.end())
            blocking.push_back(it.group);
          return false;
        });
        std::sort(blocking.begin(), blocking.end());
        if (!blocking.empty()) {
          for (const int b : blocking)
            for (const int id : d.movables[static_cast<std::size_t>(b)].placed) grid.Kill(id);
          for (const int id : mv.placed) grid.Kill(id);
          const Placed again = placeDimension(mv, group);
          clear = again.clear;
          moved = moved || again.moved;
          for (const int b : blocking) {
            Movable& other = d.movables[static_cast<std::size_t>(b)];
            for (const int id : other.placed) grid.Kill(id);
            const Placed anew = placeDimension(other, b);
            clearOf[static_cast<std::size_t>(b)] = anew.clear;
            movedOf[static_cast<std::size_t>(b)] = movedOf[static_cast<std::size_t>(b)] || anew.moved;
          }
        }
      }
    } else {
      if (!holding) hold();
      for (const int id : held[m]) grid.Kill(id);
      held[m].clear();
      bool foundHard = false, foundNear = false;
      Try firstHard(_2dVector(0.0, 0.0)), best(_2dVector(0.0, 0.0)), taken(_2dVector(0.0, 0.0));
      int bestCost = 0;        // of the best place clear but for its leaders: what they cross
      double bestLength = 0.0;  // and how long they are
      double reach2 = 0.0;  // the square of how far a place may be once one clear but for its leaders is found
      int beyondNear = 0;   // places tried since
      const std::size_t carriers = mv.lines.size() - mv.legs.size();
      std::vector<Item> boxes;
      std::vector<Seg> lines, legs;
      Blockers blockers;  // nothing is filed until the label's place is chosen
      Seg led;  // a label beside its bar led to it from a place off it
      // Where every place is taken by a text or a bar, the same pattern of
      // places at twice the stride, reaching twice as far.
      for (const double stride : {1.0, 2.0}) {
        // A label already led to its bar stays at its leader's end; one
        // that found no clear place by its bar keeps the place it took.
        if (mv.led) {
          clear = true;
          break;
        }
        // A label beside its bar stays by it on a crowded plan: over the
        // fewest lines, on no text.
        _2dVector crowded;
        if (stride > 1.0 && !clear && mv.beside) out.settled.push_back(mv.besideBar);
        if (stride > 1.0 && !clear && !foundHard && mv.beside) {
          // Where no place along its bar is clear: the nearest clear place
          // near the bar, on a short leader; else by the bar over the
          // fewest lines; else a little further off, on no text.
          Seg leader;
          if (LedBesidePlace(grid, mv, d.tol, d.unit, kLedNear * d.unit, true, crowded, leader)) {
            taken = Try(crowded);
            clear = true;
            led = leader;
          } else if (CrowdedBesidePlace(grid, mv, d.tol, crowded)) {
            firstHard = Try(crowded);
            foundHard = true;
          } else if (LedBesidePlace(grid, mv, d.tol, d.unit, kLedFar * d.unit, false, crowded, leader) ||
                     LedBesidePlace(grid, mv, d.tol, d.unit, kLedLast * d.unit, false, crowded, leader)) {
            taken = Try(crowded);
            clear = true;
            led = leader;
          }
        }
        if (stride > 1.0 && (clear || foundHard)) break;
        Offsets(mv, stride, places);
        for (const Try& t : places) {
          const _2dVector& v = t.v;
          // A place whose leaders cross nothing is worth a few text heights
          // more than the nearest place clear but for its leaders, no more;
          // while every such place has a leader over a text or across the
          // title, the search goes on.
          const double length2 = v.x * v.x + v.y * v.y;
          if (crowdedSection && foundHard && length2 > kCrowdedReach * kCrowdedReach * d.unit * d.unit) continue;
          if (foundNear && bestCost < kBlindCost) {
            if (length2 > reach2) continue;
            if (++beyondNear > kLeaderTries) break;
          } else if (foundNear && ++beyondNear > kBlindTries) {
            break;
          }
          boxes.clear();
          for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, v));
          // On a text or bar a box of the places before lay on: not clear,
          // told before the label line and legs are made.
          if (OnBlocker(grid, boxes, d.tol, blockers)) continue;
          // The legs may cross bars and outlines as they must.
          lines.clear();
          legs.clear();
          for (std::size_t i = 0; i < carriers; ++i) {
            Seg l = mv.lines[i];
            l.a = l.a + v;
            l.b = l.b + v;
            lines.push_back(l);
          }
          for (const Leg& leg : mv.legs) legs.push_back(LegAfter(leg, t));
          const LegsWanted wanted = length2 == 0.0 ? LegsWanted::kNever : LegsWanted::kWhereClear;
          const Verdict verdict = Check(grid, boxes, lines, legs, d.tol, wanted, &blockers, true);
          if (verdict.hard && (length2 == 0.0 || (verdict.soft && verdict.crossings == 0 && !verdict.blind))) {
            taken = t;
            clear = true;
            break;
          }
          if (verdict.hard && verdict.soft) {
            // Fewest crossings, then the shortest leaders.
            const int cost = verdict.crossings + (verdict.blind ? kBlindCost : 0);
            double length = 0.0;
            for (const Seg& l : legs) length += (l.b - l.a).GetLength();
            if (!foundNear || cost < bestCost || (cost == bestCost && length < bestLength - d.tol)) {
              best = t;
              bestCost = cost;
              bestLength = length;
            }
            if (!foundNear) {
              foundNear = true;
              const double reach = std::sqrt(length2) + kLeaderReach * mv.step;
              reach2 = reach * reach;
            }
          }
          if (verdict.hard && !foundHard) {
            foundHard = true;
            firstHard = t;
          }
        }
      }
      // Else the best place clear but for its leaders; else the first
      // place no text lies on.
      if (!clear && foundHard) {
        taken = foundNear ? best : firstHard;
        clear = true;
      }
      chosen = taken.v;
      Apply(mv, taken, board);
      takenOf[m] = taken;
      for (const Item& b : mv.boxes) {
        Item item = MovedItem(b, chosen);
        item.group = group;
        filedOf[m].push_back(grid.Add(item));
      }
      for (std::size_t i = 0; i < mv.lines.size(); ++i) {
        Item item;
        item.line = true;
        item.seg = mv.lines[i];
        if (i < carriers) {
          item.seg.a = item.seg.a + chosen;
          item.seg.b = item.seg.b + chosen;
        } else {
          item.seg = LegAfter(mv.legs[i - carriers], taken);
        }
        item.box = item.seg.Bounds();
        item.hard = false;
        item.leader = true;
        item.group = group;
        filedOf[m].push_back(grid.Add(item));
      }
      if ((led.b - led.a).GetLength() > 0.0) {
        Item item = LineItem(led, group);
        item.hard = false;
        item.leader = true;
        ledOf[m] = grid.Add(item);
        out.leaders.push_back({mv.besideBar, led.a, led.b});
      }
    }
    movedOf[m] = movedOf[m] || chosen.GetLength() > 0.0 || moved;
    clearOf[m] = clear;
  }
  // A label beside its bar that stands further from it than its near
  // places (each of them lay on a text in its turn, and so did every clear
  // place near the bar) tries once more when every label stands: the
  // nearest place near the bar on no text, over lines if it must, on a
  // short leader crossing no text, title or leader.  Taken in a second
  // round, such a place takes no label's own place from it.  Where every
  // such place is taken, a label already moved off its own place that
  // stands in the way gives way, where it finds another place near its own
  // bar: both then stand near their bars.
  const auto unfile = [&](std::size_t m) {
    for (const int id : filedOf[m]) grid.Kill(id);
    if (ledOf[m] >= 0) grid.Kill(ledOf[m]);
  };
  const auto refile = [&](std::size_t m) {
    for (const int id : filedOf[m]) grid.Revive(id);
    if (ledOf[m] >= 0) grid.Revive(ledOf[m]);
  };
  // Files the label at `place` (its leader `leader` where it has one).
  const auto fileAt = [&](std::size_t m, const _2dVector& place, const Seg& leader) {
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
  };
  // Moves the label to `place`, its items filed as `ids` (fileAt).
  const auto moveTo = [&](std::size_t m, const _2dVector& place, const Seg& leader, std::vector<int> ids) {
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
  };
  const double nearReach = kLedNear * d.unit;
  // Per item: whether it is a dimension, and whether a chain or overall
  // dimension (not a range figure's): lines a bubble moved aside keeps off.
  std::vector<bool> offEveryDimension(d.movables.size(), false), offOutlineDimensions(d.movables.size(), false);
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    offEveryDimension[m] = static_cast<bool>(d.movables[m].dim);
    offOutlineDimensions[m] = offEveryDimension[m] && d.movables[m].rank != 1;
  }
  // Places the label (taken up) within `reach` of its bar: on a clear place;
  // else where one label moved before gives way; else where the labels
  // moved before that stand together on one of its places (the labels of
  // neighbouring bars, side by side) give way at once.  Each label giving
  // way finds another place within `asideReach` of its own bar, or none
  // gives way.  A label standing on its own place never gives way.
  const auto settle = [&](std::size_t m, double reach, double asideReach) {
    Movable& mv = d.movables[m];
    _2dVector place;
    Seg leader;
    if (LedBesidePlace(grid, mv, d.tol, d.unit, reach, false, place, leader)) {
      moveTo(m, place, leader, fileAt(m, place, leader));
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
      unfile(o);
      if (LedBesidePlace(grid, mv, d.tol, d.unit, reach, false, place, leader)) {
        const std::vector<int> ids = fileAt(m, place, leader);
        _2dVector aside;
        Seg otherLeader;
        if (LedBesidePlace(grid, other, d.tol, d.unit, asideReach, false, aside, otherLeader)) {
          moveTo(m, place, leader, ids);
          moveTo(o, aside, otherLeader, fileAt(o, aside, otherLeader));
          return true;
        }
        for (const int id : ids) grid.Kill(id);
      }
      refile(o);
    }
    std::vector<bool> mayGiveWay(d.movables.size(), false);
    for (std::size_t o = 0; o < d.movables.size(); ++o) {
      const Movable& other = d.movables[o];
      mayGiveWay[o] = o != m && !other.dim && other.beside && !other.led && takenOf[o].v.GetLength() > 0.0;
    }
    // Places whose bubble no dimension's line runs through first; then a
    // range figure's line may run through it, never a chain's or an overall
    // dimension's.
    for (const KeepOff& offDimensions : {KeepOff{&offEveryDimension, &offEveryDimension},
                                         KeepOff{&offOutlineDimensions, nullptr}}) {
      for (const std::vector<int>& set : BesideBlockers(grid, mv, d.tol, reach, mayGiveWay, kGiveWaySets)) {
        if (set.size() > kGiveWayMost) continue;
        for (const int o : set) unfile(static_cast<std::size_t>(o));
        if (LedBesidePlace(grid, mv, d.tol, d.unit, reach, false, place, leader, offDimensions)) {
          const std::vector<int> ids = fileAt(m, place, leader);
          std::vector<std::pair<_2dVector, Seg>> asides;
          std::vector<std::vector<int>> asideIds;
          for (const int o : set) {
            _2dVector aside;
            Seg otherLeader;
            if (!LedBesidePlace(grid, d.movables[static_cast<std::size_t>(o)], d.tol, d.unit, asideReach, false, aside,
                                otherLeader, offDimensions))
              break;
            asides.push_back({aside, otherLeader});
            asideIds.push_back(fileAt(static_cast<std::size_t>(o), aside, otherLeader));
          }
          if (asides.size() == set.size()) {
            moveTo(m, place, leader, ids);
            for (std::size_t k = 0; k < set.size(); ++k)
              moveTo(static_cast<std::size_t>(set[k]), asides[k].first, asides[k].second, asideIds[k]);
            return true;
          }
          for (const std::vector<int>& filed : asideIds)
            for (const int id : filed) grid.Kill(id);
          for (const int id : ids) grid.Kill(id);
        }
        for (const int o : set) refile(static_cast<std::size_t>(o));
      }
    }
    return false;
  };
  // A label left further off than a reader still matches to its bar
  // (beyond kLedFar) that finds no near place tries the places within
  // kLedFar the same way, the labels giving way then going as far: two
  // labels a little off their bars read better than one lost on the plan.
  const double farReach = kLedFar * d.unit;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (mv.dim || !mv.beside || mv.led) continue;
    const double gap = BesideGap(mv, takenOf[m].v);
    if (gap <= nearReach + d.tol) continue;
    unfile(m);
    if (!settle(m, nearReach, nearReach) && !(gap > farReach + d.tol && settle(m, farReach, farReach))) refile(m);
  }
  // Labels whose leaders cross change places where that leaves fewer
  // crossings; not where each face's labels stand in their lane in the
  // order of their bars (the lanes keep that order).
  if (!lanes || levelledLanes) UntangleLeaders(d, grid, filedOf, takenOf, clearOf, movedOf, board);
  // A range figure a label's leader runs over slides along its line to the
  // nearest place no leader, text or line lies on: the range figures are
  // placed before the labels, whose leaders run out from the bars across
  // the dimension lines standing beside the rows (a section's dot rows).
  // It is kept a third of a text height off the leaders where it can be,
  // as the texts are kept off one another: a leader grazing a figure reads
  // as running through it.
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    if (!mv.dim || mv.rank != 1 || mv.placed.empty()) continue;
    const auto [line, drawnShift] = dimensionAt[m];
    const double height = 2.0 * mv.step;
    const FigureText figure = MeasureFigure(*mv.dimShape, board);
    const auto clearAt = [&](double shift, double margin) {
      const DimensionShape s = ShapeOf(*mv.dimShape, line, figure, shift);
      Item figure;
      figure.text = true;
      figure.height = height;
      figure.box = s.text.Grown(margin * height);
      const Verdict v = Check(grid, {figure}, {}, {}, d.tol);
      return v.hard && v.soft && v.crossings == 0;
    };
    for (const int id : mv.placed) grid.Kill(id);
    const DimensionShape here = ShapeOf(*mv.dimShape, line, board, drawnShift);
    const Box near = here.text.Grown(kClearanceShare * height);
    bool ledOver = false;
    grid.Any(near, [&](const Item& it) {
      ledOver = it.line && it.leader && SegMeetsBox(it.seg, near, d.tol);
      return ledOver;
    });
    double chosen = drawnShift;
    if (ledOver && here.valid) {
      // Between the line's ends, the places nearest the figure's first.
      const double room = FigureRoom(here, mv.step);
      std::vector<double> shifts;
      for (int j = -static_cast<int>(room / mv.step); j * mv.step <= room; ++j) shifts.push_back(j * mv.step);
      std::stable_sort(shifts.begin(), shifts.end(), [&](double a, double b) {
        return std::abs(a - drawnShift) < std::abs(b - drawnShift);
      });
      bool found = false;
      for (const double margin : {kClearanceShare, 0.0}) {
        if (margin == 0.0 && clearAt(drawnShift, 0.0)) break;
        for (const double shift : shifts)
          if (clearAt(shift, margin)) {
            chosen = shift;
            found = true;
            break;
          }
        if (found) break;
      }
    }
    if (chosen != drawnShift) {
      mv.dim->SetTextShift(chosen);
      board.UpdateEntity(mv.dim);
      movedOf[m] = true;
    }
    fileDimension(mv, static_cast<int>(m), ShapeOf(*mv.dimShape, line, board, chosen));
  }
  // On a section a label whose leaders cross a leader (a face's lane label
  // led past it, placed before it) moves to a place near by where they
  // cross none, until no label moves: each move takes crossings away and
  // brings none, so that a second pass, finding none to take away, moves
  // nothing.  The range figures stand where they slid to.
  if (levelledLanes)
    for (int round = 0; round < kLeadOffRounds; ++round)
      if (LeadOffLeaders(d, grid, filedOf, takenOf, clearOf, movedOf, board) == 0) break;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    if (movedOf[m]) ++out.moved;
    if (!clearOf[m]) out.unplaced.push_back(d.movables[m].name);
  }
  return out;
}

void StackResultRows(const TankView& view, const std::vector<int>& order, AcadViewBoard& board) {
  if (order.size() < 2) return;
  const auto rowOf = [&order](int kind) {
    for (std::size_t k = 0; k < order.size(); ++k)
      if (kind == order[k]) return static_cast<int>(k);
    return -1;
  };
  // The shown entities of the sets, by the object they label.
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  struct Shown {
    EntityPtr source;
    Box box;
    int row;
    double rotation;  // of a text; a mark's lines take -1
    double height;
  };
  std::vector<std::pair<const VekObject*, std::vector<Shown>>> owners;
  for (const auto& [e, kind] : kinds) {
    const int row = rowOf(kind);
    if (!e || row < 0 || !board.IsEntityVisible(e)) continue;
    const EntityPtr shape = board.GetDrawnShape(e);
    if (!shape) continue;
    const auto text = As<_Text>(shape);
    if (text && text->GetText().empty()) continue;
    Extents x;
    board.GetExtents(x, {e});
    if (x.IsEmpty()) continue;
    ObjectPtr owner;
    view.GetEntityOwner(e, owner);
    auto it = std::find_if(owners.begin(), owners.end(), [&](const auto& o) { return o.first == owner.get(); });
    if (it == owners.end()) it = owners.insert(owners.end(), {owner.get(), {}});
    it->second.push_back({e, ToBox(x), row, text ? text->GetRotation() : -1.0, text ? text->GetHeight() : 0.0});
  }
  for (auto& [owner, shown] : owners) {
    // The spots: what overlaps (or nearly touches) stands on one spot.
    std::vector<int> spot(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) spot[i] = static_cast<int>(i);
    const auto root = [&](int k) {
      while (spot[static_cast<std::size_t>(k)] != k) k = spot[static_cast<std::size_t>(k)];
      return k;
    };
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const double gap = 0.3 * std::max(shown[i].height, shown[j].height);
        if (BoxesMeet(shown[i].box.Grown(gap), shown[j].box, 0.0)) {
          const int a = root(static_cast<int>(i)), b = root(static_cast<int>(j));
          if (a != b) spot[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
      }
    for (std::size_t s = 0; s < shown.size(); ++s) {
      if (root(static_cast<int>(s)) != static_cast<int>(s)) continue;
      std::vector<const Shown*> members;
      for (std::size_t i = 0; i < shown.size(); ++i)
        if (root(static_cast<int>(i)) == static_cast<int>(s)) members.push_back(&shown[i]);
      const Shown* first = nullptr;
      for (const Shown* m : members)
        if (m->rotation >= 0.0 || m->height > 0.0)
          if (!first || m->row < first->row) first = m;
      if (!first) continue;
      // The spot's frame: along the first text, and across it.
      const double a = first->rotation;
      const _2dVector along(std::cos(a), std::sin(a)), up(-std::sin(a), std::cos(a));
      _2dPoint c1(0.0, 0.0), c2(0.0, 0.0);
      int n1 = 0, n2 = 0;
      for (const Shown* m : members) {
        if (m->height <= 0.0) continue;
        const double turn = std::remainder(m->rotation - a, g_Pi);
        const _2dPoint c = m->box.Centre();
        if (std::abs(turn) < 0.25 * g_Pi) {
          c1 = c1 + _2dVector(c.x, c.y);
          ++n1;
        } else {
          c2 = c2 + _2dVector(c.x, c.y);
          ++n2;
        }
      }
      // Rows step away from the texts standing across, and aside from them
      // so those texts stand in columns of their own.
      _2dVector row = up * -1.0, column(0.0, 0.0);
      if (n1 > 0 && n2 > 0) {
        const _2dVector between(c2.x / n2 - c1.x / n1, c2.y / n2 - c1.y / n1);
        if (between.Dot(up) < 0.0) row = up;
        column = between.Dot(along) < 0.0 ? along * -1.0 : along;
      }
      // The sets present on the spot, in order, one row each.
      std::vector<int> rows;
      for (const Shown* m : members) rows.push_back(m->row);
      std::sort(rows.begin(), rows.end());
      rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
      const double pitch = 1.4 * first->height;
      for (const Shown* m : members) {
        const auto rank = std::lower_bound(rows.begin(), rows.end(), m->row) - rows.begin();
        if (rank == 0) continue;
        const _2dVector v = (row + column) * (pitch * static_cast<double>(rank));
        m->source->Move(_3dVector(v.x, v.y, 0.0));
        board.UpdateEntity(m->source);
      }
    }
  }
}

TextPlacementOutcome PlaceDrawingTexts(TankView& view, AcadViewBoard& board) {
  const TextPlacementOutcome out = PlaceViewTexts(view, board);
  DrawLabelLeaders(view, out);
  return out;
}

TextPlacementOutcome PlaceViewTexts(TankView& view, AcadViewBoard& board) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  // Each face's labels in their lane first (a wall plan whose faces' labels
  // fit); the pass then keeps every label whose place there is clear, each
  // on its own.
  // A plan whose labels a first pass laid in stacked lanes keeps them
  // there: laid again they would read the lanes off their own places.
  bool inLanes = false;
  std::vector<const Entity*> laid;  // sorted
  const auto isLaid = [&laid](const EntityPtr& e) { return std::binary_search(laid.begin(), laid.end(), e.get()); };
  if (!view.GetLaidLabels().empty()) {
    for (const EntityPtr& e : view.GetLaidLabels()) laid.push_back(e.get());
    std::sort(laid.begin(), laid.end());
    inLanes = true;
  } else if (view.LabelsInFaceLanes()) {
    Drawing d = Sort(kinds, board, {}, view.GetLeaderRuns());
    if (FitLabels(d, board)) d = Sort(kinds, board, {}, view.GetLeaderRuns());
    inLanes = SpreadWallPlanLanes(d, board, &laid);
    std::sort(laid.begin(), laid.end());
    if (!laid.empty()) {
      EntityList kept;
      for (const auto& [e, kind] : kinds)
        if (isLaid(e)) kept.push_back(e);
      view.SetLaidLabels(std::move(kept));
    }
  }
  // Of a plan whose labels stand in several lanes, the labels no lane took
  // keep moving with their levelled partners.
  std::vector<EntityList> pairs;
  if (!laid.empty())
    for (const EntityList& list : view.GetLevelLabelPairs())
      if (std::none_of(list.begin(), list.end(), isLaid)) pairs.push_back(list);
  TextPlacementOutcome out =
      inLanes ? PlaceDrawingTexts(kinds, pairs, board, view.GetLeaderRuns(), view.GetBarSideLabels(), false, laid)
              : PlaceDrawingTexts(kinds, view.GetLevelLabelPairs(), board, view.GetLeaderRuns(),
                                  view.GetBarSideLabels(), view.LevelledLabelsInLanes());
  return out;
}

void DrawLabelLeaders(TankView& view, const TextPlacementOutcome& placed) {
  // A slab-plan label that found no place along its bar is led to it.
  for (const BarLabelLeader& l : placed.leaders) view.AddBarLabelLeader(l.bar, l.from, l.to);
  view.SettleBarSideLabels(placed.settled);
}

int CountTextOverlaps(const EntityKindPairs& entities, const AcadViewBoard& board, std::vector<std::string>* what) {
  const Drawing d = Sort(entities, board);
  // Readable things: texts, bubbles and dimension figures; what they must
  // not lie on: bars and dimension lines.
  CellGrid readables(d.cell), lines(d.cell);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < d.entries.size(); ++i) {
    const Entry& en = d.entries[i];
    Item item;
    item.entity = static_cast<int>(names.size());
    item.group = d.groupOf[i] >= 0 && !d.movables[static_cast<std::size_t>(d.groupOf[i])].dim ? -1 : static_cast<int>(i);
    item.owner = d.groupOf[i];
    if (As<_Text>(en.shape) || As<Ordinal>(en.shape)) {
      const Item shape = ShapeItem(en, en.box);
      item.box = shape.box;
      item.round = shape.round;
      item.centre = shape.centre;
      item.radius = shape.radius;
      item.turned = shape.turned;
      item.text = true;
      item.height = shape.height;
      std::copy(std::begin(shape.corners), std::end(shape.corners), item.corners);
      readables.Add(item);
      names.push_back(NameOf(en.shape));
    } else if (const auto dim = As<_2dAlignedDimension>(en.shape)) {
      const DimensionShape s = ShapeOf(*dim, dim->GetLinePoint(), board);
      if (!s.valid) continue;
      item.box = s.text;
      item.text = true;
      item.height = std::abs(dim->GetTextHeight());
      item.group = static_cast<int>(i);
      readables.Add(item);
      names.push_back(NameOf(en.shape));
      for (const Seg* seg : s.DrawnLines()) {
        Item l = LineItem(*seg, static_cast<int>(i));
        l.barrier = seg == &s.line;
        l.entity = static_cast<int>(names.size()) - 1;
        lines.Add(l);
      }
    } else if (const auto p = As<_2dPolyline>(en.shape); p && en.kind == kKindReinLine) {
      std::vector<Seg> segs;
      PolylineSegs(*p, segs);
      for (const Seg& seg : segs) lines.Add(LineItem(seg, -2));
    }
  }
  int count = 0;
  const std::vector<Item> items = readables.Items();
  for (std::size_t a = 0; a < items.size(); ++a) {
    const Item& p = items[a];
    const std::string& pn = names[static_cast<std::size_t>(p.entity)];
    if (pn.empty()) continue;
    readables.Any(p.box.Grown(kClearanceShare * p.height), [&](const Item& q) {
      if (q.entity <= p.entity || names[static_cast<std::size_t>(q.entity)].empty()) return false;
      if (!ShapesMeet(p, q, PairTolerance(p, q, d.tol))) return false;
      ++count;
      if (what) what->push_back("\"" + pn + "\" on \"" + names[static_cast<std::size_t>(q.entity)] + "\"");
      return false;
    });
    lines.Any(p.box, [&](const Item& l) {
      if (l.group >= 0 && l.group == p.group) return false;
      if (!SegMeetsBox(l.seg, p.box, d.tol)) return false;
      ++count;
      if (what)
        what->push_back("\"" + pn + "\" on " +
                        (l.group == -2 ? std::string("a bar")
                                       : "the dimension line of \"" + names[static_cast<std::size_t>(l.entity)] + "\""));
      return true;
    });
  }
  return count;
}

int CountTextOverlaps(const TankView& view, const AcadViewBoard& board, std::vector<std::string>* what) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  return CountTextOverlaps(kinds, board, what);
}
