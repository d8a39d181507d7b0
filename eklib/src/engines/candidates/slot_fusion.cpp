// The fusion runs row by row: each row of acc and total is finished before
// the next, with every single-precision sum in the order of the whole-window
// steps.
#include "engines/candidates/slot_fusion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vpp/convert.h"
#include "vpp/copy.h"

template <class T>
void SlotArrays<T>::allocate(int n, int width, int height) {
  // Counts outside 0..12 are clamped, so a negative count allocates nothing and more than
  // kMaxSlots slots never index past the arrays.
  count = std::clamp(n, 0, kMaxSlots);
  for (int s = 0; s < count; ++s) {
    cost[s].allocate(width, height);
    value[s].allocate(width, height);
    // Values start at 0 so that a slot never reached holds a defined value; it still weighs 0 in
    // accumulateSlots because its cost stays kEmpty.
    for (int p = 0; p < 3; ++p) vpp::set<T>(T(0), value[s].plane(p), value[s].step, {width, height});
  }
  // Only the first `count` slots are reset; slots beyond it keep whatever they held.
  resetCosts();
}

template <class T>
void SlotArrays<T>::resetCosts() {
  for (int s = 0; s < count; ++s) vpp::set<T>(kEmpty, cost[s].data, cost[s].step, {cost[s].width, cost[s].height});
}

void gaussWeightTable(float sigma, float table[256]) {
  // `sigma != sigma` is true only for NaN, so both 0 and NaN take the limiting table instead of
  // dividing by zero or producing NaN weights.
  const bool limit = sigma == 0.0f || sigma != sigma;
  for (int j = 0; j < 256; ++j) {
    if (limit) {
      table[j] = j == 0 ? 255.0f : 0.0f;
      continue;
    }
    const double q = double(j) / double(sigma);
    // The weight is truncated toward zero, not rounded: j = sigma gives 255 * exp(-1) ≈ 93.8,
    // stored as 93.
    table[j] = static_cast<float>(static_cast<int>(255.0 * std::exp(-(q * q))));
  }
}

void knotWeightTable16(const int level[13], const int value[13], float table[32768]) {
  int i = 0;
  for (int v = 0; v < 32768; ++v) {
    while (i < 12 && level[i + 1] <= v) ++i;
    // `i >= 12` catches v at or above level[12]; `v < level[i]` catches costs below level[0]. Both
    // weigh 0.
    if (i >= 12 || v < level[i]) {
      table[v] = 0.0f;
      continue;
    }
    // After the loop, level[i] <= v < level[i + 1], so the denominator is positive. For example,
    // with knots (10, 100) and (20, 50), v = 13 gives slope -5 and 100 - 15 + 0.5 = 85.5, stored
    // as 85.
    const double slope = double(value[i + 1] - value[i]) / double(level[i + 1] - level[i]);
    table[v] = static_cast<float>(static_cast<int>(value[i] + (v - level[i]) * slope + 0.5));
  }
}

void detailWeightTable16(float sigma, float table[32768]) {
  static constexpr float kFactor[12] = {0.0f, 0.15f, 0.25f, 0.5f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 3.0f, 5.0f};
  static constexpr int kValue[13] = {32767, 32038, 30782, 25519, 12054, 6868, 3454, 1533, 600, 207, 4, 0, 0};
  int level[13];
  for (int i = 0; i < 12; ++i) {
    // A sigma of 0 puts every level but the last at 0, so only costs from 0 up to level[12] are
    // left for the final segment.
    const float l = sigma * kFactor[i];
    // NaN and negative levels sit at 0; the weights of such a sigma are never
    // asked for (the kernels pass those through).
    level[i] = !(l > 0.0f) ? 0 : static_cast<int>(std::min(l, 32767.0f));
  }
  // The last knot is pinned at 32767 whatever sigma is, so a cost of 32767 falls under `i >= 12`
  // and weighs 0.
  level[12] = 32767;
  knotWeightTable16(level, kValue, table);
}

template <class T>
void startSums(const PlanarImage<T>& estimate, int ex, int ey, float w0, FusionSums& sums) {
  const int w = sums.total.width, h = sums.total.height;
  for (int y = 0; y < h; ++y) {
    for (int p = 0; p < 3; ++p) {
      const T* __restrict e = estimate.rowPtr(p, ey + y) + ex;
      float* __restrict a = sums.acc.rowPtr(p, y);
      // The window's origin (ex, ey) applies to the estimate only; acc and total are written from
      // (0, 0).
      for (int x = 0; x < w; ++x) a[x] = static_cast<float>(e[x]) * w0;
    }
    float* total = sums.total.rowPtr(y);
    std::fill(total, total + w, w0);
  }
}

template <class T>
void accumulateCandidate(const Image<T>& cost, const float* weightOf, const PlanarImage<T>& value, FusionSums& sums) {
  const int w = sums.total.width, h = sums.total.height;
  for (int y = 0; y < h; ++y) {
    const T* __restrict c = cost.rowPtr(y);
    float* __restrict total = sums.total.rowPtr(y);
    for (int p = 0; p < 3; ++p) {
      const T* __restrict v = value.rowPtr(p, y);
      float* __restrict a = sums.acc.rowPtr(p, y);
      // Costs index weightOf directly, so every cost must lie inside the table: 0..255 for 8-bit,
      // 0..32767 for 16-bit.
      for (int x = 0; x < w; ++x) a[x] += weightOf[c[x]] * static_cast<float>(v[x]);
    }
    for (int x = 0; x < w; ++x) total[x] += weightOf[c[x]];
  }
}
template <class T>
void accumulateSlots(const SlotArrays<T>& slots, const float* weightOf, const PlanarImage<T>& estimate, int ex,
                     int ey, float w0, FusionSums& sums) {
  const int w = sums.total.width, h = sums.total.height;
  // Each row is started and then given every slot in slot order, so each per-pixel sum is taken in
  // the same order as the whole-window steps.
  for (int y = 0; y < h; ++y) {
    float* __restrict total = sums.total.rowPtr(y);
    float* acc[3];
    for (int p = 0; p < 3; ++p) {
      acc[p] = sums.acc.rowPtr(p, y);
      const T* __restrict e = estimate.rowPtr(p, ey + y) + ex;
      float* __restrict a = acc[p];
      for (int x = 0; x < w; ++x) a[x] = static_cast<float>(e[x]) * w0;
    }
    std::fill(total, total + w, w0);
    for (int s = 0; s < slots.count; ++s) {
      const T* __restrict c = slots.cost[s].rowPtr(y);
      for (int p = 0; p < 3; ++p) {
        const T* __restrict v = slots.value[s].rowPtr(p, y);
        float* __restrict a = acc[p];
        for (int x = 0; x < w; ++x) {
          // For uint8_t, kEmpty is 255, so a real cost of 255 in a slot also weighs 0 here,
          // whatever table[255] holds.
          const float wt = c[x] == SlotArrays<T>::kEmpty ? 0.0f : weightOf[c[x]];
          a[x] += wt * static_cast<float>(v[x]);
        }
      }
      for (int x = 0; x < w; ++x) total[x] += c[x] == SlotArrays<T>::kEmpty ? 0.0f : weightOf[c[x]];
    }
  }
}

template <class T>
void writeFusedMean(FusionSums& sums, PlanarImage<T>& out, int ox, int oy) {
  const int w = sums.total.width, h = sums.total.height;
  for (int y = 0; y < h; ++y) {
    const float* __restrict total = sums.total.rowPtr(y);
    for (int p = 0; p < 3; ++p) {
      float* __restrict a = sums.acc.rowPtr(p, y);
      // The code multiplies by the reciprocal rather than dividing, as the header defines, and
      // overwrites acc in place.
      for (int x = 0; x < w; ++x) a[x] *= 1.0f / total[x];
      vpp::convertRow<float, T>(a, out.rowPtr(p, oy + y) + ox, w);
    }
  }
}

template <class T>
void writeWeightTotal(const FusionSums& sums, float factor, Image<T>& map) {
  const int w = sums.total.width, h = sums.total.height;
  // The scaled row needs its own buffer because sums is const; the max guards against a negative
  // width.
  std::vector<float> row(static_cast<size_t>(std::max(w, 0)));
  for (int y = 0; y < h; ++y) {
    const float* total = sums.total.rowPtr(y);
    for (int x = 0; x < w; ++x) row[x] = total[x] * factor;
    vpp::convertRow<float, T>(row.data(), map.rowPtr(y), w);
  }
}

// Only uint8_t and int16_t are instantiated, so any other sample type fails to link.
template void startSums<uint8_t>(const PlanarImage<uint8_t>&, int, int, float, FusionSums&);
template void startSums<int16_t>(const PlanarImage<int16_t>&, int, int, float, FusionSums&);
template void accumulateCandidate<uint8_t>(const Image<uint8_t>&, const float*, const PlanarImage<uint8_t>&,
                                           FusionSums&);
template void accumulateCandidate<int16_t>(const Image<int16_t>&, const float*, const PlanarImage<int16_t>&,
                                           FusionSums&);
// Instantiating the struct emits allocate and resetCosts for both sample types.
template struct SlotArrays<uint8_t>;
template struct SlotArrays<int16_t>;
template void accumulateSlots<uint8_t>(const SlotArrays<uint8_t>&, const float*, const PlanarImage<uint8_t>&, int, int,
                                       float, FusionSums&);
template void accumulateSlots<int16_t>(const SlotArrays<int16_t>&, const float*, const PlanarImage<int16_t>&, int, int,
                                       float, FusionSums&);
template void writeFusedMean<uint8_t>(FusionSums&, PlanarImage<uint8_t>&, int, int);
template void writeFusedMean<int16_t>(FusionSums&, PlanarImage<int16_t>&, int, int);
template void writeWeightTotal<uint8_t>(const FusionSums&, float, Image<uint8_t>&);
template void writeWeightTotal<int16_t>(const FusionSums&, float, Image<int16_t>&);
