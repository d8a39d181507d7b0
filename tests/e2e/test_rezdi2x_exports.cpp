// The deinterlace-then-2x object through the loaded library, driven at field
// rate (8 units a frame, fields at 8n and 8n + 4, tolerance 1) on the woven
// city clip: what it fetches and asks per field, what it caches, cancels,
// callback errors, and its grain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/grey_frame.h"
#include "support/interlaced_clip.h"
#include "support/loaded_library.h"
#include "support/temp_dir.h"
#include "vidproc.h"

namespace {

using vptest::ClipHost;
constexpr int kStep = vptest::kFieldStep;
constexpr int kField = kStep / 2;
constexpr int kClipFrames = vptest::kInterlacedFrames;
constexpr int kDiTiles = 4;   // 352 x 224: 2 x 2 deinterlacing tiles
constexpr int kTiles2X = 16;  // and 4 x 4 tiles of the 2x frame

const vptest::InterlacedClip& clip() { return vptest::interlacedClip(); }

struct Settings {
  int32_t frameDuration = kStep;
  int lowerFieldFirst = 0, motionCandidates = 2;
  float diThreshold = 5.0f, fusion = 0.025f, balance = 0.65f;
  float threshold = 4.0f, lumaThreshold = 0.0f, temporal = 0.65f, sharpKernel = 1.1f, sharpEdge = 1.1f;
  int nrLevel = 3, chromaSpatial = 1, chromaTemporal = 0, grain = 0;
};

class RezDI2XExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    init_ = lib_.bind<decltype(&kxRezDI2XInit)>("kxRezDI2XInit");
    param_ = lib_.bind<decltype(&kxRezDI2XParam)>("kxRezDI2XParam");
    proc_ = lib_.bind<decltype(&kxRezDI2XProc)>("kxRezDI2XProc");
    clear_ = lib_.bind<decltype(&kxRezDI2XClearCache)>("kxRezDI2XClearCache");
    free_ = lib_.bind<decltype(&kxObjFree)>("kxObjFree");
    getId_ = lib_.bind<decltype(&kxObjGetId)>("kxObjGetId");
    trace_ = lib_.bind<decltype(&setDebugTrace)>("setDebugTrace");
    ASSERT_TRUE(init_ && param_ && proc_ && clear_ && free_ && getId_ && trace_);
  }
  void TearDown() override {
    if (obj_ != nullptr) {
      EXPECT_EQ(free_(obj_), 1);
    }
  }
  void make(int mode = 1, int32_t frameDuration = kStep) {
    host_.depth = mode;
    obj_ = init_(vptest::fetchClipFrame, vptest::askClipProgress, &host_, frameDuration, 1, clip().W, clip().H, mode);
    ASSERT_NE(obj_, nullptr);
    ASSERT_EQ(param(settings_), 0);
  }
  int param(const Settings& s) {
    return param_(obj_, s.frameDuration, s.lowerFieldFirst, s.motionCandidates, s.diThreshold, s.fusion, s.balance,
                  s.threshold, s.lumaThreshold, s.temporal, s.sharpKernel, s.sharpEdge, s.nrLevel, s.chromaSpatial,
                  s.chromaTemporal, s.grain);
  }
  int pitch() const { return 4 * 2 * clip().W * host_.depth; }
  // Proc into an output of twice the clip's size, filled with the sentinel
  // 0x5a first.
  int proc(int32_t time) {
    out_.assign(size_t(pitch()) * 2 * clip().H, 0x5a);
    return proc_(obj_, &host_, time, out_.data(), pitch(), 2 * clip().W, 2 * clip().H);
  }
  bool untouched() const { return out_ == std::vector<uint8_t>(out_.size(), 0x5a); }
  // The counts of the calls since the last reset (fetches of every time).
  std::pair<int, int> counts() const { return {host_.totalFetches(), host_.progressCalls}; }
  int clipFetches() const { return host_.totalFetches() - host_.otherFetches; }

  vptest::LoadedLibrary lib_;
  decltype(&kxRezDI2XInit) init_ = nullptr;
  decltype(&kxRezDI2XParam) param_ = nullptr;
  decltype(&kxRezDI2XProc) proc_ = nullptr;
  decltype(&kxRezDI2XClearCache) clear_ = nullptr;
  decltype(&kxObjFree) free_ = nullptr;
  decltype(&kxObjGetId) getId_ = nullptr;
  decltype(&setDebugTrace) trace_ = nullptr;
  ClipHost host_;
  Settings settings_;
  ObjHandle* obj_ = nullptr;
  std::vector<uint8_t> out_;
};

TEST_F(RezDI2XExports, InitRefusesOtherModesAndNamesItsFamily) {
  for (const int mode : {0, 3, -1})
    EXPECT_EQ(init_(vptest::fetchClipFrame, nullptr, nullptr, kStep, 1, 16, 16, mode), nullptr) << mode;
  EXPECT_EQ(init_(vptest::fetchClipFrame, nullptr, nullptr, kStep, 1, -16, 16, 1), nullptr);
  ObjHandle* h8 = init_(vptest::fetchClipFrame, nullptr, nullptr, kStep, 1, 16, 16, 1);
  ObjHandle* h16 = init_(vptest::fetchClipFrame, nullptr, nullptr, kStep, 1, 16, 16, 2);
  EXPECT_EQ(getId_(h8), KX_ID_REZDI2X_8U);
  EXPECT_EQ(getId_(h16), KX_ID_REZDI2X_16U);
  EXPECT_EQ(free_(h8), 1);
  EXPECT_EQ(free_(h16), 1);
  // Freed: every function refuses, nothing is written.
  std::vector<uint8_t> out(128 * 32, 0x11);
  EXPECT_EQ(param_(h8, kStep, 0, 2, 5, 0.025f, 0.65f, 4, 0, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0), ERR_BAD_HANDLE);
  EXPECT_EQ(proc_(h8, nullptr, 16, out.data(), 128, 32, 32), ERR_BAD_HANDLE);
  EXPECT_EQ(clear_(h8), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(128 * 32, 0x11));
}

// Field by field through the clip: each clip frame is fetched once; once the
// window is full, every field computes one new deinterlaced frame (4 tiles)
// and the 2x frame (16 tiles).
TEST_F(RezDI2XExports, FieldRatePlaybackFetchesEachFrameOnce) {
  make();
  ASSERT_EQ(proc(0), 0);
  EXPECT_FALSE(untouched());
  // At 0 the fields -4 .. 12 have a middle frame: five deinterlaced frames.
  EXPECT_EQ(host_.progressCalls, 5 * kDiTiles + kTiles2X);
  for (int32_t t = kField; t <= 2 * kStep + kField; t += kField) {
    host_.progressCalls = 0;
    ASSERT_EQ(proc(t), 0) << t;
    EXPECT_FALSE(untouched()) << t;
    EXPECT_EQ(host_.progressCalls, kDiTiles + kTiles2X) << t;
  }
  for (int32_t t = 3 * kStep; t < kClipFrames * kStep; t += kField) ASSERT_EQ(proc(t), 0) << t;
  for (int k = 0; k < kClipFrames; ++k) EXPECT_EQ(host_.fetches[k], 1) << "clip frame " << k;
  // A repeat within the tolerance calls nothing and writes the same.
  const std::vector<uint8_t> last = out_;
  host_.resetCounts();
  ASSERT_EQ(param(settings_), 0);
  ASSERT_EQ(proc(kClipFrames * kStep - kField + 1), 0);
  EXPECT_EQ(counts(), std::make_pair(0, 0));
  EXPECT_EQ(out_, last);
}

double lumaOf(const uint8_t* p) { return 0.299 * p[1] + 0.587 * p[2] + 0.114 * p[3]; }

// Each output field shows its own picture: the samples of the 2x output at
// the input positions (even rows and columns), against the progressive
// picture of that field and of the fields before and after it, inside a
// margin of 8: the two fields of one frame (upper first: the even rows of
// frame 2 at 16, its odd rows at 20). The right picture must be the closest
// by a clear margin (a field of the wrong parity or frame fails).
TEST_F(RezDI2XExports, EachFieldShowsItsOwnPicture) {
  make();
  const int W = clip().W, H = clip().H, P = pitch();
  for (const int32_t time : {16, 20}) {
    ASSERT_EQ(proc(time), 0) << time;
    const int field = time / kField;
    double psnr[3];
    for (int d = -1; d <= 1; ++d) {
      const vptest::Picture truth = vptest::cityPicture(field + d);
      double se = 0;
      int n = 0;
      for (int y = 8; y < H - 8; ++y)
        for (int x = 8; x < W - 8; ++x, ++n) {
          const double e = lumaOf(&out_[size_t(2 * y) * P + 8 * x]) - lumaOf(truth.rowPtr(y) + 4 * x);
          se += e * e;
        }
      psnr[d + 1] = 10 * std::log10(255.0 * 255.0 * n / std::max(se, 1e-9));
    }
    std::printf("  field %d: %.2f dB to its picture, %.2f / %.2f dB to the fields before / after\n", field, psnr[1],
                psnr[0], psnr[2]);
    EXPECT_GT(psnr[1], psnr[0] + 1.0) << time;
    EXPECT_GT(psnr[1], psnr[2] + 1.0) << time;
  }
}

// What a Param change recomputes: a DI value the deinterlaced frames and
// the 2x frame, a 2x value the 2x frame, the spatial chroma everything; a
// new frame step the deinterlaced frames and the 2x frame, never the sources.
TEST_F(RezDI2XExports, ParamChangesRecomputeWhatTheyConcern) {
  make();
  ASSERT_EQ(proc(16), 0);
  const int diFrames = 7;  // at 16 all seven fields 4 .. 28 have their middle frame
  struct Row {
    const char* what;
    void (*change)(Settings&);
    int clipFetches, progressCalls;
  };
  const int all = diFrames * kDiTiles + kTiles2X;
  const std::vector<Row> rows = {
      {"nothing", [](Settings&) {}, 0, 0},
      {"motion candidates", [](Settings& s) { s.motionCandidates = 3; }, 0, all},
      {"DI threshold within its bound", [](Settings& s) { s.diThreshold += 0.04f; }, 0, 0},
      {"DI threshold, two small steps", [](Settings& s) { s.diThreshold += 0.04f; }, 0, all},
      {"balance", [](Settings& s) { s.balance = 0.5f; }, 0, all},
      {"fusion beyond its bound, within the balance's", [](Settings& s) { s.fusion += 0.02f; }, 0, all},
      {"field order", [](Settings& s) { s.lowerFieldFirst = 1; }, 0, all},
      {"2x threshold", [](Settings& s) { s.threshold = 4.5f; }, 0, kTiles2X},
      {"grain", [](Settings& s) { s.grain = 2; }, 0, kTiles2X},
      {"no frame step", [](Settings& s) { s.frameDuration = 0; }, 0, 0},
      // Twice the step: the sources at 0, 16 and 32 serve again; every
      // deinterlaced field around 16 has its middle frame.
      {"frame step", [](Settings& s) { s.frameDuration = 2 * kStep; }, 0, all},
      {"frame step back", [](Settings& s) { s.frameDuration = kStep; }, 0, all},
      {"spatial chroma", [](Settings& s) { s.chromaSpatial = 2; }, kClipFrames, all},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.change(settings_);
    ASSERT_EQ(param(settings_), 0);
    host_.resetCounts();
    ASSERT_EQ(proc(16), 0);
    EXPECT_EQ(clipFetches(), r.clipFetches);
    EXPECT_EQ(host_.progressCalls, r.progressCalls);
  }
  // ClearCache: everything again.
  host_.resetCounts();
  EXPECT_EQ(clear_(obj_), 0) << "the trace is off";
  ASSERT_EQ(proc(16), 0);
  for (int k = 0; k < kClipFrames; ++k) EXPECT_EQ(host_.fetches[k], 1) << k;
  EXPECT_EQ(host_.progressCalls, diFrames * kDiTiles + kTiles2X);
}

// A cancel during a deinterlaced frame and during the 2x frame: the answer is
// the status, the output is untouched, and the next Proc recomputes only the
// frames that did not complete, without fetching.
TEST_F(RezDI2XExports, CancelKeepsWhatCompleted) {
  make();
  ASSERT_EQ(proc(16), 0);
  struct Row {
    const char* where;
    int cancelAt;       // progress call of the next field (20) that answers
    int recomputeCalls;  // progress calls of the Proc after it
  };
  // At 20 the new deinterlaced frame (28) asks first, then the 2x frame.
  const std::vector<Row> rows = {{"deinterlaced frame", 2, kDiTiles + kTiles2X},
                                 {"2x frame", kDiTiles + 3, kTiles2X}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    ASSERT_EQ(clear_(obj_), 0);
    ASSERT_EQ(proc(16), 0);
    host_.resetCounts();
    host_.cancelAt = r.cancelAt;
    host_.cancelAnswer = 4321;
    EXPECT_EQ(proc(20), 4321);
    EXPECT_TRUE(untouched());
    EXPECT_EQ(host_.progressCalls, r.cancelAt);
    host_.cancelAt = 0;
    host_.resetCounts();
    ASSERT_EQ(proc(20), 0);
    EXPECT_FALSE(untouched());
    EXPECT_EQ(clipFetches(), 0);
    EXPECT_EQ(host_.progressCalls, r.recomputeCalls);
  }
}

// Both callbacks receive the user pointer of the Proc call, not Init's.
TEST_F(RezDI2XExports, CallbacksReceiveTheUserOfTheProcCall) {
  ClipHost initHost;
  obj_ = init_(vptest::fetchClipFrame, vptest::askClipProgress, &initHost, kStep, 1, clip().W, clip().H, 1);
  ASSERT_NE(obj_, nullptr);
  ASSERT_EQ(param(settings_), 0);
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(clipFetches(), kClipFrames);
  EXPECT_EQ(host_.progressCalls, 7 * kDiTiles + kTiles2X);
  EXPECT_EQ(initHost.totalFetches(), 0);
  EXPECT_EQ(initHost.progressCalls, 0);
}

TEST_F(RezDI2XExports, CallbackErrorsAndBadBuffers) {
  make();
  struct Row {
    int answer, depth, status;
  };
  for (const Row& r : std::vector<Row>{{KX_CB_INTERRUPTED, 1, ERR_FRAME_CANCELLED},
                                       {7, 1, ERR_FRAME_FETCH},
                                       {0, 3, ERR_BAD_DEPTH}}) {
    host_.fetchAnswer = r.answer;
    host_.depth = r.depth;
    EXPECT_EQ(proc(16), r.status) << r.answer << " " << r.depth;
    EXPECT_TRUE(untouched());
  }
  host_.fetchAnswer = 0;
  host_.depth = 1;
  // An output that cannot take the result: refused before any fetch.
  host_.resetCounts();
  std::vector<uint8_t> small(16, 0x5a);
  EXPECT_EQ(proc_(obj_, &host_, 16, small.data(), 4 * 2 * clip().W - 1, 2 * clip().W, 2 * clip().H),
            VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(proc_(obj_, &host_, 16, nullptr, pitch(), 2 * clip().W, 2 * clip().H), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(proc_(obj_, &host_, 16, small.data(), pitch(), -1, 2), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(counts(), std::make_pair(0, 0));
  EXPECT_EQ(small, std::vector<uint8_t>(16, 0x5a));
  ASSERT_EQ(proc(16), 0);
  // No frame at the middle time: 0, output untouched.
  EXPECT_EQ(proc(kClipFrames * kStep + 4 * kStep), 0);
  EXPECT_TRUE(untouched());
}

TEST_F(RezDI2XExports, NoFrameCallback) {
  obj_ = init_(nullptr, vptest::askClipProgress, &host_, kStep, 1, clip().W, clip().H, 1);
  ASSERT_NE(obj_, nullptr);
  EXPECT_EQ(proc(16), ERR_NO_FRAME_CALLBACK);
  EXPECT_TRUE(untouched());
}

// A frame duration of 1 leaves the 2x step at 0: refused before any
// callback; a step given by Param then works.
TEST_F(RezDI2XExports, FrameDurationOneIsRefusedWithoutCallingBack) {
  settings_.frameDuration = 1;
  make(1, 1);
  host_.resetCounts();
  EXPECT_EQ(proc(16), ERR_BAD_2X_DEPENDS);
  EXPECT_TRUE(untouched());
  EXPECT_EQ(counts(), std::make_pair(0, 0));
  settings_.frameDuration = kStep;
  ASSERT_EQ(param(settings_), 0);
  EXPECT_EQ(proc(16), 0);
  EXPECT_FALSE(untouched());
}

// The 16-bit object: the same counts, samples not negative, alpha untouched,
// and grain of 3 (8-bit units) adds noise of about 3 x 128.
TEST_F(RezDI2XExports, SixteenBitObjectAndItsGrain) {
  make(2);
  ASSERT_EQ(proc(16), 0);
  for (int k = 0; k < kClipFrames; ++k) EXPECT_EQ(host_.fetches[k], 1) << k;
  const std::vector<uint8_t> clean = out_;
  const auto* s = reinterpret_cast<const short*>(clean.data());
  bool inRange = true, alphaKept = true;
  for (size_t i = 0; i < clean.size() / 2; ++i) {
    if (i % 4 == 0)
      alphaKept = alphaKept && s[i] == 0x5a5a;
    else
      inRange = inRange && s[i] >= 0;  // a short holds no more than 32767
  }
  EXPECT_TRUE(inRange);
  EXPECT_TRUE(alphaKept);

  settings_.grain = 3;
  ASSERT_EQ(param(settings_), 0);
  host_.resetCounts();
  ASSERT_EQ(proc(16), 0);
  EXPECT_EQ(counts(), std::make_pair(0, kTiles2X));
  const auto* g = reinterpret_cast<const short*>(out_.data());
  double sum = 0, sum2 = 0;
  int n = 0;
  for (size_t i = 0; i < clean.size() / 2; ++i) {
    if (i % 4 == 0 || s[i] < 2000 || s[i] > 30000) continue;  // away from the clipping ends
    const double d = g[i] - s[i];
    sum += d, sum2 += d * d, ++n;
  }
  const double sd = std::sqrt(sum2 / n - (sum / n) * (sum / n));
  EXPECT_GT(sd, 3 * 128 * 0.85);
  EXPECT_LT(sd, 3 * 128 * 1.15);
}

// Handles of the other two families, and this family's on theirs: refused,
// nothing read or written.
TEST_F(RezDI2XExports, OtherFamiliesHandlesAreRefused) {
  const auto rez2xInit = lib_.bind<decltype(&kxRez2XInit)>("kxRez2XInit");
  const auto rez2xProc = lib_.bind<decltype(&kxRez2XProc)>("kxRez2XProc");
  const auto diInit = lib_.bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  const auto diProc = lib_.bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
  ASSERT_TRUE(rez2xInit && rez2xProc && diInit && diProc);
  make();
  ObjHandle* others[] = {rez2xInit(vptest::fetchClipFrame, nullptr, &host_, kStep, 1, 16, 16, 1),
                         diInit(vptest::fetchClipFrame, nullptr, &host_, kStep, 1, 16, 16, 2)};
  std::vector<uint8_t> out(size_t(4) * 32 * 32, 0x11);
  for (ObjHandle* h : others) {
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(param_(h, kStep, 0, 2, 5, 0.025f, 0.65f, 4, 0, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0), ERR_BAD_HANDLE);
    EXPECT_EQ(proc_(h, &host_, 16, out.data(), 4 * 32, 32, 32), ERR_BAD_HANDLE);
    EXPECT_EQ(clear_(h), 0);
    EXPECT_EQ(free_(h), 1);
  }
  EXPECT_EQ(rez2xProc(obj_, &host_, 16, out.data(), 4 * 32, 32, 32), ERR_BAD_HANDLE);
  EXPECT_EQ(diProc(obj_, &host_, 16, out.data(), 4 * 32, 32, 32), ERR_BAD_HANDLE);
  EXPECT_EQ(param_(nullptr, kStep, 0, 2, 5, 0.025f, 0.65f, 4, 0, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0), ERR_BAD_HANDLE);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0x11));
  EXPECT_EQ(host_.totalFetches(), 0);
}

TEST_F(RezDI2XExports, EntryPointsWriteTheirTraceRecords) {
  vptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(trace_(1, dir.path().c_str()), 1);
  EXPECT_EQ(init_(vptest::fetchClipFrame, nullptr, &host_, kStep, 1, clip().W, clip().H, 0), nullptr);
  settings_.threshold = 0.3f;
  make();
  EXPECT_EQ(proc(16), 0);
  EXPECT_EQ(clear_(obj_), 1) << "the record was written";
  EXPECT_EQ(proc_(nullptr, nullptr, 0, nullptr, 0, 0, 0), ERR_BAD_HANDLE);
  trace_(0, nullptr);
  const std::string log = vptest::readFile(dir.file("kxtrace_log.txt"));
  const std::string expected[] = {
      "F: kxRezDI2XInit\n -- ", " 8 1, 352, 224 0 rc=0 \n",  // the refused Init shows handle 0
      "F: kxRezDI2XInit\n -- ", " 8 1, 352, 224 1 rc=",
      "F: kxRezDI2XParam\n -- ",
      " 8 0 2  5.000000 0.025000 0.650000  0.300000 0.000000 0.650000 1.100000 1.100000   3 1 0 0 rc=0 \n",
      "CB: Progress  rc= 0 \n",
      "F: kxRezDI2XProc\n -- ", " 16 ", "  2816 704 448 - rc=0 \n",
      "F: kxRezDI2XClearCache 1 \n",
      "F: kxRezDI2XProc\n -- 0 0 0 0  0 0 0 - rc=2057 \n"};
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = log.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << " in\n" << log.substr(0, 3000);
    at = found + e.size();
  }
}

// Short of memory while it recomputes its fields: Proc answers
// VP_STATUS_OUT_OF_MEMORY with the output untouched, and nothing half-made
// is taken as cached afterwards.
TEST_F(RezDI2XExports, RunningOutOfMemoryIsAStatusAndLeavesTheOutputAlone) {
#ifdef VP_ASAN
  GTEST_SKIP() << "the address sanitizer's allocator does not return failed allocations";
#else
  const int code = vptest::runInChild([this] {
    constexpr int kSide = 1024;
    ObjHandle* h = init_(vptest::fetchGreyFrame, vptest::askClipProgress, &host_, kStep, 1, kSide, kSide, 1);
    if (h == nullptr) return 2;
    std::vector<uint8_t> out(size_t(4) * 64 * 64, 7);
    if (param_(h, kStep, 0, 2, 5, 0.025f, 0.65f, 4, 0, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0) != 0) return 3;
    if (proc_(h, &host_, 32, out.data(), 4 * 64, 64, 64) != 0) return 4;
    std::fill(out.begin(), out.end(), uint8_t(7));
    // Motion candidates: the deinterlaced frames and the 2x frame again.
    if (param_(h, kStep, 0, 3, 5, 0.025f, 0.65f, 4, 0, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0) != 0) return 5;
    if (!vptest::limitAddressSpace(4 * 1024)) return 6;
    const int calls = host_.progressCalls;
    if (proc_(h, &host_, 32, out.data(), 4 * 64, 64, 64) != VP_STATUS_OUT_OF_MEMORY) return 7;
    for (const uint8_t v : out)
      if (v != 7) return 8;
    const int after = host_.progressCalls;
    if (proc_(h, &host_, 32, out.data(), 4 * 64, 64, 64) != VP_STATUS_OUT_OF_MEMORY) return 9;
    if (after == calls || host_.progressCalls == after) return 10;  // it tried again: nothing was cached
    return 0;
  });
  EXPECT_EQ(code, 0) << "negative: the child died of that signal";
#endif
}

}  // namespace
