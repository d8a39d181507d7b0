// The output stages: crop and resize, levels stretch, final sharpening.
#include <gtest/gtest.h>

#include <cmath>

#include "filters/v5/srdizoom.h"
#include "image/edge/edge_front_ends.h"
#include "v5_frames.h"
#include "vpp/colour.h"
#include "vpp/resize.h"

namespace {

using v5test::Frame;

Frame randomFrame(int w, int h, uint32_t seed) {
  Frame f(w, h);
  std::mt19937 rng(seed);
  for (auto& v : f.px) v = uint8_t(rng());
  return f;
}

// ---- resizeToOutput ----

TEST(ResizeToOutput, ExactCropIsARowCopyOfAllFourBytes) {
  const Frame src = randomFrame(40, 30, 1);
  Frame dst(40 - 3 - 5, 30 - 2 - 4, 0xEE);
  ASSERT_EQ(resizeToOutput(src.data(), src.step(), 40, 30, 2, 4, 3, 5, dst.data(), dst.step(), dst.width, dst.height),
            1);
  for (int y = 0; y < dst.height; ++y)
    for (int x = 0; x < dst.width; ++x)
      for (int c = 0; c < 4; ++c) ASSERT_EQ(dst.at(x, y, c), src.at(x + 3, y + 2, c));
}

// The interpolation by the two factors: super-sampling only when a factor
// is below 0.3 and neither is above 1, else Lanczos; the cropped rectangle
// is the source, all four bytes resized.
TEST(ResizeToOutput, ChoosesTheInterpolationByBothFactors) {
  struct Case {
    int cw, ch, dw, dh;
    bool superSample;
  };
  const Case cases[] = {
      {100, 40, 29, 40, true},   // fx 0.29
      {100, 100, 30, 30, false}, // fx = fy = 0.3
      {100, 20, 20, 40, false},  // fx 0.2 with fy 2: super-sampling cannot enlarge
      {50, 50, 10, 12, true},    {30, 20, 45, 31, false},
      {100, 100, 100, 20, true},  // fy 0.2 with fx exactly 1
  };
  for (const Case& c : cases) {
    const int top = 3, left = 2;
    const Frame src = randomFrame(c.cw + left + 1, c.ch + top + 4, uint32_t(c.dw * 7 + c.dh));
    Frame dst(c.dw, c.dh, 0xEE), want(c.dw, c.dh, 0xEE);
    ASSERT_EQ(resizeToOutput(src.data(), src.step(), src.width, src.height, top, 4, left, 1, dst.data(), dst.step(),
                             c.dw, c.dh),
              1);
    const double fx = double(c.dw) / c.cw, fy = double(c.dh) / c.ch;
    std::vector<unsigned char> buf(size_t(vpp::resizeBufferSize({c.cw, c.ch}, {c.dw, c.dh}, 4)));
    const uint8_t* corner = src.data() + top * src.step() + 4 * left;
    ASSERT_EQ((c.superSample ? vpp::resizeSuperSample_8u_C4 : vpp::resizeLanczos3_8u_C4)(
                  corner, src.step(), {c.cw, c.ch}, want.data(), want.step(), {c.dw, c.dh}, fx, fy, buf.data()),
              0);
    EXPECT_EQ(dst.px, want.px) << c.cw << "x" << c.ch << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(ResizeToOutput, RefusesWithoutWriting) {
  const Frame src = randomFrame(20, 20, 2);
  Frame dst(10, 10, 0xEE);
  const auto before = dst.px;
  auto run = [&](int t, int b, int l, int r, const uint8_t* s = nullptr, int dw = 10) {
    return resizeToOutput(s ? s : src.data(), src.step(), 20, 20, t, b, l, r, dst.data(), dst.step(), dw, 10);
  };
  EXPECT_EQ(run(-1, 0, 0, 0), 0);  // a corner before the buffer
  EXPECT_EQ(run(0, 0, -3, 0), 0);
  EXPECT_EQ(run(10, 10, 0, 0), 0);  // nothing left
  EXPECT_EQ(run(0, 0, 12, 8), 0);
  EXPECT_EQ(run(0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(resizeToOutput(src.data(), 79, 20, 20, 0, 0, 0, 0, dst.data(), dst.step(), 10, 10), 0);
  EXPECT_EQ(dst.px, before);
}

// ---- autoLevels_v5 ----

// Luma spread evenly over 0..255 (each value 64 times): the tails are 1 and
// 254, and a stretch of 1 gives subtrahend 1 and multiplier 32640 / 253.
TEST(AutoLevels, EvenLumaGivesTheTailsOfTheDefinition) {
  uint64_t hist[3][256] = {};
  for (int v = 0; v < 256; ++v) hist[0][v] = hist[1][v] = hist[2][v] = 64;
  const LevelsStretch ls = levelsStretch_v5(hist, 1.0f, 0.0f);
  EXPECT_EQ(ls.subtrahend[0], 1);
  EXPECT_EQ(ls.multiplier[0], 129);
  for (int c = 1; c < 3; ++c) {
    EXPECT_EQ(ls.subtrahend[c], 0);
    EXPECT_EQ(ls.multiplier[c], 128);
  }
  const LevelsStretch off = levelsStretch_v5(hist, 0.01f, 0.01f);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(off.multiplier[c], 128) << c;
  // 200 values 28..227: 0.5 % of the count is 64, which bin 28 only
  // reaches; the tails are 29 and 226, sY 29, mY trunc(32640 / 197).
  uint64_t reach[3][256] = {};
  for (int v = 28; v <= 227; ++v) reach[0][v] = 64;
  const LevelsStretch r = levelsStretch_v5(reach, 1.0f, 0.0f);
  EXPECT_EQ(r.subtrahend[0], 29);
  EXPECT_EQ(r.multiplier[0], 165);
}

// Both chroma channels take one stretch from the narrowest of their four
// tails d: s = trunc(d x K), m = trunc(32640 / (255 - 2 d K)), and the
// subtrahend s nudged by one where (127 - s) x m / 128 falls short of 127.
TEST(AutoLevels, ChromaTakesItsStretchFromTheNarrowestTail) {
  struct Case {
    int cbLo, cbHi, crLo, crHi;
    float K;
    int sub, mul;
  };
  const Case cases[] = {
      {30, 240, 40, 230, 1.0f, 14, 145},  // d = 15, Cb's top: t = 112 x 145 / 128 = 126
      {40, 230, 30, 240, 1.0f, 14, 145},  // d = 15, Cr's top
      {20, 215, 35, 230, 1.0f, 19, 151},  // d = 20, Cb's bottom: t = 126
      {35, 230, 20, 215, 1.0f, 19, 151},  // d = 20, Cr's bottom
      {30, 225, 40, 210, 1.0f, 29, 167},  // d = 30: t = 97 x 167 / 128 = 126.55, truncated
      {20, 215, 35, 230, 1.5f, 29, 167},  // s = trunc(20 x 1.5) = 30
      {1, 254, 1, 254, 1.0f, 0, 129},     // d = 1: t = 126 x 129 / 128 = 126, nudged to 0
  };
  for (const Case& c : cases) {
    // Each span's end bins alone pass the 0.5 % of its count.
    auto span = [](int v, int lo, int hi) -> uint64_t { return v == lo || v == hi ? 1000 : (v > lo && v < hi ? 64 : 0); };
    uint64_t hist[3][256] = {};
    for (int v = 0; v < 256; ++v) {
      hist[0][v] = 64;
      hist[1][v] = span(v, c.cbLo, c.cbHi);
      hist[2][v] = span(v, c.crLo, c.crHi);
    }
    const LevelsStretch ls = levelsStretch_v5(hist, 0.0f, c.K);
    EXPECT_EQ(ls.subtrahend[0], 0);
    EXPECT_EQ(ls.multiplier[0], 128);
    for (int ch = 1; ch < 3; ++ch) {
      EXPECT_EQ(ls.subtrahend[ch], c.sub) << c.cbLo << ".." << c.cbHi << ", " << c.crLo << ".." << c.crHi;
      EXPECT_EQ(ls.multiplier[ch], c.mul) << c.cbLo << ".." << c.cbHi << ", " << c.crLo << ".." << c.crHi;
    }
  }
}

// Wide tails with a stretch above 1.3 ask for a gain above 255: it stays
// at 255 rather than wrapping to its low byte.
TEST(AutoLevels, LargeMultipliersSaturate) {
  uint64_t hist[3][256] = {};
  for (int c = 0; c < 3; ++c) {
    hist[c][100] = 1000;
    hist[c][110] = 1000;
  }
  // Past 50 bins at both ends: low 49, high 206; 255 - 49 x 2 x 2 = 59.
  const LevelsStretch ls = levelsStretch_v5(hist, 2.0f, 2.0f);
  EXPECT_EQ(ls.multiplier[0], 255);  // 32640 / 59 = 553
  EXPECT_EQ(ls.multiplier[1], 255);
  EXPECT_EQ(ls.multiplier[2], 255);
  EXPECT_EQ(ls.subtrahend[0], 98);
  // Luma with a stretch of 1.2: 32640 / (255 - 1.2 x 49 - 1.2 x 49) = 237.6,
  // truncated and kept as it is.
  EXPECT_EQ(levelsStretch_v5(hist, 1.2f, 0.0f).multiplier[0], 237);
}

// The chroma step keeps the neutral value about 127; the stretch is applied
// to bytes 0..2 only, each (v - s) x m / 128 rounded to nearest, ties to even.
// The histogram leaves 8 pixels out on each side: they hold 0 and 255, which
// would move every tail.
TEST(AutoLevels, AppliesTheStretchToColourBytesOnly) {
  Frame img(48, 40);
  std::mt19937 rng(5);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const bool counted = x >= 8 && x < img.width - 8 && y >= 8 && y < img.height - 8;
      const uint8_t rim = (x + y) % 2 == 0 ? 0 : 255;
      img.at(x, y, 0) = counted ? uint8_t(30 + rng() % 150) : rim;
      img.at(x, y, 1) = counted ? uint8_t(100 + rng() % 50) : rim;
      img.at(x, y, 2) = counted ? uint8_t(127) : rim;
      img.at(x, y, 3) = uint8_t(x + y);
    }
  uint64_t hist[3][256] = {};
  for (int y = 8; y < img.height - 8; ++y)
    for (int x = 8; x < img.width - 8; ++x)
      for (int c = 0; c < 3; ++c) ++hist[c][img.at(x, y, c)];
  const LevelsStretch ls = levelsStretch_v5(hist, 0.8f, 1.0f);
  Frame out = img;
  ASSERT_EQ(autoLevels_v5(out.data(), out.step(), out.width, out.height, 0.8f, 1.0f), 1);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int v = std::max(0, img.at(x, y, c) - ls.subtrahend[c]) * ls.multiplier[c];
        const int q = v >> 7, rem = v & 127;
        const int want = std::min(255, q + (rem > 64 || (rem == 64 && (q & 1)) ? 1 : 0));
        ASSERT_EQ(out.at(x, y, c), want) << x << "," << y << " " << c;
      }
      ASSERT_EQ(out.at(x, y, 3), img.at(x, y, 3));
    }
  EXPECT_NEAR(out.at(10, 10, 2), 127, 1);
  EXPECT_GT(ls.subtrahend[0], 0);  // the tails are the counted ones, not the rim's
  EXPECT_GT(ls.subtrahend[1], 0);
  EXPECT_EQ(autoLevels_v5(nullptr, 16, 4, 4, 1, 1), 0);
}

// ---- sharpenOutput_v5 ----

TEST(SharpenOutput, RejectsOutOfRangeValuesUntouched) {
  const Frame src = v5test::cityFrame(35);
  struct Case {
    int w, h;
    float amount, sx, sy, luma, chroma;
  };
  const Case cases[] = {{7, 100, 1, 1, 1, 0, 0},        {100, 7, 1, 1, 1, 0, 0},     {100, 100, -0.1f, 1, 1, 0, 0},
                        {100, 100, 10.5f, 1, 1, 0, 0},  {100, 100, 1, 0.01f, 1, 0, 0}, {100, 100, 1, 1, 10.01f, 0, 0},
                        {100, 100, 1, 1, 1, 2.1f, 0},   {100, 100, 1, 1, 1, 0, -0.5f}, {100, 100, NAN, 1, 1, 0, 0}};
  for (const Case& c : cases) {
    Frame f = src;
    EXPECT_EQ(sharpenOutput_v5(f.data(), f.step(), c.w, c.h, c.amount, c.sx, c.sy, c.luma, c.chroma), 0);
    EXPECT_EQ(f.px, src.px);
  }
  Frame f = src;
  EXPECT_EQ(sharpenOutput_v5(f.data(), f.step(), 100, 100, 1, 0.0100001f, 10.0f, 0, 2.0f), 1);
}

// The levels step is skipped at 0.01 (the result equals that of 0), the
// fourth bytes stay, and sharpening raises the detail of a real frame.
TEST(SharpenOutput, SharpensColourAndKeepsTheFourthByte) {
  const Frame src = v5test::cityFrame(35);
  Frame a = src, b = src;
  ASSERT_EQ(sharpenOutput_v5(a.data(), a.step(), src.width, src.height, 1.5f, 1, 1, 0.01f, 0.01f), 1);
  ASSERT_EQ(sharpenOutput_v5(b.data(), b.step(), src.width, src.height, 1.5f, 1, 1, 0.0f, 0.0f), 1);
  EXPECT_EQ(a.px, b.px);
  auto detail = [](const Frame& f) {
    double s = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 1; x < f.width; ++x) s += std::abs(f.at(x, y, 1) - f.at(x - 1, y, 1));
    return s;
  };
  EXPECT_GT(detail(a), 1.05 * detail(src));
  for (int y = 0; y < src.height; ++y)
    for (int x = 0; x < src.width; ++x) ASSERT_EQ(a.at(x, y, 3), 200);
  Frame stretched = src;
  ASSERT_EQ(sharpenOutput_v5(stretched.data(), stretched.step(), src.width, src.height, 1.5f, 1, 1, 1.0f, 0.0f), 1);
  EXPECT_NE(stretched.px, a.px);
}

// The sharpening from its definition: the YCbCr copy, levels when a stretch
// asks for them, the edge sharpener with amount, details 0.01, radii of at
// least 0.8 from the two scale factors, crispness 1 + 2 x amount and bleed
// radii 1.5 times the radii, back to RGB under the fourth bytes.
TEST(SharpenOutput, IsTheEdgeSharpenerOnAYCbCrCopy) {
  struct Case {
    float amount, sx, sy, luma, chroma;
  };
  const Case cases[] = {{1.5f, 1.3f, 2.2f, 0, 0}, {0.7f, 0.5f, 1.1f, 0, 0.6f}};
  const Frame src = v5test::cityFrame(35, 96, 64);
  for (const Case& c : cases) {
    const int w = src.width, h = src.height;
    Frame got = src, want = src;
    ASSERT_EQ(sharpenOutput_v5(got.data(), got.step(), w, h, c.amount, c.sx, c.sy, c.luma, c.chroma), 1);
    std::vector<uint8_t> ycc(size_t(4) * w * h);
    ASSERT_EQ(vpp::rgbToYCbCr_8u_AC4(src.data(), src.step(), ycc.data(), 4 * w, {w, h}), vpp::kOk);
    if (c.luma > 0.01f || c.chroma > 0.01f) ASSERT_EQ(autoLevels_v5(ycc.data(), 4 * w, w, h, c.luma, c.chroma), 1);
    const float rx = std::max(0.8f, c.sx), ry = std::max(0.8f, c.sy);
    ASSERT_EQ(enhanceEdges_8u_P3(ycc.data(), 4, 4 * w, w, h, c.amount, 0.01f, rx, ry, 1.0f + 2.0f * c.amount, 0, 0, 0,
                                 0, 1.5f * rx, 1.5f * ry, 1.0, 0),
              1);
    ASSERT_EQ(vpp::yCbCrToRgb_8u_AC4(ycc.data(), 4 * w, want.data(), want.step(), {w, h}), vpp::kOk);
    EXPECT_EQ(got.px, want.px) << "amount " << c.amount << " scales " << c.sx << ", " << c.sy;
  }
}

// A flat frame stays flat up to one step: the sharpener's way back to bytes
// truncates (its interior, where the Gaussian reaches, can come back one
// below the rim).
TEST(SharpenOutput, FlatFrameStaysFlatWithinOneStep) {
  const Frame src = v5test::flatFrame(64, 40, 120, 80, 200);
  Frame f = src;
  ASSERT_EQ(sharpenOutput_v5(f.data(), f.step(), 64, 40, 3.0f, 2.0f, 2.0f, 0, 0), 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(f.at(x, y, c), src.at(x, y, c), 1) << x << "," << y;
      ASSERT_EQ(f.at(x, y, 3), 200);
    }
}

}  // namespace
