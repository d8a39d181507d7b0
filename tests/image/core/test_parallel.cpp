/*
 * Checks the loop helpers of parallel.h under several thread counts. parallelFor must run each
 * index once and rethrow a worker's exception after the region. parallelForAsking must call its
 * asking function one call at a time, stop at the first nonzero answer and return it.
 * parallelForAskingParts lets each iteration name its number of parts, which may run on different
 * workers, and calls finish once all of them are done. A failed part skips its finish and is
 * rethrown. Atomic counters record hits and overlaps because the callbacks run concurrently.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "image/core/image.h"
#include "image/core/parallel.h"

namespace {

TEST(ParallelFor, RunsEveryIterationOnce) {
  for (int threads : {1, 2, 8}) {
    // 97 does not divide evenly by any tried thread count, so uneven splits are covered too.
    std::vector<std::atomic<int>> hits(97);
    parallelFor(97, [&](int i) { hits[i]++; }, threads);
    for (auto& h : hits) EXPECT_EQ(h.load(), 1) << threads;
  }
  // With zero iterations the body must never be called.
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
  // On one thread, indices 0 to 3 run before the throw and nothing after it, so the count is 4.
  EXPECT_EQ(ran.load(), 4);
  // A MemoryException is caught as a BException here, and several iterations throw at once.
  EXPECT_THROW(parallelFor(64, [&](int i) { if (i % 7 == 5) throw MemoryException(); }, 4), BException);
}

TEST(ParallelForAsking, AsksOneAtATimeAndStopsAtTheFirstNonZeroAnswer) {
  for (const int threads : {1, 8}) {
    std::atomic<int> inside{0}, overlaps{0}, asked{0}, ran{0};
    const int rc = parallelForAsking(
        64,
        [&](int) {
          // If another ask is still inside, the counter was not 0, which marks an overlap.
          if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
          const int n = asked.fetch_add(1) + 1;
          inside.fetch_sub(1);
          // The 10th ask answers 77. The 9 asks answered 0 before it must have their iterations
          // run.
          return n == 10 ? 77 : 0;
        },
        [&](int) { ran.fetch_add(1); }, threads);
    EXPECT_EQ(rc, 77);
    EXPECT_EQ(asked.load(), 10) << "nothing is asked after the answer";
    EXPECT_EQ(ran.load(), 9) << "every iteration that was answered 0 ran";
    EXPECT_EQ(overlaps.load(), 0);
  }
  int calls = 0;
  // The comma expression counts the call and answers 0, so all 5 iterations are asked.
  EXPECT_EQ(parallelForAsking(5, [&](int) { return ++calls, 0; }, [](int) {}), 0);
  EXPECT_EQ(calls, 5);
}

TEST(ParallelForAskingParts, RunsEveryPartOnceAndFinishesEachIterationAfterItsLastPart) {
  // Iteration i has i % 5 parts (some none); parts of one iteration may run
  // on several workers, finish sees all of them done.
  constexpr int kN = 23;
  for (const int threads : {1, 2, 8}) {
    // Indexed i * 4 + k; i % 5 never exceeds 4 parts.
    std::vector<std::atomic<int>> partHits(kN * 4), started(kN), finished(kN);
    std::atomic<int> finishedEarly{0};
    const int rc = parallelForAskingParts(
        kN, [](int) { return 0; },
        [&](int i) {
          started[i]++;
          // Iterations 0, 5, 10 and so on have no parts, yet they must still finish exactly once.
          return i % 5;
        },
        [&](int i, int k) {
          ASSERT_LT(k, 4);
          partHits[i * 4 + k]++;
        },
        [&](int i) {
          for (int k = 0; k < i % 5; ++k)
            if (partHits[i * 4 + k].load() != 1) finishedEarly++;
          finished[i]++;
        },
        threads);
    EXPECT_EQ(rc, 0);
    for (int i = 0; i < kN; ++i) {
      EXPECT_EQ(started[i].load(), 1) << i;
      EXPECT_EQ(finished[i].load(), 1) << i;
      for (int k = 0; k < 4; ++k) EXPECT_EQ(partHits[i * 4 + k].load(), k < i % 5 ? 1 : 0) << i << "," << k;
    }
    EXPECT_EQ(finishedEarly.load(), 0) << threads;
  }
}

TEST(ParallelForAskingParts, IdleWorkersTakeUpThePartsOfTheLastIteration) {
  // One iteration of eight parts on a team of four: while its starter is busy
  // with a part that waits for a second worker, another worker must take one.
  // The wait is bounded (a loaded machine may be slow to run the second).
  std::atomic<int> inside{0};
  std::atomic<bool> met{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const int rc = parallelForAskingParts(
      1, [](int) { return 0; }, [](int) { return 8; },
      [&](int, int) {
        inside++;
        // Spins until a second part is inside at the same time, or until the deadline passes.
        while (!met && std::chrono::steady_clock::now() < deadline) {
          if (inside.load() >= 2) met = true;
          std::this_thread::yield();
        }
        inside--;
      },
      [](int) {}, ParallelOptions(4));
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(met.load());
}

TEST(ParallelForAskingParts, AFailedPartSkipsItsFinishAndIsRethrown) {
  for (const int threads : {1, 8}) {
    std::atomic<int> finished{0}, finishedFailing{0};
    EXPECT_THROW(static_cast<void>(parallelForAskingParts(
                     6, [](int) { return 0; }, [](int) { return 3; },
                     [&](int i, int k) {
                       if (i == 2 && k == 1) throw MemoryException();
                     },
                     [&](int i) {
                       finished++;
                       if (i == 2) finishedFailing++;
                     },
                     threads)),
                 MemoryException);
    EXPECT_EQ(finishedFailing.load(), 0) << threads;
    // Only the five other iterations can finish; with several threads some may never be reached.
    EXPECT_LE(finished.load(), 5);
  }
  // A failing start: no part of it runs.
  std::atomic<int> parts{0};
  // The start throws, so no part may run.
  EXPECT_THROW(static_cast<void>(parallelForAskingParts(
                   1, [](int) { return 0; }, [](int) -> int { throw MemoryException(); },
                   [&](int, int) { parts++; }, [](int) {}, 1)),
               MemoryException);
  EXPECT_EQ(parts.load(), 0);
}

}  // namespace
