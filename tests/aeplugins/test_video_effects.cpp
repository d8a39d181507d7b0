// The two effects that keep a core video object per sequence, Enlarge and
// Deinterlace, loaded as plug-ins beside a core library that only records
// what it is called with: the parameter lists of both hosts, the values the
// effects derive, the footage kinds at sequence set-up, and the object's
// life over renders, flatten and re-set-up.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ae_session.h"
#include "handle_suite.h"
#include "sequence_data.h"
#include "stub/recording_core.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vphost::AeHostKind;
using vphost::AeOptions;
using vphost::AeParam;
using vphost::AeSession;
using vphost::Frame;
using vphost::FieldOrder;

// start copies the module <name>.so from VP_PLUGIN_DIR into the scratch directory.
constexpr const char* kEnlarge = "ae-enlarge";
constexpr const char* kDeinterlace = "ae-deinterlace";
// Enlarge leaves this description as its message where global data is missing or too short, as the
// refusal test checks.
constexpr const char* kEnlargeDescription =
    "Enlarge\n\nUp scaling video. Make sure:\n (1)Interpret Footage: Separate Fields=OFF,\n (2)No other filter "
    "applied in front.";
constexpr const char* kDeinterlaceDescription = "Deinterlace*\n\nDeinterlace video and optionally double frame rate";

// The i * 31 term makes each frame's samples differ from those of the frames beside it.
std::vector<Frame> frames(int count, int w, int h) {
  std::vector<Frame> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    out[i].resize(w, h, 8);
    for (size_t k = 0; k < out[i].rgba.size(); ++k) out[i].rgba[k] = static_cast<uint16_t>((k * 7 + i * 31) % 256);
  }
  return out;
}

class VideoEffects : public ::testing::Test {
 protected:
  // A session of the plug-in, loaded afresh beside the recording core in a
  // scratch directory of its own: every start begins with no object made.
  void start(const char* plugin, AeOptions o = {}) {
    // Any earlier session and library are dropped first, so one test may call start several times.
    TearDown();
    dir_ = std::make_unique<vptest::TempDir>();
    const std::string module = dir_->file(std::string(plugin) + ".so");
    fs::copy_file(std::string(VP_PLUGIN_DIR) + "/" + plugin + ".so", module);
    // The recording core is copied under the core library's file name, beside the copy of the
    // plug-in.
    fs::copy_file(VP_RECORDING_CORE, dir_->file("libvidproc.so.2.3"));
    effect_ = std::make_unique<vphost::AeEffect>();
    std::string error;
    ASSERT_TRUE(effect_->load(module, error)) << error;
    // If the plug-in has already loaded this path, dlopen returns that same library, so rec_ reads
    // the record of the calls the plug-in makes.
    core_ = ::dlopen(dir_->file("libvidproc.so.2.3").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(core_, nullptr) << ::dlerror();
    rec_ = static_cast<RecordedCalls*>(::dlsym(core_, "recordedCalls"));
    ASSERT_NE(rec_, nullptr);
    session_ = std::make_unique<AeSession>(*effect_, source_, o);
    // Global and parameter set-up must succeed. The record is then cleared, so each test counts
    // only the calls from its own commands.
    ASSERT_EQ(session_->globalSetup(), 0) << session_->message();
    ASSERT_EQ(session_->paramsSetup(), 0);
    *rec_ = RecordedCalls{};
  }
  void TearDown() override {
    // The session goes first, then the effect it was made from, then the core library, and the
    // scratch directory last, once nothing from it is loaded.
    session_.reset();
    effect_.reset();
    if (core_ != nullptr) ::dlclose(core_);
    core_ = nullptr;
    rec_ = nullptr;
    dir_.reset();
  }
  void set(const std::string& key, const std::string& value) {
    std::string error;
    ASSERT_TRUE(session_->setParam(key, value, error)) << error;
  }
  // Searches the list by key and returns null when the effect registered no such parameter.
  const AeParam* param(const std::string& key) {
    for (const AeParam& p : session_->params())
      if (p.key == key) return &p;
    return nullptr;
  }
  SequenceData* record() {
    // Locks the sequence-data handle and reads it as the effect's SequenceData record. Tests also
    // write through this pointer to plant values.
    return static_cast<SequenceData*>(vphost::handleSuite().host_lock_handle(session_->inData().sequence_data));
  }
  // By value: the packed record's rate is not aligned for a reference.
  double storedRate() {
    const double rate = record()->frameRate;
    return rate;
  }
  // Renders the given frame index into a scratch 8-bit frame and returns the effect's status.
  PF_Err render(int index = 0) {
    Frame out;
    return session_->render(index, out, 8);
  }

  std::unique_ptr<vptest::TempDir> dir_;
  std::unique_ptr<vphost::AeEffect> effect_;
  vphost::MemorySource source_{frames(5, 16, 8)};
  std::unique_ptr<AeSession> session_;
  void* core_ = nullptr;
  RecordedCalls* rec_ = nullptr;
};

// Options for a host other than After Effects, with the footage rate given directly.
AeOptions otherHost(double rate = 29.97) {
  AeOptions o;
  o.host = AeHostKind::kOther;
  o.frameRate = rate;
  return o;
}

// ---- parameter lists --------------------------------------------------------

struct ListCase {
  const char* plugin;
  bool afterEffects;
  int numParams;
  const char* key;
  int id;
  PF_ParamType type;
  int32_t value;  // a slider's 16.16 default, a popup's or check box's
  A_long flags;
  A_long uiFlags;
};

TEST_F(VideoEffects, ParameterListsOfBothHosts) {
  // Outside After Effects the list gains footage_frame_rate as id 1 and every later id moves up by
  // one, e.g. deinterlace_threshold goes from 13 to 14. Its default, 0x1DF851, is the 16.16 form
  // of 29.97, as the slider test shows. 40960 is 0.625 in 16.16.
  const ListCase cases[] = {
      {kEnlarge, true, 16, "video_type", 1, PF_Param_POPUP, 1, 70, 0},
      {kEnlarge, true, 16, "zoom_in", 2, PF_Param_FIX_SLIDER, 2 << 16, 0, 0},
      {kEnlarge, true, 16, "color_noise_filtering", 8, PF_Param_FIX_SLIDER, 0, 0, 0},
      {kEnlarge, true, 16, "deinterlace", 12, PF_Param_GROUP_START, 0, 32, 32},
      {kEnlarge, true, 16, "deinterlace_threshold", 13, PF_Param_FIX_SLIDER, 4 << 16, 0, 32},
      {kEnlarge, true, 16, "deinterlace_temporal_processing", 14, PF_Param_FIX_SLIDER, 40960, 0, 32},
      {kEnlarge, false, 17, "footage_frame_rate", 1, PF_Param_FIX_SLIDER, 0x1DF851, 6, 0},
      {kEnlarge, false, 17, "video_type", 2, PF_Param_POPUP, 1, 70, 0},
      {kEnlarge, false, 17, "add_grain", 11, PF_Param_FIX_SLIDER, 2 << 16, 0, 0},
      {kEnlarge, false, 17, "deinterlace_threshold", 14, PF_Param_FIX_SLIDER, 4 << 16, 0, 32},
      {kDeinterlace, true, 7, "field_order", 1, PF_Param_CHECKBOX, 1, 6, 0},
      {kDeinterlace, true, 7, "spatial_temporal_balance", 5, PF_Param_FIX_SLIDER, 0xA666, 0, 0},
      {kDeinterlace, false, 8, "footage_frame_rate", 1, PF_Param_FIX_SLIDER, 0x1DF851, 6, 0},
      {kDeinterlace, false, 8, "field_order", 2, PF_Param_CHECKBOX, 1, 6, 0},
      {kDeinterlace, false, 8, "motion_candidates", 5, PF_Param_FIX_SLIDER, 3 << 16, 0, 0},
  };
  for (const char* plugin : {kEnlarge, kDeinterlace}) {
    for (const bool ae : {true, false}) {
      start(plugin, ae ? AeOptions{} : otherHost());
      for (const ListCase& c : cases) {
        // Each session checks only the rows for its own plug-in and host.
        if (std::strcmp(c.plugin, plugin) != 0 || c.afterEffects != ae) continue;
        const std::string what = std::string(plugin) + (ae ? " ae " : " other ") + c.key;
        EXPECT_EQ(session_->numParams(), c.numParams) << what;
        const AeParam* p = param(c.key);
        ASSERT_NE(p, nullptr) << what;
        EXPECT_EQ(p->def.uu.id, c.id) << what;
        EXPECT_EQ(p->def.param_type, c.type) << what;
        EXPECT_EQ(p->def.flags, c.flags) << what;
        EXPECT_EQ(p->def.ui_flags, c.uiFlags) << what;
        // Each parameter type keeps its default in its own union member, so only the matching
        // member is compared.
        if (c.type == PF_Param_FIX_SLIDER) {
          EXPECT_EQ(p->def.u.fs_d.dephault, c.value) << what;
        }
        if (c.type == PF_Param_POPUP) {
          EXPECT_EQ(p->def.u.pd.dephault, c.value) << what;
        }
        if (c.type == PF_Param_CHECKBOX) {
          EXPECT_EQ(p->def.u.bd.dephault, c.value) << what;
        }
      }
    }
  }
}

TEST_F(VideoEffects, EnlargeChoicesAndTheirDisabledGroup) {
  for (const bool ae : {true, false}) {
    start(kEnlarge, ae ? AeOptions{} : otherHost());
    const AeParam* type = param("video_type");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->def.u.pd.names, "Progressive|Lower Field 1st|Upper Field 1st");
    EXPECT_EQ(type->def.u.pd.num_choices, 3);
    EXPECT_EQ(session_->updateParamsUI(), 2004);  // no sequence data yet
    ASSERT_EQ(session_->sequenceSetup(), 0);
    // The group starts at id 12 under After Effects and at 13 elsewhere, because the extra rate
    // slider takes id 1.
    const int first = ae ? 12 : 13;
    // Choosing a field order, by name or by its popup number, clears the ui flags of the four
    // parameters from the group start; Progressive sets them to 32.
    for (const auto& [choice, ui] : {std::pair{"lower_field_1st", 0}, {"3", 0}, {"progressive", 32}}) {
      set("video_type", choice);
      ASSERT_EQ(session_->updateParamsUI(), 0);
      // params() is indexed from 0 while ids start at 1, hence id - 1.
      for (int id = first; id < first + 4; ++id) EXPECT_EQ(session_->params()[id - 1].def.ui_flags, ui) << choice << id;
      EXPECT_EQ(session_->params()[first - 2].def.ui_flags, 0);  // the ADVANCED group's end
    }
  }
}

TEST_F(VideoEffects, UpdateWithoutTheParamUtilsSuiteIsAStatus) {
  AeOptions o;
  o.withheldSuites = {kPFParamUtilsSuite};
  start(kEnlarge, o);
  ASSERT_EQ(session_->sequenceSetup(), 0);
  // Without the param utils suite, the update returns 516 once sequence data exists.
  EXPECT_EQ(session_->updateParamsUI(), 516);
}

// ---- derived values ---------------------------------------------------------

struct ValueCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> settings;
  float threshold, luma, temporal, sharp;
  int nrLevel, chromaSpatial, chromaTemporal, grain;
};

TEST_F(VideoEffects, EnlargeDerivesTheObjectsValues) {
  const float t = 4.0f;
  // Sliders are read as truncated 16.16: 0.8 is 52428 / 65536 and 0.81 is 53084 / 65536. luma is
  // that value times the threshold, 0.5 * 4 = 2 by default. nrLevel is 2 up to 0.6, 3 up to 0.8,
  // and 4 above that. A colour setting of 1 gives spatial 1, 2.7 truncates to 2, and 3 adds
  // temporal 1. Grain 9.9 truncates to 9, and sharpness 5 gives 3.0 against the default 1.125.
  const ValueCase cases[] = {
      {"defaults", {}, t, 0.5f * t, 0.625f, 1.125f, 2, 0, 0, 2},
      {"color_1", {{"color_noise_filtering", "1"}}, t, 2, 0.625f, 1.125f, 2, 1, 0, 2},
      {"color_2.7", {{"color_noise_filtering", "2.7"}}, t, 2, 0.625f, 1.125f, 2, 2, 0, 2},
      {"color_3", {{"color_noise_filtering", "3"}}, t, 2, 0.625f, 1.125f, 2, 2, 1, 2},
      {"luma_0.8", {{"luma_noise_reduction", "0.8"}}, t, 52428 / 65536.0f * t, 0.625f, 1.125f, 3, 0, 0, 2},
      {"luma_0.81", {{"luma_noise_reduction", "0.81"}}, t, 53084 / 65536.0f * t, 0.625f, 1.125f, 4, 0, 0, 2},
      {"luma_0.6", {{"luma_noise_reduction", "0.6"}}, t, 39321 / 65536.0f * t, 0.625f, 1.125f, 2, 0, 0, 2},
      {"luma_0.61", {{"luma_noise_reduction", "0.61"}}, t, 39976 / 65536.0f * t, 0.625f, 1.125f, 3, 0, 0, 2},
      {"sharpness_5", {{"sharpness", "5"}}, t, 2, 0.625f, 3.0f, 2, 0, 0, 2},
      {"grain_9.9", {{"add_grain", "9.9"}, {"temporal_processing", "0.25"}}, t, 2, 0.25f, 1.125f, 2, 0, 0, 9},
      {"threshold", {{"threshold", "10"}, {"luma_noise_reduction", "1"}}, 10, 10, 0.625f, 1.125f, 4, 0, 0, 2},
  };
  for (const ValueCase& c : cases) {
    start(kEnlarge);
    for (const auto& [k, v] : c.settings) set(k, v);
    ASSERT_EQ(session_->sequenceSetup(), 0);
    // The values reach the core only at render, after set-up.
    ASSERT_EQ(render(), 0) << c.name << " " << session_->message();
    EXPECT_EQ(rec_->paramFamily, 1) << c.name;
    EXPECT_EQ(rec_->threshold, c.threshold) << c.name;
    EXPECT_EQ(rec_->lumaThreshold, c.luma) << c.name;
    EXPECT_EQ(rec_->temporal, c.temporal) << c.name;
    EXPECT_EQ(rec_->sharpKernel, c.sharp) << c.name;
    EXPECT_EQ(rec_->sharpEdge, c.sharp) << c.name;
    EXPECT_EQ(rec_->nrLevel, c.nrLevel) << c.name;
    EXPECT_EQ(rec_->chromaSpatial, c.chromaSpatial) << c.name;
    EXPECT_EQ(rec_->chromaTemporal, c.chromaTemporal) << c.name;
    EXPECT_EQ(rec_->grain, c.grain) << c.name;
  }
}

TEST_F(VideoEffects, EnlargeInterlacedPathTakesTheDeinterlaceValues) {
  // Either field order switches to family 2, with lowerFieldFirst 1 or 0, and takes the
  // deinterlace sliders, while the enlargement keeps its threshold of 4.
  for (const auto& [type, lower] : {std::pair{"lower_field_1st", 1}, {"upper_field_1st", 0}}) {
    start(kEnlarge);
    set("video_type", type);
    set("deinterlace_threshold", "6.5");
    set("deinterlace_temporal_processing", "0.5");
    ASSERT_EQ(session_->sequenceSetup(), 0);
    ASSERT_EQ(render(), 0) << session_->message();
    EXPECT_EQ(rec_->initFamily, 2);
    EXPECT_EQ(rec_->paramFamily, 2);
    EXPECT_EQ(rec_->lowerFieldFirst, lower);
    EXPECT_EQ(rec_->motionCandidates, 2);
    EXPECT_EQ(rec_->diThreshold, 6.5f);
    EXPECT_EQ(rec_->fusion, 0.025f);
    EXPECT_EQ(rec_->balance, 0.5f);
    EXPECT_EQ(rec_->threshold, 4.0f);  // the enlargement's own
    // The record's videoType is 2 for lower field first and 3 for upper field first.
    EXPECT_EQ(record()->videoType, lower ? 2 : 3);
  }
}

TEST_F(VideoEffects, DeinterlaceDerivesTheObjectsValues) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    int lower, candidates;
    float threshold, balance;
  };
  // The defaults are lower field first, 3 candidates, threshold 5 and balance 0xA666 / 65536. A
  // setting of 3.9 candidates truncates to 3, and field_order 0 clears lowerFieldFirst.
  const Case cases[] = {
      {{}, 1, 3, 5.0f, 0xA666 / 65536.0f},
      {{{"motion_candidates", "3.9"}, {"field_order", "0"}}, 0, 3, 5.0f, 0xA666 / 65536.0f},
      {{{"motion_candidates", "1"}, {"threshold", "0.5"}, {"spatial_temporal_balance", "1"}}, 1, 1, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    start(kDeinterlace);
    for (const auto& [k, v] : c.settings) set(k, v);
    ASSERT_EQ(session_->sequenceSetup(), 0);
    ASSERT_EQ(render(), 0) << session_->message();
    EXPECT_EQ(rec_->initFamily, 3);
    EXPECT_EQ(rec_->paramFamily, 3);
    EXPECT_EQ(rec_->lowerFieldFirst, c.lower);
    EXPECT_EQ(rec_->motionCandidates, c.candidates);
    EXPECT_EQ(rec_->diThreshold, c.threshold);
    EXPECT_EQ(rec_->fusion, 0.025f);
    EXPECT_EQ(rec_->balance, c.balance);
  }
}

// ---- frame durations --------------------------------------------------------

TEST_F(VideoEffects, DurationsFromTheFootageRate) {
  struct Case {
    const char* plugin;
    uint32_t timeScale;
    double storedRate;  // written into the record after set-up
    int32_t duration, tolerance;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // duration is the time scale divided by the rate, rounded to nearest, and tolerance is the
  // duration / 8, truncated. A rate below 0.1, zero, NaN or infinity is taken as 30, so 6000 / 30
  // = 200 with tolerance 25. 4000000000 / 0.1 is beyond int32 and is clamped to its maximum.
  const Case cases[] = {
      {kEnlarge, 2997, 29.97, 100, 12},
      {kDeinterlace, 2997, 29.97, 100, 12},
      {kEnlarge, 6000, 0.05, 200, 25},  // below 0.1: 30 frames a second
      {kDeinterlace, 6000, 0.05, 200, 25},
      {kEnlarge, 6000, 0.0, 200, 25},
      {kEnlarge, 6000, nan, 200, 25},
      {kDeinterlace, 6000, std::numeric_limits<double>::infinity(), 200, 25},
      {kEnlarge, 4000000000u, 0.1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() / 8},
      {kDeinterlace, 45, 18.0, 2, 0},  // 2.5 units: an exact half rounds down
  };
  for (const Case& c : cases) {
    start(c.plugin);
    ASSERT_EQ(session_->sequenceSetup(), 0);
    // Planted after set-up, so the render reads this rate and not the one set-up stored.
    record()->frameRate = c.storedRate;
    session_->inData().time_scale = c.timeScale;
    ASSERT_EQ(render(), 0) << session_->message();
    const std::string what = std::string(c.plugin) + " " + std::to_string(c.storedRate);
    EXPECT_EQ(rec_->initDuration, c.duration) << what;
    EXPECT_EQ(rec_->initTolerance, c.tolerance) << what;
    // Param is told the same duration: no division by a rate of 0.
    EXPECT_EQ(rec_->paramDuration, c.duration) << what;
  }
}

TEST_F(VideoEffects, OutsideAfterEffectsTheSliderGivesTheRate) {
  struct Case {
    const char* plugin;
    const char* rate;
    double stored;       // frameRate after the render
    int32_t duration;    // told to Param at time scale 299700
    int inits;           // objects made over the two renders
  };
  // At time scale 299700: 299700 / 29.97 = 10000, / 29.98 = 9996.7, giving 9997, and / 30.1 =
  // 9956.8, giving 9957; 1972633 / 65536 is 30.1 in 16.16. A slider within 0.1 of the stored rate
  // leaves that rate stored. For a moved rate Enlarge makes a new object, while Deinterlace only
  // stores the rate.
  const Case cases[] = {
      {kEnlarge, "29.97", 0x1DF851 / 65536.0, 10000, 1},
      {kEnlarge, "29.98", 0x1DF851 / 65536.0, 9997, 1},  // within 0.1: kept, the object too
      {kEnlarge, "30.1", 1972633 / 65536.0, 9957, 2},    // moved: stored, the object made anew
      {kDeinterlace, "29.98", 0x1DF851 / 65536.0, 9997, 1},
      {kDeinterlace, "30.1", 1972633 / 65536.0, 9957, 1},  // stored; the object keeps its own duration
  };
  for (const Case& c : cases) {
    start(c.plugin, otherHost());
    ASSERT_EQ(session_->sequenceSetup(), 0);
    // Set-up outside After Effects leaves a message with the make-sure advice.
    EXPECT_NE(session_->message().find("make sure"), std::string::npos);
    // The first render runs at the stored 29.97; the second, after the slider moves, shows what is
    // kept.
    record()->frameRate = 0x1DF851 / 65536.0;
    session_->inData().time_scale = 299700;
    ASSERT_EQ(render(0), 0) << session_->message();
    set("footage_frame_rate", c.rate);
    ASSERT_EQ(render(1), 0) << session_->message();
    const std::string what = std::string(c.plugin) + " " + c.rate;
    EXPECT_EQ(storedRate(), c.stored) << what;
    EXPECT_EQ(rec_->paramDuration, c.duration) << what;
    EXPECT_EQ(rec_->inits, c.inits) << what;
    // Whichever path was taken, exactly one object stays alive.
    EXPECT_EQ(rec_->live, 1) << what;
  }
}

// A new record outside After Effects holds the effect's own first rate and
// progress total, which the first object's duration comes from; every render
// counts its tiles from 0 again and never lowers the total.
TEST_F(VideoEffects, ANewRecordHoldsTheEffectsFirstRateAndProgressTotal) {
  struct Case {
    const char* plugin;
    double rate;
    int32_t progressMax;
    int32_t duration;  // Init's, at time scale 299700
  };
  // For a new record Enlarge stores 30 and a progress total of 5, and Deinterlace stores 29.97 and
  // 2; 299700 / 30 = 9990 and 299700 / 29.97 = 10000.
  for (const Case c : {Case{kEnlarge, 30.0, 5, 9990}, Case{kDeinterlace, 29.97, 2, 10000}}) {
    start(c.plugin, otherHost());
    ASSERT_EQ(session_->sequenceSetup(), 0);
    EXPECT_EQ(storedRate(), c.rate) << c.plugin;
    EXPECT_EQ(record()->progressMax, c.progressMax) << c.plugin;
    EXPECT_EQ(record()->progressCount, 0) << c.plugin;
    session_->inData().time_scale = 299700;
    // A planted count and total: the render resets the count to 0 but leaves the larger total of
    // 9.
    record()->progressCount = 7;
    record()->progressMax = 9;
    ASSERT_EQ(render(), 0) << session_->message();
    EXPECT_EQ(rec_->initDuration, c.duration) << c.plugin;
    EXPECT_EQ(record()->progressCount, 0) << c.plugin;
    EXPECT_EQ(record()->progressMax, 9) << c.plugin;
  }
}

// A moved rate met by a preview render still makes the next full render
// create its object anew.
TEST_F(VideoEffects, AMovedRateSeenAtAPreviewIsNotForgotten) {
  start(kEnlarge, otherHost());
  ASSERT_EQ(session_->sequenceSetup(), 0);
  session_->inData().time_scale = 299700;
  ASSERT_EQ(render(0), 0);
  EXPECT_EQ(rec_->initDuration, 9990);  // the record's 30: the slider's 29.97 is within 0.1
  set("footage_frame_rate", "25");
  // A low-quality render sees the slider at 25 but makes no object; the high-quality render after
  // it makes one for 299700 / 25 = 11988.
  session_->inData().quality = PF_Quality_LO;
  ASSERT_EQ(render(1), 0);
  EXPECT_EQ(rec_->inits, 1);
  session_->inData().quality = PF_Quality_HI;
  ASSERT_EQ(render(1), 0);
  EXPECT_EQ(rec_->inits, 2);
  EXPECT_EQ(rec_->initDuration, 11988);
  EXPECT_EQ(rec_->live, 1);
}

// ---- footage kinds at sequence set-up ---------------------------------------

struct FootageCase {
  const char* name;
  FieldOrder order;
  bool unknownOrder;
  bool pulldown;
  AEGP_ItemType type;
  PF_Err status;
  int videoType;
  const char* enlargeSays;  // part of the message; "" for none
  const char* deinterlaceSays;
};

TEST_F(VideoEffects, FootageKindsAtSequenceSetUp) {
  // Progressive footage records 1 and a composition 4. Lower and upper field first record 2 and 3
  // with a notice that the interpretation was changed. Pulldown records 5 with status 1005, an
  // unknown field order 0 with 1003, and a solid 0 with 512 and no message.
  const FootageCase cases[] = {
      {"progressive", FieldOrder::kProgressive, false, false, AEGP_ItemType_FOOTAGE, 0, 1, "", ""},
      {"composition", FieldOrder::kProgressive, false, false, AEGP_ItemType_COMP, 0, 4, "", ""},
      {"lower_first", FieldOrder::kLowerFirst, false, false, AEGP_ItemType_FOOTAGE, 0, 2,
       "Enlarge: the effect has changed Interpret Footage setting to \"Separate Fields=Off\"\n\nPlease make sure to "
       "CHANGE parameter \"!!!Video Type\" to \"lower/upper field first\" ",
       "Nuvra DeInterlace/FPS2x: To achieve best result, the effect has changed Interpret Footage setting to:\n    "
       "*Separate Fields=Off\n    *Remove Pulldown=Off"},
      {"upper_first", FieldOrder::kUpperFirst, false, false, AEGP_ItemType_FOOTAGE, 0, 3, "Enlarge: the effect has",
       "To achieve best result"},
      {"pulldown", FieldOrder::kUpperFirst, false, true, AEGP_ItemType_FOOTAGE, 1005, 5,
       "\nEnlarge: this effect cannot be used for de-interlacing film pull down\n",
       "\nNuvra DeInterlace/FPS2x: this effect cannot be used for de-interlacing film pull down\n"},
      {"unknown", FieldOrder::kUpperFirst, true, false, AEGP_ItemType_FOOTAGE, 1003, 0, "\nEnlarge: unknown footage",
       "\nNuvra DeInterlace/FPS2x: unknown footage"},
      {"solid", FieldOrder::kProgressive, false, false, AEGP_ItemType_SOLID, 512, 0, "", ""},
  };
  for (const char* plugin : {kEnlarge, kDeinterlace})
    for (const FootageCase& c : cases) {
      AeOptions o;
      o.fieldOrder = c.order;
      o.unknownFieldOrder = c.unknownOrder;
      o.pulldown = c.pulldown;
      o.sourceType = c.type;
      start(plugin, o);
      const std::string what = std::string(plugin) + " " + c.name;
      const PF_Err err = session_->sequenceSetup();
      EXPECT_EQ(err, c.status) << what;
      const std::string says = plugin == kEnlarge ? c.enlargeSays : c.deinterlaceSays;
      if (says.empty())
        EXPECT_EQ(session_->message(), "") << what;
      else
        EXPECT_NE(session_->message().find(says), std::string::npos) << what << ": " << session_->message();
      ASSERT_NE(session_->inData().sequence_data, nullptr) << what;  // the record stays in place
      EXPECT_EQ(record()->videoType, c.videoType) << what;
      EXPECT_EQ(record()->object, 0u) << what;
      // REFRESH_UI is asked for only when set-up succeeds.
      EXPECT_EQ((session_->outFlags() & PF_OutFlag_REFRESH_UI) != 0, c.status == 0) << what;
      const AEGP_FootageInterp& f = session_->footageInterpretation();
      // For either field order, set-up rewrites the interpretation to frames, with pulldown off.
      if (c.videoType == 2 || c.videoType == 3) {
        EXPECT_EQ(f.il.type, AEGP_FieldType_FRAME) << what;  // separation switched off
        EXPECT_EQ(f.pulldown, 0) << what;
      }
      if (c.status != 0) continue;
      // The render follows the effect's own choice, not the kind recorded:
      // Enlarge's "!!! Video Type" still reads Progressive.
      ASSERT_EQ(render(), 0) << what << " " << session_->message();
      // Deinterlace renders as family 3, and Enlarge's render writes its progressive choice, 1,
      // back into the record.
      EXPECT_EQ(rec_->initFamily, plugin == kEnlarge ? 1 : 3) << what;
      if (plugin == kEnlarge) {
        EXPECT_EQ(record()->videoType, 1) << what;
      }
    }
}

// ---- the object's life -------------------------------------------------------

TEST_F(VideoEffects, TheObjectSurvivesRendersAndFollowsTypeAndDepth) {
  start(kEnlarge);
  ASSERT_EQ(session_->sequenceSetup(), 0);
  ASSERT_EQ(render(0), 0);
  // The object token is stored in the record at the first render and reused by later renders.
  const uint32_t first = record()->object;
  EXPECT_NE(first, 0u);
  ASSERT_EQ(render(1), 0);
  ASSERT_EQ(render(2), 0);
  EXPECT_EQ(record()->object, first);
  EXPECT_EQ(rec_->inits, 1);
  EXPECT_EQ(rec_->procs, 3);
  // Proc is given the host time of the frame being rendered.
  EXPECT_EQ(rec_->procTime, session_->frameTime(2));

  set("video_type", "lower_field_1st");
  // A new video type frees the old object and makes one of family 2.
  ASSERT_EQ(render(2), 0);
  EXPECT_EQ(rec_->inits, 2);
  EXPECT_EQ(rec_->initFamily, 2);
  EXPECT_EQ(rec_->frees, 1);

  session_->setDeep(true);
  // A deep world also forces a new object, in init mode 2, and still only one is live.
  ASSERT_EQ(render(2), 0);
  EXPECT_EQ(rec_->inits, 3);
  EXPECT_EQ(rec_->initMode, 2);
  EXPECT_EQ(rec_->frees, 2);
  EXPECT_EQ(rec_->live, 1);

  // Set-down frees the last object.
  ASSERT_EQ(session_->sequenceSetdown(), 0);
  EXPECT_EQ(rec_->live, 0);
}

TEST_F(VideoEffects, FlattenFreesAndReSetUpEmptiesTheStoredRecord) {
  for (const char* plugin : {kEnlarge, kDeinterlace}) {
    start(plugin);
    ASSERT_EQ(session_->sequenceSetup(), 0);
    ASSERT_EQ(render(0), 0);
    std::vector<uint8_t> stored;
    // Flatten frees the object and stores 36 bytes, with the token at offset 20 set to zero.
    ASSERT_EQ(session_->sequenceFlatten(stored), 0);
    ASSERT_EQ(stored.size(), 36u);
    EXPECT_EQ(rec_->live, 0) << plugin;
    uint32_t object = 1;
    // object starts non-zero, so the zero checked can only come from the flattened bytes.
    std::memcpy(&object, stored.data() + 20, 4);
    EXPECT_EQ(object, 0u) << plugin;

    // A record from elsewhere holding a stale object: emptied, never freed.
    object = 0x100;
    std::memcpy(stored.data() + 20, &object, 4);
    ASSERT_EQ(session_->sequenceResetup(stored), 0) << plugin;
    EXPECT_EQ(record()->object, 0u);
    EXPECT_EQ(rec_->frees, 1);
    ASSERT_EQ(render(1), 0);
    // The next render makes a second object, since the record no longer holds one.
    EXPECT_EQ(rec_->inits, 2) << plugin;
    EXPECT_EQ(rec_->live, 1);
    ASSERT_EQ(session_->sequenceSetdown(), 0);
    EXPECT_EQ(rec_->live, 0);
  }
}

// A record of another size than the record's own is never read or written,
// whether the host hands it in at set-up or a project file holds it: set-up
// disposes of it without freeing what it seems to hold and makes a record of
// its own; a record re-set-up refused stays refused, so every later command
// answers 512 and touches none of its bytes, and set-down still gives its
// memory back.
TEST_F(VideoEffects, ReSetUpChecksWhatAProjectFileHolds) {
  // What each plug-in answers after a refused re-set-up: the status of the user-interface update
  // and the render's message.
  struct Refusal {
    const char* plugin;
    PF_Err update;        // the user-interface update (Deinterlace leaves it to the host)
    const char* message;  // the render's
  };
  const PF_HandleSuite1& handles = vphost::handleSuite();
  for (const Refusal r : {Refusal{kEnlarge, 512, ""}, Refusal{kDeinterlace, 0, kDeinterlaceDescription}})
    for (const size_t size : {0, 4, 20, 35, 37}) {
      // Every size tried differs from sizeof(SequenceData), which is 36, and includes 0 and the
      // sizes one either side.
      start(r.plugin);
      const std::string what = std::string(r.plugin) + " " + std::to_string(size) + " bytes";
      // Where an object token would be (offset 20), a non-zero one.
      std::vector<uint8_t> foreign(size);
      // Bytes run up from 0x41, so none of them is zero.
      for (size_t i = 0; i < size; ++i) foreign[i] = static_cast<uint8_t>(0x41 + i);
      // The handle count before the test, used to show that set-up disposes of the passed handle
      // and that set-down gives back everything.
      const int64_t live = vphost::liveHandles();

      PF_Handle passed = handles.host_new_handle(size);
      ASSERT_NE(passed, nullptr);
      if (size > 0) std::memcpy(handles.host_lock_handle(passed), foreign.data(), size);
      session_->inData().sequence_data = passed;
      EXPECT_EQ(session_->sequenceSetup(), 0) << what;
      // Set-up replaced the passed handle with one of the record's own size.
      EXPECT_EQ(handles.host_get_handle_size(session_->inData().sequence_data), sizeof(SequenceData)) << what;
      EXPECT_EQ(vphost::liveHandles(), live + 1) << what;  // the one passed is gone
      EXPECT_EQ(session_->sequenceSetdown(), 0) << what;

      // Re-set-up with bytes of the wrong size is refused with 512, and the refusal then holds for
      // render, flatten, a second re-set-up and set-down alike.
      EXPECT_EQ(session_->sequenceResetup(foreign), 512) << what;
      EXPECT_EQ(render(), 512) << what;
      EXPECT_EQ(session_->message(), r.message) << what;
      EXPECT_EQ(session_->updateParamsUI(), r.update) << what;
      std::vector<uint8_t> flattened;
      EXPECT_EQ(session_->sequenceFlatten(flattened), 512) << what;
      // Flatten hands back the foreign bytes unchanged.
      EXPECT_EQ(flattened, foreign) << what;
      EXPECT_EQ(session_->sequenceResetup(foreign), 512) << what;
      EXPECT_EQ(session_->sequenceSetdown(), 512) << what;
      // Even a set-down that refuses clears sequence_data and gives its handle back.
      EXPECT_EQ(session_->inData().sequence_data, nullptr) << what;
      EXPECT_EQ(vphost::liveHandles(), live) << what;
      EXPECT_EQ(rec_->inits, 0) << what;
      EXPECT_EQ(rec_->freeCalls, 0) << what;
    }

  // A record of the right size with bad contents is accepted and repaired.
  start(kEnlarge);
  ASSERT_EQ(session_->sequenceSetup(), 0);
  std::vector<uint8_t> stored;
  ASSERT_EQ(session_->sequenceFlatten(stored), 0);
  ASSERT_EQ(stored.size(), sizeof(SequenceData));
  const std::vector<uint8_t> good = stored;
  for (const double rate : {std::numeric_limits<double>::quiet_NaN(), -5.0, 1e300}) {
    stored = good;
    // A NaN, negative or huge rate goes at offset 12, a count of 77 at 0 and a total of -3 at 4.
    // Re-set-up restores a rate of 30, a count of 0 and a total of 5.
    std::memcpy(stored.data() + 12, &rate, 8);
    const int32_t count = 77, max = -3;
    std::memcpy(stored.data(), &count, 4);
    std::memcpy(stored.data() + 4, &max, 4);
    ASSERT_EQ(session_->sequenceResetup(stored), 0);
    EXPECT_EQ(storedRate(), 30.0) << rate;
    EXPECT_EQ(record()->progressCount, 0);
    EXPECT_EQ(record()->progressMax, 5);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(session_->sequenceSetdown(), 0);
  }
}

TEST_F(VideoEffects, ReducedRenderCopiesTheInputAndMakesNoObject) {
  struct Case {
    PF_RationalScale downsample;
    A_long quality;
  };
  for (const char* plugin : {kEnlarge, kDeinterlace})
    for (const Case c : {Case{{1, 2}, PF_Quality_HI}, Case{{1, 1}, PF_Quality_LO}}) {
      AeOptions o;
      // A halved downsample or low quality makes the render a plain copy of the input.
      o.downsample = c.downsample;
      o.quality = c.quality;
      start(plugin, o);
      ASSERT_EQ(session_->sequenceSetup(), 0);
      Frame out;
      ASSERT_EQ(session_->render(1, out, 8), 0);
      EXPECT_EQ(rec_->inits, 0);
      EXPECT_EQ(record()->object, 0u);
      // The host's copy of the input: Enlarge's output world is twice as
      // large, each input pixel shown twice in each direction.
      Frame in;
      std::string error;
      ASSERT_TRUE(source_.load(1, in, error));
      // scale is the ratio of the widths and must divide both sides exactly. Output pixel (x, y)
      // must equal input pixel (x / scale, y / scale), alpha included.
      const int scale = out.width / in.width;
      ASSERT_EQ(out.width, scale * in.width);
      ASSERT_EQ(out.height, scale * in.height);
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
          for (int c = 0; c < 4; ++c)
            ASSERT_EQ(out.rowPtr(y)[4 * x + c], in.rowPtr(y / scale)[4 * (x / scale) + c])
                << plugin << " " << x << "," << y;
    }
}

TEST_F(VideoEffects, RefusalsOfTheCoreBecomeTheEffectsStatuses) {
  for (const char* plugin : {kEnlarge, kDeinterlace}) {
    start(plugin);
    ASSERT_EQ(session_->sequenceSetup(), 0);
    // Init refuses: nothing is handed to Param.
    rec_->refuseInit = 1;
    // When Init refuses, the render returns 2005 and neither Param nor Proc is called.
    EXPECT_EQ(render(0), 2005) << plugin;
    EXPECT_EQ(rec_->params, 0) << plugin;
    EXPECT_EQ(rec_->procs, 0) << plugin;
    rec_->refuseInit = 0;
    // Param answering 2060 also becomes 2005, with no call to Proc.
    rec_->paramAnswer = 2060;
    EXPECT_EQ(render(0), 2005) << plugin;
    EXPECT_EQ(rec_->procs, 0);
    rec_->paramAnswer = 0;
    // Proc's answer is the render's; the object stays for the next render.
    rec_->procAnswer = 517;
    // Proc's 517 is returned as it is.
    EXPECT_EQ(render(1), 517) << plugin;
    const uint32_t object = record()->object;
    rec_->procAnswer = 0;
    EXPECT_EQ(render(1), 0);
    EXPECT_EQ(record()->object, object);
    EXPECT_EQ(rec_->inits, 2);  // the refused one and this
  }
}

TEST_F(VideoEffects, WithoutSequenceDataRendersRefuse) {
  start(kEnlarge);
  // Without sequence set-up, Enlarge answers 2004, and Deinterlace answers 512 and leaves its
  // description.
  EXPECT_EQ(render(), 2004);
  start(kDeinterlace);
  EXPECT_EQ(render(), 512);
  EXPECT_EQ(session_->message(), kDeinterlaceDescription);
  // Sequence data but no global data: Deinterlace refuses alike, Enlarge
  // with 9001; global data too short to hold the loader's handle holds no
  // library, which both answer with 9001. Neither makes an object.
  struct Case {
    const char* plugin;
    int64_t globalBytes;  // -1: none
    PF_Err status;
    const char* message;
  };
  const PF_HandleSuite1& handles = vphost::handleSuite();
  for (const Case c : {Case{kDeinterlace, -1, 512, kDeinterlaceDescription},
                       Case{kEnlarge, -1, 9001, kEnlargeDescription},
                       Case{kDeinterlace, 4, 9001, kDeinterlaceDescription},
                       Case{kEnlarge, 0, 9001, kEnlargeDescription}}) {
    start(c.plugin);
    ASSERT_EQ(session_->sequenceSetup(), 0);
    const PF_Handle global = session_->inData().global_data;
    // -1 means no handle; 0 and 4 make handles that are too short, the 4-byte one filled with
    // 0xA5.
    PF_Handle shorter = c.globalBytes < 0 ? nullptr : handles.host_new_handle(static_cast<uint64_t>(c.globalBytes));
    if (c.globalBytes > 0) std::memset(handles.host_lock_handle(shorter), 0xA5, static_cast<size_t>(c.globalBytes));
    session_->inData().global_data = shorter;
    const std::string what = std::string(c.plugin) + " " + std::to_string(c.globalBytes);
    EXPECT_EQ(render(), c.status) << what;
    EXPECT_EQ(session_->message(), c.message) << what;
    EXPECT_EQ(rec_->inits, 0) << what;
    // The short handle is disposed of, and the session's own global handle is put back before
    // teardown.
    if (shorter != nullptr) handles.host_dispose_handle(shorter);
    session_->inData().global_data = global;
  }
}

// A world smaller than the enlarged size is rendered at its own size and row
// bytes; the host's frame size is not changed behind its back.
TEST_F(VideoEffects, ASmallerOutputWorldIsRenderedAtItsOwnSize) {
  start(kEnlarge);
  ASSERT_EQ(session_->sequenceSetup(), 0);
  // 16 x 8 input at zoom 2 asks for 32 x 16, with origin (32 - 16) / 2 = 8 and (16 - 8) / 2 = 4.
  ASSERT_EQ(session_->send(PF_Cmd_FRAME_SETUP), 0);
  EXPECT_EQ(session_->outData().width, 32);
  EXPECT_EQ(session_->outData().height, 16);
  EXPECT_EQ(session_->outData().origin.h, 8);
  EXPECT_EQ(session_->outData().origin.v, 4);
  vphost::World small;
  small.allocate(20, 10, false, 8);
  // Renders into a 20 x 10 world. Proc is told that size and the world's own row bytes, and
  // neither the world nor out_data is resized.
  ASSERT_EQ(session_->send(PF_Cmd_RENDER, &small.def()), 0) << session_->message();
  EXPECT_EQ(rec_->procWidth, 20);
  EXPECT_EQ(rec_->procHeight, 10);
  EXPECT_EQ(rec_->procRowBytes, small.def().rowbytes);
  EXPECT_EQ(small.def().width, 20);
  EXPECT_EQ(session_->outData().width, 32);
}

TEST_F(VideoEffects, FrameSetUpAsksForTheEnlargedSize) {
  // The origin is (W - 16) / 2 and (H - 8) / 2, truncated. Zoom 1.2 gives 19.2 truncated to 19 and
  // 9.6 to 9, with origin 1 and 0. Zoom 3.33 at 0.5 gives 53 and 13, with origin 18 and 2. Zoom 4
  // at 2 gives 64 x 64, with origin 24 and 28.
  struct Case {
    const char* zoom;
    const char* height;
    A_long w, h;
    A_short oh, ov;
  };
  // 16 x 8 input: W = trunc(16 zoom), H = trunc(zoom * adjust * 8).
  for (const Case c : {Case{"2", "1", 32, 16, 8, 4}, Case{"1.2", "1", 19, 9, 1, 0}, Case{"3.33", "0.5", 53, 13, 18, 2},
                       Case{"4", "2", 64, 64, 24, 28}}) {
    start(kEnlarge);
    set("zoom_in", c.zoom);
    set("height_adjustment", c.height);
    ASSERT_EQ(session_->send(PF_Cmd_FRAME_SETUP), 0);
    EXPECT_EQ(session_->outData().width, c.w) << c.zoom;
    EXPECT_EQ(session_->outData().height, c.h) << c.zoom;
    EXPECT_EQ(session_->outData().origin.h, c.oh) << c.zoom;
    EXPECT_EQ(session_->outData().origin.v, c.ov) << c.zoom;
  }
}

TEST_F(VideoEffects, NoHandleOutlivesTheSequence) {
  // The handle count before either plug-in runs; it must match again after global set-down.
  const int64_t before = vphost::liveHandles();
  for (const char* plugin : {kEnlarge, kDeinterlace}) {
    start(plugin);
    ASSERT_EQ(session_->sequenceSetup(), 0);
    ASSERT_EQ(render(0), 0);
    ASSERT_EQ(render(1), 0);
    ASSERT_EQ(session_->sequenceSetup(), 0);  // a second set-up frees the first record's object
    EXPECT_EQ(rec_->live, 0) << plugin;
    ASSERT_EQ(render(2), 0);
    ASSERT_EQ(session_->sequenceSetdown(), 0);
    ASSERT_EQ(session_->globalSetdown(), 0);
    // No object and no handle survive set-down and global set-down.
    EXPECT_EQ(rec_->live, 0) << plugin;
    EXPECT_EQ(vphost::liveHandles(), before) << plugin;
  }
}

}  // namespace
