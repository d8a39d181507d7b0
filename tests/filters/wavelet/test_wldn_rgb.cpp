// The per-channel wavelet and edge driver: refusals, the ycMode outputs, the
// chroma and edge gates, fields, the window it writes, and concurrency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "vpp/colour.h"
#include "filters/wavelet/dir_band_shrink.h"
#include "filters/wavelet/wldn_rgb.h"
#include "image/colour/colour_space.h"
#include "image/smoothing/wzgauss11.h"
#include "luma_path_by_hand.h"
#include "support/colour_reference.h"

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

// ---- against the calls it is made of ---------------------------------------------------

// The way back from 8-bit YUV, written out with the driver's own inverse
// constants (>> rounds toward minus infinity); the way in is refYuv8.
void rgbOf8(int Y, int U, int V, int& R, int& G, int& B) {
  const int64_t u = U - 128, v = V - 128, y = 65536LL * Y;
  R = std::clamp(int((y + 74711 * v) >> 16), 0, 255);
  G = std::clamp(int((y - 25821 * u - 38076 * v) >> 16), 0, 255);
  B = std::clamp(int((y + 133169 * u) >> 16), 0, 255);
}

int16_t nearest16(double v) { return int16_t(std::clamp(std::nearbyint(v), -32768.0, 32767.0)); }

// One window (the ROI and 8 pixels a side) of a tile put through the calls
// the driver is made of, each called here by hand: the conversion in, the
// luma shrinkage, the edge pass, the chroma detail step (RGB mode: the
// three-plane shrinkage and the edge pass per plane), the conversion out of
// the ROI alone.
template <class T>
void composedWindow(const Call& c, T* tile, int width, int roiX, int roiY, int roiW, int roiH) {
  constexpr bool k16 = sizeof(T) == 2;
  const int W = roiW + 16, H = roiH + 16;
  auto at = [&](int x, int y, int k) -> T& { return tile[3 * (size_t(roiY - 8 + y) * width + roiX - 8 + x) + k]; };
  const bool yuv = (c.ycMode & 1) != 0;
  PlanarImage<int16_t> p(W, H);
  Image<uint16_t, 3> rgb16(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int v[3] = {at(x, y, 0), at(x, y, 1), at(x, y, 2)};
      for (int k = 0; k < 3; ++k) rgb16.rowPtr(y)[3 * x + k] = uint16_t(v[k]);
      if (yuv && !k16) {
        const vptest::Px q = vptest::refYuv8(v[0], v[1], v[2]);
        v[0] = q.a;
        v[1] = q.b;
        v[2] = q.c;
      }
      if (!yuv && k16)
        for (int& s : v) s = std::min(s, 32767);  // the signed planes' top
      for (int k = 0; k < 3; ++k) p.rowPtr(k, y)[x] = int16_t(v[k]);
    }
  if (yuv && k16) {
    EXPECT_EQ(rgb2Yuv_16u_C3P3(&rgb16, &p, Rect{0, 0, W, H}), 1);
  }

  auto edgePass = [&](int16_t* plane, int step) {
    wavelettest::edgePassByHand(plane, step, W, H, c.yRadius, c.edgeGain);
  };
  const bool edgeOn = c.edgeGain > 1.1f;
  if ((c.ycMode & 4) != 0 && yuv) {
    Image<int16_t> work(W, H);
    for (int y = 0; y < H; ++y) std::copy_n(p.rowPtr(0, y), W, work.rowPtr(y));
    wavelettest::shrinkByHand(work, {c.medianMode, c.yRadius, c.yThreshold, c.ySharpness, c.lineAccent, c.yFloor,
                                     c.orientations, c.directional, c.bandWeights});
    if (edgeOn) edgePass(work.data, work.step);
    for (int y = 0; y < H; ++y) std::copy_n(work.rowPtr(y), W, p.rowPtr(0, y));
    const double g = c.chromaGain;
    const int off = k16 ? 0 : 128;
    if (double(c.cRadius[0]) > 0.51 || double(c.cRadius[1]) > 0.51 || std::fabs(g - 1.0) > 1e-6)
      for (int k = 1; k < 3; ++k) {
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            double v = p.rowPtr(k, y)[x] - off;
            if (std::fabs(g - 1.0) > 0.001) v = v * std::trunc(4.0 * g) / 4.0;
            work.rowPtr(y)[x] = nearest16(v);
          }
        EXPECT_EQ(enhanceDetail_16s(work, c.cRadius, c.cSharpness, c.cThreshold, c.cFloor), 1);
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) p.rowPtr(k, y)[x] = nearest16(work.rowPtr(y)[x] + off);
      }
  } else if ((c.ycMode & 4) != 0) {
    const float thr[3] = {c.yThreshold, c.yThreshold, c.yThreshold}, gain[3] = {3.0f, 3.0f, 3.0f};
    if (c.directional != 0)
      EXPECT_EQ(dirBandShrinkW_16sP3(p, c.yRadius, c.medianMode, thr, gain, c.ySharpness, c.lineAccent,
                                     c.bandWeights, c.yFloor, c.orientations),
                1);
    else
      EXPECT_EQ(dirBandShrink_16sP3(p, c.yRadius, c.medianMode, thr, gain, c.ySharpness, c.yFloor, c.orientations),
                1);
    if (edgeOn)
      for (int k = 0; k < 3; ++k) edgePass(p.plane(k), p.step);
  }

  const bool writeYuv = yuv && (c.ycMode & 2) != 0;
  if (k16 && yuv && !writeYuv) {
    EXPECT_EQ(yuv2Rgb_16s16u_P3C3(&p, &rgb16, Rect{0, 0, W, H}), 1);
  }
  for (int y = 8; y < 8 + roiH; ++y)
    for (int x = 8; x < 8 + roiW; ++x) {
      int v[3];
      for (int k = 0; k < 3; ++k) {
        const int offset = k16 && writeYuv && k > 0 ? 16384 : 0;
        v[k] = k16 && yuv && !writeYuv ? rgb16.rowPtr(y)[3 * x + k]
                                       : std::clamp(p.rowPtr(k, y)[x] + offset, 0, k16 ? 32767 : 255);
      }
      if (!k16 && yuv && !writeYuv) rgbOf8(v[0], v[1], v[2], v[0], v[1], v[2]);
      for (int k = 0; k < 3; ++k) at(x, y, k) = T(v[k]);
    }
}

// The driver's result on a tile, composed by hand: the whole tile, or each
// field through a buffer of its rows with the ROI's rows halved, of which
// only the rows inside the caller's ROI go back.
template <class T>
std::vector<T> composed(const Call& c, std::vector<T> tile) {
  if (c.interlaced == 0) {
    composedWindow(c, tile.data(), c.width, c.roiX, c.roiY, c.roiW, c.roiH);
    return tile;
  }
  const size_t row = size_t(3) * c.width;
  for (int parity = 0; parity < 2; ++parity) {
    std::vector<T> field;
    for (int i = 0; i < c.height / 2; ++i)
      field.insert(field.end(), tile.begin() + (2 * i + parity) * row, tile.begin() + (2 * i + parity + 1) * row);
    composedWindow(c, field.data(), c.width, c.roiX, c.roiY / 2, c.roiW, c.roiH / 2);
    for (int i = 0; i < c.height / 2; ++i)
      if (2 * i + parity >= c.roiY && 2 * i + parity < c.roiY + c.roiH)
        std::copy_n(field.begin() + i * row, row, tile.begin() + (2 * i + parity) * row);
  }
  return tile;
}

// Where two tiles first part, for a failure message that the vectors' first
// 32 samples would not show.
template <class T>
std::string firstDifference(const std::vector<T>& a, const std::vector<T>& b) {
  const auto d = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  if (d.first == a.end()) return "no difference";
  const size_t i = d.first - a.begin();
  return "first difference at pixel " + std::to_string(i / 3) + " sample " + std::to_string(i % 3) + ": " +
         std::to_string(*d.first) + " against " + std::to_string(*d.second);
}

// Each mode and path of the driver gives, to the sample, what its parts give
// called by hand, with settings that tell the planes, the axes, the
// orientations and the fields apart.
TEST(WldnRgb, EqualsItsPartsCalledByHand) {
  struct Case {
    const char* what;
    void (*set)(Call&);
    bool dark = false;  // the tile's left columns black, so that sharpening undershoots 0 beside them
  };
  const Case cases[] = {
      {"YC directional", [](Call&) {}},
      {"YC plain, edge pass, chroma gain 1.3, written as Y U V",
       [](Call& c) {
         c.directional = 0, c.edgeGain = 2.5f, c.chromaGain = 1.3f, c.ycMode = 7;
       }},
      {"YC chroma gain 0.6 without chroma radius, 4 orientations, median",
       [](Call& c) {
         c.cRadius[0] = c.cRadius[1] = 0.5f, c.chromaGain = 0.6f, c.orientations = 4, c.medianMode = 1;
       }},
      // 4 x 0.995 truncates to 3: the chroma leaves at three quarters.
      {"YC chroma gain 0.995", [](Call& c) { c.chromaGain = 0.995f; }},
      {"round trip only", [](Call& c) { c.ycMode = 1; }},
      {"Y U V only", [](Call& c) { c.ycMode = 3; }},
      {"RGB directional with edge pass", [](Call& c) { c.ycMode = 4, c.edgeGain = 2.5f; }},
      {"RGB plain", [](Call& c) { c.ycMode = 4, c.directional = 0; }},
      {"RGB sharpened hard beside black", [](Call& c) { c.ycMode = 4, c.ySharpness = 3.0f, c.edgeGain = 4.0f; },
       true},
      {"YC sharpened hard beside black", [](Call& c) { c.ySharpness = 3.0f, c.edgeGain = 4.0f; }, true},
      {"fields", [](Call& c) { c.interlaced = 1, c.height = 76, c.roiY = 16, c.roiH = 41; }},
  };
  for (const int is16 : {0, 1})
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + (is16 ? ", 16-bit" : ", 8-bit"));
      Call c;
      c.is16 = is16;
      c.width = 44, c.height = 40, c.roiX = 9, c.roiY = 8, c.roiW = 25, c.roiH = 22;
      c.yRadius[0] = 1.5f, c.yRadius[1] = 1.0f;
      c.cRadius[0] = 1.5f, c.cRadius[1] = 0.75f;
      c.cSharpness = 2.0f;
      c.bandWeights[0] = 0.25f, c.bandWeights[4] = 0.5f;
      k.set(c);
      const float unit = is16 ? 128.0f : 1.0f;  // thresholds in sample units
      c.yThreshold *= unit, c.cThreshold *= unit;
      auto check = [&](auto tile) {
        if (k.dark)
          for (int y = 0; y < c.height; ++y) std::fill_n(tile.begin() + 3 * y * c.width, 3 * 18, 0);
        const auto byHand = composed(c, tile);
        ASSERT_EQ(c.run(tile.data()), (c.ycMode & 4) != 0 || c.interlaced != 0 ? 1 : 0);
        EXPECT_TRUE(tile == byHand) << firstDifference(tile, byHand);
      };
      if (is16) {
        check(tileOf<uint16_t>(c.width, c.height, 21, 32767));
        continue;
      }
      // The ROI's first pixels hold colours whose green back from Y, U, V
      // comes out one lower with the inverse's constants one smaller (25820,
      // 38075).
      auto tile = tileOf<uint8_t>(c.width, c.height, 21, 255);
      const uint8_t colours[][3] = {{0, 224, 240}, {8, 232, 0}, {8, 232, 248}, {16, 240, 8}, {24, 248, 16}};
      const size_t first = 3 * (size_t(c.roiY) * c.width + c.roiX);
      for (size_t i = 0; i < std::size(colours); ++i) std::copy_n(colours[i], 3, tile.begin() + first + 3 * i);
      check(tile);
    }
}

// Only the ROI is written, in every mode and at both depths: every sample
// around it, its 8-pixel margin included, keeps its value, and the ROI holds
// what the parts called by hand give. Around the ROI each pixel is unlike any
// other and not 0, and 16-bit samples there reach above 32767, which RGB
// mode never writes. In fields with an odd roiY and roiH, field 0's halved
// ROI begins one frame row above the caller's, and the caller's last two ROI
// rows lie in no field's halved ROI: they keep their values too.
TEST(WldnRgb, WritesOnlyTheRegion) {
  struct Shape {
    const char* what;
    int height, roiY, roiH, interlaced;
  };
  const Shape shapes[] = {{"frame", 50, 10, 18, 0}, {"fields, odd roiY", 76, 17, 41, 1}};
  for (const Shape& sh : shapes)
    for (const int is16 : {0, 1})
      for (int ycMode = 0; ycMode < 8; ++ycMode) {
        SCOPED_TRACE(std::string(sh.what) + (is16 ? ", 16-bit" : ", 8-bit") + ", ycMode " + std::to_string(ycMode));
        Call c;
        c.is16 = is16, c.ycMode = ycMode, c.interlaced = sh.interlaced;
        c.width = 60, c.height = sh.height, c.roiX = 12, c.roiY = sh.roiY, c.roiW = 20, c.roiH = sh.roiH;
        if (is16) c.yThreshold *= 128.0f, c.cThreshold *= 128.0f;
        const auto inRoi = [&](int x, int y) {
          return x >= c.roiX && x < c.roiX + c.roiW && y >= c.roiY && y < c.roiY + c.roiH;
        };
        auto check = [&](auto tile) {
          const int scale = is16 ? 257 : 1;
          for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
              if (inRoi(x, y)) continue;
              const int v[3] = {3 + 4 * x, 3 + 3 * y, 2 + (29 * x + 47 * y + x * y % 13) % 251};
              for (int k = 0; k < 3; ++k) tile[3 * (y * c.width + x) + k] = v[k] * scale + k;
            }
          const auto before = tile, byHand = composed(c, tile);
          ASSERT_EQ(c.run(tile.data()), (ycMode & 4) != 0 || sh.interlaced != 0 ? 1 : 0);
          int changed = 0, unlike = 0;
          for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
              for (int k = 0; k < 3; ++k) {
                const size_t i = 3 * (size_t(y) * c.width + x) + k;
                if (inRoi(x, y))
                  unlike += tile[i] != byHand[i];
                else
                  changed += tile[i] != before[i];
              }
          EXPECT_EQ(unlike, 0) << "ROI samples unlike the parts by hand; " << firstDifference(tile, byHand);
          EXPECT_EQ(changed, 0) << "samples changed outside the ROI; " << firstDifference(tile, before);
        };
        if (is16)
          check(tileOf<uint16_t>(c.width, c.height, 3, 32768));
        else
          check(tileOf<uint8_t>(c.width, c.height, 3, 255));
      }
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
