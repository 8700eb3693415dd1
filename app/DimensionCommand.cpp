// `tankdesign dimension DESIGN [--plan h:HANDLE[,h:HANDLE]...]...
// [--line X1,Y1,X2,Y2]... [-o DIR]`: dimensions the drawings of a drawn
// design as they stand.
// - --plan: the plan (bottom slab, top slab or wall plan) holding the
//   entities of those DXF handles is dimensioned anew: its earlier chains go
//   and the four chains round its outline are drawn again.  Entities of no
//   plan, or of two, are refused: "请选择且只选择一个平面图".
// - --line: a dimension chain along the line, in the sheet's coordinates
//   (those of drawings.dxf and of every per-drawing file), on the one
//   drawing whose board outlines the line crosses, between the line's
//   crossings with that drawing's plan and outline lines.  A line over no
//   drawing, or over two, is refused: "标注必须在且只在一张图上".
// Every --plan runs before the --lines (a plan dimensioned anew loses the
// chains drawn on it before).  A refusal exits 1 with nothing written; the
// options are all taken or none is.  Each chain's lengths are printed; with
// -o the design and its drawing files are written from the drawings as they
// stand (nothing is drawn anew, which would drop the new chains).
#include "app/Commands.h"
#include "app/DesignFiles.h"
#include "app/DrawCommand.h"
#include "app/OutputSet.h"
#include "app/EditScript.h"
#include "app/SafeInput.h"
#include "platform/HostServices.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tank::app {

namespace {

// The largest sheet coordinate a line may take, as far as the model's plan
// may reach.
constexpr double kMaxSheetCoordinate = 1e7;

struct DimensionOptions {
  std::string design;
  std::vector<std::string> plans;  // h:HANDLE[,h:HANDLE]...
  std::vector<std::string> lines;  // X1,Y1,X2,Y2, sheet coordinates
  std::string outDir;
};

struct PlanPick {
  std::string text;
  EntityHandleList handles;
};

struct PickedLine {
  std::string text;
  _2dLine line;
};

PlanPick ParsePlan(const std::string& text) {
  PlanPick pick;
  pick.text = text;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string item = text.substr(from, comma - from);
    EntityHandle handle;
    if (item.rfind("h:", 0) != 0 || !EntityHandle::FromString(item.substr(2), handle) || handle.IsNull())
      throw CLI::ValidationError("--plan", fmt::format("\"{}\" is not a list of handles h:HANDLE[,h:HANDLE]... "
                                                       "(1 to 16 hexadecimal digits each)",
                                                       PrintableMessage(text)));
    pick.handles.push_back(handle);
    from = comma + 1;
  }
  return pick;
}

PickedLine ParseLine(const std::string& text) {
  std::vector<double> v;
  std::size_t from = 0;
  bool ok = true;
  while (ok && from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string part = text.substr(from, comma - from);
    char* end = nullptr;
    errno = 0;
    const double x = part.empty() ? 0.0 : std::strtod(part.c_str(), &end);
    ok = !part.empty() && errno == 0 && end == part.c_str() + part.size() && std::isfinite(x) &&
         std::fabs(x) <= kMaxSheetCoordinate;
    v.push_back(x);
    from = comma + 1;
  }
  if (!ok || v.size() != 4)
    throw CLI::ValidationError("--line", fmt::format("\"{}\" is not a line X1,Y1,X2,Y2 (four numbers within "
                                                     "±{:g}, the sheet's coordinates)",
                                                     PrintableMessage(text), kMaxSheetCoordinate));
  if (v[0] == v[2] && v[1] == v[3])
    throw CLI::ValidationError("--line", fmt::format("\"{}\" has zero length", PrintableMessage(text)));
  return {text, _2dLine(_2dPoint(v[0], v[1]), _2dPoint(v[2], v[3]))};
}

// The drawing's name as `draw` names it ("wall plan", "section 2" ...).
std::string DrawingName(const TankDesigner& designer, const TankViewPtr& view) {
  for (const DrawnView& d : NameViews(designer))
    if (d.view == view) return d.name;
  return "drawing of the design";
}

std::string Names(const TankDesigner& designer, const ViewList& views) {
  std::string text;
  for (const TankViewPtr& v : views) text += (text.empty() ? "" : ", ") + DrawingName(designer, v);
  return text;
}

// The lengths a chain shows, as its dimensions print them.
std::string ChainLengths(const EntityList& chain) {
  std::string text;
  int count = 0;
  for (const EntityPtr& e : chain)
    if (const auto* d = dynamic_cast<const _2dAlignedDimension*>(e.get())) {
      text += (text.empty() ? "" : ", ") + d->GetDisplayText();
      ++count;
    }
  return count == 0 ? std::string()
                    : fmt::format("{} mm ({})", text, Counted(static_cast<std::size_t>(count), "dimension",
                                                              "dimensions"));
}

void RunDimension(const DimensionOptions& o, HostStreams& io) {
  if (o.plans.empty() && o.lines.empty())
    throw CLI::ValidationError("dimension", "give at least one --plan h:HANDLE or --line X1,Y1,X2,Y2");
  std::vector<PlanPick> plans;
  for (const std::string& text : o.plans) plans.push_back(ParsePlan(text));
  std::vector<PickedLine> lines;
  for (const std::string& text : o.lines) lines.push_back(ParseLine(text));

  auto designer = std::make_unique<TankDesigner>();
  OpenDesign(*designer, o.design);
  // A design read back has every entity on show: the drawings stand as its
  // mode shows them (the result labels hidden in the drawing mode), as
  // `draw` wrote them.
  designer->SetMode(designer->GetMode(), g_ResultFlagsNone);
  const ViewList& views = designer->GetViews();
  if (std::none_of(views.begin(), views.end(),
                   [](const TankViewPtr& v) { return dynamic_cast<const DrawingView*>(v.get()) != nullptr; }))
    throw std::runtime_error(fmt::format("{}: the design holds no drawings (run `tankdesign draw` on it first)",
                                         PrintableMessage(o.design)));
  // The output folder is made (or found unusable) before the work.
  std::unique_ptr<OutputSet> out;
  if (!o.outDir.empty()) out = std::make_unique<OutputSet>(o.outDir);

  std::vector<std::string> report;
  for (const PlanPick& pick : plans) {
    const std::string name = PrintableMessage(pick.text);
    for (const EntityHandle& handle : pick.handles) {
      EntityPtr entity;
      if (!g_ViewBoard.FindEntity(handle, entity) || !entity)
        throw std::runtime_error(fmt::format("--plan {}: handle {} is not in the design (handles belong to the "
                                             "design written with those drawings; a new draw gives new ones)",
                                             name, handle.ToString()));
    }
    const ViewList held = designer->GetViewsOfEntities(pick.handles);
    const ViewList found = TankDesigner::FilterPlanViews(held, false);
    if (found.size() != 1) {
      throw std::runtime_error(fmt::format(
          "--plan {}: 请选择且只选择一个平面图 ({})", name,
          found.empty() ? (held.empty() ? std::string("the entities belong to no drawing")
                                        : "the entities lie on no plan but on " + Names(*designer, held))
                        : "the entities lie on " + Names(*designer, found)));
    }
    // The openings' dimensions are dimensions of the plan too: they stay,
    // with their handles, while its chains are drawn anew.
    TankView& plan = *found.front();
    struct Kept {
      EntityPtr entity;
      ObjectPtr owner;
      EntityHandle handle;
    };
    std::vector<Kept> kept;
    EntityList dimensions, others;
    plan.SplitEntitiesByKind(kKindDimension, dimensions, others);
    for (const EntityPtr& e : dimensions) {
      ObjectPtr owner;
      EntityHandle handle;
      if (plan.GetEntityOwner(e, owner) && owner && owner != g_NullOwner && g_ViewBoard.FindEntityHandle(e, handle))
        kept.push_back({e, owner, handle});
    }
    if (!designer->AutoDimensionSelectedPlan(pick.handles))
      throw std::runtime_error(fmt::format("--plan {}: 请选择且只选择一个平面图", name));
    for (const Kept& k : kept) plan.AddEntities({k.entity}, k.owner, {kKindDimension}, {k.handle});
    plan.ShowHideEntitiesOfKinds(&designer->GetTank(), kKindDimension, 0, false);
    dimensions.clear();
    plan.SplitEntitiesByKind(kKindDimension, dimensions, others);
    // The chains drawn anew, with their lengths as `--line` prints them.
    EntityList drawn;
    for (const EntityPtr& e : dimensions)
      if (std::none_of(kept.begin(), kept.end(), [&e](const Kept& k) { return k.entity == e; })) drawn.push_back(e);
    const std::string lengths = ChainLengths(drawn);
    report.push_back(fmt::format("{}: dimensioned anew round its outline: {}\n", DrawingName(*designer, found.front()),
                                 lengths.empty() ? std::string("no dimension") : lengths));
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string name = PrintableMessage(lines[i].text);
    const ViewList crossed = designer->GetViewsCrossing(lines[i].line);
    if (crossed.size() != 1)
      throw std::runtime_error(fmt::format("--line {}: 标注必须在且只在一张图上 ({})", name,
                                           crossed.empty() ? std::string("the line crosses the board outlines of "
                                                                         "no drawing")
                                                           : "the line crosses the board outlines of " +
                                                                 Names(*designer, crossed)));
    TankViewPtr view;
    EntityList chain;
    if (!designer->DimensionAlongLine(lines[i].line, &view, &chain))
      throw std::runtime_error(fmt::format("--line {}: 标注必须在且只在一张图上", name));
    const std::string lengths = ChainLengths(chain);
    report.push_back(lengths.empty()
                         ? fmt::format("line {} on the {}: no dimension (it crosses fewer than two lines of the "
                                       "drawing)\n",
                                       i + 1, DrawingName(*designer, view))
                         : fmt::format("line {} on the {}: {}\n", i + 1, DrawingName(*designer, view), lengths));
  }
  for (const std::string& line : report) io.out << line;
  if (!out) return;
  const StagedDrawingSet set = StageDrawingSet(*designer, *out, io.err);
  out->Commit();
  ReportDrawingSet(*out, set, io);
}

}  // namespace

void RegisterDimensionCommand(CLI::App& cli, HostStreams& io) {
  auto o = std::make_shared<DimensionOptions>();
  auto* cmd = cli.add_subcommand("dimension", "Dimension the plans of a drawn design anew, or along a line");
  cmd->add_option("DESIGN", o->design, "Saved design with its drawings (tank.tkd as `draw` wrote it)")->required();
  cmd->add_option("--plan", o->plans,
                  "Dimension anew the plan holding the entities of these DXF handles (repeatable; all --plan run "
                  "before the --line)")
      ->type_name("h:HANDLE[,h:HANDLE]...")
      ->allow_extra_args(false);
  cmd->add_option("--line", o->lines,
                  "A dimension chain along the line, in the sheet's coordinates as drawings.dxf and the "
                  "per-drawing files show them (not model mm, unlike draw --section line:) (repeatable)")
      ->type_name("X1,Y1,X2,Y2")
      ->allow_extra_args(false);
  cmd->add_option("-o,--output", o->outDir,
                  "Write the design and its drawing files, as the drawings stand with the new dimensions, into DIR")
      ->type_name("DIR");
  cmd->callback([o, &io] { RunDimension(*o, io); });
}

}  // namespace tank::app
