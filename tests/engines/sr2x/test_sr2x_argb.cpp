// The ARGB 2x driver: what it refuses, the samples each call writes, the
// assembly of luma phases and averaged chroma, the conversion, a missing
// neighbour, the sharpness mapping, and uniform colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <omp.h>
#include <string>
#include <vector>

#include "engines/sr2x/sr2x_argb.h"
#include "engines/sr2x/sr2x_kernel.h"
#include "image/edge/enh_edge.h"
#include "image/frames/frame_conversions.h"
#include "image/core/image_ops.h"
#include "image/frames/polyphase.h"
#include "sr2x_test_support.h"
#include "support/argb_footage.h"
#include "vpp/arith.h"

namespace {

using namespace sr2xtest;

// Margin around a tile in source pixels: the expected work windows start at (x - kM, y - kM), and
// tile pixel (i, j) sits at (kM + i, kM + j) inside them.
constexpr int kM = 38;

// Seven ARGB frames cut from the footage at full resolution.
struct ArgbFrames : vptest::ArgbFootage {
  // Passes the cut's origin, by default (60, 40), on to ArgbFootage along with the per-frame width
  // and height.
  ArgbFrames(int w, int h, int x0 = 60, int y0 = 40) : ArgbFootage(w, h, kFrames, x0, y0) {}
};

// A 2x destination, every byte `fill`.
struct Dst {
  int width, height, pitch;
  std::vector<uint8_t> data;
  // Each 2x row holds 2 * width pixels of four bytes, which is 8 * width bytes, plus 20 bytes of
  // padding the driver must leave alone; for width 70 the pitch is 580.
  Dst(const ArgbFrames& f, uint8_t fill) : width(2 * f.width), height(2 * f.height), pitch(8 * f.width + 20) {
    data.assign(size_t(pitch) * height, fill);
  }
  // Byte 0 is alpha, which the tests expect to stay as filled; bytes 1 to 3 carry Y, Cb and Cr in
  // raw output.
  const uint8_t* pixel(int x, int y) const { return &data[size_t(y) * pitch + 4 * x]; }
};

// One driver call's arguments at the test defaults; the arrays go to the driver by pointer, so any
// change the driver makes to balance stays visible in the Call afterwards.
struct Call {
  float threshold[4] = {2.0f, 4.0f, 4.0f, 4.0f};
  float sharpness = 1.0f;
  float estimateWeight[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
  int counts[2] = {3, 3};
  float balance[4] = {0.65f, 0.65f, 0.65f, 0.65f};
  int raw = 0;
  int frameCount = kFrames;

  // Returns the driver's status: the tests take 1 as done and 0 as refused.
  int operator()(const ArgbFrames& f, Dst& d, int x, int y, int w, int h) {
    return sr2xNFrames_8u(f.frames, f.pitch, f.width, f.height, frameCount, x, y, w, h, d.data.data(), d.pitch,
                          threshold, sharpness, estimateWeight, counts, balance, raw);
  }
};

// ---- refusals ------------------------------------------------------------------------------------

TEST(Sr2xArgb, RefusedCallsWriteNothingAndLeaveTheBalance) {
  ArgbFrames f(64, 48);
  struct Case {
    const char* name;
    std::function<int(ArgbFrames&, Dst&, Call&)> run;
  };
  // Forwards a tile rectangle to the Call unchanged, for cases that alter only the frames or the
  // Call's own fields.
  auto plain = [](ArgbFrames& fr, Dst& d, Call& c, int x, int y, int w, int h) { return c(fr, d, x, y, w, h); };
  const std::vector<Case> cases = {
      {"five frames",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         c.frameCount = 5;
         return plain(fr, d, c, 0, 0, 8, 8);
       }},
      {"eight frames",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         c.frameCount = 8;
         return plain(fr, d, c, 0, 0, 8, 8);
       }},
      {"no centre frame",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         fr.frames[3] = nullptr;
         return plain(fr, d, c, 0, 0, 8, 8);
       }},
      {"no frame array",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return sr2xNFrames_8u(nullptr, fr.pitch, fr.width, fr.height, 7, 0, 0, 8, 8, d.data.data(), d.pitch,
                               c.threshold, c.sharpness, c.estimateWeight, c.counts, c.balance, 0);
       }},
      {"no pitch array",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return sr2xNFrames_8u(fr.frames, nullptr, fr.width, fr.height, 7, 0, 0, 8, 8, d.data.data(), d.pitch,
                               c.threshold, c.sharpness, c.estimateWeight, c.counts, c.balance, 0);
       }},
      {"a neighbour's pitch short of a row",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         // For width 64 this is 255, one byte short of the 256 that a row of four-byte pixels
         // needs.
         fr.pitch[5] = 4 * fr.width - 1;
         return plain(fr, d, c, 0, 0, 8, 8);
       }},
      {"the centre's pitch short of a row",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         fr.pitch[3] = 4 * fr.width - 4;
         return plain(fr, d, c, 0, 0, 8, 8);
       }},
      {"a negative pitch",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         fr.pitch[1] = -fr.pitch[1];
         return plain(fr, d, c, 0, 0, 8, 8);
       }},
      {"tile left of the frame", [&](ArgbFrames& fr, Dst& d, Call& c) { return plain(fr, d, c, -1, 0, 8, 8); }},
      {"tile right of the frame", [&](ArgbFrames& fr, Dst& d, Call& c) { return plain(fr, d, c, fr.width, 0, 8, 8); }},
      {"tile below the frame", [&](ArgbFrames& fr, Dst& d, Call& c) { return plain(fr, d, c, 0, fr.height, 8, 8); }},
      {"empty tile", [&](ArgbFrames& fr, Dst& d, Call& c) { return plain(fr, d, c, 4, 4, 0, 8); }},
      {"negative tile height", [&](ArgbFrames& fr, Dst& d, Call& c) { return plain(fr, d, c, 4, 4, 8, -2); }},
      {"no destination",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return sr2xNFrames_8u(fr.frames, fr.pitch, fr.width, fr.height, 7, 0, 0, 8, 8, nullptr, d.pitch, c.threshold,
                               c.sharpness, c.estimateWeight, c.counts, c.balance, 0);
       }},
      {"destination pitch short of a 2x row",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         // A 2x row needs 8 * width bytes, which is 512 for width 64, so 511 is one short.
         return sr2xNFrames_8u(fr.frames, fr.pitch, fr.width, fr.height, 7, 0, 0, 8, 8, d.data.data(), 8 * fr.width - 1,
                               c.threshold, c.sharpness, c.estimateWeight, c.counts, c.balance, 0);
       }},
      {"no parameter arrays",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return sr2xNFrames_8u(fr.frames, fr.pitch, fr.width, fr.height, 7, 0, 0, 8, 8, d.data.data(), d.pitch, nullptr,
                               c.sharpness, nullptr, nullptr, nullptr, 0);
       }},
      {"zero width",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return sr2xNFrames_8u(fr.frames, fr.pitch, 0, fr.height, 7, 0, 0, 8, 8, d.data.data(), d.pitch, c.threshold,
                               c.sharpness, c.estimateWeight, c.counts, c.balance, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case, so the frames and pitches that one case edits do not carry over to
    // the next.
    ArgbFrames fr = f;
    for (int k = 0; k < kFrames; ++k) fr.frames[k] = fr.data[k].data();
    fr.frames[0] = nullptr;  // a missing neighbour would clear the balance if the call went on
    // Every byte is 0xC3, so any write by a refused call shows up in the comparison below.
    Dst d(fr, 0xC3);
    const std::vector<uint8_t> before = d.data;
    Call call;
    EXPECT_EQ(c.run(fr, d, call), 0);
    EXPECT_TRUE(d.data == before);
    // The driver can clear the balance in place, so a refusal has to return before that happens,
    // leaving each entry at 0.65.
    for (float b : call.balance) EXPECT_EQ(b, 0.65f);
  }
}

// ---- the written samples --------------------------------------------------------------------------------

TEST(Sr2xArgb, EachCallWritesTheColourOfItsBlockAndNeverAlpha) {
  const ArgbFrames f(70, 50);
  struct Rect {
    int x, y, w, h;
  };
  // Rectangles inside, at the origin, past both far edges (55 + 40 > 70 and 30 + 40 > 50), and at
  // the last pixel.
  for (const Rect r : {Rect{13, 7, 20, 12}, Rect{0, 0, 9, 9}, Rect{55, 30, 40, 40}, Rect{69, 49, 3, 3}}) {
    SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
    // Unwritten bytes keep their fill, so they differ between the two runs;
    // written ones do not depend on it.
    Dst d0(f, 0x00), d1(f, 0xFF);
    Call c0, c1;
    ASSERT_EQ(c0(f, d0, r.x, r.y, r.w, r.h), 1);
    ASSERT_EQ(c1(f, d1, r.x, r.y, r.w, r.h), 1);
    // The rectangle clipped to the frame: for (55, 30, 40, 40), cw = 15 and ch = 20, so the block
    // spans X 110..139 and Y 60..99 before the last column and row are excluded.
    const int cw = std::min(r.w, f.width - r.x), ch = std::min(r.h, f.height - r.y);
    for (int Y = 0; Y < d0.height; ++Y)
      for (int X = 0; X < d0.width; ++X) {
        // The driver never writes the destination's last column or row, even when the block
        // reaches them.
        const bool inBlock = X >= 2 * r.x && X < 2 * (r.x + cw) && Y >= 2 * r.y && Y < 2 * (r.y + ch) &&
                             X < d0.width - 1 && Y < d0.height - 1;
        // Alpha keeps each run's own fill, which shows it is never written.
        ASSERT_EQ(d0.pixel(X, Y)[0], 0x00);
        ASSERT_EQ(d1.pixel(X, Y)[0], 0xFF);
        for (int c = 1; c < 4; ++c) ASSERT_EQ(d0.pixel(X, Y)[c] == d1.pixel(X, Y)[c], inBlock) << X << ", " << Y;
      }
    // Bytes past 4 * width in each row are the 20 padding bytes; since the two fills differ there,
    // neither run wrote them.
    for (size_t i = 0; i < d0.data.size(); ++i)
      if (i % d0.pitch >= size_t(4 * d0.width)) {
        ASSERT_NE(d0.data[i], d1.data[i]);  // row padding untouched
      }
  }
}

// ---- the assembly ------------------------------------------------------------------------------------------

// Y, Cb, Cr of the destination's pixel (unconverted output).
struct Ycc {
  int y, cb, cr;
};
// Reads bytes 1 to 3 of a destination pixel; these mean Y, Cb and Cr only when the call had raw
// set.
Ycc rawAt(const Dst& d, int X, int Y) { return {d.pixel(X, Y)[1], d.pixel(X, Y)[2], d.pixel(X, Y)[3]}; }

// The tile enlarged from the parts the driver is made of, for a tile whose
// window does not run past the frame's bottom: the work windows, the kernel,
// the optional sharpening, the luma phases and the averaged chroma.
struct Expected {
  int w, h;
  Image<uint8_t> phase[4];
  PlanarImage<uint8_t> centre;
  Expected(const ArgbFrames& f, const Call& c, int x, int y, int w_, int h_) : w(w_), h(h_) {
    // The window is the tile plus kM on each side, with its height rounded up to even: h = 17
    // gives 17 + 76 = 93, so H = 94.
    const int W = w + 2 * kM, H = h + 2 * kM + ((h + 2 * kM) & 1);
    centre.allocate(W, H);
    PlanarImage<uint8_t> tmp(W, H);
    // Converts the centre frame's window, with origin (x - kM, y - kM), into planes whose 1 and 2
    // hold the chroma that chroma() reads; tmp is scratch space.
    EXPECT_EQ(argbToPlanar_8u(static_cast<const uint8_t*>(f.frames[3]), f.pitch[3], f.width, f.height, x - kM, y - kM,
                              &centre, &tmp),
              1);
    Image<uint8_t> luma[kFrames];
    // Luma windows of all seven frames at the same origin, which become the kernel's input with
    // the centre at index 3.
    for (int k = 0; k < kFrames; ++k) {
      luma[k].allocate(W, H);
      EXPECT_EQ(argbToLumaTile_8u(static_cast<const uint8_t*>(f.frames[k]), f.pitch[k], f.width, f.height, x - kM,
                                  y - kM, &luma[k]),
                1);
    }
    for (Image<uint8_t>& p : phase) fill(p, W, H, 0);
    // Maps the caller's sharpness to the kernel's: above 1.0001 the excess over 1 is halved, so 3
    // gives 2 and 1.5 gives 1.25; values at or below 1.0001 pass unchanged.
    const float s = c.sharpness > 1.0001f ? 1.0f + (c.sharpness - 1.0f) * 0.5f : c.sharpness;
    EXPECT_EQ(sr2xKernel_8u(luma, 3, phase[0], phase[1], phase[2], phase[3], c.threshold, s, c.estimateWeight, c.counts,
                            c.balance, c.raw),
              1);
    // The sharpening step merges the four phases into the 2W x 2H picture and scales it to 0..1.
    // It runs EnhEdge with offset s and gain 3 s, then scales back with saturation and splits the
    // result into phases again.
    if (double(s) > 1.05) {
      Image<uint8_t> big(2 * W, 2 * H);
      EXPECT_EQ(mergePhases_8u(&phase[0], &phase[1], &phase[2], &phase[3], &big), 1);
      Image<float> a(2 * W, 2 * H), b;
      for (int j = 0; j < 2 * H; ++j)
        for (int i = 0; i < 2 * W; ++i) a.at(i, j) = float(big.at(i, j)) * (1.0f / 255.0f);
      EnhEdge e(1.25f, 1.25f, 1e-4f, 1.0, 1.0);
      e.offset = s;
      e.gain = 3 * s;
      EXPECT_EQ(e.process(a, b), 1);
      for (int j = 0; j < 2 * H; ++j)
        for (int i = 0; i < 2 * W; ++i) big.at(i, j) = vpp::saturate<uint8_t>(b.at(i, j) * 255.0f);
      EXPECT_EQ(splitPhases_8u(&big, &phase[0], &phase[1], &phase[2], &phase[3]), 1);
    }
  }
  // Plane k (1 for Cb, 2 for Cr) of the centre at tile pixel (i, j), located kM rows and columns
  // into the window; step is the plane's row stride.
  int chroma(int k, int i, int j) const { return centre.plane(k)[size_t(kM + j) * centre.step + kM + i]; }
  // The two-sample average used for half-pixel chroma, computed by vpp::addRef with 1 as its last
  // argument.
  static int mean(int a, int b) { return int(vpp::addRef<uint8_t>(uint8_t(a), uint8_t(b), 1)); }
  // Phase (px, py) of tile pixel (i, j).
  Ycc at(int px, int py, int i, int j) const {
    Ycc v;
    // Luma comes straight from phase px + 2 py, so (1, 0) reads phase 1 and (0, 1) reads phase 2.
    v.y = phase[px + 2 * py].at(kM + i, kM + j);
    int c[2];
    for (int k = 1; k <= 2; ++k) {
      const int right = mean(chroma(k, i, j), chroma(k, i + 1, j));
      const int below = mean(chroma(k, i, j), chroma(k, i, j + 1));
      // Phase (0, 0) takes the centre's own chroma, (1, 0) the mean with the right neighbour, (0,
      // 1) the mean with the one below, and (1, 1) the mean of those two means. For example, Cb
      // 100 with 110 to the right and 90 below gives 100, 105, 95 and 100.
      c[k - 1] = px == 0 && py == 0   ? chroma(k, i, j)
                 : px == 1 && py == 0 ? right
                 : px == 0            ? below
                                      : mean(right, below);
    }
    v.cb = c[0], v.cr = c[1];
    return v;
  }
};

TEST(Sr2xArgb, RawPlanesHoldTheLumaPhasesAndTheAveragedChroma) {
  const ArgbFrames f(80, 120);
  struct Case {
    const char* name;
    float sharpness;
    int x, y, w, h;
  };
  // The third tile starts at column 60 and asks for 40 columns of an 80-wide frame, so only 20
  // columns are enlarged.
  const Case cases[] = {{"no sharpening", 1.0f, 10, 12, 24, 18},
                        {"sharpness 3: prefilter 2, sharpener gain 6", 3.0f, 30, 20, 26, 20},
                        {"at the right edge", 1.5f, 60, 5, 40, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.raw = 1;
    call.sharpness = c.sharpness;
    Dst d(f, 0);
    ASSERT_EQ(call(f, d, c.x, c.y, c.w, c.h), 1);
    const int cw = std::min(c.w, f.width - c.x);
    // Built with the clipped width; in every case the window, including its margin, ends above row
    // 120, as Expected requires.
    const Expected e(f, call, c.x, c.y, cw, c.h);
    for (int j = 0; j < c.h; ++j)
      for (int i = 0; i < cw; ++i)
        for (int q = 0; q < 4; ++q) {
          // Bit 0 of q selects the odd column and bit 1 the odd row: q = 3 at tile pixel (2, 1) of
          // the first case lands at X = 25, Y = 27.
          const int X = 2 * (c.x + i) + (q & 1), Y = 2 * (c.y + j) + (q >> 1);
          // The destination's last column is never written; in the right-edge case that is X =
          // 159, phase 1 of the tile's last column.
          if (X >= d.width - 1) continue;
          const Ycc got = rawAt(d, X, Y), want = e.at(q & 1, q >> 1, i, j);
          ASSERT_EQ(got.y, want.y) << i << ", " << j << " phase " << q;
          ASSERT_EQ(got.cb, want.cb) << i << ", " << j << " phase " << q;
          ASSERT_EQ(got.cr, want.cr) << i << ", " << j << " phase " << q;
        }
    if (c.x + c.w >= f.width) {
      // Beyond the last column the margin repeats it: the half-pixel chroma
      // there is the edge column's own.
      for (int j = 0; j < c.h; ++j) {
        const int i = cw - 1;
        EXPECT_EQ(e.at(1, 0, i, j).cb, e.chroma(1, i, j));
        EXPECT_EQ(e.at(1, 0, i, j).cr, e.chroma(2, i, j));
      }
    }
  }
}

TEST(Sr2xArgb, TheFramesLastRowReachesTheDestination) {
  const ArgbFrames f(48, 40);
  Call call;
  call.raw = 1;
  for (float& t : call.threshold) t = 0.5f;  // phase (0,0) is the centre's luma
  Dst d(f, 0);
  // Rows 30..39 include row 39, the last of the 40-row frame, so the driver's window runs past the
  // bottom.
  ASSERT_EQ(call(f, d, 0, 30, 48, 10), 1);
  // The last row as a one-row window, which does not run past the bottom.
  Image<uint8_t> row(f.width, 1);
  ASSERT_EQ(
      argbToLumaTile_8u(static_cast<const uint8_t*>(f.frames[3]), f.pitch[3], f.width, f.height, 0, f.height - 1, &row),
      1);
  PlanarImage<uint8_t> ycc(f.width, 1), tmp(f.width, 1);
  ASSERT_EQ(argbToPlanar_8u(static_cast<const uint8_t*>(f.frames[3]), f.pitch[3], f.width, f.height, 0, f.height - 1,
                            &ycc, &tmp),
            1);
  // Only phase (0, 0) is checked: with thresholds of 0.5 its luma is the centre's, and its chroma
  // is the centre's own, which a one-row planar conversion of the last row gives directly.
  for (int x = 0; x < f.width; ++x) {
    const Ycc got = rawAt(d, 2 * x, 2 * (f.height - 1));
    EXPECT_EQ(got.y, row.at(x, 0)) << x;
    EXPECT_EQ(got.cb, ycc.p1[x]) << x;
    EXPECT_EQ(got.cr, ycc.p2[x]) << x;
  }
}

TEST(Sr2xArgb, ConvertedOutputIsTheRawOutputInRgb) {
  // Unrefined phases: the kernel's flag changes nothing, so the two runs
  // share their planes.
  const ArgbFrames f(60, 44);
  Call raw, rgb;
  raw.raw = 1;
  for (Call* c : {&raw, &rgb})
    for (float& t : c->threshold) t = 0.5f;
  Dst dRaw(f, 0), dRgb(f, 0);
  ASSERT_EQ(raw(f, dRaw, 8, 6, 30, 20), 1);
  ASSERT_EQ(rgb(f, dRgb, 8, 6, 30, 20), 1);
  // Gathers the raw output's 30 x 20 tile at (8, 6) back into one planar image per phase, with q
  // indexing the phases as in the loop of the previous test.
  PlanarImage<uint8_t> p[4], tmp(30, 20);
  for (int q = 0; q < 4; ++q) {
    p[q].allocate(30, 20);
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 30; ++i) {
        const Ycc v = rawAt(dRaw, 2 * (8 + i) + (q & 1), 2 * (6 + j) + (q >> 1));
        p[q].p0[size_t(j) * p[q].step + i] = uint8_t(v.y);
        p[q].p1[size_t(j) * p[q].step + i] = uint8_t(v.cb);
        p[q].p2[size_t(j) * p[q].step + i] = uint8_t(v.cr);
      }
  }
  Dst expected(f, 0);
  // Converts those planes into a fresh zero-filled destination at the same tile position;
  // comparing whole buffers also checks that both runs leave the same bytes unwritten.
  ASSERT_EQ(phasesToARGB_8u(&p[0], &p[1], &p[2], &p[3], 0, 0, expected.data.data(), expected.pitch, expected.width,
                            expected.height, 8, 6, 30, 20, 1, &tmp),
            1);
  EXPECT_TRUE(dRgb.data == expected.data);
}

// ---- a missing neighbour, the sharpness mapping, uniform colour -------------------------------------------

TEST(Sr2xArgb, AMissingNeighbourEnlargesFromTheCentreAloneAndClearsTheBalance) {
  ArgbFrames f(64, 56);
  Call withAll, missing;
  for (float& b : withAll.balance) b = 0.0f;  // spatial candidates only
  Dst dAll(f, 0), dMissing(f, 0);
  ASSERT_EQ(withAll(f, dAll, 6, 4, 40, 40), 1);
  // Drops the first, the last and an inner neighbour in turn.
  for (const int k : {0, 6, 2}) {
    SCOPED_TRACE(k);
    ArgbFrames g = f;
    for (int i = 0; i < kFrames; ++i) g.frames[i] = g.data[i].data();
    g.frames[k] = nullptr;
    // Reset on each round, since the previous call cleared it.
    for (float& b : missing.balance) b = 0.7f;
    Dst d(g, 0);
    ASSERT_EQ(missing(g, d, 6, 4, 40, 40), 1);
    for (float b : missing.balance) EXPECT_EQ(b, 0.0f);
    // Same bytes as the run with all seven frames and balance 0, which uses spatial candidates
    // only.
    EXPECT_TRUE(d.data == dAll.data);
  }
}

TEST(Sr2xArgb, SharpnessAboveOnePointOneIsWhatStartsTheSharpening) {
  const ArgbFrames f(60, 50);
  auto run = [&](float sharpness) {
    Call c;
    c.sharpness = sharpness;
    Dst d(f, 0);
    EXPECT_EQ(c(f, d, 10, 10, 30, 24), 1);
    return d.data;
  };
  const std::vector<uint8_t> plain = run(1.0f);
  // 1.1 maps to 1.0499999523, not above 1.05: no prefilter, no sharpener;
  // 1.0001 is passed as it is, also without effect.
  EXPECT_TRUE(run(1.1f) == plain);
  EXPECT_TRUE(run(1.0001f) == plain);
  // 1.12 maps to 1.06, which is above 1.05, so the prefilter and sharpener run and the bytes
  // change.
  EXPECT_FALSE(run(1.12f) == plain);
}

TEST(Sr2xArgb, UniformColourStaysUniform) {
  ArgbFrames f(56, 48);
  f.uniform(120, 80, 200);
  // 2.5 maps to 1.75, so the second run also goes through the sharpener.
  for (const float sharpness : {1.0f, 2.5f}) {
    Call c;
    c.sharpness = sharpness;
    Dst d(f, 0);
    ASSERT_EQ(c(f, d, 0, 0, 56, 48), 1);
    // Every pixel the driver writes stays within 2 of the input colour; the last column and row
    // are not written and are skipped.
    for (int Y = 0; Y < d.height - 1; ++Y)
      for (int X = 0; X < d.width - 1; ++X) {
        ASSERT_NEAR(d.pixel(X, Y)[1], 120, 2) << X << ", " << Y;
        ASSERT_NEAR(d.pixel(X, Y)[2], 80, 2) << X << ", " << Y;
        ASSERT_NEAR(d.pixel(X, Y)[3], 200, 2) << X << ", " << Y;
      }
  }
}

}  // namespace

// A tile larger than a sub-tile is cut into sub-tiles that run side by side:
// the cut depends on the tile alone, so one thread and every thread give the
// same bytes, and a missing neighbour still clears the caller's balance once.
TEST(Sr2xArgb, OneLargeTileGivesTheSameBytesOnOneAndOnAllThreads) {
  ArgbFrames f(280, 180, 20, 20);
  Call call;
  // 1.3 maps to 1.15, which is above 1.05, so the sharpener also runs inside the sub-tiles.
  call.sharpness = 1.3f;
  Dst one(f, 0x33), all(f, 0x33);
  // Saves the thread count so the single-thread run can be followed by one on all threads, and so
  // later tests see the count restored.
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  ASSERT_EQ(call(f, one, 0, 0, f.width, f.height), 1);
  omp_set_num_threads(threads);
  ASSERT_EQ(call(f, all, 0, 0, f.width, f.height), 1);
  EXPECT_TRUE(one.data == all.data);
  // Rules out both runs having written nothing and still agreeing.
  EXPECT_FALSE(one.data == Dst(f, 0x33).data);

  // With frame 0 missing, the Call's balance must come back all zero after a 250 x 160 tile that
  // is cut into sub-tiles.
  f.frames[0] = nullptr;
  Dst missing(f, 0x33);
  ASSERT_EQ(call(f, missing, 10, 10, 250, 160), 1);
  for (float b : call.balance) EXPECT_EQ(b, 0.0f);
}
