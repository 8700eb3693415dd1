// Sections: cuts through the walls defined by a line on a plan drawing,
// their numbering, the automatic cuts across the walls of the wall plan,
// and their wall section drawings.
#include "designer/TankDesigner.h"

#include "view/DrawingRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <stdexcept>
#include <typeinfo>

namespace {

const char* const kSectionLineRefused = "剖面线必须在且只在一个平面图上";

template <class View>
bool IsA(const TankViewPtr& view) {
  return view && typeid(*view) == typeid(View);
}

}  // namespace

// The side point of an automatic cut: left of the cut run from its lower
// end to its upper end (PointLess), one cut length off its middle.
_2dPoint TankDesigner::SectionSidePoint(_2dPoint a, _2dPoint b) {
  if (PointLess()(b, a)) std::swap(a, b);
  const _2dVector d = b - a;
  const double len = std::hypot(d.x, d.y);
  const _2dPoint mid((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
  if (!(len > 0.0)) return mid;
  return _2dPoint(mid.x - d.y / len * len, mid.y + d.x / len * len);
}

namespace {

// The plan the sections are cut on: the wall plan, else the bottom or the
// top slab plan.
TankViewPtr SectionPlan(const ViewList& views) {
  for (const TankViewPtr& v : views)
    if (IsA<TankWallReinPlanView>(v)) return v;
  for (const TankViewPtr& v : views)
    if (IsA<BottomBoardReinView>(v)) return v;
  for (const TankViewPtr& v : views)
    if (IsA<TopBoardReinView>(v)) return v;
  return {};
}

// A face of a wall on the plan: its face lines, all on one line (a joined
// wall's face is broken where another wall meets it), and its two extreme
// ends in point order.
struct PlanFace {
  std::vector<_2dLine> pieces;
  _2dPoint lo, hi;
  double Length() const { return g_VekGeometryComm.Distance(lo, hi); }
  // The point lies on a piece and is no end of a piece where the face is
  // broken (within `clear`); the face's own two ends count as on it.
  bool Holds(const _2dPoint& p, double clear) const {
    const VekGeometryComm& g = g_VekGeometryComm;
    for (const _2dLine& l : pieces)
      for (const _2dPoint& e : {l.GetStartPoint(), l.GetEndPoint()})
        if (g.Distance(e, p) <= clear && g.Distance(e, lo) > clear && g.Distance(e, hi) > clear) return false;
    return std::any_of(pieces.begin(), pieces.end(), [&](const _2dLine& l) {
      const _2dPoint a = l.GetStartPoint(), b = l.GetEndPoint();
      const double len = l.GetLength();
      if (!(len > 0.0)) return false;
      const double t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / len;
      return t >= -clear && t <= len + clear;
    });
  }
};

// The wall's two faces on the plan: its face lines grouped by the line they
// lie on.  std::runtime_error when the plan does not show the wall as two
// faces of parallel lines.
std::pair<PlanFace, PlanFace> WallFacesOnPlan(const TankView& plan, const ObjectPtr& wall) {
  EntityList entities;
  plan.GetObjectEntities(wall, entities);
  std::vector<_2dLine> lines;
  for (const EntityPtr& e : entities)
    if (e && typeid(*e) == typeid(_2dLine) && plan.GetEntityKind(e) == kKindBoardOutline)
      lines.push_back(static_cast<const _2dLine&>(*e));
  const auto notTwo = [&]() {
    return std::runtime_error("the plan shows " + std::to_string(lines.size()) + " face lines of the wall, not two");
  };
  if (lines.size() < 2) throw notTwo();
  const _2dLine& longest = *std::max_element(lines.begin(), lines.end(), [](const _2dLine& a, const _2dLine& b) {
    return a.GetLength() < b.GetLength();
  });
  if (!(longest.GetLength() > 0.0)) throw notTwo();
  const _2dVector u = longest.GetDirection().GetUnitVector();
  const _2dPoint o = longest.GetStartPoint();
  // A tenth of a millimetre on the plan's scale, at least.
  const double tol = std::max(1e-6, 1e-4 * plan.GetDrawingFactor());
  const auto offsetOf = [&](const _2dPoint& p) { return (p.x - o.x) * -u.y + (p.y - o.y) * u.x; };
  std::vector<std::pair<double, std::vector<_2dLine>>> groups;
  for (const _2dLine& l : lines) {
    const double a = offsetOf(l.GetStartPoint()), b = offsetOf(l.GetEndPoint());
    if (std::fabs(a - b) > tol) throw notTwo();
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return std::fabs(g.first - a) <= tol; });
    if (group == groups.end()) groups.push_back({a, {l}});
    else group->second.push_back(l);
  }
  if (groups.size() != 2) throw notTwo();
  const auto face = [&](const std::vector<_2dLine>& pieces) {
    PlanFace f;
    f.pieces = pieces;
    std::vector<_2dPoint> ends;
    for (const _2dLine& l : pieces) {
      ends.push_back(l.GetStartPoint());
      ends.push_back(l.GetEndPoint());
    }
    const auto along = [&](const _2dPoint& p) { return (p.x - o.x) * u.x + (p.y - o.y) * u.y; };
    const auto [lo, hi] = std::minmax_element(ends.begin(), ends.end(),
                                              [&](const _2dPoint& a, const _2dPoint& b) { return along(a) < along(b); });
    f.lo = *lo;
    f.hi = *hi;
    if (PointLess()(f.hi, f.lo)) std::swap(f.lo, f.hi);
    return f;
  };
  return {face(groups[0].second), face(groups[1].second)};
}

// How far an automatic cut reaches beyond the wall's faces, in model mm:
// the section's window shows this much of the slabs on either side.  A
// length of the tank, not of the paper, so that a section shows the same
// whatever the scale of the wall plan it is cut on.
constexpr double kCutReachMm = 300.0;

// The cut's reach beyond the faces on the plan, in its drawing units.
double CutReach(const TankView& plan) { return kCutReachMm * plan.GetUnit() / plan.GetScale(); }

// The cut across a wall of the plan, through the point at `ratio` of its
// shorter face (from its lower end), perpendicular to the faces and
// reaching w beyond both.  std::runtime_error when the plan does not show
// the wall with two faces facing each other, or when the cut would run
// where another wall meets a face of this one (along that wall).
_2dLine CutAcrossWall(const TankView& plan, const ObjectPtr& wall, double ratio, double w) {
  const auto [first, second] = WallFacesOnPlan(plan, wall);
  const bool firstShorter = !(second.Length() < first.Length());
  const PlanFace& shorter = firstShorter ? first : second;
  const PlanFace& other = firstShorter ? second : first;
  const _2dPoint lo = shorter.lo, hi = shorter.hi;
  const double len = shorter.Length();
  const _2dVector u = (hi - lo).GetUnitVector();
  const _2dPoint at(lo.x + u.x * len * ratio, lo.y + u.y * len * ratio);
  const _2dPoint a(lo.x + u.x * len / 8, lo.y + u.y * len / 8);
  const _2dVector p(-u.y * len / 8, u.x * len / 8);
  const VekGeometryComm& g = g_VekGeometryComm;
  _2dPoint m2, a2;
  if (!g.IntersectLines(_2dLine(at, _2dPoint(at.x + p.x, at.y + p.y)), other.pieces.front(), m2) ||
      !g.IntersectLines(_2dLine(a, _2dPoint(a.x + p.x, a.y + p.y)), other.pieces.front(), a2))
    throw std::runtime_error("the wall's faces do not face each other");
  // A cut meeting a face where it is broken runs along the wall joined
  // there: it shows no section across this wall.
  const double clear = 1e-3 * plan.GetDrawingFactor();
  if (!shorter.Holds(at, clear) || !other.Holds(m2, clear)) {
    char where[32];
    std::snprintf(where, sizeof where, "%g", ratio);
    throw std::runtime_error(std::string("the cut at ") + where + " meets the wall's face where another wall joins it");
  }
  const _2dVector across = (a2 - a).GetUnitVector();
  const _2dPoint m1(at.x - across.x * w, at.y - across.y * w);
  m2 = _2dPoint(m2.x + across.x * w, m2.y + across.y * w);
  return _2dLine(m1, m2);
}

}  // namespace

std::vector<boost::shared_ptr<Section>> TankDesigner::GetSections() const {
  std::vector<boost::shared_ptr<Section>> sections;
  for (const TankViewPtr& view : m_views) {
    if (!view) continue;
    for (const auto& [object, entities] : view->GetObjectEntityMap())
      if (const auto section = boost::dynamic_pointer_cast<Section>(object)) sections.push_back(section);
  }
  return sections;
}

int TankDesigner::GetNextSectionNumber() const {
  std::set<int> used;
  for (const auto& section : GetSections()) used.insert(section->GetNumber());
  int next = 1;
  while (used.count(next)) ++next;
  return next;
}

boost::shared_ptr<Section> TankDesigner::DefineSection(const _2dLine& line, const _2dPoint& side, int number,
                                                       const EntityList& markEntities,
                                                       const EntityHandleList& markHandles) {
  _2dPoint a = line.GetStartPoint(), b = line.GetEndPoint();
  if (PointLess()(b, a)) std::swap(a, b);
  // The viewer looks towards the side point: the x axis points right as
  // seen from there, whichever way the line was drawn.
  const bool sideLeft = g_VekGeometryComm.IsCounterClockwise(a, b, side);
  _3dVector xAxis(b.x - a.x, b.y - a.y, 0.0);
  if (!sideLeft) xAxis = -xAxis;
  const _3dVector yAxis(0.0, 0.0, 1.0);

  const ViewList plans = GetPlanViewsCrossing(line);
  if (plans.size() != 1) {
    MessageBoxA(nullptr, kSectionLineRefused, "Vek Error", 0);
    for (const EntityHandle& handle : markHandles) g_ViewBoard.DeleteEntity(handle);
    return {};
  }
  const TankViewPtr& plan = plans.front();
  _3dVector placement;
  plan->GetPlacement(placement);
  const double back = plan->GetScale() / plan->GetUnit();
  // The plan's place on the sheet leaves its trace in the last bits of the
  // line's ends (a cut through x = 6000 mm read back as 5999.9999999999927
  // from a plan drawn far out): the cut is taken to the model rounded to
  // steps of 2^-16 mm, so that a bar laid on the cut's plane lies on it
  // wherever the plan stands.  The step is far below anything built and
  // far above what the sheet's place adds; whole and half millimetres are
  // steps of it and keep their values.
  const auto stepped = [](double mm) { return std::ldexp(std::nearbyint(std::ldexp(mm, 16)), -16); };
  auto toModel = [&](const _2dPoint& p) {
    return _2dPoint(stepped((p.x - placement.x) * back), stepped((p.y - placement.y) * back));
  };
  const _2dPoint s = toModel(line.GetStartPoint()), e = toModel(line.GetEndPoint());

  ViewVolumn volume;
  volume.m_origin = _3dPoint((s.x + e.x) * 0.5, (s.y + e.y) * 0.5, 0.0);
  volume.m_xAxis = xAxis;
  volume.m_yAxis = yAxis;
  const double inf = std::numeric_limits<double>::infinity();
  volume.m_bounds = {volume.m_origin.DistanceTo(_3dPoint(s.x, s.y, 0.0)), inf,
                     volume.m_origin.DistanceTo(_3dPoint(e.x, e.y, 0.0)), -inf, 0.0, -inf};
  auto section = boost::make_shared<Section>(number, volume);

  if (!markHandles.empty()) {
    plan->AddEntities(markEntities, section, std::vector<int>(markEntities.size(), kKindUserGeometry), markHandles);
  } else {
    double height = 3.0, widthFactor = 1.0;
    GetTextSize(2, height, widthFactor);
    const ViewSettings settings = GetSettings().GetViewSettings();
    const double u = GetDrawingUnit();
    plan->AddGeometryEntities(section, line, side, number, u * settings.m_sectionMarkFactor * height, u * height,
                              settings.m_sectionMarkCode);
  }
  return section;
}

void TankDesigner::MakeAutoSections() {
  m_autoSectionRatios.clear();
  m_autoSectionMisses.clear();
  const TankViewPtr plan = SectionPlan(m_views);
  if (!plan) return;

  EntityList outlines, others;
  plan->SplitEntitiesByKind(kKindBoardOutline, outlines, others);
  std::vector<ObjectPtr> candidates;
  std::set<const VekObject*> seen;
  for (const EntityPtr& e : outlines) {
    ObjectList owners;
    if (!plan->GetEntityOwners(e, owners)) continue;
    for (const ObjectPtr& o : owners)
      if (o && o != g_NullOwner && seen.insert(o.get()).second) candidates.push_back(o);
  }

  // The numbers in use, found once: each cut takes the least one free (as
  // GetNextSectionNumber finds it), which only grows while cuts are added.
  std::set<int> used;
  for (const auto& section : GetSections()) used.insert(section->GetNumber());
  int next = 1;
  for (const ObjectPtr& candidate : candidates) {
    // The middle of the shorter face first; where no section is made there,
    // the nearest ratio that makes one, the lower of two equally near first.
    std::string reason;
    bool made = false;
    for (int k = 0; k <= 9 && !made; ++k)
      for (const int sign : {-1, 1}) {
        if (made || (k == 0 && sign > 0)) continue;
        const double ratio = 0.5 + sign * 0.05 * k;
        _2dLine cut;
        try {
          cut = CutAcrossWall(*plan, candidate, ratio, CutReach(*plan));
        } catch (const std::exception& e) {
          if (k == 0) reason = e.what();
          continue;
        }
        while (used.count(next)) ++next;
        try {
          if (const auto section =
                  DefineSection(cut, SectionSidePoint(cut.GetStartPoint(), cut.GetEndPoint()), next, {}, {})) {
            used.insert(next);
            m_autoSectionRatios[section.get()] = ratio;
            made = true;
          } else if (k == 0) {
            reason = "the cut crosses no plan or more than one";
          }
        } catch (const std::exception& e) {
          if (k == 0) reason = e.what();
          // A section half defined may hold its number: the numbers are
          // found again.
          used.clear();
          for (const auto& section : GetSections()) used.insert(section->GetNumber());
          next = 1;
        }
      }
    const BoardPtr wall = boost::dynamic_pointer_cast<Board>(candidate);
    if (!made && wall && wall->GetKind() == 0)
      m_autoSectionMisses.push_back({wall, reason.empty() ? std::string("no cut across it makes a section") : reason});
  }
}

double TankDesigner::AutoSectionRatio(const Section* section) const {
  const auto found = m_autoSectionRatios.find(section);
  return found == m_autoSectionRatios.end() ? -1.0 : found->second;
}

_2dLine TankDesigner::SectionLineAcrossWall(const BoardPtr& wall, double ratio) const {
  const TankViewPtr plan = SectionPlan(m_views);
  if (!plan) throw std::runtime_error("no wall plan is drawn");
  return CutAcrossWall(*plan, wall, ratio, CutReach(*plan));
}

bool TankDesigner::DrawWallSection(boost::shared_ptr<Section> section, bool placeAtPoint, _3dPoint& insertPoint,
                                   Extents* outExtent) {
  if (!section) return false;
  // The tank does not change while the section is drawn.
  const Structure::TopologyFreeze frozen(GetTank());
  boost::shared_ptr<TankWallReinSectionView> view;
  AddViewOfClass(view, m_views, GetSettings().GetViewSettings(), section->GetVolume());
  view->SetFoundationLevel(GetFoundationLevel());
  view->SetSection(section);
  if (m_sectionFacePartners) view->UseFacePartners(m_sectionFacePartners);
  if (m_sectionZoneBarBoxes) view->UseZoneBarBoxes(m_sectionZoneBarBoxes);
  const DetailingSettings& detailing = GetSettings().GetDetailingSettings();
  const double scale = placeAtPoint ? detailing.GetDrawingEntry(kDrawingSection).scale : GetCurrentScale();
  if (!view->Draw(GetTank(), scale, ViewSettings(), placeAtPoint, insertPoint)) return false;
  view->DrawSectionRein(GetTank(), GetSettings().GetViewSettings(),
                        static_cast<double>(GetSettings().GetGeometrySettings().GetSectionDrawingValue()));
  view->EraseEntities(view->CollectUnsupportedSlabEntities(GetTank()));
  view->ClipToWindow();
  view->DropLinesInsideConcrete();
  view->DrawSectionOutline();
  view->ShowHideEntitiesOfKinds(&GetTank(), 0x8000000, 0, false);
  view->DrawDimensions(GetTank());
  view->ShowHideEntitiesOfKinds(&GetTank(), 0x24000, 0, false);
  view->PassDimensionEntities();
  view->DrawTitle(detailing);
  view->ReleaseSpareCapacity();
  const Extents e = view->GetExtent(~0x1FF8);
  if (outExtent) *outExtent = e;
  insertPoint.x += (e.maxX - e.minX) * (1.0 + g_DrawingGapRatio);
  return true;
}

bool TankDesigner::DrawAllSections(_3dPoint& insertPoint, int* progress, unsigned share, TextProgressFn fn) {
  _3dPoint p = insertPoint;
  RemoveViewsOfClass<TankWallReinSectionView>();
  m_sectionFailures.clear();
  std::vector<boost::shared_ptr<Section>> sections = GetSections();
  if (sections.empty()) return true;
  std::stable_sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) {
    return static_cast<unsigned>(a->GetNumber()) < static_cast<unsigned>(b->GetNumber());
  });
  // Each section its step of the share; with more sections than the share
  // has points, each its fraction of it, so that the progress still moves.
  const int base = progress ? *progress : 0;
  const unsigned step = share / static_cast<unsigned>(sections.size());
  const auto reached = [&](std::size_t done) {
    return base + static_cast<int>(step > 0 ? step * done : share * done / sections.size());
  };
  // The tank does not change while the sections are drawn: its adjoining
  // boards are found once for all of them.
  const Structure::TopologyFreeze frozen(GetTank());
  // The face zones paired across each board face, for every section.
  m_sectionFacePartners = std::make_shared<const std::map<ReinZonePtr, ReinZonePtr>>(PairedFaceZones(GetTank()));
  m_sectionZoneBarBoxes = std::make_shared<TankWallReinSectionView::ZoneBarBoxes>();
  struct LetGo {
    std::shared_ptr<const std::map<ReinZonePtr, ReinZonePtr>>& partners;
    std::shared_ptr<TankWallReinSectionView::ZoneBarBoxes>& boxes;
    ~LetGo() {
      partners.reset();
      boxes.reset();
    }
  } letGo{m_sectionFacePartners, m_sectionZoneBarBoxes};
  Extents row;
  bool all = true;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    char text[128];
    std::snprintf(text, sizeof text, "正在绘制剖面图%d，请稍候...", static_cast<int>(i + 1));
    if (progress) *progress = reached(i);
    ReportTextProgress(fn, progress ? *progress : 0, text);
    Extents e;
    const std::size_t viewsBefore = m_views.size();
    bool drawn = false;
    try {
      drawn = DrawWallSection(sections[i], true, p, &e);
    } catch (const std::exception& error) {
      // A section whose cut cannot be drawn (the underside of its slabs does
      // not connect, say) is left out with the reason; the others are drawn.
      // Its half-drawn view goes, and its mark on the plans with it: the
      // section then no longer exists in the design.
      if (m_views.size() > viewsBefore) m_views.resize(viewsBefore);
      for (const TankViewPtr& view : m_views) {
        EntityList mark;
        if (view && view->GetObjectEntities(sections[i], mark) && !mark.empty()) view->EraseEntities(mark);
      }
      m_sectionFailures.push_back({sections[i], *error.what() ? error.what() : "the section could not be drawn"});
      all = false;
      continue;
    }
    if (!drawn) {
      all = false;
      break;
    }
    if (row.IsEmpty()) row = e;
    else row.Extend(e);
  }
  if (!row.IsEmpty()) insertPoint.y -= (row.maxY - row.minY) * (1.0 + g_DrawingGapRatio);
  if (progress) *progress = reached(sections.size());
  return all;
}
