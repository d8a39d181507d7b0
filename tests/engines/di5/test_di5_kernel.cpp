// The deinterlace kernels: rejections, the line mean alone, fixed points,
// the diagnostic view, and bit-exact agreement with the per-pixel model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "di5_reference.h"
#include "engines/di5/di5_kernel.h"

namespace {

template <class T>
struct Kind;
template <>
struct Kind<uint8_t> {
  static constexpr int kTop = 255;
  static constexpr float kScale = 1.0f;
  static int kernel(const Image<uint8_t> f[9], Image<uint8_t>& kept, Image<uint8_t>& rebuilt, float t, float e,
                    int n, float b, int show) {
    return di5Kernel_8u(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], kept, rebuilt, t, e, n, b, show);
  }
};
template <>
struct Kind<int16_t> {
  static constexpr int kTop = 32767;
  static constexpr float kScale = 128.0f;
  static int kernel(const Image<int16_t> f[9], Image<int16_t>& kept, Image<int16_t>& rebuilt, float t, float e,
                    int n, float b, int show) {
    return di5Kernel_16s(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], kept, rebuilt, t, e, n, b, show);
  }
};

// Nine fields of one size, field i from gen(i, x, y).
template <class T>
struct Fields {
  Image<T> f[9];
  Fields(int w, int h, const std::function<int(int, int, int)>& gen) {
    for (int i = 0; i < 9; ++i) {
      f[i].allocate(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f[i].at(x, y) = static_cast<T>(gen(i, x, y));
    }
  }
};

template <class T>
void fill(Image<T>& img, int w, int h, int v) {
  img.allocate(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.at(x, y) = static_cast<T>(v);
}

template <class T>
std::string firstDifference(const Image<T>& a, const di5ref::Plane& b) {
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (int(a.at(x, y)) != b.at(x, y)) {
        std::ostringstream s;
        s << "(" << x << ", " << y << "): " << int(a.at(x, y)) << " vs " << b.at(x, y);
        return s.str();
      }
  return "";
}

template <class T>
bool sameImage(const Image<T>& a, const Image<T>& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

template <class T>
class Di5KernelTyped : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(Di5KernelTyped, SampleTypes);

TYPED_TEST(Di5KernelTyped, RejectedArgumentsGiveTheFieldInBothOutputs) {
  using T = TypeParam;
  struct Case {
    int w, h, slots, smallNeighbour;
  };
  const Case cases[] = {{65, 80, 3, -1}, {80, 65, 3, -1}, {80, 80, 0, -1}, {80, 80, 7, -1},
                        {80, 80, 3, 4},  {80, 80, 3, 8}};
  for (const Case& c : cases) {
    Fields<T> in(c.w, c.h, [](int i, int x, int y) { return (x * 7 + y * 13 + i) % 200; });
    if (c.smallNeighbour >= 0) in.f[c.smallNeighbour].allocate(c.w, c.h - 1);
    Image<T> kept, rebuilt;
    fill(kept, 3, 3, 9);
    fill(rebuilt, c.w, c.h, 9);
    EXPECT_EQ(Kind<T>::kernel(in.f, kept, rebuilt, 5.0f * Kind<T>::kScale, 0.025f, c.slots, 0.65f, 0), 0)
        << c.w << "x" << c.h << " slots " << c.slots;
    EXPECT_TRUE(sameImage(kept, in.f[0]));
    EXPECT_TRUE(sameImage(rebuilt, in.f[0]));
  }
}

TYPED_TEST(Di5KernelTyped, BelowTheThresholdOnlyTheLineMeanWithTiesToEvenAndTheLastRowUntouched) {
  using T = TypeParam;
  const int top = Kind<T>::kTop, W = 70, H = 68;
  // Rows alternate so that every pair sums to an odd number.
  Fields<T> in(W, H, [&](int, int x, int y) { return (y % 2 == 0 ? top - 1 - (x % 3) * 2 : top - (x % 3) * 2); });
  for (float threshold : {0.5f, 0.50000995f, std::numeric_limits<float>::quiet_NaN()}) {
    Image<T> kept, rebuilt;
    fill(rebuilt, W, H, 77);
    EXPECT_EQ(Kind<T>::kernel(in.f, kept, rebuilt, threshold, 0.025f, 3, 0.65f, 0), 1);
    EXPECT_TRUE(sameImage(kept, in.f[0]));
    for (int y = 0; y + 1 < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int s = in.f[0].at(x, y) + in.f[0].at(x, y + 1), q = s / 2;
        ASSERT_EQ(int(rebuilt.at(x, y)), q % 2 == 0 ? q : q + 1) << x << ", " << y;
      }
    for (int x = 0; x < W; ++x) ASSERT_EQ(int(rebuilt.at(x, H - 1)), 77);
  }
  // The top pair: (top, top - 1) halves to the even one.
  EXPECT_EQ(di5ref::Arith::mean(top, top - 1), top - 1);
}

TYPED_TEST(Di5KernelTyped, UniformFieldsStayUniform) {
  using T = TypeParam;
  const int v = Kind<T>::kTop == 255 ? 143 : 143 * 128 + 17;
  Fields<T> in(80, 76, [&](int, int, int) { return v; });
  for (float balance : {0.0f, 0.5f, 0.65f, 1.0f})
    for (int slots : {1, 3, 6}) {
      Image<T> kept, rebuilt;
      fill(rebuilt, 80, 76, v);
      EXPECT_EQ(Kind<T>::kernel(in.f, kept, rebuilt, 5.0f * Kind<T>::kScale, 0.025f, slots, balance, 0), 1);
      for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(int(rebuilt.at(x, y)), v) << balance << " " << slots;
    }
}

// A ramp in x and y with an even step per field row: every spatial mean is
// the exact midpoint, so balance 0 rebuilds the lines between exactly.
TYPED_TEST(Di5KernelTyped, SpatialOnlyRebuildsALinearRampExactly) {
  using T = TypeParam;
  const int k = Kind<T>::kTop == 255 ? 1 : 64, W = 96, H = 80;
  auto ramp = [&](int x, int y2) { return k * (x + y2); };  // y2: twice the field row, in frame rows
  Fields<T> in(W, H, [&](int, int x, int y) { return ramp(x, 2 * y); });
  for (int slots : {1, 6}) {
    Image<T> kept, rebuilt;
    fill(rebuilt, W, H, 0);
    ASSERT_EQ(Kind<T>::kernel(in.f, kept, rebuilt, 5.0f * Kind<T>::kScale, 0.025f, slots, 0.0f, 0), 1);
    for (int y = 0; y + 1 < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(int(rebuilt.at(x, y)), ramp(x, 2 * y + 1)) << x << ", " << y;
  }
}

TYPED_TEST(Di5KernelTyped, ShowWeightsPutsTheWeightMapIntoBothInteriors) {
  using T = TypeParam;
  const int W = 76, H = 72, B = kDi5Border;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(0, Kind<T>::kTop == 255 ? 255 : 32767);
  Fields<T> in(W, H, [&](int, int, int) { return d(rng); });
  Image<T> kept, rebuilt, plainKept, plain;
  fill(rebuilt, W, H, 0);
  fill(plain, W, H, 0);
  const float t = 5.0f * Kind<T>::kScale;
  ASSERT_EQ(Kind<T>::kernel(in.f, kept, rebuilt, t, 0.025f, 3, 0.65f, 1), 1);
  ASSERT_EQ(Kind<T>::kernel(in.f, plainKept, plain, t, 0.025f, 3, 0.65f, 0), 1);
  bool anyWeight = false;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool inside = x >= B && x < W - B && y >= B && y < H - B;
      if (inside) {
        ASSERT_EQ(kept.at(x, y), rebuilt.at(x, y));
        anyWeight = anyWeight || rebuilt.at(x, y) != 0;
      } else {
        ASSERT_EQ(kept.at(x, y), in.f[0].at(x, y));
        ASSERT_EQ(rebuilt.at(x, y), plain.at(x, y));  // the line mean
      }
    }
  EXPECT_TRUE(anyWeight);
}

// ---- the per-pixel model ----------------------------------------------------------

// On noise the outermost spatial directions (dx = -2, +2) seldom carry a
// pixel, so a wrong factor for one of them goes unseen. Diagonals at two
// pixels a frame line (four a field row) fit one of them each: rising on the
// left half of the interior (dx = +2), falling on the right (dx = -2). The
// field noise keeps their costs above 0, where the factor shows, and a wide
// threshold lets such costs still weigh in the fusion.
enum class Texture { kNoise, kDiagonals };

struct ModelCase {
  const char* name;
  float balance;
  int slots;
  bool moving;
  float threshold;
  Texture texture = Texture::kNoise;
};

// A triangle wave across the diagonals, 12 levels a pixel: the samples of a
// direction one step off the slope differ by 24 levels.
int diagonals(int x, int y, int w) {
  const int t = (x < w / 2 ? x + 4 * y : x - 4 * y + 4096) % 32;
  return 30 + 12 * std::min(t, 32 - t);
}

template <class T>
void expectModel(const ModelCase& c, uint32_t seed) {
  const int W = 76, H = 72, top = Kind<T>::kTop, scale = top == 255 ? 1 : 128;
  std::mt19937 rng(seed);
  const bool diagonal = c.texture == Texture::kDiagonals;
  std::uniform_int_distribution<int> noise(0, 40);
  // A texture; moving: shifted by (2, 1) samples per field interval.
  di5ref::Plane tex(W + 80, H + 80);
  for (int y = 0; y < tex.h; ++y)
    for (int x = 0; x < tex.w; ++x)
      tex.at(x, y) = diagonal ? diagonals(x, y, tex.w) : std::uniform_int_distribution<int>(30, 220)(rng);
  const int order[9] = {0, -1, -2, -3, -4, 1, 2, 3, 4};
  Fields<T> in(W, H, [&](int i, int x, int y) {
    const int t = c.moving ? order[i] : 0;
    return scale * std::min(255, tex.at(40 + x - 2 * t, 40 + y - t) + (c.moving ? 0 : noise(rng)));
  });
  Image<T> kept, rebuilt;
  fill(rebuilt, W, H, scale * 9);
  const float threshold = c.threshold * scale;
  ASSERT_EQ(Kind<T>::kernel(in.f, kept, rebuilt, threshold, 0.025f, c.slots, c.balance, 0), 1);

  di5ref::Plane planes[9];
  for (int i = 0; i < 9; ++i) planes[i] = di5ref::fromImage(in.f[i]);
  di5ref::Settings s;
  s.threshold = threshold;
  s.estimateWeight = 0.025f;
  s.slots = c.slots;
  s.balance = c.balance;
  Image<T> start;
  fill(start, W, H, scale * 9);
  const di5ref::Result want = di5ref::kernel(planes, di5ref::fromImage(start), s, top);
  EXPECT_EQ(firstDifference(rebuilt, want.rebuilt), "") << c.name;
  if (c.moving && c.balance > 0.05f) {
    EXPECT_TRUE(want.gx != 0 || want.gy != 0) << c.name;
  }
}

const ModelCase kModelCases[] = {
    {"spatial only", 0.0f, 3, false, 5.0f},   {"both, equal weights", 0.5f, 4, false, 5.0f},
    {"temporal only", 1.0f, 2, false, 9.5f},  {"temporal only, six slots", 1.0f, 6, true, 5.0f},
    {"just temporal", 0.05f, 3, true, 3.0f},  {"just spatial", 0.95f, 5, true, 5.0f},
    {"default, moving", 0.65f, 3, true, 5.0f}, {"one slot, moving", 0.3f, 1, true, 12.0f},
    {"spatial only, diagonals", 0.0f, 3, false, 16.0f, Texture::kDiagonals},
    {"five slots, diagonals", 0.0f, 5, false, 20.0f, Texture::kDiagonals},
    // Past the range of a sample the threshold's part in the spatial costs
    // stays at the top instead of wrapping to a small one.
    {"a threshold past the sample range", 0.0f, 3, false, 300.0f, Texture::kDiagonals},
};

TEST(Di5Kernel, MatchesThePerPixelModelBitForBit8u) {
  uint32_t seed = 100;
  for (const ModelCase& c : kModelCases) expectModel<uint8_t>(c, seed++);
}

TEST(Di5Kernel, MatchesThePerPixelModelBitForBit16s) {
  expectModel<int16_t>({"default, moving, 16-bit", 0.65f, 3, true, 5.0f}, 7);
  expectModel<int16_t>({"spatial only, diagonals, 16-bit", 0.0f, 3, false, 12.0f, Texture::kDiagonals}, 8);
  expectModel<int16_t>({"a threshold past the sample range, 16-bit", 0.5f, 3, true, 300.0f, Texture::kDiagonals}, 9);
}

}  // namespace
