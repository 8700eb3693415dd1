// Filing of what a design has drawn: per view, its entities with the
// records that tie them to model objects and kind bits, its placement,
// view volume and scale values; once per design, the view board's
// registries, base maps and show flags.
//
// Record of one view:
//   int Ne, Ne entities through their pointers      (the view's entity list)
//   int Nx, Nx objects through their pointers        (objects that are not
//                                                     model objects)
//   int Np, Np × { int model-object position; if -1: int extra position;
//                  int n, n entity positions }       (object -> entities)
//   int No, No × { int entity position; int m, m × owner reference }
//   int Nk, Nk × { int entity position, int kind bits }
//   placement (_3dVector in place), ViewVolumn in place, scale, unit.
// The entity list holds the entities of every object/entity pair in pair
// order (an entity under two objects twice); entities go to the running
// entity list of the design, which the view board record refers to.
//
// Reading checks every count and every position against the lists read so
// far: a position outside its list is a damaged file (ArchiveError), not an
// object picked at random.  Reading fills a ViewRecord; the caller applies
// it to the view (ApplyViewRecord) once the whole design was read.
#pragma once

#include "platform/Kernel.h"
#include "platform/ViewBoard.h"
#include "view/TankView.h"

#include <unordered_map>
#include <vector>

// What one view record holds, read and not yet applied.
struct ViewRecord {
  ObjectEntityPairs objectEntities;
  EntityOwnerPairs entityOwners;
  EntityKindPairs entityKinds;
  _3dVector placement{0.0, 0.0, 0.0};
  ViewVolumn volume;
  double scale = 100.0;
  double unit = 1.0;
};

void ApplyViewRecord(TankView& view, const ViewRecord& record);

class BoardViewFiler {
 public:
  explicit BoardViewFiler(Archive& ar) : m_ar(ar) {}
  virtual ~BoardViewFiler() = default;

  int WriteView(const ObjectList& modelObjects, const TankView& view, EntityList& running);
  int ReadView(const ObjectList& modelObjects, ViewRecord& record, EntityList& running);

  void WriteViewBoard(const EntityList& running, const HostViewBoard* board);
  void ReadViewBoard(const EntityList& running, ViewBoardRecord& record);

 private:
  // Model-object position, and the extra-object position when that is -1.
  class PositionIndex;
  void WriteObjectRef(const PositionIndex& model, const PositionIndex& extras, const ObjectPtr& object);
  ObjectPtr ReadObjectRef(const ObjectList& modelObjects, const ObjectList& extras);
  int ReadPosition(std::size_t size, const char* what);

  // Positions of a list's objects, the first holding each object kept:
  // found in constant time, so filing a view stays linear in its entities.
  class PositionIndex {
   public:
    PositionIndex() = default;
    template <class List>
    explicit PositionIndex(const List& list) {
      m_at.reserve(list.size());
      for (std::size_t i = 0; i < list.size(); ++i) m_at.emplace(list[i].get(), static_cast<int>(i));
    }
    // Position of `object`, or -1.
    int Find(const void* object) const {
      const auto it = m_at.find(object);
      return it == m_at.end() ? -1 : it->second;
    }

   private:
    std::unordered_map<const void*, int> m_at;
  };

  // The index of the tank's model objects, built once for every view filed
  // with the same list.
  const PositionIndex& ModelIndex(const ObjectList& modelObjects);

  Archive& m_ar;
  const ObjectList* m_modelList = nullptr;
  std::size_t m_modelSize = 0;
  PositionIndex m_modelIndex;
};
