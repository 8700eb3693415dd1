// The shell model's mesh: the grid planes along the world axes through
// every board and opening corner, the element sizes along them, every board
// meshed on the planes that cross it (openings cut out), the joints where
// boards share a stretch of edge, the extra supports, and the check that
// every part of the tank rests on the ground.
#include "platform/analysis/shell_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <unordered_map>
#include <utility>

namespace analysis {

namespace {

// Multiplies G t into Material::shear (k G t); 5/6 is the usual shear correction factor of a
// homogeneous plate.
constexpr double kShearFactor = 5.0 / 6.0;
// Drilling penalty as a fraction of the shear modulus: small enough not to
// stiffen the membrane, large enough to keep the rotation about the normal
// of coplanar elements well defined.
constexpr double kDrillFraction = 1e-3;

Vec3 ToVec(const _3dPoint& p) { return {p.x, p.y, p.z}; }
Vec3 ToVec(const _3dVector& v) { return {v.x, v.y, v.z}; }

// Names a board for error messages: its own number when positive, else its 1-based place in the
// list (index 2 with no number gives "board #3 of the list"); an empty entry also falls back to
// the place.
std::string BoardName(const std::vector<BoardPtr>& boards, std::size_t index) {
  const int number = boards[index] ? boards[index]->GetNumber() : 0;
  if (number > 0) return "board " + std::to_string(number);
  return "board #" + std::to_string(index + 1) + " of the list";
}

// ---------------------------------------------------------------------------
// Grid planes along one world axis.

struct AxisGrid {
  // One value per chain of features whose neighbours lie within the merge tolerance, so a whole
  // chain can span more than the tolerance.
  std::vector<double> reps;     // merged feature coordinates, ascending
  std::vector<double> refined;  // reps plus the subdivisions, ascending

  // Holds reps.size() - 1 entries; 0 means "not set", which Parts reads as a single part.
  std::vector<double> sizes;    // largest element side in each interval between reps

  // Sorts its own copy of the features, then replaces each chain by its mean: {0, 0.3, 0.6, 500}
  // with tolerance 0.5 gives reps {0.3, 500}. Resets every size to 0, so sizes and Refine must
  // come after it.
  void Merge(std::vector<double> features, double mergeTolerance) {
    std::sort(features.begin(), features.end());
    reps.clear();
    std::size_t k = 0;
    while (k < features.size()) {
      std::size_t m = k + 1;
      double sum = features[k];
      while (m < features.size() && features[m] - features[m - 1] <= mergeTolerance) sum += features[m++];
      reps.push_back(sum / static_cast<double>(m - k));
      k = m;
    }
    sizes.assign(reps.empty() ? 0 : reps.size() - 1, 0.0);
  }
  // Parts of interval r at its size (one part where the size is not set).
  int Parts(std::size_t r, double scale = 1.0) const {
    const double length = reps[r + 1] - reps[r];
    if (!(sizes[r] > 0)) return 1;
    // The 1e-9 keeps exact multiples from gaining a part through rounding: 900 / 300 gives 3,
    // while 1000 / 300 = 3.33 gives 4. The negated test also treats a NaN size as unset.
    return std::max(1, static_cast<int>(std::ceil(length / (sizes[r] * scale) - 1e-9)));
  }
  // Elements along this axis between the merged coordinates lo and hi.
  long long PartsBetween(double lo, double hi, double scale) const {
    // Counts only intervals lying wholly within [lo, hi], with a 1e-9 tolerance, so lo and hi are
    // expected to be merged coordinates such as Snap returns.
    long long n = 0;
    for (std::size_t r = 0; r + 1 < reps.size(); ++r)
      if (reps[r] >= lo - 1e-9 && reps[r + 1] <= hi + 1e-9) n += Parts(r, scale);
    return n;
  }
  void Refine(double scale) {
    // Fills refined with each rep followed by its equal subdivisions: reps {0, 1000} split into 4
    // parts give 0, 250, 500, 750, 1000. Index searches this list, so Refine must run before
    // Index.
    refined.clear();
    for (std::size_t r = 0; r < reps.size(); ++r) {
      refined.push_back(reps[r]);
      if (r + 1 == reps.size()) break;
      const double length = reps[r + 1] - reps[r];
      const int parts = Parts(r, scale);
      for (int p = 1; p < parts; ++p) refined.push_back(reps[r] + length * p / parts);
    }
  }
  // The merged coordinate nearest to v.
  double Snap(double v) const {
    // Needs at least one rep. A value exactly midway between two reps goes to the upper one,
    // because the comparison is strict.
    auto it = std::lower_bound(reps.begin(), reps.end(), v);
    if (it == reps.end()) return reps.back();
    if (it == reps.begin()) return *it;
    return (v - *(it - 1) < *it - v) ? *(it - 1) : *it;
  }
  // Index of the grid plane nearest to v.
  int Index(double v) const {
    // The same nearest search as Snap, on refined; ties also go to the upper index.
    auto it = std::lower_bound(refined.begin(), refined.end(), v);
    if (it == refined.end()) return static_cast<int>(refined.size()) - 1;
    if (it == refined.begin()) return 0;
    const int i = static_cast<int>(it - refined.begin());
    return (v - refined[i - 1] < refined[i] - v) ? i - 1 : i;
  }
};

// Coordinates along a board's in-plane world axes a1 (u) and a2 (v).
struct PlanePoint {
  double u = 0.0, v = 0.0;
};

// Even-odd test that counts the edges crossed by a ray from (u, v) towards +u. The half-open
// straddle test skips edges parallel to u and counts a shared vertex once. Points on the boundary
// get no defined answer; MeshBoards tests only cell centres, which lie between grid planes and
// never on a snapped outline.
bool InsidePolygon(const std::vector<PlanePoint>& poly, double u, double v) {
  bool inside = false;
  const std::size_t n = poly.size();
  // j starts at the last vertex, so the closing edge is tested first.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const PlanePoint& a = poly[i];
    const PlanePoint& b = poly[j];
    if ((a.v > v) != (b.v > v)) {
      const double x = a.u + (v - a.v) * (b.u - a.u) / (b.v - a.v);
      if (u < x) inside = !inside;
    }
  }
  return inside;
}

// An opening in grid-plane coordinates: a polygon, or a circle.
struct PlaneHole {
  std::vector<PlanePoint> polygon;
  bool circle = false;
  double cu = 0.0, cv = 0.0, radius = 0.0;
  bool Contains(double u, double v) const {
    // Strict comparison: a point exactly on the circle is not cut. The circle is kept at its
    // unsnapped world centre and radius.
    if (circle) return (u - cu) * (u - cu) + (v - cv) * (v - cv) < radius * radius;
    // A polygon of fewer than three points cuts nothing.
    return polygon.size() >= 3 && InsidePolygon(polygon, u, v);
  }
};

// Element sizes along the grid.  A fixed element size divides every
// interval into equal parts no longer than it.  Otherwise each board asks
// for at least minElementsAcross elements across its shorter span, along
// both of its in-plane axes (square elements), in the intervals it covers;
// an interval takes the smallest size any board covering it asks for.  When
// the boards' element count would pass maxElements, every size is scaled up
// by one factor until it does not.
void MeshSizes(const std::vector<BoardPtr>& boards, const ShellOptions& options, const std::vector<BoardMesh>& meshes,
               AxisGrid grid[3]) {
  // The board's bounding box in world coordinates, snapped to the merged coordinates, plus its two
  // in-plane axes.
  struct Extent {
    int a1 = 0, a2 = 1;
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  };
  std::vector<Extent> extents(boards.size());
  for (std::size_t b = 0; b < boards.size(); ++b) {
    Extent& x = extents[b];
    x.a1 = meshes[b].a1;
    x.a2 = meshes[b].a2;
    // The first corner sets both lo and hi; later corners widen them.
    bool first = true;
    for (const BoardEdge& edge : boards[b]->GetEdges()) {
      const _3dPoint w = boards[b]->LocalToWorld(edge.GetStartPoint());
      const double c[3] = {w.x, w.y, w.z};
      for (int a = 0; a < 3; ++a) {
        const double v = grid[a].Snap(c[a]);
        x.lo[a] = first ? v : std::min(x.lo[a], v);
        x.hi[a] = first ? v : std::max(x.hi[a], v);
      }
      first = false;
    }
  }
  // With a fixed size, every interval on all three axes takes it, and maxElements is not applied.
  if (options.elementSize > 0) {
    for (int a = 0; a < 3; ++a) std::fill(grid[a].sizes.begin(), grid[a].sizes.end(), options.elementSize);
    for (int a = 0; a < 3; ++a) grid[a].Refine(1.0);
    return;
  }
  const double across = std::max(1, options.minElementsAcross);
  for (const Extent& x : extents) {
    // For a 6000 × 3000 board with minElementsAcross 10, the size is 3000 / 10 = 300, applied
    // along both in-plane axes.
    const double shorter = std::min(x.hi[x.a1] - x.lo[x.a1], x.hi[x.a2] - x.lo[x.a2]);
    // A board with no extent along one of its axes asks for no size.
    if (!(shorter > 0)) continue;
    const double size = shorter / across;
    for (int a : {x.a1, x.a2}) {
      AxisGrid& g = grid[a];
      for (std::size_t r = 0; r + 1 < g.reps.size(); ++r) {
        const double mid = 0.5 * (g.reps[r] + g.reps[r + 1]);
        // An interval counts as covered only when its midpoint lies strictly inside the board's
        // extent.
        if (mid <= x.lo[a] || mid >= x.hi[a]) continue;
        // Where boards overlap on an interval, the finest size asked for wins.
        g.sizes[r] = g.sizes[r] > 0 ? std::min(g.sizes[r], size) : size;
      }
    }
  }
  double scale = 1.0;
  if (options.maxElements > 0) {
    for (int round = 0; round < 100; ++round) {
      // The estimate is the product of the parts along the board's two axes over its bounding box;
      // openings are not subtracted, and an interval shared by several boards counts once for each
      // of them.
      double count = 0;
      for (const Extent& x : extents)
        count += static_cast<double>(grid[x.a1].PartsBetween(x.lo[x.a1], x.hi[x.a1], scale)) *
                 static_cast<double>(grid[x.a2].PartsBetween(x.lo[x.a2], x.hi[x.a2], scale));
      if (count <= static_cast<double>(options.maxElements)) break;
      // The count scales roughly with the square of the sizes, hence the square root. A count of
      // 40000 against a maximum of 10000 doubles the scale. Each round grows the scale by at least
      // 2%, and the loop stops after 100 rounds even if the count still exceeds the maximum.
      scale *= std::max(1.02, std::sqrt(count / static_cast<double>(options.maxElements)));
    }
  }
  // The normal axis is refined too: its intervals are sized by the boards that lie across it.
  for (int a = 0; a < 3; ++a) grid[a].Refine(scale);
}

}  // namespace

std::vector<ShellTankModel::BoardMeshSize> ShellTankModel::BoardMeshSizes() const {
  std::vector<BoardMeshSize> out;
  // Empty until the model is built.
  if (!m_impl) return out;
  for (const BoardMesh& m : m_impl->boards) {
    BoardMeshSize size;
    // The grid lines of the board's nodes along each local axis.
    std::vector<double> xs, ys;
    for (const _2dPoint& p : m.local) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
    // Sorts the coordinates and drops each value within 0.5 mm of the one kept before it, leaving
    // one value per grid line of the board.
    const auto lines = [](std::vector<double>& v) {
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end(), [](double a, double b) { return b - a < 0.5; }), v.end());
    };
    lines(xs);
    lines(ys);
    if (xs.size() >= 2 && ys.size() >= 2) {
      // across is the number of intervals along the shorter local extent: 7 lines over 3000 mm
      // against 13 over 6000 mm gives 6. On a tie the x lines are used.
      const bool xShorter = xs.back() - xs.front() <= ys.back() - ys.front();
      size.across = static_cast<int>((xShorter ? xs : ys).size()) - 1;
    }
    for (int id : m.elements) {
      const Element& e = m_impl->elements[id];
      // elementSize is the longest side of any element of the board.
      for (int c = 0; c < 4; ++c)
        size.elementSize = std::max(size.elementSize, std::hypot(e.x[(c + 1) % 4] - e.x[c], e.y[(c + 1) % 4] - e.y[c]));
    }
    out.push_back(size);
  }
  return out;
}

// The steps run in a fixed order: frames and materials, then feature coordinates, the merged and
// sized grid, elements on shared grid nodes, edge nodes, joined stretches, extra supports, and the
// check that every board is held. Any failure returns through fail and leaves impl partly filled.
bool ShellTankModel::Impl::MeshBoards(Impl* impl, const std::vector<BoardPtr>& boards,
                                      const std::vector<double>& elasticModuli, const ShellOptions& options,
                                      const std::vector<ShellLineSupport>& supports, double mergeTol,
                                      std::vector<char>& supported, SolveStatus& status, std::string& reason) {
  auto fail = [&status, &reason](SolveStatus failure, std::string why) {
    status = failure;
    reason = std::move(why);
    return false;
  };

  // Frames, materials and the feature coordinates of every board.
  std::vector<double> features[3];
  // Each feature point adds one coordinate to each of the three axes, so it yields a grid plane on
  // every axis.
  auto addFeature = [&features](const Vec3& p) {
    for (int a = 0; a < 3; ++a) features[a].push_back(p(a));
  };
  impl->boards.resize(boards.size());
  for (std::size_t b = 0; b < boards.size(); ++b) {
    const Board* board = boards[b].get();
    if (board == nullptr) return fail(SolveStatus::InvalidInput, "the board list holds an empty entry");
    const std::string name = BoardName(boards, b);
    BoardMesh& m = impl->boards[b];
    m.kind = board->GetKind();
    m.thickness = board->GetThickness();
    // The negated comparison catches NaN and Finite catches infinity, so only a finite positive
    // thickness passes.
    if (!(m.thickness > 0.0) || !Finite(m.thickness))
      return fail(SolveStatus::InvalidInput, name + " has no positive thickness");
    const double e = elasticModuli[b];
    if (!(e > 0.0) || !Finite(e)) return fail(SolveStatus::InvalidInput, name + " has no positive elastic modulus");
    if (board->GetEdges().size() < 3) return fail(SolveStatus::InvalidInput, name + " has fewer than three edges");
    const Vec3 n = ToVec(board->GetNormal());
    if (n.norm() < 0.5) return fail(SolveStatus::InvalidInput, name + " has a degenerate frame");
    int axis = 0;
    // The normal need not be unit length beyond the 0.5 check, but its largest component must be
    // within 1e-6 of ±1, so only boards parallel to a world plane pass.
    n.cwiseAbs().maxCoeff(&axis);
    if (std::fabs(n(axis)) < 1.0 - 1e-6)
      return fail(SolveStatus::InvalidInput,
                  name + " does not lie in a world plane x, y or z = const; the shell model meshes only "
                         "tanks whose boards are parallel to the world axes");
    m.axis = axis;
    m.a1 = (axis + 1) % 3;
    m.a2 = (axis + 2) % 3;
    // Gives the two other axes in ascending order: axis 0 gives (1, 2), axis 1 gives (0, 2), axis
    // 2 gives (0, 1).
    if (m.a1 > m.a2) std::swap(m.a1, m.a2);
    m.origin = ToVec(board->GetOrigin());
    // ux and uy are the world images of the board's local unit axes, taken as differences from the
    // origin.
    m.ux = ToVec(board->LocalToWorld(_2dPoint(1, 0))) - m.origin;
    m.uy = ToVec(board->LocalToWorld(_2dPoint(0, 1))) - m.origin;
    m.n = n;
    m.rot.row(0) = m.ux.transpose();
    m.rot.row(1) = m.uy.transpose();
    m.rot.row(2) = m.n.transpose();
    m.reinAngle = board->GetReinAngle();
    const double nu = options.poisson;
    // With E = 30000 N/mm², t = 300 mm and ν = 0.2: G = 12500, membrane = 9.375e6 N/mm, shear =
    // 5/6 · 12500 · 300 = 3.125e6 N/mm, drill = 3750 N/mm.
    const double g = e / (2.0 * (1.0 + nu));
    m.mat.nu = nu;
    m.mat.membrane = e * m.thickness / (1.0 - nu * nu);
    m.mat.bending = e * m.thickness * m.thickness * m.thickness / (12.0 * (1.0 - nu * nu));
    m.mat.shear = kShearFactor * g * m.thickness;
    m.mat.drill = kDrillFraction * g * m.thickness;
    for (const BoardEdge& edge : board->GetEdges()) addFeature(ToVec(board->LocalToWorld(edge.GetStartPoint())));
    for (const HolePtr& hole : board->GetHoles()) {
      // A rectangle adds its corners. A circle adds the two corners of its bounding square in the
      // board's plane. A notch adds its outline, already in world coordinates. Any other hole type
      // adds no feature.
      if (auto rect = boost::dynamic_pointer_cast<RectangleHole>(hole)) {
        for (const _2dPoint& c : rect->GetCorners()) addFeature(ToVec(board->LocalToWorld(c)));
      } else if (auto circle = boost::dynamic_pointer_cast<CircleHole>(hole)) {
        const Vec3 c = ToVec(board->LocalToWorld(circle->GetCenter()));
        const double r = circle->GetRadius();
        Vec3 lo = c, hi = c;
        lo(m.a1) -= r;
        lo(m.a2) -= r;
        hi(m.a1) += r;
        hi(m.a2) += r;
        addFeature(lo);
        addFeature(hi);
      } else if (auto notch = boost::dynamic_pointer_cast<Notch>(hole)) {
        for (const _3dPoint& p : notch->GetOutline()) addFeature(ToVec(p));
      }
    }
  }
  // Checked only after every board has been read, so a frame failure is reported first.
  for (int a = 0; a < 3; ++a)
    for (double v : features[a])
      if (!Finite(v)) return fail(SolveStatus::InvalidInput, "a board corner or opening is not a finite point");

  AxisGrid grid[3];
  for (int a = 0; a < 3; ++a) grid[a].Merge(features[a], mergeTol);
  MeshSizes(boards, options, impl->boards, grid);

  // Mesh every board on the grid planes crossing it.
  std::unordered_map<std::int64_t, int> nodeOf;
  const std::int64_t n0 = static_cast<std::int64_t>(grid[0].refined.size());
  const std::int64_t n1 = static_cast<std::int64_t>(grid[1].refined.size());
  std::vector<std::vector<int>> nodeBoards;
  for (std::size_t b = 0; b < boards.size(); ++b) {
    const Board& board = *boards[b];
    BoardMesh& m = impl->boards[b];
    const std::string name = BoardName(boards, b);
    // Snaps an outline point to the merged coordinates of the board's in-plane axes.
    auto toPlane = [&](const Vec3& w) { return PlanePoint{grid[m.a1].Snap(w(m.a1)), grid[m.a2].Snap(w(m.a2))}; };
    std::vector<PlanePoint> outline;
    double planeCoord = 0.0;
    for (std::size_t k = 0; k < board.GetEdges().size(); ++k) {
      const Vec3 w = ToVec(board.LocalToWorld(board.GetEdges()[k].GetStartPoint()));
      const double c = grid[m.axis].Snap(w(m.axis));
      if (k == 0) planeCoord = c;
      else if (c != planeCoord) return fail(SolveStatus::InvalidInput, name + " is not flat");
      outline.push_back(toPlane(w));
      const Vec3 d = w - m.origin;
      // The board-frame outline uses the unsnapped corner, unlike the plane outline above.
      m.outline.push_back({d.dot(m.ux), d.dot(m.uy)});
    }
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const PlanePoint& p = outline[k];
      const PlanePoint& q = outline[(k + 1) % outline.size()];
      // An edge that collapses to a single point after snapping passes this test.
      if (p.u != q.u && p.v != q.v)
        return fail(SolveStatus::InvalidInput,
                    name + ": edge " + std::to_string(k + 1) +
                        " is not parallel to a world axis; the shell model meshes only rectangular "
                        "(axis-parallel) outlines");
    }
    m.plane = grid[m.axis].Index(planeCoord);
    std::vector<PlaneHole> holes;
    for (const HolePtr& hole : board.GetHoles()) {
      PlaneHole h;
      if (auto rect = boost::dynamic_pointer_cast<RectangleHole>(hole)) {
        for (const _2dPoint& c : rect->GetCorners()) h.polygon.push_back(toPlane(ToVec(board.LocalToWorld(c))));
      } else if (auto circle = boost::dynamic_pointer_cast<CircleHole>(hole)) {
        const Vec3 c = ToVec(board.LocalToWorld(circle->GetCenter()));
        h.circle = true;
        h.cu = c(m.a1);
        h.cv = c(m.a2);
        h.radius = circle->GetRadius();
      } else if (auto notch = boost::dynamic_pointer_cast<Notch>(hole)) {
        for (const _3dPoint& p : notch->GetOutline()) h.polygon.push_back(toPlane(ToVec(p)));
      } else {
        continue;
      }
      holes.push_back(std::move(h));
    }
    double umin = outline[0].u, umax = umin, vmin = outline[0].v, vmax = vmin;
    for (const PlanePoint& p : outline) {
      umin = std::min(umin, p.u);
      umax = std::max(umax, p.u);
      vmin = std::min(vmin, p.v);
      vmax = std::max(vmax, p.v);
    }
    const std::vector<double>& gu = grid[m.a1].refined;
    const std::vector<double>& gv = grid[m.a2].refined;
    // The snapped bounding box as grid indices; the cells span i0..i1-1 and j0..j1-1.
    const int i0 = grid[m.a1].Index(umin), i1 = grid[m.a1].Index(umax);
    const int j0 = grid[m.a2].Index(vmin), j1 = grid[m.a2].Index(vmax);
    auto nodeAt = [&](int i, int j) {
      std::array<int, 3> idx{};
      idx[m.axis] = m.plane;
      idx[m.a1] = i;
      idx[m.a2] = j;
      // The key is unique because idx[0] < n0 and idx[1] < n1. With n0 = 5 and n1 = 4, idx (2, 3,
      // 1) gives 2 + 5·(3 + 4·1) = 37.
      const std::int64_t key = idx[0] + n0 * (idx[1] + n1 * static_cast<std::int64_t>(idx[2]));
      auto it = nodeOf.find(key);
      if (it != nodeOf.end()) return it->second;
      const int id = static_cast<int>(impl->nodePos.size());
      nodeOf.emplace(key, id);
      impl->nodePos.emplace_back(grid[0].refined[idx[0]], grid[1].refined[idx[1]], grid[2].refined[idx[2]]);
      impl->nodeGrid.push_back(idx);
      nodeBoards.emplace_back();
      return id;
    };
    for (int i = i0; i < i1; ++i)
      for (int j = j0; j < j1; ++j) {
        const double cu = 0.5 * (gu[i] + gu[i + 1]), cv = 0.5 * (gv[j] + gv[j + 1]);
        // A cell is kept or dropped whole, by its centre: a cell whose centre lies outside the
        // outline or inside any opening is dropped.
        if (!InsidePolygon(outline, cu, cv)) continue;
        bool cut = false;
        for (const PlaneHole& h : holes) cut = cut || h.Contains(cu, cv);
        if (cut) continue;
        Element e;
        e.board = static_cast<int>(b);
        // The corners run counter-clockwise in the (a1, a2) plane, which is clockwise in the board
        // frame when ux and uy are oriented the other way.
        e.node = {nodeAt(i, j), nodeAt(i + 1, j), nodeAt(i + 1, j + 1), nodeAt(i, j + 1)};
        for (int c = 0; c < 4; ++c) {
          const Vec3 d = impl->nodePos[e.node[c]] - m.origin;
          e.x[c] = d.dot(m.ux);
          e.y[c] = d.dot(m.uy);
        }
        // The cross product of the diagonals is twice the signed area in the board frame. A
        // negative value is repaired by swapping corners 1 and 3, which keeps the Element order
        // counter-clockwise.
        const double area2 = (e.x[2] - e.x[0]) * (e.y[3] - e.y[1]) - (e.x[3] - e.x[1]) * (e.y[2] - e.y[0]);
        if (area2 < 0) {
          std::swap(e.node[1], e.node[3]);
          std::swap(e.x[1], e.x[3]);
          std::swap(e.y[1], e.y[3]);
        }
        // Boards are meshed one after another, so each board's element ids are consecutive.
        m.elements.push_back(static_cast<int>(impl->elements.size()));
        impl->elements.push_back(e);
        for (int c = 0; c < 4; ++c) {
          auto& list = nodeBoards[e.node[c]];
          if (std::find(list.begin(), list.end(), static_cast<int>(b)) == list.end())
            list.push_back(static_cast<int>(b));
          // A node is entered once per board. Its position in nodes also indexes local and
          // nodeElements, and these three lists grow together.
          if (m.index.emplace(e.node[c], static_cast<int>(m.nodes.size())).second) {
            m.nodes.push_back(e.node[c]);
            m.local.emplace_back(e.x[c], e.y[c]);
            m.nodeElements.emplace_back();
          }
          m.nodeElements[m.index[e.node[c]]].push_back(m.elements.back());
        }
      }
    if (m.elements.empty())
      return fail(SolveStatus::InvalidInput, name + " has no area left to mesh (openings cover it)");

    // Nodes on every board edge, found on the grid.
    m.edgeNodes.assign(board.GetEdges().size(), {});
    m.edgeAngle.assign(board.GetEdges().size(), 0.0);
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const PlanePoint& p = outline[k];
      const PlanePoint& q = outline[(k + 1) % outline.size()];
      const int pi = grid[m.a1].Index(p.u), pj = grid[m.a2].Index(p.v);
      const int qi = grid[m.a1].Index(q.u), qj = grid[m.a2].Index(q.v);
      const _2dLine& line = board.GetEdges()[k].GetLine();
      const double dx = line.GetEndPoint().x - line.GetStartPoint().x;
      const double dy = line.GetEndPoint().y - line.GetStartPoint().y;
      // The edge direction (dx, dy) turned by +90° is (-dy, dx). For an edge along +x this gives
      // atan2(1, -0) = π/2, so the bars crossing that edge run along y.
      m.edgeAngle[k] = std::atan2(dx, -dy);  // the edge direction turned by +90°
      // An edge that collapses to a single grid point keeps no nodes.
      if (pi == qi && pj == qj) continue;
      for (std::size_t t = 0; t < m.nodes.size(); ++t) {
        const auto& idx = impl->nodeGrid[m.nodes[t]];
        const int i = idx[m.a1], j = idx[m.a2];
        // A node is on the edge when it lies on the edge's grid line between its ends, inclusive.
        // This scans every node of the board for each edge.
        const bool on = (pi == qi) ? (i == pi && j >= std::min(pj, qj) && j <= std::max(pj, qj))
                                   : (j == pj && i >= std::min(pi, qi) && i <= std::max(pi, qi));
        if (on) m.edgeNodes[k].push_back(static_cast<int>(t));
      }
      // In order along the edge: neighbours in the list are neighbours on the grid.
      std::sort(m.edgeNodes[k].begin(), m.edgeNodes[k].end(), [&](int x, int y) {
        const auto& gx = impl->nodeGrid[m.nodes[x]];
        const auto& gy = impl->nodeGrid[m.nodes[y]];
        return pi == qi ? gx[m.a2] < gy[m.a2] : gx[m.a1] < gy[m.a1];
      });
    }
  }

  // Joined nodes and the joints between boards.
  const std::size_t nb = boards.size();
  // For each pair of boards (lower index first), the number of nodes both of them hold.
  std::map<std::pair<int, int>, int> shared;
  for (const auto& list : nodeBoards)
    for (std::size_t a = 0; a < list.size(); ++a)
      for (std::size_t c = a + 1; c < list.size(); ++c)
        ++shared[{std::min(list[a], list[c]), std::max(list[a], list[c])}];
  // A stretch of a board edge between neighbouring nodes is joined where
  // another board holds both of its nodes (a board attached along it); a
  // node merely shared with another board (the end of a free edge that
  // meets a wall's side) does not join the edge.
  for (std::size_t b = 0; b < nb; ++b) {
    BoardMesh& m = impl->boards[b];
    m.joined.assign(m.nodes.size(), 0);
    m.edgeJoined.assign(m.edgeNodes.size(), 0);
    for (std::size_t k = 0; k < m.edgeNodes.size(); ++k) {
      const std::vector<int>& edge = m.edgeNodes[k];
      for (std::size_t s = 0; s + 1 < edge.size(); ++s) {
        const std::vector<int>& p = nodeBoards[m.nodes[edge[s]]];
        const std::vector<int>& q = nodeBoards[m.nodes[edge[s + 1]]];
        bool attached = false;
        for (int other : p)
          if (other != static_cast<int>(b) && std::find(q.begin(), q.end(), other) != q.end()) attached = true;
        if (!attached) continue;
        // Both ends of a joined stretch are marked, so a node at the end of a joined stretch
        // counts as joined.
        m.joined[edge[s]] = m.joined[edge[s + 1]] = 1;
        m.edgeJoined[k] = 1;
      }
    }
  }

  // Extra supports.
  const int nn = static_cast<int>(impl->nodePos.size());
  // Every unknown of every node starts at 0; the supports below set their held components to -1.
  impl->eq.assign(static_cast<std::size_t>(nn) * 6, 0);
  supported.assign(nn, 0);
  for (const ShellLineSupport& s : supports) {
    const Vec3 a = ToVec(s.a), d = ToVec(s.b) - a;
    const double len2 = d.squaredNorm();
    for (int p = 0; p < nn; ++p) {
      // t is the clamped projection onto the support's segment; a support of zero length acts as a
      // point at a. With a = origin, b = (1000, 0, 0) and mergeTol 0.5, a node at (500, 0.8, 0)
      // lies 0.8 ≤ 1.5 mm away and is caught.
      const double t = len2 > 0 ? std::clamp((impl->nodePos[p] - a).dot(d) / len2, 0.0, 1.0) : 0.0;
      if ((impl->nodePos[p] - (a + t * d)).norm() > 1.0 + mergeTol) continue;
      for (int c = 0; c < 3; ++c) {
        if (s.translations[c]) impl->eq[6 * p + c] = -1;
        if (s.rotations[c]) impl->eq[6 * p + 3 + c] = -1;
      }
      // A node is flagged supported even when the support holds none of its components.
      supported[p] = 1;
    }
  }

  // Every part of the tank must rest on a bottom slab or on a support.
  std::vector<int> parent(nb);
  std::iota(parent.begin(), parent.end(), 0);
  // Union-find root lookup with path halving.
  auto root = [&parent](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (const auto& [pair, count] : shared)
    if (count >= 2) parent[root(pair.first)] = root(pair.second);
  std::vector<char> held(nb, 0);
  for (std::size_t b = 0; b < nb; ++b) {
    const BoardMesh& m = impl->boards[b];
    // A board of kind 1 rests only when the subgrade modulus is positive; any board also rests
    // through any node on a support.
    bool rests = m.kind == 1 && options.subgradeModulus > 0;
    for (int node : m.nodes) rests = rests || supported[node];
    if (rests) held[root(static_cast<int>(b))] = 1;
  }
  bool anyHeld = false;
  // Checked before the loop below, so a tank with nothing resting gets the "no board rests"
  // reason, not a mechanism report naming its first board.
  for (std::size_t b = 0; b < nb; ++b) anyHeld = anyHeld || held[root(static_cast<int>(b))];
  if (!anyHeld)
    return fail(SolveStatus::Singular,
                "no board rests on the ground: the tank needs a bottom slab (on elastic springs) to stand on");
  for (std::size_t b = 0; b < nb; ++b)
    if (!held[root(static_cast<int>(b))])
      return fail(SolveStatus::Singular, BoardName(boards, b) +
                                             " is not joined along an edge to any part of the tank that rests "
                                             "on the ground: it is a mechanism");
  // The meshing's look-ups are done with: their memory goes before the
  // stiffness and its factor take theirs.
  FreeStorage(nodeOf);
  FreeStorage(nodeBoards);
  FreeStorage(shared);
  return true;
}

}  // namespace analysis
