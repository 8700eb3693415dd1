#include "app/Host.h"
#include "app/SafeInput.h"

#include <dlfcn.h>

#include <exception>
#include <iostream>

namespace {

// OpenBLAS starts its pool of threads as the library loads, and the idle
// threads poll for work for a while after: every command would pay that in
// CPU time, though most do no dense algebra.  The pool is stopped at once;
// OpenBLAS starts it again for the first work it shares out (as it does
// after a fork).  Another BLAS has no such entry and nothing is done.
void StopIdleBlasThreads() {
  using Shutdown = int (*)();
  if (void* entry = dlsym(RTLD_DEFAULT, "blas_thread_shutdown_")) reinterpret_cast<Shutdown>(entry)();
}

}  // namespace

int main(int argc, char** argv) {
  StopIdleBlasThreads();
  try {
    return tank::app::RunHost(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "tankdesign: error: " << tank::app::PrintableMessage(e.what()) << "\n";
  } catch (...) {
    std::cerr << "tankdesign: unexpected error\n";
  }
  return 1;
}
