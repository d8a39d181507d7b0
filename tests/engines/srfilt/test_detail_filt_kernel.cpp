// The detail-layer filters of planar frames, 8-bit and 16-bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <random>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/candidates/slot_fusion.h"
#include "engines/estimates/prefilter_planar.h"
#include "engines/estimates/shift_search.h"
#include "image/smoothing/wzgauss11.h"
#include "engines/srfilt/detail_filt_kernel.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "engines/planar_pictures.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::randomize;
using cand::sameSamples;

// Tests of detailFiltKernelP3 for 8-bit and 16-bit planar frames. They cover argument checks, the
// pass-through below the sigma limit, the in-place rewrite of the frames into detail layers, the
// border, flat input, the weight view and the empty-candidate case. They also check exact
// agreement with a per-pixel reference, tiled runs on one or many threads, and a denoising check
// on real frames. DetailRun builds the 2c+1 frames from a generator, keeps untouched copies for
// later comparison, fills the output with a sentinel and calls the kernel.
constexpr int kB = kDetailFiltBorder;

// Test fixture for one kernel call: kTop is the largest sample of the type, and sigma defaults to
// 10 for 8-bit and 128 times that (1280) for 16-bit.
template <class T>
struct DetailRun {
  static constexpr int kTop = sizeof(T) == 1 ? 255 : 32767;
  // The output starts filled with this value, so a call that writes nothing leaves it visible.
  static constexpr T kSentinel = T(sizeof(T) == 1 ? 0xA5 : 12345);
  std::vector<PlanarImage<T>> frames, copies;
  PlanarImage<T> out;
  float sigma = sizeof(T) == 1 ? 10.0f : 1280.0f;
  float centreWeight = 1.0f;
  int k = 4, show = 0, centre;

  // The generator receives the frame index relative to the centre, so t runs from -c to c.
  DetailRun(int w, int h, int c, const std::function<int(int, int, int, int)>& gen) : centre(c) {
    frames.resize(2 * c + 1);
    copies.resize(2 * c + 1);
    for (int i = 0; i <= 2 * c; ++i) {
      frames[i].allocate(w, h);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) px(frames[i], p, x, y) = T(gen(i - c, p, x, y));
      // The copies stay as built; the kernel rewrites frames in place, and the tests compare
      // against these.
      EXPECT_EQ(copyPlanar<T>(&frames[i], &copies[i]), vpp::kOk);
    }
    out.allocate(w, h);
    fillWith(out, kSentinel);
  }
  int operator()(int c) { return detailFiltKernelP3<T>(frames.data(), c, out, sigma, centreWeight, k, show); }
  int operator()() { return (*this)(centre); }
  bool framesUnchanged() const {
    for (size_t i = 0; i < frames.size(); ++i)
      if (!sameSamples(frames[i], copies[i], frames[i].width, frames[i].height)) return false;
    return true;
  }
};

// A deterministic hash of seed, frame, plane and position, reduced modulo top + 1 so each sample
// lies in [0, top] whatever order it is asked for.
std::function<int(int, int, int, int)> noise(uint32_t seed, int top) {
  return [seed, top](int t, int p, int x, int y) {
    uint32_t hsh = seed ^ uint32_t(t) * 73856093u ^ uint32_t(p) * 19349663u ^ uint32_t(x) * 83492791u ^
                   uint32_t(y) * 2654435761u;
    hsh ^= hsh >> 13;
    hsh *= 0x5bd1e995u;
    return int((hsh ^ (hsh >> 15)) % uint32_t(top + 1));
  };
}

template <class T>
class DetailFilt : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(DetailFilt, SampleTypes);

TYPED_TEST(DetailFilt, SizesCountsAndCentresAreChecked) {
  using T = TypeParam;
  // Odd widths or heights (17) are rejected, k must lie in 1..12, and at 40x40 centres up to 4 are
  // accepted but 5 is not; c 0 (one frame) is accepted.
  struct Case { int w, h, c, k, result; } cases[] = {
      {18, 18, 1, 4, 1}, {17, 18, 1, 4, 0}, {18, 17, 1, 4, 0}, {18, 18, 1, 0, 0}, {18, 18, 1, 13, 0},
      {18, 18, 1, 12, 1}, {40, 40, 5, 4, 0}, {40, 40, 3, 4, 1}, {40, 40, 4, 4, 1}, {18, 18, 0, 4, 1}};
  for (auto c : cases) {
    DetailRun<T> r(c.w, c.h, c.c, noise(1, DetailRun<T>::kTop));
    r.k = c.k;
    EXPECT_EQ(r(), c.result) << c.w << "x" << c.h << " c " << c.c << " k " << c.k;
    // On rejection out holds the centre frame unchanged and no frame is touched.
    if (c.result == 0) {
      EXPECT_TRUE(sameSamples(r.out, r.copies[c.c], c.w, c.h));
      EXPECT_TRUE(r.framesUnchanged());
    }
  }
  // A negative centre names no frame: nothing is read or written.
  DetailRun<T> r(20, 20, 1, noise(2, DetailRun<T>::kTop));
  EXPECT_EQ(r(-1), 0);
  EXPECT_EQ(px(r.out, 0, 10, 10), DetailRun<T>::kSentinel);
}

TYPED_TEST(DetailFilt, SigmaBelowThePassLimitOrNaNPassesTheCentreThrough) {
  using T = TypeParam;
  // The 16-bit limit is 128 times the 8-bit one; 0.5, the float just below the limit and NaN pass
  // through, and only the limit itself filters.
  const float limit = sizeof(T) == 1 ? 0.50001f : 64.00128f;
  const float below = sizeof(T) == 1 ? 0.5f : 64.0f;
  for (float s : {below, std::nextafter(limit, 0.0f), NAN, limit}) {
    DetailRun<T> r(30, 26, 1, noise(3, DetailRun<T>::kTop));
    r.sigma = s;
    // Passing through still reports success.
    EXPECT_EQ(r(), 1);
    // Written as a negation so that NaN, which fails every comparison, counts as passed.
    const bool passed = !(s >= limit);
    EXPECT_EQ(r.framesUnchanged(), passed) << s;
    if (passed) {
      EXPECT_TRUE(sameSamples(r.out, r.copies[1], 30, 26)) << s;
    }
  }
}

TYPED_TEST(DetailFilt, FramesBecomeDetailLayersAndTheBorderIsTheCentresDetail) {
  using T = TypeParam;
  constexpr int W = 40, H = 34;
  DetailRun<T> r(W, H, 2, noise(4, DetailRun<T>::kTop / 2));
  ASSERT_EQ(r(), 1);
  // The reference detail layers, made the same way from the copies.
  PlanarImage<T> base(W, H);
  // Running the prefilter on the copies turns them into the same detail layers the kernel leaves
  // in frames, so copies[2] afterwards holds the centre's detail, which the border must equal.
  EXPECT_EQ(prefilterPlanar<T>(r.copies.data(), 2, base, 5.0f), 1);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(sameSamples(r.frames[i], r.copies[i], W, H)) << i;
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool border = x < kB || y < kB || x >= W - kB || y >= H - kB;
        if (border) {
          ASSERT_EQ(px(r.out, p, x, y), px(r.copies[2], p, x, y));
        }
      }
}

// Flat frames and even ramps have a flat detail layer: the result is the
// base, which is the frame itself inside the blur's reach.
TYPED_TEST(DetailFilt, ConstantFramesComeBackExact) {
  using T = TypeParam;
  // 16-bit samples are the 8-bit levels times 128.
  const int scale = sizeof(T) == 1 ? 1 : 128;
  for (int c : {0, 1, 3})
    for (int k : {1, 12}) {
      // Each plane is one constant (70, 110, 150) in every frame, for centres 0, 1 and 3 and k 1
      // and 12.
      DetailRun<T> r(36, 30, c, [&](int, int p, int, int) { return (70 + 40 * p) * scale; });
      r.k = k;
      ASSERT_EQ(r(), 1);
      for (int p = 0; p < 3; ++p)
        for (int y = kB; y < 30 - kB; ++y)
          for (int x = kB; x < 36 - kB; ++x) ASSERT_EQ(px(r.out, p, x, y), (70 + 40 * p) * scale) << c << " " << k;
    }
}

TYPED_TEST(DetailFilt, WeightViewOfTwelveFreeMatchesSaturates) {
  using T = TypeParam;
  // Flat frames make every candidate a perfect match, so all 12 slots carry full weight.
  DetailRun<T> r(30, 30, 1, [](int, int p, int, int) { return 50 + p; });
  r.k = 12;
  r.show = 1;
  ASSERT_EQ(r(), 1);
  // 13 weights of a full match: 0.2 x 13 x 255 saturates 8 bits; the 16-bit
  // view holds 0.2 x 13 x 32767 saturated too.
  EXPECT_EQ(px(r.out, 2, kB, kB), sizeof(T) == 1 ? 255 : 32767);
  EXPECT_EQ(px(r.out, 2, 29 - kB, 29 - kB), sizeof(T) == 1 ? 255 : 32767);
}

TYPED_TEST(DetailFilt, NoWeightLeftKeepsTheCentre) {
  using T = TypeParam;
  // A single frame has no candidates: every slot stays empty. With the
  // centre's weight 0 or below, or NaN (all held at 1e-6), and at sigma 250
  // where an empty 8-bit slot's cost 255 would still buy a weight of 3,
  // every pixel keeps the centre (to the rounding of the halved 8-bit
  // detail), and a held weight gives what 0 gives, sample for sample.
  struct Case { float centreWeight, sigma8, sigma16; } cases[] = {
      {0.0f, 0.6f, 70.0f},      {-3.0f, 0.6f, 70.0f},     {NAN, 0.6f, 70.0f},
      {1.0f, 250.0f, 30000.0f}, {0.0f, 250.0f, 30000.0f}, {NAN, 250.0f, 30000.0f}};
  PlanarImage<T> atZero;
  for (auto c : cases) {
    // Centre 0 means a single frame, so no other frame can supply candidates.
    DetailRun<T> r(28, 28, 0, noise(6, DetailRun<T>::kTop / 2));
    r.centreWeight = c.centreWeight;
    r.sigma = sizeof(T) == 1 ? c.sigma8 : c.sigma16;
    r.k = 12;
    ASSERT_EQ(r(), 1);
    for (int p = 0; p < 3; ++p)
      for (int y = kB; y < 28 - kB; ++y)
        for (int x = kB; x < 28 - kB; ++x)
          ASSERT_NEAR(px(r.out, p, x, y), px(r.copies[0], p, x, y), 1)
              << c.centreWeight << " " << r.sigma << " plane " << p << " at " << x << "," << y;
    // Cases come in groups where centre weight 0 precedes NaN at the same sigma, so atZero always
    // holds the matching zero-weight result when the NaN case compares against it.
    if (c.centreWeight == 0.0f) {
      EXPECT_EQ(copyPlanar<T>(&r.out, &atZero), vpp::kOk);
    }
    if (std::isnan(c.centreWeight)) {
      EXPECT_TRUE(sameSamples(r.out, atZero, 28, 28)) << r.sigma;
    }
  }
}

// The kernel's definition, one pixel at a time: detail layers, per-frame
// shifts and the cost smoothing from the library's own routines (tested on
// their own), then per pixel a sorted list of (cost, order) pairs and the
// float fusion written out from the formulas. This pins the candidate order
// (frame, then dy, then dx; earlier ahead on equal costs) and the result.
template <class T>
void referenceDetailFilt(const std::vector<PlanarImage<T>>& given, int c, PlanarImage<T>& out, float sigma,
                         float cw, int k, int show) {
  // The reference works on its own copies, so the frames it is given are left as they are.
  std::vector<PlanarImage<T>> frames(given.size());
  for (size_t i = 0; i < given.size(); ++i) EXPECT_EQ(copyPlanar<T>(&given[i], &frames[i]), vpp::kOk);
  const int W = frames[c].width, H = frames[c].height, w = W - 2 * kB, h = H - 2 * kB;
  const bool is8 = sizeof(T) == 1;
  // Room for up to 9 frames' shifts, enough for centres up to 4; the search range is 4 in x and y.
  int sx[9] = {}, sy[9] = {};
  EXPECT_EQ(globalShiftP3<T>(frames.data(), c, kB, kB, {w, h}, 4, 4, sx, sy), 1);
  PlanarImage<T> base(W, H);
  // After this the frames are detail layers, so R is the centre's detail and out starts as a copy
  // of it, which is what the border keeps.
  EXPECT_EQ(prefilterPlanar<T>(frames.data(), c, base, 5.0f), 1);
  const PlanarImage<T>& R = frames[c];
  EXPECT_EQ(copyPlanar<T>(&R, &out), vpp::kOk);
  // A is a per-pixel cost allowance from the luma gradient: m is the mean rounded half to even (3
  // and 0 give 2, 5 and 0 give 2), and the allowance is 0.75 of the gradient rounded half to even.
  // Example: g 10 gives q 480, 480 >> 6 is 7 with remainder 32 and 7 odd, so 8.
  Image<T> A(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto at = [&](int dx, int dy) { return int(px(R, 0, kB + x + dx, kB + y + dy)); };
      const auto m = [](int a, int b) { return (a + b + (((a + b) >> 1) & 1)) >> 1; };
      const int p0 = at(0, 0);
      const int hz = m(std::abs(p0 - at(1, 0)), std::abs(p0 - at(-1, 0)));
      const int vt = m(std::abs(p0 - at(0, 1)), std::abs(p0 - at(0, -1)));
      const int g = std::min(m(vt, hz), is8 ? 255 : 32767);
      const int q = g * 48;
      A.at(x, y) = T(std::min((q >> 6) + (((q & 63) > 32) || ((q & 63) == 32 && ((q >> 6) & 1))), is8 ? 255 : 32767));
    }
  // Each candidate keeps its cost, its frame and the absolute sample position it was read from.
  struct Entry { int cost, frame, fx, fy; };
  std::vector<std::vector<Entry>> lists(size_t(w) * h);
  Image<T> cost(w, h), tmp(w, h);
  const int top = is8 ? 255 : 32767;
  for (int i = 0; i <= 2 * c; ++i) {
    if (i == c) continue;
    // A 5x5 window of offsets around each frame's global shift, scanned dy outer, dx inner.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int fx = kB + sx[i] + dx, fy = kB + sy[i] + dy;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            int d[3];
            for (int p = 0; p < 3; ++p)
              d[p] = std::min(std::abs(px(frames[i], p, fx + x, fy + y) - px(R, p, kB + x, kB + y)), top);
            // The cost is the luma difference plus the half-to-even mean of the two chroma
            // differences, clipped to top, less the allowance and floored at 0.
            const int s12 = d[1] + d[2], mean12 = (s12 + ((s12 >> 1) & 1)) >> 1;
            cost.at(x, y) = T(std::max(std::min(d[0] + mean12, top) - int(A.at(x, y)), 0));
          }
        // The cost map is smoothed by the 9-tap Gaussian with sigma 3 in both directions before it
        // is ranked.
        EXPECT_EQ(gauss9_tmp<T>(cost, 3.0f, 3.0f, tmp), 1);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            auto& l = lists[size_t(y) * w + x];
            const Entry e{cost.at(x, y), i, fx + x, fy + y};
            // The first entry with a strictly greater cost, so a new entry goes after all equal
            // costs and earlier candidates stay ahead. Example with k 2 and list {3, 5}: cost 5
            // finds no place and is skipped; cost 4 gives {3, 4, 5}, trimmed to {3, 4}.
            auto pos = std::find_if(l.begin(), l.end(), [&](const Entry& o) { return e.cost < o.cost; });
            if (pos == l.end() && int(l.size()) >= k) continue;
            l.insert(pos, e);
            if (int(l.size()) > k) l.pop_back();
          }
      }
  }
  // 8-bit weights are floor(255 exp(-(j / (sigma / 2))^2)); at sigma 10, cost 5 gives q 1 and
  // weight 93. The 16-bit table comes from the library.
  std::vector<float> table(is8 ? 256 : 32768);
  if (is8) {
    for (int j = 0; j < 256; ++j) {
      const double q = j / double(0.5f * sigma);
      table[j] = float(int(255.0 * std::exp(-q * q)));
    }
  } else {
    detailWeightTable16(sigma, table.data());
  }
  // Held at 1e-6 from below; NaN is held there too.
  const float scaled = (is8 ? 255.0f : 32767.0f) * cw;
  // Zero, negative and NaN weights all fail the comparison and become 1e-6.
  const float w0 = scaled > 1e-6f ? scaled : 1e-6f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float acc[3], total = w0;
      for (int p = 0; p < 3; ++p) acc[p] = float(px(R, p, kB + x, kB + y)) * w0;
      for (const Entry& e : lists[size_t(y) * w + x]) {
        const float v = table[e.cost];
        total += v;
        for (int p = 0; p < 3; ++p) acc[p] += v * float(px(frames[e.frame], p, e.fx, e.fy));
      }
      for (int p = 0; p < 3; ++p) {
        const float b = float(px(base, p, kB + x, kB + y));
        if (is8) {
          // The weighted mean of the 8-bit detail is doubled and 254 taken off before the base is
          // added, then rounded and clamped to 0..255.
          const float v = acc[p] * (2.0f / total) + b - 254.0f;
          px(out, p, kB + x, kB + y) = T(std::clamp(std::nearbyint(v), 0.0f, 255.0f));
        } else {
          // The 16-bit mean detail is rounded and clamped to the signed range, then added to the
          // base and clamped again.
          const float v = std::clamp(std::nearbyint(acc[p] * (1.0f / total)), -32768.0f, 32767.0f);
          px(out, p, kB + x, kB + y) = T(std::clamp(int(v) + int(b), -32768, 32767));
        }
      }
      // The weight view: a fifth of the total weight.
      if (show != 0) px(out, 2, kB + x, kB + y) = T(std::clamp(std::nearbyint(0.2f * total), 0.0f, float(top)));
    }
}

TYPED_TEST(DetailFilt, MatchesThePerPixelDefinition) {
  using T = TypeParam;
  const int scale = sizeof(T) == 1 ? 1 : 128;
  // A NaN centre weight counts as the smallest, so that the candidates make
  // the mean; shown weights replace plane 2.
  struct Case { int c, k; float centreWeight; int show; } cases[] = {
      {1, 1, 1.0f, 0}, {1, 3, 1.0f, 0}, {2, 1, 1.0f, 0}, {2, 3, 1.0f, 0}, {1, 3, NAN, 0}, {2, 3, 0.7f, 1}};
  for (auto [c, k, cw, show] : cases) {
    // Few levels, so that many candidates tie.
    DetailRun<T> r(40, 36, c, [&](int t, int p, int x, int y) {
      // Four levels 30 apart plus a 0, 8 or 16 term, scaled by 128 for 16-bit.
      return (60 + 30 * ((x / 3 + y / 4 + t + p) % 4) + ((x + 2 * y) % 3) * 8) * scale;
    });
    r.k = k;
    r.centreWeight = cw;
    r.show = show;
    PlanarImage<T> expected;
    // Built from the untouched copies, since the kernel call below rewrites r.frames.
    referenceDetailFilt<T>(r.copies, c, expected, r.sigma, cw, k, show);
    ASSERT_EQ(r(), 1);
    EXPECT_TRUE(sameSamples(r.out, expected, 40, 36)) << "c " << c << " k " << k << " weight " << cw;
  }
}

TYPED_TEST(DetailFilt, TilesOnOneAndManyThreadsAgree) {
  using T = TypeParam;
  // 48x40 tiles on a 4x3 grid with steps of 24 and 25, so neighbouring tiles overlap and the last
  // ones end exactly at 120 and 90.
  constexpr int W = 120, H = 90, tw = 48, th = 40, nx = 4, ny = 3;
  DetailRun<T> src(W, H, 2, noise(8, DetailRun<T>::kTop));
  const auto runTiles = [&](int threads) {
    std::vector<PlanarImage<T>> outs(nx * ny);
    parallelFor(
        nx * ny,
        [&](int i) {
          // Each tile is cut from the original copies into its own five frames, so no tile sees
          // another's in-place rewrite.
          const int x0 = (i % nx) * ((W - tw) / (nx - 1)), y0 = (i / nx) * ((H - th) / (ny - 1));
          std::vector<PlanarImage<T>> f(5);
          for (int t = 0; t < 5; ++t) {
            f[t].allocate(tw, th);
            for (int p = 0; p < 3; ++p)
              for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) px(f[t], p, x, y) = px(src.copies[t], p, x0 + x, y0 + y);
          }
          EXPECT_EQ(detailFiltKernelP3<T>(f.data(), 2, outs[i], src.sigma, 1.0f, 5, 0), 1);
        },
        threads);
    return outs;
  };
  // The same tiles run with thread count 1 and with 0 must give identical samples.
  const auto one = runTiles(1), many = runTiles(0);
  for (int i = 0; i < nx * ny; ++i) EXPECT_TRUE(sameSamples(one[i], many[i], tw, th)) << i;
}

}  // namespace

namespace {

// Seven real frames with seeded noise of sigma 10: the filtered centre is
// closer to the clean one than the noisy frame and than its 3x3 Gaussian.
TEST(DetailFiltReal, BeatsTheNoisyFrameAndA3x3Gaussian) {
  std::vector<PlanarImage<uint8_t>> clean(7), noisy(7);
  // A fixed seed makes the added noise repeat from run to run.
  std::mt19937 rng(2026);
  std::normal_distribution<double> n(0.0, 10.0);
  for (int t = 0; t < 7; ++t) {
    planartest::loadYCbCr("city_0" + std::to_string(31 + t) + ".png", clean[t]);
    noisy[t].allocate(clean[t].width, clean[t].height);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < clean[t].height; ++y)
        for (int x = 0; x < clean[t].width; ++x)
          px(noisy[t], p, x, y) = uint8_t(std::clamp(std::lround(px(clean[t], p, x, y) + n(rng)), 0L, 255L));
  }
  const int W = clean[3].width, H = clean[3].height;
  PlanarImage<uint8_t> noisyCentre, gauss(W, H), out;
  EXPECT_EQ(copyPlanar_8u(&noisy[3], &noisyCentre), vpp::kOk);
  // A 3x3 binomial blur of luma only (weights 1 2 1 by 1 2 1, sum 16, rounded); only luma is
  // compared below.
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      int s = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) s += (2 - std::abs(i)) * (2 - std::abs(j)) * px(noisyCentre, 0, x + i, y + j);
      px(gauss, 0, x, y) = uint8_t((s + 8) / 16);
    }
  // Sigma 20, centre weight 1 and 6 candidates per pixel.
  ASSERT_EQ(detailFiltKernelP3_8u(noisy.data(), 3, out, 20.0f, 1.0f, 6, 0, 0, 0), 1);
  const int w = W - 2 * kB, h = H - 2 * kB;
  // PSNR is taken over the same interior, away from the kernel's border, for all three images.
  const double pn = planartest::psnrLuma(noisyCentre, kB, kB, clean[3], kB, kB, w, h);
  const double pg = planartest::psnrLuma(gauss, kB, kB, clean[3], kB, kB, w, h);
  const double pk = planartest::psnrLuma(out, kB, kB, clean[3], kB, kB, w, h);
  std::printf("detailFilt on city, noise 10: noisy %.2f dB, 3x3 Gaussian %.2f dB, filtered %.2f dB\n", pn, pg, pk);
  EXPECT_GT(pk, pn);
  EXPECT_GT(pk, pg);
}

}  // namespace
