/*
 * Names the sides of a board's faces from the tank's cells. CellFacedBy takes a wall face that is
 * not marked outer and places a probe point past the middle of the wall's base, along that face's
 * plan normal. It returns the 1-based index of the first cell whose region holds the probe, or 0
 * if none does. A wall with a cell on both faces is a partition wall. FaceSideWords and
 * IsFirstFaceUpper build on these two tests to label each face and to choose which face comes
 * first.
 */
#include "model/FaceSides.h"

#include "platform/Kernel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The plan direction the face looks to (its outward normal, not unit).
_3dVector FaceNormal(const Board& board, bool upper) {
  const _3dVector n = board.GetNormal();
  return upper ? n : _3dVector(-n.x, -n.y, -n.z);
}

bool IsOuter(const Board& board, bool upper) { return upper ? board.IsUpperFaceOuter() : board.IsLowerFaceOuter(); }

}  // namespace

int CellFacedBy(const Tank& tank, const Board& board, bool upper) {
  // Only walls (kind 0) are probed, and only on faces not marked outer.
  if (board.GetKind() != 0 || IsOuter(board, upper)) return 0;
  const _3dVector n = FaceNormal(board, upper);
  const double length = std::hypot(n.x, n.y);
  // A face whose normal has no plan component has no plan direction to probe along.
  if (length < 1e-9) return 0;
  // A point just off the face, at the middle of the wall's base.
  std::vector<_2dPoint> outline;
  board.GetLocalOutline(outline);
  if (outline.empty()) return 0;
  double xmin = outline[0].x, xmax = xmin, ymin = outline[0].y;
  for (const _2dPoint& p : outline) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
  }
  const _3dPoint mid = board.LocalToWorld(_2dPoint(0.5 * (xmin + xmax), ymin));
  // The probe sits half the thickness plus 100 past the base point, so 250 for a 300 thick wall.
  const double off = board.GetThickness() / 2 + 100.0;
  const _2dPoint probe(mid.x + n.x / length * off, mid.y + n.y / length * off);
  const std::vector<TankCellPtr> cells = tank.GetCells();
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i] && cells[i]->GetRegion().size() >= 3 &&
        g_VekGeometryComm.PointInPolygon2d(cells[i]->GetRegion(), probe) > 0)
      return static_cast<int>(i) + 1;
  return 0;
}

bool IsPartitionWall(const Tank& tank, const Board& board) {
  return board.GetKind() == 0 && CellFacedBy(tank, board, true) > 0 && CellFacedBy(tank, board, false) > 0;
}

std::string FaceSideWords(const Tank& tank, const Board& board, bool upper) {
  if (board.GetKind() != 0) return upper ? "上侧" : "下侧";
  if (!IsPartitionWall(tank, board)) return IsOuter(board, upper) ? "外侧" : "内侧";
  const _3dVector n = FaceNormal(board, upper);
  // The larger plan component picks the word, and a tie goes to the x axis.
  const char* way = std::fabs(n.x) >= std::fabs(n.y) ? (n.x < 0 ? "左侧" : "右侧") : (n.y < 0 ? "前侧" : "后侧");
  return std::string(way) + "(池" + std::to_string(CellFacedBy(tank, board, upper)) + "侧)";
}

bool IsFirstFaceUpper(const Tank& tank, const Board& board) {
  if (board.GetKind() != 0) return true;
  // The face toward the lower-numbered cell comes first, and the upper face wins when the numbers
  // are equal.
  if (IsPartitionWall(tank, board)) return CellFacedBy(tank, board, true) <= CellFacedBy(tank, board, false);
  // The upper face comes first unless only the lower face is outer.
  return board.IsUpperFaceOuter() || !board.IsLowerFaceOuter();
}
