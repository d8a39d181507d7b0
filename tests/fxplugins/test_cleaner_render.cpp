// The two cleaners' algorithm driven through its accessors: the window of
// frames it asks for, the tiles it cuts and the values it hands the core
// cleaner, that every interior is written back once from the current frame's
// tile, what a cancel leaves and shows, and the frames too small for a tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleaner/BaseCleanerRGBRender.h"
#include "cleaner/BaseCleanerYUVRender.h"

namespace {

// ---- the window ----------------------------------------------------------------

TEST(CleanerWindow, FollowsTheClipsEnds) {
  // Each case gives the frames menu entry, the render time and the clip duration, and the window
  // expected back. Entries 0, 1, 2 and 3 give 1, 2, 3 and 5 frames, so "middle, 5 frames" (entry
  // 3, t 4, duration 9) covers frames 2..6 with the current one at index 2. Near an end the window
  // is cut rather than shifted: at t 8 it keeps frames 6..8, so count 3 and current 2.
  const struct {
    const char* what;
    int useFrames;
    double t;
    std::optional<double> duration;
    int count, current;
    const char* message;
  } cases[] = {
      {"first frame, 3 frames: the current one first", 2, 0, 9, 2, 0, nullptr},
      {"second frame, 5 frames: frames 0..3, current second", 3, 1, 9, 4, 1, nullptr},
      {"first frame, 5 frames", 3, 0, 9, 3, 0, nullptr},
      {"middle, 5 frames", 3, 4, 9, 5, 2, nullptr},
      {"last frame, 5 frames: the current one last", 3, 8, 9, 3, 2, nullptr},
      {"last frame, 3 frames", 2, 8, 9, 2, 1, nullptr},
      {"last frame, 2 frames", 1, 8, 9, 2, 1, nullptr},
      {"one frame", 0, 4, 9, 1, 0, nullptr},
      {"one-frame clip, 1 frame", 0, 0, 1, 1, 0, nullptr},
      {"one-frame clip, 2 frames", 1, 0, 1, 1, 0, nullptr},
      {"one-frame clip, 3 frames", 2, 0, 1, 1, 0, nullptr},
      {"one-frame clip, 5 frames", 3, 0, 1, 1, 0, nullptr},
      {"a duration between whole frames", 3, 8, 9.5, 3, 2, nullptr},
      {"an entry the menu lacks", 4, 4, 9, 1, 0, "Program error, 'ekFrame'"},
      {"a negative entry", -1, 4, 9, 1, 0, "Program error, 'ekFrame'"},
      {"no timing interface: the start only", 3, 0, std::nullopt, 3, 0, "Could not load 'FxTimingAPI'"},
      {"no timing interface, late frame", 3, 100, std::nullopt, 5, 2, "Could not load 'FxTimingAPI'"},
      {"a render past a short clip", 3, 3, 1, 1, 0, "Program error, 'curFrame > duration'"},
  };
  // An empty optional duration stands for a host without the timing interface. Those cases show
  // the window cut at frame 0 but never at the far end: t 100 still gets all 5 frames.
  for (const auto& c : cases) {
    const CleanerWindow w = cleanerWindow(c.useFrames, c.t, c.duration);
    EXPECT_EQ(w.window.count, c.count) << c.what;
    EXPECT_EQ(w.window.current, c.current) << c.what;
    // Messages are compared as text, with a null pointer on either side read as "none", so a case
    // expecting no message fails if any text comes back.
    EXPECT_EQ(w.message == nullptr ? std::string("none") : std::string(w.message),
              c.message == nullptr ? std::string("none") : std::string(c.message))
        << c.what;
  }
}

// ---- a host of frames and a recording cleaner ------------------------------------

// One call of the core cleaner.
struct CleanCall {
  // True when the 16-bit entry point was called and false for the 8-bit one, so each test can
  // check that the depth picked the matching core.
  bool deep;
  // The block size, overlaps and interior size of the tile passed to the core, as received.
  int count, current, blockW, blockH, overlapX, overlapY, curW, curH;
  // Copied from the core's pointer arguments at call time, one value per channel.
  float thresholds[3], radii[3];
  int iteration, mode;
};

// Filled by clean8 and clean16 and cleared by each CleanerHost constructor. It therefore holds the
// calls of the most recent host only, and still holds them after that host is destroyed (see
// renderWith).
std::vector<CleanCall> g_calls;

// Writes into the region of the current tile, for each sample, the sum of
// that sample over all tiles (modulo the sample range): the result then
// shows which frames went into which tile at which place.
template <class S>
void sumTiles(void** tiles, int count, int current, int w, int roiX, int roiY, int roiW, int roiH, uint32_t range) {
  // The result goes into the current frame's tile. The sum below includes that tile itself, so
  // every frame of the window counts once.
  auto* dst = static_cast<S*>(tiles[current]);
  for (int y = roiY; y < roiY + roiH; ++y)
    for (int x = roiX; x < roiX + roiW; ++x)
      for (int c = 0; c < 3; ++c) {
        // Tiles are packed three samples per pixel in rows of w pixels with no padding, so a tile
        // sample sits at (y * w + x) * 3 + c.
        const size_t at = (static_cast<size_t>(y) * w + x) * 3 + c;
        uint32_t sum = 0;
        for (int i = 0; i < count; ++i) sum += static_cast<const S*>(tiles[i])[at];
        // Reduced modulo 256 for 8-bit and 32768 for 16-bit, which matches the reduction in
        // expectedAt, so the two agree whatever the window size.
        dst[at] = static_cast<S>(sum % range);
      }
}

// Stores the arguments of one core call in g_calls. The thresholds and radii are copied element by
// element out of the three-entry arrays.
void record(bool deep, int count, int current, int w, int h, int ox, int oy, int cw, int ch, const float* t,
            const float* r, int it, int mode) {
  // The eight int fields stay in the order in which the core passes them.
  CleanCall c{deep, count, current, w, h, ox, oy, cw, ch, {t[0], t[1], t[2]}, {r[0], r[1], r[2]}, it, mode};
  g_calls.push_back(c);
}

// Given to the algorithm under the 8-bit export name. It records the call, writes the tile sums
// and returns 1 on every call.
int clean8(void** tiles, int count, int current, int w, int h, int ox, int oy, int cw, int ch, float* t, float* r,
           int it, int mode) {
  record(false, count, current, w, h, ox, oy, cw, ch, t, r, it, mode);
  sumTiles<uint8_t>(tiles, count, current, w, ox, oy, cw, ch, 256);
  return 1;
}

// The 16-bit counterpart, with one extra leading int that is ignored. It sums 16-bit samples.
int clean16(int, void** tiles, int count, int current, int w, int h, int ox, int oy, int cw, int ch, float* t,
            float* r, int it, int mode) {
  record(true, count, current, w, h, ox, oy, cw, ch, t, r, it, mode);
  sumTiles<uint16_t>(tiles, count, current, w, ox, oy, cw, ch, 32768);
  return 1;
}

// A clip sample: distinct per frame, position and channel, below 128 so
// that 8-bit and 16-bit sums stay apart from the range.
uint32_t sampleAt(int x, int y, int k, int c) { return static_cast<uint32_t>(x * 3 + y * 5 + k * 17 + c * 7) & 0x7f; }

// Written into every output byte before a render. Any byte still equal to it was never written;
// wrongPixels uses this to check that alpha stays untouched.
constexpr uint8_t kSentinel = 0xab;

// Derives from the algorithm under test and answers its host calls from plain fields. Each test
// sets those fields and then calls render().
template <class Algorithm>
class CleanerHost : public Algorithm {
 public:
  // Starts each host with an empty call record.
  CleanerHost() { g_calls.clear(); }

  // The clip: `frames` frames of width x height (frame `small` smaller).
  int width = 64, height = 40, frames = 9;
  // With small at -1 no frame time matches, so every frame takes width x height. Setting small to
  // a time gives that one frame its own size.
  int small = -1, smallWidth = 0, smallHeight = 0;
  // conditions is what conditionsValid answers, and interlace is what interlaced() answers.
  bool deep = false, interlace = false, conditions = true;
  // The render time. Frame times in the window are derived from its integer part.
  double time = 4;
  // The clip duration reported to the algorithm; an empty optional means no timing interface.
  std::optional<double> duration = 9.0;
  // Parameter values by id. An id not in the map reads as 0 through every typed accessor.
  std::map<int, float> values;
  // Export names that getDLLFunctionPtr refuses.
  std::set<std::string> missing;
  // refuseLoad makes loadImageData fail with a message, and refuseBuffers makes
  // allocateTileBuffers return null with "Out of memory".
  bool refuseLoad = false, refuseBuffers = false;
  int cancelAfter = 0;  // progress answers cancel from this call on (0: never)
  // Counts progress calls only while cancelAfter is positive, because the && stops before the
  // increment otherwise.
  int progressCalls = 0;
  // Every (done, total) pair received, whether or not it cancelled.
  std::vector<std::pair<int, int>> progressReports;
  // Holds whichever message was set last, so a message set by the algorithm replaces one set
  // earlier by the host.
  std::optional<std::string> message;
  // Every frame time ever loaded, in order. An empty list proves the render stopped before
  // fetching frames.
  std::vector<int> loadedTimes;
  // releases counts releaseImageData calls and bufferReleases counts releasePtrData calls.
  int releases = 0, bufferReleases = 0;
  // Rows of width pixels with no padding, filled with kSentinel by conditionsValid.
  std::vector<uint8_t> output;

  int frameWidth(int k) const { return k == small ? smallWidth : width; }
  int frameHeight(int k) const { return k == small ? smallHeight : height; }
  int sampleBytes() const { return deep ? 2 : 1; }
  // Eight padding bytes end each row, so a wrong stride would show. A 64-pixel 8-bit row is 64 * 4
  // + 8 = 264 bytes, and a 16-bit one is 520.
  int pitch(int k) const { return frameWidth(k) * 4 * sampleBytes() + 8; }  // rows padded

  // The frame at time k as ARGB of the sample size.
  std::vector<uint8_t> frame(int k) const {
    // Zero-filled, padding included.
    std::vector<uint8_t> f(static_cast<size_t>(pitch(k)) * frameHeight(k), 0);
    for (int y = 0; y < frameHeight(k); ++y)
      for (int x = 0; x < frameWidth(k); ++x)
        for (int c = 0; c < 4; ++c) {
          // Alpha is always 0x55, and R, G and B come from sampleAt with channel c - 1.
          const uint32_t v = c == 0 ? 0x55 : sampleAt(x, y, k, c - 1);
          // Byte offset of sample c of pixel x in row y, with the row pitch of this frame.
          const size_t at = static_cast<size_t>(y) * pitch(k) + (static_cast<size_t>(x) * 4 + c) * sampleBytes();
          // 16-bit samples are copied in host byte order, so outputAt reads them back the same
          // way.
          if (deep) {
            const auto s = static_cast<uint16_t>(v);
            std::memcpy(&f[at], &s, 2);
          } else {
            f[at] = static_cast<uint8_t>(v);
          }
        }
    return f;
  }

  // --- accessors ---
  float getFloatValue(int id) override { return values.count(id) != 0 ? values[id] : 0.0f; }
  // Truncates toward zero, so 1.9 reads as 1.
  int getIntValue(int id) override { return static_cast<int>(getFloatValue(id)); }
  bool getBoolValue(int id) override { return getFloatValue(id) != 0; }
  bool isDeep() override { return deep; }
  bool conditionsValid() override {
    // The output is sized and filled with the sentinel here, so a test's output shows only what
    // the render wrote after checking conditions.
    output.assign(static_cast<size_t>(getOutputRowBytes()) * height, kSentinel);
    return conditions;
  }
  int getExtentWidth() override { return width; }
  int getExtentHeight() override { return height; }
  int getExtentLeft() override { return 0; }
  int getExtentTop() override { return 0; }
  bool isHighQuality() override { return true; }
  bool interlaced() override { return interlace; }
  unsigned char* allocatePtrData(unsigned long) override { return nullptr; }
  // Frees the tile buffers from allocateTileBuffers and counts the call.
  void releasePtrData() override {
    ++bufferReleases;
    buffers_.clear();
  }
  int getInputImageWidth() override { return width; }
  int getInputImageHeight() override { return height; }
  unsigned char* getInputImagePtr() override { return nullptr; }
  int getInputImageRowBytes() override { return 0; }
  unsigned char* getOutputImagePtr() override { return output.data(); }
  // Unpadded, unlike the input frames, for example 64 * 4 * 1 = 256 bytes in 8-bit.
  int getOutputRowBytes() override { return width * 4 * sampleBytes(); }
  // A name in `missing` sets a host message and returns null. The two core names return the
  // recorders, and any other name returns null with no message.
  void* getDLLFunctionPtr(const char* name) override {
    if (missing.count(name) != 0) {
      message = std::string("Could not load DLL function '") + name + "'";
      return nullptr;
    }
    // Both names resolve whatever the depth, so the depth alone decides which recorder runs.
    if (std::string(name) == "kxsndn_8uRGBFn") return reinterpret_cast<void*>(&clean8);
    if (std::string(name) == "kxsndn_RGBFn") return reinterpret_cast<void*>(&clean16);
    return nullptr;
  }
  void setErrorMessage(const char* text) override { message = text; }
  // Records the report, then answers cancel from the cancelAfter-th call on. With cancelAfter 2
  // the first call answers false and the second true.
  bool progress(int done, int total) override {
    progressReports.emplace_back(done, total);
    return cancelAfter > 0 && ++progressCalls >= cancelAfter;
  }
  void checkForChanges() override {}
  double getRenderTime() override { return time; }
  std::optional<double> getInputDuration() override { return duration; }
  // Loads count frames around the render time with the current one at index current. For time 4,
  // count 5 and current 2, that is frames 2..6.
  bool loadImageData(int count, int current) override {
    if (refuseLoad) {
      message = "Could not load 'NonInterlaceBitmap'";
      return false;
    }
    // Cleared first, so a second load replaces the window rather than extending it.
    window_.clear();
    pixels_.clear();
    for (int i = 0; i < count; ++i) {
      const int k = static_cast<int>(time) - current + i;
      loadedTimes.push_back(k);
      window_.push_back(k);
      pixels_.push_back(frame(k));
    }
    return true;
  }
  // Counts releases. Tests expect exactly one per render once frames were requested, including
  // after a buffer failure.
  void releaseImageData() override {
    ++releases;
    window_.clear();
    pixels_.clear();
  }
  // Returns a view of the i-th loaded frame with that frame's own pitch and size; at() throws for
  // an index outside the window.
  HostFrameView windowFrame(int i) override {
    const int k = window_.at(static_cast<size_t>(i));
    return {pixels_.at(static_cast<size_t>(i)).data(), pitch(k), frameWidth(k), frameHeight(k), deep};
  }
  // Allocates count zeroed buffers of size bytes and returns an array of their addresses, kept in
  // ptrs_ until the next allocation.
  unsigned char** allocateTileBuffers(int count, unsigned long size) override {
    if (refuseBuffers) {
      message = "Out of memory";
      return nullptr;
    }
    buffers_.assign(static_cast<size_t>(count), std::vector<unsigned char>(size, 0));
    ptrs_.clear();
    for (auto& b : buffers_) ptrs_.push_back(b.data());
    return ptrs_.data();
  }

  // The output sample (x, y, channel c of R, G, B).
  uint32_t outputAt(int x, int y, int c) const {
    // The + 1 skips the alpha sample, so c picks R, G or B.
    const size_t at = static_cast<size_t>(y) * width * 4 * sampleBytes() + (static_cast<size_t>(x) * 4 + 1 + c) * sampleBytes();
    if (!deep) return output[at];
    // Copied with memcpy, since the byte offset need not be aligned for uint16_t.
    uint16_t s;
    std::memcpy(&s, &output[at], 2);
    return s;
  }
  // What the summing cleaner leaves at (x, y): the window's frames at that
  // place, each read inside its own frame.
  uint32_t expectedAt(int x, int y, int c, int count, int current) const {
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i) {
      // The same frame time formula as loadImageData, so the expected sum covers exactly the
      // frames the render loaded.
      const int k = static_cast<int>(time) - current + i;
      // A frame smaller than the output is read at its last column or row: for a 50-pixel-wide
      // frame, x 60 reads column 49.
      sum += sampleAt(std::min(x, frameWidth(k) - 1), std::min(y, frameHeight(k) - 1), k, c);
    }
    return sum % (deep ? 32768u : 256u);
  }
  // Output pixels that differ from the summing cleaner's result (count and
  // the alpha samples written).
  int wrongPixels(int count, int current) const {
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Checks only the first byte of the alpha sample, which is enough since the whole buffer
        // starts as the sentinel.
        bool ok = output[static_cast<size_t>(y) * width * 4 * sampleBytes() + static_cast<size_t>(x) * 4 * sampleBytes()] == kSentinel;
        // A pixel counts as right only if alpha is untouched and all three colour samples match.
        for (int c = 0; c < 3; ++c) ok = ok && outputAt(x, y, c) == expectedAt(x, y, c, count, current);
        wrong += ok ? 0 : 1;
      }
    return wrong;
  }

 private:
  // Frame times and pixels of the current window, indexed alike.
  std::vector<int> window_;
  std::vector<std::vector<uint8_t>> pixels_;
  // The tile buffers and the address array handed out by allocateTileBuffers.
  std::vector<std::vector<unsigned char>> buffers_;
  std::vector<unsigned char*> ptrs_;
};

// Entry 2 means a 3-frame window. The tests show RGB passing threshold 4 to all three channels
// scaled by the green and blue adjustments, radius 2.5 to all three, and adding 16 to the mode
// when despeckles is on (20 against 4).
std::map<int, float> rgbDefaults() {
  return {{kCleanerThreshold, 4},  {kCleanerRadius, 2.5f},      {kCleanerUseFrames, 2}, {kCleanerIterations, 0},
          {kCleanerDespeckles, 1}, {kCleanerRGBGreenAdj, 1}, {kCleanerRGBBlueAdj, 1}};
}

// The chroma adjustments of 1.5 turn threshold 4 and radius 2.5 into 6 and 3.75 for the two chroma
// channels.
std::map<int, float> yuvDefaults() {
  return {{kCleanerThreshold, 4},
          {kCleanerRadius, 2.5f},
          {kCleanerUseFrames, 2},
          {kCleanerIterations, 0},
          {kCleanerDespeckles, 1},
          {kCleanerYUVChromaThresholdAdj, 1.5f},
          {kCleanerYUVChromaRadiusAdj, 1.5f},
          {kCleanerYUVPreviewMode, 0}};
}

// ---- values ---------------------------------------------------------------------

// One render of the flavour with these parameters; the core's calls are in
// g_calls.
template <class Algorithm>
bool renderWith(const std::map<int, float>& values, bool deep) {
  // The host is destroyed on return, but g_calls keeps its calls for the caller.
  CleanerHost<Algorithm> h;
  h.values = values;
  h.deep = deep;
  return h.render();
}

TEST(CleanerRender, ValuesReachTheCore) {
  const struct {
    const char* what;
    bool yuv, deep;
    std::map<int, float> changes;
    float t[3], r[3];
    int iteration, mode;
  } cases[] = {
      {"RGB defaults", false, false, {}, {4, 4, 4}, {2.5f, 2.5f, 2.5f}, 0, 20},
      {"RGB 16-bit, own adjustments, no speckles", false, true,
       {{kCleanerRGBGreenAdj, 0.5f}, {kCleanerRGBBlueAdj, 2}, {kCleanerDespeckles, 0}, {kCleanerIterations, 3}},
       {512, 256, 1024}, {2.5f, 2.5f, 2.5f}, 3, 4},
      {"RGB: the smallest thresholds still filter", false, false,
       {{kCleanerThreshold, 0.5f}, {kCleanerRGBGreenAdj, 0.25f}, {kCleanerRGBBlueAdj, 0.25f}, {kCleanerRadius, 4}},
       {0.5f, 0.125f, 0.125f}, {4, 4, 4}, 0, 20},
      {"YUV defaults", true, false, {}, {4, 6, 6}, {2.5f, 3.75f, 3.75f}, 0, 21},
      {"YUV processed YC", true, false, {{kCleanerYUVPreviewMode, 1}, {kCleanerIterations, 2}}, {4, 6, 6},
       {2.5f, 3.75f, 3.75f}, 2, 23},
      {"YUV original YC", true, false, {{kCleanerYUVPreviewMode, 2}, {kCleanerDespeckles, 0}}, {4, 6, 6},
       {2.5f, 3.75f, 3.75f}, 0, 3},
      {"YUV original YC with speckles", true, false, {{kCleanerYUVPreviewMode, 2}}, {4, 6, 6}, {2.5f, 3.75f, 3.75f},
       0, 19},
      {"YUV: an entry the menu lacks", true, false, {{kCleanerYUVPreviewMode, 5}, {kCleanerDespeckles, 0}},
       {4, 6, 6}, {2.5f, 3.75f, 3.75f}, 0, 1},
      {"YUV 16-bit", true, true, {{kCleanerYUVChromaThresholdAdj, 0.25f}, {kCleanerYUVChromaRadiusAdj, 4}},
       {512, 128, 128}, {2.5f, 10, 10}, 0, 21},
  };
  for (const auto& c : cases) {
    std::map<int, float> values = c.yuv ? yuvDefaults() : rgbDefaults();
    // Each case's changes override the defaults for that flavour.
    for (const auto& [id, v] : c.changes) values[id] = v;
    ASSERT_TRUE(c.yuv ? renderWith<BaseCleanerYUVRender>(values, c.deep) : renderWith<BaseCleanerRGBRender>(values, c.deep))
        << c.what;
    ASSERT_FALSE(g_calls.empty()) << c.what;
    // Every tile's call must carry the same values.
    for (const CleanCall& call : g_calls) {
      EXPECT_EQ(call.deep, c.deep) << c.what;
      for (int i = 0; i < 3; ++i) {
        // In 16-bit the thresholds are 128 times the 8-bit ones: 4 * 128 = 512, with green 0.5
        // giving 256 and blue 2 giving 1024.
        EXPECT_EQ(call.thresholds[i], c.t[i]) << c.what << " " << i;
        EXPECT_EQ(call.radii[i], c.r[i]) << c.what << " " << i;
      }
      EXPECT_EQ(call.iteration, c.iteration) << c.what;
      // The tests show mode 5, 7, 3 and 1 for YUV preview entries 0, 1, 2 and an unknown entry,
      // each plus 16 with despeckles on.
      EXPECT_EQ(call.mode, c.mode) << c.what;
    }
  }
}

TEST(CleanerRender, AllThresholdsZeroFilterNothingAndSayNothing) {
  CleanerHost<BaseCleanerRGBRender> rgb;
  rgb.values = rgbDefaults();
  // With every channel's threshold at zero the render fails quietly, before any frame is loaded.
  rgb.values[kCleanerThreshold] = rgb.values[kCleanerRGBGreenAdj] = rgb.values[kCleanerRGBBlueAdj] = 0;
  EXPECT_FALSE(rgb.render());
  EXPECT_FALSE(rgb.message.has_value());
  EXPECT_TRUE(rgb.loadedTimes.empty());
  CleanerHost<BaseCleanerYUVRender> yuv;
  yuv.values = yuvDefaults();
  yuv.values[kCleanerThreshold] = yuv.values[kCleanerYUVChromaThresholdAdj] = 0;
  EXPECT_FALSE(yuv.render());
  EXPECT_FALSE(yuv.message.has_value());
  // The YUV host's constructor cleared g_calls, so this checks the YUV render alone.
  EXPECT_TRUE(g_calls.empty());
}

// ---- frames, tiles and write-back -------------------------------------------------

// Every output pixel is the current frame's tile as the core left it, read
// from the window's frames at the same place; alpha is never written.
TEST(CleanerRender, EveryInteriorIsWrittenOnceFromTheWindowsFrames) {
  const struct {
    const char* what;
    int width, height;
    double time;
    int useFrames;
    bool deep;
    int count, current;
  } cases[] = {
      {"middle of the clip, 5 frames", 64, 40, 4, 3, false, 5, 2},
      {"first frame, 3 frames", 64, 40, 0, 2, false, 2, 0},
      {"last frame, 5 frames, 16-bit", 64, 40, 8, 3, true, 3, 2},
      {"odd sizes, 2 frames", 351, 223, 5, 1, false, 2, 1},
      {"wide and high: several tiles each way", 720, 300, 4, 2, false, 3, 1},
      {"16-bit, one frame", 97, 131, 3, 0, true, 1, 0},
  };
  // Each case gives a size, render time and frames entry, and the window the first core call must
  // receive.
  for (const auto& c : cases) {
    CleanerHost<BaseCleanerRGBRender> h;
    h.values = rgbDefaults();
    h.values[kCleanerUseFrames] = static_cast<float>(c.useFrames);
    h.width = c.width;
    h.height = c.height;
    h.time = c.time;
    h.deep = c.deep;
    ASSERT_TRUE(h.render()) << c.what;
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls[0].count, c.count) << c.what;
    EXPECT_EQ(g_calls[0].current, c.current) << c.what;
    // Zero wrong pixels means every pixel was written from the current tile, whatever tile it fell
    // in, and no alpha was written.
    EXPECT_EQ(h.wrongPixels(c.count, c.current), 0) << c.what;
    // Image data must be released exactly once per render.
    EXPECT_EQ(h.releases, 1) << c.what;
  }
}

// A neighbour of another size is read inside itself: its last row and column
// stand in for what it lacks.
TEST(CleanerRender, ANeighbourOfAnotherSizeIsReadInsideItself) {
  // Frame 5 lies inside the 5-frame window at time 4 (frames 2..6, index 3). It is tried both
  // smaller (50 x 33) and larger (90 x 70) than the 64 x 40 output.
  for (const bool deep : {false, true})
    for (const auto& [w, h] : {std::pair{50, 33}, std::pair{90, 70}}) {
      CleanerHost<BaseCleanerRGBRender> host;
      host.values = rgbDefaults();
      host.values[kCleanerUseFrames] = 3;
      host.width = 64;
      host.height = 40;
      host.deep = deep;
      host.small = 5;
      host.smallWidth = w;
      host.smallHeight = h;
      ASSERT_TRUE(host.render());
      // expectedAt clamps reads to each frame's own size, so a pass means the small frame's edge
      // samples stood in for what it lacks.
      EXPECT_EQ(host.wrongPixels(5, 2), 0) << w << "x" << h << (deep ? " 16-bit" : " 8-bit");
    }
}

// Frames narrower than 244 pixels (lower than 116 rows, 232 interlaced) get
// tiles of their own size and a second column (row) of the rest.
TEST(CleanerRender, NarrowAndLowFramesWalkTwoColumnsAndTwoRows) {
  // The margin is 6 pixels a side, so a 100-pixel block leaves an 88-pixel interior and a second
  // column of 12. Odd sizes round the block up to even: 101 gives 102, interior 90, rest 11.
  // Interlaced frames double the vertical overlap to 12, so 200 rows leave 176 and 24.
  const struct {
    int width, height;
    bool interlaced;
    int blockW, blockH, overlapY;
    std::vector<int> curW, curH;
  } cases[] = {
      {100, 100, false, 100, 100, 6, {88, 12}, {88, 12}},
      {101, 101, false, 102, 102, 6, {90, 11}, {90, 11}},
      {351, 223, false, 352, 224, 6, {340, 11}, {212, 11}},
      {100, 200, true, 100, 200, 12, {88, 12}, {176, 24}},
      {100, 201, true, 100, 202, 12, {88, 12}, {178, 23}},
      {720, 486, false, 374, 134, 6, {362, 358}, {122, 122, 122, 120}},
  };
  for (const auto& c : cases) {
    CleanerHost<BaseCleanerYUVRender> h;
    h.values = yuvDefaults();
    h.width = c.width;
    h.height = c.height;
    h.interlace = c.interlaced;
    ASSERT_TRUE(h.render()) << c.width << "x" << c.height;
    for (const CleanCall& call : g_calls) {
      EXPECT_EQ(call.blockW, c.blockW);
      EXPECT_EQ(call.blockH, c.blockH);
      EXPECT_EQ(call.overlapX, 6);
      EXPECT_EQ(call.overlapY, c.overlapY);
    }
    // Columns first within a row.
    for (size_t i = 0; i < g_calls.size(); ++i) {
      // The column is i % columns and the row is i / columns, so columns advance fastest.
      EXPECT_EQ(g_calls[i].curW, c.curW[i % c.curW.size()]) << c.width << "x" << c.height << " tile " << i;
      EXPECT_EQ(g_calls[i].curH, c.curH[i / c.curW.size()]) << c.width << "x" << c.height << " tile " << i;
    }
    // One call per column and row pair; 720 x 486 gives 2 * 4 = 8.
    EXPECT_EQ(g_calls.size(), c.curW.size() * c.curH.size());
    // The YUV defaults give 3 frames at time 4, with the current one at index 1.
    EXPECT_EQ(h.wrongPixels(3, 1), 0) << c.width << "x" << c.height;
  }
}

// A frame of 12 pixels or less across (24 rows interlaced) has no tile with
// an interior: the input the output holds stays, and the render succeeds.
TEST(CleanerRender, FramesTooSmallForATileKeepTheInput) {
  const struct {
    int width, height;
    bool interlaced;
  } cases[] = {{12, 40, false}, {40, 12, false}, {11, 11, false}, {40, 24, true}, {1, 1, false}};
  for (const auto& c : cases) {
    CleanerHost<BaseCleanerRGBRender> h;
    h.values = rgbDefaults();
    h.width = c.width;
    h.height = c.height;
    h.interlace = c.interlaced;
    // Having no tile is still a successful render.
    EXPECT_TRUE(h.render()) << c.width << "x" << c.height;
    EXPECT_TRUE(g_calls.empty());
    // No frame is loaded and no core called.
    EXPECT_TRUE(h.loadedTimes.empty());
    // Every output byte still holds the sentinel.
    EXPECT_TRUE(std::all_of(h.output.begin(), h.output.end(), [](uint8_t v) { return v == kSentinel; }));
  }
  // One pixel more has a tile.
  CleanerHost<BaseCleanerRGBRender> h;
  h.values = rgbDefaults();
  h.width = 13;
  h.height = 13;
  // At 13 x 13 a tile exists and the output is filtered as usual.
  EXPECT_TRUE(h.render());
  EXPECT_FALSE(g_calls.empty());
  EXPECT_EQ(h.wrongPixels(3, 1), 0);
}

// ---- failures and cancel ------------------------------------------------------

TEST(CleanerRender, MissingExportsAndFramesAreReported) {
  // In 8-bit the 16-bit export is absent, and the other way round; either absence still fails the
  // render. The render's own message replaces the host's "Could not load DLL function" text.
  const struct {
    const char* missing;
    bool deep;
    const char* message;
  } cases[] = {
      {"kxsndn_RGBFn", false, "Could not find function 'kxsndn_RGBFn'"},
      {"kxsndn_8uRGBFn", true, "Could not find function 'kxsndn_8uRGBFn'"},
  };
  for (const auto& c : cases) {
    CleanerHost<BaseCleanerRGBRender> h;
    h.values = rgbDefaults();
    h.missing = {c.missing};
    h.deep = c.deep;
    EXPECT_FALSE(h.render());
    EXPECT_EQ(h.message, std::optional<std::string>(c.message));
    // Both export lookups come before any frame load.
    EXPECT_TRUE(h.loadedTimes.empty());
  }
  CleanerHost<BaseCleanerYUVRender> frames;
  frames.values = yuvDefaults();
  frames.refuseLoad = true;
  EXPECT_FALSE(frames.render());
  EXPECT_EQ(frames.message, std::optional<std::string>("Could not load 'NonInterlaceBitmap'"));
  // A buffer failure still releases the loaded image data once and calls no core.
  CleanerHost<BaseCleanerYUVRender> memory;
  memory.values = yuvDefaults();
  memory.refuseBuffers = true;
  EXPECT_FALSE(memory.render());
  EXPECT_EQ(memory.message, std::optional<std::string>("Out of memory"));
  EXPECT_EQ(memory.releases, 1);
  EXPECT_TRUE(g_calls.empty());
}

// 8-bit renders report (blockNo, blockTotal) after each tile; a cancel keeps
// the tiles done, and only the YUV cleaner says so. 16-bit renders report
// nothing and run to the end.
TEST(CleanerRender, CancelKeepsTheFinishedTiles) {
  // Progress totals are one more than the tile count here, as the reports show: 2 x 2 tiles give a
  // total of 5.
  CleanerHost<BaseCleanerRGBRender> rgb;
  rgb.values = rgbDefaults();
  rgb.width = 720;
  rgb.height = 300;  // 2 x 2 tiles
  // The second report cancels, so two tiles are filtered before the render stops.
  rgb.cancelAfter = 2;
  EXPECT_FALSE(rgb.render());
  // An RGB cancel returns false and sets no message.
  EXPECT_FALSE(rgb.message.has_value());
  EXPECT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(rgb.progressReports, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
  EXPECT_EQ(rgb.releases, 1);
  EXPECT_EQ(rgb.bufferReleases, 1);
  // The first row of tiles is filtered; below it the output is untouched.
  EXPECT_EQ(rgb.outputAt(0, 0, 0), rgb.expectedAt(0, 0, 0, 3, 1));
  EXPECT_EQ(rgb.outputAt(719, 99, 2), rgb.expectedAt(719, 99, 2, 3, 1));
  // The first sample of the last row is still the sentinel.
  EXPECT_EQ(rgb.outputAt(0, 299, 0), kSentinel);

  CleanerHost<BaseCleanerYUVRender> yuv;
  yuv.values = yuvDefaults();
  // The default 64 x 40 frame is one tile; cancelling at its report makes the YUV render say "User
  // Cancelled".
  yuv.cancelAfter = 1;
  EXPECT_FALSE(yuv.render());
  EXPECT_EQ(yuv.message, std::optional<std::string>("User Cancelled"));
  EXPECT_EQ(g_calls.size(), 1u);

  CleanerHost<BaseCleanerYUVRender> deep;
  deep.values = yuvDefaults();
  deep.deep = true;
  deep.width = 720;
  deep.height = 300;
  // A 16-bit render makes no progress calls, so this cancelAfter never fires and all four tiles
  // run.
  deep.cancelAfter = 1;
  EXPECT_TRUE(deep.render());
  EXPECT_TRUE(deep.progressReports.empty());
  EXPECT_EQ(g_calls.size(), 4u);
}

}  // namespace
