// The last settling of a wall plan's labels: a label standing beyond the
// reach a reader looks in (laid in a lane far out from its face, the
// nearer lanes taken by the face's other labels and the range dimensions'
// lines, or placed far off by the pass) looks at every place within that
// reach on a fine grid, nearest its bar first, every other label standing
// where it stays: a place between two labels of a lane, or beside the
// face's last label, is often left free by the lanes' steps.
#include "view/PlacementPass.h"

#include <cmath>

namespace placement {

namespace {
// The moves to the places looked at, and the leader's start along its bar,
// kept to whole drawing units, as the lanes' moves are: the fine grid's
// places and the points along the bar lie where the bars and the label
// stand on the sheet, and a plan drawn elsewhere on it took a move
// differing in its last bits, its leader's end rounding the other way.
_2dVector Whole(const _2dVector& v) { return _2dVector(std::round(v.x), std::round(v.y)); }

// Whether a line of the label at the shape crosses another label's leader
// or label line: its leaders are kept off them as it is led, its label
// line is not.
bool LinesCrossLeaders(CellGrid& grid, const LabelShape& there, double tol) {
  for (const std::vector<Seg>* segs : {&there.lines, &there.legs})
    for (const Seg& s : *segs)
      if (grid.AnyAlong(s, [&](const Item& it) { return it.line && it.leader && SegsCross(s, it.seg, tol); }))
        return true;
  return false;
}

// How many bar lines the label's leaders at the shape cross on their way
// (not the bar a leader starts on): a leader led across the wall to the
// face beyond crosses that face's bars, and reads as theirs.
int BarsCrossed(CellGrid& bars, const LabelShape& there, double tol) {
  int crossed = 0;
  for (const Seg& leg : there.legs)
    bars.AnyAlong(leg, [&](const Item& it) {
      if (PointSegDistance(leg.a, it.seg.a, it.seg.b) <= tol || PointSegDistance(leg.b, it.seg.a, it.seg.b) <= tol)
        return false;
      if (SegsCross(leg, it.seg, tol)) ++crossed;
      return false;
    });
  return crossed;
}

// Whether a leader of the label at the shape crosses a line of the walls'
// concrete: led from a bar within the wall to a label off it, it leaves the
// wall across its face.
bool LeavesTheWall(CellGrid& walls, const LabelShape& there, double tol) {
  for (const Seg& leg : there.legs)
    if (walls.AnyAlong(leg, [&](const Item& it) { return SegsCross(leg, it.seg, tol); })) return true;
  return false;
}
}  // namespace

void Pass::SettleFarWallPlanLabels() {
  const double readerReach = kSectionReaderReach * d.unit;
  CellGrid barGrid = BarPieces(d);
  CellGrid walls(d.cell, d.origin);
  for (const Entry& en : d.entries)
    if ((en.kind & kKindMaskBoardLines) != 0)
      if (const auto l = As<_2dLine>(en.shape)) walls.Add(LineItem(SegOf(*l)));
  CloseLook look;
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    // A label laid in a lane is looked at as any other: laid far out, a
    // place nearer its bar is worth leaving the lane for.
    const bool led = mv.led;
    mv.led = false;
    const bool far = FarSectionLabel(m, barGrid, look);
    mv.led = led;
    if (!far) continue;
    const LabelShape standing = LabelShapeAt(mv, takenOf[m]);
    const int crossed = BarsCrossed(barGrid, standing, d.tol);
    const bool leaves = LeavesTheWall(walls, standing, d.tol);
    Unfile(m);
    LookClosely(m, readerReach, look, true);
    bool done = false;
    for (const auto& [r, at] : look.order) {
      const _2dVector v = Whole(at);
      Try t(v);
      LabelShape there;
      if (!StandsCloseAt(m, v) || !LedCloseAt(m, look, v, t, there)) continue;
      t = Try(t.v, Whole(t.end), Whole(t.start));
      LabelShapeAt(mv, t, there);
      if (LinesCrossLeaders(grid, there, d.tol) || BarsCrossed(barGrid, there, d.tol) > crossed ||
          (leaves && !LeavesTheWall(walls, there, d.tol)))
        continue;
      TakeLabelPlace(m, t, FileLabel(grid, there, static_cast<int>(m)));
      done = true;
      break;
    }
    if (!done) Refile(m);
  }
}

}  // namespace placement
