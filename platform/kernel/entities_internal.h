// Geometry kernel, internal to the entity_*.cpp files of this folder: the
// smallest record sizes that filing checks counts against, and the angle, arc
// and box helpers that more than one kind of entity uses.
#pragma once

#include "platform/kernel/entities.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace entity_detail {

// Smallest record sizes in bytes, used to check counts read from a file
// before anything is allocated.  An entity record is at least the object
// marker, two empty strings (their byte counts), the colour, the line-type
// scale and the line weight.
constexpr std::size_t kPointBytes = 3 * sizeof(double);
constexpr std::size_t kEntityRecordMinBytes = 4 + 4 + 4 + 4 + 8 + 4;
constexpr std::size_t kLineRecordMinBytes = kEntityRecordMinBytes + 2 * kPointBytes;
constexpr std::size_t kExtrudantRecordMinBytes = kEntityRecordMinBytes + 4 + 4 + 8 + 4;

inline double TwoPi() { return 2.0 * g_Pi; }

// The angle brought into [0, 2π).
inline double NormalizeAngle(double a) {
  if (!std::isfinite(a)) return a;
  double r = std::fmod(a, TwoPi());
  if (r < 0.0) r += TwoPi();
  if (r >= TwoPi()) r -= TwoPi();
  return r;
}

// Whether direction angle `a` lies on the arc that starts at `start` and
// turns by `sweep` (counter-clockwise when positive).
inline bool AngleInSweep(double a, double start, double sweep) {
  if (sweep >= 0.0) return NormalizeAngle(a - start) <= sweep;
  return NormalizeAngle(start - a) <= -sweep;
}

// Widens `box` by the points of an arc in the plane z = `z`: its end points
// and those of its quadrant points (at 0, π/2, π, 3π/2) that lie within the
// sweep.  The quadrant points are formed exactly, without trigonometry.
inline void ExtendByArc(Extents& box, const _2dPoint& c, double r, double start, double sweep, double z) {
  const double end = start + sweep;
  box.Extend(_3dPoint(c.x + r * std::cos(start), c.y + r * std::sin(start), z));
  box.Extend(_3dPoint(c.x + r * std::cos(end), c.y + r * std::sin(end), z));
  const std::array<std::array<double, 3>, 4> quadrants{{
      {0.0, 1.0, 0.0},
      {0.5 * g_Pi, 0.0, 1.0},
      {g_Pi, -1.0, 0.0},
      {1.5 * g_Pi, 0.0, -1.0},
  }};
  for (const auto& q : quadrants)
    if (AngleInSweep(q[0], start, sweep)) box.Extend(_3dPoint(c.x + r * q[1], c.y + r * q[2], z));
}

// Widens a non-empty box by the given amounts on each side of each axis.
inline void Widen(Extents& box, double dx, double dy, double dz) {
  if (box.IsEmpty()) return;
  box = Extents(box.minX - dx, box.minY - dy, box.minZ - dz, box.maxX + dx, box.maxY + dy,
                box.maxZ + dz);
}

// A normal as a unit vector; a zero (or non-finite) normal counts as +z.
inline _3dVector UnitNormal(const _3dVector& n) {
  _3dVector u = n;
  if (!std::isfinite(u.x) || !std::isfinite(u.y) || !std::isfinite(u.z) || !u.Normalize())
    return {0, 0, 1};
  return u;
}

}  // namespace entity_detail
