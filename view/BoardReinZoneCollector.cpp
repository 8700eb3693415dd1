/*
 * Sorts boards' reinforcement zones into two zone-to-boards maps for one view, one board per call.
 * The kinds bits pick the sources (1 the board's faces, 2 its edges, 4 the ear zones of its joints
 * in the tank). The mode picks the split: mode 0 by which face the view sees, mode 1 by whether a
 * zone runs along the view direction. The maps belong to the caller, are cleared at construction
 * and fill up across calls. The off-level joint set is built on the first call that needs it and
 * kept for later boards.
 */
#include "view/BoardReinZoneCollector.h"

#include "view/DrawingRoutines.h"

#include <algorithm>
#include <set>

namespace {

// A zone met twice, on one board or on several, gets the board appended once per meeting, so the
// vector can hold repeats.
void AddZone(const ReinZonePtr& zone, const BoardPtr& board, ZoneBoardMap& map) { map[zone].push_back(board); }

void Append(std::vector<ReinZonePtr>& to, const std::vector<ReinZonePtr>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

// The larger z of the two ends of the joint's line; 0 without a line.
double GetJointTopZ(const BoardJointPtr& joint) {
  const JointLinePtr line = GetJointLine(joint);
  if (!line) return 0.0;
  const _3dLine l = line->GetLine();
  return std::max(l.GetStartPoint().z, l.GetEndPoint().z);
}

}  // namespace

BoardReinZoneCollector::BoardReinZoneCollector(Tank* tank, int kinds, int mode, const ViewVolumn& volume,
                                               bool restrictToViewPlane, ZoneBoardMap* first, ZoneBoardMap* second)
    : m_tank(tank),
      m_kinds(kinds),
      m_volume(volume),
      m_restrict(restrictToViewPlane),
      m_mode(mode),
      m_first(first),
      m_second(second) {
  // Clearing here keeps an earlier run's results out of this one. The maps must outlive the
  // collector, which writes through these pointers.
  m_first->clear();
  m_second->clear();
}

void BoardReinZoneCollector::operator()(const BoardPtr& board) const {
  if (!board) return;
  // Any other mode adds nothing.
  if (m_mode == 0) CollectFacing(board);
  else if (m_mode == 1) CollectAlongView(board);
}

void BoardReinZoneCollector::CollectFacing(const BoardPtr& board) const {
  _3dVector viewNormal;
  m_volume.GetNormal(viewNormal);
  // An angle under 90° less the tolerance counts as facing, so the upper zones are the seen ones.
  // An edge-on board at exactly 90° counts as turned away, so its lower zones go to the first map.
  const bool facing = board->GetNormal().GetAngleTo(viewNormal) < 0.5 * g_Pi - g_DefaultTolerance;
  std::vector<ReinZonePtr> seen, other;
  if (m_kinds & 1) {
    Append(seen, facing ? board->GetUpperZones() : board->GetLowerZones());
    Append(other, facing ? board->GetLowerZones() : board->GetUpperZones());
  }
  if (m_kinds & 2) {
    for (const BoardEdge& edge : board->GetEdges()) {
      Append(seen, facing ? edge.GetUpperZones() : edge.GetLowerZones());
      Append(other, facing ? edge.GetLowerZones() : edge.GetUpperZones());
    }
  }
  for (const ReinZonePtr& z : seen) AddZone(z, board, *m_first);
  for (const ReinZonePtr& z : other) AddZone(z, board, *m_second);
}

void BoardReinZoneCollector::CollectAlongView(const BoardPtr& board) const {
  _3dVector viewNormal;
  m_volume.GetNormal(viewNormal);
  const _3dPoint& viewOrigin = m_volume.m_origin;
  std::vector<ReinZonePtr> zones;
  if (m_kinds & 1) {
    Append(zones, board->GetUpperZones());
    Append(zones, board->GetLowerZones());
  }
  if (m_kinds & 2) {
    const PlaneFrame frame{board->GetOrigin(), board->GetXAxis(), board->GetYAxis()};
    for (const BoardEdge& edge : board->GetEdges()) {
      // Edge lines are in the board's plane frame, so they are moved to world coordinates before
      // the test against the view plane.
      if (m_restrict && !g_VekGeometryComm.IsLineOnPlane(frame.ToWorld(edge.GetLine()), viewOrigin, viewNormal)) {
        continue;
      }
      Append(zones, edge.GetUpperZones());
      Append(zones, edge.GetLowerZones());
    }
  }
  if ((m_kinds & 4) && m_tank) {
    const std::vector<BoardJointPtr> joints = m_tank->GetBoardJoints(board);
    std::vector<BoardJointPtr> kept;
    if (m_restrict) {
      for (const BoardJointPtr& joint : joints) {
        const JointLinePtr line = GetJointLine(joint);
        // A joint without a line is kept, since there is nothing to test.
        if (!line || g_VekGeometryComm.IsLineOnPlane(line->GetLine(), viewOrigin, viewNormal)) kept.push_back(joint);
      }
    } else {
      // Only the joints at the level of their group.
      if (!m_offLevelFound) {
        // Each group's level is its first joint's top z. A joint whose top z differs from it by
        // more than 1e-4 is marked off-level. The set is built once per collector and reused for
        // every later board.
        for (const auto& group : m_tank->GetJointGroups()) {
          if (group.empty()) continue;
          const double level = GetJointTopZ(group.front());
          for (const BoardJointPtr& joint : group)
            if (!g_VekGeometryComm.Equal(GetJointTopZ(joint), level, 1e-4)) m_offLevel.insert(joint.get());
        }
        m_offLevelFound = true;
      }
      // In the order the tank lists the board's joints: the joint zones
      // (and so their bars and labels) come out in the same order however
      // the joints lie in memory.
      for (const BoardJointPtr& joint : joints)
        if (!m_offLevel.count(joint.get())) kept.push_back(joint);
    }
    for (const BoardJointPtr& joint : kept) {
      EarPtr ear;
      if (GetJointEar(joint, ear) && ear) Append(zones, ear->GetZones());
      EarPtr overhang;
      if (GetJointOverhangEar(joint, overhang) && overhang) Append(zones, overhang->GetZones());
    }
  }
  std::erase_if(zones, ZoneHasNoOrientation());
  // Zones within 45° (0.25π) of the view normal move to the front and go to the first map whatever
  // their source. Of the rest, only the board's own face zones reach the second map, so edge and
  // ear zones across the view are not filed.
  const auto along = std::partition(zones.begin(), zones.end(), ZoneAlongDirection(viewNormal, 0.25 * g_Pi));
  for (auto it = zones.begin(); it != along; ++it) AddZone(*it, board, *m_first);
  const auto& upper = board->GetUpperZones();
  const auto& lower = board->GetLowerZones();
  for (auto it = along; it != zones.end(); ++it) {
    const bool own = std::find(upper.begin(), upper.end(), *it) != upper.end() ||
                     std::find(lower.begin(), lower.end(), *it) != lower.end();
    if (own) AddZone(*it, board, *m_second);
  }
  // With the plane restriction the second map keeps only category-2 zones. The pass runs over the
  // whole map, entries from earlier boards included.
  if (m_restrict) m_second->erase_if([](const auto& item) { return item.first->GetCategory() != 2; });
}
