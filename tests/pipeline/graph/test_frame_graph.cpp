// The frame graph: dependency times, the time-keyed cache, input reuse and
// victim choice, and the failure rules.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "pipeline/graph/frame_graph.h"

namespace {

// A source-like frame that counts its computations and records the times
// it was computed for; no frame exists at negative times.
class Leaf : public Frame {
 public:
  explicit Leaf(int32_t tol) : Frame(tol, nullptr, nullptr) {}
  int computeFrame() override {
    computed.push_back(time);
    if (cancel != 0) return cancelledBy(cancel);
    if (fail != 0) return fail;
    return time < 0 ? ERR_FRAME_UNAVAILABLE : 0;
  }
  std::vector<int32_t> computed;
  int fail = 0;
  int cancel = 0;  // a host's answer to a progress question
};

// A computed frame over a list of leaves that records the times its inputs
// held when it computed.
class Node : public Frame {
 public:
  Node(int32_t tol, FrameList* in, DependTimes* d) : Frame(tol, in, d) {}
  int computeFrame() override {
    ++computes;
    seen.clear();
    for (int i = 0; i < deps->count; ++i) seen.push_back(inputs->items[i]->time);
    if (throwOnce) {
      throwOnce = false;
      throw std::runtime_error("compute");
    }
    return cancel != 0 ? cancelledBy(cancel) : rc;
  }
  int computes = 0, rc = 0, cancel = 0;
  bool throwOnce = false;
  std::vector<int32_t> seen;
};

// A node over n leaves with a dependency record of `count` times.
struct Graph {
  std::vector<std::unique_ptr<Leaf>> leaves;
  FrameList list;
  std::unique_ptr<DependTimes> deps;
  std::unique_ptr<Node> node;
  Graph(int n, bool di, int32_t step = 8, int32_t tol = 0) {
    for (int i = 0; i < n; ++i) leaves.push_back(std::make_unique<Leaf>(tol));
    list.count = n;
    for (int i = 0; i < n; ++i) list.items[i] = leaves[i].get();
    deps = di ? std::unique_ptr<DependTimes>(std::make_unique<DependTimesDI>(step))
              : std::unique_ptr<DependTimes>(std::make_unique<DependTimes2X>(step));
    node = std::make_unique<Node>(tol, &list, deps.get());
  }
  int evaluations() const {
    int n = 0;
    for (const auto& l : leaves) n += int(l->computed.size());
    return n;
  }
  std::vector<int32_t> slotTimes() const {
    std::vector<int32_t> t;
    for (int i = 0; i < list.count; ++i) t.push_back(list.items[i]->time);
    return t;
  }
  Frame* slot(int i) const { return list.items[i]; }
};

std::vector<int32_t> range(int32_t first, int32_t step, int n) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(first + i * step);
  return v;
}

TEST(DependTimes, WorkedExamplesAndFieldFlags) {
  struct Case { bool di; int32_t t; int32_t first; int fieldFlag; };
  const Case cases[] = {
      {false, 20, -8, 0}, {false, 22, 0, 0}, {false, 4, -24, 0}, {false, 5, -16, 0}, {false, -3, -24, 0},
      {true, 20, 0, 0},   {true, 22, 8, 1},  {true, 1, -16, 1},  {true, 2, -16, 0},   {true, 6, -8, 1},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DependTimes> d = c.di ? std::unique_ptr<DependTimes>(std::make_unique<DependTimesDI>(8))
                                          : std::unique_ptr<DependTimes>(std::make_unique<DependTimes2X>(8));
    ASSERT_EQ(d->computeTimes(c.t), 0);
    EXPECT_EQ(std::vector<int32_t>(d->times, d->times + d->count), range(c.first, 8, c.di ? 5 : 7)) << c.t;
    if (c.di) {
      EXPECT_EQ(d->fieldFlag, c.fieldFlag) << c.t;
    }
  }
  DependTimes base(3, 8);
  EXPECT_EQ(base.computeTimes(5), ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(base.times[0], TIME_NONE);
}

// A step below 1 is refused instead of divided by; nothing changes.
TEST(DependTimes, StepBelowOneIsRefused) {
  for (const int32_t step : {0, -8}) {
    DependTimes2X a(step);
    DependTimesDI b(step);
    EXPECT_EQ(a.computeTimes(20), ERR_BAD_2X_DEPENDS);
    EXPECT_EQ(b.computeTimes(20), ERR_BAD_DI_DEPENDS);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a.times[i], TIME_NONE);
    Graph g(7, false, step);
    EXPECT_EQ(g.node->getFrame(20), ERR_BAD_2X_DEPENDS);
    EXPECT_EQ(g.node->time, TIME_NONE);
    EXPECT_EQ(g.evaluations(), 0);
  }
}

// Times that leave the 32-bit range count as missing: never requested, and
// their inputs read as "no frame".
TEST(DependTimes, TimesOutsideThe32BitRangeAreMissing) {
  const int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
  DependTimes2X d(1000000);
  ASSERT_EQ(d.computeTimes(top), 0);
  EXPECT_EQ(d.times[3], 2147000000);
  EXPECT_EQ(d.times[4], TIME_NONE);
  EXPECT_EQ(d.times[6], TIME_NONE);
  ASSERT_EQ(d.computeTimes(bottom), 0);
  EXPECT_EQ(d.times[0], TIME_NONE);
  EXPECT_EQ(d.times[6], -2144000000);

  Graph g(7, false, 1000000);
  for (int i = 4; i < 7; ++i) g.leaves[size_t(i)]->time = 5;  // stale content in the slots that will be missing
  ASSERT_EQ(g.node->getFrame(top), 0);
  for (const auto& l : g.leaves)
    for (const int32_t t : l->computed) EXPECT_GE(t, 2144000000) << "only in-range times are requested";
  EXPECT_EQ(g.evaluations(), 4);
  EXPECT_EQ(g.node->seen, (std::vector<int32_t>{2144000000, 2145000000, 2146000000, 2147000000, TIME_NONE,
                                                TIME_NONE, TIME_NONE}));
  EXPECT_EQ(g.node->time, top);
}

// The playback cases on a counting graph: (first request, second request,
// evaluations on the second, slot times afterwards).
TEST(FrameGraph, PlaybackCases) {
  struct Case {
    const char* name;
    int items;
    bool di;
    std::vector<int32_t> warmUp;
    int32_t request;
    int evaluations;
    std::vector<int32_t> slotsAfter;  // the first `count` slots
  };
  const int32_t s = 8, t = 80;
  const std::vector<Case> cases = {
      {"same time twice", 7, false, {t}, t, 0, range(t - 3 * s, s, 7)},
      {"forward: one evaluation a step", 7, false, {t}, t + s, 1, range(t - 2 * s, s, 7)},
      {"backward: one victim", 7, false, {t}, t - s, 1, range(t - 4 * s, s, 7)},
      {"spare slots reused", 11, true, {t, t + 6 * s}, t, 0, range(t - 2 * s, s, 5)},
      {"long jump re-evaluates all", 7, false, {t}, t + 100 * s, 7, range(t + 97 * s, s, 7)},
  };
  for (const Case& c : cases) {
    Graph g(c.items, c.di);
    for (const int32_t w : c.warmUp) ASSERT_EQ(g.node->getFrame(w), 0) << c.name;
    const int before = g.evaluations(), computesBefore = g.node->computes;
    ASSERT_EQ(g.node->getFrame(c.request), 0) << c.name;
    EXPECT_EQ(g.evaluations() - before, c.evaluations) << c.name;
    const std::vector<int32_t> slots = g.slotTimes();
    EXPECT_EQ(std::vector<int32_t>(slots.begin(), slots.begin() + long(c.slotsAfter.size())), c.slotsAfter) << c.name;
    EXPECT_EQ(g.node->computes - computesBefore, c.request == c.warmUp.back() ? 0 : 1) << c.name;
    EXPECT_EQ(g.node->time, c.request) << c.name;
  }
}

// The forward step in detail: slots 0..5 by swaps, the item that held
// t - 3s evaluated at t + 4s in slot 6; backward: the item that held t + 3s
// moved to slot 0.
TEST(FrameGraph, ForwardAndBackwardMoveTheRightItems) {
  const int32_t s = 8, t = 80;
  Graph f(7, false);
  ASSERT_EQ(f.node->getFrame(t), 0);
  Frame* oldest = f.slot(0);
  Frame* newest = f.slot(6);
  ASSERT_EQ(f.node->getFrame(t + s), 0);
  EXPECT_EQ(f.slot(6), oldest);
  EXPECT_EQ(oldest->time, t + 4 * s);
  Graph b(7, false);
  ASSERT_EQ(b.node->getFrame(t), 0);
  newest = b.slot(6);
  ASSERT_EQ(b.node->getFrame(t - s), 0);
  EXPECT_EQ(b.slot(0), newest);
  EXPECT_EQ(newest->time, t - 4 * s);
}

// With every item cached and none holding the needed time, the victim is the
// item farthest outside the needed window, spare slots included, the first
// of equal scores winning: (slot times before, the victim's slot). The
// request at 80 needs 64 .. 96; slot 0 needs 64, the other slots match.
TEST(FrameGraph, VictimIsTheItemFarthestOutsideTheWindow) {
  struct Case {
    const char* name;
    std::vector<int32_t> times;
    int victim;
  };
  const Case cases[] = {
      {"farthest in a spare slot", {56, 72, 80, 88, 96, 104, 112, 120, 1000, 128, 136}, 8},
      {"before and after the window, equal scores", {56, 72, 80, 88, 96, 40, 120, 104, 112, 100, 98}, 5},
      {"after the window farther", {56, 72, 80, 88, 96, 44, 124, 104, 112, 100, 98}, 6},
  };
  for (const Case& c : cases) {
    Graph g(11, true);
    for (int i = 0; i < 11; ++i) g.leaves[size_t(i)]->time = c.times[size_t(i)];
    Frame* victim = g.slot(c.victim);
    ASSERT_EQ(g.node->getFrame(80), 0) << c.name;
    EXPECT_EQ(g.evaluations(), 1) << c.name;
    EXPECT_EQ(g.slot(0), victim) << c.name;
    EXPECT_EQ(victim->time, 64) << c.name;
    EXPECT_EQ(g.slot(c.victim)->time, 56) << c.name << ": the displaced item waits in the victim's slot";
  }
}

// An empty item in slot i is evaluated in place; an empty item after slot i
// is taken as the victim before any cached one.
TEST(FrameGraph, EmptyItemsAreEvaluatedWithoutDisplacingCachedOnes) {
  const int32_t t = 80;
  Graph g(7, false);
  ASSERT_EQ(g.node->getFrame(t), 0);
  Frame* third = g.slot(3);
  third->time = TIME_NONE;
  g.node->time = TIME_NONE;
  ASSERT_EQ(g.node->getFrame(t), 0);
  EXPECT_EQ(g.slot(3), third);
  EXPECT_EQ(third->time, t);
  EXPECT_EQ(g.evaluations(), 8);

  Graph spare(11, true);
  ASSERT_EQ(spare.node->getFrame(t), 0);  // slots 0..4 hold t-16 .. t+16, slots 5..10 are empty
  Frame* earliest = spare.slot(0);
  Frame* second = spare.slot(1);
  ASSERT_EQ(spare.node->getFrame(t + 16), 0);  // needs t .. t+32: two new times
  EXPECT_EQ(spare.evaluations(), 5 + 2);
  EXPECT_EQ(earliest->time, t - 16) << "a cached item is kept while empty ones remain";
  EXPECT_EQ(second->time, t - 8);
}

TEST(FrameGraph, ToleranceAndTheEmptyMarker) {
  Graph g(7, false, 8, 1);
  ASSERT_EQ(g.node->getFrame(80), 0);
  ASSERT_EQ(g.node->getFrame(81), 0);
  EXPECT_EQ(g.node->computes, 1);
  ASSERT_EQ(g.node->getFrame(82), 0);
  EXPECT_EQ(g.node->computes, 2);
  // A frame holding TIME_NONE is never a hit, also for a request of TIME_NONE.
  Leaf leaf(0);
  ASSERT_EQ(leaf.getFrame(TIME_NONE), 0);
  ASSERT_EQ(leaf.getFrame(TIME_NONE), 0);
  EXPECT_EQ(leaf.computed.size(), 2u);
}

TEST(FrameGraph, FailuresLeaveTheFrameUncached) {
  // No frame at negative times: success, inputs uncached, the node computed.
  Graph start(7, false);
  ASSERT_EQ(start.node->getFrame(4), 0);
  EXPECT_EQ(start.slot(0)->time, TIME_NONE);
  EXPECT_EQ(start.slot(3)->time, 0);
  EXPECT_EQ(start.node->time, 4);
  // ERR_FRAME_UNAVAILABLE from the node itself: 0, uncached.
  Graph unavailable(7, false);
  unavailable.node->rc = ERR_FRAME_UNAVAILABLE;
  EXPECT_EQ(unavailable.node->getFrame(80), 0);
  EXPECT_EQ(unavailable.node->time, TIME_NONE);
  // An input's failure stops the evaluation; earlier inputs keep their times.
  Graph failing(7, false);
  failing.leaves[4]->fail = ERR_FRAME_CANCELLED;
  EXPECT_EQ(failing.node->getFrame(80), ERR_FRAME_CANCELLED);
  EXPECT_EQ(failing.node->time, TIME_NONE);
  EXPECT_EQ(failing.node->computes, 0);
  EXPECT_EQ(failing.slot(3)->time, 80);
  EXPECT_EQ(failing.slot(4)->time, TIME_NONE);
  // A host's cancel, whatever its value, passes on as it is: from the node,
  // also after an ERR_FRAME_UNAVAILABLE of its own that was no cancel, and
  // from an input, which stops the evaluation before the node computes.
  for (const int answer : {int(ERR_FRAME_UNAVAILABLE), 7, -3}) {
    Graph cancelled(7, false);
    cancelled.node->rc = ERR_FRAME_UNAVAILABLE;
    ASSERT_EQ(cancelled.node->getFrame(80), 0);
    cancelled.node->cancel = answer;
    EXPECT_EQ(cancelled.node->getFrame(80), answer);
    EXPECT_EQ(cancelled.node->time, TIME_NONE);
    cancelled.node->cancel = 0;
    EXPECT_EQ(cancelled.node->getFrame(80), 0) << "a later 2048 is \"no frame\" again";
    Graph input(7, false);
    input.leaves[2]->cancel = answer;
    EXPECT_EQ(input.node->getFrame(80), answer);
    EXPECT_EQ(input.node->time, TIME_NONE);
    EXPECT_EQ(input.node->computes, 0);
    EXPECT_EQ(input.evaluations(), 3) << "nothing evaluated after the cancel";
    EXPECT_EQ(input.slot(2)->time, TIME_NONE);
  }
  // Any other status of the node: passed on, uncached.
  Graph bad(7, false);
  bad.node->rc = ERR_BAD_CHROMA_MODE;
  EXPECT_EQ(bad.node->getFrame(80), ERR_BAD_CHROMA_MODE);
  EXPECT_EQ(bad.node->time, TIME_NONE);
  // An exception during the evaluation: uncached, and the next request computes.
  Graph thrown(7, false);
  thrown.node->throwOnce = true;
  EXPECT_THROW((void)thrown.node->getFrame(80), std::runtime_error);
  EXPECT_EQ(thrown.node->time, TIME_NONE);
  ASSERT_EQ(thrown.node->getFrame(80), 0);
  EXPECT_EQ(thrown.node->computes, 2);
  Frame base;
  EXPECT_EQ(base.getFrame(3), ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(base.time, TIME_NONE);
}

TEST(FrameGraph, InvalidateReachesEveryFrameAndListsAnswerInRange) {
  // Two levels sharing one list: a node over three nodes over one leaf list.
  Graph lower(11, true);
  std::vector<std::unique_ptr<Node>> mids;
  FrameList midList;
  midList.count = 7;
  for (int i = 0; i < 7; ++i) {
    mids.push_back(std::make_unique<Node>(0, &lower.list, lower.deps.get()));
    midList.items[i] = mids.back().get();
  }
  DependTimes2X topDeps(4);
  Node top(0, &midList, &topDeps);
  ASSERT_EQ(top.getFrame(80), 0);
  top.invalidate();
  EXPECT_EQ(top.time, TIME_NONE);
  for (const auto& m : mids) EXPECT_EQ(m->time, TIME_NONE);
  for (const auto& l : lower.leaves) EXPECT_EQ(l->time, TIME_NONE);

  EXPECT_EQ(midList.get(-1), nullptr);
  EXPECT_EQ(midList.get(7), nullptr);
  EXPECT_EQ(midList.get(6), mids[6].get());
  mids[2]->time = 5;
  EXPECT_EQ(midList.allTimesValid(2), 0);
  mids[0]->time = mids[1]->time = 0;
  EXPECT_EQ(midList.allTimesValid(3), 1);
}

}  // namespace
