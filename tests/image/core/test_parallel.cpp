#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "image/core/image.h"
#include "image/core/parallel.h"

namespace {

TEST(ParallelFor, RunsEveryIterationOnce) {
  for (int threads : {1, 2, 8}) {
    std::vector<std::atomic<int>> hits(97);
    parallelFor(97, [&](int i) { hits[i]++; }, threads);
    for (auto& h : hits) EXPECT_EQ(h.load(), 1) << threads;
  }
  parallelFor(0, [](int) { FAIL(); });
}

TEST(ParallelFor, RethrowsTheFirstExceptionAfterTheRegion) {
  // One thread makes the skipping deterministic: nothing after the throw runs.
  std::atomic<int> ran{0};
  EXPECT_THROW(parallelFor(1000, [&](int i) {
                 ran++;
                 if (i == 3) throw MemoryException();
               }, 1),
               MemoryException);
  EXPECT_EQ(ran.load(), 4);
  EXPECT_THROW(parallelFor(64, [&](int i) { if (i % 7 == 5) throw MemoryException(); }, 4), BException);
}

}  // namespace
