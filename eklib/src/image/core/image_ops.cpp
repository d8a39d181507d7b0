/*
 * Implements the core library's whole-image operations on top of the vpp primitives. Clones and
 * conversions first size the destination like the source and then copy or convert. The minimum and
 * maximum operations build a compare mask and then do a masked copy, and a sorted stack of images
 * is kept by repeated compare and masked-shift steps. The file also blends two planar images with
 * 8-bit weights, crops, copies border bands and replicates edges. Most routines return only the
 * status of the last primitive they call. Caller-supplied masks and scratch images are written
 * over the whole region, so they need at least its size.
 */
#include "image/core/image_ops.h"

#include <algorithm>
#include <cstring>

#include "vpp/vpp.h"

namespace {

vpp::Roi roiOf(int w, int h) { return {w, h}; }

template <class T, int n>
vpp::Roi roiOf(const Image<T, n>& img) { return {img.width, img.height}; }

// The plane's address is taken from p0 by a row offset of k * height, which relies on the planes
// following each other in one block without a gap.
template <class T>
T* planeOf(PlanarImage<T>* p, int k) {
  return ImageBlock::rowOf(p->p0, p->step, k * p->height);
}
template <class T>
const T* planeOf(const PlanarImage<T>* p, int k) {
  return ImageBlock::rowOf<const T>(p->p0, p->step, k * p->height);
}

// Make dst the size (w, h): reuse it as it is when it holds that size, else
// release it and allocate exactly as the constructor does.
template <class R>
void sizeLike(R* dst, int w, int h) {
  // holds() is false for a record whose earlier allocation failed at this size, so such a record
  // is allocated again; allocate() can throw MemoryException before any pixel is touched.
  if (dst->holds(w, h)) return;
  dst->allocate(w, h);
}

// The per-pixel operation of a clone: a copy when the types agree, a
// conversion otherwise.
template <class S, class D, int n>
[[nodiscard]] int pixelOp(const S* src, int srcStep, D* dst, int dstStep, vpp::Roi roi) {
  // The choice is made at compile time, so a same-type clone never instantiates a conversion.
  if constexpr (std::is_same_v<S, D>)
    return vpp::copy<S, n>(src, srcStep, dst, dstStep, roi);
  else
    return vpp::convert<S, D, n>(src, srcStep, dst, dstStep, roi);
}

template <class S, class D, int n>
[[nodiscard]] int cloneImage(const Image<S, n>* src, Image<D, n>* dst) {
  const int w = src->width, h = src->height;
  sizeLike(dst, w, h);
  return pixelOp<S, D, n>(src->data, src->step, dst->data, dst->step, roiOf(w, h));
}

template <class S, class D>
[[nodiscard]] int clonePlanar(const PlanarImage<S>* src, PlanarImage<D>* dst) {
  const int w = src->width, h = src->height;
  sizeLike(dst, w, h);
  // Only the third plane's status reaches the caller; the statuses of planes 0 and 1 are
  // overwritten.
  int st = vpp::kOk;
  for (int k = 0; k < 3; ++k)
    st = pixelOp<S, D, 1>(src->plane(k), src->step, dst->plane(k), dst->step, roiOf(w, h));
  return st;
}

template <class T>
[[nodiscard]] int setPlanes(T value, PlanarImage<T>* img) {
  int st = vpp::kOk;
  for (int k = 0; k < 3; ++k) st = vpp::set<T>(value, img->plane(k), img->step, roiOf(img->width, img->height));
  return st;
}

// dst(p) takes src(x + p) where src(x + p) `op` dst(p).
template <vpp::Cmp op, class T>
[[nodiscard]] int extremeShifted(const Image<T>* src, int x, int y, Image<T>* dst, Image<uint8_t>* mask) {
  const vpp::Roi roi = roiOf(*dst);
  // The source is read from offset (x, y) over dst's size, so src needs at least x + dst.width
  // columns and y + dst.height rows.
  const T* s = src->data ? &src->at(x, y) : nullptr;
  // The compare status is dropped, and only the masked copy's status is returned. With Less, dst
  // 10 and src 7 set the mask, so dst becomes 7, which is a running minimum.
  vpp::compare<T>(s, src->step, dst->data, dst->step, mask->data, mask->step, roi, op);
  return vpp::copyMasked<T, 1>(s, src->step, dst->data, dst->step, roi, mask->data, mask->step);
}

template <vpp::Cmp op>
[[nodiscard]] int extremeShiftedByLuma(const PlanarImage<uint8_t>* src, int x, int y, PlanarImage<uint8_t>* dst,
                                       Image<uint8_t>* mask) {
  const vpp::Roi roi = roiOf(dst->width, dst->height);
  // A plane without pixels is passed on as a null pointer rather than being offset.
  auto window = [&](int k) -> const uint8_t* {
    const uint8_t* p = src->plane(k);
    return p ? vpp::row(p, src->step, y) + x : nullptr;
  };
  // The mask comes from the luma plane alone, and all three planes are then copied through it, so
  // the chroma follows the pixel that luma picked.
  vpp::compare<uint8_t>(window(0), src->step, dst->p0, dst->step, mask->data, mask->step, roi, op);
  int st = vpp::kOk;
  for (int k = 0; k < 3; ++k)
    st = vpp::copyMasked<uint8_t, 1>(window(k), src->step, dst->plane(k), dst->step, roi, mask->data, mask->step);
  return st;
}

template <class T>
void replicatePlanar(PlanarImage<T>* img, int top, int bottom, int left, int right) {
  for (int k = 0; k < 3; ++k)
    replicateBorderPlane(img->plane(k), img->step, img->width, img->height, top, bottom, left, right);
}

}  // namespace

template <class T, int C>
void replicateBorderPlane(T* data, int step, int W, int H, int top, int bottom, int left, int right) {
  // Null data or an empty plane returns without writing anything.
  if (data == nullptr || W < 1 || H < 1) return;
  const size_t rowBytes = static_cast<size_t>(W) * C * sizeof(T);
  // Top rows copy row `top`, the first inner row, and bottom rows copy row H - bottom - 1; for
  // example, with top = 2, rows 0 and 1 both take row 2.
  if (top > 0)
    for (int y = 0; y < top; ++y) std::memcpy(vpp::row(data, step, y), vpp::row(data, step, top), rowBytes);
  if (bottom > 0)
    for (int y = H - bottom; y < H; ++y)
      std::memcpy(vpp::row(data, step, y), vpp::row(data, step, H - bottom - 1), rowBytes);
  // The horizontal pass runs over every row, the replicated ones included, so the corners take the
  // corner pixel of the inner region.
  if (left < 1 && right < 1) return;
  for (int y = 0; y < H; ++y) {
    T* r = vpp::row(data, step, y);
    if (left > 0) {
      // A whole pixel of C interleaved samples is copied at a time, so a 3-channel plane
      // replicates full pixels.
      T v[C];
      std::copy_n(r + C * left, C, v);
      for (int x = 0; x < left; ++x) std::copy_n(v, C, r + C * x);
    }
    if (right > 0) {
      T v[C];
      std::copy_n(r + C * (W - right - 1), C, v);
      for (int x = W - right; x < W; ++x) std::copy_n(v, C, r + C * x);
    }
  }
}

// Only these explicit instantiations are defined in this unit; a caller using any other sample
// type or channel count needs a line added here.
template void replicateBorderPlane<uint8_t>(uint8_t*, int, int, int, int, int, int, int);
template void replicateBorderPlane<uint8_t, 3>(uint8_t*, int, int, int, int, int, int, int);
template void replicateBorderPlane<int16_t>(int16_t*, int, int, int, int, int, int, int);
template void replicateBorderPlane<uint16_t>(uint16_t*, int, int, int, int, int, int, int);
template void replicateBorderPlane<float>(float*, int, int, int, int, int, int, int);

// ---- clone operations -------------------------------------------------------
template <class T>
int copyImage(const Image<T>* s, Image<T>* d) {
  return cloneImage(s, d);
}
template <class T>
int copyPlanar(const PlanarImage<T>* s, PlanarImage<T>* d) {
  return clonePlanar(s, d);
}
template <class T>
int setImage(T v, Image<T>* img) {
  return vpp::set<T>(v, img->data, img->step, roiOf(*img));
}
template int copyImage<uint8_t>(const Image<uint8_t>*, Image<uint8_t>*);
template int copyImage<int16_t>(const Image<int16_t>*, Image<int16_t>*);
template int copyImage<float>(const Image<float>*, Image<float>*);
template int copyPlanar<uint8_t>(const PlanarImage<uint8_t>*, PlanarImage<uint8_t>*);
template int copyPlanar<int16_t>(const PlanarImage<int16_t>*, PlanarImage<int16_t>*);
template int copyPlanar<float>(const PlanarImage<float>*, PlanarImage<float>*);
template int setImage<uint8_t>(uint8_t, Image<uint8_t>*);
template int setImage<int16_t>(int16_t, Image<int16_t>*);
template int setImage<float>(float, Image<float>*);

int copyImage_8uC3(const Image<uint8_t, 3>* s, Image<uint8_t, 3>* d) { return cloneImage(s, d); }
int convertImage_32f16u_C3(const Image<float, 3>* s, Image<uint16_t, 3>* d) { return cloneImage(s, d); }
int convertImage_32f16s_C3(const Image<float, 3>* s, Image<int16_t, 3>* d) { return cloneImage(s, d); }
int convertPlanar_32f16u(const PlanarImage<float>* s, PlanarImage<uint16_t>* d) { return clonePlanar(s, d); }
int convertPlanar_32f16s(const PlanarImage<float>* s, PlanarImage<int16_t>* d) { return clonePlanar(s, d); }
int convertImage_32f16s(const Image<float>* s, Image<int16_t>* d) { return cloneImage(s, d); }
int convertImage_16u32f_C3(const Image<uint16_t, 3>* s, Image<float, 3>* d) { return cloneImage(s, d); }
int convertImage_16s32f_C3(const Image<int16_t, 3>* s, Image<float, 3>* d) { return cloneImage(s, d); }
int convertPlanar_16u32f(const PlanarImage<uint16_t>* s, PlanarImage<float>* d) { return clonePlanar(s, d); }
int convertPlanar_16s32f(const PlanarImage<int16_t>* s, PlanarImage<float>* d) { return clonePlanar(s, d); }
int convertImage_16s32f(const Image<int16_t>* s, Image<float>* d) { return cloneImage(s, d); }
int convertImage_16s8u(const Image<int16_t>* s, Image<uint8_t>* d) { return cloneImage(s, d); }
int convertImage_8u16u(const Image<uint8_t>* s, Image<uint16_t>* d) { return cloneImage(s, d); }
int convertImage_8u32f(const Image<uint8_t>* s, Image<float>* d) { return cloneImage(s, d); }
int convertImage_32f8u(const Image<float>* s, Image<uint8_t>* d) { return cloneImage(s, d); }

// The three planes are interleaved into a 3-channel image after sizing d like the source.
int copyPlanarToC3_16s(const PlanarImage<int16_t>* s, Image<int16_t, 3>* d) {
  const int w = s->width, h = s->height;
  sizeLike(d, w, h);
  const int16_t* const planes[3] = {s->p0, s->p1, s->p2};
  return vpp::copyP3C3<int16_t>(planes, s->step, d->data, d->step, roiOf(w, h));
}

int copyPlane_8u(const PlanarImage<uint8_t>* s, int k, Image<uint8_t>* d) {
  const int w = s->width, h = s->height;
  sizeLike(d, w, h);
  // A planar source without pixels gives a null source pointer, not an offset from null.
  return vpp::copy<uint8_t, 1>(s->p0 ? planeOf(s, k) : nullptr, s->step, d->data, d->step, roiOf(w, h));
}

// ---- set operations ---------------------------------------------------------
int setPlanar_32f(float v, PlanarImage<float>* img) { return setPlanes(v, img); }
int setPlanar_16s(int16_t v, PlanarImage<int16_t>* img) { return setPlanes(v, img); }
// Unlike setPlanar_32f and setPlanar_16s, each plane gets its own value.
int setPlanar_8u(const uint8_t values[3], PlanarImage<uint8_t>* img) {
  int st = vpp::kOk;
  for (int k = 0; k < 3; ++k)
    st = vpp::set<uint8_t>(values[k], img->plane(k), img->step, roiOf(img->width, img->height));
  return st;
}

// ---- minimum and maximum ----------------------------------------------------
template <class T>
int minShifted(const Image<T>* s, int x, int y, Image<T>* d, Image<uint8_t>* m) {
  return extremeShifted<vpp::Cmp::Less>(s, x, y, d, m);
}
template <class T>
int maxShifted(const Image<T>* s, int x, int y, Image<T>* d, Image<uint8_t>* m) {
  return extremeShifted<vpp::Cmp::Greater>(s, x, y, d, m);
}
template int minShifted<uint8_t>(const Image<uint8_t>*, int, int, Image<uint8_t>*, Image<uint8_t>*);
template int minShifted<int16_t>(const Image<int16_t>*, int, int, Image<int16_t>*, Image<uint8_t>*);
template int maxShifted<uint8_t>(const Image<uint8_t>*, int, int, Image<uint8_t>*, Image<uint8_t>*);
template int maxShifted<int16_t>(const Image<int16_t>*, int, int, Image<int16_t>*, Image<uint8_t>*);
int minShiftedByLuma_8uP3(const PlanarImage<uint8_t>* s, int x, int y, PlanarImage<uint8_t>* d, Image<uint8_t>* m) {
  return extremeShiftedByLuma<vpp::Cmp::Less>(s, x, y, d, m);
}
int maxShiftedByLuma_8uP3(const PlanarImage<uint8_t>* s, int x, int y, PlanarImage<uint8_t>* d, Image<uint8_t>* m) {
  return extremeShiftedByLuma<vpp::Cmp::Greater>(s, x, y, d, m);
}
int minImage_8u(const Image<uint8_t>* s, Image<uint8_t>* d, Image<uint8_t>* m) {
  const vpp::Roi roi = roiOf(*s);
  vpp::compare<uint8_t>(s->data, s->step, d->data, d->step, m->data, m->step, roi, vpp::Cmp::Less);
  return vpp::copyMasked<uint8_t, 1>(s->data, s->step, d->data, d->step, roi, m->data, m->step);
}
int maxImage_8u(const Image<uint8_t>* s, Image<uint8_t>* d, Image<uint8_t>* m) {
  const vpp::Roi roi = roiOf(*s);
  vpp::compare<uint8_t>(s->data, s->step, d->data, d->step, m->data, m->step, roi, vpp::Cmp::Greater);
  return vpp::copyMasked<uint8_t, 1>(s->data, s->step, d->data, d->step, roi, m->data, m->step);
}

// ---- sorted insertion -------------------------------------------------------
template <class T>
int insertSorted(const Image<T>* x, Image<T> list[], int n, Image<uint8_t>* mask) {
  // An empty list (n < 1) returns the negative value n - 1 and touches nothing.
  if (n < 1) return n - 1;
  const vpp::Roi roi = roiOf(*x);
  int st = vpp::kOk;
  // Each pixel of the list is kept in ascending order, and x is sifted in from the end. For
  // example, a list of [2, 5, 8] with x = 4 gives [2, 5, 4] at i = 2, then [2, 4, 5] at i = 1, and
  // i = 0 leaves it: 8 drops out. The strict Less test means an equal value does not displace an
  // entry.
  for (int i = n - 1; i >= 0; --i) {
    vpp::compare<T>(x->data, x->step, list[i].data, list[i].step, mask->data, mask->step, roi, vpp::Cmp::Less);
    // Where the mask is set, the shift into list[i + 1] must come before x is written into
    // list[i], or the old value would be lost.
    if (i < n - 1)
      vpp::copyMasked<T, 1>(list[i].data, list[i].step, list[i + 1].data, list[i + 1].step, roi, mask->data,
                            mask->step);
    st = vpp::copyMasked<T, 1>(x->data, x->step, list[i].data, list[i].step, roi, mask->data, mask->step);
  }
  return st;
}

template int insertSorted<uint8_t>(const Image<uint8_t>*, Image<uint8_t>[], int, Image<uint8_t>*);
template int insertSorted<int16_t>(const Image<int16_t>*, Image<int16_t>[], int, Image<uint8_t>*);

// ---- blend and crop ---------------------------------------------------------
int blendPlanar_8u(const PlanarImage<uint8_t>* a, const Image<uint8_t>* wa, PlanarImage<uint8_t>* b,
                   const Image<uint8_t>* wb, Image<float>* scratch) {
  // For each plane, scratch is zeroed, the products of a with wa and of b with wb are added into
  // it, the sum is scaled by 1/255, and the result is narrowed into b. For example, 200 weighted
  // 128 and 100 weighted 127 gives 38300 / 255 ≈ 150.2, which rounds to 150.
  const vpp::Roi roi = roiOf(a->width, a->height);
  const float inv255 = 1.0f / 255.0f;
  int st = vpp::kOk;
  for (int k = 0; k < 3; ++k) {
    // scratch is zeroed over its own full size but accumulated over a's region, so it must be at
    // least a's size.
    vpp::set<float>(0.0f, scratch->data, scratch->step, roiOf(*scratch));
    vpp::addProduct<uint8_t>(a->plane(k), a->step, wa->data, wa->step, scratch->data, scratch->step, roi);
    vpp::addProduct<uint8_t>(b->plane(k), b->step, wb->data, wb->step, scratch->data, scratch->step, roi);
    vpp::mulC_32f(scratch->data, scratch->step, inv255, scratch->data, scratch->step, roi);
    // The result overwrites b's plane k, which was already read earlier in the same iteration, so
    // b is both an input and the output.
    st = vpp::convert<float, uint8_t, 1>(scratch->data, scratch->step, b->plane(k), b->step, roi);
  }
  return st;
}

// dst is not resized: it must already hold r's width and height, and src is read from offset
// (r->x, r->y).
int cropImage_16s(const Image<int16_t>* src, const Rect* r, Image<int16_t>* dst) {
  const int16_t* s = src->data ? &src->at(r->x, r->y) : nullptr;
  return vpp::copy<int16_t, 1>(s, src->step, dst->data, dst->step, roiOf(r->width, r->height));
}

// ---- borders ----------------------------------------------------------------
template <class T>
int copyBorder(const Image<T>* src, Image<T>* dst, int bx, int by) {
  // The top and bottom bands of `by` rows and the left and right bands of `bx` columns are copied,
  // with corners copied twice. For example, W = 100, H = 50, bx = 4 and by = 2 copy rows 0 to 1
  // and 48 to 49, and columns 0 to 3 and 96 to 99.
  const int W = src->width, H = src->height;
  auto at = [](auto* img, int x, int y) { return img->data ? &img->at(x, y) : nullptr; };
  vpp::copy<T, 1>(at(src, 0, 0), src->step, at(dst, 0, 0), dst->step, roiOf(W, by));
  vpp::copy<T, 1>(at(src, 0, H - by), src->step, at(dst, 0, H - by), dst->step, roiOf(W, by));
  vpp::copy<T, 1>(at(src, 0, 0), src->step, at(dst, 0, 0), dst->step, roiOf(bx, H));
  return vpp::copy<T, 1>(at(src, W - bx, 0), src->step, at(dst, W - bx, 0), dst->step, roiOf(bx, H));
}

template int copyBorder<uint8_t>(const Image<uint8_t>*, Image<uint8_t>*, int, int);
template int copyBorder<int16_t>(const Image<int16_t>*, Image<int16_t>*, int, int);
template int copyBorder<float>(const Image<float>*, Image<float>*, int, int);

// The arguments come in the order left, right, top, bottom here, unlike the other replicateBorder
// routines, which take top, bottom, left, right.
void replicateBorder_32f(Image<float>* img, int left, int right, int top, int bottom) {
  replicateBorderPlane(img->data, img->step, img->width, img->height, top, bottom, left, right);
}
void replicateBorder_8u(Image<uint8_t>* img, int top, int bottom, int left, int right) {
  replicateBorderPlane(img->data, img->step, img->width, img->height, top, bottom, left, right);
}
void replicateBorder_16u(Image<uint16_t>* img, int top, int bottom, int left, int right) {
  replicateBorderPlane(img->data, img->step, img->width, img->height, top, bottom, left, right);
}
void replicateBorder_16s(Image<int16_t>* img, int top, int bottom, int left, int right) {
  replicateBorderPlane(img->data, img->step, img->width, img->height, top, bottom, left, right);
}
// Each of the three planes is replicated at the record's full width and height with the same
// margins.
void replicateBorder_8uP3(PlanarImage<uint8_t>* img, int top, int bottom, int left, int right) {
  replicatePlanar(img, top, bottom, left, right);
}
void replicateBorder_16sP3(PlanarImage<int16_t>* img, int top, int bottom, int left, int right) {
  replicatePlanar(img, top, bottom, left, right);
}
void replicateBorder_32fP3(PlanarImage<float>* img, int top, int bottom, int left, int right) {
  replicatePlanar(img, top, bottom, left, right);
}
