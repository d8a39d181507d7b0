// The colour-conversion exports as a plug-in uses them: the library opened by
// file name, the functions bound by name, frames converted in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/loaded_library.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

using ColourFn = int (*)(int, void*, int, int, int);

class ColourExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    toYcc_ = lib_.bind<ColourFn>("ekARGB2AYCbCr");
    toRgb_ = lib_.bind<ColourFn>("ekAYCbCr2ARGB");
    ASSERT_NE(toYcc_, nullptr);
    ASSERT_NE(toRgb_, nullptr);
  }
  vptest::LoadedLibrary lib_;
  ColourFn toYcc_ = nullptr;
  ColourFn toRgb_ = nullptr;
};

// The photograph as an 8-bit ARGB frame whose rows are longer than 4 x width,
// with position-coded alpha and padding.
struct Frame8 {
  int w = 0, h = 0, rowBytes = 0;
  std::vector<uint8_t> data;
  explicit Frame8(int pad) {
    const vptest::Picture pic = vptest::loadPng(vptest::dataPath("bliznaca.png"), 3);
    w = pic.width, h = pic.height, rowBytes = 4 * w + pad;
    data.assign(size_t(rowBytes) * h, 0x3C);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &data[size_t(y) * rowBytes + 4 * x];
        p[0] = uint8_t(x * 3 + y);
        std::copy(pic.rowPtr(y) + 3 * x, pic.rowPtr(y) + 3 * x + 3, p + 1);
      }
  }
  bool colourSample(size_t i) const { return i % rowBytes < size_t(4 * w) && i % 4 != 0; }
};

TEST_F(ColourExports, EightBitRoundTripInPlaceKeepsAlphaAndStaysWithinTwo) {
  Frame8 f(20);
  const Frame8 original(20);
  ASSERT_EQ(toYcc_(0, f.data.data(), f.rowBytes, f.w, f.h), 1);
  for (size_t i = 0; i < f.data.size(); ++i) {
    if (!f.colourSample(i)) {
      ASSERT_EQ(f.data[i], original.data[i]) << i;
    }
  }
  int lo = 255, hi = 0;
  for (size_t i = 0; i < f.data.size(); ++i)
    if (f.colourSample(i)) lo = std::min<int>(lo, f.data[i]), hi = std::max<int>(hi, f.data[i]);
  EXPECT_GE(lo, 16);  // studio range
  EXPECT_LE(hi, 240);
  ASSERT_EQ(toRgb_(0, f.data.data(), f.rowBytes, f.w, f.h), 1);
  int worst = 0;
  for (size_t i = 0; i < f.data.size(); ++i) {
    if (!f.colourSample(i))
      ASSERT_EQ(f.data[i], original.data[i]) << i;
    else
      worst = std::max(worst, std::abs(int(f.data[i]) - int(original.data[i])));
  }
  // Exhaustive enumeration of the integer formulas bounds the round trip by 2.
  EXPECT_LE(worst, 2);
  EXPECT_GE(worst, 1);
}

TEST_F(ColourExports, SixteenBitFramesHoldZeroToFullScale) {
  const int w = 64, h = 9, rowBytes = 8 * w + 8;
  std::vector<uint16_t> frame(size_t(rowBytes / 2) * h);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t((i * 2654435761u) >> 7);  // all of 0..65535
  const std::vector<uint16_t> original = frame;
  ASSERT_EQ(toRgb_(1, frame.data(), rowBytes, w, h), 1);
  for (size_t i = 0; i < frame.size(); ++i) {
    const size_t inRow = i % size_t(rowBytes / 2);
    if (inRow >= size_t(4 * w) || inRow % 4 == 0)
      ASSERT_EQ(frame[i], original[i]);
    else
      ASSERT_LE(frame[i], 32768);
  }
  // RGB in 0..32768 survives the round trip closely.
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t(original[i] % 32769);
  const std::vector<uint16_t> rgb = frame;
  int worst = 0;
  ASSERT_EQ(toYcc_(1, frame.data(), rowBytes, w, h), 1);
  ASSERT_EQ(toRgb_(1, frame.data(), rowBytes, w, h), 1);
  for (size_t i = 0; i < frame.size(); ++i) {
    const size_t inRow = i % size_t(rowBytes / 2);
    if (inRow < size_t(4 * w) && inRow % 4 != 0) {
      ASSERT_LE(frame[i], 32768);
      worst = std::max(worst, std::abs(int(frame[i]) - int(rgb[i])));
    } else {
      ASSERT_EQ(frame[i], rgb[i]);
    }
  }
  // The three-digit factors of the two directions are inverse to within
  // 0.0017 (row sums of |M_back x M_fwd - I|) = 54 at full scale, plus 1.6
  // for the rounding of the YCbCr samples; clipping to 0..32768 only helps.
  EXPECT_LE(worst, 56);
  EXPECT_GE(worst, 1);
}

TEST_F(ColourExports, ModesAndRejectedArgumentsTouchNothing) {
  Frame8 f(4);
  const std::vector<uint8_t> original = f.data;
  EXPECT_EQ(toRgb_(2, f.data.data(), f.rowBytes, f.w, f.h), 1);
  EXPECT_EQ(toYcc_(2, f.data.data(), f.rowBytes, f.w, f.h), 1);
  for (int mode : {-1, 3, 100}) {
    EXPECT_EQ(toRgb_(mode, f.data.data(), f.rowBytes, f.w, f.h), 0);
    EXPECT_EQ(toYcc_(mode, f.data.data(), f.rowBytes, f.w, f.h), 0);
  }
  for (ColourFn fn : {toRgb_, toYcc_}) {
    EXPECT_EQ(fn(0, nullptr, f.rowBytes, f.w, f.h), 0);
    EXPECT_EQ(fn(0, f.data.data(), f.rowBytes, -1, f.h), 0);
    EXPECT_EQ(fn(0, f.data.data(), 4 * f.w - 1, f.w, f.h), 0);
    EXPECT_EQ(fn(1, f.data.data(), f.rowBytes, f.w / 2, -3), 0);
    EXPECT_EQ(fn(0, f.data.data(), f.rowBytes, 0, f.h), 1);  // nothing to convert
  }
  EXPECT_EQ(f.data, original);
}

}  // namespace
