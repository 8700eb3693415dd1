// The shell model's assembly: the stiffness of the free unknowns from the
// element matrices turned to world axes, and a loading's load vector from
// its boards' area, line and point loads and the self weight, worked out
// board by board as nodal forces.
#include "platform/analysis/shell_internal.h"

#include "platform/analysis/parallel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace analysis {

namespace {

struct Pt {
  double x, y;
};

// Clips a convex polygon to the half-plane sign·(coord − limit) <= 0 of x
// (axis 0) or y (axis 1).
std::vector<Pt> ClipHalfPlane(const std::vector<Pt>& poly, int axis, double limit, double sign) {
  std::vector<Pt> out;
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Pt& a = poly[i];
    const Pt& b = poly[(i + 1) % n];
    const double fa = sign * ((axis == 0 ? a.x : a.y) - limit);
    const double fb = sign * ((axis == 0 ? b.x : b.y) - limit);
    if (fa <= 0) out.push_back(a);
    if ((fa < 0 && fb > 0) || (fa > 0 && fb < 0)) {
      const double t = fa / (fa - fb);
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
  }
  return out;
}

// Degree-5 seven-point rule on a triangle (barycentric a, b and weight).
constexpr double kTriRule[7][3] = {
    {1.0 / 3, 1.0 / 3, 0.225},
    {0.0597158717, 0.4701420641, 0.1323941527},
    {0.4701420641, 0.0597158717, 0.1323941527},
    {0.4701420641, 0.4701420641, 0.1323941527},
    {0.7974269853, 0.1012865073, 0.1259391805},
    {0.1012865073, 0.7974269853, 0.1259391805},
    {0.1012865073, 0.1012865073, 0.1259391805},
};

constexpr double kLine3[3][2] = {{-0.7745966692414834, 5.0 / 9}, {0.0, 8.0 / 9}, {0.7745966692414834, 5.0 / 9}};

}  // namespace

void ShellTankModel::Impl::Stiffness(Impl* impl, const ShellOptions& options, Eigen::SparseMatrix<double>& k) {
  const int nn = static_cast<int>(impl->nodePos.size());
  const int count = impl->unknowns;
  // The pattern of the upper triangle first, from the nodes that share an
  // element (the unknowns are numbered node by node, so a node's
  // neighbours in ascending order give each column's rows in order), then
  // the element matrices added in place: no list of triplets, whose size
  // would be a multiple of the matrix's.
  // Each node's neighbours (the nodes it shares an element with, itself
  // among them), ascending, one list after the other.
  std::vector<int> nearStart(static_cast<std::size_t>(nn) + 1, 0), near;
  {
    std::vector<int> onNode(static_cast<std::size_t>(nn) + 1, 0);  // the elements on each node
    for (const Element& e : impl->elements)
      for (int a = 0; a < 4; ++a) ++onNode[static_cast<std::size_t>(e.node[a]) + 1];
    for (int q = 0; q < nn; ++q) onNode[q + 1] += onNode[q];
    std::vector<int> elementsOn(static_cast<std::size_t>(onNode[nn]));
    std::vector<int> at(onNode.begin(), onNode.end() - 1);
    for (std::size_t id = 0; id < impl->elements.size(); ++id)
      for (int a = 0; a < 4; ++a) elementsOn[at[impl->elements[id].node[a]]++] = static_cast<int>(id);
    near.reserve(static_cast<std::size_t>(onNode[nn]) * 3);
    std::vector<int> list;
    for (int q = 0; q < nn; ++q) {
      list.clear();
      for (int i = onNode[q]; i < onNode[q + 1]; ++i)
        for (int c = 0; c < 4; ++c) list.push_back(impl->elements[elementsOn[i]].node[c]);
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
      near.insert(near.end(), list.begin(), list.end());
      nearStart[q + 1] = static_cast<int>(near.size());
    }
  }
  // The rows of every column: counted, then written into the matrix's own
  // arrays (no second copy of the pattern).
  k.resize(count, count);
  {
    const auto forEachRow = [&](auto&& visit) {
      for (int q = 0; q < nn; ++q)
        for (int dq = 0; dq < 6; ++dq) {
          const int col = impl->eq[6 * q + dq];
          if (col < 0) continue;
          for (int i = nearStart[q]; i < nearStart[q + 1]; ++i)
            for (int dp = 0; dp < 6; ++dp) {
              const int row = impl->eq[6 * near[i] + dp];
              if (row >= 0 && row <= col) visit(col, row);
            }
        }
    };
    std::vector<int> outer(static_cast<std::size_t>(count) + 1, 0);
    forEachRow([&outer](int col, int) { ++outer[static_cast<std::size_t>(col) + 1]; });
    for (int c = 0; c < count; ++c) outer[c + 1] += outer[c];
    k.resizeNonZeros(static_cast<Eigen::Index>(outer[count]));
    // The matrix's largest arrays, written here for the first time.
    AdviseHugePages(k.innerIndexPtr(), sizeof(int) * static_cast<std::size_t>(outer[count]));
    AdviseHugePages(k.valuePtr(), sizeof(double) * static_cast<std::size_t>(outer[count]));
    std::copy(outer.begin(), outer.end(), k.outerIndexPtr());
    int* inner = k.innerIndexPtr();
    forEachRow([&inner](int, int row) { *inner++ = row; });
    std::fill(k.valuePtr(), k.valuePtr() + outer[count], 0.0);
    FreeStorage(near);
    FreeStorage(nearStart);
  }
  int* const colStart = k.outerIndexPtr();
  const int* const rows = k.innerIndexPtr();
  double* const values = k.valuePtr();
  const double spring = options.subgradeModulus * 1e-6;
  // The element matrices in world axes are worked out on the worker
  // threads, a chunk of elements at a time, and added to the stiffness in
  // element order: every entry is summed as one thread would sum it.
  constexpr std::size_t kChunk = 1024, kPiece = 64;
  std::vector<ElemMat> chunk;
  for (std::size_t start = 0; start < impl->elements.size(); start += kChunk) {
    const std::size_t size = std::min(kChunk, impl->elements.size() - start);
    chunk.resize(size);
    ParallelFor((size + kPiece - 1) / kPiece, [&](std::size_t piece) {
      for (std::size_t i = piece * kPiece; i < std::min(size, (piece + 1) * kPiece); ++i) {
        const Element& e = impl->elements[start + i];
        const BoardMesh& m = impl->boards[e.board];
        const ElemMat kl = ElementStiffness(e, m.mat, m.kind == 1 ? spring : 0.0);
        // To world axes, block by block (the rotation is block-diagonal).
        ElemMat& kg = chunk[i];
        for (int bi = 0; bi < 8; ++bi)
          for (int bj = 0; bj < 8; ++bj)
            kg.block<3, 3>(3 * bi, 3 * bj).noalias() = m.rot.transpose() * kl.block<3, 3>(3 * bi, 3 * bj) * m.rot;
      }
    });
    for (std::size_t i = 0; i < size; ++i) {
      const Element& e = impl->elements[start + i];
      const ElemMat& kg = chunk[i];
      // The element's free unknowns in ascending order: a column's rows
      // are sorted, so each column's entries are found in one pass.
      std::array<std::pair<int, int>, 24> free;
      int freeCount = 0;
      for (int a = 0; a < 24; ++a) {
        const int ra = impl->eq[6 * e.node[a / 6] + a % 6];
        if (ra >= 0) free[static_cast<std::size_t>(freeCount++)] = {ra, a};
      }
      std::sort(free.begin(), free.begin() + freeCount);
      for (int ci = 0; ci < freeCount; ++ci) {
        const auto [rc, c] = free[static_cast<std::size_t>(ci)];
        const int* at = std::lower_bound(rows + colStart[rc], rows + colStart[rc + 1], free[0].first);
        // Upper triangle: the rows up to the column's own.
        for (int ai = 0; ai <= ci; ++ai) {
          const auto [ra, a] = free[static_cast<std::size_t>(ai)];
          while (*at < ra) ++at;
          values[at - rows] += kg(a, c);
        }
      }
    }
  }
  FreeStorage(chunk);
}

bool ShellTankModel::Impl::BoardLoad(std::size_t b, const PlateLoadCase* lc, double selfWeightFactor,
                                     Eigen::VectorXd& scratch, std::vector<double>& out, std::string& why) const {
  Eigen::VectorXd& full = scratch;
  auto addNormal = [&](const BoardMesh& m, const Element& e, const double nvals[4], double force) {
    for (int c = 0; c < 4; ++c) full.segment<3>(6 * e.node[c]) += (nvals[c] * force) * m.n;
  };
  // The element of board `b` holding a local point, or -1.
  auto findElement = [&](const BoardMesh& m, double x, double y, double& xi, double& eta) {
    for (int id : m.elements) {
      const Element& e = elements[id];
      NaturalCoordinates(e, x, y, xi, eta);
      if (std::fabs(xi) <= 1 + 1e-9 && std::fabs(eta) <= 1 + 1e-9) return id;
    }
    return -1;
  };

  {
    const BoardMesh& m = boards[b];
    // Self weight: a world force per area on every element.
    const double g = selfWeightFactor * options.unitWeight * m.thickness * 1e-6;  // N/mm²
    // Board loads.
    if (lc != nullptr) {
      for (const PlateAreaLoad& a : lc->areas) {
        if (!Finite(a.q0) || !Finite(a.gx) || !Finite(a.gy) || !Finite(a.gxy)) {
          why = "an area load is not a finite number";
          return false;
        }
        if (std::isnan(a.x0) || std::isnan(a.x1) || std::isnan(a.y0) || std::isnan(a.y1) || a.x0 > a.x1 ||
            a.y0 > a.y1) {
          why = "an area load region needs x0 <= x1 and y0 <= y1";
          return false;
        }
      }
    }
    for (int id : m.elements) {
      const Element& e = elements[id];
      if (g != 0.0) {
        for (int gp = 0; gp < 4; ++gp) {
          const Shape s(kCornerXi[gp] * kGauss, kCornerEta[gp] * kGauss);
          const double det = Jacobian(e, s).determinant();
          for (int c = 0; c < 4; ++c) full(6 * e.node[c] + 2) -= g * s.n[c] * det;
        }
      }
      if (lc == nullptr) continue;
      const auto [xLo, xHi] = std::minmax({e.x[0], e.x[1], e.x[2], e.x[3]});
      const auto [yLo, yHi] = std::minmax({e.y[0], e.y[1], e.y[2], e.y[3]});
      for (const PlateAreaLoad& a : lc->areas) {
        // An element wholly outside the load's region takes nothing of it.
        if (xHi < a.x0 || xLo > a.x1 || yHi < a.y0 || yLo > a.y1) continue;
        std::vector<Pt> poly = {{e.x[0], e.y[0]}, {e.x[1], e.y[1]}, {e.x[2], e.y[2]}, {e.x[3], e.y[3]}};
        if (std::isfinite(a.x0)) poly = ClipHalfPlane(poly, 0, a.x0, -1.0);
        if (poly.size() >= 3 && std::isfinite(a.x1)) poly = ClipHalfPlane(poly, 0, a.x1, 1.0);
        if (poly.size() >= 3 && std::isfinite(a.y0)) poly = ClipHalfPlane(poly, 1, a.y0, -1.0);
        if (poly.size() >= 3 && std::isfinite(a.y1)) poly = ClipHalfPlane(poly, 1, a.y1, 1.0);
        if (poly.size() < 3) continue;
        double nodal[4] = {0, 0, 0, 0};
        for (std::size_t t = 1; t + 1 < poly.size(); ++t) {
          const Pt& p0 = poly[0];
          const Pt& p1 = poly[t];
          const Pt& p2 = poly[t + 1];
          const double area = 0.5 * std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y));
          if (area <= 0) continue;
          for (const auto& r : kTriRule) {
            const double c2 = 1 - r[0] - r[1];
            const double x = r[0] * p0.x + r[1] * p1.x + c2 * p2.x;
            const double y = r[0] * p0.y + r[1] * p1.y + c2 * p2.y;
            const double q = (a.q0 + a.gx * x + a.gy * y + a.gxy * x * y) * 1e-3;  // N/mm²
            double xi, eta;
            NaturalCoordinates(e, x, y, xi, eta);
            const Shape s(xi, eta);
            for (int c = 0; c < 4; ++c) nodal[c] += s.n[c] * q * r[2] * area;
          }
        }
        addNormal(m, e, nodal, 1.0);
      }
    }
    static const PlateLoadCase kNoLoads;
    const PlateLoadCase& boardLoads = lc != nullptr ? *lc : kNoLoads;
    for (const PlatePointLoad& p : boardLoads.points) {
      if (!Finite(p.x) || !Finite(p.y) || !Finite(p.p)) {
        why = "a point load is not a finite number";
        return false;
      }
      double xi, eta;
      const int id = findElement(m, p.x, p.y, xi, eta);
      if (id < 0) {
        why = "a point load lies outside its board or in an opening";
        return false;
      }
      const Shape s(xi, eta);
      addNormal(m, elements[id], s.n, p.p * 1e3);
    }
    for (const PlateLineLoad& l : boardLoads.lines) {
      if (!Finite(l.x0) || !Finite(l.y0) || !Finite(l.x1) || !Finite(l.y1) || !Finite(l.p0) || !Finite(l.p1)) {
        why = "a line load is not a finite number";
        return false;
      }
      const double dx = l.x1 - l.x0, dy = l.y1 - l.y0;
      const double len = std::hypot(dx, dy);
      if (len <= 0) {
        why = "a line load has no length";
        return false;
      }
      // Break the line where it crosses element sides, then give every piece
      // to the one element that holds its middle.
      std::vector<double> breaks = {0.0, 1.0};
      for (int id : m.elements) {
        const Element& e = elements[id];
        for (int c = 0; c < 4; ++c) {
          const double ax = e.x[c], ay = e.y[c];
          const double bx = e.x[(c + 1) % 4] - ax, by = e.y[(c + 1) % 4] - ay;
          const double den = dx * by - dy * bx;
          if (std::fabs(den) < 1e-12 * len * std::hypot(bx, by)) continue;
          const double t = ((ax - l.x0) * by - (ay - l.y0) * bx) / den;
          const double u = ((ax - l.x0) * dy - (ay - l.y0) * dx) / den;
          if (t > 0 && t < 1 && u >= -1e-9 && u <= 1 + 1e-9) breaks.push_back(t);
        }
      }
      std::sort(breaks.begin(), breaks.end());
      for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        const double ta = breaks[k], tb = breaks[k + 1];
        if ((tb - ta) * len < 1e-6) continue;
        const double tm = 0.5 * (ta + tb);
        double xi, eta;
        const int id = findElement(m, l.x0 + tm * dx, l.y0 + tm * dy, xi, eta);
        if (id < 0) {
          why = "a line load runs outside its board or across an opening";
          return false;
        }
        double nodal[4] = {0, 0, 0, 0};
        for (const auto& gq : kLine3) {
          const double t = tm + 0.5 * (tb - ta) * gq[0];
          const double p = l.p0 + (l.p1 - l.p0) * t;  // N/mm
          NaturalCoordinates(elements[id], l.x0 + t * dx, l.y0 + t * dy, xi, eta);
          const Shape s(xi, eta);
          for (int c = 0; c < 4; ++c) nodal[c] += s.n[c] * p * gq[1] * 0.5 * (tb - ta) * len;
        }
        addNormal(m, elements[id], nodal, 1.0);
      }
    }
  }
  // Hand the board's nodal forces out and leave the scratch zero.
  const BoardMesh& m = boards[b];
  out.resize(6 * m.nodes.size());
  for (std::size_t t = 0; t < m.nodes.size(); ++t)
    for (int d = 0; d < 6; ++d) {
      double& v = full(6 * m.nodes[t] + d);
      out[6 * t + d] = v;
      v = 0.0;
    }
  return true;
}

bool ShellTankModel::Impl::Assemble(const std::vector<const std::vector<double>*>& parts, Eigen::VectorXd& scratch,
                                    double* f, std::string& why) const {
  const int nn = static_cast<int>(nodePos.size());
  Eigen::VectorXd& full = scratch;
  for (std::size_t b = 0; b < boards.size(); ++b) {
    const BoardMesh& m = boards[b];
    const std::vector<double>& part = *parts[b];
    for (std::size_t t = 0; t < m.nodes.size(); ++t)
      for (int d = 0; d < 6; ++d) full(6 * m.nodes[t] + d) += part[6 * t + d];
  }
  std::fill(f, f + unknowns, 0.0);
  bool finite = true;
  for (int i = 0; i < 6 * nn; ++i) {
    finite = finite && Finite(full(i));
    if (eq[i] >= 0) f[eq[i]] += full(i);
    full(i) = 0.0;
  }
  if (!finite) why = "a load is not a finite number";
  return finite;
}

bool ShellTankModel::Impl::Load(const TankCaseLoads& loads, double selfWeightFactor, Eigen::VectorXd& f,
                                std::string& why) const {
  Eigen::VectorXd scratch = Eigen::VectorXd::Zero(6 * static_cast<Eigen::Index>(nodePos.size()));
  std::vector<std::vector<double>> parts(boards.size());
  std::vector<const std::vector<double>*> refs(boards.size());
  for (std::size_t b = 0; b < boards.size(); ++b) {
    if (!BoardLoad(b, b < loads.size() ? &loads[b] : nullptr, selfWeightFactor, scratch, parts[b], why)) return false;
    refs[b] = &parts[b];
  }
  f.resize(unknowns);
  return Assemble(refs, scratch, f.data(), why);
}

}  // namespace analysis
