// Messages of the framework: formatted from constant formats with a bound
// (a text longer than the bound is cut), the inserted texts always taken as
// arguments; and the log line.
#pragma once

#include <cstdarg>
#include <string>

// The most bytes a formatted message holds, terminator included.
inline constexpr int kFxMessageBytes = 1024;

// printf formatting of a constant format into at most kFxMessageBytes - 1
// characters.
std::string fxFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line to the system log (fx_log.h).
void fxLog(const std::string& line);
