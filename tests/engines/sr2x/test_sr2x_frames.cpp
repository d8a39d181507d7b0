// The 2x frame drivers: what they refuse, the block each call writes and
// what it holds (the kernel on the frames' windows), the unrefined and
// rejected-kernel paths, exact enlargement of uniform and linear frames over
// the pipeline's tiles, one thread against eight, and the quality of the
// enlargement of real footage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

#include "image/edge/enh_edge.h"
#include "image/core/image_ops.h"
#include "sr2x_test_support.h"
#include "support/lanczos.h"

namespace {

using namespace sr2xtest;

template <class T>
class Sr2xFrames : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, int16_t>;
TYPED_TEST_SUITE(Sr2xFrames, SampleTypes);

template <class T>
int scaled(int v8) {
  return std::is_same_v<T, uint8_t> ? v8 : v8 * 128;
}

// Values 10..100 (8-bit units): no written sample can reach the sentinel.
int picture(int k, int x, int y) { return 10 + (x * 7 + y * 13 + k * 5 + (x * y) % 11) % 91; }

template <class T>
int call(const Sequence<T>& s, int count, int x, int y, int w, int h, Image<T>* dst, const Params& p) {
  const Image<T>* f[kFrames];
  s.pointers(f);
  return sr2xFrames<T>(f, count, x, y, w, h, dst, p);
}

// ---- refusals ------------------------------------------------------------------------

TYPED_TEST(Sr2xFrames, RefusedCallsWriteNothing) {
  using T = TypeParam;
  const int W = 60, H = 50, sentinel = Kind<T>::kMax;
  Sequence<T> s(W, H, [](int k, int x, int y) { return scaled<T>(picture(k, x, y)); });
  const Params p = Params{}.scaled<T>();
  Image<T> dst;
  fill(dst, 2 * W, 2 * H, sentinel);
  EXPECT_EQ(call(s, 6, 0, 0, 20, 20, &dst, p), 0);
  EXPECT_EQ(call(s, 8, 0, 0, 20, 20, &dst, p), 0);
  EXPECT_EQ(call(s, 7, -1, 0, 20, 20, &dst, p), 0);
  EXPECT_EQ(call(s, 7, 0, H, 20, 20, &dst, p), 0);
  EXPECT_EQ(call(s, 7, W, 0, 20, 20, &dst, p), 0);
  EXPECT_EQ(call(s, 7, 5, 5, 0, 20, &dst, p), 0);
  EXPECT_EQ(call(s, 7, 5, 5, 20, -3, &dst, p), 0);
  EXPECT_EQ(call<T>(s, 7, 5, 5, 20, 20, nullptr, p), 0);
  const Image<T>* f[kFrames];
  s.pointers(f);
  f[6] = nullptr;
  EXPECT_EQ(sr2xFrames<T>(f, 7, 0, 0, 20, 20, &dst, p),
            0);
  Image<T> small;
  fill(small, W - 1, H, 0);
  s.pointers(f);
  f[2] = &small;
  EXPECT_EQ(sr2xFrames<T>(f, 7, 0, 0, 20, 20, &dst, p),
            0);
  EXPECT_EQ(
      sr2xFrames<T>(nullptr, 7, 0, 0, 20, 20, &dst, p),
      0);
  EXPECT_EQ(firstNotEqual(dst, sentinel, 0, 0, 2 * W, 2 * H), "");
}

// ---- the written block -----------------------------------------------------------------------

struct RectCase {
  const char* name;
  int x, y, w, h;
};

const RectCase kRects[] = {
    {"inside", 17, 9, 21, 13},
    {"top-left corner", 0, 0, 16, 10},
    {"past the right edge", 50, 20, 30, 8},
    {"past the bottom edge", 11, 41, 9, 40},
    {"the whole frame", 0, 0, 60, 50},
    {"one pixel at the far corner", 59, 49, 1, 1},
};

TYPED_TEST(Sr2xFrames, EachCallWritesExactlyItsBlock) {
  using T = TypeParam;
  const int W = 60, H = 50, sentinel = Kind<T>::kMax;
  Sequence<T> s(W, H, [](int k, int x, int y) { return scaled<T>(picture(k, x, y)); });
  Sequence<T> original(W, H, [](int k, int x, int y) { return scaled<T>(picture(k, x, y)); });
  for (const RectCase& r : kRects) {
    SCOPED_TRACE(r.name);
    Image<T> dst;
    fill(dst, 2 * W, 2 * H, sentinel);
    ASSERT_EQ(call(s, 7, r.x, r.y, r.w, r.h, &dst, Params{}.scaled<T>()), 1);
    const int cw = std::min(r.w, W - r.x), ch = std::min(r.h, H - r.y);
    for (int Y = 0; Y < 2 * H; ++Y)
      for (int X = 0; X < 2 * W; ++X) {
        const bool inBlock =
            X >= 2 * r.x && X < 2 * (r.x + cw) && Y >= 2 * r.y && Y < 2 * (r.y + ch) && X < 2 * W - 1 && Y < 2 * H - 1;
        ASSERT_EQ(int(dst.at(X, Y)) != sentinel, inBlock) << X << ", " << Y;
      }
    // The caller's frames are only read.
    for (int k = 0; k < kFrames; ++k) ASSERT_EQ(firstDifference(s.frames[k], original.frames[k], 0, 0, W, H), "");
  }
}

// The block as the driver is defined: the kernel run on the seven frames'
// windows at (x - 38, y - 38), edges replicated, every frame row kept; the
// rectangle's window at (38, 38) of its phases at twice the rectangle's
// place, never on the destination's last column or row. Seven frames that
// differ (a noisy picture panned by one column and half a row a frame) and
// settings away from the defaults, so that a window from the wrong frame or
// place, or a setting lost on the way, changes the block.
TYPED_TEST(Sr2xFrames, TheBlockIsTheKernelOnTheFramesWindows) {
  using T = TypeParam;
  const int W = 60, H = 50, m = 38, sentinel = Kind<T>::kMax;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> noise(-6, 6);
  Sequence<T> s(W, H, [&](int k, int x, int y) {
    const double u = x - k, v = y - 0.5 * k;
    const double picture = 120 + 60 * std::sin(0.41 * u) * std::cos(0.27 * v) + 20 * std::sin(0.17 * u + 0.3 * v);
    return scaled<T>(int(std::lround(picture)) + noise(rng));
  });
  Params p = Params{}.thresholds(2.5f, 4.0f, 5.0f, 6.0f).scaled<T>();
  p.sharpness = 1.4f;
  p.counts[0] = 2, p.counts[1] = 4;
  const float weights[4] = {0.5f / 255, 2.0f / 255, 1.0f / 255, 3.0f / 255}, balance[4] = {0.4f, 0.6f, 0.7f, 0.8f};
  for (int q = 0; q < 4; ++q) p.estimateWeight[q] = weights[q], p.balance[q] = balance[q];
  // The driver never shows the kernel's weight maps, whatever it is given.
  Params shown = p;
  shown.showWeights = 1;
  for (const RectCase& r : {kRects[0], kRects[1], kRects[2], kRects[3]}) {
    SCOPED_TRACE(r.name);
    Image<T> got, want;
    fill(got, 2 * W, 2 * H, sentinel);
    fill(want, 2 * W, 2 * H, sentinel);
    ASSERT_EQ(call(s, 7, r.x, r.y, r.w, r.h, &got, shown), 1);
    const int cw = std::min(r.w, W - r.x), ch = std::min(r.h, H - r.y);
    Image<T> work[kFrames], phase[4];
    for (int k = 0; k < kFrames; ++k) {
      work[k].allocate(cw + 2 * m, (ch + 2 * m + 1) / 2 * 2);
      for (int j = 0; j < work[k].height; ++j)
        for (int i = 0; i < work[k].width; ++i)
          work[k].at(i, j) = s.frames[k].at(std::clamp(r.x - m + i, 0, W - 1), std::clamp(r.y - m + j, 0, H - 1));
    }
    for (Image<T>& ph : phase) fill(ph, work[0].width, work[0].height, 0);
    (void)sr2xKernel<T>(work, 3, phase[0], phase[1], phase[2], phase[3], p);
    for (int j = 0; j < ch; ++j)
      for (int i = 0; i < cw; ++i)
        for (int q = 0; q < 4; ++q) {
          const int X = 2 * (r.x + i) + (q & 1), Y = 2 * (r.y + j) + (q >> 1);
          if (X < 2 * W - 1 && Y < 2 * H - 1) want.at(X, Y) = phase[q].at(m + i, m + j);
        }
    EXPECT_EQ(firstDifference(got, want, 0, 0, 2 * W, 2 * H), "");
  }
}

TYPED_TEST(Sr2xFrames, UnrefinedPhasesGiveTheCentreAndItsHalfPixelEstimates) {
  using T = TypeParam;
  const int W = 70, H = 52;
  Sequence<T> s(W, H, [](int k, int x, int y) { return scaled<T>(picture(k, x, y)); });
  Params p = Params{}.thresholds(0.5f, 0.5f, 0.5f, 0.5f);
  p.sharpness = 3.0f;
  Image<T> dst;
  const Image<T>* frames[kFrames];
  s.pointers(frames);
  enlargeFrame<T>(frames, p, dst);
  Image<T> est[4];
  for (int q = 1; q < 4; ++q) {
    fill(est[q], W, H, 0);
    EXPECT_EQ(makePhaseImage(s.frames[3], est[q], q & 1, q >> 1), 1);
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ASSERT_EQ(dst.at(2 * x, 2 * y), s.frames[3].at(x, y)) << x << ", " << y;
      // Away from the edges the work copies hold the frame itself. Row H - 1
      // above is the frame's last row, not the one above it repeated.
      if (x < 3 || y < 3 || x >= W - 3 || y >= H - 3) continue;
      for (int q = 1; q < 4; ++q) ASSERT_EQ(dst.at(2 * x + (q & 1), 2 * y + (q >> 1)), est[q].at(x, y)) << q;
    }
}

TYPED_TEST(Sr2xFrames, AKernelThatRejectsItsCountsGivesTheBlockAsTwoByTwoCopies) {
  using T = TypeParam;
  const int W = 40, H = 36;
  Sequence<T> s(W, H, [](int k, int x, int y) { return scaled<T>(picture(k, x, y)); });
  Params p = Params{}.scaled<T>();
  p.counts[0] = 6, p.counts[1] = 7;
  Image<T> dst;
  fill(dst, 2 * W, 2 * H, 0);
  ASSERT_EQ(call(s, 7, 4, 6, 20, 10, &dst, p), 1);
  for (int y = 6; y < 16; ++y)
    for (int x = 4; x < 24; ++x)
      for (int q = 0; q < 4; ++q) ASSERT_EQ(dst.at(2 * x + (q & 1), 2 * y + (q >> 1)), s.frames[3].at(x, y));
}

// ---- exact enlargement over the pipeline's tiles ------------------------------------------------

struct PlaneCase {
  const char* name;
  int level, sx, sy, vx, vy;  // 8-bit units; slopes even
};

const PlaneCase kPlanes[] = {
    {"one grey level", 91, 0, 0, 0, 0},
    {"static ramp along x", 10, 2, 0, 0, 0},
    {"static ramp along y", 230, 0, -2, 0, 0},
    {"ramp moving 1 per frame", 24, 2, 0, 1, 0},
    {"ramp moving 2, 3 per frame", 30, 0, 2, 2, 3},
    {"ramp moving -4, -1 per frame", 50, 2, 0, -4, -1},
};

TYPED_TEST(Sr2xFrames, UniformAndLinearSequencesComeBackExactlyEnlarged) {
  using T = TypeParam;
  const int W = 86, H = 92, m = std::is_same_v<T, uint8_t> ? 1 : 64;
  for (const PlaneCase& c : kPlanes) {
    SCOPED_TRACE(c.name);
    auto f = [&](int k, int x2, int y2) {
      return m * (c.level + c.sx / 2 * (x2 - 2 * k * c.vx) + c.sy / 2 * (y2 - 2 * k * c.vy));
    };
    Sequence<T> s(W, H, [&](int k, int x, int y) { return f(k, 2 * x, 2 * y); });
    const Image<T>* frames[kFrames];
    s.pointers(frames);
    Image<T> dst;
    enlargeFrame<T>(frames, Params{}.thresholds(3.0f, 5.0f, 5.0f, 5.0f).scaled<T>(), dst);
    // A uniform frame is exact everywhere; a ramp wherever no work copy
    // replicates an edge within the candidates' reach.
    const int margin = c.sx == 0 && c.sy == 0 ? 0 : 2 * 18;
    for (int Y = margin; Y < 2 * H - 1 - margin; ++Y)
      for (int X = margin; X < 2 * W - 1 - margin; ++X) ASSERT_EQ(int(dst.at(X, Y)), f(3, X, Y)) << X << ", " << Y;
  }
}

// ---- threads -------------------------------------------------------------------------------------------

TEST(Sr2xFrames8u, OneThreadAndEightThreadsRunningDifferentTilesAgree) {
  const Footage& footage = cityFootage();
  const Params p = Params{}.thresholds(2.0f, 4.0f, 4.0f, 4.0f);
  Image<uint8_t> one, eight;
  enlargeFrame<uint8_t>(footage.lowFrames, p, one, 1);
  enlargeFrame<uint8_t>(footage.lowFrames, p, eight, 8);
  EXPECT_EQ(firstDifference(one, eight, 0, 0, one.width, one.height), "");
}

// ---- real footage ----------------------------------------------------------------------------------------

// The sharpening the video objects give an enlarged luma plane when their
// edge value s exceeds 1.05 (its default is 1.1): offset s, gain 3 s, on
// samples scaled to 0..1.
Image<uint8_t> sharpenedLumaCopy(const Image<uint8_t>& luma, float s) {
  Image<float> f, g;
  EXPECT_EQ(convertImage_8u32f(&luma, &f), vpp::kOk);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) f.at(x, y) *= 1.0f / 255.0f;
  EnhEdge edge(1.25f, 1.25f, 1e-4f, 1.0, 1.0);
  edge.offset = s;
  edge.gain = 3 * s;
  EXPECT_EQ(edge.process(f, g), 1);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) g.at(x, y) *= 255.0f;
  Image<uint8_t> out;
  EXPECT_EQ(convertImage_32f8u(&g, &out), vpp::kOk);
  return out;
}

TEST(Sr2xFrames8u, RealFootageBeatsThePlainPhaseInterpolationAndLanczos3) {
  const Footage& footage = cityFootage();
  const Image<uint8_t>& truth = footage.truth[3];
  const int W = truth.width, H = truth.height;
  // The pipeline's default settings; the same without the prefilter; the
  // same with the prefilter set against the footage's blur; and the plain
  // phase interpolation of the same kernel.
  const Params defaults;
  Params unsharpened, sharpened;
  unsharpened.sharpness = 1.0f;
  sharpened.sharpness = 1.5f;
  const Params plain = Params{}.thresholds(0.5f, 0.5f, 0.5f, 0.5f);
  Image<uint8_t> srDefaults, srUnsharpened, srSharpened, flat, lanczos;
  enlargeFrame<uint8_t>(footage.lowFrames, defaults, srDefaults, 0);
  enlargeFrame<uint8_t>(footage.lowFrames, unsharpened, srUnsharpened, 0);
  enlargeFrame<uint8_t>(footage.lowFrames, sharpened, srSharpened, 0);
  enlargeFrame<uint8_t>(footage.lowFrames, plain, flat, 0);
  vptest::lanczos3Enlarge2x(footage.low[3], lanczos);
  // Away from the edges, where every method sees real samples.
  const int b = 16;
  auto psnr = [&](const Image<uint8_t>& img) { return psnrIn(img, truth, b, b, W - b, H - b); };
  const double pDefaults = psnr(srDefaults), pUnsharpened = psnr(srUnsharpened), pSharpened = psnr(srSharpened);
  const double pFlat = psnr(flat), pLanczos = psnr(lanczos);
  const double pDefaultPath = psnr(sharpenedLumaCopy(srDefaults, 1.1f));
  std::cout << "PSNR against the original frame, dB: multi-frame at the defaults then edge sharpening 1.1: "
            << pDefaultPath << "; multi-frame, sharpness 1.5: " << pSharpened
            << "; multi-frame, pipeline defaults (sharpness 1.1): " << pDefaults
            << "; multi-frame, no prefilter: " << pUnsharpened << "; plain phase interpolation: " << pFlat
            << "; Lanczos-3: " << pLanczos << "\n";
  RecordProperty("psnr_multiframe_default_path", std::to_string(pDefaultPath));
  RecordProperty("psnr_multiframe_sharpness_1_5", std::to_string(pSharpened));
  RecordProperty("psnr_multiframe_defaults", std::to_string(pDefaults));
  RecordProperty("psnr_multiframe_no_prefilter", std::to_string(pUnsharpened));
  RecordProperty("psnr_plain_phases", std::to_string(pFlat));
  RecordProperty("psnr_lanczos3", std::to_string(pLanczos));
  EXPECT_GT(pSharpened, pFlat);
  EXPECT_GT(pSharpened, pLanczos);
  // The video objects' default road: the kernel at its default sharpness,
  // then the enlarged luma's edge sharpening at its default value.
  EXPECT_GT(pDefaultPath, pLanczos);
  EXPECT_GT(pDefaultPath, pFlat);
  // The refinement alone, without any sharpening, improves on the plain
  // interpolation it starts from.
  EXPECT_GT(pUnsharpened, pFlat);
}

}  // namespace
