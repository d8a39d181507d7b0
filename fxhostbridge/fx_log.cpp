/*
 * Sends log lines to a sink installed with FxLogSetSink, or to stderr when none is set. Sink and
 * user pointer are written and read under one mutex, so a line never sees a half-set pair.
 */
#include "fx_log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "fx_message.h"

namespace {

std::mutex g_sinkLock;
FxLogSink g_sink = nullptr;
void* g_user = nullptr;

}  // namespace

extern "C" void FxLogSetSink(FxLogSink sink, void* user) {
  std::lock_guard<std::mutex> lock(g_sinkLock);
  g_sink = sink;
  g_user = user;
}

extern "C" void FxLogLine(const char* line) {
  if (line == nullptr) return;
  std::lock_guard<std::mutex> lock(g_sinkLock);
  // The lock is held while the sink runs, so the sink must not log or set a sink itself.
  if (g_sink != nullptr)
    g_sink(g_user, line);
  else
    std::fprintf(stderr, "%s\n", line);
}

std::string fxFormat(const char* format, ...) {
  char buf[kFxMessageBytes];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  // A longer text is cut at the buffer's size, and an encoding error gives an empty string.
  return n < 0 ? std::string() : std::string(buf);
}

void fxLog(const std::string& line) { FxLogLine(line.c_str()); }
