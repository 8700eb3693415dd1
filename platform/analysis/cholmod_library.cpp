// CHOLMOD loaded on first use (see cholmod_library.h).
#include "platform/analysis/cholmod_library.h"

#include "platform/analysis/blas.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace analysis {

namespace {

// The shared CHOLMOD of the system; the unversioned name where a build of
// another version is installed.
constexpr const char* kNames[] = {"libcholmod.so.3", "libcholmod.so"};

void* Handle() {
  static void* const handle = [] {
    std::string errors;
    for (const char* name : kNames) {
      // Global: the BLAS and LAPACK it brings are found by the interposed
      // products (blas.cpp) as the next definitions after ours.
      if (void* h = dlopen(name, RTLD_NOW | RTLD_GLOBAL)) return h;
      if (const char* e = dlerror()) errors += std::string(errors.empty() ? "" : "; ") + e;
    }
    throw std::runtime_error("the sparse solver library (CHOLMOD) cannot be loaded: " + errors);
  }();
  return handle;
}

template <class Fn>
void Bind(Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(dlsym(Handle(), name));
  if (fn == nullptr) throw std::runtime_error(std::string("the sparse solver library lacks ") + name);
}

}  // namespace

void LoadSolverLibraries() { Handle(); }

const CholmodLibrary& Cholmod() {
  static const CholmodLibrary library = [] {
    CholmodLibrary l{};
    Bind(l.start, "cholmod_start");
    Bind(l.finish, "cholmod_finish");
    Bind(l.allocate_sparse, "cholmod_allocate_sparse");
    Bind(l.free_sparse, "cholmod_free_sparse");
    Bind(l.free_dense, "cholmod_free_dense");
    Bind(l.ensure_dense, "cholmod_ensure_dense");
    Bind(l.free_factor, "cholmod_free_factor");
    Bind(l.free_work, "cholmod_free_work");
    Bind(l.analyze, "cholmod_analyze");
    Bind(l.factorize, "cholmod_factorize");
    Bind(l.super_numeric, "cholmod_super_numeric");
    Bind(l.change_factor, "cholmod_change_factor");
    Bind(l.solve2, "cholmod_solve2");
    Bind(l.super_lsolve, "cholmod_super_lsolve");
    Bind(l.super_ltsolve, "cholmod_super_ltsolve");
    // A product of the process rounds as every later one does.
    KeepBlasOnCallingThread();
    return l;
  }();
  return library;
}

}  // namespace analysis
