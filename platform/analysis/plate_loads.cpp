// Loads on one board: the area loads' constructors (uniform, or varying
// linearly along x or y), and the load vector of a load case -- area, line
// and point loads turned into forces on the nodal unknowns through the
// element's shape functions.
#include "platform/analysis/plate_internal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace analysis {

// ---------------------------------------------------------------------------
// Area loads

PlateAreaLoad PlateAreaLoad::Uniform(double q) {
  PlateAreaLoad l;
  l.q0 = q;
  return l;
}

PlateAreaLoad PlateAreaLoad::AlongY(double ya, double q1, double yb, double q2) {
  PlateAreaLoad l;
  if (yb != ya) {
    // The line q(y) = q0 + gy·y passes through (ya, q1) and (yb, q2): for ya = 1000, q1 = 2, yb =
    // 3000, q2 = 6 it gives gy = 4 / 2000 = 0.002 and q0 = 2 − 0.002·1000 = 0.
    l.gy = (q2 - q1) / (yb - ya);
    l.q0 = q1 - l.gy * ya;
  } else {
    // Equal ends leave a band of zero width with only the constant q1, which avoids dividing by
    // zero.
    l.q0 = q1;
  }
  // The bounds are sorted, so the ends may be given in either order; AddAreaLoad clips each cell
  // to them.
  l.y0 = std::min(ya, yb);
  l.y1 = std::max(ya, yb);
  return l;
}

PlateAreaLoad PlateAreaLoad::AlongX(double xa, double q1, double xb, double q2) {
  PlateAreaLoad l;
  if (xb != xa) {
    // The same as AlongY, with the gradient along x.
    l.gx = (q2 - q1) / (xb - xa);
    l.q0 = q1 - l.gx * xa;
  } else {
    l.q0 = q1;
  }
  l.x0 = std::min(xa, xb);
  l.x1 = std::max(xa, xb);
  return l;
}

// ---------------------------------------------------------------------------
// The load vector

namespace plate_detail {

// Adds ∫ q·N over the part of cell (i, j) inside the load's region.
void AddAreaLoad(const PlateMesh& m, int i, int j, const PlateAreaLoad& l, Eigen::VectorXd& f) {
  const double x0 = std::max(m.xs[i], l.x0), x1 = std::min(m.xs[i + 1], l.x1);
  const double y0 = std::max(m.ys[j], l.y0), y1 = std::min(m.ys[j + 1], l.y1);
  // The overlap of the cell with the load region must be wider than tol both ways; the negated
  // comparison also rejects NaN.
  if (!(x1 - x0 > m.tol) || !(y1 - y0 > m.tol)) return;
  const std::array<int, 16> dofs = m.CellDofs(i, j);
  const int table = m.cellTable[static_cast<size_t>(j) * m.nx + i];
  // The table shortcut holds only when the region covers the entire cell, since the tables
  // integrate over the full element.
  if (table >= 0 && x0 <= m.xs[i] && x1 >= m.xs[i + 1] && y0 <= m.ys[j] && y1 >= m.ys[j + 1]) {
    // The whole element is loaded: q = c0 + c1·u + c2·v + c3·u·v in the
    // element's own coordinates, integrated from the table.
    const double xi = m.xs[i], yj = m.ys[j];
    const PlateMesh::CellTable& t = m.tables[table];
    // With u = x − xi and v = y − yj, q0 + gx·x + gy·y + gxy·x·y regroups into a constant, a u
    // term, a v term and a uv term, which weight the table integrals of N, u·N, v·N and u·v·N.
    const Vec16 fe = (l.q0 + l.gx * xi + l.gy * yj + l.gxy * xi * yj) * t.load[0] + (l.gx + l.gxy * yj) * t.load[1] +
                     (l.gy + l.gxy * xi) * t.load[2] + l.gxy * t.load[3];
    for (int r = 0; r < 16; ++r) f[dofs[r]] += fe[r];
    return;
  }
  const double a = m.CellA(i), b = m.CellB(j);
  const double ax = m.xs[i + 1] - m.xs[i], by = m.ys[j + 1] - m.ys[j];
  Vec16 fe = Vec16::Zero();
  for (int p = 0; p < 4; ++p) {
    for (int q = 0; q < 4; ++q) {
      const double x = x0 + (x1 - x0) * kGaussX[p], y = y0 + (y1 - y0) * kGaussX[q];
      const double load = l.q0 + l.gx * x + l.gy * y + l.gxy * x * y;
      // A 4 × 4 Gauss rule over the clipped rectangle only; the kMmToM factors turn the area from
      // mm² into m².
      const double weight = kGaussW[p] * kGaussW[q] * (x1 - x0) * (y1 - y0) * kMmToM * kMmToM;
      // The shape functions still take coordinates relative to the whole cell, so a clipped point
      // maps into [0, 1] of the full element.
      const Basis bs((x - m.xs[i]) / ax, (y - m.ys[j]) / by, a, b);
      fe += (weight * load) * bs.n;
    }
  }
  for (int r = 0; r < 16; ++r) f[dofs[r]] += fe[r];
}

void AddPointForce(const PlateMesh& m, int i, int j, double tx, double ty, double p,
                   Eigen::VectorXd& f) {
  const Basis bs(tx, ty, m.CellA(i), m.CellB(j));
  const std::array<int, 16> dofs = m.CellDofs(i, j);
  for (int r = 0; r < 16; ++r) f[dofs[r]] += p * bs.n[r];
}

std::string AddLineLoad(const PlateMesh& m, const PlateLineLoad& l, Eigen::VectorXd& f) {
  const double dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  const double len = std::hypot(dx, dy) * kMmToM;
  if (!(len * 1e3 > m.tol)) return "a line load has no length";
  // The breakpoints are where the line crosses grid lines, so each segment lies in one cell and is
  // integrated with its own shape functions.
  std::vector<double> ts = {0.0, 1.0};
  if (std::abs(dx) > m.tol)
    for (double x : m.xs) {
      const double t = (x - l.x0) / dx;
      if (t > 0.0 && t < 1.0) ts.push_back(t);
    }
  if (std::abs(dy) > m.tol)
    for (double y : m.ys) {
      const double t = (y - l.y0) / dy;
      if (t > 0.0 && t < 1.0) ts.push_back(t);
    }
  std::sort(ts.begin(), ts.end());
  for (size_t k = 0; k + 1 < ts.size(); ++k) {
    const double ta = ts[k], tb = ts[k + 1];
    // A crossing exactly at a grid node yields the same t from x and from y; this zero-length
    // segment is skipped.
    if (tb - ta < 1e-12) continue;
    int ci, cj;
    double tx, ty;
    // The segment is located by its midpoint, because its ends lie on cell borders and could
    // resolve to a neighbouring cell.
    const double tm = 0.5 * (ta + tb);
    if (!m.Locate(l.x0 + tm * dx, l.y0 + tm * dy, ci, cj, tx, ty))
      return "a line load runs outside the board or through an opening";
    const double ax = m.xs[ci + 1] - m.xs[ci], by = m.ys[cj + 1] - m.ys[cj];
    for (int g = 0; g < 4; ++g) {
      const double t = ta + (tb - ta) * kGaussX[g];
      const double x = l.x0 + t * dx, y = l.y0 + t * dy;
      const double p = l.p0 + (l.p1 - l.p0) * t;
      // Clamping keeps rounding just past the cell border inside the element.
      const double lx = std::clamp((x - m.xs[ci]) / ax, 0.0, 1.0);
      const double ly = std::clamp((y - m.ys[cj]) / by, 0.0, 1.0);
      // Each Gauss point carries p·w·(tb − ta)·len, with len in metres, so p is a load per metre.
      AddPointForce(m, ci, cj, lx, ly, p * kGaussW[g] * (tb - ta) * len, f);
    }
  }
  // An empty string means the load was applied.
  return {};
}

}  // namespace plate_detail

}  // namespace analysis
