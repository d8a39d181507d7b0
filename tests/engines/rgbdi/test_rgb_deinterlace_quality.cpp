// Real interlaced footage as packed RGB: the three colour deinterlacers
// against line averaging, by luma PSNR against the progressive frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engines/di5/di5_test_support.h"
#include "engines/di5/field_selection.h"
#include "engines/rgbdi/di5_average_kernel.h"
#include "engines/rgbdi/di5_frames_rgb.h"
#include "engines/rgbdi/rgb_fields.h"
#include "vpp/colour.h"

namespace {

using Planar = PlanarImage<uint8_t>;
using Frames = std::vector<std::vector<uint8_t>>;

// BT-style luma from the vpp converter; the PSNR below compares only this channel.
int luma(const uint8_t* p) {
  uint8_t y, cb, cr;
  vpp::rgbToYCbCrPixel_8u(p[0], p[1], p[2], y, cb, cr);
  return y;
}

// A test-only driver of the averaging kernel: the five fields around the
// kept one, the missing lines started from the kept field's line mean, the
// outputs woven back into the middle frame.
void averageDeinterlace(Frames& f, int width, int height, int parity, int upperFirst, float sigmaOwn,
                        float sigmaMissing) {
  // Converts the fields at slots 0, 1, 2, 5 and 6 into planar form, then passes slot 0 to the
  // kernel as the kept field, with the others around it.
  const int H = height / 2;
  Planar field[9], own(width, H), missing(width, H), tmp(width, H);
  for (int i : {0, 1, 2, 5, 6}) {
    const FieldSource s = fieldSource(i, parity, upperFirst);
    field[i].allocate(width, H);
    ASSERT_EQ(rgbFieldToPlanar_8u(f[s.frame].data(), width, height, s.rowOffset, &field[i], &tmp), 1);
  }
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < width; ++x) {
        const int a = field[0].rowPtr(p, y)[x], b = field[0].rowPtr(p, std::min(y + 1, H - 1))[x];
        // Starts the missing lines at the mean of a kept line and the line below, with ties to
        // even. The last line pairs with itself.
        missing.rowPtr(p, y)[x] = uint8_t((a + b + (((a + b) >> 1) & 1)) >> 1);
      }
  ASSERT_EQ(di5AverageKernel_8uP3(field[0], field[1], field[2], field[5], field[6], own, missing, 0, sigmaOwn,
                                  sigmaMissing, 1.0f, 0.05f),
            1);
  // Weaves own and missing back into the middle frame, at the rows of the kept parity.
  ASSERT_EQ(weavePlanarFieldsToRGB_8u(&own, &missing, f[2].data(), width, height, keptRowOffset(parity), 1, &tmp), 1);
}

TEST(RgbDeinterlaceQuality, BeatsLineAveragingOnInterlacedCity) {
  for (bool upperFirst : {true, false}) {
    const di5test::Interlaced footage = di5test::interlacedCity(upperFirst, 3);
    const int W = footage.truth.width, Hf = footage.truth.height;
    // c is the first kept row of the frame; the rebuilt rows are c + 1, c + 3, and so on.
    const int parity = upperFirst ? 1 : 0, c = keptRowOffset(parity);
    Frames source;
    for (const vptest::Picture& p : footage.pictures) source.push_back(p.pixels);
    // Runs each deinterlacer on a fresh copy of the footage and returns the middle frame, f[2],
    // where the outputs are woven back.
    auto run = [&](auto&& deinterlace) {
      Frames f = source;
      std::vector<uint8_t*> ptr;
      for (auto& v : f) ptr.push_back(v.data());
      deinterlace(f, ptr.data());
      return f[2];
    };
    const float sigmas[2] = {4.0f, 4.0f};
    const std::vector<uint8_t> di5 = run([&](Frames&, uint8_t* const* p) {
      ASSERT_EQ(di5Frames_8uRGB(p, W, Hf, parity, upperFirst, 5.0f, 0.05f, 1.0f, 2, 0.62f, sigmas, 0), 1);
    });
    const std::vector<uint8_t> motion = run([&](Frames&, uint8_t* const* p) {
      ASSERT_EQ(di5FramesMotion_8uRGB(p, W, Hf, parity, upperFirst, 0, 6.0f, 0.3f, 3), 1);
    });
    const std::vector<uint8_t> average =
        run([&](Frames& f, uint8_t* const*) { averageDeinterlace(f, W, Hf, parity, upperFirst, 0.5f, 8.0f); });
    // Line averaging of the kept rows, channel by channel.
    std::vector<uint8_t> lines = source[2];
    // Rebuilds every row of the other parity from its neighbours, with ties to even. A final row
    // with nothing below stays as it was.
    for (int y = c + 1; y + 1 < Hf; y += 2)
      for (int i = 0; i < 3 * W; ++i) {
        const int s = source[2][size_t(3 * W) * (y - 1) + i] + source[2][size_t(3 * W) * (y + 1) + i];
        lines[size_t(3 * W) * y + i] = uint8_t((s + ((s >> 1) & 1)) >> 1);
      }
    // The rebuilt rows of the area every kernel refines: 32 field columns
    // and rows in from each edge.
    const int H = Hf / 2;
    auto psnr = [&](const std::vector<uint8_t>& img) {
      double se = 0;
      long n = 0;
      for (int k = 32; k < H - 32; ++k) {
        // Maps field row k to its rebuilt frame row, so only rows that were replaced are scored
        // against the truth.
        const int y = 2 * k + c + 1;
        for (int x = 32; x < W - 32; ++x, ++n) {
          const size_t o = size_t(3) * (size_t(y) * W + x);
          const double d = luma(&img[o]) - luma(footage.truth.pixels.data() + o);
          se += d * d;
        }
      }
      return 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
    };
    const double baseline = psnr(lines);
    const double results[3] = {psnr(di5), psnr(motion), psnr(average)};
    std::printf("  %s first: di5Frames_8uRGB %.2f dB, di5FramesMotion_8uRGB %.2f dB, average kernel %.2f dB, "
                "line average %.2f dB\n",
                upperFirst ? "upper" : "lower", results[0], results[1], results[2], baseline);
    // Each of the three deinterlacers must beat line averaging by more than 0.5 dB for both field
    // orders.
    for (double r : results) EXPECT_GT(r, baseline + 0.5);
  }
}

}  // namespace
