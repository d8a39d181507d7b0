// For tests that run a call out of memory: whether the address sanitizer's
// allocator is in (it does not return failed allocations, so such tests
// skip), the process's virtual memory in use, to hold RLIMIT_AS close to, and
// a child process to do it in.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

// What runCurrentTestInChild gives besides an answer of body().
constexpr int kChildNotStarted = -1000;
constexpr int kChildRanNoBody = -1001;

// Runs body() in a child process that exits with body's answer; gives that
// exit code, -n when the child died of signal n, kChildNotStarted when it
// could not be started, and kChildRanNoBody when it ended without an answer
// of body() (it ran no test): such a child proves nothing, so that is never
// a pass. Limits set in body end with the child.
//
// A forked copy of a process that has used OpenMP cannot use it again (the
// copy has no pool threads, and its first parallel region waits for them for
// ever), so the child is this test program started anew for the current test
// alone, with VP_TEST_CHILD set to a pipe's write end: the copy that sees the
// variable runs the test up to here, then body(), and writes the answer into
// the pipe before it exits with it. GoogleTest's own variables are left out
// of the child's environment: the shard ones would give it, with its single
// test, a share that can be empty, and none of them is to pick its tests
// other than the command line does.
inline bool inChildProcess() { return std::getenv("VP_TEST_CHILD") != nullptr; }

// The number of this runInChild call within the running test, from 0. A
// test may run several bodies in children (one a case of a table): each
// child reruns the test from its start and runs the body of its own call
// only.
inline int nextChildCall() {
  struct Calls : ::testing::EmptyTestEventListener {
    int count = 0;
    void OnTestStart(const ::testing::TestInfo&) override { count = 0; }
  };
  // Made at the first call, inside a test that has started: it counts from 0.
  static Calls* const calls = [] {
    auto* c = new Calls;
    ::testing::UnitTest::GetInstance()->listeners().Append(c);
    return c;
  }();
  return calls->count++;
}

inline int runCurrentTestInChild(int call = 0) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // A disabled test runs only when asked for: the parent was.
  std::string disabled = "--gtest_also_run_disabled_tests";
  int answer[2];
  if (pipe2(answer, O_CLOEXEC | O_NONBLOCK) != 0) return kChildNotStarted;
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "GTEST_", 6) != 0 && std::strncmp(*e, "VP_TEST_CHILD", 13) != 0) env.emplace_back(*e);
  env.push_back("VP_TEST_CHILD=" + std::to_string(answer[1]));
  env.push_back("VP_TEST_CHILD_CALL=" + std::to_string(call));
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), const_cast<char*>(filter.c_str()), disabled.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    fcntl(answer[1], F_SETFD, 0);  // the write end alone passes to the program
    execve(self.c_str(), argv, envp.data());
    _exit(126);
  }
  close(answer[1]);
  int status = 0;
  const bool waited = pid > 0 && waitpid(pid, &status, 0) == pid;
  // The child has ended: what it wrote is in the pipe (non-blocking, for a
  // process of its own that may still hold the write end).
  unsigned char byte = 0;
  const bool answered = waited && read(answer[0], &byte, 1) == 1;
  close(answer[0]);
  if (!waited) return kChildNotStarted;
  if (!WIFEXITED(status)) return -WTERMSIG(status);
  return answered ? WEXITSTATUS(status) : kChildRanNoBody;
}

template <class Body>
int runInChild(Body&& body) {
  const int call = nextChildCall();
  if (inChildProcess()) {
    // The calls before the child's own were answered by children of their
    // own: here they only let the test go on to it.
    const char* own = std::getenv("VP_TEST_CHILD_CALL");
    if (own == nullptr || call != std::atoi(own)) return 0;
    const int code = body();
    const unsigned char byte = static_cast<unsigned char>(code);
    // Unsent, the parent takes this child for one that never came here.
    [[maybe_unused]] const ssize_t sent = write(std::atoi(std::getenv("VP_TEST_CHILD")), &byte, 1);
    _exit(code);
  }
  return runCurrentTestInChild(call);
}

}  // namespace vptest
