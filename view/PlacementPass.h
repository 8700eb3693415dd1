// One run of the text placement pass over a sorted drawing: its grid, what
// each item took and where it stands.  TextPlacement.cpp takes the items in
// their order; a dimension's line and figure are placed by
// PlacementDimensionFigures.cpp, a label in its turn by
// PlacementLabelTurn.cpp, and the labels left far from their bars are
// settled nearer, others giving way, by PlacementSettle.cpp.
#pragma once

#include "view/PlacementDrawing.h"
#include "view/TextPlacement.h"

#include <memory>
#include <utility>
#include <vector>

namespace placement {

// How far (paper mm) from its bar a label led to it may stand: first
// within the reach most labels keep, then, where only lines lie near the
// bar, a little further, still read as the bar's.
constexpr double kLedNear = 7.0;
constexpr double kLedFar = 13.0;
// Beyond that only on a plan so crowded that nothing nearer lies on no
// text: never on a text or a figure, however far.
constexpr double kLedLast = 40.0;
// How far (paper mm) from its bar a section's label may stand and still be
// read as its bar's at a glance.
constexpr double kSectionReaderReach = 15.0;
// How near (paper mm) its bar a section's label stands where the bar's
// surroundings leave room: read as the bar's without a look along the
// leader.
constexpr double kSectionNearReach = 7.8;
// How much longer (paper mm) than where it stood the leaders of a section's
// label settled within that reach may run: a leader a little longer to a
// label by the bar reads better than a label lost past the chains.
constexpr double kLongerLeg = 5.0;

// The pieces of bar a label's leaders start on, found in `bars` (BarPieces);
// with `dots`, for a leader from a dot (on no piece), the dot's centre.
std::vector<Seg> PiecesLedFrom(CellGrid& bars, const Movable& mv, double tol, bool dots = false);
// The bar lines a label's leaders start on, each as its straight pieces:
// where several bars lie along one line (a bar lapped on another, a bar
// bent along a face), the label is read as any of theirs
// (PlacementSettleClose.cpp).
std::vector<std::vector<Seg>> BarsLedFrom(const Drawing& d, const Movable& mv);
// The drawing's bars, each as its pieces with their bounds, read once for
// a step that looks up the bars of many labels.
struct DrawnBar {
  Box bounds;
  std::vector<Seg> segs;
};
std::vector<DrawnBar> DrawnBars(const Drawing& d);
// The bars (of `drawn`, in the drawing's order) a leg of the label starts on.
std::vector<std::vector<Seg>> BarsLedFrom(const std::vector<DrawnBar>& drawn, const Movable& mv, double tol);
// How far the label at the place `t` stands from the pieces of bar, as a
// reader sees it: its text or bubble, whichever is nearer; where that is
// beyond `within`, some distance beyond it.
double ReachFrom(const Movable& mv, const std::vector<Seg>& pieces, const Try& t, double within);
// Whether a leg passes by a bubble of its own label (within `gap`) without
// ending at it, and whether a leg doubles back along its own label past
// its bubble to the far end of its line, however far from the bubble:
// both read as led to the bubble or struck through it.
bool LegsByOwnBubble(const std::vector<Seg>& legs, const std::vector<Item>& boxes, double gap);
// The points a single leader may start at besides the point it was drawn
// from: every stretch's end along the pieces of bar it starts on that
// lies on each of its bars (not a piece's end, where the line may end at
// a break line with the others' ends) (PlacementSettleClose.cpp).
std::vector<_2dPoint> LeaderStarts(const Movable& mv, const std::vector<Seg>& pieces,
                                   const std::vector<std::vector<Seg>>& bars, double tol);
// Where a label's first leg reaches it, and the middle of its first label
// line, with the label at the place.
_2dPoint Reached(const Movable& mv, const Try& t);
_2dPoint LineMiddle(const Movable& mv, const Try& t);
bool LegsDoubleBack(const LabelShape& s, double gap, double tol);
// A single label of a section standing clear (`clear`), one that may settle
// nearer its bar or give way: not a levelled pair.
bool SingleSectionLabel(const Movable& mv, bool clear);
// How near a label's leg or label line may run to a range figure: within
// it, read as running through the figure, the figure would slide off it on
// a second pass.
double FigureClearance(const Drawing& d);
// Whether a leg or label line of the label at the shape runs within
// `clearance` of a range figure.
bool GrazesFigure(const Drawing& d, CellGrid& grid, double clearance, const LabelShape& there);

// A section's label looking over the places within a reach of its bars on
// a fine grid (PlacementSettleClose.cpp).
struct CloseLook {
  std::vector<Seg> pieces;              // the pieces of bar its leader starts on
  std::vector<std::vector<Seg>> bars;   // the bar lines those pieces lie along
  double longest = 0.0;                 // how long its leader may run
  int crossed = 0;                      // the dimension lines its leaders cross where it stands
  // Whether its leader keeps to the side of the face its bar lies at,
  // leaving the concrete by that face.
  bool ownSide = false;
  double figureClearance = 0.0;         // how near a range figure its leader may run
  std::vector<std::pair<double, _2dVector>> order;  // the places within the reach, nearest first
  // The points along its pieces, on each of its bars, a single leader may
  // start at besides the point it was drawn from (the same at every place).
  std::vector<_2dPoint> starts;
  // For each place of the order, once looked at: 1 where a bar, outline
  // or other fixed line or text lies on its text or bubble (the place is
  // taken for the whole pass), 2 where none does; 0 not yet looked at.
  std::vector<char> fixedTaken;
  // For each place of the order, the filed item last found on its text,
  // bubble or label lines (-1: none yet): while that item stands the place
  // is still taken.
  std::vector<int> takers;
};

// A label's places within a reach of its bars as a close look ordered
// them, kept for the next look at the same label: the order hangs only on
// its texts, bubble and lines as drawn, the pieces and bars its leaders
// start on and the reach, and a place found under a fixed item stays
// taken, fixed items never moving (PlacementMakeRoom.cpp).
struct KeptLook {
  bool valid = false;
  std::vector<Item> boxes;
  std::vector<Seg> lines;
  std::vector<Seg> pieces;
  std::vector<std::vector<Seg>> bars;
  double within = 0.0;
  std::vector<std::pair<double, _2dVector>> order;
  std::vector<char> fixedTaken;
  // Per place of the fine grid looked over for free places (column by
  // column): 1 where a fixed item lies on its texts, bubble or lines.
  std::vector<char> underFixed;
};

// What changed in the drawing over the rounds of the near settling: the
// bounds of each label moved, before and after, in turn; and per label,
// how many of them there were when it last looked (0: it has not looked).
struct NearChanges {
  std::vector<Box> changes;
  std::vector<std::size_t> lookedAt;
};

struct Pass {
  Pass(Drawing& drawing, CellGrid& cells, AcadViewBoard& b, TextPlacementOutcome& o);

  Drawing& d;
  CellGrid& grid;
  AcadViewBoard& board;
  TextPlacementOutcome& out;
  // A crowded section: a label keeps near where it was drawn once a place
  // with no text on it is found.
  bool crowdedSection = false;
  // A section: once a label has a usable place, only the places no text
  // or bar lies on count against the further tries it makes.
  bool section = false;
  // A wall plan whose faces' labels stand in one lane each (only the
  // stretches a lane cannot hold stepped): a label the lanes left without a
  // place whose best place, beyond a reader's reach, runs a leader over a
  // text looks on over every place for one whose leaders run over none.
  bool oneLanes = false;
  // The shapes StandsCloseAt and LedCloseAt look at, their storage kept
  // from one place to the next.
  LabelShape standShape, ledShape;
  std::vector<std::pair<double, _2dVector>> ledStarts;
  // Per label, its places as MakeRoomForFarSectionLabels last looked over
  // them: as a far label, and as one that may give way to another.  The
  // step runs again every round of the parting; most labels stand as they
  // stood.
  std::vector<KeptLook> farLooks, roomLooks;
  // Per label, the places SettleFarSectionLabelsClosely found under a
  // fixed item, looking for free ones.
  std::vector<KeptLook> freeLooks;
  // The concrete's outline lines, filed at the first look that asks which
  // face a leader leaves the concrete by (PlacementSettleClose.cpp).
  std::unique_ptr<CellGrid> outlines;
  // The last close look at a section's far labels, once the labels about
  // them have come nearer their bars: a label keeps to the side of its own
  // face, and one standing on a text, or led over one, counts every line
  // its leaders cross (see LookFromStanding).
  bool lastLook = false;

  // Per item: whether it moved off its first place, and whether it stands
  // clear (a range figure that gave way is placed twice).
  std::vector<bool> movedOf, clearOf;
  // Per label: what it filed in the grid where it was placed, and its place.
  std::vector<std::vector<int>> filedOf;
  std::vector<Try> takenOf;
  // Per label beside its bar led to it from a place off it: its leader as
  // filed, or -1.
  std::vector<int> ledOf;
  // Where each dimension's line and figure stand once placed: the line's
  // point and the figure's slide along it.
  std::vector<std::pair<_2dPoint, double>> dimensionAt;
  // Each label's own place held for it until its turn (labels in lanes),
  // and whether the places are held yet.
  std::vector<std::vector<int>> held;
  bool holding = false;
  std::vector<Try> places;  // the places a label tries (room kept from one to the next)

  // Dimensions (PlacementDimensionFigures.cpp).
  struct Placed {
    bool valid = false, clear = false, moved = false;
  };
  // Files every dimension's lines as they stand, so that no figure placed
  // before a dimension settles on its line.
  void FileDimensionLines();
  // Files a dimension's figure and lines as they stand.
  void FileDimension(Movable& mv, int group, const DimensionShape& s);
  // Places a dimension's figure: its line moved out or in, the figure slid
  // along it, the first place clear of everything (or clear but for
  // outlines); files what it takes.
  Placed PlaceDimension(Movable& mv, int group);
  // Places the dimension `m` in its turn, a range figure blocked by earlier
  // range figures' lines placed before them; sets whether it moved and
  // stands clear; false for a dimension with no shape.
  bool PlaceDimensionTurn(std::size_t m, bool& clear, bool& moved);
  // Slides each range figure a label's leader runs over along its line to
  // the nearest place clear of leaders, texts and lines.
  void SlideRangeFiguresOffLeaders();

  // Labels (PlacementLabelTurn.cpp).
  // Holds each label's own place for it (lanes: a label placed before it
  // keeps off it).
  void Hold();
  // Places the label `m` in its turn; sets the move it took and whether it
  // stands clear.
  void PlaceLabelTurn(std::size_t m, _2dVector& chosen, bool& clear);
  // Of a label the face lanes laid beyond its face's own lane: where its
  // slot is still clear, the place about where the view drew it nearest
  // its bar (nearer than the slot) that is clear and whose leaders cross
  // nothing, else the slot (`taken`); false where its slot is taken.
  bool NearerThanLane(std::size_t m, Try& taken);
  // Of a label of one text on one label line: its text's box among the
  // label's boxes, its entity, and the move that hangs it on the other
  // side of the line; false for any other label.
  bool TextAcrossLine(std::size_t m, std::size_t& box, EntityPtr& text, _2dVector& across) const;

  // A label whose leg runs through its own text where it stays (the text
  // hung on the side of its label line the leader comes from: a section's
  // label, the other side taken in its turn, or a wall plan's laid in its
  // lane so) has that text hung on the other side of its line once every
  // label stands, where the text lies on nothing there: the places held in
  // the label's turn, and the labels that stood there then, may have moved
  // since.  The label's lines and leaders stay as they are.  Where that
  // side is taken too, the label is mirrored along its line where that is
  // clear (MirrorOffOwnLeader).  So is a label whose leg runs by its own
  // bubble to the far end of its line.
  void HangOwnTextsOffLeaders();
  // Mirrored labels (PlacementMirror.cpp).
  // Of a label of one text on one label line whose leg runs through that
  // text or by its bubble (with `anyLegs`, of any label: a dot row's legs
  // fanning from one end of its line, a levelled pair's two labels): the
  // label mirrored along its line (bubble to the other end, its legs led
  // to the end the bubble stood at; each label of a pair along its own
  // line, so that the two stay level), where that lies on no text (nor on
  // a line, unless it stood on one), no leg passing a bubble by
  // `bubbleGap` or less, and crosses no more than it stood (with
  // `crossNone`, crosses no leader at all), and filed there; false where
  // it stays.  With `anyLegs` besides: no leg doubling back along its
  // label, the label not taken out of the 8 or 15 mm a reader looks in
  // where it stood within them (with `noFarther` no farther from its bar
  // at all beyond 8 mm), and a single label, where its mirrored place is
  // taken, shifted a little along its line or across it (no farther).
  // With `slideOnly` the label is not mirrored but slid along its line
  // (a single label of one line), its legs following it.
  bool MirrorOffOwnLeader(std::size_t m, double bubbleGap = 0.0, bool crossNone = false, bool anyLegs = false,
                          bool noFarther = false, bool slideOnly = false);
  // A label whose leg runs by its own bubble (within a millimetre) on its
  // way to the far end of its line, or doubles back along its label past
  // the bubble however far from it, mirrored along the line where that is
  // clear, its leaders crossing none (mirrored across another's leader, it
  // would be exchanged with that label on a second pass); on a section,
  // where that is taken, slid a little along its line; false where it
  // stays.
  bool MirrorOffOwnBubble(std::size_t m);
  // A label of one label line whose legs run through its own text: the
  // legs led to the end of its line away from its bubble (the text lying
  // between), where none then runs through its text, by its bubble or
  // back along its label, nor crosses more, nor over a text where none
  // did; false where they stay.
  bool GatherLegsAtLineEnd(std::size_t m);
  // A row of dots' label whose leg from its first dot runs aslant to the
  // far end of its line (the line lengthened there for its text), slid
  // along its line towards its bubble until that leg meets the line the
  // way the other legs do (where no place so is clear, that leg alone led
  // so, the line running on past it), where its leaders then cross fewer
  // leaders or run over no text where one did, and nothing worse; false
  // where it stays (PlacementMirror.cpp).
  bool StraightenRowLeg(std::size_t m);
  // The label, its entities moved, takes the texts, lines and legs of
  // `shaped` at the place `at`: its legs drawn there, and filed anew.
  void StandAs(std::size_t m, const Movable& shaped, const Try& at);
  // Every row of dots' label of a section so.
  void StraightenRowLegs();
  // Two section labels whose leaders cross, or one whose leg runs through
  // its own text and one standing where it would stand mirrored, each
  // stay, are mirrored along their lines, step a little about their places
  // or take each other's, where their leaders then cross fewer leaders (or
  // as few, neither leg through its own text), neither label going beyond
  // the reach it stood in nor onto a text, line or leader
  // (PlacementPartPairs.cpp).  True where a pair parted.
  bool PartCrossingPairs();
  // Moves the label `m` to the place `t`, arranged as `arranged` (mirrored
  // along its line by the moves of its text, bubble and label line where
  // `mirrored`), and files it there.
  void ArrangeLabel(std::size_t m, const Movable& arranged, bool mirrored, const _2dVector& textBy,
                    const _2dVector& bubbleBy, const _2dVector& lineBy, const Try& t);

  // Labels settled nearer their bars once every label stands
  // (PlacementSettle.cpp).
  void SettleFarLabels();
  // A section's label standing further from its bar than a reader looks
  // (its text or bubble from the pieces of bar its leaders start on) tries
  // its places once more when every label stands where it stays: the
  // places held in its turn for labels that went elsewhere are free.  It
  // takes the nearest clear place nearer its bar, on no longer a leader,
  // whose leaders cross nothing.
  void SettleFarSectionLabels();
  // A section's label still beyond that reach takes the nearest place
  // within it, on leaders a little longer at most, that run over no text
  // and cross no leader nor more dimension lines than where it stood; the
  // one or two labels in its way giving way, each to a clear place as near
  // its own bar, their leaders crossing nothing.
  void MakeWayForFarSectionLabels();
  // A single label still beyond that reach takes the nearest place within
  // it on a fine grid (PlacementSettleClose.cpp): on no text, bar, outline
  // or dimension tick, its leader from the point of the line its bar lies
  // along that leaves it shortest, over no text of its own or another's,
  // across no leader nor more dimension lines than where it stood, a
  // little longer at most.
  void SettleFarSectionLabelsClosely();
  // A single level section label still beyond that reach, every level
  // place within it refused, turned upright (its text reading from below,
  // as the drawing's upright labels read) takes the nearest place within
  // it as SettleFarSectionLabelsClosely places a label, its leader meeting
  // the end of its line away from its bubble, off that bubble; where the
  // drawing has no upright label, or no such place is clear, it stays
  // level where it stands (PlacementTurnUpright.cpp).
  void TurnFarSectionLabelsUpright();
  // The level label as it stands turned upright about the middle of its
  // line, in its place as drawn: its bubble at the upper end or the lower,
  // its text right of the line or left, its leader led to the other end;
  // false for any label but one of one text, bubble and level line led by
  // one leg.
  bool TurnedUpright(const Movable& level, bool bubbleUp, bool textRight, Movable& up) const;
  // The label `m` turned so (`up`), its entities turned where it stands.
  void StandUpright(std::size_t m, const Movable& up);
  // Whether the label at the shape has its text or bubble on a fixed line
  // (the concrete's faces, a break line, a bar, a dimension line), or its
  // label line across one or within a millimetre of one at an end.
  bool OverFixedLine(const LabelShape& there);
  // A wall plan's label standing beyond that reach (laid in a lane far
  // out, or placed far off) takes the nearest place within it on the fine
  // grid, as SettleFarSectionLabelsClosely places a section's, its label
  // line too across no other label's leader or label line
  // (PlacementWallPlanSettle.cpp).
  void SettleFarWallPlanLabels();
  // A section's label still beyond that reach, every place within it
  // refused, takes one that only one or two labels within their own reach
  // stand on or lie in its leader's way (PlacementMakeRoom.cpp): those
  // labels go to places on the fine grid within their reach, no further
  // from their bars than they stood (or a near reach), on nothing, their
  // leaders crossing nothing; the far label's leader as
  // SettleFarSectionLabelsClosely leads it, across no other label's lines.
  void MakeRoomForFarSectionLabels();
  // A single section label within that reach whose leg or label line
  // crosses the legs of a row of dots' label takes, as a far label does,
  // the nearest place within the reach it stands in (the near reach, or a
  // reader's) where it stands clear and its leader crosses nothing, one or
  // two single labels in its way giving way; the rows stay.
  void MakeRoomForRowCrossings();
  // A single section label within that reach but past the near reach takes
  // the nearest place within the near reach on the fine grid, as
  // SettleFarSectionLabelsClosely places it, its leader by its own bubble
  // nowhere and doubled back nowhere; no other label moves
  // (PlacementSettleNear.cpp).  With `wallPlan`, a wall plan's labels so,
  // those laid in their lanes and dot rows' labels among them, each taking
  // the place within the near reach nearest where it stands.  Answers how
  // many labels came nearer.
  // With `since`, the step is one of several rounds: it gathers there the
  // bounds of each label that came nearer, where it stood and where it
  // stands, and looks at a label only where one of those gathered since
  // it last looked meets the ground its tries cover (elsewhere nothing
  // changed since it found no place).
  int SettleSectionLabelsNear(bool wallPlan = false, NearChanges* since = nullptr);
  // Whether the label at the shape stands a little apart from every other
  // label's text and bubble, its lines across none of their lines.
  bool StandsApartNear(std::size_t m, const LabelShape& there);
  // Whether a label line of the label at the shape runs within a little of
  // a text, bubble or figure not its own.
  bool LinesNearText(std::size_t m, const LabelShape& there);

  // The steps of that fine look (PlacementSettleClose.cpp).  Whether the
  // label is a single section label beyond a reader's reach of each of its
  // bars (its pieces and bars set in `look`, found in `barGrid`): led by a
  // single leg, or with `manyLegs` by any.
  bool FarSectionLabel(std::size_t m, CellGrid& barGrid, CloseLook& look, bool manyLegs = false);
  // Whether the label is a single section label led from a bar (set in
  // `look`), one that may give way to a far label.
  bool MayMakeRoom(std::size_t m, CellGrid& barGrid, CloseLook& look);
  // How far the label at the place stands from the farthest of its bars.
  double BarsReach(std::size_t m, const CloseLook& look, const Try& t, double within) const;
  // The places within `within` of each of its bars, nearest first (with
  // `byOneBar`, then those within it of one of its bars only), and how
  // long its leader may run and what it may cross (the label taken up).
  // With `slide` (not negative), only the places its leader can reach
  // from a start at most `slide` along from where it starts now: a label
  // whose leader may slide no further passes over the rest unlooked.
  // With `nearestTo`, the places nearest that place come first (of places
  // as near, in the order above); with `onlyFree`, only the places where
  // the label stands clear (StandsCloseAt, over outlines where
  // `freeOverOutlines`) are kept.
  // With `kept` (looking for free places off the outlines), the places a
  // look at the same label found under a fixed item are passed over, and
  // those found now are noted there.
  void LookClosely(std::size_t m, double within, CloseLook& look, bool byOneBar = false, double slide = -1.0,
                   const _2dVector* nearestTo = nullptr, bool onlyFree = false, bool freeOverOutlines = false,
                   KeptLook* kept = nullptr);
  // Whether its texts, bubble and label lines at the place lie on nothing
  // and cross no line, nor stand on a dimension's tick (on a crowded
  // section, `overOutlines`, they may lie over the concrete's outlines, the
  // leader then read over them and kept off its own bubble).
  // Off the outlines, `taker` (where given) is set to the item found on
  // them, or -1.
  bool StandsCloseAt(std::size_t m, const _2dVector& v, bool overOutlines = false, int* taker = nullptr);
  // Whether a leader from a point along its bar reaches the place over no
  // text, across no leader: the place `t` and the label's shape there.
  bool LedCloseAt(std::size_t m, const CloseLook& look, const _2dVector& v, Try& t, LabelShape& there,
                  bool overOutlines = false);
  // What LookClosely finds of the label where it stands: how long its
  // leader may run, what it crosses, how near a range figure it may run.
  void LookFromStanding(std::size_t m, CloseLook& look);
  // LookClosely over the places within `within` of each bar, the order
  // taken from `kept` where that was ordered for the same texts, bars and
  // reach (and kept there otherwise), with what was found fixed on them.
  void LookKept(std::size_t m, double within, CloseLook& look, KeptLook& kept);
  // Whether `kept` was looked over for the label as it is drawn now, with
  // the pieces and bars of `look`, within `within`; where not, it is taken
  // over for that look, emptied.
  bool Keeps(KeptLook& kept, std::size_t m, const CloseLook& look, double within) const;

 private:
  // The room made for far labels, or (`acrossRows`) for labels crossing
  // a row's fan.
  void MakeRoomFor(bool acrossRows);
  void Unfile(std::size_t m);
  void Refile(std::size_t m);
  std::vector<int> FileAt(std::size_t m, const _2dVector& place, const Seg& leader);
  void MoveTo(std::size_t m, const _2dVector& place, const Seg& leader, std::vector<int> ids);
  // Moves the leader label to the place `t`, its items filed as `ids`.
  void TakeLabelPlace(std::size_t m, const Try& t, std::vector<int> ids);
  bool Settle(std::size_t m, double reach, double asideReach);
  // Per item: whether it is a dimension, and whether a chain or overall
  // dimension (not a range figure's): lines a bubble moved aside keeps off.
  std::vector<bool> offEveryDimension, offOutlineDimensions;
};

}  // namespace placement
