// Structural model: the tank's containers, numbering, units, joints' haunches,
// zone lists, the object walk and the load description.
#include "platform/structure/internal.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <typeinfo>

// Each class in tank.h that declares DECLARE_VEK_SERIAL is paired here with its implementation,
// one line per class.
IMPLEMENT_VEK_SERIAL(JointLine)
IMPLEMENT_VEK_SERIAL(BoardJoint)
IMPLEMENT_VEK_SERIAL(StructureComponentUnits)
IMPLEMENT_VEK_SERIAL(TankCell)
IMPLEMENT_VEK_SERIAL(Structure)
IMPLEMENT_VEK_SERIAL(Tank)

using structure::File;
using structure::FileList;

namespace {

// Membership by object identity. It compares stored raw pointers with item, so a distinct object
// with equal contents is not found, and a null item matches an empty pointer in the list.
template <class T, class U>
bool Holds(const std::vector<boost::shared_ptr<T>>& list, const U* item) {
  for (const auto& p : list)
    if (p.get() == item) return true;
  return false;
}

// Removes every entry pointing at item, duplicates included, using erase-remove, and keeps the
// order of the remaining entries.
template <class T, class U>
void Erase(std::vector<boost::shared_ptr<T>>& list, const U* item) {
  list.erase(std::remove_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; }),
             list.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Joints and their free accessors

void JointLine::Serialize(Archive& ar) {
  // The base part comes first and then the line; loading reads in the same order.
  VekObject::Serialize(ar);
  File(ar, m_line);
}

// A joint without a line object gives a default line instead of dereferencing an empty pointer.
_3dLine BoardJoint::GetLine() const { return m_line ? m_line->GetLine() : _3dLine(); }

void BoardJoint::Serialize(Archive& ar) {
  VekObject::Serialize(ar);
  // One local serves both directions. Storing writes the current line, which is the default when
  // m_line is empty. Loading reads into it and then builds a new JointLine, so after loading
  // m_line is never empty.
  _3dLine line = GetLine();
  File(ar, line);
  if (ar.IsLoading()) m_line.reset(new JointLine(line));
}

bool GetJointEar(const BoardJointPtr& joint, EarPtr& ear) {
  // The out parameter is always overwritten, with an empty pointer for an empty joint, so a stale
  // value from the caller does not survive; the result tells whether it is set.
  ear = joint ? joint->GetEar() : EarPtr();
  return static_cast<bool>(ear);
}

bool GetJointOverhangEar(const BoardJointPtr& joint, EarPtr& ear) {
  ear = joint ? joint->GetOverhangEar() : EarPtr();
  return static_cast<bool>(ear);
}

void SetJointEar(const BoardJointPtr& joint, const EarPtr& ear) {
  if (joint) joint->SetEar(ear);
}

void SetJointOverhangEar(const BoardJointPtr& joint, const EarPtr& ear) {
  if (joint) joint->SetOverhangEar(ear);
}

bool GetJointContact(const BoardJointPtr& joint, JointContact& contact) {
  // Both the joint and its line object must exist; on false the contact keeps whatever line it
  // held.
  if (!joint || !joint->GetJointLine()) return false;
  contact.SetLine(joint->GetLine());
  return true;
}

_3dLine GetContactLine(const JointContact& contact) { return contact.GetLine(); }

JointLineRecord GetJointLineRecord(const BoardJointPtr& joint) {
  return JointLineRecord(joint ? joint->GetLine() : _3dLine());
}

JointLinePtr GetJointLine(const BoardJointPtr& joint) { return joint ? joint->GetJointLine() : JointLinePtr(); }

// ---------------------------------------------------------------------------
// Units and cells

int StructureComponentUnits::GetNumber() const {
  // Takes the number of the first component that is a Board, in unit order, skipping other
  // components. For example, [non-board, board 4, board 2] gives 4. A unit with no board gives 0.
  for (const StructureComponentPtr& c : m_components)
    if (const Board* b = dynamic_cast<const Board*>(c.get())) return b->GetNumber();
  return 0;
}

StructureComponentPtr StructureComponentUnits::GetComponent(int index) const {
  // Both ends are checked: with three components, index -1 and index 3 both throw.
  if (index < 0 || index >= static_cast<int>(m_components.size()))
    throw std::out_of_range("invalid vector<T> subscript");
  return m_components[static_cast<std::size_t>(index)];
}

// Only the base part is filed here; m_components is not written by this method.
void StructureComponentUnits::Serialize(Archive& ar) { VekObject::Serialize(ar); }

void TankCell::Serialize(Archive& ar) {
  // Level, flag and region are read back in the order they were stored, so a cell's override comes
  // back together with its set flag.
  VekObject::Serialize(ar);
  File(ar, m_waterLevel);
  File(ar, m_levelSet);
  FileList(ar, m_region, 16, [&](_2dPoint& p) { File(ar, p); });
}

// ---------------------------------------------------------------------------
// Structure: construction, copying, clearing

Structure::Structure() = default;
Structure::~Structure() = default;

// The VekObject base is copied by its own constructor, and CopyFrom fills every Structure member.
Structure::Structure(const Structure& other) : VekObject(other) { CopyFrom(other); }

// Copy-and-swap: the copy is built first, so if copying throws, *this is left unchanged. Only
// Structure members are exchanged, and the old contents are destroyed with copy.
Structure& Structure::operator=(const Structure& other) {
  if (this != &other) {
    Structure copy(other);
    SwapContents(copy);
  }
  return *this;
}

void Structure::SwapContents(Structure& other) noexcept {
  m_components.swap(other.m_components);
  m_units.swap(other.m_units);
  m_cells.swap(other.m_cells);
  m_joints.swap(other.m_joints);
  m_supportReins.swap(other.m_supportReins);
  m_otherZones.swap(other.m_otherZones);
  m_excluded.swap(other.m_excluded);
  m_leftUnits.swap(other.m_leftUnits);
  std::swap(m_nextHoleId, other.m_nextHoleId);
  std::swap(m_waterDepth, other.m_waterDepth);
  std::swap(m_analysis, other.m_analysis);
  // The cached topology travels with the boards it was derived from, so each side's cache keeps
  // describing its own boards.
  m_topology.swap(other.m_topology);
}

// m_waterDepth keeps its value. Resetting m_topology makes the next query derive joints and cells
// afresh.
void Structure::Clear() {
  m_components.clear();
  m_units.clear();
  m_cells.clear();
  m_joints.clear();
  m_supportReins.clear();
  m_otherZones.clear();
  m_excluded.clear();
  m_leftUnits.clear();
  m_nextHoleId = 1;
  m_analysis = TankAnalysisRecord();
  m_topology.reset();
}

// ---------------------------------------------------------------------------
// Components

std::vector<BoardPtr> Structure::GetBoards() const {
  std::vector<BoardPtr> boards;
  // Boards come in component order; components that are not boards are skipped.
  for (const StructureComponentPtr& c : m_components)
    if (BoardPtr b = boost::dynamic_pointer_cast<Board>(c)) boards.push_back(b);
  return boards;
}

std::vector<BoardPtr> Structure::BoardsOfKind(int kind) const {
  std::vector<BoardPtr> boards;
  // The kind must match exactly: 0 walls, 1 bottom slabs, 2 top slabs, as the header getters use
  // them.
  for (const StructureComponentPtr& c : m_components)
    if (BoardPtr b = boost::dynamic_pointer_cast<Board>(c))
      if (b->GetKind() == kind) boards.push_back(b);
  return boards;
}

void Structure::AddBoard(const BoardPtr& board) {
  // Adding a board twice is ignored, so neither its number nor its unit changes.
  if (!board || Holds(m_components, board.get())) return;

  // Example: a kind already has boards 1, 2 and 5. A new board with number 2 is taken and gets 6.
  // One with 3 keeps 3. One with 0 or less gets 6. The first board of a kind with no number gets
  // 1, because highest starts at 0.
  int highest = 0;
  bool taken = false;
  for (const BoardPtr& other : BoardsOfKind(board->GetKind())) {
    highest = std::max(highest, other->GetNumber());
    if (other->GetNumber() == board->GetNumber()) taken = true;
  }
  if (board->GetNumber() <= 0 || taken) board->SetNumber(highest + 1);
  m_components.push_back(board);

  // Back into the unit it left through UpdateBoard, or a unit of its own.
  UnitPtr unit;
  // The board's record is dropped even when its unit has meanwhile left m_units, so a stale unit
  // can never take it back later.
  for (auto it = m_leftUnits.begin(); it != m_leftUnits.end(); ++it) {
    if (it->first == board) {
      if (Holds(m_units, it->second.get())) unit = it->second;
      m_leftUnits.erase(it);
      break;
    }
  }
  if (!unit) {
    // A new unit is appended after all existing units.
    unit.reset(new StructureComponentUnits);
    m_units.push_back(unit);
  }
  // A returning board goes to the end of its unit, which can change the unit's number. For
  // example, unit [b1, b2] where b1 leaves through UpdateBoard and returns becomes [b2, b1] and
  // takes b2's number.
  unit->m_components.push_back(board);
}

void Structure::AddBoards(const std::vector<BoardPtr>& boards) {
  for (const BoardPtr& board : boards) AddBoard(board);
}

// Shared by RemoveComponent (keepUnit false, leaving for good) and UpdateBoard (true). A component
// not in the tank changes nothing. Only the first unit holding it is edited.
void Structure::RemoveFromTank(const StructureComponentPtr& component, bool keepUnit) {
  if (!component || !Holds(m_components, component.get())) return;
  Erase(m_components, component.get());
  for (const UnitPtr& unit : m_units) {
    if (!Holds(unit->m_components, component.get())) continue;
    Erase(unit->m_components, component.get());
    // Only boards are remembered for a return; other components lose their unit either way.
    if (keepUnit)
      if (BoardPtr board = boost::dynamic_pointer_cast<Board>(component)) m_leftUnits.emplace_back(board, unit);
    break;
  }
  // Drop empty units, except those a board that left through UpdateBoard may
  // come back to.
  m_units.erase(std::remove_if(m_units.begin(), m_units.end(),
                               [this](const UnitPtr& unit) {
                                 // A unit survives when it still has components or when some board
                                 // that left through UpdateBoard points back to it.
                                 if (!unit->m_components.empty()) return false;
                                 for (const auto& left : m_leftUnits)
                                   if (left.second == unit) return false;
                                 return true;
                               }),
                m_units.end());
  // The exclusion mark survives UpdateBoard, so a reworked board stays excluded; it is dropped
  // only when the board leaves for good.
  if (!keepUnit) Erase(m_excluded, component.get());
}

void Structure::RemoveComponent(const StructureComponentPtr& component) { RemoveFromTank(component, false); }

void Structure::UpdateBoard(const BoardPtr& board) { RemoveFromTank(board, true); }

void Structure::PrepareBoards(const std::vector<BoardPtr>& boards) {
  for (const BoardPtr& board : boards) {
    if (!board) continue;
    std::vector<Restirction> restrictions = board->GetRestrictions();
    // resize both pads and truncates. With 3 restrictions and 5 edges, two kFree entries are
    // appended. With 6 restrictions and 4 edges, the last two are dropped.
    restrictions.resize(board->GetEdges().size(), Restirction(Restirction::kFree));
    board->SetRestrictions(restrictions);
  }
}

void Structure::ReworkBoard(const BoardPtr& board, std::vector<BoardPtr>& removed, std::vector<BoardPtr>& reworked) {
  // Both lists are cleared first, so a board not in the tank leaves them empty.
  removed.clear();
  reworked.clear();
  if (!board || !Holds(m_components, board.get())) return;
  // The board stays out of the tank; adding it back with AddBoard returns it to its unit with its
  // number.
  UpdateBoard(board);
  removed.push_back(board);
  reworked.push_back(board);
}

void Structure::EditBoardList(std::vector<boost::shared_ptr<VekObject>> objects) {
  // Non-boards are skipped. Removal is for good, so these boards also lose their units and their
  // exclusion marks.
  for (const auto& object : objects)
    if (BoardPtr board = boost::dynamic_pointer_cast<Board>(object)) RemoveComponent(board);
}

void Structure::EditObjectPair(const boost::shared_ptr<VekObject>& a, const boost::shared_ptr<VekObject>& b) {
  BoardPtr ba = boost::dynamic_pointer_cast<Board>(a);
  BoardPtr bb = boost::dynamic_pointer_cast<Board>(b);
  // Nothing changes for non-boards, the same board twice, boards of different kinds, or boards not
  // in the tank. The order of a and b decides which unit survives a grouping and which board
  // leaves an ungrouping.
  if (!ba || !bb || ba == bb || ba->GetKind() != bb->GetKind()) return;
  if (!Holds(m_components, ba.get()) || !Holds(m_components, bb.get())) return;
  UnitPtr ua, ub;
  // The loop does not stop early; if a board stood in several units, the last one found would win.
  for (const UnitPtr& unit : m_units) {
    if (Holds(unit->m_components, ba.get())) ua = unit;
    if (Holds(unit->m_components, bb.get())) ub = unit;
  }
  if (!ua || !ub) return;
  if (ua != ub) {
    // Group: b's boards join a's unit.
    for (const StructureComponentPtr& c : ub->m_components) ua->m_components.push_back(c);
    Erase(m_units, ub.get());
  } else {
    // Ungroup: b leaves into a unit of its own, right after a's.
    Erase(ua->m_components, bb.get());
    UnitPtr single(new StructureComponentUnits);
    single->m_components.push_back(bb);
    // ua is known to be in m_units, so it + 1 is at most end().
    auto it = std::find(m_units.begin(), m_units.end(), ua);
    m_units.insert(it + 1, single);
  }
  m_topology.reset();  // the cells take the new units
}

void Structure::EditComponentUnits(const UnitPtr& unit) {
  auto it = std::find(m_units.begin(), m_units.end(), unit);
  // An empty pointer, a unit not in the tank, or a unit of one board is left as it is.
  if (!unit || it == m_units.end() || unit->m_components.size() < 2) return;
  std::vector<UnitPtr> singles;
  for (const StructureComponentPtr& c : unit->m_components) {
    UnitPtr single(new StructureComponentUnits);
    single->m_components.push_back(c);
    singles.push_back(single);
  }
  // erase returns the position after the old unit, so the singles take its place. Example: [U1,
  // {a, b, c}, U3] becomes [U1, {a}, {b}, {c}, U3].
  it = m_units.erase(it);
  m_units.insert(it, singles.begin(), singles.end());
  m_topology.reset();  // the cells take the new units
}

bool Structure::IsBoardExcluded(const BoardPtr& board) const { return board && Holds(m_excluded, board.get()); }

void Structure::SetBoardExcluded(const BoardPtr& board, bool excluded) {
  if (!board) return;
  // Including removes every entry for the board. Excluding accepts only a board that is in the
  // tank and not already listed.
  if (!excluded) {
    Erase(m_excluded, board.get());
  } else if (!Holds(m_excluded, board.get()) && Holds(m_components, board.get())) {
    m_excluded.push_back(board);
  }
}

void Structure::RenumberBoards() {
  // Numbering ignores the old numbers. Kinds 0 to 2 use the array. Other kinds, negative ones
  // included, get counters in the order first met. Example: wall, bottom slab, wall and a kind-7
  // board give walls 1 and 2, slab 1, kind-7 1.
  int next[3] = {1, 1, 1};
  std::vector<std::pair<int, int>> others;  // kinds outside 0..2
  for (const BoardPtr& board : GetBoards()) {
    const int kind = board->GetKind();
    if (kind >= 0 && kind <= 2) {
      board->SetNumber(next[kind]++);
      continue;
    }
    auto it = std::find_if(others.begin(), others.end(), [kind](const auto& p) { return p.first == kind; });
    // insert returns the new pair, so the first board of the kind gets 1 and the counter moves to
    // 2.
    if (it == others.end()) it = others.insert(others.end(), {kind, 1});
    board->SetNumber(it->second++);
  }
}

// ---------------------------------------------------------------------------
// Units, cells and water levels

std::vector<TankCellPtr> Structure::GetCells() const {
  // Cells are derived lazily from the boards; the caller receives a copy of the list.
  EnsureTopology();
  return m_cells;
}

void Structure::SetDesignWaterDepth(double depth) {
  m_waterDepth = depth;
  // Every cell's default level depends on this depth, so the cells are derived again on the next
  // query.
  m_topology.reset();  // the cells take their levels afresh
}

bool Structure::HasBottomSlabOverhang() const {
  // length is only an out value of GetOverhang and is not used; the first edge reporting an
  // overhang ends the search.
  double length = 0.0;
  for (const BoardPtr& slab : GetBottomSlabs())
    for (const BoardEdge& edge : slab->GetEdges())
      if (edge.GetOverhang(length)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Joints

bool Structure::FindJoint(const BoardPtr& a, const BoardPtr& b, BoardJointPtr& joint) const {
  // The argument order does not matter, because matches accepts the pair either way round. On a
  // miss, joint is reset.
  const Topology& topo = EnsureTopology();
  // A joint of the two boards is one of a's joints, which are listed in the
  // order of all joints: the first met there is the first of all.
  const auto matches = [&](const BoardJointPtr& j) {
    return (j->m_first == a && j->m_second == b) || (j->m_first == b && j->m_second == a);
  };
  if (a) {
    const auto it = topo.jointsOf.find(a.get());
    if (it != topo.jointsOf.end())
      for (const BoardJointPtr& j : it->second)
        if (matches(j)) {
          joint = j;
          return true;
        }
    joint.reset();
    return false;
  }
  // Reached only with an empty a. The same pair test is run over all joints, in joint order.
  for (const BoardJointPtr& j : m_joints) {
    if ((j->m_first == a && j->m_second == b) || (j->m_first == b && j->m_second == a)) {
      joint = j;
      return true;
    }
  }
  joint.reset();
  return false;
}

void Structure::GetJoints(std::vector<BoardPtr>& firsts, std::vector<BoardPtr>& seconds,
                          std::vector<BoardJointPtr>& joints) const {
  EnsureTopology();
  firsts.clear();
  seconds.clear();
  joints.clear();
  // The three lists are parallel: index i of each describes the same joint.
  for (const BoardJointPtr& j : m_joints) {
    firsts.push_back(j->m_first);
    seconds.push_back(j->m_second);
    joints.push_back(j);
  }
}

std::vector<BoardJointPtr> Structure::GetBoardJoints(const BoardPtr& board) const {
  // The topology is brought up to date before the null check. A board not in the tank or without
  // joints gives an empty list.
  const Topology& topo = EnsureTopology();
  if (!board) return {};
  const auto it = topo.jointsOf.find(board.get());
  return it == topo.jointsOf.end() ? std::vector<BoardJointPtr>() : it->second;
}

void Structure::GetJointLines(std::vector<JointLinePtr>& lines) const {
  EnsureTopology();
  lines.clear();
  // Joints without a line object are left out.
  for (const BoardJointPtr& j : m_joints)
    if (j->m_line) lines.push_back(j->m_line);
}

void Structure::ClearEars() {
  // Joints are derived first, so every current joint loses both haunches; the haunch objects are
  // only released.
  EnsureTopology();
  for (const BoardJointPtr& j : m_joints) {
    j->m_ear.reset();
    j->m_overhangEar.reset();
  }
}

// ---------------------------------------------------------------------------
// Openings

int Structure::GetNextHoleId(const HolePtr& /*hole*/) { return m_nextHoleId++; }

BoardPtr Structure::GetHoleBoard(const HolePtr& hole) const {
  if (!hole) return BoardPtr();
  // Boards are searched in component order and the first holding this very opening wins. An empty
  // or unplaced opening gives an empty pointer.
  for (const BoardPtr& board : GetBoards())
    if (Holds(board->GetHoles(), hole.get())) return board;
  return BoardPtr();
}

// ---------------------------------------------------------------------------
// Zones and the object walk

namespace {

// Collects objects each once, in the order met.
class ObjectWalk {
 public:
  // Objects are deduplicated by address and null pointers are skipped. Pushing into m_objects
  // needs T to convert to VekObject.
  template <class T>
  void Add(const boost::shared_ptr<T>& object) {
    if (!object) return;
    if (!m_seen.insert(static_cast<const void*>(object.get())).second) return;
    m_objects.push_back(object);
  }
  template <class T>
  void AddAll(const std::vector<boost::shared_ptr<T>>& objects) {
    for (const auto& o : objects) Add(o);
  }
  // Returned by reference so callers can move the list out; m_seen still remembers everything
  // added.
  std::vector<boost::shared_ptr<VekObject>>& Objects() { return m_objects; }

 private:
  std::set<const void*> m_seen;
  std::vector<boost::shared_ptr<VekObject>> m_objects;
};

// Order: for each board its face zones, edge zones and opening zones; then each joint's haunch
// zones; then support zones; then other zones. A zone reached twice stays at its first place.
void WalkZones(const std::vector<BoardPtr>& boards, const std::vector<BoardJointPtr>& joints,
               const std::vector<ReinZonePtr>& supports, const std::vector<ReinZonePtr>& others, ObjectWalk& walk) {
  for (const BoardPtr& board : boards) {
    walk.AddAll(board->GetUpperZones());
    walk.AddAll(board->GetLowerZones());
    for (const BoardEdge& edge : board->GetEdges()) {
      walk.AddAll(edge.GetUpperZones());
      walk.AddAll(edge.GetLowerZones());
    }
    for (const HolePtr& hole : board->GetHoles())
      if (hole) walk.AddAll(hole->GetZones());
  }
  for (const BoardJointPtr& joint : joints) {
    if (joint->GetEar()) walk.AddAll(joint->GetEar()->GetZones());
    if (joint->GetOverhangEar()) walk.AddAll(joint->GetOverhangEar()->GetZones());
  }
  walk.AddAll(supports);
  walk.AddAll(others);
}

}  // namespace

TankReinZones Structure::GetReinZones() const {
  EnsureTopology();
  ObjectWalk walk;
  WalkZones(GetBoards(), m_joints, m_supportReins, m_otherZones, walk);
  std::vector<ReinZonePtr> zones;
  // Every object this walk collected came in as a ReinZonePtr, so the cast back restores the
  // original type.
  for (const auto& o : walk.Objects()) zones.push_back(boost::static_pointer_cast<ReinZone>(o));
  return TankReinZones(std::move(zones));
}

std::vector<ReinZonePtr> Structure::GetOtherReinZones() const {
  EnsureTopology();
  ObjectWalk walk;
  // The tank's own zones come first. A haunch zone also held by the tank appears once, at its
  // earlier place.
  walk.AddAll(m_otherZones);
  for (const BoardJointPtr& joint : m_joints) {
    if (joint->GetEar()) walk.AddAll(joint->GetEar()->GetZones());
    if (joint->GetOverhangEar()) walk.AddAll(joint->GetOverhangEar()->GetZones());
  }
  std::vector<ReinZonePtr> zones;
  for (const auto& o : walk.Objects()) zones.push_back(boost::static_pointer_cast<ReinZone>(o));
  return zones;
}

bool Structure::AddSupportReins(const std::vector<boost::shared_ptr<SupportRein>>& zones) {
  // The list is replaced rather than extended, and empty pointers are dropped; the result is
  // always true.
  m_supportReins.clear();
  for (const auto& zone : zones)
    if (zone) m_supportReins.push_back(zone);
  return true;
}

void Structure::GetObjectList(std::vector<boost::shared_ptr<VekObject>>& objects) const {
  EnsureTopology();
  ObjectWalk walk;
  const std::vector<BoardPtr> boards = GetBoards();
  // This order is the filing order, with references stored as positions, so moving a step changes
  // the file layout. An object met earlier is not repeated under a later heading.
  walk.AddAll(m_components);
  for (const UnitPtr& unit : m_units)
    if (!unit->m_components.empty()) walk.Add(unit);
  walk.AddAll(m_cells);
  for (const BoardPtr& board : boards) {
    walk.AddAll(board->GetHoles());
    walk.AddAll(board->GetLoads());
    for (const auto& item : board->GetItems())
      if (item && typeid(*item) != typeid(VekObject)) walk.Add(item);
  }
  for (const BoardJointPtr& joint : m_joints) {
    walk.Add(joint->GetEar());
    walk.Add(joint->GetOverhangEar());
  }
  WalkZones(boards, m_joints, m_supportReins, m_otherZones, walk);
  // The collected list replaces whatever objects held.
  objects = std::move(walk.Objects());
}

// ---------------------------------------------------------------------------
// Filing entry points (the format is in filing.cpp)

void Structure::Serialize(Archive& ar) {
  // The archive's direction picks Store or Load, and the two must agree on the layout.
  if (ar.IsStoring())
    Store(ar);
  else
    Load(ar);
}

// Only the Structure part is filed.
void Tank::Serialize(Archive& ar) { Structure::Serialize(ar); }

// ---------------------------------------------------------------------------
// TankLoadModel

namespace {

// A function-local static: one builder per process, created on first use, so SetBuilder works
// before any Build regardless of static initialisation order.
TankLoadModel::Builder& InstalledBuilder() {
  static TankLoadModel::Builder builder;
  return builder;
}

}  // namespace

void TankLoadModel::Build(Tank& tank, ProjectSettings& settings) {
  // The collections are emptied first, so without an installed builder Build leaves them empty.
  Clear();
  if (InstalledBuilder()) InstalledBuilder()(*this, tank, settings);
}

void TankLoadModel::Clear() {
  m_list1.clear();
  m_list2.clear();
  m_table1.clear();
  m_table2.clear();
}

TankLoadModel::Builder TankLoadModel::SetBuilder(Builder builder) {
  // Passing an empty Builder uninstalls; the returned builder can be reinstalled later.
  Builder previous = std::move(InstalledBuilder());
  InstalledBuilder() = std::move(builder);
  return previous;
}

bool TankLoadModel::HasBuilder() { return static_cast<bool>(InstalledBuilder()); }
