// For tests that run a call out of memory: whether the address sanitizer's
// allocator is in (it does not return failed allocations, so such tests
// skip), and the process's virtual memory in use, to hold RLIMIT_AS close to.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Holds the address space at what is in use now plus headroomKb; false when
// the limit cannot be set.
inline bool limitAddressSpace(long headroomKb) {
  const rlim_t limit = rlim_t(vmSizeKb() + headroomKb) * 1024;
  const rlimit lim{limit, limit};
  return setrlimit(RLIMIT_AS, &lim) == 0;
}

// Runs body() in a forked child that exits with body's answer; gives that
// exit code, -n when the child died of signal n, -1000 when it could not be
// started. Limits set in body end with the child.
template <class Body>
int runInChild(Body&& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1000;
  if (pid == 0) _exit(body());
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

}  // namespace vptest
