// The last step of a section's labels: a single label standing within a
// reader's reach of its bar but past the near reach most labels keep looks
// at every place within that near reach on the fine grid of the close
// settling (PlacementSettleClose.cpp), nearest its bar first, and takes
// the first one on nothing and across no line, its leader from a point of
// its bar's line over no text, across no leader nor more dimension lines
// than where it stood, by its own bubble nowhere and doubled back nowhere.
// Every other label stands where it stays: the label takes only a place
// left free, and none gives way to it.
// A wall plan's labels take the same last step, the labels laid in their
// faces' lanes among them: a lane stands at one offset from its face for
// all its labels (or steps out past what lies in it), and a label it left
// past the near reach comes nearer where the place about it allows.  A
// dot row's label keeps its legs at its dots; and of the places within
// the near reach it takes the one nearest where it stands, so that it
// keeps about its place in its lane and its legs about their slant.
#include "view/PlacementPass.h"

#include <algorithm>

namespace placement {

namespace {
// How far apart (paper mm) the label stands from every other label's text
// and bubble: nearer, two texts end to end or a bubble at another's text
// read as one label.
constexpr double kApart = 1.0;
// How far (paper mm) its text and bubble keep off every line not its own.
constexpr double kOffLines = 0.5;
// How far (paper mm) beyond the places a label may take, its leaders from
// their starts to them, a change to the drawing still counts for it in the
// next round: more than every distance the tries keep from other items.
constexpr double kChangeMargin = 5.0;

// The bounds of a label's texts, bubbles, label lines and legs.
Box ShapeBounds(const LabelShape& s) {
  return Joined(BoundsOf(s.boxes), Joined(BoundsOf(s.lines), BoundsOf(s.legs)));
}
}  // namespace

bool Pass::StandsApartNear(std::size_t m, const LabelShape& there) {
  const int own = static_cast<int>(m);
  const double apart = kApart * d.unit;
  // Its leaders and label lines across no other label's.
  for (const std::vector<Seg>* segs : {&there.legs, &there.lines})
    for (const Seg& s : *segs)
      if (grid.AnyAlong(s, [&](const Item& it) {
            return it.line && it.leader && it.group != own && SegsCross(s, it.seg, 0.0);
          }))
        return false;
  // Its texts and bubble apart from every other label's, and off every
  // line but its own: a text standing on a line reads struck through.
  const double off = kOffLines * d.unit;
  return std::none_of(there.boxes.begin(), there.boxes.end(), [&](const Item& b) {
    const Box reach = b.box.Grown(apart), near = b.box.Grown(off);
    return grid.Any(reach, [&](const Item& it) {
      if (it.group == own) return false;
      if (it.line) return SegMeetsBox(it.seg, near, 0.0);
      return it.text && it.group >= 0 && !d.movables[static_cast<std::size_t>(it.group)].dim &&
             BoxesMeet(reach, it.box, 0.0);
    });
  });
}

bool Pass::LinesNearText(std::size_t m, const LabelShape& there) {
  const int own = static_cast<int>(m);
  const double apart = kApart * d.unit;
  for (const Seg& s : there.lines)
    if (grid.AnyAlongNear(s, apart, [&](const Item& it) {
          return it.text && it.group != own && SegMeetsBox(s, it.box.Grown(apart), 0.0);
        }))
      return true;
  return false;
}

int Pass::SettleSectionLabelsNear(bool wallPlan, NearChanges* since) {
  const double nearReach = kSectionNearReach * d.unit;
  const double readerReach = kSectionReaderReach * d.unit;
  // Its leader's start slides along the bar no further than a reader's
  // reach: further on, the label reads as the bar's at another place.
  const double slide = kSectionReaderReach * d.unit;
  // On a crowded section a label keeps about where it was drawn.
  if (crowdedSection) return 0;
  int moved = 0;
  // A label is looked at again only where a label that moved stood or
  // stands on the ground its tries cover; nothing outside it can free or
  // take a place it looks at.  Its texts and bubble stand at every place
  // it looks at within its longest leader and its leader's slide of the
  // place its leader would reach from where it starts now (on a wall plan,
  // within the near reach of the pieces its leaders start on, as a place
  // it may take must); its leaders run from there to starts within the
  // slide of where they start now.
  const auto meetsAChange = [&](std::size_t m, const std::vector<Seg>& pieces) {
    const Movable& mv = d.movables[m];
    const LabelShape standing = LabelShapeAt(mv, takenOf[m]);
    const double reach = LongestLeg(standing) + kLongerLeg * d.unit + slide + 2.0 * d.tol;
    const _2dVector from = PlaceLedFrom(mv, takenOf[m].start);
    const Box drawn = BoundsOf(mv.boxes);
    Box places{drawn.x0 + from.x - reach, drawn.y0 + from.y - reach, drawn.x1 + from.x + reach,
               drawn.y1 + from.y + reach};
    if (wallPlan) {
      const Box led = BoundsOf(pieces).Grown(nearReach + std::max(drawn.x1 - drawn.x0, drawn.y1 - drawn.y0) + d.tol);
      places = Box{std::max(places.x0, led.x0), std::max(places.y0, led.y0), std::min(places.x1, led.x1),
                   std::min(places.y1, led.y1)};
      // No place it may take: it stays where it stands.
      if (places.x0 > places.x1 || places.y0 > places.y1) return false;
    }
    const Box ground =
        Joined(places, ShapeBounds(standing).Grown(slide)).Grown(FigureClearance(d) + kChangeMargin * d.unit);
    const std::size_t from0 = since->lookedAt[m] - 1;
    return std::any_of(since->changes.begin() + static_cast<std::ptrdiff_t>(from0), since->changes.end(),
                       [&](const Box& c) { return BoxesMeet(ground, c, 0.0); });
  };
  if (since) since->lookedAt.resize(d.movables.size(), 0);
  CellGrid barGrid = BarPieces(d);
  const std::vector<DrawnBar> drawnBars = DrawnBars(d);
  CloseLook look;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    // On a wall plan a label laid in its lane may come nearer too, and a
    // dot row's label with it (each leg from its dot).
    const bool mayMove = !mv.led || (wallPlan && mv.laid);
    if (!mayMove || (wallPlan ? mv.legs.empty() : mv.legs.size() != 1) || !SingleSectionLabel(mv, clearOf[m]))
      continue;
    look.pieces = PiecesLedFrom(barGrid, mv, d.tol);
    if (look.pieces.empty()) continue;
    const double standing = ReachFrom(mv, look.pieces, takenOf[m], readerReach);
    if (standing <= nearReach + d.tol || standing > readerReach + d.tol) continue;
    look.bars = BarsLedFrom(drawnBars, mv, d.tol);
    if (look.bars.empty()) continue;
    if (since) {
      if (since->lookedAt[m] > 0 && !meetsAChange(m, look.pieces)) continue;
      since->lookedAt[m] = since->changes.size() + 1;
    }
    Unfile(m);
    // On a wall plan the places nearest where it stands come first.  Only
    // places its text, bubble and label lines stand clear at are looked at.
    LookClosely(m, nearReach, look, true, slide, wallPlan ? &takenOf[m].v : nullptr, true);
    bool done = false;
    for (const auto& [r, v] : look.order) {
      Try t(v);
      LabelShape there;
      if (!LedCloseAt(m, look, v, t, there)) continue;
      if ((t.start - takenOf[m].start).GetLength() > slide + d.tol || LegsByOwnBubble(there.legs, there.boxes, d.unit) ||
          LegsDoubleBack(there, d.unit, d.tol) || !StandsApartNear(m, there))
        continue;
      // On a wall plan the place brings it within the near reach of the
      // pieces its leaders start on, as it was measured where it stood: a
      // place within that reach of a bar along them only leaves it as far
      // from its own, and a second pass would move it again.
      if (wallPlan && ReachFrom(mv, look.pieces, t, readerReach) > nearReach + d.tol) continue;
      // On a wall plan its label line ends apart from every text not its
      // own, a section mark's or a figure's too: a line ending at a text
      // reads as led to it.
      if (wallPlan && LinesNearText(m, there)) continue;
      if (since) {
        since->changes.push_back(ShapeBounds(LabelShapeAt(mv, takenOf[m])));
        since->changes.push_back(ShapeBounds(there));
      }
      TakeLabelPlace(m, t, FileLabel(grid, there, static_cast<int>(m)));
      ++moved;
      done = true;
      break;
    }
    if (!done) Refile(m);
  }
  return moved;
}

}  // namespace placement
