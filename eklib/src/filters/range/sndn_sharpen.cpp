// Single-frame iterated cleaning with directional sharpening: one template
// over the sample type (8-bit samples through 8-bit planes, 16-bit ones
// through float planes) and the layout (one plane, R G B, Y U V).
#include "filters/range/sndn_sharpen.h"

#include <cstdint>
#include <type_traits>

#include "filters/range/packed_tile.h"
#include "filters/range/sndn_passes.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "filters/wavelet/sample_lift.h"
#include "image/core/assured.h"
#include "image/core/image_ops.h"
#include "vpp/convert.h"
#include "vpp/copy.h"

namespace {

enum class Layout { kC1, kRGB, kYC };

// The working planes' sample type: 8-bit samples stay 8-bit, 16-bit ones
// become float.
template <class S>
using WorkOf = std::conditional_t<std::is_same_v<S, uint8_t>, uint8_t, float>;

template <class S, Layout L>
using RecordOf = std::conditional_t<L == Layout::kC1, Image<WorkOf<S>>, PlanarImage<WorkOf<S>>>;

// The rectangle keeps this much from every edge; the kernel's one is 8 less,
// more than its largest radius (6), so the kernel never refuses it.
constexpr int kEdge = 16;
constexpr int kGrow = 8;

// Range widths multiplied each cycle: the YC kernels read entries 0 and 1.
template <Layout L>
inline constexpr int kWidths = L == Layout::kC1 ? 1 : (L == Layout::kRGB ? 3 : 2);
// Planes sharpened: all of R, G, B; the one plane; Y alone.
template <Layout L>
inline constexpr int kSharpened = L == Layout::kRGB ? 3 : 1;

struct Sharpening {
  float sigma[2];
  float amount, mix;
};

template <class S, Layout L>
void load(const S* data, int width, int height, RecordOf<S, L>& planes) {
  if constexpr (L == Layout::kC1) {
    const int step = width * static_cast<int>(sizeof(S));
    if constexpr (std::is_same_v<S, uint8_t>)
      static_cast<void>(vpp::copy<uint8_t>(data, step, planes.data, planes.step, {width, height}));
    else
      static_cast<void>(vpp::convert<int16_t, float>(data, step, planes.data, planes.step, {width, height}));
  } else if constexpr (std::is_same_v<S, uint8_t>) {
    packed_tile::load(data, planes, L == Layout::kYC);
  } else {
    Image<float, 3> buffer(width, height);
    packed_tile::load<S>(data, buffer, planes, L == Layout::kYC);
  }
}

template <class S, Layout L>
void store(const RecordOf<S, L>& planes, S* data) {
  const int width = planes.width, height = planes.height;
  if constexpr (L == Layout::kC1) {
    const int step = width * static_cast<int>(sizeof(S));
    if constexpr (std::is_same_v<S, uint8_t>)
      static_cast<void>(vpp::copy<uint8_t>(planes.data, planes.step, data, step, {width, height}));
    else
      static_cast<void>(vpp::convert<float, int16_t>(planes.data, planes.step, data, step, {width, height}));
  } else if constexpr (std::is_same_v<S, uint8_t>) {
    packed_tile::store(planes, data, L == Layout::kYC);
  } else {
    Image<float, 3> buffer(width, height);
    if constexpr (L == Layout::kYC)
      assuredDone(yuv2Rgb_32f_P3C3(&planes, &buffer, Rect{0, 0, width, height}));  // both hold the whole image
    else
      packed_tile::interleave(planes, buffer);
    packed_tile::store<S>(buffer, data);
  }
}

template <class W>
void copyRecord(const Image<W>& src, Image<W>& dst) {
  assuredOk(copyImage<W>(&src, &dst));  // both of the image's size
}
template <class W>
void copyRecord(const PlanarImage<W>& src, PlanarImage<W>& dst) {
  assuredOk(copyPlanar<W>(&src, &dst));  // both of the image's size
}

// One cycle's range filter of the working planes from their copy.
template <class S, Layout L>
void filter(RecordOf<S, L>& planes, RecordOf<S, L>& copy, const int roi[4], const float* widths,
            const float* radii) {
  using W = WorkOf<S>;
  const float weights[1] = {1.0f};
  RecordOf<S, L>* frames[1] = {&copy};
  // The rectangle keeps more than the largest radius from every edge: the
  // kernel cannot refuse it.
  if constexpr (L == Layout::kC1)
    assuredDone(mfRangeFilterC1<W>(frames, 1, &planes, roi, widths[0], radii[0], weights, 0));
  else if constexpr (L == Layout::kRGB)
    assuredDone(mfRangeFilterP3<W>(frames, 1, &planes, roi, widths, radii, weights, 0));
  else
    assuredDone(mfRangeFilterYC<W>(frames, 1, &planes, roi, widths, radii, weights, 0));
}

// The detail band of one plane sharpened through the 16-bit plane `work`.
// The plane keeps 16 pixels a side around the rectangle, so it is larger than
// the 16 pixels the shrinkage refuses, and its other arguments are given.
void sharpen(Plane<float> p, Image<int16_t>& work, const Sharpening& s) {
  static constexpr float kOnes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const vpp::Roi roi{work.width, work.height};
  static_cast<void>(vpp::convert<float, int16_t>(p.data, p.step, work.data, work.step, roi));
  assuredDone(dirBandShrinkW_16s(work, s.sigma, 0, 4.0f, s.amount, s.mix, kOnes, 0.0f, 8));
  static_cast<void>(vpp::convert<int16_t, float>(work.data, work.step, p.data, p.step, roi));
}
void sharpen(Plane<uint8_t> p, Image<int16_t>& work, const Sharpening& s) {
  static constexpr float kOnes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const vpp::Roi roi{work.width, work.height};
  liftBy64(p.data, p.step, work.data, work.step, roi);
  assuredDone(dirBandShrinkW_16s(work, s.sigma, 0, 2.0f, s.amount, s.mix, kOnes, 0.0f, 8));
  lowerBy64(work.data, work.step, p.data, p.step, roi);
}

bool rectangleKept(int width, int height, int roiX, int roiY, int roiW, int roiH) {
  if (roiW < 0 || roiH < 0 || roiX < kEdge || roiY < kEdge) return false;
  return static_cast<int64_t>(width) - roiX - roiW >= kEdge && static_cast<int64_t>(height) - roiY - roiH >= kEdge;
}

template <class S, Layout L>
int sndnSharpen(S* data, int width, int height, int roiX, int roiY, int roiW, int roiH, float* widths,
                const float* radii, int iterations, float sigma, float amount, float mix) {
  if (data == nullptr || widths == nullptr || radii == nullptr) return 0;
  if (!rectangleKept(width, height, roiX, roiY, roiW, roiH)) return 0;

  const bool sharpens = static_cast<double>(mix) > 0.1 || static_cast<double>(amount) > 1.04 ||
                        static_cast<double>(amount) < 0.96;
  RecordOf<S, L> planes(width, height), copy(width, height);
  Image<int16_t> work;
  if (sharpens) work.allocate(width, height);
  load<S, L>(data, width, height, planes);

  const int roi[4] = {roiX - kGrow, roiY - kGrow, roiW + 2 * kGrow, roiH + 2 * kGrow};
  const Sharpening s{{sigma, sigma}, amount, mix};
  for (int64_t cycle = 0; cycle <= static_cast<int64_t>(iterations); ++cycle) {
    copyRecord(planes, copy);
    filter<S, L>(planes, copy, roi, widths, radii);
    if (sharpens)
      for (int c = 0; c < kSharpened<L>; ++c) sharpen(planeOf(planes, c), work, s);
    for (int c = 0; c < kWidths<L>; ++c) widths[c] *= 0.75f;
  }
  store<S, L>(planes, data);
  return 1;
}

}  // namespace

int sndnSharpen_16s_C1(int16_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH, float threshold,
                       float radius, int iterations, float sigma, float amount, float mix) {
  return sndnSharpen<int16_t, Layout::kC1>(data, width, height, roiX, roiY, roiW, roiH, &threshold, &radius,
                                           iterations, sigma, amount, mix);
}

int sndnSharpen_8u_C1(uint8_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH, float threshold,
                      float radius, int iterations, float sigma, float amount, float mix) {
  return sndnSharpen<uint8_t, Layout::kC1>(data, width, height, roiX, roiY, roiW, roiH, &threshold, &radius,
                                           iterations, sigma, amount, mix);
}

int sndnSharpen_16s_C3(int16_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                       float thresholds[3], const float radii[3], int iterations, float sigma, float amount, float mix) {
  return sndnSharpen<int16_t, Layout::kRGB>(data, width, height, roiX, roiY, roiW, roiH, thresholds, radii,
                                            iterations, sigma, amount, mix);
}

int sndnSharpenYC_16s_C3(int16_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                         float thresholds[3], const float radii[3], int iterations, float sigma, float amount,
                         float mix) {
  return sndnSharpen<int16_t, Layout::kYC>(data, width, height, roiX, roiY, roiW, roiH, thresholds, radii,
                                           iterations, sigma, amount, mix);
}

int sndnSharpen_8u_C3(uint8_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                      float thresholds[3], const float radii[3], int iterations, float sigma, float amount, float mix) {
  return sndnSharpen<uint8_t, Layout::kRGB>(data, width, height, roiX, roiY, roiW, roiH, thresholds, radii,
                                            iterations, sigma, amount, mix);
}

int sndnSharpenYC_8u_C3(uint8_t* data, int width, int height, int roiX, int roiY, int roiW, int roiH,
                        float thresholds[3], const float radii[3], int iterations, float sigma, float amount,
                        float mix) {
  return sndnSharpen<uint8_t, Layout::kYC>(data, width, height, roiX, roiY, roiW, roiH, thresholds, radii,
                                           iterations, sigma, amount, mix);
}
