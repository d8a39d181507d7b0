// What the multi-frame effects share: the frame step of the layer's footage,
// the frames checked out at other times, the work extent and the tiles
// spread over the cores.
#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ae_session.h"
#include "layer_frames.h"
#include "parallel_tiles.h"
#include "tiled_render.h"

namespace {

// A session whose host answers the footage queries; the effect is never called.
struct FootageHost {
  // The lambda runs once and builds one 4 x 4 frame at depth 8, which the vector constructor then
  // copies into each of the three slots.
  vphost::MemorySource source{std::vector<vphost::Frame>(3, [] {
    vphost::Frame f;
    f.resize(4, 4, 8);
    return f;
  }())};
  vphost::AeEffect effect;
  std::unique_ptr<vphost::AeSession> session;
  // Members are built in declaration order, so the source and the effect exist before the session
  // is made here. Because they are declared first, they are destroyed after it.
  explicit FootageHost(vphost::AeOptions o) { session = std::make_unique<vphost::AeSession>(effect, source, o); }
  PF_InData* in() { return &session->inData(); }
};

// Options for one footage-query case: the footage rate, the composition (output) rate, the host
// kind and the source item's type. By default the host is After Effects and the item is plain
// footage.
vphost::AeOptions rates(double footage, double composition, vphost::AeHostKind host = vphost::AeHostKind::kAfterEffects,
                        AEGP_ItemType type = AEGP_ItemType_FOOTAGE) {
  vphost::AeOptions o;
  o.frameRate = footage;
  o.outputRate = composition;
  o.host = host;
  o.sourceType = type;
  return o;
}

TEST(LayerFrameStep, FromTheFootageRateInAfterEffectsElseTheTimeStep) {
  using vphost::AeHostKind;
  struct Case {
    const char* what;
    vphost::AeOptions options;
    int64_t step;
  };
  // Steps are in host time units. Only the After Effects host reads the footage rate, so the other
  // host falls back to the composition step of 25000 / 30 = 833 after truncation.
  const Case cases[] = {
      // time_scale 25000, a composition frame 833 units: the footage's 1000.
      {"25 in 30", rates(25, 30), 1000},
      {"25 in 25", rates(25, 0), 1000},
      {"30 in 60", rates(30, 60), 1000},
      // time_scale 29970 / 29.97.
      {"29.97 in 25", rates(29.97, 25), 1000},
      {"another host: the composition's step", rates(25, 30, AeHostKind::kOther), 833},
      {"a composition as source: its rate", rates(25, 50, AeHostKind::kAfterEffects, AEGP_ItemType_COMP), 1000},
  };
  // Each case gets a fresh host, so no change to the interpretation carries over to the next case,
  // and the case name tags any failure.
  for (const Case& c : cases) {
    FootageHost h(c.options);
    EXPECT_EQ(layerFrameStep(h.in()), c.step) << c.what;
  }
}

TEST(LayerFrameStep, WithoutAFootageRate) {
  {
    // No rate known: the time step, or the local one when it is not positive.
    FootageHost h(rates(25, 30));
    // With the footage's native rate set to zero there is no rate, so the step falls back to the
    // host's time_step of 833.
    h.session->footageInterpretation().native_fpsF = 0;
    EXPECT_EQ(layerFrameStep(h.in()), 833);
    // A time_step of 0 here, and of -5 below, both lead to the local_time_step of 777.
    h.in()->time_step = 0;
    h.in()->local_time_step = 777;
    EXPECT_EQ(layerFrameStep(h.in()), 777);
    h.in()->time_step = -5;
    EXPECT_EQ(layerFrameStep(h.in()), 777);
  }
  {
    // A very low rate: a step of many host units.
    FootageHost h(rates(25, 30));
    h.session->footageInterpretation().native_fpsF = 0.002;
    // 25000 / 0.002 = 12,500,000 units; the time scale is divided by the rate with no cap at this
    // size.
    EXPECT_EQ(layerFrameStep(h.in()), 12500000);
  }
  {
    // The footage query's thrown status goes to the caller.
    FootageHost h(rates(25, 30, vphost::AeHostKind::kAfterEffects, AEGP_ItemType_SOLID));
    // A solid as source makes the footage query throw an int status. The cast to void discards the
    // step, so only the throw is tested.
    EXPECT_THROW(static_cast<void>(layerFrameStep(h.in())), int);
  }
}

// A host whose check-outs and check-ins are recorded.
struct RecordingHost {
  // These are static so that checkout and checkin, which capture nothing and sit in the callbacks
  // as plain function pointers, can reach the record. The constructor resets them because they
  // outlive each host.
  static inline std::vector<A_long> times;
  static inline std::vector<const void*> checkedIn;
  static inline PF_Err refuseAt = -1;  // the check-out number that fails
  static inline PF_Err checkinStatus = 0;
  static inline uint8_t pixels[8][16];
  static PF_Err checkout(PF_ProgPtr, A_long index, A_long time, A_long, uint32_t, PF_ParamDef* p) {
    if (index != 0) return PF_Err_INVALID_INDEX;
    // Refuses when the number of successful check-outs so far equals refuseAt. A value of -1
    // matches no count, so by default every check-out of index 0 succeeds.
    if (static_cast<int>(times.size()) == refuseAt) return PF_Interrupt_CANCEL;
    // Each check-out gets one of eight 16-byte buffers, chosen by the count so far, so frames
    // checked out at different times can be told apart by address.
    p->u.ld.data = pixels[times.size() % 8];
    times.push_back(time);
    return PF_Err_NONE;
  }
  static PF_Err checkin(PF_ProgPtr, PF_ParamDef* p) {
    checkedIn.push_back(p->u.ld.data);
    return checkinStatus;
  }
  PF_InData in{};
  RecordingHost() {
    times.clear();
    checkedIn.clear();
    refuseAt = -1;
    checkinStatus = 0;
    in.inter.checkout_param = checkout;
    in.inter.checkin_param = checkin;
    in.time_scale = 25000;
  }
};

TEST(LayerCheckouts, ChecksInWhatItCheckedOut) {
  RecordingHost host;
  {
    // Scoped so that its destructor runs at the closing brace, where the frame still held is
    // checked in.
    LayerCheckouts c(&host.in);
    const PF_LayerDef* w = nullptr;
    ASSERT_EQ(c.checkout(3000, 1000, &w), 0);
    EXPECT_EQ(w->data, RecordingHost::pixels[0]);
    ASSERT_EQ(c.checkout(5000, 1000, &w), 0);
    // checkInAll hands back every frame held so far; the second call straight after finds nothing
    // held and checks nothing in.
    EXPECT_EQ(c.checkInAll(), 0);
    EXPECT_EQ(RecordingHost::checkedIn.size(), 2u);
    EXPECT_EQ(c.checkInAll(), 0);
    EXPECT_EQ(RecordingHost::checkedIn.size(), 2u) << "nothing twice";
    ASSERT_EQ(c.checkout(7000, 1000, &w), 0);
  }
  EXPECT_EQ(RecordingHost::checkedIn.size(), 3u) << "the rest when it goes";
  EXPECT_EQ((RecordingHost::times), (std::vector<A_long>{3000, 5000, 7000}));
}

TEST(LayerCheckouts, RefusalsAndFailedCheckIns) {
  RecordingHost host;
  LayerCheckouts c(&host.in);
  const PF_LayerDef* w = nullptr;
  // Times and steps beyond the host's 32 bits never reach it.
  EXPECT_EQ(c.checkout(int64_t{INT32_MAX} + 1, 1000, &w), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(c.checkout(int64_t{INT32_MIN} - 1, 1000, &w), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_EQ(c.checkout(0, int64_t{INT32_MAX} + 1, &w), PF_Err_BAD_CALLBACK_PARAM);
  EXPECT_TRUE(RecordingHost::times.empty());
  // The host's refusal is answered; nothing stays checked out for it.
  RecordingHost::refuseAt = 1;
  ASSERT_EQ(c.checkout(0, 1000, &w), 0);
  EXPECT_EQ(c.checkout(1000, 1000, &w), PF_Interrupt_CANCEL);
  RecordingHost::refuseAt = -1;
  // The frame from time 0 plus kMaxFrames - 1 more fills the table. The refused check-out took no
  // slot, so the one at 9000 is the first beyond the limit.
  for (int i = 1; i < LayerCheckouts::kMaxFrames; ++i) ASSERT_EQ(c.checkout(i * 1000, 1000, &w), 0) << i;
  EXPECT_EQ(c.checkout(9000, 1000, &w), PF_Err_BAD_CALLBACK_PARAM) << "at most eight";
  // A failing check-in status is returned, yet all eight held frames are still handed back to the
  // host.
  RecordingHost::checkinStatus = 42;
  EXPECT_EQ(c.checkInAll(), 42);
  EXPECT_EQ(RecordingHost::checkedIn.size(), 8u);
}

TEST(Extent, TheExtentInEitherOrderCutToTheWorld) {
  struct Case {
    PF_Rect hint;  // top, left, bottom, right
    Extent want;
  };
  // Hints read top, left, bottom, right, while Extent reads left, top, width, height. Reversed
  // edges are swapped, so {200, 300, 10, 20} gives the same 280 x 190 as {10, 20, 200, 300}. {-30,
  // -40, 900, 800} is cut to 720 x 486. A top of 500 is cut to 486, which leaves a height of 0,
  // and a left of 730 is cut to 720, which leaves a width of 0.
  const Case cases[] = {
      {{0, 0, 486, 720}, {0, 0, 720, 486}},       {{10, 20, 200, 300}, {20, 10, 280, 190}},
      {{200, 300, 10, 20}, {20, 10, 280, 190}},   {{-30, -40, 900, 800}, {0, 0, 720, 486}},
      {{500, 10, 600, 20}, {10, 486, 10, 0}},     {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{100, 730, 200, 800}, {720, 100, 0, 100}},
  };
  for (const Case& c : cases) {
    PF_LayerDef w{};
    w.width = 720;
    w.height = 486;
    w.extent_hint = c.hint;
    const Extent e = outputExtent(w);
    EXPECT_EQ(e.left, c.want.left);
    EXPECT_EQ(e.top, c.want.top);
    EXPECT_EQ(e.width, c.want.width);
    EXPECT_EQ(e.height, c.want.height);
    // empty() must be true exactly when one side is 0.
    EXPECT_EQ(e.empty(), c.want.width == 0 || c.want.height == 0);
  }
}

TEST(RunTiles, OneWorkerIsThePlainWalk) {
  std::vector<int> order;
  std::vector<std::pair<int, int>> reports;  // (done, tiles before it)
  // With one worker, tiles run in index order on worker 0 and a report follows each tile. Its done
  // count equals the number of tiles already run, from (1, 1) to (5, 5).
  const ParallelTiles r = runTiles(
      5, 1,
      [&](int worker, int index) {
        EXPECT_EQ(worker, 0);
        order.push_back(index);
        return true;
      },
      [&](int done) {
        reports.emplace_back(done, static_cast<int>(order.size()));
        return 0;
      });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.done, 5);
}

TEST(RunTiles, AnAnswerStopsTheWalkWithTheFinishedTilesKept) {
  int tiles = 0;
  const ParallelTiles r = runTiles(
      6, 1, [&](int, int) { return ++tiles, true; }, [&](int done) { return done == 3 ? 517 : 0; });
  EXPECT_EQ(r.status, 517);
  EXPECT_EQ(r.done, 3);
  EXPECT_EQ(tiles, 3);
}

TEST(RunTiles, AFailingOrThrowingTileStopsTheWalk) {
  // A tile that returns false and a tile that throws end the walk the same way. failed is set,
  // done counts only tiles 0 and 1, the exception does not reach the caller, and status stays 0
  // because no report answered.
  for (const bool throws : {false, true}) {
    int reports = 0;
    const ParallelTiles r = runTiles(
        6, 1,
        [&](int, int index) {
          if (index == 2 && throws) throw std::runtime_error("tile");
          return index != 2;
        },
        [&](int) { return ++reports, 0; });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.done, 2);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(r.status, 0);
  }
}

TEST(RunTiles, ManyWorkersDoEveryTileOnceAndReportOnTheCallingThread) {
  const int workers = 4;
  std::vector<std::atomic<int>> seen(37);
  std::atomic<int> maxWorker{0};
  std::vector<int> reported;
  const std::thread::id caller = std::this_thread::get_id();
  const ParallelTiles r = runTiles(
      37, workers,
      [&](int worker, int index) {
        seen[static_cast<size_t>(index)].fetch_add(1);
        int m = maxWorker.load();
        // Raises maxWorker to the largest worker index seen. On failure compare_exchange_weak
        // reloads m, so the loop retries until the stored value is at least worker.
        while (worker > m && !maxWorker.compare_exchange_weak(m, worker)) {
        }
        return true;
      },
      [&](int done) {
        // Reports must come on the thread that called runTiles, even though tiles run on other
        // threads.
        EXPECT_EQ(std::this_thread::get_id(), caller);
        reported.push_back(done);
        return 0;
      });
  for (const std::atomic<int>& s : seen) EXPECT_EQ(s.load(), 1);
  EXPECT_LT(maxWorker.load(), workers);
  EXPECT_EQ(r.done, 37);
  // There may be fewer than 37 reports, but their done counts must rise strictly and the last must
  // be 37.
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 37) << "the last report counts every tile";
  for (size_t i = 1; i < reported.size(); ++i) EXPECT_LT(reported[i - 1], reported[i]);
}

TEST(RunTiles, Workers) {
  EXPECT_EQ(tileWorkers(0), 1);
  EXPECT_EQ(tileWorkers(1), 1);
  // tileWorkers gives 1 for 0 or 1 tiles and OpenMP's maximum thread count for 1000.
  EXPECT_EQ(tileWorkers(1000), omp_get_max_threads());
  // No walk at all: no tile, no report.
  int calls = 0;
  const ParallelTiles r = runTiles(0, 4, [&](int, int) { return ++calls, true; }, [&](int) { return ++calls, 0; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(r.done, 0);
}

}  // namespace
