// A section's level label left beyond a reader's reach of its bar, every
// level place within that reach taken, stands upright in a place within it
// where a level label has no room: a slab bar's label in the narrow strip
// of a cell between an upright label of the wall and the dimension chains,
// as the wall's labels stand there.  Its text reads from below, as the
// drawing's upright labels read; its bubble stands at the end of its line
// away from the bar, its leader meeting the other end.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>

namespace placement {

namespace {
// An upright text reads from below: a quarter turn from level.
const double kUprightTurn = 0.5 * g_Pi;

// Whether the drawing has a label standing upright already (its label
// line upright): only then does a level label turned read as its others.
bool HasUprightLabel(const Drawing& d) {
  for (const Movable& mv : d.movables) {
    if (mv.dim || mv.rank != 2 || mv.legs.empty()) continue;
    const std::size_t carriers = mv.lines.size() - mv.legs.size();
    for (std::size_t i = 0; i < carriers; ++i) {
      const Seg& l = mv.lines[i];
      if (std::abs(l.b.x - l.a.x) <= d.tol && std::abs(l.b.y - l.a.y) > d.tol) return true;
    }
  }
  return false;
}

// The label's one text, bubble and label line among its entities; false
// for a label of any other make.
struct LabelParts {
  boost::shared_ptr<_Text> text;
  boost::shared_ptr<Ordinal> bubble;
  boost::shared_ptr<_2dLine> line;
};
bool PartsOf(const Movable& mv, LabelParts& parts) {
  int texts = 0, bubbles = 0, lines = 0;
  for (const EntityPtr& e : mv.bodies) {
    if (const auto t = As<_Text>(e)) {
      parts.text = t;
      ++texts;
    } else if (const auto o = As<Ordinal>(e)) {
      parts.bubble = o;
      ++bubbles;
    } else if (const auto l = As<_2dLine>(e)) {
      parts.line = l;
      ++lines;
    }
  }
  return texts == 1 && bubbles == 1 && lines == 1;
}
}  // namespace

bool Pass::TurnedUpright(const Movable& level, bool bubbleUp, bool textRight, Movable& up) const {
  LabelParts parts;
  if (level.legs.size() != 1 || level.lines.size() != 2 || level.boxes.size() != 2 || !PartsOf(level, parts))
    return false;
  const Seg& line = level.lines.front();
  const double half = 0.5 * std::abs(line.b.x - line.a.x);
  if (std::abs(line.b.y - line.a.y) > d.tol || !(half > d.tol)) return false;
  const Item* bubble = nullptr;
  const Item* text = nullptr;
  for (const Item& b : level.boxes) (b.round ? bubble : text) = &b;
  if (!bubble || !text) return false;
  const _2dPoint middle((line.a.x + line.b.x) * 0.5, line.a.y);
  // Along the line from its middle towards the bubble, and across it: the
  // bubble as far out along the upright line, the text as far from it.
  const double toward = bubble->centre.x < middle.x ? -1.0 : 1.0;
  const _2dPoint textAt = text->box.Centre();
  const double along = (textAt.x - middle.x) * toward;
  const double off = std::abs(textAt.y - middle.y);
  const double ward = bubbleUp ? 1.0 : -1.0;
  up = level;
  up.lines.front() = {_2dPoint(middle.x, middle.y - half), _2dPoint(middle.x, middle.y + half), line.half};
  Item& b = *std::find_if(up.boxes.begin(), up.boxes.end(), [](const Item& i) { return i.round; });
  Item& t = *std::find_if(up.boxes.begin(), up.boxes.end(), [](const Item& i) { return !i.round; });
  b = MovedItem(b, _2dPoint(middle.x, middle.y + ward * std::abs(bubble->centre.x - middle.x)) - b.centre);
  // The text's box upright, as a CAD program draws the turned text.
  const auto turned = boost::dynamic_pointer_cast<_Text>(parts.text->Clone());
  turned->SetRotation(kUprightTurn);
  const Box box = CadTextBox(*turned);
  const _2dPoint centre(middle.x + (textRight ? off : -off), middle.y + ward * along);
  t.box = box.Moved(centre - box.Centre());
  t.centre = centre;
  t.turned = false;
  // The leader meets the end of the line away from the bubble.
  Leg& leg = up.legs.front();
  (leg.endMoves ? leg.drawn.b : leg.drawn.a) = _2dPoint(middle.x, middle.y - ward * half);
  up.lines.back() = leg.drawn;
  return true;
}

void Pass::StandUpright(std::size_t m, const Movable& up) {
  Movable& mv = d.movables[m];
  LabelParts parts;
  if (!PartsOf(mv, parts)) return;
  const _2dVector at = takenOf[m].v;
  const Item& bubble = *std::find_if(up.boxes.begin(), up.boxes.end(), [](const Item& i) { return i.round; });
  const Item& text = *std::find_if(up.boxes.begin(), up.boxes.end(), [](const Item& i) { return !i.round; });
  parts.text->SetRotation(kUprightTurn);
  const _2dVector textBy = text.box.Centre() + at - CadTextBox(*parts.text).Centre();
  parts.text->Move(_3dVector(textBy.x, textBy.y, 0.0));
  parts.bubble->SetAngle(kUprightTurn);
  const _2dVector bubbleBy = bubble.centre + at - parts.bubble->GetCenter();
  parts.bubble->Move(_3dVector(bubbleBy.x, bubbleBy.y, 0.0));
  const Seg& line = up.lines.front();
  parts.line->SetStartPoint(line.a + at);
  parts.line->SetEndPoint(line.b + at);
  for (const EntityPtr& e : {EntityPtr(parts.text), EntityPtr(parts.bubble), EntityPtr(parts.line)})
    board.UpdateEntity(e);
  mv.boxes = up.boxes;
  mv.lines = up.lines;
  mv.legs = up.legs;
  takenOf[m] = Try(at);
}

bool Pass::OverFixedLine(const LabelShape& there) {
  // The drawing's fixed lines as filed (the concrete's faces, break lines,
  // bars, dimension lines): its text and bubble on none, its line a
  // millimetre clear of each, so that it stands off the concrete and off
  // the bar's end, not running into them.
  const auto fixed = [](const Item& it) { return it.line && !it.leader && it.group < 0; };
  for (const Item& b : there.boxes)
    if (grid.Any(b.box, [&](const Item& it) { return fixed(it) && SegMeetsBox(it.seg, b.box, d.tol); })) return true;
  // (A line standing just a millimetre off counts as clear, however the
  // figures round.)
  const Seg& line = there.lines.front();
  const double apart = d.unit - d.tol;
  return grid.AnyAlongNear(line, d.unit, [&](const Item& it) {
    return fixed(it) && (SegsCross(line, it.seg, d.tol) || PointSegDistance(line.a, it.seg.a, it.seg.b) < apart ||
                         PointSegDistance(line.b, it.seg.a, it.seg.b) < apart);
  });
}

void Pass::TurnFarSectionLabelsUpright() {
  if (!HasUprightLabel(d)) return;
  const double readerReach = kSectionReaderReach * d.unit;
  CellGrid barGrid = BarPieces(d);
  CloseLook look;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    if (!FarSectionLabel(m, barGrid, look)) continue;
    Movable& mv = d.movables[m];
    const Movable level = mv;
    Movable up;
    if (!TurnedUpright(level, true, true, up)) continue;
    Unfile(m);
    // How long its leader may run and what it may cross: as it stands.
    LookFromStanding(m, look);
    const double longest = look.longest;
    const int crossed = look.crossed;
    const bool ownSide = look.ownSide;
    // Its bubble at either end of its upright line, its text on either
    // side: the place nearest its bar of the four.
    bool found = false;
    double nearest = 0.0;
    Movable chosen;
    Try taken(_2dVector(0.0, 0.0));
    LabelShape shape;
    for (const bool bubbleUp : {true, false})
      for (const bool textRight : {true, false}) {
        if (!TurnedUpright(level, bubbleUp, textRight, up)) continue;
        mv.boxes = up.boxes;
        mv.lines = up.lines;
        mv.legs = up.legs;
        LookClosely(m, readerReach, look, true, -1.0, nullptr, true, false);
        look.longest = longest;
        look.crossed = crossed;
        look.ownSide = ownSide;
        for (const auto& [r, v] : look.order) {
          if (found && r >= nearest - d.tol) break;
          Try t(v);
          LabelShape there;
          if (!LedCloseAt(m, look, v, t, there, false)) continue;
          // Its leader off its own bubble and not back along its line; its
          // text on the side of its line away from its bar, as the view
          // hangs a label's text.
          if (LegsByOwnBubble(there.legs, there.boxes, d.unit) || LegsDoubleBack(there, d.unit, d.tol)) continue;
          // Its text, bubble and line off the concrete: the leader alone
          // crosses the face.
          if (OverFixedLine(there)) continue;
          const Seg& leg = there.legs.front();
          const double barSide = (level.legs.front().endMoves ? leg.a : leg.b).x - there.lines.front().a.x;
          if (textRight ? barSide > d.tol : barSide < -d.tol) continue;
          found = true;
          nearest = r;
          chosen = up;
          taken = t;
          shape = there;
          break;
        }
      }
    mv.boxes = level.boxes;
    mv.lines = level.lines;
    mv.legs = level.legs;
    if (!found) {
      Refile(m);
      continue;
    }
    StandUpright(m, chosen);
    TakeLabelPlace(m, taken, FileLabel(grid, shape, static_cast<int>(m)));
  }
}

}  // namespace placement
