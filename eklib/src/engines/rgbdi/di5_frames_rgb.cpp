// The two drivers share everything but the kernel call and the conversion
// rule: reading the fields, the defined start of the rebuilt lines, the weave.
#include "engines/rgbdi/di5_frames_rgb.h"

#include "engines/di5/di5_kernel.h"
#include "engines/di5/field_selection.h"
#include "engines/rgbdi/motion_di5_kernel.h"
#include "engines/rgbdi/rgb_fields.h"
#include "vpp/arith.h"
#include "vpp/copy.h"

namespace {

constexpr int kFrames = 5;
// Nine fields, the kept lines (9), the rebuilt lines (10), RGB scratch (11).
constexpr int kImages = 12;
constexpr int kKept = 9, kRebuilt = 10, kScratch = 11;

using Planar = PlanarImage<uint8_t>;

bool callUsable(uint8_t* const frames[], int width, int height) {
  if (frames == nullptr || width < 1 || height < 2 || rgbFieldPitch(width) == 0) return false;
  for (int k = 0; k < kFrames; ++k)
    if (frames[k] == nullptr) return false;
  return true;
}

// Rows 0 .. H - 2 of out = the mean of rows y and y + 1 of f (ties to even),
// row H - 1 = the last row of f; all three planes.
void lineMean(const Planar& f, Planar& out) {
  const int W = f.width, H = f.height;
  for (int k = 0; k < 3; ++k) {
    vpp::add<uint8_t>(f.rowPtr(k, 0), f.step, f.rowPtr(k, 1), f.step, out.rowPtr(k, 0), out.step, {W, H - 1}, 1);
    vpp::copy<uint8_t, 1>(f.rowPtr(k, H - 1), f.step, out.rowPtr(k, H - 1), out.step, {W, 1});
  }
}

// Reads the fields, runs kernel(images) and weaves images 9 and 10 into
// frame 2 (converted to RGB when `convert`).
template <class Kernel>
int deinterlace(uint8_t* const frames[], int width, int height, int parity, int upperFirst, int convert,
                Kernel&& kernel) {
  Planar img[kImages];
  for (Planar& p : img) p.allocate(width, height / 2);
  for (int i = 0; i < 9; ++i) {
    const FieldSource s = fieldSource(i, parity, upperFirst);
    if (rgbFieldToPlanar_8u(frames[s.frame], width, height, s.rowOffset, &img[i], &img[kScratch]) == 0) return 0;
  }
  lineMean(img[0], img[kRebuilt]);
  kernel(img);
  const int c = keptRowOffset(parity);
  return weavePlanarFieldsToRGB_8u(&img[kKept], &img[kRebuilt], frames[2], width, height, c, convert,
                                   &img[kScratch]);
}

}  // namespace

int di5Frames_8uRGB(uint8_t* const frames[], int width, int height, int parity, int upperFirst, float threshold,
                    float fusion, float chromaWeight, int candidates, float balance, const float sigmas[2], int flag) {
  if (!callUsable(frames, width, height) || sigmas == nullptr) return 0;
  return deinterlace(frames, width, height, parity, upperFirst, flag == 0 ? 1 : 0, [&](Planar* f) {
    // A rejection leaves the kept field in both outputs; the weave goes on.
    (void)di5Kernel_8uRGB(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[kKept], f[kRebuilt], threshold,
                          fusion, chromaWeight, candidates, balance, sigmas, flag);
  });
}

int di5FramesMotion_8uRGB(uint8_t* const frames[], int width, int height, int parity, int upperFirst, int mode,
                          float a, float b, int count) {
  if (!callUsable(frames, width, height)) return 0;
  return deinterlace(frames, width, height, parity, upperFirst, mode == 0 ? 1 : 0, [&](Planar* f) {
    (void)motionDi5Kernel_8uP3(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[kKept], f[kRebuilt],
                               mode == 1 ? 1 : 0, b, a, 1.0f, 0.05f, count);
  });
}
