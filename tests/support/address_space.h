// For tests that run a call out of memory: whether the address sanitizer's
// allocator is in (it does not return failed allocations, so such tests
// skip), the process's virtual memory in use, to hold RLIMIT_AS close to, and
// a child process to do it in.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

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
  // The thread pool comes up first: its threads' stacks are in use before the
  // limit, and no thread start can fail under it.
#pragma omp parallel
  { [[maybe_unused]] volatile int warm = 0; }
  const rlim_t limit = rlim_t(vmSizeKb() + headroomKb) * 1024;
  const rlimit lim{limit, limit};
  return setrlimit(RLIMIT_AS, &lim) == 0;
}

// Runs body() in a child process that exits with body's answer; gives that
// exit code, -n when the child died of signal n, -1000 when it could not be
// started. Limits set in body end with the child.
//
// A forked copy of a process that has used OpenMP cannot use it again (the
// copy has no pool threads, and its first parallel region waits for them for
// ever), so the child is this test program started anew for the current test
// alone, with VP_TEST_CHILD set: the copy that sees the variable runs the test
// up to here, then body(), and exits with its answer.
inline bool inChildProcess() { return std::getenv("VP_TEST_CHILD") != nullptr; }

inline int runCurrentTestInChild() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.emplace_back("VP_TEST_CHILD=1");
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
  const pid_t pid = fork();
  if (pid < 0) return -1000;
  if (pid == 0) {
    execve(self.c_str(), argv, envp.data());
    _exit(126);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

template <class Body>
int runInChild(Body&& body) {
  if (inChildProcess()) _exit(body());
  return runCurrentTestInChild();
}

}  // namespace vptest
