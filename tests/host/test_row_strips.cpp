// The host's whole-frame work shared among the cores: every row once, from
// any thread, nested or not, and conversions in strips identical to the
// conversion on one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "pixels.h"
#include "row_strips.h"

namespace {

using vphost::PixelView;
using vphost::SampleType;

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

// A view over `bytes` of a frame w x h of one sample type and order.
PixelView viewOver(std::vector<uint8_t>& bytes, int w, int h, SampleType type, uint32_t max,
                   std::array<uint8_t, 4> order) {
  const size_t sample = type == SampleType::kU8 ? 1 : type == SampleType::kU16 ? 2 : 4;
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(w) * 4 * static_cast<ptrdiff_t>(sample) + 16;  // padded rows
  bytes.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(h), 0);
  return PixelView{bytes.data(), rowBytes, w, h, type, max, order};
}

TEST(RowStrips, ConversionInStripsEqualsTheConversionOnOneThread) {
  struct Layout {
    SampleType type;
    uint32_t max;
    std::array<uint8_t, 4> order;
  };
  const Layout layouts[] = {{SampleType::kU8, 255, vphost::kOrderARGB},
                            {SampleType::kU16, 255, vphost::kOrderRGBA},
                            {SampleType::kU16, 32768, vphost::kOrderARGB},
                            {SampleType::kU16, 65535, vphost::kOrderRGBA}};
  const int w = 720, h = 211;  // rows not a multiple of any strip count
  for (const Layout& from : layouts)
    for (const Layout& to : layouts) {
      std::vector<uint8_t> src, one, strips;
      const PixelView in = viewOver(src, w, h, from.type, from.max, from.order);
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
      const PixelView a = viewOver(one, w, h, to.type, to.max, to.order);
      const PixelView b = viewOver(strips, w, h, to.type, to.max, to.order);
      vphost::convertPixels(in, a);
      vphost::convertPixelsInStrips(in, b);
      EXPECT_EQ(one, strips) << from.max << " -> " << to.max;
    }
}

}  // namespace
