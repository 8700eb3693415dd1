// The drawing set of a designed tank, drawn and written as `tankdesign draw`
// writes it; `rebar-edit -o` writes the edited design through the same call.
#pragma once

#include "app/Commands.h"
#include "designer/TankDesigner.h"

#include <string>
#include <vector>

class TankDesigner;

namespace tank::app {

class OutputSet;

// What the command line asks of the drawings.  Every field's default is
// the plain drawing set: all slabs, automatic sections, point (0, 0).
struct DrawOptions {
  std::string design;   // the input, as messages name it
  std::string outDir;
  std::string results;  // --results LIST
  std::string boardLabels;
  double labelSize = 3.0;
  bool labelSizeGiven = false;
  std::vector<std::string> onlyAt;    // X,Y model plan mm
  std::string at;                     // X,Y insertion point (when atGiven; else 0,0)
  bool atGiven = false;
  std::vector<std::string> sections;  // wall:N[@T][:flip] or line:X1,Y1,X2,Y2[:flip]
  bool noSections = false;
  bool rebarTable = false;  // rebar.csv, the design's bar groups, with the set
};

// Draws the whole drawing set on the designed tank and writes it, with the
// design and its drawing views, into the folder through one OutputSet
// (every file appears, or none does); prints the summary on io.out and the
// progress, notices and undrawn parts on io.err.  Answers the exit status:
// 0, kExitNotAllDrawn or kExitDesignFailed.  Throws std::exception (with
// nothing written) for an option that cannot be read (CLI::ValidationError)
// or a section that cannot be made.
int DrawAndWriteSet(TankDesigner& designer, const DrawOptions& options, const std::string& dir, HostStreams& io);

// What each drawing is written as: its file stem and its name in messages.
struct DrawnView {
  TankViewPtr view;
  std::string file;
  std::string name;
};
// The design's drawings in view order, each named as `draw` writes it.
std::vector<DrawnView> NameViews(const TankDesigner& designer);

// Stages the drawing set as the design's views stand (nothing is drawn
// anew): per drawing its DXF with SVG and PNG previews, the sheet
// drawings.dxf with its previews, rebar-schedule.csv, materials.csv and the
// design tank.tkd, and the list of the set's drawing files; the earlier
// set's drawing files not written again are removed with the commit.
// Shows the writing's progress on `progress`.
struct StagedDrawingSet {
  std::vector<std::string> lines;     // the "wrote ..." lines to print after the commit
  std::vector<std::string> unlisted;  // drawing files of no known set, left in the folder
};
StagedDrawingSet StageDrawingSet(TankDesigner& designer, OutputSet& out, std::ostream& progress);
// Prints, after the commit, what the set wrote and removed, and warns of
// drawing files it left.
void ReportDrawingSet(const OutputSet& out, const StagedDrawingSet& set, HostStreams& io);

}  // namespace tank::app
