#include "image/debug/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "vpp/core.h"

namespace {

constexpr size_t kPathSize = 512;
// Room for the longest accepted directory, "/img_", a sequence number of any
// width and the extension.
constexpr size_t kDumpNameSize = kPathSize + 32;

// The process-wide trace state. All of it is constant-initialised, so it is in
// place before any load-time initialiser of the library runs.
constinit std::atomic<int> traceMask{kTraceRecords};
constinit char traceDir[kPathSize] = "/tmp/";
constinit char traceFile[kPathSize] = "/tmp/kxdlltrace.txt";
constinit int traceSequence = 0;
// Guards the directory, the log path and the sequence number, and is held
// while a record is written so that records of several threads do not mix.
constinit std::mutex traceLock;


// Takes the next sequence number; the counter wraps instead of overflowing.
void skipSequence() { traceSequence = static_cast<int>(static_cast<unsigned>(traceSequence) + 1u); }
[[nodiscard]] int takeSequence() {
  const int n = traceSequence;
  skipSequence();
  return n;
}

const char* orNull(const char* s) { return s != nullptr ? s : "(null)"; }

std::string vformat(const char* fmt, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, args);
  std::string s;
  if (n > 0) {
    s.resize(static_cast<size_t>(n));
    std::vsnprintf(s.data(), s.size() + 1, fmt, again);
  }
  va_end(again);
  return s;
}

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vformat(fmt, args);
  va_end(args);
  return s;
}

// Trace files never follow a symbolic link and are private to the user. The
// open never blocks (a FIFO at the path would otherwise hang the caller, and
// at the start-up path the loading of the library, while the trace lock is
// held), and anything but a regular file is refused.
[[nodiscard]] int openTraceFile(const char* path, int flags) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | flags, 0600);
  if (fd < 0) return fd;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

[[nodiscard]] bool writeAll(int fd, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  while (n > 0) {
    const ssize_t w = ::write(fd, b, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    b += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Appends one record, numbered with the next sequence number, to the log.
// The caller holds traceLock. `format` builds the record from its number.
// Answers 1 when the record was written; like the trace calls, it may go
// unread.
template <class Format>
int appendRecordLocked(Format&& formatRecord) {
  if ((traceMask.load(std::memory_order_relaxed) & kTraceRecords) == 0) return 0;
  const int fd = openTraceFile(traceFile, O_APPEND);
  if (fd < 0) return 0;
  int written = 0;
  try {
    const std::string record = formatRecord(traceSequence);
    skipSequence();
    written = writeAll(fd, record.data(), record.size()) ? 1 : 0;  // one write keeps the record whole
  } catch (...) {
  }
  ::close(fd);
  return written;
}

template <class Format>
[[nodiscard]] int appendRecord(Format&& formatRecord) noexcept {
  if ((traceMask.load(std::memory_order_relaxed) & kTraceRecords) == 0) return 0;
  std::lock_guard<std::mutex> hold(traceLock);
  return appendRecordLocked(formatRecord);
}

std::string strRecord(int n, const char* label, const char* text) {
  return format("<<<<%d: %s\n -- %s \n>>>>\n", n, orNull(label), orNull(text));
}

std::string intRecord(int n, const char* label, int value) {
  return format("<<<<%d: %s %d \n>>>>\n", n, orNull(label), value);
}

// ---- image dumps

// A sample of a dump row: depth 1 reads a byte; otherwise a 16-bit sample,
// of which bits 7..14 are written.
template <bool kWide>
uint8_t dumpSample(const uint8_t* p) {
  if constexpr (kWide) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);  // rows of 16-bit samples need not be aligned
    return static_cast<uint8_t>(v >> 7);
  } else {
    return *p;
  }
}

// One output row of `channels` bytes a pixel from the first samples of each
// pixel, in the order given by `order`.
template <bool kWide, int channels>
void dumpRow(const uint8_t* src, int width, int pixelStride, const int (&order)[3], uint8_t* out) {
  constexpr size_t sampleBytes = kWide ? 2 : 1;
  const size_t pixelBytes = static_cast<size_t>(pixelStride) * sampleBytes;
  for (int i = 0; i < width; ++i, src += pixelBytes)
    for (int c = 0; c < channels; ++c) out[i * channels + c] = dumpSample<kWide>(src + order[c] * sampleBytes);
}

// Writes "<dir>/img_<n>.<ext>" as a binary netpbm file. depth 1 reads bytes,
// depth 2 16-bit samples; any other depth writes the header only.
template <int channels>
[[nodiscard]] int dumpNetpbm(const void* data, int width, int height, int step, int pixelStride, bool swapRB,
                             int depth) noexcept {
  if ((traceMask.load(std::memory_order_relaxed) & kTraceDumps) == 0) return 0;
  const bool readsRows = (depth == 1 || depth == 2) && width > 0 && height > 0;
  if (width < 0 || height < 0 || (readsRows && (data == nullptr || pixelStride < 1))) return 0;

  char name[kDumpNameSize];
  int named;
  {
    std::lock_guard<std::mutex> hold(traceLock);
    if ((traceMask.load(std::memory_order_relaxed) & kTraceDumps) == 0) return 0;
    named = std::snprintf(name, sizeof name, channels == 3 ? "%s/img_%04d.ppm" : "%s/img_%04d.pgm", traceDir,
                          takeSequence());
  }
  if (named < 0 || static_cast<size_t>(named) >= sizeof name) return 0;

  std::vector<uint8_t> row;
  try {
    row.resize(static_cast<size_t>(width) * channels);
  } catch (...) {
    return 0;
  }
  const int fd = openTraceFile(name, O_TRUNC);
  if (fd < 0) return 0;

  char header[96];
  const int headerBytes = std::snprintf(header, sizeof header, "%s\n# Created by KX for debugging\n%d %d\n255\n",
                                        channels == 3 ? "P6" : "P5", width, height);
  bool ok = writeAll(fd, header, static_cast<size_t>(headerBytes));
  if (readsRows) {
    const int order[3] = {swapRB ? 2 : 0, 1, swapRB ? 0 : 2};
    const auto* base = static_cast<const uint8_t*>(data);
    for (int r = 0; r < height && ok; ++r) {
      const uint8_t* src = vpp::row(base, step, r);
      if (depth == 1)
        dumpRow<false, channels>(src, width, pixelStride, order, row.data());
      else
        dumpRow<true, channels>(src, width, pixelStride, order, row.data());
      ok = writeAll(fd, row.data(), row.size());
    }
  }
  ::close(fd);
  return 1;
}

}  // namespace

int setTrace(int mask, const char* dir) noexcept {
  size_t dirLength = 0;
  if (dir != nullptr) {
    dirLength = ::strnlen(dir, kTraceDirMax + 1);
    if (dirLength > kTraceDirMax) {
      // The directory and the log stay, so nothing may come on that the
      // caller meant for another place; but what it switches off goes off.
      traceMask.fetch_and(mask, std::memory_order_relaxed);
      return 0;
    }
  }
  std::lock_guard<std::mutex> hold(traceLock);
  traceMask.store(mask, std::memory_order_relaxed);
  if (dir != nullptr) {
    std::memcpy(traceDir, dir, dirLength);
    traceDir[dirLength] = '\0';
  }
  // traceDir holds at most kTraceDirMax characters, so the log path fits.
  static constexpr char kLogName[] = "/kxtrace_log.txt";
  static_assert(kTraceDirMax + sizeof kLogName == sizeof traceFile);
  const size_t n = ::strnlen(traceDir, kTraceDirMax);
  std::memcpy(traceFile, traceDir, n);
  std::memcpy(traceFile + n, kLogName, sizeof kLogName);
  if ((mask & kTraceRecords) == 0) return 0;
  appendRecordLocked([&](int n) { return strRecord(n, "setTrace - traceFile: ", traceFile); });
  return appendRecordLocked([&](int n) { return intRecord(n, "setTrace - traceMask: ", mask); });
}

int getTraceMask() noexcept { return traceMask.load(std::memory_order_relaxed); }

int traceStr(const char* label, const char* text) noexcept {
  return appendRecord([&](int n) { return strRecord(n, label, text); });
}

int traceInt(const char* label, int value) noexcept {
  return appendRecord([&](int n) { return intRecord(n, label, value); });
}

int traceHex(const char* label, unsigned long value) noexcept {
  return appendRecord([&](int n) { return format("<<<<%d: %s %lx \n>>>>\n", n, orNull(label), value); });
}

int traceFmt(const char* label, const char* fmt, ...) noexcept {
  if ((getTraceMask() & kTraceRecords) == 0) return 0;
  std::string text;
  bool formatted = true;
  va_list args;
  va_start(args, fmt);
  try {
    text = vformat(orNull(fmt), args);
  } catch (...) {
    formatted = false;
  }
  va_end(args);
  return formatted ? traceStr(label, text.c_str()) : 0;
}

int dumpPPM(const void* data, int width, int height, int step, int pixelStride, int swapRB, int depth) noexcept {
  return dumpNetpbm<3>(data, width, height, step, pixelStride, swapRB != 0, depth);
}

int dumpPGM(const void* data, int width, int height, int step, int pixelStride, int depth) noexcept {
  // Every depth other than 1 reads 16-bit samples here.
  return dumpNetpbm<1>(data, width, height, step, pixelStride, false, depth == 1 ? 1 : 2);
}
