// Objects let go come back from take() as they were left, no more than the
// Recycler keeps wait, and letting go is safe from any thread, also once
// the Recycler is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "recycler.h"

namespace {

// Counts the Counted objects alive at any moment; each test reads it before and after, so objects
// left over elsewhere do not affect its result.
std::atomic<int> g_alive{0};

// Construction and destruction move g_alive, so a test can tell an object kept for reuse from one
// that was freed.
struct Counted {
  Counted() { ++g_alive; }
  ~Counted() { --g_alive; }
  std::vector<int> storage;
};

TEST(Recycler, AnObjectLetGoIsTakenAgainAsItWasLeft) {
  vphost::Recycler<Counted> recycler(2);
  std::shared_ptr<Counted> a = recycler.take();
  a->storage.assign(1000, 7);
  const Counted* at = a.get();
  a.reset();
  const std::shared_ptr<Counted> again = recycler.take();
  EXPECT_EQ(again.get(), at);
  EXPECT_EQ(again->storage.size(), 1000u);
  // `again` still holds the first object, so a second take() has to give a different one.
  EXPECT_NE(recycler.take().get(), at) << "an object in use is not handed out twice";
}

TEST(Recycler, KeepsNoMoreThanAskedAndFreesTheRest) {
  const int before = g_alive.load();
  {
    vphost::Recycler<Counted> recycler(2);
    std::vector<std::shared_ptr<Counted>> out;
    for (int i = 0; i < 5; ++i) out.push_back(recycler.take());
    EXPECT_EQ(g_alive.load() - before, 5);
    out.clear();
    // Of the five let go at once, only the two the Recycler was built to keep stay alive; the
    // other three are freed.
    EXPECT_EQ(g_alive.load() - before, 2);
  }
  // The Recycler's end frees the two objects it was keeping.
  EXPECT_EQ(g_alive.load(), before);
}

TEST(Recycler, ObjectsMayOutliveItAndBeLetGoOnOtherThreads) {
  const int before = g_alive.load();
  std::vector<std::shared_ptr<Counted>> out;
  {
    vphost::Recycler<Counted> recycler(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      std::vector<std::shared_ptr<Counted>> mine;
      for (int i = 0; i < 8; ++i) mine.push_back(recycler.take());
      // Each thread lets its eight objects go while the main thread keeps taking, so letting go
      // and taking run at the same time.
      threads.emplace_back([mine = std::move(mine)]() mutable {
        for (auto& p : mine) p.reset();
      });
    }
    for (int i = 0; i < 100; ++i) recycler.take();
    for (std::thread& t : threads) t.join();
    out.push_back(recycler.take());
  }
  // Only the object still held in `out` remains, so everything the Recycler was keeping went with
  // it.
  EXPECT_EQ(g_alive.load() - before, 1);
  // Letting this object go after its Recycler is gone frees it.
  out.clear();
  EXPECT_EQ(g_alive.load(), before);
}

}  // namespace
