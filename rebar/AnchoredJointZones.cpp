// Joint bars anchored in the board an edge ends against.
#include "rebar/AnchoredJointZones.h"

#include "rebar/DetailingRules.h"
#include "rebar/ReinTrendAdapter.h"
#include "rebar/ZoneGeometry.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

namespace {

_3dVector Unit(_3dVector v) {
  v.Normalize(1e-9);
  return v;
}

// Where the line a→b meets the plane through `at` with normal `n`; false
// when it runs along the plane.
bool MeetPlane(const _3dPoint& a, const _3dPoint& b, const _3dPoint& at, const _3dVector& n, _3dPoint& out) {
  const _3dVector d = b - a;
  const double dn = d.DotProduct(n);
  if (std::fabs(dn) < 1e-9) return false;
  out = a + d * ((at - a).DotProduct(n) / dn);
  return true;
}

// The point (in the board's frame) lies in the board's outline, or within
// `reach` of it.
bool InOutlineOrNear(const Board& board, const _2dPoint& p, double reach) {
  std::vector<_2dPoint> outline;
  board.GetLocalOutline(outline);
  if (outline.size() < 3) return false;
  bool inside = false;
  double nearest = 1e300;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const _2dPoint& a = outline[j];
    const _2dPoint& b = outline[i];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    const _2dVector e = b - a;
    const double len2 = e.Dot(e);
    const double t = len2 > 0 ? std::clamp((p - a).Dot(e) / len2, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, (p - (a + e * t)).GetLength());
  }
  return inside || nearest <= reach;
}

// The point (in the board's frame) lies in the board's outline, or within a
// millimetre of it.
bool HoldsPoint(const Board& board, const _2dPoint& p) { return InOutlineOrNear(board, p, 1.0); }

// The bar from `inner` (in the board) through `edge` (on the edge, in the
// face's bar layer) into `into`: to its far bar layer and anchored there by
// `anchorage`, straight when the length inside `into` holds it, else turned
// along that layer; `along` moves the bar to the ends of its row, where the
// turned leg must still lie in `into`.  A board in the bar's own
// plane takes the bar straight on by the anchorage.
bool AnchoredShape(const ReinDesignOptions& options, const Board& board, bool face, const BoardPtr& into,
                   const _3dPoint& inner, const _3dPoint& edge, double anchorage,
                   const std::vector<_3dVector>& along, std::vector<_3dPoint>& shape) {
  const _3dVector out = Unit(edge - inner);
  const _3dVector n = Unit(board.GetNormal());
  const _3dVector m = Unit(into->GetNormal());
  shape = {inner};
  if (std::fabs(std::fabs(n.DotProduct(m)) - 1.0) < 1e-6) {
    shape.push_back(edge + out * anchorage);
    return true;
  }
  // The bar enters `into` through its near face and reaches the far one.
  const bool throughUpper = out.DotProduct(m) > 0;
  const _3dPoint o = into->GetOrigin();
  const _3dPoint farLayer = throughUpper ? o + m * (into->GetUpperOffset() - GetConcreteCover(options, into, true))
                                         : o - m * (into->GetLowerOffset() - GetConcreteCover(options, into, false));
  const _3dPoint nearFace = throughUpper ? o - m * into->GetLowerOffset() : o + m * into->GetUpperOffset();
  _3dPoint far, near;
  if (!MeetPlane(inner, edge, farLayer, m, far) || !MeetPlane(inner, edge, nearFace, m, near)) return false;
  const double inside = (far - near).GetLength();
  if (inside >= anchorage) {
    shape.push_back(near + out * anchorage);
    return true;
  }
  // The leg turns toward the board's other face; where `into` does not
  // reach that way along the whole joint (a wall whose foot steps at the
  // joint) it turns the other way, and with room neither way the bar ends
  // at the far layer.
  shape.push_back(far);
  const double leg = anchorage - inside;
  for (const _3dVector& turn : {face ? -n : n, face ? n : -n}) {
    const _3dVector offset = turn * leg;
    if (std::all_of(along.begin(), along.end(), [&](const _3dVector& shift) {
          return HoldsPoint(*into, into->WorldToLocal(far + offset + shift));
        })) {
      shape.push_back(far + offset);
      return true;
    }
  }
  return true;
}

// A face still waiting for its joint bars: none laid yet and the edge's bars
// outweigh the face bars crossing the edge.
bool FaceNeedsJointZone(const BoardPtr& board, int edgeIndex, const ReinTrendAdapter& adapter, bool face) {
  const BoardEdge& edge = board->GetEdges()[static_cast<std::size_t>(edgeIndex)];
  return (face ? edge.GetUpperZones() : edge.GetLowerZones()).empty() &&
         adapter.IsStrongerRein(BoardEdgeRef(board, edgeIndex), face);
}

}  // namespace

void BuildAnchoredJointZones(const ReinDesignOptions& options, const BoardPtr& board, int edgeIndex,
                             const ReinTrendAdapter& adapter) {
  if (!board || edgeIndex < 0 || edgeIndex >= static_cast<int>(board->GetEdges().size())) return;
  const BoardEdgeRef ref(board, edgeIndex);
  BoardEdgeRef into;
  bool side = false;
  if (!adapter.GetAbutment(ref, into, side)) {
    // Among the partners, the one whose edge runs along the most of this one.
    ReinTrendAdapter::RefList refs;
    adapter.GetTrendRefs(ref, refs);
    double best = 0.0;
    for (const BoardEdgeRef& r : refs) {
      if (!r.isPartner || !r.board || r.edgeIndex < 0 || r.edgeIndex >= static_cast<int>(r.board->GetEdges().size()))
        continue;
      const double length = r.board->GetEdgeLine(r.edgeIndex).GetLength();
      if (length > best) {
        best = length;
        into = r;
      }
    }
  }
  if (!into.board) return;
  BoardEdge& edge = board->GetEdges()[static_cast<std::size_t>(edgeIndex)];
  const _3dLine line = board->GetEdgeLine(edgeIndex);
  const _3dPoint mid = line.GetStartPoint() + (line.GetEndPoint() - line.GetStartPoint()) * 0.5;
  const _3dVector inward = Unit(board->GetEdgeDirection(edgeIndex));
  for (const bool face : {true, false}) {
    if (!FaceNeedsJointZone(board, edgeIndex, adapter, face)) continue;
    const double cover = GetConcreteCover(options, board, face);
    const _3dVector toLayer = Unit(board->GetNormal()) * (face ? board->GetUpperOffset() - cover
                                                               : -(board->GetLowerOffset() - cover));
    const _3dPoint onEdge = mid + toLayer;
    const _3dPoint inner = onEdge + inward * GetZoneExtension(options, board, edgeIndex, adapter);
    const _3dLine along(line.GetStartPoint() + toLayer, line.GetEndPoint() + toLayer);
    // The row runs along the board's own edge: only its free edges hold it
    // back (the board it ends against is crossed, not run along).
    const _3dLine row = PullBackAtFreeEdges(options, board, GetFreeEdges(adapter, board), along);
    std::vector<_3dPoint> shape;
    if (!AnchoredShape(options, *board, face, into.board, inner, onEdge,
                       GetAnchorageLength(options, board, face, edgeIndex),
                       {row.GetStartPoint() - onEdge, row.GetEndPoint() - onEdge}, shape))
      continue;
    const FaceValues& bars = edge.GetFaceValues(face);
    auto zone = boost::make_shared<ReinZone>();
    zone->SetCover(cover);
    zone->SetGrade(bars.grade);
    zone->SetDiameter(bars.diameter);
    zone->SetSpacing(bars.spacing);
    zone->SetFace(face ? 0 : 1);
    zone->SetEdgeIndex(edgeIndex);
    _2dPolyline polyline;
    for (const _3dPoint& p : shape) polyline.AppendVertex(p, 0.0);
    zone->SetTemplatePolyline(polyline);
    zone->SetDistributionLine(row);
    (face ? edge.GetUpperZones() : edge.GetLowerZones()).push_back(zone);
  }
}

bool InBoardConcrete(const Board& board, const _3dPoint& p, double reach) {
  const double h = (p - board.GetOrigin()).DotProduct(Unit(board.GetNormal()));
  if (h < -board.GetLowerOffset() - 1.0 || h > board.GetUpperOffset() + 1.0) return false;
  return InOutlineOrNear(board, board.WorldToLocal(p), reach);
}

bool AnchorWhereConcreteStops(const ReinDesignOptions& options, const BoardPtr& barBoard, const BoardPtr& edgeBoard,
                              int edgeIndex, const _3dPoint& pEnd, const _3dPoint& pIn,
                              const std::vector<_3dPoint>& treated, const ReinTrendAdapter& adapter, bool face,
                              bool isX, std::vector<_3dPoint>& out) {
  if (!barBoard || !edgeBoard || treated.empty()) return false;
  const BoardEdgeRef ref(edgeBoard, edgeIndex);
  std::vector<BoardPtr> boards = {edgeBoard};
  ReinTrendAdapter::RefList refs;
  adapter.GetTrendRefs(ref, refs);
  adapter.GetLineNeighbours(ref, refs);
  double reach = edgeBoard->GetThickness() / 2;
  for (const BoardEdgeRef& r : refs)
    if (r.board) {
      boards.push_back(r.board);
      reach = std::max(reach, r.board->GetThickness() / 2);
    }
  const auto inConcrete = [&](const _3dPoint& p) {
    return std::any_of(boards.begin(), boards.end(), [&](const BoardPtr& b) { return InBoardConcrete(*b, p, reach); });
  };
  if (std::all_of(treated.begin(), treated.end(), inConcrete)) return false;

  // The board across the edge that holds the bar's end.
  const _3dVector n = Unit(barBoard->GetNormal());
  BoardPtr into;
  for (const BoardPtr& b : boards)
    if (b != edgeBoard && std::fabs(std::fabs(n.DotProduct(Unit(b->GetNormal()))) - 1.0) > 1e-6 &&
        InBoardConcrete(*b, pEnd, reach)) {
      into = b;
      break;
    }
  std::vector<_3dPoint> shape;
  if (into && AnchoredShape(options, *barBoard, face, into, pIn, pEnd,
                            GetFaceBarLengthFromSetting(options, barBoard, face, isX), {_3dVector(0, 0, 0)}, shape) &&
      shape.size() >= 2 && std::all_of(shape.begin() + 1, shape.end(), inConcrete)) {
    out.assign(shape.begin() + 1, shape.end());
    return true;
  }
  out = {pEnd - Unit(pEnd - pIn) * GetConcreteCover(options, edgeBoard, face)};
  return true;
}
