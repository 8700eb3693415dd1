/*
 * Draws the tank's model plan as a list of entity groups for pictures, using a private
 * TankModel2DView made without a board. Every use of that view goes through Plan(), which first
 * copies the drawer's plan kind, label mode, overhang, layers, text style and text height into it,
 * so settings changed after construction take effect on the next call. Draw runs the steps in a
 * fixed order: wall axes and outlines, then each shown slab unit, then the bottom-slab overhang
 * outline, appending the groups of each step. The drawer's own steps set outline colours by layer,
 * and the steps borrowed from the view register what they draw in that hidden view only.
 */
#include "modelview/PlanSketchDrawer.h"

#include "platform/CadGeometry.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <typeinfo>

namespace {

// Drops the z of each outline point; an empty outline gives an empty list, which the callers treat
// as nothing to draw.
std::vector<_2dPoint> PlanPointsOf(const Board& board) {
  std::vector<_3dPoint> pts;
  board.GetOutline(pts);
  return PlanOf(pts);
}

// Compares dynamic types, so an object of a class derived from T does not match.
template <class T>
bool IsExactly(const VekObject& object) {
  return typeid(object) == typeid(T);
}

}  // namespace

// The hidden view gets a null board; its constructor supplies the default layer names and text
// style that are copied into the drawer's fields.
PlanSketchDrawer::PlanSketchDrawer() : m_plan(std::make_unique<TankModel2DView>(nullptr)) {
  // The model plan's layers (top slab, bottom slab, slab opening, overhang,
  // wall, wall opening, notch, load) and text style.
  const TankModel2DView& plan = *m_plan;
  m_topSlabLayer = plan.m_topSlabLayer;
  m_bottomSlabLayer = plan.m_bottomSlabLayer;
  m_slabOpeningLayer = plan.m_slabOpeningLayer;
  m_overhangLayer = plan.m_overhangLayer;
  m_wallLayer = plan.m_wallLayer;
  m_wallOpeningLayer = plan.m_wallOpeningLayer;
  m_notchLayer = plan.m_notchLayer;
  m_loadLayer = plan.m_loadLayer;
  m_textStyle = plan.m_textStyle;
}

PlanSketchDrawer::~PlanSketchDrawer() = default;

// Const because only the owning pointer is const, not the view it points to. Each call rewrites
// every setting the sketch controls, so the view never draws with stale values; m_showLoads true
// gives the label mode kNamesWithLoads, false gives kNames.
TankModel2DView& PlanSketchDrawer::Plan() const {
  TankModel2DView& plan = *m_plan;
  plan.m_planKind = m_planKind;
  plan.m_labelMode = m_showLoads ? LabelMode::kNamesWithLoads : LabelMode::kNames;
  plan.m_bottomSlabOverhang = m_bottomSlabOverhang;
  plan.m_topSlabLayer = m_topSlabLayer;
  plan.m_bottomSlabLayer = m_bottomSlabLayer;
  plan.m_slabOpeningLayer = m_slabOpeningLayer;
  plan.m_overhangLayer = m_overhangLayer;
  plan.m_wallLayer = m_wallLayer;
  plan.m_wallOpeningLayer = m_wallOpeningLayer;
  plan.m_notchLayer = m_notchLayer;
  plan.m_loadLayer = m_loadLayer;
  plan.m_textStyle = m_textStyle;
  plan.m_textHeight = m_textHeight;
  return plan;
}

// Builds the text through the view, so it takes the text height, width and style that Plan() has
// just set, at (x, y, 0).
boost::shared_ptr<_Text> PlanSketchDrawer::MakeText(const std::string& text, double x, double y,
                                                    const std::string& layer, int color, double rotation) const {
  return Plan().MakeText(text, _3dPoint(x, y, 0.0), layer, color, rotation);
}

// Follows the same step order as the view's BuildPlanEntities, but the groups are put on no board.
// out is replaced as a whole, even when nothing is drawn.
void PlanSketchDrawer::Draw(ModelPlanGroups& out, Tank& tank, int planKind, bool showLoads) {
  // Set before any drawing step, because Plan() and the label and load branches read these fields.
  m_planKind = planKind;
  m_showLoads = showLoads;
  ModelPlanGroups groups;
  const auto append = [&groups](ModelPlanGroups more) {
    for (EntityList& g : more) groups.push_back(std::move(g));
  };
  const std::vector<BoardPtr> walls = tank.GetWalls();
  if (!walls.empty()) append(DrawWalls(walls));

  const bool isBottom = m_planKind == PlanKind::kBottomSlabs;
  // Only units whose first component is a board of the plan's kind come here. A unit of one
  // component is drawn from that first board; any other is drawn as a unit with a joint outline.
  for (const auto& [unit, first] : ShownSlabUnits(tank, m_planKind)) {
    if (unit->GetComponents().size() == 1)
      append(DrawSingleSlab(first, isBottom, tank, unit->GetNumber()));
    else
      append(DrawSlabUnit(unit, isBottom, tank, unit->GetNumber()));
  }

  // The overhang outline belongs to the bottom plan only and needs an overhang larger than the
  // zero tolerance in size; a negative overhang still draws.
  if (m_planKind == PlanKind::kBottomSlabs && std::fabs(m_bottomSlabOverhang) > g_ZeroTolerance) {
    const std::vector<BoardPtr> slabs = tank.GetBottomSlabs();
    if (!slabs.empty()) append(DrawOverhangOutline(slabs, m_bottomSlabOverhang, tank));
  }
  out = std::move(groups);
}

// Returns first one group per wall-line axis, then one group per wall line with its outline
// entities and, in the plan picture, its label. Walls sharing a base line form one wall line.
ModelPlanGroups PlanSketchDrawer::DrawWalls(const std::vector<BoardPtr>& walls) {
  const WallLines lines = GroupWallLines(walls);
  ModelPlanGroups groups;
  for (const EntityPtr& axis : lines.axes) groups.push_back({axis});
  for (std::size_t k = 0; k < lines.baseLines.size(); ++k) {
    // The list holds shared entity pointers, so the layer and colour set below change the wall
    // line's entities themselves.
    EntityList group = lines.outlines[k];
    // The outlines take the colour of their layer.
    for (const EntityPtr& e : group) {
      e->SetLayer(m_wallLayer);
      e->SetColorIndex(Entity::kColorByLayer);
    }
    if (!m_showLoads) {
      // The wall line's label, as the model plan writes it.
      std::vector<int> numbers;
      // The numbers of all walls of the line go into one label, placed along the base line of its
      // first wall; walls 3 and 5 on one line give "池壁3  池壁5  ".
      for (int i : lines.members[k]) numbers.push_back(walls[static_cast<std::size_t>(i)]->GetNumber());
      Plan().DrawWallLabel(walls[static_cast<std::size_t>(lines.members[k].front())], numbers, group);
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

ModelPlanGroups PlanSketchDrawer::DrawSingleSlab(const BoardPtr& board, bool isBottom, Tank& tank, int n) {
  // The layer follows the board's own kind (1 takes the bottom-slab layer), not isBottom.
  const std::string& layer = board->GetKind() == 1 ? m_bottomSlabLayer : m_topSlabLayer;
  EntityList boardGroup, loads;
  auto outline = boost::make_shared<_2dPolyline>();
  // The outline is kept only when the board has at least three outline points; the fixed colour
  // the view gave it is then replaced by the layer's.
  if (Plan().DrawBoardOutline(board, *outline, layer)) {
    outline->SetColorIndex(Entity::kColorByLayer);
    boardGroup.push_back(outline);
  }
  // The openings on both pictures: a load stops at an opening's edge.
  Plan().DrawSlabOpenings(board, boardGroup);
  if (!m_showLoads) {
    auto label = boost::make_shared<_Text>();
    // With m of -1 and inUnit false the label is the slab prefix and the unit number, e.g. n 3 on
    // the bottom plan gives "底板3".
    DrawBoardLabel(board, GetBoardLabelText(board, isBottom, n, -1, false), layer, *label);
    boardGroup.push_back(label);
  } else {
    loads = DrawLoads(board, tank);
  }
  // Always two groups: the board's outline, openings and label, then its loads, which stay empty
  // in the plan picture.
  return {boardGroup, loads};
}

// Group order: one openings group per board component in component order, then the unit outline
// and name, then the loads in the load picture, then the board labels and last the dashed board
// outlines.
ModelPlanGroups PlanSketchDrawer::DrawSlabUnit(const UnitPtr& unit, bool isBottom, Tank& tank, int n) {
  const std::string& layer = isBottom ? m_bottomSlabLayer : m_topSlabLayer;
  ModelPlanGroups groups;
  std::vector<std::vector<_3dPoint>> outlines;
  EntityList loads, labels, boardOutlines;
  // Counts every component, boards or not, so i is the component's position in the unit.
  int i = 0;
  for (const StructureComponentPtr& component : unit->GetComponents()) {
    ++i;
    const BoardPtr board = boost::dynamic_pointer_cast<Board>(component);
    if (!board) continue;
    std::vector<_3dPoint> pts;
    board->GetOutline(pts);
    outlines.push_back(pts);
    EntityList openings;
    Plan().DrawSlabOpenings(board, openings);
    groups.push_back(std::move(openings));
    if (!m_showLoads) {
      auto label = boost::make_shared<_Text>();
      // In the plan picture GetBoardLabelText returns an empty string for a board in a unit, so
      // these labels carry no text and the unit's name comes from DrawUnitOutline alone.
      DrawBoardLabel(board, GetBoardLabelText(board, isBottom, n, i, true), layer, *label);
      labels.push_back(label);
    } else {
      EntityList boardLoads = DrawLoads(board, tank);
      loads.insert(loads.end(), boardLoads.begin(), boardLoads.end());
    }
    for (_3dPoint& p : pts) p.z = 0.0;
    auto dashed = boost::make_shared<_2dPolyline>(pts, true);
    dashed->SetBulges(std::vector<double>(pts.size(), 0.0));
    dashed->SetConstantWidth(0.0);
    dashed->SetColorIndex(Entity::kColorByLayer);
    dashed->SetLayer(layer);
    dashed->SetLinetype("DASHED");
    boardOutlines.push_back(dashed);
  }
  EntityList unitGroup;
  // DrawUnitOutline adds the joint outline and its name only when the board edges form exactly one
  // loop; otherwise unitGroup stays empty and is still pushed.
  Plan().DrawUnitOutline(outlines, std::string(isBottom ? "底板" : "顶板") + std::to_string(n), layer, unitGroup);
  groups.push_back(std::move(unitGroup));
  if (m_showLoads) groups.push_back(std::move(loads));
  groups.push_back(std::move(labels));
  groups.push_back(std::move(boardOutlines));
  return groups;
}

// Empty only in the plan picture for a board in a unit; otherwise the prefix and n, plus "_" and m
// when m is not -1, e.g. n 2 and m 3 on the top plan give "顶板2_3".
std::string PlanSketchDrawer::GetBoardLabelText(const BoardPtr&, bool isBottom, int n, int m, bool inUnit) const {
  if (!m_showLoads && inUnit) return {};
  std::string s = std::string(isBottom ? "底板" : "顶板") + std::to_string(n);
  if (m != -1) s += "_" + std::to_string(m);
  return s;
}

void PlanSketchDrawer::DrawBoardLabel(const BoardPtr& board, const std::string& label, const std::string& layer,
                                      _Text& text) const {
  // With two plan points or fewer, text is left as the caller made it.
  const std::vector<_2dPoint> pts = PlanPointsOf(*board);
  if (pts.size() <= 2) return;
  _2dPoint c;
  CentroidOrFirst(pts, c);
  // Copies the made text into the caller's object; its colour follows the layer.
  text = *MakeText(label, c.x, c.y, layer, Entity::kColorByLayer);
}

EntityList PlanSketchDrawer::DrawLoads(const BoardPtr& board, Tank&) {
  // Points and lines are numbered by their own counters, the area loads of
  // every distribution by one; a counter moves on only when its load drew.
  int points = 1, lines = 1, areas = 1;
  EntityList result;
  for (const LoadPtr& load : board->GetLoads()) {
    if (!load || load->GetDistribution() == 0) continue;
    EntityList entities;
    int* counter = nullptr;
    if (IsExactly<PointLoad>(*load)) {
      counter = &points;
      entities = Plan().DrawPointLoad(boost::static_pointer_cast<PointLoad>(load), points);
    } else if (IsExactly<LineLoad>(*load)) {
      counter = &lines;
      entities = Plan().DrawLineLoad(boost::static_pointer_cast<LineLoad>(load), lines);
    } else if (IsExactly<AreaLoad>(*load)) {
      counter = &areas;
      // Area loads go through this drawer's DrawAreaLoad, which draws a whole-board load as a
      // label only.
      entities = DrawAreaLoad(board, boost::static_pointer_cast<AreaLoad>(load), areas);
    }
    // A load of another class leaves counter null and is dropped. Example: a point load that
    // draws, one that draws nothing and another that draws are numbered P1 and P2.
    if (counter && !entities.empty()) {
      result.insert(result.end(), entities.begin(), entities.end());
      ++*counter;
    }
  }
  return result;
}

// Distributions 1 and 3 are drawn by the view, 2 gets a label only, and any other distribution
// draws nothing.
EntityList PlanSketchDrawer::DrawAreaLoad(const BoardPtr& board, const boost::shared_ptr<AreaLoad>& load, int number) {
  switch (load->GetDistribution()) {
    case 1:  // a region, its arcs kept
    case 3:  // a ramp, as the model plan draws it
      return Plan().DrawAreaLoad(board, load, number);
    case 2: {
      // A whole-board load: its label one text height above (permanent) or
      // below (variable) the board's centroid, without number.
      _2dPoint c;
      // A board without outline points gets no label.
      if (!CentroidOrFirst(PlanPointsOf(*board), c)) return {};
      std::string prefix = "Q";
      double y = c.y;
      // Load type 2 is written Qg one text height above the centroid, type 5 Qq one below, any
      // other Q on it: with the centroid at y 1000 and a text height of 200, Qg sits at 1200 and
      // Qq at 800.
      if (load->GetLoadType() == 2) {
        prefix = "Qg";
        y = c.y + m_textHeight;
      } else if (load->GetLoadType() == 5) {
        prefix = "Qq";
        y = c.y - m_textHeight;
      }
      const double a = load->GetValue();
      // The value is rounded to a whole number, so 12.6 reads "=13".
      return {MakeText(prefix + "=" + LoadValueText(a), c.x, y, m_loadLayer, 7)};
    }
    default:
      return {};
  }
}

ModelPlanGroups PlanSketchDrawer::DrawOverhangOutline(const std::vector<BoardPtr>& slabs, double overhang,
                                                      Tank& tank) {
  // The view collects, offsets and registers the outline in its own maps; only the colours are
  // changed here, to follow the layer.
  ModelPlanGroups groups = Plan().DrawOverhangOutline(slabs, overhang, tank);
  for (EntityList& group : groups)
    for (const EntityPtr& e : group) e->SetColorIndex(Entity::kColorByLayer);
  return groups;
}
