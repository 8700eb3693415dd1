// Geometry kernel: what all drawable entities share, namely the box that
// bounds them (Extents) and the display properties of the Entity base and
// their filing.  The entities themselves live in entity_lines.cpp (lines and
// arcs), entity_polylines.cpp, entity_solids.cpp (circles and extruded solids)
// and entity_annotations.cpp (texts, dimensions and bar-mark bubbles).
#include "platform/kernel/entities.h"
#include "platform/kernel/filing.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

// ---------------------------------------------------------------------------
// Extents

Extents::Extents(double x0, double y0, double z0, double x1, double y1, double z1)
    : minX(std::min(x0, x1)),
      minY(std::min(y0, y1)),
      minZ(std::min(z0, z1)),
      maxX(std::max(x0, x1)),
      maxY(std::max(y0, y1)),
      maxZ(std::max(z0, z1)),
      m_empty(false) {}

Extents::Extents(const _3dPoint& p) : Extents(p.x, p.y, p.z, p.x, p.y, p.z) {}

void Extents::Extend(const Extents& o) {
  if (o.m_empty) return;
  if (m_empty) {
    *this = o;
    return;
  }
  minX = std::min(minX, o.minX);
  minY = std::min(minY, o.minY);
  minZ = std::min(minZ, o.minZ);
  maxX = std::max(maxX, o.maxX);
  maxY = std::max(maxY, o.maxY);
  maxZ = std::max(maxZ, o.maxZ);
}

void Extents::Extend(const _3dPoint& p) { Extend(Extents(p)); }

_3dPoint Extents::GetCenter() const {
  if (m_empty) return {};
  return {0.5 * (minX + maxX), 0.5 * (minY + maxY), 0.5 * (minZ + maxZ)};
}

bool Extents::Contains(const _2dPoint& p, double tol) const {
  if (m_empty) return false;
  return p.x >= minX - tol && p.x <= maxX + tol && p.y >= minY - tol && p.y <= maxY + tol;
}

Extents GetEntitiesExtents(const EntityList& entities) {
  Extents box;
  for (const EntityPtr& e : entities)
    if (e) box.Extend(e->GetExtents());
  return box;
}

// ---------------------------------------------------------------------------
// Entity

void Entity::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  File(ar, m_layer);
  File(ar, m_color);
  File(ar, m_linetype);
  const std::uint64_t at = ar.Tell();
  File(ar, m_linetypeScale);
  if (ar.IsLoading() && !(std::isfinite(m_linetypeScale) && m_linetypeScale > 0.0)) {
    m_linetypeScale = 1.0;
    throw ArchiveError("archive: expected a positive linetype scale of an entity at byte " + std::to_string(at), at);
  }
  File(ar, m_lineWeight);
}

void Entity::CheckScaleFactor(double f) {
  if (!std::isfinite(f) || f <= 0.0)
    throw std::invalid_argument("Entity::Scale: the factor must be finite and positive, not " +
                                std::to_string(f));
}
