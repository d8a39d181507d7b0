// A real picture through a source frame and back out through convertARGB:
// the colour round trip at the same size, and an enlargement followed by the
// matching reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pipeline/frames/FrameP_tsp.h"
#include "support/test_images.h"

namespace {

struct Host {
  const vptest::Picture* pic;
  int sampleBytes;
};

// The picture as ARGB of the host's sample size (16-bit: v * 128).
int fetchPicture(void* user, int32_t, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  const Host& host = *static_cast<Host*>(user);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 4 * w; ++i) {
      const int v = host.pic->rowPtr(y)[i];
      if (host.sampleBytes == 1)
        static_cast<uint8_t*>(dst)[size_t(y) * rowBytes + i] = uint8_t(v);
      else
        reinterpret_cast<short*>(static_cast<uint8_t*>(dst) + size_t(y) * rowBytes)[i] = short(v * 128);
    }
  *bytesPerSample = host.sampleBytes;
  return 0;
}

// PSNR of the colour samples of an ARGB buffer against the picture, on the
// picture's 8-bit scale.
template <class T>
double psnrAgainst(const vptest::Picture& pic, const std::vector<T>& out) {
  double se = 0;
  const double scale = sizeof(T) == 1 ? 1.0 : 1.0 / 128;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x)
      for (int c = 1; c < 4; ++c) {
        const double d = double(out[(size_t(y) * pic.width + x) * 4 + c]) * scale - pic.rowPtr(y)[4 * x + c];
        se += d * d;
      }
  const double mse = se / (3.0 * pic.width * pic.height);
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

template <class T>
void expectRoundTrip(double minSame, double minThereAndBack) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("flower_crop.png"), 4);
  ASSERT_GT(pic.width, 0);
  Host host{&pic, int(sizeof(T))};
  CFrameYUVfromARGB<T> src(pic.width, pic.height, 0, fetchPicture, &host);
  Frame& frame = src;
  ASSERT_EQ(frame.getFrame(0), 0);
  const int rowBytes = 4 * pic.width * int(sizeof(T));
  std::vector<T> same(size_t(4) * pic.width * pic.height);
  ASSERT_EQ(convertARGB<T>(src, same.data(), rowBytes, pic.width, pic.height, true, 0), 0);
  const double psnrSame = psnrAgainst(pic, same);
  EXPECT_GT(psnrSame, minSame);

  // Enlarged by 1.5 into an ARGB buffer, read back as a frame, reduced again.
  const int bw = pic.width * 3 / 2, bh = pic.height * 3 / 2;
  std::vector<T> big(size_t(4) * bw * bh);
  ASSERT_EQ(convertARGB<T>(src, big.data(), 4 * bw * int(sizeof(T)), bw, bh, false, 0), 0);
  CFrameP<T> bigFrame(bw, bh);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x)
      for (int k = 0; k < 3; ++k) bigFrame.planes[k].at(x, y) = big[(size_t(y) * bw + x) * 4 + 1 + k];
  std::vector<T> back(size_t(4) * pic.width * pic.height);
  ASSERT_EQ(convertARGB<T>(bigFrame, back.data(), rowBytes, pic.width, pic.height, true, 0), 0);
  const double psnrBack = psnrAgainst(pic, back);
  EXPECT_GT(psnrBack, minThereAndBack);
  std::printf("  %d-bit: same size %.2f dB, enlarged 1.5 and reduced %.2f dB\n", int(8 * sizeof(T)), psnrSame,
              psnrBack);
}

TEST(FrameRoundTrip, RealPicture8u) { expectRoundTrip<uint8_t>(45.0, 40.0); }
TEST(FrameRoundTrip, RealPicture16s) { expectRoundTrip<short>(70.0, 60.0); }

}  // namespace
