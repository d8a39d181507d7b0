// The system log as filters write to it: one line a call, handed to the sink
// a host installed (none: the line goes to stderr). The sink lives in the
// framework library, so the host and every filter of a process share it; a
// host finds FxLogSetSink through the filter module it opened.
#pragma once

extern "C" {

using FxLogSink = void (*)(void* user, const char* line);

// Installs the sink (NULL: back to stderr).
__attribute__((visibility("default"))) void FxLogSetSink(FxLogSink sink, void* user);
// Writes one line; the text is never taken as a format.
__attribute__((visibility("default"))) void FxLogLine(const char* line);

}  // extern "C"
