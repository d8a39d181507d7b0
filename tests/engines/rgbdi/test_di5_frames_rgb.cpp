// Fields of packed RGB frames and the two deinterlace drivers of packed RGB
// frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engines/di5/di5_kernel.h"
#include "engines/di5/di5_test_support.h"
#include "engines/di5/field_selection.h"
#include "engines/estimates/phase_images.h"
#include "engines/rgbdi/di5_frames_rgb.h"
#include "engines/rgbdi/motion_di5_kernel.h"
#include "engines/rgbdi/rgb_fields.h"
#include "engines/rgbdi/rgbdi_test_support.h"

namespace {

using cand::fillWith;
using cand::px;
using namespace rgbdi;

constexpr uint8_t kSentinel = 0x5A;

// ---- fields ---------------------------------------------------------------------

// Row k of a field at firstRow: frame row firstRow + 2k, the last one inside
// the frame past the bottom, the frame's last row of that parity (or row 0)
// when none lies inside.
int sourceRow(int height, int firstRow, int k) {
  int r = firstRow + 2 * k;
  while (r >= height) r -= 2;
  return r < 0 ? 0 : r;
}

TEST(RgbFieldToPlanar, EveryRowDefinedByTheFieldItselfNotByTheScratch) {
  struct Case {
    int width, height, firstRow, dstW, dstH;
  } cases[] = {{7, 10, 0, 7, 5}, {7, 10, 1, 7, 5}, {7, 10, 2, 7, 5}, {7, 9, 0, 7, 4}, {7, 9, 1, 7, 4},
               {7, 9, 2, 7, 4},  {5, 8, 1, 8, 4},  {6, 2, 2, 6, 1},  {6, 1, 1, 6, 1}};
  for (const Case& c : cases) {
    const Rgb frame = noiseRgb(c.width, c.height, 11u + c.height);
    Planar dst(c.dstW, c.dstH), tmp(c.dstW, c.dstH);
    fillWith(dst, kSentinel);
    fillWith(tmp, 0x33);  // what an earlier field would have left
    ASSERT_EQ(rgbFieldToPlanar_8u(frame.bytes.data(), c.width, c.height, c.firstRow, &dst, &tmp), 1);
    for (int k = 0; k < c.dstH; ++k)
      for (int x = 0; x < c.dstW; ++x) {
        const Ycc e = ycc(frame, std::min(x, c.width - 1), sourceRow(c.height, c.firstRow, k));
        for (int p = 0; p < 3; ++p)
          ASSERT_EQ(px(dst, p, x, k), e.v[p]) << c.width << "x" << c.height << " row " << c.firstRow << " k " << k
                                              << " x " << x << " p " << p;
      }
  }
}

TEST(RgbFieldToPlanar, RefusalsWriteNothing) {
  const Rgb frame = noiseRgb(8, 8, 3);
  Planar dst(8, 4), tmp(8, 4), small(8, 3), none;
  fillWith(dst, kSentinel);
  const uint8_t* f = frame.bytes.data();
  EXPECT_EQ(rgbFieldToPlanar_8u(nullptr, 8, 8, 0, &dst, &tmp), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 8, 8, 0, nullptr, &tmp), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 8, 8, 0, &dst, nullptr), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 8, 8, 0, &dst, &none), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 8, 8, 0, &dst, &small), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 0, 8, 0, &dst, &tmp), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 8, 0, 0, &dst, &tmp), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 8, 8, -1, &dst, &tmp), 0);
  EXPECT_EQ(rgbFieldToPlanar_8u(f, 400000000, 8, 0, &dst, &tmp), 0);  // 6 x width leaves int32
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(px(dst, p, x, y), kSentinel);
}

TEST(WeavePlanarFieldsToRGB, WritesExactlyTheFieldAndMissingRowsInsideTheFrame) {
  for (int height : {9, 10, 11})
    for (int firstRow : {0, 1})
      for (int convert : {0, 1}) {
        const int width = 6, H = 5;
        Planar lines(width, H), missing(width, H), tmp(width, H);
        std::mt19937 rng(uint32_t(height * 4 + firstRow * 2 + convert));
        cand::randomize(lines, rng, 0, 255);
        cand::randomize(missing, rng, 0, 255);
        Rgb frame(width, height);
        std::fill(frame.bytes.begin(), frame.bytes.end(), kSentinel);
        ASSERT_EQ(weavePlanarFieldsToRGB_8u(&lines, &missing, frame.bytes.data(), width, height, firstRow, convert,
                                            &tmp),
                  1);
        for (int y = 0; y < height; ++y) {
          const int k = (y - firstRow) >> 1;
          const bool written = y >= firstRow && k < H;
          const Planar& src = ((y - firstRow) & 1) == 0 ? lines : missing;
          for (int x = 0; x < width; ++x) {
            Px want{{kSentinel, kSentinel, kSentinel}};
            if (written) {
              const uint8_t a = px(src, 0, x, k), b = px(src, 1, x, k), c = px(src, 2, x, k);
              want = convert != 0 ? toRgb(a, b, c) : Px{{a, b, c}};
            }
            ASSERT_EQ(pixel(frame, x, y), want) << height << " " << firstRow << " " << convert << " y " << y;
          }
        }
      }
}

TEST(WeavePlanarFieldsToRGB, RefusesMismatchedImages) {
  Planar lines(6, 5), missing(6, 4), tmp(6, 5);
  Rgb frame(6, 10);
  std::fill(frame.bytes.begin(), frame.bytes.end(), kSentinel);
  EXPECT_EQ(weavePlanarFieldsToRGB_8u(&lines, &missing, frame.bytes.data(), 6, 10, 0, 1, &tmp), 0);
  EXPECT_EQ(weavePlanarFieldsToRGB_8u(&lines, nullptr, frame.bytes.data(), 6, 10, 0, 1, &tmp), 0);
  EXPECT_EQ(weavePlanarFieldsToRGB_8u(&lines, &lines, nullptr, 6, 10, 0, 1, &tmp), 0);
  for (uint8_t b : frame.bytes) ASSERT_EQ(b, kSentinel);
}

// ---- drivers ----------------------------------------------------------------------

struct Clip {
  std::vector<Rgb> frames;
  std::vector<uint8_t*> ptr;
  Clip(int w, int h, uint32_t seed) {
    for (int k = 0; k < 5; ++k) frames.push_back(noiseRgb(w, h, seed + k));
    for (Rgb& f : frames) ptr.push_back(f.bytes.data());
  }
  // Every field its own instant (di5_test_support.h), R, G and B each a
  // differently placed picture, with seeded noise of +-noise.
  Clip(int w, int h, int upperFirst, int noise) {
    std::mt19937 rng(uint32_t(w * h + upperFirst));
    std::uniform_int_distribution<int> d(-noise, noise);
    for (int k = 0; k < 5; ++k) {
      frames.emplace_back(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int c = 0; c < 3; ++c)
            frames[k].at(x, y, c) = uint8_t(di5test::fieldInstant(k, x, y, upperFirst, 9 * c) + d(rng));
    }
    for (Rgb& f : frames) ptr.push_back(f.bytes.data());
  }
  Rgb& middle() { return frames[2]; }
};

const float kSigmas[2] = {4.0f, 4.0f};

TEST(Di5FramesRgb, RefusalsWriteNothing) {
  Clip clip(80, 140, 5);
  const std::vector<uint8_t> before = clip.middle().bytes;
  uint8_t* const* f = clip.ptr.data();
  std::vector<uint8_t*> holed = clip.ptr;
  holed[3] = nullptr;
  struct Case {
    uint8_t* const* frames;
    int width, height;
    const float* sigmas;
  } cases[] = {{nullptr, 80, 140, kSigmas}, {holed.data(), 80, 140, kSigmas}, {f, 0, 140, kSigmas},
               {f, 80, 0, kSigmas},         {f, 80, 1, kSigmas},             {f, -3, 140, kSigmas},
               {f, 80, 140, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(di5Frames_8uRGB(c.frames, c.width, c.height, 1, 1, 5.0f, 0.05f, 1.0f, 2, 0.62f, c.sigmas, 0), 0);
    if (c.sigmas != nullptr) {
      EXPECT_EQ(di5FramesMotion_8uRGB(c.frames, c.width, c.height, 1, 1, 0, 6.0f, 6.0f, 3), 0);
    }
    ASSERT_EQ(clip.middle().bytes, before);
  }
}

// The field of a frame on row offset o as planar YCbCr (W x height / 2),
// its last row repeated past the bottom.
Planar fieldOf(const Rgb& f, int o) {
  Planar k(f.width, f.height / 2);
  for (int y = 0; y < k.height; ++y)
    for (int x = 0; x < k.width; ++x) {
      const Ycc e = ycc(f, x, sourceRow(f.height, o, y));
      for (int p = 0; p < 3; ++p) px(k, p, x, y) = e.v[p];
    }
  return k;
}

// The kept field's line mean (ties to even), the last row repeated: what
// the rebuilt lines start from.
Planar lineMean(const Planar& k) {
  Planar m(k.width, k.height);
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < k.height; ++y)
      for (int x = 0; x < k.width; ++x) {
        const int a = px(k, p, x, y), b = px(k, p, x, std::min(y + 1, k.height - 1));
        const int s = a + b;
        px(m, p, x, y) = uint8_t((s + ((s >> 1) & 1)) >> 1);
      }
  return m;
}

// The rebuilt lines without refinement: the half-row interpolation, and on
// its 3-sample rim the line mean (the last row: the kept field's last row).
Planar estimate(const Planar& k) {
  Planar m = lineMean(k);
  EXPECT_EQ(makePhaseImage_8u(k, m, 0, 1), 1);
  return m;
}

// The frame `original` with the kept lines woven into rows c + 2j and the
// rebuilt ones into rows c + 1 + 2j inside the frame, converted to RGB or
// not.
Rgb woven(const Rgb& original, const Planar& kept, const Planar& rebuilt, int c, bool convert) {
  Rgb out = original;
  for (int y = c; y < original.height; ++y) {
    const int j = (y - c) >> 1;
    if (j >= kept.height) continue;
    const Planar& src = ((y - c) & 1) == 0 ? kept : rebuilt;
    for (int x = 0; x < original.width; ++x) {
      const uint8_t a = px(src, 0, x, j), b = px(src, 1, x, j), d = px(src, 2, x, j);
      const Px want = convert ? toRgb(a, b, d) : Px{{a, b, d}};
      for (int p = 0; p < 3; ++p) out.at(x, y, p) = want.v[p];
    }
  }
  return out;
}

// The first pixel where two frames differ, or "".
std::string firstDifference(const Rgb& a, const Rgb& b) {
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (!(pixel(a, x, y) == pixel(b, x, y))) return "differs at " + std::to_string(x) + ", " + std::to_string(y);
  return "";
}

TEST(Di5FramesRgb, WithoutRefinementTheFrameHoldsTheKeptFieldAndTheEstimate) {
  struct Case {
    int parity, height, flag;
  } cases[] = {{1, 140, 0}, {1, 141, 0}, {0, 140, 0}, {0, 141, 0}, {1, 140, 1}, {0, 141, 1}};
  for (const Case& cs : cases) {
    Clip clip(80, cs.height, 100u + cs.height);
    const Rgb original = clip.middle();
    ASSERT_EQ(di5Frames_8uRGB(clip.ptr.data(), 80, cs.height, cs.parity, 1, 0.5f, 0.05f, 1.0f, 2, 0.62f, kSigmas,
                              cs.flag),
              1);
    const int c = cs.parity != 0 ? 0 : 1;
    const Planar k = fieldOf(original, c);
    EXPECT_EQ(firstDifference(clip.middle(), woven(original, k, estimate(k), c, cs.flag == 0)), "")
        << "parity " << cs.parity << " height " << cs.height << " flag " << cs.flag;
  }
}

// Both drivers run their kernel on the nine fields of the selection table
// and weave its outputs into the middle frame, for every parity and field
// order, over clips whose every field is its own instant: a field from the
// wrong frame or row offset, swapped kernel inputs or a setting lost on the
// way change the frame.
TEST(Di5FramesRgb, BothDriversAreTheirKernelOnTheSelectedFieldsWoven) {
  const int W = 80, H = 141;
  const float threshold = 5.0f, fusion = 0.2f, chromaWeight = 3.0f, balance = 0.3f, sigmas[2] = {3.0f, 1.5f};
  for (int parity : {1, 0})
    for (int upperFirst : {1, 0})
      for (int motion : {0, 1}) {
        Clip clip(W, H, upperFirst, 8);
        const Rgb original = clip.middle();
        const int combo = di5test::fieldTableColumn(parity, upperFirst), c = keptRowOffset(parity);
        Planar f[9];
        for (int i = 0; i < 9; ++i)
          f[i] = fieldOf(clip.frames[di5test::kFieldTable[i][combo][0]], di5test::kFieldTable[i][combo][1]);
        Planar kept(W, H / 2), rebuilt = lineMean(f[0]);
        if (motion == 0) {
          ASSERT_EQ(di5Frames_8uRGB(clip.ptr.data(), W, H, parity, upperFirst, threshold, fusion, chromaWeight, 3,
                                    balance, sigmas, 0),
                    1);
          ASSERT_EQ(di5Kernel_8uRGB(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], kept, rebuilt, threshold,
                                    fusion, chromaWeight, 3, balance, sigmas, 0),
                    1);
        } else {
          // Mode 0, the missing pass wider than the kept field's.
          ASSERT_EQ(di5FramesMotion_8uRGB(clip.ptr.data(), W, H, parity, upperFirst, 0, 6.0f, 2.5f, 4), 1);
          ASSERT_EQ(motionDi5Kernel_8uP3(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], kept, rebuilt, 0, 2.5f,
                                         6.0f, 1.0f, 0.05f, 4),
                    1);
        }
        EXPECT_EQ(firstDifference(clip.middle(), woven(original, kept, rebuilt, c, true)), "")
            << "parity " << parity << " upperFirst " << upperFirst << (motion != 0 ? " motion" : "");
      }
}

TEST(Di5FramesRgb, RejectedKernelArgumentsRepeatTheKeptLineAbove) {
  for (int parity : {0, 1}) {
    Clip clip(80, 141, 7);
    ASSERT_EQ(di5Frames_8uRGB(clip.ptr.data(), 80, 141, parity, 0, 5.0f, 0.05f, 1.0f, 7, 0.62f, kSigmas, 0), 1);
    const int c = parity != 0 ? 0 : 1;
    for (int y = c + 1; y < 141; y += 2)
      for (int x = 0; x < 80; ++x) ASSERT_EQ(pixel(clip.middle(), x, y), pixel(clip.middle(), x, y - 1)) << y;
  }
}

TEST(Di5FramesMotionRgb, ModesShareTheirBytesAndOnlyMode0Converts) {
  const int W = 80, H = 84;
  // sigmaCur (b) below 0.51 keeps the current field; the missing pass runs.
  auto run = [&](int mode) {
    Clip clip(W, H, 21);
    EXPECT_EQ(di5FramesMotion_8uRGB(clip.ptr.data(), W, H, 1, 1, mode, 6.0f, 0.3f, 3), 1);
    return clip.middle();
  };
  const Rgb original = Clip(W, H, 21).middle();
  const Rgb rgb = run(0), shown = run(1), raw = run(2);
  bool weightsShown = false;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Mode 2: the planes' bytes; kept rows are the YCbCr of the originals.
      if ((y & 1) == 0) {
        const Ycc e = ycc(original, x, y);
        ASSERT_EQ(pixel(raw, x, y), (Px{{e.v[0], e.v[1], e.v[2]}})) << x << ", " << y;
      }
      // Mode 0 converts exactly those bytes.
      ASSERT_EQ(pixel(rgb, x, y), toRgb(raw.at(x, y, 0), raw.at(x, y, 1), raw.at(x, y, 2))) << x << ", " << y;
      // Mode 1 differs from mode 2 only by the weight view in Cr inside the
      // kernel's window.
      ASSERT_EQ(shown.at(x, y, 0), raw.at(x, y, 0));
      ASSERT_EQ(shown.at(x, y, 1), raw.at(x, y, 1));
      const int fy = y / 2;
      const bool window = x >= 28 && x < W - 28 && fy >= 18 && fy < H / 2 - 18;
      if (!window) {
        ASSERT_EQ(shown.at(x, y, 2), raw.at(x, y, 2)) << x << ", " << y;
      }
      weightsShown = weightsShown || shown.at(x, y, 2) != raw.at(x, y, 2);
    }
  EXPECT_TRUE(weightsShown);
}

}  // namespace
