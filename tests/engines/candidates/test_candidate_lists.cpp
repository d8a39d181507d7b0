/*
 * Checks the candidate store's per-pixel slot lists for four kinds (8-bit and 16-bit samples, with
 * one or three value planes). It covers construction and slot-count limits, sorted insertion
 * through keepBest and keepBestClipped, value clamping through clampValues, and stores fed on
 * several threads. PixelLists models each pixel's list as a plain array of entries.
 * literalKeepBest and literalClamp replay the same operations as whole-image vpp compare and
 * masked-copy steps, so the store can be matched bit for bit even where overlapping ranges leave
 * the lists unsorted. Inputs come from the candidate_test_support helpers, and expectSameStores
 * compares two stores slot by slot.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "candidate_test_support.h"
#include "image/core/parallel.h"
#include "vpp/compare.h"
#include "vpp/copy.h"

namespace {

using namespace cand;

template <class K>
class CandidateStoreTest : public ::testing::Test {};
using Kinds = ::testing::Types<Kind8u, Kind16s, Kind8uP3, Kind16sP3>;
TYPED_TEST_SUITE(CandidateStoreTest, Kinds);

// ---- references

// The per-pixel meaning of an insertion: the first slot of the range whose
// cost is greater than the candidate's takes the candidate, the slots after it
// move down one place and the last one falls off.
template <class K>
struct PixelLists {
  // Fields are int so both sample types fit; value has room for three planes, of which only the
  // first kPlanes are used.
  struct Entry {
    int cost, weightCost;
    std::array<int, 3> value;
  };
  int w, h, count;
  std::vector<Entry> e;  // [pixel][slot]
  // Costs and weight costs start at kFill and values at 0, which is what the construction test
  // requires of a new store.
  PixelLists(int w_, int h_, int n) : w(w_), h(h_), count(n), e(size_t(w_) * h_ * n, Entry{K::kFill, K::kFill, {0, 0, 0}}) {}
  // Entries are laid out pixel-major: all slots of one pixel sit next to each other.
  Entry& at(int x, int y, int i) { return e[(size_t(y) * w + x) * count + i]; }

  // k skips every slot whose cost is at or below the candidate's, so an equal cost lands after
  // existing ties. For example, slots 0..2 holding costs 2, 5, 8 and a candidate cost of 4 give
  // k=1: slot 2 takes 5, slot 1 takes 4, and 8 falls off. If no slot in range exceeds the
  // candidate, the pixel is left alone. Callers pass only i0 <= i1.
  void insert(const Candidate<K>& c, int i0, int i1, bool keepWeightCost) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int cc = c.cost.at(x, y);
        int k = i0;
        while (k <= i1 && at(x, y, k).cost <= cc) ++k;
        if (k > i1) continue;
        for (int s = i1; s > k; --s) at(x, y, s) = at(x, y, s - 1);
        Entry& n = at(x, y, k);
        n.cost = cc;
        // When weight costs are not kept, kFill is stored, but expectMatches does not compare
        // weight costs then.
        n.weightCost = keepWeightCost ? int(c.weightCost.at(x, y)) : int(K::kFill);
        for (int p = 0; p < K::kPlanes; ++p) n.value[p] = px(c.value, p, x, y);
      }
  }

  // A failed ASSERT returns only from this void function, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test.
  void expectMatches(const typename K::Store& s) {
    for (int i = 0; i < count; ++i)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const Entry& n = at(x, y, i);
          ASSERT_EQ(s.cost[i].at(x, y), n.cost) << "slot " << i << " at " << x << "," << y;
          if (s.keepWeightCost) {
            ASSERT_EQ(s.weightCost[i].at(x, y), n.weightCost) << "slot " << i;
          }
          for (int p = 0; p < K::kPlanes; ++p) ASSERT_EQ(px(s.value[i], p, x, y), n.value[p]) << "slot " << i;
        }
  }
};

// The image keepBest compares into: `work` in 8-bit stores, `mask` in 16-bit ones.
template <class K>
const Image<uint8_t>& keepBestMaskOf(const typename K::Store& s) {
  // if constexpr keeps the work branch from being instantiated for 16-bit stores, whose work image
  // holds int16_t and could not bind to the returned uint8_t reference.
  if constexpr (std::is_same_v<typename K::Sample, uint8_t>)
    return s.work;
  else
    return s.mask;
}

// The insertion as written: whole-image comparisons into the mask and copies
// under it, slot by slot from i1 down to i0.
template <class K>
void literalKeepBest(typename K::Store& s, const Candidate<K>& c, int i0, int i1) {
  using T = typename K::Sample;
  // The helper hands back a const reference, but here the store is mutable and its mask is
  // written.
  Image<uint8_t>& m = const_cast<Image<uint8_t>&>(keepBestMaskOf<K>(s));
  const vpp::Roi roi{s.width, s.height};
  // Every plane is copied under one mask, which comes from the cost comparison, so all planes of a
  // value move together.
  auto copyUnder = [&](const auto& src, auto& dst) {
    for (int p = 0; p < K::kPlanes; ++p)
      vpp::copyMasked<T, 1>(&px(src, p, 0, 0), src.step, &px(dst, p, 0, 0), dst.step, roi, m.data, m.step);
  };
  // With costs 2, 5, 8 and a candidate of 4: at i=2, 4<8 puts 4 in slot 2; at i=1, slot 2 takes 5
  // and slot 1 takes 4; at i=0 nothing moves. The result, 2, 4, 5, is the sorted insertion.
  for (int i = i1; i >= i0; --i) {
    // Each pass overwrites the mask, so it ends holding the comparison against slot i0.
    vpp::compare<T>(c.cost.data, c.cost.step, s.cost[i].data, s.cost[i].step, m.data, m.step, roi, vpp::Cmp::Less);
    // Slot i1 has no successor inside the range, so its old content is simply overwritten.
    if (i != i1) {
      copyUnder(s.cost[i], s.cost[i + 1]);
      if (s.keepWeightCost) copyUnder(s.weightCost[i], s.weightCost[i + 1]);
      copyUnder(s.value[i], s.value[i + 1]);
    }
    copyUnder(c.cost, s.cost[i]);
    if (s.keepWeightCost) copyUnder(c.weightCost, s.weightCost[i]);
    copyUnder(c.value, s.value[i]);
  }
}

template <class K>
void literalClamp(typename K::Store& s, const typename K::Value& lo, const typename K::Value& hi, int i0, int i1) {
  using T = typename K::Sample;
  const vpp::Roi roi{s.width, s.height};
  // Both ends are clipped to valid slots. A reversed range then runs the loop zero times and
  // leaves the mask as it was.
  i0 = std::min(std::max(i0, 0), s.count - 1);
  i1 = std::min(std::max(i1, 0), s.count - 1);
  for (int i = i0; i <= i1; ++i) {
    auto& v = s.value[i];
    // Only plane 0 is compared, so that plane alone decides and every plane then takes the bound's
    // samples.
    vpp::compare<T>(&px(v, 0, 0, 0), v.step, &px(hi, 0, 0, 0), hi.step, s.mask.data, s.mask.step, roi,
                    vpp::Cmp::Greater);
    for (int p = 0; p < K::kPlanes; ++p)
      vpp::copyMasked<T, 1>(&px(hi, p, 0, 0), hi.step, &px(v, p, 0, 0), v.step, roi, s.mask.data, s.mask.step);
    // The lower bound goes second, so where lower exceeds upper a value ends at lower: with lo 90
    // and hi 30, a value of 50 becomes 30 and then 90.
    vpp::compare<T>(&px(v, 0, 0, 0), v.step, &px(lo, 0, 0, 0), lo.step, s.mask.data, s.mask.step, roi,
                    vpp::Cmp::Less);
    for (int p = 0; p < K::kPlanes; ++p)
      vpp::copyMasked<T, 1>(&px(lo, p, 0, 0), lo.step, &px(v, p, 0, 0), v.step, roi, s.mask.data, s.mask.step);
  }
}

template <class K>
void expectSameStores(const typename K::Store& a, const typename K::Store& b) {
  // Weight costs are compared only when the first store keeps them.
  const int w = a.width, h = a.height;
  for (int i = 0; i < a.count; ++i) {
    ASSERT_TRUE(sameSamples(a.cost[i], b.cost[i], w, h)) << "cost " << i;
    if (a.keepWeightCost) {
      ASSERT_TRUE(sameSamples(a.weightCost[i], b.weightCost[i], w, h)) << "weight cost " << i;
    }
    ASSERT_TRUE(sameSamples(a.value[i], b.value[i], w, h)) << "value " << i;
  }
}

// ---- construction

TYPED_TEST(CandidateStoreTest, ConstructionAllocatesCountSlotsFilledWithTheFillValue) {
  using K = TypeParam;
  using T = typename K::Sample;
  // This store has count 3 and keeps weight costs; the final false leaves it without a confidence
  // image.
  typename K::Store s(13, 7, 26, 26, 3, true, false);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.tableSize, 256);
  EXPECT_EQ(s.borderX, 26);
  EXPECT_EQ(int(K::kFill), (std::is_same_v<T, uint8_t> ? 255 : 32767));
  // Twelve slot arrays exist whatever the count, and only the first count of them are allocated.
  for (int i = 0; i < 12; ++i) {
    const bool used = i < 3;
    EXPECT_EQ(s.cost[i].data != nullptr, used) << i;
    EXPECT_EQ(s.weightCost[i].data != nullptr, used) << i;
    EXPECT_EQ(!s.value[i].empty(), used) << i;
  }
  for (int i = 0; i < 3; ++i)
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        ASSERT_EQ(s.cost[i].at(x, y), K::kFill);
        ASSERT_EQ(s.weightCost[i].at(x, y), K::kFill);
        for (int p = 0; p < K::kPlanes; ++p) ASSERT_EQ(px(s.value[i], p, x, y), 0) << "values start defined";
      }
  EXPECT_TRUE(s.confidence.empty());
  EXPECT_EQ(s.work.width, 13);
  EXPECT_EQ(s.mask.height, 7);
  EXPECT_EQ(s.accum.width, 13);
  static_assert(std::is_same_v<decltype(s.work), Image<T>>);
  static_assert(std::is_same_v<decltype(s.mask), Image<uint8_t>>);
  static_assert(std::is_same_v<typename K::Store::Accum, std::conditional_t<K::kPlanes == 3, PlanarImage<float>, Image<float>>>);

  // Not keeping weight costs leaves every weight-cost slot unallocated; the final true allocates a
  // zero-filled confidence image.
  typename K::Store noKeys(5, 5, 0, 0, 2, false, true);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(noKeys.weightCost[i].data == nullptr);
  ASSERT_FALSE(noKeys.confidence.empty());
  EXPECT_EQ(noKeys.confidence.at(4, 4), 0);
}

TYPED_TEST(CandidateStoreTest, ZeroAreaGivesEmptyImagesAndEveryOperationIsHarmless) {
  using K = TypeParam;
  // The store is built once with zero width and once with zero height.
  for (auto wh : {std::array<int, 2>{0, 9}, std::array<int, 2>{9, 0}}) {
    typename K::Store s(wh[0], wh[1], 3, 3, 12, true, true);
    EXPECT_TRUE(s.cost[0].data == nullptr);
    EXPECT_TRUE(s.value[11].empty());
    Candidate<K> c(1, 1);
    // The calls pass 1x1 inputs and slot ranges up to 11, and the test requires only that they
    // return.
    s.keepBest(c.cost, c.value, c.weightCost, 0, 11);
    s.clampValues(c.value, c.value, 0, 11);
    typename K::Value est(1, 1);
    s.fuseCandidates(1.0f, 1.0f, est, nullptr, 0, 11);
  }
}

TYPED_TEST(CandidateStoreTest, CountIsHeldToTheSlotArrays) {
  using K = TypeParam;
  // A count of 0 is raised to 1 and a count of 40 is lowered to 12.
  typename K::Store low(4, 4, 0, 0, 0, true, false), high(4, 4, 0, 0, 40, true, false);
  EXPECT_EQ(low.count, 1);
  EXPECT_EQ(high.count, 12);
  EXPECT_FALSE(high.cost[11].data == nullptr);
}

// The store is built inside the macro's block, so the exception must come from its constructor.
TYPED_TEST(CandidateStoreTest, FailedAllocationThrowsMemoryException) {
  using K = TypeParam;
  // Rows of 2^31 bytes cannot be addressed with 32-bit steps.
  EXPECT_THROW({ typename K::Store s(1 << 29, 2, 0, 0, 4, true, true); }, MemoryException);
}

// ---- insertion

TYPED_TEST(CandidateStoreTest, InsertionIsASortedInsertionPerPixel) {
  using K = TypeParam;
  std::mt19937 rng(5);
  const int w = 37, h = 11, n = 7;
  for (bool keepWeightCost : {true, false}) {
    typename K::Store s(w, h, 0, 0, n, keepWeightCost, false);
    PixelLists<K> model(w, h, n);
    Candidate<K> c(w + 3, h + 1);  // candidates may be larger than the store
    // Three lists side by side: 0..2, 3..5 and the single slot 6.
    const int ranges[][2] = {{0, 2}, {3, 5}, {6, 6}, {0, 2}, {3, 5}, {5, 3}};
    // The reversed range {5,3} goes to the store but not to the model, so matching the model shows
    // that a reversed range changes nothing.
    for (int round = 0; round < 6; ++round)
      for (const auto& r : ranges) {
        randomCandidate(c, rng);
        s.keepBest(c.cost, c.value, c.weightCost, r[0], r[1]);
        if (r[0] <= r[1]) model.insert(c, r[0], r[1], keepWeightCost);
      }
    ASSERT_NO_FATAL_FAILURE(model.expectMatches(s));
    // Slots 0..2 are checked for ascending costs at row 5 because that range receives only sorted
    // insertions.
    for (int i = 0; i + 1 < 3; ++i)
      for (int x = 0; x < w; ++x) ASSERT_LE(s.cost[i].at(x, 5), s.cost[i + 1].at(x, 5)) << "ascending";
  }
}

// Bit for bit the whole-image sequence, also on ranges that overlap earlier
// lists (where the lists are no longer sorted and only the steps define the
// result).
TYPED_TEST(CandidateStoreTest, InsertionMatchesTheWholeImageSteps) {
  using K = TypeParam;
  std::mt19937 rng(7);
  const int w = 37, h = 11, n = 7;
  for (bool keepWeightCost : {true, false}) {
    typename K::Store fast(w, h, 0, 0, n, keepWeightCost, false), literal(w, h, 0, 0, n, keepWeightCost, false);
    Candidate<K> c(w, h);
    // The ranges overlap, as with {0,6} over {1,4}, and include the reversed {6,2}.
    const int ranges[][2] = {{0, 2}, {3, 6}, {0, 2}, {3, 6}, {0, 6}, {5, 5}, {3, 6}, {0, 2}, {1, 4}, {6, 2}};
    for (int round = 0; round < 4; ++round)
      for (const auto& r : ranges) {
        randomCandidate(c, rng);
        fast.keepBest(c.cost, c.value, c.weightCost, r[0], r[1]);
        literalKeepBest<K>(literal, c, r[0], r[1]);
        // Stores are compared after every call, so the first step that diverges is the one
        // reported.
        ASSERT_NO_FATAL_FAILURE(expectSameStores<K>(fast, literal));
      }
    // The mask ends holding the last comparison, as the whole-image steps leave it.
    EXPECT_TRUE(sameSamples(keepBestMaskOf<K>(fast), keepBestMaskOf<K>(literal), w, h));
  }
}

TYPED_TEST(CandidateStoreTest, FillCostNeverEntersAndTiesKeepTheirOrder) {
  using K = TypeParam;
  typename K::Store s(4, 3, 0, 0, 3, true, false);
  Candidate<K> c(4, 3);
  // A candidate at the fill cost enters nowhere.
  fillWith(c.cost, K::kFill);
  fillWith(c.value, 99);
  fillWith(c.weightCost, 5);
  s.keepBest(c.cost, c.value, c.weightCost, 0, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(px(s.value[i], 0, 1, 1), 0);
  // Three candidates of equal cost end up in the order they came.
  for (int v : {10, 20, 30}) {
    fillWith(c.cost, 4);
    fillWith(c.value, v);
    fillWith(c.weightCost, v + 1);
    s.keepBest(c.cost, c.value, c.weightCost, 0, 2);
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s.cost[i].at(2, 1), 4);
    // The last plane is read, so the three-plane kinds check a plane other than the first.
    EXPECT_EQ(px(s.value[i], K::kPlanes - 1, 2, 1), 10 * (i + 1));
    EXPECT_EQ(s.weightCost[i].at(2, 1), 10 * (i + 1) + 1);
  }
  // A fourth of the same cost finds no greater cost: the lists stay as they are.
  fillWith(c.value, 40);
  // The cost is still 4 from the loop.
  s.keepBest(c.cost, c.value, c.weightCost, 0, 2);
  EXPECT_EQ(px(s.value[2], 0, 0, 0), 30);
  // A lower cost goes first and pushes the last one off.
  fillWith(c.cost, 3);
  fillWith(c.value, 5);
  s.keepBest(c.cost, c.value, c.weightCost, 0, 2);
  EXPECT_EQ(px(s.value[0], 0, 0, 0), 5);
  EXPECT_EQ(px(s.value[1], 0, 0, 0), 10);
  EXPECT_EQ(px(s.value[2], 0, 0, 0), 20);
}

TYPED_TEST(CandidateStoreTest, RangesLimitWhatMoves) {
  using K = TypeParam;
  std::mt19937 rng(3);
  typename K::Store s(9, 5, 0, 0, 6, true, false);
  Candidate<K> c(9, 5);
  for (int k = 0; k < 5; ++k) {
    randomCandidate(c, rng);
    // Five full-range insertions fill all six slots at most pixels before the snapshots.
    s.keepBest(c.cost, c.value, c.weightCost, 0, 5);
  }
  // The snapshot copies into new images so that later insertions cannot change it.
  auto snapshot = [&](int i) {
    typename K::Value v(9, 5);
    Image<typename K::Sample> cost(9, 5);
    for (int p = 0; p < K::kPlanes; ++p)
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) px(v, p, x, y) = px(s.value[i], p, x, y);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 9; ++x) cost.at(x, y) = s.cost[i].at(x, y);
    return std::make_pair(std::move(cost), std::move(v));
  };
  auto s4 = snapshot(4), s5 = snapshot(5), s0 = snapshot(0);
  // Slots 0..3 only: 4 and 5 stay as they were everywhere.
  for (int k = 0; k < 3; ++k) {
    randomCandidate(c, rng);
    s.keepBest(c.cost, c.value, c.weightCost, 0, 3);
  }
  EXPECT_TRUE(sameSamples(s4.first, s.cost[4], 9, 5));
  EXPECT_TRUE(sameSamples(s4.second, s.value[4], 9, 5));
  EXPECT_TRUE(sameSamples(s5.second, s.value[5], 9, 5));
  // A range of one slot replaces it exactly where the new cost is lower.
  auto before = snapshot(5);
  randomCandidate(c, rng);
  // With i0 == i1 there is nothing to shift, only a compare and a replace.
  s.keepBest(c.cost, c.value, c.weightCost, 5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool lower = c.cost.at(x, y) < before.first.at(x, y);
      ASSERT_EQ(s.cost[5].at(x, y), lower ? c.cost.at(x, y) : before.first.at(x, y));
      // Only plane 0 is checked here.
      ASSERT_EQ(px(s.value[5], 0, x, y), lower ? px(c.value, 0, x, y) : px(before.second, 0, x, y));
    }
  // keepBestClipped: -5..99 works on 0..5; 4..2 does nothing.
  typename K::Store a(9, 5, 0, 0, 6, true, false), b(9, 5, 0, 0, 6, true, false);
  for (int k = 0; k < 8; ++k) {
    randomCandidate(c, rng);
    // The range -5..99 is clipped to 0..5, matching b's call. The reversed 4..2 call that follows
    // must leave a unchanged, or the stores would drift apart.
    a.keepBestClipped(c.cost, c.value, c.weightCost, -5, 99);
    b.keepBest(c.cost, c.value, c.weightCost, 0, 5);
    a.keepBestClipped(c.cost, c.value, c.weightCost, 4, 2);
  }
  expectSameStores<K>(a, b);
  (void)s0;
}

TYPED_TEST(CandidateStoreTest, WeightCostArgumentUnreadWhenNotKept) {
  using K = TypeParam;
  std::mt19937 rng(9);
  // Neither store keeps weight costs; s receives an empty image in place of them.
  typename K::Store s(6, 4, 0, 0, 4, false, false), ref(6, 4, 0, 0, 4, false, false);
  Candidate<K> c(6, 4);
  const Image<typename K::Sample> none;  // empty record
  for (int k = 0; k < 6; ++k) {
    randomCandidate(c, rng);
    s.keepBest(c.cost, c.value, none, 0, 3);
    ref.keepBest(c.cost, c.value, c.weightCost, 0, 3);
  }
  expectSameStores<K>(s, ref);
}

// ---- clamping

TYPED_TEST(CandidateStoreTest, ClampMatchesTheWholeImageSteps) {
  using K = TypeParam;
  using T = typename K::Sample;
  std::mt19937 rng(21);
  const int w = 29, h = 6, n = 5;
  typename K::Store fast(w, h, 0, 0, n, true, false), literal(w, h, 0, 0, n, true, false);
  Candidate<K> c(w, h);
  for (int k = 0; k < 8; ++k) {
    randomCandidate(c, rng);
    // Both stores are filled by the store's own keepBest, so only the clamp paths can differ.
    fast.keepBest(c.cost, c.value, c.weightCost, 0, n - 1);
    literal.keepBest(c.cost, c.value, c.weightCost, 0, n - 1);
  }
  const int hi = std::is_same_v<T, uint8_t> ? 255 : 32767;
  typename K::Value lo(w, h), up(w, h);
  // After clipping, the ranges are 0..4, 0..1, 3..4 and none at all for 4..2.
  const int ranges[][2] = {{0, 4}, {-3, 1}, {3, 50}, {4, 2}};
  for (const auto& r : ranges) {
    randomize(lo, rng, 0, hi / 2);
    randomize(up, rng, hi / 3, hi);  // sometimes below `lo`
    fast.clampValues(lo, up, r[0], r[1]);
    literalClamp<K>(literal, lo, up, r[0], r[1]);
    ASSERT_NO_FATAL_FAILURE(expectSameStores<K>(fast, literal));
    // The mask is compared too, including after the reversed range, which must leave it as the
    // previous call did.
    EXPECT_TRUE(sameSamples(fast.mask, literal.mask, w, h));
  }
}

TYPED_TEST(CandidateStoreTest, ClampBoundsByLumaAndMovesWholeColours) {
  using K = TypeParam;
  typename K::Store s(3, 2, 0, 0, 3, true, false);
  Candidate<K> c(3, 2);
  fillWith(c.cost, 1);
  fillWith(c.value, 50);
  // After these two insertions, slot 0 holds cost 1 and value 50, slot 1 holds cost 2 and value
  // 200, and slot 2 keeps the fill cost and value 0.
  s.keepBest(c.cost, c.value, c.weightCost, 0, 2);
  fillWith(c.cost, 2);
  fillWith(c.value, 200);
  s.keepBest(c.cost, c.value, c.weightCost, 0, 2);
  typename K::Value lo(3, 2), up(3, 2);
  fillWith(lo, 60);
  fillWith(up, 150);
  if constexpr (K::kPlanes == 3) {
    // Bound chroma far from the stored chroma: only luma decides.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        px(lo, 1, x, y) = 7, px(lo, 2, x, y) = 8;
        px(up, 1, x, y) = 9, px(up, 2, x, y) = 10;
      }
  }
  // Slot 0 (50) rises to the lower bound's colour and slot 1 (200) drops to the upper bound's
  // colour; slot 2 (0) rises to 60.
  s.clampValues(lo, up, 0, 2);
  EXPECT_EQ(px(s.value[0], 0, 1, 1), 60);
  EXPECT_EQ(px(s.value[1], 0, 1, 1), 150);
  if constexpr (K::kPlanes == 3) {
    EXPECT_EQ(px(s.value[0], 1, 1, 1), 7);
    EXPECT_EQ(px(s.value[1], 2, 1, 1), 10);
  }
  EXPECT_EQ(s.cost[0].at(0, 0), 1) << "costs are not touched";
  // Inside the bounds a value keeps its chroma even where it lies outside the bounds' chroma.
  fillWith(c.cost, 0);
  fillWith(c.value, 100);
  // Cost 0 enters slot 0 and pushes the other entries down.
  s.keepBest(c.cost, c.value, c.weightCost, 0, 2);
  s.clampValues(lo, up, 0, 2);
  for (int p = 0; p < K::kPlanes; ++p) EXPECT_EQ(px(s.value[0], p, 2, 0), 100);
  // lower == upper pins every stored value; lower above upper ends at lower.
  fillWith(lo, 77);
  fillWith(up, 77);
  s.clampValues(lo, up, 0, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(px(s.value[i], 0, 0, 1), 77);
  fillWith(lo, 90);
  fillWith(up, 30);
  s.clampValues(lo, up, 0, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(px(s.value[i], 0, 2, 1), 90);
}

// Stores of several tiles fed on several threads at once end like the stores
// fed on one thread.
TYPED_TEST(CandidateStoreTest, ParallelStoresMatchSerial) {
  using K = TypeParam;
  // All 80 candidates are built up front, so the serial and parallel runs read identical inputs.
  constexpr int kTiles = 8, kCands = 10;
  std::vector<std::unique_ptr<Candidate<K>>> cands;
  std::mt19937 rng(77);
  for (int t = 0; t < kTiles * kCands; ++t) {
    cands.push_back(std::make_unique<Candidate<K>>(40, 20));
    randomCandidate(*cands.back(), rng);
  }
  typename K::Value lo(40, 20), up(40, 20);
  fillWith(lo, 3);
  fillWith(up, 200);
  // Tile t uses candidates t*10 through t*10+9. Every third candidate covers slots 0..6 and the
  // rest cover 2..6, with one clamp after the sixth candidate.
  auto run = [&](typename K::Store& s, int t) {
    for (int k = 0; k < kCands; ++k) {
      const Candidate<K>& c = *cands[t * kCands + k];
      s.keepBestClipped(c.cost, c.value, c.weightCost, k % 3 == 0 ? 0 : 2, 6);
      if (k == kCands / 2) s.clampValues(lo, up, 0, 6);
    }
  };
  std::vector<std::unique_ptr<typename K::Store>> serial, parallel;
  for (int t = 0; t < kTiles; ++t) {
    serial.push_back(std::make_unique<typename K::Store>(40, 20, 0, 0, 7, true, false));
    run(*serial.back(), t);
  }
  // Resizing before the parallel loop means each task writes only its own element and the vector
  // never grows while tasks run.
  parallel.resize(kTiles);
  parallelFor(kTiles, [&](int t) {
    parallel[t] = std::make_unique<typename K::Store>(40, 20, 0, 0, 7, true, false);
    run(*parallel[t], t);
  }, 4);
  for (int t = 0; t < kTiles; ++t) expectSameStores<K>(*serial[t], *parallel[t]);
}

TEST(CandidateStoreNames, NamedMembersReachTheTemplates) {
  // These are the single-plane 8-bit and 16-bit stores under their named forms.
  CandidateLists_8u s8(4, 4, 0, 0, 2, true, false);
  CandidateLists_16s s16(4, 4, 0, 0, 2, true, false);
  Image<uint8_t> c8(4, 4), v8(4, 4);
  Image<int16_t> c16(4, 4), v16(4, 4);
  fillWith(c8, 1), fillWith(v8, 9), fillWith(c16, 1), fillWith(v16, 9);
  // c8 is passed as both the cost and the weight cost.
  keepBest_8u(s8, c8, v8, c8, 0, 1);
  // The range -1..5 is clipped to 0..1 for a store of count 2.
  keepBestClipped_16s(s16, c16, v16, c16, -1, 5);
  EXPECT_EQ(s8.value[0].at(3, 3), 9);
  EXPECT_EQ(s16.value[0].at(3, 3), 9);
  fillWith(v8, 4);
  // A lower and upper bound that are the same image pin every value in slots 0..1 to 4.
  clampValues_8u(s8, v8, v8, 0, 1);
  EXPECT_EQ(s8.value[0].at(0, 0), 4);
}

}  // namespace
