// For tests that run a call out of memory: whether the address sanitizer's
// allocator is in (it does not return failed allocations, so such tests
// skip), and the process's virtual memory in use, to hold RLIMIT_AS close to.
#pragma once

#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define VP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VP_ASAN 1
#endif
#endif

namespace vptest {

// Virtual memory in use, from /proc/self/status (kB).
[[maybe_unused]] inline long vmSizeKb() {
  std::ifstream f("/proc/self/status");
  std::string key;
  long value = 0;
  while (f >> key) {
    if (key == "VmSize:") {
      f >> value;
      return value;
    }
    f.ignore(1 << 12, '\n');
  }
  return 0;
}

}  // namespace vptest
