// The host's whole-frame work shared among the cores: every row once, from
// any thread, nested or not.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "row_strips.h"

namespace {

// How often each row of `rows` was visited by one forRowStrips call.
std::vector<int> visits(int rows, size_t rowBytes) {
  std::vector<std::atomic<int>> seen(static_cast<size_t>(std::max(rows, 0)));
  vphost::forRowStrips(rows, rowBytes, [&](int first, int end) {
    EXPECT_LE(0, first);
    EXPECT_LT(first, end);
    EXPECT_LE(end, rows);
    for (int y = first; y < end; ++y) seen[static_cast<size_t>(y)].fetch_add(1);
  });
  std::vector<int> out;
  for (const auto& s : seen) out.push_back(s.load());
  return out;
}

TEST(RowStrips, EveryRowOnceWhateverTheSize) {
  struct Case {
    int rows;
    size_t rowBytes;
  };
  // Nothing, one row, a frame too small to share, frames of a few strips and
  // of more strips than threads, rows of a frame far taller than wide.
  for (const Case c : {Case{0, 4096}, Case{1, 1 << 20}, Case{7, 64}, Case{5, vphost::kMinStripBytes},
                       Case{576, 2880}, Case{1080, 7680}, Case{100000, 8}}) {
    const std::vector<int> seen = visits(c.rows, c.rowBytes);
    EXPECT_EQ(seen, std::vector<int>(static_cast<size_t>(c.rows), 1)) << c.rows << " x " << c.rowBytes;
  }
}

TEST(RowStrips, NestedAndConcurrentCallsFinishEveryRow) {
  // A strip that shares rows of its own runs them itself.
  std::atomic<int> inner{0};
  vphost::forRowStrips(64, vphost::kMinStripBytes, [&](int first, int end) {
    for (int y = first; y < end; ++y)
      vphost::forRowStrips(8, vphost::kMinStripBytes, [&](int a, int b) { inner.fetch_add(b - a); });
  });
  EXPECT_EQ(inner.load(), 64 * 8);
  // Four threads at once: each call finishes all of its own rows.
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        if (visits(300 + t, 4096) != std::vector<int>(static_cast<size_t>(300 + t), 1)) wrong.fetch_add(1);
    });
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
