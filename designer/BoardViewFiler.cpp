/*
 * Files a design's views through the archive and reads them back into ViewRecord values, and files
 * the view board record last against the running entity list. WriteView sends the view's entity
 * list, its extra objects, the object/entity pairs, the entity owners and the entity kinds. An
 * object is referenced by its model-object position, or by -1 followed by its extra position.
 * ReadView reads in the same order and checks every count and position against the lists already
 * read, throwing ArchiveError with the stream offset of the bad value. The index of the model
 * objects is kept between views, so filing several views of one tank builds it once.
 */
#include "designer/BoardViewFiler.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <string>
#include <vector>

namespace {

// The bytes of one filed int, given to ReadCount with each count: one for an entity position, two
// for a position followed by a count or a kind.
constexpr std::size_t kIntBytes = 4;

// Only an object whose exact type is VekObject counts, not a subclass, and null does not. Such
// objects are not filed as extras, so each reference to one reads back as a new plain object.
bool IsPlainObject(const ObjectPtr& object) {
  return object && typeid(*object) == typeid(VekObject);
}

}  // namespace

void ApplyViewRecord(TankView& view, const ViewRecord& record) {
  view.SetObjectEntities(record.objectEntities);
  view.SetEntityOwners(record.entityOwners);
  view.SetEntityKinds(record.entityKinds);
  view.SetPlacement(record.placement);
  view.SetViewVolumn(record.volume);
  view.SetScaleValues(record.scale, record.unit);
}

// The offset is taken before the read so the error points at the bad int. Valid positions are 0 to
// size-1: with size 3, a position of 3 or -1 throws.
int BoardViewFiler::ReadPosition(std::size_t size, const char* what) {
  const std::uint64_t at = m_ar.Tell();
  int position = 0;
  m_ar.ReadInt(position);
  if (position < 0 || static_cast<std::size_t>(position) >= size) {
    throw ArchiveError(std::string(what) + " position " + std::to_string(position) + " outside the " +
                           std::to_string(size) + " filed before it",
                       at);
  }
  return position;
}

// A null object, or one missing from the model index, writes -1 and then its extra position. A
// plain object is in neither index, so it writes -1, -1.
void BoardViewFiler::WriteObjectRef(const PositionIndex& modelIndex, const PositionIndex& extras,
                                    const ObjectPtr& object) {
  const int model = object ? modelIndex.Find(object.get()) : -1;
  m_ar.WriteInt(model);
  if (model == -1) m_ar.WriteInt(extras.Find(object.get()));
}

// The cached index is reused only while the same list object is passed with an unchanged size.
// Otherwise it is rebuilt.
const BoardViewFiler::PositionIndex& BoardViewFiler::ModelIndex(const ObjectList& modelObjects) {
  if (m_modelList != &modelObjects || m_modelSize != modelObjects.size()) {
    m_modelIndex = PositionIndex(modelObjects);
    m_modelList = &modelObjects;
    m_modelSize = modelObjects.size();
  }
  return m_modelIndex;
}

// Reads the reference WriteObjectRef wrote. A position of 0 or more picks a model object. -1 goes
// on to the extra position. Any other negative value throws.
ObjectPtr BoardViewFiler::ReadObjectRef(const ObjectList& modelObjects, const ObjectList& extras) {
  const std::uint64_t at = m_ar.Tell();
  int model = 0;
  m_ar.ReadInt(model);
  if (model >= 0) {
    if (static_cast<std::size_t>(model) >= modelObjects.size())
      throw ArchiveError("model object position " + std::to_string(model) + " outside the " +
                             std::to_string(modelObjects.size()) + " objects of the tank",
                         at);
    return modelObjects[static_cast<std::size_t>(model)];
  }
  if (model != -1) throw ArchiveError("model object position " + std::to_string(model) + " is negative", at);
  const std::uint64_t extraAt = m_ar.Tell();
  int extra = 0;
  m_ar.ReadInt(extra);
  if (extra >= 0) {
    if (static_cast<std::size_t>(extra) >= extras.size())
      throw ArchiveError("object position " + std::to_string(extra) + " outside the " +
                             std::to_string(extras.size()) + " objects filed with the view",
                         extraAt);
    const ObjectPtr& object = extras[static_cast<std::size_t>(extra)];
    // An empty object was filed as a null pointer; it stands for an owner
    // without model object, as a plain object does.
    return object ? object : boost::make_shared<VekObject>();
  }
  if (extra != -1) throw ArchiveError("object position " + std::to_string(extra) + " is negative", extraAt);
  // Neither a model object nor a filed one: a plain owner of its own.
  return boost::make_shared<VekObject>();
}

int BoardViewFiler::WriteView(const ObjectList& modelObjects, const TankView& view, EntityList& running) {
  ObjectEntityPairs pairs;
  view.ListObjectEntities(pairs);
  EntityOwnerPairs owners;
  view.ListEntityOwners(owners);
  EntityKindPairs kinds;
  view.ListEntityKinds(kinds);

  // The view's entity list and its extra objects, in pair order.
  const PositionIndex& modelIndex = ModelIndex(modelObjects);
  EntityList entities;
  ObjectList extras;
  // Entities are appended pair by pair, so an entity under two objects appears twice. Null objects
  // and objects that are neither model nor plain become extras.
  for (const auto& [object, list] : pairs) {
    entities.insert(entities.end(), list.begin(), list.end());
    if ((!object || modelIndex.Find(object.get()) == -1) && !IsPlainObject(object)) extras.push_back(object);
  }
  // An entity or object listed twice gets the position of its first copy, so every reference
  // written points at that copy.
  const PositionIndex entityIndex(entities);
  const PositionIndex extraIndex(extras);

  // Each filed entity is appended to the running list in filing order, which is the order the view
  // board record refers to.
  m_ar.WriteInt(static_cast<int>(entities.size()));
  for (const auto& entity : entities) {
    m_ar << static_cast<const VekObject*>(entity.get());
    running.push_back(entity);
  }
  m_ar.WriteInt(static_cast<int>(extras.size()));
  for (const auto& object : extras) m_ar << object.get();

  m_ar.WriteInt(static_cast<int>(pairs.size()));
  for (const auto& [object, list] : pairs) {
    WriteObjectRef(modelIndex, extraIndex, object);
    m_ar.WriteInt(static_cast<int>(list.size()));
    for (const auto& entity : list) m_ar.WriteInt(entityIndex.Find(entity.get()));
  }

  m_ar.WriteInt(static_cast<int>(owners.size()));
  for (const auto& [entity, list] : owners) {
    m_ar.WriteInt(entityIndex.Find(entity.get()));
    m_ar.WriteInt(static_cast<int>(list.size()));
    for (const auto& owner : list) WriteObjectRef(modelIndex, extraIndex, owner);
  }

  m_ar.WriteInt(static_cast<int>(kinds.size()));
  for (const auto& [entity, kind] : kinds) {
    m_ar.WriteInt(entityIndex.Find(entity.get()));
    m_ar.WriteInt(kind);
  }

  _3dVector placement;
  view.GetPlacement(placement);
  m_ar << placement;
  ViewVolumn volume;
  view.GetViewVolumn(volume);
  m_ar << volume;
  m_ar.WriteDouble(view.GetScale());
  m_ar.WriteDouble(view.GetUnit());
  return 1;
}

// Reads what WriteView wrote, in the same order. Entity positions are checked against the entity
// list of this record only.
int BoardViewFiler::ReadView(const ObjectList& modelObjects, ViewRecord& record, EntityList& running) {
  int count = 0;
  m_ar.ReadCount(count, 4);
  EntityList entities;
  entities.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::uint64_t at = m_ar.Tell();
    boost::shared_ptr<VekObject> object;
    m_ar >> object;
    // Anything read here that is not a drawn entity means the record is damaged.
    EntityPtr entity = boost::dynamic_pointer_cast<Entity>(object);
    if (!entity) throw ArchiveError("drawn entity expected in a view record", at);
    entities.push_back(entity);
    running.push_back(entity);
  }

  m_ar.ReadCount(count, 4);
  ObjectList extras;
  extras.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    boost::shared_ptr<VekObject> object;
    m_ar >> object;
    extras.push_back(object);
  }

  // Each pair takes at least a reference and a count.
  m_ar.ReadCount(count, 2 * kIntBytes);
  record.objectEntities.clear();
  for (int i = 0; i < count; ++i) {
    ObjectPtr object = ReadObjectRef(modelObjects, extras);
    int n = 0;
    m_ar.ReadCount(n, kIntBytes);
    EntityList list;
    list.reserve(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) list.push_back(entities[static_cast<std::size_t>(ReadPosition(entities.size(), "entity"))]);
    record.objectEntities.emplace_back(std::move(object), std::move(list));
  }

  m_ar.ReadCount(count, 2 * kIntBytes);
  record.entityOwners.clear();
  for (int i = 0; i < count; ++i) {
    EntityPtr entity = entities[static_cast<std::size_t>(ReadPosition(entities.size(), "entity"))];
    int m = 0;
    m_ar.ReadCount(m, kIntBytes);
    ObjectList owners;
    owners.reserve(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) owners.push_back(ReadObjectRef(modelObjects, extras));
    record.entityOwners.emplace_back(std::move(entity), std::move(owners));
  }

  m_ar.ReadCount(count, 2 * kIntBytes);
  record.entityKinds.clear();
  // An entity has one kind: a second record of it is a damaged list.
  std::vector<bool> kindRead(entities.size(), false);
  for (int i = 0; i < count; ++i) {
    const std::uint64_t at = m_ar.Tell();
    const auto position = static_cast<std::size_t>(ReadPosition(entities.size(), "entity"));
    // For example, entity 2 read twice throws at the second read.
    if (kindRead[position])
      throw ArchiveError("entity kind list: entity " + std::to_string(position) + " given a kind twice", at);
    kindRead[position] = true;
    EntityPtr entity = entities[position];
    int kind = 0;
    m_ar.ReadInt(kind);
    record.entityKinds.emplace_back(std::move(entity), kind);
  }

  m_ar >> record.placement;
  m_ar >> record.volume;
  m_ar.ReadDouble(record.scale);
  m_ar.ReadDouble(record.unit);
  return 1;
}

// board is dereferenced without a check, so it must not be null. running must hold the entities of
// every view filed before it.
void BoardViewFiler::WriteViewBoard(const EntityList& running, const HostViewBoard* board) {
  WriteViewBoardRecord(m_ar, *board, running);
}

// Needs the running list that ReadView filled for all views, since the board record refers to
// entities by their place in it.
void BoardViewFiler::ReadViewBoard(const EntityList& running, ViewBoardRecord& record) {
  ReadViewBoardRecord(m_ar, record, running);
}
