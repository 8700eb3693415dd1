// What a drawn wall section holds, read back from its view: entities by
// kind, their texts and dimension texts, the dots of the bars cut and the
// boxes of the concrete.
#pragma once

#include "designer/TankDesigner.h"
#include "views/DrawingViews.h"

#include <algorithm>
#include <string>
#include <vector>

namespace section_drawing {

inline EntityList EntitiesOfKind(const TankView& view, int mask) {
  EntityList matching, other;
  view.SplitEntitiesByKind(mask, matching, other);
  return matching;
}

inline std::vector<std::string> Texts(const EntityList& entities) {
  std::vector<std::string> out;
  for (const EntityPtr& e : entities)
    if (auto t = boost::dynamic_pointer_cast<_Text>(e)) out.push_back(t->GetText());
  return out;
}

inline std::vector<std::string> DimensionTexts(const EntityList& entities) {
  std::vector<std::string> out;
  for (const EntityPtr& e : entities)
    if (auto d = boost::dynamic_pointer_cast<_2dAlignedDimension>(e)) out.push_back(d->GetDisplayText());
  return out;
}

inline bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The concrete of a drawn section: the box of each cut board's lines.
inline std::vector<Extents> ConcreteBoxes(const TankView& view) {
  ObjectEntityMap map;
  view.GetObjectEntityMap(map);
  std::vector<Extents> boxes;
  for (const auto& [object, entities] : map) {
    if (!boost::dynamic_pointer_cast<Board>(object) && object != g_NullOwner) continue;
    Extents box;
    for (const EntityPtr& e : entities)
      if (view.GetEntityKind(e) == kKindBoardOutline) box.Extend(e->GetExtents());
    if (!box.IsEmpty()) boxes.push_back(box);
  }
  // The haunches: the triangle under each haunch line.
  for (const EntityPtr& e : EntitiesOfKind(view, 0x4)) boxes.push_back(e->GetExtents());
  return boxes;
}

// A dot: a closed two-vertex polyline; its centre is the middle of the two.
inline bool DotCentre(const EntityPtr& e, _2dPoint& centre) {
  const auto pl = boost::dynamic_pointer_cast<_2dPolyline>(e);
  if (!pl || pl->VerNums() != 2 || !pl->IsClosed()) return false;
  const _3dPoint a = pl->GetVertexAt(0), b = pl->GetVertexAt(1);
  centre = _2dPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
  return true;
}

}  // namespace section_drawing
