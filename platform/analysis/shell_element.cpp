// The four-node flat shell element in its board's frame: the MITC4 plate
// (assumed transverse shear, so thin boards do not lock) with a bilinear
// membrane and a drilling stiffness; its stiffness with the ground's
// springs, the bending moments at its Gauss points from its corners'
// rotations, and the natural coordinates of a point inside it.
#include "platform/analysis/shell_internal.h"

#include <cmath>

namespace analysis {

namespace {

using ElemRow = Eigen::Matrix<double, 1, 24>;

// In-plane springs under bottom slabs as a fraction of the vertical ones.
constexpr double kFrictionFraction = 0.01;

Eigen::Matrix3d PlaneMatrix(double factor, double nu) {
  Eigen::Matrix3d d;
  d << 1, nu, 0, nu, 1, 0, 0, 0, (1 - nu) / 2;
  return factor * d;
}

// Bending strain rows (κx, κy, κxy) at a point; βx = θy, βy = −θx.
Eigen::Matrix<double, 3, 24> BendingB(const double nx[4], const double ny[4]) {
  Eigen::Matrix<double, 3, 24> b = Eigen::Matrix<double, 3, 24>::Zero();
  for (int i = 0; i < 4; ++i) {
    b(0, 6 * i + 4) = nx[i];
    b(1, 6 * i + 3) = -ny[i];
    b(2, 6 * i + 4) = ny[i];
    b(2, 6 * i + 3) = -nx[i];
  }
  return b;
}

// Covariant transverse shear strain along ξ (dir 0) or η (dir 1) at a point.
ElemRow CovariantShear(const Element& e, double xi, double eta, int dir) {
  const Shape s(xi, eta);
  const Eigen::Matrix2d j = Jacobian(e, s);
  ElemRow row = ElemRow::Zero();
  for (int i = 0; i < 4; ++i) {
    row(6 * i + 2) = dir == 0 ? s.dxi[i] : s.deta[i];
    row(6 * i + 3) = -s.n[i] * j(dir, 1);
    row(6 * i + 4) = s.n[i] * j(dir, 0);
  }
  return row;
}

void Derivatives(const Shape& s, const Eigen::Matrix2d& jinv, double nx[4], double ny[4]) {
  for (int i = 0; i < 4; ++i) {
    nx[i] = jinv(0, 0) * s.dxi[i] + jinv(0, 1) * s.deta[i];
    ny[i] = jinv(1, 0) * s.dxi[i] + jinv(1, 1) * s.deta[i];
  }
}

}  // namespace

namespace shell_detail {

// Jacobian rows (x_ξ, y_ξ), (x_η, y_η) at a point.
Eigen::Matrix2d Jacobian(const Element& e, const Shape& s) {
  Eigen::Matrix2d j = Eigen::Matrix2d::Zero();
  for (int i = 0; i < 4; ++i) {
    j(0, 0) += s.dxi[i] * e.x[i];
    j(0, 1) += s.dxi[i] * e.y[i];
    j(1, 0) += s.deta[i] * e.x[i];
    j(1, 1) += s.deta[i] * e.y[i];
  }
  return j;
}

// Stiffness in the board frame, unknowns (u, v, w, θx, θy, θz) per corner;
// the springs (N/mm³) act along the normal and, weaker, in the plane.
ElemMat ElementStiffness(const Element& e, const Material& mat, double spring) {
  ElemMat k = ElemMat::Zero();
  const Eigen::Matrix3d dm = PlaneMatrix(mat.membrane, mat.nu);
  const Eigen::Matrix3d db = PlaneMatrix(mat.bending, mat.nu);
  // Tying rows of the assumed shear strains (MITC4).
  const ElemRow xiA = CovariantShear(e, 0, 1, 0), xiC = CovariantShear(e, 0, -1, 0);
  const ElemRow etaD = CovariantShear(e, 1, 0, 1), etaB = CovariantShear(e, -1, 0, 1);
  for (int g = 0; g < 4; ++g) {
    const double xi = kCornerXi[g] * kGauss, eta = kCornerEta[g] * kGauss;
    const Shape s(xi, eta);
    const Eigen::Matrix2d j = Jacobian(e, s);
    const double det = j.determinant();
    const Eigen::Matrix2d jinv = j.inverse();
    double nx[4], ny[4];
    Derivatives(s, jinv, nx, ny);

    Eigen::Matrix<double, 3, 24> bm = Eigen::Matrix<double, 3, 24>::Zero();
    ElemRow drill = ElemRow::Zero();
    for (int i = 0; i < 4; ++i) {
      bm(0, 6 * i) = nx[i];
      bm(1, 6 * i + 1) = ny[i];
      bm(2, 6 * i) = ny[i];
      bm(2, 6 * i + 1) = nx[i];
      drill(6 * i + 5) = s.n[i];
      drill(6 * i) = 0.5 * ny[i];
      drill(6 * i + 1) = -0.5 * nx[i];
    }
    k.noalias() += bm.transpose() * dm * bm * det;
    const auto bb = BendingB(nx, ny);
    k.noalias() += bb.transpose() * db * bb * det;
    k.noalias() += drill.transpose() * drill * (mat.drill * det);

    Eigen::Matrix<double, 2, 24> nat;
    nat.row(0) = 0.5 * (1 + eta) * xiA + 0.5 * (1 - eta) * xiC;
    nat.row(1) = 0.5 * (1 + xi) * etaD + 0.5 * (1 - xi) * etaB;
    const Eigen::Matrix<double, 2, 24> bs = jinv * nat;
    k.noalias() += bs.transpose() * bs * (mat.shear * det);

    if (spring > 0) {
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          const double m = s.n[a] * s.n[b] * det * spring;
          k(6 * a + 2, 6 * b + 2) += m;
          k(6 * a, 6 * b) += kFrictionFraction * m;
          k(6 * a + 1, 6 * b + 1) += kFrictionFraction * m;
        }
    }
  }
  return k;
}

GaussPoints ElementGaussPoints(const Element& e) {
  GaussPoints out;
  for (int g = 0; g < 4; ++g) {
    const Shape s(kCornerXi[g] * kGauss, kCornerEta[g] * kGauss);
    out.x[g] = out.y[g] = 0.0;
    for (int i = 0; i < 4; ++i) {
      out.x[g] += s.n[i] * e.x[i];
      out.y[g] += s.n[i] * e.y[i];
    }
  }
  return out;
}

MomentMap ElementMomentMap(const Element& e, const Material& mat, const Mat3& rot) {
  const Eigen::Matrix3d db = PlaneMatrix(mat.bending, mat.nu);
  MomentMap map;
  for (int g = 0; g < 4; ++g) {
    const Shape s(kCornerXi[g] * kGauss, kCornerEta[g] * kGauss);
    const Eigen::Matrix2d jinv = Jacobian(e, s).inverse();
    double nx[4], ny[4];
    Derivatives(s, jinv, nx, ny);
    const Eigen::Matrix<double, 3, 24> dbb = db * BendingB(nx, ny);
    for (int i = 0; i < 4; ++i) map.block<3, 3>(3 * g, 3 * i) = dbb.block<3, 3>(0, 6 * i + 3) * rot;
  }
  return map;
}

// Natural coordinates of a board-local point in the element (Newton; exact
// in one step for the parallelograms of the grid).
void NaturalCoordinates(const Element& e, double x, double y, double& xi, double& eta) {
  xi = 0.0;
  eta = 0.0;
  for (int it = 0; it < 8; ++it) {
    const Shape s(xi, eta);
    double px = 0, py = 0;
    for (int i = 0; i < 4; ++i) {
      px += s.n[i] * e.x[i];
      py += s.n[i] * e.y[i];
    }
    const Eigen::Matrix2d j = Jacobian(e, s);
    // [dx dy] = [dξ dη] · J
    const Eigen::Vector2d d = j.transpose().inverse() * Eigen::Vector2d(x - px, y - py);
    xi += d(0);
    eta += d(1);
    if (std::fabs(d(0)) + std::fabs(d(1)) < 1e-13) break;
  }
}

}  // namespace shell_detail

}  // namespace analysis
