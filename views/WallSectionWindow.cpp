// The window of a wall section, once its bars are drawn: no line of the
// concrete and no bar reaches beyond it.
#include "views/WallSectionView.h"

#include "view/LineArrangement.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kKindBreakLine = 0x8000000;
// The section's geometry: board outlines, haunch and overhang lines, the
// cut outline under the slabs, and the bars (lines and dots).
constexpr int kKindWindowGeometry = 0x2 | 0x4 | 0x10000 | 0x80000;

// The part of a -> b with x in [lo, hi], as parameters t0 < t1 on it; false
// when none of it lies there.
bool ClipSpan(const _2dPoint& a, const _2dPoint& b, double lo, double hi, double& t0, double& t1) {
  t0 = 0.0;
  t1 = 1.0;
  const double dx = b.x - a.x;
  if (std::fabs(dx) < 1e-12) return a.x >= lo && a.x <= hi;
  double ta = (lo - a.x) / dx, tb = (hi - a.x) / dx;
  if (ta > tb) std::swap(ta, tb);
  t0 = std::max(t0, ta);
  t1 = std::min(t1, tb);
  return t0 < t1;
}

_2dPoint At(const _2dPoint& a, const _2dPoint& b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }



}  // namespace

void TankWallReinSectionView::EndBarsAtConcrete(BarGroups& groups, std::vector<ReinZonePtr>& zones) const {
  std::vector<std::pair<_2dPoint, _2dPoint>> lines;
  for (const auto& [entity, kind] : m_entityKinds) {
    if (!entity) continue;
    if (kind & kKindBreakLine) {
      const auto pl = boost::dynamic_pointer_cast<_2dPolyline>(entity);
      if (pl && pl->VerNums() >= 2) {
        const _3dPoint a = pl->GetVertexAt(0), b = pl->GetVertexAt(pl->VerNums() - 1);
        lines.push_back({_2dPoint(a.x, a.y), _2dPoint(b.x, b.y)});
      }
    } else if (kind & (0x2 | 0x4)) {
      if (const auto l = boost::dynamic_pointer_cast<_2dLine>(entity)) lines.push_back({l->GetStartPoint(), l->GetEndPoint()});
    }
  }
  if (lines.empty()) return;
  const double tol = 1e-3 * m_unit;
  const LineArrangement outline(std::move(lines), tol);
  // The bar's gap from a face, as the bars are drawn beside the faces.
  const double gap = m_unit * GetReinGap() + m_unit * GetReinLineWidth() * 0.5;

  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::erase_if(groups[g], [&](const LineReinPtr& bar) {
      const auto line = bar ? bar->GetReinLine() : boost::shared_ptr<_2dPolyline>();
      if (!line || line->IsClosed() || line->VerNums() < 2) return false;
      // The bar's stretches inside, by length along it.
      struct Stretch {
        double from = 0.0, to = 0.0;
      };
      std::vector<_2dPoint> v;
      for (const _3dPoint& p : line->GetVertices()) v.emplace_back(p.x, p.y);
      std::vector<double> at(v.size(), 0.0);
      for (std::size_t i = 1; i < v.size(); ++i) at[i] = at[i - 1] + std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y);
      const double total = at.back();
      std::vector<Stretch> inside;
      for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        std::vector<double> ts = outline.Crossings(v[i], v[i + 1]);
        ts.push_back(0.0);
        ts.push_back(1.0);
        std::sort(ts.begin(), ts.end());
        const double len = at[i + 1] - at[i];
        for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
          const double t0 = std::clamp(ts[k], 0.0, 1.0), t1 = std::clamp(ts[k + 1], 0.0, 1.0);
          if (t1 <= t0) continue;
          if (!outline.Contains(At(v[i], v[i + 1], 0.5 * (t0 + t1)))) continue;
          const double from = at[i] + t0 * len, to = at[i] + t1 * len;
          if (!inside.empty() && from - inside.back().to <= tol) inside.back().to = to;
          else inside.push_back({from, to});
        }
      }
      if (!inside.empty() && inside.front().from <= tol && inside.front().to >= total - tol) return false;
      const auto longest = std::max_element(inside.begin(), inside.end(), [](const Stretch& a, const Stretch& b) {
        return a.to - a.from < b.to - b.from;
      });
      if (longest == inside.end() || longest->to - longest->from <= 2.0 * gap) return true;
      // Ended short of the concrete's end where the stretch stops inside the
      // bar; an end of the bar itself stays.
      const bool startCut = longest->from > tol, endCut = longest->to < total - tol;
      const double from = startCut ? longest->from + gap : 0.0, to = endCut ? longest->to - gap : total;
      const auto pointAt = [&](double s) {
        std::size_t i = 1;
        while (i + 1 < v.size() && at[i] < s) ++i;
        const double len = at[i] - at[i - 1];
        return len > 0.0 ? At(v[i - 1], v[i], (s - at[i - 1]) / len) : v[i];
      };
      std::vector<_3dPoint> kept{_3dPoint(pointAt(from).x, pointAt(from).y, 0.0)};
      std::vector<double> bulges;
      const std::vector<double>& old = line->GetBulges();
      for (std::size_t i = 1; i < v.size(); ++i) {
        if (at[i] <= from + tol) continue;
        if (at[i] >= to - tol) break;
        // A segment kept whole keeps its bulge.
        bulges.push_back(at[i - 1] >= from - tol && i - 1 < old.size() ? old[i - 1] : 0.0);
        kept.emplace_back(v[i].x, v[i].y, 0.0);
      }
      const _2dPoint end = pointAt(to);
      bulges.push_back(0.0);
      kept.emplace_back(end.x, end.y, 0.0);
      bulges.push_back(0.0);
      // A hook at an end so ended goes: the bar ends at the concrete's end.
      if (startCut) bar->RemoveStartHook();
      if (endCut) bar->RemoveEndHook();
      line->SetVertices(kept);
      line->SetBulges(bulges);
      // A label whose leader started on a part now gone moves along the line
      // of the segment it started on, to the middle of that segment's kept
      // part, or else to the middle of the longest kept segment.
      try {
        const _2dPoint anchor = bar->GetLeaderStart();
        bool onBar = false;
        for (std::size_t i = 0; i + 1 < kept.size() && !onBar; ++i)
          onBar = SegmentDistance(anchor, _2dPoint(kept[i].x, kept[i].y), _2dPoint(kept[i + 1].x, kept[i + 1].y)) <= tol;
        if (!onBar) {
          const _2dLine* chosen = nullptr;
          std::vector<_2dLine> segments;
          for (std::size_t i = 0; i + 1 < kept.size(); ++i)
            segments.emplace_back(_2dPoint(kept[i].x, kept[i].y), _2dPoint(kept[i + 1].x, kept[i + 1].y));
          for (const _2dLine& s : segments)
            if (s.GetLength() > tol && g_VekGeometryComm.DistancePointToLine(anchor, s) <= tol) {
              chosen = &s;
              break;
            }
          if (chosen) {
            bar->MoveLabels(chosen->GetMidPoint() - g_VekGeometryComm.GetPerpendicularFoot(anchor, *chosen));
          } else if (!segments.empty()) {
            const auto longestSegment = std::max_element(
                segments.begin(), segments.end(),
                [](const _2dLine& a, const _2dLine& b) { return a.GetLength() < b.GetLength(); });
            bar->MoveLabels(longestSegment->GetMidPoint() - anchor);
          }
        }
      } catch (...) {
        // A bar without a label.
      }
      return false;
    });
  }
  for (std::size_t g = groups.size(); g-- > 0;)
    if (groups[g].empty()) {
      groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
      if (g < zones.size()) zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(g));
    }
}

std::pair<double, double> TankWallReinSectionView::GetWindow() const {
  const double d0 = m_viewVolumn.m_bounds[0], d2 = m_viewVolumn.m_bounds[2];
  const double f = GetDrawingFactor();
  double left = m_placement.x - d0 * f, right = m_placement.x + d2 * f;
  if (m_spLeftCut) left = std::min(m_spLeftCut->GetStartPoint().x, m_spLeftCut->GetEndPoint().x);
  if (m_spRightCut) right = std::max(m_spRightCut->GetStartPoint().x, m_spRightCut->GetEndPoint().x);
  return {left, right};
}

void TankWallReinSectionView::ClipToWindow() {
  if (!std::isfinite(m_viewVolumn.m_bounds[0]) || !std::isfinite(m_viewVolumn.m_bounds[2])) return;
  const auto [left, right] = GetWindow();
  // A side that is not cut off keeps the boards' outlines drawn there: only
  // what runs on beyond both the cut's end and the boards goes.
  double lo = left, hi = right;
  if (!m_spLeftCut || !m_spRightCut) {
    EntityList concrete, rest;
    SplitEntitiesByKind(0x2, concrete, rest);
    std::erase_if(concrete, [this](const EntityPtr& e) { return GetEntityKind(e) & kKindBreakLine; });
    const Extents box = GetEntitiesExtents(concrete);
    if (!box.IsEmpty()) {
      if (!m_spLeftCut) lo = std::min(lo, box.minX);
      if (!m_spRightCut) hi = std::max(hi, box.maxX);
    }
  }
  const double tol = 1e-6 * std::max(1.0, hi - lo);
  EntityList geometry, others, gone, trimmed;
  SplitEntitiesByKind(kKindWindowGeometry, geometry, others);
  for (const EntityPtr& e : geometry) {
    if (!e || (GetEntityKind(e) & kKindBreakLine)) continue;
    const Extents box = e->GetExtents();
    if (box.IsEmpty() || (box.minX >= lo - tol && box.maxX <= hi + tol)) continue;
    if (box.maxX < lo - tol || box.minX > hi + tol) {
      gone.push_back(e);
      continue;
    }
    if (auto* line = dynamic_cast<_2dLine*>(e.get())) {
      const _2dPoint a = line->GetStartPoint(), b = line->GetEndPoint();
      double t0 = 0.0, t1 = 1.0;
      if (!ClipSpan(a, b, lo, hi, t0, t1)) {
        gone.push_back(e);
        continue;
      }
      line->SetStartPoint(At(a, b, t0));
      line->SetEndPoint(At(a, b, t1));
      trimmed.push_back(e);
    } else if (auto* polyline = dynamic_cast<_2dPolyline*>(e.get())) {
      // The longest run of the polyline inside the window stays; a bent
      // segment cut at the window's side is drawn straight.
      const std::vector<_3dPoint>& v = polyline->GetVertices();
      const std::vector<double>& bulges = polyline->GetBulges();
      const int n = polyline->VerNums();
      const int segments = polyline->IsClosed() ? n : n - 1;
      std::vector<_3dPoint> best, run;
      std::vector<double> bestBulges, runBulges;
      double bestLength = -1.0, runLength = 0.0;
      const auto close = [&] {
        if (run.size() >= 2 && runLength > bestLength) {
          best = run;
          bestBulges = runBulges;
          bestLength = runLength;
        }
        run.clear();
        runBulges.clear();
        runLength = 0.0;
      };
      for (int i = 0; i < segments; ++i) {
        const _3dPoint& p = v[static_cast<std::size_t>(i)];
        const _3dPoint& q = v[static_cast<std::size_t>((i + 1) % n)];
        const _2dPoint a(p.x, p.y), b(q.x, q.y);
        double t0 = 0.0, t1 = 1.0;
        if (!ClipSpan(a, b, lo, hi, t0, t1)) {
          close();
          continue;
        }
        const bool whole = t0 <= 0.0 && t1 >= 1.0;
        const double bulge = whole && static_cast<std::size_t>(i) < bulges.size() ? bulges[static_cast<std::size_t>(i)] : 0.0;
        const _2dPoint s = At(a, b, t0), t = At(a, b, t1);
        if (run.empty() || t0 > 0.0) {
          if (!run.empty()) close();
          run.emplace_back(s.x, s.y, p.z);
        }
        runBulges.push_back(bulge);
        run.emplace_back(t.x, t.y, q.z);
        runLength += std::hypot(t.x - s.x, t.y - s.y);
        if (t1 < 1.0) close();
      }
      close();
      if (best.size() < 2 || polyline->IsClosed()) {
        // A dot (a closed polyline) across the window's side, or nothing
        // left inside: the entity goes.
        if (polyline->IsClosed() && box.minX >= lo - tol && box.maxX <= hi + tol) continue;
        gone.push_back(e);
        continue;
      }
      bestBulges.push_back(0.0);
      polyline->SetVertices(best);
      polyline->SetBulges(bestBulges);
      trimmed.push_back(e);
    }
  }
  // The drawing holds its own copy of each entity, taken when the entity
  // reached it: the copies of the trimmed ones are taken again, or the
  // drawing (and the files written from it) would keep them whole.
  if (m_pViewBoard)
    for (const EntityPtr& e : trimmed) m_pViewBoard->UpdateEntity(e);
  if (!gone.empty()) EraseEntities(gone);
}
