// Internal to the files of the whole-tank shell model (shell.cpp,
// shell_mesh.cpp, shell_element.cpp, shell_assembly.cpp, shell_moments.cpp)
// and included by no other: the element's and the board meshes' types, the
// constants and small helpers they share, and the model's inside
// (ShellTankModel::Impl).  Units as in shell.cpp: N and mm.
#pragma once

#include "platform/analysis/shell.h"

#include "platform/analysis/cholesky.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace analysis {

namespace shell_detail {

using Vec3 = Eigen::Vector3d;
using Mat3 = Eigen::Matrix3d;
using ElemMat = Eigen::Matrix<double, 24, 24>;

constexpr double kGauss = 0.57735026918962576;  // 1/√3

// Natural coordinates of the four corners, counter-clockwise.
constexpr double kCornerXi[4] = {-1.0, 1.0, 1.0, -1.0};
constexpr double kCornerEta[4] = {-1.0, -1.0, 1.0, 1.0};

// Frees a container's storage (clear() keeps it).
template <class Container>
void FreeStorage(Container& c) {
  Container().swap(c);
}

// ---------------------------------------------------------------------------
// Four-node flat shell in the board's frame.

struct Shape {
  double n[4], dxi[4], deta[4];
  Shape(double xi, double eta) {
    for (int i = 0; i < 4; ++i) {
      n[i] = 0.25 * (1 + kCornerXi[i] * xi) * (1 + kCornerEta[i] * eta);
      dxi[i] = 0.25 * kCornerXi[i] * (1 + kCornerEta[i] * eta);
      deta[i] = 0.25 * kCornerEta[i] * (1 + kCornerXi[i] * xi);
    }
  }
};

struct Element {
  int board = 0;
  std::array<int, 4> node{};
  double x[4] = {}, y[4] = {};  // board-local corner coordinates, mm, counter-clockwise
};

struct Material {
  double membrane = 0.0;  // E t / (1 - ν²), N/mm
  double bending = 0.0;   // E t³ / (12 (1 - ν²)), N·mm
  double shear = 0.0;     // k G t, N/mm
  double drill = 0.0;     // penalty, N/mm
  double nu = 0.2;
};

// Board-local positions of the element's 2 × 2 Gauss points.
struct GaussPoints {
  double x[4], y[4];
};

// The element's Gauss point moments (mx, my, mxy at each of the four
// points in turn) from the world-frame rotations of its four corners (three
// per corner): linear in them, with weights set by the element's shape and
// its board's material and frame alone.
using MomentMap = Eigen::Matrix<double, 12, 12>;

// The element's pieces the other files use (shell_element.cpp).
Eigen::Matrix2d Jacobian(const Element& e, const Shape& s);
ElemMat ElementStiffness(const Element& e, const Material& mat, double spring);
GaussPoints ElementGaussPoints(const Element& e);
MomentMap ElementMomentMap(const Element& e, const Material& mat, const Mat3& rot);
void NaturalCoordinates(const Element& e, double x, double y, double& xi, double& eta);

// One element's share in a node's recovered moment: weights of its four
// Gauss point values.
struct RecoveryTerm {
  int element = 0;
  double w[4] = {0, 0, 0, 0};
};

struct BoardMesh {
  int kind = 0;
  int axis = 2;          // world axis along the normal
  int a1 = 0, a2 = 1;    // world axes in the plane
  int plane = 0;         // grid index along `axis`
  Vec3 origin, ux, uy, n;
  Mat3 rot;              // rows ux, uy, n: board frame from world
  Material mat;
  double thickness = 0;
  double reinAngle = 0;
  std::vector<int> elements;  // consecutive element ids
  std::vector<int> nodes;  // global node ids
  std::unordered_map<int, int> index;  // global node -> position in nodes
  std::vector<_2dPoint> local;
  std::vector<PlatePoint> outline;  // the board's corners in its frame
  std::vector<char> joined;      // per node: on a joined stretch of a board edge
  std::vector<char> edgeJoined;  // per board edge: another board is attached along some of it
  std::vector<std::vector<int>> nodeElements;  // per board node, the board's elements on it
  std::vector<std::vector<int>> edgeNodes;  // per board edge, positions in nodes
  std::vector<double> edgeAngle;            // direction of the bars crossing edge k (board-local)
  std::vector<std::vector<RecoveryTerm>> recovery;  // per board node: how its moment is recovered
  // The band along each joined edge (see CollectSpanMoments), and per board
  // node the bands it lies in; both depend on the mesh only.
  struct SpanBand {
    int edge = 0;
    PlatePoint a, b;
  };
  std::vector<SpanBand> bands;
  std::vector<std::vector<int>> nodeBands;
  double reinCos = 1.0, reinSin = 0.0;       // of reinAngle
  std::vector<double> edgeCos, edgeSin;      // of edgeAngle
};

}  // namespace shell_detail

// The shell model's files name the shared pieces as their own.
using namespace shell_detail;

// ---------------------------------------------------------------------------

struct ShellTankModel::Impl {
  ShellOptions options;
  std::vector<Vec3> nodePos;
  std::vector<std::array<int, 3>> nodeGrid;
  std::vector<BoardMesh> boards;
  std::vector<Element> elements;
  std::vector<int> eq;  // 6 per node; -1 = held
  int unknowns = 0;
  SparseCholesky cholesky;
  // Each element's moment map (ElementMomentMap), as an index into the
  // maps: the elements of a board's regular mesh share a handful.
  std::vector<MomentMap> momentMaps;
  std::vector<int> elementMap;

  // Buffers of Fill, kept from one load case to the next.
  struct FillScratch {
    Eigen::VectorXd u;
    std::vector<Eigen::Matrix<double, 12, 1>> gauss;
    std::vector<double> nodal;
    std::vector<double> projected;
  };

  bool Load(const TankCaseLoads& loads, double selfWeightFactor, Eigen::VectorXd& f, std::string& why) const;
  // Board b's loads and self weight as nodal forces at the board's own
  // nodes: six values per node, in the order of BoardMesh::nodes.  `scratch`
  // holds 6 values per mesh node, all zero, and is left so when the loads
  // are good.
  bool BoardLoad(std::size_t b, const PlateLoadCase* lc, double selfWeightFactor, Eigen::VectorXd& scratch,
                 std::vector<double>& out, std::string& why) const;
  // The load vector of the free unknowns (`unknowns` values at f) from
  // every board's nodal forces; `scratch` as for BoardLoad.
  bool Assemble(const std::vector<const std::vector<double>*>& parts, Eigen::VectorXd& scratch, double* f,
                std::string& why) const;
  void Fill(const Eigen::Ref<const Eigen::VectorXd>& x, ShellResult& result, FillScratch& scratch) const;
  // The displacements of every node (six per node, world axes) from the
  // solution of the free unknowns.
  void Displacements(const Eigen::Ref<const Eigen::VectorXd>& x, Eigen::VectorXd& u) const;
  // Board b's nodal moments (mx, my, mxy in kN·m/m, three per board node in
  // the order of BoardMesh::nodes) from the nodal displacements u.
  void NodalMoments(std::size_t b, const Eigen::VectorXd& u, FillScratch& scratch, double* out) const;
  // Board b's moments in the directions its extremes are taken in, from
  // its nodal moments: the moments of the X and Y bars at every node (two
  // per node), then the moment across each edge at the edge's nodes, edge
  // after edge.  ProjectedSize values.
  std::size_t ProjectedSize(std::size_t b) const;
  void Project(std::size_t b, const double* nodal, double* out) const;
  // Board b's edge and span extremes from its projected moments.
  void Extremes(std::size_t b, const double* projected, BoardMoments& out) const;
  // Solves the loadings a block at a time and hands each solution (the free
  // unknowns) to `take` with the loading's index; false with the reason and
  // status on failure.  With `reuseBoardLoads` a board's nodal forces are
  // kept for the later loadings that repeat its loads (cell patterns and
  // combinations do); loadings that seldom repeat them (the basic ones)
  // keep none.
  bool SolveBlocks(const std::vector<ShellLoading>& loadings, int block, bool reuseBoardLoads,
                   const std::function<void(std::size_t, const Eigen::Ref<const Eigen::VectorXd>&)>& take,
                   int progressFrom, int progressTo, SolveStatus& status, std::string& reason) const;
  // The same for loadings that repeat no board's loads, on the worker
  // threads, `take` running with the thread's scratch: where the BLAS may
  // be called from several threads at once, whole blocks (right-hand sides,
  // solve, moments) each on a thread; otherwise the loadings of one block
  // on the threads (their right-hand sides, then, once the block is solved,
  // their moments).  The blocks are cut as SolveBlocks cuts them and each
  // is solved alone, so a loading's solution does not depend on the number
  // of threads.
  bool SolveBlocksInParallel(
      const std::vector<ShellLoading>& loadings, int block,
      const std::function<void(std::size_t, const Eigen::Ref<const Eigen::VectorXd>&, FillScratch&)>& take,
      int progressFrom, int progressTo, SolveStatus& status, std::string& reason) const;
  // Whether the loadings can be solved (the factor is there, one load case
  // per board, finite self-weight factors); else the reason and status.
  bool CheckLoadings(const std::vector<ShellLoading>& loadings, SolveStatus& status, std::string& reason) const;
  // The steps of building the model (ShellTankModel::Build) on `impl`:
  // the boards meshed on the grid, joined and held by the extra supports,
  // `supported` flagging the supported nodes (false with the status and
  // reason where the boards cannot be meshed or a part of the tank rests on
  // nothing; shell_mesh.cpp); the stiffness of the numbered unknowns, upper
  // triangle (shell_assembly.cpp); the moment recovery's weights, span
  // bands and moment maps (shell_moments.cpp).
  static bool MeshBoards(Impl* impl, const std::vector<BoardPtr>& boards, const std::vector<double>& elasticModuli,
                         const ShellOptions& options, const std::vector<ShellLineSupport>& supports, double mergeTol,
                         std::vector<char>& supported, SolveStatus& status, std::string& reason);
  static void Stiffness(Impl* impl, const ShellOptions& options, Eigen::SparseMatrix<double>& k);
  static void SetUpRecovery(Impl* impl, const std::vector<char>& supported);
};

}  // namespace analysis
