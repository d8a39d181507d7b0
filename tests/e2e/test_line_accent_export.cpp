// The line-accent sharpening export: bound by name, a packed tile changed in
// place exactly as its body changes it, and its trace record.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "filters/wavelet/wldn_rgb.h"
#include "support/loaded_library.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

using Fn = decltype(&mrwldnRGB_1s);
using TraceSwitch = int (*)(int, const char*);

std::vector<uint8_t> photoTile(int w, int h) {
  const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_032.png"), 3);
  std::vector<uint8_t> t(3 * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) t[3 * (y * w + x) + c] = pic.pixels[3 * ((y + 60) * pic.width + x + 100) + c];
  return t;
}

TEST(LineAccentExport, MatchesItsBodyAndTraces) {
  vptest::LoadedLibrary lib;
  ASSERT_TRUE(lib.loaded()) << lib.error();
  const Fn fn = lib.bind<Fn>("mrwldnRGB_1s");
  const TraceSwitch trace = lib.bind<TraceSwitch>("setDebugTrace");
  ASSERT_NE(fn, nullptr);
  ASSERT_NE(trace, nullptr);
  float yr[2] = {1.5f, 1.5f}, cr[2] = {1.0f, 1.5f}, bw[8] = {0.5f, 1, 1, 1, 1, 1, 1, 1};
  auto viaExport = photoTile(96, 64), direct = viaExport;
  vptest::TempDir dir;
  ASSERT_EQ(trace(1, dir.path().c_str()), 1);
  EXPECT_EQ(fn(0, viaExport.data(), 96, 64, 8, 8, 80, 48, 0, yr, 2.5f, 1.6f, 0.5f, 0.125f, 8, 5, cr, 1.5f, 0.1f,
               0.125f, 1.0f, 0.0f, 0, 1, bw),
            1);
  EXPECT_EQ(wldnRGB_1s(0, direct.data(), 96, 64, 8, 8, 80, 48, 0, yr, 2.5f, 1.6f, 0.5f, 0.125f, 8, 5, cr, 1.5f,
                       0.1f, 0.125f, 1.0f, 0.0f, 0, 1, bw),
            1);
  EXPECT_EQ(viaExport, direct);
  EXPECT_EQ(fn(0, nullptr, 96, 64, 8, 8, 80, 48, 0, yr, 2.5f, 1.6f, 0.5f, 0.125f, 8, 5, cr, 1.5f, 0.1f, 0.125f, 1.0f,
               0.0f, 0, 1, bw),
            0);
  ASSERT_EQ(trace(0, nullptr), 0);
  const std::string log = vptest::readFile(dir.file("kxtrace_log.txt"));
  char address[32];
  std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<uintptr_t>(viaExport.data()));
  EXPECT_NE(log.find("F: mrwldnRGB_1s\n -- 0 " + std::string(address) + " 96 64 8 8 80 48  0 1.500000 1.500000 "
                     "2.500000 1.600000 0.500000 0.125000  8 5  1.000000 1.500000"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("0.500000 1.000000 1.000000 1.000000 1.000000 1.000000 1.000000 1.000000  rc=1"),
            std::string::npos);
  EXPECT_NE(log.find("F: mrwldnRGB_1s\n -- 0 0 96"), std::string::npos);
}

}  // namespace
