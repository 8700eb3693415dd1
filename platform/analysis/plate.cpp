// Plate bending with Bogner–Fox–Schmit rectangles (see plate.h).
//
// The files of the solver: this one holds the model (the element stiffness,
// the check of the supports, assembly, factorisation and the solution of a
// load case); plate_mesh.cpp builds the grid, plate_loads.cpp the load
// vector, plate_moments.cpp recovers the moments and plate_results.cpp
// reads and combines the results; plate_internal.h holds what they share.
//
// Element: w(x, y) = Σ X_i(x)·Y_j(y)·d, the products of the cubic Hermite
// functions of the element's two sides, so w and its normal slope are
// continuous across element sides (a conforming Kirchhoff element).  The
// stiffness ∫ Bᵀ·D·B dA with B = [∂²/∂x², ∂²/∂y², 2∂²/∂x∂y] and the load
// integrals are evaluated with 4 × 4 Gauss points, exact for the bicubic
// products involved.  Internally lengths are metres and forces kN, so the
// unknowns are w (m), the two slopes and the twist (1/m).
//
// Solution: before anything is factorised, every part of the board is
// checked to be held by its supports (CheckSupports: exact, from the rigid
// motions the restraints leave free); a board that is not is reported
// Singular with the reason.  The stiffness of the unrestrained unknowns is
// then scaled to a unit diagonal and factorised by a sparse LDLᵀ (Eigen,
// AMD ordering); a breakdown of the factorisation or a residual that does
// not vanish is reported too, never returned as moments.
#include "platform/analysis/plate.h"
#include "platform/analysis/plate_internal.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace analysis {

using namespace plate_detail;

namespace {

// Smallest pivot of the unit-diagonal stiffness accepted from the
// factorisation.  Mechanisms are found beforehand from the supports (see
// CheckSupports), since their round-off pivots (1e-14 .. 1e-9) overlap the
// genuine small pivots of slender elements; this floor only guards against
// a factorisation that broke down numerically.
constexpr double kPivotFloor = 1e-14;

Mat16 ElementStiffness(double a, double b, double D, double nu) {
  Mat16 k = Mat16::Zero();
  Eigen::Matrix3d dm;
  dm << 1, nu, 0, nu, 1, 0, 0, 0, (1 - nu) / 2;
  dm *= D;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const Basis bs(kGaussX[i], kGaussX[j], a, b);
      Eigen::Matrix<double, 3, 16> B;
      B.row(0) = bs.nxx.transpose();
      B.row(1) = bs.nyy.transpose();
      B.row(2) = 2.0 * bs.nxy.transpose();
      k.noalias() += (kGaussW[i] * kGaussW[j] * a * b) * (B.transpose() * dm * B);
    }
  }
  return k;
}

// Whether the supports hold every part of the board.  A part is a set of
// kept elements joined through shared nodes (a shared node passes w and both
// slopes, so the parts move together).  Unloaded by restraints, a part can
// move only as a rigid plane w = a + b·x + c·y, the whole null space of its
// stiffness; the restraints of its nodes (w = 0, ∂w/∂x = 0, ∂w/∂y = 0) are
// linear conditions on (a, b, c), and the part is held exactly when they
// have rank 3.  Exact, unlike pivot sizes.  Empty when every part is held.
std::string CheckSupports(const PlateMesh& m) {
  // Union–find of nodes through the elements.
  std::vector<int> parent(m.Nodes());
  for (int k = 0; k < m.Nodes(); ++k) parent[k] = k;
  auto find = [&parent](int k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  };
  for (int j = 0; j < m.ny; ++j)
    for (int i = 0; i < m.nx; ++i) {
      if (!m.CellOn(i, j)) continue;
      const std::array<int, 4> cn = m.CellNodes(i, j);
      for (int k = 1; k < 4; ++k) parent[find(cn[k])] = find(cn[0]);
    }
  const double size = std::max(m.xs.back() - m.xs.front(), m.ys.back() - m.ys.front());
  std::map<int, Eigen::Matrix3d> normal;  // part root -> Σ rᵀr of its conditions
  std::map<int, int> nodesOfPart;
  std::map<int, PlatePoint> somePoint;
  for (int id = 0; id < m.Nodes(); ++id) {
    const int root = find(id);
    auto [it, fresh] = normal.try_emplace(root, Eigen::Matrix3d::Zero());
    if (fresh) somePoint[root] = {m.xs[m.grid[id].first], m.ys[m.grid[id].second]};
    ++nodesOfPart[root];
    const unsigned bits = m.restrained[id];
    const double X = (m.xs[m.grid[id].first] - m.xs.front()) / size;
    const double Y = (m.ys[m.grid[id].second] - m.ys.front()) / size;
    if (bits & kW) it->second += Eigen::Vector3d(1, X, Y) * Eigen::RowVector3d(1, X, Y);
    if (bits & kWx) it->second(1, 1) += 1.0;
    if (bits & kWy) it->second(2, 2) += 1.0;
  }
  for (const auto& [root, mat] : normal) {
    const Eigen::Vector3d ev = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(mat).eigenvalues();
    if (ev[2] > 0.0 && ev[0] > 1e-12 * ev[2]) continue;
    const PlatePoint& p = somePoint[root];
    std::string where;
    if (normal.size() > 1)
      where = "the part of the board at (" + std::to_string(static_cast<long>(std::lround(p.x))) +
              ", " + std::to_string(static_cast<long>(std::lround(p.y))) +
              ") mm, cut off by openings, ";
    else
      where = "the board ";
    if (!(ev[2] > 0.0)) return where + "has no supported edge and would move as a rigid body";
    return where +
           "can turn about the line of its supports (a single simply supported edge, or "
           "supports all in one line); it needs a fixed edge or supports that are not in "
           "one line";
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------
// Inputs

PlateInput PlateInput::Rectangle(double lx, double ly, const std::array<EdgeRestraint, 4>& r,
                                 double thickness, double elasticModulus, double poisson,
                                 int divisions) {
  PlateInput in;
  in.outline = {{0.0, 0.0}, {lx, 0.0}, {lx, ly}, {0.0, ly}};
  in.restraints.assign(r.begin(), r.end());
  in.thickness = thickness;
  in.elasticModulus = elasticModulus;
  in.poisson = poisson;
  in.divisions = divisions;
  return in;
}

// ---------------------------------------------------------------------------
// Model

struct PlateModel::Impl {
  // Element stiffnesses by element size, and per kept cell (row-major) the
  // one that belongs to it, for the support forces.
  std::map<std::pair<double, double>, Mat16> stiffness;
  std::vector<const Mat16*> cellStiffness;
  Eigen::VectorXd scale;  // 1/√K_ii of the free unknowns
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt;
  Eigen::SparseMatrix<double> kFree;  // scaled, for the residual check
};

PlateModel::~PlateModel() = default;

int PlateModel::Unknowns() const { return m_mesh ? m_mesh->unknowns : 0; }

PlateModel::PlateModel(const PlateInput& input) {
  auto mesh = std::make_shared<PlateMesh>();
  std::string why = BuildMesh(input, *mesh);
  if (!why.empty()) {
    m_status = SolveStatus::InvalidInput;
    m_reason = why;
    return;
  }
  why = CheckSupports(*mesh);
  if (!why.empty()) {
    m_status = SolveStatus::Singular;
    m_reason = why;
    return;
  }
  m_impl = std::make_unique<Impl>();
  const PlateMesh& m = *mesh;

  std::map<std::pair<double, double>, Mat16>& cache = m_impl->stiffness;
  m_impl->cellStiffness.assign(static_cast<size_t>(m.nx) * m.ny, nullptr);
  std::vector<Eigen::Triplet<double>> free;
  free.reserve(static_cast<size_t>(m.nx) * m.ny * 136);
  for (int j = 0; j < m.ny; ++j) {
    for (int i = 0; i < m.nx; ++i) {
      if (!m.CellOn(i, j)) continue;
      const double a = m.CellA(i), b = m.CellB(j);
      auto it = cache.find({a, b});
      if (it == cache.end())
        it = cache.emplace(std::make_pair(a, b), ElementStiffness(a, b, m.D, m.nu)).first;
      const Mat16& ke = it->second;
      m_impl->cellStiffness[static_cast<size_t>(j) * m.nx + i] = &ke;
      const std::array<int, 16> dofs = m.CellDofs(i, j);
      for (int r = 0; r < 16; ++r) {
        const int er = m.eq[dofs[r]];
        if (er < 0) continue;
        for (int c = 0; c < 16; ++c) {
          const int ec = m.eq[dofs[c]];
          if (ec >= 0 && er >= ec) free.emplace_back(er, ec, ke(r, c));
        }
      }
    }
  }

  if (m.unknowns == 0) {
    // Every unknown is held (e.g. one fixed element): nothing to factorise.
    m_mesh = mesh;
    m_status = SolveStatus::Ok;
    return;
  }
  Eigen::SparseMatrix<double> kf(m.unknowns, m.unknowns);
  kf.setFromTriplets(free.begin(), free.end());
  Eigen::VectorXd diag = kf.diagonal();
  m_impl->scale.resize(m.unknowns);
  for (int k = 0; k < m.unknowns; ++k)
    m_impl->scale[k] = diag[k] > 0 ? 1.0 / std::sqrt(diag[k]) : 1.0;
  kf = m_impl->scale.asDiagonal() * kf * m_impl->scale.asDiagonal();
  m_impl->kFree = kf;
  m_impl->ldlt.compute(kf);
  bool singular = m_impl->ldlt.info() != Eigen::Success;
  if (!singular) {
    const Eigen::VectorXd& d = m_impl->ldlt.vectorD();
    singular = !(d.minCoeff() > kPivotFloor) || !d.allFinite();
  }
  if (singular) {
    m_status = SolveStatus::Singular;
    m_reason = "the board's stiffness could not be factorised (numerically singular)";
    m_impl.reset();
    return;
  }
  m_mesh = mesh;
  m_status = SolveStatus::Ok;
}

PlateResult PlateModel::Solve(const PlateLoadCase& loads) const {
  PlateResult res;
  if (m_status != SolveStatus::Ok) {
    res.Fail(m_status, m_reason);
    return res;
  }
  const PlateMesh& m = *m_mesh;
  const int nAll = kDof * m.Nodes();
  Eigen::VectorXd f = Eigen::VectorXd::Zero(nAll);

  for (const PlateAreaLoad& l : loads.areas) {
    if (!Finite(l.q0) || !Finite(l.gx) || !Finite(l.gy) || !Finite(l.gxy) || std::isnan(l.x0) ||
        std::isnan(l.x1) || std::isnan(l.y0) || std::isnan(l.y1)) {
      res.Fail(SolveStatus::InvalidInput, "an area load is not a finite number");
      return res;
    }
    if (l.x0 > l.x1 || l.y0 > l.y1) {
      res.Fail(SolveStatus::InvalidInput, "an area load region needs x0 <= x1 and y0 <= y1");
      return res;
    }
    for (int j = 0; j < m.ny; ++j)
      for (int i = 0; i < m.nx; ++i)
        if (m.CellOn(i, j)) AddAreaLoad(m, i, j, l, f);
  }
  for (const PlatePointLoad& p : loads.points) {
    int ci, cj;
    double tx, ty;
    if (!Finite(p.x) || !Finite(p.y) || !Finite(p.p)) {
      res.Fail(SolveStatus::InvalidInput, "a point load is not a finite number");
      return res;
    }
    if (!m.Locate(p.x, p.y, ci, cj, tx, ty)) {
      res.Fail(SolveStatus::InvalidInput, "a point load lies outside the board or in an opening");
      return res;
    }
    AddPointForce(m, ci, cj, tx, ty, p.p, f);
  }
  for (const PlateLineLoad& l : loads.lines) {
    if (!Finite(l.x0) || !Finite(l.y0) || !Finite(l.x1) || !Finite(l.y1) || !Finite(l.p0) ||
        !Finite(l.p1)) {
      res.Fail(SolveStatus::InvalidInput, "a line load is not a finite number");
      return res;
    }
    std::string why = AddLineLoad(m, l, f);
    if (!why.empty()) {
      res.Fail(SolveStatus::InvalidInput, why);
      return res;
    }
  }

  // Solve for the free unknowns.
  Eigen::VectorXd u = Eigen::VectorXd::Zero(nAll);
  if (m.unknowns > 0) {
    Eigen::VectorXd rhs(m.unknowns);
    for (int d = 0; d < nAll; ++d)
      if (m.eq[d] >= 0) rhs[m.eq[d]] = f[d] * m_impl->scale[m.eq[d]];
    Eigen::VectorXd us = m_impl->ldlt.solve(rhs);
    const double rn = rhs.norm();
    const Eigen::VectorXd resid = m_impl->kFree.selfadjointView<Eigen::Lower>() * us - rhs;
    if (!us.allFinite() || (rn > 0.0 && resid.norm() > 1e-6 * rn)) {
      res.Fail(SolveStatus::Singular, "the board's stiffness is too ill-conditioned to solve");
      return res;
    }
    for (int d = 0; d < nAll; ++d)
      if (m.eq[d] >= 0) u[d] = us[m.eq[d]] * m_impl->scale[m.eq[d]];
  }

  res.m_status = SolveStatus::Ok;
  res.m_empty = false;
  res.m_reason.clear();
  res.m_mesh = m_mesh;
  res.m_unknowns = m.unknowns;
  res.m_u.assign(u.data(), u.data() + nAll);

  // Support forces: K·u - f at the restrained deflections, K·u summed over
  // the elements that touch a restrained node.
  Eigen::VectorXd r = -f;
  for (int j = 0; j < m.ny; ++j)
    for (int i = 0; i < m.nx; ++i) {
      const Mat16* ke = m_impl->cellStiffness[static_cast<size_t>(j) * m.nx + i];
      if (!ke) continue;
      const std::array<int, 4> cn = m.CellNodes(i, j);
      if (!(m.restrained[cn[0]] | m.restrained[cn[1]] | m.restrained[cn[2]] | m.restrained[cn[3]]))
        continue;
      const std::array<int, 16> dofs = m.CellDofs(i, j);
      Vec16 ue;
      for (int k = 0; k < 16; ++k) ue[k] = u[dofs[k]];
      const Vec16 fe = *ke * ue;
      for (int k = 0; k < 16; ++k) r[dofs[k]] += fe[k];
    }
  res.m_totalLoad = 0.0;
  for (int id = 0; id < m.Nodes(); ++id) res.m_totalLoad += f[kDof * id];
  res.m_edgeReaction.assign(m.edges.size(), 0.0);
  for (int id = 0; id < m.Nodes(); ++id) {
    if (!(m.restrained[id] & kW)) continue;
    const std::vector<int>& holders = m.holders[id];
    for (int e : holders) res.m_edgeReaction[e] += r[kDof * id] / static_cast<double>(holders.size());
  }

  res.Recover();
  return res;
}

PlateResult SolvePlate(const PlateInput& input, const PlateLoadCase& loads) {
  return PlateModel(input).Solve(loads);
}

}  // namespace analysis
