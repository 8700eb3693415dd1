// Structural model: boards, their edges and the board-plane queries.
#include "platform/structure/internal.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

IMPLEMENT_VEK_SERIAL(StructureComponent)
IMPLEMENT_VEK_SERIAL(Board)

using structure::File;
using structure::FileList;
using structure::FrameOf;
using structure::PlaneFrame;

namespace {

// Distance of a point from the infinite line through `p` along the unit `u`.
double DistanceToCarrier(const _3dPoint& x, const _3dPoint& p, const _3dVector& u) {
  // The cross product's length equals the point's distance from the line only because the caller
  // passes a unit `u`; an unnormalised direction would scale the result by its length.
  return (x - p).CrossProduct(u).GetLength();
}

// Matches on pointer identity, not on value, so two distinct objects that compare equal both count
// as absent.
template <class T>
bool Contains(const std::vector<boost::shared_ptr<T>>& list, const T* item) {
  for (const auto& p : list)
    if (p.get() == item) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// BoardEdge

bool BoardEdge::GetOverhang(double& length) const {
  // An edge without overhang reports length 0 whatever was stored.
  length = m_overhang ? m_overhangLength : 0.0;
  return m_overhang;
}

void BoardEdge::SetOverhang(bool on, double length) {
  m_overhang = on;
  // Switching the overhang off also drops its length, so switching it back on needs the length
  // again.
  m_overhangLength = on ? length : 0.0;
}

// ---------------------------------------------------------------------------
// Frame

void Board::MakeUnitFrame() {
  // Caches the frame's unit axes, normal and validity on the board; this must run again whenever
  // the origin or axes change.
  const PlaneFrame frame(m_origin, m_xAxis, m_yAxis);
  m_unitX = frame.ux;
  m_unitY = frame.uy;
  m_unitN = frame.n;
  m_unitFrameValid = frame.valid;
}

_3dVector Board::GetNormal() const {
  const PlaneFrame frame = FrameOf(*this);
  // A degenerate frame (for instance parallel axes) yields the zero vector rather than a normal.
  return frame.valid ? frame.n : _3dVector(0, 0, 0);
}

_3dPoint Board::LocalToWorld(const _2dPoint& local) const { return FrameOf(*this).ToWorld(local); }

_2dPoint Board::WorldToLocal(const _3dPoint& world) const { return FrameOf(*this).ToLocal(world); }

std::vector<_3dLine> Board::EdgeLinesInWorld() const {
  const PlaneFrame frame = FrameOf(*this);
  std::vector<_3dLine> lines;
  lines.reserve(m_edges.size());
  for (const BoardEdge& edge : m_edges)
    lines.emplace_back(frame.ToWorld(edge.GetLine().GetStartPoint()), frame.ToWorld(edge.GetLine().GetEndPoint()));
  return lines;
}

// ---------------------------------------------------------------------------
// Outline and edges

void Board::SetEdges(const std::vector<BoardEdge>& edges) {
  // Edges arriving without their own bar grade take the board's grade of that face from
  // `m_values[face][0]`; face 0 is the upper face (`GetFaceValues(true)`), face 1 the lower.
  m_edges = edges;
  for (BoardEdge& edge : m_edges) {
    for (int face = 0; face < 2; ++face) {
      FaceValues& values = edge.GetFaceValues(face == 0);
      if (values.grade.empty()) values.grade = m_values[face][0].grade;
    }
  }
}

BoardEdge Board::GetEdge(int index) const {
  // Unlike the other edge accessors, which return a neutral value for a bad index, this one
  // throws.
  if (index < 0 || index >= static_cast<int>(m_edges.size()))
    throw std::out_of_range("invalid vector<T> subscript");
  return m_edges[static_cast<std::size_t>(index)];
}

void Board::GetOutline(std::vector<_3dPoint>& outline) const { outline = GetOutlinePoints(); }

std::vector<_3dPoint> Board::GetOutlinePoints() const {
  const PlaneFrame frame = FrameOf(*this);
  std::vector<_3dPoint> points;
  points.reserve(m_edges.size());
  // One world point per edge, its start point in edge order; the closing point is not repeated.
  for (const BoardEdge& edge : m_edges) points.push_back(frame.ToWorld(edge.GetStartPoint()));
  return points;
}

void Board::GetLocalOutline(std::vector<_2dPoint>& outline) const {
  outline.clear();
  outline.reserve(m_edges.size());
  for (const BoardEdge& edge : m_edges) outline.push_back(edge.GetStartPoint());
}

_3dLine Board::GetEdgeLine(int index) const {
  const BoardEdge edge = GetEdge(index);
  const PlaneFrame frame = FrameOf(*this);
  return _3dLine(frame.ToWorld(edge.GetStartPoint()), frame.ToWorld(edge.GetEndPoint()));
}

// The flag is accepted but unused. An edge qualifies only if both its ends lie within
// kJoinTolerance of the line's carrier; among those, the edge that overlaps the line longest wins,
// and that overlap must exceed kMinJointLength. A zero-length line returns -1.
int Board::FindEdge(const _3dLine& line, int /*flag*/) const {
  _3dVector u = line.GetDirection();
  const double length = u.GetLength();
  if (!u.Normalize(g_LengthTolerance)) return -1;
  const _3dPoint& p = line.GetStartPoint();
  const PlaneFrame frame = FrameOf(*this);
  int best = -1;
  double bestOverlap = structure::kMinJointLength;
  for (std::size_t i = 0; i < m_edges.size(); ++i) {
    const _3dPoint a = frame.ToWorld(m_edges[i].GetStartPoint());
    const _3dPoint b = frame.ToWorld(m_edges[i].GetEndPoint());
    if (DistanceToCarrier(a, p, u) > structure::kJoinTolerance || DistanceToCarrier(b, p, u) > structure::kJoinTolerance)
      continue;
    const double sa = (a - p).DotProduct(u), sb = (b - p).DotProduct(u);
    const double overlap = std::min(std::max(sa, sb), length) - std::max(std::min(sa, sb), 0.0);
    // Strict comparison, so on equal overlap the earlier edge is kept.
    if (overlap > bestOverlap) {
      best = static_cast<int>(i);
      bestOverlap = overlap;
    }
  }
  return best;
}

_3dVector Board::GetEdgeDirection(int edgeIndex) const {
  if (edgeIndex < 0 || edgeIndex >= static_cast<int>(m_edges.size())) return {0, 0, 0};
  const _2dVector d = m_edges[static_cast<std::size_t>(edgeIndex)].GetLine().GetDirection();
  std::vector<_2dPoint> outline;
  GetLocalOutline(outline);
  // For a counter-clockwise outline (non-negative signed area) the left normal points inside, for
  // a clockwise one the right normal. Example: edge direction (1, 0) on a counter-clockwise square
  // gives inward (0, 1).
  _2dVector inward = structure::SignedArea2(outline) >= 0.0 ? _2dVector(-d.y, d.x) : _2dVector(d.y, -d.x);
  if (!inward.Normalize(1e-9)) return {0, 0, 0};
  const PlaneFrame frame = FrameOf(*this);
  if (!frame.valid) return {0, 0, 0};
  return frame.ToWorld(inward);
}

void Board::SetEdgeOverhang(int edgeIndex, bool on, double length) {
  if (edgeIndex < 0 || edgeIndex >= static_cast<int>(m_edges.size())) return;
  m_edges[static_cast<std::size_t>(edgeIndex)].SetOverhang(on, length);
}

bool Board::GetEdgeOverhang(int edgeIndex, double& length) const {
  if (edgeIndex < 0 || edgeIndex >= static_cast<int>(m_edges.size())) {
    length = 0.0;
    return false;
  }
  return m_edges[static_cast<std::size_t>(edgeIndex)].GetOverhang(length);
}

void Board::ClearEdgeOverhangs() {
  // Clears every edge's overhang and, through SetOverhang, its stored length.
  for (BoardEdge& edge : m_edges) edge.SetOverhang(false, 0.0);
}

// ---------------------------------------------------------------------------
// Board-plane queries

namespace {

// The in-plane unit vector across the line and the board's extents on its two
// sides (positive side first).
bool AcrossLine(const Board& board, const _3dLine& line, _3dVector& across, double& pos, double& neg) {
  _3dVector t = line.GetDirection();
  if (!t.Normalize(1e-9)) return false;
  // Normal × direction lies in the board's plane and is perpendicular to the line; it is zero if
  // the line runs along the normal.
  across = board.GetNormal().CrossProduct(t);
  if (!across.Normalize(1e-9)) return false;
  pos = 0.0;
  neg = 0.0;
  for (const _3dPoint& p : board.GetOutlinePoints()) {
    // Signed distance of each outline corner across the line; `pos` and `neg` keep the largest
    // reach on each side and never fall below 0.
    const double s = (p - line.GetStartPoint()).DotProduct(across);
    pos = std::max(pos, s);
    neg = std::max(neg, -s);
  }
  return true;
}

}  // namespace

_3dVector Board::GetInwardDirection(const _3dLine& line) const {
  _3dVector across;
  double pos = 0.0, neg = 0.0;
  if (!AcrossLine(*this, line, across, pos, neg)) return {0, 0, 0};
  // Points to the side the board reaches farther; if both reaches are equal the positive side is
  // chosen.
  return pos >= neg ? across : -across;
}

double Board::GetJointMeasure(const _3dLine& line) const {
  _3dVector across;
  double pos = 0.0, neg = 0.0;
  if (!AcrossLine(*this, line, across, pos, neg)) return 0.0;
  // The board's width measured across the line from the line's carrier.
  return std::max(pos, neg);
}

void Board::GetSpans(double& lx, double& ly) const {
  // The reinforcement angle is in radians (cos/sin). Spans are the extents of the edge start
  // points in the frame rotated by that angle. Example: a 4000 × 3000 rectangle at angle 0 gives
  // lx 4000 and ly 3000; at 90° the two swap. With no edges both stay 0.
  const _2dVector xDir(std::cos(m_reinAngle), std::sin(m_reinAngle));
  const _2dVector yDir(-xDir.y, xDir.x);
  double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  bool first = true;
  for (const BoardEdge& edge : m_edges) {
    const _2dVector p = edge.GetStartPoint() - _2dPoint(0, 0);
    const double sx = p.Dot(xDir), sy = p.Dot(yDir);
    if (first) {
      xMin = xMax = sx;
      yMin = yMax = sy;
      first = false;
    }
    xMin = std::min(xMin, sx);
    xMax = std::max(xMax, sx);
    yMin = std::min(yMin, sy);
    yMax = std::max(yMax, sy);
  }
  lx = xMax - xMin;
  ly = yMax - yMin;
}

std::pair<double, double> Board::GetSpans() const {
  std::pair<double, double> spans;
  GetSpans(spans.first, spans.second);
  return spans;
}

_3dVector Board::GetMainDirection() const {
  const PlaneFrame frame = FrameOf(*this);
  if (!frame.valid) return {0, 0, 0};
  return frame.ToWorld(_2dVector(std::cos(m_reinAngle), std::sin(m_reinAngle)));
}

bool Board::ContainsPoint(const _2dPoint& planPoint) const {
  const PlaneFrame frame = FrameOf(*this);
  if (!frame.valid || m_edges.empty()) return false;
  // A normal with almost no vertical component marks a vertical board, whose plan view is a strip
  // and not an area.
  if (std::fabs(frame.n.z) < 1e-6) {
    // A wall: its plan footprint, the base line widened by the faces.
    _2dVector along(frame.ux.x, frame.ux.y);
    _2dVector across(frame.n.x, frame.n.y);
    if (!along.Normalize(1e-9) || !across.Normalize(1e-9)) return false;
    const _2dPoint o(frame.origin.x, frame.origin.y);
    double sMin = 0.0, sMax = 0.0;
    bool first = true;
    for (const _3dPoint& p : GetOutlinePoints()) {
      const double s = (_2dPoint(p.x, p.y) - o).Dot(along);
      if (first) { sMin = sMax = s; first = false; }
      sMin = std::min(sMin, s);
      sMax = std::max(sMax, s);
    }
    const double s = (planPoint - o).Dot(along);
    const double h = (planPoint - o).Dot(across);
    const double tol = kPointTolerance;
    // The point lies within the strip's length and between the lower and upper face offsets
    // measured along the normal, each widened by kPointTolerance.
    return s >= sMin - tol && s <= sMax + tol && h <= m_upperOffset + tol && h >= -m_lowerOffset - tol;
  }
  // Lifts the plan point vertically onto the board's plane by solving n·(P − origin) = 0 for z;
  // this is safe because the vertical case has already returned.
  const double z = frame.origin.z - (frame.n.x * (planPoint.x - frame.origin.x) +
                                     frame.n.y * (planPoint.y - frame.origin.y)) / frame.n.z;
  std::vector<_2dPoint> outline;
  GetLocalOutline(outline);
  return structure::IsInsideOrOn(outline, frame.ToLocal(_3dPoint(planPoint.x, planPoint.y, z)), kPointTolerance);
}

std::vector<double> Board::GetSortValues() const {
  double lx = 0.0, ly = 0.0;
  GetSpans(lx, ly);
  // Rounded to whole units so that boards differing only by tiny amounts sort as equal.
  return {std::round(GetThickness()), std::round(lx), std::round(ly)};
}

// ---------------------------------------------------------------------------
// Openings, loads and attached objects

void Board::AddHole(const HolePtr& hole) {
  // Null pointers and holes already present are ignored.
  if (hole && !Contains(m_holes, hole.get())) m_holes.push_back(hole);
}

void Board::RemoveHole(const HolePtr& hole) {
  // Removes every entry that holds this same pointer.
  m_holes.erase(std::remove(m_holes.begin(), m_holes.end(), hole), m_holes.end());
}

bool Board::GetNotchFace(const boost::shared_ptr<Notch>& notch, int& face) const {
  face = 0;
  // The notch must be one of this board's openings.
  if (!notch || !Contains(m_holes, static_cast<const Hole*>(notch.get()))) return false;
  const PlaneFrame frame = FrameOf(*this);
  if (!frame.valid || notch->GetOutline().empty()) return false;
  double lo = 0.0, hi = 0.0;
  bool first = true;
  for (const _3dPoint& p : notch->GetOutline()) {
    const double h = frame.Height(p);
    if (first) { lo = hi = h; first = false; }
    lo = std::min(lo, h);
    hi = std::max(hi, h);
  }
  const double tol = structure::kJoinTolerance;
  // An outline straddling the plane beyond tolerance belongs to neither face. Otherwise face 1
  // means it lies above the plane (along the normal), face 2 below; an outline entirely within
  // tolerance of the plane leaves face 0 and returns false.
  if (lo < -tol && hi > tol) return false;
  if (hi > tol) face = 1;
  else if (lo < -tol) face = 2;
  return face != 0;
}

void Board::AddLoad(const LoadPtr& load) {
  if (load && !Contains(m_loads, load.get())) m_loads.push_back(load);
}

void Board::RemoveLoad(const LoadPtr& load) {
  m_loads.erase(std::remove(m_loads.begin(), m_loads.end(), load), m_loads.end());
}

void Board::AddObject(const boost::shared_ptr<VekObject>& object) {
  if (!object) return;
  // Loads and holes go to their own lists; anything else is kept in `m_items` only if it is not a
  // structural model object and not already there.
  if (LoadPtr load = boost::dynamic_pointer_cast<Load>(object)) {
    AddLoad(load);
  } else if (HolePtr hole = boost::dynamic_pointer_cast<Hole>(object)) {
    AddHole(hole);
  } else if (!structure::IsModelObject(object.get()) && !Contains(m_items, object.get())) {
    m_items.push_back(object);
  }
}

void Board::RemoveObject(const boost::shared_ptr<VekObject>& object) {
  if (!object) return;
  // Tries every list, so the object is removed wherever it was filed.
  if (LoadPtr load = boost::dynamic_pointer_cast<Load>(object)) RemoveLoad(load);
  if (HolePtr hole = boost::dynamic_pointer_cast<Hole>(object)) RemoveHole(hole);
  m_items.erase(std::remove(m_items.begin(), m_items.end(), object), m_items.end());
}

std::vector<boost::shared_ptr<VekObject>> Board::GetRelatedObjects() const {
  std::vector<boost::shared_ptr<VekObject>> result;
  result.insert(result.end(), m_holes.begin(), m_holes.end());
  result.insert(result.end(), m_loads.begin(), m_loads.end());
  result.insert(result.end(), m_items.begin(), m_items.end());
  return result;
}

// ---------------------------------------------------------------------------
// Rebar zones

std::vector<ReinZonePtr> Board::GetAllZones() const {
  std::vector<ReinZonePtr> result;
  // Gathers zones without duplicates (by pointer) in a fixed order: the board's upper and lower
  // faces, then each edge's upper and lower zones, then each hole's zones.
  auto add = [&result](const std::vector<ReinZonePtr>& zones) {
    for (const ReinZonePtr& zone : zones)
      if (zone && !Contains(result, zone.get())) result.push_back(zone);
  };
  add(m_upperZones);
  add(m_lowerZones);
  for (const BoardEdge& edge : m_edges) {
    add(edge.GetUpperZones());
    add(edge.GetLowerZones());
  }
  for (const HolePtr& hole : m_holes)
    if (hole) add(hole->GetZones());
  return result;
}

bool Board::ContainsFaceZone(const ReinZonePtr& zone, bool* flag) const {
  if (!zone) return false;
  if (Contains(m_upperZones, zone.get())) return true;
  // `*flag` is written only for a lower-face zone; on an upper-face match it is left as the caller
  // set it, so the caller must initialise it.
  if (Contains(m_lowerZones, zone.get())) {
    if (flag) *flag = false;
    return true;
  }
  return false;
}

bool Board::ContainsEdgeZone(const ReinZonePtr& zone, bool* flag) const {
  if (!zone) return false;
  // Every edge's upper list is searched before any lower list, and `*flag` is set only on a lower
  // match, as in ContainsFaceZone.
  for (const BoardEdge& edge : m_edges)
    if (Contains(edge.GetUpperZones(), zone.get())) return true;
  for (const BoardEdge& edge : m_edges) {
    if (Contains(edge.GetLowerZones(), zone.get())) {
      if (flag) *flag = false;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Design values

void Board::SetUpperXGrade(const std::string& grade) {
  // Edges that already carry their own upper grade keep it; only empty ones follow the board.
  m_values[0][0].grade = grade;
  for (BoardEdge& edge : m_edges)
    if (edge.GetFaceValues(true).grade.empty()) edge.GetFaceValues(true).grade = grade;
}

void Board::SetLowerXGrade(const std::string& grade) {
  m_values[1][0].grade = grade;
  for (BoardEdge& edge : m_edges)
    if (edge.GetFaceValues(false).grade.empty()) edge.GetFaceValues(false).grade = grade;
}

// ---------------------------------------------------------------------------
// Filing

void Board::Serialize(Archive& ar) {
  // Base-class data comes first; the field order in both functions defines the file layout, and
  // loading and storing must keep the same order.
  VekObject::Serialize(ar);
  SerializeValues(ar);
}

void Board::SerializeValues(Archive& ar) {
  File(ar, m_kind);
  File(ar, m_number);
  File(ar, m_origin);
  File(ar, m_xAxis);
  File(ar, m_yAxis);
  // Rebuilds the cached unit frame right after the axes are read, so a loaded board's frame
  // matches them; when storing it recomputes the same values.
  MakeUnitFrame();
  File(ar, m_upperOffset);
  File(ar, m_lowerOffset);
  File(ar, m_upperOuter);
  File(ar, m_lowerOuter);
  File(ar, m_concreteGrade);
  File(ar, m_wallStartCode);
  File(ar, m_wallEndCode);
  File(ar, m_reinAngle);
  FileList(ar, m_edges, 32, [&](BoardEdge& edge) {
    // The line and overhang are copied out so that one path serves both directions; they are
    // written back into the edge only when loading.
    _2dLine line = edge.GetLine();
    File(ar, line);
    double length = 0.0;
    bool on = edge.GetOverhang(length);
    File(ar, on);
    File(ar, length);
    if (ar.IsLoading()) {
      edge.SetLine(line);
      edge.SetOverhang(on, length);
    }
    edge.GetFaceValues(true).Serialize(ar);
    edge.GetFaceValues(false).Serialize(ar);
  });
  FileList(ar, m_restrictions, 4, [&](Restirction& r) {
    // Only each restriction's kind is filed.
    int kind = r.GetKind();
    File(ar, kind);
    r.SetKind(kind);
  });
  for (auto& face : m_values)
    for (FaceValues& values : face) values.Serialize(ar);
}

bool structure::IsModelObject(const VekObject* o) {
  // True if the object is any of the structural model types listed here; AddObject relies on this
  // to keep such objects out of a board's free item list.
  return dynamic_cast<const StructureComponent*>(o) || dynamic_cast<const StructureComponentUnits*>(o) ||
         dynamic_cast<const TankCell*>(o) || dynamic_cast<const Hole*>(o) || dynamic_cast<const Load*>(o) ||
         dynamic_cast<const Ear*>(o) || dynamic_cast<const ReinZone*>(o) || dynamic_cast<const Rein*>(o) ||
         dynamic_cast<const BoardJoint*>(o) || dynamic_cast<const JointLine*>(o) ||
         dynamic_cast<const Structure*>(o);
}
