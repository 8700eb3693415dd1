// The window of a wall section, once its bars are drawn: no line of the
// concrete and no bar reaches beyond it.
#include "views/WallSectionView.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
