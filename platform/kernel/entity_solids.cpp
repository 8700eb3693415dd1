// Geometry kernel: circles in space and extruded solids (a closed profile of
// lines or a circle swept along its normal, with holes cut by nested solids):
// their normals, boxes, scaling, moving, deep copies and filing, which guards
// against holes nested too deep.
#include "platform/kernel/entities.h"
#include "platform/kernel/entities_internal.h"
#include "platform/kernel/filing.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

using entity_detail::kExtrudantRecordMinBytes;
using entity_detail::kLineRecordMinBytes;
using entity_detail::UnitNormal;
using entity_detail::Widen;

namespace {

// The exact box of a circle: centre ± r·sqrt(1 − n_i²) on each axis i for
// the unit normal n of its plane.
Extents CircleExtents(const _3dPoint& c, double r, const _3dVector& normal) {
  const _3dVector n = UnitNormal(normal);
  const double rr = std::fabs(r);
  auto half = [rr](double ni) { return rr * std::sqrt(std::max(0.0, 1.0 - ni * ni)); };
  const double hx = half(n.x), hy = half(n.y), hz = half(n.z);
  return Extents(c.x - hx, c.y - hy, c.z - hz, c.x + hx, c.y + hy, c.z + hz);
}

// Guards the nesting of extrudant holes while one thread files them.
thread_local int t_extrudantDepth = 0;

struct DepthGuard {
  DepthGuard() { ++t_extrudantDepth; }
  ~DepthGuard() { --t_extrudantDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------
// _3dCircle

IMPLEMENT_VEK_SERIAL(_3dCircle)

void _3dCircle::Scale(double f) {
  CheckScaleFactor(f);
  m_center = _3dPoint(m_center.x * f, m_center.y * f, m_center.z * f);
  m_radius *= f;
}

void _3dCircle::Move(const _3dVector& offset) { m_center = m_center + offset; }

Extents _3dCircle::GetExtents() const { return CircleExtents(m_center, m_radius, m_normal); }

boost::shared_ptr<Entity> _3dCircle::Clone() const { return boost::make_shared<_3dCircle>(*this); }
void _3dCircle::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _3dCircle::Serialize(Archive& ar) {
  Entity::Serialize(ar);
  File(ar, m_center);
  File(ar, m_radius);
  File(ar, m_normal);
}

// ---------------------------------------------------------------------------
// _3dExtrudant

IMPLEMENT_VEK_SERIAL(_3dExtrudant)

_3dExtrudant::_3dExtrudant(const _3dExtrudant& o)
    : Entity(o), m_lines(o.m_lines), m_circle(o.m_circle), m_hasCircle(o.m_hasCircle), m_height(o.m_height) {
  m_holes.reserve(o.m_holes.size());
  for (const auto& hole : o.m_holes) m_holes.push_back(boost::make_shared<_3dExtrudant>(*hole));
}

_3dExtrudant& _3dExtrudant::operator=(const _3dExtrudant& o) {
  if (this == &o) return *this;
  _3dExtrudant copy(o);
  Entity::operator=(o);
  m_lines.swap(copy.m_lines);
  m_circle = copy.m_circle;
  m_hasCircle = copy.m_hasCircle;
  m_height = copy.m_height;
  m_holes.swap(copy.m_holes);
  return *this;
}

void _3dExtrudant::SetProfile(const std::vector<_3dLine>& loop) {
  m_lines = loop;
  m_circle = _3dCircle();
  m_hasCircle = false;
}

void _3dExtrudant::SetProfile(const _3dCircle& circle) {
  m_lines.clear();
  m_circle = circle;
  m_hasCircle = true;
}

_3dVector _3dExtrudant::GetNormal() const {
  if (m_hasCircle) return UnitNormal(m_circle.GetNormal());
  // Newell's rule over the loop's corner points (the start of each line).
  _3dVector n;
  const std::size_t count = m_lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    const _3dPoint& p = m_lines[i].GetStartPoint();
    const _3dPoint& q = m_lines[(i + 1) % count].GetStartPoint();
    n.x += (p.y - q.y) * (p.z + q.z);
    n.y += (p.z - q.z) * (p.x + q.x);
    n.z += (p.x - q.x) * (p.y + q.y);
  }
  return UnitNormal(n);
}

int _3dExtrudant::HoleNesting() const {
  int deepest = 0;
  for (const auto& hole : m_holes) deepest = std::max(deepest, 1 + hole->HoleNesting());
  return deepest;
}

void _3dExtrudant::AddHole(const boost::shared_ptr<_3dExtrudant>& cutter) {
  if (!cutter) throw std::invalid_argument("_3dExtrudant::AddHole: the cutter is null");
  if (cutter->HoleNesting() + 1 > kMaxHoleNesting)
    throw std::invalid_argument("_3dExtrudant::AddHole: holes would nest deeper than " +
                                std::to_string(kMaxHoleNesting) + " levels");
  m_holes.push_back(boost::make_shared<_3dExtrudant>(*cutter));
}

void _3dExtrudant::Scale(double f) {
  CheckScaleFactor(f);
  for (_3dLine& line : m_lines) line.Scale(f);
  m_circle.Scale(f);
  m_height *= f;
  for (const auto& hole : m_holes) hole->Scale(f);
}

void _3dExtrudant::Move(const _3dVector& offset) {
  for (_3dLine& line : m_lines) line.Move(offset);
  m_circle.Move(offset);
  for (const auto& hole : m_holes) hole->Move(offset);
}

Extents _3dExtrudant::GetExtents() const {
  Extents box;
  if (m_hasCircle) {
    box = m_circle.GetExtents();
  } else {
    for (const _3dLine& line : m_lines) box.Extend(line.GetExtents());
  }
  // Sweeping the profile by ±h/2 along the unit normal n widens its box by
  // |n_i|·h/2 on each axis i.
  const _3dVector n = GetNormal();
  const double half = 0.5 * std::fabs(m_height);
  Widen(box, std::fabs(n.x) * half, std::fabs(n.y) * half, std::fabs(n.z) * half);
  return box;
}

boost::shared_ptr<Entity> _3dExtrudant::Clone() const {
  return boost::make_shared<_3dExtrudant>(*this);
}
void _3dExtrudant::Accept(EntityVisitor& visitor) const { visitor.Visit(*this); }

void _3dExtrudant::Serialize(Archive& ar) {
  DepthGuard guard;
  // The outermost solid is level 1; its deepest allowed hole is one level
  // further per allowed nesting.
  if (t_extrudantDepth > kMaxHoleNesting + 1)
    ar.Fail("extruded solid holes nest deeper than " + std::to_string(kMaxHoleNesting) +
            " levels");
  Entity::Serialize(ar);
  FileList(ar, m_lines, kLineRecordMinBytes, [](Archive& a, _3dLine& l) { File(a, l); });
  File(ar, m_hasCircle);
  if (m_hasCircle) {
    File(ar, m_circle);
  } else if (ar.IsLoading()) {
    m_circle = _3dCircle();
  }
  File(ar, m_height);
  FileList(ar, m_holes, kExtrudantRecordMinBytes, [](Archive& a, boost::shared_ptr<_3dExtrudant>& h) {
    if (a.IsLoading()) h = boost::make_shared<_3dExtrudant>();
    File(a, *h);
  });
}
