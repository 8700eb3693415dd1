// OpenBLAS recognised at run time, and the factorisation's large products
// cut into pieces of rows (see blas.h).
#include "platform/analysis/blas.h"

#include "platform/analysis/cholmod_library.h"
#include "platform/analysis/parallel.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <vector>

namespace analysis {

namespace {

// OpenBLAS's own entry points, where the BLAS in use is OpenBLAS.
struct OpenBlas {
  int (*getParallel)() = nullptr;  // 0 serial, 1 its own threads, 2 OpenMP
  void (*setThreads)(int) = nullptr;
};

const OpenBlas& Library() {
  static const OpenBlas library = [] {
    LoadSolverLibraries();  // the BLAS comes with the solver
    OpenBlas l;
    l.getParallel = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "openblas_get_parallel"));
    l.setThreads = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    if (l.getParallel == nullptr || l.setThreads == nullptr) l = OpenBlas{};
    return l;
  }();
  return library;
}

// Set on the thread whose products are cut (a SplitProducts scope).
thread_local bool t_split = false;

// A piece holds whole blocks of 64 rows, at least kPieceRows of them and
// at least kPieceWork multiply-adds: pieces of less work would cost more
// in hand-over than they save, and a BLAS may treat small products by
// kernels of their own.  A call of fewer than two pieces' rows is made whole.
constexpr int kRowBlock = 64;
constexpr int kPieceRows = 256;
constexpr double kPieceWork = 4.0e6;

int PieceRows(double workPerRow) {
  int rows = kPieceRows;
  if (workPerRow > 0.0 && rows * workPerRow < kPieceWork) {
    const double needed = kPieceWork / workPerRow;
    rows = static_cast<int>((needed + kRowBlock - 1) / kRowBlock) * kRowBlock;
  }
  return rows;
}

// A rank-k update (dsyrk) adds its k columns a slice at a time, as
// OpenBLAS takes them: slices of kDepthSlice while at least two slices'
// worth remain, then the rest in one slice, or in two halves (the first
// one rounded up) where it is longer than one.  Each entry of the update
// is summed over the slices in that order; a piece of the update made by
// other calls takes the same slices, so that its values are the whole
// call's.  The blocked Cholesky factorisation (dpotrf) works in columns of
// the same width (a quarter of the matrix up to four widths).
constexpr int kDepthSlice = 256;

template <class Slice>
void ForEachSlice(int k, const Slice& slice) {
  for (int from = 0; from < k;) {
    int count = k - from;
    if (count >= 2 * kDepthSlice)
      count = kDepthSlice;
    else if (count > kDepthSlice)
      count = (count + 1) / 2;
    slice(from, count);
    from += count;
  }
}

// A lower triangle of n rows cut into pieces of whole 64-row blocks, each
// about the same share of the triangle's entries (a piece of rows lower
// down is shorter), at most kTrianglePieces of them and none of less than
// kPieceWork multiply-adds: the first row of each piece and n at the end,
// or nothing where the triangle is not worth cutting.  The cut depends on
// the sizes alone.
constexpr int kTrianglePieces = 32;

std::vector<int> TriangleCuts(int n, double workPerEntry) {
  const double work = 0.5 * static_cast<double>(n) * n * workPerEntry;
  const int pieces = static_cast<int>(std::min({static_cast<double>(kTrianglePieces), work / kPieceWork,
                                                 static_cast<double>(n / kRowBlock)}));
  std::vector<int> cuts;
  if (pieces < 2) return cuts;
  cuts.push_back(0);
  for (int p = 1; p < pieces; ++p) {
    const double row = n * std::sqrt(static_cast<double>(p) / pieces);
    const int cut = static_cast<int>(std::lround(row / kRowBlock)) * kRowBlock;
    if (cut > cuts.back() && cut < n) cuts.push_back(cut);
  }
  cuts.push_back(n);
  if (cuts.size() < 3) cuts.clear();
  return cuts;
}

// Runs piece(0 … count − 1): on the worker threads where the BLAS may be
// called from several at once, else in order on this thread.
template <class Piece>
void RunPieces(int count, const Piece& piece) {
  if (BlasThreadSafe())
    ParallelFor(static_cast<std::size_t>(count), [&](std::size_t p) { piece(static_cast<int>(p)); });
  else
    for (int p = 0; p < count; ++p) piece(p);
}

// The library's own entry point, taken at the first call through ours;
// the BLAS's own threads are off from then on, so that every product of
// the process rounds alike.
template <class Fn>
Fn Next(const char* name) {
  KeepBlasOnCallingThread();
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

bool BlasThreadSafe() {
  const OpenBlas& l = Library();
  return l.getParallel != nullptr && l.getParallel() == 1;
}

void KeepBlasOnCallingThread() {
  static std::once_flag once;
  std::call_once(once, [] {
    const OpenBlas& l = Library();
    if (l.setThreads != nullptr) l.setThreads(1);
  });
}

SplitProducts::SplitProducts() {
  KeepBlasOnCallingThread();
  t_split = true;
}

SplitProducts::~SplitProducts() { t_split = false; }

}  // namespace analysis

// The BLAS's products and triangular solves as the sparse factorisation
// calls them.  These definitions come first in the process's symbol lookup
// and the library's are the next ones: a call is passed on whole, or, in a
// SplitProducts scope, cut into pieces of rows.  The arguments are those of
// the Fortran interface, passed by address.
extern "C" void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
                       const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
                       const double* beta, double* c, const int* ldc) {
  using Gemm = void (*)(const char*, const char*, const int*, const int*, const int*, const double*, const double*,
                        const int*, const double*, const int*, const double*, double*, const int*);
  static const Gemm library = analysis::Next<Gemm>("dgemm_");
  const int rows = analysis::t_split ? analysis::PieceRows(static_cast<double>(*n) * *k) : 0;
  if (rows == 0 || *m < 2 * rows) {
    library(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  // Rows i0 … of C = α op(A) op(B) + β C take rows i0 … of op(A).
  const bool transposedA = !(*transa == 'N' || *transa == 'n');
  analysis::RunPieces((*m + rows - 1) / rows, [&](int p) {
    const int i0 = p * rows, count = std::min(rows, *m - i0);
    const double* ai = transposedA ? a + static_cast<std::ptrdiff_t>(i0) * *lda : a + i0;
    library(transa, transb, &count, n, k, alpha, ai, lda, b, ldb, beta, c + i0, ldc);
  });
}

extern "C" void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
                       const int* n, const double* alpha, const double* a, const int* lda, double* b, const int* ldb) {
  using Trsm = void (*)(const char*, const char*, const char*, const char*, const int*, const int*, const double*,
                        const double*, const int*, double*, const int*);
  static const Trsm library = analysis::Next<Trsm>("dtrsm_");
  // From the right (X op(A) = α B) every row of B is solved on its own.
  const bool right = *side == 'R' || *side == 'r';
  const int rows = analysis::t_split && right ? analysis::PieceRows(static_cast<double>(*n) * *n) : 0;
  if (rows == 0 || *m < 2 * rows) {
    library(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  analysis::RunPieces((*m + rows - 1) / rows, [&](int p) {
    const int i0 = p * rows, count = std::min(rows, *m - i0);
    library(side, uplo, transa, diag, &count, n, alpha, a, lda, b + i0, ldb);
  });
}

// The lower triangle of C = α A Aᵀ + β C (A of n rows and k columns), as
// the factorisation's updates call it.  In a SplitProducts scope a large
// one is cut into pieces of rows (TriangleCuts), each a call of its own:
// the piece's block on the diagonal a rank-k update, the rows to its left
// a product Aᵢ Aⱼᵀ per slice of the k columns, the first slice applying β
// and the later ones added, as the whole update adds them.
extern "C" void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
                       const double* a, const int* lda, const double* beta, double* c, const int* ldc) {
  using Syrk = void (*)(const char*, const char*, const int*, const int*, const double*, const double*, const int*,
                        const double*, double*, const int*);
  using Gemm = void (*)(const char*, const char*, const int*, const int*, const int*, const double*, const double*,
                        const int*, const double*, const int*, const double*, double*, const int*);
  static const Syrk library = analysis::Next<Syrk>("dsyrk_");
  static const Gemm product = analysis::Next<Gemm>("dgemm_");
  const bool lower = *uplo == 'L' || *uplo == 'l', plain = *trans == 'N' || *trans == 'n';
  const std::vector<int> cuts =
      analysis::t_split && lower && plain && *k > 0 ? analysis::TriangleCuts(*n, *k) : std::vector<int>();
  if (cuts.empty()) {
    library(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
    return;
  }
  const std::ptrdiff_t la = *lda, lc = *ldc;
  analysis::RunPieces(static_cast<int>(cuts.size()) - 1, [&](int p) {
    const int i0 = cuts[static_cast<std::size_t>(p)], rows = cuts[static_cast<std::size_t>(p) + 1] - i0;
    library(uplo, trans, &rows, k, alpha, a + i0, lda, beta, c + i0 + i0 * lc, ldc);
    if (i0 == 0) return;
    const double one = 1.0;
    analysis::ForEachSlice(*k, [&](int from, int count) {
      product("N", "T", &rows, &i0, &count, alpha, a + i0 + from * la, lda, a + from * la, lda,
              from == 0 ? beta : &one, c + i0, ldc);
    });
  });
}

// The Cholesky factor L of the lower triangle of A (A = L Lᵀ), as the
// factorisation calls it for a supernode's diagonal block.  In a
// SplitProducts scope a large one is worked a block of columns at a time
// as OpenBLAS blocks it: each block's diagonal factorised whole (a call of
// its own), the rows below it solved, the rest of the matrix updated, the
// last two cut into pieces of rows (dtrsm_, dsyrk_ above), which gives
// the whole call's values.  info as LAPACK reports it: the first column
// whose pivot is not positive.
extern "C" void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info) {
  using Potrf = void (*)(const char*, const int*, double*, const int*, int*);
  static const Potrf library = analysis::Next<Potrf>("dpotrf_");
  constexpr int kSplitOrder = 512;  // smaller blocks are factorised whole
  const bool lower = *uplo == 'L' || *uplo == 'l';
  if (!analysis::t_split || !lower || *n < kSplitOrder || *lda < *n) {
    library(uplo, n, a, lda, info);
    return;
  }
  const int width = *n <= 4 * analysis::kDepthSlice ? *n / 4 : analysis::kDepthSlice;
  const std::ptrdiff_t la = *lda;
  const double one = 1.0, minusOne = -1.0;
  for (int j = 0; j < *n; j += width) {
    const int columns = std::min(width, *n - j);
    double* diagonal = a + j + j * la;
    library(uplo, &columns, diagonal, lda, info);
    if (*info != 0) {
      *info += j;
      return;
    }
    const int below = *n - j - columns;
    if (below <= 0) break;
    double* panel = diagonal + columns;
    dtrsm_("R", "L", "T", "N", &below, &columns, &one, diagonal, lda, panel, lda);
    dsyrk_("L", "N", &below, &columns, &minusOne, panel, lda, &one, panel + columns * la, lda);
  }
  *info = 0;
}
