// What runs when the dynamic loader loads the library, before any export can
// be called: the loading thread's floating-point mode, the processor count in
// the start-up record of the trace log, and the trace switched off.
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

#include "image/debug/trace.h"

// The number of online processors; a failed query or a count above 32 counts
// as one processor, a count of 0 to 32 is taken as it is.
[[nodiscard]] int getNumProcessors() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return (n < 0 || n > 32) ? 1 : static_cast<int>(n);
}

namespace {

// Denormal results flush to zero and denormal inputs read as zero, with the
// underflow exception masked, on the calling thread: denormal operands cost
// the processor many times a normal operation, and image values that small
// carry nothing visible.
void setFlushToZero() {
#if defined(__x86_64__) || defined(__i386__)
  _MM_SET_EXCEPTION_MASK(_MM_GET_EXCEPTION_MASK() | _MM_MASK_UNDERFLOW);
  _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
  _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
}

}  // namespace

// The image primitives are compiled for the baseline instruction set and
// have no run-time dispatch, so there is nothing to select here.
//
// The processor count is recorded but not handed to OpenMP: the primitives
// run no threads of their own, the library's parallel loops take the OpenMP
// runtime's own team size (OMP_NUM_THREADS, else all processors), and forcing
// the count would cap a machine of more than 32 processors at one thread and
// override what the host process chose for its own OpenMP code.
__attribute__((constructor)) static void initLibrary() {
  setFlushToZero();
  traceInt("Number of OMP Processors: ", getNumProcessors());
  setTrace(0, nullptr);
}
