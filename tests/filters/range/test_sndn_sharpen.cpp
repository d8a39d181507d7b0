// Single-frame iterated cleaning with directional sharpening: the six members
// through one table, their refusals, the rectangle they clean, the range
// widths they scale in the caller's array, the sharpening gate, fixed points,
// guard samples, concurrent calls, and the gain on a noisy photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "filters/range/range_filter.h"
#include "filters/range/sndn_sharpen.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "image/colour/colour_space.h"
#include "image/core/planes.h"
#include "sndn_reference.h"
#include "support/colour_reference.h"
#include "support/guarded.h"
#include "support/test_images.h"
#include "vpp/colour.h"
#include "vpp/core.h"

namespace {

using vptest::Guarded;

// One calling form for every member: the one-plane members take widths[0]
// and radii[0] by value.
using Call = std::function<int(void* data, int w, int h, const int roi[4], float* widths, const float* radii,
                               int iterations, float sigma, float amount, float mix)>;

struct Member {
  std::string name;
  bool is16;
  int channels;
  bool yc;
  Call call;
};

template <class T>
Call planeCall(int (*fn)(T*, int, int, int, int, int, int, float, float, int, float, float, float)) {
  return [fn](void* d, int w, int h, const int* r, float* widths, const float* radii, int it, float s, float a,
              float m) {
    return fn(static_cast<T*>(d), w, h, r[0], r[1], r[2], r[3], widths[0], radii[0], it, s, a, m);
  };
}
template <class T>
Call colourCall(int (*fn)(T*, int, int, int, int, int, int, float*, const float*, int, float, float, float)) {
  return [fn](void* d, int w, int h, const int* r, float* widths, const float* radii, int it, float s, float a,
              float m) { return fn(static_cast<T*>(d), w, h, r[0], r[1], r[2], r[3], widths, radii, it, s, a, m); };
}

const std::vector<Member>& members() {
  static const std::vector<Member> m = {
      {"16s_C1", true, 1, false, planeCall(&sndnSharpen_16s_C1)},
      {"8u_C1", false, 1, false, planeCall(&sndnSharpen_8u_C1)},
      {"16s_C3", true, 3, false, colourCall(&sndnSharpen_16s_C3)},
      {"YC_16s_C3", true, 3, true, colourCall(&sndnSharpenYC_16s_C3)},
      {"8u_C3", false, 3, false, colourCall(&sndnSharpen_8u_C3)},
      {"YC_8u_C3", false, 3, true, colourCall(&sndnSharpenYC_8u_C3)},
  };
  return m;
}

// An image of the member's layout as 16-bit samples (8-bit members use the
// low byte): smooth structure, an edge, seeded noise; 16-bit samples at 128
// times the 8-bit scale.
std::vector<int16_t> textured(const Member& m, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 9.0);
  std::vector<int16_t> v(size_t(w) * h * m.channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < m.channels; ++c) {
        const double base = 100.0 + 40.0 * std::sin(0.3 * x + c) * std::cos(0.2 * y) + (x > w / 2 ? 50.0 : 0.0);
        const double s = std::clamp(base + noise(rng), 0.0, 255.0);
        v[(size_t(y) * w + x) * m.channels + c] = int16_t(std::lround(m.is16 ? s * 128.0 : s));
      }
  return v;
}

// The member's data: samples of its type with guards of sentinels.
struct Data {
  bool is16;
  Guarded<int16_t> s16;
  Guarded<uint8_t> s8;
  Data(const Member& m, const std::vector<int16_t>& v)
      : is16(m.is16), s16(m.is16 ? v.size() : 0, int16_t(-12345)), s8(m.is16 ? 0 : v.size(), uint8_t(0xA7)) {
    for (size_t i = 0; i < v.size(); ++i)
      if (is16)
        s16[i] = v[i];
      else
        s8[i] = uint8_t(v[i]);
  }
  void* ptr() { return is16 ? static_cast<void*>(s16.data()) : static_cast<void*>(s8.data()); }
  std::vector<int16_t> values() const {
    std::vector<int16_t> v;
    if (is16) return s16.content();
    for (uint8_t b : s8.content()) v.push_back(b);
    return v;
  }
  bool guardsIntact() const { return is16 ? s16.guardsIntact() : s8.guardsIntact(); }
};

struct Settings {
  float widths[3] = {20.0f, 16.0f, 12.0f};
  float radii[3] = {1.2f, 1.0f, 1.5f};
  int iterations = 1;
  float sigma = 1.0f, amount = 1.5f, mix = 0.5f;
};

// Range widths and sigmas in the member's sample unit.
Settings unitSettings(const Member& m) {
  Settings s;
  if (m.is16)
    for (float& w : s.widths) w *= 128.0f;
  return s;
}

int run(const Member& m, Data& d, int w, int h, const int roi[4], Settings& s) {
  return m.call(d.ptr(), w, h, roi, s.widths, s.radii, s.iterations, s.sigma, s.amount, s.mix);
}

// ---- refusals ------------------------------------------------------------------------------------

TEST(SndnSharpen, RefusesRectanglesCloserThan16PixelsAndMissingArrays) {
  const int w = 52, h = 44;
  struct Case {
    const char* what;
    int roi[4];
    bool accepted;
  };
  const Case cases[] = {
      {"16 on every side", {16, 16, w - 32, h - 32}, true},
      {"left 15", {15, 16, w - 31, h - 32}, false},
      {"top 15", {16, 15, w - 32, h - 31}, false},
      {"right 15", {16, 16, w - 31, h - 32}, false},
      {"bottom 15", {16, 16, w - 32, h - 31}, false},
      {"empty rectangle", {16, 16, 0, 0}, true},
      {"negative width", {16, 16, -1, 4}, false},
      {"negative height", {16, 16, 4, -1}, false},
      {"negative width that the sum would let pass", {30, 16, -20, 4}, false},
      {"huge width", {16, 16, INT32_MAX, 4}, false},
  };
  for (const Member& m : members())
    for (const Case& k : cases) {
      SCOPED_TRACE(m.name + ": " + k.what);
      const std::vector<int16_t> in = textured(m, w, h, 3);
      Data d(m, in);
      Settings s = unitSettings(m);
      const Settings before = s;
      ASSERT_EQ(run(m, d, w, h, k.roi, s), k.accepted ? 1 : 0);
      EXPECT_TRUE(d.guardsIntact());
      if (!k.accepted) {
        EXPECT_EQ(d.values(), in);
        EXPECT_TRUE(std::equal(s.widths, s.widths + 3, before.widths));
      }
    }
}

TEST(SndnSharpen, RefusesNullPointers) {
  const int w = 40, h = 40, roi[4] = {16, 16, 8, 8};
  for (const Member& m : members()) {
    SCOPED_TRACE(m.name);
    Settings s = unitSettings(m);
    EXPECT_EQ(m.call(nullptr, w, h, roi, s.widths, s.radii, 0, 1.0f, 1.0f, 0.0f), 0);
    if (m.channels == 3) {
      Data d(m, textured(m, w, h, 4));
      const std::vector<int16_t> in = d.values();
      EXPECT_EQ(m.call(d.ptr(), w, h, roi, nullptr, s.radii, 0, 1.0f, 1.0f, 0.0f), 0);
      EXPECT_EQ(m.call(d.ptr(), w, h, roi, s.widths, nullptr, 0, 1.0f, 1.0f, 0.0f), 0);
      EXPECT_EQ(d.values(), in);
    }
  }
}

// ---- what a call writes ------------------------------------------------------------------------------

// The Y, U, V round trip the YC members make with no cycle.
std::vector<int16_t> yuvRoundTrip(const Member& m, const std::vector<int16_t>& in, int w, int h) {
  std::vector<int16_t> out(in.size());
  if (!m.is16) {
    for (size_t i = 0; i < in.size(); i += 3) {
      uint8_t y, u, v, r, g, b;
      vpp::rgbToYuvPixel_8u(in[i], in[i + 1], in[i + 2], y, u, v);
      vpp::yuvToRgbPixel_8u(y, u, v, r, g, b);
      out[i] = r, out[i + 1] = g, out[i + 2] = b;
    }
    return out;
  }
  Image<float, 3> rgb(w, h);
  PlanarImage<float> yuv(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) rgb.rowPtr(y)[x] = in[size_t(y) * 3 * w + x];
  EXPECT_EQ(rgb2Yuv_32f_C3P3(&rgb, &yuv, Rect{0, 0, w, h}), 1);
  EXPECT_EQ(yuv2Rgb_32f_P3C3(&yuv, &rgb, Rect{0, 0, w, h}), 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) out[size_t(y) * 3 * w + x] = vpp::saturate<int16_t>(rgb.rowPtr(y)[x]);
  return out;
}

TEST(SndnSharpen, NoCycleGivesTheInputOrItsYuvRoundTrip) {
  const int w = 48, h = 40, roi[4] = {16, 16, 16, 8};
  for (const Member& m : members()) {
    SCOPED_TRACE(m.name);
    const std::vector<int16_t> in = textured(m, w, h, 5);
    Data d(m, in);
    Settings s = unitSettings(m);
    const Settings before = s;
    s.iterations = -1;
    ASSERT_EQ(run(m, d, w, h, roi, s), 1);
    EXPECT_EQ(d.values(), m.yc ? yuvRoundTrip(m, in, w, h) : in);
    EXPECT_TRUE(std::equal(s.widths, s.widths + 3, before.widths));
    EXPECT_TRUE(d.guardsIntact());
  }
  // The 8-bit integer round trip is not exact: the YC members do change the
  // image, which the test above would not see on a round trip that is.
  const Member& yc8 = members()[5];
  const std::vector<int16_t> in = textured(yc8, w, h, 5);
  EXPECT_NE(yuvRoundTrip(yc8, in, w, h), in);
}

TEST(SndnSharpen, RangeWidthsShrinkByThreeQuartersPerCycleInTheCallersArray) {
  const int w = 40, h = 40, roi[4] = {16, 16, 8, 8};
  for (const Member& m : members()) {
    if (m.channels == 1) continue;
    SCOPED_TRACE(m.name);
    Data d(m, textured(m, w, h, 6));
    Settings s;
    s.widths[0] = 16.0f, s.widths[1] = 24.0f, s.widths[2] = 40.0f;
    s.iterations = 2;  // three cycles: w, 0.75 w, 0.5625 w; 0.421875 w on return
    ASSERT_EQ(run(m, d, w, h, roi, s), 1);
    EXPECT_EQ(s.widths[0], 6.75f);
    EXPECT_EQ(s.widths[1], 10.125f);
    EXPECT_EQ(s.widths[2], m.yc ? 40.0f : 16.875f);  // the YC kernels never read entry 2
  }
}

// The member's result put together by hand from the range kernel and the
// shrinkage it is built on: load, `iterations` + 1 cycles over the rectangle
// grown by `grow` pixels a side, store. The sample conversions are written
// out here: float to 16 bits rounds to nearest, ties to even, and saturates;
// 8-bit samples are sharpened at 64 times their value and come back divided
// by 64 with ties to even.
template <class R>  // Image<W> for the one-plane members, PlanarImage<W> for the others
std::vector<int16_t> composedAs(const Member& m, const std::vector<int16_t>& in, int w, int h, const int roi[4],
                                Settings s, int grow) {
  using W = typename R::Sample;
  constexpr bool kFloat = std::is_same_v<W, float>;
  constexpr int kPlanes = PlaneCount<R>::value;
  R planes(w, h), copy(w, h);
  Image<float, 3> rgb(m.yc && kFloat ? w : 0, m.yc && kFloat ? h : 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v[3] = {};
      for (int c = 0; c < m.channels; ++c) v[c] = in[(size_t(y) * w + x) * m.channels + c];
      if (m.yc && kFloat)
        for (int c = 0; c < 3; ++c) rgb.rowPtr(y)[3 * x + c] = float(v[c]);
      else if (m.yc)
        sndnref::toYuv8(v[0], v[1], v[2], v[0], v[1], v[2]);
      for (int c = 0; c < kPlanes; ++c) planeOf(planes, c).rowPtr(y)[x] = W(v[c]);
    }
  if constexpr (kFloat && kPlanes == 3) {
    if (m.yc) {
      EXPECT_EQ(rgb2Yuv_32f_C3P3(&rgb, &planes, Rect{0, 0, w, h}), 1);
    }
  }

  const int grown[4] = {roi[0] - grow, roi[1] - grow, roi[2] + 2 * grow, roi[3] + 2 * grow};
  const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const float sigmas[2] = {s.sigma, s.sigma};
  const bool sharpens = double(s.mix) > 0.1 || double(s.amount) > 1.04 || double(s.amount) < 0.96;
  const int widthsScaled = kPlanes == 1 ? 1 : (m.yc ? 2 : 3), planesSharpened = m.yc ? 1 : kPlanes;
  for (int cycle = 0; cycle <= s.iterations; ++cycle) {
    for (int c = 0; c < kPlanes; ++c)
      for (int y = 0; y < h; ++y)
        std::copy_n(planeOf(planes, c).rowPtr(y), w, planeOf(copy, c).rowPtr(y));
    R* frames[1] = {&copy};
    if constexpr (kPlanes == 1)
      EXPECT_EQ(mfRangeFilterC1<W>(frames, 1, &planes, grown, s.widths[0], s.radii[0], ones, 0), 1);
    else if (m.yc)
      EXPECT_EQ(mfRangeFilterYC<W>(frames, 1, &planes, grown, s.widths, s.radii, ones, 0), 1);
    else
      EXPECT_EQ(mfRangeFilterP3<W>(frames, 1, &planes, grown, s.widths, s.radii, ones, 0), 1);
    for (int c = 0; sharpens && c < planesSharpened; ++c) {
      const Plane<W> p = planeOf(planes, c);
      Image<int16_t> band(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          band.rowPtr(y)[x] = int16_t(kFloat ? vptest::round16s(float(p.rowPtr(y)[x])) : 64 * p.rowPtr(y)[x]);
      EXPECT_EQ(dirBandShrinkW_16s(band, sigmas, 0, kFloat ? 4.0f : 2.0f, s.amount, s.mix, ones, 0.0f, 8), 1);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int v = band.rowPtr(y)[x];
          p.rowPtr(y)[x] = kFloat ? W(v) : W(std::clamp((v + 31 + ((v >> 6) & 1)) >> 6, 0, 255));
        }
    }
    for (int c = 0; c < widthsScaled; ++c) s.widths[c] *= 0.75f;
  }

  if constexpr (kFloat && kPlanes == 3) {
    if (m.yc) {
      EXPECT_EQ(yuv2Rgb_32f_P3C3(&planes, &rgb, Rect{0, 0, w, h}), 1);
    }
  }
  std::vector<int16_t> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float f[3] = {};
      for (int c = 0; c < m.channels; ++c)
        f[c] = m.yc && kFloat ? rgb.rowPtr(y)[3 * x + c] : float(planeOf(planes, c).rowPtr(y)[x]);
      int v[3] = {};
      for (int c = 0; c < m.channels; ++c) v[c] = kFloat ? vptest::round16s(f[c]) : int(f[c]);
      if (m.yc && !kFloat) sndnref::toRgb8(v[0], v[1], v[2], v[0], v[1], v[2]);
      for (int c = 0; c < m.channels; ++c) out[(size_t(y) * w + x) * m.channels + c] = int16_t(v[c]);
    }
  return out;
}

std::vector<int16_t> composed(const Member& m, const std::vector<int16_t>& in, int w, int h, const int roi[4],
                              const Settings& s, int grow) {
  if (m.is16)
    return m.channels == 1 ? composedAs<Image<float>>(m, in, w, h, roi, s, grow)
                           : composedAs<PlanarImage<float>>(m, in, w, h, roi, s, grow);
  return m.channels == 1 ? composedAs<Image<uint8_t>>(m, in, w, h, roi, s, grow)
                         : composedAs<PlanarImage<uint8_t>>(m, in, w, h, roi, s, grow);
}

// Where two results first part, for a failure message that the vectors'
// first 32 samples would not show.
std::string firstDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  const auto d = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (d.first == a.end()) return "no difference";
  return "first difference at sample " + std::to_string(d.first - a.begin()) + ": " + std::to_string(*d.first) +
         " against " + std::to_string(*d.second);
}

// Every member gives, to the sample, its cycles done by hand over the
// rectangle grown by 8 pixels, with and without sharpening; the fixture is
// one where the rectangle grown by 4 gives other samples. Without sharpening
// the 8-bit RGB and one-plane members keep every pixel outside the grown
// rectangle. (The float kernel's despeckle median covers the whole plane.)
TEST(SndnSharpen, CleansTheRectangleGrownByEightPixels) {
  const int w = 64, h = 56, roi[4] = {20, 18, 22, 17};
  struct Case {
    const char* what;
    int iterations;
    float amount, mix;
  };
  const Case cases[] = {
      {"no sharpening", 1, 1.0f, 0.0f},
      {"sharpened, mixed", 1, 1.5f, 0.5f},
      {"sharpened, three cycles", 2, 0.8f, 0.0f},
  };
  for (const Member& m : members())
    for (const Case& k : cases) {
      SCOPED_TRACE(m.name + ": " + k.what);
      const std::vector<int16_t> in = textured(m, w, h, 7);
      Data d(m, in);
      Settings s = unitSettings(m);
      s.iterations = k.iterations, s.amount = k.amount, s.mix = k.mix;
      const Settings before = s;
      ASSERT_EQ(run(m, d, w, h, roi, s), 1);
      const std::vector<int16_t> out = d.values();
      const std::vector<int16_t> byHand = composed(m, in, w, h, roi, before, 8);
      EXPECT_TRUE(out == byHand) << firstDifference(out, byHand);
      EXPECT_NE(composed(m, in, w, h, roi, before, 4), byHand);
      EXPECT_TRUE(d.guardsIntact());
      if (m.yc || m.is16 || k.amount != 1.0f) continue;
      int changedInside = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const bool inside =
              x >= roi[0] - 8 && x < roi[0] + roi[2] + 8 && y >= roi[1] - 8 && y < roi[1] + roi[3] + 8;
          for (int c = 0; c < m.channels; ++c) {
            const size_t i = (size_t(y) * w + x) * m.channels + c;
            if (inside)
              changedInside += out[i] != in[i];
            else
              ASSERT_EQ(out[i], in[i]) << x << "," << y;
          }
        }
      EXPECT_GT(changedInside, (roi[2] + 16) * (roi[3] + 16) * m.channels / 2);
    }
}

// The gate compares the float arguments with double constants: a float 0.96
// lies below 0.96, a float 1.04 below 1.04, a float 0.1 above 0.1.
TEST(SndnSharpen, SharpeningGateComparesAgainstDoubleConstants) {
  struct Case {
    float amount, mix;
    bool sharpens;
  };
  const Case cases[] = {
      {1.0f, 0.05f, false}, {0.96f, 0.05f, true}, {1.04f, 0.05f, false}, {0.97f, 0.05f, false},
      {1.05f, 0.05f, true}, {1.0f, 0.1f, true},   {1.0f, 0.099f, false},
  };
  const int w = 56, h = 48, roi[4] = {16, 16, 24, 16};
  for (const Member& m : members()) {
    const std::vector<int16_t> in = textured(m, w, h, 8);
    Data plain(m, in);
    Settings base = unitSettings(m);
    base.amount = 1.0f, base.mix = 0.0f;
    ASSERT_EQ(run(m, plain, w, h, roi, base), 1);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << m.name << " amount " << k.amount << " mix " << k.mix);
      Data d(m, in);
      Settings s = unitSettings(m);
      s.amount = k.amount, s.mix = k.mix;
      ASSERT_EQ(run(m, d, w, h, roi, s), 1);
      EXPECT_EQ(d.values() != plain.values(), k.sharpens);
    }
  }
}

// ---- properties --------------------------------------------------------------------------------------

TEST(SndnSharpen, FlatImagesStayFlat) {
  const int w = 50, h = 42, roi[4] = {16, 16, 18, 10};
  for (const Member& m : members()) {
    SCOPED_TRACE(m.name);
    const int16_t value = m.is16 ? 77 * 128 : 77;
    const std::vector<int16_t> in(size_t(w) * h * m.channels, value);
    Data d(m, in);
    Settings s = unitSettings(m);
    s.iterations = 2;
    ASSERT_EQ(run(m, d, w, h, roi, s), 1);
    const std::vector<int16_t> out = d.values();
    if (m.yc)
      EXPECT_EQ(out, yuvRoundTrip(m, in, w, h));  // flat, at the grey's round trip
    else
      EXPECT_EQ(out, in);
    EXPECT_TRUE(d.guardsIntact());
  }
}

TEST(SndnSharpen, ConcurrentCallsGiveTheBytesOfSerialOnes) {
  const int w = 72, h = 60, roi[4] = {16, 16, 40, 28};
  for (const Member& m : members()) {
    SCOPED_TRACE(m.name);
    constexpr int kImages = 6;
    std::vector<std::vector<int16_t>> serial;
    for (int i = 0; i < kImages; ++i) {
      Data d(m, textured(m, w, h, 100 + i));
      Settings s = unitSettings(m);
      ASSERT_EQ(run(m, d, w, h, roi, s), 1);
      serial.push_back(d.values());
    }
    std::vector<Data> data;
    for (int i = 0; i < kImages; ++i) data.emplace_back(m, textured(m, w, h, 100 + i));
    std::vector<int> results(kImages, -1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kImages; ++i)
      threads.emplace_back([&, i] {
        Settings s = unitSettings(m);
        results[i] = run(m, data[i], w, h, roi, s);
      });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kImages; ++i) {
      EXPECT_EQ(results[i], 1);
      EXPECT_EQ(data[i].values(), serial[i]) << "image " << i;
      EXPECT_TRUE(data[i].guardsIntact());
    }
  }
}

// ---- a real photo ------------------------------------------------------------------------------------

double psnrInside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w, int h, int margin) {
  double se = 0;
  int64_t n = 0;
  for (int y = margin; y < h - margin; ++y)
    for (int x = 3 * margin; x < 3 * (w - margin); ++x) {
      const double d = double(a[size_t(y) * 3 * w + x]) - b[size_t(y) * 3 * w + x];
      se += d * d;
      ++n;
    }
  return 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

TEST(SndnSharpenPhoto, EightBitRgbBeatsTheNoisyInput) {
  for (const char* name : {"bliznaca.png", "riaphotographs.png"}) {
    const vptest::Picture clean = vptest::loadPng(vptest::dataPath(name), 3);
    const int w = clean.width, h = clean.height;
    std::vector<uint8_t> noisy = clean.pixels;
    std::mt19937 rng(2024);
    std::normal_distribution<double> g(0.0, 10.0);
    for (uint8_t& v : noisy) v = uint8_t(std::clamp(std::lround(v + g(rng)), 0L, 255L));
    std::vector<uint8_t> out = noisy;
    float widths[3] = {30.0f, 30.0f, 30.0f};
    const float radii[3] = {1.5f, 1.5f, 1.5f};
    ASSERT_EQ(sndnSharpen_8u_C3(out.data(), w, h, 16, 16, w - 32, h - 32, widths, radii, 1, 1.0f, 1.2f, 0.3f), 1);
    const double before = psnrInside(noisy, clean.pixels, w, h, 16);
    const double after = psnrInside(out, clean.pixels, w, h, 16);
    std::printf("[ figures  ] %s sigma 10: noisy %.2f dB, sndnSharpen_8u_C3 %.2f dB\n", name, before, after);
    EXPECT_GT(after, before + 2.0) << name;
  }
}

}  // namespace
