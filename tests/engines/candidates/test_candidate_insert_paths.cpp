// The sorted insertion of the candidate stores on its two compilations (the
// portable rows and the AVX2 rows) against a per-pixel statement of the step
// sequence, bit for bit: both sample types, one and three value planes, with
// and without weight costs, every slot range, and costs full of ties.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engines/candidates/sorted_insert_rows.h"
#include "vpp/cpu.h"

namespace {

using sorted_rows::InsertJob;

constexpr int kSlots = 6;

// A store's slots and one candidate as plain images, and the job over them.
template <class T>
struct Store {
  int w, h, planes;
  bool weights;
  Image<T> candCost, candWeight, candValue[3], cost[kSlots], weight[kSlots], value[kSlots][3];
  Image<uint8_t> mask;

  Store(int width, int height, int planeCount, bool weightCosts, uint32_t seed)
      : w(width), h(height), planes(planeCount), weights(weightCosts) {
    std::mt19937 rng(seed);
    // Costs from a narrow range (ties everywhere) with the type's extremes.
    std::uniform_int_distribution<int> costDraw(0, 6),
        anyDraw(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    auto fill = [&](Image<T>& img, bool isCost) {
      img.allocate(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int r = costDraw(rng);
          img.at(x, y) = isCost ? (r == 6 ? std::numeric_limits<T>::max() : T(r)) : T(anyDraw(rng));
        }
    };
    fill(candCost, true);
    fill(candWeight, false);
    for (int p = 0; p < planes; ++p) fill(candValue[p], false);
    for (int i = 0; i < kSlots; ++i) {
      fill(cost[i], true);
      fill(weight[i], false);
      for (int p = 0; p < planes; ++p) fill(value[i][p], false);
    }
    mask.allocate(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) mask.at(x, y) = 77;
  }

  InsertJob<T> job(int i0, int i1) {
    InsertJob<T> j;
    j.width = w, j.height = h, j.i0 = i0, j.i1 = i1, j.planes = planes, j.weightCost = weights;
    j.candCost = planeOf(std::as_const(candCost));
    j.candWeightCost = planeOf(std::as_const(candWeight));
    for (int p = 0; p < planes; ++p) j.candValue[p] = planeOf(std::as_const(candValue[p]));
    for (int i = 0; i < kSlots; ++i) {
      j.slotCost[i] = planeOf(cost[i]);
      j.slotWeightCost[i] = planeOf(weight[i]);
      for (int p = 0; p < planes; ++p) j.slotValue[i][p] = planeOf(value[i][p]);
    }
    j.mask = planeOf(mask);
    return j;
  }

  // The definition, pixel by pixel: for i from i1 down to i0, where the
  // candidate's cost is below slot i's, slot i moves to i + 1 (unless i is
  // i1) and takes the candidate; the mask keeps the last comparison.
  void insertByDefinition(int i0, int i1) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int i = i1; i >= i0; --i) {
          const bool less = candCost.at(x, y) < cost[i].at(x, y);
          mask.at(x, y) = less ? 255 : 0;
          if (!less) continue;
          if (i < i1) {
            cost[i + 1].at(x, y) = cost[i].at(x, y);
            if (weights) weight[i + 1].at(x, y) = weight[i].at(x, y);
            for (int p = 0; p < planes; ++p) value[i + 1][p].at(x, y) = value[i][p].at(x, y);
          }
          cost[i].at(x, y) = candCost.at(x, y);
          if (weights) weight[i].at(x, y) = candWeight.at(x, y);
          for (int p = 0; p < planes; ++p) value[i][p].at(x, y) = candValue[p].at(x, y);
        }
  }

  bool operator==(const Store& o) const {
    auto same = [&](const auto& a, const auto& b) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (a.at(x, y) != b.at(x, y)) return false;
      return true;
    };
    if (!same(mask, o.mask)) return false;
    for (int i = 0; i < kSlots; ++i) {
      if (!same(cost[i], o.cost[i]) || !same(weight[i], o.weight[i])) return false;
      for (int p = 0; p < planes; ++p)
        if (!same(value[i][p], o.value[i][p])) return false;
    }
    return true;
  }
};

template <class T>
class InsertPaths : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(InsertPaths, SampleTypes);

TYPED_TEST(InsertPaths, BothCompilationsFollowTheDefinition) {
  using T = TypeParam;
  const struct {
    int i0, i1;
  } ranges[] = {{0, 0}, {0, 2}, {1, 4}, {0, kSlots - 1}, {3, 3}};
  uint32_t seed = 1;
  for (const int w : {1, 5, 31, 32, 33, 97})
    for (const int planes : {1, 3})
      for (const bool weights : {false, true})
        for (const auto& r : ranges) {
          SCOPED_TRACE(testing::Message() << "width " << w << ", planes " << planes << ", weights " << weights
                                          << ", slots " << r.i0 << ".." << r.i1);
          // Three stores alike: the same seed draws the same samples.
          Store<T> expected(w, 3, planes, weights, seed), portable(w, 3, planes, weights, seed),
              vector(w, 3, planes, weights, seed);
          ++seed;
          expected.insertByDefinition(r.i0, r.i1);
          sorted_rows::portable::insertCandidate(portable.job(r.i0, r.i1));
          EXPECT_TRUE(portable == expected) << "portable rows";
          if (!vpp::cpu::hasAvx2()) continue;
          sorted_rows::avx2::insertCandidate(vector.job(r.i0, r.i1));
          EXPECT_TRUE(vector == expected) << "AVX2 rows";
        }
}

// The dispatched insertion (the AVX2 kernel where the processor has it,
// whose last vector of a row overlaps the one before) at the widths around
// whole vectors of both sample types and at the kernels' own widths, on
// rows that each hold different samples, run three times in a row on the
// same store as the kernels do, the last candidate beating nothing in
// most vectors.
TYPED_TEST(InsertPaths, DispatchedRowsFollowTheDefinitionAtEveryWidth) {
  using T = TypeParam;
  const struct {
    int i0, i1;
  } ranges[] = {{0, kSlots - 1}, {2, 3}, {4, 4}};
  uint32_t seed = 100;
  for (const int w : {15, 16, 17, 47, 48, 49, 63, 64, 65, 154, 190})
    for (const int planes : {1, 3})
      for (const bool weights : {false, true})
        for (const auto& r : ranges) {
          SCOPED_TRACE(testing::Message() << "width " << w << ", planes " << planes << ", weights " << weights
                                          << ", slots " << r.i0 << ".." << r.i1);
          Store<T> expected(w, 5, planes, weights, seed), got(w, 5, planes, weights, seed);
          for (int k = 0; k < 3; ++k) {
            // A new candidate each time, the same for both stores.
            Store<T> cand(w, 5, planes, weights, seed * 7 + uint32_t(k));
            if (k == 2)  // beats no slot but at one pixel a row: vectors that beat nothing
              for (int y = 0; y < 5; ++y)
                for (int x = 0; x < w; ++x)
                  cand.candCost.at(x, y) = x == (y * 37) % w ? T(0) : std::numeric_limits<T>::max();
            for (Store<T>* s : {&expected, &got}) {
              std::swap(s->candCost, cand.candCost);
              std::swap(s->candWeight, cand.candWeight);
              for (int p = 0; p < planes; ++p) std::swap(s->candValue[p], cand.candValue[p]);
              if (s == &expected)
                s->insertByDefinition(r.i0, r.i1);
              else
                sorted_rows::insertCandidate(s->job(r.i0, r.i1));
              std::swap(s->candCost, cand.candCost);
              std::swap(s->candWeight, cand.candWeight);
              for (int p = 0; p < planes; ++p) std::swap(s->candValue[p], cand.candValue[p]);
            }
          }
          ++seed;
          EXPECT_TRUE(got == expected);
        }
}

}  // namespace
