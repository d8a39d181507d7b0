// Shrinkage and edge sharpening of one 16-bit plane.
#include "filters/wavelet/wldn_plane.h"

#include "filters/wavelet/dir_band_shrink.h"
#include "image/core/assured.h"
#include "image/core/image_ops.h"
#include "vpp/convert.h"

// Non-zero `directional` takes the orientation-weighted shrinkage with its line accent and band
// weights; zero takes the plain one with the gain fixed at 3. The chosen routine's result is
// returned unchanged.
int shrinkPlane_16s(Image<int16_t>& plane, const PlaneShrink& s) {
  if (s.directional != 0)
    return dirBandShrinkW_16s(plane, s.radius, s.medianMode, s.threshold, s.sharpness, s.lineAccent, s.bandWeights,
                              s.floor, s.orientations);
  return dirBandShrink_16s(plane, s.radius, s.medianMode, s.threshold, 3.0f, s.sharpness, s.floor, s.orientations);
}

// The sigmas are three quarters of the detail radius across and down, so radius must hold two
// values; the float buffers are sized here once, so every plane passed to apply must match this
// size.
PlaneEdgeSharpener::PlaneEdgeSharpener(const float* radius, float gain, int width, int height)
    : edge_(0.75f * radius[0], 0.75f * radius[1], 0.05f, 1.0, 1.0), in_(width, height), out_(width, height) {
  edge_.gain = gain;
  edge_.offset = 1.0f;
}

void PlaneEdgeSharpener::apply(const int16_t* plane, int step, Image<int16_t>& out) {
  static_cast<void>(vpp::convert<int16_t, float>(plane, step, in_.data, in_.step, {in_.width, in_.height}));
  assuredDone(edge_.process(in_, out_));
  assuredOk(convertImage_32f16s(&out_, &out));  // out has the sharpener's size
}
