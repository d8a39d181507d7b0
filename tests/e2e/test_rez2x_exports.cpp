// The 2x enlargement object as a plug-in drives it through the dynamic
// loader: a clip of real frames served through the frame callback (fetches
// counted per time), progress calls counted, the cache rules seen from
// outside, and the output compared with the single-call 2x export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/address_space.h"
#include "support/colour_reference.h"
#include "support/grey_frame.h"
#include "support/loaded_library.h"
#include "support/temp_dir.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

constexpr int kW = 352, kH = 224;
constexpr int kStep = 8;       // time units a frame
constexpr int kClipFrames = 9;  // city_030 .. city_038 at 0, 8, .., 64

// The host side: the clip as ARGB frames, answers per time, counters.
struct Host {
  std::vector<vptest::Picture> frames;
  bool sixteen = false;
  int32_t step = kStep;  // time units a frame
  std::map<int32_t, int> fetches;
  std::map<int32_t, int> answers;  // a forced answer of the frame callback at a time
  int depth = 0;                   // 0: the object's own
  int progressCalls = 0;
  int cancelAt = 0;                // answer 4242 at this progress call (0 never)
  int fetchesIn(int32_t t0, int32_t t1) const {
    int n = 0;
    for (const auto& [t, c] : fetches)
      if (t >= t0 && t <= t1) n += c;
    return n;
  }
  int total() const { return fetchesIn(INT32_MIN, INT32_MAX); }
};

int fetch(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  auto& host = *static_cast<Host*>(user);
  ++host.fetches[time];
  if (const auto it = host.answers.find(time); it != host.answers.end()) return it->second;
  if (time < 0 || time % host.step != 0 || time / host.step >= kClipFrames) return KX_CB_NO_FRAME;
  const vptest::Picture& p = host.frames[static_cast<size_t>(time / host.step)];
  if (w != p.width || h != p.height) return 1;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * rowBytes;
    for (int i = 0; i < 4 * w; ++i) {
      const uint8_t v = p.rowPtr(y)[i];
      if (host.sixteen)
        reinterpret_cast<int16_t*>(row)[i] = static_cast<int16_t>(v << 7);
      else
        row[i] = v;
    }
  }
  *bytesPerSample = host.depth != 0 ? host.depth : (host.sixteen ? 2 : 1);
  return 0;
}

int progress(void* user) {
  auto& host = *static_cast<Host*>(user);
  return ++host.progressCalls == host.cancelAt ? 4242 : 0;
}

struct Settings {
  int32_t frameDuration = kStep;
  float threshold = 4.0f, lumaThreshold = 0.0f, temporal = 0.65f, sharpKernel = 1.1f, sharpEdge = 1.1f;
  int nrLevel = 3, chromaSpatial = 1, chromaTemporal = 0, grain = 0;
};

class Rez2XExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    init_ = lib_.bind<decltype(&kxRez2XInit)>("kxRez2XInit");
    param_ = lib_.bind<decltype(&kxRez2XParam)>("kxRez2XParam");
    proc_ = lib_.bind<decltype(&kxRez2XProc)>("kxRez2XProc");
    clear_ = lib_.bind<decltype(&kxRez2XClearCache)>("kxRez2XClearCache");
    free_ = lib_.bind<decltype(&kxObjFree)>("kxObjFree");
    sr2x_ = lib_.bind<decltype(&kxSR2X_NFrames_8uRGB_Y)>("kxSR2X_NFrames_8uRGB_Y");
    trace_ = lib_.bind<decltype(&setDebugTrace)>("setDebugTrace");
    ASSERT_TRUE(init_ && param_ && proc_ && clear_ && free_ && sr2x_ && trace_);
    for (int i = 0; i < kClipFrames; ++i)
      host_.frames.push_back(vptest::loadPng(vptest::dataPath("city_03" + std::to_string(i) + ".png"), 4));
  }
  void TearDown() override {
    if (h_ != nullptr) {
      EXPECT_EQ(free_(h_), 1);
    }
  }

  void make(int mode = 1, FrameGetCallback cb = fetch) {
    host_.sixteen = mode == 2;
    h_ = init_(cb, progress, &host_, kStep, 1, kW, kH, mode);
    ASSERT_NE(h_, nullptr);
  }
  int param(const Settings& s) {
    return param_(h_, s.frameDuration, s.threshold, s.lumaThreshold, s.temporal, s.sharpKernel, s.sharpEdge,
                  s.nrLevel, s.chromaSpatial, s.chromaTemporal, s.grain);
  }
  // Proc into a buffer of 2W x 2H filled with the sentinel 7.
  int proc(int32_t t, std::vector<uint8_t>& out) {
    const int bytes = host_.sixteen ? 2 : 1;
    out.assign(size_t(4) * bytes * 4 * kW * kH, 7);
    return proc_(h_, &host_, t, out.data(), 4 * bytes * 2 * kW, 2 * kW, 2 * kH);
  }
  static bool untouched(const std::vector<uint8_t>& out) {
    for (const uint8_t v : out)
      if (v != 7) return false;
    return true;
  }

  vptest::LoadedLibrary lib_;
  decltype(&kxRez2XInit) init_ = nullptr;
  decltype(&kxRez2XParam) param_ = nullptr;
  decltype(&kxRez2XProc) proc_ = nullptr;
  decltype(&kxRez2XClearCache) clear_ = nullptr;
  decltype(&kxObjFree) free_ = nullptr;
  decltype(&kxSR2X_NFrames_8uRGB_Y) sr2x_ = nullptr;
  decltype(&setDebugTrace) trace_ = nullptr;
  Host host_;
  ObjHandle* h_ = nullptr;
};

TEST_F(Rez2XExports, EachPassFetchesEveryClipFrameOnce) {
  // Eight units a frame with tolerance 1 (FxPlug), and 1001 with 125.
  for (const auto& [step, tolerance] : {std::pair{kStep, 1}, std::pair{1001, 125}}) {
    SCOPED_TRACE(step);
    host_.step = step;
    host_.fetches.clear();
    h_ = init_(fetch, progress, &host_, step, tolerance, kW, kH, 1);
    ASSERT_NE(h_, nullptr);
    Settings s;
    s.frameDuration = step;
    ASSERT_EQ(param(s), 0);
    std::vector<uint8_t> out;
    for (int f = 0; f < kClipFrames; ++f) {
      ASSERT_EQ(proc(f * step, out), 0) << f;
      EXPECT_FALSE(untouched(out)) << "frame " << f << " written, also with neighbours missing";
    }
    for (int f = 0; f < kClipFrames; ++f) EXPECT_EQ(host_.fetches[f * step], 1) << "forward, frame " << f;
    EXPECT_EQ(clear_(h_), 0) << "the trace is off";
    for (int f = kClipFrames - 1; f >= 0; --f) ASSERT_EQ(proc(f * step + tolerance, out), 0) << f;
    for (int f = 0; f < kClipFrames; ++f) EXPECT_EQ(host_.fetches[f * step], 2) << "backward, frame " << f;
    EXPECT_EQ(free_(h_), 1);
    h_ = nullptr;
  }
}

// Any float reaches the 16-bit engine times 128: +inf weighs every
// candidate as 1e20 does, and across 128, where the engine's cap of the
// detail offset reaches the end of the sample range, the picture follows the
// threshold instead of jumping. A step of 0.2 changes samples by up to 17
// levels at 100 and 41 at 60 (sharpening included); a wrapped cap changed
// them by thousands.
TEST_F(Rez2XExports, SixteenBitThresholdsPastTheSampleRangeAgree) {
  make(2);
  struct Pair {
    float a, b;
    int within;  // levels of 32768
  };
  for (const Pair& pr : {Pair{1e20f, std::numeric_limits<float>::infinity(), 0}, Pair{127.9f, 128.1f, 32}}) {
    std::vector<uint8_t> out[2];
    for (int i = 0; i < 2; ++i) {
      Settings s;
      s.threshold = i == 0 ? pr.a : pr.b;
      ASSERT_EQ(param(s), 0);
      ASSERT_EQ(proc(32, out[i]), 0);
    }
    int most = 0;
    for (size_t k = 0; k < out[0].size() / 2; ++k) {
      int16_t a, b;
      std::memcpy(&a, &out[0][2 * k], 2);
      std::memcpy(&b, &out[1][2 * k], 2);
      most = std::max(most, std::abs(int(a) - int(b)));
    }
    EXPECT_LE(most, pr.within) << pr.a << " against " << pr.b;
  }
}

TEST_F(Rez2XExports, CacheRulesSeenThroughTheCallbacks) {
  make();
  Settings s;
  ASSERT_EQ(param(s), 0);
  std::vector<uint8_t> first, again;
  ASSERT_EQ(proc(32, first), 0);
  EXPECT_EQ(host_.total(), 7);
  EXPECT_EQ(host_.progressCalls, 16) << "352 x 224 has 4 x 4 tiles";

  auto counts = [&] { return std::make_pair(host_.total(), host_.progressCalls); };
  auto before = counts();
  ASSERT_EQ(proc(32, again), 0);
  ASSERT_EQ(param(s), 0);
  ASSERT_EQ(proc(33, again), 0) << "within the tolerance";
  EXPECT_EQ(counts(), before) << "repeated Proc and unchanged Param: nothing fetched or computed";
  EXPECT_EQ(again, first);

  s.threshold = 4.08f;  // below the threshold's tolerance
  ASSERT_EQ(param(s), 0);
  s.threshold = 4.16f;  // each step small, together past it
  ASSERT_EQ(param(s), 0);
  ASSERT_EQ(proc(32, again), 0);
  EXPECT_EQ(host_.progressCalls, before.second + 16) << "compared with the values the frame was made with";
  s.threshold = 4.0f;
  ASSERT_EQ(param(s), 0);
  ASSERT_EQ(proc(32, again), 0);
  EXPECT_EQ(again, first);

  before = counts();
  s.chromaSpatial = 2;
  ASSERT_EQ(param(s), 0);
  ASSERT_EQ(proc(32, again), 0);
  EXPECT_EQ(host_.total(), before.first + 7);
  EXPECT_NE(again, first);

  before = counts();
  s.grain = 3;
  ASSERT_EQ(param(s), 0);
  ASSERT_EQ(proc(32, again), 0);
  EXPECT_EQ(counts(), std::make_pair(before.first, before.second + 16)) << "grain: recomputed, nothing fetched";

  before = counts();
  for (const int32_t none : {0, -8}) {
    s.frameDuration = none;
    ASSERT_EQ(param(s), 0);
    ASSERT_EQ(proc(32, again), 0) << none;
  }
  EXPECT_EQ(counts(), before) << "no frame step: the step and the cache stay";

  before = counts();
  const std::map<int32_t, int> fetched = host_.fetches;
  s.frameDuration = 16;
  ASSERT_EQ(param(s), 0);
  ASSERT_EQ(proc(32, again), 0);
  EXPECT_EQ(host_.progressCalls, before.second + 16) << "another frame step: the 2x frame again";
  for (const int32_t t : {16, 32, 48}) EXPECT_EQ(host_.fetches[t], fetched.at(t)) << "source " << t << " kept";
  EXPECT_EQ(host_.fetches[0], 1);

  before = counts();
  EXPECT_EQ(clear_(h_), 0);
  ASSERT_EQ(proc(32, again), 0);
  EXPECT_GT(host_.total(), before.first) << "ClearCache: fetched again";
}

// Both callbacks receive the user pointer of the Proc call, not Init's.
TEST_F(Rez2XExports, CallbacksReceiveTheUserOfTheProcCall) {
  Host initHost = host_;  // the same clip, counted apart
  h_ = init_(fetch, progress, &initHost, kStep, 1, kW, kH, 1);
  ASSERT_NE(h_, nullptr);
  ASSERT_EQ(param(Settings{}), 0);
  std::vector<uint8_t> out;
  ASSERT_EQ(proc(32, out), 0);
  EXPECT_EQ(host_.total(), 7);
  EXPECT_EQ(host_.progressCalls, 16);
  EXPECT_EQ(initHost.total(), 0);
  EXPECT_EQ(initHost.progressCalls, 0);
}

// The chroma median works on whole frames: on a chroma checkerboard of two
// colours of one luma, the 3x3 cross median turns every inner sample into
// its neighbours' colour (a median per field, whose vertical neighbours are
// two rows away, would keep it). With the luma flat, each inner input
// position of the output then shows what the neighbouring one shows
// without the median.
TEST_F(Rez2XExports, TheChromaMedianWorksOnWholeFrames) {
  const int w = 48, h = 32;
  const uint8_t a[3] = {128, 128, 128}, b[3] = {178, 93, 178};
  ASSERT_EQ(vptest::refYCbCr8(a[0], a[1], a[2]).a, vptest::refYCbCr8(b[0], b[1], b[2]).a) << "one luma";
  vptest::Picture board;
  board.width = w, board.height = h, board.channels = 4;
  board.pixels.resize(size_t(4) * w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &board.pixels[(size_t(y) * w + x) * 4];
      const uint8_t* c = (x + y) % 2 == 0 ? a : b;
      p[0] = 255, p[1] = c[0], p[2] = c[1], p[3] = c[2];
    }
  host_.frames.assign(kClipFrames, board);
  h_ = init_(fetch, progress, &host_, kStep, 1, w, h, 1);
  ASSERT_NE(h_, nullptr);
  const int pitch = 4 * 2 * w;
  auto render = [&](int chromaSpatial) {
    Settings s;
    s.sharpEdge = 1.0f, s.chromaSpatial = chromaSpatial;
    EXPECT_EQ(param(s), 0);
    std::vector<uint8_t> out(size_t(pitch) * 2 * h, 7);
    EXPECT_EQ(proc_(h_, &host_, 32, out.data(), pitch, 2 * w, 2 * h), 0);
    return out;
  };
  const std::vector<uint8_t> plain = render(0), median = render(1);
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      for (int c = 1; c < 4; ++c)
        ASSERT_EQ(median[size_t(2 * y) * pitch + 8 * x + c], plain[size_t(2 * y) * pitch + 8 * (x + 1) + c])
            << x << "," << y << " sample " << c;
}

TEST_F(Rez2XExports, CancelLeavesTheOutputAndKeepsTheSources) {
  for (const int k : {1, 5, 16}) {
    SCOPED_TRACE(k);
    make();
    ASSERT_EQ(param(Settings{}), 0);
    host_.fetches.clear();
    host_.progressCalls = 0;
    host_.cancelAt = k;
    std::vector<uint8_t> out;
    EXPECT_EQ(proc(32, out), 4242);
    EXPECT_TRUE(untouched(out));
    EXPECT_EQ(host_.progressCalls, k) << "no call after the cancel";
    const int fetched = host_.total();
    host_.cancelAt = 0;
    EXPECT_EQ(proc(32, out), 0);
    EXPECT_FALSE(untouched(out));
    EXPECT_EQ(host_.total(), fetched) << "recomputed from the cached sources";
    EXPECT_EQ(host_.progressCalls, k + 16);
    EXPECT_EQ(free_(h_), 1);
    h_ = nullptr;
  }
}

TEST_F(Rez2XExports, CallbackAnswersBecomeStatuses) {
  struct Case {
    const char* what;
    int32_t at;   // time of the forced answer
    int answer;   // forced answer (-1: none)
    int depth;    // bytes per sample reported (-1: the object's own)
    int status;
    bool written;
  };
  const Case cases[] = {
      {"failure", 32, 1, -1, ERR_FRAME_FETCH, false},
      {"interrupted", 32, KX_CB_INTERRUPTED, -1, ERR_FRAME_CANCELLED, false},
      {"depth 3", 32, -1, 3, ERR_BAD_DEPTH, false},
      {"no frame in the middle", 32, KX_CB_NO_FRAME, -1, 0, false},
      {"no frame for a neighbour", 24, KX_CB_NO_FRAME, -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make();
    ASSERT_EQ(param(Settings{}), 0);
    host_.answers.clear();
    if (c.answer >= 0) host_.answers[c.at] = c.answer;
    host_.depth = c.depth > 0 ? c.depth : 0;
    std::vector<uint8_t> out;
    EXPECT_EQ(proc(32, out), c.status);
    EXPECT_EQ(untouched(out), !c.written);
    EXPECT_EQ(free_(h_), 1);
    h_ = nullptr;
  }
  // A callback that never sets the depth.
  make(1, [](void*, int32_t, void*, int, int, int, int*) { return 0; });
  std::vector<uint8_t> out;
  EXPECT_EQ(proc(32, out), ERR_BAD_DEPTH);
  EXPECT_EQ(free_(h_), 1);
  h_ = nullptr;
  make(1, nullptr);
  EXPECT_EQ(proc(32, out), ERR_NO_FRAME_CALLBACK);
  EXPECT_TRUE(untouched(out));
}

TEST_F(Rez2XExports, UnusableBuffersAreRefusedBeforeAnyFetch) {
  make();
  std::vector<uint8_t> out(size_t(16) * kW * kH, 7);
  const int row = 8 * kW;
  EXPECT_EQ(proc_(h_, &host_, 32, nullptr, row, 2 * kW, 2 * kH), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(proc_(h_, &host_, 32, out.data(), row, -1, 2 * kH), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(proc_(h_, &host_, 32, out.data(), row, 2 * kW, -1), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(proc_(h_, &host_, 32, out.data(), row - 1, 2 * kW, 2 * kH), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(host_.total(), 0);
  EXPECT_TRUE(untouched(out));
  EXPECT_EQ(proc_(h_, &host_, 32, nullptr, 0, 0, 0), 0) << "an empty output needs no buffer";
}

TEST_F(Rez2XExports, EntryPointsWriteTheirTraceRecordsAndTheOutputDump) {
  vptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ASSERT_EQ(trace_(3, dir.path().c_str()), 1);
  EXPECT_EQ(init_(fetch, progress, &host_, kStep, 1, kW, kH, 0), nullptr);
  make();
  Settings s;
  s.threshold = 0.3f;
  EXPECT_EQ(param(s), 0);
  std::vector<uint8_t> out;
  EXPECT_EQ(proc(32, out), 0);
  EXPECT_EQ(clear_(h_), 1) << "the record was written";
  EXPECT_EQ(proc_(nullptr, nullptr, 0, nullptr, 0, 0, 0), ERR_BAD_HANDLE);
  trace_(0, nullptr);
  const std::string log = vptest::readFile(dir.file("kxtrace_log.txt"));
  const std::string expected[] = {
      "F: kxRez2XInit\n -- ", " 8 1, 352, 224 0 rc=0 \n",  // the refused Init shows handle 0
      "F: kxRez2XInit\n -- ", " 8 1, 352, 224 1 rc=",
      "F: kxRez2XParam\n -- ", " 8 0.300000 0.000000 0.650000 1.100000 1.100000   3 1 0 0 rc=0 \n",
      "CB: Progress  rc= 0 \n",
      "F: kxRez2XProc - write ppm\n -- ", " 32 ", "  2816 704 448 - rc=0 \n",
      "F: kxRez2XClearCache  = 1 \n",
      "F: kxRez2XProc - write ppm\n -- 0 0 0 0  0 0 0 - rc=2057 \n"};
  size_t at = 0;
  for (const std::string& e : expected) {
    const size_t found = log.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << " in\n" << log.substr(0, 2000);
    at = found + e.size();
  }
  int dumps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    dumps += entry.path().extension() == ".ppm" ? 1 : 0;
  EXPECT_EQ(dumps, 2) << "the output, and the header of the refused call";
}

// A 1024 x 1024 object made once, then short of memory while it recomputes
// its 2x frame: Proc answers VP_STATUS_OUT_OF_MEMORY with the output
// untouched, and the frame is not taken as cached afterwards.
TEST_F(Rez2XExports, RunningOutOfMemoryIsAStatusAndLeavesTheOutputAlone) {
#ifdef VP_ASAN
  GTEST_SKIP() << "the address sanitizer's allocator does not return failed allocations";
#else
  const int code = vptest::runInChild([this] {
    constexpr int kSide = 1024;
    ObjHandle* h = init_(vptest::fetchGreyFrame, progress, &host_, kStep, 1, kSide, kSide, 1);
    if (h == nullptr) return 2;
    std::vector<uint8_t> out(size_t(4) * 64 * 64, 7);
    if (param_(h, kStep, 4, 0, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0) != 0) return 3;
    if (proc_(h, &host_, 32, out.data(), 4 * 64, 64, 64) != 0) return 4;
    std::fill(out.begin(), out.end(), uint8_t(7));
    if (param_(h, kStep, 4, 0, 0.65f, 1.1f, 1.1f, 3, 1, 0, 5) != 0) return 5;  // grain: the 2x frame again
    if (!vptest::limitAddressSpace(4 * 1024)) return 6;
    const int calls = host_.progressCalls;
    if (proc_(h, &host_, 32, out.data(), 4 * 64, 64, 64) != VP_STATUS_OUT_OF_MEMORY) return 7;
    for (const uint8_t v : out)
      if (v != 7) return 8;
    if (proc_(h, &host_, 32, out.data(), 4 * 64, 64, 64) != VP_STATUS_OUT_OF_MEMORY) return 9;
    if (host_.progressCalls == calls) return 10;  // it tried the frame again: nothing was cached
    return 0;
  });
  EXPECT_EQ(code, 0) << "negative: the child died of that signal";
#endif
}

// PSNR over the colour samples of two ARGB buffers of 2W x 2H, without the
// last row and column (the single-call export never writes them).
double colourPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w2, int h2) {
  double se = 0;
  int64_t n = 0;
  for (int y = 0; y < h2 - 1; ++y)
    for (int x = 0; x < w2 - 1; ++x)
      for (int c = 1; c < 4; ++c) {
        const size_t i = (size_t(y) * w2 + x) * 4 + c;
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
        ++n;
      }
  return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / se);
}

TEST_F(Rez2XExports, AgreesWithTheSingleCallExportOnTheSameGrid) {
  make();
  Settings s;
  s.sharpEdge = 1.0f, s.sharpKernel = 1.0f, s.chromaSpatial = 0, s.chromaTemporal = 0, s.grain = 0;
  ASSERT_EQ(param(s), 0);
  std::vector<uint8_t> object;
  ASSERT_EQ(proc(32, object), 0);

  std::vector<uint8_t> single(size_t(16) * kW * kH, 7);
  const void* frames[7];
  int rowBytes[7];
  for (int i = 0; i < 7; ++i) {
    frames[i] = host_.frames[size_t(i + 1)].pixels.data();
    rowBytes[i] = 4 * kW;
  }
  const float thresholds[4] = {0.0f, 4.0f, 4.0f, 4.0f};
  const float weights[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
  const int counts[2] = {3, 3};
  const int nx = 4, ny = 4, tileW = kW / nx + 2, tileH = kH / ny + 2;  // 90 x 58, both even
  for (int t = 0; t < nx * ny; ++t) {
    float balance[4] = {0.65f, 0.65f, 0.65f, 0.65f};
    ASSERT_EQ(sr2x_(frames, rowBytes, kW, kH, 7, (t % nx) * tileW, (t / nx) * tileH, tileW, tileH, single.data(),
                    8 * kW, thresholds, 1.0f, weights, counts, balance, 0),
              1);
  }
  const double p = colourPsnr(object, single, 2 * kW, 2 * kH);
  RecordProperty("psnr_object_vs_single_call_export", std::to_string(p));
  std::cout << "object vs single-call export (RGB, PSNR): " << p << " dB\n";
  EXPECT_GT(p, 40.0) << "the two differ only in the luma's rounding";
}

TEST_F(Rez2XExports, SixteenBitObjectsFollowTheEightBitOnes) {
  make(2);
  ASSERT_EQ(param(Settings{}), 0);
  std::vector<uint8_t> deep;
  ASSERT_EQ(proc(32, deep), 0);
  EXPECT_EQ(host_.total(), 7);
  EXPECT_EQ(host_.progressCalls, 16);
  EXPECT_EQ(free_(h_), 1);
  h_ = nullptr;
  make(1);
  ASSERT_EQ(param(Settings{}), 0);
  std::vector<uint8_t> shallow;
  ASSERT_EQ(proc(32, shallow), 0);
  std::vector<uint8_t> reduced(shallow.size());
  for (size_t i = 0; i < reduced.size(); ++i) {
    int16_t v;
    std::memcpy(&v, deep.data() + 2 * i, 2);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    reduced[i] = static_cast<uint8_t>(std::min(255, (v + 64) >> 7));
  }
  const double p = colourPsnr(reduced, shallow, 2 * kW, 2 * kH);
  std::cout << "16-bit object reduced vs 8-bit object (RGB, PSNR): " << p << " dB\n";
  EXPECT_GT(p, 35.0);
}

}  // namespace
