// The planar frames of the frame pipeline and the output conversion.
//
// CFrameP<T>: a frame of the graph holding planar Y, Cb, Cr of one size
// (T = uint8_t: 0..255; T = short: 0..32767). Every computed frame of a
// video object derives from it and overrides computeFrame; the frame owns
// its planes. The 2x and deinterlaced frames of the families derive from it
// the same way CFrameYUVfromARGB does:
//
//   template <class T> class CFrame2XP : public CFrameP<T> {
//    public:
//     CFrame2XP(int w, int h, int32_t tol, FrameList* in, DependTimes* d) : CFrameP<T>(w, h, tol, in, d) {}
//     int computeFrame() override;  // reads this->inputs, this->deps, writes this->planes
//   };
//
// CFrameYUVfromARGB<T>: a source frame. Its evaluation fetches the host frame
// at its time through the plug-in's callback into a buffer of the library,
// converts it to BT.601 Y, Cb, Cr (8-bit studio range; 16-bit through float
// with full scale 32767) and optionally median-filters the chroma planes. On
// any failure the planes keep their previous content. Its callback field
// `getFrame` hides the evaluation of the same name: evaluate a source frame
// through its base (`Frame& f = source; f.getFrame(t)`, or
// `source.Frame::getFrame(t)`), as the graph does.
//
// convertARGB<T>: writes a frame into the caller's interleaved buffer (alpha
// first), resized to the output size when it differs, converted to RGB and
// optionally with seeded grain; alpha and everything past dstWidth untouched.
#pragma once

#include <cstdint>
#include <type_traits>

#include "image/core/image.h"
#include "pipeline/graph/frame_graph.h"
#include "vidproc.h"

template <class T>
class CFrameP : public Frame {
  static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, short>, "8-bit or 16-bit samples");

 public:
  using Sample = T;
  // The standard deviation addNoise takes: an 8-bit or a signed 16-bit value.
  using NoiseDeviation = std::conditional_t<std::is_same_v<T, uint8_t>, uint8_t, int16_t>;

  Image<T> planes[4];  // Y, Cb, Cr; the fourth stays empty
  int planeCount = 3;

  // Three planes of w x h samples (none when w or h is 0); throws
  // MemoryException when they cannot be allocated.
  CFrameP(int w, int h, int32_t tol = 0, FrameList* in = nullptr, DependTimes* dep = nullptr);

  Size size() const { return planes[0].size(); }

  // Adds seeded Gaussian noise (mean 0, the given deviation, generator seeded
  // with the frame's time) to plane k in place, saturating. 0, or
  // ERR_BAD_PLANE for k outside 0..planeCount-1 (nothing changed).
  [[nodiscard]] int addNoise(int k, NoiseDeviation stdDev);

  int computeFrame() override { return ERR_NOT_IMPLEMENTED; }
};

template <class T>
class CFrameYUVfromARGB : public CFrameP<T> {
 public:
  FrameGetCallback getFrame = nullptr;  // NULL: every evaluation fails with ERR_NO_FRAME_CALLBACK
  void* user = nullptr;                 // handed to the callback; replaced by every Proc call
  int chromaFilter = 0;                 // chroma median 0..3 (0 none); a larger value is taken, and stored, as 3
  int interlaced = 0;                   // 1: the chroma median works on each field apart

  CFrameYUVfromARGB(int w, int h, int32_t tol, FrameGetCallback cb, void* userData);

  // 0; ERR_FRAME_UNAVAILABLE (callback KX_CB_NO_FRAME), ERR_FRAME_CANCELLED
  // (KX_CB_INTERRUPTED), ERR_FRAME_FETCH (any other non-zero answer),
  // ERR_BAD_DEPTH (bytes per sample neither 1 nor 2, also when the callback
  // never sets it), ERR_NO_FRAME_CALLBACK. Throws MemoryException when the
  // buffer or scratch cannot be allocated (nothing changed then).
  int computeFrame() override;

  // Median-filters plane k in place: mode 1 the 3x3 cross, 2 the 5x5 cross,
  // 3 the 7x7 square, over the part of the plane (or of each field, rows of
  // one parity taken as an image of their own) whose window lies inside;
  // the border of radius r keeps its values, and a part of size <= 0 is left
  // alone. 0; ERR_BAD_PLANE for k outside 0..planeCount-1 or a mode outside
  // 0..3 (nothing changed). Mode 0 changes nothing.
  [[nodiscard]] int filterChroma(int k, int mode, int interlacedFields);
};

// 0; ERR_BAD_PLANE when the frame has fewer than three planes (nothing
// written). A frame without samples, an output of size <= 0 or a NULL dst
// writes nothing and gives 0. An output whose rows are shorter than dstWidth
// pixels gives ERR_BAD_PLANE, nothing written. All working images are
// allocated before the first write, so a MemoryException leaves the output
// untouched.
//
// Resized when the frame's size differs from the output's: super-sampling
// when both factors are below 0.49, else Lanczos-3. The 16-bit instance first
// bounds the frame's planes below at 0 in place (the frame keeps that) and
// its output samples to 0..32767. grain != 0 adds Gaussian noise of that
// deviation (taken as an 8-bit value, or a signed 16-bit one) to samples 1..3,
// seeded with the frame's time: the same time gives the same grain, with any
// number of threads.
template <class T>
[[nodiscard]] int convertARGB(CFrameP<T>& frame, void* dst, int dstRowBytes, int dstWidth, int dstHeight, bool ycc2rgb,
                              int grain);

// Below this factor on both axes a reduction averages areas instead of
// interpolating.
inline constexpr double kSuperSampleBelow = 0.49;

extern template class CFrameP<uint8_t>;
extern template class CFrameP<short>;
extern template class CFrameYUVfromARGB<uint8_t>;
extern template class CFrameYUVfromARGB<short>;
extern template int convertARGB<uint8_t>(CFrameP<uint8_t>&, void*, int, int, int, bool, int);
extern template int convertARGB<short>(CFrameP<short>&, void*, int, int, int, bool, int);
