// vphost's files: numbered names, parameter keys, PNG in and out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "image_sequence.h"
#include "png_io.h"
#include "slug.h"
#include "support/png_bytes.h"
#include "support/temp_dir.h"
#include "support/test_images.h"

namespace {

using vphost::FilePattern;

// Each pattern must parse, and name(n) puts n into its one %d field, zero-padded to the width
// after a leading 0 and widened when n needs more digits: 1234 through %03d gives in_1234.png, not
// a cut-off 234. %% stands for a lone %, and a pattern with no field names the same file whatever
// n is.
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
  // Refused: a field other than d, two fields, a width without the leading 0, a trailing %, a
  // width of 099 and %n; each refusal must also fill error.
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
    // The files stay empty: the listing is expected to go by which names exist, not by what they
    // hold.
    std::FILE* f = std::fopen(dir.file(n).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  FilePattern p;
  std::string error;
  // The pattern carries the temporary directory, so the listing looks only there.
  ASSERT_TRUE(p.parse(dir.file("f_%03d.png"), error));
  // With -1 the listing starts at 2, the first of 0..4 present, and stops at the gap at 5, giving
  // 2, 3, 4; from 3 it gives 3, 4; from 5 nothing, since 5 is absent; from 6 just 6, as 7 is
  // absent.
  EXPECT_EQ(vphost::listSequence(p, -1).size(), 3u);  // the first of 0..4 that exists, then on until a gap
  EXPECT_EQ(vphost::listSequence(p, 3).size(), 2u);
  EXPECT_EQ(vphost::listSequence(p, 5).size(), 0u);
  EXPECT_EQ(vphost::listSequence(p, 6).size(), 1u);
}

// Keys are lower case, with each run of other characters between words turned into one underscore
// and any at the ends dropped, so "!!! Footage Frame Rate" gives footage_frame_rate and a name of
// punctuation only gives an empty key.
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
    // Samples are a spread of values masked to the frame's maximum, so every stored sample is one
    // the file can hold and must come back unchanged.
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

// The host frame always has four channels: its first three match what the test loader reads as
// three channels, and its alpha is 255 for a file with none.
TEST(Png, ReadsRgbFilesWithOpaqueAlpha) {
  vphost::Frame f;
  std::string error;
  ASSERT_TRUE(vphost::readPng(vptest::dataPath("city_030.png"), f, error)) << error;
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_030.png"), 3);
  ASSERT_EQ(f.width, pic.width);
  // Every 37th row, each pixel of it, is enough to catch a shifted or swapped channel.
  for (int y = 0; y < f.height; y += 37)
    for (int x = 0; x < f.width; ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(f.rowPtr(y)[4 * x + c], pic.rowPtr(y)[3 * x + c]);
      ASSERT_EQ(f.rowPtr(y)[4 * x + 3], 255);
    }
}

// An RGB file with a transparent colour carries alpha: the colour reads as
// alpha 0, and the info says so (vphost then writes RGBA).
TEST(Png, ATransparentColourIsAlpha) {
  vptest::TempDir dir;
  struct Case {
    const char* name;
    std::string chunks;
    bool alpha;
  };
  // (0, 7, 14): the ramp's pixel (0, 0), and no other of 8 x 6.
  for (const Case& c : {Case{"opaque", "", false}, Case{"trns", vptest::transparentColour(0, 7, 14), true}}) {
    const std::string path = dir.file(std::string(c.name) + ".png");
    vptest::writeBytes(path, vptest::rgbPng(8, 6, 8, 6, c.chunks));
    vphost::PngInfo info;
    std::string error;
    ASSERT_TRUE(vphost::readPngInfo(path, info, error)) << c.name << ": " << error;
    // Only the file with the transparent-colour chunk reports alpha.
    EXPECT_EQ(info.alpha, c.alpha) << c.name;
    vphost::Frame f;
    ASSERT_TRUE(vphost::readPng(path, f, error)) << c.name << ": " << error;
    // Only pixel (0, 0) has the transparent colour, so it alone reads alpha 0; in the opaque file
    // every pixel is 255.
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x)
        EXPECT_EQ(f.rowPtr(y)[4 * x + 3], c.alpha && x == 0 && y == 0 ? 0 : 255) << c.name << " " << x << ", " << y;
  }
}

TEST(Png, AFailedWriteLeavesNoFile) {
  vptest::TempDir dir;
  vphost::Frame f;
  f.resize(4, 4, 8);
  std::string error;
  // The directory named missing does not exist, so the write fails; the temporary directory must
  // stay empty afterwards, with no partial file left, and reading a file that does not exist fails
  // too.
  EXPECT_FALSE(vphost::writePng(dir.file("missing/x.png"), f, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(vphost::readPng(dir.file("nothing.png"), f, error));
}

// Damage after the header fails the read with libpng's reason; the
// sanitizer build shows that nothing of the failed read is left behind.
TEST(Png, DamagedFilesFailCleanly) {
  vptest::TempDir dir;
  struct Case {
    const char* name;
    vptest::PngDamage damage;
  };
  for (const Case c : {Case{"truncated", vptest::PngDamage::kTruncatedData}, Case{"no_end", vptest::PngDamage::kNoEnd},
                       Case{"corrupt", vptest::PngDamage::kCorruptDeflate}}) {
    const std::string path = dir.file(std::string(c.name) + ".png");
    vptest::writeBytes(path, vptest::damagedPng(c.damage, 64, 48));
    vphost::PngInfo info;
    std::string error;
    // The damage lies after the header, so the info read still succeeds with the header's width;
    // only the full read fails, and its error carries the path and the "bad PNG" prefix.
    ASSERT_TRUE(vphost::readPngInfo(path, info, error)) << c.name << ": " << error;
    EXPECT_EQ(info.width, 64);
    vphost::Frame f;
    EXPECT_FALSE(vphost::readPng(path, f, error)) << c.name;
    EXPECT_NE(error.find(path + ": bad PNG: "), std::string::npos) << c.name << ": " << error;
  }
}

// A header declaring more than a frame the host holds is refused before
// anything is allocated for it; the largest sizes that fit are read.
TEST(Png, DeclaredSizesBeyondAFrameAreRefused) {
  vptest::TempDir dir;
  struct Case {
    uint32_t w, h;
    bool held;
  };
  // 30000 x 30000 and 65535 x 65535 are refused while 16384 x 16383 is held, so the limit falls
  // between those sizes.
  for (const Case c : {Case{30000, 30000, false}, Case{65535, 65535, false}, Case{16384, 16383, true},
                       Case{4, 4, true}}) {
    const std::string path = dir.file(std::string("s") + std::to_string(c.w) + ".png");
    vptest::writeBytes(path, vptest::rgbPng(c.w, c.h, 4, 4));
    vphost::PngInfo info;
    std::string error;
    EXPECT_EQ(vphost::readPngInfo(path, info, error), c.held) << c.w << ": " << error;
    if (!c.held) {
      EXPECT_NE(error.find(std::to_string(c.w) + "x" + std::to_string(c.h) + " is larger than vphost can hold"),
                std::string::npos)
          << error;
      vphost::Frame f;
      // After the refusal the full read fails too and leaves the frame's samples empty.
      EXPECT_FALSE(vphost::readPng(path, f, error));
      EXPECT_TRUE(f.rgba.empty());
    }
  }
}

// Pixels of any layout are written as RGB or RGBA of 8 or 16 bits and read
// back as they were.
TEST(Png, WritesRgbOrRgbaFromAnyLayout) {
  vptest::TempDir dir;
  // An ARGB layout of 16-bit samples on a scale of 32768, rows padded.
  const int w = 7, h = 3;
  // Each row holds w + 1 pixels, the last filled with 0xEEEE and never part of the image: rowBytes
  // is (7 + 1) * 4 * 2 = 64 bytes, so a writer that ignored rowBytes would pick up the padding.
  std::vector<uint16_t> argb(static_cast<size_t>(w + 1) * 4 * h, 0xEEEE);
  vphost::PixelView v;
  v.data = reinterpret_cast<uint8_t*>(argb.data());
  v.rowBytes = (w + 1) * 4 * 2;
  v.width = w;
  v.height = h;
  v.type = vphost::SampleType::kU16;
  v.max = 32768;
  v.at = vphost::kOrderARGB;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint16_t* p = reinterpret_cast<uint16_t*>(v.row(y)) + 4 * x;
      // In ARGB order p[0] is alpha, p[1] red, p[2] green and p[3] blue; alpha and blue sit at
      // full scale, 32768.
      p[0] = 32768;
      p[1] = static_cast<uint16_t>(x * 4096);
      p[2] = static_cast<uint16_t>(y * 16384);
      p[3] = 32768;
    }
  struct Case {
    int bits;
    bool alpha;
    int colourType;  // the IHDR byte
  };
  for (const Case c : {Case{8, false, 2}, Case{8, true, 6}, Case{16, false, 2}, Case{16, true, 6}}) {
    const std::string path = dir.file(std::string("w") + std::to_string(c.bits) + std::to_string(c.alpha) + ".png");
    std::string error;
    ASSERT_TRUE(vphost::writePng(path, v, c.bits, c.alpha, error)) << error;
    // Byte 25 of a PNG is the IHDR colour type: 8 signature bytes, 4 of length, 4 of chunk type, 4
    // each of width and height and 1 of bit depth come first; 2 is RGB, 6 is RGBA.
    EXPECT_EQ(static_cast<int>(vptest::readBytes(path)[25]), c.colourType);
    vphost::Frame f;
    ASSERT_TRUE(vphost::readPng(path, f, error)) << error;
    ASSERT_EQ(f.bits, c.bits);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint16_t* p = f.rowPtr(y) + 4 * x;
        // Read back in RGBA order, red is x * 4096 and green y * 16384 rescaled from 32768 to the
        // file's maximum; blue and alpha come back at full scale, alpha also when none was
        // written.
        EXPECT_EQ(p[0], vphost::rescale(static_cast<uint32_t>(x * 4096), 32768, f.maxValue()));
        EXPECT_EQ(p[1], vphost::rescale(static_cast<uint32_t>(y * 16384), 32768, f.maxValue()));
        EXPECT_EQ(p[2], f.maxValue());
        EXPECT_EQ(p[3], f.maxValue());
      }
  }
}

}  // namespace
