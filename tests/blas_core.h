// The OpenBLAS kernels a test runs on.  OpenBLAS picks its kernels for the
// processor when it is loaded, or takes the core type named by the
// environment variable OPENBLAS_CORETYPE.  The suites whose promise must
// hold on every kernel are registered once more per core type (see
// tests/CMakeLists.txt); this check runs first in those programs: a core
// type whose instructions this processor lacks cannot run here and its
// tests are skipped, saying so, and a core type OpenBLAS does not take is
// reported rather than passed silently on other kernels.
#pragma once

#include "platform/analysis/blas.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace blas_core {

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Whether this processor (and its operating system) runs the instructions
// the OpenBLAS kernels of that core type use; an unknown name is taken as
// runnable (OpenBLAS then chooses for itself, which the check reports).
inline bool CoreTypeRunsHere(const std::string& core) {
  __builtin_cpu_init();
  const std::string c = Lower(core);
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
                      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512vl");
  if (c == "cooperlake") return avx512 && __builtin_cpu_supports("avx512bf16");
  if (c == "skylakex") return avx512;
  if (c == "haswell" || c == "zen") return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  if (c == "sandybridge") return __builtin_cpu_supports("avx");
  return true;
}

// The core type OpenBLAS runs on, or "" where the BLAS is not OpenBLAS.
inline std::string RunningCoreType() {
  analysis::KeepBlasOnCallingThread();  // loads the BLAS
  using CoreName = char* (*)();
  const auto name = reinterpret_cast<CoreName>(dlsym(RTLD_DEFAULT, "openblas_get_corename"));
  return name != nullptr && name() != nullptr ? std::string(name()) : std::string();
}

// Run before the tests of a program: skips them all where the core type
// asked for cannot run on this processor, fails them where OpenBLAS runs
// another one.  Nothing is checked when no core type is asked for.
class RequestedCoreType : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* requested = std::getenv("OPENBLAS_CORETYPE");
    if (requested == nullptr || *requested == '\0') return;
    if (!CoreTypeRunsHere(requested))
      GTEST_SKIP() << "this processor lacks the instructions of OpenBLAS's " << requested << " kernels";
    const std::string running = RunningCoreType();
    if (running.empty()) GTEST_SKIP() << "the BLAS in use is not OpenBLAS: no core type to choose";
    ASSERT_EQ(Lower(running), Lower(requested)) << "OpenBLAS runs its " << running << " kernels, not " << requested;
    std::printf("OpenBLAS kernels: %s\n", running.c_str());
  }
};

}  // namespace blas_core
