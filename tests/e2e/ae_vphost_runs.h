// What the end-to-end tests of the After Effects effects share: vphost run
// over the city frames with one -vf text, and the same text's settings given
// to a session in this process.
#pragma once

#include <string>
#include <vector>

#include "ae_session.h"
#include "city_frames.h"
#include "support/run_program.h"
#include "support/test_images.h"

namespace e2e {

// vphost over the city frames with `filter` as the -vf argument, written with
// `bits` a sample to `outPattern`; `env` is added to its environment.
inline vptest::ProgramResult runVphostOnCity(const std::string& filter, int bits, const std::string& outPattern,
                                             const std::vector<std::string>& env = {}) {
  return vptest::runProgram({VP_VPHOST, "-start_number", std::to_string(kCityFirst), "-i",
                             vptest::dataPath("city_%03d.png"), "-vf", filter, "-pix_fmt", bits == 16 ? "rgba64" : "rgba",
                             outPattern},
                            env);
}

// The environment of a vphost run whose core library uses the JPEG library:
// that library keeps thread-local data, and when it arrives with a library
// opened at run time the leak checker of the sanitizer builds cannot walk
// the worker threads' thread-local blocks at exit (it crashes); it then
// leaves them out of its roots. Other builds ignore the setting.
inline const std::vector<std::string> kJpegRunEnv = {"LSAN_OPTIONS=use_tls=0"};

// The settings of a -vf text ("plugin=key=value:key=value") given to the
// session; false with the reason at the first one it refuses.
[[nodiscard]] inline bool applyFilterText(vphost::AeSession& session, const std::string& filter, std::string& error) {
  for (size_t at = filter.find('='); at != std::string::npos;) {
    const size_t end = std::min(filter.find(':', at + 1), filter.size());
    const std::string kv = filter.substr(at + 1, end - at - 1);
    const size_t eq = kv.find('=');
    if (!session.setParam(kv.substr(0, eq), kv.substr(eq + 1), error)) return false;
    at = end < filter.size() ? end : std::string::npos;
  }
  return true;
}

}  // namespace e2e
