// CHOLMOD, and the BLAS under it, loaded when the first factorisation needs
// them rather than when the process starts.  OpenBLAS starts its pool of
// threads as it is loaded, and the threads spin a while before they sleep:
// tens of milliseconds of processor time in every process that loads it.
// The commands that solve no shell model (new, design, book, draw, export)
// never pay it.
#pragma once

#include <suitesparse/cholmod.h>

namespace analysis {

// The entry points of CHOLMOD the sparse Cholesky calls.
struct CholmodLibrary {
  decltype(&cholmod_start) start;
  decltype(&cholmod_finish) finish;
  decltype(&cholmod_allocate_sparse) allocate_sparse;
  decltype(&cholmod_free_sparse) free_sparse;
  decltype(&cholmod_free_dense) free_dense;
  decltype(&cholmod_ensure_dense) ensure_dense;
  decltype(&cholmod_free_factor) free_factor;
  decltype(&cholmod_free_work) free_work;
  decltype(&cholmod_analyze) analyze;
  decltype(&cholmod_factorize) factorize;
  decltype(&cholmod_super_numeric) super_numeric;
  decltype(&cholmod_change_factor) change_factor;
  decltype(&cholmod_solve2) solve2;
  decltype(&cholmod_super_lsolve) super_lsolve;
  decltype(&cholmod_super_ltsolve) super_ltsolve;
};

// Loads the libraries once for the process (thread-safe).  Throws
// std::runtime_error naming the library where it cannot be loaded.
void LoadSolverLibraries();

// CHOLMOD's entry points; loads the libraries on first use and turns the
// BLAS's own threads off.
const CholmodLibrary& Cholmod();

}  // namespace analysis
