// The three-plane deinterlace kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "di5_reference.h"
#include "engines/candidates/candidate_test_support.h"
#include "engines/di5/di5_kernel.h"
#include "engines/estimates/phase_images.h"

namespace {

using cand::fillWith;
using cand::px;
using Planar = PlanarImage<uint8_t>;

constexpr int kB = kDi5Border;
constexpr uint8_t kSentinel = 0xA5;

// Nine fields from a progressive picture V(t, plane, X, R) (R a frame row):
// the field at time t holds frame rows 2y + p (t even) or 2y + p + 1 (t odd),
// so the kept field's missing line y is frame row 2y + 1.
struct KernelRun {
  std::vector<Planar> fields = std::vector<Planar>(9);  // kernel order
  Planar kept, rebuilt;
  float threshold = 12.0f, estimateWeight = 0.05f, chromaWeight = 1.0f, balance = 0.62f;
  float sigmas[2] = {4.0f, 4.0f};
  int slots = 2, show = 0;

  KernelRun(int w, int h, const std::function<int(int, int, int, int)>& v) {
    static constexpr int kTime[9] = {0, -1, -2, -3, -4, 1, 2, 3, 4};
    for (int i = 0; i < 9; ++i) {
      const int t = kTime[i];
      Planar& f = fields[i];
      f.allocate(w, h);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) px(f, p, x, y) = uint8_t(v(t, p, x, 2 * y + (t & 1)));
    }
    for (Planar* o : {&kept, &rebuilt}) {
      o->allocate(w, h);
      fillWith(*o, kSentinel);
    }
  }
  int operator()(const float* s) {
    const std::vector<Planar>& f = fields;
    return di5Kernel_8uRGB(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], kept, rebuilt, threshold,
                           estimateWeight, chromaWeight, slots, balance, s, show);
  }
  int operator()() { return (*this)(sigmas); }
};

int noise(int t, int p, int x, int r) {
  uint32_t h = uint32_t(t + 7) * 73856093u ^ uint32_t(p) * 19349663u ^ uint32_t(x) * 83492791u ^ uint32_t(r) * 2654435761u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return int((h ^ (h >> 15)) & 0xFF);
}

bool equalPlanes(const Planar& a, const Planar& b, int p0 = 0, int p1 = 2) {
  for (int p = p0; p <= p1; ++p)
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x)
        if (px(a, p, x, y) != px(b, p, x, y)) return false;
  return true;
}

TEST(Di5KernelRgb, RejectedArgumentsCopyTheField) {
  struct Case {
    int w, h, slots;
    bool sigmas;
    int result;
  } cases[] = {{66, 66, 2, true, 1}, {65, 66, 2, true, 0}, {66, 65, 2, true, 0}, {66, 66, 0, true, 0},
               {66, 66, 7, true, 0}, {66, 66, 6, true, 1}, {66, 66, 2, false, 0}};
  for (const Case& c : cases) {
    KernelRun r(c.w, c.h, noise);
    r.slots = c.slots;
    EXPECT_EQ(r(c.sigmas ? r.sigmas : nullptr), c.result) << c.w << "x" << c.h << " " << c.slots;
    EXPECT_TRUE(equalPlanes(r.kept, r.fields[0]));
    if (c.result == 0) {
      EXPECT_TRUE(equalPlanes(r.rebuilt, r.fields[0]));
    }
  }
}

TEST(Di5KernelRgb, BelowTheThresholdTheHalfRowInterpolationInsideItsRim) {
  KernelRun r(70, 68, noise);
  r.threshold = 0.5f;
  ASSERT_EQ(r(), 1);
  EXPECT_TRUE(equalPlanes(r.kept, r.fields[0]));
  Planar want(70, 68);
  fillWith(want, kSentinel);
  ASSERT_EQ(makePhaseImage_8u(r.fields[0], want, 0, 1), 1);
  EXPECT_TRUE(equalPlanes(r.rebuilt, want));  // the 3-sample rim is the caller's sentinel
}

TEST(Di5KernelRgb, ChromaByte) {
  const struct {
    float w;
    int byte;
  } cases[] = {{1.0f, 64},  {0.5f, 32},   {0.0f, 0},  {-1.0f, 0}, {3.98f, 254},
               {4.0f, 255}, {100.0f, 255}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (auto c : cases) EXPECT_EQ(di5ChromaByte(c.w), c.byte) << c.w;
}

// Linear ramps in every plane with an even slope per field row are rebuilt
// exactly from the spatial candidates: every direction's mean is the ramp's
// value between the lines, and so is the interpolation.
TEST(Di5KernelRgb, SpatialOnlyRebuildsEvenRampsExactly) {
  auto ramp = [](int, int p, int x, int r) { return p == 0 ? 10 + x + r : (p == 1 ? 10 + x : 210 - r); };
  for (int slots : {1, 3, 6}) {
    KernelRun r(70, 70, ramp);
    r.balance = 0.0f;
    r.slots = slots;
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 3; ++p)
      for (int y = 3; y < 67; ++y)
        for (int x = 3; x < 67; ++x)
          ASSERT_EQ(px(r.rebuilt, p, x, y), ramp(0, p, x, 2 * y + 1)) << slots << " p" << p << " " << x << ", " << y;
  }
}

// Uniform fields stay uniform through both stages.
TEST(Di5KernelRgb, UniformFieldsAreAFixedPoint) {
  for (float balance : {0.0f, 0.5f, 1.0f}) {
    KernelRun r(72, 70, [](int, int p, int, int) { return 40 + 70 * p; });
    r.balance = balance;
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 3; ++p)
      for (int y = 3; y < 67; ++y)
        for (int x = 3; x < 69; ++x) ASSERT_EQ(px(r.rebuilt, p, x, y), 40 + 70 * p) << balance;
  }
}

// Constant luma: every comparison of the luma bounds is false, so the
// spatial candidates keep their three-plane means even where their chroma
// leaves the range of the pixels above and below. Chroma varies along rows
// with period 4: the first direction (dx = -2, kept at equal ranking costs)
// pairs columns x - 2 and x + 2, both of chroma p(x + 2), outside the range
// {p(x)} of the column's own pixels.
TEST(Di5KernelRgb, ConstantLumaLeavesTheSpatialMeansUnbounded) {
  static constexpr int kP[4] = {200, 60, 60, 200};
  auto chroma = [](int, int p, int x, int) { return p == 0 ? 120 : (p == 1 ? kP[x & 3] : 255 - kP[x & 3]); };
  KernelRun r(70, 70, chroma);
  r.balance = 0.0f;
  r.estimateWeight = 1e-4f;
  ASSERT_EQ(r(), 1);
  for (int y = kB; y < 70 - kB; ++y)
    for (int x = kB; x < 70 - kB; ++x) {
      ASSERT_EQ(px(r.rebuilt, 0, x, y), 120);
      ASSERT_EQ(px(r.rebuilt, 1, x, y), kP[(x + 2) & 3]) << x << ", " << y;
      ASSERT_EQ(px(r.rebuilt, 2, x, y), 255 - kP[(x + 2) & 3]) << x << ", " << y;
    }
}

// A still scene: the neighbours of the other parity hold the missing lines
// themselves, and the temporal candidates come closer to them than the
// interpolation (on this texture the one-plane kernel gains as much).
TEST(Di5KernelRgb, StillSceneComesFromTheNeighbours) {
  auto still = [](int, int p, int x, int r) { return noise(0, p, x / 2, r / 2) / 2 + 60; };
  KernelRun r(72, 72, still);
  r.balance = 1.0f;
  KernelRun spatial(72, 72, still);
  spatial.threshold = 0.5f;
  ASSERT_EQ(r(), 1);
  ASSERT_EQ(spatial(), 1);
  double errRefined = 0, errSpatial = 0;
  for (int p = 0; p < 3; ++p)
    for (int y = kB; y < 72 - kB; ++y)
      for (int x = kB; x < 72 - kB; ++x) {
        const int truth = still(0, p, x, 2 * y + 1);
        errRefined += std::abs(px(r.rebuilt, p, x, y) - truth);
        errSpatial += std::abs(px(spatial.rebuilt, p, x, y) - truth);
      }
  EXPECT_LT(errRefined * 1.5, errSpatial) << errRefined << " vs " << errSpatial;
}

TEST(Di5KernelRgb, WeightViewGoesIntoPlane2Only) {
  KernelRun plain(72, 72, noise), shown(72, 72, noise);
  shown.show = 1;
  ASSERT_EQ(plain(), 1);
  ASSERT_EQ(shown(), 1);
  EXPECT_TRUE(equalPlanes(plain.rebuilt, shown.rebuilt, 0, 1));
  EXPECT_TRUE(equalPlanes(plain.kept, shown.kept, 0, 1));
  bool differs = false;
  for (int y = 0; y < 72; ++y)
    for (int x = 0; x < 72; ++x) {
      const bool inside = x >= kB && x < 72 - kB && y >= kB && y < 72 - kB;
      if (inside) {
        ASSERT_EQ(px(shown.kept, 2, x, y), px(shown.rebuilt, 2, x, y));
        differs = differs || px(shown.rebuilt, 2, x, y) != px(plain.rebuilt, 2, x, y);
      } else {
        ASSERT_EQ(px(shown.kept, 2, x, y), px(plain.kept, 2, x, y));
        ASSERT_EQ(px(shown.rebuilt, 2, x, y), px(plain.rebuilt, 2, x, y));
      }
    }
  EXPECT_TRUE(differs);
}

// ---- the per-pixel model

// A texture in every plane, moving by (2, 1) samples a field interval or
// still, with noise of its own in every field so that costs stay above 0
// where the candidates' weights show.
struct ModelCase {
  const char* name;
  float balance;
  int slots;
  bool moving;
  float threshold, chromaWeight, sigmas[2];
};

TEST(Di5KernelRgb, MatchesThePerPixelModelBitForBit) {
  const ModelCase cases[] = {
      {"the driver's settings, moving", 0.62f, 2, true, 12.0f, 1.0f, {4.0f, 4.0f}},
      {"spatial only, chroma weighted up", 0.0f, 3, false, 9.0f, 2.0f, {1.5f, 3.0f}},
      {"temporal only, six slots", 1.0f, 6, true, 14.0f, 0.5f, {3.0f, 0.8f}},
      {"both, no chroma term", 0.5f, 4, true, 10.0f, 0.125f, {0.8f, 2.5f}},
      {"spatial, a threshold past the sample range", 0.0f, 3, false, 300.0f, 1.0f, {4.0f, 4.0f}},
  };
  constexpr int W = 84, H = 80;  // an interior of 20 x 16, wide enough for the 9-tap Gaussian
  uint32_t seed = 300;
  for (const ModelCase& c : cases) {
    std::mt19937 rng(seed++);
    std::vector<di5ref::Plane> tex(3, di5ref::Plane(W + 80, H + 80));
    for (di5ref::Plane& t : tex)
      for (int& v : t.v) v = std::uniform_int_distribution<int>(30, 220)(rng);
    std::uniform_int_distribution<int> noise(0, 20);
    KernelRun r(W, H, [&](int t, int p, int x, int row) {
      const int y = (row - (t & 1)) / 2, m = c.moving ? t : 0;
      return std::min(255, tex[p].at(40 + x - 2 * m, 40 + y - m) + noise(rng));
    });
    r.balance = c.balance;
    r.slots = c.slots;
    r.threshold = c.threshold;
    r.chromaWeight = c.chromaWeight;
    r.sigmas[0] = c.sigmas[0], r.sigmas[1] = c.sigmas[1];
    Planar want(W, H);
    fillWith(want, kSentinel);
    di5ref::SettingsP3 s;
    s.threshold = c.threshold;
    s.estimateWeight = r.estimateWeight;
    s.slots = c.slots;
    s.balance = c.balance;
    s.chromaWeight = c.chromaWeight;
    s.sigmas[0] = c.sigmas[0], s.sigmas[1] = c.sigmas[1];
    const Planar* fields[9];
    for (int i = 0; i < 9; ++i) fields[i] = &r.fields[i];
    di5ref::kernelP3(fields, want, s);
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          ASSERT_EQ(px(r.rebuilt, p, x, y), px(want, p, x, y)) << c.name << ": plane " << p << " at " << x << ", " << y;
  }
}

}  // namespace
