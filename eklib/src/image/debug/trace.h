// The debug trace: numbered text records in a log file and numbered image
// dumps in a trace directory, switched by a bit mask.
//
//   mask bit 0 (kTraceRecords): records are appended to the log file
//   mask bit 1 (kTraceDumps):   dumpPPM / dumpPGM write netpbm files
//
// Until the first setTrace call the mask is 1 and the log is
// "/tmp/kxdlltrace.txt"; afterwards the log is "<dir>/kxtrace_log.txt" (the
// default directory is "/tmp/", so the doubled slash is kept). Records and
// dumps draw their numbers from one sequence that is never reset.
//
// Every function is safe to call from several threads at once: a record is
// written whole with its own number, and no number is given out twice. A file
// that cannot be opened is skipped (result 0); nothing here throws.
#pragma once

#include <cstdint>

inline constexpr int kTraceRecords = 1;
inline constexpr int kTraceDumps = 2;

// Replaces the mask, and the directory when dir is not NULL; the log becomes
// "<dir>/kxtrace_log.txt". With bit 0 set it records the new log path and
// mask and answers whether the second record was written; else it answers 0.
// A directory of more than kTraceDirMax characters is refused: the directory
// and the log stay as they were, no record is written and the answer is 0;
// every bit clear in the mask is cleared (mask 0 switches the trace off), and
// no bit is set.
int setTrace(int mask, const char* dir) noexcept;
inline constexpr int kTraceDirMax = 495;

[[nodiscard]] int getTraceMask() noexcept;

// One record each; 1 when written, 0 when bit 0 is clear or the log cannot be
// opened (then no number is used). A trace never changes what its caller
// does, so the records and setTrace's answer may go unread; the dumps'
// answers likewise.
int traceStr(const char* label, const char* text) noexcept;
int traceInt(const char* label, int value) noexcept;
int traceHex(const char* label, unsigned long value) noexcept;

// traceStr with the text formatted like printf; the text is formatted only
// when records are on, and is never cut.
int traceFmt(const char* label, const char* fmt, ...) noexcept __attribute__((format(printf, 2, 3)));

// A pointer as the value that "%lx" and traceHex print: the full address on
// every platform this builds for.
static_assert(sizeof(unsigned long) >= sizeof(uintptr_t));
inline unsigned long traceAddress(const void* p) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

// Image dumps "<dir>/img_%04d.ppm" / ".pgm" when bit 1 is set. `step` is in
// bytes, `pixelStride` in samples; depth 1 reads bytes, depth 2 reads 16-bit
// samples and writes (value >> 7) & 255. dumpPPM writes the first three
// samples of each pixel (reversed when swapRB is not 0) and, for a depth other
// than 1 or 2, only the header; dumpPGM reads 16-bit samples for every depth
// other than 1. A dump uses a sequence number also when its file cannot be
// created. Answers 1 when the file was written; 0 when bit 1 is clear, the
// file cannot be created, or the arguments describe no readable image
// (negative size, NULL data or a stride below 1 where rows are to be read;
// such a call uses no number).
int dumpPPM(const void* data, int width, int height, int step, int pixelStride, int swapRB, int depth) noexcept;
int dumpPGM(const void* data, int width, int height, int step, int pixelStride, int depth) noexcept;
