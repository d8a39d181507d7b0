// The test helpers' own tests: the child process that reruns the current
// test runs exactly that test and that call's body, whatever the
// environment, and a child that never came to the body is no pass.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/address_space.h"

namespace {

// Environment variables set for a scope and then put back. GoogleTest reads
// its own at start-up, so set here they reach only a child started now.
class ScopedEnv {
 public:
  explicit ScopedEnv(std::vector<std::pair<std::string, std::string>> vars) {
    for (auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The child's single test falls to shard 0 of 2, so under a parent of shard 1
// the shard variables would have it run nothing and exit 0; a filter in the
// environment names another test (the command line's wins, but the child is
// not to hang on that). body() answers 42, a failure, which must come back
// as such and not as the 0 of a child that ran nothing.
TEST(RunInChild, TheChildRunsTheTestWhateverGoogleTestsVariablesSay) {
  const ScopedEnv env({{"GTEST_TOTAL_SHARDS", "2"},
                       {"GTEST_SHARD_INDEX", "1"},
                       {"GTEST_SHARD_STATUS_FILE", "/dev/null"},
                       {"GTEST_FILTER", "NoSuchSuite.*"}});
  EXPECT_EQ(vptest::runInChild([] { return 42; }), 42);
}

// However a child comes to end without running the body, the parent does not
// take its exit status 0 for an answer.
TEST(RunInChild, AChildThatNeverReachesTheBodyIsNoPass) {
  if (vptest::inChildProcess()) GTEST_SKIP() << "the child leaves before the body";
  EXPECT_EQ(vptest::runInChild([] { return 0; }), vptest::kChildRanNoBody);
}

// Each call in one test runs its own body, in a child of its own that
// reruns the test from its start: a table of cases, each in a child, sees
// every case's answer and not the first one's again.
TEST(RunInChild, EachCallOfATestRunsItsOwnBody) {
  std::vector<int> answers;
  for (const int answer : {11, 22, 33}) answers.push_back(vptest::runInChild([answer] { return answer; }));
  EXPECT_EQ(answers, (std::vector<int>{11, 22, 33}));
}

}  // namespace
