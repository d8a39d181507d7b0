#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "image/edge/edge_map.h"
#include "test_edge_common.h"

namespace {

using wzt::clone;
using wzt::firstDifference;

// The colour-bleed correction as whole-image steps: smoothed luma, its
// distance to the luma, one pass per offset with a running minimum, then the
// restore of pixels whose luma is close to its smoothing.
void bleedStepByStep(const float set[3], const Image<float>& y, const Image<float>& cb, const Image<float>& cr,
                     Image<float>& oCb, Image<float>& oCr) {
  const int w = y.width, h = y.height;
  Image<float> S = clone(y);
  EXPECT_EQ(gauss7_32f(S, set[0], set[1]), 1);
  Image<float> T(w, h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) T.at(i, j) = std::fabs(S.at(i, j) - y.at(i, j));
  oCb = clone(cb);
  oCr = clone(cr);
  auto radius = [](float r) {
    const double t = std::trunc(double(r) + 0.4);
    return t < 0 ? 0 : int(std::min(t, 6.0));
  };
  const int rx = radius(set[0]), ry = radius(set[1]);
  if (rx + ry == 0 || w < 2 * rx + 1 || h < 2 * ry + 1) return;
  Image<float> M = wzt::filled(w, h, 1e9f), dist(w, h);
  for (int dy = -ry; dy <= ry; ++dy)
    for (int dx = -rx; dx <= rx; ++dx) {
      const float weight = float(1.0 + 0.3 * (std::abs(dx) + std::abs(dy)) / (rx + ry));
      for (int j = ry; j < h - ry; ++j)
        for (int i = rx; i < w - rx; ++i) {
          dist.at(i, j) = std::fabs(S.at(i + dx, j + dy) - y.at(i, j));
          dist.at(i, j) = dist.at(i, j) * weight;
        }
      for (int j = ry; j < h - ry; ++j)
        for (int i = rx; i < w - rx; ++i)
          if (dist.at(i, j) < M.at(i, j)) {
            M.at(i, j) = dist.at(i, j);
            oCb.at(i, j) = cb.at(i + dx, j + dy);
            oCr.at(i, j) = cr.at(i + dx, j + dy);
          }
    }
  for (int j = ry; j < h - ry; ++j)
    for (int i = rx; i < w - rx; ++i)
      if (T.at(i, j) < set[2]) {
        oCb.at(i, j) = cb.at(i, j);
        oCr.at(i, j) = cr.at(i, j);
      }
}

struct Planes {
  Image<float> y, cb, cr;
  Planes(int w, int h, uint32_t seed, int levels = 0)
      : y(edt::randomPlane(w, h, seed, 0.0f, 1.0f, levels)),
        cb(edt::randomPlane(w, h, seed + 100, 0.0f, 1.0f, levels)),
        cr(edt::randomPlane(w, h, seed + 200, 0.0f, 1.0f, levels)) {}
};

TEST(FixColorBleed, EqualsTheStepByStepPassesBitForBit) {
  const float table[][3] = {
      {2.0f, 2.0f, 0.01f},  {1.0f, 1.0f, 0.0f},   {4.0f, 2.0f, 0.05f},  {0.5f, 1.6f, 0.02f},
      {5.6f, 0.3f, 0.001f}, {6.5f, 9.0f, 0.03f},  {1.5f, 1.5f, 0.5f},   {0.4f, 2.0f, 0.0128f},
  };
  struct Dim { int w, h; };
  uint32_t seed = 1;
  for (const auto& set : table)
    for (const Dim d : {Dim{1, 1}, Dim{3, 12}, Dim{9, 5}, Dim{13, 13}, Dim{64, 40}, Dim{600, 37}})
      for (const int levels : {0, 3}) {
        const Planes p(d.w, d.h, seed++, levels);
        Image<float> oCb, oCr, rCb, rCr;
        ASSERT_EQ(fixColorBleed_32f(set, p.y, p.cb, p.cr, oCb, oCr), 1);
        bleedStepByStep(set, p.y, p.cb, p.cr, rCb, rCr);
        EXPECT_EQ(firstDifference(oCb, rCb), -1) << set[0] << "," << set[1] << " " << d.w << "x" << d.h;
        EXPECT_EQ(firstDifference(oCr, rCr), -1) << set[0] << "," << set[1] << " " << d.w << "x" << d.h;
      }
}

// On a photograph most pixels keep their chroma (smooth luma) and some are
// searched: both kinds side by side, also within one group of pixels.
TEST(FixColorBleed, EqualsTheStepByStepPassesOnAPhotograph) {
  const Image<float> y = edt::blurredPhoto(301, 203);
  const Planes p(301, 203, 77);
  for (const float threshold : {0.0128f, 0.003f}) {
    const float set[3] = {2.0f, 2.0f, threshold};
    Image<float> oCb, oCr, rCb, rCr;
    EXPECT_EQ(fixColorBleed_32f(set, y, p.cb, p.cr, oCb, oCr), 1);
    bleedStepByStep(set, y, p.cb, p.cr, rCb, rCr);
    EXPECT_EQ(firstDifference(oCb, rCb), -1) << threshold;
    EXPECT_EQ(firstDifference(oCr, rCr), -1) << threshold;
    EXPECT_NE(firstDifference(oCb, p.cb), -1) << threshold;
  }
}

// The window radius is trunc(radius + 0.4) cut at 6; 5.6 held as a float
// lies below 5.6 and gives 5, so column 5 may change and column 4 may not.
TEST(FixColorBleed, WindowRadiusRoundsAndStaysInside) {
  const Planes p(40, 40, 9, 2);
  const float set[3] = {5.6f, 0.5f, 0.0f};
  Image<float> oCb, oCr;
  EXPECT_EQ(fixColorBleed_32f(set, p.y, p.cb, p.cr, oCb, oCr), 1);
  bool changed5 = false;
  for (int j = 0; j < 40; ++j) {
    for (const int i : {0, 4, 35, 39}) EXPECT_EQ(oCb.at(i, j), p.cb.at(i, j)) << i << "," << j;
    changed5 = changed5 || oCb.at(5, j) != p.cb.at(5, j);
  }
  EXPECT_TRUE(changed5);
}

TEST(FixColorBleed, WithoutWindowOrEdgesTheChromaStays) {
  const Planes p(50, 30, 4);
  for (const float r : {0.5f, 0.1f, -3.0f}) {
    const float set[3] = {r, r, 0.0f};
    Image<float> oCb, oCr;
    EXPECT_EQ(fixColorBleed_32f(set, p.y, p.cb, p.cr, oCb, oCr), 1);
    EXPECT_EQ(firstDifference(oCb, p.cb), -1) << r;
    EXPECT_EQ(firstDifference(oCr, p.cr), -1) << r;
  }
  // A luma ramp is its own smoothing within the threshold: nothing moves.
  Image<float> ramp(50, 30);
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 50; ++i) ramp.at(i, j) = 0.01f * float(i + j);
  const float set[3] = {2.0f, 2.0f, 0.01f};
  Image<float> oCb, oCr;
  EXPECT_EQ(fixColorBleed_32f(set, ramp, p.cb, p.cr, oCb, oCr), 1);
  EXPECT_EQ(firstDifference(oCb, p.cb), -1);
  EXPECT_EQ(firstDifference(oCr, p.cr), -1);
}

TEST(FixColorBleed, OutputsMayBeTheInputsAndSizesMustAgree) {
  const Planes p(70, 45, 12);
  const float set[3] = {2.0f, 2.0f, 0.01f};
  Image<float> oCb, oCr;
  EXPECT_EQ(fixColorBleed_32f(set, p.y, p.cb, p.cr, oCb, oCr), 1);
  Image<float> cb = clone(p.cb), cr = clone(p.cr);
  EXPECT_EQ(fixColorBleed_32f(set, p.y, cb, cr, cb, cr), 1);
  EXPECT_EQ(firstDifference(cb, oCb), -1);
  EXPECT_EQ(firstDifference(cr, oCr), -1);

  Image<float> small = edt::randomPlane(69, 45, 1), keep(3, 3);
  EXPECT_EQ(fixColorBleed_32f(set, p.y, small, p.cr, keep, oCr), 0);
  EXPECT_EQ(keep.width, 3);
}

// Chroma edges three pixels right of and below the luma edges: the pixels
// between the two take the chroma of the side their luma belongs to (all but
// two next to the corner where the edges cross). The band of the window
// radius along the frame is not searched, and the next three columns can
// match the unsmoothed outer columns of the luma smoothing: both are left
// out of the count.
struct ShiftedEdges {
  static constexpr int kW = 80, kH = 60, kLumaX = 40, kLumaY = 30, kShift = 3;
  Image<float> y{kW, kH}, cb{kW, kH}, cr{kW, kH};
  ShiftedEdges() {
    for (int j = 0; j < kH; ++j)
      for (int i = 0; i < kW; ++i) {
        const bool right = i >= kLumaX, low = j >= kLumaY;
        y.at(i, j) = 0.2f + (right ? 0.5f : 0.0f) + (low ? 0.2f : 0.0f);
        cb.at(i, j) = (i >= kLumaX + kShift) ? 0.7f : 0.3f;
        cr.at(i, j) = (j >= kLumaY + kShift) ? 0.6f : 0.4f;
      }
  }
  // Pixels whose chroma side disagrees with their luma side, `inset` pixels
  // away from the frame.
  int misaligned(const Image<float>& b, const Image<float>& r, int inset) const {
    int n = 0;
    for (int j = inset; j < kH - inset; ++j)
      for (int i = inset; i < kW - inset; ++i) {
        n += (b.at(i, j) > 0.5f) != (i >= kLumaX);
        n += (r.at(i, j) > 0.5f) != (j >= kLumaY);
      }
    return n;
  }
};

TEST(FixColorBleed, RealignsChromaShiftedAgainstLuma) {
  const ShiftedEdges e;
  const int before = e.misaligned(e.cb, e.cr, 7);
  ASSERT_EQ(before, ShiftedEdges::kShift * (ShiftedEdges::kW + ShiftedEdges::kH - 28));
  const float set[3] = {4.0f, 4.0f, 0.01f};
  Image<float> oCb, oCr;
  EXPECT_EQ(fixColorBleed_32f(set, e.y, e.cb, e.cr, oCb, oCr), 1);
  EXPECT_LE(e.misaligned(oCb, oCr, 7), before / 100);
}

TEST(EdgeMap, RecordDefaults) {
  const EdgeMapParams p;
  EXPECT_EQ(p.sigmaX, 1.5f);
  EXPECT_EQ(p.sigmaY, 1.5f);
  EXPECT_EQ(p.eps, 0.01f);
  EXPECT_EQ(p.gain, 0.0f);
  EXPECT_EQ(p.limit, 1000.0f);
  EXPECT_EQ(p.offset, 1.0f);
  EXPECT_EQ(p.bleedRadiusX, 2.0f);
  EXPECT_EQ(p.bleedThreshold, 0.01f);
  EXPECT_EQ(p.prefilterY, 1.0f);
  EXPECT_EQ(p.shiftX, 0);
  float s[3];
  p.bleedSettings(s);
  EXPECT_EQ(s[1], 2.0f);
  EXPECT_EQ(s[2], 0.01f);
}

// All four steps on: the same as sharpening the luma, smoothing, shifting and
// correcting the chroma one after the other.
TEST(EdgeMap, ComposesItsFourSteps) {
  Planes p(120, 70, 21);
  EdgeMapParams params;
  params.offset = 1.2f;
  params.gain = 1.6f;
  params.sigmaX = params.sigmaY = 1.25f;
  params.eps = 8e-6f;
  params.prefilterX = 0.75f;
  params.prefilterY = 1.5f;
  params.shiftX = -2;
  params.shiftY = 1;
  params.bleedRadiusX = 2.0f;
  params.bleedRadiusY = 1.0f;
  params.bleedThreshold = 0.0128f;

  Image<float> y;
  EnhEdge luma(1.25f, 1.25f, 1.0f, 1.0, 1.0);
  luma.eps = 8e-6f;
  luma.gain = 1.6f;
  luma.offset = 1.2f;
  EXPECT_EQ(luma.process(p.y, y), 1);
  Image<float> chroma[2] = {clone(p.cb), clone(p.cr)};
  for (auto& c : chroma) {
    EXPECT_EQ(gauss7_32f(c, 0.75f, 1.5f), 1);
    const Image<float> old = clone(c);
    for (int j = 0; j < c.height; ++j)
      for (int i = 0; i < c.width; ++i) c.at(i, j) = old.at(std::clamp(i + 2, 0, 119), std::clamp(j - 1, 0, 69));
  }
  const float set[3] = {2.0f, 1.0f, 0.0128f};
  Image<float> cb, cr;
  EXPECT_EQ(fixColorBleed_32f(set, y, chroma[0], chroma[1], cb, cr), 1);

  ASSERT_EQ(edgeMap(params, p.y, p.cb, p.cr), 1);
  EXPECT_EQ(firstDifference(p.y, y), -1);
  EXPECT_EQ(firstDifference(p.cb, cb), -1);
  EXPECT_EQ(firstDifference(p.cr, cr), -1);
  EXPECT_EQ(firstDifference(params.ratio, luma.ratio), -1);  // the record keeps the luma layers
}

// Each step runs only past its switch; a setting of 0.4 given as a float
// lies above the double 0.4 and runs its step.
TEST(EdgeMap, StepsRunOnlyPastTheirSwitches) {
  const Planes p(60, 50, 31);
  auto run = [&](auto adjust) {
    EdgeMapParams params;
    params.gain = 1.0f;
    params.sigmaX = params.sigmaY = 0.45f;
    params.prefilterX = params.prefilterY = 0.39f;
    params.bleedRadiusX = params.bleedRadiusY = 0.3f;
    adjust(params);
    Planes q(60, 50, 31);
    EXPECT_EQ(edgeMap(params, q.y, q.cb, q.cr), 1);
    return std::array<bool, 3>{firstDifference(q.y, p.y) == -1, firstDifference(q.cb, p.cb) == -1,
                               firstDifference(q.cr, p.cr) == -1};
  };
  using Same = std::array<bool, 3>;
  EXPECT_EQ(run([](EdgeMapParams&) {}), (Same{true, true, true}));
  EXPECT_EQ(run([](EdgeMapParams& q) { q.sigmaY = 0.46f; }), (Same{false, true, true}));
  EXPECT_EQ(run([](EdgeMapParams& q) { q.sigmaX = 0.46f; }), (Same{false, true, true}));
  EXPECT_EQ(run([](EdgeMapParams& q) { q.offset = 1.01f; }), (Same{false, true, true}));
  EXPECT_EQ(run([](EdgeMapParams& q) { q.gain = 1.01f; }), (Same{false, true, true}));
  EXPECT_EQ(run([](EdgeMapParams& q) { q.prefilterY = 0.4f; }), (Same{true, false, false}));
  EXPECT_EQ(run([](EdgeMapParams& q) { q.prefilterX = 0.4f; }), (Same{true, false, false}));
  EXPECT_EQ(run([](EdgeMapParams& q) { q.bleedRadiusX = 0.4f; }), (Same{true, true, true}));  // window 0
  EXPECT_EQ(run([](EdgeMapParams& q) { q.bleedRadiusX = 0.6f; q.bleedThreshold = 0; }), (Same{true, false, false}));
}

// Prefilter and colour-bleed correction off.
void chromaStepsOff(EdgeMapParams& params) {
  params.prefilterX = params.prefilterY = 0.0f;
  params.bleedRadiusX = params.bleedRadiusY = 0.0f;
}

TEST(EdgeMap, ShiftIsClampedAndWrittenBack) {
  struct Case {
    int shiftX, shiftY, x, y;  // asked, then clamped
  };
  for (const Case c : {Case{12, -9, 7, -7}, Case{-8, 30, -7, 7}, Case{3, 7, 3, 7}}) {
    Planes p(30, 20, 41);
    const Image<float> cb = clone(p.cb), cr = clone(p.cr);
    EdgeMapParams params;
    params.sigmaX = params.sigmaY = 0.0f;
    chromaStepsOff(params);
    params.shiftX = c.shiftX;
    params.shiftY = c.shiftY;
    EXPECT_EQ(edgeMap(params, p.y, p.cb, p.cr), 1);
    EXPECT_EQ(params.shiftX, c.x);
    EXPECT_EQ(params.shiftY, c.y);
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 30; ++i) {
        const int si = std::clamp(i - c.x, 0, 29), sj = std::clamp(j - c.y, 0, 19);
        ASSERT_EQ(p.cb.at(i, j), cb.at(si, sj)) << c.shiftX << "," << c.shiftY << " at " << i << "," << j;
        ASSERT_EQ(p.cr.at(i, j), cr.at(si, sj)) << c.shiftX << "," << c.shiftY << " at " << i << "," << j;
      }
  }
}

TEST(EdgeMap, DefaultRecordGivesTheLumaBackUpToRounding) {
  Planes p(64, 64, 51);
  const Image<float> y = clone(p.y);
  EdgeMapParams params;
  chromaStepsOff(params);
  EXPECT_EQ(edgeMap(params, p.y, p.cb, p.cr), 1);
  EXPECT_EQ(params.workWidth, 64);  // the luma step ran
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) ASSERT_NEAR(p.y.at(i, j), y.at(i, j), 1.2e-7f);
}

TEST(EdgeMap, PlanesOfOtherSizesAreLeftAlone) {
  Planes p(40, 30, 61);
  Image<float> cb = edt::randomPlane(40, 29, 5);
  const Image<float> y = clone(p.y);
  EdgeMapParams params;
  params.gain = 3.0f;
  EXPECT_EQ(edgeMap(params, p.y, cb, p.cr), 0);
  EXPECT_EQ(firstDifference(p.y, y), -1);
}

}  // namespace
