// Float fusion of caller-owned slot arrays: the weighted mean of an estimate
// and of the candidates that the planar kernels keep per pixel.
//
// The planar motion, deinterlace and detail kernels keep their k cheapest
// candidates of a pass in SlotArrays (sorted by keepBestP3) and blend them
// with an estimate in single precision:
//
//   acc_p = E_p * w0,  total = w0
//   for every slot s in order:  v = weight[cost_s];  total += v;  acc_p += v * value_s,p
//
// each step over the whole window, so every sum is taken in this order. The
// weight of a cost comes from a table built once per pass (gaussWeightTable
// for 8-bit costs, detailWeightTable16 for 16-bit detail costs). A slot whose
// cost is still the empty mark received no candidate in this pass and weighs
// 0, whatever the table says of that cost: its value is a leftover of an
// earlier pass (or the zero it was made with) and must not enter the mean.
//
// The kernels then turn (acc, total) into samples their own way: the plain
// mean acc * (1 / total) (writeFusedMean), a scaled view of total
// (writeWeightTotal), or a detail layer put back on its base.
#pragma once

#include <cstdint>
#include <limits>

#include "image/core/image.h"

template <class T>
struct SlotArrays {
  static constexpr int kMaxSlots = 12;
  // The cost of a slot no candidate reached; none compares strictly below it.
  static constexpr T kEmpty = std::numeric_limits<T>::max();

  int count = 0;
  Image<T> cost[kMaxSlots];
  PlanarImage<T> value[kMaxSlots];

  // The first `count` slots (held to 0..12) at width x height, costs empty
  // and values 0. Throws MemoryException.
  void allocate(int count, int width, int height);
  // Every allocated cost back to empty, values kept (a new pass).
  void resetCosts();
};

// The sums of one fusion over a window.
struct FusionSums {
  PlanarImage<float> acc;
  Image<float> total;
  void allocate(int width, int height) {
    acc.allocate(width, height);
    total.allocate(width, height);
  }
};

// table[j] = trunc(255 exp(-(j / sigma)^2)) in double precision, j = 0..255.
// A sigma of 0 or NaN gives the limit of the curve: 255 at 0, 0 elsewhere.
void gaussWeightTable(float sigma, float table[256]);
// The 16-bit detail weight of every cost 0..32767 (32768 entries): 13 knots
// at trunc(min(sigma x factor, 32767)) with values 32767 exp(-factor^2)
// rounded, the last at 32767 with value 0; value_i + (v - level_i) x slope
// + 0.5 truncated between knots; knots of equal level are skipped.
void detailWeightTable16(float sigma, float table[32768]);

// The 16-bit weight of every cost 0..32767 from 13 knots (level, value):
// between two knots value_i + (c - level_i) x slope + 0.5, truncated (halves
// up), in double precision; where levels coincide the segment starts from
// the last of those knots; costs from level[12] on, and below level[0],
// weigh 0. Levels must not decrease.
void knotWeightTable16(const int level[13], const int value[13], float table[32768]);

// Fusions that weigh every candidate as it comes, without slots:
// startSums sets acc = estimate's window at (ex, ey) x w0 and total = w0;
// accumulateCandidate adds weightOf[cost] x value to acc and weightOf[cost]
// to total (costs index weightOf directly: 0..255 for 8-bit, 0..32767 for
// 16-bit samples). Sums, cost and value have one size.
template <class T>
void startSums(const PlanarImage<T>& estimate, int ex, int ey, float w0, FusionSums& sums);
template <class T>
void accumulateCandidate(const Image<T>& cost, const float* weightOf, const PlanarImage<T>& value, FusionSums& sums);

// acc and total of estimate's window at (ex, ey) (the sums' size) weighted w0
// and the slots weighted by weightOf[cost]. The slots and sums have one size.
template <class T>
void accumulateSlots(const SlotArrays<T>& slots, const float* weightOf, const PlanarImage<T>& estimate, int ex,
                     int ey, float w0, FusionSums& sums);

// out's window at (ox, oy), plane p = acc_p * (1 / total), rounded to nearest
// with ties to even and saturated. acc is left scaled.
template <class T>
void writeFusedMean(FusionSums& sums, PlanarImage<T>& out, int ox, int oy);

// map = total * factor, rounded to nearest with ties to even, saturated.
template <class T>
void writeWeightTotal(const FusionSums& sums, float factor, Image<T>& map);
