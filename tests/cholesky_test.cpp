// The sparse Cholesky of the shell model against CHOLMOD's own
// factorise-and-solve: its own permuted copy (exact zeros left out), the
// in-place solves, the freeing of the matrix and of the factor, the large
// products cut among the threads and solves made on several threads at
// once must not change a single bit of the solutions.
#include "platform/analysis/cholesky.h"

#include "platform/analysis/blas.h"
#include "platform/analysis/parallel.h"

#include <gtest/gtest.h>
#include <suitesparse/cholmod.h>

#include <array>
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

}  // namespace

// The large grid's factor has supernodes of more than a page of columns,
// whose unused upper triangles are handed back after the factorisation,
// and products large enough to be cut among the threads.
TEST(SparseCholesky, SolutionsAreCholmodsToTheBitForOneOrManyRightHandSides) {
  for (const auto& [nx, ny, width, threads] :
       {std::array<int, 4>{12, 9, 1, 0}, {12, 9, 3, 0}, {12, 9, 8, 0}, {90, 90, 8, 1}, {90, 90, 8, 4}}) {
    analysis::SetWorkerThreads(threads);
    const Eigen::SparseMatrix<double> upper = GridStiffness(nx, ny);
    SCOPED_TRACE("grid " + std::to_string(nx) + " x " + std::to_string(ny) + ", right-hand sides: " +
                 std::to_string(width) + ", threads: " + std::to_string(threads));
    const Eigen::MatrixXd b = RightHandSides(upper.rows(), width);
    const Eigen::MatrixXd expected = CholmodSolution(upper, b);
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
    EXPECT_TRUE(SameBits(x, expected));
    Eigen::MatrixXd inPlace = b;
    ASSERT_TRUE(released.SolveInPlace(inPlace));
    EXPECT_TRUE(SameBits(inPlace, expected));
    // The solutions satisfy the equations (the full symmetric matrix).
    const Eigen::SparseMatrix<double> full = upper.selfadjointView<Eigen::Upper>();
    EXPECT_LT((full * x - b).cwiseAbs().maxCoeff(), 1e-10);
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

// The factorisation's products cut into pieces of rows, on the threads,
// give the whole calls' values: every operand form of a product (the
// pieces of a transposed A start at other columns) and a triangular solve
// from the right, of sizes that leave a short last piece.
TEST(SparseCholesky, ProductsCutIntoPiecesAreTheWholeCalls) {
  const auto values = [](int count, double scale) {
    std::vector<double> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = std::sin(scale * (i + 1)) + (i % 7) * 0.01;
    return v;
  };
  const int m = 2237, n = 130, k = 170;
  analysis::SetWorkerThreads(4);
  for (const char* t : {"NN", "NT", "TN", "TT"}) {
    SCOPED_TRACE(std::string("product ") + t);
    const bool ta = t[0] == 'T', tb = t[1] == 'T';
    const int lda = ta ? k : m, ldb = tb ? n : k, ldc = m + 3;
    const std::vector<double> a = values(lda * (ta ? m : k), 0.37), b = values(ldb * (tb ? k : n), 0.53);
    const std::vector<double> c0 = values(ldc * n, 0.11);
    const double alpha = -1.0, beta = 0.75;
    std::vector<double> whole = c0, cut = c0;
    dgemm_(&t[0], &t[1], &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, whole.data(), &ldc);
    {
      const analysis::SplitProducts split;
      dgemm_(&t[0], &t[1], &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, cut.data(), &ldc);
    }
    EXPECT_EQ(std::memcmp(whole.data(), cut.data(), whole.size() * sizeof(double)), 0);
    EXPECT_NE(std::memcmp(whole.data(), c0.data(), whole.size() * sizeof(double)), 0);
  }
  // X Lᵀ = B for X, L lower triangular with a dominant diagonal.
  std::vector<double> l = values(n * n, 0.29);
  for (int i = 0; i < n; ++i) l[static_cast<std::size_t>(i) * n + i] = 10.0 + i % 3;
  const int ldb = m + 1;
  const std::vector<double> b0 = values(ldb * n, 0.71);
  const double one = 1.0;
  std::vector<double> whole = b0, cut = b0;
  dtrsm_("R", "L", "T", "N", &m, &n, &one, l.data(), &n, whole.data(), &ldb);
  {
    const analysis::SplitProducts split;
    dtrsm_("R", "L", "T", "N", &m, &n, &one, l.data(), &n, cut.data(), &ldb);
  }
  EXPECT_EQ(std::memcmp(whole.data(), cut.data(), whole.size() * sizeof(double)), 0);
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

// Rank-k updates cut into pieces of rows are the whole calls, for depths
// taken in one slice, in two halves and in full slices with a rest, as
// the factorisation calls them (C = A Aᵀ, and C − A Aᵀ of a trailing
// block); and a large diagonal block factorised a block of columns at a
// time is the whole factorisation, on one thread or four, down to the
// column a matrix that is not positive definite fails at.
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
  for (const int threads : {1, 4}) {
    analysis::SetWorkerThreads(threads);
    for (const Update u : {Update{1100, 200, 1.0, 0.0}, Update{900, 390, 1.0, 0.0}, Update{700, 1100, 1.0, 0.0},
                           Update{1500, 256, -1.0, 1.0}}) {
      SCOPED_TRACE("rank-" + std::to_string(u.k) + " update of " + std::to_string(u.n) + " rows on " +
                   std::to_string(threads) + " threads");
      const int lda = u.n + 5, ldc = u.n + 2;
      const std::vector<double> a = values(static_cast<std::size_t>(lda) * u.k, 0.41);
      const std::vector<double> c0 = values(static_cast<std::size_t>(ldc) * u.n, 0.13);
      std::vector<double> whole = c0, cut = c0;
      dsyrk_("L", "N", &u.n, &u.k, &u.alpha, a.data(), &lda, &u.beta, whole.data(), &ldc);
      {
        const analysis::SplitProducts split;
        dsyrk_("L", "N", &u.n, &u.k, &u.alpha, a.data(), &lda, &u.beta, cut.data(), &ldc);
      }
      EXPECT_TRUE(SameLowerTriangle(whole, cut, u.n, ldc));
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
        SCOPED_TRACE("factorisation of order " + std::to_string(n) + (start == &spd ? "" : ", failing") + " on " +
                     std::to_string(threads) + " threads");
        std::vector<double> whole = *start, cut = *start;
        int wholeInfo = -1, cutInfo = -1;
        dpotrf_("L", &n, whole.data(), &ld, &wholeInfo);
        {
          const analysis::SplitProducts split;
          dpotrf_("L", &n, cut.data(), &ld, &cutInfo);
        }
        EXPECT_EQ(cutInfo, wholeInfo);
        EXPECT_EQ(wholeInfo, start == &spd || n <= 1000 ? 0 : 1001);
        if (wholeInfo == 0) {
          EXPECT_TRUE(SameLowerTriangle(whole, cut, n, ld));
        }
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
