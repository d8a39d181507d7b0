// The debug trace: byte-exact records, one sequence for records and dumps,
// valid netpbm dumps, safe files, bounded directories and several threads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "image/debug/trace.h"
#include "support/temp_dir.h"

namespace {

// Builds the exact bytes of a numbered record holding an integer: the label, one space, the value,
// a trailing space, then the closing marker. For example, intRecord(5, "a", 1) gives "<<<<5: a 1
// \n>>>>\n".
std::string intRecord(int n, const std::string& label, int v) {
  return "<<<<" + std::to_string(n) + ": " + label + " " + std::to_string(v) + " \n>>>>\n";
}
// Builds a record holding text: the text goes on a second line after " -- " and is followed by a
// space. For example, strRecord(5, "a", "b") gives "<<<<5: a\n -- b \n>>>>\n".
std::string strRecord(int n, const std::string& label, const std::string& text) {
  return "<<<<" + std::to_string(n) + ": " + label + "\n -- " + text + " \n>>>>\n";
}

// The numbers of the records in a log, in file order.
std::vector<int> recordNumbers(const std::string& log) {
  std::vector<int> v;
  // Each search resumes four bytes past the previous marker. A marker counts only when sscanf can
  // read a number right after it.
  for (size_t pos = log.find("<<<<"); pos != std::string::npos; pos = log.find("<<<<", pos + 4)) {
    int n;
    if (std::sscanf(log.c_str() + pos, "<<<<%d: ", &n) == 1) v.push_back(n);
  }
  return v;
}

// The number of the first record in a log.
int firstNumber(const std::string& log) {
  const auto v = recordNumbers(log);
  // -1 stands for a log with no record at all.
  return v.empty() ? -1 : v.front();
}

// Pads the number to four digits and lets larger numbers print every digit. For example, 42 gives
// img_0042.ppm and 12345 gives img_12345.pgm.
std::string dumpName(int n, const char* ext) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "img_%04d.%s", n, ext);
  return buf;
}

// Splits a binary netpbm file into its four header lines and its samples.
struct Netpbm {
  std::string magic, comment;
  int width = -1, height = -1, maxval = -1;
  std::string pixels;
};
// Reads the magic, the comment, the size line and the maximum value, each ending in a newline;
// everything after them is the samples. A line without a newline comes back empty and pos stays
// put, so the fields it should fill keep their -1.
Netpbm parseNetpbm(const std::string& bytes) {
  Netpbm p;
  size_t pos = 0;
  auto line = [&]() {
    const size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) return std::string();
    std::string s = bytes.substr(pos, nl - pos);
    pos = nl + 1;
    return s;
  };
  p.magic = line();
  p.comment = line();
  std::sscanf(line().c_str(), "%d %d", &p.width, &p.height);
  std::sscanf(line().c_str(), "%d", &p.maxval);
  p.pixels = bytes.substr(std::min(pos, bytes.size()));
  return p;
}

// Each test traces into a directory of its own and leaves the trace off.
class Trace : public ::testing::Test {
 protected:
  // Each test gets a directory of its own, so that logs and dumps from different tests never meet.
  vptest::TempDir dir;
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    // Mask 0 asks for no records, so setTrace answers 0 and writes nothing; it only points the
    // trace at this test's directory.
    ASSERT_EQ(setTrace(0, dir.path().c_str()), 0);
  }
  // Leaves the trace off and pointing away from the test's directory once the test ends.
  void TearDown() override { setTrace(0, "/tmp/"); }
  std::string log() const { return vptest::readFile(dir.file("kxtrace_log.txt")); }
  // Switches records on and answers the number the next record will get.
  int recordsOn(int mask = kTraceRecords) {
    // Switching records on answers 1 and at once writes two records of its own, so the next free
    // number is one past the last number in the log.
    EXPECT_EQ(setTrace(mask, dir.path().c_str()), 1);
    const auto v = recordNumbers(log());
    return v.empty() ? -1 : v.back() + 1;
  }
};

TEST_F(Trace, RecordsAreByteExact) {
  ASSERT_EQ(setTrace(1, dir.path().c_str()), 1);
  // The sequence keeps counting across tests in the process, so the starting number is read from
  // the log instead of being assumed.
  const int n = firstNumber(log());
  ASSERT_GE(n, 0);
  const std::string logPath = dir.path() + "/kxtrace_log.txt";
  EXPECT_EQ(traceInt("Number of OMP Processors: ", 4), 1);
  EXPECT_EQ(traceStr("F: kxRez2XInit", "1 2 3"), 1);
  EXPECT_EQ(traceInt("CB: Progress  rc=", -7), 1);
  EXPECT_EQ(traceHex("F: kxObjFree trapped! data_p=", 0xfedcba9876543210UL), 1);
  EXPECT_EQ(traceHex("zero", 0), 1);
  // A null label and a null text both print as "(null)".
  EXPECT_EQ(traceStr(nullptr, nullptr), 1);

  // Every setTrace that switches records on first logs the log path and then the mask. Hex values
  // print in lower case without a prefix. A label that ends in a space, such as the processor
  // count, gives a doubled space before the value.
  const std::string expected = strRecord(n, "setTrace - traceFile: ", logPath) +
                               intRecord(n + 1, "setTrace - traceMask: ", 1) +
                               "<<<<" + std::to_string(n + 2) + ": Number of OMP Processors:  4 \n>>>>\n" +
                               strRecord(n + 3, "F: kxRez2XInit", "1 2 3") +
                               intRecord(n + 4, "CB: Progress  rc=", -7) +
                               "<<<<" + std::to_string(n + 5) + ": F: kxObjFree trapped! data_p= fedcba9876543210 \n>>>>\n" +
                               "<<<<" + std::to_string(n + 6) + ": zero 0 \n>>>>\n" +
                               strRecord(n + 7, "(null)", "(null)");
  EXPECT_EQ(log(), expected);
}

TEST_F(Trace, PointersPrintWhole) {
  const int n = recordsOn();
  // This address needs more than 32 bits, so a cut value would show up in the printed digits.
  const void* p = reinterpret_cast<const void*>(uintptr_t{0x7ffd12345678});
  EXPECT_EQ(traceHex("p", traceAddress(p)), 1);
  // traceAddress's result goes through %lx as well as through traceHex, and both must print the
  // same digits.
  EXPECT_EQ(traceFmt("F: kxRez2XProc", "%lx %d - rc=%d", traceAddress(p), 5, 0), 1);
  const std::string log = this->log();
  EXPECT_NE(log.find("<<<<" + std::to_string(n) + ": p 7ffd12345678 \n>>>>\n"), std::string::npos);
  EXPECT_NE(log.find(strRecord(n + 1, "F: kxRez2XProc", "7ffd12345678 5 - rc=0")), std::string::npos);
}

TEST_F(Trace, FormattedTextIsNeverCut) {
  const int n = recordsOn();
  // Ten thousand characters is more than any small fixed buffer holds; the record must contain all
  // of them plus "|42".
  const std::string big(10000, 'x');
  EXPECT_EQ(traceFmt("big", "%s|%d", big.c_str(), 42), 1);
  EXPECT_NE(log().find(strRecord(n, "big", big + "|42")), std::string::npos);
}

TEST_F(Trace, RecordsOffWriteNothingAndUseNoNumber) {
  // SetUp left the mask at 0, so every call answers 0 and not even the log file gets created.
  EXPECT_EQ(traceStr("a", "b"), 0);
  EXPECT_EQ(traceInt("a", 1), 0);
  EXPECT_EQ(traceHex("a", 1), 0);
  EXPECT_EQ(traceFmt("a", "%d", 1), 0);
  EXPECT_FALSE(vptest::fileExists(dir.file("kxtrace_log.txt")));

  const int n = recordsOn();
  // A null directory keeps the current one. With the records bit clear, setTrace answers 0, yet
  // the mask still changes.
  EXPECT_EQ(setTrace(kTraceDumps, nullptr), 0);  // records off, dumps on
  EXPECT_EQ(getTraceMask(), kTraceDumps);
  EXPECT_EQ(traceInt("a", 1), 0);
  EXPECT_EQ(setTrace(1, nullptr), 1);  // the directory is kept
  const auto numbers = recordNumbers(log());
  // Four numbers appear: two from recordsOn's setTrace and two from the final one. Because the
  // refused traceInt took no number, the final pair are n and n + 1.
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_EQ(numbers[2], n);
  EXPECT_EQ(numbers[3], n + 1);
}

TEST_F(Trace, UnopenableLogUsesNoNumber) {
  const int n = recordsOn();
  const std::string missing = dir.file("missing");
  // The directory does not exist, so the log cannot be opened and setTrace answers 0.
  EXPECT_EQ(setTrace(1, missing.c_str()), 0);
  EXPECT_EQ(traceInt("lost", 1), 0);
  EXPECT_EQ(setTrace(1, dir.path().c_str()), 1);
  const auto numbers = recordNumbers(log());
  ASSERT_EQ(numbers.size(), 4u);
  // Neither the failed setTrace nor the lost record used a number, so the next records start at n.
  EXPECT_EQ(numbers[2], n);
}

TEST_F(Trace, LogPathKeepsADoubledSlash) {
  const std::string withSlash = dir.path() + "/";
  ASSERT_EQ(setTrace(1, withSlash.c_str()), 1);
  // The directory and the file name are joined by one more "/", so a trailing slash shows up
  // doubled in the logged path.
  EXPECT_NE(log().find("\n -- " + dir.path() + "//kxtrace_log.txt \n"), std::string::npos);
}

TEST_F(Trace, MaskIsReportedAsSet) {
  // The mask is stored as given, including -1 and values outside bits 0 and 1, whatever setTrace
  // answered.
  for (int mask : {0, 1, 2, 3, -1, 6}) {
    setTrace(mask, dir.path().c_str());
    EXPECT_EQ(getTraceMask(), mask);
  }
}

TEST_F(Trace, RecordsAndDumpsShareOneSequence) {
  // Both bits are on, so records and dumps draw on the same counter.
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  const uint8_t px[3] = {1, 2, 3};
  EXPECT_EQ(traceInt("a", 1), 1);                      // n
  // The arguments are passed here as data, width, height, row step in bytes, pixel size, swap and
  // depth; with these values the dump takes number n + 1 and writes no record.
  EXPECT_EQ(dumpPPM(px, 1, 1, 3, 3, 0, 1), 1);         // n + 1
  EXPECT_EQ(traceInt("b", 2), 1);                      // n + 2
  EXPECT_EQ(dumpPGM(px, 1, 1, 3, 1, 1), 1);            // n + 3
  EXPECT_EQ(traceInt("c", 3), 1);                      // n + 4
  EXPECT_TRUE(vptest::fileExists(dir.file(dumpName(n + 1, "ppm"))));
  EXPECT_TRUE(vptest::fileExists(dir.file(dumpName(n + 3, "pgm"))));
  EXPECT_NE(log().find(intRecord(n + 2, "b", 2) + intRecord(n + 4, "c", 3)), std::string::npos);

  // A dump whose file cannot be created still uses its number.
  const std::string missing = dir.file("missing");
  // Dumps only are asked for, into a directory that does not exist.
  ASSERT_EQ(setTrace(kTraceDumps, missing.c_str()), 0);
  // The dump fails and answers 0, but it has already taken n + 5.
  EXPECT_EQ(dumpPPM(px, 1, 1, 3, 3, 0, 1), 0);  // n + 5
  ASSERT_EQ(setTrace(kTraceRecords, dir.path().c_str()), 1);
  // setTrace's two records take n + 6 and n + 7. The last number is n + 7 only if the failed dump
  // consumed n + 5.
  EXPECT_EQ(recordNumbers(log()).back(), n + 7);
}

TEST_F(Trace, DumpsNeedBitOne) {
  const uint8_t px[3] = {1, 2, 3};
  const int n = recordsOn(kTraceRecords);
  EXPECT_EQ(dumpPPM(px, 1, 1, 3, 3, 0, 1), 0);
  EXPECT_EQ(dumpPGM(px, 1, 1, 3, 1, 1), 0);
  EXPECT_EQ(traceInt("after", 0), 1);
  EXPECT_EQ(recordNumbers(log()).back(), n);
  // Only the log exists: a refused dump creates no file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // the log only
}

// An 8-bit frame of 4-byte pixels with a padded row step: the dump takes the
// first three bytes of each pixel, swapped when asked.
TEST_F(Trace, PpmDumpOf8BitPixels) {
  // Each byte holds 100 * channel + 10 * row + column; for example, pixel (2, 1) channel 1 is 112.
  // The 0xEE bytes 12..15 of each row are padding and must never reach the file.
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  const int w = 3, h = 2, step = 16;
  std::vector<uint8_t> frame(step * h, 0xEE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) frame[y * step + 4 * x + c] = static_cast<uint8_t>(100 * c + 10 * y + x);
  // With the records-and-dumps mask, these two dumps take n and n + 1 and log nothing.
  EXPECT_EQ(dumpPPM(frame.data(), w, h, step, 4, 0, 1), 1);
  EXPECT_EQ(dumpPPM(frame.data(), w, h, step, 4, 1, 1), 1);

  for (int swap = 0; swap < 2; ++swap) {
    const Netpbm p = parseNetpbm(vptest::readFile(dir.file(dumpName(n + swap, "ppm"))));
    EXPECT_EQ(p.magic, "P6");
    EXPECT_EQ(p.comment, "# Created by KX for debugging");
    EXPECT_EQ(p.width, w);
    EXPECT_EQ(p.height, h);
    EXPECT_EQ(p.maxval, 255);
    std::string want;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) want += static_cast<char>(frame[y * step + 4 * x + (swap ? 2 - c : c)]);
    EXPECT_EQ(p.pixels, want) << "swap " << swap;
  }
}

// 16-bit samples become (value >> 7) & 255; the file is whole.
TEST_F(Trace, PpmDumpOf16BitSamples) {
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  const uint16_t samples[2 * 3] = {32767, 128, 0, 65535, 0x8000, 255};
  // The row step is the whole array, 12 bytes, for two 3-sample pixels at depth 2. The expected
  // bytes follow from (value >> 7) & 255: 32767 gives 255, 128 gives 1, 0 gives 0, 65535 gives 511
  // & 255 = 255, 0x8000 gives 256 & 255 = 0, and 255 gives 1.
  EXPECT_EQ(dumpPPM(samples, 2, 1, sizeof samples, 3, 0, 2), 1);
  const Netpbm p = parseNetpbm(vptest::readFile(dir.file(dumpName(n, "ppm"))));
  EXPECT_EQ(p.pixels, std::string({'\xff', '\x01', '\x00', '\xff', '\x00', '\x01'}));
}

TEST_F(Trace, PpmDumpOfAnotherDepthHasItsHeaderOnly) {
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  const uint8_t px[3] = {1, 2, 3};
  // Depth 4 is neither 1 nor 2, so only the header is written and the call still answers 1.
  EXPECT_EQ(dumpPPM(px, 1, 1, 3, 3, 0, 4), 1);
  EXPECT_EQ(dumpPPM(nullptr, 1, 1, 3, 3, 0, 0), 1);  // nothing is read
  EXPECT_EQ(vptest::readFile(dir.file(dumpName(n, "ppm"))), "P6\n# Created by KX for debugging\n1 1\n255\n");
  EXPECT_EQ(vptest::readFile(dir.file(dumpName(n + 1, "ppm"))), "P6\n# Created by KX for debugging\n1 1\n255\n");
}

TEST_F(Trace, PgmDumpReadsBytesOrWideSamples) {
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  const uint8_t bytes[2 * 4] = {9, 8, 7, 6, 5, 4, 3, 2};
  // Pixels are 2 bytes wide at depth 1, and the first byte of each is taken: row 0 (9, 8, 7, 6)
  // gives 9, 7 and row 1 (5, 4, 3, 2) gives 5, 3.
  EXPECT_EQ(dumpPGM(bytes, 2, 2, 4, 2, 1), 1);  // every other byte
  const uint16_t wide[2] = {32767, 256};
  // At depth 7 each pixel is one 16-bit sample in a 4-byte row: 32767 >> 7 is 255 and 256 >> 7 is
  // 2.
  EXPECT_EQ(dumpPGM(wide, 2, 1, 4, 1, 7), 1);  // any depth but 1 is 16-bit
  Netpbm p = parseNetpbm(vptest::readFile(dir.file(dumpName(n, "pgm"))));
  EXPECT_EQ(p.magic, "P5");
  EXPECT_EQ(p.comment, "# Created by KX for debugging");
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.maxval, 255);
  EXPECT_EQ(p.pixels, std::string({9, 7, 5, 3}));
  p = parseNetpbm(vptest::readFile(dir.file(dumpName(n + 1, "pgm"))));
  EXPECT_EQ(p.pixels, std::string({'\xff', '\x02'}));
}

TEST_F(Trace, EmptyDumpIsAHeader) {
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  // Height 0 means no sample is read, so null data is fine and the file is only the header.
  EXPECT_EQ(dumpPGM(nullptr, 5, 0, 5, 1, 1), 1);
  EXPECT_EQ(vptest::readFile(dir.file(dumpName(n, "pgm"))), "P5\n# Created by KX for debugging\n5 0\n255\n");
}

TEST_F(Trace, UnreadableDumpArgumentsAreRefusedWithoutANumber) {
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  const uint8_t px[3] = {1, 2, 3};
  // Null data with a nonzero size, a negative width, a negative height, a pixel size of 0 and a
  // negative pixel size are all refused, and none of them takes a number, so the next record gets
  // n.
  EXPECT_EQ(dumpPPM(nullptr, 2, 2, 6, 3, 0, 1), 0);
  EXPECT_EQ(dumpPPM(px, -1, 1, 3, 3, 0, 1), 0);
  EXPECT_EQ(dumpPPM(px, 1, -1, 3, 3, 0, 1), 0);
  EXPECT_EQ(dumpPPM(px, 1, 1, 3, 0, 0, 1), 0);
  EXPECT_EQ(dumpPGM(px, 1, 1, 3, -2, 1), 0);
  EXPECT_EQ(traceInt("next", 0), 1);
  EXPECT_EQ(recordNumbers(log()).back(), n);
}

TEST_F(Trace, NumbersGrowBeyondFourDigits) {
  const int n = recordsOn(kTraceRecords | kTraceDumps);
  // Dumps into a missing directory use numbers cheaply.
  const std::string missing = dir.file("missing");
  setTrace(kTraceDumps, missing.c_str());
  // Each dump fails for lack of a directory but takes a number, which raises the counter to 10000
  // quickly. If n is already at least 10000, the loop does nothing.
  for (int k = n; k < 10000; ++k) dumpPGM(nullptr, 0, 0, 0, 1, 1);
  const int next = std::max(n, 10000);
  setTrace(kTraceDumps, dir.path().c_str());
  EXPECT_EQ(dumpPGM(nullptr, 0, 0, 0, 1, 1), 1);
  // A five-digit number must appear whole in the file name.
  EXPECT_TRUE(vptest::fileExists(dir.file("img_" + std::to_string(next) + ".pgm")));
}

// ---- files

TEST_F(Trace, FilesArePrivate) {
  // Both the log and the dump have to exist for the permission check to cover them.
  recordsOn(kTraceRecords | kTraceDumps);
  const uint8_t px[3] = {1, 2, 3};
  ASSERT_EQ(dumpPPM(px, 1, 1, 3, 3, 0, 1), 1);
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    struct stat st;
    ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
    // Only the permission bits are compared: owner read and write, nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << e.path();
  }
}

TEST_F(Trace, LinksAreNotFollowed) {
  const std::string target = dir.file("target");
  { std::ofstream(target) << "keep"; }
  // The log path is a link to a file holding "keep". Opening the log through it is refused, so
  // setTrace and the record both answer 0.
  ASSERT_EQ(::symlink(target.c_str(), dir.file("kxtrace_log.txt").c_str()), 0);
  EXPECT_EQ(setTrace(kTraceRecords | kTraceDumps, dir.path().c_str()), 0);
  EXPECT_EQ(traceStr("a", "b"), 0);

  // The dump the next number names is a link too: it is not written through.
  const uint8_t px[3] = {1, 2, 3};
  // A dump does not need the log, so it succeeds; its file name shows which number was used.
  ASSERT_EQ(dumpPGM(px, 1, 1, 1, 1, 1), 1);
  int n = -1;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().extension() == ".pgm") std::sscanf(e.path().filename().c_str(), "img_%d.pgm", &n);
  ASSERT_GE(n, 0);
  // The next dump name is made a link to the same target before the call.
  ASSERT_EQ(::symlink(target.c_str(), dir.file(dumpName(n + 1, "ppm")).c_str()), 0);
  EXPECT_EQ(dumpPPM(px, 1, 1, 3, 3, 0, 1), 0);
  // Refusing both links leaves the target's contents as they were.
  EXPECT_EQ(vptest::readFile(target), "keep");
}

// A FIFO at the log path (with or without a reader) and a directory are not
// logs: records and dumps are refused at once instead of blocking the caller.
TEST_F(Trace, OnlyRegularFilesAreWritten) {
  const std::string logPath = dir.file("kxtrace_log.txt");
  ASSERT_EQ(::mkfifo(logPath.c_str(), 0600), 0);
  // With no reader on the FIFO, setTrace must answer 0 without blocking.
  EXPECT_EQ(setTrace(kTraceRecords, dir.path().c_str()), 0) << "no reader: the open fails without waiting";
  EXPECT_EQ(traceStr("a", "b"), 0);

  // The reader is opened non-blocking so that the test itself does not wait for a writer.
  const int reader = ::open(logPath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(setTrace(kTraceRecords, dir.path().c_str()), 0) << "a reader: opened, then refused as no regular file";
  EXPECT_EQ(traceInt("a", 1), 0);
  char buf[64];
  // A non-blocking read answers 0 or -1 when nothing was written.
  EXPECT_LE(::read(reader, buf, sizeof buf), 0) << "nothing reached the FIFO";
  ::close(reader);
  ASSERT_EQ(::unlink(logPath.c_str()), 0);
  // A directory at the log path cannot be written as a log either.
  ASSERT_EQ(::mkdir(logPath.c_str(), 0700), 0);
  EXPECT_EQ(traceInt("a", 1), 0);
}

// ---- directory limits

// The directory is refused and stays as it was, and so does the log. A
// refused call switches nothing on, but what its mask switches off goes off:
// mask 0 stops the trace whatever the directory.
TEST_F(Trace, OverlongDirectoryIsRefused) {
  // longest is exactly kTraceDirMax characters long; tooLong has one character more.
  const std::string longest = dir.path() + "/" + std::string(kTraceDirMax - dir.path().size() - 1, 'd');
  const std::string tooLong = longest + "d";
  ASSERT_EQ(longest.size(), static_cast<size_t>(kTraceDirMax));
  const std::string logPath = dir.path() + "/kxtrace_log.txt";
  // In every row after equals before & asked. For example, 1 & 3 = 1, 2 & 1 = 0 and -1 & 6 = 6: a
  // refusal switches nothing on, only off.
  const struct {
    int before, asked, after;
  } cases[] = {
      {kTraceRecords, 3, kTraceRecords},  // nothing changes
      {kTraceRecords, 0, 0},
      {3, 0, 0},
      {-1, 0, 0},
      {3, kTraceDumps, kTraceDumps},
      {kTraceDumps, kTraceRecords, 0},
      {0, 3, 0},
      {-1, 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.before << " then " << c.asked);
    // Re-establishes the starting mask in the kept directory, which may write setTrace's own
    // records.
    setTrace(c.before, dir.path().c_str());
    const std::string before = log();
    EXPECT_EQ(setTrace(c.asked, tooLong.c_str()), 0);
    EXPECT_EQ(getTraceMask(), c.after);
    EXPECT_EQ(log(), before) << "a refused call writes no record";

    const bool records = (c.after & kTraceRecords) != 0;
    EXPECT_EQ(traceInt("still here", 1), records ? 1 : 0);
    const std::string after = log();
    // The number the next record should take, or -1 when the log is still empty.
    const int n = before.empty() ? -1 : recordNumbers(before).back() + 1;
    EXPECT_EQ(after.substr(std::min(before.size(), after.size())), records ? intRecord(n, "still here", 1) : "");
    // A dump of size 0 is only a header and succeeds whenever dumps are on, since the kept
    // directory exists.
    EXPECT_EQ(dumpPGM(nullptr, 0, 0, 0, 1, 1), (c.after & kTraceDumps) != 0 ? 1 : 0);  // into the kept directory

    // A null directory keeps the current one. Its logged path must still be the test's own log,
    // which shows that the refusal did not move the trace.
    ASSERT_EQ(setTrace(kTraceRecords, nullptr), 1);
    const std::string last = log();
    const auto numbers = recordNumbers(last);
    ASSERT_GE(numbers.size(), 2u);
    const std::string tail = strRecord(numbers[numbers.size() - 2], "setTrace - traceFile: ", logPath) +
                             intRecord(numbers.back(), "setTrace - traceMask: ", 1);
    ASSERT_GE(last.size(), tail.size());
    EXPECT_EQ(last.substr(last.size() - tail.size()), tail) << "the log stays in the kept directory";
  }

  // With records not asked for, the call answers 0 even though the directory of maximal length is
  // accepted.
  EXPECT_EQ(setTrace(2, longest.c_str()), 0);  // taken (no records asked for)
  EXPECT_EQ(getTraceMask(), 2);
  // longest was never created, so even an empty dump into it fails.
  EXPECT_EQ(dumpPPM(nullptr, 0, 0, 0, 1, 0, 1), 0);  // no such directory
}

// A directory longer than a short name buffer would hold still gets whole
// file names.
TEST_F(Trace, LongDirectoryGetsWholeNames) {
  std::string deep = dir.path();
  // Appends components of up to 100 'q's until the path reaches 400 characters.
  while (deep.size() < 400) {
    deep += '/';
    deep.append(std::min<size_t>(100, 400 - deep.size()), 'q');
  }
  ASSERT_TRUE(std::filesystem::create_directories(deep));
  ASSERT_EQ(setTrace(kTraceRecords | kTraceDumps, deep.c_str()), 1);
  const std::string log = vptest::readFile(deep + "/kxtrace_log.txt");
  // The first free number after setTrace's two records.
  const int n = recordNumbers(log).back() + 1;
  EXPECT_NE(log.find(deep + "/kxtrace_log.txt \n"), std::string::npos);
  const uint8_t px[3] = {1, 2, 3};
  EXPECT_EQ(dumpPPM(px, 1, 1, 3, 3, 0, 1), 1);
  EXPECT_TRUE(vptest::fileExists(deep + "/" + dumpName(n, "ppm")));
}

// ---- several threads

// Records written at once from several threads come out whole, and records
// and dumps together use every number once.
TEST_F(Trace, ThreadsGetWholeRecordsAndDistinctNumbers) {
  // Eight threads make 150 calls each, and every tenth call is a dump: 15 dumps and 135 records
  // per thread, 1200 numbers in all.
  const int first = recordsOn(kTraceRecords | kTraceDumps);
  constexpr int kThreads = 8, kEach = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      const uint8_t px = static_cast<uint8_t>(t);
      for (int i = 0; i < kEach; ++i) {
        if (i % 10 == 9)
          dumpPGM(&px, 1, 1, 1, 1, 1);
        else
          traceFmt("thread", "%d %d", t, i);
      }
    });
  for (auto& th : threads) th.join();

  const std::string log = this->log();
  std::multiset<int> numbers;
  std::set<std::pair<int, int>> seen;
  // Skip the two records of setTrace; every later record must be whole.
  size_t pos = 0;
  // Each search skips past one closing marker plus its newline, five bytes in all.
  for (int k = 0; k < 2; ++k) pos = log.find(">>>>\n", pos) + 5;
  while (pos < log.size()) {
    const size_t end = log.find(">>>>\n", pos);
    ASSERT_NE(end, std::string::npos) << "cut record at byte " << pos;
    const std::string got = log.substr(pos, end + 5 - pos);
    int n = -1, t = -1, i = -1;
    // Every record is parsed and then rebuilt byte for byte, so any interleaving or cut between
    // threads fails here.
    ASSERT_EQ(std::sscanf(got.c_str(), "<<<<%d: thread\n -- %d %d", &n, &t, &i), 3) << got;
    ASSERT_EQ(got, strRecord(n, "thread", std::to_string(t) + " " + std::to_string(i)));
    numbers.insert(n);
    seen.insert({t, i});
    pos = end + 5;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    int n;
    // Dump numbers come from the file names and join the record numbers.
    if (std::sscanf(e.path().filename().c_str(), "img_%d.pgm", &n) == 1) numbers.insert(n);
  }
  const int total = kThreads * kEach;
  // 8 threads times 135 records gives 1080 distinct (thread, index) pairs.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * (kEach - kEach / 10)));
  // Together with the check that all values are distinct and the two bounds checks, 1200 numbers
  // running from first to first + 1199 leave no gap and no repeat.
  ASSERT_EQ(numbers.size(), static_cast<size_t>(total));
  EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size()) << "a number was used twice";
  EXPECT_EQ(*numbers.begin(), first);
  EXPECT_EQ(*numbers.rbegin(), first + total - 1);
}

}  // namespace
