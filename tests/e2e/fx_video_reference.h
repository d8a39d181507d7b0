// The two video-object filters computed by driving the core library's
// objects directly: the clip's frames as the FxPlug host holds them (ARGB, 8
// or 16 bits), served through the frame callback as frames of the filter's
// region at whole-frame times (8 units a frame), the values the filters
// derive from their parameters, one object for the whole clip rendered frame
// by frame in order, and the input's alpha put into the output as the
// framework puts it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bitmap_frames.h"
#include "support/loaded_library.h"
#include "vidproc.h"

namespace fxtest {

using vphost::FrameBuffer;

struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

// The clip in host buffers of one depth.
struct HostClip {
  std::vector<FxRef<FrameBuffer>> frames;
  int width = 0, height = 0;
  bool deep = false;
  HostClip(const std::vector<vphost::Frame>& files, unsigned depth) : deep(depth == 16) {
    for (const vphost::Frame& f : files) {
      frames.push_back(FxRef<FrameBuffer>::adopt(FrameBuffer::create(f.width, f.height, {kFxPixelFormatARGB, depth})));
      vphost::frameToBuffer(f, *frames.back());
    }
    width = files.at(0).width;
    height = files.at(0).height;
  }
  FxRef<FrameBuffer> blank() const {
    return FxRef<FrameBuffer>::adopt(FrameBuffer::create(width, height, {kFxPixelFormatARGB, deep ? 16u : 8u}));
  }
};

// Serves frame time / 8 of the clip cut to the region; rows and columns past
// the frame repeat its last ones; 16-bit alpha is left as it is.
struct RegionServer {
  const HostClip* clip;
  Region region;
  static int fetch(void* user, int32_t time, void* dst, int rowBytes, int w, int h, int* bytesPerSample) {
    const auto& s = *static_cast<const RegionServer*>(user);
    const HostClip& c = *s.clip;
    *bytesPerSample = c.deep ? 2 : 1;
    const int frame = time / 8;
    if (frame < 0 || frame >= static_cast<int>(c.frames.size())) return KX_CB_NO_FRAME;
    const FrameBuffer& src = *c.frames[static_cast<size_t>(frame)];
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = src.row(std::min(s.region.y + y, c.height - 1));
      uint8_t* d = static_cast<uint8_t*>(dst) + static_cast<size_t>(y) * rowBytes;
      for (int x = 0; x < w; ++x) {
        const int sx = std::min(s.region.x + x, c.width - 1);
        if (c.deep)
          for (int k = 1; k < 4; ++k)
            reinterpret_cast<uint16_t*>(d)[4 * x + k] = reinterpret_cast<const uint16_t*>(row)[4 * sx + k];
        else
          std::copy(row + 4 * sx, row + 4 * sx + 4, d + 4 * x);
      }
    }
    return 0;
  }
  static int progress(void*) { return 0; }
};

// The alpha of the region scaled to the whole frame (nearest neighbour,
// single-precision steps, clamped to the frame) into `out`.
inline void regionAlpha(const FrameBuffer& in, const Region& r, FrameBuffer& out) {
  const int ow = out.width(), oh = out.height();
  const float rowScale = static_cast<float>(r.height) / static_cast<float>(oh);
  const float colScale = static_cast<float>(r.width) / static_cast<float>(ow);
  const bool same = r.width == ow && r.height == oh;
  const bool deep = in.format().depth == 16;
  for (int y = 0; y < oh; ++y) {
    const int sy = std::min(r.y + (same ? y : static_cast<int>(static_cast<float>(y) * rowScale)), in.height() - 1);
    for (int x = 0; x < ow; ++x) {
      const int sx = std::min(r.x + (same ? x : static_cast<int>(static_cast<float>(x) * colScale)), in.width() - 1);
      if (deep)
        reinterpret_cast<uint16_t*>(out.row(y))[4 * x] = reinterpret_cast<const uint16_t*>(in.row(sy))[4 * sx];
      else
        out.row(y)[4 * x] = in.row(sy)[4 * sx];
    }
  }
}

// The enlarging filter's parameters (defaults as declared) and the clip's
// type: 1 progressive, 2 lower field first, 3 upper field first.
struct EnlargeValues {
  float zoom = 2.0f, threshold = 4.0f, sharpness = 1.25f, lumaNoiseReduction = 0.5f, temporal = 0.625f;
  int colorNoise = 0;
  float heightAdjustment = 1.0f;
  int grain = 2;
  float diThreshold = 4.0f, diTemporal = 0.625f;
  int type = 1;
  int step = 8;  // handed to Param
};

inline Region enlargeRegionOf(int W, int H, float zoom, float hAdj) {
  Region r;
  r.height = static_cast<int>(std::floor(H / (static_cast<double>(hAdj) * static_cast<double>(zoom)))) & ~1;
  r.width = static_cast<int>(std::floor(W / static_cast<double>(zoom)));
  r.y = static_cast<int>(std::floor(std::max(0.0, (H - r.height) * 0.5))) & ~1;
  r.x = static_cast<int>(std::floor(std::max(0.0, (W - r.width) * 0.5)));
  return r;
}

class VideoObjectReference {
 public:
  bool loaded() const { return lib_.loaded(); }

  // Frames 0 .. count-1 of the clip through the 2x (type 1) or the
  // deinterlace-then-2x object, as the enlarging filter renders them.
  std::vector<vphost::Frame> enlarge(const HostClip& clip, const EnlargeValues& v, int count, int bits) const {
    RegionServer server{&clip, enlargeRegionOf(clip.width, clip.height, v.zoom, v.heightAdjustment)};
    const int mode = clip.deep ? 2 : 1;
    const float luma = v.lumaNoiseReduction * v.threshold;
    const float sharp = 1.0f + (v.sharpness - 1.0f) * 0.5f;
    const int nr = v.lumaNoiseReduction > 0.8f ? 4 : v.lumaNoiseReduction > 0.6f ? 3 : 2;
    const int cs = v.colorNoise == 0 ? 0 : v.colorNoise == 1 ? 1 : 2;
    const int ct = v.colorNoise == 3 ? 1 : v.colorNoise > 3 ? 2 : 0;
    const bool di = v.type == 2 || v.type == 3;
    ObjHandle* h = nullptr;
    if (di) {
      h = lib_.bind<decltype(&kxRezDI2XInit)>("kxRezDI2XInit")(&RegionServer::fetch, &RegionServer::progress, &server,
                                                               8, 1, server.region.width, server.region.height, mode);
      EXPECT_EQ(lib_.bind<decltype(&kxRezDI2XParam)>("kxRezDI2XParam")(h, v.step, v.type == 2 ? 1 : 0, 2,
                                                                       v.diThreshold, 0.025f, v.diTemporal,
                                                                       v.threshold, luma, v.temporal, sharp, sharp,
                                                                       nr, cs, ct, v.grain),
                0);
    } else {
      h = lib_.bind<decltype(&kxRez2XInit)>("kxRez2XInit")(&RegionServer::fetch, &RegionServer::progress, &server, 8,
                                                           1, server.region.width, server.region.height, mode);
      EXPECT_EQ(lib_.bind<decltype(&kxRez2XParam)>("kxRez2XParam")(h, v.step, v.threshold, luma, v.temporal, sharp,
                                                                   sharp, nr, cs, ct, v.grain),
                0);
    }
    const auto proc = lib_.bind<decltype(&kxRez2XProc)>(di ? "kxRezDI2XProc" : "kxRez2XProc");
    std::vector<vphost::Frame> out;
    for (int i = 0; i < count; ++i) {
      FxRef<FrameBuffer> frame = clip.blank();
      EXPECT_EQ(proc(h, &server, 8 * i, frame->row(0), static_cast<int>(frame->rowBytes()), clip.width, clip.height),
                0);
      regionAlpha(*clip.frames[static_cast<size_t>(i)], server.region, *frame);
      out.emplace_back();
      vphost::bufferToFrame(*frame, out.back(), bits);
    }
    EXPECT_EQ(lib_.bind<decltype(&kxObjFree)>("kxObjFree")(h), 1);
    return out;
  }

  // Frames 0 .. count-1 through the deinterlace object, as the five-frame
  // filter renders them over a copy of the input.
  std::vector<vphost::Frame> deinterlace(const HostClip& clip, bool lowerFirst, int count, int bits,
                                         float candidates = 3, float threshold = 5, float balance = 0.65f,
                                         int step = 8) const {
    RegionServer server{&clip, {0, 0, clip.width, clip.height}};
    ObjHandle* h = lib_.bind<decltype(&kxDeInterlaceInit)>("kxDeInterlaceInit")(
        &RegionServer::fetch, &RegionServer::progress, &server, 8, 1, clip.width, clip.height, clip.deep ? 2 : 1);
    EXPECT_EQ(lib_.bind<decltype(&kxDeInterlaceParam)>("kxDeInterlaceParam")(
                  h, lowerFirst ? 1 : 0, static_cast<int>(candidates), threshold, 0.025f, balance, step),
              0);
    const auto proc = lib_.bind<decltype(&kxDeInterlaceProc)>("kxDeInterlaceProc");
    std::vector<vphost::Frame> out;
    for (int i = 0; i < count; ++i) {
      FxRef<FrameBuffer> frame = clip.blank();
      const FrameBuffer& in = *clip.frames[static_cast<size_t>(i)];
      std::copy(in.row(0), in.row(0) + in.rowBytes() * static_cast<size_t>(in.height()), frame->row(0));
      EXPECT_EQ(proc(h, &server, 8 * i, frame->row(0), static_cast<int>(frame->rowBytes()), clip.width, clip.height),
                0);
      out.emplace_back();
      vphost::bufferToFrame(*frame, out.back(), bits);
    }
    EXPECT_EQ(lib_.bind<decltype(&kxObjFree)>("kxObjFree")(h), 1);
    return out;
  }

 private:
  vptest::LoadedLibrary lib_;
};

}  // namespace fxtest
