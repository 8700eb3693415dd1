// Plausible magnitudes of what a user gives the host: the plan layout of a
// tank, its boards and their loads.  A value outside its range is almost
// always a unit slip (millimetres in a metre field, metres in a millimetre
// field) or a typing error, and would analyse to nonsense; the message names
// the unit the field expects.  The settings carry their own ranges
// (platform/Settings.h); a design read from a file is checked by both.
#pragma once

#include "platform/Structure.h"
#include "views/DrawingViews.h"

#include <string>
#include <vector>

namespace tank::app {

struct PlausibleRange {
  double lo;
  double hi;
  const char* unit;
  const char* what;
  // Empty when `x` lies in [lo, hi]; otherwise the reason, naming the unit:
  // "must be at most 300000, got 1e+15 (a length in mm, from 1000 to 300000)".
  std::string Check(double x) const;
};

// Plan coordinates (origin, positions), in mm from the drawing origin.
inline constexpr PlausibleRange kPlanCoordinate{-1e7, 1e7, "mm", "a plan coordinate"};
// The tank's plan lengths between the outer wall axes.
inline constexpr PlausibleRange kTankLength{1000, 300000, "mm", "a length"};
// Member thicknesses (walls and slabs), as the settings' thickness fields.
inline constexpr PlausibleRange kThickness{100, 3000, "mm", "a thickness"};
// Opening sizes.
inline constexpr PlausibleRange kOpeningSize{1, 300000, "mm", "an opening size"};
// The narrowest clear span between the walls of a cell, mm.
inline constexpr double kMinClearSpan = 500.0;
// Points of the drawing sheet, mm from its origin: every drawing stands
// well within this, wherever the set is inserted.
inline constexpr PlausibleRange kSheetCoordinate{-1e9, 1e9, "mm", "a sheet coordinate"};
// Sizes on the sheet (radii, text heights, widths), mm.
inline constexpr PlausibleRange kSheetSize{0, 1e9, "mm", "a size on the sheet"};
// Rebar covers, mm.
inline constexpr PlausibleRange kCover{0, 3000, "mm", "a cover"};
// User loads, either sign.
inline constexpr PlausibleRange kAreaLoadValue{-500, 500, "kN/m²", "an area load"};
inline constexpr PlausibleRange kPointLoadValue{-10000, 10000, "kN", "a point load"};
inline constexpr PlausibleRange kLineLoadValue{-1000, 1000, "kN/m", "a line load"};

// Values a design file holds that no project file key sets, within what
// the program itself makes of a project: sizes in the model, a face's
// distance from its board's plane, angles of the rebar direction and of the
// haunches, the design results of the bar groups.
inline constexpr PlausibleRange kModelSize{0, 1e7, "mm", "a size in the model"};
inline constexpr PlausibleRange kFaceOffset{-3000, 3000, "mm", "a face's distance from the board's plane"};
inline constexpr PlausibleRange kPlaneAngle{-6.2832, 6.2832, "rad", "an angle"};
inline constexpr PlausibleRange kMoment{-1e9, 1e9, "kN·m/m", "a moment"};
inline constexpr PlausibleRange kSteelArea{0, 1e7, "mm²/m", "a steel area"};
inline constexpr PlausibleRange kCrackWidth{0, 1000, "mm", "a crack width"};
inline constexpr PlausibleRange kBarSpacing{1, 10000, "mm", "a bar spacing"};
// Bar diameters, mm: the standard sizes and any other the settings take.
inline constexpr int kMinBarDiameter = 6;
inline constexpr int kMaxBarDiameter = 50;

// Whether the world point lies on the board: in its plane's outline, or on
// the outline within `tolerance` mm.
bool IsOnBoard(const Board& board, const _3dPoint& point, double tolerance = 1.0);

// Why the outline (world points in the board's plane) makes no notch of
// the board, or empty: a notch, like an opening, is a simple polygon of
// non-zero area inside the board or touching its outline, and leaves some
// of the board.
std::string NotchProblem(const Board& board, const std::vector<_3dPoint>& outline);

// Why the board's outline is no simple polygon of non-zero area (its sides
// cross or touch, or it encloses nothing), or empty.
std::string OutlineProblem(const Board& board);

// What is implausible in a tank read from a design file: each board's
// thickness, corners and size, each load's value and position.  One line per
// problem, naming the board ("wall 2: thickness: ...").
std::vector<std::string> CheckTankModel(const Tank& tank);

// What is implausible in the values a design file holds beside the
// geometry: each board's face offsets, rebar angle, edges (line and
// overhang) and the design results of its bar groups (moments, required
// area, bars, crack width), each zone's bars (diameter, spacing), each
// haunch, joint line and cell, and the design water depth.  One line per
// problem, naming the object and the field ("bottom slab 1: edge 2:
// overhang: must be a finite number ...").
std::vector<std::string> CheckDesignValues(const Tank& tank);

// What is implausible in the rest of the geometry a design file holds: the
// openings, the rebar zones and their bars (model coordinates, as the
// plan's), the section windows, and every drawn entity (within the sheet).
// One line per object, naming it and the field ("rebar zone 12 (mark 16)
// of wall 1: bar 1: vertex 1: x must be ...").
std::vector<std::string> CheckDesignGeometry(const Tank& tank, const std::vector<boost::shared_ptr<Section>>& sections,
                                             const ViewList& views);

// Why the drawn entity lies off the sheet or has a number that is not
// finite ("start point: x must be ..."), or empty.
std::string DrawnEntityProblem(const Entity& entity);

}  // namespace tank::app
