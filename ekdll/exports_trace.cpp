// The trace switches: a caller's mask and directory for the debug trace.
#include "export.h"
#include "image/debug/trace.h"

// A negative mask leaves the trace as it is.
VP_EXPORT int kxSetupLib(int mask, const char* directory) {
  return guardExport(0, [&] { return mask < 0 ? 0 : setTrace(mask, directory); });
}

// Any mask is taken; -1 switches every trace on.
VP_EXPORT int setDebugTrace(int mask, const char* directory) {
  return guardExport(0, [&] { return setTrace(mask, directory); });
}
