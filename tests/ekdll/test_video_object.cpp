// The frame of the video-object families: building at Init, finding the
// object in Param and Proc with the bad-handle status, rendering the result
// frame, and what happens when memory runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/address_space.h"
#include "video_object.h"

namespace {

int gFetches = 0;

// A grey host frame of any size, 8-bit.
int greyFrame(void*, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  ++gFetches;
  if (time < 0) return KX_CB_NO_FRAME;
  for (int y = 0; y < h; ++y) std::memset(static_cast<uint8_t*>(dst) + size_t(y) * rowBytes, 128, size_t(4) * w);
  *bytesPerSample = 1;
  return 0;
}

int gAlive = 0;

// A family of one source frame as its result.
struct SourceObject : VideoObject {
  std::unique_ptr<CFrameYUVfromARGB<uint8_t>> result;
  SourceObject(int w, int h, FrameGetCallback cb) : result(std::make_unique<CFrameYUVfromARGB<uint8_t>>(w, h, 0, cb, nullptr)) {
    ++gAlive;
  }
  ~SourceObject() override { --gAlive; }
};

struct OtherObject : VideoObject {};

ObjHandle* makeSource(int mode, int w, int h, FrameGetCallback cb = greyFrame) {
  return createVideoObject(kRez2XIds, mode, w, h, 2, [&] { return std::make_unique<SourceObject>(w, h, cb); });
}

template <class Fn>
int call(ObjHandle* h, Fn&& fn) {
  return withVideoObject<SourceObject>(h, kRez2XIds, int(ERR_BAD_HANDLE), fn);
}

TEST(VideoObject, InitRefusesBadModesAndSizesAndReleasesAPartialBuild) {
  for (const int mode : {0, 3, -1}) EXPECT_EQ(makeSource(mode, 8, 8), nullptr) << mode;
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{-1, 8}, {8, -1}, {1 << 28, 8}, {40000, 40000}})
    EXPECT_EQ(makeSource(1, w, h), nullptr) << w << "x" << h;
  EXPECT_TRUE(videoSizeOk(0, 0, 2, 2));
  EXPECT_TRUE(videoSizeOk(1920, 1080, 2, 2));
  EXPECT_FALSE(videoSizeOk(1 << 28, 1, 2, 1));

  // A build that fails half-way leaves nothing behind.
  struct Half : VideoObject {
    SourceObject first{4, 4, greyFrame};
    Half() { throw MemoryException(); }
  };
  const int alive = gAlive, live = liveObjectCount();
  EXPECT_EQ(createVideoObject(kRez2XIds, 1, 4, 4, 2, [] { return std::make_unique<Half>(); }), nullptr);
  EXPECT_EQ(createVideoObject(kRez2XIds, 1, 4, 4, 2, []() -> std::unique_ptr<Half> { throw std::bad_alloc(); }),
            nullptr);
  EXPECT_EQ(gAlive, alive);
  EXPECT_EQ(liveObjectCount(), live);
}

// Each dimension on its own: a 0 in one never lets the other be one that
// would be refused with a 1 there (2 x width, 4 x width and the tile
// origins are int arithmetic).
TEST(VideoObject, SizesAreCheckedInEachDimensionOnItsOwn) {
  for (const int mode : {1, 2})
    for (const int scale : {1, 2}) {
      for (const auto& [w, h] : std::vector<std::pair<int, int>>{
               {INT_MAX, 0}, {0, INT_MAX}, {1 << 30, 0}, {0, 1 << 30}, {1 << 29, 0}, {0, 1 << 27}}) {
        EXPECT_FALSE(videoSizeOk(w, h, mode, scale)) << w << "x" << h << " mode " << mode << " scale " << scale;
        EXPECT_EQ(videoSizeOk(w, h, mode, scale), videoSizeOk(std::max(w, 1), std::max(h, 1), mode, scale));
      }
      for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {0, 1080}, {1920, 0}, {0, 1 << 20}})
        EXPECT_TRUE(videoSizeOk(w, h, mode, scale)) << w << "x" << h << " mode " << mode << " scale " << scale;
    }
}

// The rejection table of Param and Proc: every handle that does not name a
// live object of the family with the family's context.
TEST(VideoObject, ParamAndProcRejectWhatIsNotTheirs) {
  ObjHandle* mine = makeSource(1, 8, 8);
  ObjHandle* freed = makeSource(2, 8, 8);
  ObjHandle* otherFamily = createVideoObject(kDeInterlaceIds, 1, 8, 8, 1, [] { return std::make_unique<SourceObject>(8, 8, greyFrame); });
  ObjHandle* otherContext = createVideoObject(kRez2XIds, 1, 8, 8, 2, [] { return std::make_unique<OtherObject>(); });
  ASSERT_TRUE(mine && freed && otherFamily && otherContext);
  ASSERT_TRUE(removeObject(freed));
  struct Row { const char* what; ObjHandle* h; };
  const Row rows[] = {{"NULL", nullptr},
                      {"forged", reinterpret_cast<ObjHandle*>(uintptr_t(0x00070007))},
                      {"freed", freed},
                      {"other family", otherFamily},
                      {"other context", otherContext}};
  for (const Row& r : rows) {
    bool ran = false;
    EXPECT_EQ(call(r.h, [&](SourceObject&, uint32_t) { ran = true; return 0; }), ERR_BAD_HANDLE) << r.what;
    EXPECT_FALSE(ran) << r.what;
  }
  uint32_t seenId = 0;
  EXPECT_EQ(call(mine, [&](SourceObject&, uint32_t id) { seenId = id; return 7; }), 7);
  EXPECT_EQ(seenId, uint32_t(KX_ID_REZ2X_8U));
  // What a body throws never leaves: out of memory has its status.
  EXPECT_EQ(call(mine, [](SourceObject&, uint32_t) -> int { throw MemoryException(); }), VP_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(call(mine, [](SourceObject&, uint32_t) -> int { throw std::bad_alloc(); }), VP_STATUS_OUT_OF_MEMORY);
  EXPECT_EQ(call(mine, [](SourceObject&, uint32_t) -> int { throw std::runtime_error("x"); }), ERR_BAD_HANDLE);
  for (ObjHandle* h : {mine, otherFamily, otherContext}) EXPECT_TRUE(removeObject(h));
}

// A free from inside the object's own call invalidates the handle at once
// and destroys the object when the call returns.
TEST(VideoObject, AFreeFromInsideACallWaitsForTheCall) {
  ObjHandle* h = makeSource(1, 8, 8);
  const int alive = gAlive;
  EXPECT_EQ(call(h, [&](SourceObject& ctx, uint32_t) {
              EXPECT_TRUE(removeObject(h));
              EXPECT_FALSE(findObject(h));
              EXPECT_EQ(gAlive, alive);
              ctx.result->time = 5;  // still a whole object
              return 0;
            }),
            0);
  EXPECT_EQ(gAlive, alive - 1);
}

TEST(VideoObject, RenderWritesTheResultOrLeavesTheOutputUntouched) {
  ObjHandle* h = makeSource(1, 16, 8);
  std::vector<uint8_t> out(size_t(4) * 16 * 8, 9);
  gFetches = 0;
  auto render = [&](int32_t t, void* dst, int rowBytes, int w, int hgt) {
    return call(h, [&](SourceObject& c, uint32_t) { return renderResult(*c.result, t, dst, rowBytes, w, hgt, 0); });
  };
  // A buffer that cannot take the output: refused before any fetch.
  EXPECT_EQ(render(0, nullptr, 64, 16, 8), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(render(0, out.data(), 63, 16, 8), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(render(0, out.data(), 64, -1, 8), VP_STATUS_BAD_BUFFER);
  EXPECT_EQ(gFetches, 0);
  EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 9));
  ASSERT_EQ(render(0, out.data(), 64, 16, 8), 0);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 4 == 0 ? 9 : 128) << i;
  ASSERT_EQ(render(0, out.data(), 64, 16, 8), 0);
  EXPECT_EQ(gFetches, 1) << "the second request is served from the cache";
  EXPECT_TRUE(removeObject(h));
}

// In a child whose address space is held close to what it uses, the fetch
// buffer of a large source frame cannot be had: Proc's status is
// VP_STATUS_OUT_OF_MEMORY, the frame uncached, the output untouched.
TEST(VideoObject, RunningOutOfMemoryInProcIsAStatus) {
#ifdef VP_ASAN
  GTEST_SKIP() << "the address sanitizer's allocator does not return failed allocations";
#else
  const int code = vptest::runInChild([] {
    const int w = 4096, hgt = 4096;
    ObjHandle* h = makeSource(1, w, hgt);
    if (h == nullptr) return 2;
    std::vector<uint8_t> out(size_t(4) * 32 * 32, 9);
    if (!vptest::limitAddressSpace(32 * 1024)) return 3;
    try {
      Frame* result = nullptr;
      const int rc = call(h, [&](SourceObject& c, uint32_t) {
        result = c.result.get();
        c.result->time = 77;  // a cache entry for another time
        return renderResult(*c.result, 160, out.data(), 4 * 32, 32, 32, 0);
      });
      if (rc != VP_STATUS_OUT_OF_MEMORY) return 4;
      if (result == nullptr || result->time != TIME_NONE) return 5;
      for (uint8_t v : out)
        if (v != 9) return 6;
      return 0;
    } catch (...) {
      return 7;
    }
  });
  EXPECT_EQ(code, 0) << "negative: the child died of that signal";
#endif
}

}  // namespace
