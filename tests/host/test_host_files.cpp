// vphost's files: numbered names, parameter keys, PNG in and out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image_sequence.h"
#include "png_io.h"
#include "slug.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace {

using vphost::FilePattern;

TEST(FilePattern, NumbersAsFfmpegDoes) {
  struct Case {
    const char* pattern;
    long long n;
    const char* name;
  };
  for (const Case c : {Case{"in_%03d.png", 7, "in_007.png"}, Case{"in_%03d.png", 1234, "in_1234.png"},
                       Case{"%d.png", 42, "42.png"}, Case{"a%%b_%02d.png", 3, "a%b_03.png"},
                       Case{"still.png", 9, "still.png"}, Case{"100%%.png", 0, "100%.png"}}) {
    FilePattern p;
    std::string error;
    ASSERT_TRUE(p.parse(c.pattern, error)) << c.pattern << ": " << error;
    EXPECT_EQ(p.name(c.n), c.name);
  }
}

TEST(FilePattern, RefusesWhatIsNoNumberField) {
  for (const char* bad : {"in_%s.png", "in_%d_%d.png", "in_%3d.png", "in_%", "in_%x.png", "in_%099d.png", "%n"}) {
    FilePattern p;
    std::string error;
    EXPECT_FALSE(p.parse(bad, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(FilePattern, ListsASequenceFromItsStart) {
  vptest::TempDir dir;
  for (const char* n : {"f_002.png", "f_003.png", "f_004.png", "f_006.png"}) {
    std::FILE* f = std::fopen(dir.file(n).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  FilePattern p;
  std::string error;
  ASSERT_TRUE(p.parse(dir.file("f_%03d.png"), error));
  EXPECT_EQ(vphost::listSequence(p, -1).size(), 3u);  // the first of 0..4 that exists, then on until a gap
  EXPECT_EQ(vphost::listSequence(p, 3).size(), 2u);
  EXPECT_EQ(vphost::listSequence(p, 5).size(), 0u);
  EXPECT_EQ(vphost::listSequence(p, 6).size(), 1u);
}

TEST(Slug, KeysOfParameterNames) {
  struct Case {
    const char* name;
    const char* key;
  };
  for (const Case c : {Case{"Radius", "radius"}, Case{"G ch. Crispness Adj.", "g_ch_crispness_adj"},
                       Case{"!!! Footage Frame Rate", "footage_frame_rate"}, Case{"Y Radius", "y_radius"},
                       Case{"Final RGB", "final_rgb"}, Case{"", ""}, Case{"...", ""}})
    EXPECT_EQ(vphost::slug(c.name), c.key) << c.name;
}

TEST(Png, RoundTripsEightAndSixteenBits) {
  vptest::TempDir dir;
  for (const int bits : {8, 16}) {
    vphost::Frame f;
    f.resize(13, 5, bits);
    for (size_t i = 0; i < f.rgba.size(); ++i) f.rgba[i] = static_cast<uint16_t>((i * 2654435761u) & f.maxValue());
    std::string error;
    const std::string path = dir.file("rt" + std::to_string(bits) + ".png");
    ASSERT_TRUE(vphost::writePng(path, f, error)) << error;
    vphost::PngInfo info;
    ASSERT_TRUE(vphost::readPngInfo(path, info, error)) << error;
    EXPECT_EQ(info.width, 13);
    EXPECT_EQ(info.bits, bits);
    vphost::Frame g;
    ASSERT_TRUE(vphost::readPng(path, g, error)) << error;
    EXPECT_EQ(g.bits, bits);
    EXPECT_EQ(g.rgba, f.rgba);
  }
}

TEST(Png, ReadsRgbFilesWithOpaqueAlpha) {
  vphost::Frame f;
  std::string error;
  ASSERT_TRUE(vphost::readPng(vptest::dataPath("city_030.png"), f, error)) << error;
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_030.png"), 3);
  ASSERT_EQ(f.width, pic.width);
  for (int y = 0; y < f.height; y += 37)
    for (int x = 0; x < f.width; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(f.rowPtr(y)[4 * x + c], pic.rowPtr(y)[3 * x + c]);
      ASSERT_EQ(f.rowPtr(y)[4 * x + 3], 255);
    }
}

TEST(Png, AFailedWriteLeavesNoFile) {
  vptest::TempDir dir;
  vphost::Frame f;
  f.resize(4, 4, 8);
  std::string error;
  EXPECT_FALSE(vphost::writePng(dir.file("missing/x.png"), f, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(vphost::readPng(dir.file("nothing.png"), f, error));
}

}  // namespace
