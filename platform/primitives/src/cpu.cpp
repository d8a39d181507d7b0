/*
 * Reports AVX2 support at run time, always false when AVX2 rows are not built.
 */
#include "vpp/cpu.h"

namespace vpp::cpu {

bool hasAvx2() {
#if defined(VP_HAVE_AVX2_ROWS)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace vpp::cpu
