// Field tiles and their weave.
//
// A field of a frame is addressed as a frame of its own: the first row of the
// field and twice the frame's row step. The readers and writers of whole
// frames then serve where their rules agree (the planar reader keeps the last
// row, as a field reader must); the one-plane readers and the luma reader,
// whose frame forms drop the last row, read through the field's window here.
#include "image/frames/field_tiles.h"

#include <algorithm>
#include <climits>

#include "image/core/frame_windows.h"
#include "image/core/host_frame.h"
#include "image/frames/frame_conversions.h"
#include "vpp/colour.h"
#include "vpp/copy.h"

namespace {

// The field as a frame: its first row and a step of two frame rows.
template <class T>
struct FieldFrame {
  const T* data = nullptr;
  int step = 0;  // bytes
  int rows = 0;
  int windowRow = 0;
};

template <class T>
[[nodiscard]] bool fieldFrame(const T* frame, int rowBytes, int frameH, int y0, int rowOffset, FieldFrame<T>& f) {
  FieldOfWindow fw;
  if (static_cast<int64_t>(rowBytes) * 2 > INT_MAX || !fieldOfWindow(frameH, y0, rowOffset, fw)) return false;
  f.data = vpp::row(frame, rowBytes, fw.firstRow);
  f.step = 2 * rowBytes;
  f.rows = fw.rows;
  f.windowRow = fw.windowRow;
  return true;
}

// Pairs of a weave: min(h / 2, floor((frameH - y - c - 3) / 2) + 1).
[[nodiscard]] int pairCount(int frameH, int y, int h, int c) {
  const int64_t room = static_cast<int64_t>(frameH) - y - c - 3;
  const int64_t below = (room >= 0 ? room / 2 : -((-room + 1) / 2)) + 1;
  const int64_t r = std::min<int64_t>(h / 2, below);
  return r > 0 ? static_cast<int>(r) : 0;
}

// The frame region a weave writes: origin inside, w clipped, c 0 or 1, the
// doubled step addressable.
[[nodiscard]] bool weaveTarget(int frameW, int frameH, int x, int y, int& w, int c, int dstStep, int64_t rowBytes) {
  if (c != 0 && c != 1) return false;
  if (x < 0 || y < 0 || x >= frameW || y >= frameH || w < 0) return false;
  if (static_cast<int64_t>(x) + w > frameW) w = frameW - x;
  return dstStep >= rowBytes && static_cast<int64_t>(dstStep) * 2 <= INT_MAX;
}

}  // namespace

// ---- readers ----------------------------------------------------------------------

template <class T>
int fieldTileFromImage(const T* src, int srcStep, int srcW, int srcH, int x0, int y0, int rowOffset, Image<T>* dst) {
  FieldFrame<T> f;
  ReaderWindow w;
  if (src == nullptr || dst == nullptr || dst->data == nullptr || srcW < 1 ||
      static_cast<int64_t>(srcStep) < static_cast<int64_t>(srcW) * int(sizeof(T)) ||
      !fieldFrame(src, srcStep, srcH, y0, rowOffset, f) ||
      !readerWindow(srcW, f.rows, x0, f.windowRow, dst->width, dst->height, BottomRow::Keep, w))
    return 0;
  vpp::copy<T, 1>(vpp::row(f.data, f.step, w.y0) + w.x0, f.step, &dst->at(w.left, w.top), dst->step,
                  {w.copyW, w.copyH});
  replicateWindow(dst->data, dst->step, dst->width, dst->height, w);
  return 1;
}

template int fieldTileFromImage<uint8_t>(const uint8_t*, int, int, int, int, int, int, Image<uint8_t>*);
template int fieldTileFromImage<int16_t>(const int16_t*, int, int, int, int, int, int, Image<int16_t>*);

int argbToLumaFieldTile_8u(const uint8_t* argbData, int rowBytes, int frameWidth, int frameHeight, int x0, int y0,
                           int rowOffset, Image<uint8_t>* dst) {
  FieldFrame<uint8_t> f;
  ReaderWindow w;
  if (dst == nullptr || dst->data == nullptr || !hostFrameUsable(argbData, rowBytes, frameWidth, frameHeight) ||
      !fieldFrame(argbData, rowBytes, frameHeight, y0, rowOffset, f) ||
      !readerWindow(frameWidth, f.rows, x0, f.windowRow, dst->width, dst->height, BottomRow::Keep, w))
    return 0;
  vpp::rgbToLuma_8u_AC4C1(hostPixel(f.data, f.step, w.x0, w.y0) + 1, f.step, &dst->at(w.left, w.top), dst->step,
                          {w.copyW, w.copyH});
  replicateWindow(dst->data, dst->step, dst->width, dst->height, w);
  return 1;
}

int argbToPlanarFieldTile_8u(const uint8_t* argbData, int rowBytes, int frameWidth, int frameHeight, int x0, int y0,
                             int rowOffset, PlanarImage<uint8_t>* dst, PlanarImage<uint8_t>* tmp) {
  FieldFrame<uint8_t> f;
  if (argbData == nullptr || dst == nullptr || tmp == nullptr ||
      !fieldFrame(argbData, rowBytes, frameHeight, y0, rowOffset, f))
    return 0;
  return argbToPlanar_8u(f.data, f.step, frameWidth, f.rows, x0, f.windowRow, dst, tmp);
}

bool fieldWindowMeetsFrame(int frameWidth, int frameHeight, int x0, int y0, int rowOffset, int dW, int dH) {
  FieldOfWindow f;
  ReaderWindow w;
  return fieldOfWindow(frameHeight, y0, rowOffset, f) &&
         readerWindow(frameWidth, f.rows, x0, f.windowRow, dW, dH, BottomRow::Keep, w);
}

// ---- weaves -----------------------------------------------------------------------

int weavePairCount(int frameHeight, int y, int h, int c) { return pairCount(frameHeight, y, h, c); }

template <class T>
int weaveFieldTiles(const Image<T>* lines, const Image<T>* missing, int srcX, int srcY, T* dst, int dstStep, int frameW,
                    int frameH, int x, int y, int w, int h, int c) {
  if (dst == nullptr || lines == nullptr || missing == nullptr ||
      !weaveTarget(frameW, frameH, x, y, w, c, dstStep, static_cast<int64_t>(frameW) * int(sizeof(T))))
    return 0;
  const int r = pairCount(frameH, y, h, c);
  if (r < 1 || w < 1) return 1;
  for (const Image<T>* t : {lines, missing})
    if (t->data == nullptr || !windowInside(srcX, srcY, w, r, t->width, t->height)) return 0;
  for (int k = 0; k < 2; ++k) {
    const Image<T>* t = k == 0 ? lines : missing;
    vpp::copy<T, 1>(&t->at(srcX, srcY), t->step, vpp::row(dst, dstStep, y + c + k) + x, 2 * dstStep, {w, r});
  }
  return 1;
}
template int weaveFieldTiles<uint8_t>(const Image<uint8_t>*, const Image<uint8_t>*, int, int, uint8_t*, int, int, int,
                                      int, int, int, int, int);
template int weaveFieldTiles<int16_t>(const Image<int16_t>*, const Image<int16_t>*, int, int, int16_t*, int, int, int,
                                      int, int, int, int, int);

int weavePlanarFieldsToARGB_8u(const PlanarImage<uint8_t>* lines, const PlanarImage<uint8_t>* missing, int srcX,
                               int srcY, uint8_t* dstData, int dstStep, int frameWidth, int frameHeight, int x, int y,
                               int w, int h, int c, int convert, PlanarImage<uint8_t>* tmp) {
  if (dstData == nullptr || lines == nullptr || missing == nullptr || tmp == nullptr ||
      !weaveTarget(frameWidth, frameHeight, x, y, w, c, dstStep, 4 * static_cast<int64_t>(frameWidth)))
    return 0;
  const int r = pairCount(frameHeight, y, h, c);
  if (r < 1 || w < 1) return 1;
  for (const PlanarImage<uint8_t>* t : {lines, missing})
    if (t->p0 == nullptr || !windowInside(srcX, srcY, w, r, t->width, t->height)) return 0;
  if (convert != 0 && (tmp->p0 == nullptr || !windowInside(srcX, srcY, w, r, tmp->width, tmp->height))) return 0;
  // Each set of lines is a frame of r rows twice the step apart.
  for (int k = 0; k < 2; ++k)
    if (planarToARGB_8u(k == 0 ? lines : missing, srcX, srcY, vpp::row(dstData, dstStep, y + c + k), 2 * dstStep,
                        frameWidth, r, x, 0, w, r, convert, tmp) == 0)
      return 0;
  return 1;
}
