// Global shift search over frame sequences, runs of fields and single frames.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "engines/estimates/shift_search.h"
#include "support/test_images.h"
#include "vpp/vpp.h"

namespace {

// ---- frames -------------------------------------------------------------------

// The luma of a real picture, loaded once.
const Image<uint8_t>& picture(const std::string& name) {
  static std::map<std::string, Image<uint8_t>> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    it = cache.emplace(name, Image<uint8_t>()).first;
    vptest::pictureChannel(vptest::loadPng(vptest::dataPath(name), 1), 0, it->second);
  }
  return it->second;
}

template <class T>
T sampleOf(uint8_t v) {
  return std::is_same_v<T, uint8_t> ? T(v) : T(v * 128);  // 16-bit frames hold 0..32767
}

template <class T>
T& luma(Image<T>& f, int x, int y) { return f.at(x, y); }
template <class T>
T& luma(PlanarImage<T>& f, int x, int y) { return vpp::row(f.p0, f.step, y)[x]; }
template <class T>
T luma(const Image<T>& f, int x, int y) { return f.at(x, y); }
template <class T>
T luma(const PlanarImage<T>& f, int x, int y) { return vpp::row(f.p0, f.step, y)[x]; }

// A w x h frame whose luma is the picture from (ox, oy) on; the chroma planes
// of a planar frame hold noise that the search must ignore.
template <class F>
F cropFrame(const Image<uint8_t>& pic, int ox, int oy, int w, int h, uint32_t seed = 5) {
  using T = typename F::Sample;
  F f(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) luma(f, x, y) = sampleOf<T>(pic.at(ox + x, oy + y));
  if constexpr (std::is_same_v<F, PlanarImage<T>>)
    for (int k = 1; k < 3; ++k)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) vpp::row(f.plane(k), f.step, y)[x] = sampleOf<T>(uint8_t(rng()));
  return f;
}

// A frame of seeded noise.
template <class F>
F noiseFrame(int w, int h, uint32_t seed) {
  Image<uint8_t> pic(w, h);
  vptest::fillRandom(pic, seed, 0, 255);
  return cropFrame<F>(pic, 0, 0, w, h, seed);
}

template <class F>
F flatFrame(int w, int h, uint8_t v) {
  Image<uint8_t> pic(w, h);
  vpp::set_8u_C1(v, pic.data, pic.step, {w, h});
  return cropFrame<F>(pic, 0, 0, w, h);
}

// ---- the members as overloads of one name per family -------------------------

int sequence(const Image<uint8_t>* f, int n, int x, int y, Size s, int rx, int ry, int* ox, int* oy) {
  return globalShift_8u(f, n, x, y, s, rx, ry, ox, oy);
}
int sequence(const Image<int16_t>* f, int n, int x, int y, Size s, int rx, int ry, int* ox, int* oy) {
  return globalShift_16s(f, n, x, y, s, rx, ry, ox, oy);
}
int sequence(const PlanarImage<uint8_t>* f, int n, int x, int y, Size s, int rx, int ry, int* ox, int* oy) {
  return globalShiftB_8u(f, n, x, y, s, rx, ry, ox, oy);
}
int sequence(const PlanarImage<int16_t>* f, int n, int x, int y, Size s, int rx, int ry, int* ox, int* oy) {
  return globalShiftB_16s(f, n, x, y, s, rx, ry, ox, oy);
}

// f: ref0, ref1, M1..M4, P1..P4.
int fields(const std::vector<Image<uint8_t>>& f, int x, int y, Size s, int rx, int ry, int* ox, int* oy) {
  return globalShiftFields_8u(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], x, y, s, rx, ry,
                              ox, oy);
}
int fields(const std::vector<Image<int16_t>>& f, int x, int y, Size s, int rx, int ry, int* ox, int* oy) {
  return globalShiftFields_16s(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], x, y, s, rx, ry,
                               ox, oy);
}
int fields(const std::vector<PlanarImage<uint8_t>>& f, int x, int y, Size s, int rx, int ry, int* ox, int* oy) {
  return globalShiftFieldsB_8u(&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9], x, y, s, rx, ry,
                               ox, oy);
}

int perFrame(const PlanarImage<uint8_t>* f, int n, int x, int y, Size s, int rx, int ry, int* sx, int* sy) {
  return globalShiftP3_8u(f, n, x, y, s, rx, ry, sx, sy);
}
int perFrame(const PlanarImage<int16_t>* f, int n, int x, int y, Size s, int rx, int ry, int* sx, int* sy) {
  return globalShiftP3_16s(f, n, x, y, s, rx, ry, sx, sy);
}

struct Shift {
  int x, y;
  bool operator==(const Shift&) const = default;
};
std::ostream& operator<<(std::ostream& o, Shift s) { return o << "(" << s.x << ", " << s.y << ")"; }

// ---- an independent statement of the search --------------------------------------

template <class F>
double naiveL1(const F& a, int ax, int ay, const F& b, int bx, int by, Size s) {
  double sum = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) sum += std::abs(double(luma(a, ax + x, ay + y)) - double(luma(b, bx + x, by + y)));
  return sum;
}

// The shifts in the order they are scored: the odd grid row by row, then
// the four diagonals of the best of the grid.
template <class ScoreFn>
Shift naiveSearch(int rx, int ry, ScoreFn score) {
  std::vector<Shift> grid;
  for (int dy = 1 - ry; dy < ry; dy += 2)
    for (int dx = 1 - rx; dx < rx; dx += 2) grid.push_back({dx, dy});
  Shift result{0, 0};
  double best = 1e50;
  for (const Shift& s : grid)
    if (double v = score(s); v < best) best = v, result = s;
  const Shift coarse = result;
  for (const Shift d : {Shift{-1, -1}, Shift{1, -1}, Shift{-1, 1}, Shift{1, 1}}) {
    const Shift s{coarse.x + d.x, coarse.y + d.y};
    if (double v = score(s); v < best) best = v, result = s;
  }
  return result;
}

// ---- frame sequences ----------------------------------------------------------------

template <class F>
class SequenceSearch : public ::testing::Test {};
using FrameKinds = ::testing::Types<Image<uint8_t>, Image<int16_t>, PlanarImage<uint8_t>, PlanarImage<int16_t>>;
TYPED_TEST_SUITE(SequenceSearch, FrameKinds);

// 2n + 1 frames of a picture moving by `motion` per frame: frame n + k at
// k * motion is the centre, so that shift scores 0.
template <class F>
std::vector<F> movingFrames(const std::string& name, int n, Shift motion, int w, int h, int bx, int by) {
  const int margin = 4 * n;
  std::vector<F> frames;
  for (int j = 0; j <= 2 * n; ++j)
    frames.push_back(cropFrame<F>(picture(name), bx - margin - (j - n) * motion.x, by - margin - (j - n) * motion.y,
                                  w + 2 * margin, h + 2 * margin));
  return frames;
}

TYPED_TEST(SequenceSearch, FindsSameParityMotionOfRealPictures) {
  struct Pic { const char* name; int bx, by; };
  const Pic pics[] = {{"bliznaca.png", 220, 200}, {"city_030.png", 120, 80}, {"city_034.png", 150, 100}};
  const Shift motions[] = {{1, 1}, {-3, 1}, {3, 3}, {-1, -3}, {2, 2}, {0, 0}, {-2, 4}, {4, -4}, {0, 2}, {-4, 0}};
  for (const Pic& p : pics)
    for (int n : {1, 2, 3})
      for (const Shift m : motions) {
        const auto frames = movingFrames<TypeParam>(p.name, n, m, 64, 48, p.bx, p.by);
        Shift got{99, 99};
        ASSERT_EQ(sequence(frames.data(), n, 4 * n, 4 * n, {64, 48}, 4, 4, &got.x, &got.y), 1);
        EXPECT_EQ(got, m) << p.name << " n " << n;
      }
}

TYPED_TEST(SequenceSearch, FollowsTheSearchRuleOnNoise) {
  // Independent noise frames: every shift has its own score, so the result
  // pins down the score formula, the scan order and the fine pass.
  std::mt19937 rng(42);
  for (int trial = 0; trial < 12; ++trial) {
    const int n = 1 + trial % 3, rx = 2 + trial % 4, ry = 1 + (trial * 7) % 5;
    const int reach = n * (std::max(rx, ry) + 1), w = 13, h = 9;
    std::vector<TypeParam> frames;
    for (int j = 0; j <= 2 * n; ++j) frames.push_back(noiseFrame<TypeParam>(w + 2 * reach, h + 2 * reach, rng()));
    const Shift expect = naiveSearch(rx, ry, [&](Shift s) {
      double v = 0;
      for (int k = 1; k <= n; ++k)
        v += naiveL1(frames[n], reach, reach, frames[n - k], reach - k * s.x, reach - k * s.y, {w, h}) +
             naiveL1(frames[n], reach, reach, frames[n + k], reach + k * s.x, reach + k * s.y, {w, h});
      return v;
    });
    Shift got{99, 99};
    sequence(frames.data(), n, reach, reach, {w, h}, rx, ry, &got.x, &got.y);
    EXPECT_EQ(got, expect) << "trial " << trial;
  }
}

TYPED_TEST(SequenceSearch, FlatFramesSingleFramesAndSmallRanges) {
  struct Case { int n, rx, ry; bool flat; Shift expect; };
  const Case cases[] = {
      {2, 4, 4, true, {-3, -3}},   // every score 0: the first coarse shift stays
      {2, 4, 3, true, {-3, -2}},
      {1, 2, 5, true, {-1, -4}},
      {1, 1, 1, true, {0, 0}},     // the only coarse shift is (0, 0)
      {0, 4, 4, false, {-3, -3}},  // no neighbour: every score 0
      {0, 3, 2, false, {-2, -1}},
      {2, 0, 4, true, {-1, -1}},   // no coarse shift: the first diagonal of (0, 0)
      {2, -3, -1, true, {-1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<TypeParam> frames;
    for (int j = 0; j <= 2 * c.n; ++j)
      frames.push_back(c.flat ? flatFrame<TypeParam>(60, 60, 77) : noiseFrame<TypeParam>(60, 60, 3 + j));
    Shift got{99, 99};
    sequence(frames.data(), c.n, 20, 20, {16, 16}, c.rx, c.ry, &got.x, &got.y);
    EXPECT_EQ(got, c.expect) << "n " << c.n << " ranges " << c.rx << ", " << c.ry;
  }
  // A range below 1 still finds a diagonal motion of the picture.
  for (const Shift m : {Shift{1, 1}, Shift{1, -1}, Shift{-1, 1}, Shift{-1, -1}}) {
    const auto frames = movingFrames<TypeParam>("bliznaca.png", 2, m, 40, 40, 200, 200);
    Shift got{99, 99};
    sequence(frames.data(), 2, 8, 8, {40, 40}, 0, 4, &got.x, &got.y);
    EXPECT_EQ(got, m);
  }
}

TYPED_TEST(SequenceSearch, NeverReturnsAMixedParityShift) {
  // Motions with one odd and one even component cannot be the answer.
  const Shift motions[] = {{1, 0}, {0, 1}, {2, 1}, {-3, 2}, {0, -3}, {4, 1}, {-1, 4}};
  for (const Shift m : motions)
    for (int n : {1, 2}) {
      const auto frames = movingFrames<TypeParam>("city_032.png", n, m, 64, 48, 130, 90);
      Shift got{99, 99};
      sequence(frames.data(), n, 4 * n, 4 * n, {64, 48}, 4, 4, &got.x, &got.y);
      EXPECT_EQ((got.x - got.y) % 2, 0) << got << " for motion " << m;
      EXPECT_LE(std::abs(got.x), 4);
      EXPECT_LE(std::abs(got.y), 4);
      // Ranges 4 and 3: odd dx with even dy, or even dx with odd dy.
      sequence(frames.data(), n, 4 * n, 4 * n, {64, 48}, 4, 3, &got.x, &got.y);
      EXPECT_NE((got.x - got.y) % 2, 0) << got << " for motion " << m;
      EXPECT_LE(std::abs(got.y), 3);
    }
}

// ---- ten fields -------------------------------------------------------------------------

template <class F>
class FieldSearch : public ::testing::Test {};
using FieldKinds = ::testing::Types<Image<uint8_t>, Image<int16_t>, PlanarImage<uint8_t>>;
TYPED_TEST_SUITE(FieldSearch, FieldKinds);

// ref0, ref1, M1..M4, P1..P4 of a picture moving by `motion` per field. The
// two references differ (ref1 is one line lower), as the two fields of a
// frame do; the fields at odd distance follow ref1, the others ref0.
template <class F>
std::vector<F> movingFields(const std::string& name, Shift m, int w, int h, int bx, int by) {
  const int margin = 16;
  auto field = [&](int d, int sign) {
    const int line = (d % 2 == 1) ? 1 : 0;
    return cropFrame<F>(picture(name), bx - margin + sign * d * m.x, by - margin + line + sign * d * m.y,
                        w + 2 * margin, h + 2 * margin);
  };
  std::vector<F> f;
  f.push_back(field(0, 0));
  f.push_back(cropFrame<F>(picture(name), bx - margin, by - margin + 1, w + 2 * margin, h + 2 * margin));
  for (int d = 1; d <= 4; ++d) f.push_back(field(d, +1));  // M_d(q) = ref(q + d m)
  for (int d = 1; d <= 4; ++d) f.push_back(field(d, -1));  // P_d(q) = ref(q - d m)
  return f;
}

TYPED_TEST(FieldSearch, FindsSameParityMotionOfRealPictures) {
  const Shift motions[] = {{1, 1}, {-1, 3}, {2, 2}, {0, 0}, {-2, -4}, {3, -3}};
  for (const char* name : {"bliznaca.png", "city_035.png"})
    for (const Shift m : motions) {
      const auto f = movingFields<TypeParam>(name, m, 56, 40, 130, 100);
      Shift got{99, 99};
      ASSERT_EQ(fields(f, 16, 16, {56, 40}, 4, 4, &got.x, &got.y), 1);
      EXPECT_EQ(got, m) << name;
    }
}

TYPED_TEST(FieldSearch, FollowsTheSearchRuleOnNoise) {
  std::mt19937 rng(9);
  for (int trial = 0; trial < 8; ++trial) {
    const int rx = 2 + trial % 3, ry = 1 + trial % 4, reach = 4 * (std::max(rx, ry) + 1), w = 11, h = 7;
    std::vector<TypeParam> f;
    for (int i = 0; i < 10; ++i) f.push_back(noiseFrame<TypeParam>(w + 2 * reach, h + 2 * reach, rng()));
    const Shift expect = naiveSearch(rx, ry, [&](Shift s) {
      double v = 0;
      for (int d = 1; d <= 4; ++d) {
        const TypeParam& ref = f[d % 2 == 1 ? 1 : 0];
        v += naiveL1(ref, reach, reach, f[1 + d], reach - d * s.x, reach - d * s.y, {w, h});
        v += naiveL1(ref, reach, reach, f[5 + d], reach + d * s.x, reach + d * s.y, {w, h});
      }
      return v;
    });
    Shift got{99, 99};
    fields(f, reach, reach, {w, h}, rx, ry, &got.x, &got.y);
    EXPECT_EQ(got, expect) << "trial " << trial;
  }
}

TYPED_TEST(FieldSearch, FlatFieldsKeepTheFirstCoarseShift) {
  std::vector<TypeParam> f;
  for (int i = 0; i < 10; ++i) f.push_back(flatFrame<TypeParam>(50, 50, 200));
  Shift got{99, 99};
  fields(f, 20, 20, {10, 10}, 4, 4, &got.x, &got.y);
  EXPECT_EQ(got, (Shift{-3, -3}));
  fields(f, 20, 20, {10, 10}, 4, 0, &got.x, &got.y);
  EXPECT_EQ(got, (Shift{-1, -1}));
}

// ---- one shift per frame --------------------------------------------------------------

template <class F>
class PerFrameSearch : public ::testing::Test {};
using PlanarKinds = ::testing::Types<PlanarImage<uint8_t>, PlanarImage<int16_t>>;
TYPED_TEST_SUITE(PerFrameSearch, PlanarKinds);

TYPED_TEST(PerFrameSearch, EveryNeighbourGetsItsOwnShift) {
  // Frame i at +shift_i is the centre; the shifts are not multiples of one.
  const int n = 3, margin = 5, w = 60, h = 44;
  const Shift shifts[] = {{1, 1}, {-2, 2}, {3, -1}, {0, 0}, {0, 0}, {-3, -3}, {2, 0}};
  std::vector<TypeParam> frames;
  for (int i = 0; i <= 2 * n; ++i)
    frames.push_back(cropFrame<TypeParam>(picture("bliznaca.png"), 150 - margin - shifts[i].x,
                                          170 - margin - shifts[i].y, w + 2 * margin, h + 2 * margin));
  std::vector<int> sx(2 * n + 1, 99), sy(2 * n + 1, 99);
  ASSERT_EQ(perFrame(frames.data(), n, margin, margin, {w, h}, 4, 4, sx.data(), sy.data()), 1);
  for (int i = 0; i <= 2 * n; ++i) EXPECT_EQ((Shift{sx[i], sy[i]}), shifts[i]) << "frame " << i;

  // Each search starts afresh: flat neighbours all get the first coarse shift.
  std::vector<TypeParam> flat;
  for (int i = 0; i <= 2; ++i) flat.push_back(flatFrame<TypeParam>(30, 30, 9));
  std::vector<int> fx(3, 99), fy(3, 99);
  perFrame(flat.data(), 1, 10, 10, {8, 8}, 4, 3, fx.data(), fy.data());
  EXPECT_EQ(fx, (std::vector<int>{-3, 0, -3}));
  EXPECT_EQ(fy, (std::vector<int>{-2, 0, -2}));
}

TYPED_TEST(PerFrameSearch, FollowsTheSearchRuleOnNoiseAndIgnoresANegativeCount) {
  std::mt19937 rng(17);
  const int n = 2, reach = 5, w = 12, h = 10;
  std::vector<TypeParam> frames;
  for (int i = 0; i <= 2 * n; ++i) frames.push_back(noiseFrame<TypeParam>(w + 2 * reach, h + 2 * reach, rng()));
  std::vector<int> sx(5, 99), sy(5, 99);
  perFrame(frames.data(), n, reach, reach, {w, h}, 4, 4, sx.data(), sy.data());
  for (int i = 0; i <= 2 * n; ++i) {
    const Shift expect = i == n ? Shift{0, 0} : naiveSearch(4, 4, [&](Shift s) {
      return naiveL1(frames[n], reach, reach, frames[i], reach + s.x, reach + s.y, {w, h});
    });
    EXPECT_EQ((Shift{sx[i], sy[i]}), expect) << "frame " << i;
  }
  // n < 0: no frame, nothing written (not even the centre entry).
  int guardX[3] = {7, 7, 7}, guardY[3] = {7, 7, 7};
  EXPECT_EQ(perFrame(frames.data(), -1, reach, reach, {w, h}, 4, 4, guardX + 1, guardY + 1), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(guardX[i] + guardY[i], 14);
}

}  // namespace
