// Sparse Cholesky factorisation of a symmetric positive definite stiffness
// (supernodal, CHOLMOD): the fill-reducing ordering and the symbolic
// factor are computed once by Analyse and kept; Factorise computes the
// numeric factor of a matrix of that pattern (again and again, for new
// values); Solve takes any number of right-hand sides at once.
//
// Memory: the factorisation works on its own copy of the matrix, permuted
// to the ordering; FactoriseReleasing frees the caller's matrix once that
// copy is made, so that the factor is never held beside two copies of the
// stiffness.  The solves work in the right-hand sides' own storage (one
// column of scratch besides).  Release frees the factor when no more
// solves will come.
//
// Threads: the factorisation's large dense products are cut into pieces of
// rows fixed by their sizes and run on the worker threads (SplitProducts,
// blas.h), which changes no value.  Solves may run at the same time on
// several threads where BlasThreadSafe(), each with its own SolveScratch:
// the factor is only read.
//
// A matrix that is not positive definite, or one with a pivot below
// `pivotTolerance` times its diagonal entry (a mechanism: a part that moves
// without resistance, held only by round-off), is refused by Factorise.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <cstddef>
#include <memory>
#include <string>

namespace analysis {

// Memory for large arrays.  A first touch of fresh memory costs a page
// fault per 4 KiB page, and on a virtual machine a fault costs far more
// than writing the page: blocks of 8 MiB and more are therefore aligned
// to 2 MiB and offered to the kernel as huge pages (where the kernel
// leaves that to the program).  LargeAlloc's blocks are not zeroed and are
// freed by std::free; nullptr when out of memory.
void* LargeAlloc(std::size_t bytes);
// Offers the whole 2 MiB pages of a fresh block (not yet written) to the
// kernel as huge pages; for blocks other code allocates.
void AdviseHugePages(void* block, std::size_t bytes);

// The workspaces of one solve at a time, kept from solve to solve so that
// a run of solves of the same width reuses them.
class SolveScratch {
 public:
  SolveScratch();
  ~SolveScratch();
  SolveScratch(const SolveScratch&) = delete;
  SolveScratch& operator=(const SolveScratch&) = delete;
  // Frees the workspaces (they are made again by the next solve).
  void Free();

 private:
  friend class SparseCholesky;
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class SparseCholesky {
 public:
  SparseCholesky();
  ~SparseCholesky();
  SparseCholesky(const SparseCholesky&) = delete;
  SparseCholesky& operator=(const SparseCholesky&) = delete;

  // `upper` holds the upper triangle (the lower one is ignored), compressed.
  bool Analyse(const Eigen::SparseMatrix<double>& upper, std::string& why);
  bool Factorise(const Eigen::SparseMatrix<double>& upper, double pivotTolerance, std::string& why);
  // The same, `upper` freed (left an empty matrix) as soon as the
  // factorisation has its permuted copy, whether it succeeds or not.
  bool FactoriseReleasing(Eigen::SparseMatrix<double>& upper, double pivotTolerance, std::string& why);
  // Solves for every column of b; false when not factorised or on failure.
  // The solve's workspaces are kept for the next solve (one caller at a time).
  bool Solve(const Eigen::MatrixXd& b, Eigen::MatrixXd& x) const;
  // The same, the solutions written over the right-hand sides (no second
  // matrix of their size is held beside the solve's own).
  bool SolveInPlace(Eigen::MatrixXd& b) const;
  // The same with the caller's workspaces: solves on several threads at
  // once, each with its own scratch (where BlasThreadSafe()).  The
  // solutions of a block of right-hand sides are those of SolveInPlace.
  bool SolveInPlace(Eigen::MatrixXd& b, SolveScratch& scratch) const;
  bool Factorised() const;
  // Frees the factor and the solve's workspaces; the ordering stays, so a
  // matrix of the same pattern can be factorised again.
  void Release();
  // Entries of the factor (after Factorise), for the statistics.
  double FactorEntries() const;

 private:
  bool Factorise(const Eigen::SparseMatrix<double>& upper, Eigen::SparseMatrix<double>* release,
                 double pivotTolerance, std::string& why);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace analysis
