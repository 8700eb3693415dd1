// `tankdesign draw DESIGN -o DIR [--results LIST] [--board-labels LIST]
// [--label-size F] [--only-at X,Y]...`: the reinforcement drawings of a
// designed tank.  A design not designed since its last change is analysed
// and designed first, as `design` does it.  The drawings are drawn one below
// the other from the point (0, 0, 0), each at the scale of its drawing entry,
// with their bars, labels and automatic dimensions; then the design goes to
// the drawing mode and the display options apply.  Each drawing is written
// as DXF with SVG and PNG previews, all of them together on the sheet
// drawings.dxf, and the design with its drawings as tank.tkd.  Zones that
// could not be drawn are named on the error stream and the exit code is 5.
#include "app/DrawCommand.h"

#include "app/Commands.h"
#include "app/DesignFiles.h"
#include "app/DesignRun.h"
#include "app/EditScript.h"
#include "app/NewTank.h"
#include "app/OutputSet.h"
#include "app/Plausible.h"
#include "app/ProjectFile.h"
#include "app/SafeInput.h"
#include "app/SectionCutCheck.h"
#include "app/TableCsv.h"
#include "app/Warnings.h"
#include "platform/HostServices.h"
#include "platform/Analysis.h"
#include "view/TextPlacement.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tank::app {

namespace {

// What the command line asks for, read before any work.
struct DrawRequest {
  int resultFlags = 0;  // 0: the drawing mode's display
  int boardLabelFlags = 0;
  bool labelSizeGiven = false;
  double labelSize = 3.0;
  std::vector<_2dPoint> points;  // model plan mm
};

struct FlagName {
  const char* name;
  int flag;
};

// The result labels of the slab plans and the labels of a slab.
constexpr FlagName kResultNames[] = {{"number", 16},   {"thickness", 32}, {"level", 64},     {"moment", 128},
                                     {"loadcase", 256}, {"required", 512}, {"provided", 1024}, {"crack", 2048}};
constexpr FlagName kBoardLabelNames[] = {{"number", 1}, {"thickness", 2}, {"level", 4}};

template <std::size_t N>
int ParseFlagList(const std::string& option, const std::string& list, const FlagName (&names)[N]) {
  std::string valid;
  for (const FlagName& n : names) valid += (valid.empty() ? "" : ", ") + std::string(n.name);
  int flags = 0;
  std::size_t at = 0;
  while (at <= list.size()) {
    const std::size_t comma = std::min(list.find(',', at), list.size());
    const std::string word = list.substr(at, comma - at);
    int flag = 0;
    for (const FlagName& n : names)
      if (word == n.name) flag = n.flag;
    if (flag == 0)
      throw CLI::ValidationError(option, fmt::format("unknown name \"{}\" (valid: {})", PrintableMessage(word), valid));
    flags |= flag;
    at = comma + 1;
  }
  return flags;
}

// "X,Y": two finite numbers, model plan mm.
_2dPoint ParsePoint(const std::string& text, const char* option = "--only-at") {
  const std::size_t comma = text.find(',');
  const auto number = [&text](const std::string& part, double& value) {
    if (part.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(part.c_str(), &end);
    return errno == 0 && end == part.c_str() + part.size() && std::isfinite(value);
  };
  double x = 0.0, y = 0.0;
  if (comma == std::string::npos || !number(text.substr(0, comma), x) || !number(text.substr(comma + 1), y))
    throw CLI::ValidationError(option, fmt::format("\"{}\" is not a point X,Y (two numbers, mm)",
                                                        PrintableMessage(text)));
  // Within the plan's range, as a project file's coordinates.
  for (const auto& [axis, value] : {std::pair{"X", x}, std::pair{"Y", y}})
    if (const std::string why = kPlanCoordinate.Check(value); !why.empty())
      throw CLI::ValidationError(option, fmt::format("\"{}\": {} {}", PrintableMessage(text), axis, why));
  return {x, y};
}

DrawRequest ReadRequest(const DrawOptions& o) {
  DrawRequest r;
  if (!o.results.empty()) r.resultFlags = ParseFlagList("--results", o.results, kResultNames);
  if (!o.boardLabels.empty()) r.boardLabelFlags = ParseFlagList("--board-labels", o.boardLabels, kBoardLabelNames);
  r.labelSizeGiven = o.labelSizeGiven;
  r.labelSize = o.labelSize;
  for (const std::string& p : o.onlyAt) r.points.push_back(ParsePoint(p));
  return r;
}

// The board that holds the zone (face or edge zone), if any.
BoardPtr BoardOfZone(const Tank& tank, const ReinZonePtr& zone) {
  for (const BoardPtr& board : tank.GetBoards())
    for (const ReinZonePtr& z : board->GetAllZones())
      if (z == zone) return board;
  return {};
}

// "zone 5 (upper face, X bars) of bottom slab 1"
std::string ZoneName(const Tank& tank, const ReinZonePtr& zone) {
  if (!zone) return "the plan's bars";
  std::string what = zone->GetFace() == 0 ? "upper face" : "lower face";
  if (zone->GetCategory() == ReinZone::PEDESTAL)
    what += fmt::format(", edge {}", zone->GetEdgeIndex() + 1);
  else if (zone->GetDirection() >= 0)
    what += zone->GetDirection() == 0 ? ", X bars" : ", Y bars";
  const BoardPtr board = BoardOfZone(tank, zone);
  return fmt::format("zone {} ({}){}", zone->GetNumber(), what,
                     board ? " of " + BoardName(tank, board) : std::string());
}

// What a drawn plan holds, in one line.
std::string PlanSummary(const TankView& view) {
  ObjectEntityPairs objects;
  view.ListObjectEntities(objects);
  int zones = 0;
  for (const auto& [object, entities] : objects) {
    if (!boost::dynamic_pointer_cast<ReinZone>(object)) continue;
    for (const EntityPtr& e : entities)
      if (view.GetEntityKind(e) == kKindReinLine) {
        ++zones;
        break;
      }
  }
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  int bars = 0, labels = 0, rangeCircles = 0, rangeOther = 0, dimensions = 0;
  for (const auto& [entity, kind] : kinds) {
    if (kind == kKindReinLine) ++bars;
    if (kind == kKindReinText) ++labels;
    if (kind == kKindDimension) ++dimensions;
    if (kind == kKindRangeDimension) ++(boost::dynamic_pointer_cast<_3dCircle>(entity) ? rangeCircles : rangeOther);
  }
  // On a slab plan a range dimension is one dimension and the circle on its
  // bar; the other entities of that kind are the section marks.  On the
  // wall plan the range dimensions of the dot rows have no circle, and the
  // section marks are the cuts of the wall sections, one per section.
  int ranges = rangeCircles, marks = rangeOther - rangeCircles;
  if (typeid(view) == typeid(TankWallReinPlanView)) {
    ranges = rangeOther;
    marks = static_cast<int>(std::count_if(objects.begin(), objects.end(), [](const auto& entry) {
      return boost::dynamic_pointer_cast<Section>(entry.first) != nullptr;
    }));
  }
  return fmt::format("{} drawn, {}, {}, {}, {}, {}", Counted(zones, "zone", "zones"), Counted(bars, "bar", "bars"),
                     Counted(labels, "label", "labels"), Counted(ranges, "range dimension", "range dimensions"),
                     Counted(marks, "section mark", "section marks"), Counted(dimensions, "dimension", "dimensions"));
}

// The host's messages since `from` (the notices of the drawing commands).
void PrintMessagesSince(std::size_t from, const std::string& input, std::ostream& err) {
  const auto& messages = GetScriptedHost().GetMessages();
  for (std::size_t i = from; i < messages.size(); ++i)
    err << fmt::format("{}: notice: {}\n", PrintableMessage(input), messages[i].text);
}

// The model's message boxes are printed by this command, not by the host.
struct QuietMessages {
  QuietMessages() { GetScriptedHost().SetMessageStream(nullptr); }
  ~QuietMessages() { GetScriptedHost().SetMessageStream(&std::cerr); }
};

// The progress of the batch on the error stream (the designer's progress
// callback takes no context).
std::ostream* g_progressStream = nullptr;
int g_shownPercent = -1;

// A line when the percentage moves on (the step it is at named).
void ShowDrawProgress(int percent, std::string text, int*) {
  if (!g_progressStream || percent == g_shownPercent) return;
  g_shownPercent = percent;
  *g_progressStream << fmt::format("  drawing {:3d}%{}{}\n", percent, text.empty() ? "" : "  ", text) << std::flush;
}

// "wall:N[@T][:flip]" or "line:X1,Y1,X2,Y2[:flip]".
struct SectionSpec {
  std::string text;
  bool wall = true;
  int wallNumber = 0;
  double ratio = 0.5;
  _2dPoint a, b;  // model plan mm
  bool flip = false;
};

bool ReadNumber(const std::string& part, double& value) {
  if (part.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(part.c_str(), &end);
  return errno == 0 && end == part.c_str() + part.size() && std::isfinite(value);
}

SectionSpec ParseSection(const std::string& text) {
  const auto bad = [&text](const char* why) {
    return CLI::ValidationError("--section", fmt::format("\"{}\" {} (forms: wall:N[@T][:flip], "
                                                         "line:X1,Y1,X2,Y2[:flip])",
                                                         PrintableMessage(text), why));
  };
  SectionSpec spec;
  spec.text = text;
  std::string body = text;
  const std::string flip = ":flip";
  if (body.size() > flip.size() && body.compare(body.size() - flip.size(), flip.size(), flip) == 0) {
    spec.flip = true;
    body.resize(body.size() - flip.size());
  }
  if (body.rfind("wall:", 0) == 0) {
    std::string number = body.substr(5), ratio;
    const std::size_t at = number.find('@');
    if (at != std::string::npos) {
      ratio = number.substr(at + 1);
      number.resize(at);
    }
    double n = 0.0;
    // Wall 0 and walls beyond the tank's are named with the tank's walls
    // once it is read.
    if (!ReadNumber(number, n) || n < 0.0 || n != std::floor(n) || n > 1e6) throw bad("has no wall number");
    spec.wallNumber = static_cast<int>(n);
    if (at != std::string::npos && (!ReadNumber(ratio, spec.ratio) || spec.ratio < 0.0 || spec.ratio > 1.0))
      throw bad("has a ratio T outside 0..1");
    return spec;
  }
  if (body.rfind("line:", 0) == 0) {
    spec.wall = false;
    std::vector<double> v;
    std::size_t from = 5;
    while (from <= body.size()) {
      const std::size_t comma = std::min(body.find(',', from), body.size());
      double x = 0.0;
      if (!ReadNumber(body.substr(from, comma - from), x)) throw bad("is not a line of four numbers (mm)");
      // Within the plan's range, as a project file's coordinates.
      if (!kPlanCoordinate.Check(x).empty()) throw bad("has an end beyond the plan's ±10,000,000 mm");
      v.push_back(x);
      from = comma + 1;
    }
    if (v.size() != 4) throw bad("is not a line of four numbers (mm)");
    spec.a = _2dPoint(v[0], v[1]);
    spec.b = _2dPoint(v[2], v[3]);
    return spec;
  }
  throw bad("is not a section");
}

// The sections the command line asks for, defined on the wall plan the
// batch has just drawn, in the order given.  std::runtime_error (nothing is
// written) for a cut that cannot be made.
void DefineRequestedSections(TankDesigner& designer, const std::vector<SectionSpec>& specs) {
  const Tank& tank = designer.GetTank();
  TankViewPtr plan;
  for (const TankViewPtr& v : designer.GetViews())
    if (!plan && v && typeid(*v) == typeid(TankWallReinPlanView)) plan = v;
  for (const SectionSpec& spec : specs) {
    const std::string name = PrintableMessage(spec.text);
    _2dLine cut;
    if (spec.wall) {
      const int walls = static_cast<int>(tank.GetWalls().size());
      const BoardPtr wall = FindBoard(tank, fmt::format("wall {}", spec.wallNumber));
      if (!wall)
        throw std::runtime_error(
            walls == 0 ? fmt::format("--section {}: there is no wall {}: the tank has no walls", name,
                                     spec.wallNumber)
                       : fmt::format("--section {}: there is no wall {}: the walls are numbered 1 to {}", name,
                                     spec.wallNumber, walls));
      try {
        cut = designer.SectionLineAcrossWall(wall, spec.ratio);
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(fmt::format("--section {}: wall {}: {}; give the cut as line:X1,Y1,X2,Y2", name,
                                             spec.wallNumber, e.what()));
      }
    } else {
      if (!plan) throw std::runtime_error(fmt::format("--section {}: no wall plan is drawn", name));
      const double f = plan->GetDrawingFactor();
      _3dVector placement;
      plan->GetPlacement(placement);
      const auto map = [&](const _2dPoint& q) { return _2dPoint(q.x * f + placement.x, q.y * f + placement.y); };
      cut = _2dLine(map(spec.a), map(spec.b));
    }
    const _2dPoint s = cut.GetStartPoint(), e = cut.GetEndPoint();
    _2dPoint side = TankDesigner::SectionSidePoint(s, e);
    if (spec.flip) side = _2dPoint(s.x + e.x - side.x, s.y + e.y - side.y);
    if (!designer.DefineSection(cut, side, designer.GetNextSectionNumber(), {}, {}))
      throw std::runtime_error(fmt::format("--section {}: 剖面线必须在且只在一个平面图上", name));
  }
}

// The list of the drawing files a drawing set wrote, kept in its folder.
constexpr const char* kDrawingSetManifest = "drawing-set.txt";

// Whether `name` is the name of a file a drawing set writes: a drawing
// (DXF with its SVG and PNG previews) or the schedule's and material
// table's CSV; never the design, the analysis and design tables or the book.
bool IsDrawingFileName(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string stem = name.substr(0, dot), ext = name.substr(dot);
  const auto numbered = [&stem](const std::string& prefix) {
    if (stem.rfind(prefix, 0) != 0 || stem.size() == prefix.size()) return false;
    return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(prefix.size()), stem.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  const bool table = stem == "rebar-schedule" || stem == "materials" || numbered("rebar-schedule-") ||
                     numbered("materials-");
  if (ext == ".csv") return stem == "rebar-schedule" || stem == "materials";
  if (ext != ".dxf" && ext != ".svg" && ext != ".png") return false;
  return table || stem == "top-slab-plan" || stem == "bottom-slab-plan" || stem == "wall-plan" ||
         stem == "drawings" || numbered("section-") || (stem.rfind("hole-", 0) == 0 && stem.size() > 5);
}

}  // namespace

std::vector<DrawnView> NameViews(const TankDesigner& designer) {
  std::vector<DrawnView> drawn;
  int schedules = 0, materials = 0;
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!v) continue;
    const std::type_info& t = typeid(*v);
    if (t == typeid(TopBoardReinView)) drawn.push_back({v, "top-slab-plan", "top slab plan"});
    else if (t == typeid(BottomBoardReinView)) drawn.push_back({v, "bottom-slab-plan", "bottom slab plan"});
    else if (t == typeid(TankWallReinPlanView)) drawn.push_back({v, "wall-plan", "wall plan"});
    else if (t == typeid(TankWallReinSectionView)) {
      const auto section = static_cast<const TankWallReinSectionView&>(*v).GetSection();
      const int n = section ? section->GetNumber() : 0;
      drawn.push_back({v, fmt::format("section-{}", n), fmt::format("section {}", n)});
    } else if (t == typeid(HoleDetailView)) {
      const std::string& title = static_cast<const HoleDetailView&>(*v).GetTitle();
      drawn.push_back({v, "hole-" + title, "detail " + title});
    } else if (t == typeid(ReinTableView)) {
      ++schedules;
      drawn.push_back({v, schedules == 1 ? "rebar-schedule" : fmt::format("rebar-schedule-{}", schedules),
                       "rebar schedule"});
    } else if (t == typeid(ReinAmountView)) {
      ++materials;
      drawn.push_back({v, materials == 1 ? "materials" : fmt::format("materials-{}", materials), "material table"});
    }
  }
  return drawn;
}

namespace {

// The counts of a drawing: entities per kind.
std::map<int, int> KindCounts(const TankView& view) {
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);
  std::map<int, int> counts;
  for (const auto& [entity, kind] : kinds) ++counts[kind];
  return counts;
}

// What a wall section shows: its drawn bars, the dot rows of the bars it
// cuts and the dot groups of the support bars in its corners, counted by
// the zones that own them.
struct SectionCounts {
  int bars = 0;
  int dotRows = 0;
  int supportGroups = 0;
};

SectionCounts CountSectionRebar(const TankView& view) {
  SectionCounts counts;
  ObjectEntityPairs objects;
  view.ListObjectEntities(objects);
  for (const auto& [object, entities] : objects) {
    const auto zone = boost::dynamic_pointer_cast<ReinZone>(object);
    if (!zone) continue;
    bool dots = false;
    for (const EntityPtr& e : entities) {
      if (view.GetEntityKind(e) != kKindReinLine) continue;
      // A dot is a closed two-vertex polyline with width; a bar is open.
      const auto line = boost::dynamic_pointer_cast<_2dPolyline>(e);
      if (line && line->VerNums() == 2 && line->IsClosed()) dots = true;
      else ++counts.bars;
    }
    if (dots) ++(boost::dynamic_pointer_cast<SupportRein>(zone) ? counts.supportGroups : counts.dotRows);
  }
  return counts;
}

// The schedule's rows and steel per table, in the tables' order.
std::string ScheduleSummary(const Tank& tank, const ProjectSettings& settings) {
  std::vector<std::pair<int, std::pair<int, double>>> tables;
  for (const auto& [parts, row] : ListScheduleRows(tank, settings.GetViewSettings().combineTables != 0)) {
    if (tables.empty() || tables.back().first != parts) tables.push_back({parts, {0, 0.0}});
    ++tables.back().second.first;
    tables.back().second.second += SteelWeightKg(static_cast<double>(row.totalLength), row.diameter);
  }
  if (tables.empty()) return "no rows";
  std::string text;
  for (const auto& [parts, figures] : tables)
    text += fmt::format("{}{}: {}, {:.1f} kg", text.empty() ? "" : "; ", TablePartName(parts),
                        Counted(figures.first, "row", "rows"), figures.second);
  return text;
}

// The material table's steel per table and its concrete.
std::string MaterialSummary(Tank& tank, ProjectSettings& settings) {
  std::vector<MaterialSteelRow> steel;
  std::vector<MaterialConcreteRow> concrete;
  ListMaterialRows(tank, settings, steel, concrete);
  std::vector<std::pair<std::string, double>> parts;
  for (const MaterialSteelRow& r : steel) {
    if (parts.empty() || parts.back().first != r.part) parts.push_back({r.part, 0.0});
    parts.back().second += r.weightKg;
  }
  double volume = 0.0;
  for (const MaterialConcreteRow& r : concrete) volume += r.volume;
  std::string text;
  for (const auto& [part, kg] : parts) text += fmt::format("{}{}: {:.1f} kg steel", text.empty() ? "" : "; ", part, kg);
  return fmt::format("{}{}concrete {:.2f} m3", text, text.empty() ? "" : "; ", volume);
}

std::string ViewSummary(const DrawnView& d, const std::map<const Section*, std::string>& madeFrom,
                        TankDesigner& designer) {
  const TankView& view = *d.view;
  if (typeid(view) == typeid(TopBoardReinView) || typeid(view) == typeid(BottomBoardReinView) ||
      typeid(view) == typeid(TankWallReinPlanView))
    return PlanSummary(view);
  std::map<int, int> k = KindCounts(view);
  if (typeid(view) == typeid(TankWallReinSectionView)) {
    const auto& sv = static_cast<const TankWallReinSectionView&>(view);
    const auto section = sv.GetSection();
    const auto from = section ? madeFrom.find(section.get()) : madeFrom.end();
    double window = 0.0;
    if (section) {
      const ViewVolumn& vol = section->GetVolume();
      window = vol.m_bounds[0] + vol.m_bounds[2];
    }
    const SectionCounts counts = CountSectionRebar(view);
    // An automatic cut moved off the middle of the shorter face names the
    // ratio it took.
    std::string cut = "the automatic cut";
    if (const double ratio = section ? designer.AutoSectionRatio(section.get()) : -1.0;
        ratio >= 0.0 && std::fabs(ratio - 0.5) > 1e-9)
      cut = fmt::format("the automatic cut at {:g} of the wall's shorter face (its middle makes no section)", ratio);
    return fmt::format("made from {}, window {:g} mm, {}, {}, {}, break lines: left {}, right {}",
                       from == madeFrom.end() ? cut : from->second, window,
                       Counted(counts.bars, "bar", "bars"), Counted(counts.dotRows, "dot row", "dot rows"),
                       Counted(counts.supportGroups, "support dot group", "support dot groups"),
                       sv.GetLeftCut() ? "yes" : "no", sv.GetRightCut() ? "yes" : "no");
  }
  if (typeid(view) == typeid(HoleDetailView))
    return fmt::format("{}, {}", Counted(k[kKindReinLine], "bar", "bars"), Counted(k[kKindReinText], "label", "labels"));
  if (typeid(view) == typeid(ReinTableView)) return ScheduleSummary(designer.GetTank(), designer.GetSettings());
  if (typeid(view) == typeid(ReinAmountView)) return MaterialSummary(designer.GetTank(), designer.GetSettings());
  return Counted(static_cast<int>(ViewEntities(view).size()), "entity", "entities");
}

// The zones the plans could not draw, and the entities of the plans the DXF
// writer leaves out, one line each on the error stream; false when there
// are none.
bool WarnUndrawn(const std::vector<DrawnView>& plans, const Tank& tank, std::ostream& err) {
  int count = 0;
  std::string lines;
  for (const DrawnView& plan : plans) {
    for (const ZoneDrawFailure& f : plan.view->GetZoneFailures()) {
      lines += fmt::format("  {}: {}: {}\n", plan.name, ZoneName(tank, f.zone), PrintableMessage(f.reason));
      ++count;
    }
    for (const EntityPtr& e : ViewEntities(*plan.view)) {
      if (!g_ViewBoard.IsEntityVisible(e) || IsWrittenToDxf(*e)) continue;
      ObjectPtr owner;
      const ReinZonePtr zone =
          plan.view->GetEntityOwner(e, owner) ? boost::dynamic_pointer_cast<ReinZone>(owner) : ReinZonePtr();
      lines += fmt::format("  {}: an entity of {} has no finite geometry and is not written\n", plan.name,
                           zone ? ZoneName(tank, zone) : std::string("the plan"));
      ++count;
    }
  }
  if (count == 0) return false;
  err << fmt::format("warning: {} could not be drawn:\n{}", Counted(count, "part of the drawings", "parts of the drawings"),
                     lines);
  return true;
}

void RunDraw(const DrawOptions& o, HostStreams& io) {
  // The command line is checked before any work.
  ReadRequest(o);
  if (o.atGiven) ParsePoint(o.at, "--at");
  for (const std::string& text : o.sections) ParseSection(text);
  auto designer = std::make_unique<TankDesigner>();
  OpenTank(*designer, o.design);
  // The output folder is made (or found unusable) before the long work.
  { OutputSet probe(o.outDir); }
  if (!IsDesignCurrent(*designer)) {
    // A design file with bars whose model or settings no longer give the
    // results it holds: its bars are not drawn as they stand.
    if (designer->IsReinDesigned())
      io.err << fmt::format(
          "{}: the design's stored results no longer match its model or settings (changed, or damaged, since it "
          "was designed): designing it again before drawing\n",
          PrintableMessage(o.design));
    AnalyseIfChanged(*designer, o.design, io.err);
    DesignTankRein(*designer, o.design, io);
  }
  io.status = DrawAndWriteSet(*designer, o, o.outDir, io);
}

}  // namespace

StagedDrawingSet StageDrawingSet(TankDesigner& designer, OutputSet& out, std::ostream& progress) {
  const std::vector<DrawnView> drawn = NameViews(designer);
  Tank& tank = designer.GetTank();
  StagedDrawingSet set;
  // Each drawing's files (and the sheet's) are written on their own, on the
  // machine's cores.
  std::vector<std::string> drawingFiles;
  for (const DrawnView& d : drawn)
    for (const char* ext : {".dxf", ".svg", ".png"}) drawingFiles.push_back(d.file + ext);
  for (const char* name : {"drawings.dxf", "drawings.svg", "drawings.png", "rebar-schedule.csv", "materials.csv"})
    drawingFiles.push_back(name);
  out.Reserve(drawingFiles.size() + 2);
  set.unlisted = out.ReplaceDrawingSet(kDrawingSetManifest, drawingFiles, IsDrawingFileName);
  std::vector<std::string> staged;
  for (const std::string& name : drawingFiles) staged.push_back(out.Stage(name));

  PreviewOptions preview;
  preview.projection = 0;
  std::vector<EntityList> entities;
  for (const DrawnView& d : drawn) entities.push_back(ViewEntities(*d.view));
  const std::vector<ExportPart> sheetParts = SheetOfMode(designer);
  const std::size_t sheetFirst = 3 * drawn.size();
  std::vector<ExportSummary> dxfSummaries(drawn.size() + 1);
  const std::size_t total = drawingFiles.size() + 1;  // and the design
  // A line per five percent at most.
  int shown = -5;
  std::size_t written = 0;
  std::mutex progressMutex;
  const auto showWriting = [&](std::size_t done) {
    const int percent = static_cast<int>(100 * done / total);
    if (percent < shown + 5 && done < total) return;
    shown = percent;
    progress << fmt::format("  writing {:3d}%  {} of {} files\n", percent, done, total) << std::flush;
  };
  const auto fileWritten = [&] {
    const std::lock_guard<std::mutex> lock(progressMutex);
    showWriting(++written);
  };
  // Each drawing's files, the sheet's three files, and the tables with the
  // design, on the machine's cores: the plans' files first, then the rest
  // as the cores come free.  The sheet's files and the design are the
  // heavy items: each holds lists as long as the whole set while it is
  // written, and they come at the end of the writing, where they would
  // stand alone one after the other.  They start once the plans' files,
  // the peak, are written.  On a large set they go two at a time (together
  // about as much as one plan's files take), in the order below (the
  // longest first; the sheet's DXF, whose lists are the largest, last),
  // and the cores write the small drawings' files in the meantime, not
  // waiting.  The sheet of a small set (fewer than kSmallSheet entities in
  // its drawings) is small beside the heap: its items all start at once.
  // The tables and the design only read the tank, the drawings and the
  // board, as the drawings' writers read the board; no other item reads
  // the tank (whose lists are made when first asked for).
  constexpr std::size_t kSmallSheet = 100000;
  std::size_t sheetEntities = 0;
  for (const EntityList& list : entities) sheetEntities += list.size();
  const bool smallSheet = sheetEntities < kSmallSheet;
  std::size_t plans = 0;
  while (plans < drawn.size() && (typeid(*drawn[plans].view) == typeid(TopBoardReinView) ||
                                  typeid(*drawn[plans].view) == typeid(BottomBoardReinView) ||
                                  typeid(*drawn[plans].view) == typeid(TankWallReinPlanView)))
    ++plans;
  const std::size_t planFiles = 3 * plans;
  const std::size_t drawingFileCount = sheetFirst;
  // The heavy items: 0, 1, 2 the sheet's DXF, SVG and PNG; 3 the tables
  // and the design.
  constexpr std::size_t kSheetDxf = 0, kSheetSvg = 1, kSheetPng = 2, kDesign = 3, kHeavyItems = 4;
  const std::vector<std::size_t> heavyOrder =
      smallSheet ? std::vector<std::size_t>{kSheetDxf, kSheetSvg, kSheetPng, kDesign}
                 : std::vector<std::size_t>{kSheetPng, kSheetSvg, kDesign, kSheetDxf};
  const std::string designPath = out.Stage("tank.tkd");
  // The failures by item: the drawings' files (in their order), the sheet's
  // files, then the design, the first of which is thrown.
  std::vector<std::exception_ptr> fileErrors(drawingFileCount), heavyErrors(kHeavyItems);
  // What is taken and what is done, under one lock.
  std::mutex queueMutex;
  std::condition_variable queueMoved;
  std::size_t plansWritten = 0, nextFile = 0, nextHeavy = 0, heavyBusy = 0;
  const auto heavyAllowed = [&]() -> std::size_t {
    if (plansWritten < planFiles) return 0;
    return smallSheet ? kHeavyItems : 2;
  };
  const auto writeDrawingFile = [&](std::size_t i) {
    const std::size_t view = i / 3;
    const std::string& path = staged[i];
    if (i % 3 == 0) dxfSummaries[view] = g_ViewBoard.ExportDxf(path, entities[view]);
    else if (i % 3 == 1) g_ViewBoard.ExportSvg(path, entities[view], preview);
    else g_ViewBoard.ExportPng(path, entities[view], preview);
    fileWritten();
  };
  const auto writeHeavy = [&](std::size_t item) {
    if (item == kSheetDxf) dxfSummaries[drawn.size()] = g_ViewBoard.ExportDxf(staged[sheetFirst], sheetParts);
    else if (item == kSheetSvg) g_ViewBoard.ExportSvg(staged[sheetFirst + 1], sheetParts, preview);
    else if (item == kSheetPng) g_ViewBoard.ExportPng(staged[sheetFirst + 2], sheetParts, preview);
    if (item != kDesign) {
      fileWritten();
      return;
    }
    WriteRebarScheduleCsv(tank, designer.GetSettings(), staged[sheetFirst + 3]);
    fileWritten();
    WriteMaterialsCsv(tank, designer.GetSettings(), staged[sheetFirst + 4]);
    fileWritten();
    SaveDesign(designer, designPath);
    fileWritten();
  };
  // One item per call: a heavy item when one may start, else the next
  // drawing's file; with none left, waits for a heavy item to be allowed.
  const auto writeNext = [&](std::size_t) {
    std::unique_lock<std::mutex> lock(queueMutex);
    // The item written with the queue let go, its failure kept.
    const auto unlocked = [&lock](const auto& write, std::exception_ptr& failure) {
      lock.unlock();
      try {
        write();
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
    };
    for (;;) {
      if (nextHeavy < kHeavyItems && heavyBusy < heavyAllowed()) {
        const std::size_t item = heavyOrder[nextHeavy++];
        ++heavyBusy;
        unlocked([&] { writeHeavy(item); }, heavyErrors[item]);
        --heavyBusy;
        queueMoved.notify_all();
        return;
      }
      if (nextFile < drawingFileCount) {
        const std::size_t i = nextFile++;
        unlocked([&] { writeDrawingFile(i); }, fileErrors[i]);
        // A plan's file counts as written also when writing it failed.
        if (i < planFiles) {
          ++plansWritten;
          queueMoved.notify_all();
        }
        return;
      }
      queueMoved.wait(lock);
    }
  };
  showWriting(0);
  OutputSet::WriteInParallel(drawingFileCount + kHeavyItems, writeNext);
  for (const auto* errors : {&fileErrors, &heavyErrors})
    for (const std::exception_ptr& e : *errors)
      if (e) std::rethrow_exception(e);

  std::vector<std::string>& lines = set.lines;
  for (std::size_t v = 0; v < drawn.size(); ++v)
    lines.push_back(fmt::format("wrote {} ({} entities) with .svg and .png\n",
                                (out.Folder() / (drawn[v].file + ".dxf")).string(), dxfSummaries[v].entities));
  lines.push_back(fmt::format("wrote {} ({} entities) with .svg and .png\n", (out.Folder() / "drawings.dxf").string(),
                              dxfSummaries[drawn.size()].entities));
  lines.push_back(fmt::format("wrote {} and {}\n", (out.Folder() / "rebar-schedule.csv").string(),
                              (out.Folder() / "materials.csv").string()));
  lines.push_back(fmt::format("wrote {}\n", (out.Folder() / "tank.tkd").string()));
  lines.push_back(fmt::format("wrote {} (the drawing files of this set)\n",
                              (out.Folder() / kDrawingSetManifest).string()));
  return set;
}

void ReportDrawingSet(const OutputSet& out, const StagedDrawingSet& set, HostStreams& io) {
  for (const std::string& line : set.lines) io.out << line;
  if (!out.Removed().empty()) {
    std::string names;
    for (const auto& p : out.Removed()) names += (names.empty() ? "" : ", ") + p.filename().string();
    io.out << fmt::format("removed {} of the earlier drawing set, not drawn again: {}\n",
                          Counted(static_cast<int>(out.Removed().size()), "file", "files"), names);
  }
  if (!set.unlisted.empty()) {
    std::string names;
    for (const std::string& n : set.unlisted) names += (names.empty() ? "" : ", ") + n;
    io.err << fmt::format(
        "warning: {} holds drawing files this drawing set did not write, left as they are (no {} tells which "
        "drawing set wrote them): {}\n",
        out.Folder().string(), kDrawingSetManifest, names);
  }
}

int DrawAndWriteSet(TankDesigner& designer, const DrawOptions& o, const std::string& dir, HostStreams& io) {
  const DrawRequest request = ReadRequest(o);
  const _2dPoint at = o.atGiven ? ParsePoint(o.at, "--at") : _2dPoint(0.0, 0.0);
  std::vector<SectionSpec> specs;
  for (const std::string& text : o.sections) specs.push_back(ParseSection(text));
  for (const SectionSpec& spec : specs)
    if (!spec.wall && spec.a.x == spec.b.x && spec.a.y == spec.b.y)
      throw std::runtime_error(fmt::format("--section {}: the line has zero length", PrintableMessage(spec.text)));
  for (const SectionSpec& spec : specs)
    if (!spec.wall)
      if (const std::string problem = SectionCutProblem(designer.GetTank(), spec.a, spec.b); !problem.empty())
        throw std::runtime_error(fmt::format("--section {}: {}", PrintableMessage(spec.text), problem));
  OutputSet out(dir);
  QuietMessages quiet;
  Tank& tank = designer.GetTank();
  // The set is drawn and written in one go: the board draws the views'
  // entities themselves, without a drawn copy of each.
  struct DrawnWithoutCopies {
    const bool kept = g_ViewBoard.KeepsDrawnCopies();
    DrawnWithoutCopies() { g_ViewBoard.SetKeepsDrawnCopies(false); }
    ~DrawnWithoutCopies() { g_ViewBoard.SetKeepsDrawnCopies(kept); }
  } withoutCopies;

  // The batch, with the sections the command line asks for.
  std::map<const Section*, std::string> madeFrom;
  TankDesigner::SectionMaker maker;
  if (o.noSections) {
    maker = [](TankDesigner&) {};
  } else if (!specs.empty()) {
    maker = [&](TankDesigner& d) {
      DefineRequestedSections(d, specs);
      for (const auto& section : d.GetSections())
        if (section->GetNumber() >= 1 && section->GetNumber() <= static_cast<int>(specs.size()))
          madeFrom[section.get()] = specs[section->GetNumber() - 1].text;
    };
  }
  const std::size_t messages = GetScriptedHost().GetMessages().size();
  g_progressStream = &io.err;
  g_shownPercent = -1;
  try {
    designer.DrawAll(_3dPoint(at.x, at.y, 0.0), &ShowDrawProgress, maker);
  } catch (...) {
    g_progressStream = nullptr;
    throw;
  }
  g_progressStream = nullptr;
  PrintMessagesSince(messages, o.design, io.err);

  // Only the bars of the slabs under the points, when asked: the batch's
  // bars of the slab plans go, those of each point are drawn again.
  if (!request.points.empty())
    for (const TankViewPtr& v : designer.GetViews()) {
      if (!v || (typeid(*v) != typeid(TopBoardReinView) && typeid(*v) != typeid(BottomBoardReinView))) continue;
      const bool top = typeid(*v) == typeid(TopBoardReinView);
      v->EraseEntitiesOfKinds(kKindReinLine | kKindReinFirstLeader | kKindReinSecondLeader | kKindReinMark |
                                  kKindReinText | kKindRangeDimension,
                              false);
      const double f = v->GetDrawingFactor();
      _3dVector placement;
      v->GetPlacement(placement);
      const std::vector<BoardPtr> slabs = top ? tank.GetTopSlabs() : tank.GetBottomSlabs();
      for (const _2dPoint& q : request.points) {
        if (std::none_of(slabs.begin(), slabs.end(), [&q](const BoardPtr& b) { return b->ContainsPoint(q); })) {
          io.err << fmt::format("{}: notice: the point ({:g}, {:g}) lies over no slab of the {}\n",
                                PrintableMessage(o.design), q.x, q.y, top ? "top slab plan" : "bottom slab plan");
          continue;
        }
        const std::size_t before = GetScriptedHost().GetMessages().size();
        designer.DrawBoardReinAt(_3dPoint(q.x * f + placement.x, q.y * f + placement.y, 0.0));
        PrintMessagesSince(before, o.design, io.err);
      }
    }

  // The schedules the batch emptied go; the new one stays.
  TankViewPtr schedule;
  for (const TankViewPtr& v : designer.GetViews())
    if (v && typeid(*v) == typeid(ReinTableView)) schedule = v;
  designer.RemoveViewsOfClass<ReinTableView>();
  if (schedule) designer.AddView(schedule);

  // The openings of every plan drawn: outlines, then dimensions and labels.
  for (const TankViewPtr& v : designer.GetViews()) {
    if (!v) continue;
    const std::type_info& t = typeid(*v);
    const int kind = t == typeid(TankWallReinPlanView) ? 0 : t == typeid(BottomBoardReinView) ? 1
                     : t == typeid(TopBoardReinView)   ? 2
                                                       : -1;
    if (kind < 0) continue;
    v->DrawHoles(tank, kind, true);
    v->DrawHoles(tank, kind, false);
    v->ShowHideEntitiesOfKinds(&tank, 0x44000, 0, false);
  }
  // The material table below the schedule.
  if (schedule) {
    const Extents e = schedule->GetExtent(kKindMaskAll);
    designer.DrawMaterialTable(true, _3dPoint(at.x, e.minY - 0.3 * (e.maxY - e.minY), 0.0));
  }
  // A notch gets a detail view that draws nothing.
  designer.RemoveViewsOfClass<NotchDetailView>();
  std::vector<std::string> notchLines;
  for (const BoardPtr& board : tank.GetBoards())
    for (const HolePtr& hole : board->GetHoles())
      if (const auto notch = boost::dynamic_pointer_cast<Notch>(hole)) {
        designer.DrawNotchDetail(notch);
        notchLines.push_back(
            fmt::format("notch {} ({}): no detail drawing\n", notchLines.size() + 1, BoardName(tank, board)));
      }

  const std::vector<DrawnView> drawn = NameViews(designer);
  std::vector<std::string> summaries;
  for (const DrawnView& d : drawn) summaries.push_back(ViewSummary(d, madeFrom, designer));

  // The drawing mode, with the display the options ask for.
  std::vector<DrawnView> plans;
  for (const DrawnView& d : drawn)
    if (typeid(*d.view) == typeid(TopBoardReinView) || typeid(*d.view) == typeid(BottomBoardReinView)) plans.push_back(d);
  if (request.labelSizeGiven) designer.SetReinLabelHeight(request.labelSize);
  designer.SetMode(1, g_ResultFlagsNone);
  if (request.resultFlags != 0) {
    designer.SetResultDisplayFlags(request.resultFlags);
    // Several sets: one row each, in the order they were asked for.
    std::vector<int> order;
    std::size_t at = 0;
    while (at <= o.results.size()) {
      const std::size_t comma = std::min(o.results.find(',', at), o.results.size());
      const std::string word = o.results.substr(at, comma - at);
      for (const FlagName& n : kResultNames)
        if (word == n.name && std::find(order.begin(), order.end(), n.flag) == order.end()) order.push_back(n.flag);
      at = comma + 1;
    }
    for (const DrawnView& d : drawn) StackResultRows(*d.view, order, g_ViewBoard);
  }
  if (request.boardLabelFlags != 0)
    for (const DrawnView& plan : plans) {
      const Extents e = plan.view->GetExtent(~0x1FF8);
      designer.DrawBoardLabelsAt(_3dPoint((e.minX + e.maxX) * 0.5, (e.minY + e.maxY) * 0.5, 0.0),
                                 request.boardLabelFlags);
    }

  // Each finished drawing's texts and bubbles placed clear of one another
  // and of its bars and dimension lines; what finds no clear place is named.
  // The drawings share no entity, and placing one moves only its own
  // entities and reads only their records on the board: they are placed
  // side by side on the machine's cores, the largest first so that none is
  // left alone at the end.  The largest is placed on this thread, in the
  // heap the drawings were made in: the copy of its shapes it holds while
  // it is placed takes room the drawing left free there.  The leaders the
  // placement found are then drawn, which puts new entities on the board,
  // one drawing at a time in the set's order, as the drawings' lines are
  // printed.
  std::vector<std::size_t> largestFirst(drawn.size());
  std::vector<std::size_t> sizes(drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    largestFirst[i] = i;
    sizes[i] = drawn[i].view->GetEntityCount();
  }
  std::stable_sort(largestFirst.begin(), largestFirst.end(),
                   [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  std::vector<TextPlacementOutcome> placements(drawn.size());
  std::vector<std::exception_ptr> failures(drawn.size());
  OutputSet::RunInParallel(
      drawn.size(),
      [&](std::size_t k) {
        const std::size_t i = largestFirst[k];
        try {
          placements[i] = PlaceViewTexts(*drawn[i].view, g_ViewBoard);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      },
      {}, true);
  std::string unplaced;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const DrawnView& d = drawn[i];
    if (failures[i]) std::rethrow_exception(failures[i]);
    const TextPlacementOutcome& placed = placements[i];
    DrawLabelLeaders(*d.view, placed);
    std::string summary = summaries[i];
    if (!placed.unplaced.empty()) {
      summary += fmt::format("; {} could not be placed clear", Counted(placed.unplaced.size(), "text", "texts"));
      for (const std::string& text : placed.unplaced)
        unplaced += fmt::format("warning: {}: \"{}\" could not be placed clear\n", d.name, PrintableMessage(text));
    }
    io.out << fmt::format("{} (1:{:g}): {}\n", d.name, d.view->GetScale(), summary);
  }
  for (const std::string& line : notchLines) io.out << line;
  io.err << unplaced;

  // Every file appears together, or none does.  The views are drawn: what
  // their lists hold spare, and their lookup indexes, go back before the
  // files are written.
  for (const TankViewPtr& v : designer.GetViews())
    if (v) {
      v->ReleaseSpareCapacity();
      v->ReleaseLookupIndexes();
    }
  StagedDrawingSet set = StageDrawingSet(designer, out, io.err);
  if (o.rebarTable) {
    WriteRebarCsv(tank, designer.GetSettings().GetCalcSettings(), out.Stage("rebar.csv"));
    set.lines.push_back(fmt::format("wrote {}\n", (out.Folder() / "rebar.csv").string()));
  }
  out.Commit();
  ReportDrawingSet(out, set, io);

  const bool undrawn = WarnUndrawn(drawn, tank, io.err);
  for (const auto& failure : designer.GetSectionFailures()) {
    const auto from = failure.section ? madeFrom.find(failure.section.get()) : madeFrom.end();
    io.err << fmt::format("warning: section {} ({}) could not be drawn and is left out: {}\n",
                          failure.section ? failure.section->GetNumber() : 0,
                          from == madeFrom.end() ? std::string("made from the automatic cut") : "made from " + from->second,
                          PrintableMessage(failure.reason));
  }
  // A wall no automatic cut serves is named with the reason its middle gave.
  const bool automatic = !o.noSections && specs.empty();
  if (automatic)
    for (const auto& miss : designer.GetAutoSectionMisses())
      io.err << fmt::format("warning: {} has no automatic section: no cut at 0.05 to 0.95 of its shorter face "
                            "makes one ({})\n",
                            BoardName(tank, miss.wall), PrintableMessage(miss.reason));
  const bool wallsWithout = automatic && !designer.GetAutoSectionMisses().empty();
  const bool groupsFailed = WarnFailingGroups(tank, io.err);
  if (undrawn || wallsWithout || !designer.GetSectionFailures().empty()) return kExitNotAllDrawn;
  if (groupsFailed) return kExitDesignFailed;
  return 0;
}

void RegisterDrawCommand(CLI::App& cli, HostStreams& io) {
  auto o = std::make_shared<DrawOptions>();
  auto* cmd = cli.add_subcommand("draw", "Draw the reinforcement drawings of a tank (DXF, SVG, PNG)");
  cmd->add_option("DESIGN", o->design, "Saved design (designed first when needed) or project file (.json)")
      ->required();
  cmd->add_option("-o,--output", o->outDir, "Write the drawings, drawings.dxf and tank.tkd into DIR")
      ->type_name("DIR")
      ->required();
  cmd->add_option("--results", o->results,
                  "Show the slab plans as results: their outlines with these labels of the slabs and edges "
                  "(bars and dimensions hidden), comma-separated: number, thickness, level, moment, loadcase, "
                  "required, provided, crack")
      ->type_name("LIST");
  cmd->add_option("--board-labels", o->boardLabels,
                  "Labels of each slab at its centre, comma-separated: number, thickness, level")
      ->type_name("LIST");
  auto* size = cmd->add_option("--label-size", o->labelSize,
                               "Size of the result labels per drawing unit, 0.5 to 20 (default 3.0)")
                   ->type_name("F")
                   ->check([](const std::string& text) {
                     // A range check alone lets "nan" through.
                     char* end = nullptr;
                     const double v = std::strtod(text.c_str(), &end);
                     return std::isfinite(v) && v >= 0.5 && v <= 20.0
                                ? std::string()
                                : fmt::format("\"{}\" is not a number from 0.5 to 20", PrintableMessage(text));
                   });
  cmd->add_option("--only-at", o->onlyAt,
                  "Draw only the bars of the slab under the point X,Y (model plan mm; repeatable)")
      ->type_name("X,Y")
      ->allow_extra_args(false);
  auto* at = cmd->add_option("--at", o->at, "Insertion point X,Y of the drawing set (default 0,0)")->type_name("X,Y");
  auto* noSections = cmd->add_flag("--no-sections", o->noSections, "Draw no section");
  cmd->add_option("--section", o->sections,
                  "A section in place of the automatic ones (repeatable): wall:N[@T][:flip] across wall N at "
                  "ratio T (default 0.5) of its face, or line:X1,Y1,X2,Y2[:flip] in model plan mm")
      ->type_name("SPEC")
      ->allow_extra_args(false)
      ->excludes(noSections);
  cmd->callback([o, size, at, &io] {
    o->labelSizeGiven = size->count() > 0;
    o->atGiven = at->count() > 0;
    RunDraw(*o, io);
  });
}

}  // namespace tank::app
