// OpenBLAS recognised at run time, and the factorisation's large products
// cut into pieces of rows (see blas.h).
#include "platform/tobrin/blas.h"

#include "platform/tobrin/parallel.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace tobrin {

namespace {

// OpenBLAS's own entry points, where the BLAS in use is OpenBLAS.
struct OpenBlas {
  int (*getParallel)() = nullptr;  // 0 serial, 1 its own threads, 2 OpenMP
  void (*setThreads)(int) = nullptr;
};

const OpenBlas& Library() {
  static const OpenBlas library = [] {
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

// Runs piece(0 … count − 1): on the worker threads where the BLAS may be
// called from several at once, else in order on this thread.
template <class Piece>
void RunPieces(int count, const Piece& piece) {
  if (BlasThreadSafe())
    ParallelFor(static_cast<std::size_t>(count), [&](std::size_t p) { piece(static_cast<int>(p)); });
  else
    for (int p = 0; p < count; ++p) piece(p);
}

// The BLAS's own threads off from the start: a product the process makes
// before its first factorisation rounds as the later ones do.
const bool g_blasOnCallingThread = (KeepBlasOnCallingThread(), true);

template <class Fn>
Fn Next(const char* name) {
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

}  // namespace tobrin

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
  static const Gemm library = tobrin::Next<Gemm>("dgemm_");
  const int rows = tobrin::t_split ? tobrin::PieceRows(static_cast<double>(*n) * *k) : 0;
  if (rows == 0 || *m < 2 * rows) {
    library(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
    return;
  }
  // Rows i0 … of C = α op(A) op(B) + β C take rows i0 … of op(A).
  const bool transposedA = !(*transa == 'N' || *transa == 'n');
  tobrin::RunPieces((*m + rows - 1) / rows, [&](int p) {
    const int i0 = p * rows, count = std::min(rows, *m - i0);
    const double* ai = transposedA ? a + static_cast<std::ptrdiff_t>(i0) * *lda : a + i0;
    library(transa, transb, &count, n, k, alpha, ai, lda, b, ldb, beta, c + i0, ldc);
  });
}

extern "C" void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
                       const int* n, const double* alpha, const double* a, const int* lda, double* b, const int* ldb) {
  using Trsm = void (*)(const char*, const char*, const char*, const char*, const int*, const int*, const double*,
                        const double*, const int*, double*, const int*);
  static const Trsm library = tobrin::Next<Trsm>("dtrsm_");
  // From the right (X op(A) = α B) every row of B is solved on its own.
  const bool right = *side == 'R' || *side == 'r';
  const int rows = tobrin::t_split && right ? tobrin::PieceRows(static_cast<double>(*n) * *n) : 0;
  if (rows == 0 || *m < 2 * rows) {
    library(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
    return;
  }
  tobrin::RunPieces((*m + rows - 1) / rows, [&](int p) {
    const int i0 = p * rows, count = std::min(rows, *m - i0);
    library(side, uplo, transa, diag, &count, n, alpha, a, lda, b + i0, ldb);
  });
}
