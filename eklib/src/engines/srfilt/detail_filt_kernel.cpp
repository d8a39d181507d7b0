// One routine over the sample type; the 8-bit and 16-bit kernels differ in a
// small policy (detail layer, weights, how the mean goes back on the base).
#include "engines/srfilt/detail_filt_kernel.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "engines/candidates/keep_best_p3.h"
#include "engines/candidates/slot_fusion.h"
#include "engines/estimates/gradient_map.h"
#include "engines/estimates/prefilter_planar.h"
#include "engines/estimates/shift_search.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"
#include "vpp/arith.h"
#include "vpp/convert.h"
#include "vpp/copy.h"

namespace {

constexpr int kB = kDetailFiltBorder;
constexpr int kMaxCentre = 4;
constexpr int kMaxSlots = 12;
constexpr int kShiftRange = 4;
constexpr float kBaseSigma = 5.0f;
constexpr float kCostSigma = 3.0f;
constexpr int kAllowance = 48;  // 0.75 in units of 1/64

// What differs between the sample types: the fusion's threshold and weight
// scale, the weight curve and how a detail returns to a sample.
template <class T>
struct Policy;
template <>
struct Policy<uint8_t> {
  static constexpr float kPassBelow = 0.50001f;
  static constexpr float kWeightScale = 255.0f;
  static constexpr int kTableSize = 256;
  // The detail is halved, so the curve is read at 2 cost / sigma.
  static void table(float sigma, float* t) { gaussWeightTable(0.5f * sigma, t); }
  // The mean of halved, offset details: twice the mean, less twice the offset.
  static void result(const float* acc, const float* total, const uint8_t* base, float* tmp, uint8_t* out, int n) {
    for (int x = 0; x < n; ++x) tmp[x] = 2.0f / total[x];
    for (int x = 0; x < n; ++x) tmp[x] = acc[x] * tmp[x] + static_cast<float>(base[x]) - 254.0f;
    vpp::convertRow<float, uint8_t>(tmp, out, n);
  }
};
template <>
struct Policy<int16_t> {
  static constexpr float kPassBelow = 64.00128f;
  static constexpr float kWeightScale = 32767.0f;
  static constexpr int kTableSize = 32768;
  static void table(float sigma, float* t) { detailWeightTable16(sigma, t); }
  static void result(const float* acc, const float* total, const int16_t* base, float* tmp, int16_t* out, int n) {
    for (int x = 0; x < n; ++x) tmp[x] = acc[x] * (1.0f / total[x]);
    vpp::convertRow<float, int16_t>(tmp, out, n);
    vpp::addRow<int16_t>(out, base, out, n, 0);
  }
};

template <class T>
[[nodiscard]] bool accepted(const PlanarImage<T> frames[], int centre, int k) {
  const PlanarImage<T>& c = frames[centre];
  if (c.width - 2 * kB < 2 || c.height - 2 * kB < 2) return false;
  if (k < 1 || k > kMaxSlots || centre > kMaxCentre) return false;
  for (int i = 0; i <= 2 * centre; ++i)
    if (frames[i].empty() || frames[i].width < c.width || frames[i].height < c.height) return false;
  return true;
}

}  // namespace

template <class T>
int detailFiltKernelP3(PlanarImage<T> frames[], int centre, PlanarImage<T>& out, float sigma, float centreWeight, int k,
                       int showWeights) {
  using P = Policy<T>;
  // 1. Checks; a negative centre names no frame.
  if (centre < 0) return 0;
  const PlanarImage<T>& c = frames[centre];
  if (!accepted(frames, centre, k)) {
    // The call answers 0 whether or not the centre had samples to copy.
    sameEitherWay(copyPlanar<T>(&c, &out));
    return 0;
  }
  // From here every frame has samples and the working images are sized to
  // the window, so the copies, estimates and filters below cannot refuse.
  // 2. Pass-through; NaN too, which would give no weights at all.
  if (!(sigma >= P::kPassBelow)) {
    assuredOk(copyPlanar<T>(&c, &out));
    return 1;
  }
  // 3. The centre's weight, held above 0 so that every total is. The test is
  // written so that NaN, which fails every comparison, gives the floor.
  const float scaled = P::kWeightScale * centreWeight;
  const float w0 = scaled >= 1e-6f ? scaled : 1e-6f;

  // 4. Working images of the inner window.
  const int w = c.width - 2 * kB, h = c.height - 2 * kB;
  const vpp::Roi roi{w, h};
  Image<T> allowance(w, h), d0(w, h), d1(w, h), d2(w, h), shown(w, h);
  Image<uint8_t> mask(w, h);
  PlanarImage<T> cand(w, h);
  FusionSums sums;
  sums.allocate(w, h);
  assuredOk(copyPlanar<T>(&c, &out));

  // 5. One shift per frame, on the frames as given.
  int sx[2 * kMaxCentre + 1] = {}, sy[2 * kMaxCentre + 1] = {};
  assuredDone(globalShiftP3<T>(frames, centre, kB, kB, {w, h}, kShiftRange, kShiftRange, sx, sy));

  // 6., 7. Detail layers; the centre's base stays in `base`.
  PlanarImage<T> base(c.width, c.height);
  assuredDone(prefilterPlanar<T>(frames, centre, base, kBaseSigma));
  assuredOk(copyPlanar<T>(&c, &out));

  // 8. Texture allowance: 0.75 x the gradient of the centre's luma detail.
  assuredDone(gradientMap<T>(out, kB, kB, allowance, d0, d1));
  vpp::mulC<T>(allowance.data, allowance.step, T(kAllowance), allowance.data, allowance.step, roi, 6);

  // 9. Slots.
  SlotArrays<T> slots;
  slots.allocate(k, w, h);

  // 10. Candidates.
  const PlanarImage<T>& r = out;
  Image<T>* const diff[3] = {&d0, &d1, &d2};
  for (int i = 0; i <= 2 * centre; ++i) {
    if (i == centre) continue;
    const PlanarImage<T>& f = frames[i];
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int fx = kB + sx[i] + dx, fy = kB + sy[i] + dy;
        for (int p = 0; p < 3; ++p)
          vpp::absDiff<T>(f.rowPtr(p, fy) + fx, f.step, r.rowPtr(p, kB) + kB, r.step, diff[p]->data, diff[p]->step,
                          roi);
        vpp::add<T>(d1.data, d1.step, d2.data, d2.step, d1.data, d1.step, roi, 1);
        vpp::add<T>(d0.data, d0.step, d1.data, d1.step, d0.data, d0.step, roi, 0);
        vpp::sub<T>(d0.data, d0.step, allowance.data, allowance.step, d0.data, d0.step, roi, 0);
        if constexpr (std::is_same_v<T, int16_t>)
          for (int y = 0; y < h; ++y) {
            int16_t* row = d0.rowPtr(y);
            for (int x = 0; x < w; ++x) row[x] = std::max<int16_t>(row[x], 0);
          }
        assuredDone(gauss9_tmp<T>(d0, kCostSigma, kCostSigma, d2));
        for (int p = 0; p < 3; ++p)
          vpp::copy<T, 1>(f.rowPtr(p, fy) + fx, f.step, cand.plane(p), cand.step, roi);
        keepBestP3<T>(d0, slots.cost, cand, slots.value, k, mask);
      }
  }

  // 11., 12. Weights and fusion with the centre's own detail.
  std::vector<float> table(P::kTableSize);
  P::table(sigma, table.data());
  accumulateSlots(slots, table.data(), r, kB, kB, w0, sums);

  // 13. The weight view.
  writeWeightTotal(sums, 0.2f, shown);

  // 14. The mean detail back on the base.
  std::vector<float> tmp(static_cast<size_t>(w));
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < h; ++y)
      P::result(sums.acc.rowPtr(p, y), sums.total.rowPtr(y), base.rowPtr(p, kB + y) + kB, tmp.data(),
                out.rowPtr(p, kB + y) + kB, w);

  // 15.
  if (showWeights != 0) vpp::copy<T, 1>(shown.data, shown.step, out.rowPtr(2, kB) + kB, out.step, roi);
  return 1;
}

template int detailFiltKernelP3<uint8_t>(PlanarImage<uint8_t>[], int, PlanarImage<uint8_t>&, float, float, int, int);
template int detailFiltKernelP3<int16_t>(PlanarImage<int16_t>[], int, PlanarImage<int16_t>&, float, float, int, int);
