// The temporal field map rows (field_temporal_rows.h) for AVX2.
//
// 16-bit samples: the portable rows compiled for AVX2, inlined.
//
// 8-bit samples: the same row steps written in AVX2 registers. The portable
// loops, vectorised by the compiler, leave the last samples of every row to
// scalar loops, and at the kernels' widths (a few vectors a row) those cost
// more than the vectors; their weighting also runs as a second pass over
// rows just written. Here every step is done on whole vectors: the last
// vector of a row is laid over the row's end (every step writes other
// arrays than it reads, so the samples done twice come out the same), and a
// cost is weighted before it is stored. Every sum, halving, rounding and
// saturation is the portable one, so the maps are equal sample for sample.
#include "engines/candidates/field_temporal_rows.h"
#include "vpp/avx2_bytes.h"

namespace field_rows::avx2 {

namespace {

using namespace vpp::avx2::bytes;

// The rows of the 8-bit map, width >= kLanes + 4; ring and diff as in
// temporalRows, colSum one row of 16-bit column sums.
VP_AVX2 void temporalRows8(const TemporalJob<uint8_t>& j, uint8_t* ring, uint8_t* diff, uint16_t* colSum) {
  using T = uint8_t;
  const int w = j.width, h = j.height;
  const Weigh weigh(j.weight);
  for (int y = 0; y < h; ++y) {
    const T* ra = j.refA.row(y);
    const T* rb = j.refB.row(y);
    const T* f = j.f.row(y);
    const T* g = j.g.row(y);
    const T* hh = j.h.row(y);
    const T* v = j.value.row(y);
    T* ca = j.costA.row(y);
    T* sum = ring + (y % 5) * w;
    T* d = diff + (y & 1) * w;
    T* sc = j.scratch.row(y);
    T* cand = j.candidate.row(y);
    // costA's rows outside the box's reach are finished here, the others
    // keep |refA - F| for their first and last two samples.
    const bool finished = y < 2 || y > h - 3;
    forVectors(0, w, [&](int x) VP_AVX2_LAMBDA {
      const __m256i fx = load(f + x);
      const __m256i a = absDiff(load(ra + x), fx), b = absDiff(load(rb + x), load(g + x));
      store(sum + x, _mm256_adds_epu8(a, b));
      store(d + x, b);
      store(sc + x, absDiff(fx, load(hh + x)));
      store(cand + x, load(v + x));
      store(ca + x, finished ? weigh(a) : a);
    });
    if (y >= 4) {
      const int r = y - 2;
      const T* const rows[5] = {ring + ((r + 3) % 5) * w, ring + ((r + 4) % 5) * w, ring + (r % 5) * w,
                                ring + ((r + 1) % 5) * w, ring + ((r + 2) % 5) * w};  // r - 2 .. r + 2
      columnSums5(rows, colSum, w);
      T* out = j.costA.row(r);
      const T edge[4] = {out[0], out[1], out[w - 2], out[w - 1]};
      boxMeans5(colSum, out + 2, w - 4, weigh);
      for (int k = 0; k < 4; ++k) {
        const int x = k < 2 ? k : w - 4 + k;
        out[x] = j.weight != 64 ? vpp::mulCSample<T>(edge[k], j.weight, 6) : edge[k];
      }
    }
    if (y >= 1) {
      const T* above = diff + ((y - 1) & 1) * w;
      const T* s = j.scratch.row(y - 1);
      T* cb = j.costB.row(y - 1);
      forVectors(0, w, [&](int x) VP_AVX2_LAMBDA {
        store(cb + x, weigh(halve(load(s + x), halve(load(d + x), load(above + x)))));
      });
    }
  }
  const T* last = diff + ((h - 1) & 1) * w;
  const T* s = j.scratch.row(h - 1);
  T* cb = j.costB.row(h - 1);
  forVectors(0, w, [&](int x) VP_AVX2_LAMBDA { store(cb + x, weigh(halve(load(s + x), load(last + x)))); });
}

}  // namespace

template <class T>
VP_AVX2 void temporalMap(const TemporalJob<T>& j) {
  if constexpr (std::is_same_v<T, uint8_t>) {
    if (j.width >= kLanes + 4) {
      std::vector<uint8_t> rows(size_t(7) * j.width);
      std::vector<uint16_t> colSum(size_t(j.width));
      temporalRows8(j, rows.data(), rows.data() + size_t(5) * j.width, colSum.data());
      return;
    }
  }
  field_rows::temporalMap<T>(j);
}

template void temporalMap<uint8_t>(const TemporalJob<uint8_t>&);
template void temporalMap<int16_t>(const TemporalJob<int16_t>&);

}  // namespace field_rows::avx2
