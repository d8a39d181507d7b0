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

TEST(ParallelForAsking, AsksOneAtATimeAndStopsAtTheFirstNonZeroAnswer) {
  for (const int threads : {1, 8}) {
    std::atomic<int> inside{0}, overlaps{0}, asked{0}, ran{0};
    const int rc = parallelForAsking(
        64,
        [&](int) {
          if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
          const int n = asked.fetch_add(1) + 1;
          inside.fetch_sub(1);
          return n == 10 ? 77 : 0;
        },
        [&](int) { ran.fetch_add(1); }, threads);
    EXPECT_EQ(rc, 77);
    EXPECT_EQ(asked.load(), 10) << "nothing is asked after the answer";
    EXPECT_EQ(ran.load(), 9) << "every iteration that was answered 0 ran";
    EXPECT_EQ(overlaps.load(), 0);
  }
  int calls = 0;
  EXPECT_EQ(parallelForAsking(5, [&](int) { return ++calls, 0; }, [](int) {}), 0);
  EXPECT_EQ(calls, 5);
}

}  // namespace
