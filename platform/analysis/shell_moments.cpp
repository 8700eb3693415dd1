// The shell model's moment recovery and results: how every board node's
// moment is recovered from its elements' Gauss point values (averaged inside
// a board, patch recovery along its outline and openings), the bands along
// joined edges, a loading's nodal moments, and the edge and span extremes
// of each board.
#include "platform/analysis/shell_internal.h"

#include "platform/analysis/parallel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace analysis {

namespace {

// The moment about the direction at angle a (cosine c, sine s) from the
// board's x axis: PlateMoments::Rotated(a).mx and .my without the sine and
// cosine worked out again for every node.
double RotatedMx(const PlateMoments& m, double c, double s) {
  return m.mx * c * c + m.my * s * s + 2.0 * m.mxy * s * c;
}
double RotatedMy(const PlateMoments& m, double c, double s) {
  return m.mx * s * s + m.my * c * c - 2.0 * m.mxy * s * c;
}

// Span extremes of a board: the nodes not on a joined edge.  In the band
// along each joined edge (kSpanBandFraction of the board's width across
// it where the edge is, as the per-board method leaves it out along fixed edges) the moments
// of the edge's own sense (the hogging of a support) belong to the edge,
// not to the span, and are left out; the moments of the other sense there
// are span moments and count (a long wall's horizontal span moment peaks
// about one height from its fixed sides, inside the band).  A board whose
// span lies wholly in the bands keeps every node not on a joined edge.
// `out.edges` holds the edge extremes already.
// The bands of a board's joined edges and the nodes in each (once per model).
void FindSpanBands(BoardMesh& m) {
  m.bands.clear();
  for (std::size_t k = 0; k < m.edgeNodes.size(); ++k) {
    const std::vector<int>& edge = m.edgeNodes[k];
    if (edge.size() < 2 || !m.edgeJoined[k]) continue;
    // The edge's ends: its two nodes farthest apart.
    BoardMesh::SpanBand band;
    band.edge = static_cast<int>(k);
    double longest = -1.0;
    for (int i : edge)
      for (int j : edge) {
        const double d = std::hypot(m.local[i].x - m.local[j].x, m.local[i].y - m.local[j].y);
        if (d > longest) {
          longest = d;
          band.a = {m.local[i].x, m.local[i].y};
          band.b = {m.local[j].x, m.local[j].y};
        }
      }
    m.bands.push_back(band);
  }
  m.nodeBands.assign(m.local.size(), {});
  for (std::size_t t = 0; t < m.local.size(); ++t)
    for (std::size_t k = 0; k < m.bands.size(); ++k) {
      const BoardMesh::SpanBand& band = m.bands[k];
      if (InSpanBand(m.local[t].x, m.local[t].y, band.a, band.b, m.outline))
        m.nodeBands[t].push_back(static_cast<int>(k));
    }
  m.reinCos = std::cos(m.reinAngle);
  m.reinSin = std::sin(m.reinAngle);
  m.edgeCos.resize(m.edgeAngle.size());
  m.edgeSin.resize(m.edgeAngle.size());
  for (std::size_t k = 0; k < m.edgeAngle.size(); ++k) {
    m.edgeCos[k] = std::cos(m.edgeAngle[k]);
    m.edgeSin[k] = std::sin(m.edgeAngle[k]);
  }
}

// `bars` holds the moments the X and Y bars carry at every board node (two
// per node, in the order of BoardMesh::nodes).
void CollectSpanMoments(const BoardMesh& m, const double* bars, BoardMoments& out) {
  // Sign of each band's edge governing moment (0: the edge carries none).
  std::vector<double> sense(m.bands.size(), 0.0);
  for (std::size_t k = 0; k < m.bands.size(); ++k) {
    const std::size_t edge = static_cast<std::size_t>(m.bands[k].edge);
    if (edge < out.edges.size()) {
      const MomentRange& e = out.edges[edge];
      const double governing = std::fabs(e.min) > std::fabs(e.max) ? e.min : e.max;
      sense[k] = governing > 0 ? 1.0 : (governing < 0 ? -1.0 : 0.0);
    }
  }
  const auto collect = [&](bool useBands) {
    bool any = false;
    for (std::size_t t = 0; t < m.local.size(); ++t) {
      if (m.joined[t]) continue;
      const double rx = bars[2 * t];
      const double ry = bars[2 * t + 1];
      bool takeX = true, takeY = true;
      if (useBands)
        for (int k : m.nodeBands[t]) {
          if (sense[k] == 0.0 || rx * sense[k] >= 0) takeX = false;
          if (sense[k] == 0.0 || ry * sense[k] >= 0) takeY = false;
        }
      if (takeX) out.spanX.Include(rx);
      if (takeY) out.spanY.Include(ry);
      any = any || takeX || takeY;
    }
    return any;
  };
  if (!collect(true)) collect(false);
}

// The value at the origin of a least-squares fit of the terms `basis`
// (monomials u^i v^j as {i, j}) to samples at `at` (coordinates relative to
// the node, divided by `scale`): the weights of the samples, or nothing
// where the samples cannot fix the fit (too few, or too narrow a patch to
// show the slope or curvature the terms ask for).
std::vector<double> FitWeights(const std::vector<Eigen::Vector2d>& at, double scale,
                               const std::vector<std::array<int, 2>>& basis) {
  const Eigen::Index terms = static_cast<Eigen::Index>(basis.size());
  if (static_cast<Eigen::Index>(at.size()) < terms) return {};
  Eigen::MatrixXd a(at.size(), terms);
  for (std::size_t k = 0; k < at.size(); ++k) {
    const double u = at[k](0) / scale, v = at[k](1) / scale;
    for (Eigen::Index j = 0; j < terms; ++j)
      a(static_cast<Eigen::Index>(k), j) = std::pow(u, basis[j][0]) * std::pow(v, basis[j][1]);
  }
  const Eigen::MatrixXd ata = a.transpose() * a;
  Eigen::LDLT<Eigen::MatrixXd> fit(ata);
  if (fit.info() != Eigen::Success || !(fit.vectorD().minCoeff() > 1e-8 * ata(0, 0))) return {};
  const Eigen::VectorXd c = a * fit.solve(Eigen::VectorXd::Unit(terms, 0));
  return std::vector<double>(c.data(), c.data() + c.size());
}

// Moments at board node t.  Inside the board (four elements of the board
// around the node) the Gauss point values are extrapolated to the node and
// averaged over the elements.  On the board's outline and on opening edges
// the bilinear field of an element cannot show how the moment changes
// across the edge row (the curvature across a row of elements is constant),
// so the element means (the mean of an element's Gauss values stands at
// its centre, where the element's moment is most accurate) of three rows of
// elements are extrapolated to the node:
// - at a `supported` node (on an edge joined to another board or held by
//   a support) inside a straight edge, from the two columns of elements on
//   either side of the node (quadratic across the edge, linear along it):
//   a wider patch along the edge would flatten a support moment that peaks
//   over a short stretch of the edge (a partly filled wall's sides, the
//   edge just under a free corner), and the support moment converges with
//   h² like the span moments;
// - elsewhere (free edges and opening edges, whose moment along the edge
//   rises steeply into an opening's corners, corners, a board too narrow
//   for three rows) a quadratic in x and y (a plane where the patch is too
//   narrow) is fitted by least squares to the element means of the three
//   rows of elements around the node.
//
// The recovery is linear in the Gauss point values and its weights depend
// on the mesh only, so they are found once per model (RecoveryTerms) and
// every load case only sums them up.
std::vector<RecoveryTerm> RecoveryTerms(const BoardMesh& m, const std::vector<Element>& elements, int t,
                                        const std::vector<GaussPoints>& points, bool supported) {
  const std::vector<int>& ring = m.nodeElements[t];
  const double px = m.local[t].x, py = m.local[t].y;
  std::vector<RecoveryTerm> average;
  const double share = 1.0 / static_cast<double>(std::max<std::size_t>(1, ring.size()));
  const double r = 1.0 / kGauss;  // a corner in units of the Gauss point distance
  for (int id : ring) {
    const GaussPoints& gm = points[id];
    // The node is the corner whose Gauss point lies nearest to it.
    int corner = 0;
    double best = 0;
    for (int c = 0; c < 4; ++c) {
      const double d = std::hypot(gm.x[c] - px, gm.y[c] - py);
      if (c == 0 || d < best) {
        best = d;
        corner = c;
      }
    }
    RecoveryTerm term{id, {}};
    for (int g = 0; g < 4; ++g)
      term.w[g] = share * 0.25 * (1 + kCornerXi[g] * kCornerXi[corner] * r) * (1 + kCornerEta[g] * kCornerEta[corner] * r);
    average.push_back(term);
  }
  if (ring.size() >= 4) return average;

  // Three rows of elements around the node.
  std::vector<int> patch(ring);
  for (int grow = 0; grow < 2; ++grow) {
    const std::vector<int> inner(patch);
    for (int id : inner)
      for (int c = 0; c < 4; ++c)
        for (int other : m.nodeElements[m.index.at(elements[id].node[c])]) patch.push_back(other);
    std::sort(patch.begin(), patch.end());
    patch.erase(std::unique(patch.begin(), patch.end()), patch.end());
  }
  // The element centres, relative to the node.
  const auto centre = [&](int id) {
    const GaussPoints& gm = points[id];
    Eigen::Vector2d at(0, 0);
    for (int g = 0; g < 4; ++g) at += 0.25 * Eigen::Vector2d(gm.x[g] - px, gm.y[g] - py);
    return at;
  };
  double scale = 0;
  std::vector<Eigen::Vector2d> centres;
  for (int id : patch) {
    centres.push_back(centre(id));
    scale = std::max(scale, centres.back().cwiseAbs().maxCoeff());
  }
  if (!(scale > 0)) return average;
  const auto terms = [](const std::vector<int>& ids, const std::vector<double>& w) {
    std::vector<RecoveryTerm> out;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      const double v = 0.25 * w[k];
      out.push_back({ids[k], {v, v, v, v}});
    }
    return out;
  };

  if (supported && ring.size() == 2) {
    // A node inside a straight edge: its two elements lie side by side
    // along the edge (axis `along`), on one side of it across.
    const Eigen::Vector2d r0 = centre(ring[0]), r1 = centre(ring[1]);
    int along = -1;
    for (int d = 0; d < 2; ++d)
      if (r0(d) * r1(d) < 0 && std::fabs(r0(1 - d) - r1(1 - d)) < 1e-6 * scale) along = d;
    if (along >= 0) {
      const int across = 1 - along;
      const double lo = std::min(r0(along), r1(along)), hi = std::max(r0(along), r1(along));
      const double tol = 0.1 * (hi - lo);
      std::vector<int> columns;
      std::vector<Eigen::Vector2d> at;
      for (std::size_t k = 0; k < patch.size(); ++k)
        if (centres[k](along) > lo - tol && centres[k](along) < hi + tol && centres[k](across) * r0(across) > 0) {
          columns.push_back(patch[k]);
          at.emplace_back(centres[k](along), centres[k](across));
        }
      // 1, u, v, v², u·v, u·v² with u along the edge and v across it.
      const std::vector<double> w = FitWeights(at, scale, {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}});
      if (!w.empty()) return terms(columns, w);
    }
  }
  // A quadratic where the patch supports one, else a plane.
  for (const std::vector<std::array<int, 2>>& basis :
       {std::vector<std::array<int, 2>>{{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}},
        std::vector<std::array<int, 2>>{{0, 0}, {1, 0}, {0, 1}}}) {
    if (centres.size() < basis.size() + 2) continue;
    const std::vector<double> w = FitWeights(centres, scale, basis);
    if (!w.empty()) return terms(patch, w);
  }
  return average;
}

}  // namespace

void ShellTankModel::Impl::SetUpRecovery(Impl* impl, const std::vector<char>& supported) {
  std::vector<GaussPoints> points(impl->elements.size());
  for (std::size_t id = 0; id < impl->elements.size(); ++id) points[id] = ElementGaussPoints(impl->elements[id]);
  ParallelFor(impl->boards.size(), [&](std::size_t b) {
    BoardMesh& m = impl->boards[b];
    m.recovery.resize(m.nodes.size());
    for (std::size_t t = 0; t < m.nodes.size(); ++t)
      m.recovery[t] = RecoveryTerms(m, impl->elements, static_cast<int>(t), points,
                                    m.joined[t] != 0 || supported[m.nodes[t]] != 0);
    FindSpanBands(m);
    // Only the recovery looks nodes and their elements up.
    FreeStorage(m.index);
    FreeStorage(m.nodeElements);
  });
  // The moment maps, one per board and element shape (corners relative
  // to the first, to a millionth of a millimetre).
  std::vector<std::map<std::array<long long, 6>, int>> shapes(impl->boards.size());
  impl->elementMap.resize(impl->elements.size());
  for (std::size_t id = 0; id < impl->elements.size(); ++id) {
    const Element& e = impl->elements[id];
    std::array<long long, 6> key;
    for (int c = 1; c < 4; ++c) {
      key[2 * (c - 1)] = std::llround((e.x[c] - e.x[0]) * 1e6);
      key[2 * (c - 1) + 1] = std::llround((e.y[c] - e.y[0]) * 1e6);
    }
    const auto [at, added] = shapes[e.board].try_emplace(key, static_cast<int>(impl->momentMaps.size()));
    if (added) {
      const BoardMesh& m = impl->boards[e.board];
      impl->momentMaps.push_back(ElementMomentMap(e, m.mat, m.rot));
    }
    impl->elementMap[id] = at->second;
  }
}

void ShellTankModel::Impl::Displacements(const Eigen::Ref<const Eigen::VectorXd>& x, Eigen::VectorXd& u) const {
  const int nn = static_cast<int>(nodePos.size());
  u.resize(6 * nn);
  for (int i = 0; i < 6 * nn; ++i) u(i) = eq[i] >= 0 ? x(eq[i]) : 0.0;
}

void ShellTankModel::Impl::NodalMoments(std::size_t b, const Eigen::VectorXd& u, FillScratch& scratch,
                                        double* out) const {
  const BoardMesh& m = boards[b];
  // Element moments at the Gauss points (the board's elements are
  // numbered one after the other), then the nodes' sums.
  std::vector<Eigen::Matrix<double, 12, 1>>& gauss = scratch.gauss;
  gauss.resize(m.elements.size());
  const int first = m.elements.front();
  for (int id : m.elements) {
    const Element& e = elements[id];
    Eigen::Matrix<double, 12, 1> rotations;
    for (int c = 0; c < 4; ++c) rotations.segment<3>(3 * c) = u.segment<3>(6 * e.node[c] + 3);
    gauss[id - first].noalias() = momentMaps[elementMap[id]] * rotations;
  }
  for (std::size_t t = 0; t < m.nodes.size(); ++t) {
    double sx = 0.0, sy = 0.0, sxy = 0.0;
    for (const RecoveryTerm& term : m.recovery[t]) {
      const double* g = gauss[term.element - first].data();
      for (int k = 0; k < 4; ++k) {
        sx += term.w[k] * g[3 * k];
        sy += term.w[k] * g[3 * k + 1];
        sxy += term.w[k] * g[3 * k + 2];
      }
    }
    out[3 * t] = sx * 1e-3;  // kN·m/m
    out[3 * t + 1] = sy * 1e-3;
    out[3 * t + 2] = sxy * 1e-3;
  }
}

std::size_t ShellTankModel::Impl::ProjectedSize(std::size_t b) const {
  const BoardMesh& m = boards[b];
  std::size_t size = 2 * m.nodes.size();
  for (const std::vector<int>& edge : m.edgeNodes) size += edge.size();
  return size;
}

void ShellTankModel::Impl::Project(std::size_t b, const double* nodal, double* out) const {
  const BoardMesh& m = boards[b];
  for (std::size_t t = 0; t < m.nodes.size(); ++t) {
    const PlateMoments pm{nodal[3 * t], nodal[3 * t + 1], nodal[3 * t + 2]};
    *out++ = RotatedMx(pm, m.reinCos, m.reinSin);
    *out++ = RotatedMy(pm, m.reinCos, m.reinSin);
  }
  for (std::size_t k = 0; k < m.edgeNodes.size(); ++k)
    for (int t : m.edgeNodes[k])
      *out++ = RotatedMx({nodal[3 * t], nodal[3 * t + 1], nodal[3 * t + 2]}, m.edgeCos[k], m.edgeSin[k]);
}

void ShellTankModel::Impl::Extremes(std::size_t b, const double* projected, BoardMoments& bmo) const {
  const BoardMesh& m = boards[b];
  bmo.spanX = MomentRange{};
  bmo.spanY = MomentRange{};
  bmo.edges.assign(m.edgeNodes.size(), MomentRange{});
  const double* edge = projected + 2 * m.nodes.size();
  for (std::size_t k = 0; k < m.edgeNodes.size(); ++k)
    for (std::size_t j = 0; j < m.edgeNodes[k].size(); ++j) bmo.edges[k].Include(*edge++);
  CollectSpanMoments(m, projected, bmo);
}

void ShellTankModel::Impl::Fill(const Eigen::Ref<const Eigen::VectorXd>& x, ShellResult& result,
                                FillScratch& scratch) const {
  Eigen::VectorXd& u = scratch.u;
  Displacements(x, u);
  result.m_moments.resize(boards.size());
  result.m_nodes.resize(boards.size());
  std::vector<double>& nodal = scratch.nodal;
  for (std::size_t b = 0; b < boards.size(); ++b) {
    const BoardMesh& m = boards[b];
    nodal.resize(3 * m.nodes.size());
    NodalMoments(b, u, scratch, nodal.data());
    std::vector<ShellBoardNode>& nodes = result.m_nodes[b];
    nodes.resize(m.nodes.size());
    for (std::size_t t = 0; t < m.nodes.size(); ++t) {
      ShellBoardNode& node = nodes[t];
      node.local = m.local[t];
      const Eigen::Vector3d d = u.segment<3>(6 * m.nodes[t]);
      node.displacement = _3dVector(d(0), d(1), d(2));
      node.m.mx = nodal[3 * t];
      node.m.my = nodal[3 * t + 1];
      node.m.mxy = nodal[3 * t + 2];
      node.joined = m.joined[t] != 0;
    }
    scratch.projected.resize(ProjectedSize(b));
    Project(b, nodal.data(), scratch.projected.data());
    Extremes(b, scratch.projected.data(), result.m_moments[b]);
  }
}

// ---------------------------------------------------------------------------

const std::vector<ShellBoardNode>& ShellResult::BoardNodes(int board) const {
  static const std::vector<ShellBoardNode> kNone;
  if (board < 0 || board >= static_cast<int>(m_nodes.size())) return kNone;
  return m_nodes[static_cast<std::size_t>(board)];
}

const ShellBoardNode* ShellResult::NearestNode(int board, double x, double y) const {
  const auto& nodes = BoardNodes(board);
  const ShellBoardNode* best = nullptr;
  double bestD = 0;
  for (const ShellBoardNode& n : nodes) {
    const double d = std::hypot(n.local.x - x, n.local.y - y);
    if (best == nullptr || d < bestD) {
      best = &n;
      bestD = d;
    }
  }
  return best;
}

}  // namespace analysis
