// The FxPlug host's frames: each frame a filter asks for is read from the
// footage once while it is among the ten read last, whatever order the
// requests come in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx_session.h"

namespace {

class CountingSource : public vphost::FrameSource {
 public:
  int count() const override { return 20; }
  int width() const override { return 8; }
  int height() const override { return 4; }
  bool load(int index, vphost::Frame& frame, std::string&) override {
    loads.push_back(index);
    frame.resize(8, 4, 8);
    frame.rgba.assign(frame.rgba.size(), static_cast<uint16_t>(index));
    return true;
  }
  std::vector<int> loads;
};

TEST(FxSessionFrames, TheTenFramesReadLastAreReadOnce) {
  CountingSource source;
  vphost::FxModule module;
  vphost::FxSession session(module, source, vphost::FxOptions{});
  // A nine-frame window moving over the clip, the render's own frame first.
  for (int t = 4; t < 8; ++t)
    for (const int k : {0, -1, 1, -2, 2, -3, 3, -4, 4}) {
      FxBitmap* b = nullptr;
      ASSERT_TRUE(session.inputBitmap(&b, t + k));
      // The bitmap shows the frame asked for.
      EXPECT_EQ(static_cast<const uint8_t*>(b->dataPtr())[1], t + k);
      b->release();
    }
  EXPECT_EQ(source.loads, (std::vector<int>{4, 3, 5, 2, 6, 1, 7, 0, 8, 9, 10, 11}));
  // Frame 0 was the least recently used of eleven: it is read again.
  FxBitmap* b = nullptr;
  ASSERT_TRUE(session.inputBitmap(&b, 0));
  b->release();
  EXPECT_EQ(source.loads.back(), 0);
  EXPECT_EQ(source.loads.size(), 13u);
}

}  // namespace
