// Internal to the plate solver's files (plate.cpp, plate_mesh.cpp,
// plate_loads.cpp, plate_moments.cpp, plate_results.cpp); include it from
// nowhere else.  It holds what they share: the units and unknowns of a node,
// the Gauss points, the element's Hermite shape functions, the fitting terms
// of moment recovery, and the grid (PlateMesh) a model and its results share.
#pragma once

#include "platform/analysis/plate.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace analysis {

namespace plate_detail {

inline constexpr double kMmToM = 1e-3;
inline constexpr int kDof = 4;       // w, w,x, w,y, w,xy per node
inline constexpr int kFitTerms = 9;  // biquadratic in x and y
// Restraint bits of a node's unknowns.
inline constexpr unsigned kW = 1, kWx = 2, kWy = 4, kWxy = 8;

inline const double kGaussX[4] = {0.5 - 0.5 * 0.8611363115940526, 0.5 - 0.5 * 0.3399810435848563,
                                  0.5 + 0.5 * 0.3399810435848563, 0.5 + 0.5 * 0.8611363115940526};
inline const double kGaussW[4] = {0.5 * 0.3478548451374538, 0.5 * 0.6521451548625461,
                                  0.5 * 0.6521451548625461, 0.5 * 0.3478548451374538};

// Cubic Hermite functions of one element side, at t ∈ [0, 1] of a side of
// length len (m): value and slope at the start (0, 1), at the end (2, 3).
struct Hermite {
  double f[4], d1[4], d2[4];
  Hermite(double t, double len) {
    const double t2 = t * t, t3 = t2 * t;
    f[0] = 1 - 3 * t2 + 2 * t3;
    f[1] = len * (t - 2 * t2 + t3);
    f[2] = 3 * t2 - 2 * t3;
    f[3] = len * (-t2 + t3);
    d1[0] = (-6 * t + 6 * t2) / len;
    d1[1] = 1 - 4 * t + 3 * t2;
    d1[2] = (6 * t - 6 * t2) / len;
    d1[3] = -2 * t + 3 * t2;
    d2[0] = (-6 + 12 * t) / (len * len);
    d2[1] = (-4 + 6 * t) / len;
    d2[2] = (6 - 12 * t) / (len * len);
    d2[3] = (-2 + 6 * t) / len;
  }
};

using Vec16 = Eigen::Matrix<double, 16, 1>;
using Mat16 = Eigen::Matrix<double, 16, 16>;

// Element shape functions and their derivatives at local (tx, ty) of an
// a × b element (m).  Corner k: 0 (0,0), 1 (a,0), 2 (a,b), 3 (0,b); unknown
// 4k + c with c = 0 w, 1 w,x, 2 w,y, 3 w,xy.
struct Basis {
  Vec16 n, nxx, nyy, nxy;
  Basis(double tx, double ty, double a, double b) {
    const Hermite hx(tx, a), hy(ty, b);
    for (int k = 0; k < 4; ++k) {
      const bool ex = (k == 1 || k == 2), ey = (k >= 2);
      const int vx = ex ? 2 : 0, sx = ex ? 3 : 1, vy = ey ? 2 : 0, sy = ey ? 3 : 1;
      for (int c = 0; c < 4; ++c) {
        const int ix = (c == 0 || c == 2) ? vx : sx;
        const int iy = (c == 0 || c == 1) ? vy : sy;
        const int d = 4 * k + c;
        n[d] = hx.f[ix] * hy.f[iy];
        nxx[d] = hx.d2[ix] * hy.f[iy];
        nyy[d] = hx.f[ix] * hy.d2[iy];
        nxy[d] = hx.d1[ix] * hy.d1[iy];
      }
    }
  }
};

inline void FitTerms(double X, double Y, double t[kFitTerms]) {
  t[0] = 1.0;
  t[1] = X;
  t[2] = Y;
  t[3] = X * X;
  t[4] = X * Y;
  t[5] = Y * Y;
  t[6] = X * X * Y;
  t[7] = X * Y * Y;
  t[8] = X * X * Y * Y;
}

}  // namespace plate_detail

// ---------------------------------------------------------------------------
// The grid

struct PlateMesh {
  struct Edge {
    PlatePoint a, b;
    EdgeRestraint restraint = EdgeRestraint::Free;
    bool alongX = true;
    std::vector<int> nodes;  // kept nodes on the edge, from a towards b
  };

  std::vector<double> xs, ys;  // grid lines, mm
  int nx = 0, ny = 0;
  std::vector<char> cellOn;               // nx·ny
  std::vector<int> nodeOf;                // (nx+1)(ny+1) grid node -> node id, -1
  std::vector<std::pair<int, int>> grid;  // node id -> (i, j)
  std::vector<unsigned> restrained;       // node id -> restraint bits
  std::vector<char> onSupport;            // node id -> on a supported outline edge
  std::vector<Edge> edges;
  // Moment recovery: per node the first cells (i, j) of the 2 × 2 blocks of
  // kept cells whose sampling points the node's polynomials are fitted to
  // (none when the node has no such block nearby), and the length (mm) that
  // scales the polynomial's coordinates.
  std::vector<std::vector<std::pair<int, int>>> patches;
  std::vector<double> patchScale;
  // Per element size, computed once: the curvature rows (w,xx, w,yy, w,xy)
  // at the element's corners, at its 2 × 2 sampling points and at its
  // centre, the shape functions at the centre, and the load integrals
  // ∫N, ∫u·N, ∫v·N, ∫u·v·N dA (u, v in mm from the element's corner).
  struct CellTable {
    Eigen::Matrix<double, 3, 16> corner[4], sample[4], centre;
    plate_detail::Vec16 nCentre, load[4];
  };
  std::vector<CellTable> tables;
  std::vector<int> cellTable;  // per cell (row-major), -1 for removed cells
  // Moment recovery operators: per node and recovery block, the least-
  // squares map from the block's 16 samples to the coefficients of the
  // node's polynomial, divided by the number of blocks; node id's operators
  // are fitOps[fitStart[id] .. fitStart[id + 1]).
  std::vector<Eigen::Matrix<double, plate_detail::kFitTerms, 16>> fitOps;
  std::vector<int> fitStart;
  // Per node: the supported outline edges it lies on (its support force is
  // shared among them).
  std::vector<std::vector<int>> holders;
  std::vector<int> eq;  // unknown (4·node + c) -> equation, -1 when restrained
  int unknowns = 0;
  double D = 0.0, nu = 0.0;  // kN·m, -
  double tol = 1e-6;         // mm, for matching coordinates

  int Nodes() const { return static_cast<int>(grid.size()); }
  bool CellOn(int i, int j) const { return cellOn[static_cast<size_t>(j) * nx + i] != 0; }
  int NodeAt(int i, int j) const { return nodeOf[static_cast<size_t>(j) * (nx + 1) + i]; }
  std::array<int, 4> CellNodes(int i, int j) const {
    return {NodeAt(i, j), NodeAt(i + 1, j), NodeAt(i + 1, j + 1), NodeAt(i, j + 1)};
  }
  double CellA(int i) const { return (xs[i + 1] - xs[i]) * plate_detail::kMmToM; }
  double CellB(int j) const { return (ys[j + 1] - ys[j]) * plate_detail::kMmToM; }

  // Index of the grid line nearest to v.
  static int Nearest(const std::vector<double>& lines, double v) {
    auto it = std::lower_bound(lines.begin(), lines.end(), v);
    if (it == lines.end()) return static_cast<int>(lines.size()) - 1;
    int k = static_cast<int>(it - lines.begin());
    if (k > 0 && v - lines[k - 1] < lines[k] - v) --k;
    return k;
  }

  // A kept cell containing (x, y) (mm), with the local coordinates in it.
  // Points on a cell side may belong to either neighbour; a kept one is
  // chosen.
  bool Locate(double x, double y, int& ci, int& cj, double& tx, double& ty) const {
    auto candidates = [this](const std::vector<double>& lines, double v, int n, int out[2]) {
      int count = 0;
      if (v < lines.front() - tol || v > lines.back() + tol) return 0;
      auto it = std::upper_bound(lines.begin(), lines.end(), v);
      int k = static_cast<int>(it - lines.begin()) - 1;
      k = std::clamp(k, 0, n - 1);
      out[count++] = k;
      if (k > 0 && v - lines[k] <= tol)
        out[count++] = k - 1;
      else if (k + 1 < n && lines[k + 1] - v <= tol)
        out[count++] = k + 1;
      return count;
    };
    int cx[2], cy[2];
    const int nxc = candidates(xs, x, nx, cx), nyc = candidates(ys, y, ny, cy);
    for (int a = 0; a < nxc; ++a) {
      for (int b = 0; b < nyc; ++b) {
        if (!CellOn(cx[a], cy[b])) continue;
        ci = cx[a];
        cj = cy[b];
        tx = std::clamp((x - xs[ci]) / (xs[ci + 1] - xs[ci]), 0.0, 1.0);
        ty = std::clamp((y - ys[cj]) / (ys[cj + 1] - ys[cj]), 0.0, 1.0);
        return true;
      }
    }
    return false;
  }

  // Global unknown indices of a cell's 16 element unknowns.
  std::array<int, 16> CellDofs(int i, int j) const {
    std::array<int, 16> d{};
    const std::array<int, 4> nodes = CellNodes(i, j);
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < plate_detail::kDof; ++c)
        d[4 * k + c] = plate_detail::kDof * nodes[k] + c;
    return d;
  }
};

namespace plate_detail {

// The grid of a board (plate_mesh.cpp): empty when the input is sound, else
// the reason it is not.
std::string BuildMesh(const PlateInput& in, PlateMesh& m);

// The load vector (plate_loads.cpp): forces on all nodal unknowns.
void AddAreaLoad(const PlateMesh& m, int i, int j, const PlateAreaLoad& l, Eigen::VectorXd& f);
void AddPointForce(const PlateMesh& m, int i, int j, double tx, double ty, double p,
                   Eigen::VectorXd& f);
std::string AddLineLoad(const PlateMesh& m, const PlateLineLoad& l, Eigen::VectorXd& f);

}  // namespace plate_detail

}  // namespace analysis
