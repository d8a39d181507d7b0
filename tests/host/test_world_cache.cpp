// The footage frames the After Effects host keeps across renders: each frame
// read once while a clip is walked, a checked-out world valid with its pixels
// until it is checked in whatever renders run meanwhile, fresh frames after
// an edit, a changed source or another depth, and a bounded number kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "ae_session.h"
#include "world.h"
#include "world_cache.h"

namespace {

using vphost::AeSession;
using vphost::Frame;
using vphost::World;
using vphost::WorldCache;

constexpr int kW = 16, kH = 8, kFrames = 30;

// Frame k: red k, green x, blue y; its loads counted.
Frame frameOf(int k, int shift = 0) {
  Frame f;
  f.resize(kW, kH, 8);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint16_t* p = f.rowPtr(y) + 4 * x;
      p[0] = static_cast<uint16_t>(k + shift);
      p[1] = static_cast<uint16_t>(x);
      p[2] = static_cast<uint16_t>(y);
      p[3] = 255;
    }
  return f;
}

class CountingSource : public vphost::FrameSource {
 public:
  int count() const override { return kFrames; }
  int width() const override { return kW; }
  int height() const override { return kH; }
  bool load(int index, Frame& f, std::string&) override {
    ++loads[index];
    f = frameOf(index);
    return true;
  }
  std::map<int, int> loads;
};

// What the effect below does at render: check out the frames up to `reach`
// either side (within the clip), check in all but those at `keepOffset`
// (nothing kept when 0), and note each frame's red.
struct Plan {
  int reach = 0;
  int keepOffset = 0;
  std::vector<PF_ParamDef> kept;
  std::vector<int> reds;
  bool deepWorlds = false;
} g_plan;

uint32_t redOf(const PF_LayerDef& w) {
  return (w.world_flags & PF_WorldFlag_DEEP) ? static_cast<const uint16_t*>(w.data)[1]
                                              : static_cast<const uint8_t*>(w.data)[1];
}

PF_Err windowEffect(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, void*) {
  if (cmd == PF_Cmd_GLOBAL_SETUP) out->out_flags = PF_OutFlag_DEEP_COLOR_AWARE;
  if (cmd == PF_Cmd_PARAMS_SETUP) {
    PF_ParamDef d{};
    std::snprintf(d.name, sizeof d.name, "%s", "Amount");
    d.param_type = PF_Param_FIX_SLIDER;
    d.u.fs_d.valid_max = 4 << 16;
    return in->inter.add_param(in->effect_ref, -1, &d);
  }
  if (cmd != PF_Cmd_RENDER) return PF_Err_NONE;
  g_plan.reds.push_back(static_cast<int>(redOf(params[0]->u.ld)));
  if (const PF_Err err = in->utils->copy(in->effect_ref, &params[0]->u.ld, output, nullptr, nullptr); err != 0)
    return err;
  for (int k = -g_plan.reach; k <= g_plan.reach; ++k) {
    const A_long t = in->current_time + k * in->time_step;
    if (k == 0 || t < 0 || t >= in->total_time) continue;
    PF_ParamDef p{};
    if (const PF_Err err = in->inter.checkout_param(in->effect_ref, 0, t, in->time_step, in->time_scale, &p); err != 0)
      return err;
    g_plan.reds.push_back(static_cast<int>(redOf(p.u.ld)));
    g_plan.deepWorlds = (p.u.ld.world_flags & PF_WorldFlag_DEEP) != 0;
    if (k == g_plan.keepOffset)
      g_plan.kept.push_back(p);
    else
      static_cast<void>(in->inter.checkin_param(in->effect_ref, &p));
  }
  return PF_Err_NONE;
}

class KeptFrames : public ::testing::Test {
 protected:
  void start(vphost::FrameSource& source) {
    session_.reset();  // one session at a time is the active one
    effect_.attach(windowEffect, &reg_);
    session_ = std::make_unique<AeSession>(effect_, source, vphost::AeOptions{});
    ASSERT_EQ(session_->globalSetup(), 0);
    ASSERT_EQ(session_->paramsSetup(), 0);
    g_plan = Plan{};
  }
  PF_Err render(int n) { return session_->render(n, out_); }
  int outRed() const { return static_cast<int>(redOf(out_.def())); }

  const PF_Registration reg_{PF_REGISTRATION_REVISION, "W", "W", "test", 0x118000, 0};
  vphost::AeEffect effect_;
  std::unique_ptr<AeSession> session_;
  World out_;
};

// A clip walked frame after frame reads each frame once, whatever window the
// effect reads; the frames it is shown are the frames asked for.
TEST_F(KeptFrames, EachFrameIsReadOnceWhileTheClipIsWalked) {
  for (const int reach : {0, 1, 2, 4}) {
    CountingSource source;
    start(source);
    g_plan.reach = reach;
    for (int n = 0; n < kFrames; ++n) {
      g_plan.reds.clear();
      ASSERT_EQ(render(n), 0);
      EXPECT_EQ(outRed(), n);
      std::vector<int> want{n};
      for (int k = -reach; k <= reach; ++k)
        if (k != 0 && n + k >= 0 && n + k < kFrames) want.push_back(n + k);
      EXPECT_EQ(g_plan.reds, want) << reach << " " << n;
      EXPECT_EQ(session_->checkedOut(), 0);
      EXPECT_LE(static_cast<size_t>(session_->keptFrames()), WorldCache::kMaxFrames);
    }
    for (int n = 0; n < kFrames; ++n) EXPECT_EQ(source.loads[n], 1) << reach << " " << n;
  }
}

// A frame checked out and not checked in keeps its world and pixels while
// renders of other frames go on (its frame long dropped from the kept ones
// and their worlds taken again), until it is checked in.
TEST_F(KeptFrames, ACheckedOutWorldKeepsItsPixelsWhileOtherRendersRun) {
  CountingSource source;
  start(source);
  g_plan.reach = 1;
  g_plan.keepOffset = 1;
  ASSERT_EQ(render(2), 0);  // frame 3 checked out and kept
  ASSERT_EQ(g_plan.kept.size(), 1u);
  const PF_LayerDef held = g_plan.kept[0].u.ld;
  std::vector<uint8_t> before(static_cast<const uint8_t*>(held.data),
                              static_cast<const uint8_t*>(held.data) + size_t(held.rowbytes) * held.height);
  g_plan.keepOffset = 0;
  g_plan.reach = 4;
  for (int n = 4; n < kFrames; ++n) ASSERT_EQ(render(n), 0);
  EXPECT_EQ(session_->checkedOut(), 1);
  const std::vector<uint8_t> after(static_cast<const uint8_t*>(held.data),
                                   static_cast<const uint8_t*>(held.data) + size_t(held.rowbytes) * held.height);
  EXPECT_EQ(after, before);
  EXPECT_EQ(redOf(held), 3u);
  EXPECT_EQ(session_->checkin(&g_plan.kept[0]), PF_Err_NONE);
  EXPECT_EQ(session_->checkedOut(), 0);
  // Frame 3 is read again now: it was dropped.
  const int loads = source.loads[3];
  g_plan.reach = 0;
  ASSERT_EQ(render(3), 0);
  EXPECT_EQ(outRed(), 3);
  EXPECT_EQ(source.loads[3], loads + 1);
}

// One frame checked out twice is one world held twice: two check-ins.
TEST_F(KeptFrames, AFrameCheckedOutTwiceIsCheckedInTwice) {
  CountingSource source;
  start(source);
  PF_ParamDef a{}, b{};
  AeSession& s = *session_;
  ASSERT_EQ(s.checkout(0, 5000, 1000, s.inData().time_scale, &a), PF_Err_NONE);
  ASSERT_EQ(s.checkout(0, 5000, 1000, s.inData().time_scale, &b), PF_Err_NONE);
  EXPECT_EQ(a.u.ld.data, b.u.ld.data);
  EXPECT_EQ(source.loads[5], 1);
  EXPECT_EQ(s.checkedOut(), 2);
  EXPECT_EQ(s.checkin(&a), PF_Err_NONE);
  EXPECT_EQ(s.checkedOut(), 1);
  EXPECT_EQ(redOf(b.u.ld), 5u);
  EXPECT_EQ(s.checkin(&b), PF_Err_NONE);
  EXPECT_EQ(s.checkedOut(), 0);
}

// An edit between renders, a source whose frames changed and another depth
// each give frames read afresh; a refused edit keeps them.
TEST_F(KeptFrames, AnEditAChangedSourceOrAnotherDepthGivesFreshFrames) {
  CountingSource source;
  start(source);
  g_plan.reach = 1;
  ASSERT_EQ(render(5), 0);
  ASSERT_EQ(render(5), 0);
  EXPECT_EQ(source.loads, (std::map<int, int>{{4, 1}, {5, 1}, {6, 1}}));
  std::string error;
  EXPECT_FALSE(session_->setParam("amount", "9", error));  // out of range: nothing changed
  ASSERT_EQ(render(5), 0);
  EXPECT_EQ(source.loads, (std::map<int, int>{{4, 1}, {5, 1}, {6, 1}}));
  ASSERT_TRUE(session_->setParam("amount", "2", error)) << error;
  ASSERT_EQ(render(5), 0);
  EXPECT_EQ(source.loads, (std::map<int, int>{{4, 2}, {5, 2}, {6, 2}}));

  session_->setDeep(true);
  g_plan.reds.clear();
  ASSERT_EQ(render(5), 0);
  EXPECT_EQ(source.loads, (std::map<int, int>{{4, 3}, {5, 3}, {6, 3}}));
  EXPECT_TRUE(g_plan.deepWorlds);
  EXPECT_EQ(g_plan.reds, (std::vector<int>{int(vphost::rescale(5, 255, 32768)), int(vphost::rescale(4, 255, 32768)),
                                           int(vphost::rescale(6, 255, 32768))}));

  std::vector<Frame> frames;
  for (int k = 0; k < kFrames; ++k) frames.push_back(frameOf(k));
  vphost::MemorySource memory(std::move(frames));
  start(memory);
  g_plan.reach = 1;
  ASSERT_EQ(render(5), 0);
  EXPECT_EQ(outRed(), 5);
  memory.replace(5, frameOf(5, 100));
  memory.replace(6, frameOf(6, 100));
  g_plan.reds.clear();
  ASSERT_EQ(render(5), 0);
  EXPECT_EQ(outRed(), 105);
  EXPECT_EQ(g_plan.reds, (std::vector<int>{105, 4, 106}));
}

// The cache alone: the least recently asked for goes first, a world goes to
// the next frame read only when no one holds it, and large frames are kept
// fewer.
TEST(WorldCacheRules, TheLeastRecentlyAskedForGoesFirstAndHeldWorldsStay) {
  WorldCache cache;
  const WorldCache::Layout layout{kW, kH, false, 0, 0};
  auto read = [&](int index) {
    std::shared_ptr<World> w = cache.vacancy(layout);
    w->allocate(kW, kH, false, 0, vphost::WorldPixels::kUnset);
    std::memset(w->def().data, index, size_t(w->def().rowbytes) * kH);
    cache.keep(index, layout, w);
    return w;
  };
  std::vector<void*> storage;
  for (int i = 0; i < static_cast<int>(WorldCache::kMaxFrames); ++i) storage.push_back(read(i)->def().data);
  EXPECT_EQ(cache.size(), WorldCache::kMaxFrames);
  std::shared_ptr<World> held = cache.find(1, layout);
  ASSERT_NE(cache.find(0, layout), nullptr);  // 2 now the least recent
  // Frame 2's world (held by no one) is taken for the next frame read.
  EXPECT_EQ(read(100)->def().data, storage[2]);
  EXPECT_EQ(cache.find(2, layout), nullptr);
  // Frame 1's world next, but held: a new world, and the held one unchanged.
  for (int i = 3; i < static_cast<int>(WorldCache::kMaxFrames); ++i) ASSERT_NE(cache.find(i, layout), nullptr);
  ASSERT_NE(cache.find(0, layout), nullptr);
  ASSERT_NE(cache.find(100, layout), nullptr);
  EXPECT_NE(read(101)->def().data, storage[1]);
  EXPECT_EQ(static_cast<const uint8_t*>(held->def().data)[0], 1);
  EXPECT_EQ(cache.find(1, layout), nullptr);
  EXPECT_EQ(cache.size(), WorldCache::kMaxFrames);
  // Another layout drops them all.
  EXPECT_EQ(cache.find(0, WorldCache::Layout{kW, kH, true, 0, 0}), nullptr);
  EXPECT_EQ(cache.size(), 0u);

  struct Case {
    int width, height;
    bool deep;
    size_t frames;
  };
  for (const Case c : {Case{720, 576, false, WorldCache::kMaxFrames}, Case{3840, 2160, true, 16},
                       Case{8192, 8192, true, 2}, Case{16384, 16384, true, 1}}) {
    EXPECT_EQ(WorldCache::capacity({c.width, c.height, c.deep, 0, 0}), std::min(c.frames, WorldCache::kMaxFrames))
        << c.width << "x" << c.height;
  }
}

// A world about to be written whole keeps what its storage held, but the
// padding past each row's pixels is cleared; a cleared world is cleared also
// on storage used before.
TEST(WorldPixels, AWorldToBeWrittenKeepsItsStorageButClearsItsPadding) {
  for (const bool deep : {false, true}) {
    vphost::World w;
    w.allocate(500, 300, deep, 24);
    const PF_LayerDef& d = w.def();
    const size_t bytes = static_cast<size_t>(d.rowbytes) * static_cast<size_t>(d.height);
    std::memset(d.data, 0x5A, bytes);
    void* storage = d.data;
    w.allocate(500, 300, deep, 24, vphost::WorldPixels::kUnset);
    EXPECT_EQ(w.def().data, storage);  // taken again
    const size_t content = 500 * 4 * (deep ? 2 : 1);
    for (int y = 0; y < d.height; ++y) {
      const auto* row = static_cast<const uint8_t*>(d.data) + static_cast<size_t>(y) * d.rowbytes;
      EXPECT_EQ(row[0], 0x5A);
      for (size_t i = content; i < static_cast<size_t>(d.rowbytes); ++i) ASSERT_EQ(row[i], 0) << y << " " << i;
    }
    w.allocate(400, 300, deep, 0);  // smaller: same storage, all cleared
    EXPECT_EQ(w.def().data, storage);
    const auto* p = static_cast<const uint8_t*>(w.def().data);
    EXPECT_EQ(std::vector<uint8_t>(p, p + static_cast<size_t>(w.def().rowbytes) * 300),
              std::vector<uint8_t>(static_cast<size_t>(w.def().rowbytes) * 300, 0));
  }
}

}  // namespace
