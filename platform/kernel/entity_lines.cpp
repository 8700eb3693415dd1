// Geometry kernel: straight lines in the plane and in space, and circular
// arcs in the plane: their lengths, coincidence, boxes, scaling, moving and
// filing.
#include "platform/kernel/entities.h"
#include "platform/kernel/entities_internal.h"
#include "platform/kernel/filing.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

using entity_detail::ExtendByArc;
using entity_detail::NormalizeAngle;
using entity_detail::TwoPi;

namespace {

// Two direction angles closer than this (rad) are one direction.
constexpr double kSameDirection = 1e-12;

}  // namespace

// ---------------------------------------------------------------------------
// _2dLine

IMPLEMENT_VEK_SERIAL(_2dLine)

_2dPoint _2dLine::GetMidPoint() const {
  return {0.5 * (m_start.x + m_end.x), 0.5 * (m_start.y + m_end.y)};
}

double _2dLine::GetLength() const { return GetDirection().GetLength(); }

_2dLine _2dLine::Reversed() const {
  // Only the end points swap; every other member is copied unchanged.
  _2dLine r(*this);
  std::swap(r.m_start, r.m_end);
  return r;
}

bool _2dLine::IsCoincident(const _2dLine& o) const {
  // Measure against the carrier of the longer segment, so that the answer
  // does not depend on which of the two asks.
  const bool thisLonger = GetLength() >= o.GetLength();
  const _2dLine& ref = thisLonger ? *this : o;
  const _2dLine& other = thisLonger ? o : *this;
  const double len = ref.GetLength();
  // A shorter segment within the tolerance never coincides. Since ref is the longer one, this also
  // keeps len above the tolerance at the division below.
  if (other.GetLength() <= kPointTolerance) return false;
  const _2dVector u = ref.GetDirection() * (1.0 / len);
  const auto offLine = [&](const _2dPoint& p) {
    // With u a unit vector, the cross product is the perpendicular distance of p from ref's
    // carrier.
    return std::fabs(u.Cross(p - ref.m_start)) > kPointTolerance;
  };
  if (offLine(other.m_start) || offLine(other.m_end)) return false;
  // t0 and t1 are the positions of other's ends along ref, measured from ref's start.
  const double t0 = u.Dot(other.m_start - ref.m_start);
  const double t1 = u.Dot(other.m_end - ref.m_start);
  // The shared stretch is other's span clipped to [0, len]. Example: ref (0, 0)–(10, 0) and other
  // (8, 0)–(15, 0) give lo 8 and hi 10, an overlap of 2. Segments that meet only end to end give 0
  // and do not coincide.
  const double lo = std::max(0.0, std::min(t0, t1));
  const double hi = std::min(len, std::max(t0, t1));
  return hi - lo > kPointTolerance;
}

bool _2dLine::operator==(const _2dLine& o) const {
  // Equality is exact and ignores direction: a line equals its reversal.
  return (m_start == o.m_start && m_end == o.m_end) || (m_start == o.m_end && m_end == o.m_start);
}

void _2dLine::Scale(double f) {
  CheckScaleFactor(f);
  m_start.Scale(f);
  m_end.Scale(f);
}

void _2dLine::Move(const _3dVector& offset) {
  m_start.Move(offset);
  m_end.Move(offset);
}

Extents _2dLine::GetExtents() const {
  return Extents(m_start.x, m_start.y, 0.0, m_end.x, m_end.y, 0.0);
}

boost::shared_ptr<Entity> _2dLine::Clone() const { return boost::make_shared<_2dLine>(*this); }
void _2dLine::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _2dLine::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  File(ar, m_start);
  File(ar, m_end);
}

// ---------------------------------------------------------------------------
// _3dLine

IMPLEMENT_VEK_SERIAL(_3dLine)

_3dPoint _3dLine::GetMidPoint() const {
  return {0.5 * (m_start.x + m_end.x), 0.5 * (m_start.y + m_end.y), 0.5 * (m_start.z + m_end.z)};
}

double _3dLine::GetLength() const { return m_start.DistanceTo(m_end); }

_3dLine _3dLine::Reversed() const {
  _3dLine r(*this);
  std::swap(r.m_start, r.m_end);
  return r;
}

bool _3dLine::operator==(const _3dLine& o) const {
  // Unlike the plane line, direction matters here: a line and its reversal are unequal.
  return m_start == o.m_start && m_end == o.m_end;
}

void _3dLine::Scale(double f) {
  CheckScaleFactor(f);
  // All three coordinates scale about the origin.
  m_start = _3dPoint(m_start.x * f, m_start.y * f, m_start.z * f);
  m_end = _3dPoint(m_end.x * f, m_end.y * f, m_end.z * f);
}

void _3dLine::Move(const _3dVector& offset) {
  m_start = m_start + offset;
  m_end = m_end + offset;
}

Extents _3dLine::GetExtents() const {
  return Extents(m_start.x, m_start.y, m_start.z, m_end.x, m_end.y, m_end.z);
}

boost::shared_ptr<Entity> _3dLine::Clone() const { return boost::make_shared<_3dLine>(*this); }
void _3dLine::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _3dLine::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  File(ar, m_start);
  File(ar, m_end);
}

// ---------------------------------------------------------------------------
// _2dArc

IMPLEMENT_VEK_SERIAL(_2dArc)

_2dArc::_2dArc(const _2dPoint& center, double radius, double startAngle, double endAngle)
    : m_center(center), m_radius(radius), m_startAngle(startAngle), m_endAngle(endAngle) {}

_2dPoint _2dArc::GetStartPoint() const {
  return {m_center.x + m_radius * std::cos(m_startAngle), m_center.y + m_radius * std::sin(m_startAngle)};
}

_2dPoint _2dArc::GetEndPoint() const {
  return {m_center.x + m_radius * std::cos(m_endAngle), m_center.y + m_radius * std::sin(m_endAngle)};
}

double _2dArc::GetSweep() const {
  // Angles that name one direction up to rounding (0 and 2π, say) make a
  // full circle, not a sliver.
  const double sweep = NormalizeAngle(m_endAngle - m_startAngle);
  // Example: start 3π/2 and end π/2 give NormalizeAngle(-π) = π. Start 0 and end 2π give 0, which
  // is taken as a full turn.
  return (sweep > kSameDirection && sweep < TwoPi() - kSameDirection) ? sweep : TwoPi();
}

// A negative radius still gives a positive length.
double _2dArc::GetLength() const { return std::fabs(m_radius) * GetSweep(); }

void _2dArc::Scale(double f) {
  CheckScaleFactor(f);
  m_center.Scale(f);
  m_radius *= f;
}

void _2dArc::Move(const _3dVector& offset) { m_center.Move(offset); }

Extents _2dArc::GetExtents() const {
  Extents box;
  // The arc is boxed at z = 0 and always counter-clockwise from the start angle, since GetSweep is
  // never negative.
  ExtendByArc(box, m_center, m_radius, m_startAngle, GetSweep(), 0.0);
  return box;
}

boost::shared_ptr<Entity> _2dArc::Clone() const { return boost::make_shared<_2dArc>(*this); }
void _2dArc::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _2dArc::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  File(ar, m_center);
  File(ar, m_radius);
  File(ar, m_startAngle);
  File(ar, m_endAngle);
}
