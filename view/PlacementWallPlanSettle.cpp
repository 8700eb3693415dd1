// The last settling of a wall plan's labels: a label standing beyond the
// reach a reader looks in (laid in a lane far out from its face, the
// nearer lanes taken by the face's other labels and the range dimensions'
// lines, or placed far off by the pass) looks at every place within that
// reach on a fine grid, nearest its bar first, every other label standing
// where it stays: a place between two labels of a lane, or beside the
// face's last label, is often left free by the lanes' steps.  The labels
// still far off then look further, in rounds (a label come nearer leaves
// its place, and the room its leader took, to the others): mirrored along
// their lines, their leaders from the other end; a corner bars' label led
// to the middle of their dots measured from there, and a label standing by
// a bar lapped on its own along one line measured from its own bars, and
// a label within reach whose leader runs by its own bubble or across
// another's looking for a place as near where it does neither; none led
// out of its wall across a face it did not leave it across.
#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace placement {

namespace {
// How far (paper mm) beyond the ground a label's places and leaders cover
// a change to the drawing still counts for it in the next round: more than
// every distance the tries keep from other items.
constexpr double kChangeMargin = 5.0;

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

// The lines of the walls' concrete the leaders of the label at the shape
// cross, each once: the faces it leaves its wall across.
std::vector<int> FacesCrossed(CellGrid& walls, const LabelShape& there, double tol) {
  std::vector<int> faces;
  for (const Seg& leg : there.legs)
    walls.AnyAlong(leg, [&](const Item& it) {
      if (SegsCross(leg, it.seg, tol)) faces.push_back(walls.IdOf(it));
      return false;
    });
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}

// The bounds of a label's texts, bubbles, label lines and legs.
Box ShapeBounds(const LabelShape& s) { return Joined(BoundsOf(s.boxes), Joined(BoundsOf(s.lines), BoundsOf(s.legs))); }

// Whether a leader of the label at the shape passes within `apart` of the
// end of another label's leader or label line: read as that line led on.
bool LegsPassLineEnds(CellGrid& grid, const LabelShape& there, int own, double apart) {
  for (const Seg& leg : there.legs)
    if (grid.AnyAlongNear(leg, apart, [&](const Item& it) {
          return it.line && it.leader && it.group != own &&
                 (PointSegDistance(it.seg.a, leg.a, leg.b) < apart || PointSegDistance(it.seg.b, leg.a, leg.b) < apart);
        }))
      return true;
  return false;
}
}  // namespace

void OwnBars(Drawing& d, const std::vector<EntityList>& owned) {
  if (owned.empty()) return;
  std::unordered_map<const Entity*, std::size_t> listOf;
  for (std::size_t k = 0; k < owned.size(); ++k)
    for (const EntityPtr& e : owned[k]) listOf.emplace(e.get(), k);
  // Each list's bars, as their pieces.
  std::vector<std::vector<std::vector<Seg>>> bars(owned.size());
  for (const Entry& en : d.entries) {
    const auto p = As<_2dPolyline>(en.shape);
    const auto it = p && en.kind == kKindReinLine ? listOf.find(en.source.get()) : listOf.end();
    if (it == listOf.end()) continue;
    std::vector<Seg> segs;
    PolylineSegs(*p, segs);
    if (!segs.empty()) bars[it->second].push_back(std::move(segs));
  }
  for (Movable& mv : d.movables) {
    if (mv.dim) continue;
    for (const EntityPtr& b : mv.bodies) {
      const auto it = listOf.find(b.get());
      if (it == listOf.end()) continue;
      mv.ownBars = bars[it->second];
      break;
    }
  }
}

int Pass::SettleFarWallPlanLabels(bool further, FarChanges* since) {
  const double readerReach = kSectionReaderReach * d.unit;
  CellGrid barGrid = BarPieces(d);
  CellGrid walls(d.cell, d.origin);
  for (const Entry& en : d.entries)
    if ((en.kind & kKindMaskBoardLines) != 0)
      if (const auto l = As<_2dLine>(en.shape)) walls.Add(LineItem(SegOf(*l)));
  CloseLook look;
  int moved = 0;
  if (since) {
    since->lookedAt.resize(d.movables.size(), 0);
    since->further.resize(d.movables.size(), false);
  }
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    Movable& mv = d.movables[m];
    // A label laid in a lane is looked at as any other: laid far out, a
    // place nearer its bar is worth leaving the lane for.
    const bool led = mv.led;
    mv.led = false;
    bool far = FarSectionLabel(m, barGrid, look), dots = false, owned = false;
    // A label whose leader starts on no bar (at the middle of a corner's
    // dots, the bars of a corner led to as one) is measured from, and led
    // from, that point.
    if (further && !far && !mv.led && mv.legs.size() == 1 && SingleSectionLabel(mv, clearOf[m]) &&
        PiecesLedFrom(barGrid, mv, d.tol).empty()) {
      look.pieces = PiecesLedFrom(barGrid, mv, d.tol, true);
      look.bars.assign(1, look.pieces);
      far = dots = ReachFrom(mv, look.pieces, takenOf[m], readerReach) > readerReach + d.tol;
    }
    // A label read within reach of a bar lapped on its own, or running
    // along the same line, but beyond it of its own bars: measured from, and
    // led from, its own.
    if (further && !far && !dots && !mv.led && mv.legs.size() == 1 && !mv.ownBars.empty() &&
        SingleSectionLabel(mv, clearOf[m])) {
      std::vector<Seg> own;
      for (const std::vector<Seg>& bar : mv.ownBars) own.insert(own.end(), bar.begin(), bar.end());
      const Leg& leg = mv.legs.front();
      const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
      const bool ledFromOwn = std::any_of(own.begin(), own.end(), [&](const Seg& s) {
        return PointSegDistance(fixed, s.a, s.b) <= d.tol;
      });
      if (ledFromOwn && ReachFrom(mv, own, takenOf[m], readerReach) > readerReach + d.tol) {
        look.pieces = own;
        look.bars = mv.ownBars;
        far = owned = true;
      }
    }
    // A label within that reach whose leader runs by its own bubble, or
    // across another label's leader, looks for a place as near its bar
    // where it does neither.
    bool tangled = false;
    double nearEnough = readerReach;
    if (further && !far && !dots && !owned && !mv.led && mv.legs.size() == 1 && SingleSectionLabel(mv, clearOf[m])) {
      look.pieces = PiecesLedFrom(barGrid, mv, d.tol);
      look.bars = BarsLedFrom(d, mv);
      const LabelShape here = LabelShapeAt(mv, takenOf[m]);
      const int own = static_cast<int>(m);
      tangled = !look.pieces.empty() && !look.bars.empty() &&
                (LegsByOwnBubble(here.legs, here.boxes, d.unit) ||
                 std::any_of(here.legs.begin(), here.legs.end(), [&](const Seg& leg) {
                   return grid.AnyAlong(leg, [&](const Item& it) {
                     return it.line && it.leader && it.group != own && SegsCross(leg, it.seg, d.tol);
                   });
                 }));
      if (tangled)
        nearEnough = std::max(ReachFrom(mv, look.pieces, takenOf[m], readerReach), kSectionNearReach * d.unit);
      far = tangled;
    }
    mv.led = led;
    if (!far) continue;
    const LabelShape standing = LabelShapeAt(mv, takenOf[m]);
    // Looked at before, it looks again only where a label moved since on
    // the ground its places and leaders cover (within the reach of its
    // pieces, as far as its texts and lines span, and where it stands):
    // elsewhere every place it looked at stands as it did.  One yet to
    // look further looks only mirrored then.
    bool again = true;
    if (since) {
      if (since->lookedAt[m] > 0) {
        const Box drawn = Joined(BoundsOf(mv.boxes), BoundsOf(mv.lines));
        const double span = std::hypot(drawn.x1 - drawn.x0, drawn.y1 - drawn.y0);
        const Box ground = Joined(BoundsOf(look.pieces).Grown(readerReach + span), ShapeBounds(standing))
                               .Grown(FigureClearance(d) + kChangeMargin * d.unit);
        again = std::any_of(since->changes.begin() + static_cast<std::ptrdiff_t>(since->lookedAt[m] - 1),
                            since->changes.end(), [&](const Box& c) { return BoxesMeet(ground, c, 0.0); });
        if (!again && (!further || since->further[m])) continue;
      }
      since->lookedAt[m] = since->changes.size() + 1;
      since->further[m] = further;
    }
    const int crossed = BarsCrossed(barGrid, standing, d.tol);
    const bool leaves = LeavesTheWall(walls, standing, d.tol);
    const std::vector<int> faces = FacesCrossed(walls, standing, d.tol);
    Unfile(m);
    CloseLook standingLook;
    LookFromStanding(m, standingLook);
    // The nearest place within the reach, its leader from its bar as the
    // label stands now; `turned` (mirrored along its line), its leader by
    // its own bubble nowhere and doubled back nowhere.  Looking further, a
    // place also stands apart from every other label (two texts end to end
    // read as one label) and its leader passes no other label's line end.
    const auto nearest = [&](bool turned, Try& found, LabelShape& shape) {
      LookClosely(m, readerReach, look, true);
      // Its leader no longer, and across no more, than where it stands.
      if (turned) {
        look.longest = standingLook.longest;
        look.crossed = standingLook.crossed;
      }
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
        if ((turned || tangled) &&
            (LegsByOwnBubble(there.legs, there.boxes, d.unit) || LegsDoubleBack(there, d.unit, d.tol)))
          continue;
        if (tangled && ReachFrom(mv, look.pieces, t, readerReach) > nearEnough + d.tol) continue;
        if (further && (!StandsApartNear(m, there) || LegsPassLineEnds(grid, there, static_cast<int>(m), d.unit)))
          continue;
        // Mirrored, or led from no bar, its leaders leave the wall across no
        // face they did not leave it across where it stood: led out across
        // the face beyond (past the corner of its bars), it reads as that
        // face's bars'.
        if (turned || dots || owned || tangled) {
          const std::vector<int> across = FacesCrossed(walls, there, d.tol);
          if (!std::includes(faces.begin(), faces.end(), across.begin(), across.end())) continue;
        }
        found = t;
        std::swap(shape, there);
        return true;
      }
      return false;
    };
    // A label moved: where it stood and where it stands, for the next
    // round.
    const auto changed = [&]() {
      if (since) {
        since->changes.push_back(ShapeBounds(standing));
        since->changes.push_back(ShapeBounds(LabelShapeAt(mv, takenOf[m])));
      }
      ++moved;
    };
    Try t(_2dVector(0.0, 0.0));
    LabelShape there;
    if (again && nearest(false, t, there)) {
      TakeLabelPlace(m, t, FileLabel(grid, there, static_cast<int>(m)));
      changed();
      continue;
    }
    // A label of one text and bubble on one line whose every place within
    // the reach is refused as it stands may find one mirrored along its
    // line: its leader then meets the line's other end (a place over its
    // bar beside the labels of the lane below, its leader passing them on
    // the side they leave free).
    Arrangement turned;
    if (!further || mv.legs.size() != 1 || mv.lines.size() != 2 || mv.boxes.size() != 2 ||
        mv.boxes[0].round == mv.boxes[1].round || !Mirrored(mv, turned)) {
      Refile(m);
      continue;
    }
    const Movable drawn = mv;
    const auto standAs = [&](const Movable& shaped) {
      mv.boxes = shaped.boxes;
      mv.lines = shaped.lines;
      mv.legs = shaped.legs;
    };
    standAs(turned.mv);
    const bool found = nearest(true, t, there);
    standAs(drawn);
    Refile(m);
    if (!found) continue;
    ArrangeLabel(m, turned.mv, true, turned.textBy, turned.bubbleBy, turned.lineBy, t);
    changed();
  }
  return moved;
}

}  // namespace placement
