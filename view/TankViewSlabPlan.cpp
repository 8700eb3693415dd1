// The slab plan's own members of the view: the reinforcement of its slabs,
// the overhang outline of the bottom slabs, board-line pruning and the slab
// labels.
#include "view/SlabPlanRein.h"
#include "view/TankView.h"

#include "drawing/DrawnLines.h"
#include "drawing/ElevationMark.h"
#include "platform/kernel/helpers.h"
#include "platform/kernel/polygon.h"
#include "view/BoardReinZoneCollector.h"
#include "view/LineReinConstruct.h"
#include "view/LineReinEntity.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

// Draws a slab plan's reinforcement and the annotations around it: rebar zones with their labels
// and range dimensions, the bottom slab overhang outline, pruned board lines and slab labels.
// DrawBoardRein collects four zone groups, two from faces and two from edges, and gives each zone
// a label ratio from the PosRatio functors. It then builds the bars with ConstuctLineRein, trims
// groups through MatchReinZonesToEntities and DrawRangeDim, registers and shows the bars, and
// records their side labels. The ratio functors rest on Conflicts, which uses this function: it
// indexes b's zones by board and returns every zone of b that shares a board with zone in a. A
// zone is returned once per shared board, and nothing is returned when zone is absent from a.
std::vector<ReinZonePtr> CollectZonesSharingBoards(const ReinZonePtr& zone, const ZoneBoardMap& a,
                                                   const ZoneBoardMap& b) {
  std::vector<std::pair<BoardPtr, std::vector<ReinZonePtr>>> byBoard;
  for (const auto& [other, boards] : b)
    for (const BoardPtr& board : boards) {
      auto it = std::find_if(byBoard.begin(), byBoard.end(), [&](const auto& p) { return p.first == board; });
      if (it == byBoard.end()) {
        byBoard.emplace_back(board, std::vector<ReinZonePtr>{});
        it = byBoard.end() - 1;
      }
      it->second.push_back(other);
    }
  std::vector<ReinZonePtr> result;
  const auto found = a.find(zone);
  if (found == a.end()) return result;
  for (const BoardPtr& board : found->second)
    for (const auto& p : byBoard)
      if (p.first == board) result.insert(result.end(), p.second.begin(), p.second.end());
  return result;
}

namespace {

// True when any zone sharing a board with zone is parallel to it in the view, as
// ZonesParallelInView judges.
bool Conflicts(const ReinZonePtr& zone, const ZoneBoardMap& own, const ZoneBoardMap& other,
               const ViewVolumn* volume) {
  const std::vector<ReinZonePtr> sharing = CollectZonesSharingBoards(zone, own, other);
  return std::any_of(sharing.begin(), sharing.end(), ZonesParallelInView(zone, volume));
}

constexpr double kOneThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;

}  // namespace

// A conflict with *farEdge alone gives 2/3, a conflict with *nearEdge alone gives 0.5, and both or
// neither give 0.6; the result reaches ConstuctLineRein as ReinLabelOption.ratio.
double NearFaceZonePosRatio::operator()(const ReinZoneBoards& entry) const {
  const bool withFarEdge = Conflicts(entry.first, *near, *farEdge, volume);
  const bool withNearEdge = Conflicts(entry.first, *near, *nearEdge, volume);
  if (withFarEdge) return withNearEdge ? 0.6 : kTwoThirds;
  return withNearEdge ? 0.5 : 0.6;
}

// A conflict with *farEdge raises the ratio from 1/3 to 0.4.
double FarFaceZonePosRatio::operator()(const ReinZoneBoards& entry) const {
  return Conflicts(entry.first, *far, *farEdge, volume) ? 0.4 : kOneThird;
}

// A conflict with *near wins with 0.75; otherwise a conflict with *farEdge gives 2/3, and no
// conflict gives 0.6.
double NearEdgeZonePosRatio::operator()(const ReinZoneBoards& entry) const {
  if (Conflicts(entry.first, *nearEdge, *near, volume)) return 0.75;
  return Conflicts(entry.first, *nearEdge, *farEdge, volume) ? kTwoThirds : 0.6;
}

namespace {

// The three texts of a slab's labels: number, thickness and the level of its
// face on the +z side (whatever its eccentricity).
std::array<std::string, 3> SlabLabelTexts(const Board& slab) {
  char buffer[64];
  std::array<std::string, 3> texts;
  std::snprintf(buffer, sizeof buffer, "B%d", slab.GetNumber());
  texts[0] = buffer;
  // Thickness is rounded to a whole number: 249.6 prints as H=250.
  std::snprintf(buffer, sizeof buffer, "H=%.0f", slab.GetThickness());
  texts[1] = buffer;
  // A normal with z of exactly 0 counts as facing +z and takes the upper offset.
  const double faceZ =
      slab.GetOrigin().z + (slab.GetNormal().z >= 0.0 ? slab.GetUpperOffset() : slab.GetLowerOffset());
  // The level is divided by 1000 and printed with three decimals: a faceZ of 3250 gives 3.250.
  std::snprintf(buffer, sizeof buffer, "%.3f", faceZ * 0.001);
  texts[2] = buffer;
  return texts;
}

}  // namespace

void TankView::DrawBoardRein(Tank& tank, const std::vector<boost::shared_ptr<StructureComponent>>& slabs,
                             const ViewSettings* settings) {
  try {
    // The tank does not change while its bars are drawn: its joints and
    // neighbours are found once.
    const Structure::TopologyFreeze frozen(tank);
    std::vector<BoardPtr> boards;
    // Components that are not Board become null entries and are still handed to the collectors.
    for (const auto& c : slabs) boards.push_back(boost::dynamic_pointer_cast<Board>(c));

    ZoneBoardMap g1, g2, g3, g4;
    {
      // The face collector fills g1 and g2 and the edge collector fills g3 and g4; the block ends
      // both collectors before the maps are read.
      BoardReinZoneCollector faces(&tank, 1, 0, m_viewVolumn, false, &g1, &g2);
      for (const BoardPtr& b : boards) faces(b);
      BoardReinZoneCollector edges(&tank, 2, 0, m_viewVolumn, false, &g3, &g4);
      for (const BoardPtr& b : boards) edges(b);
    }
    const ZoneBoardMap* groups[4] = {&g1, &g2, &g3, &g4};

    std::vector<ReinZoneBoards> pairs[4];
    std::vector<ReinZonePtr> zones[4];
    // pairs and zones, and later ratios, options and bars, share the maps' iteration order, so
    // index i names the same zone in each.
    for (int g = 0; g < 4; ++g)
      for (const auto& p : *groups[g]) {
        pairs[g].emplace_back(p.first, p.second);
        zones[g].push_back(p.first);
      }

    std::vector<double> ratios[4];
    // Each group's ratio weighs conflicts against other groups' maps; group 3 always takes 1/3.
    for (const auto& p : pairs[0]) ratios[0].push_back(NearFaceZonePosRatio{&g1, &g4, &g3, &m_viewVolumn}(p));
    for (const auto& p : pairs[1]) ratios[1].push_back(FarFaceZonePosRatio{&g4, &g2, &m_viewVolumn}(p));
    for (const auto& p : pairs[2]) ratios[2].push_back(NearEdgeZonePosRatio{&g3, &g1, &g4, &m_viewVolumn}(p));
    ratios[3].assign(pairs[3].size(), kOneThird);

    std::vector<ReinLabelOption> options[4];
    for (int g = 0; g < 4; ++g) {
      std::vector<std::pair<bool, bool>> flags;
      // flags may be shorter than the zone list; zones without flags keep the option defaults for
      // mark and text.
      ChooseLabelledLines(*settings, zones[g], flags);
      for (std::size_t i = 0; i < zones[g].size(); ++i) {
        ReinLabelOption o;
        if (i < flags.size()) o.withMark = flags[i].first, o.withText = flags[i].second;
        o.ratio = ratios[g][i];
        options[g].push_back(o);
      }
    }

    std::vector<boost::shared_ptr<_2dLine>> planLines;
    // Recorded lines whose kind has bit 2 or bit 4 set form the plan lines handed to bar
    // construction and to the section marks.
    for (const auto& [entity, kind] : m_entityKinds)
      if (kind & 6)
        if (auto line = boost::dynamic_pointer_cast<_2dLine>(entity)) planLines.push_back(line);

    std::vector<_2dLine> out1, out2, out3, out4;
    std::vector<std::vector<LineReinPtr>> bars[4];
    for (int g = 0; g < 4; ++g) {
      // Groups 0 and 2 use mode 1; out1 to out4 are shared by all four constructors, so their
      // contents build up across groups.
      const int mode = (g == 0 || g == 2) ? 1 : 0;
      ConstuctLineRein construct(this, false, mode, m_pViewBoard, planLines, GetDrawingFactor(), m_placement, &tank,
                                 &out1, &out2, &out3, &out4, {}, 0.0);
      for (std::size_t i = 0; i < pairs[g].size(); ++i) bars[g].push_back(construct(pairs[g][i], options[g][i]));
    }

    // Range dimensions keep only the zones whose label could be placed.
    auto rangeDims = [&](int g, bool near) {
      if (zones[g].empty()) return;
      std::vector<ReinZonePtr> kept;
      std::vector<std::vector<LineReinPtr>> keptBars;
      std::vector<std::vector<_2dPoint>> info;
      MatchReinZonesToEntities(zones[g], bars[g], *groups[g], kept, keptBars, near, info);
      DrawRangeDim(info, keptBars);
      zones[g] = kept;
      bars[g] = keptBars;
    };
    // Near dimensions cover groups 0 and 2, and far ones cover groups 1 and 3.
    if (settings->m_bNearRangeDims) rangeDims(0, true), rangeDims(2, true);
    if (settings->m_bFarRangeDims) rangeDims(1, false), rangeDims(3, false);

    const int order[4] = {0, 2, 1, 3};
    // Groups are handled in the order 0, 2, 1, 3, and each loop stops at the shorter of a group's
    // zone and bar lists.
    for (int g : order)
      for (std::size_t i = 0; i < zones[g].size() && i < bars[g].size(); ++i)
        AddLineReinEntities(zones[g][i], ObjectList(bars[g][i].begin(), bars[g][i].end()));
    EntityList shown;
    for (int g : order)
      for (const auto& list : bars[g])
        for (const LineReinPtr& bar : list)
          if (bar) {
            EntityList parts;
            bar->GetEntities(parts);
            shown.insert(shown.end(), parts.begin(), parts.end());
          }
    for (const EntityPtr& e : shown) m_pViewBoard->ShowEntity(e);
    // Each label standing beside its bar (no leader) moves whole, along it.
    for (int g : order)
      for (const auto& list : bars[g])
        for (const LineReinPtr& bar : list) {
          if (!bar) continue;
          boost::shared_ptr<_2dLine> leader;
          bar->GetFirstLeader(leader);
          if (leader) continue;
          boost::shared_ptr<Ordinal> mark;
          boost::shared_ptr<_Text> text;
          bar->GetMark(mark);
          bar->GetLabelText(text);
          BarSideLabel label;
          label.bar = bar->GetReinLine();
          if (mark) label.parts.push_back(mark);
          if (text) label.parts.push_back(text);
          // A label is kept only when it has a bar line and at least one part; AddBarLabelLeader
          // and SettleBarSideLabels later work on these entries.
          if (label.bar && !label.parts.empty()) m_barSideLabels.push_back(std::move(label));
        }

    // Section marks are drawn for the two edge groups only.
    DrawSectionMarks(g3, settings->m_bSectionMarkOption, GetSectionMarkStyle(), GetSectionMarkPlacement(),
                     GetSectionMarkGapMode(), planLines);
    DrawSectionMarks(g4, settings->m_bSectionMarkOption, GetSectionMarkStyle(), GetSectionMarkPlacement(),
                     GetSectionMarkGapMode(), planLines);
  } catch (const std::exception& e) {
    // Any exception ends the drawing at that point and records one failure with no zone; anything
    // registered before it stays.
    RecordZoneFailure(ReinZonePtr(), e.what());
  } catch (...) {
    RecordZoneFailure(ReinZonePtr(), "unknown failure");
  }
}

EntityList TankView::DrawSlabOverhangOutline(std::vector<boost::shared_ptr<StructureComponent>> slabs, double f,
                                             bool draw, Tank& tank) {
  // Returns nothing unless the tank has a bottom slab overhang and draw is set.
  if (!tank.HasBottomSlabOverhang() || !draw) return {};
  std::vector<_2dLine> lines;
  std::vector<double> wallOffsets;
  double L = 0.0;
  for (const auto& c : slabs) {
    const BoardPtr board = boost::dynamic_pointer_cast<Board>(c);
    if (!board) continue;
    double len = 0.0;
    CollectOverhangEdges(board, lines, wallOffsets, len, tank);
    // L is the last non-zero overhang length reported by any board; lines and wallOffsets grow in
    // step.
    if (len > g_ZeroTolerance) L = len;
  }
  // If no board reported a length, no outline is drawn.
  if (std::fabs(L) < g_ZeroTolerance) return {};

  EntityList outline;
  for (const auto& loop : g_PolygonAlgorithm.BuildLoops(lines)) {
    std::vector<_2dPoint> pts(loop.begin(), loop.end());
    // Each loop's last point is dropped before its edges are closed by index wrap-around.
    if (!pts.empty()) pts.pop_back();
    std::vector<double> offsets;
    for (std::size_t k = 0; k < pts.size(); ++k) {
      const _2dPoint a = pts[k], b = pts[(k + 1) % pts.size()];
      // An edge that exactly matches an input line, in either direction, is offset by L plus that
      // line's wall offset (L 500 with wall offset 200 gives 700); other edges get L alone.
      double offset = L;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const _2dPoint s = lines[i].GetStartPoint(), e = lines[i].GetEndPoint();
        if ((s == a && e == b) || (s == b && e == a)) {
          offset = L + wallOffsets.at(i);
          break;
        }
      }
      offsets.push_back(offset);
    }
    std::vector<_2dPoint> moved;
    // Each edge moves by its own offset, and the moved polygon becomes outline lines.
    PolygonOffsetter(offsets, &moved)(pts);
    MakeOutlineLines(moved, f, outline);
  }
  if (outline.empty()) return {};

  // A fresh object owns the outline; each line is recorded with no owners, kind 0x40000000 and
  // layer 13.
  const ObjectPtr owner = boost::make_shared<VekObject>();
  m_objectEntities.Insert(owner, outline);
  const std::string layer = GetLayerName(13);
  for (const EntityPtr& e : outline) {
    e->SetLayer(layer);
    m_entityOwners.Insert(e, ObjectList{});
    m_entityKinds.Insert(e, 0x40000000);
  }
  return outline;
}

void TankView::PruneBoardLines() {
  EntityList matching, other;
  // Keeps only the kind 0x1 lines that FilterLines returns and erases the rest.
  SplitEntitiesByKind(0x1, matching, other);
  std::vector<boost::shared_ptr<_2dLine>> lines;
  // Non-line entities cast to null, which keeps lines parallel to matching.
  for (const EntityPtr& e : matching) lines.push_back(boost::dynamic_pointer_cast<_2dLine>(e));
  std::vector<boost::shared_ptr<_2dLine>> kept = FilterLines(lines);
  // Sorting by pointer lets binary_search test membership in kept.
  std::sort(kept.begin(), kept.end());
  EntityList erase;
  for (std::size_t i = 0; i < matching.size(); ++i)
    if (!std::binary_search(kept.begin(), kept.end(), lines[i])) erase.push_back(matching[i]);
  EraseEntities(erase);
}

void TankView::DrawBoardLabels(const BoardPtr& slab, int flags) {
  {
    // Erases labels from an earlier call, meaning the slab's entities that also carry kind
    // 0x4000000; both lists are sorted because set_intersection requires it.
    EntityList own, matching, other;
    GetObjectEntities(slab, own);
    SplitEntitiesByKind(0x4000000, matching, other);
    std::sort(own.begin(), own.end());
    std::sort(matching.begin(), matching.end());
    EntityList earlier;
    std::set_intersection(own.begin(), own.end(), matching.begin(), matching.end(), std::back_inserter(earlier));
    EraseEntities(earlier);
  }
  const _2dPoint c = GetProjectedBoardCenter(slab);
  const auto [t1, t2, t3] = SlabLabelTexts(*slab);

  double hf = 0.0, w = 0.0;
  GetTextSize(0, hf, w);
  const double u = GetDrawingUnit();
  // h is the text height in drawing units, and g is a one-unit gap between stacked labels.
  const double h = hf * u, g = u * 1.0;
  const int s = GetTextStyle(0);
  // n counts the requested labels: bit 1 for the number, bit 2 for the thickness, bit 4 for the
  // level.
  const int n = ((flags & 1) ? 1 : 0) + ((flags & 2) ? 1 : 0) + ((flags & 4) ? 1 : 0);

  auto makeText = [&](const std::string& text, double y) {
    auto t = boost::make_shared<_Text>(text, _3dPoint(c.x, y, 0.0), h, 0.0);
    t->SetLayer(GetLayerName(8));
    t->SetTextStyle(s);
    t->SetNormal(_3dVector(0, 0, 1));
    t->SetWidth(h * w);
    t->SetAlignment(_Text::kCenter, _Text::kMiddle);
    return t;
  };
  EntityList labels;
  if (flags & 1) {
    // Labels stack around the board centre. With all three, the number sits at c.y+g+h, the
    // thickness at c.y and the level at c.y-h-g. With two, they sit half a line plus half a gap
    // above and below the centre; a single label is centred.
    const double y1 = n == 1 ? c.y : n == 2 ? c.y + (g + h) * 0.5 : c.y + g + h;
    labels.push_back(makeText(t1, y1));
  }
  if (flags & 2) {
    double y2 = c.y;
    // With two labels, the thickness goes on top when the other label is the level, and below when
    // it is the number.
    if (n == 2) y2 = (flags & 4) ? c.y + (g + h) * 0.5 : c.y - 0.5 * h - 0.5 * g;
    labels.push_back(makeText(t2, y2));
  }
  if (flags & 4) {
    const double y3 = n == 1 ? c.y : n == 2 ? c.y - 0.5 * h - 0.5 * g : c.y - h - g;
    // The level is drawn as an elevation mark rather than as plain text.
    const EntityList mark = DrawSlabElevationMark(_2dPoint(c.x, y3), t3, h, w, s, m_pViewBoard);
    labels.insert(labels.end(), mark.begin(), mark.end());
  }
  if (labels.empty()) return;
  // Kind 0x4000000 marks these entities as slab labels, so the next call for this slab erases
  // them.
  AddEntities(labels, slab, std::vector<int>(labels.size(), 0x4000000), {});
  for (const EntityPtr& e : labels) m_pViewBoard->ShowEntity(e);
}
