// Results of a solved board: the moments turned to another direction, a
// failed result, the deflection and moments at a point, the extremes over
// the board, the moment along an outline edge, the support forces, and the
// sum of load cases of one model.
#include "platform/analysis/plate_internal.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace analysis {

using namespace plate_detail;

// ---------------------------------------------------------------------------
// Results

PlateMoments PlateMoments::Rotated(double angle) const {
  // Turns the moments to axes rotated by angle in radians: at 90°, c = 0 and s = 1, so mx and my
  // swap and mxy changes sign.
  const double c = std::cos(angle), s = std::sin(angle);
  PlateMoments r;
  r.mx = mx * c * c + my * s * s + 2.0 * mxy * s * c;
  r.my = mx * s * s + my * c * c - 2.0 * mxy * s * c;
  r.mxy = (my - mx) * s * c + mxy * (c * c - s * s);
  return r;
}

void PlateResult::Fail(SolveStatus status, std::string reason) {
  *this = PlateResult();
  m_empty = false;
  m_status = status;
  m_reason = std::move(reason);
}

int PlateResult::GridCellsX() const { return m_mesh ? m_mesh->nx : 0; }
int PlateResult::GridCellsY() const { return m_mesh ? m_mesh->ny : 0; }

bool PlateResult::DeflectionAt(double x, double y, double& w) const {
  w = 0.0;
  // Gives false, with w left at 0, for a failed or meshless result, or for a point that Locate
  // finds in no cell.
  if (!Ok() || !m_mesh) return false;
  const PlateMesh& m = *m_mesh;
  int ci, cj;
  double tx, ty;
  if (!m.Locate(x, y, ci, cj, tx, ty)) return false;
  const Basis bs(tx, ty, m.CellA(ci), m.CellB(cj));
  const std::array<int, 16> dofs = m.CellDofs(ci, cj);
  double v = 0.0;
  // The cell's 16 basis functions weigh the 16 entries of m_u that CellDofs numbers for that cell.
  for (int k = 0; k < 16; ++k) v += bs.n[k] * m_u[dofs[k]];
  w = v / kMmToM;
  return true;
}

bool PlateResult::MomentsAt(double x, double y, PlateMoments& out) const {
  out = PlateMoments{};
  if (!Ok() || !m_mesh) return false;
  const PlateMesh& m = *m_mesh;
  int ci, cj;
  double tx, ty;
  if (!m.Locate(x, y, ci, cj, tx, ty)) return false;
  const std::array<int, 4> nodes = m.CellNodes(ci, cj);
  // These are bilinear weights of the cell's four corner nodes and they sum to 1. For example, tx
  // = 0.25 and ty = 0.5 give 0.375, 0.125, 0.125 and 0.375.
  const double wgt[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), tx * ty, (1 - tx) * ty};
  for (int k = 0; k < 4; ++k) {
    // A corner with zero weight adds nothing, so its fit is not evaluated. At a node itself, only
    // that node contributes.
    if (wgt[k] == 0.0) continue;
    out.mx += wgt[k] * FitValue(nodes[k], 0, x, y);
    out.my += wgt[k] * FitValue(nodes[k], 1, x, y);
    // mx and my come from each node's fit evaluated at (x, y), while mxy is the node's stored
    // value.
    out.mxy += wgt[k] * m_nodes[nodes[k]].m.mxy;
  }
  return true;
}

PlateExtremes PlateResult::Extremes(bool includeSupports) const {
  PlateExtremes e;
  // The first node taken seeds all four extremes. If every node is skipped as a support, e keeps
  // its default values.
  bool first = true;
  for (const PlateNodeResult& n : m_nodes) {
    if (n.onSupport && !includeSupports) continue;
    const PlatePoint at{n.x, n.y};
    if (first || n.m.mx > e.maxMx) {
      e.maxMx = n.m.mx;
      e.maxMxAt = at;
    }
    if (first || n.m.mx < e.minMx) {
      e.minMx = n.m.mx;
      e.minMxAt = at;
    }
    if (first || n.m.my > e.maxMy) {
      e.maxMy = n.m.my;
      e.maxMyAt = at;
    }
    if (first || n.m.my < e.minMy) {
      e.minMy = n.m.my;
      e.minMyAt = at;
    }
    first = false;
  }
  return e;
}

bool PlateResult::EdgeMoment(int edge, PlateEdgeMoment& out) const {
  out = PlateEdgeMoment{};
  if (!Ok() || !m_mesh || edge < 0 || edge >= static_cast<int>(m_mesh->edges.size())) return false;
  const PlateMesh::Edge& e = m_mesh->edges[edge];
  if (e.nodes.empty()) return false;
  // An edge running along x reports my and its position is x; any other edge reports mx and its
  // position is y.
  auto value = [&](int id) { return e.alongX ? m_nodes[id].m.my : m_nodes[id].m.mx; };
  auto pos = [&](int id) { return e.alongX ? m_nodes[id].x : m_nodes[id].y; };
  bool first = true;
  auto include = [&](double v, const PlatePoint& at) {
    if (first || v > out.max) {
      out.max = v;
      out.maxAt = at;
    }
    if (first || v < out.min) {
      out.min = v;
      out.minAt = at;
    }
    first = false;
  };
  for (std::size_t k = 0; k < e.nodes.size(); ++k) {
    const int id = e.nodes[k];
    include(value(id), PlatePoint{m_nodes[id].x, m_nodes[id].y});
    // Between neighbouring nodes: the recovered field at the quarter
    // points, so that a peak between two nodes is not missed.
    if (k + 1 == e.nodes.size()) continue;
    const int next = e.nodes[k + 1];
    const auto [gi, gj] = m_mesh->grid[id];
    const auto [ni, nj] = m_mesh->grid[next];
    // Only grid neighbours one step apart are sampled between. Consecutive edge nodes that are
    // farther apart on the grid get no quarter points.
    if (std::abs(gi - ni) + std::abs(gj - nj) != 1) continue;
    for (double t : {0.25, 0.5, 0.75}) {
      const PlatePoint at{m_nodes[id].x + t * (m_nodes[next].x - m_nodes[id].x),
                          m_nodes[id].y + t * (m_nodes[next].y - m_nodes[id].y)};
      PlateMoments mm;
      // A quarter point that lies in no cell is left out rather than counted as zero.
      if (MomentsAt(at.x, at.y, mm)) include(e.alongX ? mm.my : mm.mx, at);
    }
  }
  // The governing moment is the extreme of larger magnitude. With min −12 and max 8 it is −12; on
  // a tie, max is chosen.
  out.governing = std::abs(out.min) > std::abs(out.max) ? out.min : out.max;
  // Midpoint: linear between the nodes on either side of it; where the
  // midpoint is cut away by an opening, the nearest node.
  const double mid = e.alongX ? 0.5 * (e.a.x + e.b.x) : 0.5 * (e.a.y + e.b.y);
  // The nearest node to the midpoint is kept, and on equal distance the earlier node in the edge's
  // order wins.
  int best = e.nodes.front();
  for (int id : e.nodes)
    if (std::abs(pos(id) - mid) < std::abs(pos(best) - mid)) best = id;
  out.mid = value(best);
  const int gi = e.alongX ? m_mesh->grid[best].first : m_mesh->grid[best].second;
  const double pb = pos(best);
  // Interpolation happens only when the nearest node is more than the mesh tolerance away from the
  // midpoint.
  if (std::abs(pb - mid) > m_mesh->tol) {
    // The neighbour on the other side of the midpoint, along the same edge.
    for (int id : e.nodes) {
      const int g = e.alongX ? m_mesh->grid[id].first : m_mesh->grid[id].second;
      if (std::abs(g - gi) != 1) continue;
      const double p = pos(id);
      // The product is negative only for a node on the other side of the midpoint. With pb = 400,
      // p = 600 and mid = 500, t = 0.5, which gives the mean of the two values.
      if ((p - mid) * (pb - mid) < 0.0) {
        const double t = (mid - pb) / (p - pb);
        out.mid = value(best) + t * (value(id) - value(best));
        break;
      }
    }
  }
  return true;
}

double PlateResult::TotalReaction() const {
  double s = 0.0;
  for (double r : m_edgeReaction) s += r;
  return s;
}

double PlateResult::EdgeReaction(int edge) const {
  // An edge index out of range reads as zero reaction instead of failing.
  if (edge < 0 || edge >= static_cast<int>(m_edgeReaction.size())) return 0.0;
  return m_edgeReaction[edge];
}

void PlateResult::Accumulate(const PlateResult& other, double factor) {
  // Adopting a mesh with zeroed values lets the summing below work unchanged. A first call with
  // factor 1.5 therefore leaves 1.5 times the other result.
  if (m_empty && other.Ok()) {
    // An empty result takes over the other's mesh with zero values.
    *this = other;
    for (double& v : m_u) v = 0.0;
    for (auto* list : {&m_nodes, &m_centres})
      for (PlateNodeResult& n : *list) {
        n.w = 0.0;
        n.m = PlateMoments{};
      }
    for (double& v : m_edgeReaction) v = 0.0;
    for (double& v : m_fit) v = 0.0;
    m_totalLoad = 0.0;
  }
  // A failed summand fails the whole sum, and every later call then returns at the Ok check.
  if (!other.Ok()) {
    Fail(other.m_status, other.m_reason);
    return;
  }
  if (!Ok()) return;
  // Results are combined only when they point to the very same mesh object; equal but separate
  // meshes are rejected.
  if (m_mesh != other.m_mesh)
    throw std::invalid_argument("plate results of different models cannot be combined");
  for (size_t k = 0; k < m_u.size(); ++k) m_u[k] += factor * other.m_u[k];
  auto add = [factor](std::vector<PlateNodeResult>& to, const std::vector<PlateNodeResult>& from) {
    for (size_t k = 0; k < to.size(); ++k) {
      to[k].w += factor * from[k].w;
      to[k].m.mx += factor * from[k].m.mx;
      to[k].m.my += factor * from[k].m.my;
      to[k].m.mxy += factor * from[k].m.mxy;
    }
  };
  add(m_nodes, other.m_nodes);
  add(m_centres, other.m_centres);
  for (size_t k = 0; k < m_fit.size(); ++k) m_fit[k] += factor * other.m_fit[k];
  for (size_t k = 0; k < m_edgeReaction.size(); ++k)
    m_edgeReaction[k] += factor * other.m_edgeReaction[k];
  m_totalLoad += factor * other.m_totalLoad;
}

}  // namespace analysis
