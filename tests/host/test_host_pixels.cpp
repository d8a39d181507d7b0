// The host's one pixel conversion, and the PNG sequence read ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixels.h"
#include "png_io.h"
#include "png_source.h"
#include "support/png_bytes.h"
#include "support/temp_dir.h"

namespace {

using vphost::PixelView;
using vphost::SampleType;

// Rows are packed with no padding: rowBytes is width * 4 * sizeof(T), 64 * 4 * 2 = 512 for a
// 64-wide row of 16-bit samples; the vector must already hold width * height * 4 samples.
template <class T>
PixelView viewOver(std::vector<T>& samples, int w, int h, SampleType type, uint32_t max,
                   std::array<uint8_t, 4> order) {
  return PixelView{.data = reinterpret_cast<uint8_t*>(samples.data()),
                   .rowBytes = static_cast<ptrdiff_t>(w) * 4 * static_cast<ptrdiff_t>(sizeof(T)),
                   .width = w,
                   .height = h,
                   .type = type,
                   .max = max,
                   .at = order};
}

// Every integer pair of scales against the rounding formula, channels moved
// from RGBA to ARGB and back.
TEST(Pixels, IntegerScalesRoundToNearestAndChannelsMove) {
  struct Scale {
    SampleType type;
    uint32_t max;
  };
  // One 8-bit and three 16-bit maxima, every ordered pair of them converted, 16 cases including
  // each scale onto itself.
  const Scale scales[] = {{SampleType::kU8, 255}, {SampleType::kU16, 32767}, {SampleType::kU16, 32768},
                          {SampleType::kU16, 65535}};
  for (const Scale from : scales)
    for (const Scale to : scales) {
      const int w = 64;
      std::vector<uint16_t> src(static_cast<size_t>(w) * 4);
      // The modulus keeps each sample within 0..from.max, and sample 0 is set to full scale so the
      // top value is always tested.
      for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint16_t>((i * 977 + 13) % (from.max + 1));
      src[0] = static_cast<uint16_t>(from.max);  // full scale
      // The 8-bit copy is only read when the source is 8-bit, where every sample is already at
      // most 255.
      std::vector<uint8_t> src8(src.begin(), src.end());
      const PixelView in = from.type == SampleType::kU8
                               ? viewOver(src8, w, 1, from.type, from.max, vphost::kOrderRGBA)
                               : viewOver(src, w, 1, from.type, from.max, vphost::kOrderRGBA);
      std::vector<uint16_t> dst(src.size(), 0xABCD);
      std::vector<uint8_t> dst8(src.size(), 0xAB);
      const PixelView out = to.type == SampleType::kU8 ? viewOver(dst8, w, 1, to.type, to.max, vphost::kOrderARGB)
                                                       : viewOver(dst, w, 1, to.type, to.max, vphost::kOrderARGB);
      vphost::convertPixels(in, out);
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c) {
          const uint32_t v = from.type == SampleType::kU8 ? src8[4 * x + c] : src[4 * x + c];
          // Channel c of a pixel lands at position kOrderARGB[c] of the output pixel, and must
          // equal rescale of the source sample.
          const size_t at = 4 * static_cast<size_t>(x) + vphost::kOrderARGB[c];
          const uint32_t got = to.type == SampleType::kU8 ? dst8[at] : dst[at];
          ASSERT_EQ(got, vphost::rescale(v, from.max, to.max)) << from.max << "->" << to.max << " x " << x;
        }
    }
}

// Floats: 0 .. 1 to integers rounds and saturates, NaN and negatives are 0;
// integers to floats divide by full scale; samples above full scale count
// as full scale.
TEST(Pixels, FloatsSaturateAndIntegersAboveFullScaleClamp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> f{0.5f, 1.5f, -0.25f, nan, 0.2f, 1.0f, 0.0f, 0.999f};
  std::vector<uint16_t> u(8, 0);
  vphost::convertPixels(viewOver(f, 2, 1, SampleType::kF32, 1, vphost::kOrderRGBA),
                        viewOver(u, 2, 1, SampleType::kU16, 32767, vphost::kOrderRGBA));
  // At a maximum of 32767: 0.5 gives 16383.5, rounded to 16384; 1.5 saturates to 32767; -0.25 and
  // NaN give 0; 0.2 gives 6553.4, so 6553; 0.999 gives 32734.2, so 32734.
  EXPECT_EQ(u, (std::vector<uint16_t>{16384, 32767, 0, 0, 6553, 32767, 0, 32734}));
  std::vector<uint16_t> deep{32768, 40000, 16384, 0};
  std::vector<float> back(4, -1);
  vphost::convertPixels(viewOver(deep, 1, 1, SampleType::kU16, 32768, vphost::kOrderRGBA),
                        viewOver(back, 1, 1, SampleType::kF32, 1, vphost::kOrderRGBA));
  // 32768 is full scale, so 1.0; 40000 lies above it and also gives 1.0; 16384 gives 0.5.
  EXPECT_EQ(back, (std::vector<float>{1.0f, 1.0f, 0.5f, 0.0f}));
  // opaque reads alpha where the order puts it: first in ARGB, which is 32768, full scale; last in
  // RGBA, which is 0.
  EXPECT_TRUE(vphost::opaque(viewOver(deep, 1, 1, SampleType::kU16, 32768, vphost::kOrderARGB)));
  EXPECT_FALSE(vphost::opaque(viewOver(deep, 1, 1, SampleType::kU16, 32768, vphost::kOrderRGBA)));
}

// Frames read ahead are the files' pixels in the layout asked for, in any
// order of asking; a damaged file is an error each time it is asked for.
TEST(PngSource, ReadsAheadWhatTheFilesHold) {
  vptest::TempDir dir;
  std::vector<std::string> files;
  for (int n = 0; n < 6; ++n) {
    files.push_back(dir.file("f_" + std::to_string(n) + ".png"));
    vphost::Frame f;
    f.resize(9, 5, 8);
    for (size_t i = 0; i < f.rgba.size(); ++i) f.rgba[i] = static_cast<uint16_t>((i * 31 + n * 7) % 256);
    std::string error;
    ASSERT_TRUE(vphost::writePng(files.back(), f, error)) << error;
  }
  // File 3 is replaced by a truncated PNG after all six were written.
  vptest::writeBytes(files[3], vptest::damagedPng(vptest::PngDamage::kTruncatedData, 9, 5));
  for (const int ahead : {0, 1, 3}) {
    vphost::PngSource source(files, 9, 5, ahead);
    // Indices come out of order and repeat, so frames read ahead, skipped or asked for twice are
    // all covered, at each read-ahead depth.
    for (const int index : {0, 1, 2, 5, 4, 1, 0, 2, 3, 4, 3}) {
      for (const auto order : {vphost::kOrderARGB, vphost::kOrderRGBA}) {
        std::vector<uint8_t> got(9 * 5 * 4, 0);
        std::string error;
        const bool read = source.loadInto(index, viewOver(got, 9, 5, SampleType::kU8, 255, order), error);
        if (index == 3) {
          EXPECT_FALSE(read);
          // The damaged frame fails on every request, not only the first, each time naming its
          // file.
          EXPECT_NE(error.find(files[3] + ": bad PNG"), std::string::npos) << error;
          continue;
        }
        ASSERT_TRUE(read) << error;
        vphost::Frame want;
        ASSERT_TRUE(vphost::readPng(files[static_cast<size_t>(index)], want, error)) << error;
        for (size_t p = 0; p < 9 * 5; ++p)
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(got[4 * p + order[c]], want.rgba[4 * p + c]) << ahead << " " << index << " " << p;
      }
    }
  }
}

}  // namespace
