// The temporal filter's algorithm driven through its accessors: its tiles
// and progress, the frame table it hands the core filter (spatial near the
// clip's ends and at a low balance), the values, the frames it refuses, the
// 16-bit pass-through and cancel.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tempfilt/BaseTempFilt_v5Render.h"

namespace {

// One recorded call to the nine-frame core filter. It holds the nine frame pointers and their row
// bytes, the full frame size, the frame count, the tile's origin and size, the destination, and
// the filter's values with its two strength entries.
struct FiltCall {
  int mode;
  void* ptrs[9];
  int rowBytes[9];
  int width, height, frames, x, y, tileW, tileH;
  void* dst;
  int dstRowBytes;
  float threshold, sharpness, pixelWeight, chromaWeight;
  int strength[2];
  float balance;
  int last;
};

// Calls are kept in order. Each TempFiltHost constructor clears the list, so a test reads the
// calls of the host it made last.
std::vector<FiltCall> g_filt;

// Copies exactly nine pointers and row-byte values out of the arrays it is handed. It answers 1
// for every tile, so these renders never see the core filter fail.
int filt(int mode, void** ptrs, int* rowBytes, int w, int h, int n, int x, int y, int tw, int th, void* dst, int dstRb,
         float thr, float sharp, float pw, float cw, int* strength, float balance, int last) {
  FiltCall c{};
  c.mode = mode;
  for (int i = 0; i < 9; ++i) {
    c.ptrs[i] = ptrs[i];
    c.rowBytes[i] = rowBytes[i];
  }
  c.width = w, c.height = h, c.frames = n, c.x = x, c.y = y, c.tileW = tw, c.tileH = th;
  c.dst = dst, c.dstRowBytes = dstRb;
  c.threshold = thr, c.sharpness = sharp, c.pixelWeight = pw, c.chromaWeight = cw;
  c.strength[0] = strength[0], c.strength[1] = strength[1];
  c.balance = balance, c.last = last;
  g_filt.push_back(c);
  return 1;
}

// The frame at time k stands for its own address; its pitch and size can
// differ on request.
class TempFiltHost : public BaseTempFilt_v5Render {
 public:
  TempFiltHost() { g_filt.clear(); }

  // By default the frame is 720 x 480, 8-bit, at time 10 of a 30-frame clip.
  int width = 720, height = 480, time = 10, total = 30;
  bool deep = false;
  std::map<int, float> values = {{kTempFiltThreshold, 6},     {kTempFiltSharpness, 1.5f},
                                 {kTempFiltStrength, 2},      {kTempFiltBalance, 0.625f},
                                 {kTempFiltOriginalWeight, 0.08f}, {kTempFiltChromaWeight, 1}};
  std::set<std::string> missing;
  std::map<int, int> pitchOf;   // time -> row bytes
  std::map<int, int> widthOf;   // time -> width
  std::set<int> refuse;         // times the host has no frame for
  // With 0 the render is never cancelled; with n it is cancelled at the nth progress report.
  int cancelAfter = 0;
  std::vector<std::pair<int, int>> progressReports;
  std::optional<std::string> message;
  // Neighbour fetches are recorded by time, in order, so tests can check the fetch order and that
  // spatial renders fetch nothing.
  std::vector<int> fetches;
  int deallocations = 0;
  unsigned char output[16] = {};
  unsigned char input[16] = {};
  unsigned char neighbours[64] = {};

  // The current time maps to input. Any other time k maps into neighbours at k - time + 32, so
  // offsets -4 to 4 land on distinct bytes 28 to 36, and a pointer check shows which time it came
  // from.
  void* frameAt(int k) { return k == time ? static_cast<void*>(input) : static_cast<void*>(&neighbours[k - time + 32]); }
  // Without an override the pitch is width x 4, which is 2880 for a 720-pixel frame.
  int pitch(int k) { return pitchOf.count(k) != 0 ? pitchOf[k] : width * 4; }

  float getFloatValue(int id) override { return values.count(id) != 0 ? values[id] : 0.0f; }
  // The float value is truncated, so a strength of 2.99 is read as 2.
  int getIntValue(int id) override { return static_cast<int>(getFloatValue(id)); }
  bool isDeep() override { return deep; }
  bool conditionsValid() override { return true; }
  unsigned char* allocatePtrData(unsigned long) override { return nullptr; }
  void releasePtrData() override {}
  int getInputImageWidth() override { return width; }
  int getInputImageHeight() override { return height; }
  unsigned char* getInputImagePtr() override { return input; }
  int getInputImageRowBytes() override { return pitch(time); }
  unsigned char* getOutputImagePtr() override { return output; }
  int getOutputRowBytes() override { return width * 4; }
  // A name in missing sets the load message and answers null. Only kxSRFilt_NFrames_YC resolves,
  // to filt, and every other name answers null without a message.
  void* getDLLFunctionPtr(const char* name) override {
    if (missing.count(name) != 0) {
      message = std::string("Could not load DLL function '") + name + "'";
      return nullptr;
    }
    return std::string(name) == "kxSRFilt_NFrames_YC" ? reinterpret_cast<void*>(&filt) : nullptr;
  }
  void setErrorMessage(const char* text) override { message = text; }
  // Records each report. It answers true, which cancels the render, once the number of reports
  // reaches cancelAfter; a cancelAfter of 0 always answers false.
  bool progress(int done, int total) override {
    progressReports.emplace_back(done, total);
    return cancelAfter > 0 && static_cast<int>(progressReports.size()) >= cancelAfter;
  }
  void checkForChanges() override {}
  int getExtentWidth() override { return width; }
  int getExtentHeight() override { return height; }
  int getExtentLeft() override { return 0; }
  int getExtentTop() override { return 0; }
  bool isHighQuality() override { return true; }
  bool interlaced() override { return false; }
  int getExtentRight() override { return width; }
  int getExtentBottom() override { return height; }
  int getCurrentTime() override { return time; }
  int getTimeStep() override { return 1; }
  int getTotalTime() override { return total; }
  // Fills all nine entries with the current frame first, so a spatial-only request gets nine
  // copies and nothing is fetched. Otherwise it fetches each neighbour in kNeighbourOrder and
  // records its time. It stops at the first refused time with the host's own message, leaving the
  // later entries as the current frame.
  bool getDataPtrsAndRowBytes(TempFiltFrames& f, bool spatialOnly) override {
    for (int i = 0; i < kNineFrames; ++i) f.set(i, input, width, height, pitch(time));
    if (spatialOnly) return true;
    for (const int k : kNeighbourOrder) {
      const int t = time + k;
      fetches.push_back(t);
      if (refuse.count(t) != 0) {
        message = "Could not load 'NonInterlaceBitmap'";
        return false;
      }
      f.set(nineFrameIndex(k), frameAt(t), widthOf.count(t) != 0 ? widthOf[t] : width, height, pitch(t));
    }
    return true;
  }
  void deallocateImagesAndData() override { ++deallocations; }
};

// A 720 x 480 frame: tiles of 103 x 97 made 104 x 98, seven columns and
// five rows, the last reaching past the edges; progress against 35.
TEST(TempFiltRender, TilesOfAboutNinetySixPixelsCoverTheFrame) {
  TempFiltHost h;
  ASSERT_TRUE(h.render());
  ASSERT_EQ(g_filt.size(), 35u);
  for (size_t i = 0; i < g_filt.size(); ++i) {
    // Tile i sits in column i % 7 and row i / 7, stepping by the tile size. The last origin is
    // (624, 392).
    EXPECT_EQ(g_filt[i].x, static_cast<int>(i % 7) * 104) << i;
    EXPECT_EQ(g_filt[i].y, static_cast<int>(i / 7) * 98) << i;
    EXPECT_EQ(g_filt[i].tileW, 104);
    EXPECT_EQ(g_filt[i].tileH, 98);
    EXPECT_EQ(g_filt[i].width, 720);
    EXPECT_EQ(g_filt[i].height, 480);
    EXPECT_EQ(g_filt[i].frames, 9);
    EXPECT_EQ(g_filt[i].dst, h.output);
    EXPECT_EQ(g_filt[i].dstRowBytes, 720 * 4);
    // Every call passes 0 as last, the final tile included.
    EXPECT_EQ(g_filt[i].last, 0);
    EXPECT_EQ(h.progressReports[i], std::make_pair(static_cast<int>(i) + 1, 35));
  }
  EXPECT_EQ(g_filt.back().x + 104 - 720, 8);
  EXPECT_EQ(g_filt.back().y + 98 - 480, 10);
  // A successful render frees its images exactly once.
  EXPECT_EQ(h.deallocations, 1);
}

TEST(TempFiltRender, OddAndTinyFramesHaveTheirTiles) {
  const struct {
    int width, height, tileW, tileH, tiles;
  } cases[] = {{351, 223, 118, 112, 6}, {20, 10, 20, 10, 1}, {95, 97, 96, 98, 1}, {1, 1, 2, 2, 1}};
  for (const auto& c : cases) {
    TempFiltHost h;
    h.width = c.width;
    h.height = c.height;
    ASSERT_TRUE(h.render());
    ASSERT_EQ(g_filt.size(), static_cast<size_t>(c.tiles)) << c.width << "x" << c.height;
    EXPECT_EQ(g_filt[0].tileW, c.tileW);
    EXPECT_EQ(g_filt[0].tileH, c.tileH);
  }
}

// The pixel weight is the original weight / (strength + 1). That gives 0.08 / 3 at strength 2, 1 /
// 5 = 0.2 at strength 4 and 0.08 / 2 = 0.04 at strength 1. Threshold, sharpness and chroma weight
// pass through unchanged, and the truncated strength fills both entries.
TEST(TempFiltRender, ValuesReachTheCore) {
  const struct {
    const char* what;
    std::map<int, float> changes;
    float threshold, sharpness, pixelWeight, chromaWeight;
    int strength;
    float balance;
  } cases[] = {
      {"defaults", {}, 6, 1.5f, 0.08f / 3, 1, 2, 0.625f},
      {"strength 2.99 behaves as 2", {{kTempFiltStrength, 2.99f}}, 6, 1.5f, 0.08f / 3, 1, 2, 0.625f},
      {"strength 4, own weights", {{kTempFiltStrength, 4}, {kTempFiltOriginalWeight, 1}, {kTempFiltChromaWeight, 0}},
       6, 1.5f, 0.2f, 0, 4, 0.625f},
      {"strength 1, balance 0.05 stays temporal",
       {{kTempFiltStrength, 1}, {kTempFiltBalance, 0.05f}, {kTempFiltThreshold, 0.5f}, {kTempFiltSharpness, 5}},
       0.5f, 5, 0.04f, 1, 1, 0.05f},
  };
  for (const auto& c : cases) {
    TempFiltHost h;
    for (const auto& [id, v] : c.changes) h.values[id] = v;
    ASSERT_TRUE(h.render()) << c.what;
    const FiltCall& f = g_filt.at(0);
    EXPECT_EQ(f.mode, 0) << c.what;
    EXPECT_EQ(f.threshold, c.threshold) << c.what;
    EXPECT_EQ(f.sharpness, c.sharpness) << c.what;
    EXPECT_FLOAT_EQ(f.pixelWeight, c.pixelWeight) << c.what;
    EXPECT_EQ(f.chromaWeight, c.chromaWeight) << c.what;
    EXPECT_EQ(f.strength[0], c.strength) << c.what;
    EXPECT_EQ(f.strength[1], c.strength) << c.what;
    EXPECT_EQ(f.balance, c.balance) << c.what;
  }
}

// The first four and the last four frames, and a balance below 0.05, filter
// spatially: nine copies of the current frame, balance 0, no fetch.
TEST(TempFiltRender, SpatialAtTheClipsEndsAndAtALowBalance) {
  // The filter is spatial when time is below 4 or above total - 5. For 30 frames, times 3 and 26
  // are spatial while 4 and 25 are not. With 8 frames time 4 is spatial, and with 9 frames it is
  // not. Balances of 0.04 and 0 are spatial, while 0.05 is not.
  const struct {
    int time, total;
    float balance;
    bool spatial;
  } cases[] = {{0, 30, 0.625f, true},  {3, 30, 0.625f, true},   {4, 30, 0.625f, false}, {25, 30, 0.625f, false},
               {26, 30, 0.625f, true}, {29, 30, 0.625f, true},  {10, 30, 0.04f, true},  {10, 30, 0.05f, false},
               {4, 8, 0.625f, true},   {4, 9, 0.625f, false},   {10, 30, 0.0f, true}};
  for (const auto& c : cases) {
    TempFiltHost h;
    h.time = c.time;
    h.total = c.total;
    h.values[kTempFiltBalance] = c.balance;
    ASSERT_TRUE(h.render()) << c.time << "/" << c.total << " " << c.balance;
    const FiltCall& f = g_filt.at(0);
    if (c.spatial) {
      EXPECT_TRUE(h.fetches.empty());
      EXPECT_EQ(f.balance, 0.0f);
      for (int i = 0; i < 9; ++i) EXPECT_EQ(f.ptrs[i], h.input) << c.time;
    } else {
      // Neighbours are fetched nearest first, alternating between before and after.
      EXPECT_EQ(h.fetches, (std::vector<int>{c.time - 1, c.time + 1, c.time - 2, c.time + 2, c.time - 3, c.time + 3,
                                             c.time - 4, c.time + 4}));
      EXPECT_EQ(f.balance, c.balance);
      // Slot 4 + k holds the frame at offset k, which puts the current frame in the middle slot,
      // 4.
      for (int k = -4; k <= 4; ++k) EXPECT_EQ(f.ptrs[4 + k], h.frameAt(c.time + k)) << c.time << " " << k;
    }
  }
}

// Neighbours of another pitch (entries 0 and 8) or of another size (any
// entry) refuse the render without a message; a pitch elsewhere is allowed.
TEST(TempFiltRender, NeighboursThatDoNotFitRefuseTheRender) {
  // At time 10, times 6 and 14 fill the outer entries and time 11 is the first neighbour after the
  // current frame. The widths changed are 700 at time 8 and 719 at time 13.
  const struct {
    const char* what;
    std::map<int, int> pitches, widths;
    bool ok;
  } cases[] = {
      {"t - 4 with another pitch", {{6, 720 * 4 + 64}}, {}, false},
      {"t + 4 with another pitch", {{14, 720 * 4 + 64}}, {}, false},
      {"t + 1 with another pitch", {{11, 720 * 4 + 64}}, {}, true},
      {"t - 2 of another width", {}, {{8, 700}}, false},
      {"t + 3 of another width at the same pitch", {}, {{13, 719}}, false},
  };
  for (const auto& c : cases) {
    TempFiltHost h;
    h.pitchOf = c.pitches;
    h.widthOf = c.widths;
    EXPECT_EQ(h.render(), c.ok) << c.what;
    EXPECT_FALSE(h.message.has_value()) << c.what;
    EXPECT_EQ(g_filt.empty(), !c.ok) << c.what;
    // Whether the render is refused or not, the images are freed once.
    EXPECT_EQ(h.deallocations, 1) << c.what;
  }
}

TEST(TempFiltRender, FailuresAndCancel) {
  TempFiltHost missing;
  // A missing core export shows the load message set by the lookup.
  missing.missing = {"kxSRFilt_NFrames_YC"};
  EXPECT_FALSE(missing.render());
  EXPECT_EQ(missing.message, std::optional<std::string>("Could not load DLL function 'kxSRFilt_NFrames_YC'"));

  TempFiltHost refused;
  // Time 13 is t + 3, so it is refused after the nearer neighbours have been fetched. The host's
  // message stands, and no tile is filtered.
  refused.refuse = {13};
  EXPECT_FALSE(refused.render());
  EXPECT_EQ(refused.message, std::optional<std::string>("Could not load 'NonInterlaceBitmap'"));
  EXPECT_TRUE(g_filt.empty());

  TempFiltHost cancelled;
  // Cancelling at the third progress report leaves three core calls, because each report follows
  // its tile. No message is set, and the images are still freed once.
  cancelled.cancelAfter = 3;
  EXPECT_FALSE(cancelled.render());
  EXPECT_FALSE(cancelled.message.has_value());
  EXPECT_EQ(g_filt.size(), 3u);
  EXPECT_EQ(cancelled.deallocations, 1);
}

// The core filter leaves 16-bit frames alone: the input the output was
// filled with is the result, and no neighbour is fetched.
TEST(TempFiltRender, SixteenBitFramesPassThrough) {
  // A deep frame returns true without fetching, filtering or reporting progress.
  TempFiltHost h;
  h.deep = true;
  EXPECT_TRUE(h.render());
  EXPECT_TRUE(g_filt.empty());
  EXPECT_TRUE(h.fetches.empty());
  EXPECT_TRUE(h.progressReports.empty());
  // The core export is still looked up for a deep frame, and if it is missing the render fails
  // with a message.
  TempFiltHost missing;
  missing.deep = true;
  missing.missing = {"kxSRFilt_NFrames_YC"};
  EXPECT_FALSE(missing.render());
  EXPECT_TRUE(missing.message.has_value());
}

}  // namespace
