// One placement of every text and bubble of a finished drawing.  Whatever a
// view drew, the pass sorts its visible entities into what stays where it is
// (bars and dots, concrete and outline lines, titles, section marks, table
// cells) and what may move (bar labels and bubbles with their leaders,
// opening leader texts, dimension figures, result and slab labels), then
// takes the movable items one by one in a fixed order: each tries its places
// in a fixed order, keeps the first that is clear of everything fixed and of
// every item already placed, and reserves what it takes.  The boxes live in
// a grid of cells, so the pass stays linear in the drawing's texts.
//
// The pass only moves entities: no text, value or handle changes, and two
// runs on the same drawing give the same places.
#pragma once

#include "platform/Kernel.h"
#include "platform/ViewBoard.h"
#include "view/TankView.h"

#include <string>
#include <vector>

// A leader the pass ties a label to its bar with, where no place beside
// the bar was clear: from the bar (`from`) to the label's nearer edge.
struct BarLabelLeader {
  EntityPtr bar;
  _2dPoint from, to;
};

struct TextPlacementOutcome {
  int movable = 0;                    // items the pass could move
  int moved = 0;                      // items it moved off their first place
  std::vector<std::string> unplaced;  // the text of each item left where nothing was clear
  std::vector<BarLabelLeader> leaders;  // to be drawn under the bars' owners
  std::vector<EntityPtr> settled;       // bars whose labels found no clear place beside them
};

// Places the movable items among the entities (with the kinds the view
// registered them under) as the board draws them; a moved entity is moved
// in the view and its drawn copy re-taken.
TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, AcadViewBoard& board);
// The same, each list of `together` (labels brought level) moving as one
// item or not at all.
// A leader of `runs` (with the length of its run over a group of bars from
// its start) may also take its label across the group, running over the
// bars the other way.  A label of `beside` moves whole, along its bar.
// With `levelledLanes` the labels on leaders stand in lanes even where
// labels are brought level (a section): the lanes are spread first, and the
// levelled labels then move as one from where the lanes left them.  The
// labels of `laid` (sorted; laid out in lanes before the pass: a wall plan
// whose every face label stands in a lane) are placed before the other labels,
// so that no label left where the drawing put it takes a laid label's
// place.  With `oneLanes` (a wall plan whose faces' labels stand in one
// lane each, only the stretches a lane cannot hold stepped) a label the
// lanes left without a place, whose best place stands beyond a reader's
// reach with a leader over a text, looks on for one whose leaders run over
// none.
TextPlacementOutcome PlaceDrawingTexts(const EntityKindPairs& entities, const std::vector<EntityList>& together,
                                       AcadViewBoard& board,
                                       const std::vector<std::pair<EntityPtr, double>>& runs = {},
                                       const std::vector<BarSideLabel>& beside = {}, bool levelledLanes = false,
                                       const std::vector<const Entity*>& laid = {}, bool oneLanes = false);
// A view's drawing; the leaders its labels beside their bars take are
// drawn in the view, under their bars' owners.
TextPlacementOutcome PlaceDrawingTexts(TankView& view, AcadViewBoard& board);
// The same in two steps, for the drawings of a set placed at once on
// several threads.  PlaceViewTexts only moves the view's own entities and
// re-takes their records on the board: it puts nothing on the drawing, so
// the views of a set, which share no entity, may be placed side by side.
// DrawLabelLeaders then draws the leaders the placement found, putting them
// on the board: one view at a time, in the set's order, which the leaders'
// handles follow.
TextPlacementOutcome PlaceViewTexts(TankView& view, AcadViewBoard& board);
void DrawLabelLeaders(TankView& view, const TextPlacementOutcome& placed);

// With several result sets shown, the sets a place shows on one spot stand
// one row each in the order given (flags of the result kinds), the first
// where all of them stood; a set's texts across each other move together.
// With one set nothing moves.
void StackResultRows(const TankView& view, const std::vector<int>& order, AcadViewBoard& board);

// The faults a reader of the drawing would see: pairs of texts, bubbles or
// dimension figures lying on each other, and texts or bubbles lying on a bar
// or a dimension line; each named in `what` when given.
int CountTextOverlaps(const EntityKindPairs& entities, const AcadViewBoard& board,
                      std::vector<std::string>* what = nullptr);
int CountTextOverlaps(const TankView& view, const AcadViewBoard& board, std::vector<std::string>* what = nullptr);
