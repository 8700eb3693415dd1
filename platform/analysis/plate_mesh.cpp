// The grid of one board: grid lines through the outline's corners and the
// openings' edges (refined where a free edge meets a supported one), the
// kept cells and their nodes, the nodes and restraints of every outline
// edge, the element tables per element size and the moment recovery blocks
// and operators of every node.
//
// Restraints on an edge parallel to x: simply supported w = ∂w/∂x = 0
// (w vanishes along the edge, so does its derivative along it); fixed in
// addition ∂w/∂y = ∂²w/∂x∂y = 0.  An edge parallel to y likewise with x and
// y swapped.  A node on two edges takes both sets.
#include "platform/analysis/plate_internal.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace analysis {
namespace plate_detail {

namespace {

// Local Gauss points of the 2 × 2 rule, where the bending moments of the
// bicubic element are most accurate (the second derivatives of its Hermite
// functions are superconvergent there).
const double kSample[2] = {0.5 - 0.5 / std::sqrt(3.0), 0.5 + 0.5 / std::sqrt(3.0)};

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint>;

// Grid lines through the given coordinates, each interval split into equal
// parts no longer than h.
std::vector<double> GridLines(std::vector<double> at, double h, double tol) {
  std::sort(at.begin(), at.end());
  std::vector<double> merged;
  for (double v : at)
    if (merged.empty() || v - merged.back() > tol) merged.push_back(v);
  std::vector<double> lines;
  for (size_t k = 0; k + 1 < merged.size(); ++k) {
    const double a = merged[k], b = merged[k + 1];
    const int parts = std::max(1, static_cast<int>(std::ceil((b - a) / h - 1e-9)));
    for (int p = 0; p < parts; ++p) lines.push_back(a + (b - a) * p / parts);
  }
  lines.push_back(merged.back());
  return lines;
}

// Narrowest cross-section of an orthogonal outline: the smallest width of
// the inside intervals on the lines halfway between neighbouring corner
// coordinates, in x and in y.
double NarrowestWidth(const std::vector<PlatePoint>& outline) {
  const size_t n = outline.size();
  double narrowest = std::numeric_limits<double>::infinity();
  for (int axis = 0; axis < 2; ++axis) {
    auto along = [axis](const PlatePoint& p) { return axis == 0 ? p.x : p.y; };
    auto across = [axis](const PlatePoint& p) { return axis == 0 ? p.y : p.x; };
    std::vector<double> cuts;
    for (const PlatePoint& p : outline) cuts.push_back(along(p));
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      if (cuts[k + 1] - cuts[k] <= 0.0) continue;
      const double mid = 0.5 * (cuts[k] + cuts[k + 1]);
      std::vector<double> hits;  // edges crossing the line at `mid`
      for (size_t e = 0; e < n; ++e) {
        const PlatePoint& a = outline[e];
        const PlatePoint& b = outline[(e + 1) % n];
        if ((along(a) < mid) != (along(b) < mid)) hits.push_back(0.5 * (across(a) + across(b)));
      }
      std::sort(hits.begin(), hits.end());
      for (size_t h = 0; h + 1 < hits.size(); h += 2)
        narrowest = std::min(narrowest, hits[h + 1] - hits[h]);
    }
  }
  return narrowest;
}

}  // namespace

std::string BuildMesh(const PlateInput& in, PlateMesh& m) {
  const size_t n = in.outline.size();
  if (n < 4) return "the outline needs at least four corners";
  if (in.restraints.size() != n) return "the outline needs one restraint per edge";
  for (const PlatePoint& p : in.outline)
    if (!Finite(p.x) || !Finite(p.y)) return "an outline corner is not a finite number";
  for (EdgeRestraint r : in.restraints)
    if (static_cast<int>(r) < 0 || static_cast<int>(r) > 2) return "unknown edge restraint";
  if (!Finite(in.thickness) || in.thickness <= 0.0) return "the thickness must be positive";
  if (!Finite(in.elasticModulus) || in.elasticModulus <= 0.0)
    return "the elastic modulus must be positive";
  if (!Finite(in.poisson) || in.poisson <= -1.0 || in.poisson >= 0.5)
    return "Poisson's ratio must lie between -1 and 0.5";
  if (in.divisions < 1 || in.divisions > 400)
    return "the mesh divisions must lie between 1 and 400";

  double xmin = in.outline[0].x, xmax = xmin, ymin = in.outline[0].y, ymax = ymin;
  for (const PlatePoint& p : in.outline) {
    xmin = std::min(xmin, p.x);
    xmax = std::max(xmax, p.x);
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  const double w = xmax - xmin, hgt = ymax - ymin;
  if (!(w > 0.0) || !(hgt > 0.0)) return "the outline has no area";
  m.tol = 1e-6 * std::max(w, hgt);

  m.edges.resize(n);
  for (size_t e = 0; e < n; ++e) {
    const PlatePoint& a = in.outline[e];
    const PlatePoint& b = in.outline[(e + 1) % n];
    const double dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    if (dx <= m.tol && dy <= m.tol) return "outline edge " + std::to_string(e) + " has no length";
    if (dx > m.tol && dy > m.tol)
      return "outline edge " + std::to_string(e) + " is not parallel to an axis";
    m.edges[e].a = a;
    m.edges[e].b = b;
    m.edges[e].restraint = in.restraints[e];
    m.edges[e].alongX = dy <= m.tol;
  }

  BgPolygon poly;
  for (const PlatePoint& p : in.outline) bg::append(poly.outer(), BgPoint(p.x, p.y));
  bg::correct(poly);
  std::string why;
  if (!bg::is_valid(poly, why)) return "the outline crosses itself (" + why + ")";

  for (const PlateOpening& o : in.openings) {
    if (!Finite(o.x0) || !Finite(o.y0) || !Finite(o.x1) || !Finite(o.y1) || o.x1 - o.x0 <= m.tol ||
        o.y1 - o.y0 <= m.tol)
      return "an opening needs x0 < x1 and y0 < y1";
  }

  std::vector<double> cx, cy;
  for (const PlatePoint& p : in.outline) {
    cx.push_back(p.x);
    cy.push_back(p.y);
  }
  for (const PlateOpening& o : in.openings) {
    for (double v : {o.x0, o.x1})
      if (v > xmin && v < xmax) cx.push_back(v);
    for (double v : {o.y0, o.y1})
      if (v > ymin && v < ymax) cy.push_back(v);
  }
  // Element size: `divisions` across the narrowest cross-section of the
  // outline (the shorter side of a rectangle, the width of an L-shape's
  // arms), but no more than 8·divisions elements along the longer side of
  // the bounding box, so a slender ledge does not blow up the whole mesh.
  const double h =
      std::max(NarrowestWidth(in.outline) / in.divisions, std::max(w, hgt) / (8.0 * in.divisions));
  m.xs = GridLines(cx, h, m.tol);
  m.ys = GridLines(cy, h, m.tol);
  // Where a free edge meets a supported one, the moment along the support
  // rises steeply to its peak just short of the corner and falls to zero at
  // it (a wall's side moment under its free top): the elements next to such
  // a corner are split at a quarter and a half, which resolves the peak and
  // leaves the rest of the grid as it was.
  auto refine = [&m](std::vector<double>& lines, double c) {
    const int k = PlateMesh::Nearest(lines, c);
    std::vector<double> extra;
    if (k > 0) {
      const double d = lines[k] - lines[k - 1];
      extra.insert(extra.end(), {lines[k] - 0.25 * d, lines[k] - 0.5 * d});
    }
    if (k + 1 < static_cast<int>(lines.size())) {
      const double d = lines[k + 1] - lines[k];
      extra.insert(extra.end(), {lines[k] + 0.25 * d, lines[k] + 0.5 * d});
    }
    lines.insert(lines.end(), extra.begin(), extra.end());
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end(), [&m](double a, double b) { return b - a <= m.tol; }),
                lines.end());
  };
  std::vector<double> rx, ry;
  for (size_t e = 0; e < n; ++e) {
    const size_t f = (e + 1) % n;
    if ((in.restraints[e] == EdgeRestraint::Free) == (in.restraints[f] == EdgeRestraint::Free)) continue;
    rx.push_back(in.outline[f].x);
    ry.push_back(in.outline[f].y);
  }
  std::sort(rx.begin(), rx.end());
  rx.erase(std::unique(rx.begin(), rx.end()), rx.end());
  std::sort(ry.begin(), ry.end());
  ry.erase(std::unique(ry.begin(), ry.end()), ry.end());
  for (double c : rx) refine(m.xs, c);
  for (double c : ry) refine(m.ys, c);
  m.nx = static_cast<int>(m.xs.size()) - 1;
  m.ny = static_cast<int>(m.ys.size()) - 1;
  if (static_cast<double>(m.nx) * m.ny > 250000.0) return "the mesh is too fine for one board";

  m.cellOn.assign(static_cast<size_t>(m.nx) * m.ny, 0);
  int kept = 0;
  for (int j = 0; j < m.ny; ++j) {
    for (int i = 0; i < m.nx; ++i) {
      const double xc = 0.5 * (m.xs[i] + m.xs[i + 1]), yc = 0.5 * (m.ys[j] + m.ys[j + 1]);
      bool on = bg::within(BgPoint(xc, yc), poly);
      for (const PlateOpening& o : in.openings)
        if (xc > o.x0 && xc < o.x1 && yc > o.y0 && yc < o.y1) on = false;
      m.cellOn[static_cast<size_t>(j) * m.nx + i] = on ? 1 : 0;
      kept += on ? 1 : 0;
    }
  }
  if (kept == 0) return "the openings leave nothing of the board";

  m.nodeOf.assign(static_cast<size_t>(m.nx + 1) * (m.ny + 1), -1);
  for (int j = 0; j <= m.ny; ++j) {
    for (int i = 0; i <= m.nx; ++i) {
      bool used = false;
      for (int dj = -1; dj <= 0 && !used; ++dj)
        for (int di = -1; di <= 0 && !used; ++di) {
          const int ci = i + di, cj = j + dj;
          if (ci >= 0 && cj >= 0 && ci < m.nx && cj < m.ny && m.CellOn(ci, cj)) used = true;
        }
      if (used) {
        m.nodeOf[static_cast<size_t>(j) * (m.nx + 1) + i] = static_cast<int>(m.grid.size());
        m.grid.emplace_back(i, j);
      }
    }
  }

  // Edge nodes and restraints.
  m.restrained.assign(m.grid.size(), 0u);
  m.onSupport.assign(m.grid.size(), 0);
  for (PlateMesh::Edge& e : m.edges) {
    std::vector<std::pair<double, int>> along;
    if (e.alongX) {
      const int j = PlateMesh::Nearest(m.ys, e.a.y);
      const double lo = std::min(e.a.x, e.b.x) - m.tol, hi = std::max(e.a.x, e.b.x) + m.tol;
      for (int i = 0; i <= m.nx; ++i) {
        const int id = m.NodeAt(i, j);
        if (id >= 0 && m.xs[i] >= lo && m.xs[i] <= hi)
          along.emplace_back(std::abs(m.xs[i] - e.a.x), id);
      }
    } else {
      const int i = PlateMesh::Nearest(m.xs, e.a.x);
      const double lo = std::min(e.a.y, e.b.y) - m.tol, hi = std::max(e.a.y, e.b.y) + m.tol;
      for (int j = 0; j <= m.ny; ++j) {
        const int id = m.NodeAt(i, j);
        if (id >= 0 && m.ys[j] >= lo && m.ys[j] <= hi)
          along.emplace_back(std::abs(m.ys[j] - e.a.y), id);
      }
    }
    std::sort(along.begin(), along.end());
    unsigned bits = 0;
    if (e.restraint == EdgeRestraint::Fixed)
      bits = kW | kWx | kWy | kWxy;
    else if (e.restraint == EdgeRestraint::Simple)
      bits = kW | (e.alongX ? kWx : kWy);
    for (const auto& [dist, id] : along) {
      e.nodes.push_back(id);
      m.restrained[id] |= bits;
      if (bits) m.onSupport[id] = 1;
    }
  }

  // Recovery blocks: the 2 × 2 block centred on the node if all four cells
  // are kept, else the nearest such blocks shifted by one cell (edges,
  // opening sides, re-entrant corners), else by one cell in both directions
  // (outer corners).  All blocks of the nearest kind are used, so that a
  // symmetric board gets symmetric moments.
  m.patches.assign(m.grid.size(), {});
  m.patchScale.assign(m.grid.size(), 1.0);
  static const int kShift[3][4][2] = {{{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}},
                                      {{-1, 0}, {0, -1}, {-1, -2}, {-2, -1}},
                                      {{0, 0}, {-2, -2}, {0, -2}, {-2, 0}}};
  for (int id = 0; id < m.Nodes(); ++id) {
    const auto [i, j] = m.grid[id];
    for (int rank = 0; rank < 3 && m.patches[id].empty(); ++rank) {
      for (int k = 0; k < (rank == 0 ? 1 : 4); ++k) {
        const int si = i + kShift[rank][k][0], sj = j + kShift[rank][k][1];
        if (si < 0 || sj < 0 || si + 1 >= m.nx || sj + 1 >= m.ny) continue;
        if (!m.CellOn(si, sj) || !m.CellOn(si + 1, sj) || !m.CellOn(si, sj + 1) ||
            !m.CellOn(si + 1, sj + 1))
          continue;
        m.patches[id].emplace_back(si, sj);
        m.patchScale[id] =
            std::max({m.patchScale[id], m.xs[si + 2] - m.xs[si], m.ys[sj + 2] - m.ys[sj]});
      }
    }
  }

  // Element tables, one per element size.
  m.cellTable.assign(static_cast<size_t>(m.nx) * m.ny, -1);
  {
    std::map<std::pair<double, double>, int> bySize;
    static const double corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto curvature = [](const Basis& bs) {
      Eigen::Matrix<double, 3, 16> c;
      c.row(0) = bs.nxx.transpose();
      c.row(1) = bs.nyy.transpose();
      c.row(2) = bs.nxy.transpose();
      return c;
    };
    for (int j = 0; j < m.ny; ++j)
      for (int i = 0; i < m.nx; ++i) {
        if (!m.CellOn(i, j)) continue;
        const double ax = m.xs[i + 1] - m.xs[i], by = m.ys[j + 1] - m.ys[j];
        auto [it, fresh] = bySize.try_emplace({ax, by}, static_cast<int>(m.tables.size()));
        m.cellTable[static_cast<size_t>(j) * m.nx + i] = it->second;
        if (!fresh) continue;
        const double a = ax * kMmToM, b = by * kMmToM;
        PlateMesh::CellTable t;
        for (int k = 0; k < 4; ++k) t.corner[k] = curvature(Basis(corner[k][0], corner[k][1], a, b));
        for (int q = 0; q < 2; ++q)
          for (int p = 0; p < 2; ++p) t.sample[2 * q + p] = curvature(Basis(kSample[p], kSample[q], a, b));
        const Basis centre(0.5, 0.5, a, b);
        t.centre = curvature(centre);
        t.nCentre = centre.n;
        for (Vec16& v : t.load) v.setZero();
        for (int p = 0; p < 4; ++p)
          for (int q = 0; q < 4; ++q) {
            const double u = ax * kGaussX[p], v = by * kGaussX[q];
            const Vec16 wn = (kGaussW[p] * kGaussW[q] * a * b) * Basis(kGaussX[p], kGaussX[q], a, b).n;
            t.load[0] += wn;
            t.load[1] += u * wn;
            t.load[2] += v * wn;
            t.load[3] += u * v * wn;
          }
        m.tables.push_back(t);
      }
  }
  // Recovery operators.  The samples of a cell lie at fixed points of it, so
  // the least-squares fit depends on the geometry only.
  m.fitStart.assign(m.grid.size() + 1, 0);
  for (int id = 0; id < m.Nodes(); ++id) {
    m.fitStart[id] = static_cast<int>(m.fitOps.size());
    const std::vector<std::pair<int, int>>& blocks = m.patches[id];
    const auto [ni, nj] = m.grid[id];
    const double s = m.patchScale[id];
    for (const auto& [si, sj] : blocks) {
      Eigen::Matrix<double, 16, kFitTerms> A;
      int row = 0;
      for (int cj = sj; cj < sj + 2; ++cj)
        for (int ci = si; ci < si + 2; ++ci)
          for (int q = 0; q < 2; ++q)
            for (int p = 0; p < 2; ++p, ++row) {
              const double x = m.xs[ci] + kSample[p] * (m.xs[ci + 1] - m.xs[ci]);
              const double y = m.ys[cj] + kSample[q] * (m.ys[cj + 1] - m.ys[cj]);
              double t[kFitTerms];
              FitTerms((x - m.xs[ni]) / s, (y - m.ys[nj]) / s, t);
              for (int k = 0; k < kFitTerms; ++k) A(row, k) = t[k];
            }
      // Normal equations: the coordinates are scaled to the block, so AᵀA
      // is well conditioned.
      const Eigen::Matrix<double, kFitTerms, kFitTerms> ata = A.transpose() * A;
      const Eigen::Matrix<double, kFitTerms, 16> op = ata.ldlt().solve(A.transpose());
      m.fitOps.push_back(op / static_cast<double>(blocks.size()));
    }
  }
  m.fitStart[m.grid.size()] = static_cast<int>(m.fitOps.size());
  m.holders.assign(m.grid.size(), {});
  for (size_t e = 0; e < m.edges.size(); ++e) {
    if (m.edges[e].restraint == EdgeRestraint::Free) continue;
    for (int id : m.edges[e].nodes)
      if (std::find(m.holders[id].begin(), m.holders[id].end(), static_cast<int>(e)) == m.holders[id].end())
        m.holders[id].push_back(static_cast<int>(e));
  }

  m.eq.assign(static_cast<size_t>(kDof) * m.grid.size(), -1);
  m.unknowns = 0;
  for (int id = 0; id < m.Nodes(); ++id)
    for (int c = 0; c < kDof; ++c)
      if (!(m.restrained[id] & (1u << c))) m.eq[kDof * id + c] = m.unknowns++;

  const double E = in.elasticModulus * 1e3;  // kPa
  const double t = in.thickness * kMmToM;
  m.nu = in.poisson;
  m.D = E * t * t * t / (12.0 * (1.0 - m.nu * m.nu));
  return {};
}

}  // namespace plate_detail
}  // namespace analysis
