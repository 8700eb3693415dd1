// Structural model: openings, notches, loads and haunches.
#include "platform/structure/internal.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

// Gives the board's openings, notches, loads and haunches their shape comparisons, areas and
// filing. Each Serialize files the base object and then calls SerializeValues, whose subclass
// forms file their parent's values before their own. The archive therefore runs from base fields
// to the most derived ones, and loading must keep that order. Shape tests first require the same
// dynamic type through Hole::IsSameShape, which is what makes the static casts in the subclass
// tests hold, and then compare sizes within 1 mm.
IMPLEMENT_VEK_SERIAL(Hole)
IMPLEMENT_VEK_SERIAL(CircleHole)
IMPLEMENT_VEK_SERIAL(RectangleHole)
IMPLEMENT_VEK_SERIAL(Notch)
IMPLEMENT_VEK_SERIAL(Load)
IMPLEMENT_VEK_SERIAL(PointLoad)
IMPLEMENT_VEK_SERIAL(LineLoad)
IMPLEMENT_VEK_SERIAL(AreaLoad)
IMPLEMENT_VEK_SERIAL(Ear)

using structure::File;
using structure::FileList;

namespace {

// Openings count as equal in size within this length (mm).
constexpr double kSizeTolerance = 1.0;

// Corners without a repeated closing point.
std::vector<_2dPoint> OpenCorners(std::vector<_2dPoint> corners) {
  // Drops a closing point equal to the first, so each corner is seen once by the area sum.
  if (corners.size() > 1 && corners.front() == corners.back()) corners.pop_back();
  return corners;
}

}  // namespace

// ---------------------------------------------------------------------------
// Hole

bool Hole::IsSameShape(const HolePtr& other) const {
  // Compares only the dynamic type; a null other gives false.
  return other && typeid(*other) == typeid(*this);
}

bool Hole::IsSameOpening(const HolePtr& other) const {
  if (!other) return false;
  // Zones are compared pairwise in order. Different counts fail, two nulls match, and one null
  // against a zone fails.
  if (m_zones.size() != other->m_zones.size()) return false;
  for (std::size_t i = 0; i < m_zones.size(); ++i) {
    const ReinZonePtr& a = m_zones[i];
    const ReinZonePtr& b = other->m_zones[i];
    if (!a || !b) {
      if (a || b) return false;
      continue;
    }
    if (!a->IsSameRein(b)) return false;
  }
  return true;
}

// The base opening has no shape, so its area is zero.
double Hole::GetArea() const { return 0.0; }

void Hole::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  SerializeValues(ar);
}

void Hole::SerializeValues(Archive& ar) {
  File(ar, m_id);
  File(ar, m_number);
}

// ---------------------------------------------------------------------------
// CircleHole

bool CircleHole::IsSameShape(const HolePtr& other) const {
  if (!Hole::IsSameShape(other)) return false;
  const auto& o = static_cast<const CircleHole&>(*other);
  // Radii 1 mm apart or less count as equal.
  return std::fabs(m_radius - o.m_radius) <= kSizeTolerance;
}

double CircleHole::GetArea() const { return g_Pi * m_radius * m_radius; }

void CircleHole::SerializeValues(Archive& ar) {
  Hole::SerializeValues(ar);
  File(ar, m_center);
  File(ar, m_radius);
}

// ---------------------------------------------------------------------------
// RectangleHole

std::pair<double, double> RectangleHole::GetSize() const {
  std::pair<double, double> size(0.0, 0.0);
  // Sides come from the first two sides' lengths; with fewer than two or three corners the missing
  // side stays 0.
  if (m_corners.size() >= 2) size.first = (m_corners[1] - m_corners[0]).GetLength();
  if (m_corners.size() >= 3) size.second = (m_corners[2] - m_corners[1]).GetLength();
  return size;
}

void RectangleHole::GetSize(double& first, double& second) const {
  const auto size = GetSize();
  first = size.first;
  second = size.second;
}

bool RectangleHole::IsSameShape(const HolePtr& other) const {
  if (!Hole::IsSameShape(other)) return false;
  const auto& o = static_cast<const RectangleHole&>(*other);
  const auto a = GetSize();
  const auto b = o.GetSize();
  auto near = [](double x, double y) { return std::fabs(x - y) <= kSizeTolerance; };
  // The pairing is also tried swapped, so a 100×200 opening matches a 200.5×100 one.
  return (near(a.first, b.first) && near(a.second, b.second)) ||
         (near(a.first, b.second) && near(a.second, b.first));
}

// Half the absolute doubled signed area, so either winding gives a positive area.
double RectangleHole::GetArea() const { return std::fabs(structure::SignedArea2(OpenCorners(m_corners))) * 0.5; }

void RectangleHole::SerializeValues(Archive& ar) {
  Hole::SerializeValues(ar);
  FileList(ar, m_corners, 16, [&](_2dPoint& p) { File(ar, p); });
}

// ---------------------------------------------------------------------------
// Notch

bool Notch::IsSameShape(const HolePtr& other) const {
  if (!Hole::IsSameShape(other)) return false;
  const auto& o = static_cast<const Notch&>(*other);
  if (m_outline.size() != o.m_outline.size()) return false;
  if (m_outline.empty()) return true;
  // Allows translation only: after shifting by the first points' offset, every point must agree
  // within 1 mm in the same vertex order.
  const _3dVector shift = o.m_outline.front() - m_outline.front();
  for (std::size_t i = 0; i < m_outline.size(); ++i)
    if ((o.m_outline[i] - (m_outline[i] + shift)).GetLength() > kSizeTolerance) return false;
  return true;
}

double Notch::GetArea() const {
  // Newell's normal: its length is twice the area of the planar polygon.
  std::vector<_3dPoint> pts = m_outline;
  if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  _3dVector normal(0, 0, 0);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const _3dPoint& a = pts[i];
    const _3dPoint& b = pts[(i + 1) % pts.size()];
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  return normal.GetLength() * 0.5;
}

void Notch::SerializeValues(Archive& ar) {
  Hole::SerializeValues(ar);
  FileList(ar, m_outline, 24, [&](_3dPoint& p) { File(ar, p); });
  File(ar, m_code);
}

// ---------------------------------------------------------------------------
// Loads

void Load::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  SerializeValues(ar);
}

void Load::SerializeValues(Archive& ar) {
  File(ar, m_distribution);
  File(ar, m_loadType);
}

void PointLoad::SerializeValues(Archive& ar) {
  Load::SerializeValues(ar);
  File(ar, m_value);
  File(ar, m_position);
}

void LineLoad::SerializeValues(Archive& ar) {
  Load::SerializeValues(ar);
  File(ar, m_startValue);
  File(ar, m_start);
  File(ar, m_endValue);
  File(ar, m_end);
}

void AreaLoad::SerializeValues(Archive& ar) {
  Load::SerializeValues(ar);
  File(ar, m_region);
  // When loading, every coordinate of every outline corner must be finite and at most 1e7 in size,
  // or the archive is given a failure.
  if (ar.IsLoading())
    for (const _3dPoint& p : m_region.GetVertices())
      for (double c : {p.x, p.y, p.z})
        if (!std::isfinite(c) || std::abs(c) > 1e7)
          ar.Fail("area load: outline: a corner must be a finite point within 10,000,000 mm of the plan's origin");
  File(ar, m_value);
  File(ar, m_startValue);
  File(ar, m_start);
  File(ar, m_endValue);
  File(ar, m_end);
}

// ---------------------------------------------------------------------------
// Ear

void Ear::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  SerializeValues(ar);
}

void Ear::SerializeValues(Archive& ar) {
  // Angle before length, the order loading reads them.
  File(ar, m_angle);
  File(ar, m_length);
}
