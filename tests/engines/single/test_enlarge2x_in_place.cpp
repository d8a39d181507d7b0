// The in-place 2x of packed RGB pictures: what stays, what is written, the
// sharpening switch, the raw planes, the spatial phases, the whole result
// from the routine's parts, the 16-bit reading, the rejected calls, and the
// quality on a real picture.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <random>
#include <vector>

#include "engines/estimates/four_phase_refine.h"
#include "engines/estimates/phase_images.h"
#include "engines/single/enlarge2x_in_place.h"
#include "engines/single/enlarge_channel.h"
#include "image/colour/colour_space.h"
#include "image/edge/edge_front_ends.h"
#include "image/frames/frame_conversions.h"
#include "image/frames/polyphase.h"
#include "support/test_images.h"
#include "vpp/colour.h"

namespace {

template <class T>
struct Family;
template <>
struct Family<uint8_t> {
  static constexpr int kScale = 1;
  static void toPlanes(const std::vector<uint8_t>& b, int w, PlanarImage<uint8_t>& s) {
    PlanarImage<uint8_t> tmp(s.width, s.height);
    rgbToPlanar_8u(b.data(), 3 * w, s.width, s.height, &s, &tmp);
  }
  static void phase(const PlanarImage<uint8_t>& s, PlanarImage<uint8_t>& d, int px, int py) {
    EXPECT_EQ(makePhaseImage_8u(s, d, px, py), 1);
  }
  // The steps after the refinement, by hand: the phases written (converted
  // or not), the sharpening front-end with the routine's fixed settings, the
  // conversion of the sharpened enlargement.
  static void write(const PlanarImage<uint8_t> p[4], std::vector<uint8_t>& b, int w, int h, int convert) {
    PlanarImage<uint8_t> tmp(p[0].width, p[0].height);
    phasesToRGB_8u(&p[0], &p[1], &p[2], &p[3], b.data(), 3 * w, w, h, convert, &tmp);
  }
  static void sharpen(std::vector<uint8_t>& b, int w, int ew, int eh, float sharp, float radius, float crisp) {
    EXPECT_EQ(enhanceEdges_8u_P3(b.data(), 3, 3 * w, ew, eh, sharp, 0.0001, radius, radius, crisp, 1.0, 1.0, 0, 0,
                                 1.5, 1.5, 0.5, 0),
              1);
    EXPECT_EQ(vpp::yCbCrToRgb_8u_C3(b.data(), 3 * w, b.data(), 3 * w, {ew, eh}), vpp::kOk);
  }
};
template <>
struct Family<int16_t> {
  static constexpr int kScale = 128;
  static void toPlanes(const std::vector<int16_t>& b, int w, PlanarImage<int16_t>& s) {
    rgbToPlanarYuv_16s(b.data(), 3 * w, s.width, s.height, &s);
  }
  static void phase(const PlanarImage<int16_t>& s, PlanarImage<int16_t>& d, int px, int py) {
    EXPECT_EQ(makePhaseImage_16s(s, d, px, py), 1);
  }
  static void write(const PlanarImage<int16_t> p[4], std::vector<int16_t>& b, int w, int h, int convert) {
    phasesToRGB4_16s(&p[0], &p[1], &p[2], &p[3], b.data(), 3 * w, w, h, convert);
  }
  static void sharpen(std::vector<int16_t>& b, int w, int ew, int eh, float sharp, float radius, float crisp) {
    EXPECT_EQ(enhanceEdges_16s_P3(b.data(), 6 * w, ew, eh, sharp, 0.0001, radius, radius, crisp, 1.0, 1.0, 0, 0, 1.5,
                                  1.5, 0.5, 0),
              1);
    EXPECT_EQ(yuv2Rgb_16s_C3(b.data(), 6 * w, ew, eh), 1);
  }
};

// The routine and the refinement of the sample type; radius 1.2, crisp 0.8
// and the second clamp unless given.
template <class T>
int enlarge(std::vector<T>& b, int w, int h, const float* sigma, const float* weight, float sharp, int rawPlanes,
        float radius = 1.2f, float crisp = 0.8f, int clampAgain = 1) {
  if constexpr (sizeof(T) == 1)
    return enlarge2xInPlace_8uC3(b.data(), w, h, sigma, weight, sharp, radius, crisp, clampAgain, rawPlanes);
  else
    return enlarge2xInPlace_16sC3(b.data(), w, h, sigma, weight, sharp, radius, crisp, clampAgain, rawPlanes);
}
template <class T>
int fuse(const PlanarImage<T>& s, PlanarImage<T> p[4], const float* sigma, const float* weight, int clampAgain) {
  return srFuse4<T>(s, p[0], p[1], p[2], p[3], sigma, weight, clampAgain, 0);
}

template <class T>
struct Settings {
  float sigma[4], weight[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  explicit Settings(float s = 12.0f) {
    for (float& v : sigma) v = s * Family<T>::kScale;
  }
};

// A picture of w x h pixels whose top-left w/2 x h/2 is a smooth scene with
// edges, the rest of the buffer random bytes (what a caller leaves there).
template <class T>
std::vector<T> picture(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(0, 255);
  std::vector<T> b(size_t(3) * w * h);
  for (auto& v : b) v = T(d(rng) * Family<T>::kScale);
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x)
      for (int c = 0; c < 3; ++c) {
        const double v = 120 + 70 * std::sin(0.35 * x + 0.2 * y + c) + (x + 2 * y > 30 ? 40 : -40);
        b[size_t(3) * (size_t(y) * w + x) + c] = T(std::clamp(v, 0.0, 255.0) * Family<T>::kScale);
      }
  return b;
}

template <class T>
class Enlarge2xTest : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(Enlarge2xTest, SampleTypes);

// Without sharpening exactly; the sharpened path is constant inside the
// 3-sample border its filters leave, and the 8-bit front-end's truncating
// write-back may take one off the chroma there (two or three in RGB).
TYPED_TEST(Enlarge2xTest, AConstantPictureStaysConstant) {
  using T = TypeParam;
  using F = Family<T>;
  const Settings<T> s;
  const int w = 64, h = 48;
  for (const int grey : {0, 1})
    for (const float sharp : {1.0f, 1.6f}) {
      const int colour[3] = {grey ? 128 : 60, grey ? 128 : 140, grey ? 128 : 200};
      std::vector<T> b(size_t(3) * w * h);
      for (size_t i = 0; i < b.size(); ++i) b[i] = T(colour[i % 3] * F::kScale);
      ASSERT_EQ(enlarge<T>(b, w, h, s.sigma, s.weight, sharp, 0), 1);
      const int inset = sharp > 1.01f ? 3 : 0;
      const T* centre = &b[size_t(3) * ((h / 2) * w + w / 2)];
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c) {
            const T v = b[size_t(3) * (size_t(y) * w + x) + c];
            const bool inner = x >= inset && y >= inset && x < w - inset && y < h - inset;
            if (inner) {
              ASSERT_EQ(v, centre[c]) << x << "," << y << " sharp " << sharp;
            }
            ASSERT_NEAR(v, colour[c] * F::kScale, (sharp > 1.01f ? 5 : 2) * F::kScale) << "sharp " << sharp;
          }
    }
}

// An odd w or h: the phases cover 2w2 x 2h2, and the last column or row keeps
// the caller's bytes, also when the enlargement is sharpened and converted.
TYPED_TEST(Enlarge2xTest, AnOddLastColumnAndRowKeepTheirBytes) {
  using T = TypeParam;
  const Settings<T> s;
  for (const float sharp : {1.0f, 1.6f})
    for (const int raw : {0, 1}) {
      const int w = 41, h = 33;
      std::vector<T> b = picture<T>(w, h, 4);
      const std::vector<T> before = b;
      ASSERT_EQ(enlarge<T>(b, w, h, s.sigma, s.weight, sharp, raw), 1);
      for (int y = 0; y < h; ++y)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(b[size_t(3) * (size_t(y) * w + w - 1) + c], before[size_t(3) * (size_t(y) * w + w - 1) + c]);
      for (int x = 0; x < 3 * w; ++x) ASSERT_EQ(b[size_t(3) * w * (h - 1) + x], before[size_t(3) * w * (h - 1) + x]);
      EXPECT_NE(b, before);
    }
}

TYPED_TEST(Enlarge2xTest, SharpeningStartsAbove1Point01) {
  using T = TypeParam;
  const Settings<T> s;
  auto run = [&](float sharp, int raw) {
    std::vector<T> b = picture<T>(64, 60, 6);
    EXPECT_EQ(enlarge<T>(b, 64, 60, s.sigma, s.weight, sharp, raw), 1);
    return b;
  };
  const std::vector<T> plain = run(1.0f, 0);
  EXPECT_EQ(run(1.01f, 0), plain);
  EXPECT_EQ(run(std::nanf(""), 0), plain);
  const std::vector<T> sharpened = run(1.0101f, 0);
  EXPECT_NE(sharpened, plain);
  // Sharpened results are RGB whatever rawPlanes says.
  EXPECT_EQ(run(1.0101f, 1), sharpened);
}

// Raw planes without sharpening are the luma/chroma samples that the
// converted result is made from.
TEST(Enlarge2xInPlace, RawPlanesAreTheSamplesBeforeConversion) {
  const Settings<uint8_t> s;
  std::vector<uint8_t> converted = picture<uint8_t>(50, 40, 8), raw = converted;
  ASSERT_EQ(enlarge2xInPlace_8uC3(converted.data(), 50, 40, s.sigma, s.weight, 1.0f, 1, 1, 1, 0), 1);
  ASSERT_EQ(enlarge2xInPlace_8uC3(raw.data(), 50, 40, s.sigma, s.weight, 1.0f, 1, 1, 1, 1), 1);
  ASSERT_NE(raw, converted);
  ASSERT_EQ(vpp::yCbCrToRgb_8u_C3(raw.data(), 150, raw.data(), 150, {50, 40}), vpp::kOk);
  EXPECT_EQ(raw, converted);
}

// Sigmas at or below 0.1 leave the spatial phase images: inside the 3-sample
// margin they are the phase kernels' samples, in it the samples stay inside
// the range of the source (defined, never left over from memory).
TYPED_TEST(Enlarge2xTest, SmallSigmasGiveTheSpatialPhases) {
  using T = TypeParam;
  using F = Family<T>;
  const Settings<T> s(0.1f / F::kScale);
  // Also pictures of 12 or fewer phase samples in one direction.
  struct Size2 { int w, h; };
  for (const Size2 sz : {Size2{60, 44}, Size2{24, 40}, Size2{50, 18}}) {
    std::vector<T> b = picture<T>(sz.w, sz.h, 10);
    const int w2 = sz.w / 2, h2 = sz.h / 2;
    PlanarImage<T> src(w2, h2);
    F::toPlanes(b, sz.w, src);
    ASSERT_EQ(enlarge<T>(b, sz.w, sz.h, s.sigma, s.weight, 1.0f, 1), 1);
    const Settings<T> strong;
    std::vector<T> refined = picture<T>(sz.w, sz.h, 10);
    ASSERT_EQ(enlarge<T>(refined, sz.w, sz.h, strong.sigma, strong.weight, 1.0f, 1), 1);
    if (std::min(w2, h2) <= 12) {
      EXPECT_EQ(refined, b) << "nothing to refine at " << w2 << "x" << h2;
    }
    for (int p = 0; p < 4; ++p) {
      const int px = p & 1, py = p >> 1;
      PlanarImage<T> ph(w2, h2);
      F::phase(src, ph, px, py);
      for (int k = 0; k < 3; ++k) {
        // The range of the plane's samples (its row padding aside).
        T lo = src.plane(k)[0], hi = lo;
        for (int j = 0; j < h2; ++j)
          for (int i = 0; i < w2; ++i) {
            const T v = src.plane(k)[size_t(j) * (src.step / sizeof(T)) + i];
            lo = std::min(lo, v), hi = std::max(hi, v);
          }
        for (int j = 0; j < h2; ++j)
          for (int i = 0; i < w2; ++i) {
            const T got = b[size_t(3) * (size_t(2 * j + py) * sz.w + 2 * i + px) + k];
            const bool inner = i >= 3 && j >= 3 && i < w2 - 3 && j < h2 - 3;
            if (inner)
              ASSERT_EQ(got, ph.plane(k)[size_t(j) * (ph.step / sizeof(T)) + i]) << p << " " << i << "," << j;
            else
              ASSERT_TRUE(got >= lo && got <= hi) << p << " " << i << "," << j;
          }
      }
    }
  }
}

// The whole result from the routine's parts by hand: the top-left quarter
// as luma/chroma planes, the four-phase refinement (its phases' rims start
// as the plain bilinear enlargement, as the routine defines them), then
// written converted or raw, or written raw, sharpened with the fixed
// settings and converted. Settings that differ per phase and clamps on and
// off, so that any of them lost or swapped on the way shows.
TYPED_TEST(Enlarge2xTest, TheResultIsTheRefinedPhasesWrittenThenSharpenedAndConverted) {
  using T = TypeParam;
  using F = Family<T>;
  const int w = 48, h = 40, w2 = w / 2, h2 = h / 2;
  const float sigma[4] = {9.0f * F::kScale, 14.0f * F::kScale, 0.05f, 20.0f * F::kScale};
  const float weight[4] = {0.4f, 0.2f, 0.7f, 0.6f};
  struct Case {
    float sharp, radius, crisp;
    int clampAgain, rawPlanes;
  };
  for (const Case c : {Case{1.0f, 1.2f, 0.8f, 1, 0}, Case{1.0f, 1.2f, 0.8f, 0, 1}, Case{1.4f, 2.0f, 0.8f, 0, 1}}) {
    SCOPED_TRACE("sharp " + std::to_string(c.sharp) + " clampAgain " + std::to_string(c.clampAgain));
    // A dark band with bright coloured dots, where the luma strays far from
    // its smoothing: there the colour-bleed correction acts.
    std::vector<T> got = picture<T>(w, h, 14);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < w2; ++x)
        for (int k = 0; k < 3; ++k) {
          const bool dot = x % 4 == 1 && y % 3 == 1;
          got[size_t(3) * (size_t(y) * w + x) + k] = T((dot ? (k == 1 ? 255 : 200 - 60 * k) : 10) * F::kScale);
        }
    std::vector<T> want = got;
    ASSERT_EQ(enlarge<T>(got, w, h, sigma, weight, c.sharp, c.rawPlanes, c.radius, c.crisp, c.clampAgain), 1);
    PlanarImage<T> src(w2, h2), p[4];
    F::toPlanes(want, w, src);
    for (int q = 0; q < 4; ++q) {
      p[q].allocate(w2, h2);
      for (int k = 0; k < 3; ++k)
        for (int j = 0; j < h2; ++j)
          for (int i = 0; i < w2; ++i) {
            auto at = [&](int x, int y) { return int(src.plane(k)[size_t(y) * (src.step / sizeof(T)) + x]); };
            // Ties to even; the last column and row keep the source sample.
            auto mean = [](int a, int b) { return (a + b + (((a + b) >> 1) & 1)) >> 1; };
            int v = at(i, j);
            if (i + 1 < w2 && j + 1 < h2) {
              if (q == 1) v = mean(at(i, j), at(i + 1, j));
              if (q == 2) v = mean(at(i, j), at(i, j + 1));
              if (q == 3) v = mean(mean(at(i, j), at(i + 1, j)), mean(at(i, j + 1), at(i + 1, j + 1)));
            }
            p[q].plane(k)[size_t(j) * (p[q].step / sizeof(T)) + i] = T(v);
          }
    }
    ASSERT_EQ(fuse<T>(src, p, sigma, weight, c.clampAgain), 1);
    if (c.sharp > 1.01f) {
      F::write(p, want, w, h, 0);
      F::sharpen(want, w, w, h, c.sharp, c.radius, c.crisp);
    } else {
      F::write(p, want, w, h, c.rawPlanes == 0 ? 1 : 0);
    }
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    EXPECT_TRUE(diff.first == got.end()) << "first difference at sample " << (diff.first - got.begin()) << ": "
                                         << int(*diff.first) << " vs " << int(*diff.second);
  }
}

TEST(Enlarge2xInPlace, Negative16BitSamplesCountAsZero) {
  const Settings<int16_t> s;
  std::vector<int16_t> neg = picture<int16_t>(40, 36, 12), zero;
  for (int i = 0; i < 60; ++i) neg[size_t(3) * (size_t(i % 18) * 40 + (i * 7) % 20) + i % 3] = int16_t(-1 - 300 * i);
  zero = neg;
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 60; ++x) zero[size_t(y) * 120 + x] = std::max<int16_t>(zero[size_t(y) * 120 + x], 0);
  for (const float sharp : {1.0f, 1.5f}) {
    std::vector<int16_t> a = neg, b = zero;
    ASSERT_EQ(enlarge2xInPlace_16sC3(a.data(), 40, 36, s.sigma, s.weight, sharp, 1, 1, 0, 0), 1);
    ASSERT_EQ(enlarge2xInPlace_16sC3(b.data(), 40, 36, s.sigma, s.weight, sharp, 1, 1, 0, 0), 1);
    EXPECT_EQ(a, b);
  }
}

TYPED_TEST(Enlarge2xTest, RejectedCallsWriteNothing) {
  using T = TypeParam;
  const Settings<T> s;
  std::vector<T> b = picture<T>(20, 20, 1);
  const std::vector<T> before = b;
  auto call = [&](T* data, int w, int h, const float* sg, const float* wt) {
    if constexpr (sizeof(T) == 1)
      return enlarge2xInPlace_8uC3(data, w, h, sg, wt, 1.5f, 1, 1, 1, 0);
    else
      return enlarge2xInPlace_16sC3(data, w, h, sg, wt, 1.5f, 1, 1, 1, 0);
  };
  EXPECT_EQ(call(nullptr, 20, 20, s.sigma, s.weight), 0);
  EXPECT_EQ(call(b.data(), -20, 20, s.sigma, s.weight), 0);
  EXPECT_EQ(call(b.data(), 20, -2, s.sigma, s.weight), 0);
  EXPECT_EQ(call(b.data(), 20, 20, nullptr, s.weight), 0);
  EXPECT_EQ(call(b.data(), 20, 20, s.sigma, nullptr), 0);
  EXPECT_EQ(call(b.data(), 1 << 30, 2, s.sigma, s.weight), 0);
  // Nothing to enlarge: nothing written.
  EXPECT_EQ(call(b.data(), 1, 20, s.sigma, s.weight), 1);
  EXPECT_EQ(call(b.data(), 20, 0, s.sigma, s.weight), 1);
  EXPECT_EQ(b, before);
}

// Real pictures low-passed ([1 2 1] both ways) and decimated by 2, enlarged
// back: closer to the originals than the plain bilinear enlargement (the
// full-pixel phase kept, the half-pixel phases refined lightly), and the same
// on 1 thread as on many.
TEST(Enlarge2xInPlace, BeatsTheBilinearEnlargementOnRealPictures) {
  for (const char* name : {"city_030.png", "flower_crop.png"}) {
    const vptest::Picture pic = vptest::loadPng(vptest::dataPath(name), 3);
    const int w = pic.width & ~1, h = pic.height & ~1, w2 = w / 2, h2 = h / 2;
    auto at = [&](int x, int y, int c) {
      return int(pic.rowPtr(std::clamp(y, 0, pic.height - 1))[3 * std::clamp(x, 0, pic.width - 1) + c]);
    };
    std::vector<uint8_t> b(size_t(3) * w * h, 0), small(size_t(3) * w2 * h2);
    for (int y = 0; y < h2; ++y)
      for (int x = 0; x < w2; ++x)
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) sum += (2 - std::abs(i)) * (2 - std::abs(j)) * at(2 * x + i, 2 * y + j, c);
          b[size_t(3) * (size_t(y) * w + x) + c] = small[size_t(3) * (size_t(y) * w2 + x) + c] = uint8_t((sum + 8) / 16);
        }
    std::vector<uint8_t> bilinear(size_t(3) * w * h, 0);
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(enlargeChannel_8u(small.data() + c, 3, 3 * w2, w2, h2, bilinear.data() + c, 3 * w, 2, 2), 1);
    const float sigma[4] = {0.0f, 2.0f, 2.0f, 2.0f}, weight[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<uint8_t> one = b;
    ASSERT_EQ(enlarge2xInPlace_8uC3(b.data(), w, h, sigma, weight, 1.0f, 1, 1, 1, 0), 1);
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    ASSERT_EQ(enlarge2xInPlace_8uC3(one.data(), w, h, sigma, weight, 1.0f, 1, 1, 1, 0), 1);
    omp_set_num_threads(saved);
    EXPECT_EQ(b, one);
    // The outer 8 pixels take the margins' simpler estimates; the rest counts.
    auto psnr = [&](const std::vector<uint8_t>& v) {
      double se = 0;
      for (int y = 8; y < h - 8; ++y)
        for (int x = 8; x < w - 8; ++x)
          for (int c = 0; c < 3; ++c) {
            const double d = double(v[size_t(3) * (size_t(y) * w + x) + c]) - at(x, y, c);
            se += d * d;
          }
      return 10 * std::log10(255.0 * 255.0 / (se / (3.0 * (h - 16) * (w - 16))));
    };
    const double ours = psnr(b), base = psnr(bilinear);
    std::printf("%s: enlarge2xInPlace_8uC3 %.2f dB, bilinear %.2f dB\n", name, ours, base);
    EXPECT_GT(ours, base) << name;
  }
}

}  // namespace
