// The sparse Cholesky of the shell model against CHOLMOD's own
// factorise-and-solve: its own permuted copy (exact zeros left out), the
// in-place solves and the freeing of the matrix and of the factor must not
// change a single bit of the solutions.  The large products cut among the
// threads and the solves made on several threads at once must not let the
// number of threads change a bit; a product cut into pieces is the whole
// call within the rounding its sizes allow (OpenBLAS does not promise the
// whole call's bits for a piece: some of its kernels treat small sizes by
// other paths).  The suite runs once more under each OpenBLAS core type the
// processor runs (tests/CMakeLists.txt), so that one machine exercises
// each kernel path.
#include "platform/analysis/cholesky.h"

#include "platform/analysis/blas.h"
#include "platform/analysis/parallel.h"
#include "tests/blas_core.h"

#include <gtest/gtest.h>
#include <suitesparse/cholmod.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using analysis::SparseCholesky;

extern "C" {
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* b, const int* ldb, const double* beta, double* c,
            const int* ldc);
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m, const int* n,
            const double* alpha, const double* a, const int* lda, double* b, const int* ldb);
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha, const double* a,
            const int* lda, const double* beta, double* c, const int* ldc);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
}

namespace {

// Checks, where the suite runs under a core type of its own, that OpenBLAS
// runs it.
::testing::Environment* const kCoreType = ::testing::AddGlobalTestEnvironment(new blas_core::RequestedCoreType);

// The upper triangle of a stiffness-like matrix: a grid of nodes with six
// unknowns each, every pair of neighbouring nodes coupled by a full 6 × 6
// block in the pattern, half of whose entries are exactly zero (as the
// membrane and bending unknowns of a flat shell are), positive definite by
// a dominant diagonal.
Eigen::SparseMatrix<double> GridStiffness(int nx, int ny) {
  const int nodes = nx * ny, n = 6 * nodes;
  std::vector<Eigen::Triplet<double>> entries;
  const auto couple = [&](int p, int q) {
    for (int a = 0; a < 6; ++a)
      for (int b = 0; b < 6; ++b) {
        const int row = 6 * p + a, col = 6 * q + b;
        if (row > col) continue;
        // Unknowns 0–2 and 3–5 do not couple: stored zeros.
        const bool zero = (a < 3) != (b < 3);
        const double v = zero ? 0.0 : (p == q && a == b ? 40.0 + a : -1.0 / (1 + a + b + ((p + q) % 5)));
        entries.emplace_back(row, col, v);
      }
  };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int p = j * nx + i;
      couple(p, p);
      if (i + 1 < nx) couple(p, p + 1);
      if (j + 1 < ny) couple(p, p + nx);
      if (i + 1 < nx && j + 1 < ny) couple(p, p + nx + 1);
    }
  Eigen::SparseMatrix<double> upper(n, n);
  upper.setFromTriplets(entries.begin(), entries.end());
  upper.makeCompressed();
  return upper;
}

Eigen::MatrixXd RightHandSides(Eigen::Index n, Eigen::Index width) {
  Eigen::MatrixXd b(n, width);
  for (Eigen::Index j = 0; j < width; ++j)
    for (Eigen::Index i = 0; i < n; ++i) b(i, j) = std::sin(0.37 * static_cast<double>(i + 1) * static_cast<double>(j + 1));
  return b;
}

// CHOLMOD's own supernodal factorisation and solve with the same ordering.
Eigen::MatrixXd CholmodSolution(const Eigen::SparseMatrix<double>& upper, const Eigen::MatrixXd& b) {
  analysis::KeepBlasOnCallingThread();  // the BLAS as our solver runs it
  cholmod_common c;
  cholmod_start(&c);
  c.print = 0;
  c.supernodal = CHOLMOD_SUPERNODAL;
  c.final_ll = 1;
  c.nmethods = 1;
  c.method[0].ordering = CHOLMOD_AMD;
  c.postorder = 1;
  cholmod_sparse a{};
  a.nrow = a.ncol = static_cast<std::size_t>(upper.rows());
  a.nzmax = static_cast<std::size_t>(upper.nonZeros());
  a.p = const_cast<int*>(upper.outerIndexPtr());
  a.i = const_cast<int*>(upper.innerIndexPtr());
  a.x = const_cast<double*>(upper.valuePtr());
  a.stype = 1;
  a.itype = CHOLMOD_INT;
  a.xtype = CHOLMOD_REAL;
  a.dtype = CHOLMOD_DOUBLE;
  a.sorted = 1;
  a.packed = 1;
  cholmod_factor* l = cholmod_analyze(&a, &c);
  cholmod_factorize(&a, l, &c);
  cholmod_dense rhs{};
  rhs.nrow = static_cast<std::size_t>(b.rows());
  rhs.ncol = static_cast<std::size_t>(b.cols());
  rhs.nzmax = rhs.nrow * rhs.ncol;
  rhs.d = rhs.nrow;
  rhs.x = const_cast<double*>(b.data());
  rhs.xtype = CHOLMOD_REAL;
  rhs.dtype = CHOLMOD_DOUBLE;
  cholmod_dense* x = cholmod_solve(CHOLMOD_A, l, &rhs, &c);
  Eigen::MatrixXd out = Eigen::Map<const Eigen::MatrixXd>(static_cast<const double*>(x->x), b.rows(), b.cols());
  cholmod_free_dense(&x, &c);
  cholmod_free_factor(&l, &c);
  cholmod_finish(&c);
  return out;
}

bool SameBits(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  return a.rows() == b.rows() && a.cols() == b.cols() &&
         std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

// The rounding a sum of k products may carry, in any order of summation
// and with or without fused multiply-adds: γ_k = k u / (1 − k u), u the
// unit roundoff of a double.
double Gamma(int k) {
  const double u = DBL_EPSILON / 2;
  return k * u / (1.0 - k * u);
}

std::vector<double> Magnitudes(std::vector<double> v) {
  for (double& x : v) x = std::fabs(x);
  return v;
}

// Entries (i, j) of the m × n block of column-major c and d (leading
// dimension ld; of the lower triangle only, where lower) that differ by
// more than tolerance × bound(i, j); the entries outside the block must
// not differ at all.  Returns a description of the first failure, or "".
std::string Beyond(const std::vector<double>& c, const std::vector<double>& d, const std::vector<double>& bound,
                   double tolerance, int m, int n, int ld, bool lower = false) {
  int failures = 0;
  std::string first;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < ld; ++i) {
      const std::size_t at = static_cast<std::size_t>(j) * ld + i;
      const bool inside = i < m && (!lower || i >= j);
      const double allowed = inside ? tolerance * bound[at] : 0.0;
      if (inside ? std::fabs(c[at] - d[at]) <= allowed : std::memcmp(&c[at], &d[at], sizeof(double)) == 0) continue;
      if (++failures == 1)
        first = "(" + std::to_string(i) + ", " + std::to_string(j) + "): " + std::to_string(c[at]) + " against " +
                std::to_string(d[at]) + ", allowed " + std::to_string(allowed);
    }
  return failures == 0 ? std::string() : std::to_string(failures) + " entries beyond their rounding, first " + first;
}

}  // namespace

// The large grid's factor has supernodes of more than a page of columns,
// whose unused upper triangles are handed back after the factorisation,
// and products large enough to be cut among the threads.  Where nothing is
// cut (the small grid) the solutions are CHOLMOD's to the bit; where the
// products are cut, they are the same to the bit on one thread and on
// four, and CHOLMOD's within the rounding of a well-conditioned system.
TEST(SparseCholesky, SolutionsAreCholmodsToTheBitForOneOrManyRightHandSides) {
  struct Case {
    int nx, ny, width;
    std::vector<int> threads;
  };
  for (const Case& c : {Case{12, 9, 1, {0}}, Case{12, 9, 3, {0}}, Case{12, 9, 8, {0}}, Case{90, 90, 8, {1, 4}}}) {
    const Eigen::SparseMatrix<double> upper = GridStiffness(c.nx, c.ny);
    const Eigen::MatrixXd b = RightHandSides(upper.rows(), c.width);
    const Eigen::MatrixXd expected = CholmodSolution(upper, b);
    const bool cut = c.threads.size() > 1;
    Eigen::MatrixXd firstRun;
    for (const int threads : c.threads) {
      SCOPED_TRACE("grid " + std::to_string(c.nx) + " x " + std::to_string(c.ny) + ", right-hand sides: " +
                   std::to_string(c.width) + ", threads: " + std::to_string(threads));
      analysis::SetWorkerThreads(threads);
      SparseCholesky kept, released;
      std::string why;
      ASSERT_TRUE(kept.Analyse(upper, why)) << why;
      ASSERT_TRUE(kept.Factorise(upper, 1e-12, why)) << why;
      Eigen::SparseMatrix<double> copy = upper;
      ASSERT_TRUE(released.Analyse(copy, why)) << why;
      ASSERT_TRUE(released.FactoriseReleasing(copy, 1e-12, why)) << why;
      EXPECT_EQ(copy.nonZeros(), 0);  // the caller's matrix is gone
      Eigen::MatrixXd x;
      ASSERT_TRUE(kept.Solve(b, x));
      Eigen::MatrixXd inPlace = b;
      ASSERT_TRUE(released.SolveInPlace(inPlace));
      EXPECT_TRUE(SameBits(inPlace, x));
      if (!cut) {
        EXPECT_TRUE(SameBits(x, expected));
      } else {
        // A diagonally dominant matrix: two backward-stable solves agree
        // far closer than this, and a wrong piece far less.
        EXPECT_LT((x - expected).cwiseAbs().maxCoeff(), 1e-10 * expected.cwiseAbs().maxCoeff());
        if (firstRun.size() == 0)
          firstRun = x;
        else
          EXPECT_TRUE(SameBits(x, firstRun)) << "the number of threads changed the solution";
      }
      // The solutions satisfy the equations (the full symmetric matrix).
      const Eigen::SparseMatrix<double> full = upper.selfadjointView<Eigen::Upper>();
      EXPECT_LT((full * x - b).cwiseAbs().maxCoeff(), 1e-10);
    }
  }
  analysis::SetWorkerThreads(0);
}

// Blocks of right-hand sides solved on several threads at once, each with
// its own workspaces, against the same blocks solved one after the other.
TEST(SparseCholesky, SolvesAtOnceOnSeveralThreadsAreThoseMadeOneByOne) {
  if (!analysis::BlasThreadSafe()) GTEST_SKIP() << "the BLAS in use may not be called from two threads at once";
  const Eigen::SparseMatrix<double> upper = GridStiffness(40, 30);
  SparseCholesky chol;
  std::string why;
  ASSERT_TRUE(chol.Analyse(upper, why)) << why;
  ASSERT_TRUE(chol.Factorise(upper, 1e-12, why)) << why;
  constexpr int kBlocks = 6;
  std::vector<Eigen::MatrixXd> alone(kBlocks), together(kBlocks);
  for (int k = 0; k < kBlocks; ++k) {
    alone[k] = RightHandSides(upper.rows(), 8) * (1.0 + k);
    together[k] = alone[k];
    ASSERT_TRUE(chol.SolveInPlace(alone[k]));
  }
  // Every block solved many times over, so that the solves overlap.
  std::vector<int> wrong(kBlocks, 0);
  std::vector<std::thread> threads;
  for (int k = 0; k < kBlocks; ++k)
    threads.emplace_back([&, k] {
      analysis::SolveScratch scratch;
      const Eigen::MatrixXd b = together[k];
      for (int round = 0; round < 20; ++round) {
        together[k] = b;
        if (!chol.SolveInPlace(together[k], scratch) || !SameBits(together[k], alone[k])) ++wrong[k];
      }
    });
  for (std::thread& t : threads) t.join();
  for (int k = 0; k < kBlocks; ++k) EXPECT_EQ(wrong[k], 0) << "block " << k;
}

// The factorisation's products cut into pieces of rows, on the threads:
// every operand form of a product (the pieces of a transposed A start at
// other columns) and a triangular solve from the right, of sizes that
// leave a short last piece.  The cut is the whole call within the rounding
// the sizes allow, and the same to the bit on one thread and on four.
TEST(SparseCholesky, ProductsCutIntoPiecesAreTheWholeCalls) {
  const auto values = [](int count, double scale) {
    std::vector<double> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = std::sin(scale * (i + 1)) + (i % 7) * 0.01;
    return v;
  };
  const int m = 2237, n = 130, k = 170;
  for (const char* t : {"NN", "NT", "TN", "TT"}) {
    SCOPED_TRACE(std::string("product ") + t);
    const bool ta = t[0] == 'T', tb = t[1] == 'T';
    const int lda = ta ? k : m, ldb = tb ? n : k, ldc = m + 3;
    const std::vector<double> a = values(lda * (ta ? m : k), 0.37), b = values(ldb * (tb ? k : n), 0.53);
    const std::vector<double> c0 = values(ldc * n, 0.11);
    const double alpha = -1.0, beta = 0.75;
    std::vector<double> whole = c0;
    dgemm_(&t[0], &t[1], &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, whole.data(), &ldc);
    std::vector<std::vector<double>> cuts;
    for (const int threads : {1, 4}) {
      analysis::SetWorkerThreads(threads);
      std::vector<double>& cut = cuts.emplace_back(c0);
      const analysis::SplitProducts split;
      dgemm_(&t[0], &t[1], &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, cut.data(), &ldc);
    }
    EXPECT_TRUE(SameBits(cuts[0], cuts[1])) << "the number of threads changed the product";
    // |α| |op(A)| |op(B)| + |β| |C₀|: two sums of k products each differ
    // by at most 2 γ(k + 2) of it.
    const double absAlpha = std::fabs(alpha), absBeta = std::fabs(beta);
    const std::vector<double> absA = Magnitudes(a), absB = Magnitudes(b);
    std::vector<double> bound = Magnitudes(c0);
    dgemm_(&t[0], &t[1], &m, &n, &k, &absAlpha, absA.data(), &lda, absB.data(), &ldb, &absBeta, bound.data(), &ldc);
    EXPECT_EQ(Beyond(whole, cuts[0], bound, 2.01 * Gamma(k + 2), m, n, ldc), "");
    EXPECT_FALSE(SameBits(whole, c0));
  }
  // X Lᵀ = B for X, L lower triangular with a dominant diagonal (zeros
  // above it).  Each solve is backward stable: X̂ (L + ΔL)ᵀ = B with
  // |ΔL| ≤ γ(n) |L|; its residual, worked by a product of n + 1 terms,
  // within 2 γ(n + 1) (|X̂| |Lᵀ| + |B|).
  std::vector<double> l = values(n * n, 0.29);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) l[static_cast<std::size_t>(j) * n + i] = 0.0;
  for (int i = 0; i < n; ++i) l[static_cast<std::size_t>(i) * n + i] = 10.0 + i % 3;
  const int ldb = m + 1;
  const std::vector<double> b0 = values(ldb * n, 0.71);
  const double one = 1.0, minusOne = -1.0;
  std::vector<double> whole = b0;
  dtrsm_("R", "L", "T", "N", &m, &n, &one, l.data(), &n, whole.data(), &ldb);
  std::vector<std::vector<double>> cuts;
  for (const int threads : {1, 4}) {
    analysis::SetWorkerThreads(threads);
    std::vector<double>& cut = cuts.emplace_back(b0);
    const analysis::SplitProducts split;
    dtrsm_("R", "L", "T", "N", &m, &n, &one, l.data(), &n, cut.data(), &ldb);
  }
  EXPECT_TRUE(SameBits(cuts[0], cuts[1])) << "the number of threads changed the solve";
  const std::vector<double> absL = Magnitudes(l);
  for (const std::vector<double>* x : {&whole, &cuts[0]}) {
    SCOPED_TRACE(x == &whole ? "the whole solve" : "the cut solve");
    std::vector<double> residual = b0, bound = Magnitudes(b0);
    const std::vector<double> absX = Magnitudes(*x);
    dgemm_("N", "T", &m, &n, &n, &one, x->data(), &ldb, l.data(), &n, &minusOne, residual.data(), &ldb);
    dgemm_("N", "T", &m, &n, &n, &one, absX.data(), &ldb, absL.data(), &n, &one, bound.data(), &ldb);
    std::vector<double> zero = b0;  // rows below m are not the solve's
    for (int j = 0; j < n; ++j) std::fill_n(zero.begin() + static_cast<std::ptrdiff_t>(j) * ldb, m, 0.0);
    EXPECT_EQ(Beyond(residual, zero, bound, 2.01 * Gamma(n + 1), m, n, ldb), "");
  }
  EXPECT_FALSE(SameBits(whole, b0));
  analysis::SetWorkerThreads(0);
}

// The lower triangle of a symmetric n × n block as the factorisation holds
// it, column-major with leading dimension ld; the upper triangle is not
// part of the result.
bool SameLowerTriangle(const std::vector<double>& a, const std::vector<double>& b, int n, int ld) {
  for (int j = 0; j < n; ++j) {
    const std::size_t at = static_cast<std::size_t>(j) * ld + j;
    if (std::memcmp(a.data() + at, b.data() + at, sizeof(double) * static_cast<std::size_t>(n - j)) != 0)
      return false;
  }
  return true;
}

// Whether l, a Cholesky factor of the lower triangle of a (order n,
// leading dimension ld), is one to the rounding of its order: a backward
// stable factorisation gives L̂ L̂ᵀ = A + ΔA with |ΔA| ≤ γ(n + 1) |L̂| |L̂ᵀ|,
// and the residual worked by a rank-n update adds γ(n + 1) (|L̂| |L̂ᵀ| + |A|).
std::string NotAFactorOf(const std::vector<double>& l, const std::vector<double>& a, int n, int ld) {
  std::vector<double> lower = l;  // the factor, zeros above its diagonal
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) lower[static_cast<std::size_t>(j) * ld + i] = 0.0;
  const std::vector<double> absL = Magnitudes(lower);
  std::vector<double> residual = a, bound = Magnitudes(a), expected = a;
  const double one = 1.0, minusOne = -1.0;
  dsyrk_("L", "N", &n, &n, &one, lower.data(), &ld, &minusOne, residual.data(), &ld);
  dsyrk_("L", "N", &n, &n, &one, absL.data(), &ld, &one, bound.data(), &ld);
  for (int j = 0; j < n; ++j)
    for (int i = j; i < n; ++i) expected[static_cast<std::size_t>(j) * ld + i] = 0.0;
  return Beyond(residual, expected, bound, 2.01 * Gamma(n + 1), n, n, ld, true);
}

// Rank-k updates cut into pieces of rows, for depths taken in one slice,
// in two halves and in full slices with a rest, as the factorisation calls
// them (C = A Aᵀ, and C − A Aᵀ of a trailing block); and a large diagonal
// block factorised a block of columns at a time, down to the column a
// matrix that is not positive definite fails at.  The cut is the same to
// the bit on one thread and on four, and the whole call within the
// rounding its sizes allow.
TEST(SparseCholesky, RankUpdatesAndFactorisationsCutIntoPiecesAreTheWholeCalls) {
  const auto values = [](std::size_t count, double scale) {
    std::vector<double> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = std::sin(scale * static_cast<double>(i + 1)) + (i % 5) * 0.02;
    return v;
  };
  struct Update {
    int n, k;
    double alpha, beta;
  };
  for (const Update u : {Update{1100, 200, 1.0, 0.0}, Update{900, 390, 1.0, 0.0}, Update{700, 1100, 1.0, 0.0},
                         Update{1500, 256, -1.0, 1.0}}) {
    SCOPED_TRACE("rank-" + std::to_string(u.k) + " update of " + std::to_string(u.n) + " rows");
    const int lda = u.n + 5, ldc = u.n + 2;
    const std::vector<double> a = values(static_cast<std::size_t>(lda) * u.k, 0.41);
    const std::vector<double> c0 = values(static_cast<std::size_t>(ldc) * u.n, 0.13);
    std::vector<double> whole = c0;
    dsyrk_("L", "N", &u.n, &u.k, &u.alpha, a.data(), &lda, &u.beta, whole.data(), &ldc);
    std::vector<std::vector<double>> cuts;
    for (const int threads : {1, 4}) {
      analysis::SetWorkerThreads(threads);
      std::vector<double>& cut = cuts.emplace_back(c0);
      const analysis::SplitProducts split;
      dsyrk_("L", "N", &u.n, &u.k, &u.alpha, a.data(), &lda, &u.beta, cut.data(), &ldc);
    }
    EXPECT_TRUE(SameLowerTriangle(cuts[0], cuts[1], u.n, ldc)) << "the number of threads changed the update";
    const double absAlpha = std::fabs(u.alpha), absBeta = std::fabs(u.beta);
    const std::vector<double> absA = Magnitudes(a);
    std::vector<double> bound = Magnitudes(c0);
    dsyrk_("L", "N", &u.n, &u.k, &absAlpha, absA.data(), &lda, &absBeta, bound.data(), &ldc);
    EXPECT_EQ(Beyond(whole, cuts[0], bound, 2.01 * Gamma(u.k + 2), u.n, u.n, ldc, true), "");
    EXPECT_FALSE(SameLowerTriangle(whole, c0, u.n, ldc));
  }
  // A symmetric positive definite block (a dominant diagonal), and the
  // same with a negative pivot at column 1000.
  for (const int n : {600, 1300}) {
    const int ld = n + 3;
    std::vector<double> spd = values(static_cast<std::size_t>(ld) * n, 0.23);
    for (int i = 0; i < n; ++i) spd[static_cast<std::size_t>(i) * ld + i] = n + 1.0 + i % 4;
    std::vector<double> failing = spd;
    if (n > 1000) failing[static_cast<std::size_t>(1000) * ld + 1000] = -1.0;
    for (const std::vector<double>* start : {&spd, &failing}) {
      SCOPED_TRACE("factorisation of order " + std::to_string(n) + (start == &spd ? "" : ", failing"));
      std::vector<double> whole = *start;
      int wholeInfo = -1;
      dpotrf_("L", &n, whole.data(), &ld, &wholeInfo);
      EXPECT_EQ(wholeInfo, start == &spd || n <= 1000 ? 0 : 1001);
      std::vector<std::vector<double>> cuts;
      for (const int threads : {1, 4}) {
        analysis::SetWorkerThreads(threads);
        std::vector<double>& cut = cuts.emplace_back(*start);
        int cutInfo = -1;
        {
          const analysis::SplitProducts split;
          dpotrf_("L", &n, cut.data(), &ld, &cutInfo);
        }
        EXPECT_EQ(cutInfo, wholeInfo) << "on " << threads << " threads";
      }
      EXPECT_TRUE(SameBits(cuts[0], cuts[1])) << "the number of threads changed the factor";
      if (wholeInfo == 0) {
        EXPECT_EQ(NotAFactorOf(whole, *start, n, ld), "") << "the whole factorisation";
        EXPECT_EQ(NotAFactorOf(cuts[0], *start, n, ld), "") << "the cut factorisation";
      }
    }
  }
  analysis::SetWorkerThreads(0);
}

TEST(SparseCholesky, ReleaseEndsTheSolvesUntilFactorisedAgain) {
  const Eigen::SparseMatrix<double> upper = GridStiffness(5, 4);
  const Eigen::MatrixXd b = RightHandSides(upper.rows(), 2);
  SparseCholesky chol;
  std::string why;
  ASSERT_TRUE(chol.Analyse(upper, why)) << why;
  ASSERT_TRUE(chol.Factorise(upper, 1e-12, why)) << why;
  Eigen::MatrixXd first;
  ASSERT_TRUE(chol.Solve(b, first));
  chol.Release();
  EXPECT_FALSE(chol.Factorised());
  Eigen::MatrixXd x = b;
  EXPECT_FALSE(chol.SolveInPlace(x));
  // The ordering stays: the same pattern factorises again, to the same bits.
  ASSERT_TRUE(chol.Factorise(upper, 1e-12, why)) << why;
  Eigen::MatrixXd again;
  ASSERT_TRUE(chol.Solve(b, again));
  EXPECT_TRUE(SameBits(first, again));
}

TEST(SparseCholesky, ReleasingFactorisationFreesTheMatrixAlsoWhenItFails) {
  const Eigen::SparseMatrix<double> upper = GridStiffness(3, 3);
  std::string why;
  {
    SparseCholesky chol;  // never analysed
    Eigen::SparseMatrix<double> copy = upper;
    EXPECT_FALSE(chol.FactoriseReleasing(copy, 1e-12, why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(copy.nonZeros(), 0);
  }
  {
    // Not positive definite: one diagonal entry turned negative.
    Eigen::SparseMatrix<double> bad = upper;
    bad.coeffRef(7, 7) = -5.0;
    SparseCholesky chol;
    ASSERT_TRUE(chol.Analyse(bad, why)) << why;
    EXPECT_FALSE(chol.FactoriseReleasing(bad, 1e-12, why));
    EXPECT_NE(why.find("positive definite"), std::string::npos) << why;
    EXPECT_EQ(bad.nonZeros(), 0);
    EXPECT_FALSE(chol.Factorised());
  }
}
