// A host's cancel through the progress callback, in each video-object family
// at both depths: whatever value cancels, ERR_FRAME_UNAVAILABLE among them
// (which a source frame uses for "no frame at this time"), Proc answers it,
// writes nothing, asks and fetches nothing after it, and computes the
// cancelled frame afresh at the next Proc.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/interlaced_clip.h"
#include "support/loaded_library.h"
#include "vidproc.h"

namespace {

using vptest::ClipHost;
constexpr int kStep = vptest::kFieldStep;
constexpr int32_t kTime = 2 * kStep;  // clip frame 2: every deinterlacing input exists

const vptest::InterlacedClip& clip() { return vptest::interlacedClip(); }

// One family as a plug-in drives it: its calls on an object, its output
// scale and the tiles of its result frame for the clip's size.
struct Family {
  std::string name;
  int scale;
  int resultTiles;
  std::function<ObjHandle*(ClipHost&, int mode)> init;
  std::function<int(ObjHandle*)> param;
  std::function<int(ObjHandle*, ClipHost&, void* out, int pitch, int w, int h)> proc;
  std::function<void(ObjHandle*)> clear;
};

std::vector<Family> families(const vptest::LoadedLibrary& lib) {
  const auto rezInit = lib.bind<decltype(&kxRez2XInit)>("kxRez2XInit");
  const auto rezParam = lib.bind<decltype(&kxRez2XParam)>("kxRez2XParam");
  const auto rezProc = lib.bind<decltype(&kxRez2XProc)>("kxRez2XProc");
  const auto rezClear = lib.bind<decltype(&kxRez2XClearCache)>("kxRez2XClearCache");
  const auto rdiInit = lib.bind<decltype(&kxRezDI2XInit)>("kxRezDI2XInit");
  const auto rdiParam = lib.bind<decltype(&kxRezDI2XParam)>("kxRezDI2XParam");
  const auto rdiProc = lib.bind<decltype(&kxRezDI2XProc)>("kxRezDI2XProc");
  const auto rdiClear = lib.bind<decltype(&kxRezDI2XClearCache)>("kxRezDI2XClearCache");
  const auto diInit = lib.bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit");
  const auto diParam = lib.bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam");
  const auto diProc = lib.bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
  const auto diClear = lib.bind<decltype(&kxDeInterlaceClearCache)>("kxDeInterlaceClearCache");
  if (!(rezInit && rezParam && rezProc && rezClear && rdiInit && rdiParam && rdiProc && rdiClear && diInit &&
        diParam && diProc && diClear))
    return {};
  const auto init = [](auto fn) {
    return [fn](ClipHost& host, int mode) {
      return fn(vptest::fetchClipFrame, vptest::askClipProgress, &host, kStep, 1, clip().W, clip().H, mode);
    };
  };
  const auto proc = [](auto fn) {
    return [fn](ObjHandle* h, ClipHost& host, void* out, int pitch, int w, int hgt) {
      return fn(h, &host, kTime, out, pitch, w, hgt);
    };
  };
  // The result frames' tiles at 352 x 224: 4 x 4 of the 2x frame, 2 x 2 of
  // the deinterlaced one.
  return {
      {"2x", 2, 16, init(rezInit),
       [rezParam](ObjHandle* h) { return rezParam(h, kStep, 4.0f, 0.0f, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0); },
       proc(rezProc), [rezClear](ObjHandle* h) { (void)rezClear(h); }},
      {"deinterlace then 2x", 2, 16, init(rdiInit),
       [rdiParam](ObjHandle* h) {
         return rdiParam(h, kStep, 0, 2, 5.0f, 0.025f, 0.65f, 4.0f, 0.0f, 0.65f, 1.1f, 1.1f, 3, 1, 0, 0);
       },
       proc(rdiProc), [rdiClear](ObjHandle* h) { (void)rdiClear(h); }},
      {"deinterlace", 1, 4, init(diInit),
       [diParam](ObjHandle* h) { return diParam(h, 0, 2, 5.0f, 0.025f, 0.65f, kStep); }, proc(diProc), diClear},
  };
}

TEST(VideoObjectCancels, AProgressAnswerIsProcsAnswerWithNothingWrittenOrComputedAfterIt) {
  vptest::LoadedLibrary lib;
  ASSERT_TRUE(lib.loaded()) << lib.error();
  const auto freeObj = lib.bind<decltype(&kxObjFree)>("kxObjFree");
  const std::vector<Family> all = families(lib);
  ASSERT_TRUE(freeObj != nullptr && all.size() == 3);
  // 2048 is the host's value here, not "no frame"; 2049 is a source frame's
  // own status for an interrupted fetch.
  const int answers[] = {ERR_FRAME_UNAVAILABLE, 7, -3, ERR_FRAME_CANCELLED};

  for (const Family& f : all)
    for (const int mode : {1, 2}) {
      SCOPED_TRACE(f.name + (mode == 1 ? ", 8-bit" : ", 16-bit"));
      ClipHost host;
      host.depth = mode;
      ObjHandle* obj = f.init(host, mode);
      ASSERT_NE(obj, nullptr);
      ASSERT_EQ(f.param(obj), 0);
      const int w = f.scale * clip().W, h = f.scale * clip().H, pitch = 4 * mode * w;
      std::vector<uint8_t> out;
      const auto proc = [&] {
        out.assign(size_t(pitch) * h, 0x5a);
        return f.proc(obj, host, out.data(), pitch, w, h);
      };
      const auto untouched = [&] { return out == std::vector<uint8_t>(out.size(), 0x5a); };
      // Stops at the cancel: no question or fetch after it.
      const auto expectCancelled = [&](int answer, int at) {
        host.resetCounts();
        host.cancelAt = at;
        host.cancelAnswer = answer;
        host.fetchesAtCancel = -1;
        EXPECT_EQ(proc(), answer) << answer;
        EXPECT_TRUE(untouched()) << answer;
        EXPECT_EQ(host.progressCalls, at) << answer;
        EXPECT_EQ(host.totalFetches(), host.fetchesAtCancel) << answer;
        host.cancelAt = 0;
      };

      // At the first question: in the deinterlace-then-2x family that is a
      // deinterlaced input's, whose cancel stops the 2x frame too.
      for (const int answer : answers) expectCancelled(answer, 1);
      host.resetCounts();
      ASSERT_EQ(proc(), 0);
      EXPECT_FALSE(untouched());
      const std::vector<uint8_t> whole = out;
      const int questions = host.progressCalls;
      ASSERT_GE(questions, f.resultTiles);

      // At the result frame's first tile, its inputs all made: only the
      // result frame is left uncached, and the next Proc computes it alone.
      f.clear(obj);
      expectCancelled(ERR_FRAME_UNAVAILABLE, questions - f.resultTiles + 1);
      host.resetCounts();
      EXPECT_EQ(proc(), 0);
      EXPECT_EQ(host.progressCalls, f.resultTiles);
      EXPECT_EQ(host.totalFetches() - host.otherFetches, 0) << "the clip frames stay cached";
      EXPECT_EQ(out, whole);
      EXPECT_EQ(freeObj(obj), 1);
    }
}

}  // namespace
