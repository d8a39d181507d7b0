// The Init and Proc trace records of the 2x families: formats, full 64-bit
// pointers, handle tokens, negative times.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "video_object_trace.h"

namespace {

// Formats with "%lx": lowercase hex with no "0x" and no leading zeros, the way the expected
// records spell addresses and the handle token.
std::string hex(unsigned long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%lx", v);
  return b;
}

// Only the addresses of these two callbacks go into the records (through traceFunction); this test
// never calls them.
int fetchNothing(void*, int32_t, void*, int, int, int, int*) { return 0; }
int goOn(void*) { return 0; }

// A record is written only while kTraceRecords is set, and each trace call returns 1 when it
// writes one and 0 otherwise.
TEST(VideoObjectTrace, InitAndProcRecords) {
  vptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  int user = 0;
  unsigned char dst[16];
  // The handle token 0x00030002 prints as "30002" both as the init's rc and at the head of the
  // proc record.
  auto* handle = reinterpret_cast<ObjHandle*>(uintptr_t(0x00030002));
  ASSERT_EQ(setTrace(0, dir.path().c_str()), 0);
  EXPECT_EQ(traceInitRecord("F: kxRez2XInit", fetchNothing, goOn, &user, 8, 1, 720, 576, 1, handle), 0)
      << "nothing while records are off";
  ASSERT_EQ(setTrace(kTraceRecords, dir.path().c_str()), 1);
  EXPECT_EQ(traceInitRecord("F: kxRez2XInit", fetchNothing, goOn, &user, 8, 1, 720, 576, 1, handle), 1);
  // A null progress callback and a null user pointer print as "0 0", and a null handle gives
  // "rc=0".
  EXPECT_EQ(traceInitRecord("F: kxRezDI2XInit", fetchNothing, nullptr, nullptr, -3, 0, 16, 8, 3, nullptr), 1);
  // int32_t(0xC0000000u) is -1073741824, which the proc record prints as a signed decimal time.
  EXPECT_EQ(traceProcRecord("F: kxRez2XProc - write ppm", handle, &user, int32_t(0xC0000000u), dst, 64, 16, 4, 2057), 1);
  ASSERT_EQ(setTrace(0, nullptr), 0);
  // The log is read only after records are turned off again.
  const std::string log = vptest::readFile(dir.file("kxtrace_log.txt"));
  const std::string init = "F: kxRez2XInit\n -- " + hex(traceFunction(fetchNothing)) + " " + hex(traceFunction(goOn)) +
                           " " + hex(traceAddress(&user)) + " 8 1, 720, 576 1 rc=30002 \n";
  const std::string refused = "F: kxRezDI2XInit\n -- " + hex(traceFunction(fetchNothing)) + " 0 0 -3 0, 16, 8 3 rc=0 \n";
  const std::string proc = "F: kxRez2XProc - write ppm\n -- 30002 " + hex(traceAddress(&user)) + " -1073741824 " +
                           hex(traceAddress(dst)) + "  64 16 4 - rc=2057 \n";
  EXPECT_NE(log.find(init), std::string::npos) << log;
  EXPECT_NE(log.find(refused), std::string::npos) << log;
  EXPECT_NE(log.find(proc), std::string::npos) << log;
  EXPECT_GT(traceAddress(&user), 0xFFFFFFFFul) << "a full 64-bit address was printed";
}

}  // namespace
