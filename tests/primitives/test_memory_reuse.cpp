// Freed image blocks are kept and reused for requests they fit, so that tile
// after tile works in memory already mapped.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "vpp/memory.h"

namespace {

TEST(MemoryReuse, AFreedBlockServesTheNextRequestItFits) {
  if (!vpp::keepsFreedBlocks()) GTEST_SKIP() << "sanitizer builds keep no freed block";
  int step = 0;
  void* a = vpp::malloc2d(1000, 40, &step);
  ASSERT_NE(a, nullptr);
  vpp::free2d(a);
  // The same size on the same thread: the same block, still aligned.
  void* b = vpp::malloc2d(1000, 40, &step);
  EXPECT_EQ(b, a);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % vpp::kRowAlign, 0u);
  vpp::free2d(b);
  // A request far smaller does not take it; a larger one cannot.
  void* small = vpp::malloc2d(100, 40, &step);
  EXPECT_NE(small, a);
  void* large = vpp::malloc2d(2000, 40, &step);
  EXPECT_NE(large, a);
  // Another thread's work in between (on this thread's shelf or another)
  // leaves the block kept.
  void* other = nullptr;
  std::thread([&] {
    int s = 0;
    other = vpp::malloc2d(1000, 40, &s);
    vpp::free2d(other);
  }).join();
  vpp::free2d(small);
  vpp::free2d(large);
  void* again = vpp::malloc2d(1000, 40, &step);
  EXPECT_EQ(again, a);
  vpp::free2d(again);
}

}  // namespace
