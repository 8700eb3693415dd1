// A label in its turn in the placement pass: its own place where that is
// clear; else the places tried in order (out along its leader, across its
// group of bars, turned aside), a place whose leaders cross nothing worth a
// few text heights more than the nearest place clear but for its leaders;
// a label beside its bar (a slab plan's) along its bar, and where no place
// along it is clear, led to it from a place near by.  What the label takes
// is filed in the grid.  Once every label stands, a label whose leg runs
// through its own text has that text hung across its line, or the label
// mirrored along it (PlacementMirror.cpp), where that is clear; so is one
// whose leg runs by its own bubble, or doubles back along it, to the far
// end of its line.  A label whose legs, led to points along its line, run
// through its text and that can be neither turned nor mirrored has its legs
// led to the end of its line away from its bubble.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {
// A crowded section's label keeps within this reach (paper mm) of where it
// was drawn once a place with no text on it is found, rather than going
// far off for a place whose leader crosses nothing; the reach a reader
// looks in for a label near its bar.
constexpr double kCrowdedReach = 15.0;
// On a section the places a text or bar lies on use up none of a label's
// tries once it has a usable place; it looks at most this many places
// further all the same, so that the search stays about that place.
constexpr int kSectionLookFurther = 300;
}  // namespace

void Pass::Hold() {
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
}

namespace {
// The texts of a label's boxes (not its bubble).
std::vector<Item> TextsOf(const std::vector<Item>& boxes) {
  std::vector<Item> texts;
  for (const Item& b : boxes)
    if (!b.round) texts.push_back(b);
  return texts;
}
}  // namespace

bool Pass::TextAcrossLine(std::size_t m, std::size_t& box, EntityPtr& text, _2dVector& across) const {
  const Movable& mv = d.movables[m];
  if (mv.legs.empty() || mv.lines.size() != mv.legs.size() + 1) return false;
  std::size_t texts = 0;
  for (std::size_t i = 0; i < mv.boxes.size(); ++i)
    if (!mv.boxes[i].round) {
      ++texts;
      box = i;
    }
  text = nullptr;
  for (const EntityPtr& e : mv.bodies)
    if (As<_Text>(board.GetDrawnShape(e))) {
      if (text) return false;
      text = e;
    }
  const Seg& line = mv.lines.front();
  const _2dVector along = line.b - line.a;
  if (texts != 1 || !text || !(along.GetLength() > 0.0)) return false;
  const _2dVector normal(-along.y / along.GetLength(), along.x / along.GetLength());
  across = normal * (-2.0 * (mv.boxes[box].box.Centre() - line.a).Dot(normal));
  return true;
}

void Pass::HangOwnTextsOffLeaders() {
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    const std::size_t carriers = mv.lines.size() - mv.legs.size();
    if (mv.dim || mv.legs.empty() || carriers == 0) continue;
    LabelShape shape = LabelShapeAt(mv, takenOf[m]);
    if (!LegsOverOwn(shape.legs, TextsOf(shape.boxes))) {
      MirrorOffOwnBubble(m);
      continue;
    }
    // The label's texts as drawn, each matched to its box.
    std::vector<EntityPtr> texts;
    for (const EntityPtr& e : mv.bodies)
      if (As<_Text>(board.GetDrawnShape(e))) texts.push_back(e);
    bool turned = false;
    for (std::size_t i = 0; i < shape.boxes.size(); ++i) {
      const Item& b = shape.boxes[i];
      if (b.round || !LegsOverOwn(shape.legs, {b})) continue;
      // The label line it hangs on: the nearest.
      const Seg* line = nullptr;
      double nearest = 0.0;
      for (std::size_t k = 0; k < carriers; ++k) {
        const double gap = PointSegDistance(b.box.Centre(), shape.lines[k].a, shape.lines[k].b);
        if (!line || gap < nearest) {
          line = &shape.lines[k];
          nearest = gap;
        }
      }
      const _2dVector along = line->b - line->a;
      if (!(along.GetLength() > 0.0)) continue;
      const _2dVector normal(-along.y / along.GetLength(), along.x / along.GetLength());
      const _2dVector across = normal * (-2.0 * (b.box.Centre() - line->a).Dot(normal));
      EntityPtr text;
      double off = 0.0;
      for (const EntityPtr& e : texts) {
        const auto t = As<_Text>(board.GetDrawnShape(e));
        const double gap = (CadTextBox(*t).Centre() - b.box.Centre()).GetLength();
        if (!text || gap < off) {
          text = e;
          off = gap;
        }
      }
      if (!text || off > b.height) continue;
      const Item there = MovedItem(b, across);
      if (LegsOverOwn(shape.legs, {there})) continue;
      // Clear of every text, bubble, line and leader; of its own label's,
      // of the texts and bubbles and of the leaders led to its other lines
      // (a pair's other label).
      for (const int id : filedOf[m]) grid.Kill(id);
      LabelShape rest;
      for (std::size_t k = 0; k < shape.boxes.size(); ++k)
        if (k != i) rest.boxes.push_back(shape.boxes[k]);
      for (const Seg& leg : shape.legs)
        if (PointSegDistance(leg.a, line->a, line->b) > d.tol && PointSegDistance(leg.b, line->a, line->b) > d.tol)
          rest.legs.push_back(leg);
      const int mark = grid.Filed();
      FileLabel(grid, rest, static_cast<int>(m));
      const Verdict v = Check(grid, {there}, {}, {}, d.tol, LegsWanted::kNever);
      grid.Withdraw(mark);
      for (const int id : filedOf[m]) grid.Revive(id);
      if (!(v.hard && v.soft && v.crossings == 0)) continue;
      mv.boxes[i] = MovedItem(mv.boxes[i], across);
      shape.boxes[i] = there;
      text->Move(_3dVector(across.x, across.y, 0.0));
      board.UpdateEntity(text);
      turned = true;
    }
    if (!turned) {
      if (!MirrorOffOwnLeader(m)) GatherLegsAtLineEnd(m);
      continue;
    }
    for (const int id : filedOf[m]) grid.Kill(id);
    filedOf[m] = FileLabel(grid, LabelShapeAt(mv, takenOf[m]), static_cast<int>(m));
  }
}

bool Pass::GatherLegsAtLineEnd(std::size_t m) {
  Movable& mv = d.movables[m];
  const std::size_t carriers = mv.lines.size() - mv.legs.size();
  if (mv.dim || mv.legs.empty() || carriers != 1) return false;
  const Seg& line = mv.lines.front();
  const Item* bubble = nullptr;
  for (const Item& b : mv.boxes)
    if (b.round) bubble = &b;
  if (!bubble) return false;
  // The end of its line away from its bubble, the text between (where
  // the place taken moves a leg's end beyond the label's move, so much
  // before).
  const bool atA = (bubble->centre - line.a).GetLength() > (bubble->centre - line.b).GetLength();
  const _2dPoint end = (atA ? line.a : line.b) - takenOf[m].end;
  Movable gathered = mv;
  bool moved = false;
  for (std::size_t j = 0; j < gathered.legs.size(); ++j) {
    Leg& leg = gathered.legs[j];
    _2dPoint& reached = leg.endMoves ? leg.drawn.b : leg.drawn.a;
    if ((reached - end).GetLength() > d.tol) moved = true;
    reached = end;
    gathered.lines[carriers + j] = leg.drawn;
  }
  if (!moved) return false;
  // Its legs clear of its text and bubble, none doubling back along its
  // label; crossing no more than where they stood, over no text or title
  // unless one did.
  const LabelShape here = LabelShapeAt(mv, takenOf[m]);
  const LabelShape there = LabelShapeAt(gathered, takenOf[m]);
  if (LegsOverOwn(there.legs, there.boxes) || LegsByOwnBubble(there.legs, there.boxes, d.unit) ||
      LegsDoubleBack(there, d.unit, d.tol))
    return false;
  for (const int id : filedOf[m]) grid.Kill(id);
  const Verdict before = Check(grid, here.boxes, here.lines, here.legs, d.tol, LegsWanted::kAlways);
  const Verdict after = Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kAlways);
  const bool clear = after.hard && (after.soft || !before.soft) && (!after.blind || before.blind) &&
                     after.crossings <= before.crossings;
  if (!clear) {
    for (const int id : filedOf[m]) grid.Revive(id);
    return false;
  }
  mv.legs = gathered.legs;
  mv.lines = gathered.lines;
  DrawLegsAt(mv, takenOf[m], board);
  filedOf[m] = FileLabel(grid, LabelShapeAt(mv, takenOf[m]), static_cast<int>(m));
  return true;
}

bool Pass::NearerThanLane(std::size_t m, Try& taken) {
  const Movable& mv = d.movables[m];
  // Its slot first: one taken since by a label placed before it leaves the
  // label to look for a place about its slot, as any label does.
  taken = Try(_2dVector(0.0, 0.0));
  const LabelShape slot = LabelShapeAt(mv, taken);
  if (!Check(grid, slot.boxes, slot.lines, {}, d.tol, LegsWanted::kNever).hard) return false;
  // The places about where the view drew it, each a move of the label from
  // there: from its slot, that move less the lane's.
  const _2dVector lane = mv.lanePlace;
  Movable drawn = mv;
  for (Item& b : drawn.boxes) b = MovedItem(b, lane * -1.0);
  for (Seg& l : drawn.lines) {
    l.a = l.a - lane;
    l.b = l.b - lane;
  }
  for (Leg& leg : drawn.legs) leg.drawn = LegAfter(leg, Try(lane * -1.0));
  std::vector<Try> around;
  Offsets(drawn, 1.0, around);
  // How far a place stands from its bar: its longest leg.  The nearest
  // place clear, its leaders crossing nothing, wins.
  double nearest = LongestLeg(slot);
  Blockers blockers;
  for (const Try& t : around) {
    const Try from(t.v - lane, t.end, t.start);
    const LabelShape there = LabelShapeAt(mv, from);
    const double length = LongestLeg(there);
    if (length >= nearest - d.tol || OnBlocker(grid, there.boxes, d.tol, blockers)) continue;
    const Verdict verdict =
        Check(grid, there.boxes, there.lines, there.legs, d.tol, LegsWanted::kWhereClear, &blockers, true);
    if (!(verdict.hard && verdict.soft && verdict.crossings == 0 && !verdict.blind)) continue;
    taken = from;
    nearest = length;
  }
  return true;
}

void Pass::PlaceLabelTurn(std::size_t m, _2dVector& chosen, bool& clear) {
  Movable& mv = d.movables[m];
  const int group = static_cast<int>(m);
  if (!holding) Hold();
  for (const int id : held[m]) grid.Kill(id);
  held[m].clear();
  bool foundHard = false, foundNear = false;
  Try firstHard(_2dVector(0.0, 0.0)), best(_2dVector(0.0, 0.0)), taken(_2dVector(0.0, 0.0));
  // On a section a place whose leg runs through the label's own text (the
  // text hung on the side of its label line the leader comes from, the
  // leader led to the end of the line past the text: across the bar, or
  // turned aside) is weighed with the text hung on the other side of its
  // line, where nothing lies on it there; the label keeps it so.
  std::size_t textBox = 0;
  EntityPtr text;
  _2dVector across;
  const bool turnable = section && TextAcrossLine(m, textBox, text, across);
  bool acrossTaken = false, acrossBest = false, acrossFirstHard = false;
  std::vector<Item> turned;
  int bestCost = 0;        // of the best place clear but for its leaders: what they cross
  double bestLength = 0.0;  // and how long they are
  double reach2 = 0.0;  // the square of how far a place may be once one clear but for its leaders is found
  int beyondNear = 0;   // places tried since
  int lookedFurther = 0;  // places looked at since, a text or bar on them or not
  // Where those tries run out while the best place found stands beyond the
  // reach a reader looks in, the search goes on within that reach for a
  // place whose leaders cross nothing: the places near a crowded stretch
  // (the dimension chains, the labels of a face) lie on its texts and bars
  // and use up the tries before the open room past it is reached.
  bool nearer = false;
  int triedNearer = 0;  // places weighed so
  double bestLength2 = 0.0;  // the square of how far the best place is
  const double readerReach2 = kCrowdedReach * kCrowdedReach * d.unit * d.unit;
  const std::size_t carriers = mv.lines.size() - mv.legs.size();
  std::vector<Item> boxes;
  std::vector<Seg> lines, legs;
  Blockers blockers;  // nothing is filed until the label's place is chosen
  Seg led;  // a label beside its bar led to it from a place off it
  // A label the face lanes laid beyond its face's own lane (the nearer
  // lanes taken) keeps its slot only where no place nearer its bar is
  // clear: the places about where the view drew it, by its bar, were
  // never weighed, the slot standing clear.
  if (mv.hasLanePlace && NearerThanLane(m, taken)) clear = true;
  // Where every place is taken by a text or a bar, the same pattern of
  // places at twice the stride, reaching twice as far.
  for (const double stride : {1.0, 2.0}) {
    if (clear) break;
    // A label already led to its bar stays at its leader's end; one
    // that found no clear place by its bar keeps the place it took.
    if (mv.led && !mv.laid) {
      clear = true;
      break;
    }
    // A label laid in its lane stays there where no text, bubble or bar
    // lies on it; one the lanes left on another looks for a clear place
    // as any label does (and is named where it finds none).
    if (mv.led) {
      boxes.clear();
      for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, _2dVector(0.0, 0.0)));
      lines.assign(mv.lines.begin(), mv.lines.begin() + static_cast<std::ptrdiff_t>(carriers));
      // Its label line runs over no text placed (the own places of the
      // labels still to come, held for them, do not count: they move).
      clear = Check(grid, boxes, {}, {}, d.tol, LegsWanted::kNever).hard;
      for (const Seg& l : lines)
        if (clear && grid.AnyAlongNear(l, d.tol, [&](const Item& it) {
              return !it.line && it.text && it.hard && SegMeetsBox(l, it.box, d.tol);
            }))
          clear = false;
      if (clear) break;
      mv.led = false;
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
    // Its own place first, alone: the places further off (a list that
    // always begins with it) are listed only where that one is not clear.
    places.assign(1, Try(_2dVector(0.0, 0.0)));
    for (std::size_t i = 0;; ++i) {
      if (i == 1) Offsets(mv, stride, places);
      if (i >= places.size()) break;
      const Try& t = places[i];
      const _2dVector& v = t.v;
      // A place whose leaders cross nothing is worth a few text heights
      // more than the nearest place clear but for its leaders, no more;
      // while every such place has a leader over a text or across the
      // title, the search goes on.
      const double length2 = v.x * v.x + v.y * v.y;
      if (crowdedSection && foundHard && length2 > readerReach2) continue;
      if (!nearer && foundNear) {
        const bool leaders = bestCost < kBlindCost;
        if (leaders && length2 > reach2) continue;
        // On a section only the places tried that no text or bar lies on
        // are counted (below): beside a crowded face or the dimension
        // chains the places on them would use up the tries before the room
        // on the other side of the bar, or turned aside, is reached.
        const int tries = leaders ? kLeaderTries : kBlindTries;
        ++lookedFurther;
        if (section ? beyondNear >= tries || lookedFurther > kSectionLookFurther : ++beyondNear > tries) {
          nearer = !crowdedSection && bestLength2 > readerReach2;
          if (!nearer) break;
        }
      }
      if (nearer && length2 > readerReach2) continue;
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
      Verdict verdict = Check(grid, boxes, lines, legs, d.tol, wanted, &blockers, true);
      bool textAcross = false;
      if (turnable && verdict.hard && length2 > 0.0 && LegsOverOwn(legs, TextsOf(boxes))) {
        turned = boxes;
        turned[textBox] = MovedItem(turned[textBox], across);
        if (!LegsOverOwn(legs, TextsOf(turned))) {
          const Verdict other = Check(grid, turned, lines, legs, d.tol, wanted);
          if (other.hard) {
            verdict = other;
            textAcross = true;
          }
        }
      }
      if (section && foundNear && verdict.hard) ++beyondNear;
      if (verdict.hard && (length2 == 0.0 || (verdict.soft && verdict.crossings == 0 && !verdict.blind))) {
        acrossTaken = textAcross;
        taken = t;
        clear = true;
        break;
      }
      // Looking nearer, only a place whose leaders cross nothing is taken.
      if (nearer) {
        if (++triedNearer > kBlindTries) break;
        continue;
      }
      if (verdict.hard && verdict.soft) {
        // Fewest crossings, then the shortest leaders.
        const int cost = verdict.crossings + (verdict.blind ? kBlindCost : 0);
        double length = 0.0;
        for (const Seg& l : legs) length += (l.b - l.a).GetLength();
        if (!foundNear || cost < bestCost || (cost == bestCost && length < bestLength - d.tol)) {
          best = t;
          acrossBest = textAcross;
          bestLength2 = length2;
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
        acrossFirstHard = textAcross;
      }
    }
  }
  // On a wall plan whose faces' labels stand in one lane each, a label
  // whose best place stands beyond a reader's reach and runs a leader over
  // a text (one the lanes left without a place, beside a corner whose
  // strip holds no room for it) looks on, over every place of both
  // strides, for the one whose leaders cross the fewest and run over no
  // text, the first of the pattern where several do: its best place stands
  // far off already, and a leader struck through another label's text
  // misleads a reader more than one crossing a leader.
  if (!clear && oneLanes && foundNear && bestCost >= kBlindCost && bestLength2 > readerReach2)
    for (const double stride : {1.0, 2.0}) {
      Offsets(mv, stride, places);
      Blockers far;
      for (const Try& t : places) {
        boxes.clear();
        for (const Item& b : mv.boxes) boxes.push_back(MovedItem(b, t.v));
        if (OnBlocker(grid, boxes, d.tol, far)) continue;
        lines.clear();
        legs.clear();
        for (std::size_t i = 0; i < carriers; ++i) lines.push_back({mv.lines[i].a + t.v, mv.lines[i].b + t.v, 0.0});
        for (const Leg& leg : mv.legs) legs.push_back(LegAfter(leg, t));
        const Verdict verdict = Check(grid, boxes, lines, legs, d.tol, LegsWanted::kWhereClear, &far, true);
        if (!verdict.hard || !verdict.soft || verdict.blind || verdict.crossings >= bestCost) continue;
        best = t;
        bestCost = verdict.crossings;
        acrossBest = false;
      }
    }
  // Else the best place clear but for its leaders; else the first
  // place no text lies on.
  if (!clear && foundHard) {
    taken = foundNear ? best : firstHard;
    acrossTaken = foundNear ? acrossBest : acrossFirstHard;
    clear = true;
  }
  // The text hung on the other side of its line, and read there from now
  // on.
  if (acrossTaken) {
    mv.boxes[textBox] = MovedItem(mv.boxes[textBox], across);
    text->Move(_3dVector(across.x, across.y, 0.0));
    board.UpdateEntity(text);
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

}  // namespace placement
