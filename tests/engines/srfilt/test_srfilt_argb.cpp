// The ARGB tile driver of the same-size filter: what it refuses, the work
// windows and their margins, clipping and edge replication, the samples a
// call writes, a missing neighbour, the unfiltered and raw paths, and tiles
// on several threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engines/srfilt/srfilt_argb.h"
#include "engines/srfilt/srfilt_kernel.h"
#include "image/core/parallel.h"
#include "image/frames/frame_conversions.h"
#include "srfilt_test_support.h"
#include "support/argb_footage.h"

namespace {

using namespace srfilttest;

// Up to nine ARGB frames cut from the footage.
struct ArgbFrames : vptest::ArgbFootage {
  ArgbFrames(int w, int h, int n, int x0 = 80, int y0 = 50) : ArgbFootage(w, h, n, x0, y0) {}
};

// A destination of the frames' size, every byte `fill`.
struct Dst {
  int width, height, pitch;
  std::vector<uint8_t> data;
  // The pitch adds 20 padding bytes after the 4 * width pixel bytes of each row (width 64 gives
  // 276), so a test can check that row padding is never written.
  Dst(const ArgbFrames& f, uint8_t fill) : width(f.width), height(f.height), pitch(4 * f.width + 20) {
    data.assign(size_t(pitch) * height, fill);
  }
  // Byte address of pixel (x, y) at 4 bytes per pixel; byte 0 is the one the tests expect the
  // driver never to write.
  const uint8_t* pixel(int x, int y) const { return &data[size_t(y) * pitch + 4 * x]; }
};

// The effect's settings (strength 2) and the call.
struct Call {
  int mode = 0;
  // byHand passes weight, chroma and raw to the kernel in the slots the kernel test names
  // centreWeight, chromaWeight and showWeights.
  float threshold = 6.0f, sharpness = 1.5f, weight = 0.08f / 3.0f, chroma = 1.0f, balance = 0.625f;
  // Slot 0 and slot 1 are the counts the kernel test calls the spatial and temporal slots.
  int counts[2] = {2, 2};
  int raw = 0;
  // A negative frameCount means the frames' own count, so a refusal case can pass a count that
  // disagrees with the frames. Returns the driver's result: 1 when it accepts, 0 when it refuses.
  int operator()(const ArgbFrames& f, Dst& d, int x, int y, int w, int h, int frameCount = -1) const {
    return srFilt_NFrames_YC(mode, f.frames, f.pitch, f.width, f.height, frameCount < 0 ? f.count : frameCount, x, y,
                             w, h, d.data.data(), d.pitch, threshold, sharpness, weight, chroma, counts, balance, raw);
  }
};

// The tile made from the driver's parts, by hand: work windows with margin
// m around the clipped tile, the kernel, the write-back.
void byHand(const ArgbFrames& f, const Call& c, int x, int y, int w, int h, int m, Dst& d, bool useKernel = true) {
  // Clips the tile to the frame: x 50, w 40 in a 64-wide frame gives cw 14.
  const int cw = std::min(w, f.width - x), ch = std::min(h, f.height - y);
  // The window has the margin on all four sides: cw 14 with m 16 gives W 46.
  const int W = cw + 2 * m, H = ch + 2 * m;
  std::vector<Planar> work(f.count);
  Planar tmp(W, H), out;
  for (int k = 0; k < f.count; ++k) {
    work[k].allocate(W, H);
    // Reads the window whose top-left corner is (x - m, y - m), which lies outside the frame for
    // tiles near the top or left edge; the corner tile relies on this conversion to replicate the
    // edge.
    ASSERT_EQ(argbToPlanar_8u(static_cast<const uint8_t*>(f.frames[k]), f.pitch[k], f.width, f.height, x - m, y - m,
                              &work[k], &tmp),
              1);
  }
  // Shift range (4, 4), the same range the kernel test builds its frame sizes for.
  const int range[2] = {4, 4};
  // Without the kernel the centre's window is copied unchanged, giving the reference for the
  // unfiltered path.
  if (useKernel)
    EXPECT_EQ(srFiltKernel_8u(work.data(), f.count / 2, out, c.threshold, c.sharpness, c.weight, c.chroma, c.counts,
                              c.balance, range, c.raw),
              1);
  else
    FrameSet::copy(work[f.count / 2], out);
  // Writes the cw x ch block starting at (m, m) of the result to (x, y) of the destination. The
  // flag before the scratch plane is 1 unless raw is set, which is the difference the raw-planes
  // test checks.
  EXPECT_EQ(
      planarToARGB_8u(&out, m, m, d.data.data(), d.pitch, d.width, d.height, x, y, cw, ch, c.raw == 0 ? 1 : 0, &tmp),
      1);
}

// ---- refusals --------------------------------------------------------------------------------

TEST(SrFiltArgb, RefusedCallsReturnZeroAndWriteNothing) {
  const ArgbFrames f(64, 48, 9);
  struct Case {
    const char* name;
    std::function<int(ArgbFrames&, Dst&, Call&)> run;
  };
  // Runs the standard call on a tile, for cases that change only the tile or the frames' arrays.
  auto tile = [](ArgbFrames& fr, Dst& d, Call& c, int x, int y, int w, int h) { return c(fr, d, x, y, w, h); };
  // Calls the driver directly so a null array, a bad size or a bad pitch can be passed where Call
  // would hand over its own. It always asks for 9 frames and a 16 x 16 tile at the origin.
  auto raw = [](ArgbFrames& fr, Dst& d, Call& c, const void* const* frames, const int* pitch, int width, int height,
                void* dst, int dstPitch, const int* counts) {
    return srFilt_NFrames_YC(c.mode, frames, pitch, width, height, 9, 0, 0, 16, 16, dst, dstPitch, c.threshold,
                             c.sharpness, c.weight, c.chroma, counts, c.balance, 0);
    (void)fr, (void)d;
  };
  std::vector<Case> cases;
  // Each count is even or lies outside 3..9; the accepted counts used in the other tests are 3, 5,
  // 7 and 9.
  for (int n : {0, 1, 2, 4, 6, 8, 10, 11})
    cases.push_back({"frame count", [n](ArgbFrames& fr, Dst& d, Call& c) { return c(fr, d, 0, 0, 16, 16, n); }});
  // Modes 1 and 2 are accepted without work in the next test, and 0 filters, so only 3 and -1 are
  // out of range here.
  for (int mode : {3, -1})
    cases.push_back({"mode", [mode](ArgbFrames& fr, Dst& d, Call& c) {
                       c.mode = mode;
                       return c(fr, d, 0, 0, 16, 16);
                     }});
  const std::vector<Case> more = {
      {"no frame array",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return raw(fr, d, c, nullptr, fr.pitch, fr.width, fr.height, d.data.data(), d.pitch, c.counts);
       }},
      {"no pitch array",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return raw(fr, d, c, fr.frames, nullptr, fr.width, fr.height, d.data.data(), d.pitch, c.counts);
       }},
      {"no centre frame",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         // Index 4 is the centre of nine frames.
         fr.frames[4] = nullptr;
         return tile(fr, d, c, 0, 0, 16, 16);
       }},
      {"no destination",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return raw(fr, d, c, fr.frames, fr.pitch, fr.width, fr.height, nullptr, d.pitch, c.counts);
       }},
      {"no counts",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return raw(fr, d, c, fr.frames, fr.pitch, fr.width, fr.height, d.data.data(), d.pitch, nullptr);
       }},
      {"the centre's pitch short of a row",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         // One byte short of a full row of 4 bytes per pixel.
         fr.pitch[4] = 4 * fr.width - 1;
         return tile(fr, d, c, 0, 0, 16, 16);
       }},
      {"a neighbour's pitch short of a row",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         fr.pitch[8] = 4 * fr.width - 4;
         return tile(fr, d, c, 0, 0, 16, 16);
       }},
      {"a negative pitch",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         fr.pitch[1] = -fr.pitch[1];
         return tile(fr, d, c, 0, 0, 16, 16);
       }},
      {"the destination's pitch short of a row",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return raw(fr, d, c, fr.frames, fr.pitch, fr.width, fr.height, d.data.data(), 4 * fr.width - 1, c.counts);
       }},
      {"zero width",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return raw(fr, d, c, fr.frames, fr.pitch, 0, fr.height, d.data.data(), d.pitch, c.counts);
       }},
      {"negative height",
       [&](ArgbFrames& fr, Dst& d, Call& c) {
         return raw(fr, d, c, fr.frames, fr.pitch, fr.width, -3, d.data.data(), d.pitch, c.counts);
       }},
      {"tile left of the frame", [&](ArgbFrames& fr, Dst& d, Call& c) { return tile(fr, d, c, -1, 0, 16, 16); }},
      {"tile above the frame", [&](ArgbFrames& fr, Dst& d, Call& c) { return tile(fr, d, c, 0, -5, 16, 16); }},
      {"tile right of the frame", [&](ArgbFrames& fr, Dst& d, Call& c) { return tile(fr, d, c, fr.width, 0, 8, 8); }},
      {"tile below the frame", [&](ArgbFrames& fr, Dst& d, Call& c) { return tile(fr, d, c, 0, fr.height, 8, 8); }},
      {"empty tile", [&](ArgbFrames& fr, Dst& d, Call& c) { return tile(fr, d, c, 4, 4, 0, 8); }},
      {"negative tile height", [&](ArgbFrames& fr, Dst& d, Call& c) { return tile(fr, d, c, 4, 4, 8, -2); }},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets its own copy and a fresh destination, so a case that nulls a frame pointer or
    // changes a pitch does not carry into the next.
    ArgbFrames fr = f;
    Dst d(fr, 0xC3);
    const std::vector<uint8_t> before = d.data;
    Call call;
    EXPECT_EQ(k.run(fr, d, call), 0);
    // The whole buffer must be unchanged, padding included.
    EXPECT_TRUE(d.data == before);
  }
}

TEST(SrFiltArgb, SixteenBitModesAreAcceptedWithoutWork) {
  const ArgbFrames f(64, 48, 9);
  for (int mode : {1, 2}) {
    Dst d(f, 0x3C);
    const std::vector<uint8_t> before = d.data;
    Call c;
    c.mode = mode;
    // Modes 1 and 2 return 1 but leave every byte of the destination as filled.
    EXPECT_EQ(c(f, d, 0, 0, 32, 32), 1);
    EXPECT_TRUE(d.data == before);
  }
}

// ---- the work windows --------------------------------------------------------------------------

TEST(SrFiltArgb, TilesAreFilteredInWindowsWithTheirFrameCountsMargin) {
  struct Tile {
    int frames, x, y, w, h;
    float chroma, sharpness, balance;  // handed to the kernel as they come
  };
  // Inside; at the top-left corner (margins replicated); past the right and
  // bottom edges (clipped); a frame narrower than two margins.
  for (const Tile t : {Tile{3, 30, 20, 24, 18, 1.0f, 1.5f, 0.625f}, Tile{5, 0, 0, 20, 20, 2.5f, 1.5f, 0.625f},
                       Tile{7, 50, 36, 40, 40, 1.0f, 2.2f, 0.625f}, Tile{9, 10, 8, 30, 24, 0.4f, 1.2f, 0.3f},
                       Tile{9, 0, 30, 64, 30, 1.0f, 1.5f, 0.625f}}) {
    SCOPED_TRACE(std::to_string(t.frames) + " frames at " + std::to_string(t.x) + ", " + std::to_string(t.y));
    const ArgbFrames f(64, 48, t.frames);
    // The margin depends only on c = frames / 2: nine frames give c 4 and a margin of 28.
    const int m = srFiltMargin(t.frames / 2);
    EXPECT_EQ(m, 4 * (t.frames / 2) + 12);
    Dst d(f, 0), expected(f, 0), otherMargin(f, 0);
    Call c;
    c.chroma = t.chroma, c.sharpness = t.sharpness, c.balance = t.balance;
    // The driver's tile must equal the hand-made one bit for bit.
    ASSERT_EQ(c(f, d, t.x, t.y, t.w, t.h), 1);
    byHand(f, c, t.x, t.y, t.w, t.h, m, expected);
    // Filtering is local, so a wider margin gives the same tile; five
    // samples less puts the tile's rim outside the kernel's interior.
    byHand(f, c, t.x, t.y, t.w, t.h, m - 5, otherMargin);
    EXPECT_TRUE(d.data == expected.data);
    EXPECT_FALSE(d.data == otherMargin.data);
  }
}

TEST(SrFiltArgb, EachCallWritesTheColourOfItsClippedTileAndNeverAlpha) {
  const ArgbFrames f(70, 50, 5);
  struct Rect {
    int x, y, w, h;
  };
  // Inside the frame; at the corner; past the right and bottom edges; the last pixel, where (69,
  // 49, 3, 3) clips to 1 x 1.
  for (const Rect r : {Rect{13, 7, 20, 12}, Rect{0, 0, 9, 9}, Rect{55, 30, 40, 40}, Rect{69, 49, 3, 3}}) {
    SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
    // Unwritten bytes keep their fill, so they differ between the two runs;
    // written ones do not depend on it.
    Dst d0(f, 0x00), d1(f, 0xFF);
    const Call c;
    ASSERT_EQ(c(f, d0, r.x, r.y, r.w, r.h), 1);
    ASSERT_EQ(c(f, d1, r.x, r.y, r.w, r.h), 1);
    // For (55, 30, 40, 40) this gives cw 15 and ch 20.
    const int cw = std::min(r.w, f.width - r.x), ch = std::min(r.h, f.height - r.y);
    for (int Y = 0; Y < d0.height; ++Y)
      for (int X = 0; X < d0.width; ++X) {
        const bool inTile = X >= r.x && X < r.x + cw && Y >= r.y && Y < r.y + ch;
        // Byte 0 keeps its fill everywhere, inside the tile as well.
        ASSERT_EQ(d0.pixel(X, Y)[0], 0x00);
        ASSERT_EQ(d1.pixel(X, Y)[0], 0xFF);
        // Colour bytes match exactly inside the clipped tile. Outside it they keep fills 0x00 and
        // 0xFF, so they differ.
        for (int k = 1; k < 4; ++k) ASSERT_EQ(d0.pixel(X, Y)[k] == d1.pixel(X, Y)[k], inTile) << X << ", " << Y;
      }
    for (size_t i = 0; i < d0.data.size(); ++i)
      if (i % d0.pitch >= size_t(4 * d0.width)) {
        ASSERT_NE(d0.data[i], d1.data[i]);  // row padding untouched
      }
  }
}

// ---- other paths ---------------------------------------------------------------------------------

TEST(SrFiltArgb, AMissingNeighbourFiltersTheTileFromTheCentreAlone) {
  const ArgbFrames f(64, 48, 7);
  ArgbFrames missing = f, centreOnly = f;
  missing.frames[1] = nullptr;
  // Every slot points at centre frame 3 with its pitch, so the centre-only run sees no other
  // content.
  for (int k = 0; k < 7; ++k) centreOnly.frames[k] = f.frames[3], centreOnly.pitch[k] = f.pitch[3];
  Dst a(f, 0), b(f, 0), withNeighbours(f, 0);
  Call c;
  // A null neighbour is not a refusal: the call still returns 1.
  ASSERT_EQ(c(missing, a, 8, 8, 40, 30), 1);
  ASSERT_EQ(c(f, withNeighbours, 8, 8, 40, 30), 1);
  c.balance = 0.0f;
  ASSERT_EQ(c(centreOnly, b, 8, 8, 40, 30), 1);
  // The missing-neighbour tile equals the centre-only tile filtered at balance 0, and it differs
  // from the tile filtered with every neighbour present.
  EXPECT_TRUE(a.data == b.data);
  EXPECT_FALSE(a.data == withNeighbours.data);
}

TEST(SrFiltArgb, UnfilteredTilesAreTheCentresColourRoundTrip) {
  const ArgbFrames f(64, 48, 5);
  struct Case {
    const char* name;
    std::function<void(Call&)> change;
  };
  // The kernel copies the centre at threshold 0.5 and refuses counts (6, 7) and a zero spatial
  // count; the driver still returns 1 for each of them.
  const std::vector<Case> cases = {{"threshold 0.5", [](Call& c) { c.threshold = 0.5f; }},
                                   {"counts (6, 7)", [](Call& c) { c.counts[0] = 6, c.counts[1] = 7; }},
                                   {"no spatial slot", [](Call& c) { c.counts[0] = 0; }}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Call c;
    k.change(c);
    Dst d(f, 0x11), expected(f, 0x11);
    ASSERT_EQ(c(f, d, 5, 6, 30, 30), 1);
    // The expected tile is the centre's window written back without the kernel, using the margin
    // for five frames.
    byHand(f, c, 5, 6, 30, 30, srFiltMargin(2), expected, false);
    EXPECT_TRUE(d.data == expected.data);
  }
}

TEST(SrFiltArgb, RawPlanesWritesTheKernelsPlanesWithItsWeights) {
  const ArgbFrames f(64, 48, 3);
  Call c;
  // raw reaches the kernel's last argument and turns off the flag in the write-back.
  c.raw = 1;
  Dst d(f, 0), expected(f, 0), converted(f, 0);
  ASSERT_EQ(c(f, d, 10, 10, 30, 20), 1);
  byHand(f, c, 10, 10, 30, 20, srFiltMargin(1), expected);
  EXPECT_TRUE(d.data == expected.data);
  c.raw = 0;
  ASSERT_EQ(c(f, converted, 10, 10, 30, 20), 1);
  // The raw tile must differ from the tile converted the usual way.
  EXPECT_FALSE(d.data == converted.data);
}

// ---- threads -----------------------------------------------------------------------------------

// The effect's grid: W / 96 columns, H / 96 rows, tiles of W / columns + 1
// made even; every tile of the frame on `threads` threads.
std::vector<uint8_t> wholeFrame(const ArgbFrames& f, int threads, uint8_t fill) {
  // For 250 x 170 this gives nx 2 and ny 1; at least one column and one row are always used.
  const int nx = std::max(f.width / 96, 1), ny = std::max(f.height / 96, 1);
  // Tiles are one sample wider and taller than an even split, capped at the frame: 250 / 2 + 1 =
  // 126 and min(170, 171) = 170.
  int tw = std::min(f.width, f.width / nx + 1), th = std::min(f.height, f.height / ny + 1);
  // An odd size is rounded up by one, so 125 would become 126.
  tw += tw & 1, th += th & 1;
  // Ceiling division: (250 + 125) / 126 = 2 columns, (170 + 169) / 170 = 1 row. The last column
  // starts at 126 and is clipped to 124 samples.
  const int cols = (f.width + tw - 1) / tw, rows = (f.height + th - 1) / th;
  Dst d(f, fill);
  const Call c;
  // Tile t covers column t % cols and row t / cols. The tiles' rectangles do not overlap, so each
  // destination byte is written by at most one tile.
  parallelFor(cols * rows, [&](int t) { c(f, d, (t % cols) * tw, (t / cols) * th, tw, th); }, threads);
  return d.data;
}

TEST(SrFiltArgb, OneAndEightThreadsAgreeOverEveryTile) {
  // A frame wide enough for two tile columns, cut at (50, 30).
  const ArgbFrames f(250, 170, 9, 50, 30);
  const std::vector<uint8_t> one = wholeFrame(f, 1, 0x42), eight = wholeFrame(f, 8, 0x42);
  EXPECT_TRUE(one == eight);
  // Every colour sample was written: none keeps its fill.
  const std::vector<uint8_t> other = wholeFrame(f, 8, 0xBD);
  const Dst d(f, 0);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (int k = 1; k < 4; ++k) {
        const size_t i = size_t(y) * d.pitch + 4 * x + k;
        ASSERT_EQ(one[i], other[i]) << x << ", " << y;
      }
}

}  // namespace
