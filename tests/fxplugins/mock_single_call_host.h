// A host for the single-call filter algorithms: parameters by id, an input
// frame of 8 or 16 bits a sample copied into the output as the framework
// does before the filter runs, progress recorded and cancelled on request,
// and a core library of stand-ins handed out by name (a name the test
// removes is missing, and the lookup records the framework's message).
//
// The stand-ins record their calls and invert the colour samples they are
// given (255 - v, or 32767 - v), so a walk that covers the frame exactly
// once leaves the output the inverted input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "algorithm_host.h"
#include "vidproc.h"

namespace fxtest {

struct SingleCallCore {
  struct Sharpen {  // mrwldnRGB_1s
    int is16, width, height, roiX, roiY, roiW, roiH, median;
    float yRadius[2], yThreshold, ySharpness, lineAccent, yFloor;
    int orientations, mode;
    float cRadius[2], cSharpness, cThreshold, cFloor, chromaGain, edgeGain;
    int interlaced, directional;
    float bands[8];
  };
  struct Wavelet {  // mrwldn4scale_ARGBJointly
    int depth, rowBytes, frameW, frameH, x, y, tileW, tileH, dstRowBytes;
    float thr[12], gain[12], gHi[4], gLo;
    int K, L;
  };
  struct DeJpeg {  // kxDeJpeg
    int is16, pixelStride, rowStep, width, height;
    unsigned quality;
    int subsampling, shiftStep, last;
  };
  std::vector<Sharpen> sharpen;
  std::vector<Wavelet> wavelet;
  std::vector<DeJpeg> deJpeg;
};

inline SingleCallCore g_single;

namespace single_stand_in {

template <class T>
void invert(T* p, int n) {
  const int top = sizeof(T) == 1 ? 255 : 32767;
  for (int i = 0; i < n; ++i) p[i] = static_cast<T>(top - p[i]);
}

// Inverts the w x h pixels at (x, y) of a packed 3-sample tile.
inline void invertTile(int is16, void* tile, int pitchSamples, int x, int y, int w, int h) {
  for (int r = y; r < y + h; ++r) {
    if (is16 != 0)
      invert(static_cast<uint16_t*>(tile) + r * pitchSamples + 3 * x, 3 * w);
    else
      invert(static_cast<uint8_t*>(tile) + r * pitchSamples + 3 * x, 3 * w);
  }
}

inline int sharpen(int is16, void* tile, int width, int height, int roiX, int roiY, int roiW, int roiH, int median,
                   float* yRadius, float yThreshold, float ySharpness, float lineAccent, float yFloor,
                   int orientations, int mode, float* cRadius, float cSharpness, float cThreshold, float cFloor,
                   float chromaGain, float edgeGain, int interlaced, int directional, float* bands) {
  SingleCallCore::Sharpen s{is16, width, height, roiX, roiY, roiW, roiH, median, {yRadius[0], yRadius[1]},
                            yThreshold, ySharpness, lineAccent, yFloor, orientations, mode,
                            {cRadius[0], cRadius[1]}, cSharpness, cThreshold, cFloor, chromaGain, edgeGain,
                            interlaced, directional, {}};
  std::copy(bands, bands + 8, s.bands);
  g_single.sharpen.push_back(s);
  invertTile(is16, tile, 3 * width, roiX, roiY, roiW, roiH);
  return 1;
}

inline int wavelet(int depth, void* src, int rowBytes, int frameW, int frameH, int x, int y, int tileW, int tileH,
                   void* dst, int dstRowBytes, float* thr, float* gain, float* gHi, float gLo, int K, int L) {
  SingleCallCore::Wavelet w{depth, rowBytes, frameW, frameH, x, y, tileW, tileH, dstRowBytes, {}, {}, {}, gLo, K, L};
  std::copy(thr, thr + 12, w.thr);
  std::copy(gain, gain + 12, w.gain);
  std::copy(gHi, gHi + 4, w.gHi);
  g_single.wavelet.push_back(w);
  const int bytes = depth != 0 ? 2 : 1;
  for (int r = y; r < std::min(frameH, y + tileH); ++r)
    for (int c = x; c < std::min(frameW, x + tileW); ++c)
      for (int k = 1; k < 4; ++k) {
        const auto* s = static_cast<const uint8_t*>(src) + r * rowBytes + (4 * c + k) * bytes;
        auto* d = static_cast<uint8_t*>(dst) + r * dstRowBytes + (4 * c + k) * bytes;
        if (depth != 0) {
          uint16_t v;
          std::memcpy(&v, s, 2);
          v = static_cast<uint16_t>(32767 - v);
          std::memcpy(d, &v, 2);
        } else {
          *d = static_cast<uint8_t>(255 - *s);
        }
      }
  return 1;
}

inline int deJpeg(int is16, void* data, int pixelStride, int rowStep, int width, int height, unsigned char quality,
                  int subsampling, int shiftStep, int last) {
  g_single.deJpeg.push_back({is16, pixelStride, rowStep, width, height, quality, subsampling, shiftStep, last});
  invertTile(is16, data, rowStep, 0, 0, width, height);
  return 5;
}

inline int presentOnly(int, void*, int, int, int, double, double, double, double, double, double, double, int, int,
                       double, double, double, int) {
  return 1;
}

static_assert(std::is_same_v<decltype(&sharpen), decltype(&mrwldnRGB_1s)>);
static_assert(std::is_same_v<decltype(&wavelet), decltype(&mrwldn4scale_ARGBJointly)>);
static_assert(std::is_same_v<decltype(&deJpeg), decltype(&kxDeJpeg)>);
static_assert(std::is_same_v<decltype(&presentOnly), decltype(&ekAYCbCrEdge)>);

}  // namespace single_stand_in

inline void* singleCallExport(const std::string& name) {
  static const std::map<std::string, void*> kExports = {
      {"mrwldnRGB_1s", reinterpret_cast<void*>(&single_stand_in::sharpen)},
      {"mrwldn4scale_ARGBJointly", reinterpret_cast<void*>(&single_stand_in::wavelet)},
      {"kxDeJpeg", reinterpret_cast<void*>(&single_stand_in::deJpeg)},
      {"ekAYCbCrEdge", reinterpret_cast<void*>(&single_stand_in::presentOnly)},
  };
  const auto it = kExports.find(name);
  return it != kExports.end() ? it->second : nullptr;
}

// An ARGB frame of w x h, 8 or 16 bits a sample, rows padded by `pad` bytes;
// sample values from a seeded pattern (alpha too).
struct TestFrame {
  int width = 0, height = 0, rowBytes = 0;
  bool deep = false;
  std::vector<uint8_t> bytes;

  TestFrame(int w, int h, bool is16, int pad = 12) : width(w), height(h), deep(is16) {
    rowBytes = w * 4 * (is16 ? 2 : 1) + pad;
    bytes.assign(static_cast<size_t>(rowBytes) * static_cast<size_t>(std::max(h, 0)), 0xAB);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < 4 * w; ++i) {
        seed = seed * 1103515245u + 12345u;
        set(y, i, static_cast<int>((seed >> 8) % (is16 ? 32768u : 256u)));
      }
  }
  int at(int y, int sample) const {
    const uint8_t* p = bytes.data() + static_cast<size_t>(y) * rowBytes;
    if (!deep) return p[sample];
    uint16_t v;
    std::memcpy(&v, p + 2 * sample, 2);
    return v;
  }
  void set(int y, int sample, int v) {
    uint8_t* p = bytes.data() + static_cast<size_t>(y) * rowBytes;
    if (!deep) {
      p[sample] = static_cast<uint8_t>(v);
      return;
    }
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(p + 2 * sample, &s, 2);
  }
  // The frame with R, G, B of the pixels in [x0, x1) x [y0, y1) inverted.
  TestFrame invertedIn(int x0, int y0, int x1, int y1) const {
    TestFrame f = *this;
    const int top = deep ? 32767 : 255;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x)
        for (int k = 1; k < 4; ++k) f.set(y, 4 * x + k, top - at(y, 4 * x + k));
    return f;
  }
};

// Algorithm is one of the single-call algorithm classes; the filter's own
// accessors are added by the test's subclass.
template <class Algorithm>
class MockSingleCallHost : public Algorithm {
 public:
  MockSingleCallHost(int w, int h, bool is16) : input(w, h, is16), output(input) { g_single = SingleCallCore{}; }

  std::map<int, float> values;
  std::set<std::string> missing;
  bool highQuality = true;
  bool refuseBuffer = false;
  int cancelAtProgress = 0;  // the n-th progress call cancels (0: never)
  std::vector<std::pair<int, int>> progressCalls;
  std::optional<std::string> message;
  TestFrame input;
  TestFrame output;
  unsigned long bufferBytes = 0;
  int buffersHeld = 0;

  float getFloatValue(int id) override { return values.count(id) != 0 ? values[id] : 0.0f; }
  int getIntValue(int id) override { return static_cast<int>(getFloatValue(id)); }
  bool isDeep() override { return input.deep; }
  // Below high quality the framework passes the input through and fails
  // without a message; otherwise the output holds the input.
  bool conditionsValid() override {
    output = input;
    return highQuality;
  }
  unsigned char* allocatePtrData(unsigned long size) override {
    if (refuseBuffer) return nullptr;
    bufferBytes = size;
    ++buffersHeld;
    buffer_.assign(size, 0xCD);
    return buffer_.data();
  }
  void releasePtrData() override {
    if (!buffer_.empty()) --buffersHeld;
    buffer_.clear();
  }
  int getExtentWidth() override { return input.width; }
  int getExtentHeight() override { return input.height; }
  int getExtentLeft() override { return 0; }
  int getExtentTop() override { return 0; }
  int getInputImageWidth() override { return input.width; }
  int getInputImageHeight() override { return input.height; }
  unsigned char* getInputImagePtr() override { return input.bytes.data(); }
  int getInputImageRowBytes() override { return input.rowBytes; }
  unsigned char* getOutputImagePtr() override { return output.bytes.data(); }
  int getOutputRowBytes() override { return output.rowBytes; }
  void* getDLLFunctionPtr(const char* name) override {
    if (missing.count(name) != 0) {
      message = std::string("Could not load DLL function '") + name + "'";
      return nullptr;
    }
    return singleCallExport(name);
  }
  void setErrorMessage(const char* text) override { message = text; }
  bool progress(int done, int total) override {
    progressCalls.emplace_back(done, total);
    return cancelAtProgress > 0 && static_cast<int>(progressCalls.size()) >= cancelAtProgress;
  }
  void checkForChanges() override {}
  bool isHighQuality() override { return highQuality; }
  bool interlaced() override { return false; }

 private:
  std::vector<uint8_t> buffer_;
};

// Whether the bytes past each row's pixels still hold the fill they were
// made with: nothing was written outside the frame.
inline bool paddingIntact(const TestFrame& f) {
  const int used = f.width * 4 * (f.deep ? 2 : 1);
  for (int y = 0; y < f.height; ++y)
    for (int i = used; i < f.rowBytes; ++i)
      if (f.bytes[static_cast<size_t>(y) * static_cast<size_t>(f.rowBytes) + static_cast<size_t>(i)] != 0xAB)
        return false;
  return true;
}

// Whether two frames hold the same samples (padding aside).
inline bool sameFrame(const TestFrame& a, const TestFrame& b) {
  if (a.width != b.width || a.height != b.height || a.deep != b.deep) return false;
  for (int y = 0; y < a.height; ++y)
    for (int i = 0; i < 4 * a.width; ++i)
      if (a.at(y, i) != b.at(y, i)) return false;
  return true;
}

}  // namespace fxtest
