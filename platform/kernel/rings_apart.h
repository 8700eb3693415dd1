// Geometry kernel: rings cut out of a convex outline that need no polygon
// operation, because they lie inside it and apart from one another.
//
// A board's face less its openings, or a solid's profile less its cutters,
// is then the outline with the rings as its holes.  Whether the rings are
// apart is found by their bounding boxes, sorted by their left sides and
// each compared only with the boxes whose x span it overlaps: for openings
// spread over a wall this grows as N log N, where cutting them out one by
// one costs each the whole outline cut so far.
#pragma once

#include "platform/kernel/values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kernel_rings {

struct RingBox {
  double x0, y0, x1, y1;
};

inline RingBox BoxOf(const std::vector<_2dPoint>& ring) {
  RingBox b{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const _2dPoint& p : ring) {
    b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Twice the signed area (positive counter-clockwise).
inline double TwiceArea(const std::vector<_2dPoint>& ring) {
  double a = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const _2dPoint& p = ring[i];
    const _2dPoint& q = ring[(i + 1) % ring.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

// Whether every point of `ring` lies strictly inside the convex `outline`
// (either direction), `gap` away from each of its sides.
inline bool InsideConvex(const std::vector<_2dPoint>& outline, const std::vector<_2dPoint>& ring, double gap) {
  const double sign = TwiceArea(outline) > 0.0 ? 1.0 : -1.0;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const _2dPoint& a = outline[i];
    const _2dPoint& b = outline[(i + 1) % outline.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (!(len > 0.0)) continue;
    for (const _2dPoint& p : ring)
      if (!(sign * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len > gap)) return false;
  }
  return true;
}

// Whether the outline (at least 3 points, all finite) turns one way only.
inline bool Convex(const std::vector<_2dPoint>& outline) {
  const std::size_t n = outline.size();
  if (n < 3) return false;
  int turns = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const _2dPoint& a = outline[i];
    const _2dPoint& b = outline[(i + 1) % n];
    const _2dPoint& c = outline[(i + 2) % n];
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
    const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    if (cross > 0.0) turns |= 1;
    else if (cross < 0.0) turns |= 2;
  }
  return turns == 1 || turns == 2;
}

// Whether the rings (each of at least 3 finite points) lie inside the
// convex outline and their bounding boxes `gap` apart from one another (so
// the rings neither touch nor overlap).
inline bool RingsApartInside(const std::vector<_2dPoint>& outline, const std::vector<std::vector<_2dPoint>>& rings,
                             double gap) {
  if (!Convex(outline)) return false;
  std::vector<RingBox> boxes;
  boxes.reserve(rings.size());
  for (const auto& ring : rings) {
    if (ring.size() < 3 || !InsideConvex(outline, ring, gap)) return false;
    boxes.push_back(BoxOf(ring));
  }
  std::sort(boxes.begin(), boxes.end(), [](const RingBox& p, const RingBox& q) { return p.x0 < q.x0; });
  std::vector<RingBox> active;
  for (const RingBox& b : boxes) {
    active.erase(std::remove_if(active.begin(), active.end(), [&](const RingBox& a) { return a.x1 + gap < b.x0; }),
                 active.end());
    for (const RingBox& a : active)
      if (a.y0 <= b.y1 + gap && b.y0 <= a.y1 + gap) return false;
    active.push_back(b);
  }
  return true;
}

}  // namespace kernel_rings
