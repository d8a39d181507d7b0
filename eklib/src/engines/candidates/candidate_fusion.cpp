// Candidate fusion: the weighted mean of a kernel's first estimate and of its
// stored candidates.
//
// Defined as a sequence of whole-image steps (accumulate, look up, add,
// multiply, convert) in which every pixel depends only on the same pixel of the
// store's images; it runs row by row, each row of `accum`, `weightSum` and
// `weight` serving as the row's accumulators, with every single-precision sum
// and product taken in the order of the whole-image sequence. The 8-bit look-up
// needs no temporary image this way.
#include <algorithm>
#include <cmath>

#include "engines/candidates/candidate_lists.h"
#include "engines/candidates/slot_weight_rows.h"
#include "engines/candidates/weight_curve.h"
#include "vpp/convert.h"

namespace {

// Entry j of the 8-bit weight table: trunc(255 exp(-(j/sigma)^2)) in double
// precision, low 8 bits. 0/0 (entry 0 at sigma 0) is no weight.
uint32_t gaussByte(int j, float sigma) {
  const double q = double(j) / double(sigma);
  const double v = 255.0 * std::exp(-(q * q));
  if (!(v == v)) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFu;
}

// 16-bit through the curve; keys below `floorKey` (0 or 1) are raised to it.
// WeightOf is the curve itself or its table over every key.
template <class WeightOf>
void curveRow(const int16_t* __restrict key, const int16_t* __restrict offset, int floorKey, WeightOf weightOf,
              float* __restrict w, int n) {
  for (int x = 0; x < n; ++x) {
    int k = key[x];
    if (offset != nullptr) k = std::clamp(k - int(offset[x]), -32768, 32767);
    w[x] = weightOf(std::max(k, floorKey));
  }
}

template <class T>
[[nodiscard]] bool covers(const Image<T>& img, int x, int y, int w, int h) {
  return x >= 0 && y >= 0 && int64_t(img.width) >= int64_t(x) + w && int64_t(img.height) >= int64_t(y) + h &&
         img.data != nullptr;
}
template <class T>
[[nodiscard]] bool covers(const PlanarImage<T>& img, int x, int y, int w, int h) {
  return x >= 0 && y >= 0 && int64_t(img.width) >= int64_t(x) + w && int64_t(img.height) >= int64_t(y) + h &&
         img.p0 != nullptr;
}

}  // namespace

template <class T, class V>
void CandidateLists<T, V>::fuseCandidates(float sigma, float centreWeight, V& estimate, const Image<T>* costOffset,
                                          int i0, int i1) {
  constexpr bool k8bit = std::is_same_v<T, uint8_t>;
  constexpr int P = kValuePlanes;
  clipRange(i0, i1);
  const float w0 = k8bit ? centreWeight * 255.0f : centreWeight;
  if constexpr (k8bit) {
    for (int j = 0; j < tableSize; ++j) weightTable[j] = gaussByte(j, sigma);
    weightTable[255] = 0;
  }
  // The table's entries as the bytes they are, for the row look-ups.
  uint8_t tableBytes[256];
  for (int j = 0; j < 256; ++j) tableBytes[j] = static_cast<uint8_t>(weightTable[j]);
  float knots[kGaussLevels];
  gaussKnots(sigma, 131072.0f, knots);
  const WeightCurve curve(knots, kFusionLevels);
  const int floorKey = P == 3 ? 0 : 1;
  const float confidenceScale = k8bit ? 1.0f / static_cast<float>(count) : 32767.0f / static_cast<float>(count);

  if (width < 1 || height < 1) return;
  // With more slot pixels than keys, the curve is cheaper as a table.
  const float* keyTable = nullptr;
  if constexpr (!k8bit) {
    if (int64_t(width) * height * std::max(i1 - i0 + 1, 0) > keyWeights_.width && keyWeights_.data != nullptr) {
      curve.tabulate(keyWeights_.data, keyWeights_.width);
      keyTable = keyWeights_.data;
    }
  }
  // The estimate's region and the offset must lie inside their images.
  if (!covers(estimate, borderX, borderY, width, height)) return;
  if (costOffset != nullptr && !covers(*costOffset, 0, 0, width, height)) return;

  for (int y = 0; y < height; ++y) {
    T* est[P];
    float* acc[P];
    for (int p = 0; p < P; ++p) {
      est[p] = planeOf(estimate, p).rowPtr(borderY + y) + borderX;
      acc[p] = planeOf(accum, p).rowPtr(y);
    }
    float* __restrict ws = weightSum.rowPtr(y);
    float* __restrict wt = weight.rowPtr(y);
    // The candidates' own weight sum, for the weight map: the total less w0
    // would keep the rounding of w0's addition (w0 = 2.55 and one weight of
    // 255 over two slots would map to 127 instead of 127.5 to even, 128).
    float* __restrict cs = costF.rowPtr(y);
    const T* off = costOffset != nullptr ? costOffset->rowPtr(y) : nullptr;

    for (int p = 0; p < P; ++p) {
      const T* __restrict e = est[p];
      float* __restrict a = acc[p];
      for (int x = 0; x < width; ++x) a[x] = static_cast<float>(e[x]) * w0;
    }
    std::fill(ws, ws + width, w0);
    if (keepConfidence) std::fill(cs, cs + width, 0.0f);

    for (int i = i0; i <= i1; ++i) {
      const T* key = (keepWeightCost ? weightCost[i] : cost[i]).rowPtr(y);
      if constexpr (k8bit) {
        slot_weights::rowDispatched(key, off, tableBytes, wt, width);
      } else if (keyTable != nullptr) {
        curveRow(key, off, floorKey, [keyTable](int k) { return keyTable[k]; }, wt, width);
      } else if (curve.sorted()) {
        curveRow(key, off, floorKey, [&curve](int k) { return curve.atSorted(float(k)); }, wt, width);
      } else {
        curveRow(key, off, floorKey, [&curve](int k) { return curve.at(float(k)); }, wt, width);
      }
      // A slot no candidate reached still holds the fill cost; its key, less
      // an offset, would otherwise buy it a weight for a value nobody wrote.
      const T* __restrict c = cost[i].rowPtr(y);
      for (int x = 0; x < width; ++x) wt[x] = c[x] == kFill ? 0.0f : wt[x];
      for (int x = 0; x < width; ++x) ws[x] += wt[x];
      if (keepConfidence)
        for (int x = 0; x < width; ++x) cs[x] += wt[x];
      for (int p = 0; p < P; ++p) {
        const T* __restrict v = planeOf(value[i], p).rowPtr(y);
        float* __restrict a = acc[p];
        for (int x = 0; x < width; ++x) a[x] += wt[x] * static_cast<float>(v[x]);
      }
    }

    if (keepConfidence) {
      // The candidates' mean weight, on the sample scale.
      for (int x = 0; x < width; ++x) wt[x] = cs[x] * confidenceScale;
      T* conf = confidence.rowPtr(y);
      vpp::convertRow<float, T>(wt, conf, width);
      if constexpr (!k8bit)
        for (int x = 0; x < width; ++x) conf[x] = std::max<T>(conf[x], 0);
    }

    // A product with the reciprocal, not a quotient. A zero weight sum gives
    // 0 * inf = NaN, which the conversion writes as 0.
    for (int x = 0; x < width; ++x) wt[x] = 1.0f / ws[x];
    for (int p = 0; p < P; ++p) {
      float* __restrict a = acc[p];
      for (int x = 0; x < width; ++x) a[x] *= wt[x];
      vpp::convertRow<float, T>(a, est[p], width);
    }
  }
}

template void CandidateLists<uint8_t, Image<uint8_t>>::fuseCandidates(float, float, Image<uint8_t>&,
                                                                      const Image<uint8_t>*, int, int);
template void CandidateLists<int16_t, Image<int16_t>>::fuseCandidates(float, float, Image<int16_t>&,
                                                                      const Image<int16_t>*, int, int);
template void CandidateLists<uint8_t, PlanarImage<uint8_t>>::fuseCandidates(float, float, PlanarImage<uint8_t>&,
                                                                            const Image<uint8_t>*, int, int);
template void CandidateLists<int16_t, PlanarImage<int16_t>>::fuseCandidates(float, float, PlanarImage<int16_t>&,
                                                                            const Image<int16_t>*, int, int);
