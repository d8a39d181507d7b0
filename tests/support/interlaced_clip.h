// An interlaced clip woven from the city frames, and a host serving it
// through the frame callback with its fetches and progress questions
// counted, for the tests of the deinterlacing video objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_images.h"
#include "vidproc.h"

namespace vptest {

constexpr int kFieldStep = 8;  // time units a clip frame
constexpr int kInterlacedFrames = 5;

inline vptest::Picture cityPicture(int n) {
  return vptest::loadPng(vptest::dataPath("city_03" + std::to_string(std::min(n, 8)) + ".png"), 4);
}

// Interlaced frame k weaves fields 2k (even rows) and 2k + 1 (odd rows):
// field n holds the rows of parity n mod 2 of city_0(30 + n).
struct InterlacedClip {
  std::vector<vptest::Picture> frames;
  int W = 0, H = 0;
  InterlacedClip() {
    for (int k = 0; k < kInterlacedFrames; ++k) {
      vptest::Picture f = cityPicture(2 * k);
      const vptest::Picture second = cityPicture(2 * k + 1);
      const size_t row = size_t(f.width) * 4;
      for (int y = 1; y < f.height; y += 2)
        std::copy(second.rowPtr(y), second.rowPtr(y) + row, f.pixels.begin() + y * row);
      frames.push_back(std::move(f));
    }
    W = frames[0].width;
    H = frames[0].height;
  }
};

inline const InterlacedClip& interlacedClip() {
  static const InterlacedClip c;
  return c;
}

// The host side: fetches and progress questions counted, answers settable.
struct ClipHost {
  int fetches[kInterlacedFrames] = {};
  int otherFetches = 0;
  int progressCalls = 0;
  int cancelAt = 0;      // the progress call (counted from the last reset) that answers cancelAnswer
  int cancelAnswer = 0;  // its answer
  int fetchAnswer = 0;   // non-zero: every fetch answers this
  int fetchesAtCancel = -1;  // totalFetches() when the cancel was answered
  int depth = 1;
  int totalFetches() const {
    int n = otherFetches;
    for (int f : fetches) n += f;
    return n;
  }
  void resetCounts() {
    for (int& f : fetches) f = 0;
    otherFetches = progressCalls = 0;
  }
};

// The frame callback: the clip frame at times 8k, 8 bits a sample or 16
// (values times 128) by the host's depth; no frame at other times.
inline int fetchClipFrame(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
  ClipHost& host = *static_cast<ClipHost*>(user);
  if (time < 0 || time % kFieldStep != 0 || time / kFieldStep >= kInterlacedFrames) {
    ++host.otherFetches;
    return KX_CB_NO_FRAME;
  }
  ++host.fetches[time / kFieldStep];
  if (host.fetchAnswer != 0) return host.fetchAnswer;
  const vptest::Picture& f = interlacedClip().frames[time / kFieldStep];
  if (w != f.width || h != f.height) return 1;
  for (int y = 0; y < h; ++y) {
    uint8_t* out = static_cast<uint8_t*>(dst) + size_t(y) * rowBytes;
    if (host.depth != 2)  // any other depth is written as bytes (and refused by the library)
      std::memcpy(out, f.rowPtr(y), size_t(4) * w);
    else
      for (int i = 0; i < 4 * w; ++i) reinterpret_cast<short*>(out)[i] = short(f.rowPtr(y)[i] * 128);
  }
  *bytesPerSample = host.depth;
  return 0;
}

inline int askClipProgress(void* user) {
  ClipHost& host = *static_cast<ClipHost*>(user);
  ++host.progressCalls;
  if (host.progressCalls != host.cancelAt) return 0;
  host.fetchesAtCancel = host.totalFetches();
  return host.cancelAnswer;
}

}  // namespace vptest
