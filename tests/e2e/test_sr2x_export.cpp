// kxSR2X_NFrames_8uRGB_Y as a caller binds it: by name from the library
// opened by file name. It refuses what would read or write outside the
// caller's buffers, gives the body's result, and lets nothing escape.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engines/sr2x/sr2x_argb.h"
#include "support/address_space.h"
#include "support/loaded_library.h"
#include "vidproc.h"

namespace {

using Sr2xFn = decltype(&kxSR2X_NFrames_8uRGB_Y);

class Sr2xExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib_.loaded()) << lib_.error();
    fn_ = lib_.bind<Sr2xFn>("kxSR2X_NFrames_8uRGB_Y");
    ASSERT_NE(fn_, nullptr);
  }
  vptest::LoadedLibrary lib_;
  Sr2xFn fn_ = nullptr;
};

// Seven patterned ARGB frames and a 2x destination.
struct Buffers {
  int w, h, pitch, dstPitch;
  std::vector<uint8_t> frame[7], dst;
  const void* frames[7];
  int pitches[7];
  float threshold[4] = {2, 4, 4, 4}, weight[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
  float balance[4] = {0.65f, 0.65f, 0.65f, 0.65f};
  int counts[2] = {3, 3};
  Buffers(int w_, int h_) : w(w_), h(h_), pitch(4 * w_ + 8), dstPitch(8 * w_ + 16) {
    for (int k = 0; k < 7; ++k) {
      frame[k].resize(size_t(pitch) * h);
      for (size_t i = 0; i < frame[k].size(); ++i) frame[k][i] = uint8_t((i * 7 + i / pitch * 5 + k * 3) % 251);
      frames[k] = frame[k].data();
      pitches[k] = pitch;
    }
    dst.assign(size_t(dstPitch) * 2 * h, 0x77);
  }
  int call(Sr2xFn fn, const void* const* f, const int* p, int x, int y, int tw, int th, void* d, int dp,
           int count = 7) {
    return fn(f, p, w, h, count, x, y, tw, th, d, dp, threshold, 1.0f, weight, counts, balance, 0);
  }
};

TEST_F(Sr2xExport, RefusesWhatWouldReadOrWriteOutsideTheCallersBuffers) {
  Buffers b(48, 40);
  const std::vector<uint8_t> before = b.dst;
  int shortPitch[7];
  for (int& p : shortPitch) p = b.pitch;
  shortPitch[4] = 4 * b.w - 1;
  const void* noCentre[7];
  for (int k = 0; k < 7; ++k) noCentre[k] = b.frames[k];
  noCentre[3] = nullptr;
  EXPECT_EQ(b.call(fn_, nullptr, b.pitches, 0, 0, 16, 16, b.dst.data(), b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, b.frames, nullptr, 0, 0, 16, 16, b.dst.data(), b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, noCentre, b.pitches, 0, 0, 16, 16, b.dst.data(), b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, b.frames, shortPitch, 0, 0, 16, 16, b.dst.data(), b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, b.frames, b.pitches, b.w, 0, 16, 16, b.dst.data(), b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, b.frames, b.pitches, 0, -1, 16, 16, b.dst.data(), b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, b.frames, b.pitches, 0, 0, 0, 16, b.dst.data(), b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, b.frames, b.pitches, 0, 0, 16, 16, nullptr, b.dstPitch), 0);
  EXPECT_EQ(b.call(fn_, b.frames, b.pitches, 0, 0, 16, 16, b.dst.data(), 8 * b.w - 1), 0);
  EXPECT_EQ(b.call(fn_, b.frames, b.pitches, 0, 0, 16, 16, b.dst.data(), b.dstPitch, 6), 0);
  EXPECT_TRUE(b.dst == before);
  for (float v : b.balance) EXPECT_EQ(v, 0.65f);
}

TEST_F(Sr2xExport, GivesTheBodysResultAndPixels) {
  Buffers viaExport(64, 52), direct(64, 52);
  const void* withMissing[7];
  for (int k = 0; k < 7; ++k) withMissing[k] = viaExport.frames[k];
  withMissing[6] = nullptr;
  ASSERT_EQ(
      viaExport.call(fn_, withMissing, viaExport.pitches, 20, 10, 30, 50, viaExport.dst.data(), viaExport.dstPitch), 1);
  for (int k = 0; k < 7; ++k) withMissing[k] = direct.frames[k];
  withMissing[6] = nullptr;
  ASSERT_EQ(sr2xNFrames_8u(withMissing, direct.pitches, direct.w, direct.h, 7, 20, 10, 30, 50, direct.dst.data(),
                           direct.dstPitch, direct.threshold, 1.0f, direct.weight, direct.counts, direct.balance, 0),
            1);
  EXPECT_TRUE(viaExport.dst == direct.dst);
  EXPECT_FALSE(viaExport.dst == std::vector<uint8_t>(viaExport.dst.size(), 0x77));
  // The missing neighbour cleared the caller's balance.
  for (float v : viaExport.balance) EXPECT_EQ(v, 0.0f);
}

// Frames one or a few pixels high or wide enlarge like any other: constant
// frames give the constant everywhere the call writes (the colour of a large
// constant frame), with all frames present the caller's balance stays, and
// the 2x frame's last row and column keep the sentinel. Run under the
// sanitizers and valgrind, this also shows that no work image is read unset.
TEST_F(Sr2xExport, FramesOfOneToThreeRowsOrColumnsEnlargeExactly) {
  auto constantRun = [&](int w, int h, std::vector<uint8_t>& dst, float balance[4]) {
    std::vector<uint8_t> frame(size_t(4) * w * h);
    for (size_t i = 0; i < frame.size(); i += 4) frame[i] = 9, frame[i + 1] = 200, frame[i + 2] = 90, frame[i + 3] = 40;
    const void* frames[7];
    int pitches[7];
    for (int k = 0; k < 7; ++k) frames[k] = frame.data(), pitches[k] = 4 * w;
    dst.assign(size_t(16) * w * h, 0x77);
    float threshold[4] = {2, 4, 4, 4}, weight[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 1.0f / 255};
    int counts[2] = {3, 3};
    return fn_(frames, pitches, w, h, 7, 0, 0, w, h, dst.data(), 8 * w, threshold, 1.0f, weight, counts, balance, 0);
  };
  std::vector<uint8_t> big;
  float balance[4] = {0.65f, 0.65f, 0.65f, 0.65f};
  ASSERT_EQ(constantRun(64, 64, big, balance), 1);
  const uint8_t* colour = &big[size_t(8 * 64) * 10 + 4 * 10];
  for (int w : {1, 2, 3, 70})
    for (int h : {1, 2, 3, 70}) {
      if (w == 70 && h == 70) continue;
      std::vector<uint8_t> dst;
      float bal[4] = {0.65f, 0.65f, 0.65f, 0.65f};
      ASSERT_EQ(constantRun(w, h, dst, bal), 1) << w << "x" << h;
      for (float v : bal) EXPECT_EQ(v, 0.65f) << w << "x" << h << ": every frame was there";
      for (int y = 0; y < 2 * h; ++y)
        for (int x = 0; x < 2 * w; ++x) {
          const uint8_t* px = &dst[size_t(8 * w) * y + 4 * x];
          const bool written = x < 2 * w - 1 && y < 2 * h - 1;
          ASSERT_EQ(px[0], 0x77) << "alpha at " << x << "," << y;
          for (int c = 1; c < 4; ++c)
            ASSERT_EQ(px[c], written ? colour[c] : 0x77) << w << "x" << h << " at " << x << "," << y << " c" << c;
        }
    }
}

// With temporal balance 0 no temporal candidate is ever kept: however many
// temporal slots the call asks for, they stay empty and weigh nothing, also
// at thresholds whose detail offset would otherwise lend an empty slot a key.
TEST_F(Sr2xExport, EmptyTemporalSlotsDoNotChangeASpatialOnlyResult) {
  for (float t : {100.0f, 150.0f, 200.0f}) {
    std::vector<uint8_t> first;
    for (int temporal : {1, 4, 9}) {
      Buffers b(64, 60);
      for (float& v : b.balance) v = 0.0f;
      for (float& v : b.threshold) v = t;
      b.counts[1] = temporal;
      ASSERT_EQ(b.call(fn_, b.frames, b.pitches, 0, 0, b.w, b.h, b.dst.data(), b.dstPitch), 1);
      if (first.empty())
        first = b.dst;
      else
        EXPECT_TRUE(b.dst == first) << "threshold " << t << ", " << temporal << " temporal slots";
    }
  }
}

// A destination pitch of 2^30 bytes or more cannot be addressed two rows at a
// time: the call says it wrote nothing. (A frame one row high writes only
// the 2x frame's first row, so a buffer of one row would do.)
TEST_F(Sr2xExport, AnUnaddressableDestinationPitchIsAFailure) {
  Buffers b(8, 1);
  std::vector<uint8_t> dst(size_t(8) * b.w, 0x77);
  EXPECT_EQ(b.call(fn_, b.frames, b.pitches, 0, 0, b.w, b.h, dst.data(), 1 << 30), 0);
  EXPECT_TRUE(dst == std::vector<uint8_t>(dst.size(), 0x77));
}

TEST_F(Sr2xExport, AnAllocationFailureComesBackAsZero) {
#ifdef VP_ASAN
  GTEST_SKIP() << "the address sanitizer's allocator does not return failed allocations";
#else
  // One large tile in a process whose address space is held close to what it
  // uses once its threads are up: the work images cannot all be had, and the
  // export answers 0 instead of letting the exception out.
  const int w = 2048, h = 1024;
  std::vector<uint8_t> frame(size_t(4) * w * h, 100);
  std::unique_ptr<uint8_t[]> dst(new uint8_t[size_t(16) * w * h]);
  const void* frames[7];
  int pitches[7];
  for (int k = 0; k < 7; ++k) frames[k] = frame.data(), pitches[k] = 4 * w;
  float threshold[4] = {2, 4, 4, 4}, weight[4] = {1, 1, 1, 1}, balance[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  int counts[2] = {3, 3};
  const int code = vptest::runInChild([&] {
    if (!vptest::limitAddressSpace(4 * 1024)) return 3;
    try {
      const int r =
          fn_(frames, pitches, w, h, 7, 0, 0, w, h, dst.get(), 8 * w, threshold, 1.0f, weight, counts, balance, 0);
      return r == 0 ? 0 : 4;
    } catch (...) {
      return 5;  // the exception left the export
    }
  });
  EXPECT_EQ(code, 0) << "negative: the child died of that signal";
#endif
}

}  // namespace
