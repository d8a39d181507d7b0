// The region an extent-using effect renders: the extent's corner whichever
// order its edges come in, clipped to the output world.
#include <gtest/gtest.h>

#include "effect_region.h"

namespace {

TEST(EffectRegion, IsTheExtentInsideTheWorld) {
  struct Case {
    PF_Rect hint;  // top, left, bottom, right
    int left, top, width, height;
  };
  const Case cases[] = {
      {{0, 0, 224, 352}, 0, 0, 352, 224},        // the whole world
      {{30, 40, 130, 240}, 40, 30, 200, 100},    // inside
      {{130, 240, 30, 40}, 40, 30, 200, 100},    // edges the other way round
      {{100, 200, 400, 500}, 200, 100, 152, 124},  // past the right and bottom
      {{-20, -30, 60, 90}, 0, 0, 90, 60},        // before the left and top
      {{300, 400, 310, 420}, 352, 224, 0, 0},    // wholly outside: empty
      {{10, 10, 10, 50}, 10, 10, 40, 0},         // no rows: empty
  };
  PF_LayerDef world{};
  world.width = 352;
  world.height = 224;
  for (const Case& c : cases) {
    world.extent_hint = c.hint;
    const Extent e = effectRegion(world);
    SCOPED_TRACE(::testing::Message() << c.hint.left << "," << c.hint.top << " .. " << c.hint.right << ","
                                      << c.hint.bottom);
    EXPECT_EQ(e.left, c.left);
    EXPECT_EQ(e.top, c.top);
    EXPECT_EQ(e.width, c.width);
    EXPECT_EQ(e.height, c.height);
  }
}

}  // namespace
