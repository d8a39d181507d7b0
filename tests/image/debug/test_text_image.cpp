// Text image files: exact text, round trips, resizing readers, damaged files
// refused with the image untouched; and log2Ceil.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "image/core/log2_ceil.h"
#include "image/debug/text_image.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace {

// Each test gets its own temporary directory. writeText writes bytes unchanged in binary mode.
class TextImage : public ::testing::Test {
 protected:
  vptest::TempDir dir;
  std::string path(const char* name) const { return dir.file(name); }
  void writeText(const std::string& p, const std::string& text) const { std::ofstream(p, std::ios::binary) << text; }
};

TEST_F(TextImage, WritersProduceTheExactText) {
  Image<uint8_t> g(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) g.at(x, y) = static_cast<uint8_t>(x == 2 && y == 1 ? 255 : 10 * y + x);
  // Writers answer 1 on success. The format is a "width height" line, then one line per row with
  // each sample followed by a space.
  ASSERT_EQ(writeTxt_8uC1(path("g.txt").c_str(), g), 1);
  EXPECT_EQ(vptest::readFile(path("g.txt")), "3 2\n0 1 2 \n10 11 255 \n");

  Image<uint8_t, 3> c(2, 1);
  for (int k = 0; k < 6; ++k) c.rowPtr(0)[k] = static_cast<uint8_t>(k + 1);
  ASSERT_EQ(writeTxt_8uC3(path("c.txt").c_str(), c), 1);
  // Interleaved samples go out in memory order, so two pixels give six numbers on one line.
  EXPECT_EQ(vptest::readFile(path("c.txt")), "2 1\n1 2 3 4 5 6 \n");

  Image<float> f(2, 1);
  f.at(0, 0) = 1.5f;
  f.at(1, 0) = -0.000125f;
  ASSERT_EQ(writeTxt_32f(path("f.txt").c_str(), f), 1);
  // Floats use "%e": one digit, a point, six digits and an exponent.
  EXPECT_EQ(vptest::readFile(path("f.txt")), "2 1\n1.500000e+00 -1.250000e-04 \n");

  Image<Complex32f> z(1, 2);
  z.at(0, 0) = {1.0f, 2.0f};
  z.at(0, 1) = {-3.0f, 0.0f};
  ASSERT_EQ(writeTxt_32fC2(path("z.txt").c_str(), z), 1);
  // Each complex sample is written as its real part, then its imaginary part.
  EXPECT_EQ(vptest::readFile(path("z.txt")), "1 2\n1.000000e+00 2.000000e+00 \n-3.000000e+00 0.000000e+00 \n");

  const uint8_t values[3] = {0, 7, 200};
  ASSERT_EQ(writeTxt_8uVec(path("v.txt").c_str(), values, 3), 1);
  EXPECT_EQ(vptest::readFile(path("v.txt")), "0 7 200 \n");
  // A null vector with count 0 still writes its line end.
  ASSERT_EQ(writeTxt_8uVec(path("e.txt").c_str(), nullptr, 0), 1);
  EXPECT_EQ(vptest::readFile(path("e.txt")), "\n");

  Image<uint8_t> none(4, 0);
  ASSERT_EQ(writeTxt_8uC1(path("n.txt").c_str(), none), 1);
  EXPECT_EQ(vptest::readFile(path("n.txt")), "4 0\n");
}

TEST_F(TextImage, EightBitImagesRoundTrip) {
  Image<uint8_t, 3> c(7, 5), c2;
  vptest::fillRandom(c, 11, 0, 255);
  ASSERT_EQ(writeTxt_8uC3(path("c.txt").c_str(), c), 1);
  ::testing::internal::CaptureStdout();
  // c2 starts empty, so the size differs and a warning goes to stdout; it is captured to keep the
  // output quiet.
  ASSERT_EQ(readTxt_8u(path("c.txt").c_str(), c2), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(c2.width, 7);
  EXPECT_EQ(c2.height, 5);
  EXPECT_EQ(vptest::samples(c2), vptest::samples(c));

  Image<uint8_t> g(9, 4), g2(9, 4);
  vptest::fillRandom(g, 12, 0, 255);
  ASSERT_EQ(writeTxt_8uC1(path("g.txt").c_str(), g), 1);
  uint8_t* const block = g2.data;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readTxt_8u(path("g.txt").c_str(), g2), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // same size: no warning
  EXPECT_EQ(g2.data, block);                                  // and no reallocation
  EXPECT_EQ(vptest::samples(g2), vptest::samples(g));
}

// Floats come back as "%e" leaves them: six digits after the point.
TEST_F(TextImage, FloatImagesRoundTripAtTheTextsPrecision) {
  Image<float> f(6, 3), f2;
  vptest::fillRandom(f, 13, -1000.0, 1000.0);
  f.at(0, 0) = 0.0f;
  // 0 and a tiny value test the ends of the exponent form.
  f.at(1, 0) = 1e-30f;
  ASSERT_EQ(writeTxt_32f(path("f.txt").c_str(), f), 1);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readTxt_32f(path("f.txt").c_str(), f2), 1);
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(f2.width, 6);
  ASSERT_EQ(f2.height, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      char text[32];
      // The expectation is the value printed with "%e" and parsed back, so digits the text cannot
      // hold are not counted as errors.
      std::snprintf(text, sizeof text, "%e", static_cast<double>(f.at(x, y)));
      EXPECT_EQ(f2.at(x, y), std::strtof(text, nullptr)) << x << "," << y;
    }
}

TEST_F(TextImage, ReaderTakesTheFilesSizeWithAWarning) {
  // A 4 x 3 file read into an empty image resizes it and warns with the file name and size. The
  // 300 exceeds uint8_t and is stored as 300 - 256 = 44.
  writeText(path("s.txt"), "4 3\n1 2 3 4 \n5 6 7 8 \n9 10 11 300 \n");
  Image<uint8_t> img;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readTxt_8u(path("s.txt").c_str(), img), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Warning: readTxt_8u: image size not match " + path("s.txt") + " 4 3\n");
  EXPECT_EQ(img.width, 4);
  EXPECT_EQ(img.height, 3);
  EXPECT_EQ(vptest::samples(img), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 44}));  // 300 keeps 44

  writeText(path("t.txt"), "1 1\n-1 \n");
  // A 5 x 5 float image is replaced by the file's 1 x 1.
  Image<float> f(5, 5);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readTxt_32f(path("t.txt").c_str(), f), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Warning: readTxt_32f: image size not match " + path("t.txt") + " 1 1\n");
  EXPECT_EQ(f.at(0, 0), -1.0f);

  // A zero width reads as an image without pixels, even though c held 2 x 2 before.
  writeText(path("e.txt"), "0 2\n\n\n");
  Image<uint8_t, 3> c(2, 2);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(readTxt_8u(path("e.txt").c_str(), c), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(c.data, nullptr);
  EXPECT_EQ(c.width, 0);
}

// What the writer writes for an image with a zero side, the reader reads as
// an empty image of that size, whatever the image held before.
template <class Img>
void zeroSideRoundTrip(const std::string& p, int (*write)(const char*, const Img&), int (*read)(const char*, Img&),
                       const char* reader) {
  const struct {
    int width, height;
  } sizes[] = {{100, 0}, {0, 100}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height);
    const Img written(s.width, s.height);
    ASSERT_EQ(write(p.c_str(), written), 1);
    // The writer emits the size line, then one empty line per row: height line ends.
    EXPECT_EQ(vptest::readFile(p), std::to_string(s.width) + " " + std::to_string(s.height) + "\n" +
                                       std::string(static_cast<size_t>(s.height), '\n'));
    // The target holds pixels of another size, so the read must drop them and warn.
    Img img(3, 2);
    vptest::fillRandom(img, 7, 0, 100);
    ::testing::internal::CaptureStdout();
    const int answer = read(p.c_str(), img);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(said, std::string("Warning: ") + reader + ": image size not match " + p + " " +
                        std::to_string(s.width) + " " + std::to_string(s.height) + "\n");
    EXPECT_EQ(img.width, s.width);
    EXPECT_EQ(img.height, s.height);
    EXPECT_EQ(img.data, nullptr);
  }
}

TEST_F(TextImage, ZeroSidedImagesRoundTrip) {
  zeroSideRoundTrip<Image<uint8_t, 3>>(path("c.txt"), writeTxt_8uC3, readTxt_8u, "readTxt_8u");
  zeroSideRoundTrip<Image<uint8_t>>(path("g.txt"), writeTxt_8uC1, readTxt_8u, "readTxt_8u");
  zeroSideRoundTrip<Image<float>>(path("f.txt"), writeTxt_32f, readTxt_32f, "readTxt_32f");
}

// A damaged file is refused before the image is touched.
TEST_F(TextImage, DamagedFilesAreRefused) {
  // Every entry must be refused with 0, leaving the image's block, size and samples unchanged.
  const char* damaged[] = {
      "",                         // no size line
      "   \n",                    // blank
      "abc def\n",                // not numbers
      "4\n",                      // one number
      "-1 3\n",                   // negative width
      "3 -2\n1 2 3\n",            // negative height
      "100000 100000\n1 2 3\n",   // more samples than the file can hold
      "2147483647 2147483647\n",  // the same at the int limit
      "99999999999 1\n1\n",       // width beyond int
      "2 2\n1 2 3\n",             // a sample short
      "2 1\n1 x\n",               // not a number among the samples
      "1 1\n99999999999\n",       // a sample beyond int
  };
  int k = 0;
  for (const char* text : damaged) {
    SCOPED_TRACE(::testing::Message() << "file: \"" << text << "\"");
    std::string name = std::to_string(k++);
    name.append(".txt");
    const std::string p = path(name.c_str());
    writeText(p, text);
    Image<uint8_t> img(3, 2);
    vptest::fillRandom(img, 5, 0, 255);
    const auto before = vptest::samples(img);
    // Comparing the block shows the reader checks the whole file before reallocating.
    uint8_t* const block = img.data;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(readTxt_8u(p.c_str(), img), 0);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(img.data, block);
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(vptest::samples(img), before);
  }
  // The float reader also refuses a non-number and keeps both old samples.
  writeText(path("f.txt"), "2 1\n1.0e+00 nonsense\n");
  Image<float> f(2, 1);
  f.at(0, 0) = 4.0f;
  f.at(1, 0) = 5.0f;
  EXPECT_EQ(readTxt_32f(path("f.txt").c_str(), f), 0);
  EXPECT_EQ(f.at(0, 0), 4.0f);
  EXPECT_EQ(f.at(1, 0), 5.0f);
}

TEST_F(TextImage, UnopenableFilesSaySo) {
  // A file in a missing subdirectory, so opening fails for both writing and reading.
  const std::string missing = path("no/such.txt");
  Image<uint8_t> g(2, 2);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(writeTxt_8uC1(missing.c_str(), g), 0);
  EXPECT_EQ(readTxt_8u(missing.c_str(), g), 0);
  Image<float> f;
  EXPECT_EQ(readTxt_32f(missing.c_str(), f), 0);
  // One line per failure, in call order: the write, then the two reads.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Cannot open file for write: " + missing +
                                                          "\nCannot open file for read: " + missing +
                                                          "\nCannot open file for read: " + missing + "\n");
  EXPECT_EQ(g.width, 2);
}

// A device that takes no data: every writer answers 0, whether the write
// fails at once (a text larger than the stream's buffer) or only when the
// file is closed and its buffer flushed.
TEST_F(TextImage, FailedWritesAnswerZero) {
  // /dev/full opens but refuses every write; the test is skipped where it does not exist.
  const char* full = "/dev/full";
  if (!vptest::fileExists(full)) GTEST_SKIP() << "no " << full;
  for (const int side : {1, 200}) {
    SCOPED_TRACE(::testing::Message() << side << " x " << side);
    Image<uint8_t, 3> c(side, side);
    Image<uint8_t> g(side, side);
    Image<float> f(side, side);
    Image<Complex32f> z(side, side);
    vptest::fillRandom(c, 1, 0, 255);
    vptest::fillRandom(g, 2, 0, 255);
    vptest::fillRandom(f, 3, -1.0, 1.0);
    const std::vector<uint8_t> values(static_cast<size_t>(side) * side, 123);
    EXPECT_EQ(writeTxt_8uC3(full, c), 0);
    EXPECT_EQ(writeTxt_8uC1(full, g), 0);
    EXPECT_EQ(writeTxt_32f(full, f), 0);
    EXPECT_EQ(writeTxt_32fC2(full, z), 0);
    EXPECT_EQ(writeTxt_8uVec(full, values.data(), side * side), 0);
  }
  // Only a size line, or only a line end.
  EXPECT_EQ(writeTxt_8uC1(full, Image<uint8_t>(100, 0)), 0);
  EXPECT_EQ(writeTxt_8uVec(full, nullptr, 0), 0);
}

// A 3-channel record keeps its size without pixels; there is nothing to write.
TEST_F(TextImage, ImageWithoutPixelsIsNotWritten) {
  Image<uint8_t, 3> c;
  // Size set by hand with no data, the state release leaves for a 3-channel record.
  c.width = 4;
  c.height = 4;
  EXPECT_EQ(writeTxt_8uC3(path("c.txt").c_str(), c), 0);
  // No file is created, so the check comes before opening.
  EXPECT_FALSE(vptest::fileExists(path("c.txt")));
  // A null vector with a nonzero count is refused.
  EXPECT_EQ(writeTxt_8uVec(path("v.txt").c_str(), nullptr, 3), 0);
}

TEST(Log2Ceil, SmallestPowerOfTwoAtLeastX) {
  const struct {
    int x, n;
  } cases[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {1024, 10}, {1025, 11},
               {1 << 30, 30}, {(1 << 30) + 1, 31}, {2147483647, 31}};
  // Gives the smallest n with 2^n >= x, and 0 for x <= 1. 1025 exceeds 2^10, so it gives 11, and
  // 2147483647 gives 31.
  for (const auto& c : cases) EXPECT_EQ(log2Ceil(c.x), c.n) << c.x;
  // Usable at compile time: 720 lies between 512 and 1024, so the answer is 10.
  static_assert(log2Ceil(720) == 10);
}

}  // namespace
