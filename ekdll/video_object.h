// The frame the video-object families fill: building an object at Init,
// finding it again in Param, Proc and ClearCache, rendering its result frame
// into the caller's buffer, and releasing it.
//
// A family defines its context as a VideoObject whose members own the
// records and frames (the parameter records, the dependency records, the
// source frames with their list in an OwnedFrames, the result frame); its
// destructor releases them in the family's teardown order (reset the
// members one by one; members left to the compiler go in reverse order of
// declaration). Then:
//
//   ObjHandle* kxFooInit(..., int width, int height, int mode) {
//     ObjHandle* h = createVideoObject(kFooIds, mode, width, height, /*scale*/ 2, [&]() -> std::unique_ptr<VideoObject> {
//       if (mode == 1) return std::make_unique<FooContext<uint8_t>>(...);
//       return std::make_unique<FooContext<short>>(...);
//     });
//     traceInitRecord("F: kxFooInit", getFrame, progress, user, ..., h);   // video_object_trace.h
//     return h;
//   }
//   int kxFooParam(ObjHandle* h, ...) {
//     return withVideoObject<FooContext>(h, kFooIds, ERR_BAD_HANDLE, [&](FooContext& c, uint32_t id) { ...; return 0; });
//   }
//   int kxFooProc(ObjHandle* h, void* user, int32_t time, void* dst, int rowBytes, int w, int hgt) {
//     return withVideoObject<FooContext>(h, kFooIds, ERR_BAD_HANDLE, [&](FooContext& c, uint32_t id) {
//       c.setUser(user);
//       return renderResult(*c.result, time, dst, rowBytes, w, hgt, grain);
//     });
//   }
//
// The Ctx of withVideoObject may be the common base of a family's 8-bit and
// 16-bit contexts; fn receives the object's type id to tell them apart.
//
// withVideoObject holds the object for the whole call, so a kxObjFree from a
// callback inside Proc invalidates the handle at once but destroys the object
// only when Proc returns. Nothing here lets an exception out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "image/core/image.h"
#include "object_registry.h"
#include "pipeline/frames/FrameP_tsp.h"
#include "vidproc.h"
#include "vpp/memory.h"

// The two type ids (8-bit, 16-bit) a family's Param, Proc and ClearCache accept.
struct FamilyIds {
  uint32_t id8;
  uint32_t id16;
  bool accepts(uint32_t id) const { return id == id8 || id == id16; }
  uint32_t forMode(int mode) const { return mode == 1 ? id8 : (mode == 2 ? id16 : 0); }
};

inline constexpr FamilyIds kRez2XIds{KX_ID_REZ2X_8U, KX_ID_REZ2X_16U};
inline constexpr FamilyIds kRezDI2XIds{KX_ID_REZDI2X_8U, KX_ID_REZDI2X_16U};
inline constexpr FamilyIds kDeInterlaceIds{KX_ID_DEINTERLACE_8U, KX_ID_DEINTERLACE_16U};

[[nodiscard]] inline bool isVideoObjectId(uint32_t id) {
  return kRez2XIds.accepts(id) || kRezDI2XIds.accepts(id) || kDeInterlaceIds.accepts(id);
}

// Whether an object of width x height (mode 1: 8-bit, 2: 16-bit samples)
// can be built: sizes not negative, and the largest block it allocates (the
// interleaved fetch buffer of 4 samples a pixel, or a plane enlarged `scale`
// times) addressable with 32-bit row arithmetic. Each dimension is checked
// on its own: a width or height of 0 (an empty object) counts as 1 here, so
// the other dimension must be one a frame of one row or column could have,
// and the int products made from it (scale x width, 4 x width, the tile
// origins) stay in range.
[[nodiscard]] inline bool videoSizeOk(int width, int height, int mode, int scale) {
  if (width < 0 || height < 0 || (mode != 1 && mode != 2) || scale < 1) return false;
  const int64_t sample = mode;
  const int64_t w = std::max(width, 1), h = std::max(height, 1);
  auto fits = [](int64_t rowBytes, int64_t rows) {
    const int64_t step = vpp::alignedStep(rowBytes);
    return step > 0 && step * rows <= std::numeric_limits<int32_t>::max();
  };
  return fits(4 * sample * w, h) && fits(sample * w * scale, h * scale);
}

// Init's frame: NULL for a mode other than 1 or 2 or a size videoSizeOk
// refuses (nothing built); else build() makes the context (a
// std::unique_ptr of a VideoObject type) and it is registered under the
// family's id for the mode. A failure while building (out of memory) or a
// full registry gives NULL with everything built so far released.
template <class Build>
ObjHandle* createVideoObject(const FamilyIds& ids, int mode, int width, int height, int scale, Build&& build) noexcept {
  if (ids.forMode(mode) == 0 || !videoSizeOk(width, height, mode, scale)) return nullptr;
  try {
    return registerObject(build(), ids.forMode(mode));
  } catch (...) {
    return nullptr;
  }
}

// Runs fn(context, id) with the object behind h held for the call, when h
// names a live object of the family whose context is a Ctx; else answers
// `rejected` (the bad-handle status) without calling fn. A MemoryException
// or std::bad_alloc out of fn gives VP_STATUS_OUT_OF_MEMORY, anything else
// thrown the `rejected` answer.
template <class Ctx, class R, class Fn>
R withVideoObject(const ObjHandle* h, const FamilyIds& ids, R rejected, Fn&& fn) noexcept {
  try {
    const HeldObject held = findObject(h);
    if (!held || !ids.accepts(held.id)) return rejected;
    Ctx* ctx = dynamic_cast<Ctx*>(held.object.get());
    if (ctx == nullptr) return rejected;
    return fn(*ctx, held.id);
  } catch (const MemoryException&) {
    if constexpr (std::is_convertible_v<int, R>) return static_cast<R>(VP_STATUS_OUT_OF_MEMORY);
    return rejected;
  } catch (const std::bad_alloc&) {
    if constexpr (std::is_convertible_v<int, R>) return static_cast<R>(VP_STATUS_OUT_OF_MEMORY);
    return rejected;
  } catch (...) {
    return rejected;
  }
}

// Whether the caller's output buffer can take dstHeight rows of dstWidth
// pixels of 4 samples of T: sizes not negative, and for a non-empty output a
// non-NULL dst with rows at least that long.
template <class T>
[[nodiscard]] bool outputBufferOk(const void* dst, int dstRowBytes, int dstWidth, int dstHeight) {
  if (dstWidth < 0 || dstHeight < 0) return false;
  if (dstWidth == 0 || dstHeight == 0) return true;
  return dst != nullptr &&
         static_cast<int64_t>(dstRowBytes) >= static_cast<int64_t>(dstWidth) * 4 * static_cast<int64_t>(sizeof(T));
}

// Proc's body once the object is found: the result frame evaluated at time,
// then written into the caller's buffer. An output buffer that cannot take
// the output is refused with VP_STATUS_BAD_BUFFER before anything is
// evaluated or written. A status of the graph is returned as it is, the
// output untouched; so is the output when the graph answers 0 with the
// result uncached (no frame at the time's middle source).
// When anything throws (out of memory while evaluating or converting) the
// result frame is left uncached and the exception passes on to
// withVideoObject; the output is untouched, since convertARGB allocates
// before it writes.
template <class T>
[[nodiscard]] int renderResult(CFrameP<T>& result, int32_t time, void* dst, int dstRowBytes, int dstWidth,
                               int dstHeight, int grain) {
  if (!outputBufferOk<T>(dst, dstRowBytes, dstWidth, dstHeight)) return VP_STATUS_BAD_BUFFER;
  const int rc = result.getFrame(time);
  if (rc != 0 || result.time == TIME_NONE) return rc;
  try {
    return convertARGB<T>(result, dst, dstRowBytes, dstWidth, dstHeight, true, grain);
  } catch (...) {
    result.time = TIME_NONE;
    throw;
  }
}
