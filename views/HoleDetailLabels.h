// Where the labels of an opening detail's bar groups stand.  Each group of
// equal straight bars gets one leader: a run across the group from its
// first bar to its last, on beyond the outer bar and, where the label does
// not simply continue it, one bend to a level line with the bar text above
// it and the length text below.  The places tried run along the group's
// bars and out from either side; a place is taken only where its texts
// stand clear of every bar, the opening and the labels placed before, and
// its leader crosses no other label's leader or text (only where no such
// place is left may it cross another's leader, at a cost).  Of those places
// the one whose texts stand nearest their own bars is taken, the labels
// placed one after another in a few orders and then searched together for
// the cheapest set that stands clear in pairs.  A ring round a round
// opening is led to from its circle; a row of ties is crossed midway
// between two of the bars it binds.  The length text may start at the
// bend rather than centred under the bar text, which brings it to the bars.
#pragma once

#include "platform/Kernel.h"
#include "view/PlacementGrid.h"

#include <string>
#include <vector>

// One group to label, in drawn coordinates.
struct DetailLabelGroup {
  std::vector<placement::Seg> bars;  // the group's drawn bars
  _2dVector along;                   // unit, along the bars
  _2dPoint drawnStart;               // where the detail's own leader crosses the first bar
  _2dVector drawnOut;                // unit, the way the detail's own leader runs across the group
  std::string upper, lower;          // the bar text and the length text
  double width = 0.0;                // of the wider text, as a CAD program or a viewer draws it
  // Further places along the bars where the run across them may cross
  // (between the bars of another group laid through this one), and how
  // near a bar running the same way the leader may pass there.
  std::vector<double> stations;
  double passBy = 0.0;  // 0: 1.2 units
  // A ring bar: its leader starts on the circle and runs out from it; the
  // bars are then chords of the circle.
  bool ring = false;
  _2dPoint centre;
  double radius = 0.0;
};

// What a label may not stand on.
struct DetailObstacles {
  std::vector<placement::Seg> bars;             // every drawn bar piece of the detail
  std::vector<placement::Seg> lines;            // centre lines and other thin lines
  std::vector<placement::Box> openings;         // rectangular openings, by their boxes
  std::vector<std::pair<_2dPoint, double>> discs;  // circular openings: centre and radius
  placement::Box frame;                          // the outline and the bars
};

// The leader of a group: its first segment from `start` (on a bar) to
// `bend`, the run over the group being `run` long, the direction of the
// level line from the bend and the bar it hangs on.
struct DetailLabelPlace {
  bool found = false;
  _2dPoint start, bend;
  double run = 0.0;
  _2dVector shelf;
  int holder = 0;  // the group's bar (index into its bars) nearest the texts, which holds the label
  bool lengthAtBend = false;  // the length text starts at the bend (else centred under the bar text)
};

// Where the length text moves from its place centred under the bar text so
// that it starts at the bend, a little past it (the level line running
// along `shelf` from the bend; `lower` the text's box as drawn, `unit` the
// drawing unit).  A short length text then stands by the bars as near as
// the leader's bend does, not halfway along the bar text.
_2dVector LengthTextOffset(const placement::Box& lower, const _2dPoint& bend, const _2dVector& shelf, double unit);

// The places of the groups' labels, one per group, in the groups' order;
// `unit` is the drawing unit (a paper millimetre).  A group without a clear
// place gets found = false and keeps the detail's own leader.
std::vector<DetailLabelPlace> PlaceDetailLabels(const std::vector<DetailLabelGroup>& groups,
                                                const DetailObstacles& obstacles, double unit);
