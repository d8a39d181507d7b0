// The edge-sharpening exports as the plug-ins use them: the library opened by
// file name, the functions bound by name, frames sharpened in place.
#include <gtest/gtest.h>

#include <string>

#include "image/edge/edge_front_ends.h"
#include "image/edge/test_edge_common.h"
#include "support/loaded_library.h"
#include "vidproc.h"

namespace {

using edt::HostFrame;
using edt::photoFrame;

using EdgeC1Fn = int (*)(int, void*, int, int, int, int, double, double, double, double, double);
using AYCbCrEdgeFn = int (*)(int, void*, int, int, int, double, double, double, double, double, double, double, int,
                             int, double, double, double, int);
using ColourFn = int (*)(int, void*, int, int, int);

// The fixture binds the four exports by name. Every test fails in SetUp if any of them is missing.
class EdgeExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    edgeC1_ = lib_.bind<EdgeC1Fn>("ekEdgeC1");
    edge_ = lib_.bind<AYCbCrEdgeFn>("ekAYCbCrEdge");
    toYcc_ = lib_.bind<ColourFn>("ekARGB2AYCbCr");
    toRgb_ = lib_.bind<ColourFn>("ekAYCbCr2ARGB");
    ASSERT_NE(edgeC1_, nullptr);
    ASSERT_NE(edge_, nullptr);
    ASSERT_NE(toYcc_, nullptr);
    ASSERT_NE(toRgb_, nullptr);
  }

  // The RGB edge effects' render: each colour channel with the defaults
  // (crisp 1.6, sharp 1.2, details 100 x 1.5258789e-7 / 1.25, radius 1.25).
  template <class T>
  void sharpenRgb(HostFrame<T>& f, int rowBytes, int height) {
    // c runs over the colour channels 1 to 3 of each ARGB pixel, so alpha at offset 0 is never
    // passed in. The pixel stride is 4 samples, and the mode sizeof(T) - 1 gives 0 for 8-bit and 1
    // for 16-bit frames.
    for (int c = 1; c <= 3; ++c)
      ASSERT_EQ(edgeC1_(sizeof(T) - 1, f.ptr() + c, 4, rowBytes, f.w, height, 1.2, 100 * 1.5258789e-7 / 1.25, 1.25,
                        1.25, 1.6),
                1);
  }

  // The colour-bleed effects' render with their defaults: to AYCbCr, the edge
  // step, back to ARGB.
  template <class T>
  int sharpenYcc(HostFrame<T>& f, int rowBytes, int height, double crisp = 1.6) {
    const int mode = sizeof(T) - 1;
    // The two colour conversions work in place, and their return values are ignored. Only the edge
    // step's answer is returned.
    toYcc_(mode, f.ptr(), rowBytes, f.w, height);
    const int r = edge_(mode, f.ptr(), rowBytes, f.w, height, 1.2, 8.0032e-6, 1.25, 1.25, crisp, 0.75, 0.75, 0, 0,
                        2.0, 2.0, 0.0128, 1);
    toRgb_(mode, f.ptr(), rowBytes, f.w, height);
    return r;
  }

  vptest::LoadedLibrary lib_;
  EdgeC1Fn edgeC1_ = nullptr;
  AYCbCrEdgeFn edge_ = nullptr;
  ColourFn toYcc_ = nullptr;
  ColourFn toRgb_ = nullptr;
};

// Positions are counted in samples within a row: i mod (rowBytes / sizeof(T)). A sample is colour
// when it lies within 4 * w and is not at pixel offset 0. Alpha and any padding past 4 * w must
// match exactly; with w = 3, samples 0, 4 and 8 are alpha and samples from 12 onward are padding.
template <class T>
bool alphaAndPaddingKept(const HostFrame<T>& a, const HostFrame<T>& b) {
  for (size_t i = 0; i < a.data.size(); ++i) {
    const size_t inRow = i % (a.rowBytes / sizeof(T));
    const bool colour = inRow < size_t(4 * a.w) && inRow % 4 != 0;
    if (!colour && a.data[i] != b.data[i]) return false;
  }
  return true;
}

TEST_F(EdgeExports, RgbEdgeDefaultsSharpenABlurredPhotograph) {
  {
    const HostFrame<uint8_t> sharp = photoFrame<uint8_t>(false), blurred = photoFrame<uint8_t>(true);
    HostFrame<uint8_t> f = blurred;
    sharpenRgb(f, f.rowBytes, f.h);
    EXPECT_GT(edt::psnrFrame(f, sharp, 8, 255), edt::psnrFrame(blurred, sharp, 8, 255) + 0.5);
    EXPECT_TRUE(alphaAndPaddingKept(f, blurred));
  }
  {
    const HostFrame<uint16_t> sharp = photoFrame<uint16_t>(false), blurred = photoFrame<uint16_t>(true);
    HostFrame<uint16_t> f = blurred;
    sharpenRgb(f, f.rowBytes, f.h);
    // The 16-bit frames are scored against a peak of 32768, where the 8-bit ones use 255.
    EXPECT_GT(edt::psnrFrame(f, sharp, 8, 32768), edt::psnrFrame(blurred, sharp, 8, 32768) + 0.5);
    EXPECT_TRUE(alphaAndPaddingKept(f, blurred));
  }
}

TEST_F(EdgeExports, ColourBleedDefaultsSharpenABlurredPhotograph) {
  const HostFrame<uint8_t> sharp = photoFrame<uint8_t>(false), blurred = photoFrame<uint8_t>(true);
  HostFrame<uint8_t> plain = blurred, f = blurred;
  // The crisp 0 run goes through the same conversions and chroma work. It is the baseline, so the
  // gain measured below comes from the edge step alone and not from conversion rounding.
  EXPECT_EQ(sharpenYcc(plain, plain.rowBytes, plain.h, 0.0), 1);  // crisp 0: conversions and chroma work only
  EXPECT_EQ(sharpenYcc(f, f.rowBytes, f.h), 1);
  EXPECT_GT(edt::psnrFrame(f, sharp, 8, 255), edt::psnrFrame(plain, sharp, 8, 255) + 0.5);
  EXPECT_TRUE(alphaAndPaddingKept(f, blurred));

  const HostFrame<uint16_t> sharp16 = photoFrame<uint16_t>(false), blurred16 = photoFrame<uint16_t>(true);
  HostFrame<uint16_t> plain16 = blurred16, f16 = blurred16;
  sharpenYcc(plain16, plain16.rowBytes, plain16.h, 0.0);
  EXPECT_EQ(sharpenYcc(f16, f16.rowBytes, f16.h), 1);
  EXPECT_GT(edt::psnrFrame(f16, sharp16, 8, 32768), edt::psnrFrame(plain16, sharp16, 8, 32768) + 0.5);
  EXPECT_TRUE(alphaAndPaddingKept(f16, blurred16));
}

// One field of interlaced video: twice the pitch, half the height. The other
// field's rows are not touched.
TEST_F(EdgeExports, AFieldLeavesTheOtherFieldAlone) {
  const HostFrame<uint8_t> blurred = photoFrame<uint8_t>(true, 200, 120);
  HostFrame<uint8_t> f = blurred, g = blurred;
  // Doubling the pitch and halving the height makes the export see only the even rows, starting at
  // row 0. Each odd row must then stay byte for byte as it was.
  sharpenRgb(f, 2 * f.rowBytes, f.h / 2);
  EXPECT_EQ(sharpenYcc(g, 2 * g.rowBytes, g.h / 2), 1);
  for (int y = 1; y < f.h; y += 2)
    for (int x = 0; x < f.w; ++x)
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(f.at(x, y, c), blurred.at(x, y, c)) << x << "," << y;
        ASSERT_EQ(g.at(x, y, c), blurred.at(x, y, c)) << x << "," << y;
      }
  // This checks that the processed field really changed, so the untouched odd rows mean something.
  EXPECT_FALSE(f == blurred);
}

// Each export hands its settings to its body in their order: with every X
// setting apart from its Y twin, the export and the body give the same
// frame, byte for byte.
TEST_F(EdgeExports, PassTheirSettingsToTheirBodiesInOrder) {
  const HostFrame<uint8_t> blurred = photoFrame<uint8_t>(true, 64, 48);
  HostFrame<uint8_t> viaExport = blurred, direct = blurred;
  // ptr() + 2 selects colour channel 2. Each setting takes a distinct value, so handing any two in
  // the wrong order would change the bytes.
  ASSERT_EQ(edgeC1_(0, viaExport.ptr() + 2, 4, viaExport.rowBytes, 64, 48, 1.3, 2e-5, 0.8, 2.0, 1.6), 1);
  ASSERT_EQ(enhanceEdges_C1(0, direct.ptr() + 2, 4, direct.rowBytes, 64, 48, 1.3, 2e-5, 0.8, 2.0, 1.6), 1);
  EXPECT_TRUE(viaExport == direct);
  EXPECT_FALSE(viaExport == blurred);

  // Both frames go back to the blurred picture before the AYCbCr export is compared with its body.
  viaExport = direct = blurred;
  ASSERT_EQ(edge_(0, viaExport.ptr(), viaExport.rowBytes, 64, 48, 1.2, 8e-6, 0.8, 2.0, 1.6, 0.9, 0.3, 1, 0, 2.5, 1.0,
                  0.0128, 1),
            1);
  ASSERT_EQ(enhanceEdges_AYCbCr(0, direct.ptr(), direct.rowBytes, 64, 48, 1.2, 8e-6, 0.8, 2.0, 1.6, 0.9, 0.3, 1, 0,
                                2.5, 1.0, 0.0128, 1),
            1);
  EXPECT_TRUE(viaExport == direct);
  EXPECT_FALSE(viaExport == blurred);
}

TEST_F(EdgeExports, RejectedCallsAnswerZeroAndLeaveTheFrame) {
  HostFrame<uint8_t> f = photoFrame<uint8_t>(true, 40, 30);
  const HostFrame<uint8_t> before = f;
  // These calls are refused, in order, for: a pixel stride of 2, mode 3, a null frame, and a
  // 100-byte pitch when 4 * 40 = 160 bytes are needed.
  EXPECT_EQ(edgeC1_(0, f.ptr() + 1, 2, f.rowBytes, 40, 30, 1.2, 1e-5, 1.25, 1.25, 1.6), 0);
  EXPECT_EQ(edgeC1_(3, f.ptr() + 1, 4, f.rowBytes, 40, 30, 1.2, 1e-5, 1.25, 1.25, 1.6), 0);
  EXPECT_EQ(edgeC1_(0, nullptr, 4, f.rowBytes, 40, 30, 1.2, 1e-5, 1.25, 1.25, 1.6), 0);
  EXPECT_EQ(edgeC1_(0, f.ptr() + 1, 4, 100, 40, 30, 1.2, 1e-5, 1.25, 1.25, 1.6), 0);
  // These are refused for mode 2, a negative width, and a 100-byte pitch in 16-bit mode, where a
  // row needs 320 bytes.
  EXPECT_EQ(edge_(2, f.ptr(), f.rowBytes, 40, 30, 1.2, 1e-5, 1.25, 1.25, 1.6, 0.75, 0.75, 0, 0, 2, 2, 0.01, 1), 0);
  EXPECT_EQ(edge_(0, f.ptr(), f.rowBytes, -4, 30, 1.2, 1e-5, 1.25, 1.25, 1.6, 0.75, 0.75, 0, 0, 2, 2, 0.01, 1), 0);
  EXPECT_EQ(edge_(1, f.ptr(), 100, 40, 30, 1.2, 1e-5, 1.25, 1.25, 1.6, 0.75, 0.75, 0, 0, 2, 2, 0.01, 1), 0);
  EXPECT_TRUE(f == before);
  // Identity settings: done, and nothing changes.
  EXPECT_EQ(edgeC1_(0, f.ptr() + 2, 4, f.rowBytes, 40, 30, 1.0, 1e-5, 1.25, 1.25, 0.0), 1);
  // The last argument, 77, lies outside the 0 and 1 used elsewhere, and the call is still
  // accepted.
  EXPECT_EQ(edge_(0, f.ptr(), f.rowBytes, 40, 30, 1.0, 1e-5, 0.3, 0.3, 1.0, 0.3, 0.3, 0, 0, 0.3, 0.3, 0.01, 77), 1);
  EXPECT_TRUE(f == before);
}

}  // namespace
