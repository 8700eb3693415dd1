// The drawing as the text placement pass sees it, and the shared parts of
// the pass.  A finished drawing's entities are sorted into entries (each
// with its drawn shape and box) and into movable items: a dimension, a
// range figure with its small circles, a bar label (its text, bubble, label
// line and the leader legs from its bar), an opening's texts on their
// leader, or free texts (result and slab labels standing together).  What
// is not part of a movable item stays where it is.  This header names the
// items (PlacementSort.cpp sorts them), the label lines and leaders they
// hang on (PlacementLeaders.cpp) and the places tried for them
// (PlacementCandidates.cpp).
#pragma once

#include "platform/Kernel.h"
#include "platform/ViewBoard.h"
#include "view/PlacementGrid.h"
#include "view/TankView.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace placement {

// How much further (in the item's steps of half a text height) a label may
// go for a place whose leaders cross no dimension line, title or text.
constexpr double kLeaderReach = 8.0;
// How many places it tries for that, at most.
constexpr int kLeaderTries = 48;
// What a leader over a text or across a title costs, against one crossing
// of a dimension line or of another leader.
constexpr int kBlindCost = 1000;
// How many places it tries, at any distance, while every place clear but
// for its leaders has a leader over a text or across a title.
constexpr int kBlindTries = 96;

// --- A dimension as drawn: its figure's box and its lines, for a given line
// point.  Mirrors how the board draws a dimension.

struct DimensionShape {
  bool valid = false;
  Box text;
  Seg line, first, second;
  // The pieces of a broken extension line by its measured point (a and b
  // the same point when there is none).
  Seg firstNear, secondNear;
  _2dVector normal;  // from the measured points towards the dimension line
  double width = 0.0;   // of the figure, along the line
  double length = 0.0;  // of the dimension line
  bool lifted = false;  // a figure too long for its line, drawn clear above it

  // The lines the dimension draws, the dimension line first: what a
  // figure or label must stand clear of.
  struct Lines {
    const Seg* at[5];
    int count = 0;
    const Seg* const* begin() const { return at; }
    const Seg* const* end() const { return at + count; }
  };
  Lines DrawnLines() const {
    Lines out{{&line, &first, &second}, 3};
    for (const Seg* near : {&firstNear, &secondNear})
      if (near->a.x != near->b.x || near->a.y != near->b.y) out.at[out.count++] = near;
    return out;
  }
};
// The shape for the figure slid `shift` along its line (the dimension's own
// shift when not given).
DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const AcadViewBoard& board,
                       double shift);
DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const AcadViewBoard& board);
// A dimension's figure as measured for its shape: its width, and whether
// it fits its line.  Measured once for the many places a figure tries.
struct FigureText {
  double width = 0.0;
  bool fits = false;
};
FigureText MeasureFigure(const _2dAlignedDimension& dim, const AcadViewBoard& board);
DimensionShape ShapeOf(const _2dAlignedDimension& dim, const _2dPoint& linePoint, const FigureText& figure,
                       double shift);

// --- The drawing sorted into fixed and movable items.

// A leader leg whose one end stays on its bar and whose other end follows
// the label it leads to.
struct Leg {
  boost::shared_ptr<_2dLine> source;
  Seg drawn;
  bool endMoves = true;
};

struct Movable {
  int rank = 0;  // the order items are placed in: dimensions, range figures, labels, free texts
  double length = 0.0;  // a dimension's: the longer are placed first
  std::vector<int> filed;  // a dimension's lines as filed before its turn
  std::vector<int> placed;  // a dimension's figure and lines as filed where it was placed
  int first = 0;  // position of its first entity, for a stable order
  EntityList bodies;              // moved whole
  std::vector<Leg> legs;          // stretched
  std::vector<Item> boxes;        // texts and bubbles as drawn now
  std::vector<Seg> lines;         // carriers as drawn now
  boost::shared_ptr<_2dAlignedDimension> dim;
  boost::shared_ptr<_2dAlignedDimension> dimShape;
  bool bothWays = true;  // a dimension that may also move in towards what it measures
  _2dVector out;         // the direction out along its leader
  bool hasOut = false;
  // A leader running across a group of bars: the length of its run over
  // them from its start, and the length of its label line along it.  Taken
  // across the group, the label stands as far beyond the first bar as it
  // stood beyond the last, the leader starting at the last bar.
  double run = 0.0;
  double along = 0.0;
  bool runs = false;
  // A label on a long bar may slide along it, its leader with it: to the
  // place mirrored about the middle of the bar (the other quarter of a slab
  // bar whose label stands a quarter from its middle).
  _2dVector slide;
  bool slides = false;
  // A label beside its bar without a leader (bubble and text side by side):
  // its places along the bar, nearest first (see PlacementBarSide.cpp).
  bool beside = false;
  std::vector<_2dVector> besidePlaces;
  std::size_t besideNear = 0;  // of them, those near the bar, first
  Seg besidePart;              // the straight part of its bar it reads along
  EntityPtr besideBar;         // its bar as the view drew it
  bool led = false;            // led to its bar from a place off it: it stays there
  bool laid = false;           // laid in its face's lane: it stays there where that is clear
  // A section label the face lanes laid in a lane beyond its face's own:
  // the move that took it from where the view drew it to its slot.  In its
  // turn it keeps the slot only where no place nearer its bar is clear.
  _2dVector lanePlace;
  bool hasLanePlace = false;
  double step = 0.0;
  std::string name;
};

struct Entry {
  EntityPtr source;
  EntityPtr shape;
  int kind = 0;
  Box box;
};

// The filed shape of a text or bubble entry with its box moved by v.
Item ShapeItem(const Entry& en, const Box& box);
// The item moved by v.
inline Item MovedItem(const Item& item, const _2dVector& v) {
  Item moved = item;
  moved.box = item.box.Moved(v);
  moved.centre = item.centre + v;
  for (_2dPoint& c : moved.corners) c = c + v;
  return moved;
}

constexpr int kKindOpening = 0x40000;
constexpr int kResultKinds = 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800;
constexpr int kBoardLabelKind = 0x4000000;
constexpr int kTitleKind = 0x2000000;

inline bool IsLabelKind(int kind) { return kind == kKindReinText || kind == kKindReinMark || kind == kKindOpening; }
inline bool IsFreeTextKind(int kind) { return (kind & kResultKinds) != 0 || kind == kBoardLabelKind; }

template <class T>
boost::shared_ptr<T> As(const EntityPtr& e) {
  return boost::dynamic_pointer_cast<T>(e);
}

inline Seg SegOf(const _2dLine& l) { return {l.GetStartPoint(), l.GetEndPoint(), 0.0}; }

// The lines of a polyline as drawn (arcs by their chords).
void PolylineSegs(const _2dPolyline& p, std::vector<Seg>& out);
// A text, a bubble ("mark 6") or a dimension figure as a message names it.
std::string NameOf(const EntityPtr& e);

struct Drawing {
  std::vector<Entry> entries;
  std::vector<Movable> movables;
  std::vector<int> groupOf;  // per entry: its movable item, or -1
  double unit = 1.0;
  double tol = 0.2;
  double cell = 8.0;
  // The lower left corner of the drawing's entries: the origin of its
  // grids' cells.
  _2dPoint origin{0.0, 0.0};
};

// What a label moved aside keeps off besides the texts (per item of the
// drawing): the lines of the items `bubbleOff` marks through its bubble,
// and the figures of those `figureApart` marks by a figure's height, so
// that the label and the figure do not read as one run of text.
struct KeepOff {
  const std::vector<bool>* bubbleOff = nullptr;
  const std::vector<bool>* figureApart = nullptr;
};

// Sorts the visible entities into entries and movable items, in the order
// they are placed in: dimensions (the longer first), range figures, labels
// (those brought level first), free texts.  Each list of `together` moves
// as one item; a leader of `runs` may take its label across the group of
// bars it runs over.  `overlapping`: label lines may lie along one line
// (a section's face lanes), their legs dealt out by the line ends and the
// rows of dots they start from (see LabelCarriers::AttachLegs).
Drawing Sort(const EntityKindPairs& pairs, const AcadViewBoard& board, const std::vector<EntityList>& together = {},
             const std::vector<std::pair<EntityPtr, double>>& runs = {}, bool overlapping = false);
// The entries of each movable item, in the drawing's order.
std::vector<std::vector<std::size_t>> EntriesOfMovables(const Drawing& d);
// Joins the parts of each label standing beside its bar into one item
// whose places are along that bar (PlacementBarSide.cpp).
void JoinBarSideLabels(Drawing& d, const std::vector<BarSideLabel>& labels);
// Where no place along its bar is clear: the place along it clear of every
// text and bubble that lies over the fewest lines (bars counting double),
// the nearest of those; false when every place lies on a text.
bool CrowdedBesidePlace(CellGrid& grid, const Movable& mv, double tol, _2dVector& place);
// Where no place beside its bar is clear: the place nearest the bar (its
// nearer edge at most `reach` from the straight part) whose label lies on
// no text, bubble or leader (and, `clearOfLines`, on no line) and whose
// straight leader from the bar to the label's nearer edge crosses no text,
// bubble, title or leader (and, `clearOfLines`, no dimension line).  `leader`
// receives that leader, of no length where the label stands by its bar.
bool LedBesidePlace(CellGrid& grid, const Movable& mv, double tol, double unit, double reach, bool clearOfLines,
                    _2dVector& place, Seg& leader, const KeepOff& keepOff = {});
// The labels standing on the places of a label beside its bar within
// `reach` of it where only labels that may give way (`mayGiveWay`, per
// item) lie: the set of them on each such place, the nearest place first,
// each set once, at most `most` sets.
std::vector<std::vector<int>> BesideBlockers(CellGrid& grid, const Movable& mv, double tol, double reach,
                                             const std::vector<bool>& mayGiveWay, std::size_t most);
// How far a label beside its bar, moved by `v`, stands from the straight
// part of its bar (0 where it lies on it).
double BesideGap(const Movable& mv, const _2dVector& v);
// Files the fixed entities: texts and bubbles, bars with their width, and
// the other lines as outlines to keep clear of where possible.
void FileFixed(const Drawing& d, CellGrid& grid);

// The label lines of a drawing: a bar label's level leader, or an opening's
// level leg with its texts centred over it.  The texts, bubbles and leader
// legs standing on a label line join its movable item.
class LabelCarriers {
 public:
  // Files the label lines of the drawing's entries.
  explicit LabelCarriers(Drawing& d);
  // The label line a text or bubble at `p` stands on: the one it fits best,
  // within `reach`; -1 when none.  A text stands over the middle of its
  // line, `offsetA` or `offsetB` off it; a bubble (`atEnd`) sits on the
  // line, `offsetA` beyond an end.  A bar's label stands on a bar's label
  // line, an opening's text on an opening's leader, never one on the
  // other's.
  int Near(const _2dPoint& p, double reach, double offsetA, double offsetB, bool atEnd, int kind);
  // Counts a text (or bubble) standing on the line: two labels drawn on one
  // spot each keep their own line.
  void Hold(int carrier, bool text) { ++m_held[2 * static_cast<std::size_t>(carrier) + (text ? 1 : 0)]; }
  // The movable item of the label line, made on first asking.
  int MovableOf(int carrier);
  // Joins each leader leg with one end on a label line to that line's item;
  // `overlapping`: a leg ending where two label lines overlap goes to the
  // one whose end it meets, or which holds a leg of its row of dots.
  void AttachLegs(bool overlapping = false);

 private:
  // Each leg to the line holding fewest legs yet of those its end lies on.
  void AttachLegsByCount();

  Drawing& m_d;
  CellGrid m_carriers;
  std::vector<int> m_entry;    // per label line: its entry
  std::vector<int> m_movable;  // per label line: its movable item, or -1
  std::vector<int> m_held;     // per label line: the bubbles and texts it holds
};

// When the legs of a place matter: never (the item's own place, kept
// wherever no text lies on it), only where the place is clear otherwise, or
// always.
enum class LegsWanted { kNever, kWhereClear, kAlways };

struct Verdict {
  bool hard = true;
  bool soft = true;
  bool lead = true;  // its leaders cross no dimension line, title or text, and no leader runs over it
  // What a reader sees of its leaders: how often they cross a dimension
  // line or another label's leader (or a leader runs over its texts), and
  // whether one runs over a text or across a title.
  int crossings = 0;
  bool blind = false;
};


// What an item's boxes last met at the places it tried (a bar, a text):
// the places tried next, a step or two away, mostly meet one of them
// again, and are told so without a search.  Good while nothing is filed,
// taken back or killed in the grid.
struct Blockers {
  static constexpr std::size_t kKept = 4;
  int ids[kKept] = {-1, -1, -1, -1};
  std::size_t next = 0;
  void Note(int id) {
    for (const int kept : ids)
      if (kept == id) return;
    ids[next] = id;
    next = (next + 1) % kKept;
  }
  // Whether one of the boxes meets (by `meets`) one of them that a search
  // over the box's clearance would come upon (AnyNear with `margin`; Any
  // without one): the place is then not clear.
  template <class Meets>
  bool Met(const CellGrid& grid, const std::vector<Item>& boxes, Meets meets,
           double margin = std::numeric_limits<double>::infinity()) const {
    // Without a margin every blocker stands near enough: its bounds are
    // not looked at.
    const bool anyDistance = margin == std::numeric_limits<double>::infinity();
    for (const Item& b : boxes) {
      const Box reach = b.box.Grown(kClearanceShare * b.height);
      for (const int id : ids)
        if (id >= 0 && (anyDistance || grid.StandsNear(reach, margin, id)) &&
            meets(grid.Items()[static_cast<std::size_t>(id)], b) && grid.Finds(reach, id))
          return true;
    }
    return false;
  }
};

// Whether a filed item lies on a box of the item placed: a line through
// it, a text or bubble within the clearance of the two.
bool MeetsPlaced(const Item& it, const Item& b, double tol);
// Whether a box of an item lies on one of the blockers a search over its
// clearance would come upon: the place is then not clear (Check answers
// so at once).
bool OnBlocker(const CellGrid& grid, const std::vector<Item>& boxes, double tol, const Blockers& blockers);
// What the item's boxes, its level lines (`lines`: a label's leader under
// its text, a dimension's lines) and its legs (leaders from the bar,
// stretched as it moves) would meet at a place.  With `blockers`, a place
// whose box meets one of them answers at once that it is not clear (the
// rest of the verdict then untold), and what a box meets is noted there;
// `blockersAsked`: OnBlocker has answered no for these boxes already.
// `byCircles`: a leg runs over a bubble only where it passes through its
// circle, as a reader sees it (through its box elsewhere).
Verdict Check(CellGrid& grid, const std::vector<Item>& boxes, const std::vector<Seg>& lines,
              const std::vector<Seg>& legs, double tol, LegsWanted legsWanted = LegsWanted::kAlways,
              Blockers* blockers = nullptr, bool blockersAsked = false, bool byCircles = false);
// Whether the item stands wholly clear at a place: Check's verdict hard and
// soft, with no crossing and no leg blind, told at the first thing met.
bool AllClear(CellGrid& grid, const std::vector<Item>& boxes, const std::vector<Seg>& lines,
              const std::vector<Seg>& legs, double tol);
// Whether a leg runs over a text or across a title (a fixed barrier): the
// `blind` of Check's verdict on the legs alone, without counting what they
// cross on the way.
bool LegsBlind(CellGrid& grid, const std::vector<Seg>& legs, double tol);
// Whether a leg crosses a filed leader or dimension line, told at the
// first: in a grid of lines only (the leaders laid), Check's verdict on the
// legs alone counting a crossing.
bool LegsCross(CellGrid& grid, const std::vector<Seg>& legs, double tol);
// How many filed leaders and dimension lines the legs cross, in a grid of
// lines only, as LegsCross finds them; counted no further than `most`.
int LegCrossings(CellGrid& grid, const std::vector<Seg>& legs, double tol, int most);

// A place tried: the label moved by `v`; its leaders' moving ends by `v`
// and `end` more, their fixed ends by `start` (a label taken across the
// group of bars its leader runs over).
struct Try {
  _2dVector v;
  _2dVector end;
  _2dVector start;
  Try(const _2dVector& offset) : v(offset) {}  // NOLINT: a plain move
  Try(const _2dVector& offset, const _2dVector& endMore, const _2dVector& startMove)
      : v(offset), end(endMore), start(startMove) {}
};


// The places tried, in order: where it stands; out along its leader; the
// other side of the bar (across the group a leader runs over); then out
// with the leader turned aside.
std::vector<Try> Offsets(const Movable& mv, double stride = 1.0);
// The same, into `into` (its room kept from one label to the next).
void Offsets(const Movable& mv, double stride, std::vector<Try>& into);

// The leg as drawn after the try.
inline Seg LegAfter(const Leg& leg, const Try& t) {
  Seg s = leg.drawn;
  _2dPoint& moving = leg.endMoves ? s.b : s.a;
  _2dPoint& fixed = leg.endMoves ? s.a : s.b;
  moving = moving + t.v + t.end;
  fixed = fixed + t.start;
  return s;
}
// The place the label takes for its first leg, drawn to the label as it
// was drawn, to start at the point its bar's line was drawn from moved by
// `start`.
inline _2dVector PlaceLedFrom(const Movable& mv, const _2dVector& start) {
  const Leg& leg = mv.legs.front();
  const _2dPoint fixed = leg.endMoves ? leg.drawn.a : leg.drawn.b;
  const _2dPoint drawnEnd = leg.endMoves ? leg.drawn.b : leg.drawn.a;
  return (fixed - drawnEnd) + start;
}
// Moves the item's entities by the try, its legs stretched.
void Apply(Movable& mv, const Try& t, AcadViewBoard& board);
// Moves the label's texts, bubble and label lines by `by`, its legs drawn
// from its bar as at the place `at`.
void MoveLabel(const Movable& mv, const _2dVector& by, const Try& at, AcadViewBoard& board);
// Draws the label's legs from its bar as at the place `at`.
void DrawLegsAt(const Movable& mv, const Try& at, AcadViewBoard& board);
// A label's texts and bubbles, label lines and legs at a place.
struct LabelShape {
  std::vector<Item> boxes;
  std::vector<Seg> lines, legs;
};
LabelShape LabelShapeAt(const Movable& mv, const Try& t);
// The same into `into`, its storage kept: for the searches that look at
// many places of one label in turn.
void LabelShapeAt(const Movable& mv, const Try& t, LabelShape& into);
// Files a label at a place as the pass files a placed label; answers the
// ids.
std::vector<int> FileLabel(CellGrid& grid, const LabelShape& s, int group);
// How long the label's longest leg is.
double LongestLeg(const LabelShape& s);
// Whether a leg runs through the label's own text or bubble: a leader
// drawn to the far end of its label line across the text it carries (the
// text hung on the side of its line the leader comes from).  A leg ending
// at its label line only touches the text's edge, kept out by a quarter of
// a text height.
bool LegsOverOwn(const std::vector<Seg>& legs, const std::vector<Item>& boxes);
// A placed label whose legs or label lines cross another label's leader
// (on a section: a face's lane label led past it), or run over a text or
// the title, moves to the nearest of its places within a leader's reach
// where they cross no leader, run over no text, on no text, bar or label,
// its leaders crossing fewer lines than where it stood, no farther from
// its bar than the reach it stood in; where none is, it stays
// (PlacementUntangle.cpp).  Answers how many moved.
int LeadOffLeaders(Drawing& d, CellGrid& grid, std::vector<std::vector<int>>& filedOf, std::vector<Try>& takenOf,
                   const std::vector<bool>& clearOf, std::vector<bool>& movedOf, AcadViewBoard& board);
// Two placed labels whose leaders cross change places where that leaves
// fewer crossings, until no exchange does (PlacementUntangle.cpp).  Each
// item's filed grid ids and its place (`filedOf`, `takenOf`) are kept up
// to date; `movedOf` marks the labels moved.  Answers how many exchanges
// were made.
int UntangleLeaders(Drawing& d, CellGrid& grid, std::vector<std::vector<int>>& filedOf, std::vector<Try>& takenOf,
                    const std::vector<bool>& clearOf, std::vector<bool>& movedOf, AcadViewBoard& board);
// Lengthens the label lines whose text runs into its own bubble; answers
// whether any label was lengthened.
bool FitLabels(const Drawing& d, AcadViewBoard& board);
// Slides the labels hung on leaders apart along their lanes (beside the
// face their bars lie at), in the order of their bars; answers whether any
// label moved.  `levelled`: the drawing's labels are brought level (a
// section), its lanes told apart more finely.  `alone` (sorted): labels
// that alone move in a lane holding one of them, the others kept where
// they stand.
bool SpreadLanes(const Drawing& d, AcadViewBoard& board, bool levelled = false,
                 const std::vector<const Entity*>& alone = {});
// The wall plan's lanes: each wall face's labels on one label line beside
// the face, slid apart along it in the order of their bars
// (PlacementWallPlanLanes.cpp).  Where most faces' labels do not fit a
// lane (a plan at 1:100), the labels of each face stand in several lanes
// stepped out from it where at least half of them find a clear place so,
// and `laid` takes the entities of the labels laid so; `oneLanes` tells
// whether the faces' labels stand in one lane each, only the stretches a
// lane cannot hold stepped.  Answers whether the labels stand in lanes.
bool SpreadWallPlanLanes(const Drawing& d, AcadViewBoard& board, std::vector<const Entity*>* laid = nullptr,
                         bool* oneLanes = nullptr);
// Lays out the labels of each face of a section in lanes stepped out from
// the face, in the order of their bars (PlacementSectionLanes.cpp); answers
// whether any label moved.  `laid` takes the entities of every label the
// lanes took in hand, `shifted` of those they moved (placed on their own
// afterwards, not with their levelled partners, as are those left to the
// pass for their slots lying far along their face), `sent` of those;
// `standing` of every label standing clear where the view drew it,
// `covered` of every other label; `lanePlaces` takes each label laid in a
// lane beyond its face's own, its entities and the move to its slot.
bool StackSectionLanes(const Drawing& d, AcadViewBoard& board, std::vector<const Entity*>* laid = nullptr,
                       std::vector<const Entity*>* shifted = nullptr, std::vector<const Entity*>* sent = nullptr,
                       std::vector<const Entity*>* standing = nullptr, std::vector<const Entity*>* covered = nullptr,
                       std::vector<std::pair<const Entity*, _2dVector>>* lanePlaces = nullptr);

// Slides of the labels of one lane (in the order of their bars, each
// taking the stretch [lo, hi] along it) such that each stands clear of the
// next by `gap`, the sum of the squared slides the least (PlacementLanes.cpp).
std::vector<double> LaneSlides(const std::vector<double>& lo, const std::vector<double>& hi, double gap);
template <class Label>
std::vector<double> LaneSlides(const std::vector<Label>& lane, double gap) {
  std::vector<double> lo, hi;
  for (const Label& l : lane) {
    lo.push_back(l.lo);
    hi.push_back(l.hi);
  }
  return LaneSlides(lo, hi, gap);
}
// The ways out of lane labels from their bars, told apart to a 64th of a
// turn; a lane runs along the way out turned a quarter left.
inline constexpr int kLaneTurns = 64;
inline const double kLaneTurn = 2.0 * g_Pi / kLaneTurns;
_2dVector LaneOut(int direction);
_2dVector LaneAlong(int direction);
// The stretch of a lane an item takes: its texts, bubbles and its first
// `carriers` label lines projected on the lane's direction `p`.
void LaneStretch(const Movable& mv, std::size_t carriers, const _2dVector& p, double& lo, double& hi);
// A label the lanes may take: a text with its bubble on one leader and its
// label line, not a dimension nor a label led across a group of bars.
inline bool IsLaneLabel(const Movable& mv) {
  return !mv.dim && mv.hasOut && mv.legs.size() == 1 && mv.lines.size() == 2 && !mv.boxes.empty() && !mv.runs;
}
// The way out of a leader label from its bars, in 64ths of a turn: across
// its label line, on the side its leaders leave their bars to; false for a
// label line shorter than `tol` or one running out from the bars
// (PlacementLanes.cpp).
bool LaneDirection(const Movable& mv, double tol, int& direction);
// The straight pieces of the drawing's bars, where leaders start, filed on
// a grid of the drawing's cell (PlacementLanes.cpp).
CellGrid BarPieces(const Drawing& d);

}  // namespace placement
