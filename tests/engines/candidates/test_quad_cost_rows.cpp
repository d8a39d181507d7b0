// The one-pass rows of the planar pair map against the whole-image maps
// they replace: ranking cost, weighting cost (the map's first scratch) and
// the three-plane candidate, sample for sample, over map sizes around the
// row block, every switch of the chroma and luma weights, and noise that
// saturates the sums and weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "candidate_test_support.h"
#include "engines/candidates/cost_maps.h"
#include "engines/candidates/quad_cost_rows.h"

namespace {

using cand::px;

// The first sample of [0, w) x [0, h) of any plane where a and b differ.
template <class R>
std::string firstDifference(const R& a, const R& b, int w, int h) {
  for (int p = 0; p < cand::planesOf<R>(); ++p)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px(a, p, x, y) != px(b, p, x, y))
          return "plane " + std::to_string(p) + " (" + std::to_string(x) + ", " + std::to_string(y) +
                 "): " + std::to_string(int(px(a, p, x, y))) + " vs " + std::to_string(int(px(b, p, x, y)));
  return "";
}

TEST(QuadCostRows, EqualTheWholeImagePlanarPairMaps) {
  const int sizes[][2] = {{1, 1}, {2, 3}, {4, 4}, {5, 5}, {15, 7}, {16, 9}, {17, 6}, {33, 17}, {110, 12}};
  const int chromaWeights[] = {0, 8, 9, 64, 100, 255};
  const int lumaWeights[] = {64, 0, 65, 80, 128, 255};
  std::mt19937 rng(21);
  CostRowsScratch<uint8_t> scratch;  // reused across map sizes, as the kernel does
  for (const auto& sz : sizes)
    for (const int wC : chromaWeights)
      for (const int wL : lumaWeights)
        for (int dist = 0; dist < 2; ++dist) {
          SCOPED_TRACE(std::to_string(sz[0]) + "x" + std::to_string(sz[1]) + " chroma " + std::to_string(wC) +
                       " luma " + std::to_string(wL) + (dist ? " two-level" : " noise"));
          const int fw = sz[0] + 8, fh = sz[1] + 8;
          PlanarImage<uint8_t> ref(fw, fh), a(fw, fh), b(fw, fh);
          if (dist == 0) {
            cand::randomize(ref, rng, 0, 255);
            cand::randomize(a, rng, 0, 255);
            cand::randomize(b, rng, 0, 255);
          } else {
            // Two levels: sums and weights saturate.
            for (PlanarImage<uint8_t>* f : {&ref, &a, &b}) {
              cand::randomize(*f, rng, 0, 1);
              for (int p = 0; p < 3; ++p)
                for (int y = 0; y < fh; ++y)
                  for (int x = 0; x < fw; ++x) px(*f, p, x, y) = px(*f, p, x, y) ? 255 : 0;
            }
          }
          const int w = sz[0], h = sz[1];
          Image<uint8_t> c1(w, h), s1(w, h), s2(w, h), c2(w, h), m2(w, h);
          PlanarImage<uint8_t> v1(w, h), v2(w, h);
          // Temporal (two frames) and spatial (one frame) windows.
          EXPECT_EQ(quadCostTemporal_8u(ref, a, b, uint8_t(wC), uint8_t(wL), 4, 4, 1, 7, 6, 2, c1, v1, s1, s2),
                    vpp::kOk);
          quadCandidateRows_8u(ref, a, b, uint8_t(wC), uint8_t(wL), 4, 4, 1, 7, 6, 2, c2, v2, m2, scratch);
          ASSERT_EQ(firstDifference(c1, c2, w, h), "") << "ranking cost, temporal";
          ASSERT_EQ(firstDifference(s1, m2, w, h), "") << "weighting cost, temporal";
          ASSERT_EQ(firstDifference(v1, v2, w, h), "") << "candidate, temporal";
          EXPECT_EQ(quadCostSpatial_8u(ref, a, uint8_t(wC), uint8_t(wL), 4, 4, 7, 1, 1, 7, c1, v1, s1, s2), vpp::kOk);
          quadCandidateRows_8u(ref, a, a, uint8_t(wC), uint8_t(wL), 4, 4, 7, 1, 1, 7, c2, v2, m2, scratch);
          ASSERT_EQ(firstDifference(c1, c2, w, h), "") << "ranking cost, spatial";
          ASSERT_EQ(firstDifference(s1, m2, w, h), "") << "weighting cost, spatial";
          ASSERT_EQ(firstDifference(v1, v2, w, h), "") << "candidate, spatial";
        }
}

}  // namespace
