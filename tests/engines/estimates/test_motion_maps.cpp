// The per-pixel maps of the planar kernels against references written one
// sample at a time, on random frames, and the maps' fixed examples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "engines/estimates/gradient_map.h"
#include "engines/estimates/motion_maps.h"
#include "engines/estimates/prefilter_planar.h"
#include "engines/candidates/candidate_test_support.h"
#include "image/core/image_ops.h"
#include "image/smoothing/wzgauss11.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::randomize;

// Every sample read stays inside these frames: map x from 6 to 20 with offsets of at most 3 reads
// columns 3..23, and map y from 5 to 12 with offsets of at most 2 reads rows 3..14.
constexpr int kW = 29, kH = 17;  // the frames
constexpr int kX = 6, kY = 5;    // the maps' origin
constexpr int kMw = 15, kMh = 8;  // the maps' size

// Rounds a halfway mean to even: mean2(1, 2) gives (3 + 1) >> 1 = 2 and mean2(2, 3) gives (5 + 0)
// >> 1 = 2.
int mean2(int a, int b) { return (a + b + (((a + b) >> 1) & 1)) >> 1; }  // ties to even
int sat8(int v) { return std::clamp(v, 0, 255); }
int sat16(int v) { return std::clamp(v, -32768, 32767); }

// Five random three-plane frames drawn from one seed, so the library and reference runs of a case
// see identical inputs.
struct Frames {
  PlanarImage<uint8_t> c{kW, kH}, a{kW, kH}, b{kW, kH}, p{kW, kH}, q{kW, kH};
  explicit Frames(uint32_t seed) {
    std::mt19937 rng(seed);
    for (auto* f : {&c, &a, &b, &p, &q}) randomize(*f, rng, 0, 255);
  }
};

// One case: the map run by the library and by the reference into its outputs
// (each a plane list the comparison walks).
struct MapCase {
  std::string name;
  bool comparesSecond;     // the second map is an output (not an input or scratch)
  bool comparesCandidate;  // the planar image is an output
  // lib and ref get the same frames and equal copies of the two maps; a map that is an input
  // (threshold, incoming cost) therefore starts the same on both sides.
  std::function<void(Frames&, Image<uint8_t>& m1, Image<uint8_t>& m2, PlanarImage<uint8_t>& cand)> lib, ref;
};

// Costs are computed from plane 0 only, while candidates average every plane.
int lum(const PlanarImage<uint8_t>& f, int x, int y) { return px(f, 0, x, y); }

const MapCase kCases[] = {
    {"motionCost3", false, true,
     [](Frames& f, Image<uint8_t>& cost, Image<uint8_t>& thr, PlanarImage<uint8_t>& work) {
       // The first offset pair goes to a and the second to b: a is read at (x-2, y+1) and b at
       // (x+3, y-1), as the reference spells out.
       EXPECT_EQ(motionCost3_8u(f.c, f.a, f.b, kX, kY, -2, 1, 3, -1, cost, thr, work), vpp::kOk);
     },
     [](Frames& f, Image<uint8_t>& cost, Image<uint8_t>& thr, PlanarImage<uint8_t>& work) {
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) {
           const int c = lum(f.c, kX + x, kY + y), a = lum(f.a, kX + x - 2, kY + y + 1),
                     b = lum(f.b, kX + x + 3, kY + y - 1);
           // Example: |b-c| = 10 and |a-c| = 20 give 15; a threshold of 5 leaves 10; an incoming
           // cost of 100 makes 110; with |b-a| = 10 the new cost is mean2(10, 110) = 60.
           const int centre = std::max(mean2(std::abs(b - c), std::abs(a - c)) - thr.at(x, y), 0);
           const int s = sat8(centre + cost.at(x, y));
           cost.at(x, y) = uint8_t(mean2(std::abs(b - a), s));
           // The work image receives the rounded mean of b and a in all three planes.
           for (int p = 0; p < 3; ++p)
             px(work, p, x, y) = uint8_t(mean2(px(f.b, p, kX + x + 3, kY + y - 1), px(f.a, p, kX + x - 2, kY + y + 1)));
         }
     }},
    {"motionCost2", false, false,
     [](Frames& f, Image<uint8_t>& cost, Image<uint8_t>& scratch, PlanarImage<uint8_t>&) {
       // Here a is read at (x+1, y+2) and b at (x-1, y-2); the second map is scratch only and is
       // not compared.
       EXPECT_EQ(motionCost2_8u(f.c, f.a, f.b, kX, kY, 1, 2, -1, -2, cost, scratch), vpp::kOk);
     },
     [](Frames& f, Image<uint8_t>& cost, Image<uint8_t>&, PlanarImage<uint8_t>&) {
       // First the saturated sum of both luma differences over the whole map.
       int s[kMh][kMw];
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) {
           const int c = lum(f.c, kX + x, kY + y);
           s[y][x] = sat8(std::abs(lum(f.b, kX + x - 1, kY + y - 2) - c) + std::abs(lum(f.a, kX + x + 1, kY + y + 2) - c));
         }
       // Then each row is averaged with the row below it; the last row has none and keeps its own
       // sum.
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) cost.at(x, y) = uint8_t(y + 1 < kMh ? mean2(s[y + 1][x], s[y][x]) : s[y][x]);
     }},
    {"motionAverage", false, true,
     [](Frames& f, Image<uint8_t>& cost, Image<uint8_t>&, PlanarImage<uint8_t>& cand) {
       // Unlike the mean used in motionCostPair, this cost is the saturated sum of both
       // differences.
       EXPECT_EQ(motionAverage_8uP3(f.c, f.a, f.b, kX, kY, -3, 0, 3, 0, cost, cand), vpp::kOk);
     },
     [](Frames& f, Image<uint8_t>& cost, Image<uint8_t>&, PlanarImage<uint8_t>& cand) {
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) {
           const int c = lum(f.c, kX + x, kY + y);
           cost.at(x, y) = uint8_t(sat8(std::abs(lum(f.b, kX + x + 3, kY + y) - c) + std::abs(lum(f.a, kX + x - 3, kY + y) - c)));
           for (int p = 0; p < 3; ++p)
             px(cand, p, x, y) = uint8_t(mean2(px(f.b, p, kX + x + 3, kY + y), px(f.a, p, kX + x - 3, kY + y)));
         }
     }},
    {"motionCostPair", true, true,
     [](Frames& f, Image<uint8_t>& pd, Image<uint8_t>& cd, PlanarImage<uint8_t>& cand) {
       // The centre cost is a mean of two values of at most 255 and |b-a| is at most 255, so
       // neither needs saturation.
       EXPECT_EQ(motionCostPair_8u(f.c, f.a, f.b, kX, kY, 1, -1, -1, 1, pd, cd, cand), vpp::kOk);
     },
     [](Frames& f, Image<uint8_t>& pd, Image<uint8_t>& cd, PlanarImage<uint8_t>& cand) {
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) {
           const int c = lum(f.c, kX + x, kY + y), a = lum(f.a, kX + x + 1, kY + y - 1),
                     b = lum(f.b, kX + x - 1, kY + y + 1);
           cd.at(x, y) = uint8_t(mean2(std::abs(b - c), std::abs(a - c)));
           pd.at(x, y) = uint8_t(std::abs(b - a));
           for (int p = 0; p < 3; ++p)
             px(cand, p, x, y) = uint8_t(mean2(px(f.b, p, kX + x - 1, kY + y + 1), px(f.a, p, kX + x + 1, kY + y - 1)));
         }
     }},
    {"motionCostSplit", true, true,
     [](Frames& f, Image<uint8_t>& pd, Image<uint8_t>& cd, PlanarImage<uint8_t>& cand) {
       // a and b enter as single-plane images holding plane 0 of the frames, copied as raw rows
       // including padding.
       Image<uint8_t> a(kW, kH), b(kW, kH);
       std::copy(f.a.p0, f.a.p0 + f.a.step * kH, a.data);
       std::copy(f.b.p0, f.b.p0 + f.b.step * kH, b.data);
       // The pair cost and the candidate come from p and q (p at (x+2, y), q at (x, y+2)), the
       // centre cost from c, a and b (a at (x+1, y+1), b at (x-1, y-1)).
       EXPECT_EQ(motionCostSplit_8u(f.p, f.q, f.c, a, b, kX, kY, 2, 0, 0, 2, 1, 1, -1, -1, pd, cd, cand), vpp::kOk);
     },
     [](Frames& f, Image<uint8_t>& pd, Image<uint8_t>& cd, PlanarImage<uint8_t>& cand) {
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) {
           const int c = lum(f.c, kX + x, kY + y), a = lum(f.a, kX + x + 1, kY + y + 1),
                     b = lum(f.b, kX + x - 1, kY + y - 1);
           cd.at(x, y) = uint8_t(mean2(std::abs(b - c), std::abs(a - c)));
           pd.at(x, y) = uint8_t(std::abs(lum(f.q, kX + x, kY + y + 2) - lum(f.p, kX + x + 2, kY + y)));
           for (int p = 0; p < 3; ++p)
             px(cand, p, x, y) = uint8_t(mean2(px(f.q, p, kX + x, kY + y + 2), px(f.p, p, kX + x + 2, kY + y)));
         }
     }},
    {"motionCostSplitC1", true, true,
     [](Frames& f, Image<uint8_t>& pd, Image<uint8_t>& cd, PlanarImage<uint8_t>& cand) {
       // In this variant c is single-plane too, and one offset pair serves both uses: a and p at
       // (x-1, y+2), b and q at (x+1, y-2).
       Image<uint8_t> c(kW, kH), a(kW, kH), b(kW, kH);
       std::copy(f.c.p0, f.c.p0 + f.c.step * kH, c.data);
       std::copy(f.a.p0, f.a.p0 + f.a.step * kH, a.data);
       std::copy(f.b.p0, f.b.p0 + f.b.step * kH, b.data);
       EXPECT_EQ(motionCostSplitC1_8u(f.p, f.q, c, a, b, kX, kY, -1, 2, 1, -2, pd, cd, cand), vpp::kOk);
     },
     [](Frames& f, Image<uint8_t>& pd, Image<uint8_t>& cd, PlanarImage<uint8_t>& cand) {
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) {
           const int c = lum(f.c, kX + x, kY + y), a = lum(f.a, kX + x - 1, kY + y + 2),
                     b = lum(f.b, kX + x + 1, kY + y - 2);
           cd.at(x, y) = uint8_t(mean2(std::abs(b - c), std::abs(a - c)));
           pd.at(x, y) = uint8_t(std::abs(lum(f.q, kX + x + 1, kY + y - 2) - lum(f.p, kX + x - 1, kY + y + 2)));
           for (int p = 0; p < 3; ++p)
             px(cand, p, x, y) = uint8_t(mean2(px(f.q, p, kX + x + 1, kY + y - 2), px(f.p, p, kX + x - 1, kY + y + 2)));
         }
     }},
    {"gradientMap_8u", false, false,
     [](Frames& f, Image<uint8_t>& out, Image<uint8_t>&, PlanarImage<uint8_t>&) {
       // The 8-bit gradient map needs two scratch images of the map's size and answers 1 rather
       // than vpp::kOk.
       Image<uint8_t> s1(kMw, kMh), s2(kMw, kMh);
       EXPECT_EQ(gradientMap_8u(f.c, kX, kY, out, s1, s2), 1);
     },
     [](Frames& f, Image<uint8_t>& out, Image<uint8_t>&, PlanarImage<uint8_t>&) {
       for (int y = 0; y < kMh; ++y)
         for (int x = 0; x < kMw; ++x) {
           const int X = kX + x, Y = kY + y, p = lum(f.c, X, Y);
           // h averages the differences to the right and left neighbour, v those to the lower and
           // upper one; the output is mean2(v, h), reading one pixel beyond the map on every side.
           const int h = mean2(std::abs(p - lum(f.c, X + 1, Y)), std::abs(p - lum(f.c, X - 1, Y)));
           const int v = mean2(std::abs(p - lum(f.c, X, Y + 1)), std::abs(p - lum(f.c, X, Y - 1)));
           out.at(x, y) = uint8_t(mean2(v, h));
         }
     }},
};

// Named by its map (gtest would otherwise print the record's bytes).
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over kCases; each instance runs one map case.
class MotionMaps : public ::testing::TestWithParam<MapCase> {};

// Three seeds, each giving new frames and new starting maps.
TEST_P(MotionMaps, AgreeWithThePerSampleReference) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    Frames f(seed);
    Image<uint8_t> m1(kMw, kMh), m2(kMw, kMh), r1(kMw, kMh), r2(kMw, kMh);
    PlanarImage<uint8_t> c1(kMw, kMh), c2(kMw, kMh);
    std::mt19937 rng(seed + 100);
    randomize(m1, rng, 0, 255);
    randomize(m2, rng, 0, 40);  // motionCost3's incoming cost and threshold
    // r1 and r2 start as copies of m1 and m2, so input maps match between library and reference.
    std::copy(m1.data, m1.data + m1.step * kMh, r1.data);
    std::copy(m2.data, m2.data + m2.step * kMh, r2.data);
    // c1 and c2 start with whatever allocation left in them, so they are compared only when the
    // case writes them.
    GetParam().lib(f, m1, m2, c1);
    GetParam().ref(f, r1, r2, c2);
    // The first map is an output in every case, so it is always compared.
    EXPECT_TRUE(cand::sameSamples(m1, r1, kMw, kMh)) << "seed " << seed;
    if (GetParam().comparesSecond) {
      EXPECT_TRUE(cand::sameSamples(m2, r2, kMw, kMh)) << "seed " << seed;
    }
    if (GetParam().comparesCandidate) {
      EXPECT_TRUE(cand::sameSamples(c1, c2, kMw, kMh)) << "seed " << seed;
    }
  }
}

// Test names come from MapCase::name, e.g. the suffix motionCost3.
INSTANTIATE_TEST_SUITE_P(Planar, MotionMaps, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(MotionMaps, Examples) {
  // A full threshold removes the centre differences: cost = mean(cost, |B - A|).
  Frames f(7);
  Image<uint8_t> cost(kMw, kMh), thr(kMw, kMh);
  PlanarImage<uint8_t> work(kMw, kMh);
  fillWith(cost, 100);
  fillWith(thr, 255);
  // With zero offsets every frame is read at the same pixel; any centre difference of at most 255
  // minus 255 is at most 0, so the centre term is 0 and s = sat8(0 + 100) = 100.
  EXPECT_EQ(motionCost3_8u(f.c, f.a, f.b, kX, kY, 0, 0, 0, 0, cost, thr, work), vpp::kOk);
  for (int y = 0; y < kMh; ++y)
    for (int x = 0; x < kMw; ++x)
      ASSERT_EQ(cost.at(x, y), mean2(100, std::abs(lum(f.b, kX + x, kY + y) - lum(f.a, kX + x, kY + y))));
  // motionCost2's last row is the plain saturated sum.
  Image<uint8_t> scratch(kMw, kMh);
  // The reference for this map never reads the incoming cost, so the result of the previous call
  // is simply overwritten.
  EXPECT_EQ(motionCost2_8u(f.c, f.a, f.b, kX, kY, 0, 0, 0, 0, cost, scratch), vpp::kOk);
  for (int x = 0; x < kMw; ++x) {
    // kMh - 1 is the last row, which has no row below to average with.
    const int c = lum(f.c, kX + x, kY + kMh - 1);
    EXPECT_EQ(cost.at(x, kMh - 1),
              sat8(std::abs(lum(f.b, kX + x, kY + kMh - 1) - c) + std::abs(lum(f.a, kX + x, kY + kMh - 1) - c)));
  }
}

// A 9 x 9 zero image with one peak at (4,4); the 7 x 7 map starts at (1,1), so map (3,3) is the
// peak and its four neighbours are map (2,3), (4,3), (3,2) and (3,4).
TEST(GradientMap, FlatIsZeroAndALonePeakSpreadsAQuarter) {
  for (int bits : {8, 16}) {
    const int hi = bits == 8 ? 255 : 32767;
    // run is a generic lambda, so the sample argument only selects T.
    const auto run = [&](auto sample, int peak) {
      using T = decltype(sample);
      PlanarImage<T> src(9, 9);
      fillWith(src, 0);
      px(src, 0, 4, 4) = T(peak);
      Image<T> out(7, 7);
      // The 8-bit map takes two scratch images, the 16-bit one none.
      if constexpr (std::is_same_v<T, uint8_t>) {
        Image<T> s1(7, 7), s2(7, 7);
        EXPECT_EQ(gradientMap_8u(src, 1, 1, out, s1, s2), 1);
      } else {
        EXPECT_EQ(gradientMap_16s(src, 1, 1, out), 1);
      }
      std::vector<int> v;
      for (auto [x, y] : {std::pair{3, 3}, {2, 3}, {4, 3}, {3, 2}, {3, 4}, {0, 0}}) v.push_back(out.at(x, y));
      return v;
    };
    const auto v = bits == 8 ? run(uint8_t{}, hi) : run(int16_t{}, hi);
    // A neighbour sees the peak on one side only: h = mean2(hi, 0) and v = 0, so its value is
    // mean2(mean2(hi, 0), 0); for 255 that is mean2(128, 0) = 64, for 32767 it is mean2(16384, 0)
    // = 8192.
    const int quarter = mean2(mean2(hi, 0), 0);
    // Map (0,0) reads only zeros and stays 0.
    EXPECT_EQ(v, (std::vector<int>{hi, quarter, quarter, quarter, quarter, 0})) << bits;
  }
  // A 16-bit difference saturates before it is made absolute.
  PlanarImage<int16_t> src(3, 3);
  fillWith(src, 32767);
  // Every difference is 32767 - (-32768) = 65535, saturated to 32767; all four are equal, so every
  // mean2 also gives 32767.
  px(src, 0, 1, 1) = -32768;
  Image<int16_t> out(1, 1);
  EXPECT_EQ(gradientMap_16s(src, 1, 1, out), 1);
  EXPECT_EQ(out.at(0, 0), 32767);
}

// ---- the planar prefilter

// An 8-bit detail sample from the difference of frame and blur: halved with
// ties to even, offset by 127, saturated.
int detail8(int diff) {
  const int q = diff >> 1, rem = diff & 1;  // floor division by 2
  // Examples: 3 gives q = 1 with remainder, q odd, so 2 + 127 = 129; -1 gives q = -1 with
  // remainder, q odd, so 0 + 127 = 127.
  return sat8(q + (rem && (q & 1)) + 127);
}

template <class T>
void blurred(const PlanarImage<T>& f, float sigma, PlanarImage<T>& g) {
  EXPECT_EQ(copyPlanar<T>(&f, &g), vpp::kOk);
  const float s[3] = {sigma, sigma, sigma};
  Image<T> tmp(f.width, f.height);
  if constexpr (std::is_same_v<T, uint8_t>)
    EXPECT_EQ(gauss9_8uP3_tmp(g, s, s, tmp), 1);
  else
    EXPECT_EQ(gauss9_16sP3_tmp(g, s, s, tmp), 1);
}

TEST(PrefilterPlanar, EveryFrameBecomesItsDetailAndWorkTheCentreBase) {
  std::mt19937 rng(5);
  // 0.4f lies just above 0.4 (compared in double), so it still blurs.
  for (float sigma : {2.0f, 0.4f}) {
    for (int n : {0, 1, 2}) {
      // 2n + 1 frames with the centre at index n; n = 0 is a single frame.
      std::vector<PlanarImage<uint8_t>> f8(2 * n + 1), g8(2 * n + 1);
      std::vector<PlanarImage<int16_t>> f16(2 * n + 1), g16(2 * n + 1);
      for (int i = 0; i <= 2 * n; ++i) {
        f8[i].allocate(23, 19);
        f16[i].allocate(23, 19);
        randomize(f8[i], rng, 0, 255);
        randomize(f16[i], rng, 0, 32767);
        blurred(f8[i], sigma, g8[i]);
        blurred(f16[i], sigma, g16[i]);
      }
      std::vector<PlanarImage<uint8_t>> ref8(2 * n + 1);
      std::vector<PlanarImage<int16_t>> ref16(2 * n + 1);
      for (int i = 0; i <= 2 * n; ++i) {
        EXPECT_EQ(copyPlanar<uint8_t>(&f8[i], &ref8[i]), vpp::kOk);
        EXPECT_EQ(copyPlanar<int16_t>(&f16[i], &ref16[i]), vpp::kOk);
        for (int p = 0; p < 3; ++p)
          for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 23; ++x) {
              // The 8-bit detail is halved and offset, the 16-bit detail is the plain saturated
              // difference.
              px(ref8[i], p, x, y) = uint8_t(detail8(px(f8[i], p, x, y) - px(g8[i], p, x, y)));
              px(ref16[i], p, x, y) = int16_t(sat16(px(f16[i], p, x, y) - px(g16[i], p, x, y)));
            }
      }
      PlanarImage<uint8_t> work8(23, 19);
      PlanarImage<int16_t> work16(23, 19);
      // Each frame is replaced in place by its detail, and work receives the blurred centre frame.
      EXPECT_EQ(prefilterPlanar_8uP3(f8.data(), n, work8, sigma), 1);
      EXPECT_EQ(prefilterPlanar_16sP3(f16.data(), n, work16, sigma), 1);
      for (int i = 0; i <= 2 * n; ++i) {
        EXPECT_TRUE(cand::sameSamples(f8[i], ref8[i], 23, 19)) << sigma << " " << n << " " << i;
        EXPECT_TRUE(cand::sameSamples(f16[i], ref16[i], 23, 19)) << sigma << " " << n << " " << i;
      }
      // work must equal the blur of frame n, the centre.
      EXPECT_TRUE(cand::sameSamples(work8, g8[n], 23, 19)) << sigma << " " << n;
      EXPECT_TRUE(cand::sameSamples(work16, g16[n], 23, 19)) << sigma << " " << n;
    }
  }
}

// A sigma at or below 0.4 blurs nothing: every frame is its own blur, so its
// detail is the zero detail throughout (127 for 8 bits, 0 for 16), work ends
// holding the centre frame as it was, and the call still answers 1.
template <class T>
void expectZeroDetail(float sigma, int zero, int lo, int hi) {
  // Three frames, the centre at index 1.
  constexpr int n = 1;
  std::mt19937 rng(11);
  std::vector<PlanarImage<T>> f(2 * n + 1), orig(2 * n + 1);
  for (int i = 0; i <= 2 * n; ++i) {
    f[i].allocate(23, 19);
    randomize(f[i], rng, lo, hi);
    EXPECT_EQ(copyPlanar<T>(&f[i], &orig[i]), vpp::kOk);
  }
  PlanarImage<T> work(23, 19);
  // The template form, instantiated for both sample types.
  EXPECT_EQ(prefilterPlanar<T>(f.data(), n, work, sigma), 1) << sigma;
  for (int i = 0; i <= 2 * n; ++i)
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 23; ++x)
          ASSERT_EQ(px(f[i], p, x, y), zero) << sigma << " frame " << i << " plane " << p << " at " << x << "," << y;
  // work holds the centre frame unchanged, since blurring did nothing.
  EXPECT_TRUE(cand::sameSamples(work, orig[n], 23, 19)) << sigma;
}

TEST(PrefilterPlanar, ASigmaThatBlursNothingLeavesZeroDetail) {
  // std::nextafter(0.4f, 0.0f) is the largest float below 0.4f, the nearest value that must not
  // blur.
  for (float sigma : {std::nextafter(0.4f, 0.0f), 0.3f, 0.0f}) {
    expectZeroDetail<uint8_t>(sigma, 127, 0, 255);
    expectZeroDetail<int16_t>(sigma, 0, -32768, 32767);
  }
}

TEST(PrefilterPlanar, FlatFramesBecome127AndTheExamplesRoundAsStated) {
  PlanarImage<uint8_t> f(31, 27), work(31, 27);
  fillWith(f, 77);
  // n = 0: a single flat frame blurs to itself, so its detail is 0 and the 8-bit sample becomes
  // 127.
  EXPECT_EQ(prefilterPlanar_8uP3(&f, 0, work, 5.0f), 1);
  // Only the centre pixel is checked, far from the edges of the 31 x 27 frame.
  for (int p = 0; p < 3; ++p) EXPECT_EQ(px(f, p, 15, 13), 127);
  EXPECT_EQ(px(work, 0, 15, 13), 77);
  // The reference's rounding, which the random frames are compared with.
  struct Ex { int diff, d; } cases[] = {{255, 255}, {-255, 0}, {1, 127}, {3, 129}, {2, 128}, {-1, 127}};
  for (auto c : cases) EXPECT_EQ(detail8(c.diff), c.d) << c.diff;
}

}  // namespace
