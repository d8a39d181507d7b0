// Tile walk with tile copies in and out, the channel swap and the field lines
// on a 1920x1080 frame of 4-byte pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_checked.h"
#include "bench_frames.h"
#include "image/core/block_iterator.h"
#include "image/frames/field_lines.h"
#include "image/frames/tile_copy.h"

namespace {

using vpbench::kHeight;
using vpbench::kWidth;

// The whole frame cut into overlapping tiles and written back, as a tiled
// filter does around its kernel (block 256 x 128, margin 6).
void BM_tiledCopyRoundTrip_8uAC4(benchmark::State& st) {
  Image<uint8_t> frame(4 * kWidth, kHeight), out(4 * kWidth, kHeight);
  vpbench::fillSeeded(frame, 0, 255);
  const int blockW = 256, blockH = 128, ov = 6;
  std::vector<uint8_t> tile(3 * blockW * blockH);
  for (auto _ : st) {
    blockIterator it;
    vpbench::expectResult(st, blockIterator_init(&it, blockW, blockH, ov, ov, 0, 0, kWidth, kHeight), 1);
    do {
      vpbench::expectResult(st,
                            copyToBlock_8uAC48uC3(tile.data(), 3 * blockW, blockW, blockH, frame.data, frame.step,
                                                  kWidth, kHeight, it.x, it.y),
                            1);
      vpbench::expectResult(st,
                            copyFromBlock_8uAC48uC3(out.data, out.step, it.x + ov, it.y + ov, it.curW, it.curH,
                                                    tile.data(), 3 * blockW, ov, ov),
                            1);
    } while (blockIterator_next(&it));
    benchmark::DoNotOptimize(out.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_tiledCopyRoundTrip_8uAC4);

void BM_swapRB_8uAC4(benchmark::State& st) {
  Image<uint8_t> frame(4 * kWidth, kHeight);
  vpbench::fillSeeded(frame, 0, 255);
  for (auto _ : st) {
    vpbench::expectResult(st, swapRB_8uAC4(frame.data, frame.step, kWidth, kHeight), 1);
    benchmark::DoNotOptimize(frame.data);
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_swapRB_8uAC4);

void BM_getPutField_8uC3(benchmark::State& st) {
  std::vector<uint8_t> frame(3 * kWidth * kHeight, 7), field(3 * kWidth * (kHeight / 2));
  for (auto _ : st) {
    getField_8uC3(1, frame.data(), kWidth, kHeight, field.data());
    putField_8uC3(1, frame.data(), kWidth, kHeight, field.data());
    benchmark::DoNotOptimize(frame.data());
  }
  st.SetItemsProcessed(st.iterations() * vpbench::pixels());
}
BENCHMARK(BM_getPutField_8uC3);

}  // namespace
