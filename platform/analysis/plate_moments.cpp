// Moment recovery of a solved board: the bending moments sampled at the
// elements' Gauss points, a biquadratic fitted to them around every node
// (superconvergent patch recovery), the nodal and element-centre values,
// and the value of a node's fitted polynomial at a point.
#include "platform/analysis/plate_internal.h"

#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace analysis {

using namespace plate_detail;

double PlateResult::FitValue(int node, int component, double x, double y) const {
  const PlateMesh& m = *m_mesh;
  const auto [i, j] = m.grid[node];
  const double s = m.patchScale[node];
  double t[kFitTerms];
  FitTerms((x - m.xs[i]) / s, (y - m.ys[j]) / s, t);
  const double* c = &m_fit[(static_cast<size_t>(node) * 2 + component) * kFitTerms];
  double v = 0.0;
  for (int k = 0; k < kFitTerms; ++k) v += c[k] * t[k];
  return v;
}

// Moment recovery.  Mx and My: at every node a biquadratic polynomial is
// fitted by least squares to the element values at the 2 × 2 Gauss points
// of a block of four elements around it (superconvergent patch recovery;
// where several blocks are equally near, the mean of their fits);
// the node takes its value, and a point inside an element blends the
// polynomials of the element's four corners bilinearly.  Plain averaging of
// the elements' corner values would leave an error of about q·h²/12 (h the
// element size) at every node; the fit removes it.  Mxy: averaged from the
// element corners, where the twist is already superconvergent.  A node
// without a block of four kept elements nearby (narrow strips between
// openings) falls back to averaging for all three.
void PlateResult::Recover() {
  const PlateMesh& m = *m_mesh;
  const std::vector<double>& u = m_u;
  PlateResult& res = *this;
  const int nodes = m.Nodes();
  std::vector<int> count(nodes, 0);
  res.m_nodes.assign(nodes, PlateNodeResult{});
  res.m_fit.assign(static_cast<size_t>(nodes) * 2 * kFitTerms, 0.0);
  res.m_centres.clear();
  res.m_centres.reserve(static_cast<size_t>(m.nx) * m.ny);
  // Samples per cell: mx and my at the 4 sampling points, kN·m/m.
  std::vector<Eigen::Matrix<double, 4, 2>> samples(static_cast<size_t>(m.nx) * m.ny);
  const double D = m.D, nu = m.nu;
  auto moments = [D, nu](const Eigen::Vector3d& c) {
    return PlateMoments{-D * (c[0] + nu * c[1]), -D * (c[1] + nu * c[0]), -D * (1.0 - nu) * c[2]};
  };
  for (int j = 0; j < m.ny; ++j) {
    for (int i = 0; i < m.nx; ++i) {
      const int table = m.cellTable[static_cast<size_t>(j) * m.nx + i];
      if (table < 0) continue;
      const PlateMesh::CellTable& t = m.tables[table];
      const std::array<int, 16> dofs = m.CellDofs(i, j);
      Vec16 ue;
      for (int k = 0; k < 16; ++k) ue[k] = u[dofs[k]];
      const std::array<int, 4> cn = m.CellNodes(i, j);
      for (int k = 0; k < 4; ++k) {
        const PlateMoments mm = moments(t.corner[k] * ue);
        PlateNodeResult& nr = res.m_nodes[cn[k]];
        nr.m.mx += mm.mx;
        nr.m.my += mm.my;
        nr.m.mxy += mm.mxy;
        ++count[cn[k]];
      }
      Eigen::Matrix<double, 4, 2>& smp = samples[static_cast<size_t>(j) * m.nx + i];
      for (int k = 0; k < 4; ++k) {
        const PlateMoments mm = moments(t.sample[k] * ue);
        smp(k, 0) = mm.mx;
        smp(k, 1) = mm.my;
      }
      PlateNodeResult c;
      c.x = 0.5 * (m.xs[i] + m.xs[i + 1]);
      c.y = 0.5 * (m.ys[j] + m.ys[j + 1]);
      c.w = t.nCentre.dot(ue) / kMmToM;
      c.m.mxy = moments(t.centre * ue).mxy;
      res.m_centres.push_back(c);
    }
  }
  Eigen::Matrix<double, 16, 2> B;
  for (int id = 0; id < nodes; ++id) {
    PlateNodeResult& nr = res.m_nodes[id];
    const auto [i, j] = m.grid[id];
    nr.x = m.xs[i];
    nr.y = m.ys[j];
    nr.w = u[kDof * id] / kMmToM;
    nr.onSupport = m.onSupport[id] != 0;
    const double c = count[id] > 0 ? 1.0 / count[id] : 0.0;
    nr.m.mx *= c;
    nr.m.my *= c;
    nr.m.mxy *= c;
    double* fx = &res.m_fit[static_cast<size_t>(id) * 2 * kFitTerms];
    double* fy = fx + kFitTerms;
    const std::vector<std::pair<int, int>>& blocks = m.patches[id];
    if (blocks.empty()) {
      fx[0] = nr.m.mx;
      fy[0] = nr.m.my;
      continue;
    }
    Eigen::Matrix<double, kFitTerms, 2> coef = Eigen::Matrix<double, kFitTerms, 2>::Zero();
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      const auto [si, sj] = blocks[k];
      int row = 0;
      for (int cj = sj; cj < sj + 2; ++cj)
        for (int ci = si; ci < si + 2; ++ci, row += 4)
          B.middleRows<4>(row) = samples[static_cast<size_t>(cj) * m.nx + ci];
      coef.noalias() += m.fitOps[m.fitStart[id] + k] * B;
    }
    for (int k = 0; k < kFitTerms; ++k) {
      fx[k] = coef(k, 0);
      fy[k] = coef(k, 1);
    }
    nr.m.mx = coef(0, 0);
    nr.m.my = coef(0, 1);
  }
  // Element centres from the blended polynomials of their corners.
  size_t cell = 0;
  for (int j = 0; j < m.ny; ++j)
    for (int i = 0; i < m.nx; ++i) {
      if (!m.CellOn(i, j)) continue;
      PlateNodeResult& c = res.m_centres[cell++];
      const std::array<int, 4> cn = m.CellNodes(i, j);
      c.m.mx = c.m.my = 0.0;
      for (int k = 0; k < 4; ++k) {
        c.m.mx += 0.25 * res.FitValue(cn[k], 0, c.x, c.y);
        c.m.my += 0.25 * res.FitValue(cn[k], 1, c.x, c.y);
      }
    }
}

}  // namespace analysis
