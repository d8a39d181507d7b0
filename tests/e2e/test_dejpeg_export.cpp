// The artefact-removal export as the deblocking effects use it: bound by name,
// a packed tile cleaned in place, refusals and exhausted memory answered with
// 0, and its trace record.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "filters/dejpeg/dejpeg.h"
#include "filters/dejpeg/dejpeg_test_support.h"
#include "support/loaded_library.h"
#include "support/temp_dir.h"
#include "vidproc.h"

namespace {

using DeJpegFn = int (*)(int, void*, int, int, int, int, unsigned char, int, int, int);
using TraceSwitch = int (*)(int, const char*);

class DeJpegExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    deJpeg_ = lib_.bind<DeJpegFn>("kxDeJpeg");
    setDebugTrace_ = lib_.bind<TraceSwitch>("setDebugTrace");
    ASSERT_NE(deJpeg_, nullptr);
    ASSERT_NE(setDebugTrace_, nullptr);
  }
  void TearDown() override {
    if (setDebugTrace_ != nullptr) setDebugTrace_(0, "/tmp/");
  }

  static djt::Tile<uint8_t> photoTile() {
    const vptest::Picture pic = vptest::loadPng(vptest::dataPath("city_031.png"), 3);
    djt::Tile<uint8_t> t(96, 64, 3, 0, 0);
    djt::fillFromPicture(t, pic, 120, 80);
    return t;
  }

  vptest::LoadedLibrary lib_;
  DeJpegFn deJpeg_ = nullptr;
  TraceSwitch setDebugTrace_ = nullptr;
};

// The effects' call: 8-bit packed RGB, pixel stride 3, the row step in
// samples; the export gives the body's bytes and pass count.
TEST_F(DeJpegExport, CleansATileInPlaceLikeItsBody) {
  djt::Tile<uint8_t> viaExport = photoTile(), direct = photoTile();
  EXPECT_EQ(deJpeg_(0, viaExport.data(), 3, viaExport.rowStep, viaExport.w, viaExport.h, 80, 2, 2, 0), 16);
  EXPECT_EQ(zq_deJpeg(0, direct.data(), 3, direct.rowStep, direct.w, direct.h, 80, 2, 2, 0), 16);
  EXPECT_EQ(viaExport.buf, direct.buf);
  EXPECT_NE(viaExport.buf, photoTile().buf);
}

TEST_F(DeJpegExport, RefusalsAnswerZero) {
  djt::Tile<uint8_t> t = photoTile();
  const std::vector<uint8_t> before = t.buf;
  EXPECT_EQ(deJpeg_(0, t.data(), 3, t.rowStep, t.w, t.h, 80, 2, 0, 0), 0);
  EXPECT_EQ(deJpeg_(0, nullptr, 3, t.rowStep, t.w, t.h, 80, 2, 1, 0), 0);
  EXPECT_EQ(deJpeg_(0, t.data(), 3, t.rowStep - 1, t.w, t.h, 80, 2, 1, 0), 0);
  EXPECT_EQ(t.buf, before);
}

// A frame too large for the working copies: MemoryException inside, 0 outside,
// and not a byte written (the frame is mapped read-only, so a write would
// fault; untouched pages cost no memory).
TEST_F(DeJpegExport, ExhaustedMemoryAnswersZeroAndWritesNothing) {
  const int w = 30000, h = 30000;
  const size_t bytes = size_t(3) * w * h;
  void* frame = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(frame, MAP_FAILED);
  EXPECT_EQ(deJpeg_(0, frame, 3, 3 * w, w, h, 71, 2, 4, 0), 0);
  EXPECT_THROW(
      {
        const int answer = zq_deJpeg(0, frame, 3, 3 * w, w, h, 71, 2, 4, 0);
        ADD_FAILURE() << "answered " << answer << " instead of throwing";
      },
      MemoryException);
  ::munmap(frame, bytes);
}

// With records on, one record after the body with the arguments, the full
// address and the result; with records off, none.
TEST_F(DeJpegExport, WritesItsTraceRecordOnlyWhenRecordsAreOn) {
  vptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string log = dir.file("kxtrace_log.txt");
  djt::Tile<uint8_t> t = photoTile();

  ASSERT_EQ(setDebugTrace_(1, dir.path().c_str()), 1);
  const std::string switched = vptest::readFile(log);
  EXPECT_EQ(deJpeg_(0, t.data(), 3, t.rowStep, t.w, t.h, 71, 0x12, 4, 5), 4);
  EXPECT_EQ(deJpeg_(0, t.data(), 3, t.rowStep, t.w, t.h, 71, 2, -1, 0), 0);
  int first = -1;
  ASSERT_EQ(std::sscanf(switched.c_str(), "<<<<%d: ", &first), 1);
  char address[32];
  std::snprintf(address, sizeof address, "%" PRIxPTR, reinterpret_cast<uintptr_t>(t.data()));
  const std::string args = "0 " + std::string(address) + " 3 " + std::to_string(t.rowStep) + " 96 64  71 ";
  const std::string want = "<<<<" + std::to_string(first + 2) + ": F: kxDeJpeg\n -- " + args +
                           "18 4 5  rc=4 \n>>>>\n" + "<<<<" + std::to_string(first + 3) + ": F: kxDeJpeg\n -- " +
                           args + "2 -1 0  rc=0 \n>>>>\n";
  EXPECT_EQ(vptest::readFile(log), switched + want);

  ASSERT_EQ(setDebugTrace_(0, nullptr), 0);
  const std::string off = vptest::readFile(log);
  EXPECT_EQ(deJpeg_(0, t.data(), 3, t.rowStep, t.w, t.h, 71, 2, 8, 0), 1);
  EXPECT_EQ(vptest::readFile(log), off);
}

}  // namespace
