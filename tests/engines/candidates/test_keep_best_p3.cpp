// Planar k-best insertion and the range clamps, against per-pixel references.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/candidates/keep_best_p3.h"
#include "engines/candidates/range_clamps.h"

namespace {

using cand::fillWith;
using cand::px;
using cand::randomize;

// Feeds kCands cost maps through keepBestP3 and, per pixel, keeps a reference list of (cost,
// candidate) sorted by cost and cut to k entries. Slots the list never reaches must still hold the
// fill cost and zero values.
template <class T>
void insertionMatchesSortedLists(int k) {
  constexpr int W = 13, H = 7, kCands = 9;
  // The fill is the type's largest value, so every real cost (0 to 6 here) sorts ahead of an empty
  // slot.
  const int fill = std::is_same_v<T, uint8_t> ? 255 : 32767;
  std::mt19937 rng(11 + k);
  // At least one element, so data() points at storage even when k is 0; only the first k slots are
  // allocated and filled.
  std::vector<Image<T>> costs(std::max(k, 1));
  std::vector<PlanarImage<T>> values(std::max(k, 1));
  for (int s = 0; s < k; ++s) {
    costs[s].allocate(W, H);
    values[s].allocate(W, H);
    fillWith(costs[s], fill);
    fillWith(values[s], 0);
  }
  // Per pixel the list of (cost, candidate index), kept by the reference.
  std::vector<std::vector<std::pair<int, int>>> ref(W * H);
  Image<T> cost(W, H);
  PlanarImage<T> value(W, H);
  Image<uint8_t> mask(W, H);
  for (int c = 0; c < kCands; ++c) {
    // Costs 0 to 6 over nine candidates force many equal costs per pixel.
    randomize(cost, rng, 0, 6);  // many ties
    // Plane p of candidate c holds c * 3 + p, so a stored value names both its candidate and its
    // plane, as checked below.
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px(value, p, x, y) = T(c * 3 + p);
    keepBestP3<T>(cost, costs.data(), value, values.data(), k, mask);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        auto& l = ref[y * W + x];
        // After the last equal cost: ties keep the earlier candidate ahead.
        auto at = std::upper_bound(l.begin(), l.end(), std::pair{int(cost.at(x, y)), 1 << 20},
                                   [](auto a, auto b) { return a.first < b.first; });
        // Example with k = 3: list costs {2, 4, 4} and a new cost 4 goes after both 4s, at index
        // 3, and is then dropped, so earlier candidates win ties.
        l.insert(at, {cost.at(x, y), c});
        // Dropping the last entry removes the most expensive, keeping the list at k.
        if (int(l.size()) > std::max(k, 0)) l.pop_back();
      }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const auto& l = ref[y * W + x];
      for (int s = 0; s < k; ++s) {
        // With k = 12 and nine candidates, slots 9 to 11 are never held and must keep the fill
        // cost and zero values.
        const bool held = s < int(l.size());
        ASSERT_EQ(costs[s].at(x, y), held ? l[s].first : fill) << k << " " << s;
        for (int p = 0; p < 3; ++p) ASSERT_EQ(px(values[s], p, x, y), held ? l[s].second * 3 + p : 0);
      }
    }
}

TEST(KeepBestP3, KeepsTheCheapestInOrderWithEarlierAheadOnTies) {
  for (int k : {0, 1, 3, 12}) {
    insertionMatchesSortedLists<uint8_t>(k);
    insertionMatchesSortedLists<int16_t>(k);
  }
}

// ---- range clamps

struct Pix {
  // One pixel's three plane samples, widened to int.
  int v[3];
};
Pix pixel(const PlanarImage<uint8_t>& f, int x, int y) {
  return {{px(f, 0, x, y), px(f, 1, x, y), px(f, 2, x, y)}};
}
void put(PlanarImage<uint8_t>& f, int x, int y, Pix p) {
  for (int k = 0; k < 3; ++k) px(f, k, x, y) = uint8_t(p.v[k]);
}

// Each dst pixel is tested against the luma of src at (X + x, Y + y) and the row below, widened by
// t and clipped to 0..255. Example: lumas 100 and 120 with t = 7 give the range 93..127, so a dst
// luma of 130 takes all three planes of fb.
TEST(RangeClamps, RevertOutsideLineRangeMatchesTheReference) {
  constexpr int W = 17, H = 9, X = 2, Y = 3, Fw = 24, Fh = 14;
  for (int t : {0, 7, 255}) {
    std::mt19937 rng(t + 3);
    PlanarImage<uint8_t> src(Fw, Fh), fb(Fw, Fh), dst(W, H), ref(W, H);
    Image<uint8_t> lo(W, H), hi(W, H), mask(W, H);
    randomize(src, rng, 0, 255);
    randomize(fb, rng, 0, 255);
    randomize(dst, rng, 0, 255);
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) px(ref, p, x, y) = px(dst, p, x, y);
    int replaced = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const int u = px(src, 0, X + x, Y + y), v = px(src, 0, X + x, Y + y + 1);
        const int h = std::min(std::max(u, v) + t, 255), l = std::max(std::min(u, v) - t, 0);
        // Counts against the original luma; at t = 255 the range is 0..255, so nothing may be
        // replaced.
        replaced += px(ref, 0, x, y) > h || px(ref, 0, x, y) < l;
        if (px(ref, 0, x, y) > h) put(ref, x, y, pixel(fb, X + x, Y + y));
        // A pixel the first test replaced is tested again on its new luma.
        if (px(ref, 0, x, y) < l) put(ref, x, y, pixel(fb, X + x, Y + y));
      }
    EXPECT_EQ(revertOutsideLineRange_8uP3(uint8_t(t), src, fb, X, Y, dst, lo, hi, mask), vpp::kOk);
    EXPECT_TRUE(cand::sameSamples(dst, ref, W, H)) << t;
    if (t == 255) {
      EXPECT_EQ(replaced, 0);
    }
    if (t == 0) {
      EXPECT_GT(replaced, 0);
    }
  }
}

// Each dst pixel in the window pairs src at its own position with the next pixel right, or below
// when vertical. A luma below the darker one takes that whole pixel, a luma above the brighter one
// takes that one.
TEST(RangeClamps, PairClampsTakeTheNearerSourcePixelAndKeepBounds) {
  constexpr int W = 11, H = 6, X = 1, Y = 2, Fw = 14, Fh = 10;
  for (int vertical : {0, 1}) {
    std::mt19937 rng(40 + vertical);
    PlanarImage<uint8_t> src(Fw, Fh), dst(Fw, Fh), ref(Fw, Fh);
    randomize(src, rng, 0, 255);
    randomize(dst, rng, 0, 255);
    // Some dst lumas exactly on a bound: they stay.
    px(dst, 0, X, Y) = px(src, 0, X, Y);
    px(dst, 0, X + 1, Y) = px(src, 0, X + 1 + (vertical ? 0 : 1), Y + vertical);
    // Pairs of equal luma and unequal chroma: the first pixel is the darker,
    // the second the brighter, whichever side dst leaves on.
    for (auto [j, luma, d] : {std::tuple{4, 200, 10}, std::tuple{7, 50, 250}}) {
      // With equal lumas there is no swap, so lo is the first pixel (chroma 20) and hi the second
      // (chroma 220). A luma of 10 falls below 200 and takes the first, 250 rises above 50 and
      // takes the second.
      px(src, 0, X + j, Y + 3) = px(src, 0, X + j + 1 - vertical, Y + 3 + vertical) = uint8_t(luma);
      px(src, 1, X + j, Y + 3) = 20, px(src, 1, X + j + 1 - vertical, Y + 3 + vertical) = 220;
      px(dst, 0, X + j, Y + 3) = uint8_t(d);
    }
    for (int p = 0; p < 3; ++p)
      for (int y = 0; y < Fh; ++y)
        for (int x = 0; x < Fw; ++x) px(ref, p, x, y) = px(dst, p, x, y);
    for (int r = 0; r < H; ++r)
      for (int j = 0; j < W; ++j) {
        const int x1 = X + j, y1 = Y + r, x2 = x1 + (vertical ? 0 : 1), y2 = y1 + vertical;
        Pix lo = pixel(src, x1, y1), hi = pixel(src, x2, y2);
        if (lo.v[0] > hi.v[0]) std::swap(lo, hi);
        const int d = px(ref, 0, x1, y1);
        if (d < lo.v[0])
          put(ref, x1, y1, lo);
        else if (d > hi.v[0])
          put(ref, x1, y1, hi);
      }
    if (vertical)
      clampToPairV_8uP3(src, dst, X, Y, W, H);
    else
      clampToPairH_8uP3(src, dst, X, Y, W, H);
    // The whole frame is compared, so pixels outside the window must be left unchanged.
    EXPECT_TRUE(cand::sameSamples(dst, ref, Fw, Fh)) << vertical;
  }
}

}  // namespace
