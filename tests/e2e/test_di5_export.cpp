// kxDIF5_8uARGB_Y as a caller binds it: its checks in their order with their
// codes (NaN settings and unaddressable buffers refused too), the
// destination untouched on refusal, and quality on interlaced footage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engines/di5/di5_argb.h"
#include "support/loaded_library.h"
#include "support/test_images.h"
#include "vidproc.h"

namespace {

using Di5Fn = decltype(&kxDIF5_8uARGB_Y);
// The export works on a window of five frames; the first case below shows that a count of 4 is
// refused with -1.
constexpr int kFrames = 5;

// SetUp fails the test before it runs if the library did not load or does not export
// kxDIF5_8uARGB_Y under that name.
class Di5Export : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    fn_ = lib_.bind<Di5Fn>("kxDIF5_8uARGB_Y");
    ASSERT_NE(fn_, nullptr);
  }
  vptest::LoadedLibrary lib_;
  Di5Fn fn_ = nullptr;
};

// One call's arguments, all in range.
struct Call {
  // A pitch of 4 * 64 + 8 = 264 bytes puts eight bytes of padding after each 256-byte ARGB row. A
  // pitch check must compare against 4 * width rather than the pitch, and the cases below fall one
  // byte short with 4 * 64 - 1 = 255.
  int w = 64, h = 48, pitch = 4 * 64 + 8;
  // The vectors hold the bytes. frames and rowBytes are the raw arrays the export reads, and the
  // constructor points them into this object's own vectors.
  std::vector<uint8_t> frame[kFrames], dst;
  void* frames[kFrames];
  int rowBytes[kFrames];
  // width and height are separate from w and h, so a case can change the declared size without
  // changing the buffers. The rectangle defaults to 32 x 32 at the origin, inside the 64 x 48
  // frame.
  int width = 64, height = 48, count = 5, x = 0, y = 0, roiW = 32, roiH = 32, dstRowBytes = 4 * 64 + 8;
  void* dstPtr = nullptr;
  int parity = 1, order = 1;
  float threshold = 5.0f, fusion = 0.025f;
  int candidates = 3;
  float balance = 0.65f;
  Call() {
    for (int k = 0; k < kFrames; ++k) {
      frame[k].resize(size_t(pitch) * h);
      // The (i * 5 + k * 11) % 253 pattern makes every frame differ: byte 0 is 11 in frame 1 and
      // 22 in frame 2.
      for (size_t i = 0; i < frame[k].size(); ++i) frame[k][i] = uint8_t((i * 5 + k * 11) % 253);
      frames[k] = frame[k].data();
      rowBytes[k] = pitch;
    }
    // The destination starts as 0x3c everywhere, so a refused call is shown to write nothing when
    // the bytes still match a copy taken before the call.
    dst.assign(size_t(pitch) * h, 0x3c);
    dstPtr = dst.data();
  }
  // This overload takes the frame and pitch arrays as parameters, so a test can pass null for
  // either array. The final argument is always 0.
  int run(Di5Fn fn, void** f, int* rb) {
    return fn(f, rb, width, height, count, x, y, roiW, roiH, dstPtr, dstRowBytes, parity, order, threshold, fusion,
              candidates, balance, 0);
  }
  int run(Di5Fn fn) { return run(fn, frames, rowBytes); }
};

// Each case changes one argument away from the in-range defaults, and the codes climb from -1 to
// -11 in argument order. The case that sets count 4 and also nulls a frame still gets -1, which
// shows the count is checked before the frame pointers. A pitch too short for the declared width
// gives -2, the same code as a null frame.
TEST_F(Di5Export, ChecksItsArgumentsInOrderAndLeavesTheDestinationAlone) {
  struct Case {
    const char* what;
    void (*change)(Call&);
    int code;
  };
  const Case cases[] = {
      {"frame count 4", [](Call& c) { c.count = 4; }, -1},
      {"frame count 4 with no frames", [](Call& c) { c.count = 4, c.frames[2] = nullptr; }, -1},
      {"middle frame NULL", [](Call& c) { c.frames[2] = nullptr; }, -2},
      {"frame 0 NULL", [](Call& c) { c.frames[0] = nullptr; }, -2},
      {"frame 4 NULL", [](Call& c) { c.frames[4] = nullptr; }, -2},
      {"pitch below a row", [](Call& c) { c.rowBytes[3] = 4 * 64 - 1; }, -2},
      {"width 15", [](Call& c) { c.width = 15; }, -3},
      {"height 15", [](Call& c) { c.height = 15; }, -3},
      {"x beyond width", [](Call& c) { c.x = 65; }, -4},
      {"y beyond height", [](Call& c) { c.y = 49; }, -4},
      {"negative x", [](Call& c) { c.x = -1; }, -4},
      {"negative y", [](Call& c) { c.y = -2; }, -4},
      {"roi width 7", [](Call& c) { c.roiW = 7; }, -5},
      {"roi width 257", [](Call& c) { c.roiW = 257; }, -6},
      {"roi height 257", [](Call& c) { c.roiH = 257; }, -6},
      {"dst NULL", [](Call& c) { c.dstPtr = nullptr; }, -7},
      {"dst pitch below a row", [](Call& c) { c.dstRowBytes = 4 * 64 - 1; }, -7},
      {"threshold 0.99", [](Call& c) { c.threshold = 0.99f; }, -8},
      {"threshold 50.1", [](Call& c) { c.threshold = 50.1f; }, -8},
      {"threshold NaN", [](Call& c) { c.threshold = std::numeric_limits<float>::quiet_NaN(); }, -8},
      {"fusion 0.0099", [](Call& c) { c.fusion = 0.0099f; }, -9},
      {"fusion 0.01f (below 0.01 in double)", [](Call& c) { c.fusion = 0.01f; }, -9},
      {"fusion NaN", [](Call& c) { c.fusion = std::numeric_limits<float>::quiet_NaN(); }, -9},
      {"candidates 0", [](Call& c) { c.candidates = 0; }, -10},
      {"candidates 5", [](Call& c) { c.candidates = 5; }, -10},
      {"balance 1.01", [](Call& c) { c.balance = 1.01f; }, -11},
      {"balance NaN", [](Call& c) { c.balance = std::numeric_limits<float>::quiet_NaN(); }, -11},
  };
  // Each case builds a fresh Call, so no change carries over to the next case.
  for (const Case& k : cases) {
    Call c;
    k.change(c);
    const std::vector<uint8_t> before = c.dst;
    EXPECT_EQ(c.run(fn_), k.code) << k.what;
    EXPECT_TRUE(c.dst == before) << k.what;
  }
  Call c;
  // A null frame array and a null pitch array are both answered like a null frame, with -2.
  EXPECT_EQ(c.run(fn_, nullptr, c.rowBytes), -2);
  EXPECT_EQ(c.run(fn_, c.frames, nullptr), -2);
}

// Every case must answer 1, the success code. The cases sit on the edges of the accepted ranges,
// against the refused values just outside them in the test above.
TEST_F(Di5Export, RunsAtTheBoundsOfEveryRange) {
  struct Case {
    const char* what;
    void (*change)(Call&);
  };
  const Case cases[] = {
      {"defaults", [](Call&) {}},
      {"threshold 1 and 50", [](Call& c) { c.threshold = 1.0f; }},
      {"threshold 50", [](Call& c) { c.threshold = 50.0f; }},
      {"fusion 1, balance 0", [](Call& c) { c.fusion = 1.0f, c.balance = 0.0f; }},
      {"balance 1, one candidate", [](Call& c) { c.balance = 1.0f, c.candidates = 1; }},
      {"four candidates, lower field first", [](Call& c) { c.candidates = 4, c.order = 0, c.parity = 0; }},
      {"roi 8 x 8 at the corner", [](Call& c) { c.roiW = c.roiH = 8, c.x = 56, c.y = 40; }},
      {"roi 256 x 256, clipped", [](Call& c) { c.roiW = c.roiH = 256; }},
      {"odd y", [](Call& c) { c.y = 7; }},
  };
  for (const Case& k : cases) {
    Call c;
    k.change(c);
    EXPECT_EQ(c.run(fn_), 1) << k.what;
  }
  // x equal to width passes the checks and writes nothing.
  Call c;
  // x equal to width is accepted, while 65 gives -4. The rectangle is then empty, so the
  // destination must stay byte for byte as it was.
  c.x = c.width;
  const std::vector<uint8_t> before = c.dst;
  EXPECT_EQ(c.run(fn_), 1);
  EXPECT_TRUE(c.dst == before);
}

// In range, the export hands its arguments to the body in the body's order:
// each of the pairs it could swap (origin, rectangle, parity and field order)
// with two values apart, the same result and bytes.
TEST_F(Di5Export, GivesTheBodysResultAndBytes) {
  Call viaExport, direct;
  // Every pair that could be swapped holds two different values: x 8 and y 6, rectangle 40 by 24,
  // parity 1 and order 0. Swapping any pair would change the output.
  for (Call* c : {&viaExport, &direct}) c->x = 8, c->y = 6, c->roiW = 40, c->roiH = 24, c->parity = 1, c->order = 0;
  ASSERT_EQ(viaExport.run(fn_), 1);
  // The body takes its arguments in another order: count, destination and destination pitch come
  // before the frame size and the origin.
  ASSERT_EQ(di5Frames_8uARGB_Y(direct.frames, direct.rowBytes, kFrames, direct.dstPtr, direct.dstRowBytes, direct.width,
                               direct.height, direct.x, direct.y, direct.roiW, direct.roiH, direct.parity, direct.order,
                               direct.threshold, direct.fusion, direct.candidates, direct.balance, 0),
            1);
  EXPECT_TRUE(viaExport.dst == direct.dst);
  // This guards against a vacuous match. A call that wrote nothing would leave both buffers all
  // 0x3c, and they would compare equal.
  EXPECT_FALSE(viaExport.dst == std::vector<uint8_t>(viaExport.dst.size(), 0x3c));
}

// Interlaced footage woven from the city frames (field n from
// city_0(30 + n), rows of parity n mod 2, or (n + 1) mod 2 for the lower
// field first); the middle frame's field 4 kept. The rebuilt rows' luma must
// beat the mean of the kept rows' luma above and below.
TEST_F(Di5Export, BeatsLineAveragingOnInterlacedFootage) {
  // picture(n) loads city_03n with 4 channels, clamping n at 8. Frame k = 4 therefore weaves
  // picture 8 with itself, because 2k + 1 = 9 is clamped to 8.
  auto picture = [](int n) {
    return vptest::loadPng(vptest::dataPath("city_03" + std::to_string(std::min(n, 8)) + ".png"), 4);
  };
  auto luma = [](const uint8_t* p) { return 0.299 * p[1] + 0.587 * p[2] + 0.114 * p[3]; };
  for (int upperFirst : {1, 0}) {
    std::vector<vptest::Picture> frames;
    for (int k = 0; k < kFrames; ++k) {
      vptest::Picture f = picture(2 * k);
      const vptest::Picture second = picture(2 * k + 1);
      const size_t row = size_t(f.width) * 4;
      // Rows of parity upperFirst are overwritten with the second picture. In frame 2, picture 4
      // therefore keeps only the rows of the other parity, and those are the rows the engine
      // keeps.
      for (int y = upperFirst; y < f.height; y += 2)
        std::copy(second.rowPtr(y), second.rowPtr(y) + row, f.pixels.begin() + y * row);
      frames.push_back(std::move(f));
    }
    const vptest::Picture truth = picture(4);
    const int W = truth.width, H = truth.height, pitch = 4 * W;
    void* fp[kFrames];
    int rb[kFrames];
    for (int k = 0; k < kFrames; ++k) fp[k] = frames[k].pixels.data(), rb[k] = pitch;
    std::vector<uint8_t> out(size_t(pitch) * H, 0);
    // The parity passed equals upperFirst, which selects the rows that came from picture 5 in the
    // middle frame. Those rows are rebuilt and compared with the true picture 4.
    const int parity = upperFirst;
    // Tiles of 176 x 112 cover the frame, keeping each rectangle under the 256 limit. The tiles in
    // the last column and row may reach past the edge and are clipped, as in the bounds test.
    for (int y = 0; y < H; y += 112)
      for (int x = 0; x < W; x += 176)
        ASSERT_EQ(fn_(fp, rb, W, H, kFrames, x, y, 176, 112, out.data(), pitch, parity, upperFirst, 5.0f, 0.025f, 3,
                      0.65f, 0),
                  1);
    double engine = 0, average = 0;
    int n = 0;
    // Only rebuilt rows are scored. The scan starts at 1 or 2 so that y - 1 is always a kept row,
    // and it stops at H - 3 so that y + 1 stays inside the frame.
    for (int y = upperFirst ? 1 : 2; y < H - 3; y += 2)
      for (int x = 0; x < W; ++x, ++n) {
        const double t = luma(truth.rowPtr(y) + 4 * x);
        const double e = luma(&out[size_t(y) * pitch + 4 * x]);
        const double a = (luma(&out[size_t(y - 1) * pitch + 4 * x]) + luma(&out[size_t(y + 1) * pitch + 4 * x])) / 2;
        engine += (e - t) * (e - t);
        average += (a - t) * (a - t);
      }
    // PSNR is 10 * log10(255 squared * n / squared error), with n the number of pixels scored. It
    // is computed once for the engine's rows and once for the average of the rows above and below.
    const double pe = 10 * std::log10(255.0 * 255.0 * n / engine), pa = 10 * std::log10(255.0 * 255.0 * n / average);
    std::printf("  kxDIF5_8uARGB_Y %s first: rebuilt rows %.2f dB, line average %.2f dB\n",
                upperFirst ? "upper" : "lower", pe, pa);
    // The engine must beat plain line averaging by more than half a decibel in both field orders.
    EXPECT_GT(pe, pa + 0.5);
  }
}

}  // namespace
