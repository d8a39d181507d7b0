// The averaging deinterlace kernels, one routine over the sample type: the
// 8-bit and 16-bit kernels differ only in the members of AverageSamples.
#include "engines/rgbdi/di5_average_kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "engines/candidates/slot_fusion.h"
#include "engines/estimates/phase_images.h"
#include "engines/estimates/shift_search.h"
#include "engines/rgbdi/line_pairs.h"
#include "image/core/assured.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/copy.h"
#include "vpp/norm.h"
#include "vpp/threshold.h"

namespace {

constexpr int kBx = kDi5AverageBorderX;
constexpr int kBy = kDi5AverageBorderY;
constexpr float kBlurSigma = 2.5f;
constexpr int kShiftRangeX = 4;  // coarse shifts -3..3 by -1, 1
constexpr int kShiftRangeY = 2;

// What differs between the sample types: the ranges, the search reach, the
// cost median and the weight curve.
template <class T>
struct AverageSamples;

template <>
struct AverageSamples<uint8_t> {
  using T = uint8_t;
  static constexpr float kFull = 255.0f;
  static constexpr int kMax = 255;
  static constexpr int kTableSize = 256;
  static constexpr int kActivityMax = 6;
  static constexpr Point kSearch{14, 8};
  static void median(Image<T>& img, Image<T>& tmp) { assuredDone(medianSep5x5_8u(img, tmp)); }
  static void weights(float sigma, float* table) { gaussWeightTable(sigma, table); }
};

template <>
struct AverageSamples<int16_t> {
  using T = int16_t;
  static constexpr float kFull = 32767.0f;
  static constexpr int kMax = 32767;
  static constexpr int kTableSize = 32768;
  static constexpr int kActivityMax = 768;
  static constexpr Point kSearch{10, 6};
  static void median(Image<T>& img, Image<T>& tmp) { assuredDone(medianSep5x5RowFirst_16s(img, tmp)); }
  static void weights(float sigma, float* table) {
    static constexpr int kKnot[13] = {0, 19, 32, 64, 128, 160, 192, 224, 256, 288, 384, 640, 32767};
    static constexpr int kValue[13] = {32767, 32038, 30782, 25519, 12054, 6868, 3454, 1532, 600, 207, 4, 0, 0};
    int level[13];
    for (int k = 0; k < 13; ++k) {
      const float l = static_cast<float>(kKnot[k]) * sigma * 0.0078125f;
      // A sigma of 0, below 0 or NaN puts every knot at 0: nothing weighs.
      level[k] = !(l > 0.0f) ? 0 : static_cast<int>(std::min(l, 32767.0f));
    }
    knotWeightTable16(level, kValue, table);
  }
};

template <class T>
using Planar = PlanarImage<T>;

// The shift search compares blurred lumas as they are: nothing below 0.
template <class T>
void blurLuma(Image<T>& img, Image<T>& tmp) {
  assuredDone(gauss9_tmp<T>(img, kBlurSigma, kBlurSigma, tmp));
  if constexpr (std::is_signed_v<T>)
    vpp::thresholdLT<T>(img.data, img.step, img.data, img.step, {img.width, img.height}, T(0));
}

// One hypothesis: the two fields (distance 1 or 2) and the pair geometry for
// a horizontal motion mx and the global vertical shift by.
struct PairRule {
  int distance;    // 1: prev1/next1, 2: prev2/next2
  int dyP[2];      // dyP = a * by + b
  int dyQ[2];
};
// Missing lines, u = -2..2.
constexpr PairRule kMissingRules[5] = {
    {1, {-1, 1}, {1, -1}}, {2, {-2, 1}, {2, 0}}, {1, {-1, 0}, {1, 0}}, {2, {-2, 0}, {2, 1}}, {1, {-1, -1}, {1, 1}}};
// Own lines, u = -1..1.
constexpr PairRule kOwnRules[3] = {{1, {-1, 0}, {1, -1}}, {2, {-2, 0}, {2, 0}}, {1, {-1, -1}, {1, 0}}};

template <class T>
bool accepted(const Planar<T>* const f[5]) {
  const Planar<T>& c = *f[0];
  if (c.width - 2 * kBx < 2 || c.height - 2 * kBy < 2) return false;
  for (int i = 0; i < 5; ++i)
    if (f[i]->empty() || f[i]->width != c.width || f[i]->height != c.height) return false;
  return true;
}

// max(1e-5, full x weight) in single precision; NaN gives the floor.
template <class T>
float selfWeight(float weight) {
  const float v = AverageSamples<T>::kFull * weight;
  return v > 1e-5f ? v : 1e-5f;
}

template <class T>
double l1(const Image<T>& a, Point pa, const Image<T>& b, Point pb, Size s) {
  double v = 0.0;
  vpp::normDiffL1<T>(a.rowPtr(pa.y) + pa.x, a.step, b.rowPtr(pb.y) + pb.x, b.step, {s.width, s.height}, &v);
  return v;
}

// The blurs (sigma 2.5 is above their 0.4 floor) and the medians always
// filter; the kernel hands them images with samples and scratch of their
// size.

// The working set of one call, at the work region's size but for the six
// full-size blurred lumas.
template <class T>
struct Work {
  using Ops = AverageSamples<T>;
  Size size;
  Image<T> blurred[6];  // centre, missing lines, prev1, prev2, next1, next2
  Image<T> scratch, activity, difference, cost, confidence;
  Planar<T> pair;
  FusionSums sums;
  std::vector<float> table;

  Work(Size full, Size region)
      : size(region),
        scratch(full.width, full.height),
        activity(region.width, region.height),
        difference(region.width, region.height),
        cost(region.width, region.height),
        confidence(region.width, region.height),
        pair(region.width, region.height),
        table(Ops::kTableSize) {
    for (Image<T>& b : blurred) b.allocate(full.width, full.height);
    sums.allocate(region.width, region.height);
  }

  const Image<T>& G(int i) const { return blurred[i]; }
  vpp::Roi roi() const { return {size.width, size.height}; }
};

// D = min(max, (|Y(Fc)(x, y) - Y(M)(x, y)| + |Y(Fc)(x, y + 1) - Y(M)(x, y)|) / 16),
// the division rounding to nearest with ties to even.
template <class T>
void activityMap(const Planar<T>& c, const Planar<T>& m, Image<T>& d) {
  using U = std::make_unsigned_t<T>;
  auto absU = [](T a, T b) { return std::abs(int(U(a)) - int(U(b))); };
  for (int y = 0; y < d.height; ++y) {
    const T* c0 = c.rowPtr(0, kBy + y) + kBx;
    const T* c1 = c.rowPtr(0, kBy + y + 1) + kBx;
    const T* e = m.rowPtr(0, kBy + y) + kBx;
    T* o = d.rowPtr(y);
    for (int x = 0; x < d.width; ++x) {
      const int s = absU(c0[x], e[x]) + absU(c1[x], e[x]);
      const int q = (s + 7 + ((s >> 4) & 1)) >> 4;
      o[x] = static_cast<T>(std::min(q, AverageSamples<T>::kActivityMax));
    }
  }
}

// cost = min(max, median(max(difference - D, 0)) + cost).
template <class T>
void totalCost(Work<T>& w) {
  for (int y = 0; y < w.size.height; ++y) {
    T* e = w.difference.rowPtr(y);
    const T* d = w.activity.rowPtr(y);
    for (int x = 0; x < w.size.width; ++x) e[x] = static_cast<T>(std::max(int(e[x]) - int(d[x]), 0));
  }
  AverageSamples<T>::median(w.difference, w.scratch);
  for (int y = 0; y < w.size.height; ++y) {
    const T* e = w.difference.rowPtr(y);
    T* c = w.cost.rowPtr(y);
    for (int x = 0; x < w.size.width; ++x)
      c[x] = static_cast<T>(std::min(int(e[x]) + int(c[x]), AverageSamples<T>::kMax));
  }
}

template <class T>
void missingPass(const Planar<T>* const f[5], Point shift, Planar<T>& missing, float sigma, float cSp, Work<T>& w) {
  using Ops = AverageSamples<T>;
  Ops::weights(sigma, w.table.data());
  startSums(missing, kBx, kBy, cSp, w.sums);
  for (int v = -3; v <= 3; ++v) {
    const int mx = shift.x + v;
    for (const PairRule& r : kMissingRules) {
      const int d = r.distance;
      // f: centre, prev1, prev2, next1, next2; blurred likewise after M.
      missingLinePair<T>(*f[d], *f[2 + d], w.G(1), w.G(1 + d), w.G(3 + d), kBx, kBy, d * mx,
                         r.dyP[0] * shift.y + r.dyP[1], r.dyQ[0] * shift.y + r.dyQ[1], w.difference, w.cost, w.pair);
      totalCost(w);
      accumulateCandidate(w.cost, w.table.data(), w.pair, w.sums);
    }
  }
  writeWeightTotal(w.sums, Ops::kFull / (6.0f * cSp), w.confidence);
  writeFusedMean(w.sums, missing, kBx, kBy);
}

template <class T>
void ownPass(const Planar<T>* const f[5], Point shift, Planar<T>& own, float sigma, float cOwn, Work<T>& w) {
  using Ops = AverageSamples<T>;
  Ops::weights(sigma, w.table.data());
  startSums(*f[0], kBx, kBy, cOwn, w.sums);
  for (int v = -3; v <= 3; ++v) {
    const int mx = shift.x + v;
    for (const PairRule& r : kOwnRules) {
      const int d = r.distance;
      ownLinePair<T>(*f[0], *f[d], *f[2 + d], kBx, kBy, d * mx, r.dyP[0] * shift.y + r.dyP[1],
                     r.dyQ[0] * shift.y + r.dyQ[1], w.cost, w.pair);
      Ops::median(w.cost, w.scratch);
      accumulateCandidate(w.cost, w.table.data(), w.pair, w.sums);
    }
  }
  writeFusedMean(w.sums, own, kBx, kBy);
}

template <class T>
void copyIntoPlane2(const Image<T>& src, Planar<T>& dst) {
  vpp::copy<T, 1>(src.data, src.step, dst.rowPtr(2, kBy) + kBx, dst.step, {src.width, src.height});
}

}  // namespace

template <class T>
Point di5AverageShift(const Image<T>& fc, const Image<T>& m, const Image<T>& prev1, const Image<T>& prev2,
                      const Image<T>& next1, const Image<T>& next2) {
  const Point o = AverageSamples<T>::kSearch;
  const Size s{fc.width - 2 * o.x, fc.height - 2 * o.y};
  auto at = [&](int k, int dx, int dy) { return Point{o.x + k * dx, o.y + k * dy}; };
  return searchShift(kShiftRangeX, kShiftRangeY, [&](int dx, int dy) {
    double c = l1(m, o, prev1, at(-1, dx, dy), s);
    c += l1(m, o, next1, at(1, dx, dy), s);
    c += l1(fc, o, prev2, at(-2, dx, dy), s);
    return c + l1(fc, o, next2, at(2, dx, dy), s);
  });
}

template <class T>
void di5AverageWeights(float sigma, float* table) {
  AverageSamples<T>::weights(sigma, table);
}

template <class T>
int di5AverageKernel(const PlanarImage<T>& centre, const PlanarImage<T>& prev1, const PlanarImage<T>& prev2,
                     const PlanarImage<T>& next1, const PlanarImage<T>& next2, PlanarImage<T>& ownLines,
                     PlanarImage<T>& missingLines, int showConfidence, float sigmaOwn, float sigmaMissing,
                     float centreWeight, float estimateWeight) {
  const Planar<T>* const f[5] = {&centre, &prev1, &prev2, &next1, &next2};

  // 1. Too small (or fields that do not match): the centre in both.
  // (A centre without samples copies nothing and is refused all the same.)
  if (!accepted(f)) {
    sameEitherWay(copyPlanar<T>(&centre, &ownLines));
    sameEitherWay(copyPlanar<T>(&centre, &missingLines));
    return 0;
  }
  const int w = centre.width, h = centre.height;
  // From here on the centre has samples: its copies are done.
  if (missingLines.empty() || missingLines.width != w || missingLines.height != h)
    assuredOk(copyPlanar<T>(&centre, &missingLines));

  // 2., 3. Self weights and the spatial estimate M.
  const float cOwn = selfWeight<T>(centreWeight), cSp = selfWeight<T>(estimateWeight);
  assuredDone(makePhaseImage<Planar<T>>(centre, missingLines, 0, 1));

  // The own lines are the centre outside the work region, and everywhere
  // when they are not filtered.
  assuredOk(copyPlanar<T>(&centre, &ownLines));

  // 4. Spatial only.
  if (static_cast<double>(sigmaOwn) < 0.6 && static_cast<double>(sigmaMissing) < 0.6) return 1;

  // 5. Working images and the blurred lumas.
  const Size region{w - 2 * kBx, h - 2 * kBy};
  Work<T> work({w, h}, region);
  const Planar<T>* lumas[6] = {&centre, &missingLines, &prev1, &prev2, &next1, &next2};
  for (int i = 0; i < 6; ++i) {
    vpp::copy<T, 1>(lumas[i]->p0, lumas[i]->step, work.blurred[i].data, work.blurred[i].step, {w, h});
    blurLuma(work.blurred[i], work.scratch);
  }

  // 6. The global shift; the scratch is full size for the blurs, the work
  // region's for the medians.
  const Point shift =
      di5AverageShift<T>(work.G(0), work.G(1), work.G(2), work.G(3), work.G(4), work.G(5));
  work.scratch.allocate(region.width, region.height);

  // 7.-11. The missing lines.
  activityMap(centre, missingLines, work.activity);
  missingPass(f, shift, missingLines, sigmaMissing, cSp, work);
  if (showConfidence != 0) copyIntoPlane2(work.confidence, missingLines);

  // 12. The own lines, from 0.9 on.
  if (!(sigmaOwn < 0.9f)) ownPass(f, shift, ownLines, sigmaOwn, cOwn, work);

  // 13. The confidence view.
  if (showConfidence != 0) copyIntoPlane2(work.confidence, ownLines);
  return 1;
}

template Point di5AverageShift<uint8_t>(const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&,
                                        const Image<uint8_t>&, const Image<uint8_t>&, const Image<uint8_t>&);
template Point di5AverageShift<int16_t>(const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&,
                                        const Image<int16_t>&, const Image<int16_t>&, const Image<int16_t>&);
template void di5AverageWeights<uint8_t>(float, float*);
template void di5AverageWeights<int16_t>(float, float*);
template int di5AverageKernel<uint8_t>(const PlanarImage<uint8_t>&, const PlanarImage<uint8_t>&,
                                       const PlanarImage<uint8_t>&, const PlanarImage<uint8_t>&,
                                       const PlanarImage<uint8_t>&, PlanarImage<uint8_t>&, PlanarImage<uint8_t>&, int,
                                       float, float, float, float);
template int di5AverageKernel<int16_t>(const PlanarImage<int16_t>&, const PlanarImage<int16_t>&,
                                       const PlanarImage<int16_t>&, const PlanarImage<int16_t>&,
                                       const PlanarImage<int16_t>&, PlanarImage<int16_t>&, PlanarImage<int16_t>&, int,
                                       float, float, float, float);
