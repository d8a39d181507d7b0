// The denoising 2x drivers of colour frames: what they refuse, the work
// windows and their margins, the block a call writes (never alpha, never the
// destination's last column and row), refused kernels, missing neighbours,
// whole packed buffers, and tiles on one and many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engines/candidates/candidate_test_support.h"
#include "engines/denoise2x/denoise2x_frames.h"
#include "engines/denoise2x/denoise2x_kernel.h"
#include "engines/denoise2x/motion2x_kernel.h"
#include "engines/sr2x/sr2x_frames.h"
#include "image/core/image_ops.h"
#include "image/core/parallel.h"
#include "image/frames/frame_conversions.h"
#include "image/frames/polyphase.h"
#include "support/argb_footage.h"

namespace {

using Planar = PlanarImage<uint8_t>;
using vptest::ArgbFootage;

// The driver's margin; the work-size test shows it is 38 samples per side.
constexpr int kM = kSr2xMargin;

// A 2x destination of the frames' size, every byte `fill`, rows padded.
struct Dst {
  int width, height, pitch;
  std::vector<uint8_t> data;
  Dst(const ArgbFootage& f, uint8_t fill) : width(2 * f.width), height(2 * f.height), pitch(4 * width + 12) {
    data.assign(size_t(pitch) * height, fill);
  }
  // Four bytes per pixel; the tests treat byte 0 as alpha and bytes 1 to 3 as colour.
  const uint8_t* pixel(int x, int y) const { return &data[size_t(y) * pitch + 4 * x]; }
};

// The pipeline's settings at noise level 10, strength 1, and the call.
struct Call : Denoise2xParams {
  int raw = 0;
  // Seven frames by default, with frame 3 as the centre, as byHand assumes.
  int operator()(const ArgbFootage& f, Dst& d, int x, int y, int w, int h, int count = 7) const {
    return denoise2xFrames_8uARGB(f.frames, f.pitch, f.width, f.height, count, x, y, w, h, d.data.data(), d.pitch,
                                  sigma, sharpness, estimateWeight, chromaWeight, counts, balance, raw);
  }
};

// The block made from the driver's parts by hand: work windows of the given
// margin around the clipped rectangle, phases starting as the centre, the
// kernel (or none), the writer.
void byHand(const ArgbFootage& f, const Call& c, int x, int y, int w, int h, int m, Dst& d, bool useKernel = true) {
  // Clipping to the frame: a 40-wide rectangle at x = 60 in a 90-wide frame keeps 30 columns.
  const int cw = std::min(w, f.width - x), ch = std::min(h, f.height - y);
  // The work height is made even: 21 rows with margin 38 give 97, rounded up to 98.
  const int W = cw + 2 * m, H = ch + 2 * m + ((ch + 2 * m) & 1);
  std::vector<Planar> work(7);
  Planar tmp(W, H), phase[4];
  for (int k = 0; k < 7; ++k) {
    work[k].allocate(W, H);
    ASSERT_EQ(argbToPlanar_8u(static_cast<const uint8_t*>(f.frames[k]), f.pitch[k], f.width, f.height, x - m, y - m,
                              &work[k], &tmp),
              1);
  }
  // Every phase starts as the centre, so without the kernel the writer repeats each centre sample
  // over 2 x 2.
  for (Planar& p : phase) EXPECT_EQ(copyPlanar_8u(&work[3], &p), vpp::kOk);
  if (useKernel) {
    ASSERT_EQ(denoise2xKernel_8u(work.data(), 3, phase[0], phase[1], phase[2], phase[3], c.sigma, c.sharpness,
                                 c.estimateWeight, c.chromaWeight, c.counts, c.balance, c.raw),
              1);
  }
  // The block starts at (m, m) in the phases and goes to (2x, 2y); colour conversion is requested
  // only when raw is 0.
  ASSERT_EQ(phasesToARGB_8u(&phase[0], &phase[1], &phase[2], &phase[3], m, m, d.data.data(), d.pitch, d.width,
                            d.height, x, y, cw, ch, c.raw == 0 ? 1 : 0, &tmp),
            1);
}

// ---- refusals --------------------------------------------------------------------------

TEST(Denoise2xFramesArgb, RefusedCallsReturnZeroAndWriteNothing) {
  const ArgbFootage f(80, 60, 7, 80, 50);
  struct Case {
    const char* name;
    std::function<int(ArgbFootage&, Dst&, Call&)> run;
  };
  // which names the one parameter array passed as null (0 to 4); -1 passes them all and lets the
  // other arguments carry the fault.
  const auto withArrays = [](ArgbFootage& fr, Dst& d, const Call& c, const void* const* frames, const int* pitch,
                             int width, int height, void* dst, int dstPitch, int which) {
    return denoise2xFrames_8uARGB(frames, pitch, width, height, 7, 0, 0, 16, 16, dst, dstPitch,
                                  which == 0 ? nullptr : c.sigma, c.sharpness, which == 1 ? nullptr : c.estimateWeight,
                                  which == 2 ? nullptr : c.chromaWeight, which == 3 ? nullptr : c.counts,
                                  which == 4 ? nullptr : c.balance, 0);
    (void)fr, (void)d;
  };
  std::vector<Case> cases;
  // These frame counts are each refused.
  for (int n : {0, 5, 6, 8, 9})
    cases.push_back({"frame count", [n](ArgbFootage& fr, Dst& d, Call& c) { return c(fr, d, 0, 0, 16, 16, n); }});
  for (int which = 0; which < 5; ++which)
    cases.push_back({"no parameter array", [&, which](ArgbFootage& fr, Dst& d, Call& c) {
                       return withArrays(fr, d, c, fr.frames, fr.pitch, fr.width, fr.height, d.data.data(), d.pitch,
                                         which);
                     }});
  const std::vector<Case> more = {
      {"no frame array",
       [&](ArgbFootage& fr, Dst& d, Call& c) {
         return withArrays(fr, d, c, nullptr, fr.pitch, fr.width, fr.height, d.data.data(), d.pitch, -1);
       }},
      {"no pitch array",
       [&](ArgbFootage& fr, Dst& d, Call& c) {
         return withArrays(fr, d, c, fr.frames, nullptr, fr.width, fr.height, d.data.data(), d.pitch, -1);
       }},
      {"no centre frame",
       [](ArgbFootage& fr, Dst& d, Call& c) {
         fr.frames[3] = nullptr;
         return c(fr, d, 0, 0, 16, 16);
       }},
      {"no destination",
       [&](ArgbFootage& fr, Dst& d, Call& c) {
         return withArrays(fr, d, c, fr.frames, fr.pitch, fr.width, fr.height, nullptr, d.pitch, -1);
       }},
      {"a neighbour's pitch short of a row",
       [](ArgbFootage& fr, Dst& d, Call& c) {
         // One byte short of the 4 * width bytes a row needs.
         fr.pitch[6] = 4 * fr.width - 1;
         return c(fr, d, 0, 0, 16, 16);
       }},
      {"the destination's pitch short of a 2x row",
       [&](ArgbFootage& fr, Dst& d, Call& c) {
         // Four bytes, one pixel, short of a 2x row of 8 * width bytes.
         return withArrays(fr, d, c, fr.frames, fr.pitch, fr.width, fr.height, d.data.data(), 8 * fr.width - 4, -1);
       }},
      {"zero width",
       [&](ArgbFootage& fr, Dst& d, Call& c) {
         return withArrays(fr, d, c, fr.frames, fr.pitch, 0, fr.height, d.data.data(), d.pitch, -1);
       }},
      {"negative height",
       [&](ArgbFootage& fr, Dst& d, Call& c) {
         return withArrays(fr, d, c, fr.frames, fr.pitch, fr.width, -2, d.data.data(), d.pitch, -1);
       }},
      {"x = -1", [](ArgbFootage& fr, Dst& d, Call& c) { return c(fr, d, -1, 0, 16, 16); }},
      {"y = -3", [](ArgbFootage& fr, Dst& d, Call& c) { return c(fr, d, 4, -3, 16, 16); }},
      {"right of the frame", [](ArgbFootage& fr, Dst& d, Call& c) { return c(fr, d, fr.width, 0, 8, 8); }},
      {"below the frame", [](ArgbFootage& fr, Dst& d, Call& c) { return c(fr, d, 0, fr.height, 8, 8); }},
      {"empty rectangle", [](ArgbFootage& fr, Dst& d, Call& c) { return c(fr, d, 4, 4, 0, 8); }},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  // Each case starts from a fresh copy of the footage, since some cases null a frame or change a
  // pitch.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ArgbFootage fr = f;
    Dst d(fr, 0xC3);
    const std::vector<uint8_t> before = d.data;
    Call call;
    EXPECT_EQ(k.run(fr, d, call), 0);
    // A refused call leaves every byte of the destination, padding included, at its fill.
    EXPECT_TRUE(d.data == before);
  }
}

// ---- the work windows and the written block -------------------------------------------

TEST(Denoise2xFramesArgb, WorkImagesAreTheRectanglePlus38AndAnEvenHeight) {
  struct Case {
    int w, h, W, H;
  } cases[] = {{40, 40, 116, 116}, {41, 41, 117, 118}, {1, 1, 77, 78}, {100, 57, 176, 134}};
  for (const Case& c : cases) {
    const Size s = sr2xWorkSize(c.w, c.h);
    EXPECT_EQ(s.width, c.W) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.H) << c.w << "x" << c.h;
  }
}

TEST(Denoise2xFramesArgb, BlocksAreDenoisedInWindowsWith38Margins) {
  struct Rect {
    int x, y, w, h;
  };
  // Inside; at the top-left corner (margins replicated); past the right and
  // bottom edges (clipped); odd sizes.
  for (const Rect r : {Rect{30, 20, 24, 18}, Rect{0, 0, 20, 20}, Rect{60, 44, 40, 40}, Rect{11, 9, 33, 21}}) {
    SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
    const ArgbFootage f(90, 64, 7, 60, 40);
    Dst d(f, 0), expected(f, 0), otherMargin(f, 0);
    const Call c;
    ASSERT_EQ(c(f, d, r.x, r.y, r.w, r.h), 1);
    byHand(f, c, r.x, r.y, r.w, r.h, kM, expected);
    // A margin of 21 puts the block's rim into the kernel's 22-sample
    // border, where the phases are estimates only.
    byHand(f, c, r.x, r.y, r.w, r.h, 21, otherMargin);
    EXPECT_TRUE(d.data == expected.data);
    // The driver must match the 38 margin exactly, not merely some margin.
    EXPECT_FALSE(d.data == otherMargin.data);
  }
}

// A rectangle at the top-left corner sees its margins as the first row and
// column repeated: the same block as in frames that hold those repeats.
TEST(Denoise2xFramesArgb, TopLeftMarginsReplicateTheFirstRowAndColumn) {
  const ArgbFootage f(70, 60, 7, 90, 60);
  ArgbFootage padded(70 + kM, 60 + kM, 7, 0, 0);
  for (int k = 0; k < 7; ++k)
    for (int y = 0; y < padded.height; ++y)
      for (int x = 0; x < padded.width; ++x) {
        // Coordinates inside the added margin are clamped to the first row or column of the
        // source.
        const int sx = std::max(x - kM, 0), sy = std::max(y - kM, 0);
        const uint8_t* s = static_cast<const uint8_t*>(f.frames[k]) + size_t(sy) * f.pitch[k] + 4 * sx;
        std::copy(s, s + 4, &padded.data[k][size_t(y) * padded.pitch[k] + 4 * x]);
      }
  Dst a(f, 0x11), b(padded, 0x11);
  const Call c;
  ASSERT_EQ(c(f, a, 0, 0, 24, 20), 1);
  // The padded footage's block starts at (kM, kM), so its 2x output sits 2 * kM further right and
  // down.
  ASSERT_EQ(c(padded, b, kM, kM, 24, 20), 1);
  // The 24 x 20 block covers 48 x 40 destination pixels; only colour bytes are compared.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x)
      for (int k = 1; k < 4; ++k) ASSERT_EQ(a.pixel(x, y)[k], b.pixel(2 * kM + x, 2 * kM + y)[k]) << x << ", " << y;
}

TEST(Denoise2xFramesArgb, EachCallWritesItsBlockButNeverAlphaOrTheLastColumnAndRow) {
  const ArgbFootage f(80, 56, 7, 40, 70);
  struct Rect {
    int x, y, w, h;
  };
  for (const Rect r : {Rect{13, 7, 20, 12}, Rect{0, 0, 9, 9}, Rect{55, 30, 40, 40}, Rect{79, 55, 3, 3}}) {
    SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
    // Unwritten bytes keep their fill, so they differ between the two runs;
    // written ones do not depend on it.
    Dst d0(f, 0x00), d1(f, 0xFF);
    const Call c;
    ASSERT_EQ(c(f, d0, r.x, r.y, r.w, r.h), 1);
    ASSERT_EQ(c(f, d1, r.x, r.y, r.w, r.h), 1);
    // The last rectangle keeps one source pixel, whose 2 x 2 output touches the destination's last
    // column and row, so only (158, 110) is written.
    const int cw = std::min(r.w, f.width - r.x), ch = std::min(r.h, f.height - r.y);
    for (int Y = 0; Y < d0.height; ++Y)
      for (int X = 0; X < d0.width; ++X) {
        const bool inBlock = X >= 2 * r.x && X < 2 * (r.x + cw) && Y >= 2 * r.y && Y < 2 * (r.y + ch) &&
                             X < d0.width - 1 && Y < d0.height - 1;
        // Alpha keeps each run's fill wherever it lies.
        ASSERT_EQ(d0.pixel(X, Y)[0], 0x00);
        ASSERT_EQ(d1.pixel(X, Y)[0], 0xFF);
        for (int k = 1; k < 4; ++k) ASSERT_EQ(d0.pixel(X, Y)[k] == d1.pixel(X, Y)[k], inBlock) << X << ", " << Y;
      }
    for (size_t i = 0; i < d0.data.size(); ++i)
      if (i % d0.pitch >= size_t(4 * d0.width)) {
        ASSERT_NE(d0.data[i], d1.data[i]);  // row padding untouched
      }
  }
}

// ---- other paths -------------------------------------------------------------------------

TEST(Denoise2xFramesArgb, RefusedKernelsGiveTheCentreRepeatedOver2x2AfterTheRoundTrip) {
  const ArgbFootage f(64, 48, 7, 70, 30);
  // The kernel refuses these counts, yet the driver returns 1 and writes the centre as byHand does
  // without the kernel.
  for (int nS : {6, 0}) {
    Call c;
    c.counts[0] = nS, c.counts[1] = 7;
    Dst d(f, 0x22), expected(f, 0x22);
    ASSERT_EQ(c(f, d, 5, 6, 30, 30), 1);
    byHand(f, c, 5, 6, 30, 30, kM, expected, false);
    EXPECT_TRUE(d.data == expected.data);
    // The 2 x 2 repetition.
    for (int y = 12; y < 72; y += 2)
      for (int x = 10; x < 70; x += 2)
        for (int k = 1; k < 4; ++k) {
          ASSERT_EQ(d.pixel(x, y)[k], d.pixel(x + 1, y)[k]);
          ASSERT_EQ(d.pixel(x, y)[k], d.pixel(x, y + 1)[k]);
          ASSERT_EQ(d.pixel(x, y)[k], d.pixel(x + 1, y + 1)[k]);
        }
  }
}

TEST(Denoise2xFramesArgb, AMissingNeighbourEnlargesFromTheCentreAlone) {
  const ArgbFootage f(64, 48, 7, 30, 30);
  ArgbFootage missing = f, centreOnly = f;
  // Frame 5 is missing, so the result must equal the run whose every frame is the centre.
  missing.frames[5] = nullptr;
  for (int k = 0; k < 7; ++k) centreOnly.frames[k] = f.frames[3], centreOnly.pitch[k] = f.pitch[3];
  Dst a(f, 0), b(f, 0), withNeighbours(f, 0);
  Call c;
  ASSERT_EQ(c(missing, a, 8, 8, 40, 30), 1);
  ASSERT_EQ(c(f, withNeighbours, 8, 8, 40, 30), 1);
  EXPECT_EQ(c.balance[0], 0.62f);  // the caller's array is only read
  // With balance 0 no phase takes temporal candidates, which should leave centre-only frames the
  // same as the centre alone.
  std::fill(c.balance, c.balance + 4, 0.0f);
  ASSERT_EQ(c(centreOnly, b, 8, 8, 40, 30), 1);
  EXPECT_TRUE(a.data == b.data);
  EXPECT_FALSE(a.data == withNeighbours.data);
}

TEST(Denoise2xFramesArgb, RawPlanesWritesTheKernelsPlanes) {
  const ArgbFootage f(64, 48, 7, 20, 20);
  Call c;
  c.raw = 1;
  Dst d(f, 0), expected(f, 0), converted(f, 0);
  ASSERT_EQ(c(f, d, 10, 10, 30, 20), 1);
  // byHand passes a conversion flag of 0 when raw is set, so the reference is the kernel's planes
  // as they stand.
  byHand(f, c, 10, 10, 30, 20, kM, expected);
  EXPECT_TRUE(d.data == expected.data);
  c.raw = 0;
  ASSERT_EQ(c(f, converted, 10, 10, 30, 20), 1);
  // The converted output must differ, which shows the raw flag changes what is written.
  EXPECT_FALSE(d.data == converted.data);
}

// ---- threads -------------------------------------------------------------------------------

// The pipeline's grid: W / 192 columns and H / 128 rows (at least 2 each),
// tiles of W / columns + 2 made even; every tile on `threads` threads.
std::vector<uint8_t> wholeFrame(const ArgbFootage& f, int threads, uint8_t fill) {
  // For 230 x 150 the grid is 2 x 2 and tiles are 117 x 77, made even as 118 x 78; the right tile
  // runs past the frame and is clipped.
  const int nx = std::max(f.width / 192, 2), ny = std::max(f.height / 128, 2);
  int tw = std::min(f.width, f.width / nx + 2), th = std::min(f.height, f.height / ny + 2);
  tw += tw & 1, th += th & 1;
  Dst d(f, fill);
  const Call c;
  parallelFor(
      nx * ny,
      [&](int t) {
        const int x = (t % nx) * tw, y = (t / nx) * th;
        // Tiles whose origin lies outside the frame are skipped; each call's result is ignored.
        if (x < f.width && y < f.height) static_cast<void>(c(f, d, x, y, tw, th));
      },
      threads);
  return d.data;
}

TEST(Denoise2xFramesArgb, OneAndEightThreadsAgreeOverEveryTile) {
  const ArgbFootage f(230, 150, 7, 50, 30);
  const std::vector<uint8_t> one = wholeFrame(f, 1, 0x42), eight = wholeFrame(f, 8, 0x42);
  EXPECT_TRUE(one == eight);
  // Every colour sample but the last column and row was written.
  const std::vector<uint8_t> other = wholeFrame(f, 8, 0xBD);
  const Dst shape(f, 0);
  for (int y = 0; y < shape.height - 1; ++y)
    for (int x = 0; x < shape.width - 1; ++x)
      for (int k = 1; k < 4; ++k) {
        const size_t i = size_t(y) * shape.pitch + 4 * x + k;
        ASSERT_EQ(eight[i], other[i]) << x << ", " << y;
      }
}

// ---- packed RGB ------------------------------------------------------------------------------

// Seven packed RGB frames of w x h cut from the footage.
struct RgbFrames {
  int w, h;
  std::vector<std::vector<uint8_t>> data;
  unsigned char* frames[7];
  RgbFrames(int w_, int h_, int x0, int y0) : w(w_), h(h_), data(7) {
    const ArgbFootage f(w, h, 7, x0, y0);
    for (int k = 0; k < 7; ++k) {
      data[k].resize(size_t(3) * w * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c)
            data[k][(size_t(y) * w + x) * 3 + c] = static_cast<const uint8_t*>(f.frames[k])[size_t(y) * f.pitch[k] + 4 * x + 1 + c];
      frames[k] = data[k].data();
    }
  }
};

struct RgbCall {
  Call c;
  bool motion = false;
  int candidates = 4;
  // The motion driver takes sigma, estimate weight and a candidate count; the other driver takes
  // the full parameter set with both cost sigmas.
  int operator()(unsigned char* const* frames, int centre, int w, int h, unsigned char* dst) const {
    if (motion)
      return denoise2xFramesM_8uRGB(frames, centre, w, h, dst, c.sigma, c.estimateWeight, candidates, c.raw);
    return denoise2xFrames_8uRGB(frames, centre, w, h, dst, c.sigma, c.sharpness, c.estimateWeight, c.chromaWeight,
                                 c.counts, c.balance, c.costSigmaSpatial, c.costSigmaTemporal, c.raw);
  }
};

TEST(Denoise2xFramesRgb, RefusedCallsReturnZeroAndWriteNothing) {
  for (bool motion : {false, true}) {
    RgbFrames f(60, 50, 30, 30);
    RgbCall call;
    call.motion = motion;
    // 12 * w * h bytes hold the 2w x 2h output at three bytes a pixel.
    std::vector<uint8_t> dst(size_t(12) * f.w * f.h, 0x5C);
    const std::vector<uint8_t> before = dst;
    // Frame 3 is the only centre accepted among the ones tried; 2 and 4 are refused.
    EXPECT_EQ(call(f.frames, 2, f.w, f.h, dst.data()), 0);
    EXPECT_EQ(call(f.frames, 4, f.w, f.h, dst.data()), 0);
    EXPECT_EQ(call(nullptr, 3, f.w, f.h, dst.data()), 0);
    EXPECT_EQ(call(f.frames, 3, 0, f.h, dst.data()), 0);
    EXPECT_EQ(call(f.frames, 3, f.w, -1, dst.data()), 0);
    EXPECT_EQ(call(f.frames, 3, f.w, f.h, nullptr), 0);
    f.frames[3] = nullptr;
    EXPECT_EQ(call(f.frames, 3, f.w, f.h, dst.data()), 0);
    EXPECT_TRUE(dst == before) << motion;
  }
}

// Every byte of the 2w x 2h buffer is written (the phases' rims hold the
// centre, which the kernels leave as it came), whatever the buffer held.
TEST(Denoise2xFramesRgb, TheWholeBufferIsWrittenAndOnlyIt) {
  for (bool motion : {false, true}) {
    RgbFrames f(70, 56, 10, 20);
    RgbCall call;
    call.motion = motion;
    const size_t n = size_t(12) * f.w * f.h;
    // Sixteen extra bytes past the output must keep their differing fills.
    std::vector<uint8_t> a(n + 16, 0x00), b(n + 16, 0xFF);
    ASSERT_EQ(call(f.frames, 3, f.w, f.h, a.data()), 1);
    ASSERT_EQ(call(f.frames, 3, f.w, f.h, b.data()), 1);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + n, b.begin())) << motion;
    for (size_t i = n; i < n + 16; ++i) EXPECT_NE(a[i], b[i]);
  }
}

TEST(Denoise2xFramesRgb, RefusedKernelsGiveTheCentreRepeatedOver2x2) {
  struct Case {
    const char* what;
    bool motion;
    int w, h;
    std::function<void(RgbCall&)> set;
  } cases[] = {
      {"counts (6, 7)", false, 60, 50, [](RgbCall& c) { c.c.counts[0] = 6, c.c.counts[1] = 7; }},
      {"45 wide", false, 45, 50, [](RgbCall&) {}},
      {"9 candidates", true, 60, 50, [](RgbCall& c) { c.candidates = 9; }},
      {"37 high", true, 60, 37, [](RgbCall&) {}},
  };
  for (const Case& k : cases) {
    RgbFrames f(k.w, k.h, 40, 40);
    RgbCall call;
    call.motion = k.motion;
    k.set(call);
    std::vector<uint8_t> dst(size_t(12) * k.w * k.h);
    ASSERT_EQ(call(f.frames, 3, k.w, k.h, dst.data()), 1) << k.what;
    // The centre's colour round trip, pixel by pixel.
    Planar ycc(k.w, k.h), tmp(k.w, k.h);
    // The expected pixel is the centre sent to planar YCbCr and back; output (x, y) takes source
    // pixel (x / 2, y / 2).
    rgbToPlanar_8u(f.frames[3], 3 * k.w, k.w, k.h, &ycc, &tmp);
    std::vector<uint8_t> round(size_t(3) * k.w * k.h);
    planarYCbCrToRGB_8u(&ycc, round.data(), k.w, k.h, 1, &tmp);
    for (int y = 0; y < 2 * k.h; ++y)
      for (int x = 0; x < 2 * k.w; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(dst[(size_t(y) * 2 * k.w + x) * 3 + c], round[(size_t(y / 2) * k.w + x / 2) * 3 + c])
              << k.what << " " << x << ", " << y;
  }
}

TEST(Denoise2xFramesRgb, AMissingNeighbourEnlargesFromTheCentreAlone) {
  for (bool motion : {false, true}) {
    RgbFrames f(64, 52, 30, 60);
    unsigned char* missing[7];
    unsigned char* centreOnly[7];
    for (int k = 0; k < 7; ++k) missing[k] = f.frames[k], centreOnly[k] = f.frames[3];
    // The standard driver loses frame 0 and the motion driver frame 6.
    missing[motion ? 6 : 0] = nullptr;
    RgbCall call;
    call.motion = motion;
    const size_t n = size_t(12) * f.w * f.h;
    std::vector<uint8_t> a(n), b(n), withNeighbours(n);
    ASSERT_EQ(call(missing, 3, f.w, f.h, a.data()), 1);
    ASSERT_EQ(call(f.frames, 3, f.w, f.h, withNeighbours.data()), 1);
    std::fill(call.c.balance, call.c.balance + 4, 0.0f);
    ASSERT_EQ(call(centreOnly, 3, f.w, f.h, b.data()), 1);
    EXPECT_TRUE(a == b) << motion;
    EXPECT_FALSE(a == withNeighbours) << motion;
  }
}

TEST(Denoise2xFramesRgb, ThePackedDriversAreTheirKernelsOnTheWholeFrame) {
  // The packed drivers work on the whole frame without margins: their
  // kernels on the frame's own YCbCr images are the reference. Settings of
  // the pipeline, then settings that differ from phase to phase and between
  // the spatial and the temporal cost smoothing, so that an array handed to
  // the kernel in another's place shows.
  struct Case {
    const char* what;
    bool motion;
    std::function<void(RgbCall&)> set;
  } cases[] = {
      {"the pipeline's settings", false, [](RgbCall&) {}},
      {"settings per phase", false,
       [](RgbCall& k) {
         // Every phase gets different values, so an array handed to the kernel in another's place
         // changes the output.
         const float sigma[4] = {10, 7, 12, 9}, weight[4] = {1.0f / 255, 3.0f / 255, 0.5f / 255, 2.0f / 255};
         const float chroma[4] = {1.0f, 1.5f, 0.5f, 2.0f}, balance[4] = {0.62f, 0.5f, 0.75f, 0.4f};
         const float spatial[4] = {4.5f, 3.0f, 2.0f, 6.0f}, temporal[4] = {1.5f, 5.0f, 0.5f, 2.5f};
         for (int q = 0; q < 4; ++q) {
           k.c.sigma[q] = sigma[q], k.c.estimateWeight[q] = weight[q], k.c.chromaWeight[q] = chroma[q];
           k.c.balance[q] = balance[q], k.c.costSigmaSpatial[q] = spatial[q], k.c.costSigmaTemporal[q] = temporal[q];
         }
         // Two spatial slots and five temporal ones.
         k.c.counts[0] = 2, k.c.counts[1] = 5;
       }},
      {"the motion driver", true,
       [](RgbCall& k) {
         const float sigma[4] = {10, 7, 12, 9}, weight[4] = {1.0f / 255, 3.0f / 255, 0.5f / 255, 2.0f / 255};
         for (int q = 0; q < 4; ++q) k.c.sigma[q] = sigma[q], k.c.estimateWeight[q] = weight[q];
         k.candidates = 6;
       }},
  };
  RgbFrames f(72, 60, 50, 50);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RgbCall call;
    call.motion = k.motion;
    k.set(call);
    std::vector<uint8_t> dst(size_t(12) * f.w * f.h);
    ASSERT_EQ(call(f.frames, 3, f.w, f.h, dst.data()), 1);
    std::vector<Planar> work(7);
    Planar tmp(f.w, f.h), phase[4];
    for (int i = 0; i < 7; ++i) {
      work[i].allocate(f.w, f.h);
      rgbToPlanar_8u(f.frames[i], 3 * f.w, f.w, f.h, &work[i], &tmp);
    }
    for (Planar& p : phase) EXPECT_EQ(copyPlanar_8u(&work[3], &p), vpp::kOk);
    const Call& c = call.c;
    if (k.motion)
      ASSERT_EQ(motion2xKernel_8uP3(work.data(), 3, phase[0], phase[1], phase[2], phase[3], c.sigma, c.estimateWeight,
                                    call.candidates, 0),
                1);
    else
      ASSERT_EQ(denoise2xKernelB_8u(work.data(), 3, phase[0], phase[1], phase[2], phase[3], c.sigma, c.sharpness,
                                    c.estimateWeight, c.chromaWeight, c.counts, c.balance, c.costSigmaSpatial,
                                    c.costSigmaTemporal, 0),
                1);
    std::vector<uint8_t> expected(dst.size());
    // The reference output is 2w x 2h with rows of 6 * w bytes, converted back to RGB.
    phasesToRGB_8u(&phase[0], &phase[1], &phase[2], &phase[3], expected.data(), 6 * f.w, 2 * f.w, 2 * f.h, 1, &tmp);
    EXPECT_TRUE(dst == expected);
  }
}

}  // namespace
