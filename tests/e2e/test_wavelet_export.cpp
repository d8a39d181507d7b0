// mrwldn4scale_ARGBJointly as the effects bind it: by name from the library
// opened by file name. It gives the body's result and bytes, refuses what
// would read or write outside the caller's buffers, and answers 0 instead of
// letting an allocation failure out.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "filters/wavelet/wldn4scale_argb.h"
#include "support/loaded_library.h"
#include "vidproc.h"

namespace {

using WaveletFn = decltype(&mrwldn4scale_ARGBJointly);

class WaveletExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    fn_ = lib_.bind<WaveletFn>("mrwldn4scale_ARGBJointly");
    ASSERT_NE(fn_, nullptr);
  }
  vptest::LoadedLibrary lib_;
  WaveletFn fn_ = nullptr;
};

struct Frames {
  int w = 120, h = 90, pitch = 4 * 120 + 16;
  std::vector<uint8_t> src, dst;
  float thr[12] = {1, 1, 1, 2, 2, 2, 4, 4, 4, 0, 0, 0};
  float gain[12] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  float gHi[4] = {1, 1, 1.2f, 0};
  Frames() : src(size_t(pitch) * h), dst(size_t(pitch) * h, 0x11) {
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t((i * 13 + i / pitch * 7) % 241);
  }
  int call(WaveletFn fn, int x, int y, int tw, int th, void* d, int orientations = 4) {
    return fn(0, src.data(), pitch, w, h, x, y, tw, th, d, pitch, thr, gain, gHi, 0.1f, orientations, 3);
  }
};

// With the four filter directions the plug-ins pass, and with eight.
TEST_F(WaveletExport, GivesTheBodysResultAndBytes) {
  for (const int orientations : {4, 8}) {
    Frames f;
    std::vector<uint8_t> direct = f.dst;
    ASSERT_EQ(f.call(fn_, 30, 20, 50, 40, f.dst.data(), orientations), 1);
    ASSERT_EQ(wldn4scale_ARGBJointly(0, f.src.data(), f.pitch, f.w, f.h, 30, 20, 50, 40, direct.data(), f.pitch, f.thr,
                                     f.gain, f.gHi, 0.1f, orientations, 3),
              1);
    EXPECT_TRUE(f.dst == direct) << orientations;
    EXPECT_FALSE(f.dst == std::vector<uint8_t>(f.dst.size(), 0x11));
  }
}

TEST_F(WaveletExport, RefusesAndCatchesWithoutWriting) {
  Frames f;
  const std::vector<uint8_t> before = f.dst;
  EXPECT_EQ(f.call(fn_, 30, 20, 50, 40, nullptr), 0);
  EXPECT_EQ(f.call(fn_, 121, 0, 50, 40, f.dst.data()), 0);
  EXPECT_EQ(f.call(fn_, 0, 0, -2, 40, f.dst.data()), 0);
  EXPECT_EQ(fn_(3, f.src.data(), f.pitch, f.w, f.h, 0, 0, 50, 40, f.dst.data(), f.pitch, f.thr, f.gain, f.gHi, 0.1f, 4,
                3),
            0);
  // Work planes too wide for a row step: the allocation fails inside the
  // body and the export answers 0.
  EXPECT_EQ(f.call(fn_, 0, 0, 600000000, 10, f.dst.data()), 0);
  EXPECT_TRUE(f.dst == before);
}

// A caller that sizes its arrays by the scale count it passes is never read
// past: counts outside 2..4 are refused with the destination untouched.
TEST_F(WaveletExport, ScaleCountsOutside2To4AreRefused) {
  Frames f;
  const std::vector<uint8_t> before = f.dst;
  for (const int L : {1, 0, -1, 5}) {
    const size_t n = L > 0 ? size_t(L) : 0;
    std::unique_ptr<float[]> thr(new float[3 * n]()), gain(new float[3 * n]()), gHi(new float[n]());
    EXPECT_EQ(fn_(0, f.src.data(), f.pitch, f.w, f.h, 0, 0, 50, 40, f.dst.data(), f.pitch, thr.get(), gain.get(),
                  gHi.get(), 0.1f, 4, L),
              0)
        << L;
  }
  EXPECT_TRUE(f.dst == before);
}

}  // namespace
