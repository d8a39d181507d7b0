// A core library whose artefact remover leaves every tile as it is and that,
// when it is unloaded, raises the signal VP_STUB_SIGNAL_AT_UNLOAD names (a
// number). An effect unloads its core library at global set-down, after the
// last frame: a signal there reaches the host at a point of the run a test
// can count on, after every frame is rendered and before the host exits.
#include <signal.h>

#include <cstdlib>

#include "vidproc.h"

extern "C" __attribute__((visibility("default"))) int kxDeJpeg(int, void*, int, int, int, int, unsigned char, int,
                                                               int, int) {
  return 1;
}

namespace {

__attribute__((destructor)) void raiseAtUnload() {
  if (const char* sig = std::getenv("VP_STUB_SIGNAL_AT_UNLOAD"); sig != nullptr) ::raise(std::atoi(sig));
}

}  // namespace
