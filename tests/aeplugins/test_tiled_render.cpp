// What the shell gives a tiled effect: worlds as frame views, the output's
// extent, the host's progress and locked host handles as tile buffers, and
// the kit's walk over them on a host world.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ae_session.h"
#include "handle_suite.h"
#include "tiled_render.h"

extern "C" PF_Err EntryPointFunc(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*);
extern "C" const PF_Registration EffectRegistration;

namespace {

TEST(TiledRender, WorldsAsFrameViewsAndTheOutputsExtent) {
  uint16_t samples[4 * 3 * 2] = {};
  PF_LayerDef w{};
  w.world_flags = PF_WorldFlag_DEEP;
  w.data = samples;
  w.rowbytes = 24;
  w.width = 3;
  w.height = 2;
  w.extent_hint = {5, 40, 1, 10};  // top, left, bottom, right: reversed edges
  const HostFrameView v = frameView(w);
  EXPECT_EQ(v.data, samples);
  EXPECT_EQ(v.rowBytes, 24);
  EXPECT_EQ(v.width, 3);
  EXPECT_EQ(v.height, 2);
  EXPECT_TRUE(v.deep);
  EXPECT_TRUE(v.usable());
  const Extent e = outputExtent(w);
  EXPECT_EQ(e.left, 40);
  EXPECT_EQ(e.top, 5);
  EXPECT_EQ(e.width, 30);
  EXPECT_EQ(e.height, 4);
  w.world_flags = 0;
  EXPECT_FALSE(frameView(w).deep);
}

std::vector<std::pair<int, int>> gReports;
PF_Err recordProgress(PF_ProgPtr, A_long count, A_long total) {
  gReports.emplace_back(count, total);
  return count == 2 ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

// A walk with the host's progress stops at the host's answer, which the
// effect returns; the tiles finished before stay in the output.
TEST(TiledRender, TheHostsProgressStopsTheWalk) {
  gReports.clear();
  PF_InData in{};
  in.inter.progress = recordProgress;
  std::vector<uint8_t> input(4 * 20 * 20, 7), output(4 * 20 * 20, 0);
  const HostFrameView src{input.data(), 80, 20, 20, false}, dst{output.data(), 80, 20, 20, false};
  const TileSpec spec{14, 14, 2, 2, 0, 0, 20, 20};  // 2 x 2 tiles
  std::vector<uint8_t> tile(spec.tileBytes(false));
  const WalkResult r = walkTiles(spec, src, dst, tile.data(), [](const TileStep&) {}, hostProgress(&in));
  EXPECT_EQ(r.end, WalkEnd::kStopped);
  EXPECT_EQ(r.status, PF_Interrupt_CANCEL);
  EXPECT_EQ(gReports, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
  EXPECT_EQ(output[4 * (1 * 20 + 1) + 1], 7);    // first tile
  EXPECT_EQ(output[4 * (1 * 20 + 15) + 1], 7);   // second tile
  EXPECT_EQ(output[4 * (15 * 20 + 1) + 1], 0);   // third, never walked
  EXPECT_EQ(output[4 * (1 * 20 + 1)], 0);        // alpha untouched
}

// A tile buffer is a host handle, locked while it lives and disposed of
// after; a host without the handle suite makes it throw the suite handler's
// status, which the entry point turns into the command's result.
TEST(TiledRender, HostTileBuffersAreHostHandles) {
  vphost::MemorySource none({});
  vphost::AeEffect effect;
  effect.attach(EntryPointFunc, &EffectRegistration);
  vphost::AeSession session(effect, none, {});
  const int64_t before = vphost::liveHandles();
  {
    HostTileBuffer a(&session.inData(), 3 * 16 * 16);
    HostTileBuffer b(&session.inData(), 3 * 16 * 16 * 2);
    ASSERT_NE(a.buffer(), nullptr);
    ASSERT_NE(b.buffer(), nullptr);
    EXPECT_NE(a.buffer(), b.buffer());
    EXPECT_EQ(vphost::liveHandles(), before + 2);
    static_cast<uint8_t*>(a.buffer())[3 * 16 * 16 - 1] = 1;  // the whole size is there
    HostTileBuffer none0(&session.inData(), 0);
    EXPECT_EQ(none0.buffer(), nullptr);
  }
  EXPECT_EQ(vphost::liveHandles(), before);

  vphost::AeOptions o;
  o.withheldSuites = {kPFHandleSuite};
  vphost::AeSession withheld(effect, none, o);
  EXPECT_THROW(HostTileBuffer(&withheld.inData(), 64), int);
}

}  // namespace
