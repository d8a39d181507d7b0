// Readers and writers between host frames and working images.
#include "image/frames/frame_conversions.h"

#include <algorithm>

#include "image/colour/colour_space.h"
#include "image/core/frame_windows.h"
#include "image/core/host_frame.h"
#include "image/core/image_ops.h"
#include "vpp/vpp.h"

namespace {

// The full-scale value handed to the float colour row conversions of 16-bit samples.
constexpr float kFullScale16 = 32767.0f;

// True when the image has samples and is at least w x h. A larger image also passes, so a scratch
// or destination may exceed the window.
template <class T>
[[nodiscard]] bool covers(const Image<T>* img, int w, int h) {
  return img->data != nullptr && img->width >= w && img->height >= h;
}
template <class T>
[[nodiscard]] bool covers(const PlanarImage<T>* img, int w, int h) {
  return img->p0 != nullptr && img->width >= w && img->height >= h;
}

// The three planes of a planar image at (x, y).
template <class T>
struct PlanesAt {
  // One pointer into each plane at (x, y). All three advance by the planar image's single step.
  T* p[3];
  PlanesAt(PlanarImage<T>* img, int x, int y) {
    for (int k = 0; k < 3; ++k) p[k] = sampleAt(img->plane(k), img->step, x, y);
  }
};
template <class T>
struct ConstPlanesAt {
  const T* p[3];
  ConstPlanesAt(const PlanarImage<T>* img, int x, int y) {
    for (int k = 0; k < 3; ++k) p[k] = sampleAt(img->plane(k), img->step, x, y);
  }
  // Three separate images, each addressed at (x, y) with its own step.
  ConstPlanesAt(const Image<T>* a, const Image<T>* b, const Image<T>* c, int x, int y)
      : p{sampleAt(a->data, a->step, x, y), sampleAt(b->data, b->step, x, y), sampleAt(c->data, c->step, x, y)} {}
};

// Studio-range YCbCr conversion of 16-bit samples through float with full
// scale 32767, truncated toward zero into 16-bit again: w x h samples of three
// planes, a chunk of a row at a time with the float samples on the stack.
using FloatColourRow = void (*)(float*, float*, float*, int, float);

template <FloatColourRow rowFn>
void convertThroughFloat16s(const int16_t* const src[3], const int srcSteps[3], int16_t* const dst[3],
                            const int dstSteps[3], int w, int h) {
  // A row is processed in chunks of at most 256 samples: w = 600 gives 256, 256 and 88. This keeps
  // the three float buffers at 3 KB on the stack whatever the width.
  constexpr int kChunk = 256;
  alignas(16) float f[3][kChunk];
  for (int y = 0; y < h; ++y)
    for (int x0 = 0; x0 < w; x0 += kChunk) {
      const int n = std::min(kChunk, w - x0);
      // Each plane is widened to float with its own step, so the three source planes need not
      // share one.
      for (int k = 0; k < 3; ++k) vpp::convertRow(vpp::row(src[k], srcSteps[k], y) + x0, f[k], n);
      // The row function converts the three float buffers in place. The same buffers are then
      // narrowed back into the destination rows.
      rowFn(f[0], f[1], f[2], n, kFullScale16 - 0.0f);
      for (int k = 0; k < 3; ++k) vpp::convertTrunc<int16_t, 1>(f[k], 0, vpp::row(dst[k], dstSteps[k], y) + x0, 0, {n, 1});
    }
}

template <class T>
void replicatePlanes(PlanarImage<T>* img, int dW, int dH, const ReaderWindow& w) {
  // Each plane gets the same window, so the replicated border matches across Y, Cb and Cr or R, G
  // and B.
  for (int k = 0; k < 3; ++k) replicateWindow(img->plane(k), img->step, dW, dH, w);
}

// ---- readers ------------------------------------------------------------------------

// Frame, window and scratch checks of the frame readers.
template <class T>
[[nodiscard]] bool frameWindow(const T* frame, int rowBytes, int frameW, int frameH, int x, int y, int dW, int dH,
                               BottomRow rule, ReaderWindow& w) {
  // Both checks must pass. readerWindow fills w with the copied part of the frame (x0, y0, copyW,
  // copyH) and its place (left, top) in the destination, as the callers use those fields.
  return hostFrameUsable(frame, rowBytes, frameW, frameH) && readerWindow(frameW, frameH, x, y, dW, dH, rule, w);
}

// Colour samples 1..3 of the copied part into three planes at (px, py).
template <class T>
void splitCopiedPart(const T* frame, int rowBytes, const ReaderWindow& w, PlanarImage<T>* planes, int px, int py) {
  PlanesAt<T> d(planes, px, py);
  // The + 1 skips sample 0 of the first pixel. The copy then takes samples 1..3 of every
  // four-sample pixel into the three planes.
  vpp::copyCnP3<T, 4>(hostPixel(frame, rowBytes, w.x0, w.y0) + 1, rowBytes, d.p, planes->step, {w.copyW, w.copyH});
}

}  // namespace

template <class T>
int tileFromImage(const Image<T>* src, int x, int y, Image<T>* dst) {
  ReaderWindow w;
  // DropLast is the rule of the whole-image readers. The copied part is copied and the rest of dst
  // is filled by replication, so every destination pixel is written.
  if (src->data == nullptr || dst->data == nullptr ||
      !readerWindow(src->width, src->height, x, y, dst->width, dst->height, BottomRow::DropLast, w))
    return 0;
  vpp::copy<T, 1>(&src->at(w.x0, w.y0), src->step, &dst->at(w.left, w.top), dst->step, {w.copyW, w.copyH});
  replicateWindow(dst->data, dst->step, dst->width, dst->height, w);
  return 1;
}

namespace {

// YCbCr of the window, through tmp, into three planes of one step.
[[nodiscard]] int argbToYCbCr(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                              uint8_t* const dst[3], int dstStep, int dW, int dH, PlanarImage<uint8_t>* tmp) {
  ReaderWindow w;
  // tmp must cover the whole destination size, because the split RGB is replicated to dW x dH
  // before converting.
  if (!frameWindow(frame, rowBytes, frameW, frameH, x, y, dW, dH, BottomRow::Keep, w) || !covers(tmp, dW, dH))
    return 0;
  splitCopiedPart(frame, rowBytes, w, tmp, w.left, w.top);
  // Replication happens before the colour conversion, so border pixels are converted like interior
  // ones.
  replicatePlanes(tmp, dW, dH, w);
  const uint8_t* const rgb[3] = {tmp->p0, tmp->p1, tmp->p2};
  // A single step, dstStep, serves all three destination planes. That is why the callers require a
  // shared step.
  vpp::rgbToYCbCr_8u_P3(rgb, tmp->step, dst, dstStep, {dW, dH});
  return 1;
}

template <class T>
[[nodiscard]] int argbToPlane32f(const T* frame, int rowBytes, int frameW, int frameH, int x, int y,
                                 PlanarImage<float>* dst, Image<T>* tmp) {
  ReaderWindow w;
  const int dW = dst->width, dH = dst->height;
  if (dst->p0 == nullptr || !frameWindow(frame, rowBytes, frameW, frameH, x, y, dW, dH, BottomRow::Keep, w))
    return 0;
  // tmp is reallocated only when it cannot hold dW x dH. It is reused for each channel, so it
  // needs one plane, not three.
  if (!tmp->holds(dW, dH)) tmp->allocate(dW, dH);
  const T* part = hostPixel(frame, rowBytes, w.x0, w.y0);
  for (int k = 0; k < 3; ++k) {
    // Channel k of the copied part goes into tmp and is replicated to dW x dH. The whole window is
    // then widened into float plane k.
    vpp::copyChannel<T, 4, 1>(part + 1 + k, rowBytes, &tmp->at(w.left, w.top), tmp->step, {w.copyW, w.copyH});
    replicateWindow(tmp->data, tmp->step, dW, dH, w);
    vpp::convert<T, float, 1>(tmp->data, tmp->step, dst->plane(k), dst->step, {dW, dH});
  }
  return 1;
}

// ---- writers ------------------------------------------------------------------------

// The checks every writer makes: the origin inside the frame (w and h then
// clipped), a frame that can be addressed, and the clipped window inside the
// source images.
template <class T>
[[nodiscard]] bool writerWindow(const T* frame, int rowBytes, int frameW, int frameH, int x, int y, int& w, int& h) {
  // clipWriterWindow may shrink w and h through the references. Later checks therefore test the
  // clipped size, not the one the caller asked for.
  return hostFrameUsable(frame, rowBytes, frameW, frameH) && clipWriterWindow(frameW, frameH, x, y, w, h);
}

template <class T>
[[nodiscard]] bool planesHoldWindow(const Image<T>* a, const Image<T>* b, const Image<T>* c, int srcX, int srcY, int w,
                                    int h) {
  // Each of the three images must have samples and contain the clipped window at (srcX, srcY).
  for (const Image<T>* img : {a, b, c})
    if (img->data == nullptr || !windowInside(srcX, srcY, w, h, img->width, img->height)) return false;
  return true;
}

// Three planes into colour samples 1..3 of the frame's pixels, each with its own step.
template <class T>
void planesToSamples(const T* const planes[3], const int steps[3], T* frame, int rowBytes, int x, int y, int w,
                     int h) {
  T* px = hostPixel(frame, rowBytes, x, y);
  // Plane k goes to sample 1 + k of each four-sample pixel. Sample 0 is never written.
  for (int k = 0; k < 3; ++k) vpp::copyChannel<T, 1, 4>(planes[k], steps[k], px + 1 + k, rowBytes, {w, h});
}

template <class T>
void planesToSamples(const Image<T>* a, const Image<T>* b, const Image<T>* c, int srcX, int srcY, T* frame,
                     int rowBytes, int x, int y, int w, int h) {
  const ConstPlanesAt<T> s(a, b, c, srcX, srcY);
  const int steps[3] = {a->step, b->step, c->step};
  planesToSamples(s.p, steps, frame, rowBytes, x, y, w, h);
}

template <class T>
void planarToSamples(const PlanarImage<T>* src, int srcX, int srcY, T* frame, int rowBytes, int x, int y, int w,
                     int h) {
  const ConstPlanesAt<T> s(src, srcX, srcY);
  // The three planes share src->step and are interleaved into samples 1..3 of each pixel.
  vpp::copyP3Cn<T, 4>(s.p, src->step, hostPixel(frame, rowBytes, x, y) + 1, rowBytes, {w, h});
}

// Three planes into a frame: copied, or converted from YCbCr to RGB through
// tmp (8-bit: integer BT.601 into tmp at (srcX, srcY), reading the planes with
// Y's step; 16-bit: through float with full scale 32767, truncated into tmp at
// its origin).
template <class T>
[[nodiscard]] int planesToARGB(const Image<T>* yPlane, const Image<T>* cbPlane, const Image<T>* crPlane, int srcX,
                               int srcY, T* frame, int rowBytes, int frameW, int frameH, int x, int y, int w, int h,
                               int convert, PlanarImage<T>* tmp) {
  if (!writerWindow(frame, rowBytes, frameW, frameH, x, y, w, h) ||
      !planesHoldWindow(yPlane, cbPlane, crPlane, srcX, srcY, w, h))
    return 0;
  // Without conversion, the planes are written straight into the frame and tmp is not touched.
  if (convert == 0) {
    planesToSamples(yPlane, cbPlane, crPlane, srcX, srcY, frame, rowBytes, x, y, w, h);
    return 1;
  }
  const ConstPlanesAt<T> s(yPlane, cbPlane, crPlane, srcX, srcY);
  if constexpr (std::is_same_v<T, uint8_t>) {
    // The 8-bit conversion reads all three planes with Y's step, so Cb and Cr must share it. tmp
    // is written at (srcX, srcY), so it must reach srcX + w by srcY + h.
    if (cbPlane->step != yPlane->step || crPlane->step != yPlane->step || !covers(tmp, srcX + w, srcY + h)) return 0;
    PlanesAt<uint8_t> t(tmp, srcX, srcY);
    vpp::yCbCrToRgb_8u_P3(s.p, yPlane->step, t.p, tmp->step, {w, h});
    planarToSamples(tmp, srcX, srcY, frame, rowBytes, x, y, w, h);
  } else {
    // The 16-bit path writes tmp from its origin, so w x h is enough. The source planes may keep
    // their own steps.
    if (!covers(tmp, w, h)) return 0;
    const int steps[3] = {yPlane->step, cbPlane->step, crPlane->step};
    int16_t* const rgb[3] = {tmp->p0, tmp->p1, tmp->p2};
    const int tmpSteps[3] = {tmp->step, tmp->step, tmp->step};
    convertThroughFloat16s<vpp::yCbCrToRgbRow_32f>(s.p, steps, rgb, tmpSteps, w, h);
    // tmp is read back at (0, 0), where the float conversion put the RGB.
    planarToSamples(tmp, 0, 0, frame, rowBytes, x, y, w, h);
  }
  return 1;
}

template <class T>
[[nodiscard]] int planeToARGB32f(PlanarImage<float>* src, int srcX, int srcY, T* frame, int rowBytes, int frameW,
                                 int frameH, int x, int y, int w, int h, Image<T>* tmp) {
  if (!writerWindow(frame, rowBytes, frameW, frameH, x, y, w, h)) return 0;
  // tmp is addressed at (srcX, srcY) for each channel, so it must reach srcX + w by srcY + h. The
  // same tmp region is reused for all three channels.
  if (src->p0 == nullptr || !windowInside(srcX, srcY, w, h, src->width, src->height) ||
      !covers(tmp, srcX + w, srcY + h))
    return 0;
  T* px = hostPixel(frame, rowBytes, x, y);
  T* t = &tmp->at(srcX, srcY);
  for (int k = 0; k < 3; ++k) {
    float* s = sampleAt(src->plane(k), src->step, srcX, srcY);
    // For 16-bit output, the threshold writes into the source plane itself. The caller's float
    // planes are therefore changed by this call, which is why src is not const.
    if constexpr (std::is_same_v<T, uint16_t>) vpp::thresholdGT<float>(s, src->step, s, src->step, {w, h}, 32768.0f);
    vpp::convert<float, T, 1>(s, src->step, t, tmp->step, {w, h});
    // The converted channel goes to sample 1 + k of each frame pixel, leaving sample 0 untouched.
    vpp::copyChannel<T, 1, 4>(t, tmp->step, px + 1 + k, rowBytes, {w, h});
  }
  return 1;
}

}  // namespace

// ---- readers --------------------------------------------------------------------------

template int tileFromImage<uint8_t>(const Image<uint8_t>*, int, int, Image<uint8_t>*);
template int tileFromImage<int16_t>(const Image<int16_t>*, int, int, Image<int16_t>*);

int argbToLumaTile_8u(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                      Image<uint8_t>* dst) {
  ReaderWindow w;
  // Like tileFromImage, this reader drops the last row under the DropLast rule. The field readers
  // elsewhere keep it.
  if (dst->data == nullptr ||
      !frameWindow(frame, rowBytes, frameW, frameH, x, y, dst->width, dst->height, BottomRow::DropLast, w))
    return 0;
  vpp::rgbToLuma_8u_AC4C1(hostPixel(frame, rowBytes, w.x0, w.y0) + 1, rowBytes, &dst->at(w.left, w.top), dst->step,
                          {w.copyW, w.copyH});
  replicateWindow(dst->data, dst->step, dst->width, dst->height, w);
  return 1;
}

int argbToPlanar_8u(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                    PlanarImage<uint8_t>* dst, PlanarImage<uint8_t>* tmp) {
  // The three destination planes share dst->step, as argbToYCbCr requires.
  if (dst->p0 == nullptr) return 0;
  uint8_t* const planes[3] = {dst->p0, dst->p1, dst->p2};
  return argbToYCbCr(frame, rowBytes, frameW, frameH, x, y, planes, dst->step, dst->width, dst->height, tmp);
}

int argbToPlanes_8u(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y, Image<uint8_t>* dstY,
                    Image<uint8_t>* dstCb, Image<uint8_t>* dstCr, PlanarImage<uint8_t>* tmp) {
  // The destination size comes from dstY. Cb and Cr must cover it and have the same step, or
  // nothing is written.
  const int dW = dstY->width, dH = dstY->height;
  // One conversion writes all three with Y's step: they must share it.
  for (const Image<uint8_t>* d : {dstY, dstCb, dstCr})
    if (!covers(d, dW, dH) || d->step != dstY->step) return 0;
  uint8_t* const planes[3] = {dstY->data, dstCb->data, dstCr->data};
  return argbToYCbCr(frame, rowBytes, frameW, frameH, x, y, planes, dstY->step, dW, dH, tmp);
}

int argbToPlanes_16s(const short* frame, int rowBytes, int frameW, int frameH, int x, int y, Image<int16_t>* dstY,
                     Image<int16_t>* dstCb, Image<int16_t>* dstCr, PlanarImage<int16_t>* tmp) {
  const int dW = dstY->width, dH = dstY->height;
  Image<int16_t>* const out[3] = {dstY, dstCb, dstCr};
  for (const Image<int16_t>* d : out)
    if (!covers(d, dW, dH)) return 0;
  ReaderWindow w;
  // Only the copied part goes through tmp, at its origin, so tmp needs to cover copyW x copyH
  // rather than the whole destination.
  if (!frameWindow(frame, rowBytes, frameW, frameH, x, y, dW, dH, BottomRow::Keep, w) ||
      !covers(tmp, w.copyW, w.copyH))
    return 0;
  splitCopiedPart(frame, rowBytes, w, tmp, 0, 0);
  // Replication commutes with the per-pixel conversion: convert the copied
  // part into place, then replicate the converted planes.
  const int16_t* const rgb[3] = {tmp->p0, tmp->p1, tmp->p2};
  const int tmpSteps[3] = {tmp->step, tmp->step, tmp->step};
  // The converted pixels land at (left, top) of each destination. Replicating each destination
  // afterwards fills the border with converted values, the same as converting after replication.
  int16_t* const ycc[3] = {&dstY->at(w.left, w.top), &dstCb->at(w.left, w.top), &dstCr->at(w.left, w.top)};
  const int steps[3] = {dstY->step, dstCb->step, dstCr->step};
  convertThroughFloat16s<vpp::rgbToYCbCrRow_32f>(rgb, tmpSteps, ycc, steps, w.copyW, w.copyH);
  for (Image<int16_t>* d : out) replicateWindow(d->data, d->step, dW, dH, w);
  return 1;
}

template <class T>
int argbRowsToPlanes(const T* frame, int rowBytes, int frameW, int frameH, int y0, int y1, Image<T>* dstY,
                     Image<T>* dstCb, Image<T>* dstCr, PlanarImage<T>* tmp) {
  Image<T>* const out[3] = {dstY, dstCb, dstCr};
  // Rows y0..y1-1 are converted across the full frame width with no replication. tmp and every
  // destination must cover the whole frame, because they are addressed at the same frame rows. An
  // empty range (y0 >= y1) returns 0.
  if (!hostFrameUsable(frame, rowBytes, frameW, frameH) || y0 < 0 || y1 > frameH || y0 >= y1 ||
      !covers(tmp, frameW, frameH))
    return 0;
  for (const Image<T>* d : out)
    if (!covers(d, frameW, frameH)) return 0;
  const int rows = y1 - y0;
  // tmp receives these rows at row y0, matching the destination rows the conversion writes.
  vpp::copyCnP3<T, 4>(hostPixel(frame, rowBytes, 0, y0) + 1, rowBytes, PlanesAt<T>(tmp, 0, y0).p, tmp->step,
                      {frameW, rows});
  const T* const rgb[3] = {tmp->rowPtr(0, y0), tmp->rowPtr(1, y0), tmp->rowPtr(2, y0)};
  if constexpr (std::is_same_v<T, uint8_t>) {
    // One conversion writes all three with Y's step.
    if (dstCb->step != dstY->step || dstCr->step != dstY->step) return 0;
    T* const ycc[3] = {dstY->rowPtr(y0), dstCb->rowPtr(y0), dstCr->rowPtr(y0)};
    vpp::rgbToYCbCr_8u_P3(rgb, tmp->step, ycc, dstY->step, {frameW, rows});
  } else {
    const int tmpSteps[3] = {tmp->step, tmp->step, tmp->step};
    T* const ycc[3] = {dstY->rowPtr(y0), dstCb->rowPtr(y0), dstCr->rowPtr(y0)};
    const int steps[3] = {dstY->step, dstCb->step, dstCr->step};
    // The 16-bit rows go through float with a separate step for each plane, so no shared step is
    // needed.
    convertThroughFloat16s<vpp::rgbToYCbCrRow_32f>(rgb, tmpSteps, ycc, steps, frameW, rows);
  }
  return 1;
}
template int argbRowsToPlanes<uint8_t>(const uint8_t*, int, int, int, int, int, Image<uint8_t>*, Image<uint8_t>*,
                                       Image<uint8_t>*, PlanarImage<uint8_t>*);
template int argbRowsToPlanes<int16_t>(const int16_t*, int, int, int, int, int, Image<int16_t>*, Image<int16_t>*,
                                       Image<int16_t>*, PlanarImage<int16_t>*);

int argbToPlane_8u32f(const uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                      PlanarImage<float>* dst, Image<uint8_t>* tmp) {
  // The 8-bit frame samples are widened to float planes, one channel at a time, through tmp.
  return argbToPlane32f(frame, rowBytes, frameW, frameH, x, y, dst, tmp);
}

int argbToPlane_16u32f(const uint16_t* frame, int rowBytes, int frameW, int frameH, int x, int y,
                       PlanarImage<float>* dst, Image<uint16_t>* tmp) {
  // This does the same for 16-bit frame samples, with a 16-bit tmp.
  return argbToPlane32f(frame, rowBytes, frameW, frameH, x, y, dst, tmp);
}

// ---- writers ----------------------------------------------------------------------------

int planesToARGB_8u(const Image<uint8_t>* yPlane, const Image<uint8_t>* cbPlane, const Image<uint8_t>* crPlane,
                    int srcX, int srcY, uint8_t* frame, int rowBytes, int frameW, int frameH, int x, int y, int w,
                    int h, int convert, PlanarImage<uint8_t>* tmp) {
  // Eight-bit planes use integer BT.601 into tmp at (srcX, srcY) when convert != 0.
  return planesToARGB(yPlane, cbPlane, crPlane, srcX, srcY, frame, rowBytes, frameW, frameH, x, y, w, h, convert,
                      tmp);
}

int planesToARGB_16s(const Image<int16_t>* yPlane, const Image<int16_t>* cbPlane, const Image<int16_t>* crPlane,
                     int srcX, int srcY, short* frame, int rowBytes, int frameW, int frameH, int x, int y, int w,
                     int h, int convert, PlanarImage<int16_t>* tmp) {
  // 16-bit planes go through float into tmp at its origin when convert != 0.
  return planesToARGB(yPlane, cbPlane, crPlane, srcX, srcY, frame, rowBytes, frameW, frameH, x, y, w, h, convert,
                      tmp);
}

int planarToARGB_8u(const PlanarImage<uint8_t>* src, int srcX, int srcY, uint8_t* frame, int rowBytes, int frameW,
                    int frameH, int x, int y, int w, int h, int convert, PlanarImage<uint8_t>* tmp) {
  if (!writerWindow(frame, rowBytes, frameW, frameH, x, y, w, h) || src->p0 == nullptr ||
      !windowInside(srcX, srcY, w, h, src->width, src->height))
    return 0;
  // On both paths the frame is then written from tmp at (srcX, srcY). The conversion fills only
  // the window there, and the plain path copies all of src into tmp.
  if (convert != 0) {
    if (!covers(tmp, srcX + w, srcY + h)) return 0;
    const ConstPlanesAt<uint8_t> s(src, srcX, srcY);
    PlanesAt<uint8_t> t(tmp, srcX, srcY);
    vpp::yCbCrToRgb_8u_P3(s.p, src->step, t.p, tmp->step, {w, h});
  } else {
    assuredOk(copyPlanar_8u(src, tmp));  // src holds samples, as checked
  }
  planarToSamples(tmp, srcX, srcY, frame, rowBytes, x, y, w, h);
  return 1;
}

int planeToARGB_32f8u(PlanarImage<float>* src, int srcX, int srcY, uint8_t* frame, int rowBytes, int frameW,
                      int frameH, int x, int y, int w, int h, Image<uint8_t>* tmp) {
  return planeToARGB32f(src, srcX, srcY, frame, rowBytes, frameW, frameH, x, y, w, h, tmp);
}

int planeToARGB_32f16u(PlanarImage<float>* src, int srcX, int srcY, uint16_t* frame, int rowBytes, int frameW,
                       int frameH, int x, int y, int w, int h, Image<uint16_t>* tmp) {
  // The 16-bit writer is the only one that thresholds the float planes at 32768 before narrowing.
  return planeToARGB32f(src, srcX, srcY, frame, rowBytes, frameW, frameH, x, y, w, h, tmp);
}
