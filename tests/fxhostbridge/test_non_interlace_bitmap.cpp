// The input frame: fields woven at whole frames, float frames converted,
// RGBA frames copied one channel in, copies bounded by their sources.
#include <gtest/gtest.h>

#include <cstring>

#include "NonInterlaceBitmap.h"
#include "fake_host.h"

namespace {

using fxtest::FakeHost;
using fxtest::makeBitmap;

// Fills every sample of row y with value(y).
template <class T, class F>
void fillRows(FxBitmap& b, F value) {
  for (unsigned y = 0; y < b.height(); ++y) {
    T* p = static_cast<T*>(b.dataPtrForPositionX_Y(0, y));
    for (unsigned i = 0; i < 4 * b.width(); ++i) p[i] = static_cast<T>(value(y));
  }
}

NonInterlaceBitmap* frameAt(FakeHost& host, double t, bool gathers, unsigned order = 1, FxImage* input = nullptr) {
  FxRenderInfo info;
  info.time = t;
  info.fieldOrder = order;
  return NonInterlaceBitmap::initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap_useSourceBitmap(
      apiForProtocol<FxTemporalImageAPI>(&host), info, t, gathers, input, false);
}

struct WeaveCase {
  unsigned order;
  double time;
  bool woven;
  int row0From, row1From;  // 1: field at t, 2: field at t + 0.5
};

TEST(NonInterlaceBitmap, WeavesTheTwoFieldsOfAWholeFrameOnly) {
  const WeaveCase cases[] = {{1, 12.0, true, 1, 2}, {2, 12.0, true, 2, 1}, {1, 12.5, false, 1, 1}};
  for (const WeaveCase& c : cases) {
    FakeHost host;
    FxRef<FxBitmap> a = FxRef<FxBitmap>::adopt(makeBitmap(720, 243, 8, kFxPixelFormatARGB, 2 * 720 * 4, c.order, 1));
    FxRef<FxBitmap> b = FxRef<FxBitmap>::adopt(makeBitmap(720, 243, 8, kFxPixelFormatARGB, 2 * 720 * 4, c.order, 2));
    fillRows<uint8_t>(*a, [](unsigned y) { return 10 + y % 100; });
    fillRows<uint8_t>(*b, [](unsigned y) { return 120 + y % 100; });
    host.setBitmap(c.time, a.get());
    host.setBitmap(c.time + 0.5, b.get());
    FxRef<NonInterlaceBitmap> f = FxRef<NonInterlaceBitmap>::adopt(frameAt(host, c.time, true, c.order));
    ASSERT_TRUE(f);
    if (!c.woven) {
      EXPECT_EQ(f->height(), 243u);
      EXPECT_EQ(f->dataPtrARGB(), a->dataPtr()) << "the host bitmap is used directly";
      EXPECT_EQ(host.fetches.size(), 1u);
      continue;
    }
    EXPECT_TRUE(f->woven());
    EXPECT_EQ(f->width(), 720u);
    EXPECT_EQ(f->height(), 486u);
    EXPECT_EQ(f->rowBytes(), 720u * 4);
    const auto fieldValue = [&](int from, unsigned fieldRow) { return from == 1 ? 10 + fieldRow % 100 : 120 + fieldRow % 100; };
    for (unsigned y = 0; y < 486; ++y) {
      const uint8_t* row = f->dataPtrARGBForPositionX_Y(0, y);
      const int from = y % 2 == 0 ? c.row0From : c.row1From;
      ASSERT_EQ(row[0], fieldValue(from, y / 2)) << y;
      ASSERT_EQ(row[720 * 4 - 1], fieldValue(from, y / 2)) << y;
    }
  }
}

TEST(NonInterlaceBitmap, WeaveCopiesNoMoreThanEachSourceHolds) {
  // The later field is shorter and narrower than the first: the copy stops
  // at its rows and row length, and the rest of the buffer is zero.
  FakeHost host;
  FxRef<FxBitmap> a = FxRef<FxBitmap>::adopt(makeBitmap(16, 5, 8, kFxPixelFormatARGB, 2 * 16 * 4, 1, 1));
  FxRef<FxBitmap> b = FxRef<FxBitmap>::adopt(makeBitmap(8, 3, 8, kFxPixelFormatARGB, 2 * 8 * 4, 1, 2));
  fillRows<uint8_t>(*a, [](unsigned) { return 7; });
  fillRows<uint8_t>(*b, [](unsigned) { return 9; });
  host.setBitmap(3.0, a.get());
  host.setBitmap(3.5, b.get());
  FxRef<NonInterlaceBitmap> f = FxRef<NonInterlaceBitmap>::adopt(frameAt(host, 3.0, true));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->height(), 10u);
  for (unsigned y = 0; y < 10; ++y) {
    const uint8_t* row = f->dataPtrARGBForPositionX_Y(0, y);
    for (unsigned i = 0; i < 16 * 4; ++i) {
      const int want = y % 2 == 0 ? 7 : (y / 2 < 3 && i < 8 * 4 ? 9 : 0);
      ASSERT_EQ(row[i], want) << y << " " << i;
    }
  }
}

TEST(NonInterlaceBitmap, FloatRgbaBecomes16BitOneChannelIn) {
  FakeHost host;
  FxRef<FxBitmap> a = FxRef<FxBitmap>::adopt(makeBitmap(2, 1, 32, kFxPixelFormatRGBA));
  float* p = static_cast<float*>(a->dataPtr());
  const float values[8] = {1.0f, 0.5f, -0.1f, 1.0f, 0.25f, 0.0f, 2.0f, 0.75f};
  std::memcpy(p, values, sizeof values);
  host.setBitmap(4.5, a.get());
  FxRef<NonInterlaceBitmap> f = FxRef<NonInterlaceBitmap>::adopt(frameAt(host, 4.5, false, 0));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->depth(), 16);
  EXPECT_TRUE(f->isRGBA());
  EXPECT_EQ(f->dataPtrPluginFormat(), f->dataPtrARGB() + 2);
  const uint16_t* rgba = reinterpret_cast<const uint16_t*>(f->dataPtrPluginFormat());
  const uint16_t want[8] = {32767, 16383, 0, 32767, 8191, 0, 32767, 24575};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rgba[i], want[i]) << i;
  // The ARGB view: channel 1 of pixel 0 is red.
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(f->dataPtrARGB())[1], 32767);
}

TEST(NonInterlaceBitmap, RgbaAlwaysHasAnOwnBuffer) {
  for (const unsigned depth : {8u, 16u}) {
    FakeHost host;
    FxRef<FxBitmap> a = FxRef<FxBitmap>::adopt(makeBitmap(3, 2, depth, kFxPixelFormatRGBA));
    fillRows<uint8_t>(*a, [](unsigned y) { return 40 + y; });
    FxRenderInfo info;
    FxRef<NonInterlaceBitmap> f = FxRef<NonInterlaceBitmap>::adopt(
        NonInterlaceBitmap::initWithTemporalAPI_withInfo_atTime_gathersFields_renderInputBitmap(
            apiForProtocol<FxTemporalImageAPI>(&host), info, 0.0, false, a.get()));
    ASSERT_TRUE(f);
    EXPECT_TRUE(host.fetches.empty()) << "a progressive render input is used as given";
    ASSERT_NE(f->dataPtrARGB(), nullptr);
    EXPECT_NE(f->dataPtrPluginFormat(), static_cast<unsigned char*>(a->dataPtr()));
    EXPECT_EQ(f->dataPtrPluginFormat() - f->dataPtrARGB(), depth / 8);
    EXPECT_EQ(std::memcmp(f->dataPtrPluginFormatForPositionX_Y(0, 1), a->dataPtrForPositionX_Y(0, 1), 3 * 4 * depth / 8),
              0);
  }
}

TEST(NonInterlaceBitmap, RenderInputWithProgressiveInfoIsNotWoven) {
  FakeHost host;
  FxRef<FxBitmap> a = FxRef<FxBitmap>::adopt(makeBitmap(8, 3, 8, kFxPixelFormatARGB, 2 * 8 * 4, 1, 1));
  FxRef<NonInterlaceBitmap> f = FxRef<NonInterlaceBitmap>::adopt(frameAt(host, 5.0, true, 0, a.get()));
  ASSERT_TRUE(f);
  EXPECT_TRUE(host.fetches.empty());
  EXPECT_FALSE(f->woven());
  EXPECT_EQ(f->height(), 3u);
}

TEST(NonInterlaceBitmap, MissingBitmapsAnswerNullWithTheLogLine) {
  fxtest::LogCapture log;
  FakeHost host;
  EXPECT_EQ(frameAt(host, 1.0, false), nullptr);
  FxRef<FxBitmap> a = FxRef<FxBitmap>::adopt(makeBitmap(8, 3, 8, kFxPixelFormatARGB, 2 * 8 * 4, 1, 1));
  host.setBitmap(1.0, a.get());
  EXPECT_EQ(frameAt(host, 1.0, true), nullptr) << "no bitmap half a frame later";
  EXPECT_TRUE(log.has("Could not load bitmap in NonInterlaceBitmap::initWithTemporalAPI"));
}

}  // namespace
