#include "engines/single/enlarge2x_in_place.h"

#include <limits>

#include "engines/estimates/four_phase_refine.h"
#include "engines/estimates/phase_images.h"
#include "image/colour/colour_space.h"
#include "image/core/image.h"
#include "image/core/image_ops.h"
#include "image/edge/edge_front_ends.h"
#include "image/frames/frame_conversions.h"
#include "image/frames/polyphase.h"
#include "vpp/colour.h"

namespace {

// The sharpening settings besides sharp, radius and crisp.
struct SharpenSettings {
  double sharp, details, radius, crisp, prefilter;
  int shift;
  double bleedRadius, bleedThreshold;
};

SharpenSettings sharpenSettings(float sharp, float radius, float crisp) {
  return {sharp, 0.0001, radius, crisp, 1.0, 0, 1.5, 0.5};
}

// What differs between the 8-bit and the 16-bit routine: the colour
// conversions around the enlargement and the sharpening.
template <class T>
struct Samples;

template <>
struct Samples<uint8_t> {
  // The scratch image the 8-bit conversions go through.
  struct Work {
    PlanarImage<uint8_t> tmp;
    Work(int w2, int h2) : tmp(w2, h2) {}
  };
  static void toPlanes(const uint8_t* data, int w, int w2, int h2, PlanarImage<uint8_t>& S, Work& work) {
    rgbToPlanar_8u(data, 3 * w, w2, h2, &S, &work.tmp);
  }
  static void write(const PlanarImage<uint8_t> P[4], uint8_t* data, int w, int h, int convert, Work& work) {
    phasesToRGB_8u(&P[0], &P[1], &P[2], &P[3], data, 3 * w, w, h, convert, &work.tmp);
  }
  static int sharpen(uint8_t* data, int w, int ew, int eh, const SharpenSettings& s) {
    return enhanceEdges_8u_P3(data, 3, 3 * w, ew, eh, s.sharp, s.details, s.radius, s.radius, s.crisp, s.prefilter,
                              s.prefilter, s.shift, s.shift, s.bleedRadius, s.bleedRadius, s.bleedThreshold, 0);
  }
  static void toRgb(uint8_t* data, int w, int ew, int eh) {
    vpp::yCbCrToRgb_8u_C3(data, 3 * w, data, 3 * w, {ew, eh});
  }
};

template <>
struct Samples<int16_t> {
  struct Work {
    Work(int, int) {}
  };
  static void toPlanes(const int16_t* data, int w, int w2, int h2, PlanarImage<int16_t>& S, Work&) {
    rgbToPlanarYuv_16s(data, 3 * w, w2, h2, &S);
  }
  static void write(const PlanarImage<int16_t> P[4], int16_t* data, int w, int h, int convert, Work&) {
    phasesToRGB4_16s(&P[0], &P[1], &P[2], &P[3], data, 3 * w, w, h, convert);
  }
  static int sharpen(int16_t* data, int w, int ew, int eh, const SharpenSettings& s) {
    return enhanceEdges_16s_P3(data, 6 * w, ew, eh, s.sharp, s.details, s.radius, s.radius, s.crisp, s.prefilter,
                               s.prefilter, s.shift, s.shift, s.bleedRadius, s.bleedRadius, s.bleedThreshold, 0);
  }
  static void toRgb(int16_t* data, int w, int ew, int eh) { assuredDone(yuv2Rgb_16s_C3(data, 6 * w, ew, eh)); }
};

// The plain bilinear enlargement's phase (px, py).
template <class T>
void bilinearPhase(const PlanarImage<T>& S, PlanarImage<T>& P, int px, int py) {
  assuredOk(copyPlanar<T>(&S, &P));
  if (px != 0 || py != 0) assuredDone(makePhaseImageBilinear<PlanarImage<T>>(S, P, px, py));
}

template <class T>
[[nodiscard]] int enlarge2xInPlace(T* data, int w, int h, const float* sigma, const float* weight, float sharp,
                                   float radius, float crisp, int clampAgain, int rawPlanes) {
  using S = Samples<T>;
  if (data == nullptr || sigma == nullptr || weight == nullptr || w < 0 || h < 0) return 0;
  // The phase writers step over two rows at a time.
  if (6LL * static_cast<int64_t>(sizeof(T)) * w > std::numeric_limits<int>::max()) return 0;
  const int w2 = w / 2, h2 = h / 2;
  if (w2 == 0 || h2 == 0) return 1;

  // The source and the phases hold at least one sample from here, so the
  // copies and estimates of the helpers above cannot refuse.
  PlanarImage<T> source(w2, h2);
  PlanarImage<T> phases[4];
  for (PlanarImage<T>& p : phases) p.allocate(w2, h2);
  typename S::Work work(w2, h2);

  S::toPlanes(data, w, w2, h2, source, work);
  // The spatial estimates leave the phases' outer samples alone: they start
  // from the plain bilinear enlargement instead of undefined memory.
  for (int p = 0; p < 4; ++p) bilinearPhase(source, phases[p], p & 1, p >> 1);
  if (srFuse4<T>(source, phases[0], phases[1], phases[2], phases[3], sigma, weight, clampAgain, rawPlanes) == 0)
    return 0;

  // Only the enlargement is sharpened and converted: an odd last column or
  // row still holds the caller's RGB bytes.
  const int ew = 2 * w2, eh = 2 * h2;
  if (static_cast<double>(sharp) > 1.01) {
    S::write(phases, data, w, h, 0, work);
    if (S::sharpen(data, w, ew, eh, sharpenSettings(sharp, radius, crisp)) == 0) return 0;
    S::toRgb(data, w, ew, eh);
  } else {
    S::write(phases, data, w, h, rawPlanes == 0 ? 1 : 0, work);
  }
  return 1;
}

}  // namespace

int enlarge2xInPlace_8uC3(unsigned char* data, int w, int h, const float* sigma, const float* weight, float sharp,
                          float radius, float crisp, int clampAgain, int rawPlanes) {
  return enlarge2xInPlace<uint8_t>(data, w, h, sigma, weight, sharp, radius, crisp, clampAgain, rawPlanes);
}

int enlarge2xInPlace_16sC3(short* data, int w, int h, const float* sigma, const float* weight, float sharp,
                           float radius, float crisp, int clampAgain, int rawPlanes) {
  return enlarge2xInPlace<int16_t>(data, w, h, sigma, weight, sharp, radius, crisp, clampAgain, rawPlanes);
}
