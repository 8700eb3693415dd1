/*
 * Implements the base view's registry of drawn entities. Three sequence maps tie each object to
 * its entity list, each entity to its owner list, and each entity to its kind bits; AddEntities
 * and EraseEntities update all three together. The drawing operations do nothing here. The
 * registry operations select entities by kind mask through Meets and pass shows, hides, erasures
 * and moves on to the view board whenever one is set. PlaceDrawing chains them: extent, then drag
 * or move, then TransformEntities, then the plan lines shown. The filer accessors copy pairs out
 * and replace a registry wholesale.
 */
#include "view/TankView.h"

#include <typeinfo>

#include <boost/pointer_cast.hpp>

#include <stdexcept>

namespace {

// Any shared bit suffices: kind 0x10002 meets mask 0x6 through bit 0x2, kind 0x80000 misses
// 0x58010007, and mask -1 meets every non-zero kind.
bool Meets(int kind, int mask) { return (kind & mask) != 0; }

// No model object: null, the kernel's null owner, or a plain kernel object
// (what a filed design gives back for an owner that was no model object).
bool IsNullOwner(const ObjectPtr& object) {
  // The typeid test matches only objects whose dynamic type is exactly VekObject, not subclasses
  // of it.
  return !object || object.get() == g_NullOwner.get() || typeid(*object) == typeid(VekObject);
}

}  // namespace

// The board may be null; every board call in this file checks for that first.
TankView::TankView(AcadViewBoard* board, const ViewSettings& settings, const ViewVolumn& volume)
    : m_pViewBoard(board), m_viewSettings(settings), m_viewVolumn(volume) {}

TankView::~TankView() {
  if (!m_pViewBoard) return;
  // Walks the owner registry, whose keys are unique, so each registered entity is erased once even
  // if listed under two objects.
  for (const auto& [entity, owners] : m_entityOwners) m_pViewBoard->EraseEntity(entity);
}

// --- Drawing operations of the base: nothing to draw.

bool TankView::DrawObjectDetail(Tank&, ObjectPtr, double, bool, _3dPoint) { return false; }
void TankView::DrawHole(boost::shared_ptr<Hole>) {}
bool TankView::Draw(Tank&, double, const ViewSettings&, bool, _3dPoint) { return false; }
void TankView::DrawObject(Tank&, ObjectPtr) {}
void TankView::DrawDimensions(Tank&) {}
void TankView::DrawObjectRein(Tank&, ObjectPtr) {}
void TankView::DrawBoardReinAt(Tank&, const _3dPoint&, const ViewSettings&) {}
void TankView::DrawAllRein(Tank&, const ViewSettings&) {}
void TankView::DrawLabels(Tank&, int) {}
void TankView::ObjectHook1(ObjectPtr) {}
void TankView::ObjectHook2(ObjectPtr) {}
void TankView::ObjectHook3(ObjectPtr) {}
void TankView::DrawTitle(const DetailingSettings&) {}
void TankView::DrawFrame() {}

// --- Registry.

void TankView::AddEntities(EntityList entities, ObjectPtr object, std::vector<int> kinds,
                           EntityHandleList handles) {
  // Checked before any registry changes, so a throw leaves the view untouched; extra kinds beyond
  // the entity count are ignored.
  if (kinds.size() < entities.size())
    throw std::invalid_argument("TankView::AddEntities: one kind per entity is required");
  // Null is filed under g_NullOwner so that GetObjectEntities with a null object finds these
  // entities again.
  if (!object) object = g_NullOwner;

  // A second batch for the same object is appended, so an object's list can hold an entity twice.
  if (EntityList* list = m_objectEntities.Find(object))
    list->insert(list->end(), entities.begin(), entities.end());
  else
    m_objectEntities.Insert(object, entities);

  for (std::size_t i = 0; i < entities.size(); ++i) {
    // Insert skips present keys: a re-registered entity keeps its first owner list and kind, and
    // new owner lists hold one owner.
    m_entityOwners.Insert(entities[i], ObjectList{object});
    m_entityKinds.Insert(entities[i], kinds[i]);
  }

  // Mismatched counts only skip the board; the entities stay registered. Two empty lists still
  // reach the board.
  if (m_pViewBoard && entities.size() == handles.size())
    m_pViewBoard->AddEntities(std::move(entities), std::move(handles));
}

// For the map with list values, ShrinkToFit also trims each entity list.
void TankView::ReleaseSpareCapacity() {
  m_objectEntities.ShrinkToFit();
  m_entityOwners.ShrinkToFit();
  m_zoneLineReins.ShrinkToFit();
  m_entityKinds.ShrinkToFit();
  m_levelLabelPairs.shrink_to_fit();
  m_leaderRuns.shrink_to_fit();
  m_barSideLabels.shrink_to_fit();
  m_laidLabels.shrink_to_fit();
  m_wallEndSegments.shrink_to_fit();
  m_zoneFailures.shrink_to_fit();
}

// Pairs stay in order; the next Find or Insert rebuilds the index.
void TankView::ReleaseLookupIndexes() {
  m_objectEntities.ReleaseIndex();
  m_entityOwners.ReleaseIndex();
  m_zoneLineReins.ReleaseIndex();
  m_entityKinds.ReleaseIndex();
}

void TankView::EraseEntities(EntityList entities) {
  if (m_pViewBoard)
    for (const EntityPtr& e : entities) m_pViewBoard->EraseEntity(e);

  // Membership is tested by raw pointer, the same identity SequenceMap keys use; duplicates in the
  // argument collapse.
  std::unordered_set<const void*> erased;
  erased.reserve(entities.size());
  for (const EntityPtr& e : entities) erased.insert(e.get());
  const auto isErased = [&erased](const EntityPtr& e) { return erased.count(e.get()) != 0; };

  m_objectEntities.ForEachValue([&](const ObjectPtr&, EntityList& list) {
    std::erase_if(list, isErased);
  });
  // Objects left with no entities are dropped, so GetObjectEntities then answers false for them.
  m_objectEntities.EraseIf([](const ObjectPtr&, const EntityList& list) { return list.empty(); });
  m_entityOwners.EraseIf([&](const EntityPtr& e, const ObjectList&) { return isErased(e); });
  m_entityKinds.EraseIf([&](const EntityPtr& e, int) { return isErased(e); });
}

void TankView::EraseEntitiesOfKinds(int mask, bool refresh) {
  // Refresh only regenerates the board; erasing happens either way.
  EraseEntities(EntitiesOfKinds(mask));
  if (refresh && m_pViewBoard) m_pViewBoard->Regenerate();
}

// The tank is never read. All shows run before all hides, so an entity meeting both masks ends
// hidden.
void TankView::ShowHideEntitiesOfKinds(Tank*, int showMask, int hideMask, bool refresh) {
  EntityList show, hide;
  for (const auto& [entity, kind] : m_entityKinds) {
    if (Meets(kind, showMask)) show.push_back(entity);
    if (Meets(kind, hideMask)) hide.push_back(entity);
  }
  if (!m_pViewBoard) return;
  for (const EntityPtr& e : show) m_pViewBoard->ShowEntity(e);
  for (const EntityPtr& e : hide) m_pViewBoard->HideEntity(e);
  if (refresh) m_pViewBoard->Regenerate();
}

void TankView::HideAllEntities() {
  if (!m_pViewBoard) return;
  // Walks object lists, so an entity under two objects is hidden twice.
  for (const auto& [object, list] : m_objectEntities)
    for (const EntityPtr& e : list) m_pViewBoard->HideEntity(e);
}

void TankView::ShowAllEntities() {
  if (!m_pViewBoard) return;
  for (const auto& [object, list] : m_objectEntities)
    for (const EntityPtr& e : list) m_pViewBoard->ShowEntity(e);
}

bool TankView::GetEntityOwner(const EntityPtr& entity, ObjectPtr& owner) const {
  const ObjectList* owners = m_entityOwners.Find(entity);
  if (!owners) return false;
  // Owner lists built by AddEntities hold one owner, so an entity filed under null gives false
  // here.
  for (const ObjectPtr& o : *owners)
    if (!IsNullOwner(o)) {
      owner = o;
      return true;
    }
  return false;
}

bool TankView::GetEntityOwners(const EntityPtr& entity, ObjectList& owners) const {
  const ObjectList* found = m_entityOwners.Find(entity);
  if (!found) return false;
  // Overwrites the out list only when the entity is found.
  owners = *found;
  return true;
}

bool TankView::GetObjectEntities(const ObjectPtr& object, EntityList& entities) const {
  entities.clear();
  // Null maps to g_NullOwner as in AddEntities.
  const EntityList* found = m_objectEntities.Find(object ? object : g_NullOwner);
  if (!found) return false;
  entities = *found;
  return true;
}

Extents TankView::GetExtent(int mask) const {
  EntityList taken;
  // Goes through object lists, so a doubly listed entity is pushed twice; entities with no kind
  // entry are left out.
  for (const auto& [object, list] : m_objectEntities)
    for (const EntityPtr& e : list)
      if (const int* kind = m_entityKinds.Find(e); kind && Meets(*kind, mask)) taken.push_back(e);
  return GetEntitiesExtents(taken);
}

void TankView::TransformEntities() {
  EntityList matching, other;
  SplitEntitiesByKind(kKindMaskTransform, matching, other);
  // Only the matching entities move; the other list is discarded.
  for (const EntityPtr& e : matching) e->Move(m_placement);
  // A board drawing the entities themselves owes them that much placement
  // less.
  if (m_pViewBoard) m_pViewBoard->EntitiesMoved(matching, m_placement);
}

void TankView::SplitEntitiesByKind(int mask, EntityList& matching, EntityList& other) const {
  matching.clear();
  other.clear();
  for (const auto& [entity, kind] : m_entityKinds) (Meets(kind, mask) ? matching : other).push_back(entity);
}

void TankView::PassDimensionEntities() {
  // Without a board the dimensions stay registered only.
  if (m_pViewBoard) m_pViewBoard->AddDimensions(EntitiesOfKinds(kKindDimension));
}

int TankView::GetEntityKind(EntityPtr entity) const {
  const int* kind = m_entityKinds.Find(entity);
  // 0 meets no mask, so an unregistered entity falls outside every kind filter.
  return kind ? *kind : 0;
}

// An entity must have a board kind and actually be a _2dLine; other entity types of those kinds
// are skipped.
bool TankView::CrossesBoardLines(const _2dLine& line) const {
  // Straight over the registry: no list of the lines is built for a test
  // that stops at the first crossing.
  for (const auto& [entity, kind] : m_entityKinds)
    if (Meets(kind, kKindMaskBoardLines))
      if (const auto* board = dynamic_cast<const _2dLine*>(entity.get()))
        if (g_VekGeometryComm.LinesIntersect(*board, line)) return true;
  return false;
}

void TankView::CollectBoardLines(std::vector<boost::shared_ptr<_2dLine>>& boardLines,
                                 std::vector<_2dLine>& cutLines, std::vector<_2dLine>& outlines) const {
  for (const auto& [entity, kind] : m_entityKinds) {
    const auto line = boost::dynamic_pointer_cast<_2dLine>(entity);
    if (!line) continue;
    // One line can land in several lists: kind 0x10002 goes to all three.
    if (Meets(kind, kKindMaskBoardLines)) boardLines.push_back(line);
    if (Meets(kind, kKindSectionCut)) cutLines.push_back(*line);
    if (Meets(kind, kKindBoardOutline)) outlines.push_back(*line);
  }
}

void TankView::AddGeometryEntities(ObjectPtr object, std::vector<_2dLine> lines, std::vector<_2dPoint> sides) {
  // Without a board nothing is created or registered.
  if (!m_pViewBoard) return;
  EntityList created;
  m_pViewBoard->CreateEntities(created, std::move(lines), std::move(sides));
  // One kind per created entity keeps AddEntities' count check satisfied.
  std::vector<int> kinds(created.size(), kKindUserGeometry);
  // No handles: the board holds the created entities already.
  AddEntities(std::move(created), std::move(object), std::move(kinds), {});
}

bool TankView::PlaceDrawing(bool usePoint, const _3dPoint& point, const std::string& prompt) {
  // The extent leaves out label texts, so long labels do not shift the anchor corner.
  const Extents extent = GetExtent(kKindMaskPlacementExtent);
  const EntityList entities = AllEntities();
  _3dPoint target = point;
  _3dPoint corner;
  if (!usePoint) {
    corner = _3dPoint(extent.minX, extent.minY, 0.0);
    // No board counts as a cancel: everything is erased without a regeneration and false is
    // returned.
    if (!m_pViewBoard || !m_pViewBoard->DragInsert(entities, corner, target, prompt)) {
      EraseEntitiesOfKinds(kKindMaskAll, false);
      return false;
    }
    // DragInsert fills target with the picked point.
    m_placement = target - corner;
  } else {
    // Example: extent minX 10, maxY 80 and point (100,200,0) give corner (10,80,0) and placement
    // (90,120,0).
    corner = _3dPoint(extent.minX, extent.maxY, 0.0);
    m_placement = target - corner;
    if (m_pViewBoard) m_pViewBoard->MoveEntities(entities, m_placement);
  }
  TransformEntities();
  // Shows kinds meeting 7, hides none, and leaves regeneration to the caller.
  ShowHideEntitiesOfKinds(nullptr, kKindMaskPlanLines, 0, false);
  return true;
}

EntityList TankView::EntitiesOfKinds(int mask) const {
  EntityList out;
  for (const auto& [entity, kind] : m_entityKinds)
    if (Meets(kind, mask)) out.push_back(entity);
  return out;
}

EntityList TankView::AllEntities() const {
  EntityList out;
  out.reserve(m_entityKinds.size());
  // Kind-map keys are unique, so each entity appears once.
  for (const auto& [entity, kind] : m_entityKinds) out.push_back(entity);
  return out;
}

// --- Accessors of the view filer.

void TankView::ListObjectEntities(ObjectEntityPairs& out) const {
  // Appends without clearing, in registration order, which keeps filed views identical from one
  // save to the next.
  out.insert(out.end(), m_objectEntities.begin(), m_objectEntities.end());
}

void TankView::ListEntityOwners(EntityOwnerPairs& out) const {
  out.insert(out.end(), m_entityOwners.begin(), m_entityOwners.end());
}

void TankView::ListEntityKinds(EntityKindPairs& out) const {
  out.insert(out.end(), m_entityKinds.begin(), m_entityKinds.end());
}

void TankView::SetObjectEntities(const ObjectEntityPairs& pairs) {
  // clear() marks the empty index as built, so the following Inserts index as they go; a repeated
  // key keeps its first value.
  m_objectEntities.clear();
  for (const auto& [object, list] : pairs) m_objectEntities.Insert(object, list);
}

void TankView::SetEntityOwners(const EntityOwnerPairs& pairs) {
  m_entityOwners.clear();
  for (const auto& [entity, owners] : pairs) m_entityOwners.Insert(entity, owners);
}

void TankView::SetEntityKinds(const EntityKindPairs& pairs) {
  m_entityKinds.clear();
  for (const auto& [entity, kind] : pairs) m_entityKinds.Insert(entity, kind);
}
