// Structural model: the board predicates, the face-side rule at a joint and
// the cutting of a board along a line.
#include "platform/structure/internal.h"

// Boost.Geometry's clipping code trips GCC's may-be-uninitialised analysis in
// its own headers; the warning says nothing about this layer's code.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>

#include <cmath>
#include <stdexcept>

using namespace structure;

// ---------------------------------------------------------------------------
// Face sides across a joint

bool AreFaceSidesAligned(const BoardPtr& a, int edgeIndex, const BoardPtr& b) {
  // Tests boards against lines and points within the 1 mm join tolerance, decides whether two
  // boards' face sides agree across a joint, and cuts a board into pieces along a line. Each test
  // works in the board's PlaneFrame: heights along the normal decide whether a point lies on the
  // plane or within the thickness, and IsInsideOrOn and CoverIntervals decide containment in the
  // local outline. SplitBoard clips the outline with Boost.Geometry against a large box on each
  // side of the line. It builds one board per resulting loop with the source's settings and hands
  // the openings, loads and items to the pieces. A null board or an edge index outside a's edges
  // gives false.
  if (!a || !b || edgeIndex < 0 || edgeIndex >= static_cast<int>(a->GetEdges().size())) return false;
  const _3dLine line = a->GetEdgeLine(edgeIndex);
  _3dVector t = line.GetDirection();
  if (!t.Normalize(1e-9)) return false;
  // The inward directions of both boards across the shared edge line; a zero vector means no side
  // can be decided.
  const _3dVector da = a->GetInwardDirection(line);
  const _3dVector db = b->GetInwardDirection(line);
  if (da.IsZero() || db.IsZero()) return false;
  // Turn a about the line so that it continues b through the joint.
  const double angle = da.GetSignedAngleTo(-db, t);
  const _3dVector na = a->GetNormal();
  const double c = std::cos(angle), s = std::sin(angle);
  // Rotates a's normal about the unit t by that angle (Rodrigues' formula). The sides agree when
  // the turned normal points to b's normal side. For two coplanar boards meeting edge to edge with
  // equal normals, da = −db, the angle is 0 and the dot product is positive.
  const _3dVector turned = na * c + t.CrossProduct(na) * s + t * (t.DotProduct(na) * (1.0 - c));
  return turned.DotProduct(b->GetNormal()) > 0.0;
}

// ---------------------------------------------------------------------------
// Line tests

bool LineOnBoardTest::operator()(const BoardPtr& board) const {
  if (!board) return false;
  const PlaneFrame frame = FrameOf(*board);
  // Only both ends' heights are tested, so a line on the plane but outside the outline still
  // passes.
  return frame.valid && std::fabs(frame.Height(m_line.GetStartPoint())) <= kJoinTolerance &&
         std::fabs(frame.Height(m_line.GetEndPoint())) <= kJoinTolerance;
}

bool LineWithinBoardTest::operator()(const BoardPtr& board) const {
  if (!board) return false;
  const PlaneFrame frame = FrameOf(*board);
  if (!frame.valid) return false;
  std::vector<_2dPoint> outline;
  board->GetLocalOutline(outline);
  const _2dPoint p = frame.ToLocal(m_line.GetStartPoint());
  const _2dPoint q = frame.ToLocal(m_line.GetEndPoint());
  _2dVector dir = q - p;
  const double length = dir.GetLength();
  // A zero-length line reduces to a point test. Otherwise one cover interval must span the whole
  // line within tolerance: for length 1000, [0.5, 999.4] qualifies.
  if (!dir.Normalize(1e-9)) return IsInsideOrOn(outline, p, kJoinTolerance);
  for (const auto& iv : CoverIntervals(outline, p, dir, kJoinTolerance))
    if (iv.first <= kJoinTolerance && iv.second >= length - kJoinTolerance) return true;
  return false;
}

bool BoardSegmentTest::operator()(const BoardPtr& board) const {
  // The line must be both in the plane and inside the outline.
  return LineOnBoardTest(m_segment)(board) && LineWithinBoardTest(m_segment)(board);
}

bool PointOnBoardTest::operator()(const BoardPtr& board) const {
  if (!board) return false;
  const PlaneFrame frame = FrameOf(*board);
  if (!frame.valid) return false;
  const double h = frame.Height(m_point);
  // The allowed heights run from below the lower face to above the upper one, each widened by 1
  // mm. With both offsets at 100, h must lie in [−101, 101].
  if (h > board->GetUpperOffset() + kJoinTolerance || h < -board->GetLowerOffset() - kJoinTolerance) return false;
  std::vector<_2dPoint> outline;
  board->GetLocalOutline(outline);
  return IsInsideOrOn(outline, frame.ToLocal(m_point), kJoinTolerance);
}

// ---------------------------------------------------------------------------
// Cutting a board along a line

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint, false, true>;
using BgMultiPolygon = bg::model::multi_polygon<BgPolygon>;

BgPolygon ToPolygon(const std::vector<_2dPoint>& points) {
  BgPolygon poly;
  for (const _2dPoint& p : points) bg::append(poly.outer(), BgPoint(p.x, p.y));
  // correct makes the ring counter-clockwise and closed, as the polygon type declares, whatever
  // the outline's winding.
  bg::correct(poly);
  return poly;
}

// A point standing for an opening or a load when the board is cut.
bool RepresentativePoint(const Board& board, const VekObject& object, _2dPoint& point) {
  // A circle stands for itself by its centre. Any other object stands for the average of the
  // points gathered from it, and false means nothing was gathered, so the caller falls back to the
  // first piece.
  if (auto* circle = dynamic_cast<const CircleHole*>(&object)) {
    point = circle->GetCenter();
    return true;
  }
  std::vector<_2dPoint> pts;
  if (auto* rect = dynamic_cast<const RectangleHole*>(&object)) pts = rect->GetCorners();
  if (auto* notch = dynamic_cast<const Notch*>(&object))
    for (const _3dPoint& p : notch->GetOutline()) pts.push_back(board.WorldToLocal(p));
  _3dPoint w;
  if (auto* pl = dynamic_cast<const PointLoad*>(&object)) {
    pl->GetValue(w);
    pts.push_back(board.WorldToLocal(w));
  }
  if (auto* ll = dynamic_cast<const LineLoad*>(&object)) {
    ll->GetStartValue(w);
    pts.push_back(board.WorldToLocal(w));
    ll->GetEndValue(w);
    pts.push_back(board.WorldToLocal(w));
  }
  // Only an area load with distribution 1 contributes its outline. Other area loads contribute no
  // points here and are treated as covering the whole board.
  if (auto* al = dynamic_cast<const AreaLoad*>(&object); al && al->GetDistribution() == 1)
    for (const _3dPoint& p : al->GetRegion().GetVertices()) pts.push_back(board.WorldToLocal(p));
  if (pts.empty()) return false;
  // A plain average of the gathered points: corners (0,0), (10,0), (10,10) and (0,10) give (5,5).
  point = _2dPoint(0, 0);
  for (const _2dPoint& p : pts) {
    point.x += p.x / static_cast<double>(pts.size());
    point.y += p.y / static_cast<double>(pts.size());
  }
  return true;
}

}  // namespace

bool Structure::SplitBoard(const BoardPtr& board, const _3dLine& line, std::vector<BoardPtr>& pieces) const {
  // Every false return happens before any piece is added, so on false pieces is empty.
  pieces.clear();
  // The board needs at least three edges and the line must lie in its plane.
  if (!board || board->GetEdges().size() < 3 || !LineOnBoardTest(line)(board)) return false;
  const PlaneFrame frame = FrameOf(*board);
  const _2dPoint p = frame.ToLocal(line.GetStartPoint());
  _2dVector dir = frame.ToLocal(line.GetEndPoint()) - p;
  // The direction is taken in local coordinates, so a line whose projection is shorter than
  // g_LengthTolerance is refused.
  if (!dir.Normalize(g_LengthTolerance)) return false;

  std::vector<_2dPoint> outline;
  board->GetLocalOutline(outline);
  const BgPolygon poly = ToPolygon(outline);
  bg::model::box<BgPoint> box;
  bg::envelope(poly, box);
  // Ten times the outline box's diagonal plus p's distance from the local origin, plus one, so
  // each half box covers the whole outline. A 3000×4000 box with p at the origin gives 50010.
  const double reach = 10.0 * (bg::distance(box.min_corner(), box.max_corner()) + std::hypot(p.x, p.y) + 1.0);
  const _2dVector left(-dir.y, dir.x);

  std::vector<std::vector<_2dPoint>> loops;
  for (double side : {1.0, -1.0}) {
    const _2dVector off = left * (side * reach);
    // A rectangle along the line, reaching beyond both ends and out to one side; the two signs
    // give the halves on the left and the right.
    const std::vector<_2dPoint> half = {p - dir * reach, p + dir * reach, p + dir * reach + off, p - dir * reach + off};
    BgMultiPolygon parts;
    bg::intersection(poly, ToPolygon(half), parts);
    for (const BgPolygon& part : parts) {
      // Parts whose area is at most kMinJointLength are dropped as slivers.
      if (bg::area(part) <= kMinJointLength) continue;
      std::vector<_2dPoint> loop;
      for (const BgPoint& q : part.outer()) loop.emplace_back(q.x(), q.y());
      // Boost's closed rings repeat the first point, which is removed here so the loop's edges are
      // not doubled.
      if (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
      if (loop.size() >= 3) loops.push_back(loop);
    }
  }
  // Fewer than two loops means the line does not divide the outline.
  if (loops.size() < 2) return false;

  const std::vector<BoardEdge>& oldEdges = board->GetEdges();
  // pieces[i] is built from loops[i], and the owner lookup below relies on this shared index.
  for (const std::vector<_2dPoint>& loop : loops) {
    BoardPtr piece(new Board);
    piece->SetKind(board->GetKind());
    piece->SetOrigin(board->GetOrigin());
    piece->SetXAxis(board->GetXAxis());
    piece->SetYAxis(board->GetYAxis());
    piece->SetUpperOffset(board->GetUpperOffset());
    piece->SetLowerOffset(board->GetLowerOffset());
    piece->SetUpperFaceOuter(board->IsUpperFaceOuter());
    piece->SetLowerFaceOuter(board->IsLowerFaceOuter());
    piece->SetConcreteGrade(board->GetConcreteGrade());
    piece->SetWallStartCode(board->GetWallStartCode());
    piece->SetWallEndCode(board->GetWallEndCode());
    piece->SetReinAngle(board->GetReinAngle());
    piece->SetUpperXGrade(board->GetUpperXGrade());
    piece->SetUpperYGrade(board->GetUpperYGrade());
    piece->SetLowerXGrade(board->GetLowerXGrade());
    piece->SetLowerYGrade(board->GetLowerYGrade());
    std::vector<BoardEdge> edges;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      BoardEdge edge;
      edge.SetLine(_2dLine(loop[i], loop[(i + 1) % loop.size()]));
      for (const BoardEdge& old : oldEdges) {
        // A new edge takes the overhang and face grades of the first old edge that holds both its
        // ends within 1 mm. Edges along the cut that lie on no old edge keep BoardEdge's defaults.
        if (DistanceToSegment(edge.GetStartPoint(), old.GetStartPoint(), old.GetEndPoint()) <= kJoinTolerance &&
            DistanceToSegment(edge.GetEndPoint(), old.GetStartPoint(), old.GetEndPoint()) <= kJoinTolerance) {
          double length = 0.0;
          const bool on = old.GetOverhang(length);
          edge.SetOverhang(on, length);
          edge.GetFaceValues(true).grade = old.GetFaceValues(true).grade;
          edge.GetFaceValues(false).grade = old.GetFaceValues(false).grade;
          break;
        }
      }
      edges.push_back(edge);
    }
    piece->SetEdges(edges);
    pieces.push_back(piece);
  }

  // Openings, loads and items go to the piece holding them; a load on the
  // whole board goes to every piece.
  auto owner = [&](const VekObject& object) -> const BoardPtr& {
    _2dPoint point;
    // Loops are tried in order and the first that holds the point within kPointTolerance wins;
    // objects with no point, or a point outside every loop, go to the first piece.
    if (RepresentativePoint(*board, object, point)) {
      for (std::size_t i = 0; i < loops.size(); ++i)
        if (IsInsideOrOn(loops[i], point, kPointTolerance)) return pieces[i];
    }
    return pieces.front();
  };
  for (const HolePtr& hole : board->GetHoles())
    if (hole) owner(*hole)->AddHole(hole);
  for (const LoadPtr& load : board->GetLoads()) {
    if (!load) continue;
    // An area load whose distribution is not 1 counts as covering the whole board, and the same
    // LoadPtr is added to every piece.
    const bool whole = dynamic_cast<const AreaLoad*>(load.get()) && load->GetDistribution() != 1;
    if (whole) {
      for (const BoardPtr& piece : pieces) piece->AddLoad(load);
    } else {
      owner(*load)->AddLoad(load);
    }
  }
  // Items carry no position here, so all of them go to the first piece.
  for (const auto& item : board->GetItems()) pieces.front()->AddObject(item);
  return true;
}
