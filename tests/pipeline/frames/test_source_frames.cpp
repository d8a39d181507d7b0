// Source frames: the frame-fetch callback's answers, the conversion to
// planar YCbCr, and the chroma medians per frame and per field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pipeline/frames/FrameP_tsp.h"
#include "support/colour_reference.h"
#include "support/test_images.h"
#include "vpp/median.h"

namespace {

// What the host callback does, and what it saw.
struct Host {
  int answer = 0;
  int depth = 1;        // written to *bytesPerSample; 0: left unset
  int sampleBytes = 1;  // how the pixels are written
  int calls = 0;
  int32_t lastTime = 0;
  int lastRowBytes = 0, lastW = 0, lastH = 0;
  uintptr_t lastDst = 0;
};

// A ramp with a non-linear term, so that every median mode changes both
// chroma planes.
int pattern(int x, int y, int c) { return (x * 37 + y * 11 + c * 71 + (x * x * y + c) % 29 * 5) % 256; }

int fetch(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  Host& host = *static_cast<Host*>(user);
  ++host.calls;
  host.lastTime = time;
  host.lastRowBytes = rowBytes;
  host.lastW = w;
  host.lastH = h;
  host.lastDst = reinterpret_cast<uintptr_t>(dst);
  if (host.answer != 0) return host.answer;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        const int v = c == 0 ? 255 : pattern(x, y, c);
        if (host.sampleBytes == 1)
          static_cast<uint8_t*>(dst)[size_t(y) * rowBytes + 4 * x + c] = uint8_t(v);
        else
          reinterpret_cast<short*>(static_cast<uint8_t*>(dst) + size_t(y) * rowBytes)[4 * x + c] = short(v * 128);
      }
  if (host.depth != 0) *bytesPerSample = host.depth;
  return 0;
}

template <class T>
void fillPlanes(CFrameP<T>& f, T v) {
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < f.planes[k].height; ++y) std::fill(f.planes[k].rowPtr(y), f.planes[k].rowPtr(y) + f.planes[k].width, v);
}

template <class T>
bool planesAre(const CFrameP<T>& f, T v) {
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < f.planes[k].height; ++y)
      for (int x = 0; x < f.planes[k].width; ++x)
        if (f.planes[k].at(x, y) != v) return false;
  return true;
}

// (callback answer, depth set) -> computeFrame's status; on failure the
// planes keep what they held.
template <class T>
void expectAnswerTable() {
  struct Case { int answer, depth, status; };
  const Case cases[] = {{KX_CB_NO_FRAME, 1, ERR_FRAME_UNAVAILABLE}, {KX_CB_INTERRUPTED, 1, ERR_FRAME_CANCELLED},
                        {2068, 1, ERR_FRAME_FETCH},                 {-1, 1, ERR_FRAME_FETCH},
                        {0, 3, ERR_BAD_DEPTH},                      {0, 0, ERR_BAD_DEPTH},
                        {0, 1, 0},                                  {0, 2, 0}};
  for (const Case& c : cases) {
    Host host;
    host.answer = c.answer;
    host.depth = c.depth;
    host.sampleBytes = sizeof(T);
    CFrameYUVfromARGB<T> f(12, 6, 0, fetch, &host);
    fillPlanes<T>(f, T(99));
    f.time = 40;
    EXPECT_EQ(f.computeFrame(), c.status) << c.answer << " depth " << c.depth;
    EXPECT_EQ(planesAre<T>(f, T(99)), c.status != 0) << c.answer;
    // Through the graph: "no frame" is success with the frame uncached.
    fillPlanes<T>(f, T(99));
    f.time = TIME_NONE;
    EXPECT_EQ(f.Frame::getFrame(40), c.status == ERR_FRAME_UNAVAILABLE ? 0 : c.status);
    EXPECT_EQ(f.time, c.status == 0 ? 40 : TIME_NONE);
  }
  CFrameYUVfromARGB<T> none(4, 4, 0, nullptr, nullptr);
  EXPECT_EQ(none.Frame::getFrame(0), ERR_NO_FRAME_CALLBACK);
  EXPECT_EQ(none.time, TIME_NONE);
}

TEST(SourceFrames, CallbackAnswers8u) { expectAnswerTable<uint8_t>(); }
TEST(SourceFrames, CallbackAnswers16s) { expectAnswerTable<short>(); }

TEST(SourceFrames, CallbackArgumentsAndConversion) {
  Host host;
  CFrameYUVfromARGB<uint8_t> f8(13, 7, 0, fetch, &host);
  ASSERT_EQ(f8.Frame::getFrame(-24), 0);
  EXPECT_EQ(host.lastTime, -24);
  EXPECT_EQ(host.lastW, 13);
  EXPECT_EQ(host.lastH, 7);
  EXPECT_GE(host.lastRowBytes, 4 * 13);
  EXPECT_EQ(host.lastRowBytes % 32, 0);
  EXPECT_EQ(host.lastDst % 32, 0u);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const vptest::Px e = vptest::refYCbCr8(pattern(x, y, 1), pattern(x, y, 2), pattern(x, y, 3));
      ASSERT_EQ((vptest::Px{f8.planes[0].at(x, y), f8.planes[1].at(x, y), f8.planes[2].at(x, y)}), e) << x << "," << y;
    }
  Host host16;
  host16.sampleBytes = 2;
  host16.depth = 2;
  CFrameYUVfromARGB<short> f16(9, 5, 0, fetch, &host16);
  ASSERT_EQ(f16.Frame::getFrame(8), 0);
  EXPECT_GE(host16.lastRowBytes, 8 * 9);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      const vptest::F3 e = vptest::refYCbCr32f(float(pattern(x, y, 1) * 128), float(pattern(x, y, 2) * 128),
                                               float(pattern(x, y, 3) * 128), 32767.0f);
      ASSERT_EQ(f16.planes[0].at(x, y), vptest::trunc16s(e.a));
      ASSERT_EQ(f16.planes[1].at(x, y), vptest::trunc16s(e.b));
      ASSERT_EQ(f16.planes[2].at(x, y), vptest::trunc16s(e.c));
    }
  EXPECT_EQ(host16.calls, 1);
  ASSERT_EQ(f16.Frame::getFrame(8), 0);
  EXPECT_EQ(host16.calls, 1) << "a cached frame does not fetch";
}

// The median of mode m at (x, y) of a plane, rows `rowStep` frame rows apart.
template <class T>
int medianAt(const Image<T>& p, int x, int y, int mode, int rowStep) {
  std::vector<int> v;
  for (int dy = -mode; dy <= mode; ++dy)
    for (int dx = -mode; dx <= mode; ++dx) {
      const bool cross = dx == 0 || dy == 0;
      if (mode == 3 || (cross && std::abs(dx) + std::abs(dy) <= mode)) v.push_back(p.at(x + dx, y + dy * rowStep));
    }
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Expects `filtered` to be `before` with the median of `mode` over the part
// of the plane (or of each field) whose window lies inside, the border
// unchanged; answers how many pixels lie in that part.
template <class T>
int expectChromaMedian(const Image<T>& filtered, const Image<T>& before, int mode, int interlaced) {
  const int w = before.width, h = before.height, r = mode;
  int changedRegion = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool inside;
      if (interlaced == 0) {
        inside = x >= r && x < w - r && y >= r && y < h - r;
      } else {
        const int fieldRow = y >> 1, rows = ((h - 1) >> 1) - 2 * r;
        inside = x >= r && x < w - r && fieldRow >= r && fieldRow < r + rows;
      }
      const int expected = inside ? medianAt(before, x, y, mode, interlaced ? 2 : 1) : before.at(x, y);
      EXPECT_EQ(int(filtered.at(x, y)), expected)
          << "mode " << mode << " il " << interlaced << " " << w << "x" << h << " at " << x << "," << y;
      if (int(filtered.at(x, y)) != expected) return -1;
      changedRegion += inside;
    }
  return changedRegion;
}

// filterChroma's written region per mode, frame or field, plane size; the
// rest of the plane keeps its values.
TEST(SourceFrames, ChromaMediansPerFrameAndPerField) {
  struct Case { int mode, interlaced, w, h; };
  const Case cases[] = {{1, 0, 10, 10}, {2, 0, 10, 10}, {3, 0, 10, 10}, {3, 0, 6, 6},  {2, 1, 10, 10},
                        {2, 1, 10, 20}, {1, 1, 9, 11},  {3, 1, 16, 23}, {1, 0, 2, 2}};
  for (const Case& c : cases) {
    CFrameYUVfromARGB<short> f(c.w, c.h, 0, nullptr, nullptr);
    vptest::fillRandom(f.planes[1], uint32_t(c.w * 100 + c.h), 0, 32767);
    Image<short> before(c.w, c.h);
    for (int y = 0; y < c.h; ++y) std::copy(f.planes[1].rowPtr(y), f.planes[1].rowPtr(y) + c.w, before.rowPtr(y));
    ASSERT_EQ(f.filterChroma(1, c.mode, c.interlaced), 0);
    const int changedRegion = expectChromaMedian(f.planes[1], before, c.mode, c.interlaced);
    ASSERT_GE(changedRegion, 0);
    if (c.mode == 2 && c.interlaced && c.h == 20) {
      EXPECT_EQ(changedRegion, 2 * 6 * 5);
    }
    if (c.mode == 2 && c.interlaced && c.h == 10) {
      EXPECT_EQ(changedRegion, 0);
    }
  }
}

TEST(SourceFrames, ChromaModesAreCheckedAndCapped) {
  CFrameYUVfromARGB<uint8_t> f(10, 10, 0, nullptr, nullptr);
  vptest::fillRandom(f.planes[1], 4, 0, 255);
  const auto before = vptest::samples(f.planes[1]);
  EXPECT_EQ(f.filterChroma(3, 1, 0), ERR_BAD_PLANE);
  EXPECT_EQ(f.filterChroma(-1, 1, 0), ERR_BAD_PLANE);
  EXPECT_EQ(f.filterChroma(1, 4, 0), ERR_BAD_PLANE);
  EXPECT_EQ(f.filterChroma(1, -1, 0), ERR_BAD_PLANE);
  EXPECT_EQ(f.filterChroma(1, 0, 0), 0);
  EXPECT_EQ(vptest::samples(f.planes[1]), before);

  // A mode above 3 is filtered as 3 and stored as 3; the luma is never filtered.
  Host host;
  CFrameYUVfromARGB<uint8_t> seven(16, 16, 0, fetch, &host), three(16, 16, 0, fetch, &host),
      plain(16, 16, 0, fetch, &host);
  seven.chromaFilter = 7;
  three.chromaFilter = 3;
  seven.interlaced = three.interlaced = 1;
  ASSERT_EQ(seven.Frame::getFrame(0), 0);
  ASSERT_EQ(three.Frame::getFrame(0), 0);
  ASSERT_EQ(plain.Frame::getFrame(0), 0);
  EXPECT_EQ(seven.chromaFilter, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(vptest::samples(seven.planes[k]), vptest::samples(three.planes[k])) << k;
  EXPECT_EQ(vptest::samples(seven.planes[0]), vptest::samples(plain.planes[0]));
  EXPECT_NE(vptest::samples(seven.planes[1]), vptest::samples(plain.planes[1]));
}

// An evaluation filters both chroma planes, Cb and Cr, with the median of
// its mode (per frame or per field) and leaves the luma as converted: each
// plane against the median of the unfiltered frame's plane.
TEST(SourceFrames, EvaluationFiltersBothChromaPlanes) {
  struct Case { int chromaFilter, interlaced, mode; };
  const Case cases[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {2, 1, 2}, {7, 1, 3}};
  Host host;
  CFrameYUVfromARGB<uint8_t> plain(20, 26, 0, fetch, &host);
  ASSERT_EQ(plain.Frame::getFrame(0), 0);
  for (const Case& c : cases) {
    CFrameYUVfromARGB<uint8_t> f(20, 26, 0, fetch, &host);
    f.chromaFilter = c.chromaFilter;
    f.interlaced = c.interlaced;
    ASSERT_EQ(f.Frame::getFrame(0), 0);
    EXPECT_EQ(vptest::samples(f.planes[0]), vptest::samples(plain.planes[0])) << c.chromaFilter;
    for (int k = 1; k < 3; ++k) {
      EXPECT_NE(vptest::samples(f.planes[k]), vptest::samples(plain.planes[k])) << "the fixture shows the median";
      EXPECT_GT(expectChromaMedian(f.planes[k], plain.planes[k], c.mode, c.interlaced), 0)
          << "chroma " << c.chromaFilter << " il " << c.interlaced << " plane " << k;
    }
  }
}

TEST(SourceFrames, EmptyFramesFetchNothingIntoNothing) {
  Host host;
  CFrameYUVfromARGB<uint8_t> f(0, 5, 0, fetch, &host);
  EXPECT_EQ(f.Frame::getFrame(3), 0);
  EXPECT_EQ(host.lastW, 0);
  EXPECT_TRUE(f.planes[0].empty());
}

}  // namespace
