// Tests that must change the process itself (an address-space limit, say)
// run in a child. A forked copy of a process that has used OpenMP cannot use
// it again (the copy has no pool threads, and its first parallel region
// hangs), so the child is this test program started anew: the test runs
// itself, filtered to its own name, with VP_TEST_CHILD set, and the copy that
// sees the variable does the work and exits with its verdict.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace vptest {

inline bool inChildProcess() { return std::getenv("VP_TEST_CHILD") != nullptr; }

// Starts this program again for the current test only and answers its exit
// status, or 128 + the signal that ended it.
inline int runCurrentTestInChild() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.emplace_back("VP_TEST_CHILD=1");
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(126);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace vptest
