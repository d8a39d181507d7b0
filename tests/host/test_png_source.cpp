// The PNG sequence read ahead on several threads, its first frames read
// before the render asks for them.
#include <gtest/gtest.h>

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

PixelView viewOver(std::vector<uint8_t>& bytes, int w, int h, std::array<uint8_t, 4> order) {
  return PixelView{.data = bytes.data(),
                   .rowBytes = static_cast<ptrdiff_t>(w) * 4,
                   .width = w,
                   .height = h,
                   .type = SampleType::kU8,
                   .max = 255,
                   .at = order};
}

// Whatever layout was expected, and however many threads read, each frame
// asked for holds its file's pixels; a damaged file among the first frames
// is an error when it is asked for, not before.
TEST(PngSource, FirstFramesReadBeforeTheyAreAskedForOnSeveralThreads) {
  vptest::TempDir dir;
  const int w = 11, h = 6, count = 9;
  std::vector<std::string> files;
  for (int n = 0; n < count; ++n) {
    files.push_back(dir.file("f_" + std::to_string(n) + ".png"));
    vphost::Frame f;
    f.resize(w, h, 8);
    for (size_t i = 0; i < f.rgba.size(); ++i) f.rgba[i] = static_cast<uint16_t>((i * 13 + n * 29) % 256);
    std::string error;
    ASSERT_TRUE(vphost::writePng(files.back(), f, error)) << error;
  }
  vptest::writeBytes(files[2], vptest::damagedPng(vptest::PngDamage::kCorruptDeflate, w, h));
  struct Case {
    int ahead, readers;
    std::array<uint8_t, 4> expected, asked;
  };
  using vphost::kOrderARGB, vphost::kOrderRGBA;
  for (const Case c : {Case{3, 4, kOrderARGB, kOrderARGB}, Case{3, 4, kOrderARGB, kOrderRGBA},
                       Case{1, 2, kOrderRGBA, kOrderRGBA}, Case{5, 3, kOrderRGBA, kOrderARGB}}) {
    vphost::PngSource source(files, w, h, c.ahead, c.readers);
    std::vector<uint8_t> none;
    source.expect(viewOver(none, w, h, c.expected));
    std::vector<uint8_t> got(static_cast<size_t>(w) * h * 4, 0), want(got.size(), 0);
    std::string error;
    // The damaged frame fails each time, among frames that are read.
    for (const int index : {0, 3, 1, 2, 8, 4, 0, 7, 2, 5, 6}) {
      const bool read = source.loadInto(index, viewOver(got, w, h, c.asked), error);
      EXPECT_EQ(read, index != 2) << "frame " << index << ": " << error;
      if (!read) {
        EXPECT_NE(error.find(files[2] + ": bad PNG"), std::string::npos) << error;
        continue;
      }
      vphost::Frame file;
      ASSERT_TRUE(vphost::readPng(files[static_cast<size_t>(index)], file, error)) << error;
      vphost::convertPixels(viewOf(file), viewOver(want, w, h, c.asked));
      EXPECT_EQ(got, want) << "frame " << index << " on " << c.readers << " readers";
    }
  }
}

}  // namespace
