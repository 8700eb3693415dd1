// The text placement pass (see TextPlacement.h): the face lanes laid first,
// then the movable items taken one by one over the occupancy grid in their
// order, the labels left far settled, crossing leaders untangled; and the
// overlaps a reader would see counted.  The grid is in PlacementGrid.h, the
// items and their leaders in PlacementSort.cpp and PlacementLeaders.cpp,
// the places tried in PlacementCandidates.cpp, one run of the pass in
// PlacementPass.h, the result rows in PlacementResultRows.cpp.
#include "view/TextPlacement.h"

#include "view/PlacementPass.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <unordered_map>

using namespace placement;

namespace {
// A section whose labels cover more than this share of its extent is
// crowded: there a label keeps near where it was drawn once a place with no
// text on it is found, rather than going far off for a place whose leader
// crosses nothing.
constexpr double kCrowdedShare = 0.125;
// So is a section whose labels cover more than this share of its own
// extent, its concrete and bars: one drawn small (at 1:100) against labels
// of the paper size they have at any scale, its title and dimension chains
// no smaller either, so that the labels take a small share of the
// drawing's extent however they crowd the section.
constexpr double kOverfullShare = 1.0;
// How many rounds a section's crossing leaders are taken away in, at most.
constexpr int kLeadOffRounds = 8;
// How many times, at most, pairs of a section's labels are parted and the
// far labels settled again.
constexpr int kPartSettleRounds = 12;
// How many times, at most, a wall plan's labels look for places nearer
// their bars.
constexpr int kNearRounds = 4;

// The share of the extent of the drawing's entries of `kinds` (every entry
// where none are given) its labels' texts and bubbles cover.
double LabelShare(const Drawing& d, std::initializer_list<int> kinds = {}) {
  Box all{1e300, 1e300, -1e300, -1e300};
  for (const Entry& en : d.entries) {
    if (kinds.size() > 0 && std::find(kinds.begin(), kinds.end(), en.kind) == kinds.end()) continue;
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

// Every overlap a reader sees on the drawing: a text, bubble or figure on
// another (f(a, b, name) with both entries), or on a bar or a dimension
// line (f(a, -1, name)).
template <class F>
void ForEachOverlap(const Drawing& d, const AcadViewBoard& board, F f) {
  // Readable things: texts, bubbles and dimension figures; what they must
  // not lie on: bars and dimension lines.
  CellGrid readables(d.cell, d.origin), lines(d.cell, d.origin);
  std::vector<std::string> names;
  std::vector<int> entryOf;  // per name: its entry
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
      entryOf.push_back(static_cast<int>(i));
    } else if (const auto dim = As<_2dAlignedDimension>(en.shape)) {
      const DimensionShape s = ShapeOf(*dim, dim->GetLinePoint(), board);
      if (!s.valid) continue;
      item.box = s.text;
      item.text = true;
      item.height = std::abs(dim->GetTextHeight());
      item.group = static_cast<int>(i);
      readables.Add(item);
      names.push_back(NameOf(en.shape));
      entryOf.push_back(static_cast<int>(i));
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
  const std::vector<Item> items = readables.Items();
  for (std::size_t a = 0; a < items.size(); ++a) {
    const Item& p = items[a];
    const std::string& pn = names[static_cast<std::size_t>(p.entity)];
    if (pn.empty()) continue;
    readables.Any(p.box.Grown(kClearanceShare * p.height), [&](const Item& q) {
      if (q.entity <= p.entity || names[static_cast<std::size_t>(q.entity)].empty()) return false;
      if (!ShapesMeet(p, q, PairTolerance(p, q, d.tol))) return false;
      f(entryOf[static_cast<std::size_t>(p.entity)], entryOf[static_cast<std::size_t>(q.entity)],
        "\"" + pn + "\" on \"" + names[static_cast<std::size_t>(q.entity)] + "\"");
      return false;
    });
    lines.Any(p.box, [&](const Item& l) {
      if (l.group >= 0 && l.group == p.group) return false;
      if (!SegMeetsBox(l.seg, p.box, d.tol)) return false;
      f(entryOf[static_cast<std::size_t>(p.entity)], -1,
        "\"" + pn + "\" on " +
            (l.group == -2 ? std::string("a bar")
                           : "the dimension line of \"" + names[static_cast<std::size_t>(l.entity)] + "\""));
      return true;
    });
  }
}
}  // namespace

namespace placement {
Pass::Pass(Drawing& drawing, CellGrid& cells, AcadViewBoard& b, TextPlacementOutcome& o)
    : d(drawing),
      grid(cells),
      board(b),
      out(o),
      movedOf(drawing.movables.size(), false),
      clearOf(drawing.movables.size(), true),
      filedOf(drawing.movables.size()),
      takenOf(drawing.movables.size(), Try(_2dVector(0.0, 0.0))),
      ledOf(drawing.movables.size(), -1),
      dimensionAt(drawing.movables.size()),
      held(drawing.movables.size()) {}
}  // namespace placement

TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, AcadViewBoard& board) {
  return PlaceDrawingTexts(entities, {}, board);
}

TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, const std::vector<EntityList>& together,
                                       AcadViewBoard& board, const std::vector<std::pair<EntityPtr, double>>& runs,
                                       const std::vector<BarSideLabel>& beside, bool levelledLanes,
                                       const std::vector<const Entity*>& laid, bool oneLanes) {
  TextPlacementOutcome out;
  Drawing d = Sort(entities, board, together, runs, levelledLanes);
  if (FitLabels(d, board)) d = Sort(entities, board, together, runs, levelledLanes);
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
  std::vector<std::pair<const Entity*, _2dVector>> lanePlaces;
  if (lanes && levelledLanes)
    stacked = StackSectionLanes(Sort(entities, board, {}, runs, levelledLanes), board, &stackedLaid, &shifted, &sent,
                                &standing, &covered, &lanePlaces);
  std::sort(sent.begin(), sent.end());
  // Without labels brought level, and nothing moved since, the drawing as
  // sorted is the one the lanes read.
  // A wall plan whose labels the stepped lanes laid keeps them as laid:
  // slid apart along one lane again, they came onto each other's lines.
  if (lanes && together.empty() && !levelledLanes) {
    if (laid.empty()) stacked = SpreadLanes(d, board) || stacked;
  }
  // In a lane holding a label the face lanes left to the pass (its slots
  // far along its face) only such labels are slid: the labels the lanes
  // laid keep their places, so that a second pass, finding them clear,
  // moves nothing.
  else if (lanes && SpreadLanes(Sort(entities, board, {}, runs, levelledLanes), board, !together.empty(), sent))
    stacked = true;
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
  if (levelledLanes) d = Sort(entities, board, joined, runs, levelledLanes);
  else if (stacked) d = Sort(entities, board, together, runs, levelledLanes);
  const bool crowdedSection = levelledLanes && (LabelShare(d) > kCrowdedShare ||
                                                LabelShare(d, {kKindBoardOutline, kKindReinLine}) > kOverfullShare);
  // A label the lanes laid beyond its face's own lane knows the move that
  // took it there: in its turn it looks for a place nearer its bar.
  if (!lanePlaces.empty()) {
    const std::unordered_map<const Entity*, _2dVector> laneOf(lanePlaces.begin(), lanePlaces.end());
    for (Movable& mv : d.movables) {
      if (mv.dim) continue;
      for (const EntityPtr& b : mv.bodies) {
        const auto it = laneOf.find(b.get());
        if (it == laneOf.end()) continue;
        mv.lanePlace = it->second;
        mv.hasLanePlace = true;
      }
    }
  }
  JoinBarSideLabels(d, beside);
  CellGrid grid(d.cell, d.origin);
  FileFixed(d, grid);
  out.movable = static_cast<int>(d.movables.size());
  Pass pass(d, grid, board, out);
  pass.crowdedSection = crowdedSection;
  pass.section = levelledLanes;
  pass.oneLanes = oneLanes && !laid.empty();
  // Every dimension line stands from the start, so that no figure placed
  // before it settles on it; a dimension moved files its lines anew.
  pass.FileDimensionLines();
  // Where labels stand in lanes, each label's own place is held for it from
  // the turn of the first label until its own: a label placed before it
  // keeps its leader off it and its text beside it, so that the label finds
  // its place clear when it comes.
  pass.holding = !lanes;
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
    // other laid label's, which a place taken now could not keep.  One the
    // lanes left on a text or a bar is placed as the others are.
    for (std::size_t m = 0; m < d.movables.size(); ++m)
      if (isLaid(m)) d.movables[m].led = d.movables[m].laid = true;
  }
  for (const std::size_t m : order) {
    _2dVector chosen(0.0, 0.0);
    bool clear = false;
    bool moved = false;  // a dimension's line moved or its figure slid along it
    if (d.movables[m].dim) {
      if (!pass.PlaceDimensionTurn(m, clear, moved)) continue;
    } else {
      pass.PlaceLabelTurn(m, chosen, clear);
    }
    pass.movedOf[m] = pass.movedOf[m] || chosen.GetLength() > 0.0 || moved;
    pass.clearOf[m] = clear;
  }
  // The labels beside their bars left far from them settle nearer.
  pass.SettleFarLabels();
  // On a wall plan laid in lanes, a label laid far out from its face (or
  // left far off) takes a free place within a reader's reach of its bar.
  if (!laid.empty() && !levelledLanes) pass.SettleFarWallPlanLabels();
  // Labels whose leaders cross change places where that leaves fewer
  // crossings; not where each face's labels stand in their lane in the
  // order of their bars (the lanes keep that order).
  if (!lanes || levelledLanes)
    UntangleLeaders(d, grid, pass.filedOf, pass.takenOf, pass.clearOf, pass.movedOf, board);
  // A range figure a label's leader runs over slides along its line to the
  // nearest place no leader, text or line lies on.
  pass.SlideRangeFiguresOffLeaders();
  // On a section a label whose leaders cross a leader (a face's lane label
  // led past it, placed before it) or run over a text moves to a place near
  // by where they cross none and run over none, until no label moves: each
  // move takes crossings away and brings none, so that a second pass,
  // finding none to take away, moves nothing.  So does a wall plan's label
  // the pass placed one by one (its two faces' labels brought level, not
  // laid in a lane): the place its turn found may leave its leaders over a
  // text (a section cut's number beside a wall).  The range figures stand
  // where they slid to.
  const bool planPlacedOneByOne = !levelledLanes && !lanes && !together.empty();
  if (levelledLanes || planPlacedOneByOne)
    for (int round = 0; round < kLeadOffRounds; ++round)
      if (LeadOffLeaders(d, grid, pass.filedOf, pass.takenOf, pass.clearOf, pass.movedOf, board) == 0) break;
  // On a section the labels left beyond a reader's reach of their bars
  // look once more, every label standing where it stays and no place held;
  // so does a single label whose leader runs into a dot row's fan.
  if (levelledLanes) {
    pass.SettleFarSectionLabels();
    pass.MakeWayForFarSectionLabels();
    pass.SettleFarSectionLabelsClosely();
    pass.MakeRoomForFarSectionLabels();
    pass.MakeRoomForRowCrossings();
  }
  // A label whose leg runs through its own text, every label standing,
  // hangs that text across its line, or is mirrored along it, where that
  // is clear.
  pass.HangOwnTextsOffLeaders();
  if (levelledLanes) pass.StraightenRowLegs();
  // On a section two labels whose leaders cross still (or one whose leg
  // runs through its own text, and the label in its way) part where an
  // arrangement of the two crosses fewer; the labels whose leaders cross
  // a leader and those beyond a reader's reach then look again (a label
  // parted may leave room for one), until no pair parts.
  // A round in which no pair parts still leads off the leaders of the
  // labels read clear anew and of those the settling left room for: a
  // second pass, finding them so, would lead them off.
  if (levelledLanes)
    for (int round = 0; round < kPartSettleRounds; ++round) {
      const bool parted = pass.PartCrossingPairs();
      int led = UntangleLeaders(d, grid, pass.filedOf, pass.takenOf, pass.clearOf, pass.movedOf, board);
      for (int r = 0; r < kLeadOffRounds; ++r) {
        const int n = LeadOffLeaders(d, grid, pass.filedOf, pass.takenOf, pass.clearOf, pass.movedOf, board);
        led += n;
        if (n == 0) break;
      }
      if (!parted && led == 0) break;
      pass.SettleFarSectionLabels();
      pass.MakeWayForFarSectionLabels();
      pass.SettleFarSectionLabelsClosely();
      pass.MakeRoomForFarSectionLabels();
      pass.MakeRoomForRowCrossings();
      pass.HangOwnTextsOffLeaders();
      pass.StraightenRowLegs();
    }
  // On a section the labels within a reader's reach but past the near
  // reach come nearer where a place is left free, every other label
  // standing where it stays.
  // So do a wall plan's labels, those its lanes laid among them, until
  // none comes nearer: a label come nearer may leave room for one looked
  // at before it, which a second pass would bring nearer.
  // The labels come nearer leave room: a section's label still beyond a
  // reader's reach (led across a wall to the far face's side, the places
  // by its own face taken when it looked) looks once more over the places
  // within that reach, every other label standing where it stays.
  if (levelledLanes) {
    pass.SettleSectionLabelsNear();
    pass.lastLook = true;
    pass.SettleFarSectionLabelsClosely();
    // A level label still beyond that reach where a level label has no
    // room nearer stands upright, as the wall's labels stand by it.
    pass.TurnFarSectionLabelsUpright();
  } else if (!laid.empty()) {
    // Each round after the first looks again only at the labels a label
    // moved since they last looked came near: elsewhere every label stands
    // as it did when it found no place nearer.
    NearChanges since;
    for (int round = 0; round < kNearRounds; ++round)
      if (pass.SettleSectionLabelsNear(true, &since) == 0) break;
  }
  // What is named is what a reader finds on another once every item
  // stands: an item left on a text, bubble or figure is named however its
  // turn went (a label kept where it was laid, a figure another item came
  // to), and one that found no clear place in its turn but stands clear
  // once the items after it moved is not.
  std::vector<const Entity*> onText, onAny;
  const Drawing placed = Sort(entities, board);
  ForEachOverlap(placed, board, [&](int a, int b, const std::string&) {
    for (const int i : {a, b}) {
      if (i < 0) continue;
      const Entity* e = placed.entries[static_cast<std::size_t>(i)].source.get();
      onAny.push_back(e);
      if (b >= 0) onText.push_back(e);
    }
  });
  std::sort(onText.begin(), onText.end());
  std::sort(onAny.begin(), onAny.end());
  const auto within = [](const Movable& mv, const std::vector<const Entity*>& set) {
    const auto in = [&set](const EntityPtr& e) { return e && std::binary_search(set.begin(), set.end(), e.get()); };
    return in(mv.dim) || std::any_of(mv.bodies.begin(), mv.bodies.end(), in);
  };
  for (std::size_t m = 0; m < d.movables.size(); ++m) {
    if (pass.movedOf[m]) ++out.moved;
    if (within(d.movables[m], onText)) pass.clearOf[m] = false;
    else if (!pass.clearOf[m] && !within(d.movables[m], onAny)) pass.clearOf[m] = true;
    if (!pass.clearOf[m]) out.unplaced.push_back(d.movables[m].name);
  }
  return out;
}

TextPlacementOutcome PlaceDrawingTexts(TankView& view, AcadViewBoard& board) {
  const TextPlacementOutcome out = PlaceViewTexts(view, board);
  DrawLabelLeaders(view, out);
  return out;
}

namespace {
// A drawing's labels are placed with the drawing standing on the sheet's
// origin, its lower left corner there, its coordinates rounded to steps of
// 2^-21 drawing units (by a trip out to this point and back, where
// neighbouring doubles stand that far apart, for a drawing of up to 2^30
// units).  Every coordinate the pass reads is then the drawing's own,
// rounded alike wherever the drawing stands on the sheet: what the sheet's
// place adds in the last bits of a coordinate (two labels level at one
// place and a hair's breadth apart at another, two places as near and one
// nearer) is gone, and the pass takes the same turns, moving the same
// labels by the same steps.  The drawing goes back to its place afterwards.
constexpr double kRoundingPoint = 1.5 * 2147483648.0;

// Moves the view's drawing by `v`: each of its entities once, and the
// board's own copy of each it keeps one of (asked for anew: placing a
// label takes its copy again).  An entity the board draws itself, or draws
// as a copy made for the moment with a placement still to apply (a new one
// each time it is asked for), moves with the entity.
void MoveDrawing(const TankView& view, const AcadViewBoard& board, const _3dVector& v) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  EntityList shapes;
  shapes.reserve(kinds.size());
  for (const auto& [e, kind] : kinds) {
    if (!e) continue;
    shapes.push_back(e);
    if (!board.HoldsEntity(e)) continue;
    const EntityPtr drawn = board.GetDrawnShape(e);
    if (drawn.get() != e.get() && board.GetDrawnShape(e).get() == drawn.get()) shapes.push_back(drawn);
  }
  const auto byAddress = [](const EntityPtr& a, const EntityPtr& b) { return a.get() < b.get(); };
  std::sort(shapes.begin(), shapes.end(), byAddress);
  shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
  for (const EntityPtr& e : shapes) e->Move(v);
}

TextPlacementOutcome PlaceLabelsOf(TankView& view, AcadViewBoard& board);
}  // namespace

TextPlacementOutcome PlaceViewTexts(TankView& view, AcadViewBoard& board) {
  // A wall section's labels are placed where the section stands: taken to
  // the origin, its labels took other places in their lanes, more of them
  // beyond the reach a reader looks in and over other labels' leaders.
  const Extents all = view.GetExtent(kKindMaskAll);
  if (all.IsEmpty() || view.LevelledLabelsInLanes()) return PlaceLabelsOf(view, board);
  // The corner to the origin, then out and back: three moves, so that the
  // rounding applies to the drawing's own coordinates.  Back to its place
  // once the labels stand, whatever the pass throws.
  const _3dVector corner(all.minX, all.minY, 0.0), rounding(kRoundingPoint, kRoundingPoint, 0.0);
  MoveDrawing(view, board, corner * -1.0);
  MoveDrawing(view, board, rounding);
  MoveDrawing(view, board, rounding * -1.0);
  struct Back {
    const TankView& view;
    const AcadViewBoard& board;
    const _3dVector corner;
    ~Back() { MoveDrawing(view, board, corner); }
  };
  TextPlacementOutcome out;
  {
    const Back back{view, board, corner};
    out = PlaceLabelsOf(view, board);
  }
  // The leaders still to be drawn go back with the drawing.
  const _2dVector toCorner(corner.x, corner.y);
  for (BarLabelLeader& l : out.leaders) {
    l.from = l.from + toCorner;
    l.to = l.to + toCorner;
  }
  return out;
}

namespace {
TextPlacementOutcome PlaceLabelsOf(TankView& view, AcadViewBoard& board) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  // Each face's labels in their lane first (a wall plan whose faces' labels
  // fit); the pass then keeps every label whose place there is clear, each
  // on its own.
  // A plan whose labels a first pass laid in stacked lanes keeps them
  // there: laid again they would read the lanes off their own places.
  bool inLanes = false, oneLanes = false;
  std::vector<const Entity*> laid;  // sorted
  const auto isLaid = [&laid](const EntityPtr& e) { return std::binary_search(laid.begin(), laid.end(), e.get()); };
  if (!view.GetLaidLabels().empty()) {
    for (const EntityPtr& e : view.GetLaidLabels()) laid.push_back(e.get());
    std::sort(laid.begin(), laid.end());
    inLanes = true;
  } else if (view.LabelsInFaceLanes()) {
    Drawing d = Sort(kinds, board, {}, view.GetLeaderRuns());
    if (FitLabels(d, board)) d = Sort(kinds, board, {}, view.GetLeaderRuns());
    inLanes = SpreadWallPlanLanes(d, board, &laid, &oneLanes);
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
      inLanes ? PlaceDrawingTexts(kinds, pairs, board, view.GetLeaderRuns(), view.GetBarSideLabels(), false, laid,
                                  oneLanes)
              : PlaceDrawingTexts(kinds, view.GetLevelLabelPairs(), board, view.GetLeaderRuns(),
                                  view.GetBarSideLabels(), view.LevelledLabelsInLanes());
  return out;
}
}  // namespace

void DrawLabelLeaders(TankView& view, const TextPlacementOutcome& placed) {
  // A slab-plan label that found no place along its bar is led to it.
  for (const BarLabelLeader& l : placed.leaders) view.AddBarLabelLeader(l.bar, l.from, l.to);
  view.SettleBarSideLabels(placed.settled);
}

int CountTextOverlaps(const EntityKindPairs& entities, const AcadViewBoard& board, std::vector<std::string>* what) {
  int count = 0;
  ForEachOverlap(Sort(entities, board), board, [&](int, int, const std::string& name) {
    ++count;
    if (what) what->push_back(name);
  });
  return count;
}

int CountTextOverlaps(const TankView& view, const AcadViewBoard& board, std::vector<std::string>* what) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  return CountTextOverlaps(kinds, board, what);
}
