// Loading the library: the start-up record, the floating-point mode of the
// loading thread, the trace off afterwards; and the two trace switches.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include <cstdio>
#include <string>

#include "support/temp_dir.h"
#include "support/loaded_library.h"
#include "vidproc.h"

namespace {

constexpr const char* kStartLog = "/tmp/kxdlltrace.txt";

using vptest::libraryPath;

using TraceSwitch = int (*)(int, const char*);

// The count the start-up record must show: online processors, 1 when the
// count is out of 0..32.
int expectedProcessors() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return (n < 0 || n > 32) ? 1 : static_cast<int>(n);
}

std::string intRecord(int n, const std::string& label, int v) {
  return "<<<<" + std::to_string(n) + ": " + label + " " + std::to_string(v) + " \n>>>>\n";
}
std::string strRecord(int n, const std::string& label, const std::string& text) {
  return "<<<<" + std::to_string(n) + ": " + label + "\n -- " + text + " \n>>>>\n";
}
// What a setTrace with records on appends.
std::string switchRecords(int n, const std::string& dir, int mask) {
  return strRecord(n, "setTrace - traceFile: ", dir + "/kxtrace_log.txt") +
         intRecord(n + 1, "setTrace - traceMask: ", mask);
}

off_t fileSize(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 ? st.st_size : 0;
}

// Runs in a process that has not loaded the library yet. Answers 0 when every
// check holds, else prints why and answers the failed check's number.
int loadFreshAndCheck() {
  vptest::TempDir dir;
  if (dir.path().empty()) return 1;
  const std::string log = dir.file("kxtrace_log.txt");
  auto fail = [](int code, const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return code;
  };

  const off_t before = fileSize(kStartLog);
  void* lib = ::dlopen(libraryPath().c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (lib == nullptr) return fail(2, ::dlerror());

  // The start-up record is the first record of this load.
  const std::string startLog = vptest::readFile(kStartLog);
  const std::string appended = startLog.substr(std::min<size_t>(static_cast<size_t>(before), startLog.size()));
  const std::string record = intRecord(0, "Number of OMP Processors: ", expectedProcessors());
  if (appended.find(record) == std::string::npos) return fail(3, "no start-up record in: " + appended);

#if defined(__x86_64__) || defined(__i386__)
  const unsigned kFlushToZero = 0x8000, kDenormalsAreZero = 0x0040, kUnderflowMasked = 0x0800;
  const unsigned csr = _mm_getcsr();
  if ((csr & (kFlushToZero | kDenormalsAreZero | kUnderflowMasked)) != (kFlushToZero | kDenormalsAreZero | kUnderflowMasked))
    return fail(4, "loading thread not in flush-to-zero mode");
  volatile float tiny = 1e-30f;
  if (tiny * 1e-10f != 0.0f) return fail(4, "denormal result not flushed");
#endif

  auto kxSetupLib = reinterpret_cast<TraceSwitch>(::dlsym(lib, "kxSetupLib"));
  auto setDebugTrace = reinterpret_cast<TraceSwitch>(::dlsym(lib, "setDebugTrace"));
  auto init = reinterpret_cast<decltype(&kxRez2XInit)>(::dlsym(lib, "kxRez2XInit"));
  auto clearCache = reinterpret_cast<decltype(&kxRez2XClearCache)>(::dlsym(lib, "kxRez2XClearCache"));
  auto objFree = reinterpret_cast<decltype(&kxObjFree)>(::dlsym(lib, "kxObjFree"));
  if (kxSetupLib == nullptr || setDebugTrace == nullptr) return fail(5, "trace switches not exported");
  if (init == nullptr || clearCache == nullptr || objFree == nullptr) return fail(5, "2x object not exported");

  // The trace is off after start-up: ClearCache answers whether its record
  // was written.
  ObjHandle* object = init(nullptr, nullptr, nullptr, 8, 1, 8, 8, 1);
  if (object == nullptr) return fail(13, "no 2x object");
  const int traced = clearCache(object);
  (void)objFree(object);
  if (traced != 0) return fail(14, "a record was written after start-up");

  // A negative mask changes nothing; dumps only write no records.
  if (kxSetupLib(-1, dir.path().c_str()) != 0) return fail(6, "kxSetupLib(-1) did not answer 0");
  if (kxSetupLib(2, dir.path().c_str()) != 0) return fail(7, "kxSetupLib(2) did not answer 0");
  if (vptest::fileExists(log)) return fail(8, "records written while off");

  // Trace off since start-up: nothing was numbered after the start-up record.
  if (kxSetupLib(1, dir.path().c_str()) != 1) return fail(9, "kxSetupLib(1) did not answer 1");
  if (setDebugTrace(-1, nullptr) != 1) return fail(10, "setDebugTrace(-1) did not answer 1");
  if (setDebugTrace(0, nullptr) != 0) return fail(11, "setDebugTrace(0) did not answer 0");
  const std::string want = switchRecords(1, dir.path(), 1) + switchRecords(3, dir.path(), -1);
  const std::string got = vptest::readFile(log);
  if (got != want) return fail(12, "log differs:\n" + got + "\nwanted:\n" + want);
  return 0;
}

bool startLogUsable() {
  struct stat st;
  if (::lstat(kStartLog, &st) != 0) return true;
  return S_ISREG(st.st_mode) && ::access(kStartLog, W_OK) == 0;
}

TEST(Startup, LoadingRecordsProcessorsAndSwitchesTraceOff) {
  if (!startLogUsable()) GTEST_SKIP() << kStartLog << " is not a file this user can append to";
  // A process of its own, so that this load is the library's first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(loadFreshAndCheck()), ::testing::ExitedWithCode(0), "");
}

class TraceSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    lib = ::dlopen(libraryPath().c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    kxSetupLib = reinterpret_cast<TraceSwitch>(::dlsym(lib, "kxSetupLib"));
    setDebugTrace = reinterpret_cast<TraceSwitch>(::dlsym(lib, "setDebugTrace"));
    ASSERT_NE(kxSetupLib, nullptr);
    ASSERT_NE(setDebugTrace, nullptr);
    ASSERT_FALSE(dir.path().empty());
  }
  void TearDown() override {
    if (setDebugTrace != nullptr) setDebugTrace(0, "/tmp/");
    if (lib != nullptr) ::dlclose(lib);
  }
  std::string log() const { return vptest::readFile(dir.file("kxtrace_log.txt")); }
  int firstNumber() const {
    int n = -1;
    return std::sscanf(log().c_str(), "<<<<%d: ", &n) == 1 ? n : -1;
  }

  vptest::TempDir dir;
  void* lib = nullptr;
  TraceSwitch kxSetupLib = nullptr;
  TraceSwitch setDebugTrace = nullptr;
};

TEST_F(TraceSwitches, RecordsReadBackByteExact) {
  ASSERT_EQ(kxSetupLib(1, dir.path().c_str()), 1);
  const int n = firstNumber();
  ASSERT_GE(n, 0);
  EXPECT_EQ(kxSetupLib(-1, "/nonexistent"), 0);  // ignored
  EXPECT_EQ(kxSetupLib(2, nullptr), 0);          // dumps only: no records
  EXPECT_EQ(setDebugTrace(3, nullptr), 1);
  // Mask 0 is not a negative mask: the trace goes off and takes the directory.
  vptest::TempDir other;
  ASSERT_FALSE(other.path().empty());
  EXPECT_EQ(kxSetupLib(0, other.path().c_str()), 0);
  EXPECT_EQ(setDebugTrace(1, nullptr), 1);
  EXPECT_EQ(log(), switchRecords(n, dir.path(), 1) + switchRecords(n + 2, dir.path(), 3));
  EXPECT_EQ(vptest::readFile(other.file("kxtrace_log.txt")), switchRecords(n + 4, other.path(), 1));
}

TEST_F(TraceSwitches, OverlongDirectoryIsRefused) {
  ASSERT_EQ(kxSetupLib(1, dir.path().c_str()), 1);
  const std::string tooLong = dir.path() + "/" + std::string(600, 'x');
  EXPECT_EQ(kxSetupLib(1, tooLong.c_str()), 0);
  EXPECT_EQ(setDebugTrace(1, tooLong.c_str()), 0);
  EXPECT_EQ(setDebugTrace(1, nullptr), 1);  // still the old directory
  const int n = firstNumber();
  EXPECT_EQ(log(), switchRecords(n, dir.path(), 1) + switchRecords(n + 2, dir.path(), 1));

  // Mask 0 switches the trace off all the same; the directory stays. Clearing
  // the cache of no object answers whether its record was written.
  auto clearCache = reinterpret_cast<decltype(&kxRez2XClearCache)>(::dlsym(lib, "kxRez2XClearCache"));
  ASSERT_NE(clearCache, nullptr);
  for (TraceSwitch off : {kxSetupLib, setDebugTrace}) {
    ASSERT_EQ(setDebugTrace(1, nullptr), 1);
    const std::string before = log();
    EXPECT_EQ(off(0, tooLong.c_str()), 0);
    EXPECT_EQ(clearCache(nullptr), 0);
    EXPECT_EQ(log(), before);
  }
  EXPECT_EQ(setDebugTrace(1, nullptr), 1);
  EXPECT_EQ(log(), switchRecords(n, dir.path(), 1) + switchRecords(n + 2, dir.path(), 1) +
                       switchRecords(n + 4, dir.path(), 1) + switchRecords(n + 6, dir.path(), 1) +
                       switchRecords(n + 8, dir.path(), 1));
}

}  // namespace
