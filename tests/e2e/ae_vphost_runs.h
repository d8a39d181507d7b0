// What the end-to-end tests of the After Effects effects share: vphost run
// over the city frames with one -vf text, and the same text's settings given
// to a session in this process.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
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

// A fixed slider as a stored project knows it: its default and range (the
// slider's range the valid one) as 16.16 values, and the decimals shown.
struct StoredSlider {
  double dephault, min, max;
  int precision = 2;
};
inline void expectSlider(const vphost::AeParam& p, const StoredSlider& s, const std::string& what) {
  const auto fixed = [](double v) { return static_cast<PF_Fixed>(std::lround(v * 65536)); };
  ASSERT_EQ(p.def.param_type, PF_Param_FIX_SLIDER) << what;
  const PF_FixedSliderDef& d = p.def.u.fs_d;
  EXPECT_EQ(d.dephault, fixed(s.dephault)) << what;
  EXPECT_EQ(d.valid_min, fixed(s.min)) << what;
  EXPECT_EQ(d.slider_min, fixed(s.min)) << what;
  EXPECT_EQ(d.valid_max, fixed(s.max)) << what;
  EXPECT_EQ(d.slider_max, fixed(s.max)) << what;
  EXPECT_EQ(d.precision, s.precision) << what;
}

// One effect module (its path) loaded by the host library in this process
// in a session over `frames`, its parameters set from a -vf text; set down
// when it goes, with nothing left checked out.
class AeEffectSession {
 public:
  AeEffectSession(const std::string& module, std::vector<vphost::Frame> frames, vphost::AeOptions options,
                  const std::string& filter = "")
      : source_(std::move(frames)) {
    std::string error;
    loaded_ = effect_.load(module, error);
    EXPECT_TRUE(loaded_) << error;
    if (!loaded_) return;
    session_ = std::make_unique<vphost::AeSession>(effect_, source_, options);
    EXPECT_EQ(session_->globalSetup(), 0) << session_->message();
    EXPECT_EQ(session_->paramsSetup(), 0);
    EXPECT_TRUE(applyFilterText(*session_, filter, error)) << error;
    EXPECT_EQ(session_->sequenceSetup(), 0);
  }
  ~AeEffectSession() {
    if (!session_) return;
    EXPECT_EQ(session_->sequenceSetdown(), 0);
    EXPECT_EQ(session_->globalSetdown(), 0);
    EXPECT_EQ(session_->checkedOut(), 0);
  }
  AeEffectSession(const AeEffectSession&) = delete;
  AeEffectSession& operator=(const AeEffectSession&) = delete;

  bool ok() const { return session_ != nullptr; }
  vphost::AeSession& session() { return *session_; }

  // A render of frame 0 into `output` as the host allocated it (its extent
  // as the caller set it).
  PF_Err renderInto(vphost::World& output) {
    session_->inData().current_time = 0;
    return session_->send(PF_Cmd_RENDER, &output.def());
  }

 private:
  vphost::MemorySource source_;
  vphost::AeEffect effect_;
  std::unique_ptr<vphost::AeSession> session_;
  bool loaded_ = false;
};

}  // namespace e2e
