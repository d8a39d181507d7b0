// The single-channel denoise-and-enhance driver: the blend against its
// formula, the gates, the median mode, refusals, tiny channels, the samples
// it leaves alone, and the gain on a noisy photo's luma.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "filters/range/denoise_enhance.h"
#include "filters/range/range_filter.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "image/smoothing/wzgauss11.h"
#include "support/denoise_photos.h"
#include "support/guarded.h"

namespace {

using vptest::Guarded;

// The defaults switch every step off, leaving only the blend.
struct Settings {
  int medianMode = 0;
  float rangeStrength = 0.0f, spatialSigma = 1.0f;
  float thr[3] = {0.0f, 0.0f, 0.0f};
  float sharp[3] = {1.0f, 1.0f, 1.0f};
  float lineAccent = 0.0f, origWeight = 0.0f;
};

// One channel of 3-sample pixels (channel 1 of rows with 2 extra samples),
// the other samples and the row ends at a sentinel.
template <class T>
struct Interleaved {
  // Each pixel holds three samples and each row ends with two extra ones; rowStride counts
  // samples.
  static constexpr int kStride = 3, kPad = 2;
  int w, h, rowStride;
  Guarded<T> buf;
  Interleaved(int width, int height, T sentinel)
      : w(width), h(height), rowStride(width * kStride + kPad),
        buf(size_t(rowStride) * std::max(height, 1), sentinel) {}
  // The channel is the middle sample of each pixel.
  T* channel() { return buf.data() + 1; }
  T& at(int x, int y) { return buf[size_t(y) * rowStride + size_t(x) * kStride + 1]; }
  int call(const Settings& s) {
    return denoiseEnhance_C1(sizeof(T) == 2, channel(), kStride, rowStride, w, h, s.medianMode, s.rangeStrength,
                             s.spatialSigma, s.thr, s.sharp, s.lineAccent, s.origWeight);
  }
};

template <class T>
void fillTexture(Interleaved<T>& img, uint32_t seed, int maxV) {
  // Pattern: a sine-cosine texture, a step of maxV/8 over the right half and uniform noise of
  // ±maxV/12, limited to 0..maxV.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-maxV / 12, maxV / 12);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const double b = maxV * (0.5 + 0.3 * std::sin(0.4 * x) * std::cos(0.3 * y)) + (x > img.w / 2 ? maxV / 8 : 0);
      img.at(x, y) = T(std::clamp(int(b) + noise(rng), 0, maxV));
    }
}

// The blend stated per sample: the work value at the 15-bit scale mixed with
// the input as read, in float, below 0 to 0, truncated, limited.
template <class T>
T blendRef(T in, float origWeight, int work) {
  // 8-bit work values carry a factor of 128, so their share is also scaled by 1/128. Example: in =
  // 100, origWeight 0.5, work 12800 gives 50 + 50 = 100.
  float p = 1.0f - origWeight;
  if (sizeof(T) == 1) p *= 0.0078125f;
  const float v = float(work) * p + float(in) * origWeight;
  const float cap = sizeof(T) == 1 ? 255.0f : 32767.0f;
  // Negative results give 0; others are truncated and capped at 255 or 32767.
  return v < 0.0f ? T(0) : T(std::min(std::trunc(v), cap));
}
template <class T>
int workOf(T in) {
  // Example: 8-bit 255 gives 32640. 16-bit 40000 and 65535 both give 32767.
  return sizeof(T) == 1 ? in * 128 : std::min<int>(in, 32767);
}
template <class T>
T blendRef(T in, float origWeight) {
  return blendRef(in, origWeight, workOf(in));
}

// ---- the blend, every step off -------------------------------------------------------------------------

template <class T>
void expectBlendAlone(float origWeight, int maxV) {
  SCOPED_TRACE(testing::Message() << sizeof(T) * 8 << "-bit, origWeight " << origWeight);
  Interleaved<T> img(37, 23, T(0x7B));
  fillTexture(img, 3, maxV);
  if (sizeof(T) == 2) img.at(3, 4) = T(65535), img.at(5, 6) = T(40000);  // above the 15-bit scale
  std::vector<T> want;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) want.push_back(blendRef(img.at(x, y), origWeight));
  Settings s;
  s.origWeight = origWeight;
  ASSERT_EQ(img.call(s), 1);
  size_t i = 0;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x, ++i) ASSERT_EQ(img.at(x, y), want[i]) << x << "," << y;
}

TEST(DenoiseEnhance, WithEveryStepOffOnlyTheBlendRuns) {
  // Weights of 1.5 and -0.25 check that weights outside 0..1 are not limited.
  for (float ow : {0.0f, 0.3f, 0.77f, 1.0f, 1.5f, -0.25f}) {
    expectBlendAlone<uint8_t>(ow, 255);
    expectBlendAlone<uint16_t>(ow, 65535);
  }
}

// With origWeight 1 the work value gets a factor of 0, so no step can change the result.
TEST(DenoiseEnhance, OrigWeightOneGivesTheInputLimitedTo32767) {
  Settings s;
  s.medianMode = 3, s.rangeStrength = 8.0f;
  s.thr[0] = s.thr[1] = s.thr[2] = 5.0f;
  s.sharp[0] = s.sharp[1] = s.sharp[2] = 2.0f;
  s.origWeight = 1.0f;
  Interleaved<uint16_t> a(40, 36, 0x1234);
  fillTexture(a, 4, 65535);
  std::vector<uint16_t> want;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) want.push_back(std::min<uint16_t>(a.at(x, y), 32767));
  ASSERT_EQ(a.call(s), 1);
  size_t i = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) ASSERT_EQ(a.at(x, y), want[i++]);

  Interleaved<uint8_t> b(40, 36, 0x12);
  fillTexture(b, 5, 255);
  const std::vector<uint8_t> in = b.buf.content();
  ASSERT_EQ(b.call(s), 1);
  // The whole buffer is compared, sentinel samples included.
  EXPECT_EQ(b.buf.content(), in);
}

// The driver put together by hand from the steps it is made of: the channel
// at the 15-bit scale, the median, the range-weighted filter over the
// channel less 6 pixels a side, the coarse, middle and fine shrinkage, and
// the blend with the input.
template <class T>
std::vector<T> composed(Interleaved<T>& img, const Settings& s) {
  const int w = img.w, h = img.h;
  Image<int16_t> work(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) work.rowPtr(y)[x] = int16_t(workOf(img.at(x, y)));
  if (s.medianMode > 0) {
    // Median modes above 4 are passed as 4.
    EXPECT_EQ(median_16s(work, std::min(s.medianMode, 4)), 1);
  }
  // The gate compares in double, and the strength is multiplied by 128 to match the work scale.
  if (double(s.rangeStrength) > 0.2) {
    Image<float> a(w, h), b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) a.rowPtr(y)[x] = b.rowPtr(y)[x] = work.rowPtr(y)[x];
    Image<float>* frames[1] = {&b};
    // The rectangle leaves 6 pixels on each side. The frame b is a separate copy of the channel.
    const int roi[4] = {6, 6, w - 12, h - 12};
    const float one[1] = {1.0f};
    EXPECT_EQ(mfRangeFilter_32f_C1(frames, 1, &a, roi, float(s.rangeStrength * 128.0), s.spatialSigma, one, 0), 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        work.rowPtr(y)[x] = int16_t(std::clamp(std::nearbyint(double(a.rowPtr(y)[x])), -32768.0, 32767.0));
  }
  const float coarse[2] = {5.0f, 5.0f}, middle[2] = {2.0f, 2.0f}, fine[2] = {0.75f, 0.75f};
  const float axesAtHalf[8] = {0.5f, 1, 1, 1, 0.5f, 1, 1, 1};
  // Widened to double, 1.01f is just below 1.01, so a sharpness of 1.01f leaves this gate shut.
  if (double(s.thr[0]) > 0.1 || double(s.sharp[0]) > 1.01) {
    EXPECT_EQ(dirBandShrink_16s(work, coarse, 0, 128.0f * s.thr[0], 3.0f, s.sharp[0], 0.0f, 4), 1);
  }
  if (double(s.thr[1]) > 0.1 || double(s.sharp[1]) > 1.01) {
    EXPECT_EQ(dirBandShrink_16s(work, middle, 0, 128.0f * s.thr[1], 3.0f, s.sharp[1], 0.0f, 4), 1);
  }
  // The fine scale opens at a threshold above 0.01 rather than 0.1. It uses the W variant, which
  // also takes the line accent and the axes table.
  if (double(s.thr[2]) > 0.01 || double(s.sharp[2]) > 1.01) {
    EXPECT_EQ(dirBandShrinkW_16s(work, fine, 0, 128.0f * s.thr[2], s.sharp[2], s.lineAccent, axesAtHalf, 0.0f, 8), 1);
  }
  std::vector<T> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(blendRef(img.at(x, y), s.origWeight, work.rowPtr(y)[x]));
  return out;
}

// Both depths, each step alone and all of them together, give to the sample
// what the steps give called by hand.
TEST(DenoiseEnhance, EqualsItsStepsCalledByHand) {
  struct Case {
    const char* what;
    void (*set)(Settings&);
  };
  const Case cases[] = {
      {"median", [](Settings& s) { s.medianMode = 2; }},
      {"range filter", [](Settings& s) { s.rangeStrength = 6.0f, s.spatialSigma = 1.5f; }},
      {"coarse scale", [](Settings& s) { s.thr[0] = 3.0f, s.sharp[0] = 1.5f; }},
      {"middle scale", [](Settings& s) { s.thr[1] = 3.0f, s.sharp[1] = 1.5f; }},
      {"fine scale", [](Settings& s) { s.thr[2] = 2.0f, s.sharp[2] = 1.8f, s.lineAccent = 0.6f; }},
      {"every step",
       [](Settings& s) {
         s.medianMode = 1, s.rangeStrength = 4.0f, s.spatialSigma = 1.2f;
         s.thr[0] = 2.0f, s.thr[1] = 1.5f, s.thr[2] = 1.0f;
         s.sharp[0] = 1.2f, s.sharp[1] = 1.4f, s.sharp[2] = 2.0f, s.lineAccent = 0.4f;
       }},
  };
  for (const Case& k : cases) {
    Settings s;
    // origWeight 0.3 makes both the work value and the input count in every case.
    s.origWeight = 0.3f;
    k.set(s);
    auto check = [&](auto sample, int maxV) {
      using T = decltype(sample);
      SCOPED_TRACE(testing::Message() << k.what << ", " << sizeof(T) * 8 << "-bit");
      Interleaved<T> img(48, 40, T(0x3C));
      fillTexture(img, 8, maxV);
      const std::vector<T> byHand = composed(img, s);
      ASSERT_EQ(img.call(s), 1);
      std::vector<T> out;
      for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) out.push_back(img.at(x, y));
      EXPECT_EQ(out, byHand);
    };
    check(uint8_t{}, 255);
    // 16-bit inputs stop at 32767, so no sample is limited by workOf.
    check(uint16_t{}, 32767);
  }
}

// ---- gates ------------------------------------------------------------------------------------------------

// Each case against the result with every step off: whether its step ran.
TEST(DenoiseEnhance, StepGates) {
  struct Case {
    const char* what;
    Settings s;
    bool runs;
  };
  auto with = [](auto edit) {
    Settings s;
    // A non-zero origWeight keeps the base result from being just the work value.
    s.origWeight = 0.2f;
    edit(s);
    return s;
  };
  const Case cases[] = {
      {"coarse thr 0.05", with([](Settings& s) { s.thr[0] = 0.05f; }), false},
      {"coarse thr 0.11", with([](Settings& s) { s.thr[0] = 0.11f; }), true},
      {"coarse sharp 1.01", with([](Settings& s) { s.sharp[0] = 1.01f; }), false},
      {"coarse sharp 1.02", with([](Settings& s) { s.sharp[0] = 1.02f; }), true},
      {"middle thr 0.05", with([](Settings& s) { s.thr[1] = 0.05f; }), false},
      {"middle thr 0.11", with([](Settings& s) { s.thr[1] = 0.11f; }), true},
      {"fine thr 0.05", with([](Settings& s) { s.thr[2] = 0.05f; }), true},
      {"fine thr 0.009", with([](Settings& s) { s.thr[2] = 0.009f; }), false},
      {"range 0.2", with([](Settings& s) { s.rangeStrength = 0.2f; }), true},  // float 0.2 is above 0.2
      {"range 0.19", with([](Settings& s) { s.rangeStrength = 0.19f; }), false},
      {"median 0", with([](Settings& s) { s.medianMode = 0; }), false},
      {"median -3", with([](Settings& s) { s.medianMode = -3; }), false},
      {"median 1", with([](Settings& s) { s.medianMode = 1; }), true},
  };
  Interleaved<uint8_t> base(48, 44, 0x33);
  fillTexture(base, 6, 255);
  const std::vector<uint8_t> input = base.buf.content();
  // The base result is the blend alone; a step counts as run when its output differs from it.
  ASSERT_EQ(base.call(with([](Settings&) {})), 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Interleaved<uint8_t> img(48, 44, 0x33);
    img.buf.assign(input);
    ASSERT_EQ(img.call(k.s), 1);
    EXPECT_EQ(img.buf.content() != base.buf.content(), k.runs);
    EXPECT_TRUE(img.buf.guardsIntact());
  }
}

TEST(DenoiseEnhance, MedianModesAboveFourActAsFour) {
  auto result = [](int mode) {
    Interleaved<uint16_t> img(40, 40, 0x4242);
    fillTexture(img, 7, 32767);
    Settings s;
    s.medianMode = mode;
    EXPECT_EQ(img.call(s), 1);
    return img.buf.content();
  };
  const std::vector<uint16_t> four = result(4);
  EXPECT_EQ(result(7), four);
  EXPECT_EQ(result(1000), four);
  // Mode 3 differs from mode 4, so the limit really starts above 4.
  EXPECT_NE(result(3), four);
}

// ---- refusals and sizes ----------------------------------------------------------------------------------

TEST(DenoiseEnhance, RefusesWhatWouldMisreadTheBuffer) {
  Interleaved<uint8_t> img(20, 20, 0x44);
  fillTexture(img, 8, 255);
  const std::vector<uint8_t> in = img.buf.content();
  Settings s;
  s.origWeight = 0.5f;
  struct Case {
    const char* what;
    void* data;
    int pixelStride, rowStride, w, h;
    const float* thr;
    const float* sharp;
  };
  uint8_t* d = img.channel();
  // A row stride of 59 is below 20 pixels times stride 3, which is 60.
  const Case cases[] = {
      {"NULL data", nullptr, 3, img.rowStride, 20, 20, s.thr, s.sharp},
      {"NULL thr", d, 3, img.rowStride, 20, 20, nullptr, s.sharp},
      {"NULL sharp", d, 3, img.rowStride, 20, 20, s.thr, nullptr},
      {"negative width", d, 3, img.rowStride, -1, 20, s.thr, s.sharp},
      {"negative height", d, 3, img.rowStride, 20, -4, s.thr, s.sharp},
      {"pixel stride 0", d, 0, img.rowStride, 20, 20, s.thr, s.sharp},
      {"negative pixel stride", d, -3, img.rowStride, 20, 20, s.thr, s.sharp},
      {"row shorter than the pixels", d, 3, 59, 20, 20, s.thr, s.sharp},
      {"negative row stride", d, 3, -img.rowStride, 20, 20, s.thr, s.sharp},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(denoiseEnhance_C1(0, k.data, k.pixelStride, k.rowStride, k.w, k.h, 0, 0.0f, 1.0f, k.thr, k.sharp, 0.0f,
                                0.5f),
              0)
        << k.what;
    // A refused call must leave the buffer untouched.
    EXPECT_EQ(img.buf.content(), in) << k.what;
  }
  // 16-bit samples off their 2-byte boundary.
  Interleaved<uint16_t> wide(8, 8, 7);
  // Adding one byte puts the 16-bit samples at an odd address.
  EXPECT_EQ(denoiseEnhance_C1(1, reinterpret_cast<uint8_t*>(wide.channel()) + 1, 3, wide.rowStride, 7, 8, 0, 0.0f,
                              1.0f, s.thr, s.sharp, 0.0f, 0.5f),
            0);
  // No sample at all: nothing to do.
  EXPECT_EQ(denoiseEnhance_C1(0, d, 3, img.rowStride, 0, 20, 0, 0.0f, 1.0f, s.thr, s.sharp, 0.0f, 0.5f), 1);
  // A zero width or height is accepted and returns 1.
  EXPECT_EQ(denoiseEnhance_C1(0, d, 3, img.rowStride, 20, 0, 0, 0.0f, 1.0f, s.thr, s.sharp, 0.0f, 0.5f), 1);
  EXPECT_EQ(img.buf.content(), in);
}

// Every step on: median, range filter, the three scales, line accent.
Settings everyStep(int medianMode) {
  Settings s;
  s.medianMode = medianMode, s.rangeStrength = 6.0f, s.spatialSigma = 1.5f;
  s.thr[0] = s.thr[1] = s.thr[2] = 2.0f;
  s.sharp[0] = s.sharp[1] = s.sharp[2] = 1.5f;
  s.lineAccent = 0.5f;
  s.origWeight = 0.25f;
  return s;
}

// Channels too small for the range rectangle {6, 6, w - 12, h - 12} or for
// the shrinkage: those steps refuse, the others run, and nothing outside the
// channel is written.
TEST(DenoiseEnhance, TinyChannelsRunWithTheStepsThatFit) {
  const Settings s = everyStep(2);
  for (int w : {1, 2, 5, 12, 13, 17})
    for (int h : {1, 3, 12, 13, 18}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      Interleaved<uint8_t> img(w, h, 0x66);
      fillTexture(img, 9, 255);
      const std::vector<uint8_t> in = img.buf.content();
      ASSERT_EQ(img.call(s), 1);
      const std::vector<uint8_t> out = img.buf.content();
      for (size_t i = 0; i < out.size(); ++i) {
        const int inRow = int(i % img.rowStride);
        // Channel samples are those in the first 3w of a row at index 1 mod 3. The two pad samples
        // and the guards must keep their values.
        const bool channel = inRow < 3 * w && inRow % 3 == 1;
        if (!channel) {
          ASSERT_EQ(out[i], in[i]) << i;
        }
      }
      EXPECT_TRUE(img.buf.guardsIntact());
    }
}

TEST(DenoiseEnhance, FlatChannelsStayFlat) {
  // 8-bit 140 and 16-bit 17920 give the same work value, 140·128 = 17920, so both depths start
  // from the same flat level.
  const Settings s = everyStep(4);
  Interleaved<uint8_t> a(45, 40, 0x21);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) a.at(x, y) = 140;
  ASSERT_EQ(a.call(s), 1);
  Interleaved<uint16_t> b(45, 40, 0x2121);
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) b.at(x, y) = 17920;
  ASSERT_EQ(b.call(s), 1);
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) {
      ASSERT_EQ(a.at(x, y), 140) << x << "," << y;
      ASSERT_EQ(b.at(x, y), 17920) << x << "," << y;
    }
}

// ---- a real photo ----------------------------------------------------------------------------------------

TEST(DenoiseEnhancePhoto, LumaBeatsTheNoisyInput) {
  for (const char* name : {"bliznaca.png", "riaphotographs.png"}) {
    const denoise::Plane clean = denoise::photoLuma(name);
    const denoise::Plane noisy = denoise::withNoise(clean, 10.0, 2024);
    denoise::Plane out = noisy;
    Settings s;
    s.rangeStrength = 20.0f, s.spatialSigma = 1.5f;
    s.thr[0] = 1.0f, s.thr[1] = 2.0f, s.thr[2] = 3.0f;
    s.sharp[0] = 1.0f, s.sharp[1] = 1.0f, s.sharp[2] = 1.0f;
    s.lineAccent = 0.3f, s.origWeight = 0.1f;
    // Pixel stride 1 and row stride equal to the width read the plane as it lies.
    ASSERT_EQ(denoiseEnhance_C1(0, out.px.data(), 1, out.width, out.width, out.height, 0, s.rangeStrength,
                                s.spatialSigma, s.thr, s.sharp, s.lineAccent, s.origWeight),
              1);
    const double before = denoise::psnr(noisy, clean, 8), after = denoise::psnr(out, clean, 8);
    const double gauss = denoise::psnr(denoise::gauss3x3(noisy), clean, 8);
    std::printf("[ figures  ] %s luma sigma 10: noisy %.2f dB, 3x3 Gaussian %.2f dB, denoiseEnhance_C1 %.2f dB\n",
                name, before, gauss, after);
    // The result must beat the noisy input by more than 2 dB, with the same margin of 8 passed to
    // psnr in both measurements.
    EXPECT_GT(after, before + 2.0) << name;
  }
}

}  // namespace
