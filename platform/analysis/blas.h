// The dense linear algebra (BLAS) under the sparse Cholesky: which build of
// it the process runs on, and how its large products are shared among the
// worker threads.
//
// The system chooses the library (Debian's libblas.so.3 alternative).
// OpenBLAS is recognised at run time; any other BLAS is taken as one that
// must not be called from two threads at once.  OpenBLAS built serially is
// such a one: its calls share buffers without a lock, so two threads'
// products mix.  OpenBLAS built for threads locks them.
//
// OpenBLAS's own threads are kept off: its threaded products and triangular
// solves cut the rows differently from one thread and round differently.
// The factorisation's large products, triangular solves, rank-k updates
// and the Cholesky factorisations of its large diagonal blocks are cut
// instead by SplitProducts, in pieces of whole 64-row blocks fixed by the
// call's sizes alone, each piece a call of its own.  The cut being fixed by
// the sizes, the values do not depend on the number of threads, on any
// kernel of the BLAS.  A rank-k update's pieces take its columns in the
// slices the whole update takes, and a factorisation is worked in
// OpenBLAS's own blocks of columns, so that on kernels that compute a row
// alike whichever rows are called with it (OpenBLAS's AVX2 kernels) the
// values are the whole call's to the bit; other kernels (its AVX-512 ones)
// treat small sizes by other paths, and a piece is then the whole call
// within rounding.  The tests hold both on every core type the processor
// runs.
#pragma once

namespace analysis {

// True when the BLAS may be called from several threads at once.
bool BlasThreadSafe();

// Turns the BLAS's own threads off (once for the process); called before
// the first factorisation.
void KeepBlasOnCallingThread();

// While it lives, the large products (dgemm), triangular solves from the
// right (dtrsm), lower rank-k updates (dsyrk) and lower Cholesky
// factorisations (dpotrf) of the calling thread are cut into pieces of
// rows, run on the worker threads where the BLAS is thread-safe, else one
// after the other.  For the factorisation, whose calls come from one thread.
class SplitProducts {
 public:
  SplitProducts();
  ~SplitProducts();
  SplitProducts(const SplitProducts&) = delete;
  SplitProducts& operator=(const SplitProducts&) = delete;
};

}  // namespace analysis
