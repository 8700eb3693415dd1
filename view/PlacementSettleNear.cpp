// The last step of a section's labels: a single label standing within a
// reader's reach of its bar but past the near reach most labels keep looks
// at every place within that near reach on the fine grid of the close
// settling (PlacementSettleClose.cpp), nearest its bar first, and takes
// the first one on nothing and across no line, its leader from a point of
// its bar's line over no text, across no leader nor more dimension lines
// than where it stood, by its own bubble nowhere and doubled back nowhere.
// Every other label stands where it stays: the label takes only a place
// left free, and none gives way to it.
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

void Pass::SettleSectionLabelsNear() {
  const double nearReach = kSectionNearReach * d.unit;
  const double readerReach = kSectionReaderReach * d.unit;
  // Its leader's start slides along the bar no further than a reader's
  // reach: further on, the label reads as the bar's at another place.
  const double slide = kSectionReaderReach * d.unit;
  // On a crowded section a label keeps about where it was drawn.
  if (crowdedSection) return;
  CellGrid barGrid = BarPieces(d);
  CloseLook look;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    const Movable& mv = d.movables[m];
    if (mv.led || mv.legs.size() != 1 || !SingleSectionLabel(mv, clearOf[m])) continue;
    look.pieces = PiecesLedFrom(barGrid, mv, d.tol);
    if (look.pieces.empty()) continue;
    const double standing = ReachFrom(mv, look.pieces, takenOf[m], readerReach);
    if (standing <= nearReach + d.tol || standing > readerReach + d.tol) continue;
    look.bars = BarsLedFrom(d, mv);
    if (look.bars.empty()) continue;
    Unfile(m);
    LookClosely(m, nearReach, look, true);
    bool done = false;
    for (const auto& [r, v] : look.order) {
      Try t(v);
      LabelShape there;
      if (!StandsCloseAt(m, v) || !LedCloseAt(m, look, v, t, there)) continue;
      if ((t.start - takenOf[m].start).GetLength() > slide + d.tol || LegsByOwnBubble(there.legs, there.boxes, d.unit) ||
          LegsDoubleBack(there, d.unit, d.tol) || !StandsApartNear(m, there))
        continue;
      TakeLabelPlace(m, t, FileLabel(grid, there, static_cast<int>(m)));
      done = true;
      break;
    }
    if (!done) Refile(m);
  }
}

}  // namespace placement
