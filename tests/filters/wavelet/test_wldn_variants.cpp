// The multi-scale and single-channel wavelet tile drivers: margins, what
// they read and write, the exact 8-bit lift, unclamped 16-bit output, the
// edge gate, fixed points and guard samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filters/wavelet/mrwl_1s.h"
#include "filters/wavelet/wldn_variants.h"
#include "support/guarded.h"
#include "luma_path_by_hand.h"

namespace {

using vptest::Guarded;

enum class Driver { kRGB, kScaleC1, kShrinkC1 };

struct Settings {
  int medianMode = 0;
  float thr[12] = {6, 6, 6, 4, 4, 4, 2, 2, 2, 1, 1, 1};
  float gain[12] = {1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 1.5f};
  float gHi[4] = {1.6f, 1.6f, 1.6f, 1.6f};
  float gLo = 0.0f;
  int K = 4, L = 3;
  // wldnC1_1s
  float radius[2] = {1.5f, 1.5f};
  float shrinkThr = 3.0f, sharpness = 1.5f, lineAccent = 0.5f, floor = 0.125f;
  int orientations = 8;
  float edgeGain = 0.0f;
  int directional = 1;
  float bandWeights[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

struct Case {
  Driver driver;
  bool is16;
  const char* name;
  int margin() const { return driver == Driver::kShrinkC1 ? 8 : 12; }
  int channels() const { return driver == Driver::kRGB ? 3 : 1; }
};

const Case kCases[] = {
    {Driver::kRGB, false, "wldn4scaleRGB_1s 8-bit"},   {Driver::kRGB, true, "wldn4scaleRGB_1s 16-bit"},
    {Driver::kScaleC1, false, "wldn4scaleC1_1s 8-bit"}, {Driver::kScaleC1, true, "wldn4scaleC1_1s 16-bit"},
    {Driver::kShrinkC1, false, "wldnC1_1s 8-bit"},      {Driver::kShrinkC1, true, "wldnC1_1s 16-bit"},
};

// Samples of either depth, guarded; 16-bit samples are signed.
struct Data {
  bool is16;
  Guarded<int16_t> s16;
  Guarded<uint8_t> s8;
  Data(bool sixteen, const std::vector<int>& v)
      : is16(sixteen), s16(sixteen ? v.size() : 0, int16_t(-31111)), s8(sixteen ? 0 : v.size(), uint8_t(0x5C)) {
    for (size_t i = 0; i < v.size(); ++i)
      if (is16)
        s16[i] = int16_t(v[i]);
      else
        s8[i] = uint8_t(v[i]);
  }
  void* ptr() { return is16 ? static_cast<void*>(s16.data()) : static_cast<void*>(s8.data()); }
  std::vector<int> values() const {
    std::vector<int> v;
    if (is16)
      for (int16_t s : s16.content()) v.push_back(s);
    else
      for (uint8_t s : s8.content()) v.push_back(s);
    return v;
  }
  bool guardsIntact() const { return is16 ? s16.guardsIntact() : s8.guardsIntact(); }
};

int runAt(const Case& c, void* data, int w, int h, const int roi[4], const Settings& s) {
  switch (c.driver) {
    case Driver::kRGB:
      return wldn4scaleRGB_1s(c.is16, data, w, h, roi[0], roi[1], roi[2], roi[3], s.medianMode, s.thr, s.gain,
                              s.gHi, s.gLo, s.K, s.L);
    case Driver::kScaleC1:
      return wldn4scaleC1_1s(c.is16, data, w, h, roi[0], roi[1], roi[2], roi[3], s.medianMode, s.thr, s.gain,
                             s.gHi, s.gLo, s.K, s.L);
    case Driver::kShrinkC1:
      return wldnC1_1s(c.is16, data, w, h, roi[0], roi[1], roi[2], roi[3], s.medianMode, s.radius, s.shrinkThr,
                       s.sharpness, s.lineAccent, s.floor, s.orientations, s.edgeGain, s.directional, s.bandWeights);
  }
  return -1;
}

int run(const Case& c, Data& d, int w, int h, const int roi[4], const Settings& s) {
  return runAt(c, d.ptr(), w, h, roi, s);
}

// Thresholds in the unit of the samples the core sees: the multi-scale
// drivers lift 8-bit input themselves, 16-bit input is at 128 times 8-bit.
Settings settingsFor(const Case& c) {
  Settings s;
  if (c.is16) {
    for (float& t : s.thr) t *= 128.0f;
    s.shrinkThr *= 128.0f;
  }
  return s;
}

std::vector<int> textured(const Case& c, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 8.0);
  std::vector<int> v(size_t(w) * h * c.channels());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c.channels(); ++k) {
        const double b = 110.0 + 50.0 * std::sin(0.35 * x + k) * std::cos(0.25 * y) + (y > h / 2 ? 40.0 : 0.0);
        const double s = std::clamp(b + noise(rng), 0.0, 255.0);
        v[(size_t(y) * w + x) * c.channels() + k] = int(std::lround(c.is16 ? 128.0 * s : s));
      }
  return v;
}

bool inRect(int x, int y, int x0, int y0, int w, int h) { return x >= x0 && x < x0 + w && y >= y0 && y < y0 + h; }

// ---- margins and refusals -------------------------------------------------------------------------------

TEST(WldnVariants, MarginChecksOnEverySide) {
  const int w = 60, h = 52;
  for (const Case& c : kCases) {
    const int M = c.margin();
    struct Rect {
      const char* what;
      int roi[4];
      bool accepted;
    };
    const Rect rects[] = {
        {"exact margins", {M, M, w - 2 * M, h - 2 * M}, true},
        {"left M - 1", {M - 1, M, 10, 10}, false},
        {"top M - 1", {M, M - 1, 10, 10}, false},
        {"right M - 1", {M, M, w - 2 * M + 1, 10}, false},
        {"bottom M - 1", {M, M, 10, h - 2 * M + 1}, false},
        {"negative width", {M + 10, M, -5, 10}, false},
        {"negative height", {M, M + 10, 10, -5}, false},
        {"huge width", {M, M, INT32_MAX, 10}, false},
    };
    for (const Rect& r : rects) {
      SCOPED_TRACE(std::string(c.name) + ": " + r.what);
      const std::vector<int> in = textured(c, w, h, 11);
      Data d(c.is16, in);
      const int result = run(c, d, w, h, r.roi, settingsFor(c));
      EXPECT_EQ(result, r.accepted ? 1 : 0);
      if (!r.accepted) {
        EXPECT_EQ(d.values(), in);
      }
      EXPECT_TRUE(d.guardsIntact());
    }
  }
}

TEST(WldnVariants, MultiScaleDriversNeedTwelvePixelsWhereTheShrinkageNeedsEight) {
  const int w = 48, h = 48;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Data d(c.is16, textured(c, w, h, 12));
    const int roi8[4] = {8, 8, 20, 20}, roi11[4] = {11, 12, 20, 20};
    const int expected = c.driver == Driver::kShrinkC1 ? 1 : 0;
    EXPECT_EQ(run(c, d, w, h, roi8, settingsFor(c)), expected);
    EXPECT_EQ(run(c, d, w, h, roi11, settingsFor(c)), expected);
  }
}

TEST(WldnVariants, RefusesNullPointers) {
  const int w = 48, h = 48, roi[4] = {12, 12, 20, 20};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> in = textured(c, w, h, 13);
    Data d(c.is16, in);
    Settings s = settingsFor(c);
    EXPECT_EQ(runAt(c, nullptr, w, h, roi, s), 0);
    if (c.driver == Driver::kShrinkC1) {
      EXPECT_EQ(wldnC1_1s(c.is16, d.ptr(), w, h, 12, 12, 20, 20, 0, nullptr, 3, 1.5f, 0.5f, 0, 8, 0, 1,
                          s.bandWeights), 0);
      EXPECT_EQ(wldnC1_1s(c.is16, d.ptr(), w, h, 12, 12, 20, 20, 0, s.radius, 3, 1.5f, 0.5f, 0, 8, 0, 1, nullptr),
                0);
    } else {
      auto call = c.driver == Driver::kRGB ? &wldn4scaleRGB_1s : &wldn4scaleC1_1s;
      EXPECT_EQ(call(c.is16, d.ptr(), w, h, 12, 12, 20, 20, 0, nullptr, s.gain, s.gHi, 0, 4, 3), 0);
      EXPECT_EQ(call(c.is16, d.ptr(), w, h, 12, 12, 20, 20, 0, s.thr, nullptr, s.gHi, 0, 4, 3), 0);
      EXPECT_EQ(call(c.is16, d.ptr(), w, h, 12, 12, 20, 20, 0, s.thr, s.gain, nullptr, 0, 4, 3), 0);
    }
    EXPECT_EQ(d.values(), in);
  }
}

// ---- what is read and written ---------------------------------------------------------------------------

// The multi-scale drivers write the ROI only, the shrinkage driver its
// window; and each reads only its window: what lies beyond it does not
// change the result.
TEST(WldnVariants, WritesTheRoiOrWindowAndReadsOnlyTheWindow) {
  const int w = 80, h = 70, roi[4] = {25, 21, 30, 27};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int M = c.margin(), C = c.channels();
    const std::vector<int> in = textured(c, w, h, 14);
    Data d(c.is16, in);
    ASSERT_EQ(run(c, d, w, h, roi, settingsFor(c)), 1);
    const std::vector<int> out = d.values();
    const bool window = c.driver == Driver::kShrinkC1;
    int changed = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < C; ++k) {
          const size_t i = (size_t(y) * w + x) * C + k;
          const bool written = window ? inRect(x, y, roi[0] - M, roi[1] - M, roi[2] + 2 * M, roi[3] + 2 * M)
                                      : inRect(x, y, roi[0], roi[1], roi[2], roi[3]);
          if (!written) {
            ASSERT_EQ(out[i], in[i]) << x << "," << y;
          }
          changed += out[i] != in[i];
        }
    EXPECT_GT(changed, roi[2] * roi[3] * C / 2);
    EXPECT_TRUE(d.guardsIntact());

    // Everything outside the window replaced: the same result inside it.
    std::vector<int> other = in;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!inRect(x, y, roi[0] - M, roi[1] - M, roi[2] + 2 * M, roi[3] + 2 * M))
          for (int k = 0; k < C; ++k) other[(size_t(y) * w + x) * C + k] = c.is16 ? 30000 : 250;
    Data e(c.is16, other);
    ASSERT_EQ(run(c, e, w, h, roi, settingsFor(c)), 1);
    const std::vector<int> out2 = e.values();
    for (int y = roi[1]; y < roi[1] + roi[3]; ++y)
      for (int x = roi[0]; x < roi[0] + roi[2]; ++x)
        for (int k = 0; k < C; ++k) ASSERT_EQ(out2[(size_t(y) * w + x) * C + k], out[(size_t(y) * w + x) * C + k]);
  }
}

// ---- against the calls they are made of -----------------------------------------------------------------

// A driver's result put together by hand from its core. The multi-scale
// drivers: the window (the ROI and 12 pixels a side) widened by 10 more
// pixels of its edge pixels repeated, 8-bit samples and the thresholds
// times 64, the core, the ROI written back (8-bit: divided by 64, ties to
// even, saturated). The shrinkage driver: the window (8 pixels a side), the
// shrinkage, the edge pass, the whole window written back.
std::vector<int> composed(const Case& c, std::vector<int> data, int w, const int roi[4], const Settings& s) {
  const int C = c.channels(), M = c.margin(), pad = c.driver == Driver::kShrinkC1 ? 0 : 10;
  const int W = roi[2] + 2 * M, H = roi[3] + 2 * M, lift = c.is16 || c.driver == Driver::kShrinkC1 ? 1 : 64;
  PlanarImage<int16_t> planes(W + 2 * pad, H + 2 * pad);
  for (int k = 0; k < C; ++k)
    for (int y = 0; y < H + 2 * pad; ++y)
      for (int x = 0; x < W + 2 * pad; ++x) {
        const int wx = std::clamp(x - pad, 0, W - 1), wy = std::clamp(y - pad, 0, H - 1);
        planes.rowPtr(k, y)[x] = int16_t(lift * data[(size_t(roi[1] - M + wy) * w + roi[0] - M + wx) * C + k]);
      }
  Image<int16_t> plane(W + 2 * pad, H + 2 * pad);
  for (int y = 0; y < plane.height; ++y) std::copy_n(planes.rowPtr(0, y), plane.width, plane.rowPtr(y));
  float thr[12];
  for (int i = 0; i < 12; ++i) thr[i] = s.thr[i] * float(lift);
  if (c.driver == Driver::kRGB) {
    EXPECT_EQ(wldn4scale_16sP3(planes, s.medianMode, thr, s.gain, s.gHi, s.gLo, s.K, s.L), 1);
  } else if (c.driver == Driver::kScaleC1) {
    EXPECT_EQ(wldn4scale_16s(plane, s.medianMode, thr, s.gain, s.gHi, s.gLo, s.K, s.L), 1);
  } else {
    wavelettest::shrinkByHand(plane, {s.medianMode, s.radius, s.shrinkThr, s.sharpness, s.lineAccent, s.floor,
                                      s.orientations, s.directional, s.bandWeights});
    if (double(s.edgeGain) > 1.1) wavelettest::edgePassByHand(plane.data, plane.step, W, H, s.radius, s.edgeGain);
  }
  if (C == 1)
    for (int y = 0; y < plane.height; ++y) std::copy_n(plane.rowPtr(y), plane.width, planes.rowPtr(0, y));
  // The multi-scale drivers write the ROI, which lies M + pad inside their
  // planes; the shrinkage driver writes its window.
  const int at = c.driver == Driver::kShrinkC1 ? 0 : M + pad, x0 = roi[0] - M - pad + at, y0 = roi[1] - M - pad + at;
  const int outW = c.driver == Driver::kShrinkC1 ? W : roi[2], outH = c.driver == Driver::kShrinkC1 ? H : roi[3];
  for (int k = 0; k < C; ++k)
    for (int y = 0; y < outH; ++y)
      for (int x = 0; x < outW; ++x) {
        int v = planes.rowPtr(k, at + y)[at + x];
        if (lift == 64) v = (v + 31 + ((v >> 6) & 1)) >> 6;
        if (!c.is16) v = std::clamp(v, 0, 255);
        data[(size_t(y0 + y) * w + x0 + x) * C + k] = v;
      }
  return data;
}

// Each driver at each depth gives, to the sample, what its core gives called
// by hand: with the settings above; with 8 orientations over 4 scales, a gain
// floor, a median and thresholds and gains that differ by plane and scale
// (the shrinkage driver: 4 orientations, unequal radii and band weights and
// the edge pass); and with the plain shrinkage.
TEST(WldnVariants, EqualTheirCoresCalledByHand) {
  const int w = 72, h = 64, roi[4] = {17, 15, 34, 30};
  struct Variant {
    const char* what;
    void (*set)(Settings&);
  };
  const Variant variants[] = {
      {"the settings above", [](Settings&) {}},
      {"varied settings",
       [](Settings& s) {
         s.K = 8, s.L = 4, s.gLo = 0.2f, s.medianMode = 1;
         for (int i = 0; i < 12; ++i) {
           s.thr[i] *= 1.0f + 0.25f * float(i % 3);
           s.gain[i] += 0.2f * float(i / 3);
         }
         s.gHi[0] = 1.2f, s.gHi[3] = 2.0f;
         s.edgeGain = 2.5f, s.radius[1] = 1.0f, s.orientations = 4;
         s.bandWeights[0] = 0.25f, s.bandWeights[2] = 0.5f;
       }},
      {"plain shrinkage", [](Settings& s) { s.directional = 0; }},
  };
  for (const Case& c : kCases)
    for (const Variant& v : variants) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << v.what);
      Settings s = settingsFor(c);
      v.set(s);
      const std::vector<int> in = textured(c, w, h, 16);
      Data d(c.is16, in);
      ASSERT_EQ(run(c, d, w, h, roi, s), 1);
      EXPECT_EQ(d.values(), composed(c, in, w, roi, s));
      EXPECT_TRUE(d.guardsIntact());
    }
}

TEST(WldnVariants, EightBitLiftByOneTimesSixtyFourIsExact) {
  // K = 5: the core refuses and changes nothing; the ROI comes back through
  // x64 and /64, exactly.
  const int w = 64, h = 56, roi[4] = {12, 12, 40, 32};
  for (const Case& c : kCases) {
    if (c.driver == Driver::kShrinkC1) continue;
    SCOPED_TRACE(c.name);
    std::vector<int> in(size_t(w) * h * c.channels());
    for (size_t i = 0; i < in.size(); ++i) in[i] = c.is16 ? int(i * 7919 % 65536) - 32768 : int(i * 31 % 256);
    Data d(c.is16, in);
    Settings s = settingsFor(c);
    s.K = 5;
    EXPECT_EQ(run(c, d, w, h, roi, s), 0);
    EXPECT_EQ(d.values(), in);
    EXPECT_TRUE(d.guardsIntact());
  }
}

TEST(WldnVariants, SixteenBitOutputIsNotClampedAtZero) {
  // A dark plane with bright bars: the sharpening core undershoots next to
  // them, below 0.
  const int w = 64, h = 64, roi[4] = {12, 12, 40, 40};
  for (const Case& c : kCases) {
    if (!c.is16) continue;
    SCOPED_TRACE(c.name);
    std::vector<int> in(size_t(w) * h * c.channels(), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < c.channels(); ++k) in[(size_t(y) * w + x) * c.channels() + k] = (x / 4) % 3 == 0 ? 8000 : 0;
    Data d(c.is16, in);
    Settings s = settingsFor(c);
    for (float& g : s.gHi) g = 4.0f;
    for (float& t : s.thr) t = 1.0f;
    s.sharpness = 4.0f;
    s.edgeGain = 3.0f;
    ASSERT_GE(run(c, d, w, h, roi, s), 0);
    const std::vector<int> out = d.values();
    EXPECT_LT(*std::min_element(out.begin(), out.end()), 0);
  }
}

// ---- gates and fixed points -----------------------------------------------------------------------------

TEST(WldnVariants, EdgePassRunsForGainsAboveTheDouble11) {
  const int w = 56, h = 48, roi[4] = {10, 10, 36, 28};
  for (const Case& c : kCases) {
    if (c.driver != Driver::kShrinkC1) continue;
    SCOPED_TRACE(c.name);
    const std::vector<int> in = textured(c, w, h, 15);
    auto result = [&](float gain) {
      Data d(c.is16, in);
      Settings s = settingsFor(c);
      s.edgeGain = gain;
      EXPECT_EQ(run(c, d, w, h, roi, s), 1);
      return d.values();
    };
    const std::vector<int> none = result(0.0f);
    EXPECT_EQ(result(1.0f), none);
    EXPECT_NE(result(1.1f), none);  // the float 1.1 lies above the double 1.1
  }
}

// Also with the multi-scale cores' widest reach (4 scales of 8 orientations)
// against the 12-pixel margin.
TEST(WldnVariants, FlatImagesStayFlat) {
  const int w = 70, h = 60, roi[4] = {14, 13, 40, 30};
  struct Core {
    int K, L;
  };
  for (const Case& c : kCases)
    for (const Core core : {Core{4, 3}, Core{8, 4}, Core{4, 2}, Core{8, 7}}) {
      SCOPED_TRACE(testing::Message() << c.name << " K " << core.K << " L " << core.L);
      const std::vector<int> in(size_t(w) * h * c.channels(), c.is16 ? 9000 : 90);
      Data d(c.is16, in);
      Settings s = settingsFor(c);
      s.edgeGain = 2.0f;
      s.medianMode = 2;
      s.K = s.orientations = core.K;
      s.L = core.L;
      ASSERT_EQ(run(c, d, w, h, roi, s), 1);
      EXPECT_EQ(d.values(), in);
    }
}

TEST(WldnVariants, EightBitShrinkageSaturates) {
  // Bright bars next to black: the sharpening overshoots past 255 and under 0.
  const int w = 48, h = 48, roi[4] = {8, 8, 32, 32};
  const Case c{Driver::kShrinkC1, false, "wldnC1_1s 8-bit"};
  std::vector<int> in(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) in[size_t(y) * w + x] = (x / 4) % 3 == 0 ? 250 : 5;
  Data d(false, in);
  Settings s;
  s.sharpness = 4.0f;
  s.edgeGain = 3.0f;
  ASSERT_EQ(run(c, d, w, h, roi, s), 1);
  const std::vector<int> out = d.values();
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 255);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), 0);
}

}  // namespace
