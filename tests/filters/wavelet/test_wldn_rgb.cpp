// The per-channel wavelet and edge driver: refusals, the ycMode outputs, the
// chroma and edge gates, fields, the window it writes, and concurrency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "vpp/colour.h"
#include "filters/wavelet/wldn_rgb.h"

namespace {

template <class T>
std::vector<T> tileOf(int w, int h, uint32_t seed, int maxV) {
  std::vector<T> t(3 * w * h);
  std::mt19937 rng(seed);
  std::normal_distribution<float> n(0.0f, maxV / 40.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const float v = maxV * (0.5f + 0.3f * std::sin(0.3f * x + c) * std::cos(0.2f * y)) + n(rng);
        t[3 * (y * w + x) + c] = static_cast<T>(std::clamp(v, 0.0f, float(maxV)));
      }
  return t;
}

struct Call {
  int is16 = 0, width = 40, height = 36, roiX = 8, roiY = 8, roiW = 24, roiH = 20;
  int medianMode = 0;
  float yRadius[2] = {1.5f, 1.5f};
  float yThreshold = 2.0f, ySharpness = 1.5f, lineAccent = 0.5f, yFloor = 0.125f;
  int orientations = 8, ycMode = 5;
  float cRadius[2] = {1.0f, 1.0f};
  float cSharpness = 1.5f, cThreshold = 1.0f, cFloor = 0.125f, chromaGain = 1.0f, edgeGain = 0.0f;
  int interlaced = 0, directional = 1;
  float bandWeights[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  int run(void* tile) const {
    return wldnRGB_1s(is16, tile, width, height, roiX, roiY, roiW, roiH, medianMode, yRadius, yThreshold, ySharpness,
                      lineAccent, yFloor, orientations, ycMode, cRadius, cSharpness, cThreshold, cFloor, chromaGain,
                      edgeGain, interlaced, directional, bandWeights);
  }
};

TEST(WldnRgb, RefusesWithoutMarginOrPointers) {
  struct Case {
    int roiX, roiY, roiW, roiH;
  };
  for (const Case cs : {Case{7, 8, 24, 20}, Case{8, 7, 24, 20}, Case{8, 8, 25, 20}, Case{8, 8, 24, 21},
                        Case{8, 8, -5, 20}, Case{8, 8, 24, -3}}) {
    Call c;
    c.roiX = cs.roiX;
    c.roiY = cs.roiY;
    c.roiW = cs.roiW;
    c.roiH = cs.roiH;
    auto t = tileOf<uint8_t>(c.width, c.height, 1, 255);
    const auto before = t;
    EXPECT_EQ(c.run(t.data()), 0);
    EXPECT_EQ(t, before);
  }
  Call c;
  auto t = tileOf<uint8_t>(c.width, c.height, 1, 255);
  const auto before = t;
  EXPECT_EQ(c.run(nullptr), 0);
  EXPECT_EQ(wldnRGB_1s(0, t.data(), 40, 36, 8, 8, 24, 20, 0, nullptr, 2, 1.5f, 0.5f, 0.125f, 8, 5, c.cRadius, 1.5f,
                       1, 0.125f, 1, 0, 0, 1, c.bandWeights),
            0);
  EXPECT_EQ(wldnRGB_1s(0, t.data(), 40, 36, 8, 8, 24, 20, 0, c.yRadius, 2, 1.5f, 0.5f, 0.125f, 8, 5, c.cRadius, 1.5f,
                       1, 0.125f, 1, 0, 0, 1, nullptr),
            0);
  EXPECT_EQ(t, before);
}

// Only the window (ROI plus 8) is written: sentinels around it survive.
TEST(WldnRgb, WritesOnlyTheWindow) {
  for (int is16 : {0, 1}) {
    for (int ycMode : {5, 4, 7}) {
      Call c;
      c.is16 = is16;
      c.ycMode = ycMode;
      c.width = 60;
      c.height = 50;
      c.roiX = 12;
      c.roiY = 10;
      c.roiW = 20;
      c.roiH = 18;
      const int maxV = is16 ? 32768 : 255;
      auto run = [&](auto t) {
        auto before = t;
        const int rc = c.run(t.data());
        EXPECT_EQ(rc, 1);
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x) {
            const bool in = x >= 4 && x < 40 && y >= 2 && y < 36;
            if (in) continue;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(t[3 * (y * c.width + x) + k], before[3 * (y * c.width + x) + k]);
          }
      };
      if (is16)
        run(tileOf<uint16_t>(c.width, c.height, 3, maxV));
      else
        run(tileOf<uint8_t>(c.width, c.height, 3, maxV));
    }
  }
}

TEST(WldnRgb, ConvertOnlyModes) {
  Call c;
  c.ycMode = 3;  // original YC: Y, U, V written, nothing processed
  auto t = tileOf<uint8_t>(c.width, c.height, 5, 255);
  const auto before = t;
  EXPECT_EQ(c.run(t.data()), 0);
  const int i = 3 * (20 * c.width + 20);
  uint8_t Y, U, V;
  vpp::rgbToYuvPixel_8u(before[i], before[i + 1], before[i + 2], Y, U, V);
  EXPECT_EQ(t[i], Y);
  EXPECT_EQ(t[i + 1], U);
  EXPECT_EQ(t[i + 2], V);
  c.ycMode = 1;  // round trip only
  t = before;
  EXPECT_EQ(c.run(t.data()), 0);
  uint8_t R, G, B;
  vpp::yuvToRgbPixel_8u(Y, U, V, R, G, B, vpp::kYuvInverseRaised);
  EXPECT_EQ(t[i], R);
  EXPECT_EQ(t[i + 1], G);
  EXPECT_EQ(t[i + 2], B);
  // 16-bit YC: U and V offset by 16384.
  c.is16 = 1;
  c.ycMode = 3;
  std::vector<uint16_t> g(3 * c.width * c.height, 20000);
  EXPECT_EQ(c.run(g.data()), 0);
  EXPECT_EQ(g[i], 20000);
  EXPECT_EQ(g[i + 1], 16384);
  EXPECT_EQ(g[i + 2], 16384);
}

// A flat grey tile stays flat grey through processing.
TEST(WldnRgb, FlatTileUnchanged) {
  for (int ycMode : {5, 4}) {
    for (int directional : {0, 1}) {
      Call c;
      c.ycMode = ycMode;
      c.directional = directional;
      std::vector<uint8_t> t(3 * c.width * c.height, 128);
      EXPECT_EQ(c.run(t.data()), 1);
      for (int y = 8; y < 28; ++y)
        for (int x = 8; x < 32; ++x) ASSERT_EQ(t[3 * (y * c.width + x)], 128) << ycMode << " " << directional;
    }
  }
}

// The gates: edgeGain 1.1 runs no edge pass; cRadius 0.5 with gain 1 leaves
// chroma alone; chroma gain 0.2 neutralises it before the detail step.
TEST(WldnRgb, Gates) {
  const auto base = tileOf<uint8_t>(40, 36, 9, 255);
  auto out = [&](Call c) {
    auto t = base;
    static_cast<void>(c.run(t.data()));
    return t;
  };
  Call c;
  c.ycMode = 7;
  Call e = c;
  e.edgeGain = 1.1f;
  EXPECT_EQ(out(c), out(e));
  e.edgeGain = 30.0f;
  EXPECT_NE(out(c), out(e));

  Call quiet = c;
  quiet.cRadius[0] = quiet.cRadius[1] = 0.5f;
  Call yc = c;
  yc.ycMode = 3;
  const auto a = out(quiet), b = out(yc);
  for (size_t i = 0; i < a.size(); i += 3) {
    ASSERT_EQ(a[i + 1], b[i + 1]);
    ASSERT_EQ(a[i + 2], b[i + 2]);
  }
  Call runs = quiet;
  runs.cRadius[0] = 0.52f;
  EXPECT_NE(out(runs), a);
  Call grey = quiet;
  grey.chromaGain = 0.2f;
  const auto gr = out(grey);
  for (int y = 8; y < 28; ++y)
    for (int x = 8; x < 32; ++x) {
      ASSERT_EQ(gr[3 * (y * 40 + x) + 1], 128);
      ASSERT_EQ(gr[3 * (y * 40 + x) + 2], 128);
    }
}

// A chroma gain beyond what the fixed-point factor can hold saturates: it
// gives what the largest gain that fits gives. NaN scales nothing (the gate
// reads it as no gain), like a gain of 1.
TEST(WldnRgb, ChromaGainsBeyondTheIntRangeSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const int is16 : {0, 1}) {
    Call c;
    c.is16 = is16;
    c.ycMode = 5;
    c.cRadius[0] = c.cRadius[1] = 1.0f;
    const auto base8 = tileOf<uint8_t>(c.width, c.height, 11, 255);
    const auto base16 = tileOf<uint16_t>(c.width, c.height, 11, 32767);
    auto out = [&](float gain) {
      Call g = c;
      g.chromaGain = gain;
      if (is16 != 0) {
        auto t = base16;
        EXPECT_EQ(g.run(t.data()), 1) << gain;
        return std::vector<int>(t.begin(), t.end());
      }
      auto t = base8;
      EXPECT_EQ(g.run(t.data()), 1) << gain;
      return std::vector<int>(t.begin(), t.end());
    };
    const auto high = out(5e8f), low = out(-5e8f);
    EXPECT_NE(high, low);
    for (const float g : {5.37e8f, 1e30f, inf}) EXPECT_EQ(out(g), high) << is16 << " " << g;
    for (const float g : {-5.37e8f, -1e30f, -inf}) EXPECT_EQ(out(g), low) << is16 << " " << g;
    EXPECT_EQ(out(std::numeric_limits<float>::quiet_NaN()), out(1.0f)) << is16;
  }
}

// Non-finite luma settings never reach an integer conversion undefined: the
// call runs, writes only its window and gives the same bytes every time. A
// NaN sharpness lets no detail through, as a sharpness of 0 does.
TEST(WldnRgb, NonFiniteLumaSettingsGiveADefinedResult) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Setting {
    const char* what;
    void (*set)(Call&, float);
  };
  const Setting settings[] = {
      {"ySharpness", [](Call& c, float v) { c.ySharpness = v; }},
      {"lineAccent", [](Call& c, float v) { c.lineAccent = v; }},
      {"one band weight", [](Call& c, float v) { c.bandWeights[2] = v; }},
      {"all band weights", [](Call& c, float v) { std::fill(c.bandWeights, c.bandWeights + 8, v); }},
      {"radius, threshold and floor", [](Call& c, float v) {
         c.yRadius[0] = c.yRadius[1] = v;
         c.yThreshold = c.yFloor = v;
       }}};
  // A tile larger than its window, which is columns 4..39 and rows 2..35.
  const Call sized{.width = 60, .height = 50, .roiX = 12, .roiY = 10, .roiW = 20, .roiH = 18};
  const auto base = tileOf<uint8_t>(60, 50, 12, 255);
  for (const Setting& st : settings)
    for (const float v : {nan, inf, -inf})
      for (const int ycMode : {5, 4})
        for (const int directional : {0, 1}) {
          Call c = sized;
          c.ycMode = ycMode;
          c.directional = directional;
          st.set(c, v);
          auto a = base, b = base;
          ASSERT_EQ(c.run(a.data()), 1) << st.what << " " << v;
          ASSERT_EQ(c.run(b.data()), 1);
          EXPECT_EQ(a, b) << st.what << " " << v << " mode " << ycMode << " directional " << directional;
          for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
              if (x >= 4 && x < 40 && y >= 2 && y < 36) continue;
              for (int k = 0; k < 3; ++k) ASSERT_EQ(a[3 * (y * c.width + x) + k], base[3 * (y * c.width + x) + k]);
            }
        }
  for (const int directional : {0, 1}) {
    Call c = sized;
    c.ycMode = 5;
    c.directional = directional;
    c.ySharpness = nan;
    Call zero = c;
    zero.ySharpness = 0.0f;
    auto a = base, b = base;
    ASSERT_EQ(c.run(a.data()), 1);
    ASSERT_EQ(zero.run(b.data()), 1);
    EXPECT_EQ(a, b) << directional;
  }
}

TEST(WldnRgb, SixteenBitRgbClampsFullScale) {
  Call c;
  c.is16 = 1;
  c.ycMode = 4;
  std::vector<uint16_t> t(3 * c.width * c.height, 32768);
  EXPECT_EQ(c.run(t.data()), 1);
  for (int y = 8; y < 28; ++y)
    for (int x = 8; x < 32; ++x) ASSERT_EQ(t[3 * (y * c.width + x)], 32767);
}

TEST(WldnRgb, FieldsKeepTheLastOddRow) {
  Call c;
  c.interlaced = 1;
  c.height = 75;  // fields of 37 rows
  c.roiY = 16;
  c.roiH = 40;  // per field 8 + 20 + 9
  auto t = tileOf<uint8_t>(c.width, c.height, 4, 255);
  const auto before = t;
  EXPECT_EQ(c.run(t.data()), 1);
  EXPECT_TRUE(std::equal(t.end() - 3 * c.width, t.end(), before.end() - 3 * c.width));
  EXPECT_NE(t, before);
  // Both fields refused: still 1, tile untouched.
  c.roiX = 7;
  t = before;
  EXPECT_EQ(c.run(t.data()), 1);
  EXPECT_EQ(t, before);
}

TEST(WldnRgb, ConcurrentTilesIdentical) {
  Call c;
  c.width = 80;
  c.height = 64;
  c.roiW = 64;
  c.roiH = 48;
  const auto base = tileOf<uint8_t>(c.width, c.height, 6, 255);
  auto ref = base;
  ASSERT_EQ(c.run(ref.data()), 1);
  std::vector<std::vector<uint8_t>> tiles(6, base);
  std::vector<std::thread> th;
  for (auto& t : tiles) th.emplace_back([&c, &t] { static_cast<void>(c.run(t.data())); });
  for (auto& x : th) x.join();
  for (const auto& t : tiles) EXPECT_EQ(t, ref);
}

}  // namespace
