// The input frame: fields woven at whole frames, float frames converted,
// RGBA frames copied one channel in, copies bounded by their sources.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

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
  unsigned depth;   // 8, or 32 for float samples
  bool laterWhole;  // the bitmap at t + 0.5 is a whole frame, not a field
  bool woven;
  int row0From, row1From;  // 1: field at t, 2: bitmap at t + 0.5
};

TEST(NonInterlaceBitmap, WeavesTheTwoFieldsOfAWholeFrameOnly) {
  const WeaveCase cases[] = {
      {1, 12.0, 8, false, true, 1, 2},
      {2, 12.0, 8, false, true, 2, 1},
      {1, 12.5, 8, false, false, 1, 1},
      // Float fields are woven at the second field's time too.
      {1, 12.5, 32, false, true, 1, 2},
      {2, 12.5, 32, false, true, 2, 1},
      // A whole frame half a frame later is copied alone, row for row.
      {1, 12.0, 8, true, true, 2, 2},
      {2, 12.0, 8, true, true, 2, 2},
  };
  // Each source row carries its own 8-bit value; a float sample holds it
  // over 256, which converts to value x 32767 / 256 truncated.
  const auto byteValue = [](int from, unsigned row) { return from == 1 ? 10 + row % 100 : 120 + row % 100; };
  for (const WeaveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << c.order << " t " << c.time << " depth " << c.depth
                                    << (c.laterWhole ? " whole frame later" : ""));
    const bool isFloat = c.depth == 32;
    const size_t fieldRowBytes = 2 * 720 * 4 * size_t{c.depth / 8};
    FakeHost host;
    FxRef<FxBitmap> a =
        FxRef<FxBitmap>::adopt(makeBitmap(720, 243, c.depth, kFxPixelFormatARGB, fieldRowBytes, c.order, 1));
    FxRef<FxBitmap> b = FxRef<FxBitmap>::adopt(
        c.laterWhole ? makeBitmap(720, 486, c.depth, kFxPixelFormatARGB, 0, c.order, 0)
                     : makeBitmap(720, 243, c.depth, kFxPixelFormatARGB, fieldRowBytes, c.order, 2));
    for (const auto& [bitmap, from] : {std::pair{a.get(), 1}, std::pair{b.get(), 2}}) {
      if (isFloat)
        fillRows<float>(*bitmap, [&, from = from](unsigned y) { return byteValue(from, y) / 256.0f; });
      else
        fillRows<uint8_t>(*bitmap, [&, from = from](unsigned y) { return byteValue(from, y); });
    }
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
    ASSERT_EQ(f->height(), 486u);
    EXPECT_EQ(f->depth(), isFloat ? 16 : 8);
    EXPECT_EQ(f->rowBytes(), 720u * 4 * (isFloat ? 2 : 1));
    for (unsigned y = 0; y < 486; ++y) {
      const int from = y % 2 == 0 ? c.row0From : c.row1From;
      const unsigned sourceRow = c.laterWhole ? y : y / 2;
      const int v = byteValue(from, sourceRow);
      const uint8_t* row = f->dataPtrARGBForPositionX_Y(0, y);
      if (isFloat) {
        const uint16_t* s = reinterpret_cast<const uint16_t*>(row);
        ASSERT_EQ(s[0], v * 32767 / 256) << y;
        ASSERT_EQ(s[720 * 4 - 1], v * 32767 / 256) << y;
      } else {
        ASSERT_EQ(row[0], v) << y;
        ASSERT_EQ(row[720 * 4 - 1], v) << y;
      }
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
  // A progressive float frame is converted whatever its channel order; the
  // samples keep their order, and only RGBA is copied one channel in.
  for (const unsigned format : {kFxPixelFormatRGBA, kFxPixelFormatARGB}) {
    SCOPED_TRACE(format);
    const bool rgba = format == kFxPixelFormatRGBA;
    FakeHost host;
    FxRef<FxBitmap> a = FxRef<FxBitmap>::adopt(makeBitmap(2, 1, 32, format));
    float* p = static_cast<float*>(a->dataPtr());
    const float values[8] = {1.0f, 0.5f, -0.1f, 1.0f, 0.25f, 0.0f, 2.0f, 0.75f};
    std::memcpy(p, values, sizeof values);
    host.setBitmap(4.5, a.get());
    FxRef<NonInterlaceBitmap> f = FxRef<NonInterlaceBitmap>::adopt(frameAt(host, 4.5, false, 0));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->depth(), 16);
    EXPECT_EQ(f->isRGBA(), rgba);
    EXPECT_EQ(f->rowBytes(), 2u * 4 * 2);
    EXPECT_EQ(f->dataPtrPluginFormat(), f->dataPtrARGB() + (rgba ? 2 : 0));
    const uint16_t* plugin = reinterpret_cast<const uint16_t*>(f->dataPtrPluginFormat());
    const uint16_t want[8] = {32767, 16383, 0, 32767, 8191, 0, 32767, 24575};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(plugin[i], want[i]) << i;
    // The ARGB view: channel 1 of pixel 1 is red.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(f->dataPtrARGB())[4 + 1], want[rgba ? 4 : 5]);
  }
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
