// View board: the drawing's records, the registries between entities and
// handles, base maps, placement, prompts and the section marks it draws.
#include "platform/ViewBoard.h"

#include "platform/HostServices.h"
#include "platform/viewboard/internal.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <unordered_set>

AcadViewBoard g_ViewBoard;

namespace {

// Handles below this are left to the fixed records of a DXF file's tables.
constexpr unsigned long long kFirstHandle = 0x100;

// Distinct non-null entities of a list, in list order.
EntityList Distinct(const EntityList& entities) {
  // Entries are compared by raw address, so two shared pointers to one entity count once, and null
  // entries are dropped. For example, {A, null, B, A} gives {A, B}.
  EntityList out;
  std::unordered_set<const Entity*> seen;
  for (const EntityPtr& e : entities) {
    if (e && seen.insert(e.get()).second) out.push_back(e);
  }
  return out;
}

// Distance in plan from a point to a box (0 inside).
double DistanceToBox(const _2dPoint& p, const Extents& box) {
  // On each axis the point contributes only how far it lies outside the box on that side, and zero
  // between min and max. For example, p=(12,5) against x 0..10 and y 0..3 gives dx=2 and dy=2, so
  // the distance is about 2.83.
  const double dx = std::max({box.minX - p.x, 0.0, p.x - box.maxX});
  const double dy = std::max({box.minY - p.y, 0.0, p.y - box.maxY});
  return std::hypot(dx, dy);
}

// A straight stroke is made as a two-vertex polyline so that it carries a constant width. The
// section marks use it for their arms.
boost::shared_ptr<_2dPolyline> Stroke(const _2dPoint& from, const _2dPoint& to, double width) {
  auto p = boost::make_shared<_2dPolyline>(std::vector<_3dPoint>{_3dPoint(from), _3dPoint(to)});
  p->SetConstantWidth(width);
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// HostViewBoard

HostViewBoard::HostViewBoard() : m_nextId(kFirstHandle) {}

HostViewBoard::~HostViewBoard() = default;

HostViewBoard::Record* HostViewBoard::FindRecord(const EntityHandle& handle) {
  // Delegates to the const lookup and casts the constness back off. This is sound because the
  // board reaching this overload is itself non-const.
  return const_cast<Record*>(static_cast<const HostViewBoard*>(this)->FindRecord(handle));
}

const HostViewBoard::Record* HostViewBoard::FindRecord(const EntityHandle& handle) const {
  auto it = m_records.find(handle.Id());
  if (it != m_records.end()) return &it->second;
  // A mark bubble's number names the bubble.
  const auto number = m_byNumber.find(handle);
  if (number == m_byNumber.end()) return nullptr;
  it = m_records.find(number->second.Id());
  return it == m_records.end() ? nullptr : &it->second;
}

HostViewBoard::Record* HostViewBoard::FindRecord(const Entity* entity) {
  // m_bySource holds pointers into m_records. Every path that erases a record (EraseRecord,
  // DropLinkedRecords) must drop its entry here first.
  auto it = m_bySource.find(entity);
  return it == m_bySource.end() ? nullptr : it->second;
}

const HostViewBoard::Record* HostViewBoard::FindRecord(const Entity* entity) const {
  auto it = m_bySource.find(entity);
  return it == m_bySource.end() ? nullptr : it->second;
}

HostViewBoard::Record& HostViewBoard::AddRecord(const EntityHandle& handle, const EntityPtr& source,
                                                const EntityPtr& shape, bool visible) {
  // A null handle takes the next free id. Either way m_nextId is raised past the handle used, so
  // later generated handles never collide with it. For example, with m_nextId at 0x100, adding
  // handle 0x200 makes the next one 0x201.
  const EntityHandle h = handle.IsNull() ? EntityHandle(m_nextId) : handle;
  m_nextId = std::max(m_nextId, h.Id() + 1);
  Record& r = m_records[h.Id()];
  r.handle = h;
  r.source = source;
  r.shape = shape;
  r.placement = Shift();
  r.due = Shift();
  r.visible = visible;
  r.dimension = false;
  // seq grows with every record added, and OrderedRecords sorts by it. A record re-added under an
  // existing id therefore moves to the end of the drawing order.
  r.seq = m_nextSeq++;
  r.number = EntityHandle();
  if (source) m_bySource[source.get()] = &r;
  return r;
}

HostViewBoard::Record& HostViewBoard::EnsureRecord(const EntityPtr& entity) {
  if (Record* r = FindRecord(entity.get())) return *r;
  // New records get a generated handle. With m_keepsCopies the drawn shape is a clone, so edits to
  // the entity show only after UpdateEntity. The null handle passed next gives only Ordinal shapes
  // a fresh number.
  Record& r = AddRecord(EntityHandle(), entity, m_keepsCopies ? entity->Clone() : entity, true);
  SetNumberHandle(r, EntityHandle());
  return r;
}

EntityPtr HostViewBoard::Drawn(const Record& record) {
  // due is an offset not yet applied to the shape. The moved result is a clone, so the shape,
  // which may be the caller's own entity, stays where it is.
  if (record.due.IsZero(0.0)) return record.shape;
  EntityPtr moved = record.shape->Clone();
  moved->Move(record.due);
  return moved;
}

void HostViewBoard::SetNumberHandle(Record& record, const EntityHandle& handle) {
  // Only Ordinal shapes (mark bubbles) carry a number handle. For any other shape this is a no-op.
  if (!dynamic_cast<const Ordinal*>(record.shape.get())) return;
  if (!record.number.IsNull()) {
    const auto old = m_byNumber.find(record.number);
    // The old number is unmapped only while it still points at this record, so a number since
    // given to another record keeps its mapping.
    if (old != m_byNumber.end() && old->second == record.handle) m_byNumber.erase(old);
  }
  // A null handle allocates a new id from the same counter as record handles, which keeps numbers
  // and record handles apart.
  record.number = handle.IsNull() ? EntityHandle(m_nextId) : handle;
  m_nextId = std::max(m_nextId, record.number.Id() + 1);
  m_byNumber[record.number] = record.handle;
}

void HostViewBoard::EraseRecord(const EntityHandle& handle) {
  auto it = m_records.find(handle.Id());
  if (it == m_records.end()) return;
  // Every index entry of the record is dropped before the record itself, so that no pointer in
  // m_bySource is left dangling.
  if (it->second.source) m_bySource.erase(it->second.source.get());
  if (!it->second.number.IsNull()) m_byNumber.erase(it->second.number);
  m_records.erase(it);
}

std::vector<const HostViewBoard::Record*> HostViewBoard::OrderedRecords() const {
  std::vector<const Record*> out;
  out.reserve(m_records.size());
  for (const auto& [handle, record] : m_records) out.push_back(&record);
  // The records come back in the order they were added, which is the order in which exports, hit
  // tests and handle lists walk the drawing.
  std::sort(out.begin(), out.end(), [](const Record* a, const Record* b) { return a->seq < b->seq; });
  return out;
}

void HostViewBoard::DropLinkedRecords() {
  for (auto it = m_records.begin(); it != m_records.end();) {
    // Only records linked to an entity go. Records of InsertUserEntity have no source and stay.
    if (it->second.source) {
      m_bySource.erase(it->second.source.get());
      if (!it->second.number.IsNull()) m_byNumber.erase(it->second.number);
      it = m_records.erase(it);
    } else {
      ++it;
    }
  }
}

void HostViewBoard::Link(const EntityPtr& entity, const EntityHandle& handle) {
  if (!entity || handle.IsNull()) return;
  // An entity lives under one handle only. If it is already held under another handle, that record
  // is erased first.
  if (Record* held = FindRecord(entity.get()); held && held->handle != handle) EraseRecord(held->handle);
  if (Record* r = FindRecord(handle)) {
    // When an existing handle is rebound, the previous entity's index entry goes, but the record
    // keeps its shape, placement and number.
    if (r->source && r->source != entity) m_bySource.erase(r->source.get());
    r->source = entity;
    m_bySource[entity.get()] = r;
    m_nextId = std::max(m_nextId, handle.Id() + 1);
    return;
  }
  // An unknown handle becomes a new record. Its handle is taken as given, and AddRecord raises
  // m_nextId past it.
  AddRecord(handle, entity, m_keepsCopies ? entity->Clone() : entity, true);
}

EntityHandlePairs HostViewBoard::GetEntityHandles() const {
  EntityHandlePairs out;
  for (const Record* r : OrderedRecords()) {
    if (r->source) out.emplace_back(r->source, r->handle);
  }
  return out;
}

HandleEntityPairs HostViewBoard::GetHandleEntities() const {
  HandleEntityPairs out;
  for (const Record* r : OrderedRecords()) {
    if (!r->source) continue;
    out.emplace_back(r->handle, r->source);
    // The number follows the bubble's own handle, which is the pair order SetHandleEntities relies
    // on to tell the two apart.
    if (!r->number.IsNull()) out.emplace_back(r->number, r->source);
  }
  return out;
}

std::vector<HostViewBoard::LinkedEntity> HostViewBoard::GetLinkedEntities() const {
  std::vector<LinkedEntity> out;
  for (const Record* r : OrderedRecords())
    if (r->source) out.push_back({&r->source, &r->handle, &r->number});
  return out;
}

void HostViewBoard::SetEntityHandles(const EntityHandlePairs& pairs) {
  // Linked records are replaced wholesale, while user entities (records without a source) are
  // kept.
  DropLinkedRecords();
  for (const auto& [entity, handle] : pairs) Link(entity, handle);
}

void HostViewBoard::SetHandleEntities(const HandleEntityPairs& pairs) {
  for (const auto& [handle, entity] : pairs) {
    Record* held = entity && !handle.IsNull() ? FindRecord(entity.get()) : nullptr;
    // A pair is read as a bubble's number when its entity is already held under a different
    // handle, no record has this id, and the shape is an Ordinal. For example, (0x120, bubble)
    // then (0x121, bubble) links the bubble to 0x120 and makes 0x121 its number.
    if (held && held->handle != handle && m_records.count(handle.Id()) == 0 &&
        dynamic_cast<const Ordinal*>(held->shape.get())) {
      SetNumberHandle(*held, handle);
      continue;
    }
    Link(entity, handle);
  }
  // A mutable copy of the ordered list is made because OrderedRecords answers const pointers.
  // Numbers still missing are then given out in drawing order, and SetNumberHandle ignores
  // non-Ordinal shapes.
  for (Record* r : [this] {
         std::vector<Record*> ordered;
         for (const Record* c : OrderedRecords()) ordered.push_back(const_cast<Record*>(c));
         return ordered;
       }())
    if (r->source && r->number.IsNull()) SetNumberHandle(*r, EntityHandle());
}

EntityHandle HostViewBoard::GetNumberHandle(const EntityPtr& entity) const {
  const Record* r = entity ? FindRecord(entity.get()) : nullptr;
  // Gives a null handle for unknown entities and for shapes that are not Ordinals.
  return r ? r->number : EntityHandle();
}

const EntityHandleList& HostViewBoard::GetBaseMap(int number) const {
  // Numbers outside 0..2 get one shared empty list, so the returned reference is always valid.
  static const EntityHandleList kNone;
  if (number < 0 || number > 2) return kNone;
  return m_baseMaps[static_cast<std::size_t>(number)];
}

void HostViewBoard::UpdateEntity(const EntityPtr& entity) {
  if (!entity) return;
  Record* r = FindRecord(entity.get());
  if (!r) return;
  if (!m_keepsCopies) {
    // Without copies the entity is its own shape. due is reset to the whole placement, so every
    // move made so far is applied again on top of the entity's current coordinates.
    r->shape = entity;
    r->due = r->placement;
    return;
  }
  // A fresh clone is moved once by the total placement and left with nothing pending.
  r->shape = entity->Clone();
  r->due = Shift();
  if (!r->placement.IsZero(0.0)) r->shape->Move(r->placement);
}

void HostViewBoard::EntitiesMoved(const EntityList& entities, const _3dVector& offset) {
  for (const EntityPtr& e : entities) {
    Record* r = e ? FindRecord(e.get()) : nullptr;
    // The caller has already moved a shared entity. Taking the offset out of due keeps its drawn
    // position unchanged. For example, a due of (5,0,0) and a move of (5,0,0) leave due at zero.
    // Records holding copies are unaffected.
    if (r && r->shape == r->source) r->due = _3dVector(r->due) - offset;
  }
}

// Only counts the calls; nothing is redrawn here.
void HostViewBoard::Refresh() { ++m_refreshCount; }

void HostViewBoard::ZoomWindow(const _3dPoint& corner1, const _3dPoint& corner2, bool view3d) {
  // The corners may come in any order. Each axis is sorted into min and max so the box is never
  // inverted.
  m_zoom = Extents(std::min(corner1.x, corner2.x), std::min(corner1.y, corner2.y), std::min(corner1.z, corner2.z),
                   std::max(corner1.x, corner2.x), std::max(corner1.y, corner2.y), std::max(corner1.z, corner2.z));
  m_zoom3d = view3d;
}

bool HostViewBoard::HasHandle(const EntityHandle& handle) const { return FindRecord(handle) != nullptr; }

bool HostViewBoard::HoldsEntity(const EntityPtr& entity) const { return entity && FindRecord(entity.get()); }

bool HostViewBoard::IsEntityVisible(const EntityPtr& entity) const {
  const Record* r = entity ? FindRecord(entity.get()) : nullptr;
  return r && r->visible;
}

bool HostViewBoard::IsHandleVisible(const EntityHandle& handle) const {
  const Record* r = FindRecord(handle);
  return r && r->visible;
}

EntityPtr HostViewBoard::GetDrawnShape(const EntityPtr& entity) const {
  const Record* r = entity ? FindRecord(entity.get()) : nullptr;
  return r ? Drawn(*r) : EntityPtr();
}

EntityPtr HostViewBoard::GetDrawnShape(const EntityHandle& handle) const {
  const Record* r = FindRecord(handle);
  return r ? Drawn(*r) : EntityPtr();
}

EntityHandleList HostViewBoard::GetDrawingHandles() const {
  EntityHandleList out;
  for (const Record* r : OrderedRecords()) out.push_back(r->handle);
  return out;
}

EntityHandle HostViewBoard::InsertUserEntity(const EntityPtr& shape, bool visible) {
  // A null shape is refused. The record has no source, so it cannot be found by entity and
  // survives DropLinkedRecords.
  if (!shape) throw std::invalid_argument("InsertUserEntity: no entity");
  return AddRecord(EntityHandle(), EntityPtr(), shape, visible).handle;
}

void HostViewBoard::SetDrawingStandard(const DrawingStandard& standard) {
  m_standard = standard;
  // Also sets the global line type name that other code reads.
  g_LinetypeName = standard.reinLineType;
}

void HostViewBoard::Reset() {
  // m_nextId is not reset, so handles issued before a reset are never handed out again.
  m_records.clear();
  m_bySource.clear();
  m_byNumber.clear();
  m_nextSeq = 1;
  for (auto& map : m_baseMaps) map.clear();
  m_showFlags = {false, false, false};
  m_zoom = Extents();
  m_zoom3d = false;
  m_refreshCount = 0;
  SetDrawingStandard(DrawingStandard());
}

// ---------------------------------------------------------------------------
// AcadViewBoard

AcadViewBoard::~AcadViewBoard() = default;

void AcadViewBoard::Reset() {
  HostViewBoard::Reset();
  m_viewMode3d = false;
}

void AcadViewBoard::AddDimensions(EntityList dimensions) {
  for (const EntityPtr& e : dimensions) {
    // The flag marks the record as a dimension; the entity is recorded if it was not already.
    if (e) EnsureRecord(e).dimension = true;
  }
}

// The fourth argument is ignored.
double AcadViewBoard::MeasureTextWidth(const std::string& text, double height, double widthFactor, int) const {
  return viewboard::TextWidth(text, height, widthFactor);
}

int AcadViewBoard::MeasureText(const std::string& text, int flags) const {
  // The low two bits pick one of text kinds 0 to 3. The height is that kind's factor times the
  // drawing unit, and the width is rounded to the nearest whole number.
  const TextKindStyle& kind = m_standard.textKinds[static_cast<std::size_t>(flags & 0x3)];
  const double height = kind.heightFactor * m_standard.drawingUnit;
  return static_cast<int>(std::lround(viewboard::TextWidth(text, height, kind.widthFactor)));
}

void AcadViewBoard::PutEntity(const EntityPtr& entity) { ShowEntity(entity); }

void AcadViewBoard::EraseEntity(const EntityPtr& entity) {
  if (!entity) return;
  if (const Record* r = FindRecord(entity.get())) EraseRecord(r->handle);
}

void AcadViewBoard::DeleteEntity(const EntityHandle& handle) { EraseRecord(handle); }

void AcadViewBoard::ShowEntity(const EntityPtr& entity) {
  if (entity) EnsureRecord(entity).visible = true;
}

void AcadViewBoard::HideEntity(const EntityPtr& entity) {
  if (!entity) return;
  if (Record* r = FindRecord(entity.get())) r->visible = false;
}

void AcadViewBoard::AddEntity(const EntityPtr& entity) {
  if (entity) EnsureRecord(entity).visible = true;
}

void AcadViewBoard::UpdateEntity(const EntityPtr& entity) { HostViewBoard::UpdateEntity(entity); }

void AcadViewBoard::CreateEntities(EntityList& out, std::vector<_2dLine> lines, std::vector<_2dPoint> sides) {
  // Marks use text kind 1: size2 is its height and the arm length is twice that.
  const TextKindStyle& kind = m_standard.textKinds[1];
  const double size2 = kind.heightFactor * m_standard.drawingUnit;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const _2dLine& line = lines[i];
    _2dPoint side;
    if (i < sides.size()) {
      side = sides[i];
    } else {
      // With no side given, a point left of the start is used, so the mark turns left of the
      // direction. Only the side's sign matters, not the length of d.
      const _2dVector d = line.GetDirection();
      side = line.GetStartPoint() + _2dVector(-d.y, d.x);
    }
    // Number 0 and style 0 give four strokes per line, with no numbers and no cut line.
    const EntityList mark = CreateSectionMark(line, side, 0, 2.0 * size2, size2, 0);
    out.insert(out.end(), mark.begin(), mark.end());
  }
}

EntityList AcadViewBoard::CreateSectionMark(const _2dLine& line, const _2dPoint& side, int number, double size1,
                                            double size2, int style) {
  EntityList made;
  const _2dPoint a = line.GetStartPoint();
  const _2dPoint b = line.GetEndPoint();
  _2dVector dir = b - a;
  const double length = dir.GetLength();
  // A degenerate or non-finite line or size yields no entities and adds no records.
  if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(size1) || !std::isfinite(size2)) return made;
  dir = dir * (1.0 / length);
  const _2dVector left(-dir.y, dir.x);
  // The sign of the cross product tells which side of the line `side` lies on. A point on the line
  // counts as left.
  const _2dVector towards = dir.Cross(side - a) >= 0.0 ? left : -left;
  const std::string layer = m_standard.layers[9].name;
  const double width = 0.1 * std::fabs(size2);
  const double widthFactor = m_standard.textKinds[1].widthFactor;

  const auto add = [&](const EntityPtr& e) {
    e->SetLayer(layer);
    made.push_back(e);
  };
  // Each end pairs with the direction pointing inward along the line, so each end gets an arm of
  // length size1 inward and one of size1/2 towards the side.
  const std::pair<_2dPoint, _2dVector> ends[2] = {{a, dir}, {b, -dir}};
  for (const auto& [end, inward] : ends) {
    add(Stroke(end, end + inward * size1, width));
    add(Stroke(end, end + towards * (0.5 * size1), width));
  }
  if (number > 0) {
    for (const auto& [end, inward] : ends) {
      auto text = boost::make_shared<_Text>(std::to_string(number),
                                            _3dPoint(end + towards * (0.5 * size1 + 0.75 * size2)), size2, 0.0);
      text->SetWidth(widthFactor * size2);
      text->SetAlignment(_Text::kCenter, _Text::kMiddle);
      text->SetTextStyle(m_standard.textKinds[1].style);
      add(text);
    }
  }
  // The cut line spans only between the inward arms and needs room for both. For example, length
  // 100 with size1 10 draws from 10 to 90, while a length of 20 or less draws none.
  if (style != 0 && length > 2.0 * size1) {
    auto cut = boost::make_shared<_2dLine>(a + dir * size1, b - dir * size1);
    cut->SetLinetype("CENTER");
    add(cut);
  }
  // The records always hold clones, whatever m_keepsCopies says.
  for (const EntityPtr& e : made) AddRecord(EntityHandle(), e, e->Clone(), true);
  return made;
}

bool AcadViewBoard::DragInsert(EntityList entities, const _3dPoint& base, _3dPoint& chosen, const std::string& prompt) {
  const EntityList distinct = Distinct(entities);
  // Entities are recorded before the prompt, so they stay on the board even when the user cancels.
  for (const EntityPtr& e : distinct) EnsureRecord(e);
  _3dPoint point;
  // On cancel `chosen` is left untouched and nothing moves.
  if (!PromptInsertionPoint(prompt, base, point)) return false;
  chosen = point;
  MoveEntities(distinct, point - base);
  return true;
}

void AcadViewBoard::MoveEntities(EntityList entities, const _3dVector& offset) {
  for (const EntityPtr& e : Distinct(entities)) {
    Record& r = EnsureRecord(e);
    // placement keeps the total offset ever applied, and UpdateEntity reapplies it.
    r.placement = _3dVector(r.placement) + offset;
    // A shared entity is not moved itself: the offset waits in due. A copy is moved in place.
    if (r.shape == r.source) r.due = _3dVector(r.due) + offset;
    else r.shape->Move(offset);
  }
}

void AcadViewBoard::GetExtents(Extents& out, const EntityList& entities) const {
  out = Extents();
  for (const EntityPtr& e : entities) {
    if (!e) continue;
    const Record* r = FindRecord(e.get());
    // Recorded entities are measured as drawn, pending offset included, and others as they are.
    // Empty boxes are skipped, so an all-empty list leaves `out` empty.
    const Extents box = viewboard::DrawnExtents(r ? *Drawn(*r) : *e);
    if (!box.IsEmpty()) out.Extend(box);
  }
}

Extents AcadViewBoard::GetExtent(const EntityList& entities) const {
  Extents box;
  GetExtents(box, entities);
  return box;
}

void AcadViewBoard::AddEntities(EntityList entities, EntityHandleList handles) {
  if (entities.size() != handles.size()) {
    throw std::invalid_argument("AddEntities: " + std::to_string(entities.size()) + " entities but " +
                                std::to_string(handles.size()) + " handles");
  }
  // Pairs are linked in order. If an entity appears twice, the later handle wins, because Link
  // erases the earlier record.
  for (std::size_t i = 0; i < entities.size(); ++i) Link(entities[i], handles[i]);
}

bool AcadViewBoard::FindEntity(const EntityHandle& handle, EntityPtr& entity) const {
  const Record* r = FindRecord(handle);
  // Records without a source, which are user entities, are not found here.
  if (!r || !r->source) return false;
  entity = r->source;
  return true;
}

EntityPtr AcadViewBoard::FindEntity(const EntityHandle& handle) const {
  EntityPtr e;
  FindEntity(handle, e);
  return e;
}

EntityList AcadViewBoard::FindEntities(const EntityHandleList& handles) const {
  EntityList out;
  out.reserve(handles.size());
  // The output matches the input position by position, with null for handles that have no linked
  // entity.
  for (const EntityHandle& h : handles) out.push_back(FindEntity(h));
  return out;
}

bool AcadViewBoard::FindEntityHandle(const EntityPtr& entity, EntityHandle& handle) const {
  const Record* r = entity ? FindRecord(entity.get()) : nullptr;
  if (!r) return false;
  // The record's own handle is given, never its number.
  handle = r->handle;
  return true;
}

void AcadViewBoard::findCurrentBaseMap(EntityHandleList& handles) const {
  // The base map behind the current mode is what of the user's own drawing
  // is shown now: the maps of the other modes are hidden while it shows.
  for (const Record* r : OrderedRecords()) {
    // User entities in drawing order are collected; these are appended to `handles`, which is not
    // cleared first.
    if (!r->source && r->visible) handles.push_back(r->handle);
  }
}

void AcadViewBoard::AddBaseMap(int number, const EntityHandleList& handles) {
  switch (number) {
    case 0: setBaseMapHandle_ModelingView(handles); break;
    case 1: setBaseMapHandle_DrawingView(handles); break;
    case 2: setBaseMapHandle_InspectionView(handles); break;
    // Any other number is ignored.
    default: break;
  }
}

void AcadViewBoard::showBaseMap(int number, bool show) {
  for (const EntityHandle& h : GetBaseMap(number)) {
    // Handles with no record are skipped.
    if (Record* r = FindRecord(h)) r->visible = show;
  }
}

bool AcadViewBoard::GetPoint(const std::string& prompt, _3dPoint& point) { return PromptPoint(prompt, point); }

bool AcadViewBoard::PickEntity(const std::string& prompt, EntityHandle& picked) {
  const PromptAnswer a = PromptPick(prompt);
  if (a.kind == PromptAnswer::kEntity) {
    const EntityHandle h(a.entity);
    // A picked entity counts only if the board knows its handle, which may be a number handle.
    if (!HasHandle(h)) return false;
    picked = h;
    return true;
  }
  if (a.kind == PromptAnswer::kPoint) {
    // The pick tolerance is in drawing units, scaled from the standard's setting.
    const double tolerance = m_standard.pickTolerance * m_standard.drawingUnit;
    return HitTest(_2dPoint(a.point.x, a.point.y), tolerance, picked);
  }
  return false;
}

bool AcadViewBoard::HitTest(const _2dPoint& p, double tolerance, EntityHandle& hit) const {
  const Record* best = nullptr;
  double bestDistance = 0.0, bestArea = 0.0;
  for (const Record* r : OrderedRecords()) {
    if (!r->visible) continue;
    const Extents box = viewboard::DrawnExtents(*Drawn(*r));
    if (box.IsEmpty()) continue;
    const double d = DistanceToBox(p, box);
    // The negated test also rejects NaN distances.
    if (!(d <= tolerance)) continue;
    const double area = box.GetWidth() * box.GetHeight();
    // Nearest first; among equals the smaller box, then the later drawn.
    if (!best || d < bestDistance || (d == bestDistance && area <= bestArea)) {
      best = r;
      bestDistance = d;
      bestArea = area;
    }
  }
  if (!best) return false;
  hit = best->handle;
  return true;
}

std::vector<AcadViewBoard::ExportItem> AcadViewBoard::CollectExport(bool includeHidden) const {
  std::vector<ExportItem> items;
  for (const Record* r : OrderedRecords()) {
    // Every item is tagged part 0; hidden records are included only on request.
    if (r->visible || includeHidden) items.push_back({Drawn(*r), r->handle, r->visible, 0, r->number});
  }
  return items;
}

std::vector<AcadViewBoard::ExportItem> AcadViewBoard::CollectExport(const std::vector<ExportPart>& parts,
                                                                    bool includeHidden) const {
  // A sheet holds about every record of the drawing: the list is made once
  // at its size, and the entities the parts list are kept as a sorted list
  // of addresses, not a tree.
  std::vector<ExportItem> items;
  items.reserve(GetDrawingSize());
  int number = 0;
  std::vector<const Entity*> listed;
  for (const ExportPart& part : parts) {
    if (part.rest) continue;
    for (const EntityPtr& e : part.entities) {
      // Both the listed entity and its record's shape are noted, so a rest part can exclude a
      // record matched by either.
      listed.push_back(e.get());
      if (const Record* r = FindRecord(e.get()); r && r->shape != e) listed.push_back(r->shape.get());
    }
  }
  // Sorted and deduplicated, the list supports binary_search.
  std::sort(listed.begin(), listed.end());
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  const auto isListed = [&listed](const Entity* e) { return std::binary_search(listed.begin(), listed.end(), e); };
  for (const ExportPart& part : parts) {
    if (part.rest) {
      for (const Record* r : OrderedRecords()) {
        // A rest part takes each record that no listed part names.
        if (isListed(r->shape.get()) || (r->source && isListed(r->source.get()))) continue;
        if (r->visible || includeHidden) items.push_back({Drawn(*r), r->handle, r->visible, number, r->number});
      }
    } else {
      for (ExportItem& item : CollectExport(part.entities, includeHidden)) {
        item.part = number;
        items.push_back(std::move(item));
      }
    }
    // Every part, rest parts included, advances the number, so an item's part is its part's
    // position in `parts`.
    ++number;
  }
  return items;
}

std::vector<AcadViewBoard::ExportItem> AcadViewBoard::CollectExport(const EntityList& entities,
                                                                    bool includeHidden) const {
  std::vector<ExportItem> items;
  for (const EntityPtr& e : Distinct(entities)) {
    if (const Record* r = FindRecord(e.get())) {
      if (r->visible || includeHidden) items.push_back({Drawn(*r), r->handle, r->visible, 0, r->number});
    } else {
      // An entity the board does not hold is exported as it is, visible, with a null handle, and
      // the DXF writer then gives it a new one.
      items.push_back({e, EntityHandle(), true});
    }
  }
  return items;
}
